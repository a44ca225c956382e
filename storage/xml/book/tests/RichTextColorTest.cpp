/*
 * Checks that colours and rich text come out as the expected XML and are read back as the same
 * model. Free helpers run one reader on a single root element, or one writer into a byte buffer,
 * so most cases need no whole book file; the rich text fixture adds a loaded demo book, which both
 * its writer and its reader take. The usual path is to build or read an item, write it, read that
 * text and compare. Much of it turns on the style mask, which tells a value that was given from
 * one that merely equals the default.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/load/LoadContext.h"
#include "storage/xml/load/RichTextReader.h"
#include "storage/xml/save/ColorWriter.h"
#include "storage/xml/save/RichTextWriter.h"
#include "storage/xml/save/SaveContext.h"

#include "model/Datasheet.h"
#include "model/RichText.h"
#include "model/Sheets.h"

#include <functional>
#include <string>

namespace XmlBookTest {

namespace RT = Spreadsheet::RichText;
using Spreadsheet::Color;
using Spreadsheet::SharedPtr;

// Reads the one element of an XML text through the book's parser, handing
// its name to the test's reader.
class CSingleElementHandler {
public:
    // Keeps the reader to run once the root element is met. The parser is set separately and must
    // be in place before the document is read, as OnChild dereferences it without a check.
    explicit CSingleElementHandler(std::function<void(XmlStorage::Load::Parser&)> read) : m_read(std::move(read)) {}
    // The element's name is ignored: the test has already chosen the reader, so a root of any name
    // goes to it.
    void OnChild(Utils::CStringRef) { m_read(*parser); }
    XmlStorage::Load::Parser* parser = nullptr;

private:
    std::function<void(XmlStorage::Load::Parser&)> m_read;
};

// Puts an XML declaration before the element and parses the result from memory. The callback runs
// inside ReadDocument, on this call's stack, so a lambda may capture the caller's locals by
// reference.
void ReadSingleElement(const std::string& element, std::function<void(XmlStorage::Load::Parser&)> read)
{
    const std::string text = "<?xml version=\"1.0\"?>" + element;
    XmlLib::Stream::Read::CMemory source(text.data(), text.size());
    XmlStorage::Load::Parser parser(source);
    CSingleElementHandler handler(std::move(read));
    handler.parser = &parser;
    XmlLib::Stream::Read::ReadDocument(parser, handler);
}

std::string WrittenBy(const std::function<void(XmlStorage::Save::Writer&)>& write)
{
    XmlLib::Stream::Write::CBytes sink;
    XmlStorage::Save::Writer writer(sink);
    write(writer);
    // The bytes are taken only after the flush, because the writer may still hold output that has
    // not reached the sink.
    writer.Flush(true);
    return std::string(sink.bytes.begin(), sink.bytes.end());
}

Color ColorFrom(const std::string& element)
{
    Color color = Color::FromRgb(0x123456);  // replaced whole by the element
    ReadSingleElement(element, [&](XmlStorage::Load::Parser& parser) { color = XmlStorage::Load::Impl::ReadColor(parser); });
    return color;
}

TEST(XmlBookColor, WritesOnlyTheFieldsThatDifferFromTheAutomaticColourAndReadsThemBack)
{
    Color lumMod = Color::FromRgb(0);
    // 75000 is written and read back, while the 100 below is left out and the colour still
    // compares equal after reading, so 100 counts as the value of an absent LumMod.
    lumMod.LumMod = 75000;
    Color lumModNotSet = Color::FromRgb(0);
    lumModNotSet.LumMod = 100;
    // Has a Clr but keeps the automatic type, so Clr has to be written without a Type beside it.
    Color edge;
    edge.Clr = 0xF0F0F0;
    Color everything(Color::System, 7);
    everything.Clr = 0x10203;
    everything.Alpha = 128;
    everything.Tint = 0.5;
    everything.Shade = 20000;
    everything.LumMod = 50000;
    everything.LumOff = -25000;
    // Each row pairs a colour with its exact text. Numbers are written in decimal: pure red is
    // 255, as red sits in the low byte of the colour value, 0xF0F0F0 is 15790320 and 0x10203 is
    // 66051. An RGB colour of 0 writes its Type alone, since a Clr of 0 is the default.
    const struct {
        Color color;
        std::string written;
    } cases[] = {
        {Color(), ""},
        {Color::FromRgb(Spreadsheet::MakeColorRef(255, 0, 0)), "<clr Type=\"2\" Clr=\"255\" />"},
        {Color::FromRgb(0xFFFFFF), "<clr Type=\"2\" Clr=\"16777215\" />"},
        {Color::FromTheme(4, -0.25), "<clr Type=\"3\" Val=\"4\" Tint=\"-0.25\" />"},
        {edge, "<clr Clr=\"15790320\" />"},
        {lumMod, "<clr Type=\"2\" LumMod=\"75000\" />"},
        {lumModNotSet, "<clr Type=\"2\" />"},
        {everything, "<clr Type=\"5\" Val=\"7\" Clr=\"66051\" Alpha=\"128\" Tint=\"0.5\" Shade=\"20000\" LumMod=\"50000\" "
                     "LumOff=\"-25000\" />"},
    };
    for (const auto& c : cases) {
        const std::string written = WrittenBy([&](auto& writer) { XmlStorage::Save::WriteColor(writer, "clr", c.color); });
        EXPECT_EQ(written, c.written);
        // The automatic colour writes nothing, and an empty text has no root element to read back.
        if (!written.empty()) {
            EXPECT_EQ(ColorFrom(written), c.color) << written;
        }
    }
    // With WriteColorAlways the element appears even when there is nothing to say, and then stands
    // bare.
    EXPECT_EQ(WrittenBy([](auto& writer) { XmlStorage::Save::WriteColorAlways(writer, "bg", Color()); }), "<bg />");
}

TEST(XmlBookColor, ReadsAbsentAttributesAsTheAutomaticColour)
{
    EXPECT_EQ(ColorFrom("<clr />"), Color());
    EXPECT_EQ(ColorFrom("<clr Type=\"2\" />"), Color::FromRgb(0));
    // Names in any case, children and text dropped, Type wrapping modulo 256.
    EXPECT_EQ(ColorFrom("<CLR type=\"3\" VAL=\"4\" tint=\"-0.25\" Other=\"1\">text<Clr Type=\"2\" /></CLR>"),
              Color::FromTheme(4, -0.25));
    // 258 - 256 = 2, the type of an RGB colour.
    EXPECT_EQ(ColorFrom("<clr Type=\"258\" />").Type, 2);
}

class XmlBookRichText : public CXmlBookFixture {
protected:
    // Every test gets a freshly loaded book, so cells changed by one test are not seen by another.
    void SetUp() override { book = LoadText(DemoBook); }

    // Builds a new save context for each call, so nothing carries over from one written text to
    // the next.
    std::string Write(const RT::Text& text)
    {
        XmlStorage::Save::CContext context{*book};
        return WrittenBy([&](auto& writer) { XmlStorage::Save::Impl::WriteRichText(writer, context, "rtf", &text); });
    }
    // The text stays null if the reader is never reached, so callers rely on the element being
    // well formed.
    SharedPtr<RT::Text> Read(const std::string& element)
    {
        SharedPtr<RT::Text> text;
        ReadSingleElement(element, [&](XmlStorage::Load::Parser& parser) {
            text = XmlStorage::Load::Impl::ReadRichText(parser, *book);
        });
        return text;
    }
    // Puts the items into a single block, which is why tests reach the first of them as
    // Item(0)->Item(0): block first, then item.
    static SharedPtr<RT::Text> TextOf(std::initializer_list<SharedPtr<RT::Item>> items)
    {
        auto text = Spreadsheet::MakeShared<RT::Text>();
        auto block = Spreadsheet::MakeShared<RT::Block>();
        for (const auto& item : items)
            block->Insert(item);
        text->Insert(block);
        return text;
    }

    SharedPtr<Spreadsheet::Book> book;
};

TEST_F(XmlBookRichText, WritesStylesBlocksAndItemAttributes)
{
    // The smallest text that has content: the text and its item each write a Style element, even
    // with nothing set in it.
    EXPECT_EQ(Write(*TextOf({Spreadsheet::MakeShared<RT::Div>(u"A")})),
              "<rtf><Style /><Block><Div text=\"A\"><Style /></Div></Block></rtf>");
    auto font = Spreadsheet::MakeShared<RT::Font>();
    auto sized = Spreadsheet::MakeShared<RT::Font>();
    sized->size = 11;
    sized->name = u"Serif";
    auto aligned = Spreadsheet::MakeShared<RT::Div>(u"");
    aligned->textAlign = 2;
    // Items nest, and the inner one is written after its parent's Style.
    aligned->Insert(Spreadsheet::MakeShared<RT::Bold>());
    auto text = TextOf({font, sized, aligned});
    text->Insert(Spreadsheet::MakeShared<RT::Block>());  // empty: left out
    text->GetStyle().defRPr = true;                      // bare: left out
    // The text's own Style is missing here and no second Block follows, unlike in the output
    // above. A Font writes name and size only when they are set, so the first one shows just its
    // text.
    EXPECT_EQ(Write(*text), "<rtf><Block><Font text=\"\"><Style /></Font>"
                            "<Font text=\"\" name=\"Serif\" size=\"11\"><Style /></Font>"
                            "<Div text=\"\" textAlign=\"2\"><Style /><Bold text=\"\"><Style /></Bold></Div></Block></rtf>");
    // A text whose only block is empty still carries its run style.
    auto empty = Spreadsheet::MakeShared<RT::Text>();
    empty->Insert(Spreadsheet::MakeShared<RT::Block>());
    EXPECT_EQ(Write(*empty), "<rtf><Style /></rtf>");
    // With no block at all nothing is written, not even the rtf element; one empty block is enough
    // to bring it back.
    EXPECT_EQ(Write(RT::Text()), "");
}

TEST_F(XmlBookRichText, RunStyleAttributesFollowTheSetMask)
{
    auto styled = Spreadsheet::MakeShared<RT::Div>(u"x");
    RT::Style& style = styled->GetStyle();
    // Bold and underline are plain fields, so their mask bits are given by hand. This assignment
    // replaces the whole mask and therefore stands before the Set calls, as it would wipe any bit
    // they had set.
    style.mask = RT::Style::MaskBold | RT::Style::MaskUnderline;
    style.fontBold = true;
    style.fontUnderline = true;
    style.SetFontSize(14);
    style.SetFontName(u"Mono");
    style.SetFontColor(Color::FromRgb(255));
    style.textAlign = 4;
    style.vertAlign = 1;
    const std::string written = Write(*TextOf({styled}));
    // The font colour travels as a child element and the other values as attributes, in a fixed
    // order that this text pins.
    EXPECT_NE(written.find("<Style textAlign=\"4\" fontBold=\"1\" fontUnderline=\"1\" fontSize=\"14\" fontName=\"Mono\" "
                           "vertAlign=\"1\"><Color Type=\"2\" Clr=\"255\" /></Style>"),
              std::string::npos)
        << written;
    auto copy = Read(written);
    const RT::Style& read = copy->Item(0)->Item(0)->GetStyle();
    // Comparing the whole mask also catches a bit that reading sets without need, which the single
    // values below would not show.
    EXPECT_EQ(read.mask, style.mask);
    EXPECT_EQ(read.fontSize, 14);
    EXPECT_EQ(read.fontName, u"Mono");
    EXPECT_EQ(read.color, Color::FromRgb(255));
    // Writing the copy must give the same text, so a book does not change by being opened and
    // saved.
    EXPECT_EQ(Write(*copy), written);
}

// A cell's run underlined twice is underlined twice again after the book is
// saved and reopened; a single line stays single, and a run whose
// underline is off writes no second line for a reader to turn on.
TEST_F(XmlBookRichText, ARunsDoubleUnderlineSurvivesTheBooksSaveAndReopen)
{
    // The third row sets the second line on a run whose underline is off. Only fontUnderline=0 is
    // written for it, as the second line means nothing by itself.
    const struct {
        bool underline;
        bool twice;
        const char* written;
    } cases[] = {
        {true, true, "<Style fontUnderline=\"1\" fontDoubleUnderline=\"1\" />"},
        {true, false, "<Style fontUnderline=\"1\" />"},
        {false, true, "<Style fontUnderline=\"0\" />"},
    };
    auto& sheet = *dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{1}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        auto run = Spreadsheet::MakeShared<RT::Div>(u"AB");
        RT::Style& style = run->GetStyle();
        style.mask = RT::Style::MaskUnderline;
        style.fontUnderline = c.underline;
        style.fontDoubleUnderline = c.twice;
        // Saved as row 0, column 4. Each case reuses this cell and replaces its rich text, so the
        // next save holds only the style under test.
        Spreadsheet::Cell& cell = *sheet.GetCell(0, 4, true);
        cell.SetValue(_st_variant(u"AB"));
        cell.Extra().richText = TextOf({run});
        const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
        const std::string saved(bytes.begin(), bytes.end());
        // The expected text includes the closing of the tag, so an extra attribute after it would
        // make the search fail.
        EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
        auto copy = LoadText(saved);
        const Spreadsheet::Cell* read =
            dynamic_cast<Spreadsheet::Datasheet*>(copy->GetSheets().Item(uint16_t{1}))->FindCell(0, 4);
        ASSERT_TRUE(read && read->ExtraIfAny() && read->ExtraIfAny()->richText);
        // The cell holds its rich text under a more general type, so Cast by type id comes before
        // the static_cast; a null result is caught by the assertion below.
        const auto* richText = static_cast<const RT::Text*>(read->ExtraIfAny()->richText->Cast(RT::Text::TypeId()));
        ASSERT_TRUE(richText && richText->Count() == 1 && richText->Item(0)->Count() == 1);
        const RT::Style& kept = richText->Item(0)->Item(0)->GetStyle();
        EXPECT_EQ(kept.fontUnderline, c.underline);
        // The double flag is compared only together with the underline, because it carries no
        // meaning while that is off.
        EXPECT_EQ(kept.fontUnderline && kept.fontDoubleUnderline, c.underline && c.twice);
    }
}

// The second line is read whichever attribute comes first; it is a kind of
// the underline "fontUnderline" turns on, never an underline of its own,
// and a file older than it reads single.
TEST_F(XmlBookRichText, ADoubleUnderlineIsReadInEitherOrderAndOnlyBesideItsUnderline)
{
    // lines is how many lines would be drawn: 0 for none, 1 for single, 2 for double. The first
    // two rows differ only in attribute order and must agree.
    const struct {
        const char* attributes;
        int lines;
    } cases[] = {
        {"fontUnderline=\"1\" fontDoubleUnderline=\"1\"", 2},
        {"fontDoubleUnderline=\"1\" fontUnderline=\"1\"", 2},
        {"fontUnderline=\"1\"", 1},
        {"fontDoubleUnderline=\"1\"", 0},
        {"fontDoubleUnderline=\"1\" fontUnderline=\"0\"", 0},
        {"fontUnderline=\"1\" fontDoubleUnderline=\"0\"", 1},
    };
    for (const auto& c : cases) {
        auto text = Read(std::string("<rtf><Block><Div text=\"x\"><Style ") + c.attributes + " /></Div></Block></rtf>");
        ASSERT_TRUE(text->Count() == 1 && text->Item(0)->Count() == 1) << c.attributes;
        const RT::Style& style = text->Item(0)->Item(0)->GetStyle();
        // A line counts only if the style both gives the underline and switches it on; the flag
        // without the mask bit would say nothing.
        const bool on = (style.mask & RT::Style::MaskUnderline) && style.fontUnderline;
        EXPECT_EQ(!on ? 0 : style.fontDoubleUnderline ? 2 : 1, c.lines) << c.attributes;
        // Written again as read.
        const std::string again = Write(*text);
        // A second line read without its underline is not passed on: the row with
        // fontDoubleUnderline alone counts 0 lines, and its rewritten text lacks the attribute.
        EXPECT_EQ(again.find("fontDoubleUnderline") != std::string::npos, c.lines == 2) << again;
    }
}

// A paragraph underlined but for one run that switches the line off: after
// the book is saved and reopened the run still says off, so that the
// paragraph's line does not come back under it; the run that says nothing
// still says nothing.
TEST_F(XmlBookRichText, ARunsUnderlineSwitchedOffSurvivesSaveAndReopen)
{
    auto paragraph = Spreadsheet::MakeShared<RT::P>();
    paragraph->GetStyle().mask = RT::Style::MaskUnderline;
    paragraph->GetStyle().fontUnderline = true;
    auto off = Spreadsheet::MakeShared<RT::Div>(u"off");
    // The mask bit is set while fontUnderline stays false, which says off outright. The plain run
    // leaves the mask empty and so says nothing; both have the same flag value.
    off->GetStyle().mask = RT::Style::MaskUnderline;
    auto plain = Spreadsheet::MakeShared<RT::Div>(u"plain");
    paragraph->Insert(off);
    paragraph->Insert(plain);
    const std::string written = Write(*TextOf({paragraph}));
    auto copy = Read(written);
    ASSERT_EQ(copy->Count(), 1u);
    ASSERT_EQ(copy->Item(0)->Count(), 1u);
    const RT::Item& read = *copy->Item(0)->Item(0);
    ASSERT_EQ(read.Count(), 2u) << written;
    EXPECT_TRUE(read.GetStyle().fontUnderline) << written;
    const struct {
        unsigned run;
        bool given;
    } cases[] = {{0, true}, {1, false}};
    // fontUnderline is false for both runs, so only the mask bit can tell off from not given. If
    // the writer went by the flag alone, the first run would come back like the second.
    for (const auto& c : cases) {
        const RT::Style& style = read.Child(c.run)->GetStyle();
        EXPECT_EQ((style.mask & RT::Style::MaskUnderline) != 0, c.given) << written;
        EXPECT_FALSE(style.fontUnderline) << written;
    }
}

// A run of 10.5 points (a cell's rich text read from a book) is written as
// the 11 whole points older readers take, with its exact size beside them;
// the exact size wins in either order, and one that is no size leaves the
// whole points.
TEST_F(XmlBookRichText, FractionalRunSizesKeepTheirPoints)
{
    // The exact size replaces the whole points wherever it stands: 8.5 wins though fontSize=9
    // follows it. Text that is no number and an infinite value are both refused, leaving 11.
    const std::pair<const char*, double> read[] = {
        {"fontSize=\"12\"", 12},
        {"fontSize=\"11\" fontPoints=\"10.5\"", 10.5},
        {"fontPoints=\"8.5\" fontSize=\"9\"", 8.5},
        {"fontSize=\"11\" fontPoints=\"x\"", 11},
        {"fontSize=\"11\" fontPoints=\"inf\"", 11},
    };
    for (const auto& [attributes, size] : read) {
        auto text = Read(std::string("<rtf><Style ") + attributes + " /></rtf>");
        EXPECT_EQ(text->GetStyle().fontSize, size) << attributes;
        // The two attributes describe one value, so they set the size bit and no other.
        EXPECT_EQ(text->GetStyle().mask, RT::Style::MaskSize) << attributes;
    }

    // 10.5 is no whole number, so it is rounded to 11 for fontSize and fontPoints carries the
    // rest. 14 is whole and needs no fontPoints.
    for (const auto& [size, attributes] : {std::pair{10.5, "fontSize=\"11\" fontPoints=\"10.5\""},
                                           std::pair{14.0, "fontSize=\"14\""}}) {
        auto styled = Spreadsheet::MakeShared<RT::Div>(u"x");
        styled->GetStyle().SetFontSize(size);
        const std::string written = Write(*TextOf({styled}));
        EXPECT_NE(written.find(std::string("<Style ") + attributes + " />"), std::string::npos) << written;
        EXPECT_EQ(Read(written)->Item(0)->Item(0)->GetStyle().fontSize, size) << written;
    }
}

TEST_F(XmlBookRichText, ReadingAStyleChangesTheMaskOnlyForChangedValues)
{
    // Several Style elements in one text are applied in turn to the same style, so the mask
    // reflects the end state: size 11 and then 0 is back at the default and its bit is cleared
    // again. A value equal to the one already held, such as bold 0, sets no bit.
    const struct {
        const char* styles;
        std::uint32_t mask;
        bool bold;
        std::int32_t size;
    } cases[] = {
        {"<Style fontBold=\"0\" />", 0, false, 0},
        {"<Style fontBold=\"1\" />", RT::Style::MaskBold, true, 0},
        {"<Style fontSize=\"11\" /><Style fontSize=\"0\" />", 0, false, 0},
        {"<Style fontSize=\"11\" fontName=\"A\" /><Style fontName=\"\" />", RT::Style::MaskSize, false, 11},
        // Once a style only sets defRPr it is bare, and a second Style is not read.
        {"<Style defRPr=\"1\" /><Style fontBold=\"1\" />", 0, false, 0},
    };
    for (const auto& c : cases) {
        auto text = Read(std::string("<rtf>") + c.styles + "</rtf>");
        EXPECT_EQ(text->GetStyle().mask, c.mask) << c.styles;
        EXPECT_EQ(text->GetStyle().fontBold, c.bold) << c.styles;
        EXPECT_EQ(text->GetStyle().fontSize, c.size) << c.styles;
    }
}

TEST_F(XmlBookRichText, ItemsAreMadeByNameInAnyCaseAndStrRefsKeepTheirReference)
{
    // Mixes what must be kept with what must be dropped. Unknown goes together with the Div inside
    // it, which is not lifted into the block, and Other is skipped between the blocks. That leaves
    // five items in the first block, and two blocks, as an empty one is kept on reading.
    auto text = Read("<RTF a=\"1\"><Block><div text=\"a\" /><DIV text=\"b\" textAlign=\"1\" /><Unknown><Div /></Unknown>"
                     "<Font text=\"f\" name=\"N\" size=\"9\"><P text=\"p\"><Field text=\"1\" /></P></Font>"
                     "<StrRef text=\"s\" range=\"Sheet1!B2\" /><StrRef text=\"t\" /></Block>"
                     "<Other /><Block /></RTF>");
    ASSERT_EQ(text->Count(), 2u);
    const RT::Block& block = *text->Item(0);
    ASSERT_EQ(block.Count(), 5u);
    // The kinds in file order; the static_casts below depend on them, as they do no check of their
    // own.
    const std::int32_t kinds[] = {RT::Item::KindDiv, RT::Item::KindDiv, RT::Item::KindFont, RT::Item::KindStrRef,
                                  RT::Item::KindStrRef};
    for (unsigned index = 0; index < 5; ++index)
        EXPECT_EQ(block.Item(index)->GetKind(), kinds[index]);
    EXPECT_EQ(static_cast<const RT::Div&>(*block.Item(1)).textAlign, 1);
    const auto& font = static_cast<const RT::Font&>(*block.Item(2));
    EXPECT_EQ(font.name, u"N");
    EXPECT_EQ(font.size, 9);
    ASSERT_EQ(font.Count(), 1u);
    EXPECT_EQ(font.Child(0)->GetKind(), RT::Item::KindP);
    // Font, P and Field nest three deep, and the innermost text is still reached, so children are
    // read at every level.
    EXPECT_EQ(font.Child(0)->Child(0)->StoredText(), u"1");
    const auto& bound = static_cast<const RT::StrRef&>(*block.Item(3));
    // The expected reference comes from the same book, so this compares how the range text is
    // resolved, not its spelling. The second StrRef has no range and holds a reference error
    // instead of an empty reference.
    EXPECT_EQ(bound.Reference(), book->ReferenceFromText(Utils::CStringRef("Sheet1!B2")));
    EXPECT_FALSE(bound.Reference().IsRefError());
    EXPECT_TRUE(static_cast<const RT::StrRef&>(*block.Item(4)).Reference().IsRefError());

    const std::string written = Write(*text);
    // A reference error is written as no range attribute, which reads back as the same error.
    EXPECT_NE(written.find("<StrRef text=\"t\"><Style /></StrRef>"), std::string::npos) << written;
    auto copy = Read(written);
    EXPECT_EQ(static_cast<const RT::StrRef&>(*copy->Item(0)->Item(3)).Reference(), bound.Reference());
    // Texts are compared, not models: the empty second block is left out on the first write, so
    // the copy has one block fewer than the text it came from.
    EXPECT_EQ(Write(*copy), written);
}

TEST_F(XmlBookRichText, ACellsRichTextTravelsAsItsRtfChildBesideThePlainText)
{
    auto& sheet = *dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{1}));
    Spreadsheet::Cell& cell = *sheet.GetCell(0, 4, true);
    cell.SetValue(_st_variant(u"AB"));
    cell.Extra().richText = TextOf({Spreadsheet::MakeShared<RT::Div>(u"AB")});
    // Goes through a save of the whole book, to show where the rich text sits inside the cell's
    // element.
    const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    const std::string saved(bytes.begin(), bytes.end());
    // The plain value stays in the s attribute, so a reader that skips the rtf child still gets
    // the cell's text.
    EXPECT_NE(saved.find("<c c=\"4\" r=\"0\" s=\"AB\"><rtf><Style /><Block><Div text=\"AB\"><Style /></Div></Block></rtf></c>"),
              std::string::npos)
        << saved;
    auto copy = LoadText(saved);
    const Spreadsheet::Cell* read =
        dynamic_cast<Spreadsheet::Datasheet*>(copy->GetSheets().Item(uint16_t{1}))->FindCell(0, 4);
    ASSERT_NE(read, nullptr);
    // The value has to remain the plain string; the rich text is extra data beside it and does not
    // replace it.
    EXPECT_EQ(read->Value(), _st_variant(u"AB"));
    ASSERT_NE(read->ExtraIfAny(), nullptr);
    const auto* richText = static_cast<const RT::Text*>(read->ExtraIfAny()->richText->Cast(RT::Text::TypeId()));
    ASSERT_NE(richText, nullptr);
    // Written by itself, the text that was read matches the rtf child found in the saved book.
    EXPECT_EQ(Write(*richText), "<rtf><Style /><Block><Div text=\"AB\"><Style /></Div></Block></rtf>");
}

} // namespace XmlBookTest
