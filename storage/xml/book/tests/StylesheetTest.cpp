/*
 * Checks how a book's format tables, theme, and column and row sizes are written as XML and read
 * back. There are two ways in: ReadInto parses a fragment through the storage alone, so the tables
 * hold just what the text gave, while LoadText takes a whole document through the load, which also
 * adds built-in styles. Save turns a book into text and Element cuts one element out of it, so
 * expectations can compare exact markup. Expected indexes depend on what a table held before,
 * which is why tests empty the tables or read a Stylesheet, which starts its tables afresh, before
 * counting entries.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/TableStyle.h"
#include "model/Theme.h"

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;

// The helpers are static and keep no state, so a test can hold several books at once and compare
// them. Those that take a book change it in place or read from it; the text helpers return a new
// string and leave DemoBook as it was.
class XmlBookStyles : public CXmlBookFixture {
protected:
    static std::string Save(Book& book)
    {
        // The bytes are copied into a string unchanged, so two saves can be compared byte for
        // byte.
        const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(book, false);
        return std::string(bytes.begin(), bytes.end());
    }
    // The first element of that name, start tag to end tag.
    static std::string Element(const std::string& text, const std::string& name)
    {
        // This is a prefix match: "Font" would stop at "<Fonts" and "Style" at "<Stylesheet".
        // Callers have to pass a name that no earlier element in the text begins with.
        const size_t begin = text.find("<" + name);
        if (begin == std::string::npos)
            return "<none>";
        // The first '>' is taken as the end of the start tag, so a '>' inside an attribute value
        // would cut it short. A '/' just before it marks an element without children, which has no
        // end tag to look for.
        const size_t close = text.find('>', begin);
        if (text[close - 1] == '/')
            return text.substr(begin, close + 1 - begin);
        // The first end tag of that name closes the result, so an element that holds another of
        // the same name would come back cut off.
        const size_t end = text.find("</" + name + ">", begin);
        // The 3 stands for the "</" and ">" around the name in the end tag.
        return text.substr(begin, end + name.size() + 3 - begin);
    }
    // A bare document around a Stylesheet or Theme element, read into a
    // book through the storage alone, before the load adds anything.
    static void ReadInto(Book& book, const std::string& children)
    {
        // The text has no line breaks and no Contents element, so what a test sees in the book
        // comes from the children it passed or was there before.
        const std::string text = "<?xml version=\"1.0\"?><Book docID=\"s\">" + children + "</Book>";
        // Trouble comes out of this call as a Serialization::CException, not as a message to the
        // application, so a test can catch it directly.
        XmlStorage::CStorage::Read(std::vector<uint8_t>(text.begin(), text.end()), book, false, u"the book");
    }
    static std::string WithStylesheet(std::string text, const std::string& stylesheet)
    {
        // "</Contents>" is 11 characters long, so the stylesheet lands straight after it. The text
        // has to contain that end tag.
        text.insert(text.find("</Contents>") + 11, stylesheet);
        return text;
    }
    // Clears the tables a new or loaded book already has, so that entries added next start at
    // index 0. Table style descriptors and the theme are left alone.
    static void EmptyTables(Book& book)
    {
        book.Borders().Clear();
        book.Fills().Clear();
        book.Fonts().Clear();
        book.Styles().Clear();
        book.CellStyleFormats().Clear();
        book.CellStyles().Clear();
        book.IncrementalStyles().Clear();
        book.GetNumberFormats().Clear();
    }
    static Spreadsheet::Datasheet& SheetOf(Book& book)
    {
        // The cast result is used without a check, so the sheet at index 1 has to be a Datasheet.
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(uint16_t{1}));
    }
    // The demo book with children spliced into Sheet1's element.
    static std::string WithSheet1(const std::string& attributes, const std::string& children)
    {
        std::string text = DemoBook;
        // The mark includes the " />" that closes the element, since that has to go: the element
        // is reopened with ">" to take children and then gets its own end tag. Attributes are
        // joined on directly, so a non-empty string must start with a space.
        const std::string tag = "visibility=\"521061C061D563\" />";
        text.replace(text.find(tag), tag.size(), "visibility=\"521061C061D563\"" + attributes + ">" + children + "</Datasheet>");
        return text;
    }
};

TEST_F(XmlBookStyles, NewRecordsAndEmptyTablesTakeTheirShortestForms)
{
    auto book = NewBook();
    EmptyTables(*book);
    // Six lists are written even when empty. Number formats, incremental formats and table
    // descriptors leave no element at all, as the loop over absent names checks again below.
    EXPECT_EQ(Element(Save(*book), "Stylesheet"),
              "<Stylesheet><Borders /><Fills /><Fonts /><XFs /><CellXFs /><CellStyles /></Stylesheet>");

    book->Styles().Add();
    // Add returns the index of the new entry, which Item then turns into the entry. The other
    // edges stay null, and a null edge is not written.
    book->Borders().Item(book->Borders().Add())->SetBottom(Spreadsheet::MakeShared<Spreadsheet::BorderElement>());
    book->Fills().Add();
    // The first fill keeps its initial pattern, 1, and this one is set to 0. Both values are
    // written out, so neither counts as a default to leave off.
    book->Fills().Item(book->Fills().Add())->SetPattern(0);
    const std::string text = Save(*book);
    EXPECT_EQ(Element(text, "XFs"), "<XFs><xf locked=\"1\" /></XFs>");
    EXPECT_EQ(Element(text, "Borders"), "<Borders><Border><Bottom><clr Clr=\"15790320\" /></Bottom></Border></Borders>");
    EXPECT_EQ(Element(text, "Fills"), "<Fills><Fill s=\"1\"><bg Type=\"2\" Clr=\"16777215\" /><fg Type=\"2\" Clr=\"16777215\" />"
                                      "</Fill><Fill s=\"0\"><bg Type=\"2\" Clr=\"16777215\" /><fg Type=\"2\" Clr=\"16777215\" />"
                                      "</Fill></Fills>");
    // The names are searched without a closing '>', so both an empty element and one with children
    // would be found.
    for (const char* absent : {"<NumFmts", "<DXFs", "<TableSDs"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    // A gradient keeps its degree, written only when it has one.
    Spreadsheet::Fill gradient(Spreadsheet::Fill::PatternLinearGradient, Spreadsheet::Color::FromRgb(0),
                               Spreadsheet::Color::FromRgb(0xFF));
    gradient.SetGradientDegree(90);
    *book->Fills().Item(book->Fills().Add()) = gradient;
    const std::string withGradient = Save(*book);
    EXPECT_NE(withGradient.find("<Fill s=\"19\" d=\"90\">"), std::string::npos) << Element(withGradient, "Fills");
    auto again = NewBook();
    ReadInto(*again, Element(withGradient, "Stylesheet"));
    // The two fills added earlier come first, so the gradient is entry 2. The count also shows
    // that the fills the new book started with were replaced.
    ASSERT_EQ(again->Fills().Count(), 3u);
    EXPECT_EQ(*again->Fills().Item(2), gradient);
}

TEST_F(XmlBookStyles, CellFormatAttributesRebuildTheSetMask)
{
    using Spreadsheet::Style;
    auto book = NewBook();
    // The first entry has few attributes, to show what stays unset. The second gives values that
    // need narrowing: a number format beyond 16 bits and an indent with a bit that is not kept.
    ReadInto(*book, "<Stylesheet><XFs><xf align=\"576\" rot=\"0\" /><xf border=\"2\" numFmt=\"70000\" rot=\"45\" "
                    "wrap=\"1\" indent=\"51\" hidden=\"1\" locked=\"0\" /></XFs></Stylesheet>");
    ASSERT_EQ(book->Styles().Count(), 2u);
    const Style& plain = *book->Styles().Item(0);
    EXPECT_EQ(plain.mask, Style::MaskAlign) << "rot 0 is no change of rotation";
    // The format is locked although the mask has no bit for it: without the attribute, the initial
    // protection stands and is not counted as set.
    EXPECT_TRUE(plain.Locked());
    const Style& set = *book->Styles().Item(1);
    // An indent was read too, yet it adds no bit to the mask.
    EXPECT_EQ(set.mask, Style::MaskLocked | Style::MaskBorder | Style::MaskNumFmt | Style::MaskRotation |
                            Style::MaskWrap | Style::MaskHidden);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(set.numFmt, 4464) << "16-bit values wrap";
    EXPECT_EQ(set.protection, Style::ProtectHidden);
    // 51 is 32 + 16 + 3. The 3 is the level and the 16 is the shrink flag; the 32 is dropped, so
    // the byte is written back as 19.
    EXPECT_EQ(set.IndentLevel(), 3u) << "the level and shrink bits of the byte are kept";
    EXPECT_TRUE(set.ShrinksToFit());
    const std::string text = Save(*book);
    // The first entry comes back as a bare xf: neither the align value 576 nor the initial lock is
    // written. The second writes locked="0" because the file set it.
    EXPECT_EQ(Element(text, "XFs"), "<XFs><xf /><xf border=\"2\" numFmt=\"4464\" rot=\"45\" wrap=\"1\" "
                                    "indent=\"19\" hidden=\"1\" locked=\"0\" /></XFs>");
}

TEST_F(XmlBookStyles, RepeatedTablesAndEntriesFollowTheirOwnRules)
{
    auto book = NewBook();
    // Fill entries are matched without regard to case, so "fill" and "FILL" count, while "Pattern"
    // is skipped and takes no index. That gives three fills from four children.
    ReadInto(*book, "<Stylesheet><Borders><Border /><Border /></Borders><XFs><xf /></XFs>"
                    "<Borders><Border><Top s=\"3\" /><Top s=\"4\" /><Diagonal s=\"1\" /></Border></Borders>"
                    "<XFs><xf font=\"1\" /></XFs>"
                    "<Fills><fill s=\"0\" /><FILL /><Fill><bg /><fg Type=\"2\" /></Fill><Pattern /></Fills>"
                    "<NumFmts><Format id=\"170\" text=\"0.0\" /><Format id=\"170\" text=\"0.00\" />"
                    "<Format text=\"@\" /></NumFmts></Stylesheet>");
    ASSERT_EQ(book->Borders().Count(), 1u) << "a second Borders starts its table afresh";
    const Spreadsheet::Border& border = *book->Borders().Item(0);
    ASSERT_TRUE(border.Top());
    EXPECT_EQ(border.Top()->Style(), 4) << "a repeated edge replaces the earlier one";
    EXPECT_FALSE(border.Bottom());
    EXPECT_EQ(book->Styles().Count(), 2u) << "a second XFs appends";
    EXPECT_EQ(book->Styles().Item(1)->font, 1);
    ASSERT_EQ(book->Fills().Count(), 3u);
    EXPECT_EQ(book->Fills().Item(0)->GetPattern(), 0);
    // No s attribute leaves the pattern at 1, the value a new fill has.
    EXPECT_EQ(book->Fills().Item(1)->GetPattern(), 1);
    EXPECT_EQ(book->Fills().Item(1)->Foreground(), Spreadsheet::Color()) << "the writer leaves automatic colours out";
    const Spreadsheet::Fill& third = *book->Fills().Item(2);
    EXPECT_EQ(third.Background(), Spreadsheet::Color()) << "a colour element replaces the whole colour";
    // Type 2 without a Clr value reads as RGB 0, unlike the bare bg element, which gives a default
    // Color.
    EXPECT_EQ(third.Foreground(), Spreadsheet::Color::FromRgb(0));
    const Spreadsheet::NumberFormats& formats = book->GetNumberFormats();
    // For number formats the first entry with an id wins, the reverse of the repeated border edge
    // above. The second text for 170 is dropped, so two formats remain.
    EXPECT_EQ(formats.Text(170), u"0.0");
    // An entry without an id is kept under 0xFFFF.
    EXPECT_EQ(formats.Text(0xFFFF), u"@");
    EXPECT_EQ(formats.Count(), 2u);
}

TEST_F(XmlBookStyles, CellStylesPartialFormatsAndDescriptorsRoundTrip)
{
    auto book = NewBook();
    // The fragment mixes usable entries with ones to be passed over: unknown elements, a negative
    // item type and an item without an xf.
    ReadInto(*book,
             "<Stylesheet><CellXFs><xf font=\"0\" /></CellXFs>"
             "<CellStyles><Style name=\"Heading\" xf=\"0\" bid=\"16\" cust=\"1\" /><Style name=\"Mine\" xf=\"0\" /></CellStyles>"
             "<DXFs><DXF><FONT b=\"1\"><clr Type=\"3\" Val=\"4\" Tint=\"-0.25\" /></FONT><fill s=\"1\" /><Other />"
             "</DXF></DXFs>"
             "<TableSDs><TSD id=\"-1\" name=\"\" pivot=\"0\" table=\"1\"><Items><Item type=\"1\" xf=\"0\" />"
             "<Item type=\"-1\" xf=\"0\" /><Item type=\"2\" /><Item type=\"1\" xf=\"3\" /><Other /></Items></TSD>"
             "<Table /></TableSDs></Stylesheet>");
    ASSERT_EQ(book->CellStyles().Count(), 2u);
    EXPECT_TRUE(book->CellStyles().Item(0)->defined);
    EXPECT_EQ(book->CellStyles().Item(0)->bid, 16);
    // A missing bid reads as -1, and the save below leaves the attribute out again.
    EXPECT_EQ(book->CellStyles().Item(1)->bid, -1);
    const Spreadsheet::IncrementalStyle& dxf = *book->IncrementalStyles().Item(0);
    ASSERT_TRUE(dxf.font && dxf.fill);
    // A part the DXF does not mention stays null, so a partial format can tell "not set" from "set
    // to the default".
    EXPECT_FALSE(dxf.border);
    EXPECT_TRUE(dxf.font->b);
    EXPECT_EQ(dxf.font->clr, Spreadsheet::Color::FromTheme(4, -0.25));
    ASSERT_EQ(book->TableStyleDescriptors().Count(), 1u);
    const auto& descriptor = *book->TableStyleDescriptors().Item(0);
    // Type -1 and the item without xf are dropped, and the second item of type 1 replaces the
    // first, so {1, 0} becomes {1, 3}.
    EXPECT_EQ(descriptor.elements, (std::map<std::int32_t, std::uint16_t>{{1, 3}}));

    // A style the book did not get from a file is not written.
    book->CellStyles().Item(book->CellStyles().Add())->name = u"Undefined";
    const std::string text = Save(*book);
    // The cust attribute is written even when it is 0, though the file had left it out for "Mine".
    EXPECT_EQ(Element(text, "CellStyles"), "<CellStyles><Style name=\"Heading\" xf=\"0\" bid=\"16\" cust=\"1\" />"
                                           "<Style name=\"Mine\" xf=\"0\" cust=\"0\" /></CellStyles>");
    // The writer uses its own order and spelling: Fill comes before Font here, although the file
    // had FONT first, and the unknown child is gone.
    EXPECT_EQ(Element(text, "DXFs"), "<DXFs><DXF><Fill s=\"1\" /><Font b=\"1\"><clr Type=\"3\" Val=\"4\" "
                                     "Tint=\"-0.25\" /></Font></DXF></DXFs>");
    EXPECT_EQ(Element(text, "TableSDs"), "<TableSDs><TSD id=\"-1\" name=\"\" pivot=\"0\" table=\"1\"><Items>"
                                         "<Item type=\"1\" xf=\"3\" /></Items></TSD></TableSDs>");
}

TEST_F(XmlBookStyles, StylesheetLeavesOnlyItsContentAndLoadAddsBuiltInStylesAgain)
{
    auto book = LoadText(DemoBook);
    ASSERT_GT(book->CellStyles().Count(), 0u) << "a loaded book has its built-in styles";
    // A descriptor and a number format are added so that the read below has something of each kind
    // to keep or to clear.
    book->TableStyleDescriptors().Insert(Spreadsheet::MakeShared<Spreadsheet::Tables::StyleDescriptor>());
    book->GetNumberFormats().Insert(200, u"0%");
    // Only Fonts is named, yet the other stylesheet tables are emptied too: the Stylesheet element
    // clears them, whether or not their lists appear.
    ReadInto(*book, "<Stylesheet><Fonts><Font name=\"Serif\" height=\"12\" /></Fonts></Stylesheet>");
    EXPECT_EQ(book->Fonts().Count(), 1u);
    for (unsigned count : {book->Borders().Count(), book->Fills().Count(), book->Styles().Count(),
                           book->CellStyleFormats().Count(), book->CellStyles().Count(),
                           book->IncrementalStyles().Count()})
        EXPECT_EQ(count, 0u);
    EXPECT_EQ(book->GetNumberFormats().Count(), 0u);
    EXPECT_EQ(book->TableStyleDescriptors().Count(), 1u) << "descriptors are not the stylesheet's to empty";

    // This time the whole load runs. The empty Stylesheet clears the tables, and the load then
    // adds the built-in styles, as many as for a document without a Stylesheet.
    auto loaded = LoadText(WithStylesheet(DemoBook, "<Stylesheet />"));
    EXPECT_GT(loaded->CellStyles().Count(), 0u);
    EXPECT_EQ(loaded->CellStyles().Count(), LoadText(DemoBook)->CellStyles().Count());
}

TEST_F(XmlBookStyles, FontSizesKeepTheirFractionsAndWholePointFilesReadAsBefore)
{
    // What each Font element gives: files written before sizes had
    // fractions hold whole points in "height"; an exact "size" beside it
    // wins in either order; a size that is no number leaves the height.
    const std::pair<const char*, double> read[] = {
        {"height=\"12\"", 12},
        {"height=\"11\" size=\"10.5\"", 10.5},
        {"size=\"8.5\" height=\"9\"", 8.5},
        {"height=\"11\" size=\"x\"", 11},
        {"height=\"11\" size=\"0\"", 11},
    };
    for (const auto& [attributes, size] : read) {
        auto book = NewBook();
        ReadInto(*book, std::string("<Stylesheet><Fonts><Font name=\"Serif\" ") + attributes +
                            " /></Fonts></Stylesheet>");
        // The loop needs exactly one font, since Item(0) is read next; a font left over from the
        // new book would be checked in its place.
        ASSERT_EQ(book->Fonts().Count(), 1u) << attributes;
        EXPECT_EQ(book->Fonts().Item(0)->size, size) << attributes;
    }

    // A whole size is written as it always was; a fractional one adds the
    // exact size to the nearest whole points older readers take.
    auto book = LoadText(DemoBook);
    // The loaded book has entries of its own; without this the three fonts would not be the whole
    // list.
    EmptyTables(*book);
    for (const double size : {12.0, 10.5, 72.5}) {
        Spreadsheet::Font& font = *book->Fonts().Item(book->Fonts().Add());
        font.SetName(u"Serif");
        font.size = size;
    }
    const std::string text = Save(*book);
    // Halves round up: 10.5 gives 11 and 72.5 gives 73. Rounding to the even neighbour would give
    // 10 and 72.
    EXPECT_EQ(Element(text, "Fonts"), "<Fonts><Font name=\"Serif\" height=\"12\" />"
                                      "<Font name=\"Serif\" height=\"11\" size=\"10.5\" />"
                                      "<Font name=\"Serif\" height=\"73\" size=\"72.5\" /></Fonts>");
    auto copy = LoadText(text);
    // At least three, not exactly three, so that fonts added by the load do not matter; the ones
    // from the file must still come first.
    ASSERT_GE(copy->Fonts().Count(), 3u);
    EXPECT_EQ(copy->Fonts().Item(0)->size, 12);
    EXPECT_EQ(copy->Fonts().Item(1)->size, 10.5);
    EXPECT_EQ(copy->Fonts().Item(2)->size, 72.5);
}

TEST_F(XmlBookStyles, ThemeListsKeepTheirIndexes)
{
    auto book = NewBook();
    Spreadsheet::Theme::Theme& theme = *book->GetTheme();
    // Copied before anything is read, for the comparison with entry 16 at the end of the test.
    const std::vector<Spreadsheet::Color> defaults = theme.values;
    std::string text = Save(*book);
    const std::string values = Element(text, "Values");
    size_t count = 0;
    // The search includes the '<', so a Clr attribute inside an element is not counted.
    for (size_t at = values.find("<Clr"); at != std::string::npos; at = values.find("<Clr", at + 1))
        ++count;
    EXPECT_EQ(count, 17u);
    // The last default is a colour with nothing to write, yet it still gets an element. Leaving it
    // out would shorten the list to 16 entries.
    EXPECT_NE(values.find("<Clr /></Values>"), std::string::npos) << values;

    // This has to come before entry 30 is set: the palette of a new book has 8 entries, and the
    // full one has 66.
    theme.ResetToDefaultPalette();
    // An empty colour in the middle must be written as a placeholder, or the entries after it
    // would each move down by one.
    theme.indexed[30] = Spreadsheet::Color();
    auto copy = NewBook();
    ReadInto(*copy, Element(Save(*book), "Theme"));
    EXPECT_EQ(copy->GetTheme()->indexed, theme.indexed);
    EXPECT_EQ(copy->GetTheme()->indexed.size(), 66u);

    auto partial = NewBook();
    const std::vector<Spreadsheet::Color> palette = partial->GetTheme()->indexed;
    // Twenty theme colours: the list keeps its seventeen entries.
    std::string twenty = "<Clr Type=\"1\" Val=\"5\" />";
    // Entry i gets the colour 100 + i, so a shifted index shows in the value: entry 16 must be
    // 116, and entries 17 to 19 have no place.
    for (int i = 1; i < 20; ++i)
        twenty += "<Clr Type=\"2\" Clr=\"" + std::to_string(100 + i) + "\" />";
    // In these lists position counts and the element name does not: Any and x are taken as entries
    // 1 and 2.
    ReadInto(*partial, "<Theme><Indexed><Clr Type=\"2\" Clr=\"1\" /><Any Type=\"2\" Clr=\"2\" /><x /></Indexed>"
                       "<Values>" + twenty + "</Values></Theme>");
    const Spreadsheet::Theme::Theme& read = *partial->GetTheme();
    // Three entries were read over a palette of eight: the first three are replaced, and the rest
    // keep what the new book had.
    ASSERT_EQ(read.indexed.size(), 8u);
    EXPECT_EQ(read.indexed[0], Spreadsheet::Color::FromRgb(1));
    EXPECT_EQ(read.indexed[1], Spreadsheet::Color::FromRgb(2));
    EXPECT_EQ(read.indexed[2], Spreadsheet::Color());
    EXPECT_EQ(std::vector(read.indexed.begin() + 3, read.indexed.end()),
              std::vector(palette.begin() + 3, palette.end()));
    ASSERT_EQ(read.values.size(), Spreadsheet::Theme::Theme::ThemeColorCount) << "extra children are dropped";
    EXPECT_EQ(read.values[0], Spreadsheet::Color(Spreadsheet::Color::Indexed, 5));
    EXPECT_EQ(read.values[16], Spreadsheet::Color::FromRgb(116));
    // Guards the check above: if the default were the same colour, entry 16 would pass without
    // having been read.
    EXPECT_NE(defaults[16], read.values[16]);
}

TEST_F(XmlBookStyles, ColumnAndRowRunsAreWrittenAgainstTheStandardSizes)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    // A Columns element is written with its three lists even when no column differs from the
    // standard.
    EXPECT_EQ(Element(Save(*book), "Columns"), "<Columns><Width /><Hidden /><XFI /></Columns>");
    EXPECT_EQ(Element(Save(*book), "Rows"), "<none>") << "no row object, no Rows";

    sheet.GetColumns().SetWidth(2, 4, 1500);
    sheet.GetRows().SetHidden(7, 7, true);
    // Passing true creates the row object, which is written as an item even though it has no
    // format.
    sheet.GetRow(3, true);
    std::string text = Save(*book);
    EXPECT_EQ(Element(text, "Width"), "<Width><i b=\"2\" e=\"4\" v=\"1500\" /></Width>");
    EXPECT_EQ(Element(text, "Rows"), "<Rows><Height /><Hidden><i b=\"7\" e=\"7\" v=\"1\" /></Hidden>"
                                     "<Items><R i=\"3\" /></Items></Rows>");
    auto copy = LoadText(text);
    const auto& widths = SheetOf(*copy).GetColumns().Widths();
    // The runs cover the whole width of the sheet: columns 0 to 1, 2 to 4, and the rest. The file
    // held just the middle one.
    EXPECT_EQ(widths.RunCount(), 3u);
    EXPECT_EQ(widths.Get(2, 4), 1500);
    EXPECT_TRUE(SheetOf(*copy).GetRows().IsHidden(7));
    EXPECT_NE(SheetOf(*copy).FindRow(3), nullptr);

    // The run over columns 2 to 4 now equals the standard width, so there is nothing left to write
    // for it.
    sheet.SetStandardWidth(1500);
    EXPECT_EQ(Element(Save(*book), "Width"), "<Width />");
}

TEST_F(XmlBookStyles, RowFormatsCountTheirUsage)
{
    // Attributes are taken in order, and i must come first to name the row. Here case matters for
    // both element and attribute, so "r" and "I" give no row, unlike the fill entries above.
    auto book = LoadText(WithStylesheet(WithSheet1("", "<Rows><Items><R xf=\"1\" /><R xf=\"1\" i=\"4\" dxf=\"0\" />"
                                                       "<r i=\"5\" /><R I=\"6\" /><R i=\"7\" xf=\"1\" /></Items></Rows>"),
                                        "<Stylesheet><XFs><xf /><xf /></XFs><DXFs><DXF /></DXFs></Stylesheet>"));
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    const Spreadsheet::Row* row = sheet.FindRow(4);
    ASSERT_NE(row, nullptr);
    // 0xFFFF is the index of a row without a format.
    EXPECT_EQ(row->StyleIndex(), 0xFFFF) << "xf before i is ignored";
    // The dxf attribute follows i in the same element, so it does take effect and counts one use.
    EXPECT_EQ(row->IncrementalStyleIndex(), 0);
    EXPECT_EQ(sheet.FindRow(5), nullptr);
    EXPECT_EQ(sheet.FindRow(6), nullptr);
    EXPECT_EQ(book->IncrementalStyles().Item(0)->usage.Count(), 1u);
    Spreadsheet::Row& formatted = *sheet.GetRow(7, false);
    EXPECT_EQ(formatted.StyleIndex(), 1);
    // Row 7 is the one use. The two ignored xf attributes, on the row without an index and on row
    // 4, must not be counted.
    EXPECT_EQ(book->Styles().Item(1)->usage.Count(), 1u);
    // Changing the row's format gives back the usage the load took.
    formatted.SetStyle(0xFFFF);
    EXPECT_EQ(book->Styles().Item(1)->usage.Count(), 0u);
}

TEST_F(XmlBookStyles, RunsThatLeaveTheGridFailTheLoad)
{
    const std::vector<std::string> bad = {
        "<Columns><Width><i b=\"4\" e=\"2\" v=\"900\" /></Width></Columns>",
        "<Columns><XFI><i e=\"2\" v=\"0\" /></XFI></Columns>",
        "<Columns><Hidden><i b=\"0\" e=\"16384\" v=\"1\" /></Hidden></Columns>",
        "<Rows><Height><I b=\"1048576\" e=\"1048576\" v=\"300\" /></Height></Rows>",
        "<Rows><Hidden><i b=\"-1\" e=\"3\" v=\"1\" /></Hidden></Rows>",
    };
    for (const std::string& children : bad) {
        SCOPED_TRACE(children);
        auto book = NewBook();
        XmlBookTest::CTextStream stream(WithSheet1("", children));
        // The application object outlives the loop pass, so messages of the previous case would
        // spoil the count below.
        app->messages.clear();
        // A full load returns false and reports to the application, where ReadInto would let the
        // exception through.
        EXPECT_FALSE(book->LoadFromStream(stream, u".xml", u"Packed"));
        ASSERT_EQ(app->messages.size(), 1u);
        const std::string message = Utils::ToUtf8(app->messages[0]);
        EXPECT_NE(message.find("line 1, column "), std::string::npos) << message;
        EXPECT_NE(message.find("outside the sheet"), std::string::npos) << message;
    }
    // The last column and the last row are still valid; these are the neighbours of the refused
    // values above.
    auto fine = LoadText(WithSheet1("", "<Columns><Width><i b=\"16383\" e=\"16383\" v=\"10\" /></Width></Columns>"
                                        "<Rows><Height><i b=\"0\" e=\"1048575\" v=\"300\" /></Height></Rows>"));
    EXPECT_EQ(SheetOf(*fine).GetColumns().Width(16383), 10);
    EXPECT_EQ(SheetOf(*fine).GetRows().Height(1048575), 300);
}

// Cells, rows and rules keep 16-bit indexes into the format tables: a list
// longer than they reach refuses the book with a message of its own; a
// list that fills the table loads.
TEST_F(XmlBookStyles, FormatListsPastTheIndexesRefuseTheBook)
{
    const struct {
        const char* list;
        const char* entry;
    } tables[] = {{"DXFs", "<DXF />"}, {"Fonts", "<Font />"}, {"CellStyles", "<Style />"}};
    for (const auto& table : tables) {
        // 65,535 entries use indexes 0 to 65534 and leave 0xFFFF free, which a row uses for "no
        // format". One more entry would need that index.
        for (const unsigned count : {65535u, 65536u}) {
            SCOPED_TRACE(std::string(table.list) + " " + std::to_string(count));
            std::string entries;
            for (unsigned k = 0; k < count; ++k)
                entries += table.entry;
            const std::string list = std::string("<") + table.list + ">" + entries + "</" + table.list + ">";
            auto book = NewBook();
            // Each way out checks the count: a load that succeeds must have had 65,535 entries,
            // and a refusal must have had 65,536, so a wrong outcome fails in either direction.
            try {
                ReadInto(*book, "<Stylesheet>" + list + "</Stylesheet>");
                EXPECT_EQ(count, 65535u) << "a list past the indexes loaded";
            } catch (const Serialization::CException& refused) {
                EXPECT_EQ(count, 65536u) << Utils::ToUtf8(refused.Message());
                EXPECT_NE(refused.Message().find(u"more than 65,535 entries"), std::u16string::npos)
                    << Utils::ToUtf8(refused.Message());
            }
        }
    }
}

TEST_F(XmlBookStyles, FormattedBookSurvivesLoadAndSave)
{
    auto book = LoadText(DemoBook);
    book->GetNumberFormats().Insert(170, u"0.000");
    // Added last, so its index is Styles().Count() - 1 in the calls below. Adding another style
    // before them would point them at the wrong entry.
    Spreadsheet::Style& format = *book->Styles().Item(book->Styles().Add());
    format.SetFont(0);
    format.SetNumberFormat(170);
    format.SetHorizontalAlignment(Spreadsheet::Alignment::Center);
    Spreadsheet::Font& font = *book->Fonts().Item(book->Fonts().Add());
    font.SetName(u"Mono");
    font.size = 9;
    font.i = true;
    font.us = Spreadsheet::Font::UnderlineDoubleAccounting;
    font.clr = Spreadsheet::Color::FromTheme(1, 0.5);
    Spreadsheet::IncrementalStyle& dxf = *book->IncrementalStyles().Item(book->IncrementalStyles().Add());
    dxf.border = Spreadsheet::MakeShared<Spreadsheet::Border>(2, Spreadsheet::Color::FromRgb(255));
    auto descriptor = Spreadsheet::MakeShared<Spreadsheet::Tables::StyleDescriptor>();
    descriptor->name = u"Banded";
    descriptor->elements = {{2, 0}, {4, 0}};
    book->TableStyleDescriptors().Insert(descriptor);
    book->GetTheme()->SetIndexedColor(20, Spreadsheet::Color::FromRgb(0x123456));
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    sheet.SetStandardHeight(250);
    sheet.GetColumns().SetWidth(0, 0, 2000);
    sheet.GetColumns().SetHidden(5, 9, true);
    sheet.GetColumns().SetStyleIndex(3, 3, static_cast<uint16_t>(book->Styles().Count() - 1));
    sheet.GetRows().SetHeight(2, 6, 400);
    sheet.GetRow(2, true)->SetStyle(static_cast<uint16_t>(book->Styles().Count() - 1));
    // Index 0 is meant to be the incremental format added above, so the test relies on the demo
    // book bringing none of its own.
    sheet.GetRow(9, true)->SetIncrementalStyle(0);
    sheet.GetCell(2, 2, true)->SetStyle(static_cast<uint16_t>(book->Styles().Count() - 1), false);

    const std::string first = Save(*book);
    auto copy = LoadText(first);
    // Compares the books as objects; the comparison of saved texts after it checks the same round
    // trip independently.
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    const std::string second = Save(*copy);
    // Equal text shows that the load added nothing that a save writes out, so repeated saving does
    // not make the file grow.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Save(*LoadText(second)), second);
    EXPECT_EQ(copy->GetNumberFormats().Text(170), u"0.000");
    // The font was added last, so it must be last after the load as well; its order in the table
    // is what indexes rely on.
    EXPECT_EQ(*copy->Fonts().Item(copy->Fonts().Count() - 1), font);
    EXPECT_EQ(*copy->IncrementalStyles().Item(0)->border, *dxf.border);
    EXPECT_EQ(SheetOf(*copy).GetRow(9, false)->IncrementalStyleIndex(), 0);
    // Row 9 is the one use counted, taken again by the load of the copy.
    EXPECT_EQ(copy->IncrementalStyles().Item(0)->usage.Count(), 1u);
}

} // namespace XmlBookTest
