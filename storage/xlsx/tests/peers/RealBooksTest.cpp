// Valid books as other programs write them: they open, and what we save
// from them other programs read with the same cells, formulas and names.
// openpyxl writes the fixtures where it can write the shape; the rest are
// written by hand as the producers that use the shape write them.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Font.h"
#include "model/Style.h"
#include "model/Datasheet.h"
#include "model/vba/Module.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace XlsxTest {

namespace {

// Asked once: each start of Python costs more than the test's own work.
bool RealBookHasOpenpyxl()
{
    // A function-local static is initialised on the first call only, and later calls return the
    // stored answer. An interpreter or package that appears during the run is therefore not
    // noticed.
    static const bool found = [] {
        // Both output streams are discarded because only the exit status matters: Python exits
        // with a non-zero status when the import raises.
        const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
        // The length test comes first so that an empty interpreter setting answers false without
        // starting a shell. Otherwise the command would begin with the -c option and name no
        // program.
        return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
    }();
    return found;
}

// The script's standard output, or nullopt (with a failure) when it failed.
std::optional<std::string> RealBookPython(const std::string& folder, const std::string& script,
                                          const std::string& arguments)
{
    // Success is whether the optional holds a value, not whether the text is non-empty. A fixture
    // script that only writes a file prints nothing and still satisfies ASSERT_TRUE.
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "real", script, arguments);
}

// Every cell's value (a formula as its text) and each sheet's code name,
// as openpyxl reads them.
const char* const kRealBookCells = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('sheet', ws.title, ws.sheet_properties.codeName)
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(ws.title, cell.coordinate, repr(cell.value))
)";

// Rows and columns count from zero, so row 1, column 0 is A2. A constant gives an empty formula
// text, and the marker text keeps a cell that was not loaded from passing for one. A sheet that is
// not a Datasheet makes the cast null and ends at the same marker.
std::u16string RealBookFormula(Spreadsheet::Book& book, uint32_t sheet, int32_t row, int32_t column)
{
    auto* data = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(sheet));
    const Spreadsheet::Cell* cell = data ? data->FindCell(row, column) : nullptr;
    return cell ? cell->FormulaText() : u"<no cell>";
}

// Counts from zero like RealBookFormula. The -1.0 stands for a cell that is not there and works
// only because no test here expects that number; a new check that expects -1 needs another way to
// tell the two apart.
double RealBookNumber(Spreadsheet::Book& book, uint32_t sheet, int32_t row, int32_t column)
{
    auto* data = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(sheet));
    const Spreadsheet::Cell* cell = data ? data->FindCell(row, column) : nullptr;
    return cell ? cell->Value().ToDouble() : -1.0;
}

} // namespace

// Adds nothing to the base fixture; the separate type gives these tests a suite name of their own,
// by which they can be filtered.
class XlsxRealBooks : public CXlsxFixture {};

// Sheets renamed or reordered leave their code names in another order than
// their tabs; a sheet without one takes its tab name unless a code name
// has it.
TEST_F(XlsxRealBooks, CodeNamesInAnyOrderOpen)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/codenames.xlsx";
    // The first three sheets carry each other's tab names as code names, so matching by tab name
    // would pick the wrong sheet. The last sheet has the tab name Sheet4 and no code name, while
    // the sheet Other already holds Sheet4 as its code name, which sets up the clash.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, openpyxl
