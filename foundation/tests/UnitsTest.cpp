/*
 * Checks the conversions between EMUs, points, twips, pixels and thousandths of an inch, along
 * with the rounding they share. The fixed conversions need no screen. The others read the
 * resolution of the registered display, which the fixture swaps through Use and removes after each
 * test. Points and rectangles also change the sign of y between pixels and thousandths, while
 * sizes do not.
 */
#include "foundation/Units.h"
#include "platform/DisplayInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace Utils;

namespace {

// A screen whose two resolutions differ, so that x and y cannot be mixed up.
class FixedDisplay final : public Platform::IDisplayInfo {
public:
    FixedDisplay(int x, int y) : m_dpi{x, y} {}
    Platform::ScreenDpi Dpi() const override { return m_dpi; }

private:
    Platform::ScreenDpi m_dpi;
};

// The platform gets a bare pointer and the fixture keeps ownership. TearDown unregisters it before
// the fixture, and the display with it, is destroyed, so no later test sees a dead display.
class UnitsOnScreen : public testing::Test {
protected:
    void Use(int x, int y)
    {
        m_display = std::make_unique<FixedDisplay>(x, y);
        Platform::SetDisplay(m_display.get());
    }
    void TearDown() override { Platform::SetDisplay(nullptr); }

private:
    std::unique_ptr<FixedDisplay> m_display;
};

} // namespace

TEST(Units, MulDivRoundsHalvesAwayFromZero)
{
    // Halves go outwards: 3 / 2 = 1.5 gives 2 and -1.5 gives -2, while 5 / 4 = 1.25 gives 1. The
    // product may exceed 32 bits as long as the quotient fits, as in max * 2 / 2; a quotient that
    // does not fit is clamped to the nearer limit. A zero denominator gives 0.
    const struct {
        int value, numerator, denominator, expected;
    } cases[] = {
        {3, 1, 2, 2}, {-3, 1, 2, -2}, {3, -1, 2, -2}, {-3, -1, -2, -2}, {5, 1, 4, 1}, {-5, 1, 4, -1},
        {7, 1, 4, 2}, {0, 5, 3, 0}, {std::numeric_limits<int>::max(), 2, 2, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::max(), 4, 1, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::min(), 4, 1, std::numeric_limits<int>::min()}, {5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected);
    }
}

TEST(Units, FixedConversions)
{
    EXPECT_EQ(EmuToHiEnglish(914400), 1000);
    EXPECT_EQ(EmuToHiEnglish(-457200), -500);
    // A thousandth of an inch is 914.4 EMUs and half of it 457.2, so the rounding turns between
    // 457 and 458.
    EXPECT_EQ(EmuToHiEnglish(457), 0);
    EXPECT_EQ(EmuToHiEnglish(458), 1);
    EXPECT_EQ(EmuToHiEnglish(914400LL * 5000000), 2147483647); // saturates
    EXPECT_EQ(EmuToHiEnglish(914400LL * 3000), 3000000);       // beyond 32-bit EMUs
    EXPECT_EQ(HiEnglishToHundredthsMm(1000), 2540);
    EXPECT_EQ(HundredthsMmToHiEnglish(2540), 1000);
    EXPECT_EQ(PointsToHiEnglish(72), 1000);
    EXPECT_EQ(PointsToHiEnglish(10), 139);
    EXPECT_EQ(HiEnglishToPoints(1000), 72);
}

TEST_F(UnitsOnScreen, HeadlessScreenIs96Dpi)
{
    EXPECT_EQ(GetScreenDpi(true), 96);
    EXPECT_EQ(GetScreenDpi(false), 96);
    // A width unit is 7 pixels here, and the width is rounded to whole pixels before it is
    // converted: 9.140625 * 7 = 63.98 gives 64, and 64 * 1000 / 96 = 666.7 gives 667.
    EXPECT_EQ(ColumnWidthToHiEnglish(9.140625), 667); // 64 pixels
    EXPECT_EQ(ColumnWidthToHiEnglish(8), 583);        // 56 pixels
    EXPECT_EQ(ColumnWidthToHiEnglish(1), 73);         // 7 pixels
    EXPECT_EQ(ColumnWidthToHiEnglish(0), 0);
    EXPECT_EQ(HiEnglishToPixelsX(1000), 96);
    EXPECT_EQ(PixelsToTwips(96), 1440);
    EXPECT_EQ(TwipsToPixels(1440), 96);
    EXPECT_EQ(TwipsToPixels(29), 1); // 1.93 truncated
}

