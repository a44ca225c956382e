/*
 * Builds graphic shapes as vector paths in inches and paints them. DrawShape draws a picture fill
 * first, then runs a ShapeDrawer, which makes a pen and a brush from the shape's outline and fill
 * and hands both to the shape's Paint in a CShapePainterContext. Shapes that keep their own points
 * or bounds have the context's offset added while these are converted. Shapes drawn from the
 * passed rectangle use it as it is, so the caller passes it already moved. Pen and brush may each
 * be null, and then that part is not painted.
 */
#include "drawing/GraphicShape.h"

#include "drawing/DeviceContext.h"
#include "drawing/GpPainter.h"
#include "drawing/Image.h"
#include "foundation/CastVisitor.h"
#include "foundation/Units.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace DrawingLib {

// ---- Painter context --------------------------------------------------------

Platform::VectorPainter& CShapePainterContext::Graphics() const { return *m_painter.Graphics(); }

Platform::PointF CShapePainterContext::ToInchesPoint(CPoint point) const
{
    // The offset moves the point before the one conversion, so a window
    // origin is taken off once.
    return m_painter.ToInchesPoint({point.x + m_offset.x, point.y + m_offset.y});
}

// Leaves the offset out, for the rectangle passed to Paint, which already lies where it is drawn.
Platform::RectF CShapePainterContext::ToInches(const CRect& rect) const { return m_painter.ToInches(rect); }

// Adds the offset, for bounds that a shape keeps in its own coordinates, such as those of a pie or
// an arc.
Platform::RectF CShapePainterContext::ToInchesMoved(const CRect& rect) const
{
    return m_painter.ToInches(
        {rect.left + m_offset.x, rect.top + m_offset.y, rect.right + m_offset.x, rect.bottom + m_offset.y});
}

// The outline goes on last, so the filling cannot cover the inner half of the line.
void CShapePainterContext::FillAndOutline(const Platform::VectorPath& path) const
{
    if (m_brush)
        Graphics().FillPath(path, *m_brush);
    if (m_pen)
        Graphics().StrokePath(path, *m_pen);
}

