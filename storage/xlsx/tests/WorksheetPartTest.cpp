// Worksheet parts: cells, formulas, rows, columns, the view, hyperlinks,
// print settings and protection loaded; columns, dimension and cell data
// written back, and a load-save-load giving the same book.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/WorksheetPart.h"
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/Cast.h"
#include "foundation/Checksum.h"
#include "foundation/ErrorCode.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Cell.h"
#include "model/Color.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Columns.h"
#include "model/SharedFormulas.h"
#include "model/Sheets.h"
#include "model/View.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/SheetViews.h"
#include "platform/DisplayInfo.h"

namespace XlsxTest {

namespace {

// Builds small worksheet XML fragments, wraps them in a package through OneSheetBook, loads them
// and checks the resulting model. Tests of saving go on to edit the model, write the package under
// a name, search the saved part's text and often load the file again. Rows and columns count from
// 0 in the model but from 1 in the XML, so FindCell(5, 1) is B6. The display defined here reports
// 120 dpi and is installed for one stretch of the size test, which must put the default back
// because width conversions depend on it.
class XlsxSheetDisplay120 : public Platform::IDisplayInfo {
public:
    Platform::ScreenDpi Dpi() const override { return {120, 120}; }
};

// Casts by reference, so a first sheet that is no Datasheet throws std::bad_cast instead of giving
// a null to check. The result points into the book, and the caller must keep the book alive while
// using it.
Spreadsheet::Datasheet& FirstSheet(Spreadsheet::Book& book)
{
    // The index is spelled uint32_t{0} because a bare literal 0 can also convert to a null
    // pointer, which would matter to overload resolution.
    return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint32_t{0}));
}

} // namespace

class XlsxWorksheet : public CXlsxFixture {
protected:
    // Takes the children of the worksheet element, and optionally Relationship elements for the
    // sheet's links. A failed load is only recorded here, because the fatal ASSERT macros need a
    // function returning void; each caller therefore asserts the book again before using it.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadSheet(const std::string& worksheet, const std::string& rels = "")
    {
        auto book = LoadEntries(OneSheetBook(worksheet, rels));
        // Shows the loader's last message when the load fails. The empty check comes first because
        // back() on an empty container is undefined.
        EXPECT_TRUE(book) << (messages->empty() ? std::string() : Xlsm::Xml::Narrow(messages->back()));
        return book;
    }
    // The saved package's entries.
    std::map<std::string, std::string> SaveEntries(Spreadsheet::Book& book, const std::string& name)
    {
        // Save answers with an error text, and an empty one means success. The file stays at
        // PathOf(name) afterwards, so a test can load the same package again with LoadFile.
        EXPECT_EQ(Save(book, PathOf(name)), u"");
        return ReadPackageEntries(ReadFile(PathOf(name)));
    }
};

// One sheet mixes good cells with ones the loader must pass over, so it also shows that a bad row
// or cell does not fail the whole load. Row -3, row 2000000 and column XFE, one past the last
// column XFD, are out of range and leave nothing behind.
TEST_F(XlsxWorksheet, CellsTakeTheirValuesByType)
{
    auto book = LoadSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\" t=\"s\"><v>7</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
        "<c r=\"D1\" t=\"e\"><v>foo</v></c><c r=\"E1\" t=\"e\"><v>#NAME!</v></c>"
        "<c r=\"F1\" t=\"str\"><v>a &amp; b</v></c><c r=\"G1\"><v>1E-13</v></c><c r=\"H1\" t=\"s\"><v>3</v></c>"
        "<c r=\"I1\" t=\"inlineStr\"><is><r><t>in</t></r><r><rPr><b/></rPr><t>line</t></r></is></c>"
        "<c r=\"J1\" t=\"d\"><v>2024-03-01T12:00:00</v></c><c t=\"b\"><v>TRUE</v></c></row>"
        "<row r=\"5\" ht=\"15\"/><row r=\"-3\"><c r=\"A1\"><v>1</v></c></row><row r=\"2000000\"/>"
        "<row r=\"6\"><c r=\"XFE6\"><v>1</v></c><c r=\"B6\" s=\"70000\"><v>2</v></c></row></sheetData>");
    ASSERT_TRUE(book);
    const Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    // A1 has the default style and no value, so no cell is made for it. This also shows that the
    // A1 inside the row numbered -3 did not land here.
    EXPECT_EQ(sheet.FindCell(0, 0), nullptr);
    // B1 asks for shared string 7, which yields no cell, while H1 below finds string 3.
    EXPECT_EQ(sheet.FindCell(0, 1), nullptr);
    EXPECT_EQ(sheet.FindCell(0, 2)->Value(), _st_variant(true));
    // An error text that is not a known one, here foo, becomes the #VALUE! error; #NAME! in the
    // next cell keeps its own code.
    EXPECT_EQ(sheet.FindCell(0, 3)->Value().GetError(), uint32_t{Spreadsheet::ErrorValue});
    EXPECT_EQ(sheet.FindCell(0, 4)->Value().GetError(), uint32_t{Spreadsheet::ErrorName});
    EXPECT_EQ(sheet.FindCell(0, 5)->Value().GetString(), u"a & b");
    EXPECT_EQ(sheet.FindCell(0, 6)->Value().ToDouble(), 1E-13);
    EXPECT_EQ(sheet.FindCell(0, 7)->Value().GetString(), u"three");
    // The runs of an inline string are joined, "in" and "line" giving "inline", and the run
    // formatting is kept beside the value as rich text.
    EXPECT_EQ(sheet.FindCell(0, 8)->Value().GetString(), u"inline");
    EXPECT_TRUE(sheet.FindCell(0, 8)->ExtraIfAny() && sheet.FindCell(0, 8)->ExtraIfAny()->richText);
    // An ISO date becomes a day serial: 1 March 2024 is day 45352, and noon adds half a day.
    EXPECT_DOUBLE_EQ(sheet.FindCell(0, 9)->Value().ToDouble(), 45352.5);
    // A c without r takes the next column; "TRUE" is no "1".
    EXPECT_EQ(sheet.FindCell(0, 10)->Value(), _st_variant(false));
    // GetRows is called on a non-const sheet. Casting const away is well defined here, since
    // FirstSheet handed out a non-const reference.
    auto& rows = const_cast<Spreadsheet::Datasheet&>(sheet).GetRows();
    // Heights are held in thousandths of an inch: 15 points * 1000 / 72 is 208.33, cut to 208. A
    // row that has only a height gets no row of cells, as the next check shows.
    EXPECT_EQ(rows.Height(4), 208);
    EXPECT_EQ(sheet.FindRow(4), nullptr);
    EXPECT_EQ(sheet.FindCell(5, 1)->Value().ToDouble(), 2.0);  // style 70000 skipped, value kept
    EXPECT_EQ(sheet.FindCell(5, 1)->StyleIndex(), Spreadsheet::Cell::NoIndex);
}

