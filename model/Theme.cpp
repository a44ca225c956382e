/*
 * Gives a new theme its starting colours and serves a fixed palette in two forms, as Color objects
 * filled into a vector and as single COLORREF numbers. A new theme holds just the first eight
 * palette entries; ResetToDefaultPalette replaces them with the full set, and SetIndexedColor
 * grows the vector on demand.
 */
#include "model/Theme.h"

#include <iterator>

namespace Spreadsheet::Theme {

namespace {

// #RRGGBB; 8-63 are the standard palette, 64 and 65 window text and background.
constexpr std::uint32_t DefaultPalette[Theme::DefaultPaletteCount] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 0
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, // 16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, // 24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, // 32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, // 40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, // 48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, // 56
    0x000000, 0xFFFFFF,                                                             // 64
};

// A COLORREF keeps red in its low byte, so 0x04617B has to become 0x7B6104.
Color Hex(std::uint32_t rrggbb) { return Color::FromRgb(ColorRefFromHex(rrggbb)); }

} // namespace

Theme::Theme() : fontScheme(SharedPtr<FontScheme::Scheme>::Adopt(new FontScheme::Scheme))
{
    for (unsigned i = 0; i < 8; ++i)
        indexed.push_back(Hex(DefaultPalette[i]));

    const Color window(Color::System, 8);
    const Color windowText(Color::System, 9);
    const Color light2 = Hex(0xDBF5F9);
    const Color dark2 = Hex(0x04617B);
    // Position gives each entry its meaning: 12 to 15 repeat 0, 2, 1 and 3, background before
    // text.
    values = {window,         windowText,     light2,         dark2,          Hex(0x0F6FC6), Hex(0x009DD9),
              Hex(0x0B90D9),  Hex(0x10CF9B),  Hex(0x7CCA62),  Hex(0xA5C249),  Hex(0xFF9800), Hex(0xF45511),
              window,         light2,         windowText,     dark2,          Color()};
}

std::uint32_t Theme::ResolveColor(const Color&) const { return 0; }

void Theme::ResetToDefaultPalette(std::vector<Color>& palette)
{
    palette.clear();
    palette.reserve(DefaultPaletteCount);
    for (std::uint32_t rgb : DefaultPalette)
        palette.push_back(Hex(rgb));
}

void Theme::SetIndexedColor(unsigned index, const Color& color)
{
    // Index 10 on a palette of 8 resizes it to 11, leaving 8 and 9 as default colours. The cast
    // comes before the addition so that, with a wider size_t, the largest index does not wrap to
    // 0.
    if (index >= indexed.size())
        indexed.resize(static_cast<std::size_t>(index) + 1);
    indexed[index] = color;
}

std::uint32_t Theme::DefaultPaletteColor(unsigned index) noexcept
{
    // Black is 0 as well, so the result alone does not reveal an index past the end.
    return index < std::size(DefaultPalette) ? ColorRefFromHex(DefaultPalette[index]) : 0;
}

} // namespace Spreadsheet::Theme
