// The shared colour reader, the theme and the rich-text reader, each on
// small fragments of the parts that carry them.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/StylesPart.h"

#include "foundation/Utf.h"
#include "model/RichText.h"
#include "model/Theme.h"
#include "workbook/LoadBudget.h"

namespace XlsxTest {

using Spreadsheet::Color;
using Spreadsheet::MakeColorRef;

namespace {

// The leading space lets the declaration follow an element name directly, as in "<a:r" +
// kDrawingXmlns. This one binds the prefix a, while kMainXmlns below sets the default namespace,
// so cell fragments are written without prefixes.
const std::string kDrawingXmlns = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
const std::string kMainXmlns = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A fragment whose root element is the one the test reads.
struct FormattingFragment {
    explicit FormattingFragment(const std::string& text) : part(XmlLib::Parser::Parse(text)) {}
    // Walks the entries in order and returns the first that has no parent. The element is built on
    // the address of part, so the fragment has to outlive each element taken from it. With no such
    // entry the result is a default element.
    Xlsm::Xml::CElement Root() const
    {
        for (uint32_t entry = 0; entry < part.Document()->EntryCount(); ++entry)
            if (part.ParentOf(entry) == Xlsm::Xml::CPart::NoParent)
                return Xlsm::Xml::CElement(&part, entry);
        return {};
    }
    Xlsm::Xml::CPart part;
};

// Builds an expected colour. Alpha is set after FromRgb because that call takes just the packed
// red, green and blue.
Color FormattingRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 255)
{
    Color color = Color::FromRgb(MakeColorRef(r, g, b));
    color.Alpha = alpha;
    return color;
}

// Takes the colour by value, so the edit touches a copy and the result can stand inside a table's
// initialiser. The edit is a plain function pointer: a lambda passed here must capture nothing.
Color FormattingWith(Color color, void (*edit)(Color&))
{
    edit(color);
    return color;
}

} // namespace

