#include "app/Theme.h"

#include "model/ColorResolution.h"
#include "platform/SystemColors.h"

#include <array>

namespace WinLib {

std::uint32_t CTheme::SystemColor(std::uint32_t key)
{
    // By key 1 to 9; read on every call, as the desktop may change them.
    static constexpr std::array<int, 9> kSystemColors{
        Platform::kColorInfoBackground, Platform::kColorInfoBackground, Platform::kColorButtonFace,
        Platform::kColorWindowFrame,    Platform::kColorMenu,           Platform::kColorHighlight,
        Platform::kColorHighlightText,  Platform::kColorWindow,         Platform::kColorWindowText};
    if (key < 1 || key > kSystemColors.size())
        return 0;
    return Platform::GetSystemColor(kSystemColors[key - 1]);
}

std::uint32_t CTheme::ResolveColor(const Spreadsheet::Color& color) const
{
    std::uint32_t rgb = Spreadsheet::Theme::ResolveColorRef(*this, color, &CTheme::SystemColor) & 0x00FFFFFFu;
    // (1 - alpha / 255) x 255, kept exact in integers.
    if (color.Alpha != 255)
        rgb |= static_cast<std::uint32_t>(255 - color.Alpha) << 24;
    return rgb;
}

} // namespace WinLib
