/*
 * Checks how CTextFont and MakeLogFont choose a font, measure, wrap, cut and place text. Apart
 * from the last test, the cases run under fixed text metrics, so expected widths and positions are
 * exact numbers built from helpers such as TextChars and TextLine. A TextTarget records what
 * TextOut receives, so a test can read back a string and its position. Lengths are thousandths of
 * an inch with y growing upwards, so lower lines have more negative y.
 */
#include "drawing/TextFont.h"

#include "TextTestSupport.h"
#include "drawing/CellText.h"
#include "model/Font.h"

#include <gtest/gtest.h>

using TextDrawingUtils::CTextFont;
using TextDrawingUtils::LineList;
using namespace text_test;

namespace {

class TextFontTest : public FixedMetricsTest {};

// An empty face or a zero height or weight stands for a field that is not set, where the base
// font's value shows through. The height is given in points: 12 becomes 16 pixels at 96 dpi,
// expected as -16.
Platform::FontSpec Own(std::u16string face, int height, int weight)
{
    Platform::FontSpec wanted;
    wanted.face = std::move(face);
    wanted.height = height;
    wanted.weight = weight;
    return wanted;
}

} // namespace

TEST_F(TextFontTest, RealisedFontTakesOnlyTheOwnFieldsThatAreSet)
{
    TextTarget target;
    struct Case {
        bool uiBase;
        Platform::FontSpec own;
        std::u16string face;
        int height, weight;
        bool symbol;
    };
    // The first two rows differ only in the case of the face, and the symbol mark is expected for
    // the capitalised spelling alone.
    const std::vector<Case> cases = {
        {true, Own(u"Wingdings", 0, 0), u"Wingdings", -11, 400, true},
        {true, Own(u"wingdings", 0, 0), u"wingdings", -11, 400, false},
        {false, Own(u"", 0, 0), u"Calibri", -13, 400, false},
        {false, Own(u"", 12, 700), u"Calibri", -16, 700, false},
    };
    for (const Case& c : cases) {
        CTextFont font(c.uiBase);
        font.SetLogFont(c.own);
        const Platform::Font* made = font.GetFont(target.dc);
        ASSERT_NE(made, nullptr);
        const Platform::FontSpec& wanted = made->Description();
        EXPECT_EQ(wanted.face, c.face);
        EXPECT_EQ(wanted.height, c.height) << c.uiBase;
        EXPECT_EQ(wanted.weight, c.weight);
        EXPECT_EQ(wanted.symbol, c.symbol);
    }
}

TEST_F(TextFontTest, RealisedFontDrawsWhatItMeasuresOnEachDevice)
{
    CTextFont font(false);
    Platform::FontSpec own = Own(u"", 0, 0);
    own.italic = true;
    own.strikeOut = true;
    font.SetLogFont(own);
    TextTarget screen;
    const Platform::Font* made = font.GetFont(screen.dc);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Description().italic);
    EXPECT_TRUE(made->Description().strikeOut);
    EXPECT_EQ(font.GetFont(screen.dc), made); // kept while the device height holds
    TextTarget zoomed(10, 10, 2.0);
    // Ten points at double zoom are 26.67 pixels, yet -26 is expected: twice the 13 of the
    // unzoomed font, not a fresh rounding to 27.
    EXPECT_EQ(font.GetFont(zoomed.dc)->Description().height, -26);
}

TEST_F(TextFontTest, MakeLogFontAppliesTheCellFontAndZoom)
{
    Spreadsheet::Font cell;
    cell.size = 10;
    cell.b = true;
    cell.u = true;
    // 10 points at zoom 0.05 come to 0.5, and the height is held at a minimum of 1.
    const Platform::FontSpec tiny = TextDrawingUtils::MakeLogFont(&cell, 0.05);
    EXPECT_EQ(tiny.height, 1);
    EXPECT_EQ(tiny.weight, 700);
    EXPECT_TRUE(tiny.underline);
    EXPECT_EQ(tiny.face, u"Calibri");
    EXPECT_EQ(TextDrawingUtils::MakeLogFont(&cell, 1.5).height, 15);
    EXPECT_EQ(TextDrawingUtils::MakeLogFont(nullptr, 1.0).height, 10);
    // A half point is kept for the device; a zoomed size is truncated.
    cell.size = 10.5;
    EXPECT_EQ(TextDrawingUtils::MakeLogFont(&cell, 1.0).height, 10.5);
    EXPECT_EQ(TextDrawingUtils::MakeLogFont(&cell, 2.0).height, 21);
    EXPECT_EQ(TextDrawingUtils::MakeLogFont(&cell, 0.75).height, 7);
}

