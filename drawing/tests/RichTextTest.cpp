#include "drawing/RichText.h"

#include "DrawingTestSupport.h"
#include "TextTestSupport.h"
#include "model/Font.h"
#include "foundation/Utf.h"
#include "model/RichText.h"

#include <gtest/gtest.h>

using Spreadsheet::MakeShared;
using Spreadsheet::SharedPtr;
using TextDrawingUtils::CRichTextLayout;
using TextDrawingUtils::CTextFormat;
using text_test::U;
namespace RT = Spreadsheet::RichText;

namespace {

// Fixed metrics, interface font (8 pt): 6 px a character, 14 px a line.
class RichTextLayoutTest : public text_test::FixedMetricsTest {
protected:
    text_test::TextTarget target{200, 120};
    RT::Text text;
    CRect rect{0, 0, 2000, -1000};

    SharedPtr<RT::Block> AddBlock()
    {
        auto block = MakeShared<RT::Block>();
        text.Insert(block);
        return block;
    }
    static SharedPtr<RT::Item> Run(const std::u16string& content) { return MakeShared<RT::Div>(content); }
    std::vector<CstSharedPtr<TextDrawingUtils::CTextRun>> Runs(const CRichTextLayout& layout) const
    {
        std::vector<CstSharedPtr<TextDrawingUtils::CTextRun>> out;
        for (const auto& line : *layout.GetLines())
            for (const auto& run : line)
                if (!run->text.empty())
                    out.push_back(run);
        return out;
    }
    CRichTextLayout LayOut(const CTextFormat& format)
    {
        CRichTextLayout layout;
        layout.Layout(target.dc, format, text);
        return layout;
    }
};

} // namespace

TEST_F(RichTextLayoutTest, EmptyTextHasNoRunsAndNoExtent)
{
    CRichTextLayout none = LayOut(CTextFormat(nullptr, rect));
    EXPECT_TRUE(none.GetLines()->empty());
    EXPECT_EQ(none.GetExtent(), (CSize{0, 0}));
    AddBlock();
    CRichTextLayout empty = LayOut(CTextFormat(nullptr, rect));
    EXPECT_TRUE(Runs(empty).empty());
    EXPECT_EQ(empty.GetExtent(), (CSize{0, 0}));
}

TEST_F(RichTextLayoutTest, CentredLineMovesByHalfTheFreeSpace)
{
    AddBlock()->Insert(Run(u"ABCD"));
    text.GetStyle().textAlign = 0x02 | 0x20;
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    const CSize extent = layout.GetExtent();
    ASSERT_EQ(extent, (CSize{U(24), U(14)}));
    const auto runs = Runs(layout);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->format.rect.left, (2000 - extent.cx) / 2);
    EXPECT_EQ(runs[0]->format.rect.top, -(1000 - extent.cy) / 2);
}

TEST_F(RichTextLayoutTest, TallTextStaysAtTheTopAndLowLinesAreDropped)
{
    // Ten lines of 146 units in a rectangle 1000 high, aligned to the bottom.
    AddBlock()->Insert(Run(u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj"));
    CTextFormat format(nullptr, rect);
    format.vertical = 3;
    const CRichTextLayout layout = LayOut(format);
    const auto runs = Runs(layout);
    EXPECT_EQ(runs.front()->format.rect.top, 0);
    // Line 7 ends 1022 below the top, within 40 of the bottom; line 8 does not.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs.back()->text, u"g");
}

TEST_F(RichTextLayoutTest, ParagraphsAndBlankLines)
{
    auto block = AddBlock();
    auto first = MakeShared<RT::P>();
    first->Insert(Run(u"one"));
    block->Insert(first);
    block->Insert(MakeShared<RT::P>()); // an empty paragraph: one blank line
    auto third = MakeShared<RT::P>();
    third->Insert(Run(u"three"));
    block->Insert(third);
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    const auto runs = Runs(layout);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->format.rect.top, 0);
    EXPECT_EQ(runs[1]->format.rect.top, -2 * U(14)); // the blank line is as high as "A"
    EXPECT_EQ(runs[1]->format.rect.left, 0);
}

TEST_F(RichTextLayoutTest, RunsContinueOnTheLineAndWrapWithTheRectangle)
{
    auto block = AddBlock();
    block->Insert(Run(u"ab"));
    auto bold = MakeShared<RT::Bold>();
    bold->Insert(Run(u"cd"));
    block->Insert(bold);
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    const auto runs = Runs(layout);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]->format.rect.left, U(12));
    EXPECT_EQ(runs[1]->format.rect.top, 0);
    EXPECT_EQ(runs[1]->format.font.weight, 700);
    EXPECT_EQ(runs[0]->format.font.weight, 400);

    // Word wrap in a narrow rectangle puts the second word on the next line.
    RT::Text wrapped;
    auto wrappedBlock = MakeShared<RT::Block>();
    wrapped.Insert(wrappedBlock);
    wrappedBlock->Insert(Run(u"alpha beta"));
    CTextFormat narrow(nullptr, {0, 0, U(40), -1000});
    narrow.wordWrap = true;
    CRichTextLayout layout2;
    layout2.Layout(target.dc, narrow, wrapped);
    const auto pieces = Runs(layout2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->text, u"alpha");
    EXPECT_EQ(pieces[1]->text, u"beta");
    EXPECT_EQ(pieces[1]->format.rect.top, -U(14));
}

