#include "controls/MeasureContext.h"

#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"

namespace VirtualControls {

void MeasureOnScreen(const std::function<void(DrawingLib::IDeviceContext&)>& measure)
{
    // An image canvas counts at the screen's resolution like a window does.
    Platform::ImageSurface surface(1, 1);
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(surface);
    if (!canvas)
        return;
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    measure(dc);
}

} // namespace VirtualControls