TEST_F(XlsxWorksheet, OnlyFormulasTheBookCannotHoldKeepTheFilesValue)
{
    // Each formula has the cached value 7: those over one sheet compile,
    // those over several, or naming a name of another book's sheet, keep
    // the value and are not calculated.
    const struct {
        // The formula as it reads in the cell, without the leading equals sign and before XML
        // escaping.
        const char* formula;
        // True when the load must drop the formula and leave only the cached value.
        bool kept;
    } cases[] = {
        {"SUM(Sheet1:Sheet2!C1)", true},
        {"SUM('Sheet1:Sheet2'!C1:C2)", true},
        {"SUM([1]First:Last!A1)", true},
        {"SUM(C1:Sheet2!C1)", true},
        {"[1]Defines!NR_To_A1&\"\"", true},
        {"'[1]My Sheet'!Rate", true},
        {"Sheet2!C1:C2", false},
        {"SUM(Sheet2!C1:Sheet2!C2)", false},
        {"\"a:b!\"&\"'x:y'!\"", false},
        {"SUM('Sheet2'!C1:C2)", false},
        {"C1:C2", false},
    };
    // Puts case i in column i of row 1, so the first formula is in A1 and the eleventh in K1. The
    // letter arithmetic holds for at most 26 cases.
    std::string cells;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string escaped;
        // Ampersands must be escaped or the part would not be well-formed XML; quotes are escaped
        // too, so the loader has to decode both before it reads the formula.
        for (const char c : std::string_view(cases[i].formula))
            escaped += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        cells += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "1\"><f>" + escaped + "</f><v>7</v></c>";
    }
    auto book = LoadSheet("<sheetData><row r=\"1\">" + cells + "</row></sheetData>");
    ASSERT_TRUE(book);
    const Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].formula);
        const Spreadsheet::Cell* cell = sheet.FindCell(0, static_cast<int32_t>(i));
        ASSERT_NE(cell, nullptr);
        // The colon and exclamation mark alone must not decide: in "a:b!" they sit inside a string
        // literal, so that formula is compiled. SUM(C1:Sheet2!C1) is dropped because its range
        // starts on this sheet and ends on another.
        EXPECT_EQ(!cell->HasFormula(), cases[i].kept);
        // The value is checked only where the formula was dropped; for the compiled ones this test
        // says nothing about the result.
        if (cases[i].kept)
            EXPECT_EQ(cell->Value().ToDouble(), 7.0);
    }
}

// Needs no book or fixture, since the shift works on the formula's text alone.
TEST(XlsxSharedCopies, TextsMoveAsCopiedFormulasDo)
{
    // Moved one row down and one column left, as a copy of a shared formula
    // written two cells away reads.
    const struct {
        const char16_t* formula;
        const char16_t* moved;
    } cases[] = {
        {u"B1+$B$1+B$1+$B1", u"A2+$B$1+A$1+$B2"},
        {u"SUM(C1:D3,C:C,2:3,$C:$C,$2:$2)", u"SUM(B2:C4,B:B,3:4,$C:$C,$2:$2)"},
        {u"Sheet2!B1+'My Sheet'!c5+SUM(Jan:Mar!B1)", u"Sheet2!A2+'My Sheet'!B6+SUM(Jan:Mar!A2)"},
        {u"A1+LOG10(B1)+\"B1\"&Rate+Table1[Col]", u"#REF!+LOG10(A2)+\"B1\"&Rate+Table1[Col]"},
        {u"XFD1048576+A:A", u"#REF!+#REF!:#REF!"},
    };
    // The arguments are rows down, then columns right, so 1, -1 turns B1 into A2. A part fixed by
    // a dollar sign stays: B$1 becomes A$1 and $B1 becomes $B2. A1 has no column to its left and
    // XFD1048576 no row below, so both become #REF!, and A:A loses both ends. Sheet names, the
    // function name LOG10, string literals, defined names and table references are left as
    // written.
    for (const auto& c : cases)
        EXPECT_EQ(Xlsm::Load::ShiftedFormula(c.formula, 1, -1), c.moved) << Utils::ToUtf8(c.formula);
}

TEST_F(XlsxWorksheet, SharedArrayAndPlainFormulas)
{
    // Column A holds 1 to 10 and column B doubles it through one shared formula: only B1 carries
    // the text and range, while B2 to B10 name the group by its si number. Row 1 adds a one-cell
    // shared formula, an array formula with no ref and an array over E1:E3. Row 2 adds a formula
    // inside that array and one of 20000 characters.
    std::string rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c><c r=\"B" + std::to_string(r) + "\">" +
                (r == 1 ? "<f t=\"shared\" ref=\"B1:B10\" si=\"0\">A1*2</f>" : "<f t=\"shared\" si=\"0\"/>") +
                "<v>" + std::to_string(2 * r) + "</v></c>" +
                (r == 1 ? "<c r=\"C1\"><f t=\"shared\" ref=\"C1\" si=\"1\">A1+1</f><v>2</v></c>"
                          "<c r=\"D1\"><f t=\"array\">A1</f><v>1</v></c>"
                          "<c r=\"E1\"><f t=\"array\" ref=\"E1:E3\">A1:A3</f><v>1</v></c>"
                        : "") +
                (r == 2 ? "<c r=\"E2\"><f>A9</f><v>42</v></c><c r=\"F2\"><f>" + std::string(20000, '1') +
                              "</f><v>3</v></c>"
                        : "") +
                "</row>";
    auto book = LoadSheet("<sheetData>" + rows + "</sheetData>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    // Fatal, because the next line reads item 0. The count is 1 although the file declares two
    // shared formulas, as the one covering only C1 is not held as shared.
    ASSERT_EQ(sheet.GetSharedFormulas().Count(), 1u);
    EXPECT_EQ(sheet.GetSharedFormulas().Item(0)->Range(), _st_range({0, 1}, {9, 1}));
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(sheet.FindCell(r, 1)->SharedFormulaIndex(), 0) << r;
    // B10 has no text of its own in the file; its formula is B1's A1*2 moved nine rows down.
    EXPECT_EQ(sheet.FindCell(9, 1)->FormulaText(), u"=A10*2");
    EXPECT_EQ(sheet.FindCell(0, 2)->FormulaText(), u"=A1+1");
    // A shared formula over a single cell is kept as that cell's plain formula.
    EXPECT_EQ(sheet.FindCell(0, 2)->SharedFormulaIndex(), Spreadsheet::Cell::NoIndex);
    // An array formula without a ref has no range to fill, so D1 ends up with no formula and E1:E3
    // is the only array counted below.
    EXPECT_FALSE(sheet.FindCell(0, 3)->HasFormula());
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 1u);
    // The array member refuses its own formula and keeps the cached value.
    EXPECT_EQ(sheet.FindCell(1, 4)->Value().ToDouble(), 42.0);
    EXPECT_NE(ConsoleOf(*book).find(u"Can't change part of the array"), std::u16string::npos);
    // A formula text of 16384 bytes or more is skipped; the value stays.
    EXPECT_FALSE(sheet.FindCell(1, 5)->HasFormula());
    EXPECT_EQ(sheet.FindCell(1, 5)->Value().ToDouble(), 3.0);
}

