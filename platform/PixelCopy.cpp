/*
 * Copies a rectangle of an image onto a canvas with cairo, overwriting what is there instead of
 * blending, and leaves the canvas's cairo state as it found it.
 */
#include "platform/PixelCopy.h"

#include "platform/CanvasImpl.h"

namespace Platform {

void CopyPixels(const ImageSurface& from, const IntRect& fromRect, Canvas& to, IntPoint at)
{
    const int width = fromRect.right - fromRect.left;
    const int height = fromRect.bottom - fromRect.top;
    if (width <= 0 || height <= 0)
        return;
    cairo_t* cr = to.Internals().Cairo();
    cairo_surface_flush(from.Internals().surface);
    cairo_save(cr);
    to.Internals().ApplyDeviceMatrix();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Shifts the image so that the rectangle's corner lands on the point: with left 10 and x 50
    // the image's own origin goes to 40.
    cairo_set_source_surface(cr, from.Internals().surface, at.x - fromRect.left, at.y - fromRect.top);
    cairo_rectangle(cr, at.x, at.y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace Platform
