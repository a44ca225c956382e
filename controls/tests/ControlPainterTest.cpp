/*
 * Tests the flat control painter by drawing into a logging device context and comparing the
 * recorded calls, colours and rectangles with exact values. Most cases use a fresh target, so the
 * first logged call belongs to the part under test. Further tests check that the base painter
 * leaves both log and pixels untouched, and that a sheet of many parts matches a stored image.
 * Rectangles run downwards into negative y, and line widths are scaled, so L(1) is 11 and L(3) is
 * 32.
 */
#include "controls/ControlPainter.h"

#include "PaintLogSupport.h"

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "foundation/Units.h"
#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using DrawingLib::CControlPainter;

using paint_log::CPainterLogContext;
using paint_log::PainterTarget;

const CRect kBox{0, 0, 313, -313};

} // namespace

TEST(FlatPainter, PressedFaceOfThePlainColourStillShows)
{
    ZivazOda::CControlPainter painter;
    struct Case {
        std::uint32_t back;
        std::uint8_t mask;
        bool hot, pressed;
        std::uint32_t expected;
    };
    // The top byte 0x32 is transparency: 50 of 255, leaving alpha 205. A pressed face in the plain
    // 0xF0F0F0 switches to 0xDDDCDA, any other set colour is kept, and hot wins over pressed. With
    // mask 0 the backColour of 0 is ignored and the plain colour is used.
    for (const Case c : {Case{0xF0F0F0, 1, false, true, 0x32DDDCDA}, Case{0xF0F0F0, 1, true, true, 0x32FCE5CE},
                         Case{0x123456, 1, false, true, 0x32123456}, Case{0, 0, false, false, 0xF0F0F0},
                         Case{0, 0, true, false, 0x32FCE5CE}}) {
        PainterTarget t;
        CControlPainter::CState state;
        state.backColour = c.back;
        state.mask = c.mask;
        state.hot = c.hot;
        state.pressed = c.pressed;
        state.enabled = true;
        painter.DrawButton(t.dc, kBox, state);
        ASSERT_FALSE(t.dc.calls.empty());
        EXPECT_EQ(t.dc.calls[0].colour, c.expected) << std::hex << c.back;
    }
    // Alpha 205 over black.
    PainterTarget black;
    black.image.Fill(0xFF000000);
    CControlPainter::CState pressed;
    pressed.pressed = true;
    pressed.mask = 1;
    pressed.backColour = 0xF0F0F0;
    painter.DrawButton(black.dc, kBox, pressed);
    // The low byte of a pixel is blue, which is 0xDD in 0xDDDCDA. 221 * 205 / 255 gives 177, with
    // 2 allowed for rounding.
    EXPECT_NEAR(int(black.image.Pixel(10, 10) & 0xFF), 0xDD * 205 / 255, 2);
}

TEST(FlatPainter, BordersFrameOnlyStyleOne)
{
    ZivazOda::CControlPainter painter;
    struct Case {
        std::int32_t style;
        bool enabled, focused, hovered;
        int frames;
        std::uint32_t colour;
    };
    // Styles 0 and 2 draw nothing whatever the other flags say. For style 1, focus or hover gives
    // the accent colour even when disabled; otherwise the enabled flag picks between the two
    // greys.
    for (const Case c : {Case{0, true, true, true, 0, 0}, Case{2, true, false, false, 0, 0},
                         Case{1, true, true, false, 1, 0xBF6408}, Case{1, false, false, true, 1, 0xBF6408},
                         Case{1, true, false, false, 1, 0xA5A3A1}, Case{1, false, false, false, 1, 0xDDDCDA}}) {
        PainterTarget t;
        painter.DrawBorder(t.dc, kBox, c.enabled, c.focused, c.hovered, c.style);
        ASSERT_EQ(int(t.dc.calls.size()), c.frames) << c.style;
        // Without a frame the log is empty, and calls[0] must not be read.
        if (c.frames) {
            EXPECT_EQ(t.dc.calls[0].colour, c.colour);
            EXPECT_EQ(t.dc.calls[0].width, 11); // L(1)
        }
    }
}