// The sheetData is left empty, so what the test finds comes from the elements around it, including
// the cells that carry hyperlinks.
TEST_F(XlsxWorksheet, ColumnsViewAndHyperlinks)
{
    auto book = LoadSheet(
        "<sheetViews><sheetView zoomScale=\"75\" showGridLines=\"0\"><pane xSplit=\"2\" ySplit=\"1\" "
        "topLeftCell=\"C2\" state=\"split\"/><selection activeCell=\"D4\" sqref=\"A1:B2 D4\"/></sheetView>"
        "</sheetViews><cols><col min=\"2\" max=\"4\" width=\"8.43\" customWidth=\"1\"/>"
        "<col min=\"6\" max=\"6\" width=\"20\" hidden=\"1\"/></cols><sheetData/>"
        "<mergeCells><mergeCell ref=\"A5:B6\"/></mergeCells><hyperlinks><hyperlink ref=\"A1:B3\" r:id=\"rId1\" "
        "display=\"go\"/><hyperlink ref=\"C1\" location=\"Sheet2!B2\"/><hyperlink ref=\"D1\" r:id=\"rId2\"/>"
        "<hyperlink ref=\"not a ref\" location=\"x\"/></hyperlinks>",
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "hyperlink\" Target=\"#Sheet2!A1\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    // Column A is in no col element, so it has the sheet's standard width.
    EXPECT_EQ(sheet.GetColumns().Width(0), sheet.StandardWidth());
    // The file's min 2 and max 4 count from 1, which makes them columns 1 to 3 here.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(sheet.GetColumns().Width(c), 615) << c;
    EXPECT_TRUE(sheet.GetColumns().IsHidden(5));
    EXPECT_EQ(sheet.MergedRanges().size(), 1u);

    // Fatal, because the first window is needed to reach the sheet's view. The view belongs to a
    // window and sheet together, so it is looked up from the window by the sheet.
    ASSERT_GT(book->GetWindows().Count(), 0u);
    Spreadsheet::View* view = book->GetWindows().Item(0)->View(&sheet);
    auto* data = Spreadsheet::Cast::To<Spreadsheet::DataView>(view);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->FrozenColumns(), 2);
    EXPECT_EQ(data->FrozenRows(), 1);
    // The file gives zoom in percent and the model holds a factor, so 75 becomes 0.75.
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.75);
    EXPECT_FALSE(data->DisplayGridlines());
    auto* layout = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(view->ActivePane().Get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->activeCell, _st_range::FromText("D4"));
    EXPECT_NE(layout->Selection().ranges.size(), 2u);

    const auto& links = sheet.GetHyperlinks();
    // Four hyperlinks are in the file; the one whose ref cannot be read is dropped without failing
    // the load.
    EXPECT_EQ(links.Count(), 3u);
    auto first = links.Item(sheet.FindCell(0, 0));
    ASSERT_TRUE(first);
    // A relationship target that begins with # is a place in the book, not an outside address, and
    // is stored without the #. A location attribute, as on C1, gives its place directly.
    EXPECT_EQ(first->kind, Spreadsheet::HyperlinkData::KindPlace);
    EXPECT_EQ(first->address, u"Sheet2!A1");
    EXPECT_EQ(first->text, u"go");
    // A link over A1:B3 is found through the first cell of its range and makes no cell at B2.
    EXPECT_EQ(sheet.FindCell(1, 1), nullptr);
    EXPECT_EQ(links.Item(sheet.FindCell(0, 2))->address, u"Sheet2!B2");
    EXPECT_EQ(links.Item(sheet.FindCell(0, 3))->kind, Spreadsheet::HyperlinkData::KindAddress);
    EXPECT_EQ(links.Item(sheet.FindCell(0, 3))->address, u"https://example.org/");
}

