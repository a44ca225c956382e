#include "platform/VectorPainter.h"

#include "platform/CanvasImpl.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cmath>

namespace Platform {
namespace vector_painter_detail {

void AppendPath(cairo_t* cr, const VectorPath& path)
{
    cairo_new_path(cr);
    for (const VectorPath::Element& e : path.Elements()) {
        switch (e.kind) {
        case VectorPath::Element::Move:
            cairo_move_to(cr, e.a.x, e.a.y);
            break;
        case VectorPath::Element::Line:
            cairo_line_to(cr, e.a.x, e.a.y);
            break;
        case VectorPath::Element::Curve:
            cairo_curve_to(cr, e.a.x, e.a.y, e.b.x, e.b.y, e.c.x, e.c.y);
            break;
        case VectorPath::Element::Arc: {
            const double rx = e.b.x, ry = e.b.y, t1 = e.c.x, t2 = e.c.y;
            if (rx <= 0 || ry <= 0) {
                // A flat ellipse: its arc is a line, and scaling by 0 would
                // break the context.
                cairo_line_to(cr, e.a.x + rx * std::cos(t2), e.a.y + ry * std::sin(t2));
                break;
            }
            cairo_save(cr);
            cairo_translate(cr, e.a.x, e.a.y);
            cairo_scale(cr, rx, ry);
            if (t2 >= t1)
                cairo_arc(cr, 0, 0, 1, t1, t2);
            else
                cairo_arc_negative(cr, 0, 0, 1, t1, t2);
            cairo_restore(cr);
            break;
        }
        case VectorPath::Element::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

// Without anti-aliasing, figures follow the raster rule of pixel centres
// on whole coordinates: a one-pixel line on an edge covers exactly the
// pixels along it, and a filled rectangle its whole pixels. Only the
// figure moves; brushes stay where they are.
void AppendAlignedPath(cairo_t* cr, const VectorPath& path, bool smooth)
{
    if (smooth) {
        AppendPath(cr, path);
        return;
    }
    cairo_save(cr);
    double dx = 0.5, dy = 0.5;
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_translate(cr, dx, dy);
    AppendPath(cr, path); // the path outlives the restore
    cairo_restore(cr);
}

// The matrix's scale when it scales both axes alike and does not skew or
// turn; 0 otherwise.
double EvenScale(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xy == 0 && m.yx == 0 && m.xx == m.yy && m.xx > 0 ? m.xx : 0;
}

std::uint32_t Mix(std::uint32_t edge, std::uint32_t centre, double share)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = (edge >> shift) & 0xFF, b = (centre >> shift) & 0xFF;
        out |= std::uint32_t(std::lround(a + (b - a) * share)) << shift;
    }
    return out;
}

void MeshCorner(cairo_pattern_t* mesh, unsigned corner, std::uint32_t argb)
{
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                             (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// Rings around the centre at the blend positions, one patch for each edge
// and ring, so the colour runs linearly from blend point to blend point.
cairo_pattern_t* CentreMesh(const Brush& brush)
{
    const RectF& r = brush.rect;
    std::vector<std::pair<double, double>> blend = brush.blend;
    if (blend.empty())
        blend = {{0.0, 0.0}, {1.0, 1.0}};
    std::sort(blend.begin(), blend.end());
    if (blend.front().first > 0)
        blend.insert(blend.begin(), {0.0, blend.front().second});
    if (blend.back().first < 1)
        blend.push_back({1.0, blend.back().second});
    const PointF c{r.x + r.width / 2, r.y + r.height / 2};
    const PointF corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    auto at = [&](const PointF& corner, double position) {
        const double s = 1 - position;
        return PointF{c.x + s * (corner.x - c.x), c.y + s * (corner.y - c.y)};
    };
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int side = 0; side < 4; ++side) {
        const PointF& p = corners[side];
        const PointF& q = corners[(side + 1) % 4];
        for (std::size_t i = 0; i + 1 < blend.size(); ++i) {
            const auto [p0, f0] = blend[i];
            const auto [p1, f1] = blend[i + 1];
            const PointF a = at(p, p0), b = at(q, p0), d = at(q, p1), e = at(p, p1);
            cairo_mesh_pattern_begin_patch(mesh);
            cairo_mesh_pattern_move_to(mesh, a.x, a.y);
            cairo_mesh_pattern_line_to(mesh, b.x, b.y);
            cairo_mesh_pattern_line_to(mesh, d.x, d.y);
            cairo_mesh_pattern_line_to(mesh, e.x, e.y);
            MeshCorner(mesh, 0, Mix(brush.edge, brush.centre, f0));
            MeshCorner(mesh, 1, Mix(brush.edge, brush.centre, f0));
            MeshCorner(mesh, 2, Mix(brush.edge, brush.centre, f1));
            MeshCorner(mesh, 3, Mix(brush.edge, brush.centre, f1));
            cairo_mesh_pattern_end_patch(mesh);
        }
    }
    return mesh;
}

cairo_pattern_t* LinearPattern(const Brush& brush)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 1;
    switch (brush.mode) {
    case LinearGradientMode::Horizontal: x1 = 1, y1 = 0; break;
    case LinearGradientMode::Vertical: break;
    case LinearGradientMode::ForwardDiagonal: x1 = 1; break;
    case LinearGradientMode::BackwardDiagonal: x0 = 1, x1 = 0; break;
    }
    // In the unit square the gradient runs corner to corner; the matrix
    // stretches the square over the rectangle, so the diagonal modes join
    // the rectangle's corners whatever its shape.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    const std::uint32_t stops[2] = {brush.color, brush.color2};
    for (int i = 0; i < 2; ++i)
        cairo_pattern_add_color_stop_rgba(pattern, i, ((stops[i] >> 16) & 0xFF) / 255.0,
                                          ((stops[i] >> 8) & 0xFF) / 255.0, (stops[i] & 0xFF) / 255.0,
                                          (stops[i] >> 24) / 255.0);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / brush.rect.width, 1 / brush.rect.height);
    cairo_matrix_translate(&m, -brush.rect.x, -brush.rect.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    return pattern;
}

} // namespace vector_painter_detail

VectorPainter::VectorPainter(Canvas& canvas) : m_canvas(canvas)
{
    Canvas::Impl& impl = canvas.Internals();
    if (impl.log)
        return;
    cairo_t* cr = impl.Cairo();
    cairo_save(cr);
    impl.ApplyDeviceMatrix();
    cairo_scale(cr, impl.devicePerInch, impl.devicePerInch);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

VectorPainter::~VectorPainter()
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log)
        return;
    cairo_restore(impl.cr);
    // Drawing through the canvas meanwhile may have clipped Cairo again
    // inside the painter's state.
    impl.ForgetCairoClip();
    impl.ApplyMatrix();
}

void VectorPainter::FillRectangle(const RectF& rect, std::uint32_t argb)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).FillRectangle(rect, argb); });
        return;
    }
    cairo_t* cr = impl.ClippedCairo();
    SetCairoArgb(cr, argb);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

