/*
 * Runs a subclass's Paint with the canvas's window origin at zero and puts the origin back once
 * Paint has returned. Draw saves the origin first, because ToInches and ToInchesPoint take it off
 * themselves.
 */
#include "drawing/GpPainter.h"

#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"

namespace DrawingLib::GP {

void CPainter::Paint(IDeviceContext& /*dc*/, Platform::VectorPainter& /*graphics*/) {}

void CPainter::Draw(IDeviceContext& dc)
{
    Platform::Canvas* canvas = dc.GetDC();
    if (!canvas)
        return;
    const CPoint saved = dc.GetWindowOrg();
    m_originX = saved.x;
    m_originY = saved.y;
    canvas->SetWindowOrg({0, 0});
    {
        Platform::VectorPainter graphics(*canvas);
        m_graphics = &graphics;
        // Clears m_graphics even when Paint throws, and before the painter it points to is
        // destroyed.
        struct Reset {
            Platform::VectorPainter*& graphics;
            ~Reset() { graphics = nullptr; }
        } reset{m_graphics};
        Paint(dc, graphics);
    }
    dc.SetWindowOrg(saved);
}

Platform::RectF CPainter::ToInches(const CRect& rect) const
{
    // With a zero origin, top -500 and bottom -1500 give y 0.5 and height 1.0.
    return {float(rect.left - m_originX) / 1000.0f, float(m_originY - rect.top) / 1000.0f,
            float(rect.right - rect.left) / 1000.0f, float(rect.top - rect.bottom) / 1000.0f};
}

Platform::PointF CPainter::ToInchesPoint(CPoint point) const
{
    return {float(point.x - m_originX) / 1000.0f, float(m_originY - point.y) / 1000.0f};
}

} // namespace DrawingLib::GP
