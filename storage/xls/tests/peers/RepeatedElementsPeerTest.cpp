// Books of many repeated elements through our load and save, against what
// xlrd reads in the source and in our copy: array formulas after one of them
// is removed (the others renumbered), names of every scope (the same text
// on several sheets, a name over several sheets that the book keeps as the
// file wrote it), many sheets with hidden rows, row heights and row
// formats where no cell is, one sheet removed before the save, merges
// that reach the format's last row or column, and a book of more sheets
// than one record of its sheet table holds.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Names.h"
#include "model/SharedFormulas.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Clipboard.h"
#include "workbook/Factory.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class XlsRepeatedElementPeers : public ::testing::Test {
protected:
    XlsRepeatedElementPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        EXPECT_FALSE(folder.empty()) << "no folder in the temporary space";
    }
    ~XlsRepeatedElementPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static bool PythonImports(const std::string& modules)
    {
        const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import " + modules + "' > /dev/null 2>&1";
        return !std::string(XLS_PEER_PYTHON).empty() && std::system(probe.c_str()) == 0;
    }

    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "repeated", script, arguments);
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path) const
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << Utils::ToUtf8(error.Message());
            return {};
        }
        book->SetFullPath(Utils::DecodeUtf8(path));
        return book;
    }

    bool Save(Spreadsheet::Book& book, const std::string& path) const
    {
        try {
            Xls::CStorage().Save(Utils::DecodeUtf8(path), book);
        } catch (const Serialization::CException& error) {
            ADD_FAILURE() << Utils::ToUtf8(error.Message());
            return false;
        }
        return true;
    }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-repeated"};
    const std::string folder = made.path();
};

// Array formulas B1:B40 (=An*2) and one over C1:C2, and names: one of the
// book, one over three sheets, "Local" on two sheets (and the title and
// print area gnumeric gives each sheet). gnumeric writes the .xls.
const char* const kArraysAndNamesScript = R"(
import sys, subprocess, openpyxl, xlrd
from openpyxl.workbook.defined_name import DefinedName
def write(xlsx, xls, ssconvert):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'One'
    for r in range(1, 41):
        ws.cell(r, 1, r)
        ws.cell(r, 2).value = '=A%d*2' % r
        ws.formula_attributes['B%d' % r] = {'t': 'array', 'ref': 'B%d' % r}
    ws['C1'] = '=A1:A2*10'
    ws.formula_attributes['C1'] = {'t': 'array', 'ref': 'C1:C2'}
    wb.create_sheet('Two')['A1'] = 5
    wb.create_sheet('Three')['A1'] = 7
    wb.defined_names.append(DefinedName('Whole', attr_text='One!$A$1:$A$40'))
    wb.defined_names.append(DefinedName('Across', attr_text='One:Three!$A$1'))
    wb.defined_names.append(DefinedName('Local', attr_text='Two!$A$1', localSheetId=1))
    wb.defined_names.append(DefinedName('Local', attr_text='Three!$A$1', localSheetId=2))
    wb.save(xlsx)
    subprocess.run([ssconvert, xlsx, xls], check=True, capture_output=True)
def describe(path):
    book = xlrd.open_workbook(path)
    lines = sorted('%s %d %s' % (n.name, n.scope, n.result.text) for n in book.name_obj_list)
    sheet = book.sheet_by_index(0)
    lines += ['%d %d %r' % (r, c, sheet.cell_value(r, c)) for r in range(sheet.nrows) for c in range(sheet.ncols)]
    return lines
if sys.argv[1] == 'write':
    write(*sys.argv[2:5])
else:
    theirs, ours = describe(sys.argv[2]), describe(sys.argv[3])
    print('\n'.join(l for l in ours if l not in theirs) + '|' + '\n'.join(l for l in theirs if l not in ours))
    print('lines %d' % len(theirs))
)";

