/*
 * Checks the theme's colour tables and how a colour reference becomes a plain RGB value.
 * ResolveColorRef follows a reference through the theme values, the indexed palette or the system
 * colour callback, then applies tint, shade or luminance changes. The luminance cases build on the
 * conversion between RGB and a hue, lightness and saturation scale of 0 to 240, which is tested on
 * its own first.
 */
#include "model/ColorConversion.h"
#include "model/ColorResolution.h"
#include "model/Theme.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using ThemeT = Spreadsheet::Theme::Theme;
using Spreadsheet::Theme::ResolveColorRef;

namespace {

// Repeats the number in all three channels, so system colour 8 is 0x080808. Results are easy to
// tell apart, do not depend on byte order, and need no real system settings.
std::uint32_t FakeSystem(std::uint32_t number) { return 0x010101u * number; }

} // namespace

TEST(ThemeTest, Defaults)
{
    const ThemeT theme;
    // This is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(theme.indexed.size(), 8u);
    EXPECT_EQ(theme.indexed[2], Color::FromRgb(MakeColorRef(255, 0, 0)));
    EXPECT_EQ(theme.indexed[7], Color::FromRgb(MakeColorRef(0, 255, 255)));
    ASSERT_EQ(theme.values.size(), 17u);
    EXPECT_EQ(theme.values[0], Color(Color::System, 8));
    EXPECT_EQ(theme.values[3], Color::FromRgb(ColorRefFromHex(0x04617B)));
    EXPECT_EQ(theme.values[13], theme.values[2]);
    EXPECT_EQ(theme.values[14], theme.values[1]);
    EXPECT_EQ(theme.values[16], Color());
    ASSERT_TRUE(theme.fontScheme);
    EXPECT_FALSE(theme.fontScheme->fonts[0]);
    EXPECT_EQ(theme.ResolveColor(theme.values[3]), 0u);
}

TEST(ThemeTest, DefaultPaletteAndIndexedStores)
{
    ThemeT theme;
    // Starts larger than the default palette, to show that a reset also shrinks the list to 66
    // entries.
    theme.indexed.resize(100);
    theme.ResetToDefaultPalette();
    ASSERT_EQ(theme.indexed.size(), 66u);
    EXPECT_EQ(theme.indexed[25], Color::FromRgb(ColorRefFromHex(0x993366)));
    EXPECT_EQ(theme.indexed[52], Color::FromRgb(ColorRefFromHex(0xFF9900)));
    EXPECT_EQ(theme.indexed[65], Color::FromRgb(ColorRefFromHex(0xFFFFFF)));

    ThemeT small;
    // Storing at index 10 grows the list from 8 to 11 entries and fills the gap with default
    // colours. Storing at an index already present leaves the size alone.
    small.SetIndexedColor(10, Color::FromRgb(5));
    ASSERT_EQ(small.indexed.size(), 11u);
    EXPECT_EQ(small.indexed[9], Color());
    EXPECT_EQ(small.indexed[10].Clr, 5u);
    small.SetIndexedColor(1, Color::FromRgb(6));
    EXPECT_EQ(small.indexed.size(), 11u);
    EXPECT_EQ(small.indexed[1].Clr, 6u);
}

