// The screen theme's colours: palette, theme colours, adjustments,
// transparency and system colours.

#include "app/Theme.h"

#include "platform/SystemColors.h"

#include <gtest/gtest.h>

namespace {

using Spreadsheet::Color;

// Each kind of colour goes through ResolveColor and is compared as a number; system colours are
// checked separately against the platform's own values.
TEST(ScreenTheme, ResolvesPaletteThemeAndSystemColours)
{
    WinLib::CTheme theme;
    // Two theme colours make the wrap visible: index 2 modulo 2 is 0, the first colour.
    theme.values = {Color::FromRgb(0x112233), Color::FromRgb(0x445566)};
    struct Case {
        Color color;
        std::uint32_t expected;
    };
    Color lum = Color::FromRgb(0x336699);
    // A factor of 100 with an offset of 0 must leave the colour as it is.
    lum.LumMod = 100;
    lum.LumOff = 0;
    Color opaque = Color::FromRgb(0x336699);
    Color half = Color::FromRgb(0x336699);
    // The top byte of the result is 255 minus alpha: 255 - 128 = 127, or 0x7F. The opaque colour
    // gets 0 there.
    half.Alpha = 128;
    const Case cases[] = {
        {Color(Color::Indexed, 2), 0x000000FFu},
        {Color(Color::Indexed, 18), 0x00800000u},
        {Color(Color::Indexed, 66), 0u},
        // A theme index equal to the count wraps to the first.
        {Color(Color::ThemeColor, 2), 0x112233u},
        {Color(Color::ThemeColor, 1), 0x445566u},
        {lum, 0x336699u},
        {opaque, 0x336699u},
        {half, 0x7F336699u},
        {Color(Color::System, 10), 0u},
        {Color(Color::System, 0), 0u},
        {Color(), 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme.ResolveColor(c.color), c.expected) << c.color.Type << "/" << c.color.Val;

    const int keys[] = {Platform::kColorInfoBackground, Platform::kColorInfoBackground, Platform::kColorButtonFace,
                        Platform::kColorWindowFrame,    Platform::kColorMenu,           Platform::kColorHighlight,
                        Platform::kColorHighlightText,  Platform::kColorWindow,         Platform::kColorWindowText};
    // System keys count from 1, so key 3 reads keys[2], the button face. Keys 0 and 10, just
    // outside the range, resolve to 0 in the table above.
    for (std::uint32_t key = 1; key <= 9; ++key)
        EXPECT_EQ(theme.ResolveColor(Color(Color::System, key)), Platform::GetSystemColor(keys[key - 1])) << key;
    EXPECT_NE(Platform::BookSystemColor(1), 0u); // the info background is no black
}

} // namespace
