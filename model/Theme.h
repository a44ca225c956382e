#pragma once
// A book's theme: the indexed palette, the theme colours and the font scheme
// that colour and font references resolve against.

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "model/Font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Theme {

namespace FontScheme {
// The major (headings) and minor (body) fonts; null until a file gives them.
class Scheme : public Spreadsheet::Object {
public:
    enum Entry : unsigned { Major = 0, Minor = 1 };

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Scheme>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    SharedPtr<Font> fonts[2];
};
} // namespace FontScheme

class Theme : public Spreadsheet::Object {
public:
    // Light 1, dark 1, light 2, dark 2, six accents, hyperlink, followed
    // hyperlink, background 1 and 2, text 1 and 2, and an automatic entry.
    static constexpr unsigned ThemeColorCount = 17;
    static constexpr unsigned DefaultPaletteCount = 66;

    Theme();

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Theme>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // The drawing layer's theme resolves colours (see ResolveColorRef); the
    // model alone cannot, so it answers 0.
    virtual std::uint32_t ResolveColor(const Color& color) const;

    // Resizes the palette to the 66 default entries.
    static void ResetToDefaultPalette(std::vector<Color>& palette);
    void ResetToDefaultPalette() { ResetToDefaultPalette(indexed); }
    // Grows the palette with automatic entries up to index, then stores.
    void SetIndexedColor(unsigned index, const Color& color);

    // The COLORREF of the default 66-entry palette, 0 past its end.
    static std::uint32_t DefaultPaletteColor(unsigned index) noexcept;

    std::u16string name;
    std::vector<Color> indexed;
    std::vector<Color> values;
    SharedPtr<FontScheme::Scheme> fontScheme;
};

} // namespace Spreadsheet::Theme
