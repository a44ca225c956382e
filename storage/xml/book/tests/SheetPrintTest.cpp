/*
 * Checks that a sheet's print settings, page breaks, headers and footers, protection, embedded
 * objects, background picture and tab colour keep their values through the XML storage. A test
 * either sets these parts on a loaded demo book and compares the text a save writes, or splices
 * hand-written XML into Sheet1 and inspects the model that a load builds. One filled-in sheet
 * serves both the save-and-load test and the test that loads randomly edited copies of its text.
 * Comparisons of written elements are exact, so attribute order, spacing and left-out defaults are
 * part of what is checked.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/OleObject.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/ProtectionOptions.h"
#include "model/Sheets.h"

#include <random>

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;
namespace Header = Spreadsheet::Print::Header;

// The text helpers search the saved XML rather than parse it, so they rely on how the writer
// spells its tags and on attribute values that hold no raw angle bracket.
class XmlBookSheetParts : public CXmlBookFixture {
protected:
    static std::string Save(Book& book, bool dataFile = false)
    {
        const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(book, dataFile);
        return std::string(bytes.begin(), bytes.end());
    }
    // The first element of that name, start tag to end tag.
    static std::string Element(const std::string& text, const std::string& name)
    {
        // This matches the start of a name: a search for Paper would also stop at an earlier
        // PaperSize. A name passed in must not be the beginning of another element's name that
        // comes first in the text.
        const size_t begin = text.find("<" + name);
        // A missing element gives this marker, so a test can assert absence with the same equality
        // check it uses for an element's text.
        if (begin == std::string::npos)
            return "<none>";
        const size_t close = text.find('>', begin);
        // An element closed within its own start tag has no end tag to look for, so its text ends
        // at this bracket.
        if (text[close - 1] == '/')
            return text.substr(begin, close + 1 - begin);
        // The first end tag of the name is taken, which is the right one as long as the element
        // does not contain another of its own name.
        const size_t end = text.find("</" + name + ">", begin);
        // The 3 stands for the characters of the end tag around the name: for Protection the end
        // tag is 10 + 3 = 13 characters long.
        return text.substr(begin, end + name.size() + 3 - begin);
    }
    // The demo book with children spliced into Sheet1's element.
    static std::string WithSheet1(const std::string& children)
    {
        std::string text = DemoBook;
        // This is the tail of Sheet1's empty element in the demo book. It must occur there
        // exactly: otherwise find returns npos and replace throws std::out_of_range.
        const std::string tag = "visibility=\"521061C061D563\" />";
        // The self-closing tag becomes a start tag, the children and an end tag, while the
        // attributes in front of it stay as they are.
        text.replace(text.find(tag), tag.size(), "visibility=\"521061C061D563\">" + children + "</Datasheet>");
        return text;
    }
    // The typed argument selects the overload that takes an index, since Item also accepts a sheet
    // name.
    static Spreadsheet::Sheet& Sheet1(Book& book) { return *book.GetSheets().Item(uint16_t{1}); }

    // Gives null when the item is of another kind, so comparing the result with null tests the
    // kind. Tests that dereference it directly take the kind for granted.
    template <class Kind>
    static const Kind* As(const SharedPtr<Header::Item>& item)
    {
        return dynamic_cast<const Kind*>(item.Get());
    }
    // Sheet1 with every print setting, header item kind and small part set.
    SharedPtr<Book> PrintedBook()
    {
        // The values are chosen to differ from what a fresh sheet writes, for example a header
        // margin of 250 instead of 300 and a scale of 75 instead of 100. A value lost on the way
        // then shows up as its default.
        auto book = LoadText(DemoBook);
        Spreadsheet::Sheet& sheet = Sheet1(*book);
        Spreadsheet::Print::PageSettings paper;
        // With format 0 the paper size comes from the two custom fields below; with another format
        // they are not written.
        paper.format = 0;
        paper.customWidth = 9000;
        paper.customHeight = 12000;
        paper.orientation = 1;
        paper.margins.header = 250;
        sheet.SetPageSettings(paper);
        sheet.GetPageSetup().SetFitToPage(true);
        sheet.GetPageSetup().SetFitToPagesWide(1);
        sheet.GetPageSetup().SetFitToPagesTall(3);
        sheet.GetPageSetup().SetScale(75);
        sheet.GetPageSetup().SetOrder(Spreadsheet::PageSetup::OverThenDown);
        sheet.GetPageSetup().SetRowBreaks({20, 50});
        sheet.GetPageSetup().SetColumnBreaks({4});

        Spreadsheet::SheetHeaders& headers = sheet.GetHeaders();
        headers.differentFirst = true;
        headers.alignWithMargins = false;
        headers.firstHeader = Spreadsheet::MakeShared<Header::Header>();
        headers.evenFooter = Spreadsheet::MakeShared<Header::Header>();
        // This reference points into the header held by firstHeader, so the items inserted below
        // become part of the sheet without a further step.
        Header::Area& left = headers.firstHeader->Left();
        auto fontName = Spreadsheet::MakeShared<Header::FontName>();
        fontName->face = u"Serif";
        fontName->style = u"Bold Italic";
        auto color = Spreadsheet::MakeShared<Header::Color>();
        color->color = Spreadsheet::Color::FromTheme(4, -0.25);
        auto picture = Spreadsheet::MakeShared<Header::Picture>();
        picture->image = {0x89, 0x50, 0x4E, 0x47};
        picture->height = 300;
        picture->width = 400;
        // The order of these inserts matters: the save-and-load test looks the items up by
        // position, with the font name at 0, the text at 3 and the picture at 4.
        left.Insert(fontName);
        left.Insert(Spreadsheet::MakeShared<Header::FontSize>(14));
        left.Insert(color);
        // The text holds angle brackets, an ampersand and quotes, so it comes back unchanged only
        // if the attribute is escaped on writing and unescaped on reading.
        left.Insert(Spreadsheet::MakeShared<Header::Text>(u"Quarter <1> & \"2\""));
        left.Insert(picture);
        // These seven kinds carry no data, so their element names are what must survive. Each
        // pointer is converted to the base item type because a braced list in a range-based for
        // needs one common element type.
        for (const SharedPtr<Header::Item>& item :
             {SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::CurrentPage>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::TotalPages>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::Date>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::Time>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::FileName>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::FilePath>()),
              SharedPtr<Header::Item>(Spreadsheet::MakeShared<Header::SheetName>())})
            headers.evenFooter->Centre().Insert(item);

        sheet.GetProtection().SetFlag(Spreadsheet::Protection::On | Spreadsheet::Protection::Sorting, true);
        sheet.GetProtection().SetPasswordHash(0x83AF);
        auto object = Spreadsheet::MakeShared<Spreadsheet::OleObject>();
        object->SetData({0xD0, 0xCF, 0x11, 0xE0});
        object->SetFileName(u"report.doc");
        object->SetProgId(u"Word.Document");
        object->SetShapeId(3);
        sheet.GetOleObjects().Insert(object);
        // The bytes include a zero and 0xFF, so the expected text 424D00FF shows that a zero does
        // not end the data and that a high byte still gives two digits.
        sheet.SetBackgroundPicture({0x42, 0x4D, 0x00, 0xFF});
        sheet.SetTabColor(Spreadsheet::Color::FromTheme(5, 0.4));
        return book;
    }

    static std::string SheetChild(Book& book, const std::string& name)
    {
        return Element(Save(book).substr(Save(book).find("<Datasheet id=\"1\" codeName")), name);
    }
};

// Whatever the spliced element leaves out must come back as the default of a fresh PageSettings,
// so each expected record changes just the fields its XML names.
TEST_F(XmlBookSheetParts, PageSettingsReplaceTheWholeRecord)
{
    struct Case {
        std::string element;
        Spreadsheet::Print::PageSettings expected;
    };
    Spreadsheet::Print::PageSettings landscape;
    landscape.orientation = 1;
    landscape.margins.left = 500;
    // A PaperSize with a width alone changes the width; the height and the format keep their
    // defaults.
    Spreadsheet::Print::PageSettings narrow;
    narrow.customWidth = 9000;
    // Of two PaperSize elements the last one counts: 1 by 2 is replaced by 4000 by 5000. Its
    // height stands before its width in the XML, so the order of attributes must not matter.
    Spreadsheet::Print::PageSettings custom;
    custom.format = 0;
    custom.customWidth = 4000;
    custom.customHeight = 5000;
    const std::vector<Case> cases = {
        {"<PageSettings />", {}},
        {"<PageSettings orientation=\"1\"><Margins left=\"500\" /></PageSettings>", landscape},
        {"<PageSettings><Paper><PaperSize width=\"9000\" /></Paper></PageSettings>", narrow},
        {"<PageSettings><Paper format=\"0\"><PaperSize width=\"1\" height=\"2\" /><PaperSize height=\"5000\" "
         "width=\"4000\" /></Paper></PageSettings>",
         custom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto book = LoadText(DemoBook);
        Spreadsheet::Print::PageSettings changed;
        changed.format = 9;
        changed.orientation = 1;
        changed.margins.top = 1;
        changed.margins.footer = 2;
        Sheet1(*book).SetPageSettings(changed);
        auto read = LoadText(WithSheet1(c.element));
        const Spreadsheet::Print::PageSettings& got = Sheet1(*read).GetPageSettings();
        const Spreadsheet::Print::Margins& m = got.margins;
        const Spreadsheet::Print::Margins& e = c.expected.margins;
        // Comparing the fields as vectors prints the whole record on a mismatch. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((std::vector{got.format, got.customWidth, got.customHeight, got.orientation}),
                  (std::vector{c.expected.format, c.expected.customWidth, c.expected.customHeight, c.expected.orientation}));
        EXPECT_EQ((std::vector{m.left, m.right, m.top, m.bottom, m.header, m.footer}),
                  (std::vector{e.left, e.right, e.top, e.bottom, e.header, e.footer}));
    }
}

TEST_F(XmlBookSheetParts, PageSettingsWriteMarginsInOrderAndThePaperSize)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Print::PageSettings custom;
    custom.format = 0;
    custom.customWidth = 9000;
    custom.customHeight = 12000;
    // Bottom and top get values of their own so that swapped margins would show. The other four
    // are written too, with their defaults of 700 and 300.
    custom.margins.bottom = 1;
    custom.margins.top = 6;
    Sheet1(*book).SetPageSettings(custom);
    EXPECT_EQ(SheetChild(*book, "PageSettings"),
              "<PageSettings orientation=\"0\"><Margins bottom=\"1\" footer=\"300\" header=\"300\" left=\"700\" "
              "right=\"700\" top=\"6\" /><Paper format=\"0\"><PaperSize height=\"12000\" width=\"9000\" /></Paper>"
              "</PageSettings>");
    // A standard format writes its own size; an unknown one the letter size.
    custom.format = 999;
    Sheet1(*book).SetPageSettings(custom);
    // The custom size of 9000 by 12000 is still in the record here, but with format 999 it has no
    // effect on the written size.
    EXPECT_EQ(SheetChild(*book, "PaperSize"), "<PaperSize height=\"11000\" width=\"8500\" />");
}

TEST_F(XmlBookSheetParts, PageSetupWritesFittingOnlyWhenSetAndKeepsWhatItLeavesOut)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::PageSetup& setup = Sheet1(*book).GetPageSetup();
    // Untouched settings write fitToPage and scale, while the fit counts, the order and the breaks
    // are left out because nothing has set them.
    EXPECT_EQ(SheetChild(*book, "PageSetup"), "<PageSetup fitToPage=\"0\" scale=\"100\" />");
    // Just the height count is set, so fitToHeight must appear and fitToWidth must stay away.
    setup.SetFitToPagesTall(2);
    setup.SetFitToPage(true);
    setup.SetScale(80);
    EXPECT_EQ(SheetChild(*book, "PageSetup"), "<PageSetup fitToHeight=\"2\" fitToPage=\"1\" scale=\"80\" />");

    auto read = LoadText(WithSheet1("<PageSetup fitToWidth=\"3\" fitToPage=\"true\" />"));
    const Spreadsheet::PageSetup& got = Sheet1(*read).GetPageSetup();
    EXPECT_FALSE(got.FitToPage()) << "only a value starting with 1 is true";
    // The count is read on its own account: it stays 3 although fitToPage came out false.
    EXPECT_EQ(got.FitToPagesWide(), 3);
    EXPECT_EQ(got.FitToPagesTall(), Spreadsheet::PageSetup::None);
    EXPECT_EQ(got.Scale(), 100);
}

TEST_F(XmlBookSheetParts, PageSetupCarriesTheManualBreaksAndThePageOrder)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::PageSetup& setup = Sheet1(*book).GetPageSetup();
    // The breaks go in as 50, 20 and are written as 20, 50, so the setter or the writer puts them
    // in ascending order.
    setup.SetRowBreaks({50, 20});
    setup.SetColumnBreaks({4});
    setup.SetOrder(Spreadsheet::PageSetup::OverThenDown);
    EXPECT_EQ(SheetChild(*book, "PageSetup"), "<PageSetup fitToPage=\"0\" scale=\"100\" order=\"1\"><RowBreak at=\"20\" />"
                                              "<RowBreak at=\"50\" /><ColumnBreak at=\"4\" /></PageSetup>");

    // The element holds all the breaks: one without them has none; an
    // unknown order is the default one.
    auto read = LoadText(WithSheet1("<PageSetup order=\"7\"><RowBreak at=\"9\" /><Other /></PageSetup>"));
    // The order value 7 matches no known order and falls back to DownThenOver, and the unknown
    // child element is skipped without failing the load.
    const Spreadsheet::PageSetup& got = Sheet1(*read).GetPageSetup();
    EXPECT_EQ(got.RowBreaks(), std::vector<std::int32_t>{9});
    EXPECT_TRUE(got.ColumnBreaks().empty());
    EXPECT_EQ(got.Order(), Spreadsheet::PageSetup::DownThenOver);
}

TEST_F(XmlBookSheetParts, HeadersAndFootersKeepTheirItemsInOrder)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::SheetHeaders& headers = Sheet1(*book).GetHeaders();
    headers.alignWithMargins = false;
    headers.differentFirst = true;
    EXPECT_EQ(SheetChild(*book, "HeaderFooter"), "<none>") << "six null headers, whatever the flags";
    // From here the element depends on content: a header object without items still writes
    // nothing, and a single filled area in the odd footer is enough to write the flags as well.
    headers.evenHeader = Spreadsheet::MakeShared<Header::Header>();
    EXPECT_EQ(SheetChild(*book, "HeaderFooter"), "<none>") << "an empty header counts as none";
    headers.oddFooter = Spreadsheet::MakeShared<Header::Header>();
    headers.oddFooter->Right().Insert(Spreadsheet::MakeShared<Header::SheetName>());
    // A colour item with no colour set is still an item of the area, written as a bare Color
    // element.
    headers.oddFooter->Right().Insert(Spreadsheet::MakeShared<Header::Color>());
    EXPECT_EQ(SheetChild(*book, "HeaderFooter"),
              "<HeaderFooter alignWithMargins=\"0\" differentFirst=\"1\"><oddFooter><Right><SheetName /><Color />"
              "</Right></oddFooter></HeaderFooter>");

    // The first Center adds four items and its unknown child none, the second adds three, which
    // makes the seven counted below. The negative font size checks that the sign is kept.
    auto read = LoadText(WithSheet1(
        "<HeaderFooter><oddHeader /><firstFooter><Center><Text Val=\"Page \" /><CurrentPage /><Text Val=\" of \" />"
        "<TotalPages /><Unknown /></Center><Center><FontSize Val=\"-8\" /><Color><Val Type=\"2\" Clr=\"255\" /></Color>"
        "<Color /></Center></firstFooter></HeaderFooter>"));
    const Spreadsheet::SheetHeaders& got = Sheet1(*read).GetHeaders();
    // An empty oddHeader element creates a header object without items, whereas the evenHeader
    // that is not in the XML stays null.
    ASSERT_TRUE(got.oddHeader);
    EXPECT_TRUE(got.oddHeader->IsEmpty());
    EXPECT_FALSE(got.evenHeader);
    ASSERT_TRUE(got.firstFooter);
    const Header::Area& centre = got.firstFooter->Centre();
    // This has to be an ASSERT: the lines below index up to item 6 and dereference the cast
    // results.
    ASSERT_EQ(centre.Count(), 7u) << "a repeated section appends; an unknown item adds nothing";
    EXPECT_EQ(As<Header::Text>(centre.Item(0))->text, u"Page ");
    EXPECT_NE(As<Header::CurrentPage>(centre.Item(1)), nullptr);
    EXPECT_EQ(As<Header::Text>(centre.Item(2))->text, u" of ");
    EXPECT_NE(As<Header::TotalPages>(centre.Item(3)), nullptr);
    EXPECT_EQ(As<Header::FontSize>(centre.Item(4))->size, -8);
    EXPECT_EQ(As<Header::Color>(centre.Item(5))->color, Spreadsheet::Color::FromRgb(255));
    EXPECT_EQ(As<Header::Color>(centre.Item(6))->color, Spreadsheet::Color());
    // The empty odd header, though present in the model, is dropped by the save, and the two
    // Center elements are merged into one that holds the seven items in reading order.
    const std::string written = SheetChild(*read, "HeaderFooter");
    EXPECT_EQ(written.find("oddHeader"), std::string::npos) << written;
    EXPECT_NE(written.find("<Center><Text Val=\"Page \" /><CurrentPage /><Text Val=\" of \" /><TotalPages />"
                           "<FontSize Val=\"-8\" /><Color><Val Type=\"2\" Clr=\"255\" /></Color><Color /></Center>"),
              std::string::npos)
        << written;
}

TEST_F(XmlBookSheetParts, ChartSheetProtectionIsSavedAndLoadedLikeAWorksheets)
{
    const std::u16string path = PathOf("protected-chart.xml");
    // The sheet list names both sheets, but only the chart sheet has a body. Its options stand in
    // a Datasheet child even though the sheet is a chart sheet, and the password is decimal: 4660
    // is 0x1234.
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"chart-protect\"><Contents><Sheets>"
                    "<Datasheet id=\"1\" name=\"Data\" /><Chartsheet id=\"2\" name=\"Chart1\" /></Sheets></Contents>"
                    "<Sheets><Chartsheet id=\"2\" name=\"Chart1\"><Protection>"
                    "<Datasheet algorithmName=\"SHA-512\" flags=\"7\" password=\"4660\" /></Protection>"
                    "</Chartsheet></Sheets></Book>");
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    Spreadsheet::Sheet* chart = book->GetSheets().Item(std::u16string_view(u"Chart1"));
    ASSERT_NE(chart, nullptr);
    // This confirms that the load made a chart sheet; a data sheet would make the remaining checks
    // prove nothing about charts.
    EXPECT_EQ(dynamic_cast<Spreadsheet::Datasheet*>(chart), nullptr);
    EXPECT_EQ(chart->GetProtection().Flags(), 7u);
    EXPECT_EQ(chart->GetProtection().PasswordHash(), 0x1234);
    EXPECT_EQ(dynamic_cast<Spreadsheet::Protection::OptionsDatasheet*>(&chart->GetProtection()), nullptr)
        << "a chart sheet's options keep their own kind";

    // The flags are changed after loading, so the second file must carry the current state of the
    // model and not just repeat what was read.
    chart->GetProtection().SetFlag(Spreadsheet::Protection::Sorting, true);
    // A second path keeps the first file out of the way, so the values read below can only come
    // from this save.
    const std::u16string second = PathOf("protected-chart-2.xml");
    ASSERT_TRUE(book->SaveAs(second));
    auto reopened = NewBook();
    ASSERT_TRUE(reopened->LoadFromPath(second));
    const Spreadsheet::Sheet* again = reopened->GetSheets().Item(std::u16string_view(u"Chart1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetProtection().Flags(), 7u | Spreadsheet::Protection::Sorting);
    EXPECT_EQ(again->GetProtection().PasswordHash(), 0x1234);
    EXPECT_EQ(again->GetProtection().AlgorithmName(), u"SHA-512");
}

TEST_F(XmlBookSheetParts, ColourTintsOutsideTheWholeWayFailTheLoad)
{
    // The list covers finite values on both sides as well as nan, which compares false with any
    // bound and so would slip through a check for too small or too large.
    for (const char* tint : {"1.5", "-2", "nan", "-inf"}) {
        auto book = NewBook();
        CTextStream stream(WithSheet1(std::string("<TabColor Type=\"4\" Val=\"5\" Tint=\"") + tint + "\" />"));
        // The messages are cleared on each pass so that the count of 1 below belongs to this load
        // alone.
        app->messages.clear();
        EXPECT_FALSE(book->LoadFromStream(stream, u".xml", u"Packed")) << tint;
        ASSERT_EQ(app->messages.size(), 1u) << tint;
        // The message must quote the tint as it stood in the file, for example "tint -inf".
        EXPECT_NE(app->messages[0].find(u"tint " + Utils::DecodeUtf8(tint)), std::u16string::npos)
            << Utils::ToUtf8(app->messages[0]);
    }
    // A tint within the range still loads. The value -0.25 has an exact binary form, so plain
    // equality is enough.
    auto kept = LoadText(WithSheet1("<TabColor Type=\"4\" Val=\"5\" Tint=\"-0.25\" />"));
    EXPECT_EQ(Sheet1(*kept).TabColor().Tint, -0.25);
}

TEST_F(XmlBookSheetParts, ProtectionElementAlwaysReplacesTheOptions)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Protection::Options& options = Sheet1(*book).GetProtection();
    // Turning On on gives 15 in the text below, so the other bits of that value were already set
    // in the sheet's default flags.
    options.SetFlag(Spreadsheet::Protection::On, true);
    options.SetPasswordHash(0xCE4B);
    // The hash is written in decimal: 0xCE4B is 52811.
    EXPECT_EQ(SheetChild(*book, "Protection"),
              "<Protection><Datasheet flags=\"15\" password=\"52811\" /></Protection>") << "no algorithm, no attribute";
    options.SetAlgorithmName(u"SHA-512");
    auto copy = LoadText(Save(*book));
    EXPECT_EQ(Sheet1(*copy).GetProtection().Flags(), 15u);
    EXPECT_EQ(Sheet1(*copy).GetProtection().PasswordHash(), 0xCE4B);
    EXPECT_EQ(Sheet1(*copy).GetProtection().AlgorithmName(), u"SHA-512");
    EXPECT_EQ(Save(*book).find("hashValue"), std::string::npos) << "no salted hash, no attributes";
    // Once set, the hash, salt and spin count must come back exactly as given, next to the older
    // 16-bit password hash.
    options.hashValue = u"A6HpqEVGCo7LPcaOnLBIlkidWu8=";
    options.saltValue = u"AAECAwQFBgcICQoLDA0ODw==";
    options.spinCount = 100000;
    auto hashed = LoadText(Save(*book));
    EXPECT_EQ(Sheet1(*hashed).GetProtection().hashValue, options.hashValue) << "the password's only record";
    EXPECT_EQ(Sheet1(*hashed).GetProtection().saltValue, options.saltValue);
    EXPECT_EQ(Sheet1(*hashed).GetProtection().spinCount, 100000u);

    auto unprotected = LoadText(WithSheet1("<Protection />"));
    EXPECT_FALSE(Sheet1(*unprotected).GetProtection().HasFlag(Spreadsheet::Protection::On));
    // The flags are replaced, not combined: 99 followed by 4 gives 4, where combining the bits
    // would give 103. The algorithm name and password are not in the XML and end up empty and 0.
    auto bare = LoadText(WithSheet1("<Protection><Datasheet flags=\"99\" /><Datasheet flags=\"4\" /><Other /></Protection>"));
    const Spreadsheet::Protection::Options& got = Sheet1(*bare).GetProtection();
    EXPECT_EQ(got.Flags(), 4u) << "the last Datasheet wins and its flags replace the defaults";
    EXPECT_EQ(got.AlgorithmName(), u"");
    EXPECT_EQ(got.PasswordHash(), 0);
}

TEST_F(XmlBookSheetParts, ObjectsPicturesAndTabColoursAreWrittenOnlyWhenPresent)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Sheet& sheet = Sheet1(*book);
    for (const char* absent : {"<OleObjects", "<BgPicture", "<TabColor"})
        EXPECT_EQ(Save(*book).find(absent), std::string::npos) << absent;
    // Only the colour value is set and the kind stays automatic, so the value has no effect and no
    // element is written.
    Spreadsheet::Color kindFour;
    kindFour.Clr = 0x123456;
    sheet.SetTabColor(kindFour);
    EXPECT_EQ(Save(*book).find("<TabColor"), std::string::npos) << "an automatic kind draws as automatic";
    // An object without data is written all the same, with empty attributes. Only shapeId is left
    // out while it is unset.
    sheet.GetOleObjects().Insert(Spreadsheet::MakeShared<Spreadsheet::OleObject>());
    EXPECT_EQ(SheetChild(*book, "OleObjects"), "<OleObjects><Object data=\"\" fileName=\"\" progId=\"\" /></OleObjects>");

    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // Hex digits are read in either case, and an odd digit at the end is dropped: ABC gives the
    // single byte 0xAB.
    for (const Case& c : std::vector<Case>{{"0A", {0x0A}}, {"0a", {0x0A}}, {"ABC", {0xAB}}, {"ff00", {0xFF, 0x00}}}) {
        SCOPED_TRACE(c.text);
        // The same digits go in as element text and as an attribute, so both places must decode
        // them alike.
        auto read = LoadText(WithSheet1("<BgPicture>" + c.text + "</BgPicture><OleObjects><Object data=\"" + c.text +
                                        "\" /></OleObjects>"));
        EXPECT_EQ(Sheet1(*read).BackgroundPicture(), c.bytes);
        ASSERT_EQ(Sheet1(*read).GetOleObjects().Count(), 1u);
        EXPECT_EQ(Sheet1(*read).GetOleObjects().Item(0)->Data(), c.bytes);
    }
    auto kept = LoadText(WithSheet1("<BgPicture>0102</BgPicture><BgPicture /><BgPicture><Child /></BgPicture>"));
    EXPECT_EQ(Sheet1(*kept).BackgroundPicture(), (std::vector<uint8_t>{1, 2})) << "an empty element changes nothing";
}

TEST_F(XmlBookSheetParts, ImportingADataFileReplacesTheSheetsObjects)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Sheet& sheet = Sheet1(*book);
    auto object = Spreadsheet::MakeShared<Spreadsheet::OleObject>();
    object->SetProgId(u"Package");
    object->SetShapeId(7);
    sheet.GetOleObjects().Insert(object);
    sheet.SetTabColor(Spreadsheet::Color::FromRgb(255));
    sheet.MarkModified(true);
    const std::u16string path = PathOf("objects.xml");
    ASSERT_TRUE(book->Export(path));
    EXPECT_NE(ReadText(path).find("<OleObjects><Object data=\"\" fileName=\"\" progId=\"Package\" shapeId=\"7\" />"),
              std::string::npos)
        << ReadText(path);

    // Importing twice on top of the object already there tells replacing from appending: appending
    // would leave three objects instead of one.
    ASSERT_TRUE(book->Import(path));
    ASSERT_TRUE(book->Import(path));
    ASSERT_EQ(sheet.GetOleObjects().Count(), 1u);
    EXPECT_EQ(sheet.GetOleObjects().Item(0)->ProgId(), u"Package");
    // The import fills the existing sheet, so the reference taken at the start still holds and the
    // new object names that sheet as its owner.
    EXPECT_EQ(sheet.GetOleObjects().Item(0)->GetSheet(), &sheet);
    EXPECT_EQ(sheet.TabColor(), Spreadsheet::Color::FromRgb(255));

    // A named sheet without objects in the file has none afterwards.
    sheet.GetOleObjects().Clear();
    sheet.MarkModified(true);
    const std::u16string none = PathOf("none.xml");
    ASSERT_TRUE(book->Export(none));
    // The object is put back after the export, so the book has one and the file has none. The
    // import must then remove it.
    sheet.GetOleObjects().Insert(object);
    ASSERT_TRUE(book->Import(none));
    EXPECT_EQ(sheet.GetOleObjects().Count(), 0u);
}

TEST_F(XmlBookSheetParts, PrintedSheetSurvivesLoadAndSave)
{
    auto book = PrintedBook();
    Spreadsheet::Sheet& sheet = Sheet1(*book);
    // This refers to the picture inside the original book, so it is valid as long as that book
    // lives and its header is not changed.
    const auto& picture = *dynamic_cast<const Header::Picture*>(sheet.GetHeaders().firstHeader->Left().Item(4).Get());
    const Spreadsheet::OleObject& object = *sheet.GetOleObjects().Item(0);
    const std::string first = Save(*book);
    auto copy = LoadText(first);
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    const std::string second = Save(*copy);
    // Saving the reloaded book must give the same bytes, and so must one more load and save below.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Save(*LoadText(second)), second);

    Spreadsheet::Sheet& got = Sheet1(*copy);
    // Equal text alone would not reveal a value that the writer leaves out, so values set in
    // PrintedBook are also checked one by one.
    EXPECT_EQ(got.GetPageSettings().customHeight, 12000);
    EXPECT_EQ(got.GetPageSettings().margins.header, 250);
    EXPECT_EQ(got.GetPageSetup().FitToPagesTall(), 3);
    EXPECT_EQ(got.GetPageSetup().Scale(), 75);
    EXPECT_EQ(got.GetPageSetup().Order(), Spreadsheet::PageSetup::OverThenDown);
    EXPECT_EQ(got.GetPageSetup().RowBreaks(), (std::vector<std::int32_t>{20, 50}));
    EXPECT_EQ(got.GetPageSetup().ColumnBreaks(), std::vector<std::int32_t>{4});
    EXPECT_FALSE(got.GetHeaders().alignWithMargins);
    EXPECT_TRUE(got.GetHeaders().differentFirst);
    const Header::Area& gotLeft = got.GetHeaders().firstHeader->Left();
    ASSERT_EQ(gotLeft.Count(), 5u);
    EXPECT_EQ(As<Header::FontName>(gotLeft.Item(0))->style, u"Bold Italic");
    EXPECT_EQ(As<Header::Text>(gotLeft.Item(3))->text, u"Quarter <1> & \"2\"");
    EXPECT_EQ(As<Header::Picture>(gotLeft.Item(4))->image, picture.image);
    EXPECT_EQ(As<Header::Picture>(gotLeft.Item(4))->width, 400);
    EXPECT_EQ(got.GetHeaders().evenFooter->Centre().Count(), 7u);
    EXPECT_EQ(got.GetProtection().PasswordHash(), 0x83AF);
    EXPECT_EQ(got.GetOleObjects().Item(0)->Data(), object.Data());
    EXPECT_EQ(got.GetOleObjects().Item(0)->ShapeId(), 3);
    EXPECT_EQ(got.BackgroundPicture(), sheet.BackgroundPicture());
    EXPECT_EQ(got.TabColor(), sheet.TabColor());
    const std::string sheetText = first.substr(first.find("<Datasheet id=\"1\" codeName"));
    const std::vector<std::string> order = {"<BgPicture>424D00FF</BgPicture>", "<PageSettings", "<PageSetup",
                                            "<HeaderFooter", "<Protection", "<OleObjects", "<TabColor", "<Columns"};
    // Neighbours are compared by where they first occur. A missing element is found at npos, the
    // largest value, so it fails against the element that follows it.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(sheetText.find(order[i - 1]), sheetText.find(order[i])) << order[i - 1] << " before " << order[i];
}

TEST_F(XmlBookSheetParts, MutatedPrintedSheetsLoadOrFailCleanly)
{
    const std::string saved = Save(*PrintedBook());
    // Edits start at the theme and leave the text before it intact.
    const size_t from = saved.find("<Theme>");
    std::vector<SharedPtr<Book>> books;
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(39);
    for (int round = 0; round < 150; ++round) {
        std::string text = saved;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int edit = 0; edit < edits; ++edit) {
            // Past the sheet list, where the elements of this test live.
            const size_t at = from + random() % (text.size() - from);
            // One edit overwrites a character with a 7-bit one, erases up to 8 characters, or
            // copies a piece of up to 16 characters to another place. Copied pieces tend to repeat
            // tags and attributes, and erase stops at the end of the text by itself.
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 128); break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, text.substr(from + random() % (text.size() - from), 1 + random() % 16)); break;
            }
        }
        // Kept alive: a book the application made active must outlive it.
        books.push_back(NewBook());
        CTextStream stream(text);
        // The result is ignored on purpose, since an edited text may load or be refused. The test
        // fails if a load throws or crashes.
        books.back()->LoadFromStream(stream, u".xml", u"Packed");
    }
}

} // namespace XmlBookTest