// Feeds ReadColor both ways a colour is written: as attributes on the element itself (rgb, theme,
// indexed) and as a child element (srgbClr, schemeClr, sysClr). Each row compares the whole Color,
// so a modifier left over from another form shows up as a difference.
TEST(XlsxColors, AttributeAndChildFormsGiveTheModelColour)
{
    struct Case {
        const char* what;
        std::string xml;
        // The namespace handed to ReadColor along with the element: DrawingNs for the solidFill
        // rows, MainNs for the color rows.
        std::string_view ns;
        Color expected;
    };
    const std::string A = kDrawingXmlns;
    // Packed colours hold red in the low byte, so FF0000 is 255. A drawing's alpha is in
    // thousandths of a percent: 40000 is 40 %, and 0.4 * 255 = 102. In an eight-digit rgb
    // attribute the alpha comes first, so 80FF0000 is red with alpha 0x80. A scheme name that is
    // not known still counts as a colour, with index 0xFFFFFFFF.
    const Case cases[] = {
        {"scheme colour with lumMod", "<a:solidFill" + A + "><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>",
         Xlsm::Xml::DrawingNs, FormattingWith(Color(Color::ThemeColor, 4), [](Color& c) { c.LumMod = 75000; })},
        {"srgbClr red", "<a:solidFill" + A + "><a:srgbClr val=\"FF0000\"/></a:solidFill>", Xlsm::Xml::DrawingNs,
         Color::FromRgb(255)},
        {"srgbClr with alpha", "<a:solidFill" + A + "><a:srgbClr val=\"FF0000\"><a:alpha val=\"40000\"/></a:srgbClr></a:solidFill>",
         Xlsm::Xml::DrawingNs, FormattingRgb(255, 0, 0, 102)},
        {"attribute beats child", "<a:solidFill" + A + " rgb=\"FF00FF00\"><a:srgbClr val=\"FF0000\"/></a:solidFill>",
         Xlsm::Xml::DrawingNs, FormattingRgb(0, 255, 0)},
        {"later child with its own modifiers",
         "<a:solidFill" + A + "><a:srgbClr val=\"FF0000\"><a:alpha val=\"40000\"/></a:srgbClr>"
         "<a:schemeClr val=\"dk1\"><a:lumOff val=\"5000\"/></a:schemeClr></a:solidFill>",
         Xlsm::Xml::DrawingNs, FormattingWith(Color::FromRgb(255), [](Color& c) {
             // The second child decides type and index, with dk1 as index 1. The expected value
             // still starts from the first child's red, but without its alpha of 102: modifiers
             // belong to the child that carries them.
             c.Type = Color::ThemeColor;
             c.Val = 1;
             c.LumOff = 5000;
         })},
        {"sysClr whatever lastClr says", "<a:solidFill" + A + "><a:sysClr val=\"windowText\" lastClr=\"FFFFFF\"/></a:solidFill>",
         Xlsm::Xml::DrawingNs, Color(Color::System, 9)},
        {"unknown scheme name", "<a:solidFill" + A + "><a:schemeClr val=\"bogus\"/></a:solidFill>", Xlsm::Xml::DrawingNs,
         Color(Color::ThemeColor, 0xFFFFFFFFu)},
        {"rgb with alpha", "<color" + kMainXmlns + " rgb=\"80FF0000\"/>", Xlsm::Xml::MainNs, FormattingRgb(255, 0, 0, 0x80)},
        {"theme with tint", "<color" + kMainXmlns + " theme=\"3\" tint=\"-0.25\"/>", Xlsm::Xml::MainNs, Color::FromTheme(3, -0.25)},
        {"indexed", "<color" + kMainXmlns + " indexed=\"64\"/>", Xlsm::Xml::MainNs, Color(Color::Indexed, 64)},
    };
    for (const Case& c : cases) {
        const FormattingFragment fragment(c.xml);
        // A fresh colour for each row, so nothing read for one case can help the next one pass.
        Color color;
        // A non-fatal check, so that the comparison below still prints the colour's fields when
        // the reader reports failure.
        EXPECT_TRUE(Xlsm::Load::Impl::ReadColor(fragment.Root(), c.ns, color)) << c.what;
        EXPECT_EQ(color, c.expected) << c.what << ": kind " << int(color.Type) << " index " << color.Val << " rgb "
                                     << color.Clr << " alpha " << int(color.Alpha);
    }
    const FormattingFragment none("<a:solidFill" + A + "><a:noFill/></a:solidFill>");
    // The value 7 is one the fragment cannot produce, so any write by the failing read would show.
    // A false result must leave the caller's colour as it was.
    Color untouched = Color::FromRgb(7);
    EXPECT_FALSE(Xlsm::Load::Impl::ReadColor(none.Root(), Xlsm::Xml::DrawingNs, untouched));
    EXPECT_EQ(untouched, Color::FromRgb(7));
}

