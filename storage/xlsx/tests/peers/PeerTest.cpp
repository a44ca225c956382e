// Other programs as the judges: books that python3-openpyxl and gnumeric's
// ssconvert write load here, and what we save they read back with the same
// sheets, states and names; the saved VBA project part is a compound file
// whose streams python3-olefile lists. A missing tool skips its test, and
// fails it under CI.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Utf.h"
#include "foundation/DynamicArray.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Factory.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/Names.h"
#include "model/Cell.h"
#include "model/Column.h"
#include "model/Anchors.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/Sheet.h"
#include "model/ShapeList.h"
#include "foundation/Units.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Expressions.h"
#include "model/RichText.h"
#include "model/Row.h"
#include "model/Table.h"
#include "model/TableStyle.h"
#include "model/ValidationRules.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/FileSystem.h"
#include "platform/tests/PeerTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace XlsxTest {

namespace {

// Runs the Python script with the arguments; its standard output, or
// nullopt when it failed.
std::optional<std::string> XlsxPeerPython(const std::string& folder, const std::string& script,
                                          const std::string& arguments)
{
    // The script text goes along as it is; the arguments are one string, which in these tests is a
    // single file path that the script reads as sys.argv[1]. The optional matters to the callers:
    // a script that fails gives no value, and an empty optional never equals an output that was
    // read before, so a comparison of two runs also catches a crash in the second one.
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "peer", script, arguments);
}

// Runs gnumeric's converter quietly; its exit status.
int XlsxPeerSsconvert(const std::string& options, const std::string& from, const std::string& to)
{
    // The parts are joined with blanks and the shell splits them again, which is what lets one
    // options string carry several words, as "-T Gnumeric_Excel:xlsx2" does. An empty options
    // string just leaves two blanks, which the shell takes as one. The redirection sends both
    // output streams away, so a failing conversion shows in the result alone.
    const std::string command =
        std::string(XLSX_PEER_SSCONVERT) + " " + options + " " + from + " " + to + " > /dev/null 2>&1";
    // Zero means the converter ran and succeeded, and the callers compare with zero and nothing
    // else. Other values are the platform's own encoding of how the command ended, so don't read
    // them as the converter's exit code.
    return std::system(command.c_str());
}

// Asked once per module: each start of Python costs more than the test's own work.
bool XlsxPeerHasModule(const std::string& module)
{
    // Static, so the answers live as long as the test process and are shared by both suites. A
    // module found missing is remembered as well: the next test that asks for it is answered
    // without a new start of Python.
    static std::map<std::string, bool> known;
    if (const auto found = known.find(module); found != known.end())
        return found->second;
    // Python leaves with a status other than zero when an import fails, so the import alone
    // answers the question. The single quotes keep the statement one argument for the shell, and
    // the module's name must therefore hold no quote itself.
    const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import " + module + "' > /dev/null 2>&1";
    // The check for an interpreter comes first and ends the expression when none is configured;
    // without it the command would begin with " -c" and the shell would look for a program of that
    // name. Either way the result is stored under the module's name before it is returned.
    return known[module] = std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// The sheets (name and state) and names (name, scope and text) of a book,
// as openpyxl sees them, one per line.
const char* const kXlsxDescribe = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('sheet', ws.title, ws.sheet_state)
names = wb.defined_names
if hasattr(names, 'definedName'):
    items = [(d.name, str(d.localSheetId), d.attr_text) for d in names.definedName]
else:
    items = [(n, 'None', d.attr_text) for n, d in names.items()]
    items += [(n, str(i), d.attr_text) for i, ws in enumerate(wb.worksheets) for n, d in ws.defined_names.items()]
for item in sorted(items):
    print('name', *item)
)";

// Four sheets whose order the tests rely on: Front at index 0, Back (hidden) at 1, Secret (very
// hidden) at 2 and Data at 3. Rate belongs to the book, Local to Back, whose index is the
// localSheetId of 1. The hasattr test chooses between two forms of openpyxl's interface: a list of
// names with append, or a dictionary per book and per sheet with add. A change here has to be
// followed in the tests that count sheets or look up the names.
const char* const kXlsxWrite = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Front'
ws['A1'] = 1
hidden = wb.create_sheet('Back')
hidden.sheet_state = 'hidden'
deep = wb.create_sheet('Secret')
deep.sheet_state = 'veryHidden'
data = wb.create_sheet('Data')
data['B1'] = 2
if hasattr(wb.defined_names, 'append'):
    wb.defined_names.append(DefinedName('Rate', attr_text='Data!$B$1'))
    wb.defined_names.append(DefinedName('Local', localSheetId=1, attr_text='Back!$A$1:$A$3'))
else:
    wb.defined_names.add(DefinedName('Rate', attr_text='Data!$B$1'))
    hidden.defined_names.add(DefinedName('Local', attr_text='Back!$A$1:$A$3'))
wb.calculation.calcMode = 'manual'
wb.save(sys.argv[1])
)";


// A styled book: fonts, fills, borders, number formats, alignment and
// protection on cells with texts and numbers, indent and shrink to fit.
const char* const kXlsxWriteStyled = R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment, Protection
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Styled'
ws['A1'] = 'Bold red'
ws['A1'].font = Font(name='Arial', size=14, bold=True, color='FFFF0000')
ws['A2'] = ' leading blank'
ws['A2'].font = Font(italic=True, underline='double', strike=True, size=9)
ws['A3'] = 0.1234
ws['A3'].number_format = '0.000%'
ws['A3'].fill = PatternFill('solid', fgColor='FFFFFF00')
ws['A4'] = 1234.5
ws['A4'].number_format = '#,##0.00'
ws['A4'].border = Border(left=Side('thin', color='FF0000FF'), right=Side('medium'), top=Side('dashed'),
                         bottom=Side('double', color='FF00FF00'))
ws['A5'] = 'wrapped and centred'
ws['A5'].alignment = Alignment(horizontal='center', vertical='top', wrap_text=True, text_rotation=45)
ws['A6'] = 'unlocked'
ws['A6'].protection = Protection(locked=False, hidden=True)
ws['A7'] = 'silver'
ws['A7'].fill = PatternFill('solid', fgColor='FFC0C0C0')
ws['A8'] = 'thick'
ws['A8'].border = Border(top=Side('thick', color='FF808080'))
ws['A8'].font = Font(color=openpyxl.styles.colors.Color(theme=4, tint=-0.25))
ws['A9'] = 'indented'
ws['A9'].alignment = Alignment(horizontal='left', indent=3, shrink_to_fit=True)
ws['A10'] = 'shrunk'
ws['A10'].alignment = Alignment(shrink_to_fit=True)
ws['B1'] = 'Bold red'
wb.save(sys.argv[1])
)";

// Each cell's font, fill, border, number format, alignment and protection
// as openpyxl reads them, one line per cell.
const char* const kXlsxDescribeStyles = R"(
import sys, openpyxl
def colour(c):
    if c is None or (c.type == 'rgb' and c.rgb in ('00000000', None)):
        return 'auto'
    if c.type == 'rgb':
        return 'rgb:' + c.rgb[-6:]
    return '%s:%s:%g' % (c.type, c.value, c.tint or 0)
def side(s):
    if s is None or not s.style:
        return 'none'
    return '%s/%s' % (s.style, colour(s.color))
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            f, p, b, a, pr = cell.font, cell.fill, cell.border, cell.alignment, cell.protection
            print(ws.title, cell.coordinate, repr(cell.value),
                  'font', f.name, f.sz, bool(f.b), bool(f.i), f.u, bool(f.strike), colour(f.color),
                  'fill', p.fill_type, colour(p.fgColor) if p.fill_type else '-',
                  'border', side(b.left), side(b.right), side(b.top), side(b.bottom),
                  'format', cell.number_format,
                  'align', a.horizontal or 'general', a.vertical or 'bottom', bool(a.wrap_text), int(a.text_rotation or 0),
                  'protect', pr.locked, pr.hidden, 'indent', int(a.indent or 0), bool(a.shrink_to_fit))
)";

} // namespace

// Adds nothing to the base; the type exists because GoogleTest takes the suite's name from the
// fixture class. Filters and test registrations that pick a suite by name depend on it.
class XlsxPeers : public CXlsxFixture {};
// Rules, tables, comments, charts and page breaks: a suite of their own, so
// that the peer checks run as two tests of reasonable length.
class XlsxPartPeers : public CXlsxFixture {};

// A round trip judged from both ends. The script's description of the source is taken first, then
// our load is checked through the model, and at last the same script describes our save. Since one
// describer reads both files, its own way of showing things cancels out and any difference comes
// from our load or save.
TEST_F(XlsxPeers, OpenpyxlBooksSurviveOurLoadAndSave)
{
    // Asked before anything is written, as each later step needs openpyxl. The macro ends the test
    // here, so the lines below can count on the module being there.
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));
    // Describing the source before our code touches it gives the reference for the last line. The
    // ASSERT after it is needed too: were this empty, a second failed run would compare equal and
    // the test would pass without having read anything.
    const auto before = XlsxPeerPython(folder, kXlsxDescribe, source);
    ASSERT_TRUE(before);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    // The load reports trouble through messages, so an empty list is the sign of a load without
    // complaints. GoogleTest evaluates the streamed part just when the assertion fails, which is
    // why front() is not reached on an empty list.
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 4u);
    // Visibility as the model counts it, here against the script's order: Back was written as
    // hidden and must give 1, and the next line expects 2 for Secret, written as veryHidden. The
    // braces give the index the type uint32_t instead of the literal's int.
    EXPECT_EQ(sheets.Item(uint32_t{1})->Visibility(), 1);
    EXPECT_EQ(sheets.Item(uint32_t{2})->Visibility(), 2);
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), Spreadsheet::CalculationProperties::Manual);
    // Checked with ASSERT because the next line dereferences the same lookup. The script wrote the
    // text Data!$B$1 without an equals sign; the model gives it back as a formula, with one in
    // front.
    ASSERT_NE(book->GetNames().Find(u"Rate"), nullptr);
    EXPECT_EQ(book->NameFormulaText(*book->GetNames().Find(u"Rate")), u"=Data!$B$1");
    // Looked up in the names of sheet 1 and not in the book's: a name with a scope must stay with
    // the sheet it was written for. The describer checks the same from outside, as it prints the
    // sheet's index with each such name.
    EXPECT_NE(sheets.Item(uint32_t{1})->GetNames().Find(u"Local"), nullptr);

    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // Compares whole optionals, so a save that openpyxl can't open fails here as well: its result
    // would be empty while before holds text.
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribe, Utils::ToUtf8(target)), before);
}

// Gnumeric stands on both sides of our code. It first rewrites openpyxl's book with its own
// writer, so that we load a second dialect of the same content, and then has to open what we saved
// from it. Openpyxl is needed merely to make the starting book, hence the check for both tools.
TEST_F(XlsxPeers, SsconvertReadsOurFilesAndWritesOnesWeRead)
{
    // The plain string test stands first, so Python is not started when the converter is missing
    // anyway.
    if (std::string(XLSX_PEER_SSCONVERT).empty() || !XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("gnumeric and python3-openpyxl");
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));

    // Gnumeric's own writer, read by us.
    const std::string converted = folder + "/gnumeric.xlsx";
    // The option names the exporter outright instead of leaving the choice to the file's
    // extension. An ASSERT, since without the converted file the load below would have nothing to
    // read.
    ASSERT_EQ(XlsxPeerSsconvert("-T Gnumeric_Excel:xlsx2", source, converted), 0);
    auto book = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    ASSERT_EQ(book->GetSheets().Count(), 4u);
    // The first and the last sheet are checked by name after the count of four, which shows that
    // the conversion kept the order of the script: Front at 0 and Data at 3.
    EXPECT_EQ(book->GetSheets().Item(uint32_t{0})->Name(), u"Front");
    EXPECT_EQ(book->GetSheets().Item(uint32_t{3})->Name(), u"Data");
    ASSERT_NE(book->GetNames().Find(u"Rate"), nullptr);
    EXPECT_EQ(book->NameFormulaText(*book->GetNames().Find(u"Rate")), u"=Data!$B$1");

    // Our save of it, read by gnumeric: every sheet is there.
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const std::string csv = folder + "/sheet.csv";
    // With -S the converter writes one output per sheet and adds the sheet's number to the name
    // given, so sheet.csv becomes sheet.csv.0 up to sheet.csv.3 for the four sheets.
    ASSERT_EQ(XlsxPeerSsconvert("-S", Utils::ToUtf8(target), csv), 0);
    for (int sheet = 0; sheet < 4; ++sheet) {
        std::vector<uint8_t> bytes;
        // What counts is that the file can be read; its bytes are not looked at. EXPECT lets the
        // loop go on, and the streamed number tells which sheets are missing instead of stopping
        // at the first.
        EXPECT_TRUE(Platform::ReadWholeFile(csv + "." + std::to_string(sheet), bytes)) << sheet;
    }
}