TEST_F(XlsRepeatedElementPeers, ArrayFormulasAndNamesOfEveryScopeKeepTheirFormulas)
{
    if (!PythonImports("xlrd, openpyxl") || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl and gnumeric");
    const std::string xlsx = folder + "/arrays.xlsx", source = folder + "/arrays.xls",
                      saved = folder + "/arrays-saved.xls", copy = folder + "/arrays-copy.xls";
    ASSERT_TRUE(Python(kArraysAndNamesScript, "write " + xlsx + " " + source + " " + XLS_PEER_SSCONVERT));

    // Saved as loaded: xlrd reads the copy's names and values as the source's.
    auto book = Load(source);
    ASSERT_TRUE(book);
    ASSERT_TRUE(Save(*book, copy));
    const std::optional<std::string> same = Python(kArraysAndNamesScript, "compare " + source + " " + copy);
    ASSERT_TRUE(same);
    // 4 names of ours, 3 titles and 3 print areas; 40 rows of 3 columns.
    EXPECT_EQ(*same, "|\nlines " + std::to_string(10 + 40 * 3) + "\n");

    // The first array formula removed: every later one takes the index
    // before its own, and the save finds each by the index its cells hold.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    Spreadsheet::ArrayFormulas& arrays = sheet->GetArrayFormulas();
    ASSERT_EQ(arrays.Count(), 41u);
    arrays.Remove(arrays.Item(0));
    ASSERT_TRUE(Save(*book, saved));
    const std::optional<std::string> after = Python(kArraysAndNamesScript, "compare " + source + " " + saved);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "|\nlines " + std::to_string(10 + 40 * 3) + "\n") << "values and names stay";

    auto again = Load(saved);
    ASSERT_TRUE(again);
    auto* reloaded = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(reloaded, nullptr);
    std::map<std::int32_t, std::u16string> formulas; // by first row, column B
    std::u16string overC;
    for (std::uint32_t i = 0; i < reloaded->GetArrayFormulas().Count(); ++i) {
        const Spreadsheet::ArrayFormula* array = reloaded->GetArrayFormulas().Item(i);
        if (array->Range().first.column == 1 && array->Range().last.row == array->Range().first.row)
            formulas[array->Range().first.row] = array->FormulaText();
        else if (array->Range().first.column == 2 && array->Range().last.row == 1)
            overC = array->FormulaText();
    }
    EXPECT_EQ(formulas.size(), 39u) << "B1's formula was removed";
    EXPECT_EQ(formulas.count(0), 0u);
    for (std::int32_t row = 1; row < 40; ++row)
        EXPECT_EQ(Utils::ToUtf8(formulas[row]), "=A" + std::to_string(row + 1) + "*2");
    EXPECT_EQ(Utils::ToUtf8(overC), "=A1:A2*10");
}

// 30 sheets xlwt writes, each with cells, hidden rows, rows of another
// height and formatted rows past the cells, the last ones near the end of
// the sheet. Sheet 10 is removed before the save: the others keep their
// order, cells and row settings as xlrd reads them.
TEST_F(XlsRepeatedElementPeers, ManySheetsKeepTheirRowSettingsWithOneRemoved)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/sheets.xls", saved = folder + "/sheets-saved.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
def write(path):
    book = xlwt.Workbook()
    shaded = xlwt.easyxf('pattern: pattern solid, fore_colour light_yellow')
    for k in range(30):
        sheet = book.add_sheet('S%d' % k)
        for r in range(k + 3):
            sheet.write(r, 0, k * 100 + r)
        sheet.row(k + 5).hidden = True
        sheet.row(k + 6).height_mismatch = True
        sheet.row(k + 6).height = 600 + 30 * k  # whole pixels: the save writes heights in them
        sheet.row(200 + k).set_style(shaded)
        sheet.row(65530 - k).hidden = True
    book.save(path)
def describe(path, skip):
    book = xlrd.open_workbook(path, formatting_info=True)
    lines = []
    for sheet in book.sheets():
        if sheet.name == skip:
            continue
        lines.append('sheet %s %d' % (sheet.name, sheet.nrows))
        lines += ['%s %d %r' % (sheet.name, r, sheet.cell_value(r, 0)) for r in range(sheet.nrows)
                  if sheet.cell_type(r, 0) != xlrd.XL_CELL_EMPTY]
        for r, info in sorted(sheet.rowinfo_map.items()):
            if info.hidden or info.height != 255:  # 255: xlwt's standard height
                lines.append('%s row %d %d %d' % (sheet.name, r, info.hidden, info.height))
            if info.has_default_xf_index:
                lines.append('%s formatted %d' % (sheet.name, r))
    return lines
if sys.argv[1] == 'write':
    write(sys.argv[2])
