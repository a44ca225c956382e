// The style sheet and the shared strings: what a package's parts give the
// book's tables, what the save writes back, and how damaged parts fail.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/StylesPart.h"

#include "foundation/Assert.h"
#include "foundation/DynamicArray.h"
#include "foundation/Utf.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/CellStyle.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/RichText.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/TableStyle.h"
#include "model/Theme.h"
#include "platform/Zip.h"
#include "workbook/extractors/SharedStrings.h"
#include "workbook/extractors/Styles.h"

namespace XlsxTest {

using Spreadsheet::Color;
using Spreadsheet::MakeColorRef;
using Spreadsheet::Style;

namespace {

// The leading space lets the text follow an element name directly, as in "<styleSheet" or "<sst".
// The constants of this file are built at start-up in the order they are written, so this one has
// to stay above kStylesFixture, whose initializer reads it through StylesSheet.
const std::string kStylesMainXmlns = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// The children go in as raw markup, neither escaped nor checked, which is what lets a test hand
// over a sheet that is not well formed.
std::string StylesSheet(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet" + kStylesMainXmlns + ">" + children +
           "</styleSheet>";
}

// Every collection, with the cases each rule is checked on.
const std::string kStylesDxfsAndTables =
    "<dxfs count=\"1\"><dxf><font><b/></font><numFmt numFmtId=\"165\" formatCode=\"0%\"/>"
    "<fill><patternFill><bgColor rgb=\"FFFFFF00\"/></patternFill></fill></dxf></dxfs>"
    "<tableStyles count=\"1\" defaultTableStyle=\"TableStyleMedium2\"><tableStyle name=\"TS\" pivot=\"0\">"
    "<tableStyleElement type=\"wholeTable\" dxfId=\"0\"/><tableStyleElement type=\"secondRowStripe\" dxfId=\"0\"/>"
    "<tableStyleElement type=\"headerRow\" dxfId=\"0\"/></tableStyle></tableStyles>";

// The tests address these entries by position, so an entry put in the middle shifts the indices
// they expect. New cases belong at the end of a collection, and the counts checked after loading
// and after saving have to grow with them.
const std::string kStylesFixture = StylesSheet(
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><b/><strike/><sz val=\"10.5\"/><color theme=\"1\"/><name val=\"Arial\"/></font>"
    "<font><i val=\"0\"/><u val=\"double\"/></font></fonts>"
    "<fills count=\"7\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill/><fill><patternFill patternType=\"lightGrid\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill><bgColor rgb=\"FF0000FF\"/></patternFill></fill><fill><patternFill/></fill></fills>"
    "<borders count=\"1\"><border><left style=\"dashed\"><color rgb=\"FF112233\"/></left>"
    "<right style=\"medium\"><color indexed=\"10\"/></right><top/><diagonal style=\"thin\"/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\">"
    "<xf numFmtId=\"164\" fontId=\"3\" fillId=\"2\" applyFont=\"0\" applyNumberFormat=\"1\" xfId=\"0\"/>"
    "<xf fontId=\"1\" applyFont=\"1\"><alignment horizontal=\"fill\" vertical=\"justify\" wrapText=\"1\" textRotation=\"90\"/></xf>"
    "<xf applyProtection=\"0\"/>"
    "<xf applyProtection=\"1\"><protection locked=\"0\" hidden=\"1\"/></xf>"
    "<xf applyAlignment=\"0\"><alignment horizontal=\"center\"/></xf>"
    "<xf><alignment horizontal=\"justify\" vertical=\"center\"/></xf></cellXfs>"
    "<cellStyles count=\"2\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/><cellStyle name=\"Mine\" xfId=\"0\" customBuiltin=\"1\"/></cellStyles>" +
    kStylesDxfsAndTables + "<colors><indexedColors><rgbColor rgb=\"FF010203\"/></indexedColors></colors>");

// Parses the text into a part of its own, without a package around it. The caller owns the part;
// in Loaded it is a temporary that lives until the call it is passed to has returned.
std::unique_ptr<Xlsm::Xml::CPart> StylesParse(const std::string& text)
{
    return std::make_unique<Xlsm::Xml::CPart>(XmlLib::Parser::Parse(text));
}

// Packs the entries into a zip in memory and reads that into the caller's tree. No book is built,
// so a single save step can be run against exactly the parts a test names.
void StylesReadTree(const Entries& entries, Xlsm::CRoot& root)
{
    Platform::ZipReader zip = Platform::ZipReader::FromBytes(MakePackage(entries));
    Xlsm::Load::ReadPackage(zip, root);
}

// The path has to name a part that is in the tree: FindItem gives null for an absent one, so
// callers ask for a part they have put there themselves.
std::string StylesPartText(Xlsm::CRoot& root, std::u16string_view path)
{
    // The part's text as the package writer takes it: a part written in
    // pieces has no document left.
    return Xlsm::AsDataFile(Xlsm::Utils::FindItem(root, path))->Text();
}

// The xml text between the start of `from` and the end of `to`.
std::string StylesBetween(const std::string& text, const std::string& from, const std::string& to)
{
    // Both searches start at the beginning of the text, so the first `to` has to lie behind the
    // first `from` for the result to be the span between them.
    const size_t start = text.find(from);
    const size_t end = text.find(to);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    // The length takes in the closing piece. In "a<b>c</b>d" with "<b" and "</b>", start is 1 and
    // end is 5, so 5 + 4 - 1 = 8 characters give "<b>c</b>".
    return text.substr(start, end + to.size() - start);
}

} // namespace

// Loaded and Saved run the style step alone, without a workbook or worksheets around it. Tests
// that need cells, messages or the whole save go through LoadEntries and Save instead.
class XlsxStyles : public CXlsxFixture {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Book> Loaded(const std::string& styles)
    {
        // Just the style tables are filled from the sheet given; the rest of the book is as
        // NewBook made it.
        auto book = NewBook();
        Xlsm::Load::StylesDocument(*book, *StylesParse(styles));
        return book;
    }
    // The style sheet as the save rewrites it from the book.
    std::string Saved(Spreadsheet::Book& book, const std::string& source)
    {
        // The source sheet has to be in the tree first, because the save rewrites an existing
        // part. Tests pass the text the book was loaded from, so that what the book does not hold
        // can be carried over from it.
        Xlsm::CRoot root;
        StylesReadTree({{"xl/styles.xml", source}}, root);
        Xlsm::Save::Styles(root, book);
        return StylesPartText(root, u"xl/styles.xml");
    }
};

// Cell formats name fonts, fills and borders by their position in the file, so a dropped or
// reordered entry would give cells another entry's look.
TEST_F(XlsxStyles, FontsFillsAndBordersLoadInDocumentOrder)
{
    auto book = Loaded(kStylesFixture);
    ASSERT_EQ(book->Fonts().Count(), 2u);
    const Spreadsheet::Font& font = *book->Fonts().Item(0);
    EXPECT_EQ(font.size, 10.5) << "half points are kept";
    EXPECT_EQ(font.Name(), u"Arial");
    EXPECT_EQ(font.clr, Color::FromTheme(1, 0));
    // An element without a val, such as <b/> or <strike/>, switches its property on, while val="0"
    // switches it off, as the second font's <i val="0"/> does. A double underline counts as
    // underlined.
    EXPECT_TRUE(font.b);
    EXPECT_TRUE(font.s);
    EXPECT_FALSE(book->Fonts().Item(1)->i);
    EXPECT_TRUE(book->Fonts().Item(1)->u);

    // The fill without children keeps its place, as pattern none.
    ASSERT_EQ(book->Fills().Count(), 7u);
    EXPECT_EQ(book->Fills().Item(0)->GetPattern(), Spreadsheet::Fill::PatternNone);
    // The gray125 pattern comes in as a solid fill with both colours silver. The three channels
    // are equal, so the plain number reads the same in either byte order; the colours with unequal
    // channels below go through MakeColorRef.
    const Color silver = Color::FromRgb(0xC0C0C0);
    EXPECT_EQ(*book->Fills().Item(1), Spreadsheet::Fill(Spreadsheet::Fill::PatternSolid, silver, silver));
    EXPECT_EQ(book->Fills().Item(2)->GetPattern(), Spreadsheet::Fill::PatternNone);
    // A pattern keeps its kind and its colours: red marks over the
    // automatic (window) colour.
    const Spreadsheet::Fill& grid = *book->Fills().Item(3);
    EXPECT_EQ(grid.GetPattern(), Spreadsheet::Fill::PatternLightGrid);
    EXPECT_EQ(grid.Foreground(), Color::FromRgb(MakeColorRef(255, 0, 0)));
    EXPECT_EQ(grid.Background(), Color());
    // A palette colour stays an index: bgColor 64 is held as Indexed 64 and not turned into RGB,
    // so that it can be written back as it was.
    const Spreadsheet::Fill& solid = *book->Fills().Item(4);
    EXPECT_EQ(solid.Background(), Color(Color::Indexed, 64));
    EXPECT_EQ(solid.Foreground(), Color::FromRgb(MakeColorRef(0, 255, 0)));
    // A pattern without a type is no fill (the empty fill producers write),
    // while in a differential format it is solid, an automatic foreground
    // taking the background.
    EXPECT_EQ(book->Fills().Item(5)->GetPattern(), Spreadsheet::Fill::PatternNone);
    EXPECT_EQ(book->Fills().Item(6)->GetPattern(), Spreadsheet::Fill::PatternNone);
    ASSERT_EQ(book->IncrementalStyles().Count(), 1u);
    const Color yellow = Color::FromRgb(MakeColorRef(255, 255, 0));
    ASSERT_TRUE(book->IncrementalStyles().Item(0)->fill);
    EXPECT_EQ(*book->IncrementalStyles().Item(0)->fill, Spreadsheet::Fill(Spreadsheet::Fill::PatternSolid, yellow, yellow));

    ASSERT_EQ(book->Borders().Count(), 1u);
    const Spreadsheet::Border& border = *book->Borders().Item(0);
    ASSERT_TRUE(border.Left());
    EXPECT_EQ(border.Left()->Style(), Spreadsheet::BorderElement::Dashed);
    EXPECT_EQ(border.Left()->GetColor(), Color::FromRgb(MakeColorRef(0x11, 0x22, 0x33)));
    // As with the fill, index 10 is held as type and number and not looked up in the palette.
    EXPECT_EQ(border.Right()->GetColor().Type, Color::Indexed);
    EXPECT_EQ(border.Right()->GetColor().Val, 10u);
    // An element that is there but names no style, <top/>, gives a side of style None, whereas the
    // bottom the file leaves out gives no side at all. The two must stay distinct, and a caller
    // has to check for a missing side before using it.
    ASSERT_TRUE(border.Top());
    EXPECT_EQ(border.Top()->Style(), Spreadsheet::BorderElement::None);
    EXPECT_FALSE(border.Bottom());
}

TEST_F(XlsxStyles, FormatsStylesAndTheRest)
{
    auto book = Loaded(kStylesFixture);
    ASSERT_EQ(book->Styles().Count(), 6u);
    const Style& first = *book->Styles().Item(0);
    // Format 0 names font 3 under style format 0, which has font 0. The two differ, so the font
    // bit is set although applyFont is 0.
    EXPECT_NE(first.mask & Style::MaskFont, 0u) << "a font other than its style's shows whatever applyFont says";
    // The fixture has two fonts, and the index is still kept as read.
    EXPECT_EQ(first.font, 3);
    EXPECT_EQ(first.numFmt, 164);
    EXPECT_EQ(first.fill, 2) << "an absent apply attribute applies";
    EXPECT_EQ(first.xfId, 0);

    const Style& aligned = *book->Styles().Item(1);
    EXPECT_EQ(aligned.font, 1);
    // The file asks for fill and justify, which the model does not take in these directions. They
    // fall back to General and Bottom, and the console gets a line for each, checked below.
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(aligned.align), Spreadsheet::Alignment::General);
    EXPECT_EQ(Spreadsheet::Alignment::Vertical(aligned.align), Spreadsheet::Alignment::Bottom);
    EXPECT_TRUE(aligned.wrap);
    EXPECT_EQ(aligned.rot, 90);
    // The alignment bit is set even though both directions fell back, because the format did carry
    // an alignment of its own.
    EXPECT_EQ(aligned.mask & (Style::MaskAlign | Style::MaskWrap | Style::MaskRotation),
              Style::MaskAlign | Style::MaskWrap | Style::MaskRotation);
    const std::u16string console = ConsoleOf(*book);
    EXPECT_NE(console.find(u"Unsupported horizontal alignment 'fill'"), std::u16string::npos) << Utils::ToUtf8(console);
    EXPECT_NE(console.find(u"Unsupported vertical alignment 'justify'"), std::u16string::npos);
    // Equal first and last positions mean one occurrence. It is the vertical one of format 1;
    // format 5 has a horizontal justify, and a message about that would make the two positions
    // differ. The check above rules out the case where both searches find nothing.
    EXPECT_EQ(console.find(u"'justify'"), console.rfind(u"'justify'")) << "horizontal justify is supported";

