/*
 * Records figures as a list of moves, lines, curves and arcs that the painter later replays into
 * Cairo, and fills in the brush values that paint them. Every point that starts or continues a
 * figure passes through one join step, which reads a shared open flag to choose between a move and
 * a connecting line. Closed shapes end whatever figure is open first, so they never get tied to
 * it.
 */
#include "platform/VectorPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform {
namespace vector_path_detail {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The angle of the ellipse's parameter for the point seen at the given
// angle from its centre; the two agree on the axes and for circles.
double ParameterOf(double angle, double rx, double ry)
{
    // With rx 2 and ry 1, a point seen at 45 degrees has parameter atan2(2, 1), about 63.4
    // degrees.
    const double t = std::atan2(rx * std::sin(angle), ry * std::cos(angle));
    // atan2 drops whole turns; taking the nearest difference keeps them, so 405 degrees gives
    // about 423.4 here, not 63.4.
    double delta = std::remainder(t - angle, 2 * std::numbers::pi);
    return angle + delta;
}

} // namespace vector_path_detail

void VectorPath::JoinTo(PointF point)
{
    m_elements.push_back({m_open ? Element::Line : Element::Move, point, {}, {}});
    m_open = true;
}

void VectorPath::AddLine(PointF from, PointF to)
{
    // A second line after an open first one is linked to it: A-B then C-D records move A, line B,
    // line C, line D.
    JoinTo(from);
    m_elements.push_back({Element::Line, to, {}, {}});
}

void VectorPath::AddBezier(PointF start, PointF control1, PointF control2, PointF end)
{
    JoinTo(start);
    m_elements.push_back({Element::Curve, control1, control2, end});
}

void VectorPath::AddArc(const RectF& bounds, double startAngle, double sweepAngle)
{
    using namespace vector_path_detail;
    const double rx = bounds.width / 2, ry = bounds.height / 2;
    const PointF centre{bounds.x + rx, bounds.y + ry};
    // A sweep beyond a full turn draws the whole ellipse once.
    sweepAngle = std::clamp(sweepAngle, -360.0, 360.0);
    const double t1 = ParameterOf(Radians(startAngle), rx, ry);
    double end = ParameterOf(Radians(startAngle + sweepAngle), rx, ry);
    // Keep the direction and the number of turns of the sweep.
    if (std::abs(sweepAngle) == 360.0)
        end = t1 + Radians(sweepAngle);
    else if (sweepAngle > 0 && end < t1)
        end += 2 * std::numbers::pi;
    else if (sweepAngle < 0 && end > t1)
        end -= 2 * std::numbers::pi;
    // The painter draws a flat ellipse as one line to the arc's end, so the start point must
    // already be in the path.
    JoinTo({centre.x + rx * std::cos(t1), centre.y + ry * std::sin(t1)});
    m_elements.push_back({Element::Arc, centre, {rx, ry}, {t1, end}});
}

void VectorPath::CloseFigure()
{
    // Makes repeated calls harmless, so the shapes below can call this without checking.
    if (!m_open)
        return;
    m_elements.push_back({Element::Close, {}, {}, {}});
    m_open = false;
}

void VectorPath::AddRectangle(const RectF& r)
{
    CloseFigure();
    AddPolygon({{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}});
}

void VectorPath::AddEllipse(const RectF& bounds)
{
    CloseFigure();
    AddArc(bounds, 0, 360);
    CloseFigure();
}

void VectorPath::AddPie(const RectF& bounds, double startAngle, double sweepAngle)
{
    CloseFigure();
    // A full turn has no radii to draw, so the centre is left out.
    if (std::abs(sweepAngle) >= 360) {
        AddEllipse(bounds);
        return;
    }
    // From the centre, the arc's own join draws the first radius and closing draws the second.
    JoinTo({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2});
    AddArc(bounds, startAngle, sweepAngle);
    CloseFigure();
}

void VectorPath::AddPolygon(const std::vector<PointF>& points)
{
    // Returns before closing, so an empty list leaves an open figure open.
    if (points.empty())
        return;
    CloseFigure();
    for (const PointF& point : points)
        JoinTo(point);
    CloseFigure();
}

void VectorPath::AddLines(const std::vector<PointF>& points)
{
    // No close beforehand: the points continue a figure that is already open.
    for (const PointF& point : points)
        JoinTo(point);
}

Brush Brush::Solid(std::uint32_t argb)
{
    Brush brush;
    brush.color = argb;
    return brush;
}

Brush Brush::Linear(const RectF& rect, std::uint32_t from, std::uint32_t to, LinearGradientMode mode)
{
    Brush brush;
    brush.kind = Kind::Linear;
    // If this has no width or height, the painter fills with the first colour alone.
    brush.rect = rect;
    brush.color = from;
    brush.color2 = to;
    brush.mode = mode;
    return brush;
}

Brush Brush::CentreGradient(const RectF& rect, std::uint32_t centre, std::uint32_t edge,
                            std::vector<std::pair<double, double>> blend)
{
    Brush brush;
    brush.kind = Kind::CentreRect;
    brush.rect = rect;
    brush.centre = centre;
    brush.edge = edge;
    // Positions may come in any order; the painter sorts them and extends the end shares to 0 and
    // 1.
    brush.blend = std::move(blend);
    return brush;
}

Brush Brush::Hatched(Hatch hatch, std::uint32_t foreground, std::uint32_t background)
{
    Brush brush;
    brush.kind = Kind::Hatched;
    brush.hatch = hatch;
    brush.color = foreground;
    // With zero alpha the painter skips the background, and what lies beneath shows between the
    // marks.
    brush.color2 = background;
    return brush;
}

} // namespace Platform