else:
    theirs, ours = describe(sys.argv[2], 'S10'), describe(sys.argv[3], '')
    print('\n'.join(l for l in ours if l not in theirs) + '|' + '\n'.join(l for l in theirs if l not in ours))
    print('lines %d' % len(theirs))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    auto book = Load(source);
    ASSERT_TRUE(book);
    Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 30u);
    sheets.Remove(sheets.Item(std::uint32_t{10}));
    ASSERT_TRUE(Save(*book, saved));
    const std::optional<std::string> compared = Python(script, "compare " + source + " " + saved);
    ASSERT_TRUE(compared);
    // Of each of the 29 sheets: its line, its cells, its hidden row, its
    // taller row, its formatted row and its hidden row near the end.
    int lines = 0;
    for (int k = 0; k < 30; ++k)
        lines += k == 10 ? 0 : 1 + (k + 3) + 4;
    EXPECT_EQ(*compared, "|\nlines " + std::to_string(lines) + "\n");
}

// Rows xlwt writes at heights of no whole screen pixel (and one at the
// standard height), saved twice in a row: xlrd reads the file's twips in
// each copy, but for the row the book changed, which takes its new height.
TEST_F(XlsRepeatedElementPeers, RowHeightsKeepTheFilesTwips)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/heights.xls", saved = folder + "/heights-saved.xls",
                      again = folder + "/heights-again.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
heights = [241, 256, 301, 333, 401, 487, 1001, 255, 14]
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Rows')
    for r, height in enumerate(heights):
        sheet.write(r, 0, r)
        sheet.row(r).height_mismatch = True
        sheet.row(r).height = height
    book.save(sys.argv[2])
else:
    sheet = xlrd.open_workbook(sys.argv[2], formatting_info=True).sheet_by_index(0)
    rows = sheet.rowinfo_map
    print(' '.join(str(rows[r].height) if r in rows else '-' for r in range(len(heights))))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    ASSERT_EQ(Python(script, "read " + source), "241 256 301 333 401 487 1001 255 14\n");
    auto book = Load(source);
    ASSERT_TRUE(book);
    ASSERT_TRUE(Save(*book, saved));
    EXPECT_EQ(Python(script, "read " + saved), "241 256 301 333 401 487 1001 255 14\n");

    auto copy = Load(saved);
    ASSERT_TRUE(copy);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(copy->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    sheet->GetRows().SetHeight(4, 4, 500); // half an inch: 720 twips
    ASSERT_TRUE(Save(*copy, again));
    EXPECT_EQ(Python(script, "read " + again), "241 256 301 333 720 487 1001 255 14\n");
}

// Empty rows xlwt writes at heights a screen shows as the standard one (and
// one at the standard height itself): their Row records stay in the copy,
// with the file's twips, as xlrd reads them in the source.
TEST_F(XlsRepeatedElementPeers, EmptyRowsAtHeightsNearTheStandardKeepTheirRecords)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/empty-rows.xls", saved = folder + "/empty-rows-saved.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
heights = {2: 256, 3: 260, 4: 255, 40: 269}
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Rows')
    sheet.write(0, 0, 'cell')
    for r, height in heights.items():
        sheet.row(r).height_mismatch = True
        sheet.row(r).height = height
    book.save(sys.argv[2])
else:
    rows = xlrd.open_workbook(sys.argv[2], formatting_info=True).sheet_by_index(0).rowinfo_map
    print(' '.join(str(rows[r].height) if r in rows else '-' for r in [1] + sorted(heights)))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    ASSERT_EQ(Python(script, "read " + source), "- 256 260 255 269\n");
    auto book = Load(source);
    ASSERT_TRUE(book);
    ASSERT_TRUE(Save(*book, saved));
    EXPECT_EQ(Python(script, "read " + saved), "- 256 260 255 269\n");
}