    EXPECT_TRUE(book->Styles().Item(2)->Locked()) << "applyProtection 0 without a protection keeps the cell locked";
    EXPECT_FALSE(book->Styles().Item(3)->Locked());
    EXPECT_TRUE(book->Styles().Item(3)->Hidden());
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(book->Styles().Item(4)->EffectiveAlignment()),
              Spreadsheet::Alignment::Center)
        << "an alignment other than its style's shows whatever applyAlignment says";
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(book->Styles().Item(5)->align), Spreadsheet::Alignment::Justify);
    EXPECT_EQ(Spreadsheet::Alignment::Vertical(book->Styles().Item(5)->align), Spreadsheet::Alignment::Middle);
    // A format without an xfId stays at None, unlike format 0 with its explicit 0. The difference
    // is lost on saving, where None is written as 0, and the read-back comparison allows for that.
    EXPECT_EQ(book->Styles().Item(5)->xfId, Style::None);
    EXPECT_EQ(book->CellStyleFormats().Count(), 1u);

    ASSERT_EQ(book->CellStyles().Count(), 2u);
    EXPECT_EQ(book->CellStyles().Item(0)->name, u"Normal");
    EXPECT_EQ(book->CellStyles().Item(0)->bid, 0);
    EXPECT_TRUE(book->CellStyles().Item(0)->defined);
    EXPECT_TRUE(book->CellStyles().Item(1)->cust);
    // The file gives "Mine" no builtinId, and the missing id becomes UserStyle rather than 0,
    // which would make it a second Normal.
    EXPECT_EQ(book->CellStyles().Item(1)->bid, Spreadsheet::CellStyle::UserStyle);

    ASSERT_EQ(book->IncrementalStyles().Count(), 1u);
    const Spreadsheet::IncrementalStyle& dxf = *book->IncrementalStyles().Item(0);
    ASSERT_TRUE(dxf.font);
    EXPECT_TRUE(dxf.font->b);
    EXPECT_EQ(dxf.numFmt, 165);
    EXPECT_EQ(book->GetNumberFormats().Text(164), u"0.000");
    // Code 165 is declared inside the differential format and not in numFmts. It still has to
    // reach the book's number formats, as the format itself holds just the id.
    EXPECT_EQ(book->GetNumberFormats().Text(165), u"0%");

    const auto& descriptors = book->TableStyleDescriptors();
    ASSERT_EQ(descriptors.Count(), 1u);
    const Spreadsheet::Tables::StyleDescriptor& table = *descriptors.Item(0);
    EXPECT_EQ(table.name, u"TS");
    EXPECT_EQ(table.pivot, 0);
    // The file says pivot="0" and leaves the table attribute out: the missing one counts as 1.
    EXPECT_EQ(table.table, 1);
    // The map leads from the kind of element to its dxfId, which is 0 for both elements kept.
    EXPECT_EQ(table.elements, (std::map<int32_t, uint16_t>{{1, 0}, {2, 0}})) << "secondRowStripe is skipped";

    // One palette entry is too few: the default palette.
    const Spreadsheet::Theme::Theme& theme = *book->GetTheme();
    ASSERT_EQ(theme.indexed.size(), Spreadsheet::Theme::Theme::DefaultPaletteCount);
    EXPECT_EQ(theme.indexed[0].Clr, Spreadsheet::Theme::Theme::DefaultPaletteColor(0));
}