TEST_F(XlsxWorksheet, PrintSettingsAndHeaders)
{
    auto book = LoadSheet("<sheetData/><pageMargins left=\"0.7\" right=\"0.75\"/>"
                          "<pageSetup orientation=\"sideways\" fitToHeight=\"2\"/>"
                          "<headerFooter><oddHeader>&amp;LPage &amp;P of &amp;N</oddHeader>"
                          "<oddFooter>plain&amp;KFF0000red&amp;K04+050&amp;B</oddFooter></headerFooter>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    const Spreadsheet::Print::PageSettings& settings = sheet.GetPageSettings();
    // Margins are in inches in the file and thousandths of an inch in the model, so 0.7 becomes
    // 700. The margins the file leaves out read as 0.
    EXPECT_EQ(settings.margins.left, 700);
    EXPECT_EQ(settings.margins.right, 750);
    EXPECT_EQ(settings.margins.top, 0);
    EXPECT_EQ(settings.margins.footer, 0);
    // An orientation that is not a known word falls back to 0 and does not fail the load.
    EXPECT_EQ(settings.orientation, 0);
    // Each direction of the fit is held separately: the missing fitToWidth stays None while
    // fitToHeight gives 2.
    EXPECT_EQ(sheet.GetPageSetup().FitToPagesWide(), Spreadsheet::PageSetup::None);
    EXPECT_EQ(sheet.GetPageSetup().FitToPagesTall(), 2);
    const Spreadsheet::SheetHeaders& headers = sheet.GetHeaders();
    EXPECT_FALSE(headers.alignWithMargins);
    ASSERT_TRUE(headers.oddHeader);
    const auto& left = headers.oddHeader->Left();
    // The text after &L splits into four items in order: "Page ", the page number, " of " and the
    // page count. The spaces belong to the texts. The count is fatal because the items are then
    // read by index.
    ASSERT_EQ(left.Count(), 4u);
    EXPECT_EQ(dynamic_cast<Spreadsheet::Print::Header::Text&>(*left.Item(0)).text, u"Page ");
    EXPECT_TRUE(dynamic_cast<Spreadsheet::Print::Header::CurrentPage*>(left.Item(1).Get()));
    EXPECT_EQ(dynamic_cast<Spreadsheet::Print::Header::Text&>(*left.Item(2)).text, u" of ");
    EXPECT_TRUE(dynamic_cast<Spreadsheet::Print::Header::TotalPages*>(left.Item(3).Get()));
    // A footer with no &L, &C or &R before its text belongs to the centre section.
    const auto& centre = headers.oddFooter->Centre();
    // The five items are the text "plain", a colour, the text "red", a second colour and the bold
    // switch. The colour code takes just the six digits FF0000, so "red" after it stays text.
    ASSERT_EQ(centre.Count(), 5u);
    EXPECT_EQ(dynamic_cast<Spreadsheet::Print::Header::Color&>(*centre.Item(1)).color,
              Spreadsheet::Color::FromRgb(Spreadsheet::MakeColorRef(255, 0, 0)));
    // K04+050 is the theme form of the colour code: theme colour 4 with a tint of plus 50 percent,
    // held as 0.5.
    EXPECT_EQ(dynamic_cast<Spreadsheet::Print::Header::Color&>(*centre.Item(3)).color,
              Spreadsheet::Color::FromTheme(4, 0.5));
    // Casting the pointer gives null on a wrong type, so the assertion below can report its
    // message; a reference cast would throw.
    const auto* bold = dynamic_cast<Spreadsheet::Print::Header::Toggle*>(centre.Item(4).Get());
    ASSERT_NE(bold, nullptr) << "&B switches bold, not the letter B";
    EXPECT_EQ(bold->kind, Spreadsheet::Print::Header::Toggle::Bold);
}

TEST_F(XlsxWorksheet, SheetProtection)
{
    auto book = LoadSheet("<sheetData/><sheetProtection password=\"CC3D\" sheet=\"1\" objects=\"1\" "
                          "scenarios=\"0\" algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" "
                          "saltValue=\"c2FsdA==\" spinCount=\"100000\"/>");
    ASSERT_TRUE(book);
    const auto* options = &FirstSheet(*book).GetProtection();
    // The password attribute is a verifier in hexadecimal digits, read as a 16-bit number. It is
    // held next to the newer hash, and one does not replace the other.
    EXPECT_EQ(options->PasswordHash(), 0xCC3D);
    EXPECT_EQ(options->AlgorithmName(), u"SHA-512");
    // The hash and salt are kept as the base64 text of the file, not decoded.
    EXPECT_EQ(options->hashValue, u"aGFzaA==");
    EXPECT_EQ(options->saltValue, u"c2FsdA==");
    EXPECT_EQ(options->spinCount, 100000u);
    // The mask limits the comparison to sixteen flags. Bit 0x10 is not among them, so its state is
    // not tested here. The action bits such as 0x20 must come out clear, since the file names none
    // of those actions as unlocked.
    const uint32_t table = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 |
                           0x4000 | 0x8000 | 0x10000 | 0x20000;
    EXPECT_EQ(options->Flags() & table, 0x4u | 0x2u);
}

// formatCells, insertRows, sort… say an action is locked (and are locked
// when missing); the options hold the actions allowed. A value that is not
// plainly false keeps the lock.
TEST_F(XlsxWorksheet, SheetProtectionActionsAreLockedUnlessTheFileSaysOtherwise)
{
    // Covers the spellings 0 and false, which unlock, against 1, an unreadable word, a blank and a
    // missing attribute, which leave the action locked. The model's flags mean the opposite of the
    // attributes, so formatCells=0 sets its bit.
    auto book = LoadSheet("<sheetData/><sheetProtection sheet=\"1\" formatCells=\"0\" insertRows=\"false\" "
                          "sort=\"1\" deleteRows=\"abc\" formatRows=\" \" autoFilter=\"0\"/>");
    ASSERT_TRUE(book);
    const auto& options = FirstSheet(*book).GetProtection();
    EXPECT_TRUE(options.HasFlag(0x20)) << "formatCells=0: formatting cells allowed";
    EXPECT_TRUE(options.HasFlag(0x200)) << "insertRows=false: inserting rows allowed";
    EXPECT_FALSE(options.HasFlag(0x2000)) << "sort=1: sorting locked";
    EXPECT_FALSE(options.HasFlag(0x1000)) << "deleteRows=abc: deleting rows stays locked";
    EXPECT_FALSE(options.HasFlag(0x80)) << "an empty formatRows: formatting rows stays locked";
    EXPECT_FALSE(options.HasFlag(0x40)) << "formatColumns missing: locked";
    EXPECT_TRUE(options.HasFlag(0x4000)) << "autoFilter=0: filtering allowed";
}

// The save leaves a sheetProtection the sheet still reads as alone, in any
// spelling and with a newer-scheme hash beside it; a changed protection is
// written in its schema place with the part's own prefix and reads back so.
TEST_F(XlsxWorksheet, SheetProtectionIsWrittenOnlyWhereItChanged)
{
    namespace P = Spreadsheet::Protection;
    // Spelled unlike a plain writer would: true and false as words, a lower-case password and a
    // newer hash beside it. If the untouched case were written anew, the search for this exact
    // text would fail.
    const std::string spelled = "<sheetProtection sheet=\"true\" objects=\"true\" password=\"cbeb\" "
                                "algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" "
                                "spinCount=\"100000\" formatCells=\"false\" autoFilter=\"0\"/>";
    // Here the main namespace has a prefix and there is no protection yet, so a new element must
    // take the prefix x and be placed between sheetData and mergeCells.
    const std::string prefixed = "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<x:sheetData/><x:mergeCells count=\"1\"><x:mergeCell ref=\"A1:B2\"/></x:mergeCells>"
                                 "<x:pageMargins left=\"1\" right=\"1\" top=\"1\" bottom=\"1\" header=\"0\" footer=\"0\"/>"
                                 "</x:worksheet>";
    enum Change { None, Protect, Unprotect };
    struct Case {
        const char* name;
        std::string worksheet;  // the whole part, or the children of a plain one
        Change change;
        std::vector<std::string> written;  // in this order in the saved part
        std::vector<std::string> absent;
        bool protectedAgain;
        std::uint16_t verifier;
    };
    // The untouched case looks for the whole original element. The changed cases forbid the newer
    // hash attributes, which would still describe the old password. Removing protection does not
    // remove the element: it stays to carry the locked actions, but without a sheet or password
    // attribute.
    const Case cases[] = {
        {"untouched", "<sheetData/>" + spelled, None, {spelled}, {}, true, 0xCBEB},
        {"unprotected", "<sheetData/>" + spelled, Unprotect, {"<sheetProtection ", " autoFilter=\"1\""},
         {" sheet=", "password", "hashValue", "saltValue", "algorithmName", "spinCount"}, false, 0},
        {"protected anew", "<sheetData/>" + spelled, Protect, {"<sheetProtection ", " password=\"CC1A\""},
         {"hashValue", "saltValue", "algorithmName", "spinCount"}, true, 0xCC1A},
        {"prefixed", prefixed, Protect,
         {"<x:sheetData", "<x:sheetProtection ", " password=\"CC1A\"", "<x:mergeCells"}, {"<sheetProtection"}, true,
         0xCC1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A worksheet that begins with a prefixed root is a whole part, so the package is built
        // with an empty sheet first and that entry is then replaced. The other cases hand over
        // only the children.
        Entries entries = OneSheetBook(c.worksheet.starts_with("<x:") ? "" : c.worksheet);
        for (auto& entry : entries)
            if (entry.first == "xl/worksheets/sheet1.xml" && c.worksheet.starts_with("<x:"))
                entry.second = c.worksheet;
        auto book = LoadEntries(entries);
        ASSERT_TRUE(book);
        Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        if (c.change != None) {
            // Starts from fresh options instead of editing the loaded ones, so no hash, salt or
            // algorithm name is carried over into the new protection.
            auto options = Spreadsheet::MakeShared<P::OptionsDatasheet>();
            options->SetFlag(P::On, c.change == Protect);
            options->SetPasswordHash(c.change == Protect ? Utils::PasswordVerifier("abc") : 0);
            sheet.SetProtection(options);
        }
        // Taken after the change and before the save, to compare with the flags read back. The
        // Contents bit is masked out on both sides and is not compared.
        const std::uint32_t bits = sheet.GetProtection().Flags() & ~P::Contents;
        const std::string name = std::string(c.name) + ".xlsx";
        // SaveEntries returns a temporary map, so the part is copied out of it; a reference to the
        // entry would dangle after this line.
        const std::string part = SaveEntries(*book, name)["xl/worksheets/sheet1.xml"];
        std::size_t at = 0;
        for (const std::string& text : c.written) {
            // Each search starts where the last text was found, so finding them all also proves
            // their order. A text that is missing leaves the position alone, and the later ones
            // are still looked for.
            const std::size_t found = part.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << " in " << part;
            at = found == std::string::npos ? at : found;
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(part.find(text), std::string::npos) << text << " in " << part;
        auto again = LoadFile(PathOf(name));
        ASSERT_TRUE(again);
        const P::Options& read = FirstSheet(*again).GetProtection();
        EXPECT_EQ(read.HasFlag(P::On), c.protectedAgain);
        EXPECT_EQ(read.PasswordHash(), c.verifier);
        EXPECT_EQ(read.Flags() & ~P::Contents, bits);
    }
}

TEST_F(XlsxWorksheet, SizesAndNumbersAreWrittenToReadBackTheSame)
{
    // 208 thousandths of an inch * 72 / 1000 is 14.976 points.
    EXPECT_EQ(Xlsm::Save::RowHeightText(208), "14.976");
    for (int height = 1; height < 20000; ++height) {
        const double points = std::stod(Xlsm::Save::RowHeightText(height));
        // The cast cuts off the fraction, so a height text that reads back even slightly low would
        // lose one unit. That is why each height is tried and none is allowed a tolerance.
        ASSERT_EQ(static_cast<int32_t>(points * 1000.0 / 72.0), height) << height;
    }
    // Uses the display in force before the 120-dpi one is set. Only the pixel count has to survive
    // the trip through the text; the width in finer units is not compared.
    for (int pixels = 2; pixels <= 300; ++pixels) {
        const int width = ::Utils::PixelsToHiEnglishX(pixels);
        const int loaded = ::Utils::ColumnWidthToHiEnglish(std::stod(Xlsm::Save::ColumnWidthText(width)));
        ASSERT_EQ(::Utils::HiEnglishToPixelsX(loaded), pixels) << pixels;
    }
    // On a 120-dpi screen every width a file can give comes back the same.
    static const XlsxSheetDisplay120 display;
    // SetDisplay is given a pointer, which is why the display is a static object. The checks until
    // the reset use EXPECT, since a fatal failure would return early and leave 120 dpi in force
    // for later tests.
    Platform::SetDisplay(&display);
    EXPECT_EQ(::Utils::ColumnWidthToHiEnglish(8.43), 615);
    // Runs through widths up to 255 characters in steps of 37/256. Here the width itself must come
    // back exactly, which is stricter than the pixel check above.
    for (int k = 0; k <= 255 * 256; k += 37) {
        const int width = ::Utils::ColumnWidthToHiEnglish(k / 256.0);
        EXPECT_EQ(::Utils::ColumnWidthToHiEnglish(std::stod(Xlsm::Save::ColumnWidthText(width))), width) << k;
    }
    Platform::SetDisplay(nullptr);
    EXPECT_EQ(Xlsm::Save::NumberText(1E-13), "1e-13");
    EXPECT_EQ(Xlsm::Save::NumberText(0.1), "0.1");
    // Negative zero is written without its sign.
    EXPECT_EQ(Xlsm::Save::NumberText(-0.0), "0");
}

TEST_F(XlsxWorksheet, SaveRewritesColumnsDimensionAndCellData)
{
    // The edits below each touch something the save must write anew, while the merged range and
    // the data validation stand for elements that have to come through with their texts.
    auto book = LoadSheet("<dimension ref=\"A1:C3\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                          "<c r=\"B1\"><f>\"x\"&amp;\"y\"</f><v>0</v></c></row></sheetData>"
                          "<mergeCells count=\"1\"><mergeCell ref=\"A5:B6\"/></mergeCells>"
                          "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A1\"/></dataValidations>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    // Row 3 here is row 4 in the file. Rows 4 and 8 get no cells, only a height and a hidden mark,
    // yet both must be written.
    sheet.GetRows().SetHeight(3, 3, 208);
    sheet.GetRows().SetHidden(7, 7, true);
    sheet.GetCell(2, 2, true)->SetValue(_st_variant(1E-13));
    sheet.GetColumns().SetWidth(4, 4, 2000);
    // B1 was loaded with a cached value of 0. Calculating before the save replaces it with "xy",
    // which is why the cell is expected with type str.
    book->Calculate(true, 0xFFFF);
    auto entries = SaveEntries(*book, "saved.xlsx");
    // A reference into the map that later calls leave alone, so it can be compared with the second
    // save at the end.
    const std::string& part = entries["xl/worksheets/sheet1.xml"];
    EXPECT_NE(part.find("<row r=\"4\" customHeight=\"1\" ht=\"14.976\"/>"), std::string::npos) << part;
    EXPECT_NE(part.find("<row r=\"8\" hidden=\"1\"/>"), std::string::npos) << part;
    // The string table is written anew from the texts in use: "one" was string 1 in the loaded
    // package and becomes string 0.
    EXPECT_NE(part.find("<c r=\"A1\" t=\"s\"><v>0</v></c>"), std::string::npos) << part;
    EXPECT_NE(part.find("<c r=\"B1\" t=\"str\"><f>&quot;x&quot;&amp;&quot;y&quot;</f><v>xy</v></c>"), std::string::npos) << part;
    EXPECT_NE(part.find("<v>1e-13</v>"), std::string::npos) << part;
    // Cells reach C3 and the merged range A5:B6 reaches row 6, so the union is A1:C6. Row 8 is
    // only hidden and does not stretch it.
    EXPECT_NE(part.find("<dimension ref=\"A1:C6\""), std::string::npos) << part;
    // The loaded part had no cols, so the save has to insert the element, and the schema wants it
    // before sheetData. A missing cols would fail here as well, since npos is less than nothing.
    EXPECT_LT(part.find("<cols>"), part.find("<sheetData"));
    // Only column E was changed, so no col entry may start at column 1.
    EXPECT_EQ(part.find("min=\"1\""), std::string::npos) << part;
    EXPECT_NE(part.find("<mergeCell ref=\"A5:B6\"/>"), std::string::npos);
    EXPECT_NE(part.find("<dataValidation type=\"whole\" sqref=\"A1\"/>"), std::string::npos);
    EXPECT_NE(entries["xl/sharedStrings.xml"].find("<t>one</t>"), std::string::npos);
    EXPECT_EQ(entries["xl/worksheets/sheet2.xml"].find("<dimension"), std::string::npos);

    // Load, save, load: the same cells; a second save the same texts.
    auto again = LoadFile(PathOf("saved.xlsx"));
    ASSERT_TRUE(again);
    Spreadsheet::Datasheet& reloaded = FirstSheet(*again);
    EXPECT_EQ(reloaded.FindCell(0, 0)->Value().GetString(), u"one");
    EXPECT_EQ(reloaded.FindCell(0, 1)->FormulaText(), u"=\"x\"&\"y\"");
    EXPECT_EQ(reloaded.FindCell(2, 2)->Value().ToDouble(), 1E-13);
    EXPECT_EQ(reloaded.GetRows().Height(3), 208);
    EXPECT_TRUE(reloaded.GetRows().IsHidden(7));
    EXPECT_EQ(reloaded.GetColumns().Width(4), sheet.GetColumns().Width(4));
    // The whole books agree but for their file names and the serial each
    // book is given (a package keeps none).
    std::vector<std::string> differences = XmlBookTest::BookDifferences(*book, *again);
    std::erase_if(differences, [](const std::string& line) { return line == "name differs" || line == "serial differs"; });
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    auto second = SaveEntries(*again, "second.xlsx");
    // Saving the reloaded book gives the same text again, so the writer's output does not drift
    // from one save to the next.
    EXPECT_EQ(second["xl/worksheets/sheet1.xml"], part);
    EXPECT_EQ(second["xl/sharedStrings.xml"], entries["xl/sharedStrings.xml"]);
}

// Columns inserted before a row's cells move the row's end with them: the
// save writes every cell of the row, none is left past its old end.
TEST_F(XlsxWorksheet, CellsMovedRightByInsertedColumnsAreSaved)
{
    auto book = LoadSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c></row>"
                          "</sheetData>");
    ASSERT_TRUE(book);
    // Puts two columns in front of A, which moves A1 to C1 and C1 to E1. E1 lies beyond the row's
    // old last column C, the cell at risk of being left out.
    FirstSheet(*book).GetColumns().InsertRange(0, 2);
    EXPECT_EQ(Save(*book, PathOf("moved.xlsx")), u"");
    auto saved = LoadFile(PathOf("moved.xlsx"));
    ASSERT_TRUE(saved);
    const Spreadsheet::Datasheet& sheet = FirstSheet(*saved);
    // The pairs hold the new zero-based column and the value that was there before the move.
    for (const auto& [column, value] : {std::pair{2, 1.0}, std::pair{4, 3.0}}) {
        const Spreadsheet::Cell* cell = sheet.FindCell(0, column);
        ASSERT_NE(cell, nullptr) << "column " << column;
        EXPECT_EQ(cell->Value().ToDouble(), value);
    }
}

TEST_F(XlsxWorksheet, EmptySheetWritesDimensionA1)
{
    // A text of the part that looks like the writer's own mark changes nothing.
    auto book = LoadSheet("<dimension ref=\"A1:Z9\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                          "<headerFooter><oddHeader> brindleSheetDataMark=\"1\"</oddHeader></headerFooter>");
    ASSERT_TRUE(book);
    // The only cell loses its value, so the old dimension A1:Z9 no longer describes anything; the
    // save falls back to A1 and closes sheetData as an empty element.
    FirstSheet(*book).FindCell(0, 0)->SetValue(_st_variant());
    auto entries = SaveEntries(*book, "empty.xlsx");
    const std::string& part = entries["xl/worksheets/sheet1.xml"];
    EXPECT_NE(part.find("<dimension ref=\"A1\""), std::string::npos) << part;
    EXPECT_NE(part.find("<sheetData/><headerFooter><oddHeader> brindleSheetDataMark=\"1\"</oddHeader>"), std::string::npos)
        << part;
}

TEST_F(XlsxWorksheet, PartsOfRemovedSheetsKeepTheirTexts)
{
    // The third argument fills the second sheet. Its A1 uses string 2, while its B1 names string
    // 9, which the table does not have.
    auto book = LoadEntries(OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>4</v></c></row></sheetData>", "",
                                         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c>"
                                         "<c r=\"B1\" t=\"s\"><v>9</v></c></row></sheetData>"));
    ASSERT_TRUE(book);
    // Removes the second sheet from the book, but its part is still in the saved package.
    book->GetSheets().Remove(book->GetSheets().Item(uint32_t{1}));
    auto entries = SaveEntries(*book, "removed.xlsx");
    const std::string& left = entries["xl/worksheets/sheet2.xml"];
    // The new string table holds only texts of sheets still in the book, so index 2 would no
    // longer mean "two". The text is therefore written into the cell itself. B1 had no text to
    // bring along and keeps its reference as it was.
    EXPECT_NE(left.find("<c r=\"A1\" t=\"inlineStr\"><is><t>two</t></is></c>"), std::string::npos) << left;
    EXPECT_NE(left.find("<c r=\"B1\" t=\"s\"><v>9</v></c>"), std::string::npos) << left;
    EXPECT_NE(entries["xl/sharedStrings.xml"].find("<t>four</t>"), std::string::npos);
    EXPECT_EQ(entries["xl/sharedStrings.xml"].find("<t>two</t>"), std::string::npos);
}

TEST_F(XlsxWorksheet, SharedFormulasOverArrayMembersLeaveTheArray)
{
    // The array covers A1:A3 and the shared formula A2:A3, so each cell of the shared one is
    // already a member of the array.
    auto book = LoadSheet("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">1+1</f><v>2</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">5</f><v>2</v></c></row>"
                          "</sheetData>");
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 1u);
    // The shared formula is refused as a whole and the reason goes to the book's console; the
    // array keeps its full range, which the saved part confirms.
    EXPECT_EQ(sheet.GetSharedFormulas().Count(), 0u);
    EXPECT_NE(ConsoleOf(*book).find(u"Can't change part of the array"), std::u16string::npos);
    auto entries = SaveEntries(*book, "mixed.xlsx");
    const std::string& part = entries["xl/worksheets/sheet1.xml"];
    EXPECT_NE(part.find("<f t=\"array\" ref=\"A1:A3\">1+1</f>"), std::string::npos) << part;
    EXPECT_TRUE(LoadFile(PathOf("mixed.xlsx")));
}

} // namespace XlsxTest