// xlwt writes cells and a merge up to column IV; the file is then edited
// so that one cell and the merge reach column IW, past the format's last
// column (other readers load such files). The save writes every other cell
// and merge, as xlrd reads the copy, and tells the console which it left
// out rather than refusing the book.
TEST_F(XlsRepeatedElementPeers, CellsPastTheLastColumnAreLeftOutOfTheSaveAndNamed)
{
    if (!PythonImports("xlrd, xlwt, olefile"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-olefile");
    const std::string source = folder + "/past.xls", saved = folder + "/past-saved.xls";
    const char* const script = R"(
import sys, struct, olefile, xlrd, xlwt
def records(data):
    at = 0
    while at + 8 <= len(data):
        rid, size = struct.unpack_from('<HH', data, at)
        yield rid, at
        at += 4 + size
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Data')
    sheet.write(0, 0, 'kept')
    sheet.write(1, 1, 2.5)
    sheet.write(2, 255, 'last')
    sheet.write(3, 255, 7)
    sheet.write(3, 0, 'row kept')
    sheet.write_merge(5, 5, 254, 255, 'merged')
    sheet.write_merge(7, 7, 1, 2, 'inside')
    book.save(sys.argv[2])
    ole = olefile.OleFileIO(sys.argv[2], write_mode=True)
    data = bytearray(ole.openstream('Workbook').read())
    for rid, at in records(bytes(data)):
        row, column = struct.unpack_from('<HH', data, at + 4)
        if rid in (0x203, 0x27E) and (row, column) == (3, 255):
            struct.pack_into('<H', data, at + 6, 256)
        if rid == 0xE5:
            for k in range(struct.unpack_from('<H', data, at + 4)[0]):
                if struct.unpack_from('<H', data, at + 6 + 8 * k + 6)[0] == 255:
                    struct.pack_into('<H', data, at + 6 + 8 * k + 6, 256)
    ole.write_stream('Workbook', bytes(data))
    ole.close()
else:
    sheet = xlrd.open_workbook(sys.argv[2], formatting_info=True).sheet_by_index(0)
    print(' '.join('%s=%s' % (xlrd.cellname(r, c), sheet.cell_value(r, c))
                   for r in range(sheet.nrows) for c in range(sheet.ncols)
                   if sheet.cell_type(r, c) not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)))
    print(sorted(sheet.merged_cells))
    # The extent the Dimensions record gives: the cells written, to IV.
    print(sheet._dimnrows, sheet._dimncols)
)";
    ASSERT_TRUE(Python(script, "write " + source));
    auto book = Load(source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->FindCell(3, 256), nullptr) << "the load places the cell past column IV";
    ASSERT_TRUE(Save(*book, saved));
    EXPECT_EQ(Python(script, "read " + saved),
              "A1=kept B2=2.5 IV3=last A4=row kept IU6=merged B8=inside\n[(7, 8, 1, 3)]\n8 256\n");
    const std::string console = Utils::ToUtf8(book->GetConsole().Text());
    EXPECT_NE(console.find("The sheet 'Data' holds cells past row 65536 or column IV, which this format cannot "
                           "hold; 1 not saved: IW4"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("The sheet 'Data' holds merged ranges past row 65536 or column IV, which this format "
                           "cannot hold; 1 not saved: IU6:IW6"),
              std::string::npos)
        << console;
}

// What a user adds to a loaded book past column IV besides cells (and a
// cell and row heights past row 65536): a
// formula written over a block (kept as one shared formula) and an array
// formula, each reading a cell there, an array formula spanning columns IV
// and IW, and a name over a range reaching IW. The save writes the rest
// (the formulas' cells as their values, the name without its range, the
// array's cell in column IV as its value), as xlrd reads the copy, and
// tells the console of each rather than refusing the book.
TEST_F(XlsRepeatedElementPeers, FormulasAndNamesReachingPastTheLastColumnLeaveTheRestSaved)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/reach.xls", saved = folder + "/reach-saved.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Data')
    sheet.write(0, 0, 'kept')
    sheet.write(1, 1, 2.5)
    book.save(sys.argv[2])
else:
    book = xlrd.open_workbook(sys.argv[2])
    sheet = book.sheet_by_index(0)
    print(' '.join('%s=%s' % (xlrd.cellname(r, c), sheet.cell_value(r, c))
                   for r in range(sheet.nrows) for c in range(sheet.ncols)
                   if sheet.cell_type(r, c) not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)))
    print(' '.join('%s:%d' % (n.name, len(n.raw_formula)) for n in book.name_obj_list))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    auto book = Load(source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    sheet->GetCell(0, 256, true)->SetValue(_st_variant(4.0));
    // A cell and a tall row past row 65536.
    sheet->GetCell(70000, 1, true)->SetValue(_st_variant(9.0));
    sheet->GetRows().SetHeight(70000, 70001, 600);
    WbLib::SetSharedFormula(*sheet, _st_range({0, 2}, {1, 2}), u"=IW$1*2");
    ASSERT_EQ(sheet->GetSharedFormulas().Count(), 1u);
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet->SheetIndex(), _st_range({0, 3}, {1, 3})), *book,
                                           u"=IW1*3");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet->SheetIndex(), _st_range({3, 255}, {3, 256})), *book,
                                           u"=B2*2");
    for (const auto& [name, text] : {std::pair{u"Far", u"=Data!$A$1:$IW$2"}, std::pair{u"Near", u"=Data!$B$2"}}) {
        auto defined = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            app->GetFactory().CreateDefinedName(book->NewNameId()));
        defined->SetName(name);
        book->GetNames().Add(defined);
        defined->SetFormula(text);
    }
    book->Calculate(true, 0xFFFF);
    ASSERT_TRUE(Save(*book, saved));
    EXPECT_EQ(Python(script, "read " + saved),
              "A1=kept C1=8.0 D1=12.0 B2=2.5 C2=8.0 D2=12.0 IV4=5.0\nFar:0 Near:7\n");
    auto again = Load(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetConsole().Text(), u"");
    auto* reread = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetArrayFormulas().Count(), 0u) << "no array formula is left to write";
    const std::string console = Utils::ToUtf8(book->GetConsole().Text());
    for (const char* told : {"IW1", "B70001", "C1:C2", "D1:D2", "IV4:IW4", "'Far'"})
        EXPECT_NE(console.find(told), std::string::npos) << told << " in " << console;
}