wb = openpyxl.Workbook()
first = wb.active
first.title = 'Sheet1'
first.sheet_properties.codeName = 'Sheet3'
second = wb.create_sheet('Sheet2')
second.sheet_properties.codeName = 'Sheet1'
third = wb.create_sheet('Sheet3')
third.sheet_properties.codeName = 'Sheet2'
plain = wb.create_sheet('Other')
plain.sheet_properties.codeName = 'Sheet4'
untitled = wb.create_sheet('Sheet4')
first['A1'] = 1
wb.save(sys.argv[1])
)", source));
    // The path is kept as UTF-8 for the Python command line and decoded to UTF-16 for the loader.
    auto book = LoadFile(Utils::DecodeUtf8(source));
    // The text after << is evaluated only when the assertion fails, that is when there is at least
    // one message, so front() is not reached on an empty list.
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 5u);
    // In tab order: the first four are the code names from the file. The fifth sheet would take
    // its tab name Sheet4, but Other has it, so the next free number gives Sheet5.
    const char16_t* const expected[] = {u"Sheet3", u"Sheet1", u"Sheet2", u"Sheet4", u"Sheet5"};
    for (uint32_t i = 0; i < 5; ++i) {
        const std::u16string& codeName = sheets.Item(i)->CodeName();
        EXPECT_EQ(codeName, expected[i]) << i;
        // A fatal assertion, because the next line dereferences the module; the name checks around
        // it are non-fatal so that one run reports every sheet that differs.
        ASSERT_NE(sheets.Item(i)->Module(), nullptr);
        EXPECT_EQ(sheets.Item(i)->Module()->Name(), expected[i]) << i;
    }
    const std::u16string target = PathOf("codenames-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto read = RealBookPython(folder, kRealBookCells, Utils::ToUtf8(target));
    // Ends the test when the script failed, since the loop below dereferences the optional.
    ASSERT_TRUE(read);
    // Each line holds the tab name and then the code name. The closing newline is part of the
    // search, so a longer code name such as Sheet30 does not match Sheet3.
    for (const char* line : {"sheet Sheet1 Sheet3\n", "sheet Sheet2 Sheet1\n", "sheet Sheet3 Sheet2\n",
                             "sheet Other Sheet4\n"})
        EXPECT_NE(read->find(line), std::string::npos) << line << *read;
}

// A shared formula's text belongs to the cell that carries it, and only
// the cells naming its si copy it: a constant or a formula of a cell's own
// inside the rectangle stays what it is.
TEST_F(XlsxRealBooks, SharedFormulasCopyOnlyToTheirMembers)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // Group 0 is carried by B2, though its rectangle B1:B4 starts one row higher. B1 is a constant
    // and B4 has its own formula, both inside that rectangle, so filling it blindly would
    // overwrite them. B3 names si 0 and copies the text moved down one row: A2*2 becomes A3*2.
    // Group 1 in column C is the plain case, carried by the top cell, and shows that the two
    // groups are kept apart.
    const std::string rows =
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>100</v></c>"
        "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C3\" si=\"1\">A1+1</f><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B1:B4\" si=\"0\">A2*2</f><v>4</v></c>"
        "<c r=\"C2\"><f t=\"shared\" si=\"1\"/><v>3</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c>"
        "<c r=\"C3\"><f t=\"shared\" si=\"1\"/><v>4</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"B4\"><f>A1+A2</f><v>3</v></c></row>"
        "</sheetData>";
    auto book = LoadEntries(OneSheetBook(rows), "shared.xlsx");
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // Positions count from zero, so {1, 1} is B2. The numbers also expose a wrong copy: B1 would
    // become 1*2 = 2 instead of 100, and B4 would become 4*2 = 8 instead of 1+2 = 3.
    const struct {
        int32_t row, column;
        const char16_t* formula;
        double value;
    } cells[] = {
        {0, 1, u"", 100}, {1, 1, u"=A2*2", 4}, {2, 1, u"=A3*2", 6}, {3, 1, u"=A1+A2", 3},
        {0, 2, u"=A1+1", 2}, {1, 2, u"=A2+1", 3}, {2, 2, u"=A3+1", 4},
    };
    // Calculating before the checks makes the numbers depend on the compiled formulas and not just
    // on the values read from the file.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (const auto& cell : cells) {
        EXPECT_EQ(RealBookFormula(*book, 0, cell.row, cell.column), cell.formula) << cell.row << "," << cell.column;
        EXPECT_EQ(RealBookNumber(*book, 0, cell.row, cell.column), cell.value) << cell.row << "," << cell.column;
    }
    const std::u16string target = PathOf("shared-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto read = RealBookPython(folder, kRealBookCells, Utils::ToUtf8(target));
    ASSERT_TRUE(read);
    // The script prints repr of each value, so formulas appear in quotes and the constant in B1 as
    // a bare 100. Members are expected with their full text, whichever way the saved file stores
    // them.
    for (const char* line : {"Sheet1 B1 100\n", "Sheet1 B2 '=A2*2'\n", "Sheet1 B3 '=A3*2'\n",
                             "Sheet1 B4 '=A1+A2'\n", "Sheet1 C1 '=A1+1'\n", "Sheet1 C2 '=A2+1'\n",
                             "Sheet1 C3 '=A3+1'\n"})
        EXPECT_NE(read->find(line), std::string::npos) << line << *read;
}