TEST(XlsxColors, NamesAndHexadecimalTexts)
{
    // One colour is used for the whole run of ColorName calls on purpose: the last check depends
    // on what the earlier successful call left in it.
    Color color;
    // The bracketed number after the name has no say in the result: the index is 1, from the name,
    // and not 80.
    EXPECT_TRUE(Xlsm::Load::Impl::ColorName("infoBackground [80]", color));
    EXPECT_EQ(color, Color(Color::System, 1));
    EXPECT_TRUE(Xlsm::Load::Impl::ColorName("#FFFFE1", color));
    EXPECT_EQ(color.Type, Color::Rgb);
    // FFFFE1 ends in E1, which is 14 * 16 + 1 = 225 for blue.
    EXPECT_EQ(color.Clr, MakeColorRef(255, 255, 225));
    EXPECT_FALSE(Xlsm::Load::Impl::ColorName("chartreuse", color));
    EXPECT_FALSE(Xlsm::Load::Impl::ColorName("", color));
    // Both failed lookups, the unknown name and the empty text, must have left the value of
    // #FFFFE1 in place.
    EXPECT_EQ(color.Clr, MakeColorRef(255, 255, 225));

    // Texts of every length are read within their bounds; three digits are
    // the short form.
    const std::pair<std::string_view, uint32_t> hex[] = {
        {"", 0},           {"#", 0},         {"F", 0},          {"FF", 0},
        {"#F0A", MakeColorRef(0xFF, 0x00, 0xAA)}, {"f0a", MakeColorRef(0xFF, 0x00, 0xAA)},
        {"FF00", 0},       {"FF000", 0},     {"00FF00", MakeColorRef(0, 255, 0)},
        {"GG00FF", MakeColorRef(0, 0, 255)},  {"FF0000 [10]", 255}, {"80FF0000", 0}, {"#abc def", MakeColorRef(0xAA, 0xBB, 0xCC)},
    };
    // Three digits are doubled one by one, so F0A becomes FF, 00, AA; six are read as pairs; other
    // lengths, eight included, give 0. A leading # is optional and what follows a space is
    // ignored. A pair that is not hexadecimal counts as 0, so GG00FF keeps its blue. Since 0 is
    // also black, a caller cannot tell a bad text from a black one.
    for (const auto& [text, expected] : hex)
        EXPECT_EQ(Xlsm::Load::HexColor(text), expected) << text;
    // A minus sign counts wherever it stands and the digits around it are joined: 1 and 2 make 12,
    // then the sign gives -12.
    EXPECT_EQ(Xlsm::Load::LooseInteger("1-2"), -12);
    // Too large a number stops at the largest 32-bit signed value instead of wrapping round.
    EXPECT_EQ(Xlsm::Load::LooseInteger("99999999999999999999"), 0x7FFFFFFF);
}

class XlsxTheme : public CXlsxFixture {
protected:
    // Wraps the given schemes in the theme and themeElements elements. Callers pass clrScheme,
    // fontScheme or both, and leaving one out is how the tests check that its part of the theme
    // survives.
    static std::string ThemeXml(const std::string& elements)
    {
        return "<a:theme" + kDrawingXmlns + " name=\"T\"><a:themeElements>" + elements + "</a:themeElements></a:theme>";
    }
};

TEST_F(XlsxTheme, SchemeColoursAliasesAndFonts)
{
    auto book = NewBook();
    // A reference into the book's own theme. It is read again after each load, so loading has to
    // change this theme in place, and the book must stay alive as long as the reference is used.
    Spreadsheet::Theme::Theme& theme = *book->GetTheme();
    // A copy taken before the load, since the scheme below has no accent6 to compare with.
    const Color accent6 = theme.values[9];
    Xlsm::Load::ThemeDocument(*book,
                              ThemeXml("<a:clrScheme name=\"c\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                                       "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
                                       "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:ea typeface=\"\"/></a:majorFont>"
                                       "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"),
                              u"xl/theme/theme1.xml");
    // The system colour is kept as a system index; lastClr is not turned into an RGB value. Note
    // the order of the slots: dk1 goes to 1 and lt1 to 0, the reverse of the order in the XML.
    EXPECT_EQ(theme.values[1], Color(Color::System, 9));
    EXPECT_EQ(theme.values[0], Color::FromRgb(MakeColorRef(255, 255, 255)));
    EXPECT_EQ(theme.values[4], Color::FromRgb(MakeColorRef(0x44, 0x72, 0xC4)));
    EXPECT_EQ(theme.values[9], accent6) << "a missing element keeps its colour";
    // Slots 14 and 12 are aliases that must follow dk1 and lt1 after a load. If they kept their
    // earlier colours, cells using an alias would differ from those using the slot itself.
    EXPECT_EQ(theme.values[14], theme.values[1]);
    EXPECT_EQ(theme.values[12], theme.values[0]);
    EXPECT_FALSE(theme.fontScheme->fonts[0]) << "a major font without a:latin";
    // Fatal on failure, because the next line dereferences the font. Slot 0 is the major font and
    // slot 1 the minor one.
    ASSERT_TRUE(theme.fontScheme->fonts[1]);
    EXPECT_EQ(theme.fontScheme->fonts[1]->Name(), u"Calibri");

    // Without a font scheme the fonts stay.
    Xlsm::Load::ThemeDocument(*book, ThemeXml("<a:clrScheme name=\"c\"/>"), u"xl/theme/theme1.xml");
    // Calibri comes from the first load. The second document has an empty colour scheme and no
    // fontScheme, so it must not clear the slot.
    ASSERT_TRUE(theme.fontScheme->fonts[1]);
    EXPECT_EQ(theme.fontScheme->fonts[1]->Name(), u"Calibri");
}