// The format tables of two loads of the same styles, entry by entry.
void XlsxPeerSameTables(Spreadsheet::Book& a, Spreadsheet::Book& b)
{
    // Each count is asserted before the loop that follows it, as the loop runs to a's count and
    // reads b at the same index. A failed ASSERT leaves this helper but not the calling test,
    // which goes on with its next line; the use of ASSERT is also why the helper has to return
    // void.
    ASSERT_EQ(a.Fonts().Count(), b.Fonts().Count());
    for (unsigned i = 0; i < a.Fonts().Count(); ++i)
        EXPECT_EQ(*a.Fonts().Item(i), *b.Fonts().Item(i)) << "font " << i;
    ASSERT_EQ(a.Fills().Count(), b.Fills().Count());
    for (unsigned i = 0; i < a.Fills().Count(); ++i)
        EXPECT_EQ(*a.Fills().Item(i), *b.Fills().Item(i)) << "fill " << i;
    ASSERT_EQ(a.Borders().Count(), b.Borders().Count());
    for (unsigned i = 0; i < a.Borders().Count(); ++i)
        EXPECT_EQ(*a.Borders().Item(i), *b.Borders().Item(i)) << "border " << i;
    // Styles come after fonts, fills and borders for a reason: a style refers to those by index,
    // so equal indexes mean equal looks only when the tables before have been found the same entry
    // by entry.
    ASSERT_EQ(a.Styles().Count(), b.Styles().Count());
    for (unsigned i = 0; i < a.Styles().Count(); ++i) {
        const Spreadsheet::Style& x = *a.Styles().Item(i);
        const Spreadsheet::Style& y = *b.Styles().Item(i);
        // The fields are compared one at a time instead of the whole style, so that a failure
        // names the property and the format's index. A property added to the model's style is not
        // covered until it gets a line here.
        EXPECT_EQ(x.font, y.font) << "format " << i;
        EXPECT_EQ(x.fill, y.fill) << "format " << i;
        EXPECT_EQ(x.border, y.border) << "format " << i;
        EXPECT_EQ(x.numFmt, y.numFmt) << "format " << i;
        EXPECT_EQ(x.EffectiveAlignment(), y.EffectiveAlignment()) << "format " << i;
        EXPECT_EQ(x.wrap, y.wrap) << "format " << i;
        EXPECT_EQ(x.rot, y.rot) << "format " << i;
        EXPECT_EQ(x.protection, y.protection) << "format " << i;
    }
    // Just the number of entries is compared here, with EXPECT, because no loop reads these
    // entries afterwards. The same holds for the incremental styles at the end, while the number
    // formats are compared as a whole.
    EXPECT_EQ(a.CellStyleFormats().Count(), b.CellStyleFormats().Count());
    ASSERT_EQ(a.CellStyles().Count(), b.CellStyles().Count());
    for (unsigned i = 0; i < a.CellStyles().Count(); ++i)
        EXPECT_EQ(*a.CellStyles().Item(i), *b.CellStyles().Item(i)) << "cell style " << i;
    EXPECT_EQ(a.GetNumberFormats().Entries(), b.GetNumberFormats().Entries());
    EXPECT_EQ(a.IncrementalStyles().Count(), b.IncrementalStyles().Count());
}

// Two checks that complete each other. The model is compared with itself across a save and a
// second load, table by table, which catches entries lost, added or moved; openpyxl's reading of
// source and copy then catches a mistake that our load and save would make alike and so hide from
// the first check.
TEST_F(XlsxPeers, OpenpyxlStylesSurviveOurLoadAndSave)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/styled.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteStyled, source));
    const auto before = XlsxPeerPython(folder, kXlsxDescribeStyles, source);
    ASSERT_TRUE(before);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The script leads to four different fonts at least: the default, the large bold red one of
    // A1, the small italic one of A2 and the theme coloured one of A8. Fewer would mean that the
    // load had merged fonts that differ. It is a lower bound, so more entries don't fail the test.
    EXPECT_GE(book->Fonts().Count(), 4u);
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    auto again = LoadFile(target);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The first book is still alive and unchanged by the save in the model's eyes, so it serves as
    // the reference for the one loaded from the copy.
    XlsxPeerSameTables(*book, *again);
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeStyles, Utils::ToUtf8(target)), before);
}

// Plain cells (a format that shows nothing of its own) under a formatted
// column and a formatted row, and one where nothing is formatted.
const char* const kXlsxWritePlainUnderFormatted = R"(
import sys, openpyxl
from openpyxl.styles import Font, Alignment
wb = openpyxl.Workbook()
ws = wb.active
ws.column_dimensions['B'].font = Font(name='Times New Roman', bold=True)
ws.row_dimensions[4].font = Font(name='Courier New')
for ref in ('B2', 'A4', 'B4', 'A6'):
    ws[ref].alignment = Alignment(horizontal='general')
wb.save(sys.argv[1])
)";

// The cells a book holds and the font each shows, as openpyxl reads them.
const char* const kXlsxDescribeCellFonts = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for (row, column), cell in sorted(ws._cells.items()):
    print(cell.coordinate, cell.font.name)
)";

// A position without a cell shows its row's or column's format: a plain cell
// there is what keeps its own default font showing, so the load makes it and
// the save writes it back. Where nothing else is formatted it shows the same
// without a cell, and none is made.
TEST_F(XlsxPeers, PlainCellsUnderFormattedRowsAndColumnsAreKept)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/plain-cells.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWritePlainUnderFormatted, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The static_cast takes it for granted that the first sheet is one with cells, which holds for
    // the book the script writes.
    auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(std::uint32_t{0}));
    // Rows and columns count from zero here while the texts use the sheet's own addresses: B2 is
    // row 1, column 1, and A4 is row 3, column 0. The column B and the row 4 are the ones the
    // script formats, so B4 lies under both and A6 under neither. The same table is used again
    // after the round trip through the program's own format.
    const struct {
        const char* where;
        std::int32_t row;
        std::int32_t column;
        bool made;
    } cases[] = {{"B2 under the column", 1, 1, true},
                 {"A4 in the row", 3, 0, true},
                 {"B4 in the row, over the column", 3, 1, true},
                 {"A6 under nothing", 5, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(sheet.FindCell(c.row, c.column) != nullptr, c.made) << c.where;

    const std::u16string target = PathOf("plain-cells-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // The describer reads the cells openpyxl holds, sorted by row and then column, which puts B2
    // before A4 and B4. Calibri is the default font of the script's workbook: Times New Roman or
    // Courier New here would mean that a cell had taken over its column's or row's font. A6 has no
    // line because the save wrote no cell for it.
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeCellFonts, Utils::ToUtf8(target)),
              std::optional<std::string>("B2 Calibri\nA4 Calibri\nB4 Calibri\n"));

    // The program's own format writes every cell and makes each it reads.
    XmlStorage::Register(*app);
    const std::u16string own = PathOf("plain-cells.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    // A second, new book, so that what the checks below see can have come from the file alone and
    // not from the cells the first book still holds.
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    auto* reopened = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(reopened, nullptr);
    // The same expectations as after the .xlsx load, A6 included: the trip must neither lose the
    // three plain cells nor bring one into being where there was none.
    for (const auto& c : cases)
        EXPECT_EQ(reopened->FindCell(c.row, c.column) != nullptr, c.made) << c.where << " in the own format";
}

// Every border style openpyxl writes, one cell each.
const char* const kXlsxWriteBorderStyles = R"(
import sys, openpyxl
from openpyxl.styles import Border, Side
wb = openpyxl.Workbook()
ws = wb.active
for i, style in enumerate(['thin', 'medium', 'dashed', 'dotted', 'thick', 'double', 'hair', 'mediumDashed',
                           'dashDot', 'mediumDashDot', 'dashDotDot', 'mediumDashDotDot', 'slantDashDot']):
    cell = ws.cell(row=i + 1, column=1, value=style)
    side = Side(style=style, color='FF0000FF')
    cell.border = Border(left=side, right=side, top=side, bottom=side)
wb.save(sys.argv[1])
)";

// Line kinds the model has no line for show as its nearest and are saved
// back as the file named them, also after the book went through the
// program's own format.
TEST_F(XlsxPeers, OpenpyxlBorderStylesLoadAsLinesAndSaveBackAsTheyWere)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/borders.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteBorderStyles, source));
    const auto before = XlsxPeerPython(folder, kXlsxDescribeStyles, source);
    ASSERT_TRUE(before);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The dynamic_cast gives null for a sheet of another kind, and the ASSERT turns that into a
    // failure here instead of a crash in the loop. The pointer is kept for the comparison with the
    // reopened book further down, so book has to live until then.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    // Thirteen rows, one for each style in the script's list; a style added there needs this bound
    // and the one of the second loop raised.
    for (int32_t row = 0; row < 13; ++row) {
        SCOPED_TRACE(row);
        const Spreadsheet::Cell* cell = sheet->FindCell(row, 0);
        ASSERT_NE(cell, nullptr);
        // The way from a cell to its lines takes two lookups: the cell holds an index into the
        // book's styles, and the style an index into its borders. Each step is asserted because
        // the next one dereferences it.
        const Spreadsheet::Style* style = book->Styles().Item(cell->StyleIndex());
        ASSERT_NE(style, nullptr);
        const Spreadsheet::Border* border = book->Borders().Item(style->border);
        ASSERT_NE(border, nullptr);
        // Pointers to the four edges let one loop check them all. The edge itself must be set, and
        // its style must be a visible one: a line kind the model doesn't know may turn into
        // another line, but it must not vanish.
        for (const auto* edge : {&border->Left(), &border->Right(), &border->Top(), &border->Bottom()}) {
            ASSERT_TRUE(*edge);
            EXPECT_NE((*edge)->Style(), Spreadsheet::BorderElement::None);
        }
    }
    const std::u16string target = PathOf("borders-ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // The describer prints the style names as openpyxl reads them from the file, so a kind that
    // was shown as a near one and saved under that one's name would fail here, though the model's
    // own checks above passed.
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeStyles, Utils::ToUtf8(target)), before);

    // Saved in the program's own format and opened again, each edge is the
    // one the .xlsx open made; the .xlsx save of that book (over the same
    // source package) still writes dotted, hair and dash-dot lines.
    XmlStorage::Register(*app);
    const std::u16string own = PathOf("borders.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    auto* reopened = dynamic_cast<Spreadsheet::Datasheet*>(again->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(reopened, nullptr);
    for (int32_t row = 0; row < 13; ++row) {
        SCOPED_TRACE(row);
        // Takes the book along with the sheet because the indexes mean something in their own
        // book's tables alone. A style's index in the reopened book need not be that of the first,
        // so both lookups have to go through the same book as the cell.
        const auto border = [row](Spreadsheet::Book& shown, Spreadsheet::Datasheet& sheet) {
            return shown.Borders().Item(shown.Styles().Item(sheet.FindCell(row, 0)->StyleIndex())->border);
        };
        const Spreadsheet::Border* was = border(*book, *sheet);
        const Spreadsheet::Border* is = border(*again, *reopened);
        ASSERT_NE(is, nullptr);
        // FileStyle is compared apart from the border as a whole, so that a lost file name for the
        // line shows as just that. The left edge will do, as the script gives all four edges of a
        // cell the same side.
        EXPECT_EQ(is->Left()->FileStyle(), was->Left()->FileStyle());
        EXPECT_TRUE(*is == *was);
    }
    // The path has to be in place when Save runs: it names the openpyxl book as the source package
    // for a book that was read from the program's own format. The target is another file, so the
    // source stays as it was for the describer.
    again->SetFullPath(Utils::DecodeUtf8(source));
    const std::u16string fromOwn = PathOf("borders-from-own.xlsx");
    ASSERT_EQ(Save(*again, fromOwn), u"");
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeStyles, Utils::ToUtf8(fromOwn)), before);
}