// A quote doubled inside a quoted sheet name and an argument left empty
// with a space compile; the saved texts mean the same to openpyxl.
TEST_F(XlsxRealBooks, QuotedSheetNamesAndEmptyArgumentsCompile)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/texts.xlsx";
    // The sheet is named It's, so the formula must double the quote inside the quoted name. The
    // two ROUND formulas leave the second argument blank, once with a space after the comma and
    // once with spaces around the other argument too.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Main'
quoted = wb.create_sheet("It's")
quoted['A1'] = 7
ws['A1'] = "='It''s'!A1*2"
ws['A2'] = '=ROUND(2.5, )'
ws['A3'] = '=ROUND( 2.5 , )+1'
wb.save(sys.argv[1])
)", source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // The formula text keeps the doubled quote, although the sheet's name holds a single one.
    EXPECT_EQ(RealBookFormula(*book, 0, 0, 0), u"='It''s'!A1*2");
    // A1 of the sheet It's holds 7, and 7*2 = 14.
    EXPECT_EQ(RealBookNumber(*book, 0, 0, 0), 14.0);
    // The blank argument counts as 0 digits, so 2.5 rounds away from zero to 3. A3 adds 1 to the
    // same result, which gives 4.
    EXPECT_EQ(RealBookNumber(*book, 0, 1, 0), 3.0);
    EXPECT_EQ(RealBookNumber(*book, 0, 2, 0), 4.0);
    const std::u16string target = PathOf("texts-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto read = RealBookPython(folder, kRealBookCells, Utils::ToUtf8(target));
    ASSERT_TRUE(read);
    // Python's repr switches to double quotes when a text contains single quotes and no double
    // ones, hence the escaped quotes around this formula.
    EXPECT_NE(read->find("Main A1 \"='It''s'!A1*2\"\n"), std::string::npos) << *read;
    // Only the start of the text is compared, so the spacing of the blank argument after the comma
    // is left open.
    EXPECT_NE(read->find("Main A2 '=ROUND(2.5,"), std::string::npos) << *read;
}

// A formula text the book cannot compile stays with the cell as the file
// wrote it, beside the file's value, and the save writes it back; a value
// given to the cell replaces it.
TEST_F(XlsxRealBooks, UnreadableFormulasAreKeptAsText)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // openpyxl writes any text as a formula, with no value; values are
    // added to its worksheet part as the producers of such files leave them.
    // A2 keeps none: the save must write a formula row without values.
    const std::string source = folder + "/unread.xlsx";
    // Three texts lack a closing parenthesis, and A3 is a valid formula for comparison. The script
    // puts a value into the empty v element that follows each chosen cell; the 7 it skips is the
    // length of that element's text. index raises when the markup is not found, so a worksheet of
    // another shape fails the script instead of giving a wrong fixture. A4 is marked t="str"
    // because its value is text. The archive is written anew because zipfile cannot replace an
    // entry in place.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Sheet1'
ws['A1'] = '=SUM(1,2'
ws['A2'] = '=(1+2'
ws['A3'] = '=SUM(1,2)'
ws['A4'] = '=IF(1,"nine"'
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {name: z.read(name) for name in z.namelist()}
sheet = parts['xl/worksheets/sheet1.xml'].replace(b'<c r="A4">', b'<c r="A4" t="str">')
for cell, value in ((b'A1', b'3'), (b'A3', b'3'), (b'A4', b'nine')):
    at = sheet.index(b'<c r="' + cell + b'"')
    at = sheet.index(b'<v></v>', at)
    sheet = sheet[:at] + b'<v>' + value + b'</v>' + sheet[at + 7:]