void VectorPainter::StrokeRectangle(const RectF& rect, double width, std::uint32_t argb)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).StrokeRectangle(rect, width, argb); });
        return;
    }
    cairo_t* cr = impl.ClippedCairo();
    SetCairoArgb(cr, argb);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_stroke(cr);
}

void VectorPainter::FillHatch(const RectF& rect, Hatch hatch, std::uint32_t foreground, std::uint32_t background)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).FillHatch(rect, hatch, foreground, background); });
        return;
    }
    // The hatch cells are device pixels: fill through the raster operation
    // on the device rectangle the inches cover.
    double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    cairo_t* cr = impl.ClippedCairo();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    cairo_save(cr);
    impl.ApplyDeviceMatrix();
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    if ((background >> 24) != 0) {
        SetCairoArgb(cr, background);
        cairo_paint(cr);
    }
    SetCairoArgb(cr, foreground);
    cairo_pattern_t* mask = HatchPattern(hatch);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

void VectorPainter::SetSmoothing(bool on)
{
    m_smooth = on;
    Canvas::Impl& impl = m_canvas.Internals();
    if (!impl.log)
        cairo_set_antialias(impl.ClippedCairo(), on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void VectorPainter::FillPath(const VectorPath& path, const Brush& brush)
{
    using namespace vector_painter_detail;
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=, smooth = m_smooth](Canvas& c) {
            VectorPainter painter(c);
            painter.SetSmoothing(smooth);
            painter.FillPath(path, brush);
        });
        return;
    }
    if (path.Empty())
        return;
    cairo_t* cr = impl.ClippedCairo();
    const bool flat = brush.rect.width <= 0 || brush.rect.height <= 0;
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    AppendAlignedPath(cr, path, m_smooth);
    switch (brush.kind) {
    case Brush::Kind::Solid:
        SetCairoArgb(cr, brush.color);
        cairo_fill(cr);
        break;
    case Brush::Kind::Linear: {
        if (flat) {
            SetCairoArgb(cr, brush.color);
            cairo_fill(cr);
            break;
        }
        cairo_pattern_t* pattern = LinearPattern(brush);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        break;
    }
    case Brush::Kind::CentreRect: {
        if (flat)
            break;
        cairo_pattern_t* pattern = CentreMesh(brush);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        break;
    }
    case Brush::Kind::Hatched: {
        cairo_clip(cr);
        if ((brush.color2 >> 24) != 0) {
            SetCairoArgb(cr, brush.color2);
            cairo_paint(cr);
        }
        // The cells sit on the device's pixels, wherever the figure is.
        impl.ApplyDeviceMatrix();
        cairo_pattern_t* marks = HatchSource(brush.hatch, brush.color);
        cairo_set_source(cr, marks);
        cairo_paint(cr);
        cairo_pattern_destroy(marks);
        break;
    }
    }
    cairo_restore(cr);
}