TEST_F(RichTextLayoutTest, AWordThatDoesNotFitAfterTheRunsBeforeItStartsTheNextLineWhole)
{
    // Lines of six characters and a bit: after "ab" the next run's
    // " cdef" would run past the edge, so "cdef" opens the second line,
    // uncut and without the space that led it, and "gh" the third. A run
    // that opens its line and is wider than it is still cut.
    const struct {
        std::vector<std::u16string> runs;
        std::vector<std::pair<std::u16string, int>> pieces; // text and line
    } cases[] = {
        {{u"ab", u" cdef gh"}, {{u"ab", 0}, {u"cdef", 1}, {u"gh", 2}}},
        {{u"abc ", u"defg"}, {{u"abc ", 0}, {u"defg", 1}}},
        {{u"ab", u"cd"}, {{u"ab", 0}, {u"cd", 0}}},
        {{u"abcdefghij"}, {{u"abcdef", 0}, {u"ghij", 1}}},
    };
    for (const auto& c : cases) {
        RT::Text runs;
        auto block = MakeShared<RT::Block>();
        runs.Insert(block);
        for (const std::u16string& run : c.runs)
            block->Insert(Run(run));
        CTextFormat narrow(nullptr, {0, 0, U(40), -1000});
        narrow.wordWrap = true;
        CRichTextLayout layout;
        layout.Layout(target.dc, narrow, runs);
        const auto laid = Runs(layout);
        ASSERT_EQ(laid.size(), c.pieces.size()) << Utils::ToUtf8(c.runs.back());
        for (std::size_t i = 0; i < laid.size(); ++i) {
            EXPECT_EQ(laid[i]->text, c.pieces[i].first);
            EXPECT_EQ(laid[i]->format.rect.top, -c.pieces[i].second * U(14)) << Utils::ToUtf8(laid[i]->text);
        }
    }
}

TEST_F(RichTextLayoutTest, ScriptsAreSevenPointsAndSitOnTheLine)
{
    auto block = AddBlock();
    block->Insert(Run(u"AB"));
    auto sup = Run(u"x");
    sup->GetStyle().vertAlign = 2;
    block->Insert(sup);
    auto sub = Run(u"y");
    sub->GetStyle().vertAlign = 1;
    block->Insert(sub);
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    const auto runs = Runs(layout);
    ASSERT_EQ(runs.size(), 3u);
    // 7 points: 9 px em, lines of 11 px.
    EXPECT_EQ(runs[1]->format.font.height, 7);
    const int h = U(11);
    EXPECT_EQ(runs[1]->format.rect.top - runs[1]->format.rect.bottom, h);
    EXPECT_EQ(runs[1]->format.rect.top, h / 8); // raised by an eighth of its height
    EXPECT_EQ(runs[2]->format.rect.bottom, -U(14)); // on the line's bottom
}

TEST_F(RichTextLayoutTest, RunsOfSeveralSizesStandOnOneBaseline)
{
    // Fixed metrics: 8 points is an em of 11 px in a line of 14, 16 points
    // an em of 21 px in a line of 26; the baseline lies an em below the
    // line's top. The small runs are written 10 px lower than the line's
    // top, on the big run's baseline, where they stood at the top; their
    // boxes stay at the line's top. A superscript keeps its own place, and
    // the next line starts below the deepest run.
    auto block = AddBlock();
    block->Insert(Run(u"ab"));
    auto big = Run(u"CD");
    big->GetStyle().SetFontSize(16);
    block->Insert(big);
    block->Insert(Run(u"ef"));
    auto sup = Run(u"x");
    sup->GetStyle().vertAlign = 2;
    block->Insert(sup);
    block->Insert(Run(u"\ng"));
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    layout.Draw({0, 0}, nullptr, target.dc);
    const struct {
        const char16_t* text;
        int y;
    } written[] = {{u"ab", -(U(21) - U(11))}, {u"CD", 0}, {u"ef", -(U(21) - U(11))}, {u"x", 0}, {u"g", -U(26)}};
    ASSERT_EQ(target.dc.written.size(), std::size(written));
    const auto runs = Runs(layout);
    ASSERT_EQ(runs.size(), std::size(written));
    for (std::size_t i = 0; i < std::size(written); ++i) {
        EXPECT_EQ(runs[i]->text, written[i].text);
        EXPECT_EQ(target.dc.written[i].y, written[i].y + (i == 3 ? runs[3]->format.rect.top : 0))
            << Utils::ToUtf8(written[i].text);
        if (i < 3)
            EXPECT_EQ(runs[i]->format.rect.top, 0) << "the box stays at the line's top";
    }
}