TEST_F(XlsxTheme, ThemePackagesInMemory)
{
    auto book = NewBook();
    Spreadsheet::Theme::Theme& theme = *book->GetTheme();
    // A copy of all the colours, so that the three calls below can be checked together for having
    // changed none of them.
    const std::vector<Color> before = theme.values;
    const std::string red = ThemeXml("<a:clrScheme name=\"c\"><a:accent2><a:srgbClr val=\"FF0000\"/></a:accent2></a:clrScheme>");

    // A valid theme under another name, then five bytes that merely begin like a zip, then no
    // bytes at all: each is passed over without an exception and without touching the theme.
    Xlsm::Load::ThemePackage(*book, MakePackage({{"theme/theme/other.xml", red}}));
    Xlsm::Load::ThemePackage(*book, std::vector<uint8_t>{'P', 'K', 3, 4, 0});
    Xlsm::Load::ThemePackage(*book, {});
    EXPECT_EQ(theme.values, before);

    // The same XML as in the first package, now under the expected entry name. That it takes
    // effect here shows that the name, not the content, made the first call do nothing.
    Xlsm::Load::ThemePackage(*book, MakePackage({{"theme/theme/theme1.xml", red}}));
    EXPECT_EQ(theme.values[5], Color::FromRgb(255));

    // Once the entry is found, damaged XML is an error and no longer ignored. The exception is
    // caught by hand because its message is checked too: it must name the entry that failed.
    try {
        Xlsm::Load::ThemePackage(*book, MakePackage({{"theme/theme/theme1.xml", "<a:theme"}}));
        ADD_FAILURE() << "a damaged theme loaded";
    } catch (const Serialization::CException& error) {
        EXPECT_NE(error.Message().find(u"theme/theme/theme1.xml"), std::u16string::npos);
    }
}

// ---- Rich text.

namespace {

namespace RT = Spreadsheet::RichText;

// Reads one run element into a new Div. The parsed fragment ends with this function while the run
// lives on, so tests look at the run alone and never at the XML behind it.
Spreadsheet::SharedPtr<RT::Div> FormattingRun(const std::string& xml, std::string_view ns)
{
    const FormattingFragment fragment(xml);
    auto run = Spreadsheet::MakeShared<RT::Div>();
    Xlsm::Load::Text::Run(fragment.Root(), *run, ns);
    return run;
}

// The text is pasted in unescaped, so callers must pass valid XML content. Empty properties give a
// run with no rPr element at all.
std::string FormattingDrawingRun(const std::string& properties, const std::string& text = "x")
{
    return "<a:r" + kDrawingXmlns + ">" + properties + "<a:t>" + text + "</a:t></a:r>";
}

} // namespace