namespace GraphicShape {
namespace shape_detail {

// A rectangle with rounded corners: top corners of radius top, bottom ones
// of radius bottom (inches); a corner of radius 0 stays square.
Platform::VectorPath RoundedFigure(Platform::RectF r, double bottom, double top, const Platform::Pen* pen)
{
    // A corner takes at most half of the shorter side: in a rectangle of 2 by 1 inches a radius of
    // 0.8 becomes 0.5. The two radii are limited separately.
    const double least = std::min(r.width, r.height);
    if (2 * bottom > least)
        bottom = least / 2;
    if (2 * top > least)
        top = least / 2;
    if (pen) {
        // Inside the pen, so the whole line shows within the rectangle.
        const double p = pen->width;
        r = {r.x + p, r.y + p, r.width - 2 * p, r.height - 2 * p};
    }
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    Platform::VectorPath path;
    // The figure runs clockwise from the left end of the top-left corner. An arc's box is twice
    // the radius wide, and 180 is its leftmost point, 270 its top. Keep this order, since each
    // piece starts where the one before it ended. A corner of radius 0 gets no arc, and its two
    // lines meet in the corner point.
    if (top > 0)
        path.AddArc({x, y, 2 * top, 2 * top}, 180, 90);
    path.AddLine({x + top, y}, {x + w - top, y});
    if (top > 0)
        path.AddArc({x + w - 2 * top, y, 2 * top, 2 * top}, 270, 90);
    path.AddLine({x + w, y + top}, {x + w, y + h - bottom});
    if (bottom > 0)
        path.AddArc({x + w - 2 * bottom, y + h - 2 * bottom, 2 * bottom, 2 * bottom}, 0, 90);
    path.AddLine({x + w - bottom, y + h}, {x + bottom, y + h});
    if (bottom > 0)
        path.AddArc({x, y + h - 2 * bottom, 2 * bottom, 2 * bottom}, 90, 90);
    path.AddLine({x, y + h - bottom}, {x, y + top});
    path.CloseFigure();
    return path;
}

// Converts the points in order. The extra shift is added in thousandths of an inch, on top of the
// offset that the context adds itself.
std::vector<Platform::PointF> ToInchesPoints(const CShapePainterContext& context, const std::deque<CPoint>& points,
                                             CPoint extra = {})
{
    std::vector<Platform::PointF> out;
    out.reserve(points.size());
    for (const CPoint& p : points)
        out.push_back(context.ToInchesPoint({p.x + extra.x, p.y + extra.y}));
    return out;
}

void Move(std::deque<CPoint>& points, const CPoint& delta)
{
    for (CPoint& p : points) {
        p.x += delta.x;
        p.y += delta.y;
    }
}

void Move(CPoint& p, const CPoint& delta)
{
    p.x += delta.x;
    p.y += delta.y;
}

// All four edges move by the same amount, so width and height stay as they were.
void Move(CRect& r, const CPoint& delta)
{
    r.left += delta.x;
    r.right += delta.x;
    r.top += delta.y;
    r.bottom += delta.y;
}

// Moves the points of the items it visits.
class ItemMover : public CPath::CVisitor {
public:
    explicit ItemMover(CPoint delta) : m_delta(delta) {}
    using CPath::CVisitor::Visit;
    void Visit(CPath::CLine& line) override
    {
        Move(line.from, m_delta);
        Move(line.to, m_delta);
    }
    void Visit(CPath::CCubicBezier& curve) override
    {
        Move(curve.control1, m_delta);
        Move(curve.control2, m_delta);
        Move(curve.start, m_delta);
        Move(curve.end, m_delta);
    }
    // Moving the bounds is enough, as the angles do not depend on the position.
    void Visit(CPath::CArc& arc) override { Move(arc.bounds, m_delta); }

private:
    CPoint m_delta;
};

// Builds the figures of a path's items; the vector path keeps track of
// whether a figure is open.
class ItemTracer : public CPath::CVisitor {
public:
    ItemTracer(const CShapePainterContext& context, Platform::VectorPath& path) : m_context(context), m_path(path) {}
    using CPath::CVisitor::Visit;
    // These are the const overloads, reached because CPath::Paint visits its items as const;
    // ItemMover overrides the non-const ones.
    void Visit(const CPath::CLine& line) override
    {
        m_path.AddLine(m_context.ToInchesPoint(line.from), m_context.ToInchesPoint(line.to));
    }
    void Visit(const CPath::CCubicBezier& curve) override
    {
        m_path.AddBezier(m_context.ToInchesPoint(curve.start), m_context.ToInchesPoint(curve.control1),
                         m_context.ToInchesPoint(curve.control2), m_context.ToInchesPoint(curve.end));
    }
    void Visit(const CPath::CArc& arc) override
    {
        // An arc's bounds are in the path's own coordinates like its points, so they need the
        // offset too.
        m_path.AddArc(m_context.ToInchesMoved(arc.bounds), arc.startAngle, arc.sweepAngle);
    }
    void Visit(const CPath::CClose&) override { m_path.CloseFigure(); }

private:
    // Both are held by reference, so a tracer must not outlive the context and the path it was
    // made with.
    const CShapePainterContext& m_context;
    Platform::VectorPath& m_path;
};

} // namespace shape_detail

// ---- Base -------------------------------------------------------------------

void CShape::OffsetShape(const CPoint& /*delta*/) {}
// Rotation does nothing for a shape that does not override it; CPoligon turns its vertices.
void CShape::RotateBy(CPoint /*centre*/, double /*cosine*/, double /*sine*/) {}
void CShape::Rotate(CPoint /*centre*/, double /*radians*/) {}

// ---- Rectangles and ellipses ------------------------------------------------

CstSharedPtr<CShape> CRectShape::Clone() const { return CstSharedPtr<CShape>(new CRectShape()); }

// Filling and outline need different figures, so this does not go through FillAndOutline. For a
// rectangle 1 inch wide and a pen of 0.01, the filling is 1 inch wide and the outline's figure
// 0.99.
void CRectShape::Paint(const CShapePainterContext& context, const CRect& rect) const
{
    const Platform::RectF bounds = context.ToInches(rect);
    if (context.Brush()) {
        Platform::VectorPath path;
        path.AddRectangle(bounds);
        context.Graphics().FillPath(path, *context.Brush());
    }
    if (context.Pen()) {
        // The outline keeps to the rectangle's right and bottom edges from
        // the inside, as raster rectangles are outlined.
        const double p = context.Pen()->width;
        Platform::VectorPath path;
        path.AddRectangle({bounds.x, bounds.y, bounds.width - p, bounds.height - p});
        context.Graphics().StrokePath(path, *context.Pen());
    }
}

CstSharedPtr<CShape> CEllipce::Clone() const { return CstSharedPtr<CShape>(new CEllipce()); }

void CEllipce::Paint(const CShapePainterContext& context, const CRect& rect) const
{
    Platform::VectorPath path;
    path.AddEllipse(context.ToInches(rect));
    context.FillAndOutline(path);
}

CstSharedPtr<CShape> CRoundRect::Clone() const { return CstSharedPtr<CShape>(new CRoundRect(*this)); }

std::int32_t CRoundRect::GetCornerRadius(const CRect& /*rect*/) const { return m_radius; }

void CRoundRect::Paint(const CShapePainterContext& context, const CRect& rect) const
{
    // Asked for with the rectangle at each painting, so that a radius can follow the rectangle's
    // size, as it does in CEllipseRect.
    const std::int32_t radius = GetCornerRadius(rect);
    Platform::VectorPath path;
    if (radius == 0) {
        // The plain rectangle is not drawn in by the pen's width, as RoundedFigure does for a
        // radius other than 0.
        path.AddRectangle(context.ToInches(rect));
    } else {
        const double f = radius / 1000.0;
        path = shape_detail::RoundedFigure(context.ToInches(rect), f, f, context.Pen());
    }
    context.FillAndOutline(path);
}

CstSharedPtr<CShape> CEllipseRect::Clone() const { return CstSharedPtr<CShape>(new CEllipseRect(*this)); }

// Half the height. With y up, bottom minus top is negative and the division by -2 makes it
// positive: top 1000 and bottom 400 give -600 / -2 = 300. RoundedFigure lowers it further when the
// rectangle is narrower than it is high.
std::int32_t CEllipseRect::GetCornerRadius(const CRect& rect) const { return (rect.bottom - rect.top) / -2; }

CstSharedPtr<CShape> CRoundSameSideRect::Clone() const
{
    return CstSharedPtr<CShape>(new CRoundSameSideRect(*this));
}

void CRoundSameSideRect::Paint(const CShapePainterContext& context, const CRect& rect) const
{
    // Radii are kept in thousandths of an inch and the figure wants inches. A radius of 0 needs no
    // case of its own, as RoundedFigure leaves that corner square.
    context.FillAndOutline(shape_detail::RoundedFigure(context.ToInches(rect), m_bottomRadius / 1000.0,
                                                       m_topRadius / 1000.0, context.Pen()));
}

// ---- Polygons ---------------------------------------------------------------

CPoligon::CPoligon(CPoint p1, CPoint p2) : m_vertices{p1, {p2.x, p1.y}, p2, {p1.x, p2.y}} {}

CstSharedPtr<CShape> CPoligon::Clone() const { return CstSharedPtr<CShape>(new CPoligon(*this)); }

void CPoligon::OffsetShape(const CPoint& delta) { shape_detail::Move(m_vertices, delta); }

// The rectangle is ignored: the vertices alone say where the polygon lies.
void CPoligon::Paint(const CShapePainterContext& context, const CRect& /*rect*/) const
{
    if (m_vertices.empty())
        return;
    // The polygon's own origin counts only when m_hasOrigin is set, and it is added to the
    // context's offset, not used in its place.
    const auto points = shape_detail::ToInchesPoints(context, m_vertices, m_hasOrigin ? m_origin : CPoint{});
    Platform::VectorPath path;
    if (m_open)
        path.AddLines(points);
    else
        path.AddPolygon(points);
    context.FillAndOutline(path);
}

// Turns each vertex about c. With y up a positive angle goes anticlockwise: about 0, 0 with cosine
// 0 and sine 1, the point 100, 0 moves to 0, 100. Results are cut to whole units towards zero at
// every call, so one large turn is more exact than many small ones.
void CPoligon::RotateBy(CPoint c, double cosine, double sine)
{
    for (CPoint& v : m_vertices) {
        // Both distances are taken before v is overwritten, as each new coordinate needs the old x
        // and the old y.
        const double dx = v.x - c.x, dy = v.y - c.y;
        v = {static_cast<int>(std::trunc(dx * cosine + c.x - dy * sine)),
             static_cast<int>(std::trunc(dx * sine + c.y + dy * cosine))};
    }
}

void CPoligon::Rotate(CPoint centre, double radians) { RotateBy(centre, std::cos(radians), std::sin(radians)); }

// The base lies on the bottom edge and the tip in the middle of the top edge. The half width is
// cut to a whole unit, so a width of 101 puts the tip 50 from the left.
CTriangle::CTriangle(const CRect& r)
{
    const int w = r.right - r.left;
    AddPoint(r.left, r.bottom);
    AddPoint(r.right, r.bottom);
    AddPoint(r.left + w / 2, r.top);
}

CDiamond::CDiamond(const CRect& r)
{
    // With y up the height is negative, so top + h / 2 goes down to the middle: top 1000 and
    // bottom 0 give 1000 - 500 = 500.
    const int w = r.right - r.left, h = r.bottom - r.top;
    AddPoint(r.left + w / 2, r.top);
    AddPoint(r.right, r.top + h / 2);
    AddPoint(r.left + w / 2, r.bottom);
    AddPoint(r.left, r.top + h / 2);
}

// Adds the seven corners of an arrow that points left (1), right (2), up (3) or down (4). For
// direction 1 in left 0, top 400, right 1000, bottom 0, b is 200 and c is 100. The tip is then at
// 0, 200, the head ends at x 200, and the shaft runs to the right edge between y 300 and 100.
void CArrow::BuildArrow(const CRect& r)
{
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Half the extent across the arrow, which is also the length of the head. Top to bottom is
    // negative with y up, hence the absolute value.
    const int b = (m_direction == 1 || m_direction == 2) ? std::abs((B - T) / 2) : (R - L) / 2;
    // The shaft's distance from either side, a quarter of the extent, which leaves the shaft half
    // as thick as the head is wide.
    const int c = b / 2;
    switch (m_direction) {
    case 1:
        for (CPoint p : {CPoint{L, T - b}, CPoint{L + b, T}, CPoint{L + b, T - c}, CPoint{R, T - c},
                         CPoint{R, B + c}, CPoint{L + b, B + c}, CPoint{L + b, B}})
            AddPoint(p.x, p.y);
        break;
    case 2:
        for (CPoint p : {CPoint{L, T - c}, CPoint{R - b, T - c}, CPoint{R - b, T}, CPoint{R, T - b},
                         CPoint{R - b, B}, CPoint{R - b, B + c}, CPoint{L, B + c}})
            AddPoint(p.x, p.y);
        break;
    case 3:
        for (CPoint p : {CPoint{L, T - b}, CPoint{L + b, T}, CPoint{R, T - b}, CPoint{R - c, T - b},
                         CPoint{R - c, B}, CPoint{L + c, B}, CPoint{L + c, T - b}})
            AddPoint(p.x, p.y);
        break;
    case 4:
        for (CPoint p : {CPoint{L, B + b}, CPoint{L + c, B + b}, CPoint{L + c, T}, CPoint{R - c, T},
                         CPoint{R - c, B + b}, CPoint{R, B + b}, CPoint{L + b, B}})
            AddPoint(p.x, p.y);
        break;
    // Any other direction adds no corners, and CPoligon::Paint draws nothing without vertices.
    default:
        break;
    }
}

// A bar from the left that turns up into an arrow head. In a rectangle from 0, 0 to 800, 800 the
// steps are d = -200, e = 200 and a = 100. The bar then fills y 0 to 200, the upright x 500 to
// 700, and the head runs from x 400 to 800 with its tip at 600, 800.
CBentUpArrow::CBentUpArrow(const CRect& r)
{
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // With y up d is negative, so T + d lies below the top edge and B - d above the bottom edge.
    const int d = (B - T) / 4, e = (R - L) / 4, a = (R - L) / 8;
    for (CPoint p : {CPoint{L, B - d}, CPoint{L + 5 * e / 2, B - d}, CPoint{L + 5 * e / 2, T + d},
                     CPoint{L + 2 * e, T + d}, CPoint{L + 3 * e, T}, CPoint{R, T + d}, CPoint{R - a, T + d},
                     CPoint{R - a, B}, CPoint{L, B}})
        AddPoint(p.x, p.y);
}

// An angled arrow with two heads. In a rectangle from 0, 0 to 800, 800 the left head has its tip
// at 0, 200 and ends at x 200. The shaft runs between y 100 and 300, then up between x 500 and 700
// to a head with its tip at 600, 800.
CLeftUpArrow::CLeftUpArrow(const CRect& r)
{
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int d = (B - T) / 4, e = (R - L) / 4, a = (R - L) / 8, g = (B - T) / 8;
    for (CPoint p : {CPoint{L, B - d}, CPoint{L + e, B - 2 * d}, CPoint{L + e, B - 3 * d / 2},
                     CPoint{L + 5 * e / 2, B - 3 * d / 2}, CPoint{L + 5 * e / 2, T + d}, CPoint{L + 2 * e, T + d},
                     CPoint{L + 3 * e, T}, CPoint{R, T + d}, CPoint{R - a, T + d}, CPoint{R - a, B - g},
                     CPoint{L + e, B - g}, CPoint{L + e, B}})
        AddPoint(p.x, p.y);
}

// ---- Cube, lines, pie -------------------------------------------------------

CCube::CCube(const CRect& r, double kx, double ky)
{
    // kx and ky are the front face's shares of the width and height; the rest is the depth. With
    // 0.75 for both, in a rectangle from 0, 0 to 1000, 1000, dx is 750, dy is -750 and yf is 750.
    // The front then reaches from 0, 0 to 750, 750, and the back corner lies at 1000, 1000.
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int dx = static_cast<int>(std::trunc((R - L) * kx));
    const int dy = static_cast<int>(std::trunc((B - T) * ky));
    const int yf = B - dy;
    m_front = {{L, yf}, {L + dx, yf}, {L + dx, B}, {L, B}};
    m_side = {{L + dx, yf}, {R, T}, {R, T + dy}, {L + dx, B}};
    m_top = {{L, yf}, {R - dx, T}, {R, T}, {L + dx, yf}};
}

void CCube::OffsetShape(const CPoint& delta)
{
    shape_detail::Move(m_front, delta);
    shape_detail::Move(m_side, delta);
    shape_detail::Move(m_top, delta);
}

void CCube::Paint(const CShapePainterContext& context, const CRect& /*rect*/) const
{
    // Each face is filled and outlined as a path of its own, so the edges between faces show. The
    // faces meet without overlapping.
    for (const std::deque<CPoint>* face : {&m_front, &m_side, &m_top}) {
        Platform::VectorPath path;
        path.AddPolygon(shape_detail::ToInchesPoints(context, *face));
        context.FillAndOutline(path);
    }
}

void CLine::OffsetShape(const CPoint& delta)
{
    shape_detail::Move(m_start, delta);
    shape_detail::Move(m_end, delta);
}

void CLine::Paint(const CShapePainterContext& context, const CRect& /*rect*/) const
{
    // A line has no inside, so without a pen there is nothing to draw, and a brush is not used.
    if (!context.Pen())
        return;
    Platform::VectorPath path;
    path.AddLine(context.ToInchesPoint(m_start), context.ToInchesPoint(m_end));
    context.Graphics().StrokePath(path, *context.Pen());
}

void CX::Paint(const CShapePainterContext& context, const CRect& rect) const
{
    if (!context.Pen())
        return;
    const Platform::RectF r = context.ToInches(rect);
    Platform::VectorPath path;
    path.AddLine({r.x, r.y}, {r.x + r.width, r.y + r.height});
    // Ends the first diagonal's figure. Otherwise the second one would be joined to it by a line
    // up the right side.
    path.CloseFigure();
    path.AddLine({r.x + r.width, r.y}, {r.x, r.y + r.height});
    context.Graphics().StrokePath(path, *context.Pen());
}

CstSharedPtr<CShape> CPie::Clone() const
{
    return CstSharedPtr<CShape>(new CPie(m_bounds, m_startAngle, m_sweepAngle));
}

void CPie::OffsetShape(const CPoint& delta) { shape_detail::Move(m_bounds, delta); }

void CPie::Paint(const CShapePainterContext& context, const CRect& /*rect*/) const
{
    Platform::VectorPath path;
    // The bounds are the pie's own, not the passed rectangle, so they take the offset here.
    path.AddPie(context.ToInchesMoved(m_bounds), static_cast<float>(m_startAngle), static_cast<float>(m_sweepAngle));
    context.FillAndOutline(path);
}

// ---- Paths ------------------------------------------------------------------

CstSharedPtr<CShape> CPath::Clone() const
{
    auto* clone = new CPath(m_open);
    clone->m_items = m_items;
    return CstSharedPtr<CShape>(clone);
}

// Moves the items in place; the visitor picks the points to move by the kind of item.
void CPath::OffsetShape(const CPoint& delta)
{
    shape_detail::ItemMover mover(delta);
    for (const CstSharedPtr<CItem>& item : m_items)
        item->Accept(mover);
}

void CPath::Paint(const CShapePainterContext& context, const CRect& /*rect*/) const
{
    if (m_items.empty())
        return;
    Platform::VectorPath path;
    shape_detail::ItemTracer tracer(context, path);
    // The cast selects the const Accept. Through the other one the items would reach the non-const
    // overloads, which ItemTracer does not override.
    for (const CstSharedPtr<CItem>& item : m_items)
        static_cast<const CItem&>(*item).Accept(tracer);
    // Closes only the figure still open at the end; earlier ones are closed by CClose items in the
    // path.
    if (!m_open)
        path.CloseFigure();
    context.FillAndOutline(path);
}

// Kind 2 is a rectangle and kind 4 an ellipse. Any other kind gives a null pointer, so check the
// result unless the kind is fixed.
CstSharedPtr<CShape> Create(std::int32_t kind)
{
    switch (kind) {
    case 2: return CstSharedPtr<CShape>(new CRectShape());
    case 4: return CstSharedPtr<CShape>(new CEllipce());
    default: return {};
    }
}

} // namespace GraphicShape