// The styles of the second test book, this time in gnumeric's writing. The converted file, not
// openpyxl's, is the reference throughout, because the converter changes some things on its own:
// it gives a cell without a fill a solid white one, for example. What is tested is that we keep
// what gnumeric wrote.
TEST_F(XlsxPeers, SsconvertStylesSurviveOurLoadAndSave)
{
    if (std::string(XLSX_PEER_SSCONVERT).empty() || !XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("gnumeric and python3-openpyxl");
    const std::string source = folder + "/styled.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteStyled, source));
    const std::string converted = folder + "/gnumeric.xlsx";
    ASSERT_EQ(XlsxPeerSsconvert("-T Gnumeric_Excel:xlsx2", source, converted), 0);

    auto book = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    auto again = LoadFile(target);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    XlsxPeerSameTables(*book, *again);

    // Gnumeric formats the numbers of both files alike.
    const auto csvOf = [this](const std::string& file) {
        // Each call writes the same file, so the text has to be read and returned before the next
        // call replaces it; the callers hold copies. The conversion is checked with EXPECT because
        // a lambda that returns a value can't use ASSERT.
        const std::string csv = folder + "/values.csv";
        // The exporter with options is used for format=preserve, which writes numbers the way
        // their cells show them. Without it the text would hold the bare values and say nothing of
        // number formats.
        EXPECT_EQ(XlsxPeerSsconvert("-T Gnumeric_stf:stf_assistant -O format=preserve", file, csv), 0);
        std::stringstream text;
        text << std::ifstream(csv).rdbuf();
        return text.str();
    };
    const std::string values = csvOf(converted);
    // Two fixed values to make sure that the formats did apply: 0.1234 under 0.000% shows as
    // 12.340%, and 1234.5 under #,##0.00 as 1,234.50, in quotes since it holds the separator.
    // Otherwise two files that had both lost their formats would compare equal below.
    EXPECT_NE(values.find("12.340%"), std::string::npos) << values;
    EXPECT_NE(values.find("\"1,234.50\""), std::string::npos) << values;
    EXPECT_EQ(csvOf(Utils::ToUtf8(target)), values);

    // Gnumeric names the left and right edges start and end; they load as
    // left and right, and openpyxl reads them so from our copy.
    const auto styles = XlsxPeerPython(folder, kXlsxDescribeStyles, Utils::ToUtf8(target));
    ASSERT_TRUE(styles);
    // The expected line for A4 names the edges in the describer's order: left, right, top, bottom.
    // The thin blue left and the double green bottom line keep the script's colours. The medium
    // and the dashed one had none there and come as black from gnumeric's file.
    EXPECT_NE(styles->find("Styled A4 1234.5 font Calibri 11.0 False False None False rgb:000000 fill solid rgb:FFFFFF "
                           "border thin/rgb:0000FF medium/rgb:000000 dashed/rgb:000000 double/rgb:00FF00 "
                           "format #,##0.00"),
              std::string::npos)
        << *styles;
    // A6 was made with locked=False and hidden=True, which are the last two words here. It has no
    // border and the general format, so the line also shows that nothing of the neighbouring
    // cells' styles has spread to it.
    EXPECT_NE(styles->find("Styled A6 'unlocked' font Calibri 11.0 False False None False rgb:000000 fill solid rgb:FFFFFF "
                           "border none none none none format General align general bottom False 0 protect False True"),
              std::string::npos);
}

// The book starts without macros, so the project that olefile reads is made wholly by the save
// from the module inserted below. Openpyxl just provides the starting book; olefile is the judge,
// as it knows compound files and nothing of our writer.
TEST_F(XlsxPeers, OlefileListsTheSavedProjectsStreams)
{
    if (!XlsxPeerHasModule("olefile") || !XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-olefile and python3-openpyxl");
    const std::string source = folder + "/peer.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWrite, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(
        Spreadsheet::Factory::Current().CreateCodeModule());
    module->SetName(u"Tools");
    // The module's name is given twice, on the module itself and as its VB_Name attribute. The
    // attribute's value carries its own quotes, the way it stands in a module's exported source.
    module->Attributes().Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Tools\""));
    // The lines end in carriage return and line feed, the line ends that VBA source uses.
    module->SetCode(u"Sub Go()\r\nEnd Sub\r\n");
    book->GetProject().Modules().Insert(module);
    const std::u16string target = PathOf("macro.xlsm");
    ASSERT_EQ(Save(*book, target), u"");

    // The part is taken out of the zip package in memory and handed to olefile as a stream. Its
    // listdir gives each entry as a list of path elements, so a stream Tools in the storage VBA
    // comes out as VBA/Tools, one entry per line.
    const auto listing = XlsxPeerPython(folder, R"(
import sys, zipfile, io, olefile
part = zipfile.ZipFile(sys.argv[1]).read('xl/vbaProject.bin')
ole = olefile.OleFileIO(io.BytesIO(part))
for entry in sorted('/'.join(e) for e in ole.listdir()):
    print(entry)
)",
                                        Utils::ToUtf8(target));
    ASSERT_TRUE(listing);
    // The newline belongs to what is looked for: it closes the name, so that a longer one that
    // merely begins like VBA/dir is no match. With EXPECT each missing stream is reported along
    // with the whole listing.
    for (const char* stream : {"PROJECT\n", "VBA/dir\n", "VBA/Tools\n", "VBA/_VBA_PROJECT\n"})
        EXPECT_NE(listing->find(stream), std::string::npos) << stream << " in\n" << *listing;
}


namespace {

// A book of values, formulas, styles, merges, sizes and a name over two
// sheets.
const char* const kXlsxWriteCells = R"(
import sys, datetime, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Numbers'
ws['A1'] = 'label'
ws['B1'] = 2.5
ws['C1'] = True
ws['D1'] = '=B1*4'
ws['E1'] = 1e-13
ws['A2'] = 'a & <b>'
ws['B2'] = -7
ws['B2'].number_format = '0.00%'
ws['A3'] = 'label'
ws['A3'].font = Font(bold=True)
ws['C3'] = '=SUM(B1:B2)'
ws.merge_cells('A5:C6')
ws.column_dimensions['B'].width = 17.5
ws.row_dimensions[2].height = 30
other = wb.create_sheet('Texts')
other['A1'] = 'second'
other['B4'] = 12345678901
from openpyxl.workbook.defined_name import DefinedName
rate = DefinedName('Rate', attr_text='Numbers!$B$1')
if hasattr(wb.defined_names, 'append'):
    wb.defined_names.append(rate)
else:
    wb.defined_names.add(rate)
wb.save(sys.argv[1])
)";

// Every cell with its value (formulas as text), number format and bold;
// merges, the widths and heights set; the sheets in order.
const char* const kXlsxDescribeCells = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('sheet', ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(ws.title, c.coordinate, repr(c.value), c.number_format, c.font.b)
    print('merged', sorted(str(r) for r in ws.merged_cells.ranges))
    for key, dim in sorted(ws.column_dimensions.items()):
        if dim.width and dim.customWidth:
            print('width', key, round(dim.width, 2))
    for key, dim in sorted(ws.row_dimensions.items()):
        if dim.height:
            print('height', key, round(dim.height, 2))
)";

} // namespace

// Instead of comparing with a list written out by hand, the expected text is made from openpyxl's
// description of the source by changing just the lines the edits touch. Everything else in it must
// come back to the letter, so an edit that disturbs another cell, a format or a merge shows up as
// well.
TEST_F(XlsxPeers, OpenpyxlReadsOurEditsAndTheRestUnchanged)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/cells.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteCells, source));
    const auto before = XlsxPeerPython(folder, kXlsxDescribeCells, source);
    ASSERT_TRUE(before);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // A cast to a reference throws when the sheet is of another kind, which GoogleTest reports as
    // a failure, so no check for null is needed after it.
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    EXPECT_EQ(sheet.FindCell(0, 0)->Value().GetString(), u"label");
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().ToDouble(), 2.5);
    // Compared as a variant and not as a number, so the cell has to hold a true boolean; a 1 in
    // its place is not what the script wrote.
    EXPECT_EQ(sheet.FindCell(0, 2)->Value(), _st_variant(true));
    // Formulas are given with their equals sign. The cell was written by openpyxl, which stores
    // the formula without calculating it, so there is no result here to check.
    EXPECT_EQ(sheet.FindCell(0, 3)->FormulaText(), u"=B1*4");
    EXPECT_EQ(sheet.FindCell(0, 4)->Value().ToDouble(), 1e-13);
    EXPECT_EQ(sheet.FindCell(1, 0)->Value().GetString(), u"a & <b>");
    EXPECT_EQ(sheet.FindCell(2, 2)->FormulaText(), u"=SUM(B1:B2)");
    // The size is asserted first because front() needs an entry. The range is the second half of
    // each entry.
    ASSERT_EQ(sheet.MergedRanges().size(), 1u);
    EXPECT_EQ(sheet.MergedRanges().front().second, _st_range::FromText("A5:C6"));

    // The edits: a new text, a changed number, a cleared cell.
    sheet.GetCell(9, 0, true)->SetValue(_st_variant(u"added"));
    // FindCell is enough for B2 and E1, which the file holds. The new text above goes to A10, row
    // 9 and column 0, where no cell exists; there GetCell is asked with true so that one is made.
    sheet.FindCell(1, 1)->SetValue(_st_variant(-8.0));
    // An empty variant clears the value. The describer leaves out cells without a value, so the
    // line of E1 has to be gone from its output, whether or not an empty cell is still in the
    // file.
    sheet.FindCell(0, 4)->SetValue(_st_variant());
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const auto after = XlsxPeerPython(folder, kXlsxDescribeCells, Utils::ToUtf8(target));
    ASSERT_TRUE(after);

    std::string expected = *before;
    // Replaces the first match and nothing else, so each pattern has to be long enough to hit its
    // own line. A pattern that isn't found fails at once with its text, which points at a changed
    // description instead of at a puzzling difference at the end. The ASSERT leaves just the
    // lambda.
    const auto replace = [&expected](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // The blank after the number keeps the pattern to the whole value. The number format that
    // follows it in the line stays untouched, as setting a value must not change how the cell is
    // formatted.
    replace("Numbers B2 -7 ", "Numbers B2 -8 ");
    replace("Numbers E1 1e-13 General False\n", "");
    // The describer prints cells row by row and the merges after them. A10 lies below all the
    // sheet's other values, so its line belongs right before the merged line. The pattern names
    // the range, which sets this line apart from the one of the second sheet, where the list is
    // empty.
    replace("merged ['A5:C6']", "Numbers A10 'added' General False\nmerged ['A5:C6']");
    // Sizes are kept in thousandths of an inch, widths on the pixel grid:
    // the same 122 pixels and 416 thousandths come back.
    replace("width B 17.5\n", "width B 17.36\n");
    // The height loses a little on the way: 30 points are 416.67 thousandths of an inch, kept as
    // 416, and 416 thousandths are 29.952 points, which the describer rounds to 29.95. The loss
    // happens at the load, although nobody changed the row.
    replace("height 2 30.0\n", "height 2 29.95\n");
    EXPECT_EQ(*after, expected);
}