parts['xl/worksheets/sheet1.xml'] = sheet
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, data in parts.items():
        z.writestr(name, data)
)", source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    // The open says which cells it cannot calculate.
    ASSERT_EQ(*messages, std::vector<std::u16string>{u"Not everything in this file could be opened:\n"
                                                     u"- Formulas this program cannot calculate: their cells keep the "
                                                     u"file's values (3): Sheet1!A1, Sheet1!A2, Sheet1!A4"});
    EXPECT_NE(ConsoleOf(*book).find(u"SUM(1,2"), std::u16string::npos) << "the compiler says which text it refused";
    // Runs before the values are checked on purpose: a cell whose formula was not compiled must
    // come through a calculation with the file's value, so A1 stays 3.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    // The unread text is held without the leading equals sign. A2 pairs a text with an empty value
    // because the file gives it none, and A3 has no unread text because it compiled.
    const struct {
        int32_t row;
        const char16_t* unread;
        _st_variant value;
    } cells[] = {{0, u"SUM(1,2", _st_variant(3.0)},
                 {1, u"(1+2", _st_variant()},
                 {2, u"", _st_variant(3.0)},
                 {3, u"IF(1,\"nine\"", _st_variant(u"nine")}};
    for (const auto& cell : cells) {
        const Spreadsheet::Cell* found = sheet->FindCell(cell.row, 0);
        // Fatal, since the lines below dereference the cell.
        ASSERT_NE(found, nullptr) << cell.row;
        EXPECT_EQ(found->UnreadFormula(), cell.unread) << cell.row;
        EXPECT_EQ(found->Value(), cell.value) << cell.row;
    }
    // openpyxl gives either the formulas or the stored values for one load, so the file is opened
    // twice. With data_only a formula cell that has no stored value reads as None.
    const char* const kFormulasAndValues = R"(
import sys, openpyxl
formulas = openpyxl.load_workbook(sys.argv[1])['Sheet1']
values = openpyxl.load_workbook(sys.argv[1], data_only=True)['Sheet1']
for row in range(1, 5):
    print(row, repr(formulas.cell(row, 1).value), repr(values.cell(row, 1).value))
)";
    const std::u16string target = PathOf("unread-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // The whole output is compared, and a failed script yields nullopt, which is unequal to the
    // text. Row 2 must show None: writing 0 or an empty text for A2 would invent a value that the
    // file did not have.
    EXPECT_EQ(RealBookPython(folder, kFormulasAndValues, Utils::ToUtf8(target)),
              "1 '=SUM(1,2' 3\n2 '=(1+2' None\n3 '=SUM(1,2)' 3\n4 '=IF(1,\"nine\"' 'nine'\n");

    // A value typed over it, or a formula that compiles, replaces the text.
    sheet->GetCell(0, 0, true)->SetFormula(u"");
    sheet->GetCell(0, 0, true)->SetValue(_st_variant(7.0));
    // This text compiles, so the cell takes an ordinary formula and its unread text must go, just
    // as it does for A1 with its new value.
    sheet->GetCell(1, 0, true)->SetFormula(u"=1+2");
    EXPECT_EQ(sheet->FindCell(0, 0)->UnreadFormula(), u"");
    EXPECT_EQ(sheet->FindCell(1, 0)->UnreadFormula(), u"");
    // Saved under a second name, so the file checked above stays as it was.
    const std::u16string edited = PathOf("unread-edited.xlsx");
    ASSERT_EQ(Save(*book, edited), u"");
    // A1 is now a constant and reads as 7 in both loads. A2 shows 3 although the test makes no
    // Calculate call after the edit, so the value must be there by the time the save writes it.
    // Rows 3 and 4 were not touched and must read as before.
    EXPECT_EQ(RealBookPython(folder, kFormulasAndValues, Utils::ToUtf8(edited)),
              "1 7 7\n2 '=1+2' 3\n3 '=SUM(1,2)' 3\n4 '=IF(1,\"nine\"' 'nine'\n");
}

// A defined name of another workbook ("[1]!Rate") is that link's name: the
// formula keeps its text, is not calculated here (its value is the file's)
// and saves back as it was.
TEST_F(XlsxRealBooks, NamesOfOtherWorkbooksKeepTheirFormulas)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/external.xlsx";
    // Each replace with a count of 1 fills the first v element still empty, so 8, 5 and 5 go to
    // A1, A2 and A3 in that order. They agree with a rate of 4: 4*2, 4+1 and SUM(4,1). Prices.xlsx
    // is named but not created, so the numbers can come only from this file. Rate is the second
    // defined name, which separates lookup by name from taking the first entry.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, zipfile, openpyxl