// The screen conversions divide by a constant; they must round exactly as
// MulDiv does, halves away from zero, and saturate.
TEST_F(UnitsOnScreen, ScreenConversionsRoundAsMulDiv)
{
    Use(100, 96); // at 100 dpi, 5 thousandths are exactly half a pixel
    // At 100 dpi 125 and 375 also end on a half, 12.5 and 37.5 pixels, and the negative values
    // check that these round away from zero.
    const int values[] = {0, 1, -1, 5, -5, 125, -125, 375, -375, 1000, -1000, 10417, -10417, 12345, -12345,
                          std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(HiEnglishToPixelsX(v), MulDiv(v, 100, 1000));
        EXPECT_EQ(HiEnglishToPixelsY(v), MulDiv(v, 96, 1000));
    }
    // This resolution multiplies by 100, which takes both limits out of range.
    Use(100000, 100000);
    EXPECT_EQ(HiEnglishToPixelsX(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
    EXPECT_EQ(HiEnglishToPixelsY(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
}

TEST_F(UnitsOnScreen, EachAxisUsesItsOwnResolution)
{
    Use(120, 144);
    EXPECT_EQ(GetScreenDpi(true), 120);
    EXPECT_EQ(GetScreenDpi(false), 144);
    EXPECT_EQ(HiEnglishToPixelsX(1000), 120);
    EXPECT_EQ(HiEnglishToPixelsY(1000), 144);
    EXPECT_EQ(PixelsToHiEnglishX(120), 1000);
    EXPECT_EQ(PixelsToHiEnglishY(144), 1000);
    // Twips follow the vertical resolution: 144 pixels are one inch, or 1440 twips, only at 144
    // dpi.
    EXPECT_EQ(PixelsToTwips(144), 1440);
    EXPECT_EQ(TwipsToPixels(720), 72);
    // 64 pixels are 533 thousandths at 120 dpi, scaled back to 96 dpi.
    EXPECT_EQ(ColumnWidthToHiEnglish(9.140625), 666);

    CPoint point{1000, 500};
    ToPixels(point);
    // y grows downwards in pixels, so 500 thousandths at 144 dpi become -72.
    EXPECT_EQ(point, (CPoint{120, -72}));
    FromPixels(point);
    EXPECT_EQ(point, (CPoint{1000, 500}));

    CSize size{120, 72};
    FromPixels(size);
    EXPECT_EQ(size, (CSize{1000, 500}));
}

TEST_F(UnitsOnScreen, RectanglesKeepTheirConvertedExtent)
{
    Use(96, 96);
    // Left 5 and width 10 thousandths: each edge alone would round to 0 and
    // 1 pixel, but the width converts on its own to 1 pixel.
    CRect rect{5, 1000, 15, 0};
    ToPixels(rect);
    EXPECT_EQ(rect, (CRect{0, -96, 1, 0}));

    // The top edge has the smaller y in pixels but the larger one in thousandths: -192 becomes
    // 2000 and -96 becomes 1000.
    CRect pixels{96, -192, 192, -96};
    FromPixels(pixels);
    EXPECT_EQ(pixels, (CRect{1000, 2000, 2000, 1000}));
}

TEST_F(UnitsOnScreen, ProviderWithoutAnAnswerFallsBackTo96)
{
    // Zero and negative resolutions both count as no answer, on either axis.
    Use(0, -5);
    EXPECT_EQ(GetScreenDpi(true), 96);
    EXPECT_EQ(PixelsToHiEnglishY(96), 1000);
}
