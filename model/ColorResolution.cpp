/*
 * Resolves a colour through two functions that call each other: Base finds the plain value,
 * following theme and palette entries back into Resolve, and Resolve then applies shade and
 * luminance changes. An entry's own adjustments are therefore applied before those of the colour
 * that refers to it. The depth starts at 0 in ResolveColorRef and rises by one with each entry
 * followed.
 */
#include "model/ColorResolution.h"

#include "model/ColorConversion.h"
#include "model/Theme.h"

#include <algorithm>
#include <cmath>

namespace Spreadsheet::Theme {

namespace {

// Without a callback, system colours come out black.
std::uint32_t System(SystemColorFn fn, std::uint32_t number) { return fn ? fn(number) : 0; }

std::uint32_t Resolve(const Theme& theme, const Color& color, SystemColorFn systemColor, int depth);

// A palette entry may name a theme colour and a theme entry a palette entry;
// a malformed file could make them name each other, hence the depth limit.
constexpr int MaxDepth = 4;

std::uint32_t Base(const Theme& theme, const Color& color, SystemColorFn systemColor, int depth)
{
    // Entries that name each other end in black at depth 5 instead of recursing without end.
    if (depth > MaxDepth)
        return 0;
    switch (color.Type) {
    case Color::Rgb:
        return color.Clr;
    case Color::ThemeColor: {
        if (theme.values.empty())
            return 0;
        // The index wraps around: 14 in a table of 12 reads entry 2.
        const Color& entry = theme.values[color.Val % theme.values.size()];
        std::uint32_t rgb = Resolve(theme, entry, systemColor, depth + 1);
        if (color.Tint != 0.0) {
            Hls hls = RgbToHls(rgb);
            hls.luminance = TintLuminance(hls.luminance, color.Tint);
            rgb = HlsToRgb(hls);
        }
        return rgb;
    }
    case Color::Indexed:
        // The theme's own palette goes first; the window colours and the default palette serve
        // only indexes beyond its end.
        if (color.Val < theme.indexed.size())
            return Resolve(theme, theme.indexed[color.Val], systemColor, depth + 1);
        if (color.Val == Color::IndexWindowText)
            return System(systemColor, SystemWindowText);
        if (color.Val == Color::IndexWindowBackground)
            return System(systemColor, SystemWindow);
        return Theme::DefaultPaletteColor(color.Val);
    case Color::System:
        return System(systemColor, color.Val);
    default:
        return 0;
    }
}

std::uint8_t Scale(std::uint8_t channel, std::int32_t shade)
{
    // Shade counts in 1/100000: 50000 turns a channel of 200 into 100.
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(channel * (shade / 100000.0)), 0, 255));
}

std::uint32_t Resolve(const Theme& theme, const Color& color, SystemColorFn systemColor, int depth)
{
    std::uint32_t rgb = Base(theme, color, systemColor, depth);
    if (color.Shade != 0)
        rgb = MakeColorRef(Scale(RedOf(rgb), color.Shade), Scale(GreenOf(rgb), color.Shade),
                           Scale(BlueOf(rgb), color.Shade));
    // A LumMod of 75000 with a LumOff of 25000 takes luminance 120 to 90 + 60 = 150.
    if (color.LumMod != Color::LumModNotSet || color.LumOff != 0) {
        Hls hls = RgbToHls(rgb);
        const double l = color.LumMod == Color::LumModNotSet ? hls.luminance : hls.luminance * (color.LumMod / 100000.0);
        hls.luminance = std::clamp(static_cast<int>(std::lround(l + color.LumOff * double(HlsMax) / 100000.0)), 0, HlsMax);
        rgb = HlsToRgb(hls);
    }
    return rgb;
}

} // namespace

std::uint32_t ResolveColorRef(const Theme& theme, const Color& color, SystemColorFn systemColor)
{
    return Resolve(theme, color, systemColor, 0);
}

} // namespace Spreadsheet::Theme
