// CELL's kinds that describe how a cell is shown, over the book
// workbook/tests/data/generate_cell_format_reference.py writes with
// python3-openpyxl (number formats, alignments, a lock and a column width),
// loaded through our reader and calculated: the answers must be those the
// two reference engines agreed on for that very book
// (cell_format_reference.tsv beside the script).

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

// Where our answer stays apart from the engines' agreed one (the reasons are
// with the same list in workbook/tests/CellFormatKindsTest.cpp).
const std::pair<const char*, const char*> kCellLookPeerDepartures[] = {
    {"=CELL(\"format\",A11)", "s:"},
    {"=CELL(\"format\",A17)", "s:"},
    {"=CELL(\"prefix\",B4)", "s:'"},
    {"=CELL(\"width\",D1)", "n:19"},
};

std::string DescribeCellLook(const _st_variant& value)
{
    if (value.IsString())
        return "s:" + Utils::EncodeUtf8(value.GetString());
    if (value.IsNumber())
        return "n:" + std::to_string(static_cast<long long>(value.ToDouble()));
    if (value.IsError())
        return "e:" + Utils::EncodeUtf8(Spreadsheet::ErrorText(value.GetError()));
    return "?:" + Utils::EncodeUtf8(value.ToString());
}

} // namespace

class XlsxCellFormatKindsPeers : public CXlsxFixture {};

TEST_F(XlsxCellFormatKindsPeers, OpenpyxlBookAnswersAsTheReferenceEnginesAgreed)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string data = CELL_LOOK_REFERENCE_DIR;
    const std::string source = folder + "/cells.xlsx";
    const std::string write = python + " -c 'import sys; sys.path.insert(0, sys.argv[1]); "
                                       "import generate_cell_format_reference as g; g.write_book(sys.argv[2])' " +
                              data + " " + source + " > " + folder + "/write.out 2>&1";
    ASSERT_EQ(std::system(write.c_str()), 0);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(std::uint32_t{0}));

    std::ifstream in(data + "/cell_format_reference.tsv");
    std::string line;
    int32_t row = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream stream(line);
        for (std::string part; std::getline(stream, part, '\t');)
            parts.push_back(part);
        if (parts.size() < 3 || parts[0] != "case")
            continue;
        std::string expected = parts[2] + ":" + (parts.size() > 3 ? parts[3] : "");
        for (const auto& [formula, ours] : kCellLookPeerDepartures)
            if (parts[1] == formula)
                expected = ours;
        // The generator puts case i in row i of column K.
        const Spreadsheet::Cell* cell = sheet.FindCell(row++, 10);
        ASSERT_NE(cell, nullptr) << parts[1];
        EXPECT_EQ(DescribeCellLook(cell->Value()), expected) << parts[1];
    }
    EXPECT_GE(row, 30);
}

} // namespace XlsxTest
