/*
 * Draws a shape's straight line with its end decorations and sizes the connector view around them.
 * LinePoints finds the two ends in client coordinates, with y growing upwards, from the stored
 * extent, the enclosing groups, the zoom, the flips and the rotation. DrawLine hands them to
 * DrawLineEnd for either end and then joins the stops it gets back, so the ends must come first.
 * LineEndsExtent feeds the decorations as well as the connector's rectangle and position, which
 * therefore have to change together.
 */
#include "shapes/Lines.h"

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "foundation/Units.h"
#include "model/ShapeList.h"
#include "model/vba/LayoutDefaults.h"
#include "shapes/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace ShapeUI {

namespace GS = DrawingLib::GraphicShape;

namespace lines_detail {

constexpr double kPi = 3.141592653;

// Decoration size as a multiple of the line width; a class other than 1 or 2 gets the smallest.
int SizeFactor(std::int32_t sizeClass)
{
    switch (sizeClass) {
    case 1: return 4;
    case 2: return 6;
    default: return 3;
    }
}

const Spreadsheet::Shapes::Style::Line::End* EndOf(const Spreadsheet::Shapes::Shape& shape, LineEnd end)
{
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    if (!line)
        return nullptr;
    return end == LineEnd::Head ? &line->head : &line->tail;
}

std::uint32_t LineColour(const Spreadsheet::Shapes::Shape& shape)
{
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    return line ? ResolveColour(shape.GetBook(), line->GetColor()) : 0;
}

int StoredWidth(const Spreadsheet::Shapes::Shape& shape)
{
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    return line ? line->width : 0;
}

CPoint RotateAbout(CPoint p, CPoint c, double cosine, double sine)
{
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    return ClampPoint(dx * cosine - dy * sine + c.x, dx * sine + dy * cosine + c.y);
}

CstSharedPtr<GS::CShape> Solid(GS::CShape* shape, std::uint32_t colour)
{
    CstSharedPtr<GS::CShape> held(shape);
    held->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(new DrawingLib::Fill::CSolid(colour)));
    return held;
}

} // namespace lines_detail

int EffectiveLineWidth(const Spreadsheet::Shapes::Shape& shape)
{
    const int width = lines_detail::StoredWidth(shape);
    return width != 0 ? width : Spreadsheet::Defaults::LineWidth(1);
}

CSize LineEndSize(const Spreadsheet::Shapes::Shape& shape, LineEnd end)
{
    const Spreadsheet::Shapes::Style::Line::End* record = lines_detail::EndOf(shape, end);
    if (!record || record->type == 0)
        return {};
    std::int64_t base = EffectiveLineWidth(shape);
    // Pointed ends on a thin line start from twice its width: a length class of 2 then gives 2 * 6
    // = 12 line widths instead of 6.
    const bool pointed = record->type == 1 || record->type == 2 || record->type == 5;
    if (pointed && base < Spreadsheet::Defaults::LineWidth(2))
        base *= 2;
    return {ClampCoordinate(double(base * lines_detail::SizeFactor(record->length))),
            ClampCoordinate(double(base * lines_detail::SizeFactor(record->width)))};
}

CSize LineEndsExtent(const Spreadsheet::Shapes::Shape& shape)
{
    const CSize head = LineEndSize(shape, LineEnd::Head);
    const CSize tail = LineEndSize(shape, LineEnd::Tail);
    return {std::max(head.cx, tail.cx), std::max(head.cy, tail.cy)};
}

CPoint DrawLineEnd(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, LineEnd end, CPoint p2,
                   CPoint p1)
{
    // e is the end being decorated and o the opposite one. The parameters come in the order p2,
    // p1.
    const CPoint e = end == LineEnd::Head ? p1 : p2;
    const CPoint o = end == LineEnd::Head ? p2 : p1;
    const Spreadsheet::Shapes::Style::Line::End* record = lines_detail::EndOf(shape, end);
    if (!record || record->type == 0)
        return e;
    // Both decorations take the larger length and width of the two ends, the same figures that
    // grow the connector's rectangle.
    const CSize extent = LineEndsExtent(shape);
    const int l = extent.cx;
    const int w = extent.cy;
    const CRect r{e.x - l, e.y + w, e.x + l, e.y - w};
    const std::uint32_t colour = lines_detail::LineColour(shape);

    if (record->type == 4 || record->type == 3) {
        GS::CShape* figure = record->type == 4 ? static_cast<GS::CShape*>(new GS::CEllipce())
                                               : static_cast<GS::CShape*>(new GS::CDiamond(r));
        dc.DrawShape(lines_detail::Solid(figure, colour), r);
        return e;
    }
    if (record->type != 1 && record->type != 2 && record->type != 5)
        return e;

    const bool arrow = record->type == 5;
    auto* polygon = new GS::CPoligon(arrow);
    CstSharedPtr<GS::CShape> held(polygon);
    CPoint stop = e;
    if (p1.x == p2.x) {
        // The base lies w towards the other end: with e.y = 0, o.y = -100 and w = 10 it is at -10.
        // An upright line is handled apart because the slope below would divide by zero.
        const int yb = e.y > o.y ? e.y - w : e.y + w;
        polygon->AddPoint(e.x - l + l / 2, yb);
        polygon->AddPoint(e.x, e.y);
        polygon->AddPoint(e.x + l - l / 2, yb);
        stop = {e.x, yb};
    } else {
        const bool leftOf = e.x < o.x;
        const bool above = e.y > o.y;
        // The tip sits at e and the base is first put on the side away from the line; the rotation
        // below swings it back over the line.
        const int x0 = leftOf ? e.x - l : e.x + l;
        const int q = (2 * w) / 4;
        polygon->AddPoint(x0, e.y + w - q);
        polygon->AddPoint(e.x, e.y);
        polygon->AddPoint(x0, e.y - w + q);
        const double m = double(p1.y - p2.y) / double(p1.x - p2.x);
        double cosine = 1 / std::sqrt(1 + m * m);
        // Rounding could push the difference just below zero, which the square root must not see.
        double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
        // The negated cosine makes this more than a quarter turn. For a level line m is 0, so the
        // cosine is -1 and the sine 0: the half turn takes a base at e.x - l to e.x + l, towards
        // the other end.
        cosine = -cosine;
        if (leftOf != above)
            sine = -sine;
        polygon->RotateBy(e, cosine, sine);
        const CPoint b1 = polygon->Vertices()[0];
        const CPoint b2 = polygon->Vertices()[2];
        // The middle of the turned base, so that the line ends there and does not run on to the
        // tip.
        stop = {TruncateToInt((double(b1.x) + b2.x) / 2), TruncateToInt((double(b1.y) + b2.y) / 2)};
    }
    if (arrow)
        held->SetOutline(CstSharedPtr<GS::COutline>(new GS::COutline(colour, lines_detail::StoredWidth(shape))));
    else
        held->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(new DrawingLib::Fill::CSolid(colour)));
    dc.DrawShape(held, r);
    return stop;
}

