/*
 * Paints and handles what the views of the drawing layer have in common: outer shadows, the figure
 * itself, and hyperlinks under the mouse. The view template stores the area from SubLayerRect on
 * attaching and resizing, and DrawShadows later paints into it; both take their rectangles from
 * ShadowRect and so agree. PaintShapeGeometry draws either a line through DrawLine or a figure
 * from MakeGeometry. Rectangles are in client coordinates with y growing upwards.
 */
#include "shapes/ShapeControl.h"

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "foundation/Units.h"
#include "model/ShapeGeometry.h"
#include "model/ShapeList.h"
#include "shapes/Lines.h"
#include "shapes/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace ShapeUI {

namespace shape_control_detail {

constexpr double kPi = 3.141592653;

// Calls the function for each outer shadow of the shape, in list order.
template <class F>
void ForEachShadow(const Spreadsheet::Shapes::Shape& shape, F&& function)
{
    // Keeps a reference to the callable, so it must not outlive this call.
    class CShadowVisitor : public Spreadsheet::Visitors::Shapes::Effects::Effect {
    public:
        explicit CShadowVisitor(F& f) : m_f(f) {}
        void Visit(const Spreadsheet::Shapes::Effects::OuterShadow& shadow) override { m_f(shadow); }

    private:
        F& m_f;
    };
    CShadowVisitor visitor(function);
    for (const auto& effect : shape.GetEffects())
        if (effect)
            static_cast<const Spreadsheet::Shapes::Effects::Effect&>(*effect).Accept(visitor);
}

} // namespace shape_control_detail

double ZoomOf(VirtualControls::CControl& view)
{
    const CControlImpl* part = VirtualControls::CSheetView::ShapePart(&view);
    return part ? part->zoom : 1.0;
}

CRect ShadowRect(const Spreadsheet::Shapes::Effects::OuterShadow& shadow, const CRect& client, double zoom)
{
    const int blur = TruncateToInt(Utils::EmuToHiEnglish(shadow.blurRadius) * zoom);
    const int distance = TruncateToInt(Utils::EmuToHiEnglish(shadow.offsetDistance) * zoom);
    double ox = distance;
    double oy = 0;
    // The direction is clockwise in 60000ths of a degree while y grows upwards, hence 360 minus
    // it: 5400000 gives 270 degrees, and a distance of 4 becomes the offset (0, -4), straight
    // down.
    const double angle = 360 - shadow.direction / 60000.0;
    if (angle != 0) {
        const double radians = angle * shape_control_detail::kPi / 180;
        const double x = ox;
        ox = x * std::cos(radians);
        oy = x * std::sin(radians);
    }
    const double dx = TruncateToInt(ox);
    const double dy = TruncateToInt(oy);
    // Half the blur widens each side. A client of {0, 0, 100, -50} with a blur of 10 and the
    // offset (0, -4) gives {-5, 1, 105, -59}.
    const double half = blur / 2;
    // Sums in doubles: a file's sizes can take them past the integer range.
    return {ClampCoordinate(client.left - half + dx), ClampCoordinate(client.top + half + dy),
            ClampCoordinate(client.right + half + dx), ClampCoordinate(client.bottom - half + dy)};
}

CRect SubLayerRect(const Spreadsheet::Shapes::Shape& shape, const CRect& client, double zoom)
{
    // Starts at all zeros, so the union also takes in the point (0, 0). Returned unchanged, it
    // tells HasSubLayer that there is nothing to paint.
    CRect united;
    if (client.right - client.left <= 0 || client.top - client.bottom <= 0)
        return united;
    shape_control_detail::ForEachShadow(shape, [&](const Spreadsheet::Shapes::Effects::OuterShadow& shadow) {
        const CRect r = ShadowRect(shadow, client, zoom);
        united.left = std::min(united.left, r.left);
        united.top = std::max(united.top, r.top);
        united.right = std::max(united.right, r.right);
        united.bottom = std::min(united.bottom, r.bottom);
    });
    return united;
}

void DrawShadows(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, const CRect& client,
                 double zoom)
{
    const Spreadsheet::Book* book = shape.GetBook();
    shape_control_detail::ForEachShadow(shape, [&](const Spreadsheet::Shapes::Effects::OuterShadow& shadow) {
        const CRect r = ShadowRect(shadow, client, zoom);
        const std::uint32_t colour = ResolveColour(book, shadow.color);
        // The same truncation as in ShadowRect: a blur that comes to less than one unit counts as
        // sharp.
        if (TruncateToInt(Utils::EmuToHiEnglish(shadow.blurRadius) * zoom) != 0) {
            CstSharedPtr<DrawingLib::GraphicShape::CShape> body(new DrawingLib::GraphicShape::CRectShape());
            // Setting the low three bytes gives white and keeps the colour's high byte.
            body->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(
                new DrawingLib::Fill::CGradientPath(colour, colour | 0xFFFFFFu)));
            dc.DrawShape(body, r);
        } else {
            dc.FillRect(r, colour);
        }
    });
}

Spreadsheet::Shapes::Shape* LinkedShape(Spreadsheet::Shapes::Shape* shape)
{
    // Groups nest only as deep as the file made them; the bound keeps a
    // cycle from hanging.
    for (int depth = 0; shape && depth < 1000; ++depth) {
        if (shape->GetHyperlink())
            return shape;
        shape = shape->GetGroup();
    }
    return nullptr;
}

void ClickShape(Spreadsheet::Shapes::Shape* shape)
{
    if (!shape)
        return;
    Spreadsheet::Shapes::Shape* linked = LinkedShape(shape);
    (linked ? linked : shape)->Click();
}

std::uint32_t ShapeCursor(Spreadsheet::Shapes::Shape* shape)
{
    // Uses the same search as ClickShape, so the hand shows where a click would go to a linked
    // shape.
    return LinkedShape(shape) ? kCursorHand : kCursorArrow;
}

void PaintShapeGeometry(DrawingLib::IDeviceContext& dc, Spreadsheet::Shapes::Shape& shape,
                        VirtualControls::CControl& view)
{
    // With this off, lines and outlines are left out too. CConnector calls DrawLine directly and
    // does not pass this test.
    if (!shape.Filled())
        return;
    const std::int32_t kind = shape.GetStyle().Geometry();
    if (kind == GeometryKind::Line) {
        DrawLine(dc, shape, view);
        return;
    }
    const CRect client = ClampRect(view.GetClientRect());
    // Null when the kind has no figure; the pattern then marks the place, except for the kind that
    // shows nothing.
    CstSharedPtr<DrawingLib::GraphicShape::CShape> geometry = MakeGeometry(shape, client);
    if (geometry)
        dc.DrawShape(geometry, client);
    else if (kind != GeometryKind::Nothing)
        DrawingLib::FillDiagonalPattern(dc, client);
}

} // namespace ShapeUI
