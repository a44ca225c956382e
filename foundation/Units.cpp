/*
 * Converts lengths between thousandths of an inch and pixels, twips, points, metric units and
 * column widths. Integer conversions multiply in 64 bits before dividing and clamp the result to
 * the int range. The screen resolution is asked of the display provider whenever needed and not
 * kept here, and a fallback replaces unusable values, so it can serve as a divisor.
 */
#include "foundation/Units.h"

#include "foundation/Numbers.h"
#include "platform/DisplayInfo.h"

#include <limits>

namespace Utils {
namespace {

constexpr int kDefaultDpi = 96;

int Saturate(std::int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Rounds a 64-bit quotient to nearest, halves away from zero.
int DivideRounded(std::int64_t product, std::int64_t denominator)
{
    if (denominator == 0)
        return 0;
    std::int64_t quotient = product / denominator;
    const std::int64_t remainder = product % denominator;
    const std::int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    // The direction comes from the operands because a quotient of 0 has lost its sign: -1 / 2
    // leaves quotient 0, remainder -1, and becomes -1.
    if (twice >= (denominator < 0 ? -denominator : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return Saturate(quotient);
}

int DpiX() { return GetScreenDpi(true); }
int DpiY() { return GetScreenDpi(false); }

} // namespace

int GetScreenDpi(bool horizontal)
{
    const Platform::ScreenDpi dpi = Platform::Display().Dpi();
    const int value = horizontal ? dpi.x : dpi.y;
    return value > 0 ? value : kDefaultDpi;
}

ScreenResolution GetScreenResolution()
{
    const Platform::ScreenDpi dpi = Platform::Display().Dpi();
    return {dpi.x > 0 ? dpi.x : kDefaultDpi, dpi.y > 0 ? dpi.y : kDefaultDpi};
}

int MulDiv(int value, int numerator, int denominator)
{
    // The cast must come before the multiplication; the product of two ints then always fits.
    return DivideRounded(static_cast<std::int64_t>(value) * numerator, denominator);
}

int HiEnglishToPixelsX(int v) { return ThousandthsToPixels(v, DpiX()); }
int HiEnglishToPixelsY(int v) { return ThousandthsToPixels(v, DpiY()); }
int PixelsToHiEnglishX(int v) { return MulDiv(v, 1000, DpiX()); }
int PixelsToHiEnglishY(int v) { return MulDiv(v, 1000, DpiY()); }

void ToPixels(CPoint& point)
{
    const ScreenResolution dpi = GetScreenResolution();
    point.x = ThousandthsToPixels(point.x, dpi.x);
    point.y = -ThousandthsToPixels(point.y, dpi.y);
}

void ToPixels(CRect& rect)
{
    const ScreenResolution dpi = GetScreenResolution();
    // Width and height are taken before the edges are overwritten. At 96 dpi, left 4 and right 16
    // become 0 and 0 + 1, while converting the right edge alone would give 2.
    const int width = ThousandthsToPixels(rect.right - rect.left, dpi.x);
    // Top is the larger value in the model, so this order gives a positive height to add downwards
    // on screen.
    const int height = ThousandthsToPixels(rect.top - rect.bottom, dpi.y);
    rect.left = ThousandthsToPixels(rect.left, dpi.x);
    rect.top = -ThousandthsToPixels(rect.top, dpi.y);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

void FromPixels(CPoint& point)
{
    point.x = PixelsToHiEnglishX(point.x);
    point.y = -PixelsToHiEnglishY(point.y);
}

void FromPixels(CRect& rect)
{
    // Each edge is rounded by itself, so the width can differ by one from the pixel width
    // converted directly.
    rect.left = PixelsToHiEnglishX(rect.left);
    rect.right = PixelsToHiEnglishX(rect.right);
    rect.top = -PixelsToHiEnglishY(rect.top);
    rect.bottom = -PixelsToHiEnglishY(rect.bottom);
}

void FromPixels(CSize& size)
{
    size.cx = PixelsToHiEnglishX(size.cx);
    size.cy = PixelsToHiEnglishY(size.cy);
}

int PixelsToTwips(int v) { return Saturate(static_cast<std::int64_t>(v) * 1440 / DpiY()); }
// At 96 dpi, 29 twips are 1.93 pixels and give 1.
int TwipsToPixels(int v) { return TruncToInt(DpiY() * (v / 1440.0)); }

int EmuToHiEnglish(std::int64_t v)
{
    // A 64-bit input may not survive the product; the quotient is small anyway.
    const std::int64_t whole = v / 914400, rest = v % 914400;
    // Whole inches and the remainder are scaled apart: 1371600 splits into 1 and 457200, giving
    // 1000 + 500.
    return Saturate(whole * 1000 + DivideRounded(rest * 1000, 914400));
}

int PointsToHiEnglish(int v) { return MulDiv(v, 1000, 72); }
int HiEnglishToPoints(int v) { return MulDiv(v, 72, 1000); }
// An inch is 2540 hundredths of a millimetre, so 2540 * 100 / 254 gives 1000.
int HundredthsMmToHiEnglish(int v) { return MulDiv(100, v, 254); }
int HiEnglishToHundredthsMm(int v) { return MulDiv(254, v, 100); }

int ColumnWidthToHiEnglish(double width)
{
    // The "+ 128 / 7" (integer 18) rounds to the pixel grid of a 7-pixel digit.
    const int pixels = TruncToInt((256.0 * width + 128 / 7) / 256.0 * 7.0);
    // The second factor cancels the screen's dpi: 70 pixels give 729 at 96 dpi, and at 192 dpi
    // 365, then 730, the two roundings making the difference.
    return MulDiv(PixelsToHiEnglishX(pixels), DpiX(), kDefaultDpi);
}

} // namespace Utils