// Writers give their Normal style and plain cells font 0 without a flag:
// an absent flag applies, so those cells show font 0 and not a font of the
// program's own. A format whose flag is 0 shows its cell style's entry.
TEST_F(XlsxStyles, AnAbsentApplyFlagAppliesTheIndexAFlagAtZeroTakesTheStyles)
{
    // Empty cells under formats that look like Normal, as writers put them
    // on blank rows, are no cells: they would stretch the used range.
    Entries entries = OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>1</v></c></row>"
                                   "<row r=\"9\"><c r=\"B9\" s=\"0\"/><c r=\"C9\" s=\"1\"/><c r=\"D9\" s=\"2\"/>"
                                   "<c r=\"E9\" s=\"3\"/></row></sheetData>");
    // Style format 0 sets font 0 without a flag, 1 and 3 have their flag at 0, and 2 applies font
    // 1. The nine cell formats then combine an own font, a flag and one of these styles; their
    // order is that of the cases below.
    entries.push_back({"xl/styles.xml", StylesSheet(
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"14\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "<xf fontId=\"0\" applyFont=\"0\"/><xf fontId=\"1\" applyFont=\"1\"/><xf fontId=\"1\" applyFont=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"9\">"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf fontId=\"0\" applyFont=\"0\" xfId=\"0\"/>"
        "<xf fontId=\"1\" applyFont=\"0\" xfId=\"0\"/>"
        "<xf fontId=\"0\" applyFont=\"0\" xfId=\"1\"/>"
        "<xf fontId=\"1\" applyFont=\"0\" xfId=\"2\"/>"
        "<xf applyFont=\"1\" xfId=\"0\"/>"
        "<xf fontId=\"1\" applyFont=\"true\" xfId=\"0\"/>"
        "<xf applyFont=\"0\" xfId=\"3\"/><xf fontId=\"0\" applyFont=\"0\" xfId=\"3\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>")});
    auto book = LoadEntries(entries);
    ASSERT_TRUE(book);
    // The counts are lower bounds here and further down, so entries the load may put behind the
    // file's own do not disturb the test.
    ASSERT_GE(book->CellStyleFormats().Count(), 4u);
    EXPECT_EQ(book->CellStyleFormats().Item(0)->font, 0) << "the Normal style's font 0 without a flag";
    EXPECT_EQ(book->CellStyleFormats().Item(1)->font, Style::None) << "a style that leaves the font out";
    EXPECT_EQ(book->CellStyleFormats().Item(3)->font, Style::None) << "a style's flag at 0 beside a font";
    // Entry i is what cell format i must give. Format 2 names font 1 with its flag at 0 under
    // style 0, whose font is 0: they differ, so its own font shows. Format 4 has the same font and
    // flag under style 2, which sets font 1 itself, and gives 1 as well.
    const struct {
        uint16_t font;
        const char* what;
    } cases[] = {
        {0, "font 0 without a flag"},
        {0, "flag 0: its style's font 0"},
        {1, "flag 0 beside a font of its own"},
        {Style::None, "flag 0 under a style that sets none"},
        {1, "flag 0: its style's font 1"},
        {Style::None, "a flag without an index"},
        {1, "a flag that is no number applies"},
        {Style::None, "flag 0 under a style whose flag at 0 leaves its font 1 out"},
        {Style::None, "flag 0 beside font 0 under that style"},
    };
    ASSERT_GE(book->Styles().Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Style& format = *book->Styles().Item(static_cast<unsigned>(i));
        EXPECT_EQ(format.font, cases[i].font) << cases[i].what;
        // Index and mask bit have to agree: the bit is set exactly where the format ends up with a
        // font, and font 0 counts as one. Testing the index for zero instead would lose the first
        // two cases.
        EXPECT_EQ((format.mask & Style::MaskFont) != 0, cases[i].font != Style::None) << cases[i].what;
    }
    // A plain cell of such a book shows the Normal font: 11 points.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(0u));
    ASSERT_NE(sheet, nullptr);
    const Spreadsheet::Cell* cell = sheet->FindCell(0, 0);
    ASSERT_NE(cell, nullptr);
    // A1 uses format 0 and so font 0 of the file. Size and name are both checked, to tell that
    // font from one the program would supply.
    Spreadsheet::Font shown;
    SpreadsheetExtractors::BuildFont(cell, shown);
    EXPECT_EQ(shown.size, 11);
    EXPECT_EQ(shown.Name(), u"Calibri");
    // Columns count from 0, so 1 to 4 are B9 to E9 with formats 0 to 3, and row 9 is row 8 below.
    // Format 2 shows the bold 14-point font and its blank cell is kept; the other three look like
    // Normal and are dropped.
    const struct {
        int32_t column;
        bool kept;
    } blanks[] = {{1, false}, {2, false}, {3, true}, {4, false}};
    for (const auto& blank : blanks)
        EXPECT_EQ(sheet->FindCell(8, blank.column) != nullptr, blank.kept) << "column " << blank.column;
}

