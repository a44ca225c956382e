#pragma once
// The screen measuring context: controls measure text outside painting on
// a device context made for the one measurement, at the screen's
// resolution and zoom 1, with no window needed.

#include <functional>

namespace DrawingLib {
class IDeviceContext;
}

namespace VirtualControls {

// Runs the function once on a fresh measuring context.
void MeasureOnScreen(const std::function<void(DrawingLib::IDeviceContext&)>& measure);

} // namespace VirtualControls
