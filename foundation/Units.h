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