TEST_F(XlsxStyles, PalettesOfFiftySixColoursAreKept)
{
    std::string colors;
    // Entry 2 has a colour of its own, so a palette shifted by one place fails the check as well
    // as a palette that was not taken.
    for (int i = 0; i < 56; ++i)
        colors += i == 2 ? "<rgbColor rgb=\"FF123456\"/>" : "<rgbColor rgb=\"FF000000\"/>";
    auto book = Loaded(StylesSheet("<colors><indexedColors>" + colors + "</indexedColors></colors>"));
    const auto& palette = book->GetTheme()->indexed;
    ASSERT_GE(palette.size(), 56u);
    EXPECT_EQ(palette[2], Color::FromRgb(MakeColorRef(0x12, 0x34, 0x56)));
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "<rgbColor rgb=\"FF123456\"/>";
    auto short_ = Loaded(StylesSheet("<colors><indexedColors>" + forty + "</indexedColors></colors>"));
    // A palette that is too short is dropped as a whole, not laid over the default one: entry 2
    // was among the forty given, yet it has the default colour.
    EXPECT_EQ(short_->GetTheme()->indexed.size(), 66u);
    EXPECT_EQ(short_->GetTheme()->indexed[2].Clr, Spreadsheet::Theme::Theme::DefaultPaletteColor(2));
}