namespace XlsxTest {

// Formats that set only alignment or the hidden flag are formats all the
// same: a text, a number and a blank cell keep them through load and save.
TEST_F(XlsxWorksheet, AlignmentOnlyFormatsStayOnTheirCells)
{
    // Style 0 is the default, and 1 to 4 each set a single thing: wrapped text, horizontal
    // centring, top alignment and the hidden flag. None changes a font, fill, border or number
    // format, so a check of only those would take them for the default.
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border/></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf fontId=\"0\" fillId=\"0\" borderId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
        "<xf fontId=\"0\" fillId=\"0\" borderId=\"0\" applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<xf fontId=\"0\" fillId=\"0\" borderId=\"0\" applyAlignment=\"1\"><alignment vertical=\"top\"/></xf>"
        "<xf fontId=\"0\" fillId=\"0\" borderId=\"0\" applyProtection=\"1\"><protection hidden=\"1\"/></xf>"
        "</cellXfs></styleSheet>";
    std::string rows = "<sheetData>";
    // The row number is also the style number: row 3 uses style 3 for its text, its number and its
    // blank cell.
    for (int style = 1; style <= 4; ++style) {
        const std::string r = std::to_string(style);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + r + "\" t=\"inlineStr\"><is><t>text</t></is></c>"
                "<c r=\"B" + r + "\" s=\"" + r + "\"><v>" + r + "</v></c><c r=\"C" + r + "\" s=\"" + r + "\"/></row>";
    }
    rows += "</sheetData>";
    Entries entries = OneSheetBook(rows);
    entries.push_back({"xl/styles.xml", styles});
    auto book = LoadEntries(entries);
    ASSERT_TRUE(book);
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 3; ++column) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
            // Column C has a style but no value. A blank cell with the default style is not kept,
            // while one with any of these styles must be.
            ASSERT_NE(cell, nullptr) << row << "," << column;
            EXPECT_EQ(cell->StyleIndex(), row + 1) << row << "," << column;
        }
    const std::string saved = SaveEntries(*book, "aligned.xlsx")["xl/worksheets/sheet1.xml"];
    // Samples the saved cells across the grid: texts in A1 and A4, a number in B2 and the blank
    // C3. The searches stop after the style so that whatever follows in the tag does not matter.
    for (const char* cell : {"<c r=\"A1\" s=\"1\"", "<c r=\"B2\" s=\"2\"", "<c r=\"C3\" s=\"3\"", "<c r=\"A4\" s=\"4\""})
        EXPECT_NE(saved.find(cell), std::string::npos) << cell << "\n" << saved;
}

