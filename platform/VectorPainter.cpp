#include "platform/VectorPainter.h"

#include "platform/CanvasImpl.h"
#include "platform/Picture.h"

namespace Platform {

VectorPainter::VectorPainter(Canvas& canvas) : m_canvas(canvas)
{
    Canvas::Impl& impl = canvas.Internals();
    if (impl.log)
        return;
    cairo_save(impl.cr);
    cairo_identity_matrix(impl.cr);
    cairo_scale(impl.cr, impl.devicePerInch, impl.devicePerInch);
    cairo_set_antialias(impl.cr, CAIRO_ANTIALIAS_DEFAULT);
}

VectorPainter::~VectorPainter()
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log)
        return;
    cairo_restore(impl.cr);
    impl.ApplyMatrix();
}

void VectorPainter::FillRectangle(const RectF& rect, std::uint32_t argb)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).FillRectangle(rect, argb); });
        return;
    }
    SetCairoArgb(impl.cr, argb);
    cairo_rectangle(impl.cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(impl.cr);
}

void VectorPainter::StrokeRectangle(const RectF& rect, double width, std::uint32_t argb)
{
    Canvas::Impl& impl = m_canvas.Internals();
    if (impl.log) {
        impl.log->push_back([=](Canvas& c) { VectorPainter(c).StrokeRectangle(rect, width, argb); });
        return;
    }
    SetCairoArgb(impl.cr, argb);
    cairo_set_line_width(impl.cr, width);
    cairo_set_line_join(impl.cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(impl.cr, rect.x, rect.y, rect.width, rect.height);
    cairo_stroke(impl.cr);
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
    cairo_user_to_device(impl.cr, &x0, &y0);
    cairo_user_to_device(impl.cr, &x1, &y1);
    cairo_save(impl.cr);
    cairo_identity_matrix(impl.cr);
    cairo_rectangle(impl.cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(impl.cr);
    if ((background >> 24) != 0) {
        SetCairoArgb(impl.cr, background);
        cairo_paint(impl.cr);
    }
    SetCairoArgb(impl.cr, foreground);
    cairo_pattern_t* mask = HatchPattern(hatch);
    cairo_mask(impl.cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(impl.cr);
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
    PaintPicture(impl.cr, *picture, dest.x, dest.y, dest.width, dest.height,
                 source ? std::optional<PictureArea>(PictureArea{source->x, source->y, source->width, source->height})
                        : std::nullopt);
}

} // namespace Platform