TEST(FlatPainter, CheckMarksAndOptionButtons)
{
    ZivazOda::CControlPainter painter;
    const CRect r{0, 0, 367, -367}; // the 167 square lies at 100, -100
    PainterTarget none, check, mixed;
    // The last argument is the value: 0 draws no mark, 1 a tick as a single call, and 2 a smaller
    // square.
    painter.DrawCheckMark(none.dc, r, true, false, 0);
    EXPECT_TRUE(none.dc.calls.empty());
    painter.DrawCheckMark(check.dc, r, true, false, 1);
    ASSERT_EQ(check.dc.calls.size(), 1u);
    EXPECT_EQ(check.dc.calls[0].colour, 35u);
    // The tick starts 11 left of and 22 above the square's corner, since adding to a negative y
    // moves up.
    EXPECT_EQ(check.dc.calls[0].point, (CPoint{100 - 11, -100 + 22}));
    painter.DrawCheckMark(mixed.dc, r, true, false, 2);
    ASSERT_EQ(mixed.dc.calls.size(), 1u);
    // The square spans 100 to 267; taking 32 off each side leaves 132 to 235.
    EXPECT_EQ(mixed.dc.calls[0].rect, (CRect{132, -132, 235, -235})); // shrunk by L(3)
    EXPECT_EQ(mixed.dc.calls[0].colour, 0xA5A3A1u);

    PainterTarget option;
    painter.DrawOptionButton(option.dc, {0, 0, 320, -320}, true, false, true);
    ASSERT_EQ(option.dc.calls.size(), 2u);
    // The ring is 120 across and centred in 320: (320 - 120) / 2 = 100. The dot sits 22 further in
    // on each side, from 122 to 198.
    EXPECT_EQ(option.dc.calls[0].rect, (CRect{100, -100, 220, -220}));
    EXPECT_EQ(option.dc.calls[1].rect, (CRect{122, -122, 198, -198}));
    EXPECT_TRUE(option.dc.shapes[0]->GetOutline());
    EXPECT_FALSE(option.dc.shapes[1]->GetOutline());
}

TEST(FlatPainter, TabBaselineAndDropGlyph)
{
    ZivazOda::CControlPainter painter;
    PainterTarget same, gap;
    painter.DrawTabBaseline(same.dc, {0, -100, 1000, -200}, 300, 300);
    // Equal ends mean there is no gap, so one unbroken line is enough; the gap from 300 to 600
    // below takes four calls.
    EXPECT_EQ(same.dc.calls.size(), 1u);
    painter.DrawTabBaseline(gap.dc, {0, -100, 1000, -200}, 300, 600);
    EXPECT_EQ(gap.dc.calls.size(), 4u);

    PainterTarget glyph;
    painter.DrawDropGlyph(glyph.dc, {0, 0, 196, -196}, true, false, false);
    ASSERT_EQ(glyph.dc.shapes.size(), 1u);
    // A glyph 96 wide centred in 196 starts at (196 - 96) / 2 = 50.
    EXPECT_EQ(glyph.dc.calls[0].rect, (CRect{50, -50, 146, -146}));
    // The static_cast is valid only while the glyph is drawn as a CPoligon; a change of shape
    // class in the painter must be matched here.
    const auto& chevron = static_cast<const DrawingLib::GraphicShape::CPoligon&>(*glyph.dc.shapes[0]);
    EXPECT_TRUE(chevron.IsOpen());
    // Vertices are relative to the glyph's corner, not to the page. The tip is half the width
    // down, at 48, and the last point goes one line width past 96.
    EXPECT_EQ(chevron.Vertices(), (std::deque<CPoint>{{0, 0}, {48, -48}, {96 + 11, 0}}));
    EXPECT_FALSE(chevron.GetFill());
}