// ---- Drawing ----------------------------------------------------------------

namespace shape_drawing_detail {

// These numbers differ from the pen styles of IDeviceContext::DrawLine: here 1 is dotted and 3
// dashed, there 1 is dashed and 2 dotted. Unlisted styles are solid.
Platform::PenDash DashOf(std::int32_t style)
{
    switch (style) {
    case 1: return Platform::PenDash::Dot;
    case 3:
    case 4: return Platform::PenDash::Dash;
    case 10: return Platform::PenDash::DashDotDot;
    default: return Platform::PenDash::Solid;
    }
}

// Lives for one Draw call and keeps only a reference to the shape, which has to exist until that
// call returns.
class ShapeDrawer : public GP::CPainter {
public:
    ShapeDrawer(const GraphicShape::CShape& shape, const CRect& rect, CPoint offset, double zoom, bool withFill)
        : m_shape(shape), m_rect(rect), m_offset(offset), m_zoom(zoom), m_withFill(withFill)
    {
    }

    void Paint(IDeviceContext& /*dc*/, Platform::VectorPainter& graphics) override
    {
        std::optional<Platform::Pen> pen;
        if (const GraphicShape::COutline* outline = m_shape.GetOutline().Get()) {
            // Never thinner than one screen pixel.
            const double onePixel = Utils::MulDiv(1, 1000, Utils::GetScreenDpi(true)) / 1000.0;
            pen.emplace();
            pen->color = ToArgb(outline->colour);
            // The zoom comes before the minimum. At 96 dpi one pixel is 10 thousandths, so a width
            // of 5 at zoom 1 is raised from 0.005 to 0.01 inch.
            pen->width = std::max(outline->width / 1000.0 * m_zoom, onePixel);
            pen->dash = DashOf(outline->dashStyle);
            pen->dashOffset = Utils::MulDiv(outline->dashOffset, Utils::GetScreenDpi(false), 1000);
            pen->cap = outline->endCap == 0   ? Platform::PenCap::Flat
                       : outline->endCap == 2 ? Platform::PenCap::Square
                                              : Platform::PenCap::Round;
            pen->inset = outline->inset;
        }
        graphics.SetSmoothing(m_shape.IsSmooth());
        Fill::BrushRequest request;
        if (m_withFill) {
            // Gradients read the bounds, so these are set before MakeBrush. ToInches relies on the
            // window origin that Draw has just saved.
            request.bounds = ToInches(m_rect);
            m_shape.GetFill()->MakeBrush(request);
        }
        // The context only points to the pen and the brush; both are locals here and last until
        // the shape has been painted.
        const CShapePainterContext context(*this, pen ? &*pen : nullptr, request.brush.get(), m_offset);
        m_shape.Paint(context, m_rect);
    }

private:
    const GraphicShape::CShape& m_shape;
    CRect m_rect;
    CPoint m_offset;
    double m_zoom;
    bool m_withFill;
};

} // namespace shape_drawing_detail

