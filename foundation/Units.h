#pragma once
// Length units. Model lengths are thousandths of an inch ("HiEnglish") with
// y pointing up; on screen y points down, so conversions of points and
// rectangles to and from pixels negate y.

#include "foundation/Geometry.h"

#include <cstdint>

namespace Utils {

// Logical pixels per inch of the screen, from the display provider (which
// reads the display once); 96 when the provider has no answer.
int GetScreenDpi(bool horizontal);

// value * numerator / denominator through a 64-bit product, rounded to the
// nearest integer, halves away from zero. Results beyond the int range
// saturate; a zero denominator gives 0.
int MulDiv(int value, int numerator, int denominator);

int HiEnglishToPixelsX(int v);
int HiEnglishToPixelsY(int v);

// Both resolutions of the screen at once, for code that converts many
// lengths in a row.
struct ScreenResolution {
    int x = 96;
    int y = 96;
};
ScreenResolution GetScreenResolution();

// v thousandths of an inch at dpi pixels per inch, rounded and saturated as
// MulDiv(v, dpi, 1000); the constant divisor keeps it cheap.
inline int ThousandthsToPixels(int v, int dpi)
{
    const std::int64_t product = static_cast<std::int64_t>(v) * dpi;
    std::int64_t quotient = product / 1000;
    const std::int64_t remainder = product % 1000;
    if (remainder >= 500)
        ++quotient;
    else if (remainder <= -500)
        --quotient;
    if (quotient > INT32_MAX)
        return INT32_MAX;
    if (quotient < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(quotient);
}
int PixelsToHiEnglishX(int v);
int PixelsToHiEnglishY(int v);

// In place, from thousandths of an inch to pixels. A rectangle keeps its
// converted width and height: right and bottom follow from them.
void ToPixels(CPoint& point);
void ToPixels(CRect& rect);

// In place, from pixels to thousandths of an inch; sizes keep their sign.
void FromPixels(CPoint& point);
void FromPixels(CRect& rect);
void FromPixels(CSize& size);

// Twips (1440 per inch) by the vertical resolution, truncated.
int PixelsToTwips(int v);
int TwipsToPixels(int v);

// English metric units, 914400 per inch.
int EmuToHiEnglish(std::int64_t v);
int PointsToHiEnglish(int v);
int HiEnglishToPoints(int v);
int HundredthsMmToHiEnglish(int v);
int HiEnglishToHundredthsMm(int v);

// A column width in characters of the standard font (maximum digit width 7
// pixels) to thousandths of an inch; the result is the width at 96 dpi.
int ColumnWidthToHiEnglish(double width);

} // namespace Utils