TEST_F(RichTextLayoutTest, FontItemsAndStyles)
{
    text.GetStyle().SetFontSize(20);
    auto block = AddBlock();
    auto inherit = MakeShared<RT::Font>(); // size "none"
    inherit->Insert(Run(u"a"));
    block->Insert(inherit);
    auto sized = MakeShared<RT::Font>();
    sized->size = 12;
    sized->name = u"Serif";
    sized->Insert(Run(u"b"));
    block->Insert(sized);
    auto coloured = Run(u"c");
    coloured->GetStyle().SetFontColor(Spreadsheet::Color::FromRgb(0x123456));
    block->Insert(coloured);
    auto themed = Run(u"d");
    themed->GetStyle().SetFontColor(Spreadsheet::Color::FromTheme(4, 0));
    block->Insert(themed);
    CTextFormat format(nullptr, rect);
    format.zoom = 0.5;
    const auto runs = Runs(LayOut(format));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->format.font.height, 10); // 20 points at half size, inherited
    EXPECT_EQ(runs[1]->format.font.height, 6);
    EXPECT_EQ(runs[1]->format.font.face, u"Serif");
    // Without a book an RGB colour is used as it is and a theme colour is 0.
    EXPECT_EQ(runs[2]->format.textColour, 0x123456u);
    EXPECT_TRUE(runs[2]->format.flags & CTextFormat::TextColourSet);
    EXPECT_EQ(runs[3]->format.textColour, 0u);
}

// Text that asks for the book's default font (a chart's or a shape's) takes
// its size as it is, 10.5 points; a zoom truncates the zoomed size.
TEST_F(RichTextLayoutTest, TheDefaultFontsHalfPointIsKept)
{
    Spreadsheet::Font normal;
    normal.size = 10.5;
    auto block = AddBlock();
    auto run = Run(u"a");
    run->GetStyle().defRPr = true;
    block->Insert(run);
    for (const auto& [zoom, height] : {std::pair{1.0, 10.5}, std::pair{2.0, 21.0}, std::pair{0.5, 5.0}}) {
        CTextFormat format(nullptr, rect);
        format.zoom = zoom;
        CRichTextLayout layout(&normal);
        layout.Layout(target.dc, format, text);
        const auto runs = Runs(layout);
        ASSERT_EQ(runs.size(), 1u) << zoom;
        EXPECT_EQ(runs[0]->format.font.height, height) << zoom;
    }
}

TEST_F(RichTextLayoutTest, DrawWritesRunsAtTheOriginAndPaintsBackgrounds)
{
    target.image.Fill(0xFFFFFFFF);
    auto block = AddBlock();
    auto white = Run(u"ab");
    white->GetStyle().mask |= 0x10;
    white->GetStyle().color2 = Spreadsheet::Color::FromRgb(0xFFFFFF); // no background
    block->Insert(white);
    auto red = Run(u"cd");
    red->GetStyle().mask |= 0x10;
    red->GetStyle().color2 = Spreadsheet::Color::FromRgb(0x0000FF);
    red->GetStyle().SetFontColor(Spreadsheet::Color::FromRgb(0x00FF00));
    block->Insert(red);
    const CRichTextLayout layout = LayOut(CTextFormat(nullptr, rect));
    target.dc.SetTextColor(0x111111);
    layout.Draw({U(10), -U(20)}, nullptr, target.dc);
    ASSERT_EQ(target.dc.written.size(), 2u);
    EXPECT_EQ(target.dc.written[0].x, U(10));
    EXPECT_EQ(target.dc.written[0].y, -U(20));
    EXPECT_EQ(target.dc.written[1].colour, 0x00FF00u);
    EXPECT_EQ(target.dc.colour, 0x111111u); // put back
    // Only the second run's box is filled: pixels 22 to 33 across, 20 to 33 down.
    EXPECT_EQ(drawing_test::Rgb(target.image, 14, 32), 0xFFFFFFu);
    EXPECT_EQ(drawing_test::Rgb(target.image, 30, 32), 0xFF0000u);

    // A clip leaves out runs more than 40 below its bottom.
    target.dc.written.clear();
    const CRect clip{0, 0, 2000, -U(20) - 200};
    layout.Draw({0, -U(20) - 300}, &clip, target.dc);
    EXPECT_TRUE(target.dc.written.empty());
}