TEST_F(XlsxStyles, DamagedStyleSheetsFailNamingThePart)
{
    std::string fonts;
    // This is 257 more than the 65,279 fonts the load must keep at least: 65,279 + 257 = 65,536,
    // and the message has to name those 257.
    for (int i = 0; i < 65536; ++i)
        fonts += "<font/>";
    // Entries past a 16-bit index are left out, not the book.
    auto book = LoadEntries(BookEntries(WorkbookXml(""), RelsXml(""), {{"xl/styles.xml", StylesSheet("<fonts>" + fonts + "</fonts>")}}));
    // The messages pile up over the loads of one test, so the first load is expected to leave one
    // and the second load below to bring the total to two.
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->at(0).find(u"left out: what uses them looks plain (257): fonts"), std::u16string::npos)
        << Utils::ToUtf8(messages->at(0));
    EXPECT_GE(book->Fonts().Count(), 65279u);

    // An attribute without a value, as in <color rgb/>, is not well-formed XML, so this sheet
    // fails in the parser and not in the reading of styles.
    LoadEntries(BookEntries(WorkbookXml(""), RelsXml(""),
                            {{"xl/styles.xml", StylesSheet("<fonts><font><color rgb/></font></fonts>")}}));
    ASSERT_EQ(messages->size(), 2u);
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the message begins with the part's name without scanning the rest.
    EXPECT_EQ(messages->at(1).rfind(u"'xl/styles.xml' is not well-formed XML", 0), 0u) << Utils::ToUtf8(messages->at(1));
}

