#pragma once
// Lengths of the program's own control layout that follow the screen
// resolution, in thousandths of an inch.

#include "foundation/Units.h"

namespace Spreadsheet::Defaults {

// A thin line: one pixel, plus one so that it never rounds away.
inline int LineWidth() { return Utils::PixelsToHiEnglishX(1) + 1; }
// The height of a standard control row, and the thickness of a scroll bar.
inline int ControlHeight() { return Utils::PixelsToHiEnglishY(18); }

} // namespace Spreadsheet::Defaults
