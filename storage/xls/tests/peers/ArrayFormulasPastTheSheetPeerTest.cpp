// A sheet holds at most 65,535 array formulas (its member cells carry the
// formula's number in a 16-bit word). A book LibreOffice writes with one
// one-cell array formula on each of the 65,536 rows: the open keeps every
// value, the formulas up to that count, and says which cells lost theirs and
// that a save writes them as values; the save keeps every other array
// formula, and xlrd reads the saved book's values.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/XlsLoadSupport.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/LoadNotes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// make <folder> <soffice>: book.xls, column A the numbers 0 to 65,535 and
// column B {=A*2} on every row; prints its Array records. count <book>: its
// Array records, then the values of B65535 and B65536 as xlrd reads them.
const char* const kArraysScript = R"py(
import os, struct, subprocess, sys

def arrays(path):
    import olefile
    stream = olefile.OleFileIO(path).openstream('Workbook').read()
    at = count = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        count += rid == 0x0221
        at += 4 + size
    return count

if sys.argv[1] == 'make':
    folder, soffice = sys.argv[2:4]
    rows = ''.join('<table:table-row><table:table-cell office:value-type="float" office:value="%d"/>'
                   '<table:table-cell table:formula="of:=[.A%d]*2" table:number-matrix-columns-spanned="1" '
                   'table:number-matrix-rows-spanned="1" office:value-type="float" office:value="%d"/>'
                   '</table:table-row>' % (i, i + 1, 2 * i) for i in range(65536))
    with open(os.path.join(folder, 'book.fods'), 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?><office:document '
                'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
                'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
                '<table:table table:name="Sheet1"><table:table-column table:number-columns-repeated="2"/>'
                + rows + '</table:table></office:spreadsheet></office:body></office:document>')
    subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                    '--convert-to', 'xls', '--outdir', folder, os.path.join(folder, 'book.fods')],
                   check=True, capture_output=True)
    print(arrays(os.path.join(folder, 'book.xls')))
else:
    import xlrd
    sheet = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
    print(arrays(sys.argv[2]), sheet.cell_value(65534, 1), sheet.cell_value(65535, 1))
)py";

class XlsArrayFormulasPastTheSheet : public XlsTesting::CXlsBookFixture {
protected:
    const PeerTool::CRunFolder made{"brindle-xls-array-count"};
    const std::string folder = made.path();
};

TEST_F(XlsArrayFormulasPastTheSheet, TheOpenSaysWhichAreLeftOutAndTheSaveKeepsTheRest)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlrd, olefile' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0 ||
        std::string(XLS_PEER_SOFFICE).empty())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-olefile and libreoffice");
    ASSERT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", kArraysScript,
                                  "make " + folder + " " + XLS_PEER_SOFFICE),
              std::optional<std::string>("65536\n"));
    const std::string source = folder + "/book.xls", saved = folder + "/ours.xls";
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    const std::string message = Utils::ToUtf8(WbLib::LoadNotesOf(*book)->Message());
    EXPECT_NE(message.find(Utils::ToUtf8(std::u16string(WbLib::ArrayFormulasPastTheSheetNote)) + " (1): Sheet1!B65536"),
              std::string::npos)
        << message;
    auto& sheet = *dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 65535u);
    const Spreadsheet::Cell* last = sheet.FindCell(65535, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->HasFormula());
    EXPECT_EQ(last->Value(), _st_variant(131070.0));
    ASSERT_NE(sheet.FindCell(65534, 1), nullptr);
    EXPECT_EQ(sheet.FindCell(65534, 1)->Value(), _st_variant(131068.0));
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    EXPECT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "count", kArraysScript, "count '" + saved + "'"),
              std::optional<std::string>("65535 131068.0 131070.0\n"));
}

} // namespace