// The rectangle is expected with the offset already in it, while the offset itself is for the
// points a shape keeps. A null shape draws nothing, and a shape without a fill still gets its
// outline.
void DrawShape(IDeviceContext& dc, const GraphicShape::CShape* shape, const CRect& rect, const CPoint& offset,
               double zoom)
{
    if (!shape)
        return;
    bool withFill = static_cast<bool>(shape->GetFill());
    if (withFill) {
        // Finds out whether the fill is a picture: the fill's Accept visits it by its real kind,
        // and the result stays null for a kind other than CBlip.
        Utils::CCastVisitor<Fill::CBlip, Fill::CVisitor> blip;
        shape->GetFill()->Accept(blip);
        if (blip.Result()) {
            // The picture is painted before the figure's own painting starts:
            // the image painter converts through the device context's window
            // origin, which that painting sets aside.
            withFill = false;
            dc.DrawImage(blip.Result()->Context(), {rect.left - offset.x, rect.top - offset.y,
                                                     rect.right - offset.x, rect.bottom - offset.y});
        }
    }
    // Runs for picture fills too, now without a brush, so the outline lands on top of the picture.
    shape_drawing_detail::ShapeDrawer(*shape, rect, offset, zoom, withFill).Draw(dc);
}

// ---- Geometry helpers ---------------------------------------------------------