TEST(XlsxRichText, RunProperties)
{
    using Xlsm::Xml::DrawingNs;
    // Drawing sizes are in hundredths of a point and are rounded to whole points: 1100 gives 11,
    // and 1150, which is 11.5, gives 12. Cell runs keep their fractions instead.
    EXPECT_EQ(FormattingRun(FormattingDrawingRun("<a:rPr sz=\"1100\"/>"), DrawingNs)->GetStyle().fontSize, 11);
    EXPECT_EQ(FormattingRun(FormattingDrawingRun("<a:rPr sz=\"1150\"/>"), DrawingNs)->GetStyle().fontSize, 12);
    // Without an sz attribute the size bit in the mask stays clear, which is how a style says that
    // it leaves the size to the level above.
    EXPECT_EQ(FormattingRun(FormattingDrawingRun("<a:rPr lang=\"en\"/>"), DrawingNs)->GetStyle().mask & RT::Style::MaskSize, 0u);

    auto small = FormattingRun("<r" + kMainXmlns + "><rPr><sz val=\"6\"/><b/><u val=\"none\"/></rPr><t>x</t></r>",
                               Xlsm::Xml::MainNs);
    EXPECT_EQ(small->GetStyle().fontSize, 6);
    // The run names no font; the face comes from its size of 6 points alone.
    EXPECT_EQ(small->GetStyle().fontName, u"Small Fonts");
    EXPECT_TRUE(small->GetStyle().fontBold);
    EXPECT_FALSE(small->GetStyle().fontUnderline);

    auto face = FormattingRun(FormattingDrawingRun("<a:rPr b=\"1\"><a:latin typeface=\"Arial\"/><a:ea typeface=\"Mincho\"/>"
                                                   "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:rPr>"),
                              DrawingNs);
    // Of the two faces given, the ea one is kept over the latin one.
    EXPECT_EQ(face->GetStyle().fontName, u"Mincho");
    EXPECT_TRUE(face->GetStyle().fontBold);
    EXPECT_EQ(face->GetStyle().color, Color::FromRgb(MakeColorRef(0, 255, 0)));
    auto theme = FormattingRun(FormattingDrawingRun("<a:rPr><a:latin typeface=\"+mn-lt\"/></a:rPr>"), DrawingNs);
    // A typeface such as +mn-lt refers to the theme's font and is no font name. It is not stored,
    // and the name bit stays clear, so the reference is not taken for a literal face.
    EXPECT_TRUE(theme->GetStyle().fontName.empty());
    EXPECT_EQ(theme->GetStyle().mask & RT::Style::MaskName, 0u);

    auto colored = FormattingRun("<r" + kMainXmlns + "><rPr><color rgb=\"FF0000FF\"/><rFont val=\"Tahoma\"/>"
                                 "<vertAlign val=\"superscript\"/></rPr><t>x</t></r>",
                                 Xlsm::Xml::MainNs);
    EXPECT_EQ(colored->GetStyle().color, Color::FromRgb(MakeColorRef(0, 0, 255)));
    EXPECT_EQ(colored->GetStyle().fontName, u"Tahoma");
    EXPECT_EQ(colored->GetStyle().vertAlign, 2);
}

// Drawings name a run's underline (u="sng", u="dbl"), cells give it as an
// element whose value names the kind; every kind but none underlines, the
// double ones twice.
TEST(XlsxRichText, RunUnderlinesTakeTheKindTheirVocabularyNames)
{
    using Xlsm::Xml::DrawingNs;
    using Xlsm::Xml::MainNs;
    // Wraps a cell-style underline element in a run, as FormattingDrawingRun does for drawings.
    const auto cell = [](const std::string& u) {
        return "<r" + kMainXmlns + "><rPr>" + u + "</rPr><t>x</t></r>";
    };
    // The boolean spellings 1 and 0 are accepted beside the named kinds. Rows with none or 0
    // differ from rows with no underline property in the last column alone: the first are given
    // and off, the others not given.
    const struct {
        std::string run;
        std::string_view ns;
        bool underline;
        bool twice;
        bool given; // the run says whether it is underlined, on or off
    } cases[] = {
        {FormattingDrawingRun("<a:rPr u=\"sng\"/>"), DrawingNs, true, false, true},
        {FormattingDrawingRun("<a:rPr u=\"dbl\"/>"), DrawingNs, true, true, true},
        {FormattingDrawingRun("<a:rPr u=\"wavyDbl\"/>"), DrawingNs, true, true, true},
        {FormattingDrawingRun("<a:rPr u=\"heavy\"/>"), DrawingNs, true, false, true},
        {FormattingDrawingRun("<a:rPr u=\"none\"/>"), DrawingNs, false, false, true},
        {FormattingDrawingRun("<a:rPr u=\"1\"/>"), DrawingNs, true, false, true},
        {FormattingDrawingRun("<a:rPr u=\"0\"/>"), DrawingNs, false, false, true},
        {FormattingDrawingRun("<a:rPr b=\"1\"/>"), DrawingNs, false, false, false},
        {cell("<u/>"), MainNs, true, false, true},
        {cell("<u val=\"double\"/>"), MainNs, true, true, true},
        {cell("<u val=\"doubleAccounting\"/>"), MainNs, true, true, true},
        {cell("<u val=\"singleAccounting\"/>"), MainNs, true, false, true},
        {cell("<u val=\"none\"/>"), MainNs, false, false, true},
        {cell("<b/>"), MainNs, false, false, false},
    };
    for (const auto& c : cases) {
        const auto run = FormattingRun(c.run, c.ns);
        const RT::Style& style = run->GetStyle();
        EXPECT_EQ(style.fontUnderline, c.underline) << c.run;
        // The double flag counts only together with fontUnderline, so its value does not matter
        // when the run is not underlined.
        EXPECT_EQ(style.fontUnderline && style.fontDoubleUnderline, c.twice) << c.run;
        // The mask bit separates a run that turns the line off from one that is silent. Without
        // it, a run with u="none" could not override an underlined paragraph.
        EXPECT_EQ((style.mask & RT::Style::MaskUnderline) != 0, c.given) << c.run;
    }
    // A paragraph's default run properties name the kind too.
    const FormattingFragment paragraph("<a:p" + kDrawingXmlns + "><a:pPr><a:defRPr u=\"dbl\"/></a:pPr></a:p>");
    RT::Style defaults;
    Xlsm::Load::Text::DefaultRunProperties(paragraph.Root().Child(DrawingNs, "pPr").Child(DrawingNs, "defRPr"),
                                           defaults);
    EXPECT_TRUE(defaults.fontUnderline && defaults.fontDoubleUnderline);
}