// A table that starts as plain text, goes through gnumeric into .xlsx and through our load and
// save, and comes back as text. It needs gnumeric alone, so it also runs where openpyxl is not
// installed.
TEST_F(XlsxPeers, SsconvertCsvBooksLoadAndOurSavesConvertBack)
{
    if (std::string(XLSX_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("gnumeric");
    const std::string csv = folder + "/source.csv";
    // The lines bring together what a text import has to tell apart: words, numbers, booleans, a
    // field in quotes because it holds a comma, a small number in exponent form, and an empty last
    // field.
    const std::string expected = "name,amount,flag\nalpha,1.5,TRUE\nbeta,-2,FALSE\n\"with, comma\",1e-05,\n";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the converter starts.
    std::ofstream(csv) << expected;
    const std::string converted = folder + "/from-csv.xlsx";
    ASSERT_EQ(XlsxPeerSsconvert("-T Gnumeric_Excel:xlsx2", csv, converted),
              0);
    auto book = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(book);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().GetString(), u"amount");
    EXPECT_EQ(sheet.FindCell(1, 1)->Value().ToDouble(), 1.5);
    // The cell must hold a boolean, as gnumeric's import makes one of the word FALSE. The line
    // after it expects the text without its quotes, which belong to the CSV and not to the value.
    EXPECT_EQ(sheet.FindCell(2, 2)->Value(), _st_variant(false));
    EXPECT_EQ(sheet.FindCell(3, 0)->Value().GetString(), u"with, comma");

    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const std::string back = folder + "/back.csv";
    // Without options the converter goes by the extensions of the two files.
    ASSERT_EQ(XlsxPeerSsconvert("", Utils::ToUtf8(target), back),
              0);
    std::stringstream text;
    text << std::ifstream(back).rdbuf();
    std::stringstream original;
    original << std::ifstream(folder + "/direct.csv").rdbuf();
    // Gnumeric's own CSV of its own file is the reference.
    ASSERT_EQ(XlsxPeerSsconvert("", converted, folder + "/direct.csv"),
              0);
    std::stringstream direct;
    direct << std::ifstream(folder + "/direct.csv").rdbuf();
    EXPECT_EQ(text.str(), direct.str());
    // Keeps the comparison above from passing on two empty texts or on two that have both lost the
    // values.
    EXPECT_NE(text.str().find("alpha,1.5,TRUE"), std::string::npos) << text.str();
}

} // namespace XlsxTest

namespace XlsxTest {

namespace {

// Conditional formats, validations, a table with a filter and comments,
// written by openpyxl.
const char* const kXlsxWriteRules = R"(
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule, ColorScaleRule, DataBarRule, IconSetRule
from openpyxl.styles import PatternFill, Font
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table, TableStyleInfo
from openpyxl.worksheet.filters import FilterColumn, Filters
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for row in [['Item', 'Price', 'Qty'], ['pen', 7, 1], ['ink', 2, 5], ['pad', 4, 3]]:
    ws.append(row)
red = PatternFill('solid', start_color='FFFFC7CE', end_color='FFFFC7CE')
ws.conditional_formatting.add('B2:B4 C2:C4', CellIsRule(operator='greaterThan', formula=['5'], fill=red))
ws.conditional_formatting.add('B2:B4', CellIsRule(operator='between', formula=['1', '3'], font=Font(bold=True)))
ws.conditional_formatting.add('A2:A4', FormulaRule(formula=['LEN(A2)>2'], fill=red))
ws.conditional_formatting.add('C2:C4', ColorScaleRule(start_type='min', start_color='FFF8696B', mid_type='percentile',
                                                      mid_value=50, mid_color='FFFFEB84', end_type='max', end_color='FF63BE7B'))
ws.conditional_formatting.add('B2:B4', DataBarRule(start_type='min', end_type='max', color='FF638EC6'))
ws.conditional_formatting.add('C2:C4', IconSetRule('5Quarters', 'percent', [0, 20, 40, 60, 80]))
dv = DataValidation(type='list', formula1='"pen,ink,pad"', allow_blank=True, showErrorMessage=True)
dv.add('E2:E10')
ws.add_data_validation(dv)
dv = DataValidation(type='whole', operator='between', formula1='1', formula2='5', showErrorMessage=True,
                    error='1 to 5', errorTitle='Bad')
dv.add('C2:C4')
ws.add_data_validation(dv)
dv = DataValidation(type='list', formula1='$A$2:$A$4', allow_blank=False)
dv.add('F2')
ws.add_data_validation(dv)
table = Table(displayName='Stock', ref='A1:C4')
table.tableStyleInfo = TableStyleInfo(name='TableStyleMedium9', showRowStripes=True, showFirstColumn=False)
table._initialise_columns()
table.autoFilter.filterColumn.append(FilterColumn(colId=1, filters=Filters(filter=['7', '4'])))
ws.add_table(table)
ws['A2'].comment = Comment('Pens are blue', 'Ann')
ws['D9'].comment = Comment('on an empty cell', 'Bob')
wb.save(sys.argv[1])
)";

// The same pieces as openpyxl reads them, one sorted line each; a missing
// operator of a number rule is the format's default, between.
const char* const kXlsxDescribeRules = R"(
import sys, warnings, openpyxl
warnings.simplefilter('ignore')
def num(v):
    if v is None:
        return '-'
    try:
        return '%g' % float(v)
    except (TypeError, ValueError):
        return str(v)
def rgb(c):
    return c.rgb[-6:] if c is not None and c.type == 'rgb' else '-'
wb = openpyxl.load_workbook(sys.argv[1])
lines = []
for ws in wb.worksheets:
    for cf in ws.conditional_formatting:
        for r in cf.rules:
            line = ['cf', ws.title, str(cf.sqref), r.type, str(r.priority), r.operator or '-',
                    ';'.join(r.formula or []), num(r.dxfId)]
            extra = r.colorScale or r.dataBar or r.iconSet
            if extra is not None:
                line += ['%s=%s' % (v.type, num(v.val)) for v in extra.cfvo]
            if r.colorScale is not None:
                line += [rgb(c) for c in r.colorScale.color]
            if r.dataBar is not None:
                line.append(rgb(r.dataBar.color))
            if r.iconSet is not None:
                line.append(r.iconSet.iconSet or '-')
            lines.append('|'.join(line))
    for dv in ws.data_validations.dataValidation:
        kind = 'number' if dv.type in ('whole', 'decimal') else dv.type
        operator = dv.operator or ('between' if kind in ('number', 'date') else '-')
        lines.append('|'.join(['dv', ws.title, kind, str(dv.sqref), operator, dv.formula1 or '-', dv.formula2 or '-',
                               str(int(bool(dv.allow_blank))), str(int(bool(dv.showErrorMessage))),
                               dv.errorTitle or '', dv.error or '']))
    for t in ws.tables.values():
        style = t.tableStyleInfo
        lines.append('|'.join(['table', ws.title, t.name, t.displayName, t.ref, str(t.headerRowCount),
                               str(t.totalsRowCount or 0), style.name, str(int(bool(style.showFirstColumn))),
                               str(int(bool(style.showRowStripes)))] +
                              ['%s:%s' % (c.id, c.name) for c in t.tableColumns]))
        for f in (t.autoFilter.filterColumn if t.autoFilter else []):
            lines.append('|'.join(['filter', ws.title, t.name, str(f.colId)] + list(f.filters.filter)))
    for row in ws.iter_rows():
        for cell in row:
            if cell.comment:
                lines.append('|'.join(['comment', ws.title, cell.coordinate, cell.comment.author or '',
                                       cell.comment.text]))
for line in sorted(lines):
    print(line)
)";

std::string XlsxPeerText(const std::u16string& text) { return Utils::ToUtf8(text); }

// A number text as '%g' writes it; other texts as they are.
std::string XlsxPeerNumber(const Spreadsheet::Expression* expression)
{
    // A missing expression becomes a dash, as the Python function num makes of None. That way a
    // threshold without a value, such as that of a minimum, reads the same on both sides.
    if (!expression)
        return "-";
    const std::string text = XlsxPeerText(expression->FormulaText());
    char* end = nullptr;
    // strtod sets end to the first character it could not use. The text counts as a number when
    // that is the closing zero, so nothing may follow: 50 is one, $A$2 or LEN(A2)>2 are not and
    // are returned unchanged. The empty text is caught apart, because there end points at the
    // closing zero as well.
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return text;
    char buffer[32];
    // The same %g as in the script, so that different spellings of a number meet: 0.50 becomes 0.5
    // and 1e3 becomes 1000 in both. At six significant digits the result stays far below the size
    // of the buffer.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string XlsxPeerRanges(const std::vector<_st_range>& ranges)
{
    std::string text;
    // The ranges of one rule are parted by single blanks, the way openpyxl prints a sqref, for
    // example "B2:B4 C2:C4". Their order is kept, so it has to be the file's.
    for (const _st_range& range : ranges)
        text += (text.empty() ? "" : " ") + XlsxPeerText(range.ToString());
    return text;
}

std::string XlsxPeerRgb(const Spreadsheet::Color& color)
{
    char buffer[8];
    // Red is in the lowest byte and blue in the third, so the bytes are printed from the bottom
    // up: a value of 0x7BBE63 gives 63BE7B. The highest byte is left out, as the script cuts its
    // colours to the last six digits too. Six digits and the closing zero fit the buffer of eight.
    const uint32_t bgr = color.Clr;
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return buffer;
}

std::string XlsxPeerJoin(const std::vector<std::string>& fields)
{
    std::string line;
    // The separator depends on whether the line has text yet, so the first field must not be empty
    // or the fields would shift; the callers start with a fixed word such as "dv". Empty fields
    // after it are fine and give two bars in a row, as Python's join does.
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "|") + field;
    return line;
}