// An inline string's text is its first t in the cells' namespace (or in
// none, or the strict name of it), whatever the letter case, then its
// runs' texts, entities and escapes decoded: a t another namespace holds
// is no text of the cell, wherever that namespace was declared.
TEST_F(XlsxWorksheet, InlineStringsReadTheirTextByTheNamespaceInScope)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string strict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    // The first case decodes three things at once: the entity to an ampersand, _x000D_ to a
    // carriage return and the character reference to A. The text of a t ends at its first child
    // element, so a<b/>c gives "a". Only a string with runs counts as rich. An unprefixed t under
    // the prefixed root is accepted when no default namespace is declared, but not when the
    // default is another one.
    const struct {
        std::string root;  // the worksheet's start tag
        std::string prefix;
        std::string row;   // the row's start tag
        std::string is;    // the inline string element
        std::u16string text;
        bool rich;
    } cases[] = {
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is><t>a &amp; b_x000D_&#x41;</t></is>", u"a & b\rA", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is><t>a</t><r><t>b</t></r></is>", u"ab", true},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is>\n <T>up</T> </is>", u"up", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is><t/></is>", u"", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is><t>a<b/>c</t></is>", u"a", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is xmlns:y=\"" + main + "\"><y:t>p</y:t></is>", u"p", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is><y:t xmlns:y=\"urn:other\">p</y:t></is>", u"", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\" xmlns=\"urn:other\">", "<is><t>x</t></is>", u"", false},
        {"<worksheet" + kSheetNs + ">", "", "<row r=\"1\">", "<is xmlns=\"urn:other\"><t>x</t></is>", u"", false},
        {"<x:worksheet xmlns:x=\"" + main + "\" xmlns=\"urn:other\">", "x:", "<x:row r=\"1\">", "<is><t>x</t></is>", u"",
         false},
        {"<x:worksheet xmlns:x=\"" + main + "\">", "x:", "<x:row r=\"1\">", "<is><t>none</t></is>", u"none", false},
        {"<worksheet xmlns=\"" + strict + "\">", "", "<row r=\"1\">", "<is><t>strict</t></is>", u"strict", false},
    };
    for (const auto& test : cases) {
        // The prefix goes on sheetData, c and the closing tags, while the root and row start tags
        // come complete from the case, since some of them declare a namespace. The inline string
        // is inserted as written, so its t resolves by whatever is in scope there.
        const std::string p = test.prefix;
        Entries entries = OneSheetBook("<sheetData/>");
        for (auto& entry : entries)
            if (entry.first == "xl/worksheets/sheet1.xml")
                entry.second = test.root + "<" + p + "sheetData>" + test.row + "<" + p + "c r=\"B1\" t=\"inlineStr\">" +
                               test.is + "</" + p + "c></" + p + "row></" + p + "sheetData></" + p + "worksheet>";
        auto book = LoadEntries(entries);
        ASSERT_TRUE(book) << test.row << test.is;
        const auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        const Spreadsheet::Cell* cell = sheet.FindCell(0, 1);
        // The cell must exist even in the cases where no text is accepted.
        ASSERT_NE(cell, nullptr) << test.root << test.row << test.is;
        EXPECT_EQ(cell->Value(), _st_variant(test.text)) << test.root << test.row << test.is;
        EXPECT_EQ(cell->ExtraIfAny() && cell->ExtraIfAny()->richText, test.rich) << test.root << test.row << test.is;
    }
}

