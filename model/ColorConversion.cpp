/*
 * Converts between COLORREF values and hue, luminance and saturation, and applies tints to a
 * luminance. RgbToHls works on channels scaled to 0..1 and rounds to the 240 scale last; HlsToRgb
 * goes back by calling Channel three times, with hues a third of a turn apart. Because of the
 * rounding, a round trip may not give back the exact colour.
 */
#include "model/ColorConversion.h"

#include "model/Color.h"

#include <algorithm>
#include <cmath>

namespace Spreadsheet {

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// One channel from the hue position between the two intermediate values m1 and m2.
double Channel(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 1.0;
    if (hue > 1)
        hue -= 1.0;
    if (hue * 6 < 1)
        return m1 + (m2 - m1) * hue * 6;
    if (hue * 2 < 1)
        return m2;
    if (hue * 3 < 2)
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6;
    return m1;
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(Round(v * 255.0), 0, 255)); }

} // namespace

Hls RgbToHls(std::uint32_t colorref)
{
    const double r = RedOf(colorref) / 255.0;
    const double g = GreenOf(colorref) / 255.0;
    const double b = BlueOf(colorref) / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    Hls out;
    out.luminance = Round(l * HlsMax);
    // Leaving here also avoids a division by zero, since d is 0 for a grey.
    if (hi == lo)
        return out; // grey: no hue, no saturation
    const double d = hi - lo;
    const double s = l <= 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
    double h;
    if (hi == r)
        h = (g - b) / d;
    else if (hi == g)
        h = 2.0 + (b - r) / d;
    else
        h = 4.0 + (r - g) / d;
    // Pure blue has h = 4 here, so 4/6 of the circle: hue 160.
    h /= 6.0;
    if (h < 0)
        h += 1.0;
    // A hue that rounds up to 240 is a full turn and becomes 0.
    out.hue = Round(h * HlsMax) % HlsMax;
    out.saturation = Round(s * HlsMax);
    return out;
}

std::uint32_t HlsToRgb(const Hls& hls)
{
    const double l = std::clamp(hls.luminance, 0, HlsMax) / double(HlsMax);
    const double s = std::clamp(hls.saturation, 0, HlsMax) / double(HlsMax);
    // Adding HlsMax brings negative hues into range: -10 becomes 230.
    const double h = (((hls.hue % HlsMax) + HlsMax) % HlsMax) / double(HlsMax);
    if (s == 0) {
        const std::uint8_t v = ToByte(l);
        return MakeColorRef(v, v, v);
    }
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    return MakeColorRef(ToByte(Channel(m1, m2, h + 1.0 / 3.0)), ToByte(Channel(m1, m2, h)),
                        ToByte(Channel(m1, m2, h - 1.0 / 3.0)));
}

int TintLuminance(int luminance, double tint)
{
    // Luminance 100 becomes 50 + 120 = 170 with tint 0.5, and 50 with tint -0.5.
    const double l = tint < 0 ? luminance * (1.0 + tint) : luminance * (1.0 - tint) + HlsMax * tint;
    return std::clamp(Round(l), 0, HlsMax);
}

} // namespace Spreadsheet