TEST_F(XlsxStyles, ColoursAreWrittenByKind)
{
    // The three channels differ, so a swapped order would show as 0180FF. The alpha is set
    // afterwards: 255 is written as a leading FF pair, and 0 leaves six digits.
    auto rgb = [](uint8_t alpha) {
        Color color = Color::FromRgb(MakeColorRef(0xFF, 0x80, 0x01));
        color.Alpha = alpha;
        return color;
    };
    Color lum = Color::FromTheme(4, 0);
    lum.LumMod = 75000;
    // A tint of 0 is left out and -0.25 is written, a system colour goes out as index 64, and an
    // automatic colour is an element without attributes. A luminance change needs a child element,
    // so that colour's element cannot be an empty one.
    const std::pair<Color, std::string> cases[] = {
        {Color::FromTheme(1, 0), "<color theme=\"1\" />"},
        {Color::FromTheme(4, -0.25), "<color theme=\"4\" tint=\"-0.25\" />"},
        {rgb(255), "<color rgb=\"FFFF8001\" />"},
        {rgb(0), "<color rgb=\"FF8001\" />"},
        {Color(Color::Indexed, 10), "<color indexed=\"10\" />"},
        {Color(), "<color />"},
        {Color(Color::System, 9), "<color indexed=\"64\" />"},
        {lum, "<color theme=\"4\"><lumMod val=\"75000\" /></color>"},
    };
    for (const auto& [color, expected] : cases) {
        // A fresh document for each colour keeps an earlier case's element from satisfying the
        // search of a later one.
        auto document = XmlLib::Parser::Parse("<x></x>");
        Xlsm::Save::Color(color, document->Root(), "color");
        const std::string text = document->Text();
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
}

TEST_F(XlsxStyles, SaveWritesTheTablesBack)
{
    auto book = Loaded(kStylesFixture);
    // A user's silver fill, a format with only wrap, one with no font and
    // an unlocked, hidden one under cell style 0.
    const Color silver = Color::FromRgb(0xC0C0C0);
    // (The model cannot tell it from the loaded gray125 pattern, which
    // find-or-add would return.)
    *book->Fills().Item(book->Fills().Add()) = Spreadsheet::Fill(silver);
    // The fixture's fills take indices 0 to 6, so the silver fill is number 7 and this gradient
    // number 8. Both use Add, which makes a new entry where find-or-add might give back an
    // existing one.
    Spreadsheet::Fill gradient(Spreadsheet::Fill::PatternLinearGradient, Color::FromRgb(0xFFFFFF),
                               Color::FromTheme(4, 0));
    gradient.SetGradientDegree(90);
    *book->Fills().Item(book->Fills().Add()) = gradient;
    // Nothing but the wrap is set, so font, fill and number format stay at None. It equals none of
    // the six loaded formats and becomes format 6, the one that shows how unset indices are
    // written.
    Style wrapOnly;
    wrapOnly.SetWrap(true);
    book->Styles().FindOrAdd(wrapOnly);
    // This third cell style gets a name and nothing more. The save has to leave it out, which the
    // count of 2 further down checks.
    book->CellStyles().Item(book->CellStyles().Add())->name = u"not from the file";

    const std::string saved = Saved(*book, kStylesFixture);
    const auto part = StylesParse(saved);
    using Xlsm::Xml::CElement;
    using Xlsm::Xml::MainNs;
    using Xlsm::Xml::NoNs;
    const CElement sheet = part->Root(MainNs, "styleSheet");

    const std::vector<CElement> fills = sheet.Child(MainNs, "fills").Children();
    ASSERT_EQ(fills.size(), 9u);
    const auto pattern = [&fills](size_t i) { return fills[i].Child(MainNs, "patternFill").AttributeOr(NoNs, "patternType"); };
    EXPECT_EQ(pattern(0), "none");
    // Fills 1 and 7 hold the same value in the book, yet one goes back as gray125 and the other as
    // solid. The value alone therefore cannot decide what is written; an entry that came from the
    // file has to keep its pattern.
    EXPECT_EQ(pattern(1), "gray125");
    EXPECT_EQ(pattern(2), "none");
    EXPECT_EQ(pattern(7), "solid") << "a user's silver fill stays solid";
    EXPECT_EQ(fills[7].Child(MainNs, "patternFill").Child(MainNs, "fgColor").AttributeOr(NoNs, "rgb"), "FFC0C0C0");
    // Patterns and gradients go back as they came.
    EXPECT_EQ(pattern(3), "lightGrid");
    EXPECT_EQ(fills[8].Child(MainNs, "gradientFill").AttributeOr(NoNs, "degree"), "90");

    const CElement font = sheet.Child(MainNs, "fonts").Children().at(0);
    EXPECT_TRUE(font.Child(MainNs, "strike"));
    EXPECT_EQ(font.Child(MainNs, "sz").AttributeOr(NoNs, "val"), "10.5");
    // The whole attribute list is compared, so an added tint or rgb would fail here, which a look
    // at the theme attribute alone would miss.
    EXPECT_EQ(font.Child(MainNs, "color").Attributes(), (std::vector<std::pair<std::string, std::string>>{{"theme", "1"}}));
    EXPECT_TRUE(sheet.Child(MainNs, "fonts").Children().at(1).Child(MainNs, "color").Attributes().empty())
        << "an automatic colour is an empty element";

    const CElement left = sheet.Child(MainNs, "borders").Children().at(0).Child(MainNs, "left");
    EXPECT_EQ(left.AttributeOr(NoNs, "style"), "dashed");
    EXPECT_EQ(left.Child(MainNs, "color").AttributeOr(NoNs, "rgb"), "FF112233");

    const std::vector<CElement> xfs = sheet.Child(MainNs, "cellXfs").Children();
    // Six formats from the file and the one with only the wrap.
    ASSERT_EQ(xfs.size(), 7u);
    EXPECT_EQ(sheet.Child(MainNs, "cellXfs").AttributeOr(NoNs, "count"), "7");
    EXPECT_EQ(xfs[0].AttributeOr(NoNs, "fontId"), "3") << "its own font, shown, is written as applied";
    EXPECT_EQ(xfs[0].AttributeOr(NoNs, "applyFont"), "1");
    EXPECT_EQ(xfs[0].AttributeOr(NoNs, "numFmtId"), "164");
    EXPECT_EQ(xfs[0].AttributeOr(NoNs, "applyNumberFormat"), "1");
    EXPECT_EQ(xfs[3].AttributeOr(NoNs, "applyProtection"), "1");
    EXPECT_EQ(xfs[3].Child(MainNs, "protection").AttributeOr(NoNs, "locked"), "0");
    EXPECT_EQ(xfs[3].Child(MainNs, "protection").AttributeOr(NoNs, "hidden"), "1");
    EXPECT_FALSE(xfs[0].Child(MainNs, "protection"));
    // Just what differs from the default is written: no horizontal or vertical attribute and no
    // rotation.
    EXPECT_EQ(xfs[6].Child(MainNs, "alignment").Attributes(), (std::vector<std::pair<std::string, std::string>>{{"wrapText", "1"}}));
    EXPECT_EQ(xfs[6].AttributeOr(NoNs, "fontId"), "0");
    EXPECT_EQ(xfs[6].AttributeOr(NoNs, "applyFont"), "0") << "an index it does not set, which an absent flag would apply";
    EXPECT_EQ(xfs[5].Child(MainNs, "alignment").AttributeOr(NoNs, "horizontal"), "justify");

    const CElement cellStyles = sheet.Child(MainNs, "cellStyles");
    EXPECT_EQ(cellStyles.Children().size(), 2u);
    EXPECT_EQ(cellStyles.AttributeOr(NoNs, "count"), "2") << "counts what is written";
    EXPECT_EQ(cellStyles.Children().at(1).AttributeOr(NoNs, "customBuiltin"), "1");

    // This span has to come back character for character, including the secondRowStripe element
    // that the load skips. Writing it anew from the book's tables would lose that element.
    EXPECT_EQ(StylesBetween(saved, "<dxfs", "</tableStyles>"), StylesBetween(kStylesFixture, "<dxfs", "</tableStyles>"));
    // StylesBetween gives an empty text when a marker is missing, and two empty texts would pass
    // the comparison above.
    EXPECT_FALSE(StylesBetween(saved, "<dxfs", "</tableStyles>").empty());

    // Read back, the tables are the book's.
    auto again = Loaded(saved);
    // The counts have to match before the loop, which reads both books at the same index.
    ASSERT_EQ(again->Fills().Count(), book->Fills().Count());
    for (unsigned i = 0; i < book->Fills().Count(); ++i)
        EXPECT_EQ(*again->Fills().Item(i), *book->Fills().Item(i)) << "fill " << i;
    for (unsigned i = 0; i < book->Fonts().Count(); ++i)
        EXPECT_EQ(*again->Fonts().Item(i), *book->Fonts().Item(i)) << "font " << i;
    for (unsigned i = 0; i < book->Borders().Count(); ++i)
        EXPECT_EQ(*again->Borders().Item(i), *book->Borders().Item(i)) << "border " << i;
    ASSERT_EQ(again->Styles().Count(), book->Styles().Count());
    for (unsigned i = 0; i < book->Styles().Count(); ++i) {
        const Style& a = *again->Styles().Item(i);
        const Style& b = *book->Styles().Item(i);
        // An index the format does not set is written as 0, the default
        // entry it stands for.
        const auto same = [](uint16_t index) { return index == Style::None ? 0 : index; };
        // The format with only the wrap has font None, is written with fontId 0 and read back as
        // 0; mapping None to 0 on both sides makes the two equal. The raw indices would differ
        // although the cells look alike.
        EXPECT_EQ(same(a.font), same(b.font)) << i;
        EXPECT_EQ(same(a.fill), same(b.fill)) << i;
        EXPECT_EQ(same(a.numFmt), same(b.numFmt)) << i;
        EXPECT_EQ(a.EffectiveAlignment(), b.EffectiveAlignment()) << i;
        EXPECT_EQ(a.wrap, b.wrap) << i;
        EXPECT_EQ(a.protection, b.protection) << i;
        EXPECT_EQ(a.xfId == Style::None ? 0 : a.xfId, b.xfId == Style::None ? 0 : b.xfId) << i;
    }
}

TEST_F(XlsxStyles, MissingCollectionsAreCreatedInSchemaOrder)
{
    const std::string source = StylesSheet("<fonts count=\"1\"><font/></fonts><cellXfs count=\"1\"><xf/></cellXfs>");
    auto book = Loaded(source);
    // The id comes from the book, and the format below uses it, so the number format is one the
    // save has to write although the source has no numFmts to put it in.
    const uint16_t id = book->GetNumberFormats().Add(u"0.0000");
    Style format;
    format.SetNumberFormat(id);
    book->Styles().FindOrAdd(format);
    const std::string saved = Saved(*book, source);
    const size_t numFmts = saved.find("<numFmts");
    ASSERT_NE(numFmts, std::string::npos) << saved;
    // The schema fixes the order of a style sheet's children, with numFmts ahead of fonts, so a
    // new collection cannot just be appended at the end.
    EXPECT_LT(numFmts, saved.find("<fonts"));
    auto again = Loaded(saved);
    // The code has to come back under the same id, since formats refer to it by number.
    EXPECT_EQ(again->GetNumberFormats().Text(id), u"0.0000");

    // A package without a style sheet (the format allows it) saves as it is.
    Xlsm::CRoot root;
    StylesReadTree({{"xl/workbook.xml", WorkbookXml("")}}, root);
    // The step neither throws nor adds a part, even though the book has styles to write.
    EXPECT_NO_THROW(Xlsm::Save::Styles(root, *book));
    EXPECT_EQ(Xlsm::Utils::FindItem(root, u"xl/styles.xml"), nullptr);
}

// ---- Shared strings.

class XlsxSharedStrings : public CXlsxFixture {};

// Cells refer to a shared string by its position, so an entry skipped while reading would give the
// cells behind it the wrong text.
TEST_F(XlsxSharedStrings, EveryChildTakesAnIndex)
{
    auto book = NewBook();
    CXlsmStgLoader loader(*book);
    // The children are 0 "x", 1 empty, 2 " lead", 3 "a", 4 the unknown element and 5 the rich
    // text. The unknown element gets an empty text, which keeps the rich one at index 5.
    Xlsm::Load::SharedStrings(loader,
                              "<sst" + kStylesMainXmlns + " count=\"6\" uniqueCount=\"6\"><si><t>x</t></si><si><t/></si>"
                              "<si><t xml:space=\"preserve\"> lead</t></si><si><t>a</t></si><extra/>"
                              "<si><r><t>ab</t></r><r><rPr><b/><sz val=\"11\"/></rPr><t>cd</t></r><rPh><t>ignored</t></rPh>"
                              "<phoneticPr fontId=\"1\"/></si></sst>");
    ASSERT_EQ(loader.strings.size(), 6u);
    // The two lists run in parallel: a plain entry has its text in one and null in the other, so a
    // reader has to test the rich one before using it.
    ASSERT_EQ(loader.richStrings.size(), 6u);
    EXPECT_EQ(loader.strings[2].GetString(), u" lead");
    EXPECT_EQ(loader.strings[3].GetString(), u"a");
    EXPECT_FALSE(loader.richStrings[3]);
    EXPECT_EQ(loader.strings[4].GetString(), u"");
    // The plain text joins the two runs, "ab" and "cd"; the phonetic text in rPh is left out.
    EXPECT_EQ(loader.strings[5].GetString(), u"abcd");
    ASSERT_TRUE(loader.richStrings[5]);
    const Spreadsheet::RichText::Block& block = *loader.richStrings[5]->Item(0);
    ASSERT_EQ(block.Count(), 2u);
    EXPECT_EQ(block.Item(0)->StoredText(), u"ab");
    EXPECT_EQ(block.Item(1)->StoredText(), u"cd");
    EXPECT_TRUE(block.Item(1)->GetStyle().fontBold);
    EXPECT_EQ(block.Item(1)->GetStyle().fontSize, 11);
}

TEST_F(XlsxSharedStrings, SaveWritesTheCollectedTexts)
{
    auto book = LoadEntries(BookEntries(WorkbookXml("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"),
                                        RelsXml(WorksheetRel(1, "rId1"))));
    auto& sheet = *static_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u" leading"));
    sheet.GetCell(1, 0, true)->SetValue(_st_variant(u"plain"));
    sheet.GetCell(2, 0, true)->SetValue(_st_variant(u"plain"));
    SpreadsheetExtractors::CSharedStrings strings;
    // The texts are gathered from the book's cells as they are now, so this has to come after the
    // last SetValue.
    strings.Collect(book.Get());

    Xlsm::CRoot root;
    StylesReadTree({{"xl/sharedStrings.xml", "<sst" + kStylesMainXmlns +
                                                 " count=\"1\" uniqueCount=\"1\"><si><r><t>rich</t></r></si></sst>"}},
                   root);
    Xlsm::Save::SharedStringTable(root, strings);
    const std::string saved = StylesPartText(root, u"xl/sharedStrings.xml");
    // Three cells show two different texts, so count is 3 and uniqueCount 2. The search cannot hit
    // uniqueCount by mistake, because its C is a capital.
    EXPECT_NE(saved.find("count=\"3\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("uniqueCount=\"2\""), std::string::npos);
    // Row order and table order agree here, but that is no rule: in LaidOutTableTakesTheNewEntries
    // the text of the second row is written first.
    EXPECT_NE(saved.find("<si><t xml:space=\"preserve\"> leading</t></si><si><t>plain</t></si>"), std::string::npos)
        << saved;
    // The old rich entry is gone, so the save replaces the table's entries and does not add to
    // them.
    EXPECT_EQ(saved.find("<r>"), std::string::npos);

    Xlsm::CRoot bare;
    StylesReadTree({{"xl/workbook.xml", WorkbookXml("")}}, bare);
    // Without a table part the collected texts have nowhere to go, and cells naming them by index
    // would point at nothing, so the save has to fail here.
    EXPECT_THROW(Xlsm::Save::SharedStringTable(bare, strings), Spreadsheet::Exception);
    SpreadsheetExtractors::CSharedStrings none;
    none.Collect(NewBook().Get());
    // With no texts collected the missing part is no error, and the same tree that threw above is
    // accepted.
    EXPECT_NO_THROW(Xlsm::Save::SharedStringTable(bare, none));
}

