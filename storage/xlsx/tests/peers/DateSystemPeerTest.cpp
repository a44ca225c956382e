// Books in the 1904 date system, written by python3-openpyxl: every shown
// date, every date function's result and every date text read as a number
// must agree with gnumeric's ssconvert, which computes and formats the same
// book, and a save must keep the dates openpyxl reads.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "storage/xml/book/Storage.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace XlsxTest {

namespace {

std::optional<std::string> DatePeerPython(const std::string& folder, const std::string& script,
                                          const std::string& arguments)
{
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "dates", script, arguments);
}

bool DatePeerHasOpenpyxl()
{
    const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// Dates, a time past a day, and the date functions over them; formulas are
// left for the reader to compute (openpyxl stores no results).
const char* const kWrite1904Book = R"(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = 'Dates'
def put(ref, value, fmt=None):
    ws[ref] = value
    if fmt:
        ws[ref].number_format = fmt
put('A1', datetime.datetime(2020, 1, 15), 'yyyy-mm-dd')
put('A2', datetime.datetime(1904, 1, 1, 12, 0), 'd mmm yyyy h:mm')
put('A3', 1.5, '[h]:mm')
put('A4', datetime.datetime(2024, 2, 29), 'dddd d mmmm yyyy')
put('B1', '=YEAR(A1)')
put('B2', '=MONTH(A1)')
put('B3', '=DAY(A1)')
put('B4', '=WEEKDAY(A1)')
put('B5', '=DATE(2021,3,4)', 'yyyy-mm-dd')
put('B6', '=EDATE(A1,1)', 'yyyy-mm-dd')
put('B7', '=EOMONTH(A1,1)', 'yyyy-mm-dd')
put('B8', '=TEXT(A1,"yyyy-mm-dd ddd")')
put('B9', '=DAYS360(A1,A4)')
put('B10', '=A1-DATE(2020,1,1)')
put('B11', '=ROUND(YEARFRAC(A1,A4,1),6)')
put('B12', '=COUPNCD(A1,A4,2)', 'yyyy-mm-dd')
put('B13', '="2020-03-01"+0', 'yyyy-mm-dd')
put('B14', '=WORKDAY(A1,5)', 'yyyy-mm-dd')
put('B15', '=DATEDIF(A1,A4,"md")')
put('B16', '=MONTH("2020-03-01")')
put('B17', '=A1', 'm/d/yyyy')
wb.save(sys.argv[1])
)";

// The date system and the stored dates as openpyxl reads them back.
const char* const kDescribe1904Book = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print('epoch', wb.epoch)
ws = wb['Dates']
for ref in ('A1', 'A2', 'A3', 'A4'):
    print(ref, repr(ws[ref].value))
)";

// Splits one line of gnumeric's CSV into its fields.
std::vector<std::string> DatePeerCsvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

class XlsxDateSystemPeers : public CXlsxFixture {
protected:
    // The shown text of every cell of the first sheet, as gnumeric's CSV
    // with the cells' own formats lays it out.
    std::string ShownTexts(Spreadsheet::Book& book)
    {
        std::string csv;
        const std::uint16_t sheet = book.GetSheets().Item(std::uint32_t{0})->SheetIndex();
        for (std::int32_t row = 0; row < 17; ++row) {
            for (std::int32_t column = 0; column < 2; ++column) {
                std::u16string text;
                book.CellDisplayText(_st_address(sheet, _st_point(row, column)), text);
                csv += (column ? "," : "") + Utils::ToUtf8(text);
            }
            csv += "\n";
        }
        return csv;
    }
};

TEST_F(XlsxDateSystemPeers, DatesShowAndComputeAsGnumericDoesAndSurviveOurSave)
{
    if (!DatePeerHasOpenpyxl() || std::string(XLSX_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-openpyxl and gnumeric");
    const std::string source = folder + "/mac.xlsx";
    ASSERT_TRUE(DatePeerPython(folder, kWrite1904Book, source));

    // Gnumeric recalculates the book and writes each cell as its format shows it.
    const std::string csv = folder + "/mac.csv";
    const std::string convert = std::string(XLSX_PEER_SSCONVERT) +
                                " --recalc -T Gnumeric_stf:stf_assistant -O 'format=preserve' " + source + " " +
                                csv + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    std::stringstream theirs;
    theirs << std::ifstream(csv).rdbuf();
    std::string expected, line;
    while (std::getline(theirs, line)) {
        const std::vector<std::string> fields = DatePeerCsvFields(line);
        expected += fields[0] + "," + (fields.size() > 1 ? fields[1] : "") + "\n";
    }
    // The reference itself is in the 1904 system: 2020-01-15 is no 2016 date.
    ASSERT_EQ(expected.substr(0, 16), "2020-01-15,2020\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    ASSERT_TRUE(book->UsesDate1904());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ShownTexts(*book), expected);

    // The saved book keeps its date system and the same serials.
    const auto before = DatePeerPython(folder, kDescribe1904Book, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("1904"), std::string::npos) << *before;
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(DatePeerPython(folder, kDescribe1904Book, Utils::ToUtf8(target)), before);
    auto again = LoadFile(target);
    ASSERT_TRUE(again->UsesDate1904());
    again->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ShownTexts(*again), expected);

    // So does the program's own XML format: reopened, it shows the same dates.
    XmlStorage::Register(*app);
    const std::u16string own = PathOf("ours.xml");
    ASSERT_TRUE(book->SaveAs(own)) << Utils::ToUtf8(messages->empty() ? u"" : messages->back());
    auto reopened = LoadFile(own);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_TRUE(reopened->UsesDate1904());
    reopened->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(ShownTexts(*reopened), expected);
}

} // namespace XlsxTest