TEST_F(TextFontTest, WriteLinesStepsDownByLineAndAddsNoEmptyLastLine)
{
    TextTarget target;
    CTextFont font(false);
    // A line is 16 pixels or 167 units, so b is expected at -267. The final line break ends b and
    // opens no third line.
    font.WriteLines(target.dc, {100, -100}, u"a\nb\n");
    ASSERT_EQ(target.dc.written.size(), 2u);
    EXPECT_EQ(target.dc.written[0].y, -100);
    EXPECT_EQ(target.dc.written[1].y, -100 - TextLine());
    EXPECT_EQ(target.dc.written[1].x, 100);
    EXPECT_EQ(font.GetTextExtent(target.dc, u"ab\nabcd"), (CSize{TextChars(4), 2 * TextLine()}));
    EXPECT_EQ(font.GetTextExtent(target.dc, u""), (CSize{0, 0}));
}

TEST_F(TextFontTest, DrawInRectAlignsAndCutsTooWideTextFromTheLeft)
{
    TextTarget target;
    CTextFont font(false);
    // The box is 156 units wide: two characters of 146 and 10 to spare, too little for a third.
    const CRect rect{100, -100, 100 + TextChars(2) + 10, -400};
    font.DrawInRect(target.dc, rect, u"abcd", 3, 1);
    // Code 2 centres and 3 goes to the far edge on both axes. The centred a starts at 100 + (156 -
    // 73) / 2 = 141; the last one has its top at -400 + 167 = -233, so that its foot rests on the
    // bottom edge.
    font.DrawInRect(target.dc, rect, u"a", 2, 2);
    font.DrawInRect(target.dc, rect, u"a", 3, 3);
    ASSERT_EQ(target.dc.written.size(), 3u);
    EXPECT_EQ(target.dc.written[0].text, u"ab");
    EXPECT_EQ(target.dc.written[0].x, 100);
    EXPECT_EQ(target.dc.written[1].x, 100 + (TextChars(2) + 10 - TextChars(1)) / 2);
    EXPECT_EQ(target.dc.written[1].y, -100 - (300 - TextLine()) / 2);
    EXPECT_EQ(target.dc.written[2].x, rect.right - TextChars(1));
    EXPECT_EQ(target.dc.written[2].y, -400 + TextLine());
}

TEST_F(TextFontTest, WrapsAtSeparatorsBreaksLongWordsAndCuts)
{
    TextTarget target;
    struct Case {
        std::u16string text;
        int width;
        LineList lines;
    };
    // Wrapping needs some room beyond the characters: at exactly four characters' width, three is
    // broken after thr, while the other rows add 30 units and fill their count.
    const std::vector<Case> cases = {
        {u"alpha beta", TextChars(5) + 30, {u"alpha", u"beta"}},
        {u"abcdefg", TextChars(3) + 30, {u"abc", u"def", u"g"}},
        {u"a-b", TextChars(3) + 30, {u"a-b"}},
        {u"one\ntwo three", TextChars(4), {u"one", u"two", u"thr", u"ee"}},
    };
    for (const Case& c : cases) {
        CTextFont font(false);
        font.SetWordWrap(true);
        LineList lines;
        EXPECT_FALSE(font.WrapLines(target.dc, {0, 0, c.width, -1000}, c.text, lines));
        EXPECT_EQ(lines, c.lines) << std::string(c.text.begin(), c.text.end());
    }

    CTextFont cutter(false);
    LineList cut;
    // Without wrapping, a width of exactly three characters holds three. Each line is cut on its
    // own, and true reports that something was cut.
    EXPECT_TRUE(cutter.WrapLines(target.dc, {0, 0, TextChars(3), -1000}, u"abcdef\nxy", cut));
    EXPECT_EQ(cut, (LineList{u"abc", u"xy"}));
    LineList unchanged;
    // A width of zero leaves the text whole instead of cutting it to nothing.
    EXPECT_FALSE(cutter.WrapLines(target.dc, {0, 0, 0, -1000}, u"abcdef", unchanged));
    EXPECT_EQ(unchanged, (LineList{u"abcdef"}));
}

