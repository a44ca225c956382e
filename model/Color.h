#pragma once
// The colour value of every model object: an RGB value, a palette entry, a
// theme colour with a tint, a system colour or "automatic", with the
// luminance and shade adjustments drawing applies on top.

#include <cstdint>

namespace Spreadsheet {

struct Color {
    enum Kind : std::uint8_t {
        Indexed = 1,
        Rgb = 2,
        ThemeColor = 3,
        Automatic = 4,
        System = 5,
    };

    // Palette indexes that stand for the system colours.
    static constexpr std::uint32_t IndexWindowText = 64;
    static constexpr std::uint32_t IndexWindowBackground = 65;
    // LumMod of 100 means "not set".
    static constexpr std::int32_t LumModNotSet = 100;

    std::uint8_t Alpha = 255;
    std::uint32_t Clr = 0; // 0x00BBGGRR
    std::int32_t LumMod = LumModNotSet;
    std::int32_t LumOff = 0;
    std::int32_t Shade = 0;
    double Tint = 0.0;
    std::uint8_t Type = Automatic;
    std::uint32_t Val = 0;

    constexpr Color() = default;
    constexpr Color(std::uint8_t kind, std::uint32_t value) : Type(kind), Val(value) {}
    static constexpr Color FromRgb(std::uint32_t colorref)
    {
        Color c;
        c.Type = Rgb;
        c.Clr = colorref;
        return c;
    }
    static constexpr Color FromTheme(std::uint32_t themeIndex, double tint)
    {
        Color c(ThemeColor, themeIndex);
        c.Tint = tint;
        return c;
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// COLORREF helpers: red in the low byte.
constexpr std::uint32_t MakeColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}
// From the #RRGGBB order people write colours in.
constexpr std::uint32_t ColorRefFromHex(std::uint32_t rrggbb)
{
    return MakeColorRef(std::uint8_t(rrggbb >> 16), std::uint8_t(rrggbb >> 8), std::uint8_t(rrggbb));
}
constexpr std::uint8_t RedOf(std::uint32_t c) { return std::uint8_t(c); }
constexpr std::uint8_t GreenOf(std::uint32_t c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueOf(std::uint32_t c) { return std::uint8_t(c >> 16); }

} // namespace Spreadsheet