// Merges xlwt writes up to the format's last row or column, a whole row
// and others: each loads and saves back as the file has it, the whole row
// whole in the program's grid (to its last column), the others ending where
// the file says.
TEST_F(XlsRepeatedElementPeers, MergesReachingTheFormatsLastRowOrColumnSaveBack)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/merges.xls", saved = folder + "/merges-saved.xls";
    // First row, last row, first column and last column, as xlwt takes them.
    const char* const script = R"(
import sys, xlrd, xlwt
merges = [(0, 0, 0, 255), (2, 2, 1, 255), (4, 65535, 250, 255), (60000, 65535, 10, 11)]
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Merges')
    sheet.write(1, 0, 'kept')
    for r1, r2, c1, c2 in merges:
        sheet.write_merge(r1, r2, c1, c2, 'm%d' % c1)
    book.save(sys.argv[2])
else:
    for path in sys.argv[2:]:
        print(sorted(xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0).merged_cells))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    auto book = Load(source);
    ASSERT_TRUE(book);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    constexpr std::int32_t LastColumn = Spreadsheet::Datasheet::LastColumn;
    // In the order of their first cells (xlwt writes them in its own).
    const std::vector<_st_range> expected = {_st_range({0, 0}, {0, LastColumn}), _st_range({2, 1}, {2, 255}),
                                             _st_range({4, 250}, {65535, 255}), _st_range({60000, 10}, {65535, 11})};
    std::vector<_st_range> ranges;
    for (const auto& [slot, range] : sheet->MergedRanges())
        ranges.push_back(range);
    std::sort(ranges.begin(), ranges.end(), [](const _st_range& a, const _st_range& b) {
        return std::pair(a.first.row, a.first.column) < std::pair(b.first.row, b.first.column);
    });
    EXPECT_EQ(ranges, expected);
    ASSERT_TRUE(Save(*book, saved));
    const std::optional<std::string> read = Python(script, "read " + source + " " + saved);
    ASSERT_TRUE(read);
    const std::string line = "[(0, 1, 0, 256), (2, 3, 1, 256), (4, 65536, 250, 256), (60000, 65536, 10, 12)]\n";
    EXPECT_EQ(*read, line + line) << "the source's merges, then the copy's";
}