// A character outside the basic plane (two code units) is never cut in
// half: a cut, a wrap and a box's edge each keep it whole on one side.
TEST_F(TextFontTest, CutsAndWrapsKeepCharactersOfTwoUnitsWhole)
{
    const std::u16string text = u"a\U0001F600b"; // a, a pair of halves, b
    TextTarget target;
    CTextFont font(false);
    // Two characters' width could hold a and the first half of the pair, so the pair has to be
    // dropped whole.
    font.DrawInRect(target.dc, {100, -100, 100 + TextChars(2) + 10, -400}, text, 3, 1);
    ASSERT_EQ(target.dc.written.size(), 1u);
    EXPECT_EQ(target.dc.written[0].text, u"a");

    CTextFont wrapper(false);
    wrapper.SetWordWrap(true);
    LineList wrapped;
    EXPECT_FALSE(wrapper.WrapLines(target.dc, {0, 0, TextChars(2) + 30, -1000}, text, wrapped));
    EXPECT_EQ(wrapped, (LineList{u"a", u"\U0001F600", u"b"}));

    CTextFont cutter(false);
    LineList cut;
    EXPECT_TRUE(cutter.WrapLines(target.dc, {0, 0, TextChars(2), -1000}, text + u"\nxy", cut));
    EXPECT_EQ(cut, (LineList{u"a", u"xy"}));
}

TEST_F(TextFontTest, CollapsedWhitespaceBecomesOneTrimmedLine)
{
    CTextFont font;
    font.SetCollapseWhitespace(true);
    // Tabs and spaces between words shrink to one space and the ends are trimmed; with the option
    // off, the second line keeps its leading space.
    EXPECT_EQ(font.SplitLines(u"  a \t b  "), (LineList{u"a b"}));
    font.SetCollapseWhitespace(false);
    EXPECT_EQ(font.SplitLines(u"a\n b"), (LineList{u"a", u" b"}));
}

TEST_F(TextFontTest, LayoutIntoTextCentresTheLinesThatFit)
{
    TextTarget target;
    CTextFont font;
    font.SetWordWrap(true);
    TextDrawingUtils::CText block;
    const CRect rect{0, 0, 1000, -1000};
    font.LayoutIntoText(target.dc, rect, u"AA\nB", 3, 2, block);
    const int e = UiLine();
    ASSERT_EQ(block.Lines().size(), 2u);
    // Two lines of 146 units leave 708 of the 1000, so the block starts at -354.
    const int top = -(1000 - 2 * e) / 2;
    EXPECT_EQ(block.Lines()[0]->segments[0].box, (CRect{1000 - UiChars(2), top, 1000, top - e}));
    EXPECT_EQ(block.Lines()[1]->segments[0].box, (CRect{1000 - UiChars(1), top - e, 1000, top - 2 * e}));
    EXPECT_EQ(block.Lines()[1]->segments[0].text, u"B");

    // Only the lines whose whole height fits are placed.
    TextDrawingUtils::CText clipped;
    // The box is 297 units high: two lines take 292, and a third would need 438.
    font.LayoutIntoText(target.dc, {0, 0, 1000, -(2 * e + 5)}, u"a\nb\nc", 1, 1, clipped);
    EXPECT_EQ(clipped.Lines().size(), 2u);
}

// Plain TEST leaves the real font metrics on. The suite has its own name because GoogleTest does
// not let one suite mix TEST and TEST_F. Without fixed numbers, the expectations compare measured
// sizes with each other.
TEST(TextFontRealMetrics, CaptionWrapsIntoTwoLinesAtHalfItsWidth)
{
    Platform::ImageSurface image(10, 10);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    CTextFont font;
    font.SetLogFont(Own(u"Calibri", 11, 0));
    font.SetWordWrap(true);
    const std::u16string caption = u"Name Name";
    const CSize one = font.GetTextExtent(dc, caption);
    EXPECT_EQ(font.MeasureWrapped(dc, {0, 0, one.cx + 1, -1000}, caption).cy, one.cy);
    // Half the caption's width holds one Name but not both, so the text breaks at the space and
    // the height doubles.
    EXPECT_EQ(font.MeasureWrapped(dc, {0, 0, (one.cx + 1) / 2, -1000}, caption).cy, 2 * font.GetTextExtent(dc, u"AA").cy);
}