// A cell's run keeps its size as written, as the cell's font does; under 8
// points it takes the small face.
TEST(XlsxRichText, CellRunSizesKeepTheirFractions)
{
    // The limit for the small face is strict: 7.5 takes it, 8 does not. A size with a decimal
    // comma and a size of 0 both end as 0 points, and 0 does not count as small, so the face stays
    // empty.
    const struct {
        const char* size;
        double points;
        const char16_t* face;
    } cases[] = {
        {"10.5", 10.5, u""}, {"10.9", 10.9, u""}, {"7.5", 7.5, u"Small Fonts"}, {"8", 8, u""},
        {"10,5", 0, u""},    {"0", 0, u""},
    };
    for (const auto& c : cases) {
        const auto run = FormattingRun(
            "<r" + kMainXmlns + "><rPr><sz val=\"" + c.size + "\"/></rPr><t>x</t></r>", Xlsm::Xml::MainNs);
        // Compared exactly. 10.9 has no exact binary form, so rounding the size or storing it in a
        // narrower type would make this fail.
        EXPECT_EQ(run->GetStyle().fontSize, c.points) << c.size;
        EXPECT_EQ(run->GetStyle().fontName, c.face) << c.size;
    }
}

// The whole text has to be an error literal for it to be dropped. A leading # is not enough, as
// "#1 priority" and a lone "#" show.
TEST(XlsxRichText, OnlyErrorLiteralsLoseTheirText)
{
    using Xlsm::Xml::DrawingNs;
    EXPECT_TRUE(FormattingRun(FormattingDrawingRun("", "#N/A"), DrawingNs)->StoredText().empty());
    EXPECT_TRUE(FormattingRun(FormattingDrawingRun("", "#REF!"), DrawingNs)->StoredText().empty());
    EXPECT_EQ(FormattingRun(FormattingDrawingRun("", "#1 priority"), DrawingNs)->StoredText(), u"#1 priority");
    EXPECT_EQ(FormattingRun(FormattingDrawingRun("", "#"), DrawingNs)->StoredText(), u"#");
}

// Texts read with the budget of a book's load, as the loader reads them.
class XlsxTextBodies : public CXlsxFixture {};