TEST(ThemeTest, RgbToHlsKnownPairs)
{
    struct Pair {
        std::uint32_t rrggbb;
        Hls hls;
    };
    // The triples are hue, lightness and saturation. For 0x04617B the largest channel is 123 and
    // the smallest 4, so lightness is 127 * 240 / 510, rounded to 60, and saturation is 119 / 127
    // * 240, rounded to 225. Greys have hue and saturation 0.
    const Pair pairs[] = {
        {0x000000, {0, 0, 0}},      {0xFFFFFF, {0, 240, 0}},    {0xFF0000, {0, 120, 240}},
        {0x00FF00, {80, 120, 240}}, {0x0000FF, {160, 120, 240}}, {0xFFFF00, {40, 120, 240}},
        {0x00FFFF, {120, 120, 240}}, {0xFF00FF, {200, 120, 240}}, {0x808080, {0, 120, 0}},
        {0x800000, {0, 60, 240}},   {0x04617B, {129, 60, 225}}, {0xFF8080, {0, 180, 240}},
    };
    for (const Pair& p : pairs) {
        const std::uint32_t rgb = ColorRefFromHex(p.rrggbb);
        EXPECT_EQ(RgbToHls(rgb), p.hls) << std::hex << p.rrggbb;
        // Back to RGB within rounding of the 0..240 scale.
        const std::uint32_t back = HlsToRgb(p.hls);
        EXPECT_NEAR(RedOf(back), RedOf(rgb), 2) << std::hex << p.rrggbb;
        EXPECT_NEAR(GreenOf(back), GreenOf(rgb), 2) << std::hex << p.rrggbb;
        EXPECT_NEAR(BlueOf(back), BlueOf(rgb), 2) << std::hex << p.rrggbb;
    }
    // A negative tint scales towards 0, so 120 * 0.5 is 60. A positive one moves towards 240, so
    // 120 plus half of the remaining 120 is 180.
    EXPECT_EQ(TintLuminance(120, -0.5), 60);
    EXPECT_EQ(TintLuminance(120, 0.5), 180);
    EXPECT_EQ(TintLuminance(100, 0.0), 100);
}

TEST(ThemeTest, ResolvesColourReferences)
{
    ThemeT theme;
    // Index 20 of 17 theme colours is index 3.
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::ThemeColor, 20), FakeSystem), ColorRefFromHex(0x04617B));
    // Theme entry 0 is itself a system reference, so resolving it takes a second step.
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::ThemeColor, 0), FakeSystem), FakeSystem(8));

    // A tint of +0.5 on red moves the luminance from 120 to 180.
    theme.values[4] = Color::FromRgb(ColorRefFromHex(0xFF0000));
    EXPECT_EQ(ResolveColorRef(theme, Color::FromTheme(4, 0.5), FakeSystem), ColorRefFromHex(0xFF8080));
    EXPECT_EQ(ResolveColorRef(theme, Color::FromTheme(4, -0.5), FakeSystem), ColorRefFromHex(0x800000));

    // The book's palette holds 8 entries: 70 is beyond the default palette too.
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::Indexed, 2), FakeSystem), ColorRefFromHex(0xFF0000));
    // Index 25 lies outside the book's 8 entries and is taken from the default palette.
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::Indexed, 25), FakeSystem), ColorRefFromHex(0x993366));
    // Indexes 64 and 65 go to system colours 9 and 8. The default palette has white at 65, so the
    // system lookup must come before the palette.
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::Indexed, 64), FakeSystem), FakeSystem(9));
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::Indexed, 65), FakeSystem), FakeSystem(8));
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::Indexed, 70), FakeSystem), 0u);
    EXPECT_EQ(ResolveColorRef(theme, Color(), FakeSystem), 0u);
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::System, 6), FakeSystem), FakeSystem(6));

    Color shaded = Color::FromRgb(ColorRefFromHex(0xC86432));
    // Shade counts in units of 1/100000, so 50000 halves each channel: 200, 100 and 50 become 100,
    // 50 and 25.
    shaded.Shade = 50000;
    EXPECT_EQ(ResolveColorRef(theme, shaded, FakeSystem), ColorRefFromHex(0x643219));
    Color lum = Color::FromRgb(ColorRefFromHex(0xFF0000));
    // Half of lightness 120 is 60, which on pure red gives 0x800000.
    lum.LumMod = 50000;
    EXPECT_EQ(ResolveColorRef(theme, lum, FakeSystem), ColorRefFromHex(0x800000));
    // Unset again, so that the offset below acts alone on the full lightness.
    lum.LumMod = Color::LumModNotSet;
    lum.LumOff = 25000; // +60 on 120
    EXPECT_EQ(ResolveColorRef(theme, lum, FakeSystem), ColorRefFromHex(0xFF8080));
}

// A palette entry and a theme entry naming each other must not loop.
TEST(ThemeTest, CircularReferencesResolveToBlack)
{
    ThemeT theme;
    theme.values[5] = Color(Color::Indexed, 1);
    theme.indexed[1] = Color(Color::ThemeColor, 5);
    EXPECT_EQ(ResolveColorRef(theme, Color(Color::ThemeColor, 5), FakeSystem), 0u);
}
