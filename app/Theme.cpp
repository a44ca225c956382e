/*
 * Resolves book colours for the screen, taking system colours from the platform.
 */
#include "app/Theme.h"

#include "model/ColorResolution.h"
#include "platform/SystemColors.h"

namespace WinLib {

std::uint32_t CTheme::ResolveColor(const Spreadsheet::Color& color) const
{
    // The mask clears the top byte for the transparency: Alpha 55 gives 200, or 0xC8000000.
    std::uint32_t rgb = Spreadsheet::Theme::ResolveColorRef(*this, color, &Platform::BookSystemColor) & 0x00FFFFFFu;
    // (1 - alpha / 255) x 255, kept exact in integers.
    if (color.Alpha != 255)
        rgb |= static_cast<std::uint32_t>(255 - color.Alpha) << 24;
    return rgb;
}

} // namespace WinLib