bool LinePoints(const Spreadsheet::Shapes::Shape& shape, VirtualControls::CControl& view, CPoint& p1, CPoint& p2)
{
    const CRect client = ClampRect(view.GetClientRect());
    const CPoint c{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    const Spreadsheet::Shapes::Transformation& t = shape.GetTransformation();
    double sx = 1;
    double sy = 1;
    double extentWidth = t.extentWidth;
    double extentHeight = t.extentHeight;
    int depth = 0;
    for (const Spreadsheet::Shapes::Group* group = shape.GetGroup(); group && depth < 1000;
         group = group->GetGroup(), ++depth) {
        const Spreadsheet::Shapes::Transformation& g = group->GetTransformation();
        // A group without a child space has nowhere to put its members.
        if (g.childExtentWidth == 0 || g.childExtentHeight == 0)
            return false;
        // Each group scales its members by its own extent over its child extent; the division by
        // the child extent happens here and the group's extent enters on the next round or after
        // the loop. A member 200 wide in a child space of 400 gives 0.5, and a group 100 wide then
        // makes it 50.
        sx *= extentWidth / g.childExtentWidth;
        sy *= extentHeight / g.childExtentHeight;
        extentWidth = g.extentWidth;
        extentHeight = g.extentHeight;
    }
    const double z = ZoomOf(view);
    const int w = ClampCoordinate(Utils::EmuToHiEnglish(TruncateToInt(z * sx * extentWidth)));
    const int h = ClampCoordinate(Utils::EmuToHiEnglish(TruncateToInt(z * sy * extentHeight)));
    // Top left to bottom right. p2 is set off from p1 by the full size, so halving loses nothing:
    // a w of 5 runs from c.x - 2 to c.x + 3.
    p1 = {c.x - w / 2, c.y + h / 2};
    p2 = {p1.x + w, p1.y - h};
    // The flips swap corners of the upright box, so they have to come before the rotation.
    if (t.flipV)
        std::swap(p1.y, p2.y);
    if (t.flipH)
        std::swap(p1.x, p2.x);
    if (t.rotation != 0) {
        // Clockwise in 60000ths of a degree, negated because y grows upwards: 5400000 gives -90
        // degrees and takes a point right of the centre to below it.
        const double radians = -(t.rotation / 60000.0) * lines_detail::kPi / 180;
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        p1 = lines_detail::RotateAbout(p1, c, cosine, sine);
        p2 = lines_detail::RotateAbout(p2, c, cosine, sine);
    }
    return !(p1 == p2);
}

void DrawLine(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape,
              VirtualControls::CControl& view)
{
    CPoint p1;
    CPoint p2;
    if (!LinePoints(shape, view, p1, p2))
        return;
    const CPoint headStop = DrawLineEnd(dc, shape, LineEnd::Head, p2, p1);
    const CPoint tailStop = DrawLineEnd(dc, shape, LineEnd::Tail, p2, p1);
    CstSharedPtr<GS::CShape> line(new GS::CLine(tailStop, headStop));
    auto* outline = new GS::COutline(lines_detail::LineColour(shape), lines_detail::StoredWidth(shape));
    outline->endCap = 0;
    line->SetOutline(CstSharedPtr<GS::COutline>(outline));
    dc.DrawShape(line, ClampRect(view.GetClientRect()));
}

CRect CConnector::GetClientRect()
{
    const CSize ends = LineEndsExtent(*ShapeModel());
    // Room for a decoration on either side: a width of 100 with ends 12 long becomes 124, and
    // GetPosition moves the view 12 to the left to keep the line in place.
    int width = ClampCoordinate(double(GetWidth()) + 2.0 * ends.cx);
    int height = ClampCoordinate(double(GetHeight()) + 2.0 * ends.cy);
    // A level or upright line without decorations would have an empty rectangle, so the missing
    // side gets the line width.
    if (width == 0)
        width = EffectiveLineWidth(*ShapeModel());
    if (height == 0)
        height = EffectiveLineWidth(*ShapeModel());
    return {0, 0, width, -height};
}

CPoint CConnector::GetPosition()
{
    const CSize ends = LineEndsExtent(*ShapeModel());
    return ClampPoint(double(x) - ends.cx, double(y) + ends.cy);
}

void CConnector::Paint(DrawingLib::IDeviceContext& dc) { DrawLine(dc, *ShapeModel(), *this); }

} // namespace ShapeUI