// Inline texts repeated down the rows, more of them than a load keeps
// shared at once: each cell still reads its own text, and editing one
// cell's text leaves the others that had the same one alone.
TEST_F(XlsxWorksheet, InlineTextsRepeatedDownTheRowsStayEachCellsOwn)
{
    constexpr int32_t kRows = 12000;
    // 5000 different texts over 12000 rows, so row 0, row 5000 and row 10000 all read "t0".
    const auto text = [](int32_t row) { return "t" + std::to_string(row % 5000); };
    std::string rows = "<sheetData>";
    for (int32_t row = 0; row < kRows; ++row) {
        const std::string r = std::to_string(row + 1);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + text(row) + "</t></is></c></row>";
    }
    rows += "</sheetData>";
    auto book = LoadEntries(OneSheetBook(rows));
    ASSERT_TRUE(book);
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    // Only row 0 may change. Were the text changed in place for all cells sharing it, rows 5000
    // and 10000 would read "edited" too.
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"edited"));
    // The save groups cells by the text they share: each is written back
    // with its own text, the edited one too.
    const std::map<std::string, std::string> saved = SaveEntries(*book, "repeated.xlsx");
    auto reloaded = LoadEntries(Entries(saved.begin(), saved.end()), "reloaded.xlsx");
    ASSERT_TRUE(reloaded);
    // Checks the edited book in memory as well as the reloaded one, so a fault of sharing in the
    // model is told apart from one in saving. The assertions are fatal to stop at the first wrong
    // row instead of reporting thousands.
    for (Spreadsheet::Book* at : {book.Get(), reloaded.Get()})
        for (int32_t row = 0; row < kRows; ++row) {
            const Spreadsheet::Cell* cell = FirstSheet(*at).FindCell(row, 0);
            ASSERT_NE(cell, nullptr) << row;
            const std::string expected = row == 0 ? "edited" : text(row);
            ASSERT_EQ(Utils::ToUtf8(std::u16string(cell->Value().GetString())), expected) << row;
        }
}