// Our book's conditional formats, validations, tables and comments in the
// lines the openpyxl script prints.
std::string XlsxPeerDescribeRules(Spreadsheet::Book& book)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    namespace CFR = Spreadsheet::ConditionalFormatting::Rules;
    namespace V = Spreadsheet::Validation;
    // The tables turn the model's numbers into the file format's words by position, so their order
    // has to follow the model's values: 1 is between and 7 is greaterThan, and 17 in the table of
    // icons is 5Quarters. The dash at 0 stands where the script prints one for a missing value.
    static const char* const kOperators[] = {"-", "between", "notBetween", "equal", "notEqual", "lessThan",
                                             "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"};
    static const char* const kValueTypes[] = {"-", "num", "percent", "max", "min", "formula", "percentile"};
    static const char* const kIcons[] = {"-", "3Arrows", "3ArrowsGray", "3Flags", "3TrafficLights1",
                                         "3TrafficLights2", "3Signs", "3Symbols", "3Symbols2", "4Arrows",
                                         "4ArrowsGray", "4RedToBlack", "4Rating", "4TrafficLights", "5Arrows",
                                         "5ArrowsGray", "5Rating", "5Quarters"};
    auto name = [](const char* const* table, size_t size, int64_t value) {
        // A number outside the table gives a question mark instead of a read past the end. As
        // openpyxl prints no such word, the mismatch shows up in the compared text.
        return value >= 0 && static_cast<size_t>(value) < size ? std::string(table[value]) : std::string("?");
    };
    std::vector<std::string> lines;
    for (uint32_t s = 0; s < book.GetSheets().Count(); ++s) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(s));
        // The script walks openpyxl's worksheets, which leave out chart sheets, so sheets without
        // cells are passed over here too.
        if (!sheet)
            continue;
        const std::string title = XlsxPeerText(sheet->Name());
        for (const auto& item : sheet->GetConditionalFormats())
            for (const auto& rule : item->GetRules()) {
                // The question mark stays when no branch below knows the rule, which makes a new
                // kind of rule fail visibly until it gets a branch. The operator and formulas
                // start as what the script prints for rules that have none.
                std::string type = "?", op = "-", formulas;
                std::vector<std::string> extra;
                // Shared by the three kinds with thresholds. Each becomes type=value, such as
                // percentile=50, and one without a formula gets a dash, as in min=-. It has to run
                // before the colours or the icon set's name are added, because the script prints
                // the thresholds first.
                auto values = [&](const CFR::RuleVO& withValues) {
                    for (const auto& value : withValues.Values())
                        extra.push_back(name(kValueTypes, std::size(kValueTypes), value->type) + "=" +
                                        XlsxPeerNumber(value->formula));
                };
                if (auto* cellIs = dynamic_cast<const CFR::CellIs*>(rule.Get())) {
                    type = "cellIs";
                    op = name(kOperators, std::size(kOperators), cellIs->op);
                    formulas = XlsxPeerText(cellIs->Formula1()->FormulaText());
                    // The second formula is there for operators with two bounds. The semicolon is
                    // what the script joins with, so the rule between 1 and 3 gives 1;3. The first
                    // formula is used without a check, so a rule of this kind has to have one.
                    if (cellIs->Formula2())
                        formulas += ";" + XlsxPeerText(cellIs->Formula2()->FormulaText());
                } else if (auto* formula = dynamic_cast<const CFR::Formula*>(rule.Get())) {
                    type = "expression";
                    formulas = XlsxPeerText(formula->GetFormula()->FormulaText());
                } else if (auto* scale = dynamic_cast<const CFR::ColorScale*>(rule.Get())) {
                    type = "colorScale";
                    values(*scale);
                    for (const Spreadsheet::Color& color : scale->Colors())
                        extra.push_back(XlsxPeerRgb(color));
                } else if (auto* bar = dynamic_cast<const CFR::DataBar*>(rule.Get())) {
                    type = "dataBar";
                    values(*bar);
                    extra.push_back(XlsxPeerRgb(bar->color));
                } else if (auto* icons = dynamic_cast<const CFR::IconSet*>(rule.Get())) {
                    type = "iconSet";
                    values(*icons);
                    extra.push_back(name(kIcons, std::size(kIcons), icons->icons));
                }
                // The fields stand in the order of the script's list, and the extras go behind
                // them. A dxf of 0xFFFF marks a rule without a format of its own, as colour scales
                // are, and is printed as the dash that num gives for None.
                std::vector<std::string> line = {"cf", title, XlsxPeerRanges(item->Ranges()), type,
                                                 std::to_string(rule->priority), op, formulas,
                                                 rule->dxf == 0xFFFF ? "-" : std::to_string(rule->dxf)};
                line.insert(line.end(), extra.begin(), extra.end());
                lines.push_back(XlsxPeerJoin(line));
            }
        for (const auto& rule : sheet->GetValidationRules()) {
            std::string kind = "?", op = "-", first = "-", second = "-";
            if (auto* list = dynamic_cast<const V::RuleList*>(rule.Get())) {
                kind = "list";
                // A list takes its choices either from a reference or from values given in place.
                // The reference is printed as it stands; the values are put back into the file's
                // form, one quoted text with commas, so pen, ink and pad become "pen,ink,pad" with
                // the quotes.
                if (!list->DataRange().empty()) {
                    first = XlsxPeerText(list->DataRange());
                } else {
                    first = "\"";
                    for (unsigned i = 0; i < list->Values().Count(); ++i)
                        first += (i ? "," : "") + XlsxPeerText(list->Values().Item(i).ToString());
                    first += "\"";
                }
            } else if (auto* range = dynamic_cast<const V::RuleRange*>(rule.Get())) {
                // The date rule is asked for inside this branch because it passes as a range rule
                // too. The remaining ones are called number: the script puts whole and decimal
                // under that word, since the two are not told apart here.
                kind = dynamic_cast<const V::RuleDate*>(rule.Get()) ? "date" : "number";
                op = name(kOperators, std::size(kOperators), range->Operator());
                first = range->Formula1() ? XlsxPeerText(range->Formula1()->FormulaText()) : "-";
                second = range->Formula2() ? XlsxPeerText(range->Formula2()->FormulaText()) : "-";
            }
            // The flag for showing the error message is compared through the message's enabled
            // field. Title and text may be empty, and a rule with neither ends in two empty fields
            // on both sides.
            lines.push_back(XlsxPeerJoin({"dv", title, kind, XlsxPeerRanges(rule->Ranges()), op, first, second,
                                          rule->AllowBlank() ? "1" : "0", rule->Message().enabled ? "1" : "0",
                                          XlsxPeerText(rule->Message().title), XlsxPeerText(rule->Message().text)}));
        }
        for (const auto& table : sheet->GetTables()) {
            // Name and display name are both printed, although they are usually alike, so that a
            // mix-up of the two is seen. The flags of the style print as 0 or 1, as the script
            // makes integers of its booleans.
            std::vector<std::string> line = {"table", title, XlsxPeerText(table->Name()), XlsxPeerText(table->displayName),
                                             XlsxPeerText(table->Range()), std::to_string(table->headerRowCount),
                                             std::to_string(table->totalsRowCount), XlsxPeerText(table->GetStyle().Name()),
                                             std::to_string(table->GetStyle().showFirstColumn),
                                             std::to_string(table->GetStyle().showRowStripes)};
            const auto& columns = table->GetColumns();
            for (unsigned i = 0; i < columns.Count(); ++i)
                line.push_back(std::to_string(columns.Item(i)->id) + ":" + XlsxPeerText(columns.Item(i)->name));
            lines.push_back(XlsxPeerJoin(line));
            for (unsigned i = 0; i < columns.Count(); ++i)
                if (const auto& values = columns.Item(i)->GetFilter().Values()) {
                    std::vector<std::string> filter = {"filter", title, XlsxPeerText(table->Name()), std::to_string(i)};
                    for (const _st_variant& value : *values)
                        filter.push_back(XlsxPeerText(value.ToString()));
                    lines.push_back(XlsxPeerJoin(filter));
                }
        }
        for (const auto& [cell, comment] : sheet->Comments()) {
            std::string text;
            // A comment's text is spread over blocks and the pieces within them. They are joined
            // without anything in between, so line breaks have to be part of the stored text to
            // show up.
            for (const auto& block : *comment->GetText())
                for (unsigned i = 0; i < block->Count(); ++i)
                    text += XlsxPeerText(block->Item(i)->StoredText());
            // The address is made by printing a range whose corners are the same cell, which gives
            // the short form, such as A2, that openpyxl uses as a cell's coordinate.
            const _st_point at(cell->GetRow()->Index(), cell->GetColumn()->Index());
            lines.push_back(XlsxPeerJoin({"comment", title, XlsxPeerText(_st_range(at, at).ToString()),
                                          XlsxPeerText(comment->Author()), text}));
        }
    }
    // Both sides sort their finished lines, so the order in which a book keeps rules, tables or
    // comments is not compared. Bytes of UTF-8 sort as their code points do, which keeps this
    // order the same as that of Python's strings.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

// Here our model is put into words and compared with openpyxl's, where a save and a second reading
// alone would not do: parts that are carried over untouched would look right even if the load had
// understood nothing of them. The second half repeats the comparison on gnumeric's writing of the
// same rules.
TEST_F(XlsxPartPeers, OpenpyxlRulesTablesAndCommentsLoadAsItReadsThem)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/rules.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteRules, source));
    const auto expected = XlsxPeerPython(folder, kXlsxDescribeRules, source);
    ASSERT_TRUE(expected);
    // Makes sure that the reference holds what the test is about. A script that quietly printed
    // less would otherwise lower the demand on our side with it.
    ASSERT_NE(expected->find("iconSet"), std::string::npos) << *expected;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(XlsxPeerDescribeRules(*book), *expected);

    // The save keeps these parts and elements of the source as they are.
    const std::u16string target = PathOf("ours.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeRules, Utils::ToUtf8(target)), expected);

    // Gnumeric's writing of the same book (formats, validations and
    // comments; it drops the table and the scales) loads as openpyxl reads it.
    if (std::string(XLSX_PEER_SSCONVERT).empty())
        return;
    const std::string converted = folder + "/gnumeric.xlsx";
    ASSERT_EQ(XlsxPeerSsconvert("-T Gnumeric_Excel:xlsx2", source, converted), 0);
    const auto fromGnumeric = XlsxPeerPython(folder, kXlsxDescribeRules, converted);
    ASSERT_TRUE(fromGnumeric);
    // Gnumeric leaves some of the rules out, so the reference is described anew from its file, and
    // this line checks that at least the validations have come through. The comparison below would
    // pass on little more than nothing without it.
    ASSERT_NE(fromGnumeric->find("dv|"), std::string::npos) << *fromGnumeric;
    auto gnumeric = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(XlsxPeerDescribeRules(*gnumeric), *fromGnumeric);
}

// Comments openpyxl writes, on two sheets, with the VML drawing of their
// notes.
const char* const kXlsxWriteNotes = R"(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'First'
ws['B4'] = 'x'
ws['B4'].comment = Comment('first note', 'Ann')
ws['D10'].comment = Comment('second', 'Bob', width=200, height=80)
other = wb.create_sheet('Second')
other['A1'].comment = Comment('third', 'Cy')
wb.save(sys.argv[1])
)";

// Each note shape of the legacy drawings as the package holds it, read with
// the standard library: sheet, cell, whether its style hides it and its
// anchor in pixels ("-" without one); then the cells openpyxl gives
// comments.
const char* const kXlsxDescribeNotes = R"(
import sys, zipfile, posixpath, warnings, openpyxl
warnings.simplefilter("ignore")
import xml.etree.ElementTree as ET
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
P = '{http://schemas.openxmlformats.org/package/2006/relationships}'
V = '{urn:schemas-microsoft-com:vml}'
X = '{urn:schemas-microsoft-com:office:excel}'
S = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
def resolve(base, target):
    return target.lstrip('/') if target.startswith('/') else posixpath.normpath(posixpath.join(posixpath.dirname(base), target))
def rels(z, part):
    path = posixpath.join(posixpath.dirname(part), '_rels', posixpath.basename(part) + '.rels')
    if path not in z.namelist():
        return {}
    return {r.get('Id'): r for r in ET.fromstring(z.read(path)).iter(P + 'Relationship')}
z = zipfile.ZipFile(sys.argv[1])
book = rels(z, 'xl/workbook.xml')
lines = []
for sheet in ET.fromstring(z.read('xl/workbook.xml')).iter(S + 'sheet'):
    part = resolve('xl/workbook.xml', book[sheet.get(R + 'id')].get('Target'))
    legacy = ET.fromstring(z.read(part)).find(S + 'legacyDrawing')
    if legacy is None:
        continue
    vml = resolve(part, rels(z, part)[legacy.get(R + 'id')].get('Target'))
    for shape in ET.fromstring(z.read(vml)).iter(V + 'shape'):
        data = shape.find(X + 'ClientData')
        if data is None or data.get('ObjectType') != 'Note':
            continue
        hidden = any(i.split(':', 1)[0].lower() == 'visibility' and i.split(':', 1)[-1].lower() == 'hidden'
                     for i in shape.get('style', '').split(';') if ':' in i)
        anchor = data.find(X + 'Anchor')
        anchor = '-' if anchor is None else ','.join(str(int(n)) for n in anchor.text.split(','))
        lines.append('note|%s|%s|%s|%d|%s' % (sheet.get('name'), data.find(X + 'Row').text.strip(),
                                            data.find(X + 'Column').text.strip(), hidden, anchor))
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for cell in row:
            if cell.comment is not None:
                lines.append('comment|%s|%d|%d' % (ws.title, cell.row - 1, cell.column - 1))
for line in sorted(lines):
    print(line)
)";