// Some writers list style formats but no cell styles: their first format
// is Normal, and the save names it so rather than a format of our own.
TEST_F(XlsxStyles, FirstStyleFormatIsNormalWhereNoCellStyleIsListed)
{
    Entries entries = OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    entries.push_back({"xl/styles.xml", StylesSheet("<fonts count=\"1\"><font><sz val=\"12\"/><name val=\"Arial\"/></font></fonts>"
                                                    "<cellStyleXfs count=\"1\"><xf fontId=\"0\"/></cellStyleXfs>"
                                                    "<cellXfs count=\"1\"><xf fontId=\"0\" xfId=\"0\"/></cellXfs>")});
    auto book = LoadEntries(entries);
    ASSERT_TRUE(book);
    ASSERT_GE(book->CellStyles().Count(), 1u);
    // Cell style 0 has to be made up by the load, with built-in id 0 for Normal and pointing at
    // the file's first style format.
    const Spreadsheet::CellStyle& normal = *book->CellStyles().Item(0u);
    EXPECT_EQ(normal.bid, 0);
    EXPECT_EQ(normal.xf, 0);
    ASSERT_EQ(Save(*book, PathOf("normal.xlsx")), u"");
    const std::string saved = ReadPackageEntries(ReadFile(PathOf("normal.xlsx")))["xl/styles.xml"];
    // The piece searched for stops before the tag closes, so further attributes may follow the id.
    EXPECT_NE(saved.find("<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\""), std::string::npos) << saved;
}

} // namespace XlsxTest