void VectorPainter::StrokePath(const VectorPath& path, const Pen& pen)
{
    using namespace vector_painter_detail;
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=, smooth = m_smooth](Canvas& c) {
            VectorPainter painter(c);
            painter.SetSmoothing(smooth);
            painter.StrokePath(path, pen);
        });
        return;
    }
    if (path.Empty())
        return;
    cairo_t* cr = impl.ClippedCairo();
    // Never thinner than one device pixel.
    double onePixel = 1, unused = 0;
    cairo_device_to_user_distance(cr, &onePixel, &unused);
    const double width = std::max(pen.width, std::abs(onePixel));
    cairo_save(cr);
    SetCairoArgb(cr, pen.color);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (pen.inset) {
        // Half of a line twice as wide, the half inside the figure.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        AppendAlignedPath(cr, path, m_smooth);
        cairo_clip(cr);
    }
    AppendAlignedPath(cr, path, m_smooth);
    // The path is kept in device units once built. Cairo strokes curves far
    // more slowly under any matrix but the identity, so under a plain even
    // scale the pen is scaled instead and the stroke runs in device units;
    // a skewed or unevenly scaled pen keeps the matrix (its strokes vary in
    // width with direction).
    double unit = 1;
    if (const double scale = EvenScale(cr); scale > 0) {
        cairo_identity_matrix(cr);
        unit = scale;
    }
    if (pen.dash == PenDash::Solid) {
        cairo_set_line_cap(cr, pen.cap == PenCap::Round    ? CAIRO_LINE_CAP_ROUND
                               : pen.cap == PenCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    } else {
        // The caps belong to the line's ends; dashes stay their own length.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        static constexpr double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};
        const double* pattern = pen.dash == PenDash::Dash ? kDash : pen.dash == PenDash::Dot ? kDot : kDashDotDot;
        const int count = pen.dash == PenDash::DashDotDot ? 6 : 2;
        double dashes[6];
        for (int i = 0; i < count; ++i)
            dashes[i] = pattern[i] * width * unit;
        cairo_set_dash(cr, dashes, count, pen.dashOffset * width * unit);
    }
    cairo_set_line_width(cr, (pen.inset ? 2 * width : width) * unit);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void VectorPainter::DrawPicture(const std::shared_ptr<const Picture>& picture, const RectF& dest,
                                const std::optional<RectF>& source)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).DrawPicture(picture, dest, source); });
        return;
    }
    if (!picture)
        return;
    PaintPicture(impl.ClippedCairo(), *picture, dest.x, dest.y, dest.width, dest.height,
                 source ? std::optional<PictureArea>(PictureArea{source->x, source->y, source->width, source->height})
                        : std::nullopt);
}

} // namespace Platform
