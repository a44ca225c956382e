/*
 * Setters that leave everything alone when the value is unchanged, and otherwise store it and
 * bring its mask bit in line.
 */
#include "model/RichTextStyle.h"

namespace Spreadsheet::RichText {

namespace {
void SetBit(std::uint32_t& mask, std::uint32_t bit, bool on) { mask = on ? (mask | bit) : (mask & ~bit); }
} // namespace

void Style::SetFontSize(double size)
{
    if (fontSize == size)
        return;
    fontSize = size;
    // A size of 12 sets the bit; going back to 0 clears it.
    SetBit(mask, MaskSize, size != 0);
}

void Style::SetFontName(std::u16string_view name)
{
    if (fontName == name)
        return;
    fontName = name;
    SetBit(mask, MaskName, !name.empty());
}

void Style::SetFontColor(const Color& c)
{
    if (color == c)
        return;
    color = c;
    mask |= MaskColor;
}

} // namespace Spreadsheet::RichText