TEST_F(XlsxTextBodies, BodiesAndParagraphs)
{
    // The root's own prefix is bound to a made-up namespace, which shows that Body reads the
    // drawing elements inside it whatever the root belongs to.
    const FormattingFragment body("<xdr:txBody xmlns:xdr=\"urn:d\"" + kDrawingXmlns +
                                  "><a:bodyPr anchor=\"ctr\"/><a:p><a:pPr algn=\"ctr\"/><a:r><a:t>one</a:t></a:r>"
                                  "<a:fld type=\"slidenum\"><a:t>2</a:t></a:fld></a:p>"
                                  "<a:p><a:pPr algn=\"just\"><a:defRPr sz=\"1400\" b=\"1\"/></a:pPr></a:p></xdr:txBody>");
    RT::Text text;
    const auto owner = NewBook();
    // The budget is made from a book, so even a test that reads loose XML needs one, and the book
    // is declared first to outlive it.
    WbLib::CLoadBudget budget(*owner);
    Xlsm::Load::Text::Body(body.Root(), text, budget);
    ASSERT_EQ(text.Count(), 1u);
    // The vertical anchor shares textAlign with the horizontal alignment. Masking with 0x70 picks
    // out the anchor, where ctr is 0x20; the paragraphs below hold ctr as 2 and just as 0x100,
    // both outside that mask.
    EXPECT_EQ(text.GetStyle().textAlign & 0x70, 0x20);
    const RT::Block& block = *text.Item(0);
    // Both paragraphs go into one block, as its items, and not into a block each.
    ASSERT_EQ(block.Count(), 2u);
    const RT::Item& first = *block.Item(0);
    EXPECT_EQ(first.GetKind(), RT::Item::KindP);
    EXPECT_EQ(first.GetStyle().textAlign, 2);
    ASSERT_EQ(first.Children::Count(), 2u);
    EXPECT_EQ(first.Child(0)->StoredText(), u"one");
    EXPECT_EQ(first.Child(1)->GetKind(), RT::Item::KindField);
    const RT::Item& second = *block.Item(1);
    EXPECT_EQ(second.GetStyle().textAlign, 0x100);
    // This paragraph has no runs, so its size and weight can come from defRPr alone. The flag
    // records that, and 1400 hundredths give 14 points.
    EXPECT_TRUE(second.GetStyle().defRPr);
    EXPECT_EQ(second.GetStyle().fontSize, 14);
    EXPECT_TRUE(second.GetStyle().fontBold);
}

// A paragraph underlined by its default run properties: a run that says
// u="none" stands without a line, one that says nothing takes the
// paragraph's, one that names its own kind keeps it. Styles apply level by
// level as their masks say, the paragraph's first.
TEST_F(XlsxTextBodies, ARunsOwnUnderlineWinsOverItsParagraphsDefault)
{
    using Xlsm::Xml::DrawingNs;
    namespace RT = Spreadsheet::RichText;
    const FormattingFragment fragment("<a:p" + kDrawingXmlns +
                                      "><a:pPr><a:defRPr u=\"sng\"/></a:pPr>"
                                      "<a:r><a:rPr u=\"none\"/><a:t>off</a:t></a:r>"
                                      "<a:r><a:rPr b=\"1\"/><a:t>kept</a:t></a:r>"
                                      "<a:r><a:rPr u=\"dbl\"/><a:t>own</a:t></a:r></a:p>");
    RT::P paragraph;
    const auto owner = NewBook();
    WbLib::CLoadBudget budget(*owner);
    Xlsm::Load::Text::Paragraph(fragment.Root(), paragraph, DrawingNs, budget);
    ASSERT_EQ(paragraph.Count(), 3u);
    // Works out the lines drawn under a run as 0, 1 or 2 by applying the paragraph's style and
    // then the run's. A style whose underline bit is clear changes nothing, so for run 1 the
    // paragraph's 1 stands; run 0 has the bit set with the line off and goes from 1 to 0; run 2
    // goes from 1 to 2.
    const auto lines = [&](unsigned index) {
        int drawn = 0;
        // The order matters: with the run's style first, the paragraph's default would overwrite
        // it.
        for (const RT::Style* style : {&paragraph.GetStyle(), &paragraph.Child(index)->GetStyle()})
            if (style->mask & RT::Style::MaskUnderline)
                drawn = !style->fontUnderline ? 0 : style->fontDoubleUnderline ? 2 : 1;
        return drawn;
    };
    const struct {
        unsigned run;
        int lines;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.run), c.lines) << "run " << c.run;
}