// 4,200 sheets xlwt writes, the first with formulas on later ones: our
// save's list of sheets and its table of sheets for formulas (an entry for
// each sheet) are longer than one record holds and run on in CONTINUE
// records (no record of the copy is longer than the format allows); our
// reload reads them whole, so that the formulas still name their sheets.
TEST_F(XlsRepeatedElementPeers, ASheetTableLongerThanARecordRunsOnAndReadsBack)
{
    if (!PythonImports("xlwt, olefile"))
        BRINDLE_PEER_MISSING("python3-xlwt and python3-olefile");
    const std::string source = folder + "/many.xls", saved = folder + "/many-saved.xls";
    const char* const script = R"(
import sys, struct, olefile, xlwt
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheets = [book.add_sheet('Page%dx' % k) for k in range(4200)]
    for k, sheet in enumerate(sheets):
        sheet.write(0, 0, k)
    sheets[0].write(1, 0, xlwt.Formula('Page4199x!A1+Page1400x!A1'))
    sheets[0].write(2, 0, xlwt.Formula('Page7x!A1*2'))
    book.save(sys.argv[2])
else:
    data = olefile.OleFileIO(sys.argv[2]).openstream('Workbook').read()
    at, longest, continued = 0, 0, 0
    while at + 4 <= len(data):
        kind, size = struct.unpack_from('<HH', data, at)
        longest = max(longest, size)
        continued += kind == 0x3C
        at += 4 + size
    print(longest <= 8224, continued > 0)
)";
    ASSERT_TRUE(Python(script, "write " + source));
    auto book = Load(source);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->GetSheets().Count(), 4200u);
    ASSERT_TRUE(Save(*book, saved));
    const std::optional<std::string> records = Python(script, "scan " + saved);
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, "True True\n") << "every record within the format's size, and CONTINUE records";

    auto again = Load(saved);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetSheets().Count(), 4200u);
    EXPECT_EQ(again->GetSheets().Item(std::uint32_t{4199})->Name(), u"Page4199x");
    auto* first = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(first, nullptr);
    for (const auto& [row, text] : {std::pair(1, "=Page4199x!A1+Page1400x!A1"), std::pair(2, "=Page7x!A1*2")}) {
        const Spreadsheet::Cell* cell = first->FindCell(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(Utils::ToUtf8(again->CellFormulaText(*cell)), text);
    }
}

// A formula given to C1:C10 at once (as a macro's Range.Formula does) is one
// shared formula, whose record the file places after its first cell's
// formula and which covers its range. When that first cell is given its own
// formula, cleared or cut away, or a sort moves members out of the range,
// the other members keep their formulas in the saved file: read back by us
// with their formulas, by xlrd with their values.
TEST_F(XlsRepeatedElementPeers, FillDownMembersKeepTheirFormulasWhenTheFirstCellChangesOrTheyMoveOut)
{
    if (!PythonImports("xlrd, xlwt"))
        BRINDLE_PEER_MISSING("python3-xlrd and python3-xlwt");
    const std::string source = folder + "/filled.xls";
    const char* const script = R"(
import sys, xlrd, xlwt
if sys.argv[1] == 'write':
    book = xlwt.Workbook()
    sheet = book.add_sheet('Fill')
    for r in range(10):
        sheet.write(r, 0, r + 1)
    book.save(sys.argv[2])
else:
    sheet = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
    print(' '.join('%r' % (sheet.cell_value(r, 2) / sheet.cell_value(r, 0)) for r in map(int, sys.argv[3:])))
)";
    ASSERT_TRUE(Python(script, "write " + source));
    struct Case {
        const char* what;
        void (*edit)(Spreadsheet::Datasheet&);
        std::int32_t firstMoved; // the rows of C that keep the fill-down's formula, nine in a run
    };
    const std::vector<Case> cases = {
        {"own formula", [](Spreadsheet::Datasheet& sheet) { sheet.GetCell(0, 2, true)->SetFormula(u"A1+1000"); }, 1},
        {"cleared",
         [](Spreadsheet::Datasheet& sheet) {
             ClipboardLib::ClearRange(sheet, _st_range({0, 2}, {0, 2}), ClipboardLib::ClearAll);
         },
         1},
        {"cut away",
         [](Spreadsheet::Datasheet& sheet) {
             ClipboardLib::CopyRange(sheet, _st_range({0, 2}, {0, 2}), _st_ref(sheet.SheetIndex(), 30, 7), true);
         },
         1},
        // Ten rows of zeros sort between the first row (-1) and the others
        // (101 to 109), which leave the range for rows 11 to 19.
        {"sorted out",
         [](Spreadsheet::Datasheet& sheet) {
             sheet.GetCell(0, 0, true)->SetValue(_st_variant(-1.0));
             for (std::int32_t row = 1; row < 10; ++row)
                 sheet.GetCell(row, 0, true)->SetValue(_st_variant(100.0 + row));
             for (std::int32_t row = 10; row < 20; ++row)
                 sheet.GetCell(row, 0, true)->SetValue(_st_variant(0.0));
             SpreadsheetExtractors::Sort::SortRange({0}, sheet, {true, 0, 19}, {});
         },
         11},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto book = Load(source);
        ASSERT_TRUE(book);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        WbLib::SetSharedFormula(*sheet, _st_range({0, 2}, {9, 2}), u"A1*3");
        ASSERT_EQ(sheet->GetSharedFormulas().Count(), 1u);
        test.edit(*sheet);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        const std::string saved = folder + "/filled-saved.xls";
        ASSERT_TRUE(Save(*book, saved));

        auto again = Load(saved);
        ASSERT_TRUE(again);
        auto* reloaded = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(reloaded, nullptr);
        std::string rows;
        for (std::int32_t row = test.firstMoved; row < test.firstMoved + 9; ++row) {
            const Spreadsheet::Cell* cell = reloaded->FindCell(row, 2);
            ASSERT_NE(cell, nullptr) << row;
            EXPECT_EQ(Utils::ToUtf8(again->CellFormulaText(*cell)), "=A" + std::to_string(row + 1) + "*3");
            rows += " " + std::to_string(row);
        }
        const std::optional<std::string> ratios = Python(script, "read " + saved + rows);
        ASSERT_TRUE(ratios);
        EXPECT_EQ(*ratios, "3.0 3.0 3.0 3.0 3.0 3.0 3.0 3.0 3.0\n") << "each value three times its row's A";
    }
}