bool PtInRect(const CRect& rect, CPoint point)
{
    // With y up, top is the larger value. Points on any of the four edges count as inside.
    return rect.left <= point.x && point.x <= rect.right && rect.bottom <= point.y && point.y <= rect.top;
}

CRect CenteredSquare(const CRect& rect)
{
    // The largest square that fits, in the middle of the longer side. With width 100, top 300 and
    // bottom 0, the top comes down by (300 - 100) / 2 to 200 and the bottom is at 100.
    CRect out = rect;
    const int width = rect.right - rect.left, height = rect.top - rect.bottom;
    if (width < height) {
        out.top = rect.top - (height - width) / 2;
        out.bottom = out.top - width;
    } else {
        out.left = rect.left + (width - height) / 2;
        out.right = out.left + height;
    }
    return out;
}

// A positive size never shrinks to nothing: 7 at zoom 0.5 becomes 3, and 1 becomes 0 and is put
// back to 1. Zero and negative sizes are left alone.
void ScaleByZoom(int& size, double zoom)
{
    if (zoom == 1.0 || size <= 0)
        return;
    size = static_cast<int>(std::trunc(size * zoom));
    if (size == 0)
        size = 1;
}

// Unlike ScaleByZoom this has no minimum and also scales negative values, cutting towards zero: -3
// at zoom 0.5 becomes -1.
CPoint ScalePoint(CPoint point, double zoom)
{
    if (zoom == 1.0)
        return point;
    return {static_cast<int>(std::trunc(point.x * zoom)), static_cast<int>(std::trunc(point.y * zoom))};
}

} // namespace DrawingLib
