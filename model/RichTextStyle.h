#pragma once
// The run style of rich text: which font properties a level of the text
// gives, with a mask of those it sets.

#include "foundation/Object.h"
#include "model/Color.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet::RichText {

class Style : public Spreadsheet::Object {
public:
    enum MaskBit : std::uint32_t {
        MaskBold = 0x01,
        MaskSize = 0x02,
        MaskName = 0x04,
        MaskColor = 0x08,
        MaskUnderline = 0x20,
        MaskItalic = 0x40,
        MaskStrike = 0x80,
    };

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Style>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // A size of 0 means "not given" and clears the size bit.
    void SetFontSize(double size);
    // An empty name means "not given" and clears the name bit.
    void SetFontName(std::u16string_view name);
    // Sets the colour bit; nothing clears it.
    void SetFontColor(const Color& color);

    // The default run properties of a paragraph that set nothing.
    bool IsDefault() const noexcept { return textAlign == 0 && mask == 0 && defRPr && vertAlign == 0; }

    std::uint32_t mask = 0;
    std::int32_t textAlign = 0; // horizontal alignment bits, 0 = not given
    bool fontBold = false;
    bool fontUnderline = false;
    bool fontDoubleUnderline = false; // with fontUnderline: two lines
    bool fontItalic = false;
    bool fontStrike = false;
    double fontSize = 0; // points; a cell's runs keep fractions (10.5)
    std::u16string fontName;
    Color color;
    Color color2;
    bool defRPr = false;
    std::uint8_t vertAlign = 0; // 1 superscript, 2 subscript
};

} // namespace Spreadsheet::RichText
