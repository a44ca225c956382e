#pragma once
// The bridge through which anti-aliased painting in inches (shapes,
// pictures) runs on a device context. A subclass draws in Paint; Draw sets
// the canvas up for inches around it.

#include "foundation/Geometry.h"
#include "platform/VectorPainter.h"

namespace DrawingLib {

class IDeviceContext;

namespace GP {

class CPainter {
public:
    virtual ~CPainter() = default;
    // Draws with graphics, whose unit is the inch and whose 0, 0 is the
    // device's top-left corner. Nothing in the base.
    virtual void Paint(IDeviceContext& dc, Platform::VectorPainter& graphics);

    // Nothing happens on a device context without a canvas.
    void Draw(IDeviceContext& dc);
    // A rectangle in thousandths of an inch (y up) as inches on the device,
    // relative to the window origin saved by Draw.
    Platform::RectF ToInches(const CRect& rect) const;
    // A point the same way.
    Platform::PointF ToInchesPoint(CPoint point) const;
    // The graphics of the running Paint; null outside it.
    Platform::VectorPainter* Graphics() const { return m_graphics; }

protected:
    Platform::VectorPainter* m_graphics = nullptr; // only while Paint runs
    int m_originX = 0;
    int m_originY = 0;
};

} // namespace GP
} // namespace DrawingLib
