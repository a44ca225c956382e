#pragma once
// Setting a scroll bar's range from the control that owns it.

#include "model/vba/Control.h"

#include <cstdint>

namespace Spreadsheet::Vba::Controls {

// Enables the bar with the range 0..maximum, the large change and the value.
// Nothing for a null control or one that is not a scroll bar.
void EnableScrollRange(Control* bar, std::uint32_t maximum, std::int32_t largeChange, std::uint32_t value);
// Optionally moves the bar to 0 first, then disables it.
void DisableScrollbar(Control* bar, bool resetValue);

} // namespace Spreadsheet::Vba::Controls