// Our load described the same way: every note shape, then every comment.
std::string XlsxPeerDescribeNotes(Spreadsheet::Book& book)
{
    std::vector<std::string> lines;
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!sheet)
            continue;
        const std::string name = Utils::ToUtf8(sheet->Name());
        for (const auto& shape : sheet->GetShapes()) {
            // Charts, pictures and other shapes share the list with the notes. The script passes
            // over shapes whose object type isn't Note in the same way.
            if (shape->Kind() != Spreadsheet::Shapes::Note::KindCode)
                continue;
            std::string anchor = "-";
            if (auto* cells = dynamic_cast<Spreadsheet::Anchors::TwoCells*>(shape->GetAnchor())) {
                // The order is that of the Anchor element in the VML: column and offset for the
                // left edge, row and offset for the top, then the same for right and bottom. The
                // file counts the offsets in pixels and the model in its own unit, so they are
                // converted, each along its axis, while cells are plain indexes. A note without
                // such an anchor keeps the dash.
                const int values[] = {cells->left, ::Utils::HiEnglishToPixelsX(cells->leftOffset), cells->top,
                                      ::Utils::HiEnglishToPixelsY(cells->topOffset), cells->right,
                                      ::Utils::HiEnglishToPixelsX(cells->rightOffset), cells->bottom,
                                      ::Utils::HiEnglishToPixelsY(cells->bottomOffset)};
                anchor.clear();
                for (int value : values)
                    anchor += (anchor.empty() ? "" : ",") + std::to_string(value);
            }
            // The last flag says hidden, not visible, so it is the reverse of Visible. Row and
            // column are the cell the note belongs to, counted from zero as in the VML, and have
            // nothing to do with where its box is drawn.
            lines.push_back("note|" + name + "|" + std::to_string(shape->Row()) + "|" +
                            std::to_string(shape->Column()) + "|" + (shape->Visible() ? "0" : "1") + "|" + anchor);
        }
        // Looks through a fixed corner of 20 rows and 10 columns, which covers the cells the
        // script comments: A1, B4 and D10. A comment placed further out in the script would need
        // larger bounds. GetCell is called with false so that looking doesn't create cells, and
        // gives null where there is none.
        for (uint32_t row = 0; row < 20; ++row)
            for (uint32_t column = 0; column < 10; ++column)
                if (Spreadsheet::Cell* cell = sheet->GetCell(row, column, false); cell && sheet->FindComment(*cell))
                    lines.push_back("comment|" + name + "|" + std::to_string(row) + "|" + std::to_string(column));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A comment lives in two places of the package, the list of comments and the legacy drawing with
// its note shapes. The describer reads the drawing with Python's own XML reader and the comments
// through openpyxl, and the load has to agree with both.
TEST_F(XlsxPartPeers, OpenpyxlCommentsLoadWithTheirNotes)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/notes.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteNotes, source));
    const auto expected = XlsxPeerPython(folder, kXlsxDescribeNotes, source);
    ASSERT_TRUE(expected);
    // The note of B4 in full: row 3 and column 1 from zero, hidden, and no anchor. It shows that
    // openpyxl's file is a case without anchors, which the load has to accept without inventing
    // one.
    ASSERT_NE(expected->find("note|First|3|1|1|-"), std::string::npos) << *expected;
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(XlsxPeerDescribeNotes(*book), *expected);

    // Gnumeric's writing of the same comments gives each note an anchor.
    if (std::string(XLSX_PEER_SSCONVERT).empty())
        return;
    const std::string converted = folder + "/gnumeric-notes.xlsx";
    ASSERT_EQ(XlsxPeerSsconvert("-T Gnumeric_Excel:xlsx2", source, converted), 0);
    const auto fromGnumeric = XlsxPeerPython(folder, kXlsxDescribeNotes, converted);
    ASSERT_TRUE(fromGnumeric);
    // Here the note has an anchor, which begins in column 2 at 15 pixels and row 2 at 10 pixels,
    // one column right of the cell and one row above it. The comparison below thus also tests the
    // conversion of the offsets to pixels.
    ASSERT_NE(fromGnumeric->find("note|First|3|1|1|2,15,2,10,"), std::string::npos) << *fromGnumeric;
    auto gnumeric = LoadFile(Utils::DecodeUtf8(converted));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(XlsxPeerDescribeNotes(*gnumeric), *fromGnumeric);
}

// Charts openpyxl places on a sheet: its drawing part binds the drawing
// vocabulary as the default namespace, without prefixes.
const char* const kXlsxWriteCharts = R"(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
for i in range(1, 5):
    ws.append([i, i * i])
for anchor, column in (('E5', 2), ('B12', 1)):
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=column, min_row=1, max_row=4))
    ws.add_chart(chart, anchor)
wb.save(sys.argv[1])
)";

// Each anchor of the first sheet's drawing, read with the standard library:
// its kind, from position (offsets in thousandths of an inch), and the
// shape's id and name.
const char* const kXlsxDescribeDrawing = R"(
import sys, zipfile
import xml.etree.ElementTree as ET
D = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
z = zipfile.ZipFile(sys.argv[1])
name = [n for n in z.namelist() if n.startswith('xl/drawings/drawing') and n.endswith('.xml')][0]
def hi(emu):
    v = abs(int(emu)) * 1000
    return (1 if int(emu) >= 0 else -1) * ((v + 457200) // 914400)
for anchor in ET.fromstring(z.read(name)):
    kind = anchor.tag[len(D):]
    start = anchor.find(D + 'from')
    where = [start.find(D + k).text for k in ('col', 'colOff', 'row', 'rowOff')]
    props = anchor.find('.//' + D + 'cNvPr')
    print('%s|%s|%d|%s|%d|%s|%s' % (kind, where[0], hi(where[1]), where[2], hi(where[3]), props.get('id'), props.get('name')))
)";

// The script's drawing is read for its anchors with the standard library alone, so openpyxl is the
// writer here and not the judge. The lines are not sorted on either side: the shapes must come in
// the order of the drawing part.
TEST_F(XlsxPartPeers, OpenpyxlChartFramesLoadWhereItPlacesThem)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/charts.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteCharts, source));
    const auto expected = XlsxPeerPython(folder, kXlsxDescribeDrawing, source);
    ASSERT_TRUE(expected);
    // The chart placed at E5 sits in column 4 and row 4 from zero, without offsets, as shape 1.
    // Were the writer to use another kind of anchor, the test would stop here and not at the cast
    // below.
    ASSERT_NE(expected->find("oneCellAnchor|4|0|4|0|1|Chart 1"), std::string::npos) << *expected;
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    std::string ours;
    for (const auto& shape : book->GetSheets().Item(uint32_t{0})->GetShapes()) {
        // The cast tells whether the load made an anchor bound to one cell, so the word
        // oneCellAnchor can be written as a constant below.
        auto* anchor = dynamic_cast<Spreadsheet::Anchors::OneCell*>(shape->GetAnchor());
        ASSERT_NE(anchor, nullptr);
        ASSERT_EQ(shape->Kind(), Spreadsheet::Charts::Area::KindCode);
        // Offsets are printed as the model holds them, in thousandths of an inch; the script
        // converts the file's units, of which 914400 make an inch, to the same and rounds to the
        // nearest.
        ours += "oneCellAnchor|" + std::to_string(anchor->left) + "|" + std::to_string(anchor->leftOffset) + "|" +
                std::to_string(anchor->top) + "|" + std::to_string(anchor->topOffset) + "|" +
                std::to_string(shape->Identifier()) + "|" + Utils::ToUtf8(shape->Name()) + "\n";
    }
    EXPECT_EQ(ours, *expected);
}

} // namespace XlsxTest

namespace XlsxTest {

namespace {

// Bar, line (over a date axis), pie, 3-D pie and scatter charts over sheet
// ranges, and a chart sheet.
const char* const kXlsxWriteChartKinds = R"(
import sys, datetime
from openpyxl import Workbook
from openpyxl.chart import BarChart, LineChart, PieChart, PieChart3D, ScatterChart, Reference, Series
from openpyxl.chart.axis import DateAxis
wb = Workbook()
ws = wb.active
ws.title = 'Data'
ws.append(['Item', 'Sales', 'Costs', 'Month'])
for i in range(1, 6):
    ws.append(['r%d' % i, i * 2, i * i, datetime.date(2024, i, 1)])
data = Reference(ws, min_col=2, min_row=1, max_col=3, max_row=6)
cats = Reference(ws, min_col=1, min_row=2, max_row=6)
bar = BarChart(); bar.type = 'bar'; bar.grouping = 'stacked'; bar.overlap = 100; bar.title = 'Bars'
bar.add_data(data, titles_from_data=True); bar.set_categories(cats)
ws.add_chart(bar, 'F2')
line = LineChart(); line.title = 'Lines'; line.add_data(data, titles_from_data=True)
line.x_axis = DateAxis(crossAx=100); line.x_axis.number_format = 'mmm-yy'; line.x_axis.majorTimeUnit = 'months'
line.set_categories(Reference(ws, min_col=4, min_row=2, max_row=6))
ws.add_chart(line, 'F20')
pie = PieChart(); pie.add_data(Reference(ws, min_col=2, min_row=1, max_row=6), titles_from_data=True)
pie.set_categories(cats)
ws.add_chart(pie, 'P2')
pie3 = PieChart3D(); pie3.title = 'Round'; pie3.add_data(Reference(ws, min_col=3, min_row=1, max_row=6), titles_from_data=True)
ws.add_chart(pie3, 'P20')
sc = ScatterChart(); sc.title = 'Scatter'
sc.series.append(Series(Reference(ws, min_col=3, min_row=2, max_row=6), Reference(ws, min_col=2, min_row=2, max_row=6),
                        title='Costs by sales'))
ws.add_chart(sc, 'F38')
cs = wb.create_chartsheet('Chart1')
cb = BarChart(); cb.grouping = 'percentStacked'; cb.overlap = 100; cb.add_data(data, titles_from_data=True)
cb.set_categories(cats)
cs.add_chart(cb)
wb.save(sys.argv[1])
)";

// Each chart of each sheet as openpyxl reads it: the group's kind, grouping
// and direction, the title, the kinds and ids of the axes it is bound to,
// and each series (by order) with its references and the text its name
// cell holds.
const char* const kXlsxDescribeChartKinds = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def ref(data):
    if data is None:
        return '-'
    for kind in ('numRef', 'strRef'):
        r = getattr(data, kind, None)
        if r is not None:
            return r.f
    return '-'
def name(tx):
    if tx is not None and tx.v is not None:
        return tx.v
    if tx is None or tx.strRef is None:
        return '-'
    sheet, cell = tx.strRef.f.split('!')
    return str(wb[sheet.strip("'")][cell.replace('$', '')].value)
def title(t):
    if t is None or t.tx is None or t.tx.rich is None:
        return '-'
    return ''.join(r.t for p in t.tx.rich.p for r in (p.r or []))
kinds = {'NumericAxis': 'value', 'TextAxis': 'category', 'DateAxis': 'date'}
for ws in wb.worksheets + wb.chartsheets:
    for ch in ws._charts:
        grouping = ch.grouping if ch.tagname in ('barChart', 'lineChart') else '-'
        direction = ch.barDir if ch.tagname == 'barChart' else '-'
        print(ws.title, ch.tagname, grouping, direction, title(ch.title))
        if ch.tagname not in ('pieChart', 'pie3DChart'):
            print('  axes', kinds[type(ch.x_axis).__name__], ch.x_axis.axId, kinds[type(ch.y_axis).__name__], ch.y_axis.axId)
        for s in sorted(ch.series, key=lambda s: s.order):
            if ch.tagname == 'scatterChart':
                print('  series', s.order, ref(s.xVal), ref(s.yVal), name(s.tx))
            else:
                print('  series', s.order, ref(s.cat), ref(s.val), name(s.tx))
)";