TEST(FlatPainter, BasePainterDrawsNothing)
{
    // With no painter installed, Instance() still returns a usable object, whose drawing methods
    // must all be harmless.
    CControlPainter::SetInstance(nullptr);
    CControlPainter& base = CControlPainter::Instance();
    PainterTarget t;
    CControlPainter::CState state;
    CControlPainter::CTabItemState tab;
    CControlPainter::CDropButtonState drop;
    base.DrawEditBackground(t.dc, kBox, true, false);
    base.DrawBorder(t.dc, kBox, true, true, true, 1);
    base.DrawButton(t.dc, kBox, state);
    base.DrawAccentBackground(t.dc, kBox, state);
    base.DrawDropGlyph(t.dc, kBox, true, true, true);
    base.DrawSplitButton(t.dc, kBox, kBox, drop);
    base.DrawEllipsisButton(t.dc, kBox, true, true, true);
    base.DrawCheckBox(t.dc, kBox, true, true, 1);
    base.DrawOptionButton(t.dc, kBox, true, true, true);
    base.DrawDownArrow(t.dc, kBox, true, true, true);
    base.DrawScrollTrack(t.dc, kBox);
    base.DrawScrollThumb(t.dc, kBox, true, true, true);
    base.DrawTabBaseline(t.dc, kBox, 1, 2);
    base.DrawTab(t.dc, kBox, tab);
    base.DrawSplitterBar(t.dc, kBox, true, true, true);
    base.DrawEditBackgroundColor(t.dc, kBox, true, false, 0xFF);
    EXPECT_TRUE(t.dc.calls.empty());
    // The pixels are checked as well as the log, so drawing that bypassed the logged calls would
    // also show.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(t.image.Pixel(x, y), 0xFFFFFFFFu);
}

TEST(FlatPainter, SheetOfPartsMatchesItsGolden)
{
    ZivazOda::CControlPainter painter;
    PainterTarget t(240, 100);
    // Cells are 313 by 208 on a pitch of 365 by 260, which leaves 52 between them. For example,
    // cell(3, 1) starts at 1147, -312.
    auto cell = [](int col, int row) {
        const int left = 52 + col * 365, top = -52 - row * 260;
        return CRect{left, top, left + 313, top - 208};
    };
    // Column 0 shows the plain state, column 1 the hot one and column 2 the pressed button, with a
    // disabled box of value 2 beneath it.
    for (int i = 0; i < 3; ++i) {
        CControlPainter::CState state;
        state.enabled = true;
        state.hot = i == 1;
        state.pressed = i == 2;
        painter.DrawButton(t.dc, cell(i, 0), state);
        painter.DrawCheckBox(t.dc, cell(i, 1), i != 2, i == 1, i);
        painter.DrawOptionButton(t.dc, cell(i, 2), true, i == 1, i != 0);
    }
    painter.DrawDownArrow(t.dc, cell(3, 0), true, false, false);
    painter.DrawUpArrow(t.dc, cell(3, 1), true, true, false);
    painter.DrawRightArrow(t.dc, cell(3, 2), true, false, true);
    CControlPainter::CTabItemState tab;
    tab.selected = true;
    painter.DrawTab(t.dc, cell(4, 0), tab);
    // The state object is reused, so the selected flag is cleared before the marked tab is drawn.
    tab.selected = false;
    tab.marked = true;
    painter.DrawTab(t.dc, cell(4, 1), tab);
    painter.DrawDropButton(t.dc, cell(4, 2), true, true, false);
    painter.DrawScrollTrack(t.dc, cell(5, 0));
    // Shares its cell with the track and has to be drawn after it to lie on top.
    painter.DrawScrollThumb(t.dc, cell(5, 0), true, false, false);
    painter.DrawScrollThumb(t.dc, cell(5, 1), true, false, true);
    painter.DrawSplitterBar(t.dc, cell(5, 2), true, true, false);
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    // getenv returns null for an unset variable; the fallback path then depends on the working
    // directory.
    const std::string folder = std::string(data ? data : "controls/tests/data") + "/golden";
    // Check marks, option dots and arrows are compared almost pixel for
    // pixel: a mark moved by a few pixels is within the share.
    std::vector<Platform::GoldenRegion> glyphs;
    const auto glyph = [&](int col, int row) {
        const CRect r = cell(col, row);
        // Image rows count downwards from 0, hence the sign change. Width and height are
        // differences of converted edges, so rounding cannot shift the far edge.
        const int x = Utils::HiEnglishToPixelsX(r.left), y = Utils::HiEnglishToPixelsY(-r.top);
        glyphs.push_back({x, y, Utils::HiEnglishToPixelsX(r.right) - x, Utils::HiEnglishToPixelsY(-r.bottom) - y});
    };
    // Nine regions come from this loop, three check boxes, three option buttons and three arrows,
    // and the drop button makes ten.
    for (int i = 0; i < 3; ++i) {
        glyph(i, 1);
        glyph(i, 2);
        glyph(3, i);
    }
    glyph(4, 2);
    // An empty result means a match; otherwise the returned text appears in the failure message.
    EXPECT_EQ(Platform::CompareWithGolden(t.image, folder, "flat_painter_parts", {8, 0.001, glyphs}), "");
}
