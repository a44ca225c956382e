#pragma once
// The theme of a book as the screen shows it: colour references of the
// workbook (palette entries, theme colours with tints, system colours, RGB
// with luminance and shade adjustments) resolved to 0x00BBGGRR, with the
// transparency in the top byte (0 opaque).

#include "model/Theme.h"

#include <cstdint>

namespace WinLib {

class CTheme : public Spreadsheet::Theme::Theme {
public:
    std::uint32_t ResolveColor(const Spreadsheet::Color& color) const override;
};

} // namespace WinLib