std::string XlsxPeerChartText(const Spreadsheet::RichText::Text& text)
{
    std::string result;
    // A std::function and not auto, because the lambda calls itself. It takes an item's own text
    // first and then that of its children, in order, so nested pieces come out in reading order.
    // The cast picks the base that holds the children for the loop; empty entries are passed over.
    std::function<void(Spreadsheet::RichText::Item&)> collect = [&](Spreadsheet::RichText::Item& item) {
        result += Utils::ToUtf8(item.Text());
        for (const auto& child : static_cast<Spreadsheet::RichText::Item::Children&>(item))
            if (child)
                collect(*child);
    };
    for (const auto& block : text)
        for (const auto& item : *block)
            if (item)
                collect(*item);
    return result;
}

std::string XlsxPeerDataRef(const Spreadsheet::SharedPtr<Spreadsheet::Charts::DataSet>& data)
{
    // The cast gives null both for a series without this data and for data that isn't a reference,
    // so either prints as a dash. The describer does the same when it finds neither a number nor a
    // text reference.
    auto* reference = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(data.Get());
    return reference ? Utils::ToUtf8(reference->Reference()) : "-";
}

// Our load of the book in the describer's words.
std::string XlsxPeerDescribeCharts(Spreadsheet::Book& book)
{
    namespace C = Spreadsheet::Charts;
    std::string out;
    // Indexed by the axis' Kind: 1 is a value axis, 2 a category axis and 3 a date axis. There is
    // no check of the bounds where it is used, so a further kind of axis needs its word added
    // here.
    const char* const axisKinds[] = {"?", "value", "category", "date"};
    for (uint32_t s = 0; s < book.GetSheets().Count(); ++s) {
        Spreadsheet::Sheet& sheet = *book.GetSheets().Item(s);
        for (const auto& shape : sheet.GetShapes()) {
            auto* area = dynamic_cast<C::Area*>(shape.Get());
            // Leaves out shapes that aren't charts and charts without a group, since the line
            // below reads the first group. The books of this test have one group per chart, so the
            // others would not be described.
            if (!area || area->GetPlot().Count() == 0)
                continue;
            C::Chart& group = *area->GetPlot().Item(0u);
            const bool pie = dynamic_cast<C::Pie*>(&group) != nullptr;
            auto* bar = dynamic_cast<C::Bar*>(&group);
            auto* line = dynamic_cast<C::Line*>(&group);
            // The 3-D pie is asked for first, so that a group which also passes as a plain pie
            // still gets its own word. What is none of the known kinds falls through to
            // scatterChart, the last kind the script writes, so a further kind of chart needs a
            // branch of its own.
            const char* kind = dynamic_cast<C::Pie3D*>(&group) ? "pie3DChart"
                               : pie                           ? "pieChart"
                               : bar                           ? "barChart"
                               : line                          ? "lineChart"
                                                               : "scatterChart";
            std::string grouping = "-";
            if (bar || line) {
                const int32_t g = dynamic_cast<C::Chart2D&>(group).grouping;
                // The numbers stand for clustered, stacked and percentStacked from 0 to 2, and
                // anything else counts as standard, which the line chart of the test has. Pies and
                // scatter charts keep the dash, as in the describer.
                grouping = g == 0 ? "clustered" : g == 1 ? "stacked" : g == 2 ? "percentStacked" : "standard";
            }
            const std::string title = XlsxPeerChartText(area->GetTitle().Text());
            out += Utils::ToUtf8(sheet.Name()) + " " + kind + " " + grouping + " " +
                   (bar ? (bar->horizontal ? "bar" : "col") : "-") + " " + (title.empty() ? "-" : title) + "\n";
            if (!pie) {
                const C::Axis* x = group.CategoryAxis();
                const C::Axis* y = group.ValueAxis();
                // An axis that can't be found ends the description with a line openpyxl never
                // prints, so the comparison fails and shows how far it got, instead of the test
                // crashing on a null pointer.
                if (!x || !y)
                    return out + "  (unbound axes)\n";
                out += std::string("  axes ") + axisKinds[x->Kind()] + " " + std::to_string(x->id) + " " +
                       axisKinds[y->Kind()] + " " + std::to_string(y->id) + "\n";
            }
            // The describer sorts the series by their order while this loop takes them as the
            // model keeps them, so the comparison also demands that the model keeps them in that
            // order.
            for (const auto& serie : group.GetSeries()) {
                const std::string name = XlsxPeerChartText(serie->Name());
                // Categories stand before values, and for a scatter chart the x values take the
                // place of the categories, as in the script. The name is the text and not the
                // reference to its cell, so the load has to have read it.
                out += "  series " + std::to_string(serie->order) + " " + XlsxPeerDataRef(serie->Categories()) +
                       " " + XlsxPeerDataRef(serie->Values()) + " " + (name.empty() ? "-" : name) + "\n";
            }
        }
    }
    return out;
}

} // namespace

// openpyxl's charts load with the kinds, axis bindings, series references
// and titles openpyxl reads; our save keeps them so that it reads the same
// charts again.
TEST_F(XlsxPartPeers, OpenpyxlChartsLoadAsItReadsThemAndSurviveOurSave)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/chart-kinds.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWriteChartKinds, source));
    const auto expected = XlsxPeerPython(folder, kXlsxDescribeChartKinds, source);
    ASSERT_TRUE(expected);
    // The beginnings of lines that must be in the reference: each kind of chart, with grouping,
    // direction and title where the script set them, and the chart on a sheet of its own. It keeps
    // the comparison from passing because openpyxl failed to read some of them.
    for (const char* kind : {"barChart stacked bar Bars", "lineChart standard - Lines", "pieChart", "pie3DChart",
                             "scatterChart - - Scatter", "Chart1 barChart percentStacked col"})
        ASSERT_NE(expected->find(kind), std::string::npos) << kind << "\n" << *expected;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(XlsxPeerDescribeCharts(*book), *expected);

    const std::string target = folder + "/chart-kinds-saved.xlsx";
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
    // The file is read by openpyxl again and compared with its reading of the source, so what the
    // save left out or changed shows even where our own load would not miss it.
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribeChartKinds, target), expected);
}

namespace {

// A ledger with manual row and column breaks, one automatic break a writer
// keeps only as where its pages fell, pages across then down and fitting
// one page wide; a second sheet with the defaults.
const char* const kXlsxWritePageBreaks = R"(
import sys, openpyxl
from openpyxl.worksheet.pagebreak import Break, RowBreak, ColBreak
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Ledger'
for r in range(1, 301):
    for c in range(1, 13):
        ws.cell(row=r, column=c, value='R%dC%d' % (r, c))
ws.row_breaks = RowBreak(brk=[Break(id=50), Break(id=20), Break(id=120, man=False)])
ws.col_breaks = ColBreak(brk=[Break(id=7)])
ws.page_setup.pageOrder = 'overThenDown'
ws.sheet_properties.pageSetUpPr.fitToPage = True
ws.page_setup.fitToWidth = 1
ws.page_setup.fitToHeight = 0
plain = wb.create_sheet('Plain')
plain['A1'] = 1
wb.save(sys.argv[1])
)";

// The manual breaks (first row or column of the new page, 0-based) and the
// page order of each sheet as openpyxl reads them.
const char* const kXlsxDescribePageBreaks = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    rows = sorted(b.id for b in ws.row_breaks.brk if b.man)
    cols = sorted(b.id for b in ws.col_breaks.brk if b.man)
    print(ws.title, rows, cols, ws.page_setup.pageOrder or 'downThenOver')
)";

std::string XlsxPeerBreaksLine(Spreadsheet::Sheet& sheet)
{
    const Spreadsheet::PageSetup& setup = sheet.GetPageSetup();
    // Writes the numbers the way Python prints a list, "[20, 50]" or "[]", so the two outputs can
    // be compared as text.
    auto list = [](const std::vector<int32_t>& values) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return text + "]";
    };
    // The script sorts the breaks and this line doesn't, so the page setup has to keep them in
    // rising order. The test gives the row breaks as 50 and then 20 to see to that.
    return Utils::ToUtf8(sheet.Name()) + " " + list(setup.RowBreaks()) + " " + list(setup.ColumnBreaks()) + " " +
           (setup.Order() == Spreadsheet::PageSetup::OverThenDown ? "overThenDown" : "downThenOver") + "\n";
}

} // namespace

// Manual page breaks and the page order load as openpyxl reads them; the
// breaks openpyxl marks automatic are not the book's.
TEST_F(XlsxPartPeers, OpenpyxlPageBreaksAndPageOrderLoadAsItReadsThem)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/breaks.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWritePageBreaks, source));
    const auto expected = XlsxPeerPython(folder, kXlsxDescribePageBreaks, source);
    ASSERT_TRUE(expected);
    // The exact text and not just a piece of it: the break at 120 was written with man=False and
    // must be missing, and the second sheet shows empty lists and the default order. The numbers
    // need no shift, as a break after row 20 makes the row with index 20 the first of its page.
    ASSERT_EQ(*expected, "Ledger [20, 50] [7] overThenDown\nPlain [] [] downThenOver\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    std::string ours;
    for (uint32_t i = 0; i < book->GetSheets().Count(); ++i)
        ours += XlsxPeerBreaksLine(*book->GetSheets().Item(i));
    EXPECT_EQ(ours, *expected);
    const Spreadsheet::PageSetup& ledger = book->GetSheets().Item(uint32_t{0})->GetPageSetup();
    EXPECT_TRUE(ledger.FitToPage());
    EXPECT_EQ(ledger.FitToPagesWide(), 1);
    // The script wrote a height of 0, and it must stay 0. That is not the same as a height the
    // file doesn't give, for which the model has -1, as the test of the page setups further down
    // shows.
    EXPECT_EQ(ledger.FitToPagesTall(), 0);
}

namespace {

// A sheet printed at 75 percent, two more of the default scale (one with
// a header, whose element a page setup must come before), and one fitted
// to one page wide and two tall.
const char* const kXlsxWritePrintScales = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Scaled'
ws['A1'] = 1
ws.page_setup.scale = 75
wb.create_sheet('Kept').page_setup.scale = 90
headed = wb.create_sheet('Headed')
headed.oddHeader.center.text = 'Head'
fitted = wb.create_sheet('Fitted')
fitted.sheet_properties.pageSetUpPr.fitToPage = True
fitted.page_setup.fitToWidth = 1
fitted.page_setup.fitToHeight = 2
wb.save(sys.argv[1])
)";

// Each sheet's print scale and fitting as openpyxl reads them, and the
// worksheet elements from the margins on, in the order the part has them.
const char* const kXlsxDescribePrintScales = R"(
import sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
wb = openpyxl.load_workbook(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as package:
    for index, ws in enumerate(wb.worksheets):
        fit = ws.sheet_properties.pageSetUpPr
        root = ET.fromstring(package.read('xl/worksheets/sheet%d.xml' % (index + 1)))
        tags = [child.tag.split('}')[1] for child in root]
        print(ws.title, ws.page_setup.scale, bool(fit and fit.fitToPage), ws.page_setup.fitToWidth,
              ws.page_setup.fitToHeight, ' '.join(tags[tags.index('pageMargins'):]))
)";

} // namespace