// A file's texts stay texts under a number format, however they are
// stored: only what a user types becomes a number.
TEST_F(XlsxWorksheet, TextsUnderNumberFormatsStayTexts)
{
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"1\"><fill><patternFill/></fill></fills><borders count=\"1\"><border/></borders>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
        "</styleSheet>";
    // The four cells share style 1, the whole-number format, and store their contents four ways:
    // shared string, inline string, str value and plain number. The three texts would all parse as
    // numbers, and 00123 would lose its zeros if that happened.
    Entries entries = OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>"
                                   "<c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t>1,234</t></is></c>"
                                   "<c r=\"C1\" s=\"1\" t=\"str\"><v>-2.5</v></c>"
                                   "<c r=\"D1\" s=\"1\"><v>7</v></c></row></sheetData>");
    // Replaces the package's string table, so that string 0 is a text looking like a number.
    for (auto& entry : entries)
        if (entry.first == "xl/sharedStrings.xml")
            entry.second = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" "
                           "uniqueCount=\"1\"><si><t>00123</t></si></sst>";
    entries.push_back({"xl/styles.xml", styles});
    auto book = LoadEntries(entries);
    ASSERT_TRUE(book);
    const auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    const _st_variant expected[] = {_st_variant(u"00123"), _st_variant(u"1,234"), _st_variant(u"-2.5"), _st_variant(7.0)};
    for (int32_t column = 0; column < 4; ++column) {
        const Spreadsheet::Cell* cell = sheet.FindCell(0, column);
        ASSERT_NE(cell, nullptr) << column;
        // Compares the type apart from the value, so a text turned into a number is reported as
        // such. D1 is the counterpart: a real number under the same format stays a number.
        EXPECT_EQ(cell->Value().Type(), expected[column].Type()) << column;
        EXPECT_EQ(cell->Value(), expected[column]) << column;
        EXPECT_EQ(cell->StyleIndex(), 1) << column;
    }
}

// The first cell of a shared formula holds the text the others refer to:
// overwritten with a value (or a formula of its own), the others are saved
// with their own texts and still read back as the same formulas.
TEST_F(XlsxWorksheet, SharedFormulasSurviveTheirFirstCellOverwritten)
{
    // Runs once with B1 overwritten by the value 7 and once with the formula =A3. Both passes save
    // to the same file name, the second replacing the first.
    for (const bool withValue : {true, false}) {
        std::string rows;
        for (int r = 1; r <= 3; ++r)
            rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                    "</v></c><c r=\"B" + std::to_string(r) + "\">" +
                    (r == 1 ? "<f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2+$A$1</f>" : "<f t=\"shared\" si=\"0\"/>") +
                    "</c></row>";
        auto book = LoadSheet("<sheetData>" + rows + "</sheetData>");
        ASSERT_TRUE(book);
        // B1 is the only cell of the group that holds the formula text; B2 and B3 have only the
        // group's number.
        Spreadsheet::Cell* first = FirstSheet(*book).FindCell(0, 1);
        first->SetFormula(u"");
        if (withValue)
            first->SetValue(_st_variant(7.0));
        else
            first->SetFormula(u"=A3");
        const std::string saved = SaveEntries(*book, "overwritten.xlsx")["xl/worksheets/sheet1.xml"];
        // An empty element naming group 0 would refer to a text that is no longer in the file, so
        // no cell may be written that way.
        EXPECT_EQ(saved.find("si=\"0\"/>"), std::string::npos) << saved;
        auto again = LoadFile(PathOf("overwritten.xlsx"));
        ASSERT_TRUE(again);
        Spreadsheet::Datasheet& sheet = FirstSheet(*again);
        EXPECT_EQ(sheet.FindCell(0, 1)->FormulaText(), withValue ? u"" : u"=A3");
        // The relative reference moves with the row and the absolute one stays: A1*2+$A$1 reads
        // A2*2+$A$1 one row down and A3*2+$A$1 two rows down.
        EXPECT_EQ(sheet.FindCell(1, 1)->FormulaText(), u"=A2*2+$A$1");
        EXPECT_EQ(sheet.FindCell(2, 1)->FormulaText(), u"=A3*2+$A$1");
    }
}

} // namespace XlsxTest