from openpyxl.workbook.external_link.external import ExternalLink, ExternalBook, ExternalDefinedName, ExternalSheetNames
from openpyxl.packaging.relationship import Relationship
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Main'
book = ExternalBook(sheetNames=ExternalSheetNames(sheetName=['Rates']),
                    definedNames=[ExternalDefinedName(name='Other', refersTo='=Rates!$A$1'),
                                  ExternalDefinedName(name='Rate', refersTo='=Rates!$B$2')], id='rId1')
link = ExternalLink(externalBook=book)
link.file_link = Relationship(type='externalLinkPath', Target='Prices.xlsx', TargetMode='External')
wb._external_links.append(link)
ws['A1'] = '=[1]!Rate*2'
ws['A2'] = '=[1]Rates!B2+1'
ws['A3'] = '=SUM([1]!rate,1)'
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {name: z.read(name) for name in z.namelist()}
sheet = parts['xl/worksheets/sheet1.xml']
for value in (b'8', b'5', b'5'):
    sheet = sheet.replace(b'<v></v>', b'<v>' + value + b'</v>', 1)
parts['xl/worksheets/sheet1.xml'] = sheet
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, data in parts.items():
        z.writestr(name, data)
)", source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The linked workbook is not there to read, so the calculation must leave 8, 5 and 5 in place
    // instead of turning them into errors or zeros.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // A3 was written with rate in lower case and is expected as Rate: the name is matched without
    // regard to case and shown as the link spells it.
    const struct {
        int32_t row;
        const char16_t* formula;
        double value;
    } cells[] = {{0, u"=[1]!Rate*2", 8}, {1, u"=[1]Rates!B2+1", 5}, {2, u"=SUM([1]!Rate,1)", 5}};
    for (const auto& cell : cells) {
        EXPECT_EQ(RealBookFormula(*book, 0, cell.row, 0), cell.formula) << cell.row;
        EXPECT_EQ(RealBookNumber(*book, 0, cell.row, 0), cell.value) << cell.row;
    }
    const std::u16string target = PathOf("external-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // Besides formulas and values, the script prints the link's target and its defined names,
    // because [1] in a formula means something only while the saved book still has that link. The
    // order Other, Rate must hold too.
    EXPECT_EQ(RealBookPython(folder, R"(
import sys, openpyxl
formulas = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True)['Main']
for row in range(1, 4):
    print(row, repr(formulas['Main'].cell(row, 1).value), repr(values.cell(row, 1).value))
for link in formulas._external_links:
    print(link.file_link.Target, [name.name for name in link.externalBook.definedNames])
)", Utils::ToUtf8(target)),
              "1 '=[1]!Rate*2' 8\n2 '=[1]Rates!B2+1' 5\n3 '=SUM([1]!Rate,1)' 5\nPrices.xlsx ['Other', 'Rate']\n");
}

// XML allows a raw '>' in element text; some writers leave it in formulas.
TEST_F(XlsxRealBooks, RawGreaterThanInElementTextIsRead)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // openpyxl writes the book; its worksheet part then gets the raw '>'
    // such writers leave.
    const std::string source = folder + "/greater.xlsx";
    // openpyxl escapes the character as an entity, so the script turns each one in the worksheet
    // part back into a raw sign. The assert makes the script fail if the formula does not end up
    // in that form, as the test would then prove nothing.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Sheet1'
ws['A1'] = 5
ws['B1'] = '=IF(A1>3,"big","small")'
ws['C1'] = 'a > b'
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {name: z.read(name) for name in z.namelist()}
parts['xl/worksheets/sheet1.xml'] = parts['xl/worksheets/sheet1.xml'].replace(b'&gt;', b'>')
assert b'A1>3' in parts['xl/worksheets/sheet1.xml']
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, data in parts.items():
        z.writestr(name, data)
)", source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The sign must neither end the element early nor cut the text: the part after A1> has to
    // arrive as well.
    EXPECT_EQ(RealBookFormula(*book, 0, 0, 1), u"=IF(A1>3,\"big\",\"small\")");
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(sheet->FindCell(0, 2), nullptr);
    EXPECT_EQ(sheet->FindCell(0, 2)->Value(), _st_variant(u"a > b"));
    const std::u16string target = PathOf("greater-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto read = RealBookPython(folder, kRealBookCells, Utils::ToUtf8(target));
    ASSERT_TRUE(read);
    // The comparison is made on the text openpyxl decodes, so the save is free to write the sign
    // raw or as an entity.
    EXPECT_NE(read->find("Sheet1 B1 '=IF(A1>3,\"big\",\"small\")'\n"), std::string::npos) << *read;
    EXPECT_NE(read->find("Sheet1 C1 'a > b'\n"), std::string::npos) << *read;
}

