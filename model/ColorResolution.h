#pragma once
// Turns a colour reference into the COLORREF drawing uses, against a theme.
// The drawing layer's theme calls this from its ResolveColor and supplies the
// system colours; opacity blending is left to the drawing code.

#include "model/Color.h"

#include <cstdint>

namespace Spreadsheet::Theme {

class Theme;

// The COLORREF of a system colour number (1 info background ... 9 window text).
using SystemColorFn = std::uint32_t (*)(std::uint32_t systemColor);

// System colour numbers the palette's window entries stand for.
constexpr std::uint32_t SystemWindow = 8;
constexpr std::uint32_t SystemWindowText = 9;

std::uint32_t ResolveColorRef(const Theme& theme, const Color& color, SystemColorFn systemColor);

} // namespace Spreadsheet::Theme