// A cell holds its array formula's index in 16 bits: gnumeric's .xls of
// 65,540 one-cell array formulas (B1:B65536 =An*2, C1:C4 =An*3, in row
// order) loads the first 65,535 as arrays and the last five cells with
// their values, never with another array's formula; the save and our reload
// keep the same, and xlrd reads every value.
TEST_F(XlsRepeatedElementPeers, ArrayFormulasPastTheLastIndexKeepTheirValuesNotAnothersFormula)
{
    if (!PythonImports("xlrd, openpyxl") || std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-openpyxl and gnumeric");
    const std::string xlsx = folder + "/many-arrays.xlsx", source = folder + "/many-arrays.xls",
                      saved = folder + "/many-arrays-saved.xls";
    const char* const script = R"(
import sys, subprocess, openpyxl, xlrd
if sys.argv[1] == 'write':
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 65537):
        ws.cell(r, 1, r)
        ws.cell(r, 2).value = '=A%d*2' % r
        ws.formula_attributes['B%d' % r] = {'t': 'array', 'ref': 'B%d' % r}
    for r in range(1, 5):
        ws.cell(r, 3).value = '=A%d*3' % r
        ws.formula_attributes['C%d' % r] = {'t': 'array', 'ref': 'C%d' % r}
    wb.save(sys.argv[2])
    subprocess.run([sys.argv[4], sys.argv[2], sys.argv[3]], check=True, capture_output=True)
else:
    sheet = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
    print(all(sheet.cell_value(r, 1) == 2 * sheet.cell_value(r, 0) for r in range(65536)),
          [sheet.cell_value(r, 2) for r in range(4)])
)";
    ASSERT_TRUE(Python(script, "write " + xlsx + " " + source + " " + XLS_PEER_SSCONVERT));
    // Each checked cell shows its own formula or none, and its value.
    const auto check = [](Spreadsheet::Book& book) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetArrayFormulas().Count(), 65535u);
        std::vector<std::pair<std::int32_t, std::int32_t>> cells = {{0, 2}, {1, 2}, {2, 2}, {3, 2}};
        for (std::int32_t row = 65525; row < 65536; ++row)
            cells.push_back({row, 1});
        int withFormula = 0;
        for (const auto& [row, column] : cells) {
            const Spreadsheet::Cell* cell = sheet->FindCell(row, column);
            ASSERT_NE(cell, nullptr) << row << "," << column;
            const std::string own = "=A" + std::to_string(row + 1) + (column == 1 ? "*2" : "*3");
            const std::string text = Utils::ToUtf8(book.CellFormulaText(*cell));
            EXPECT_TRUE(text == own || text.empty()) << row << "," << column << ": " << text;
            withFormula += !text.empty();
            EXPECT_EQ(cell->Value().ToDouble(), (row + 1) * (column == 1 ? 2.0 : 3.0)) << row << "," << column;
        }
        EXPECT_EQ(withFormula, 4 + 11 - 5) << "the last five are the refused ones";
    };
    auto book = Load(source);
    ASSERT_TRUE(book);
    check(*book);
    ASSERT_TRUE(Save(*book, saved));
    auto again = Load(saved);
    ASSERT_TRUE(again);
    check(*again);
    const std::optional<std::string> values = Python(script, "read " + saved);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, "True [3.0, 6.0, 9.0, 12.0]\n");
}

} // namespace