// The parts are where the package's relationships put them, whatever their
// names; entry names may separate folders with backslashes.
TEST_F(XlsxRealBooks, PartsAreFoundThroughTheRelationships)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // The three kinds of relationship inside the workbook and the one that leads to it share this
    // prefix; the lambda below appends the kind.
    const std::string main = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto relationship = [&](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + main + type + "\" Target=\"" + target + "\"/>";
    };
    // The parameter folder hides the fixture's member of the same name: here it is a prefix inside
    // the package and must end in a slash. The slash argument affects entry names only, while
    // content types and relationship targets keep forward slashes.
    const auto package = [&](const std::string& folder, char slash, const std::string& book) {
        // A workbook with the usual file name gets the usual names for strings and styles too;
        // with another name all three differ. The worksheet is sheets/one.xml in both cases, so it
        // is found only through its relationship.
        const bool usual = book == "workbook.xml";
        const std::string text = usual ? "sharedStrings.xml" : "text.xml", look = usual ? "styles.xml" : "look.xml";
        // With a backslash, xl/ and sheets/one.xml become xl\sheets\one.xml, which the loader must
        // match to a target written with forward slashes. With a forward slash the replacement
        // changes nothing.
        const auto at = [&](const std::string& path) {
            std::string name = folder + path;
            std::replace(name.begin(), name.end(), '/', slash);
            return name;
        };
        // The single cell depends on every other part: its value 0 is an index into the shared
        // strings and gives hello, and its style 1 selects the second cell format, which points to
        // font 1, the bold one. The workbook part is the third entry, and the last case of this
        // test relies on that position.
        return Entries{
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/" + folder + book + "\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/" + folder + "sheets/one.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "<Override PartName=\"/" + folder + text + "\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
             "<Override PartName=\"/" + folder + look + "\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
            {"_rels/.rels", RelsXml(relationship("rId1", "officeDocument", folder + book))},
            {at(book), WorkbookXml("<sheets><sheet name=\"Found\" sheetId=\"1\" r:id=\"rId1\"/></sheets>")},
            {at("_rels/" + book + ".rels"),
             RelsXml(relationship("rId1", "worksheet", "sheets/one.xml") +
                     relationship("rId2", "sharedStrings", text) + relationship("rId3", "styles", look))},
            {at("sheets/one.xml"), "<worksheet" + kSheetNs + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\">"
                                   "<v>0</v></c></row></sheetData></worksheet>"},
            {at(text), "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" "
                             "uniqueCount=\"1\"><si><t>hello</t></si></sst>"},
            {at(look), "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                             "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                             "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                             "<borders count=\"1\"><border/></borders>"
                             "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
                             "<cellXfs count=\"2\"><xf/><xf fontId=\"1\" applyFont=\"1\"/></cellXfs></styleSheet>"},
        };
    };
    // Backslashes at the usual names (a book the save rewrites), and parts
    // in a folder of their own under other names.
    for (const auto& [where, slash] : {std::pair<std::string, char>{"xl/", '\\'}, {"books/main/", '/'}}) {
        // The first round has the usual names with backslashes, the second an unusual folder and
        // file names with forward slashes.
        const Entries entries = package(where, slash, where == "xl/" ? "workbook.xml" : "main.xml");
        auto book = LoadEntries(entries, "found.xlsx");
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        ASSERT_EQ(book->GetSheets().Count(), 1u) << where;
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
        ASSERT_NE(sheet->FindCell(0, 0), nullptr) << where;
        EXPECT_EQ(sheet->FindCell(0, 0)->Value(), _st_variant(u"hello")) << where;
        // Follows the cell's style index to the style and from there to the font. Font 0 is not
        // bold, so a true here shows that the styles part was found and applied.
        EXPECT_TRUE(book->Fonts().Item(book->Styles().Item(sheet->FindCell(0, 0)->StyleIndex())->font)->b) << where;
        if (where != "xl/")
            continue;
        const std::u16string target = PathOf("found-ours.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        const auto read = RealBookPython(folder, kRealBookCells, Utils::ToUtf8(target));
        ASSERT_TRUE(read);
        EXPECT_NE(read->find("Found A1 'hello'\n"), std::string::npos) << *read;
    }
    // A package whose workbook part is missing says so.
    Entries broken = package("xl/", '/', "book.xml");
    // Index 2 is the workbook part, after the content types and the package relationships. Its
    // relationship stays, so the package points to a part that does not exist. Adding an entry
    // before it means changing this index.
    broken.erase(broken.begin() + 2);
    auto book = LoadEntries(broken, "broken.xlsx");
    ASSERT_EQ(messages->size(), 1u);
    // The path in the message is the one the relationship gives, xl/ plus book.xml, and not the
    // usual name of a workbook part.
    EXPECT_NE(messages->front().find(u"The package has no workbook part: 'xl/book.xml' is missing."),
              std::u16string::npos)
        << Utils::ToUtf8(messages->front());
}

