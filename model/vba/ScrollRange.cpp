/*
 * Sets up or switches off a scroll bar that is handed over as a plain Control, casting it down
 * first so that null and other kinds of control are ignored.
 */
#include "model/vba/ScrollRange.h"

#include "model/vba/OtherControls.h"

namespace Spreadsheet::Vba::Controls {

namespace {
Scrollbar* AsBar(Control* control)
{
    return control ? static_cast<Scrollbar*>(control->Cast(Scrollbar::TypeId())) : nullptr;
}
} // namespace

void EnableScrollRange(Control* control, std::uint32_t maximum, std::int32_t largeChange, std::uint32_t value)
{
    Scrollbar* bar = AsBar(control);
    if (!bar)
        return;
    // Enabled first: a disabled bar ignores new values.
    bar->SetEnabled(true);
    bar->SetMin(0);
    bar->SetMax(maximum);
    bar->SetLargeChange(largeChange);
    bar->SetScrollValue(value);
}

void DisableScrollbar(Control* control, bool resetValue)
{
    Scrollbar* bar = AsBar(control);
    if (!bar)
        return;
    // A bar that is already disabled would ignore the 0, so it is enabled for the moment of the
    // reset.
    if (resetValue) {
        bar->SetEnabled(true);
        bar->SetScrollValue(0);
    }
    bar->SetEnabled(false);
}

} // namespace Spreadsheet::Vba::Controls
