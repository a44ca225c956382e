#pragma once
// Lines and connectors: one straight line between two corners of the
// shape's stored extent (so that flips and rotation keep their direction),
// with a decoration at either end, and the connector view, which grows its
// rectangle so that the decorations are not clipped.

#include "foundation/Geometry.h"
#include "shapes/ShapeControl.h"

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet::Shapes {
class Shape;
}

namespace ShapeUI {

enum class LineEnd { Head, Tail };

// (length, width) of one end's decoration; (0, 0) without one.
CSize LineEndSize(const Spreadsheet::Shapes::Shape& shape, LineEnd end);
// The larger length and the larger width of the two ends.
CSize LineEndsExtent(const Spreadsheet::Shapes::Shape& shape);
// Draws one end's decoration at its point (the head at p1, the tail at p2)
// and answers where the line must stop.
CPoint DrawLineEnd(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, LineEnd end, CPoint p2,
                   CPoint p1);
// The two points the line runs between in the view (head at first, tail at
// second); false when there is nothing to draw: a zero-length line, or a
// group around it without a child extent.
bool LinePoints(const Spreadsheet::Shapes::Shape& shape, VirtualControls::CControl& view, CPoint& p1, CPoint& p2);
// The line with its decorations, in the view's client rectangle.
void DrawLine(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape,
              VirtualControls::CControl& view);
// The drawn width of the shape's line: its own, else the thin default.
int EffectiveLineWidth(const Spreadsheet::Shapes::Shape& shape);

class CConnector : public CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Shape> {
public:
    using Base = CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Shape>;
    explicit CConnector(Spreadsheet::Shapes::Shape* shape) : Base(shape) {}

    // Grown by the decorations on every side.
    CRect GetClientRect() override;
    CPoint GetPosition() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    // The window's own cursor; the mouse passes through to what lies under.
    std::uint32_t GetCursor(CPoint /*point*/) override { return 0; }
    bool IsShapeControl() override { return true; }
    bool AcceptsMouse() override { return false; }
};

} // namespace ShapeUI