// No function gives an infinity and no number written is one: openpyxl
// opens the saved book. A cell holding the empty text keeps it.
TEST_F(XlsxRealBooks, OverflowsAndEmptyTextsAreWrittenAsValues)
{
    if (!RealBookHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/values.xlsx";
    // 1e308*10 exceeds the largest double, about 1.8e308. The product is formed once inside a
    // function and once by the operator, since either could yield an infinity. write_string is
    // used for A4 because xlsxwriter's general write turns an empty text into a blank.
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
sheet = book.add_worksheet('Values')
sheet.write_number('A1', 1e308)
sheet.write_formula('A2', '=MMULT(A1,10)')
sheet.write_formula('A3', '=A1*10')
sheet.write_string('A4', '')
sheet.write_string('A5', 'text')
book.close()
)", source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    // Rows count from zero, so these are the two formulas in A2 and A3.
    for (const int32_t row : {1, 2}) {
        ASSERT_NE(sheet->FindCell(row, 0), nullptr);
        EXPECT_TRUE(sheet->FindCell(row, 0)->Value().IsError()) << row;
    }
    ASSERT_NE(sheet->FindCell(3, 0), nullptr);
    // The cell must hold a text of length zero, which differs from a cell without a value.
    EXPECT_EQ(sheet->FindCell(3, 0)->Value(), _st_variant(u""));
    const std::u16string target = PathOf("values-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto read = RealBookPython(folder, R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1], data_only=True)['Values']
for row in range(1, 6):
    print(row, repr(sheet.cell(row, 1).value))
)", Utils::ToUtf8(target));
    ASSERT_TRUE(read);
    // openpyxl would show an empty cell as None, so '' in row 4 proves that the empty text was
    // written as a text. Both overflows arrive as the error #NUM!, and 1e308 itself, still within
    // range, stays a number.
    EXPECT_EQ(*read, "1 1e+308\n2 '#NUM!'\n3 '#NUM!'\n4 ''\n5 'text'\n");

    // openpyxl writes no shared strings: its cells keep their texts inline,
    // and so must an empty text given to a cell.
    const std::string inlineSource = folder + "/inline.xlsx";
    ASSERT_TRUE(RealBookPython(folder, R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = 'Values'
wb.active['A1'] = 'text'
wb.save(sys.argv[1])
)", inlineSource));
    auto inlineBook = LoadFile(Utils::DecodeUtf8(inlineSource));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The script wrote A1 only, so the empty text goes into a cell that the file did not have.
    dynamic_cast<Spreadsheet::Datasheet*>(inlineBook->GetSheets().Item(uint32_t{0}))
        ->GetCell(1, 0, true)
        ->SetValue(_st_variant(u""));
    const std::u16string inlineTarget = PathOf("inline-ours.xlsx");
    ASSERT_EQ(Save(*inlineBook, inlineTarget), u"");
    const auto inlineRead = RealBookPython(folder, R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])['Values']
print(repr(sheet['A1'].value), repr(sheet['A2'].value))
)", Utils::ToUtf8(inlineTarget));
    ASSERT_TRUE(inlineRead);
    // Both texts are compared in one line: the new cell must read as '' and not None, and the text
    // beside it must be unchanged.
    EXPECT_EQ(*inlineRead, "'text' ''\n");
}

} // namespace XlsxTest