// Text placed directly under the text element and text inside a run become two items of one block,
// in document order. The trailing space of the first must survive, or the two words would join.
TEST_F(XlsxTextBodies, CommentsKeepPlainTextBesideRuns)
{
    const FormattingFragment comment("<comment" + kMainXmlns + " ref=\"A1\"><text><t>plain </t>"
                                     "<r><rPr><b/></rPr><t>bold</t></r></text></comment>");
    RT::Text text;
    const auto owner = NewBook();
    WbLib::CLoadBudget budget(*owner);
    Xlsm::Load::Text::Comment(comment.Root(), text, budget);
    ASSERT_EQ(text.Count(), 1u);
    const RT::Block& block = *text.Item(0);
    ASSERT_EQ(block.Count(), 2u);
    EXPECT_EQ(block.Item(0)->StoredText(), u"plain ");
    EXPECT_EQ(block.Item(1)->StoredText(), u"bold");
    EXPECT_TRUE(block.Item(1)->GetStyle().fontBold);

    RT::Text none;
    // The temporary fragment lives until the end of this statement, which is long enough for the
    // call. A comment without a text element adds no block.
    Xlsm::Load::Text::Comment(FormattingFragment("<comment" + kMainXmlns + "/>").Root(), none, budget);
    EXPECT_EQ(none.Count(), 0u);
}

class XlsxChartText : public CXlsxFixture {};

TEST_F(XlsxChartText, ReferencesAndLiterals)
{
    // A loaded book with a real Sheet1 is needed because ChartText resolves the formula's sheet
    // name against it.
    auto book = LoadEntries(BookEntries(WorkbookXml("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"),
                                        RelsXml(WorksheetRel(1, "rId1"))));
    const std::string C = " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"";
    const FormattingFragment reference("<c:tx" + C + "><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount val=\"2\"/>"
                                       "<c:pt idx=\"0\"><c:v>first</c:v></c:pt><c:pt idx=\"1\"><c:v>second</c:v></c:pt>"
                                       "</c:strCache></c:strRef></c:tx>");
    RT::Text text;
    WbLib::CLoadBudget budget(*book);
    Xlsm::Load::Text::ChartText(reference.Root(), text, *book, budget);
    ASSERT_EQ(text.Count(), 1u);
    ASSERT_EQ(text.Item(0)->Count(), 1u);
    const auto& item = *text.Item(0)->Item(0);
    // Fatal on failure, since the static_cast below is valid only for an item of this kind.
    ASSERT_EQ(item.GetKind(), RT::Item::KindStrRef);
    // The text shown comes from the first cached point; the second one is not appended.
    EXPECT_EQ(item.StoredText(), u"first");
    const _st_ref& target = static_cast<const RT::StrRef&>(item).Reference();
    EXPECT_NE(target.sheet, _st_ref::NoSheet);
    // Rows and columns count from zero, so $B$1 is row 0, column 1.
    EXPECT_EQ(target.range.first.row, 0);
    EXPECT_EQ(target.range.first.column, 1);

    // A literal value stands beside a reference whose formula is empty. The literal wins and gives
    // a plain Div, not a StrRef that points nowhere.
    const FormattingFragment literal("<c:tx" + C + "><c:v>Sales</c:v><c:strRef><c:f></c:f></c:strRef></c:tx>");
    RT::Text plain;
    Xlsm::Load::Text::ChartText(literal.Root(), plain, *book, budget);
    ASSERT_EQ(plain.Count(), 1u);
    ASSERT_EQ(plain.Item(0)->Count(), 1u);
    EXPECT_EQ(plain.Item(0)->Item(0)->GetKind(), RT::Item::KindDiv);
    EXPECT_EQ(plain.Item(0)->Item(0)->StoredText(), u"Sales");
}

} // namespace XlsxTest