// The print scale a file gives is the book's, and the book's is what the
// save writes: one changed since the open (as a macro's PageSetup.Zoom
// changes it) reads back so, by openpyxl and by our load, in its place
// among the sheet's elements; those left alone keep the file's text.
TEST_F(XlsxPartPeers, PrintScalesLoadAndTheBooksScalesSurviveOurSave)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/print-scales.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWritePrintScales, source));
    // Written out in full because the elements matter as much as the values. Headed has no
    // pageSetup element at all, so the save will have to add one; Fitted has one without a scale,
    // so there an attribute has to be added.
    ASSERT_EQ(XlsxPeerPython(folder, kXlsxDescribePrintScales, source),
              "Scaled 75 False None None pageMargins pageSetup\n"
              "Kept 90 False None None pageMargins pageSetup\n"
              "Headed None False None None pageMargins headerFooter\n"
              "Fitted None True 1 2 pageMargins pageSetup\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const auto scales = [](Spreadsheet::Book& of) {
        std::vector<int32_t> got;
        for (uint32_t i = 0; i < of.GetSheets().Count(); ++i)
            got.push_back(of.GetSheets().Item(i)->GetPageSetup().Scale());
        return got;
    };
    // The two sheets without a scale in the file read as 100, so the load fills in the default and
    // the save can't tell from the number alone whether the file had one.
    ASSERT_EQ(scales(*book), (std::vector<int32_t>{75, 90, 100, 100}));
    ASSERT_TRUE(book->GetSheets().Item(uint32_t{3})->GetPageSetup().FitToPage());

    // Scaled changes its scale, Headed and Fitted are given one; Kept keeps its own.
    book->GetSheets().Item(uint32_t{0})->GetPageSetup().SetScale(40);
    // Gives a scale to a sheet without a pageSetup element. With the change of an existing scale
    // before it and the added attribute after it, the three ways in which the save can meet a new
    // scale are covered.
    book->GetSheets().Item(uint32_t{2})->GetPageSetup().SetScale(60);
    book->GetSheets().Item(uint32_t{3})->GetPageSetup().SetScale(120);
    const std::string target = folder + "/print-scales-saved.xlsx";
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
    // Headed is the case to watch: its new pageSetup stands between the margins and the
    // headerFooter. The schema of a worksheet fixes the order of its elements, and at the end of
    // the part it would be out of place.
    EXPECT_EQ(XlsxPeerPython(folder, kXlsxDescribePrintScales, target),
              "Scaled 40 False None None pageMargins pageSetup\n"
              "Kept 90 False None None pageMargins pageSetup\n"
              "Headed 60 False None None pageMargins pageSetup headerFooter\n"
              "Fitted 120 True 1 2 pageMargins pageSetup\n");

    auto reopened = LoadFile(Utils::DecodeUtf8(target));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(scales(*reopened), (std::vector<int32_t>{40, 90, 60, 120}));
    const Spreadsheet::PageSetup& fitted = reopened->GetSheets().Item(uint32_t{3})->GetPageSetup();
    // Fitting and scale are kept side by side: the sheet was given a scale of 120 and still fits
    // to one page by two. Setting the one must not switch off the other.
    EXPECT_TRUE(fitted.FitToPage());
    EXPECT_EQ(fitted.FitToPagesWide(), 1);
    EXPECT_EQ(fitted.FitToPagesTall(), 2);
}

namespace {

// A landscape A4 sheet fitted two pages wide and three tall, one of
// openpyxl's defaults (no page setup, an empty pageSetUpPr), and a
// landscape A4 sheet at 80 percent no one changes.
const char* const kXlsxWritePageSetups = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Wide'
ws['A1'] = 1
ws.page_setup.orientation = 'landscape'
ws.page_setup.paperSize = 9
ws.sheet_properties.pageSetUpPr.fitToPage = True
ws.page_setup.fitToWidth = 2
ws.page_setup.fitToHeight = 3
wb.create_sheet('Plain')['A1'] = 2
kept = wb.create_sheet('Kept')
kept['A1'] = 3
kept.page_setup.orientation = 'landscape'
kept.page_setup.paperSize = 9
kept.page_setup.scale = 80
wb.save(sys.argv[1])
)";

// Each sheet's page setup as openpyxl reads it, then its sheetPr and
// pageSetup elements as the part has them.
const char* const kXlsxDescribePageSetups = R"(
import re, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as package:
    for index, ws in enumerate(wb.worksheets):
        fit = ws.sheet_properties.pageSetUpPr
        setup = ws.page_setup
        print(ws.title, setup.orientation, setup.paperSize, setup.scale, bool(fit and fit.fitToPage),
              setup.fitToWidth, setup.fitToHeight)
        part = package.read('xl/worksheets/sheet%d.xml' % (index + 1)).decode()
        print(' ', ' '.join(re.findall(r'<sheetPr.*?</sheetPr>|<pageSetup .*?/>', part)))
)";

} // namespace

// The orientation and paper the print preview's bar sets (into the sheet's
// page settings), the fit flag and scale VBA's PageSetup sets are what the
// save writes, as openpyxl and our load read them back; a sheet left alone
// keeps its elements' text.
TEST_F(XlsxPartPeers, PageSetupsTheBookChangedSurviveOurSave)
{
    if (!XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/page-setups.xlsx";
    ASSERT_TRUE(XlsxPeerPython(folder, kXlsxWritePageSetups, source));
    // Kept for the end of the test: the lines of the sheet nobody changes are taken from here, so
    // the save has to give its elements back to the letter.
    const auto before = XlsxPeerPython(folder, kXlsxDescribePageSetups, source);
    ASSERT_TRUE(before);
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // One line per sheet with the name, orientation, paper, scale, fit flag and pages wide and
    // tall. The first two come from the sheet's page settings and the others from its page setup,
    // two objects the save has to bring together in one element.
    const auto line = [](Spreadsheet::Sheet& sheet) {
        const Spreadsheet::PageSetup& page = sheet.GetPageSetup();
        const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
        return Utils::ToUtf8(sheet.Name()) + " " + std::to_string(settings.orientation) + " " +
               std::to_string(settings.format) + " " + std::to_string(page.Scale()) + " " +
               std::to_string(page.FitToPage()) + " " + std::to_string(page.FitToPagesWide()) + " " +
               std::to_string(page.FitToPagesTall()) + "\n";
    };
    const auto lines = [&line](Spreadsheet::Book& of) {
        std::string text;
        for (uint32_t i = 0; i < of.GetSheets().Count(); ++i)
            text += line(*of.GetSheets().Item(i));
        return text;
    };
    // Shows what the load makes of the file: landscape is orientation 1, and the paper has the
    // file's own number. Plain has no page setup, so it reads as portrait, paper 1 and scale 100,
    // and its pages wide and tall are -1, the mark of a number that isn't given.
    ASSERT_EQ(lines(*book), "Wide 1 9 100 1 2 3\nPlain 0 1 100 0 -1 -1\nKept 1 9 80 0 -1 -1\n");

    const auto change = [](Spreadsheet::Sheet& sheet, int32_t orientation, int32_t paper, bool fit) {
        // The settings are copied out, changed and set as a whole, so what isn't named here goes
        // back as it was. The fit flag is set on the page setup directly, as it doesn't belong to
        // the settings.
        Spreadsheet::Print::PageSettings settings = sheet.GetPageSettings();
        settings.orientation = orientation;
        settings.format = paper;
        sheet.SetPageSettings(settings);
        sheet.GetPageSetup().SetFitToPage(fit);
    };
    // Takes the fitting away from Wide and turns it to portrait, while Plain gets all of it anew:
    // a turn to landscape, a paper, the fit flag and, below, a scale. So one sheet has attributes
    // to replace and the other has no pageSetup element to start with.
    change(*book->GetSheets().Item(uint32_t{0}), 0, 5, false);
    change(*book->GetSheets().Item(uint32_t{1}), 1, 8, true);
    book->GetSheets().Item(uint32_t{1})->GetPageSetup().SetScale(70);
    const std::string target = folder + "/page-setups-saved.xlsx";
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
    const auto after = XlsxPeerPython(folder, kXlsxDescribePageSetups, target);
    ASSERT_TRUE(after);
    // Wide keeps its pages of 2 and 3 although fitting is off, and gets no scale, since 100 was
    // neither in the file nor set. Plain gets no pages wide or tall, as -1 stands for none and
    // isn't written. Kept is the last sheet, so the rest of the old description from its name on
    // is just its two lines.
    EXPECT_EQ(*after,
              "Wide portrait 5 None False 2 3\n"
              "  <sheetPr><outlinePr summaryBelow=\"1\" summaryRight=\"1\"/><pageSetUpPr fitToPage=\"0\" /></sheetPr> "
              "<pageSetup orientation=\"portrait\" paperSize=\"5\" fitToHeight=\"3\" fitToWidth=\"2\" />\n"
              "Plain landscape 8 70 True None None\n"
              "  <sheetPr><outlinePr summaryBelow=\"1\" summaryRight=\"1\"/><pageSetUpPr fitToPage=\"1\" /></sheetPr> "
              "<pageSetup paperSize=\"8\" scale=\"70\" orientation=\"landscape\" />\n" +
                  before->substr(before->find("Kept")));

    auto reopened = LoadFile(Utils::DecodeUtf8(target));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    // The load of the copy gives the changed values and the untouched ones alike, with -1 still
    // there for Plain: the absence of a number has survived the save as well.
    EXPECT_EQ(lines(*reopened), "Wide 0 5 100 0 2 3\nPlain 1 8 70 1 -1 -1\nKept 1 9 80 0 -1 -1\n");
}

// A name that reads a name defined after it in the file: gnumeric's
// recalculation of the same book is the judge of the values.
TEST_F(XlsxPeers, NamesReadingLaterNamesCalculateAsSsconvertDoes)
{
    if (std::string(XLSX_PEER_SSCONVERT).empty() || !XlsxPeerHasModule("openpyxl"))
        BRINDLE_PEER_MISSING("gnumeric and python3-openpyxl");
    const std::string source = folder + "/chain.xlsx", csv = folder + "/chain.csv";
    ASSERT_TRUE(XlsxPeerPython(folder, R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws['A1'] = '=Twice'
ws['A2'] = '=Twice+Rate'
ws['A3'] = '=Again*10'
for name, text in (('Again', 'Twice+1'), ('Twice', 'Rate*2'), ('Rate', '0.05')):
    entry = DefinedName(name, attr_text=text)
    if hasattr(wb.defined_names, 'append'):
        wb.defined_names.append(entry)
    else:
        wb.defined_names.add(entry)
wb.save(sys.argv[1])
)", source));
    // Openpyxl stores formulas without results, so the converter is told to calculate the book;
    // otherwise there would be nothing to compare our values with.
    ASSERT_EQ(XlsxPeerSsconvert("--recalc", source, csv), 0);
    std::stringstream expected;
    expected << std::ifstream(csv).rdbuf();
    // Rate is 0.05, so Twice is 0.1 and Again 1.1, which gives 0.1, 0.15 and 11 for the three
    // cells. The names stand in the file in the reverse of the order they need, Again first, so a
    // reader that resolves each one as it comes would not have the later ones yet. The fixed text
    // also catches a converter that calculates something else.
    ASSERT_EQ(expected.str(), "0.1\n0.15\n11\n");

    // The application's open (which calculates the book) and the storage's
    // load alone (nothing cached: the values come with a calculation).
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "loaded");
        // A new book for each pass, so that the second one can't find values that the first has
        // calculated.
        Spreadsheet::SharedPtr<Spreadsheet::Book> book = NewBook();
        if (open)
            ASSERT_TRUE(book->LoadFromPath(Utils::DecodeUtf8(source)));
        else
            ASSERT_TRUE(CXlsmFormatStorage().Load(Utils::DecodeUtf8(source), *book));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        const auto values = [&sheet] {
            std::string text;
            for (int32_t row = 0; row < 3; ++row) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, 0);
                char number[32];
                // Fifteen digits hide the last bits of binary fractions: 0.05 plus 0.1 is slightly
                // more than 0.15 as a double, yet prints as 0.15, as in gnumeric's text. A missing
                // cell gives -1, which none of the formulas yields, so it shows as a difference.
                // The newline is part of the format to match the lines of the CSV.
                std::snprintf(number, sizeof number, "%.15g\n", cell ? cell->Value().ToDouble() : -1.0);
                text += number;
            }
            return text;
        };
        // Asked after the application's open alone, since that calculates by itself. After the
        // storage's bare load the cells have no results yet, and there the values count after the
        // next step.
        if (open)
            EXPECT_EQ(values(), expected.str()) << "after the load";
        // Run in both passes. For the opened book it repeats a calculation already done, which
        // must leave the values as they were; for the loaded one it is the first.
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(values(), expected.str()) << "after a full calculation";
    }
}

} // namespace XlsxTest
