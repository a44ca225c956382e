/*
 * Draws rectangles, lines, hatches, frames and pictures through Cairo, with a shortcut that writes
 * opaque pixels straight into memory when the canvas has a raster. A drawing call first looks for
 * a log: if there is one, the call is stored for replay on another canvas and nothing is drawn.
 * With a raster, the clip and the matrix are kept in the Impl and passed to Cairo late, so code
 * that needs Cairo must get its context from Cairo(), CairoFor() or CairoInPixelsFor(), which
 * bring it up to date. Without a raster, both go to Cairo at once.
 */
#include "platform/Canvas.h"

#include "platform/CanvasImpl.h"
#include "platform/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {
namespace canvas_detail {

// x0 < x1 and y0 < y1 in logical units, whichever way the canvas counts y.
struct Span {
    double x0, y0, x1, y1;
};

// Rectangles may arrive with their edges swapped, for instance where y counts upwards: left 10 and
// right 4 become x0 = 4 and x1 = 10.
Span Normalised(const IntRect& r)
{
    return {double(std::min(r.left, r.right)), double(std::min(r.top, r.bottom)),
            double(std::max(r.left, r.right)), double(std::max(r.top, r.bottom))};
}

// The pixels of a one-pixel dotted outline, every other pixel on, each
// pixel once (a pixel filled twice would undo an inversion).
void AddDottedFramePath(cairo_t* cr, const Span& s)
{
    // x1 and y1 become the last pixel inside, not the edge past it: a span from 0 to 5 covers
    // pixels 0 to 4, and its top row at y = 0 has dots at 0, 2 and 4.
    const int x0 = int(s.x0), y0 = int(s.y0), x1 = int(s.x1) - 1, y1 = int(s.y1) - 1;
    if (x1 < x0 || y1 < y0)
        return;
    auto dot = [cr](int x, int y) {
        // The parity comes from the absolute position, not from the corner, so the dots alternate
        // evenly around the corners.
        if (((x + y) & 1) == 0)
            cairo_rectangle(cr, x, y, 1, 1);
    };
    for (int x = x0; x <= x1; ++x) {
        dot(x, y0);
        // In a frame one pixel high the bottom row is the top row, and must not be added twice.
        if (y1 > y0)
            dot(x, y1);
    }
    // The corners belong to the rows above, so the columns start one pixel later and end one
    // earlier.
    for (int y = y0 + 1; y < y1; ++y) {
        dot(x0, y);
        if (x1 > x0)
            dot(x1, y);
    }
}

// Lengths alternate between on and off and grow with the pen: DashDot at width 2 gives 6, 2, 2, 2.
// An empty result means a solid line.
std::vector<double> DashPattern(DashStyle dash, double w)
{
    switch (dash) {
    case DashStyle::Dash: return {3 * w, w};
    case DashStyle::Dot: return {w, w};
    case DashStyle::DashDot: return {3 * w, w, w, w};
    case DashStyle::DashDotDot: return {3 * w, w, w, w, w, w};
    default: return {};
    }
}

// The whole pixels a picture's box touches.
IntRect Enclosing(const Canvas::PictureBox& box)
{
    // Width and height may be negative, so the corners are sorted below. A box from 1.5 to 3.5
    // yields 1 to 4.
    const double x1 = box.x + box.width, y1 = box.y + box.height;
    const auto whole = [](double v, double (*round)(double)) {
        // The clamp comes before the conversion because turning a double outside the range of int
        // into an int is undefined.
        return int(std::clamp(round(v), -1e9, 1e9));
    };
    return {whole(std::min(box.x, x1), std::floor), whole(std::min(box.y, y1), std::floor),
            whole(std::max(box.x, x1), std::ceil), whole(std::max(box.y, y1), std::ceil)};
}

// Whole pixels in or out, like the raster operations the clip cuts.
void ClipToWholePixels(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    // The mode is put back at the end because it is part of the context's state and would
    // otherwise affect later drawing.
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    // This intersects with the clip Cairo already has; a caller that wants a wider clip must reset
    // it first.
    cairo_clip(cr);
    cairo_set_antialias(cr, antialias);
}

// A fill of more pixels than a core's caches hold (a window's background)
// is written past the caches: reading each line in first, only to
// overwrite it, would double the memory traffic.
constexpr long long kStreamedFillPixels = 1 << 18;

// Bounds are device pixels with the far edges excluded, and must already lie within the surface,
// as nothing is checked here.
void StreamRows(const Canvas::Impl::Raster& raster, long long x0, long long y0, long long x1, long long y1,
                std::uint32_t pixel)
{
    for (long long y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(raster.data + y * raster.stride);
        long long x = x0;
#if defined(__SSE2__)
        // The streaming store needs an address that is a multiple of 16, so up to three pixels are
        // written singly first.
        for (; x < x1 && (reinterpret_cast<std::uintptr_t>(row + x) & 15) != 0; ++x)
            row[x] = pixel;
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (; x + 4 <= x1; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + x), four);
#endif
        // Writes the last pixels that do not make up a group of four, or the whole row where SSE2
        // is not available.
        std::fill(row + x, row + x1, pixel);
    }
#if defined(__SSE2__)
    // Streamed stores are weakly ordered. The fence puts them before any later store, such as one
    // that tells another thread the pixels are ready.
    _mm_sfence();
#endif
}

} // namespace canvas_detail

// Red sits in the lowest byte and the top byte is ignored; opacity comes separately. So 0x0000FF
// is red here but blue in SetCairoArgb.
void SetCairoColor(cairo_t* cr, std::uint32_t colorref, double alpha)
{
    cairo_set_source_rgba(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                          ((colorref >> 16) & 0xFF) / 255.0, alpha);
}

void SetCairoArgb(cairo_t* cr, std::uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

// Takes over the caller's reference to the context, which the destructor gives back.
Canvas::Impl::Impl(cairo_t* context, CanvasUnits canvasUnits, const cairo_matrix_t& baseMatrix)
    : cr(context), units(canvasUnits), base(baseMatrix)
{
    cairo_matrix_init_identity(&device);
    cairo_set_matrix(cr, &base);
    // Between operations the pen keeps Cairo's defaults (butt caps, miter
    // joins, no dashes): a stroke sets only its width and what it changes
    // besides, and puts back only that.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_dash(cr, nullptr, 0, 0);
    pango = pango_font_map_create_context(CanvasFontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Whole-pixel advances on screens; on paper the outlines' own widths.
    const bool pixels = units == CanvasUnits::Pixels;
    cairo_font_options_set_hint_metrics(options, pixels ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    // Pango keeps a copy of the options, so they can be destroyed right after.
    pango_cairo_context_set_font_options(pango, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango, pixels);
    // Done before the layout is created: a layout that already existed would have to be told that
    // its context changed.
    pango_cairo_update_context(cr, pango);
    layout = pango_layout_new(pango);
    defaultFont = std::make_unique<Font>(FontSpec{u"Sans", units == CanvasUnits::Pixels ? -12.0 : -125.0});
    // SelectFont does not accept null, so a font stays selected from here on. The default one
    // lives as long as the Impl.
    font = defaultFont.get();
}

Canvas::Impl::~Impl()
{
    // Cairo may still have one of these patterns as its source; it holds its own reference, so
    // only the cache's is dropped here.
    for (const SolidSource& solid : solids)
        if (solid.pattern)
            cairo_pattern_destroy(solid.pattern);
    if (layout)
        g_object_unref(layout);
    if (pango)
        g_object_unref(pango);
    if (cr)
        cairo_destroy(cr);
}

// Keeps recently made solid patterns so that repeated colours do not create new ones. Alpha is
// compared exactly, which works because equal alpha bytes divide to equal doubles.
void Canvas::Impl::SetColor(std::uint32_t colorref, double alpha)
{
    for (const SolidSource& solid : solids) {
        if (solid.pattern && solid.colorref == colorref && solid.alpha == alpha) {
            cairo_set_source(cr, solid.pattern);
            return;
        }
    }
    // Slots are reused in turn, so the pattern that was made first goes first, however recently it
    // was used.
    SolidSource& slot = solids[nextSolid];
    nextSolid = (nextSolid + 1) % solids.size();
    if (slot.pattern)
        cairo_pattern_destroy(slot.pattern);
    // The same colour SetCairoColor gives.
    slot = {colorref, alpha,
            cairo_pattern_create_rgba((colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                                      ((colorref >> 16) & 0xFF) / 255.0, alpha)};
    cairo_set_source(cr, slot.pattern);
}

// Moves a logical box to device pixels and cuts it to the clip. A box wholly outside collapses to
// an empty one: with a clip from 0 to 100, 120 to 150 becomes 100 to 100. The sums are done in
// long long so that large coordinates cannot overflow.
IntRect Canvas::Impl::DeviceInClip(long long x0, long long y0, long long x1, long long y1) const
{
    const IntPoint offset = RasterOffset();
    const auto within = [](long long v, int low, int high) { return int(std::clamp<long long>(v, low, high)); };
    return {within(x0 + offset.x, clip.left, clip.right), within(y0 + offset.y, clip.top, clip.bottom),
            within(x1 + offset.x, clip.left, clip.right), within(y1 + offset.y, clip.top, clip.bottom)};
}

// Overwrites pixels without blending, so it suits opaque colours only, and needs a raster. The far
// edges are excluded. Colour 0x0000FF, red, is stored as 0xFFFF0000.
void Canvas::Impl::FillRaster(long long left, long long top, long long right, long long bottom,
                              std::uint32_t colorref)
{
    const IntRect device = DeviceInClip(left, top, right, bottom);
    const long long x0 = device.left, y0 = device.top, x1 = device.right, y1 = device.bottom;
    if (x0 >= x1 || y0 >= y1)
        return;
    // Premultiplied native-endian ARGB, the value Cairo stores for the
    // same opaque colour.
    const std::uint32_t pixel =
        0xFF000000u | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
    // Cairo may hold back drawing of its own; it has to reach the memory before pixels are written
    // there directly.
    cairo_surface_flush(raster->surface);
    // The limit is 262144 pixels, which is 1 MiB: a fill of 512 by 512 is just large enough to be
    // streamed.
    if ((x1 - x0) * (y1 - y0) >= canvas_detail::kStreamedFillPixels) {
        canvas_detail::StreamRows(*raster, x0, y0, x1, y1, pixel);
    } else {
        // One row filled, the others copied from it: the library's block
        // copy moves many pixels per store whatever the compiler makes of
        // the loop.
        auto* first = reinterpret_cast<std::uint32_t*>(raster->data + y0 * raster->stride) + x0;
        std::fill(first, first + (x1 - x0), pixel);
        const std::size_t bytes = std::size_t(x1 - x0) * sizeof(std::uint32_t);
        for (long long y = y0 + 1; y < y1; ++y)
            std::memcpy(raster->data + y * raster->stride + x0 * sizeof(std::uint32_t), first, bytes);
    }
    // Tells Cairo that the pixels changed behind its back, so that it does not go on using
    // anything it cached from them.
    cairo_surface_mark_dirty_rectangle(raster->surface, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

void Canvas::Impl::ClipCairoTo(const IntRect& r)
{
    // Cairo can only narrow a clip, so it is dropped before the new one is set.
    cairo_reset_clip(cr);
    if (r != IntRect{0, 0, raster->width, raster->height}) {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The rectangle is in device pixels, so the drawing matrix is set aside while the clip is
        // made.
        cairo_identity_matrix(cr);
        canvas_detail::ClipToWholePixels(cr, r.left, r.top, r.right, r.bottom);
        cairo_set_matrix(cr, &matrix);
    }
    // Must be kept equal to what Cairo really has, since the other methods compare against it to
    // decide whether to touch the clip.
    cairoClip = r;
}

// Brings only the clip up to date; the matrix may still be stale.
cairo_t* Canvas::Impl::ClippedCairo()
{
    if (raster && cairoClip != clip)
        ClipCairoTo(clip);
    return cr;
}

// For drawing whose reach is not known beforehand, such as strokes: Cairo's clip is made exactly
// the current one.
cairo_t* Canvas::Impl::Cairo()
{
    ClippedCairo();
    if (matrixStale)
        ApplyMatrix();
    return cr;
}

// The caller must draw inside the box. If the box fits in the clip, Cairo may be left with a wider
// clip, and anything outside the box would then show.
cairo_t* Canvas::Impl::CairoFor(const IntRect& box)
{
    HoldInClip(box);
    if (matrixStale)
        ApplyMatrix();
    return cr;
}

// The box is still in logical units, though the drawing that follows is in device pixels. The
// matrix is marked stale so that the next Cairo() or CairoFor() sets it again.
cairo_t* Canvas::Impl::CairoInPixelsFor(const IntRect& box)
{
    HoldInClip(box);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) {
        cairo_identity_matrix(cr);
        matrixStale = true;
    }
    return cr;
}

// With a raster many operations never reach Cairo, so several moves in a row cost at most one
// matrix update, made when Cairo is next needed.
void Canvas::Impl::OriginsMoved()
{
    if (raster)
        matrixStale = true;
    else
        ApplyMatrix();
}

// Changes Cairo's clip only if this box needs it. With a clip from 10 to 50, a box from 40 to 60
// has to be cut, so the exact clip is set. A box from 12 to 40 needs no cutting, and Cairo's clip
// is touched only if an older, narrower one would cut it.
void Canvas::Impl::HoldInClip(const IntRect& box)
{
    if (!raster)
        return;
    const IntPoint offset = RasterOffset();
    const long long x0 = (long long)std::min(box.left, box.right) + offset.x,
                    y0 = (long long)std::min(box.top, box.bottom) + offset.y,
                    x1 = (long long)std::max(box.left, box.right) + offset.x,
                    y1 = (long long)std::max(box.top, box.bottom) + offset.y;
    const auto holds = [&](const IntRect& r) { return x0 >= r.left && y0 >= r.top && x1 <= r.right && y1 <= r.bottom; };
    if (!holds(clip)) {
        if (cairoClip != clip)
            ClipCairoTo(clip);
    } else if (!holds(cairoClip)) {
        // No clip at all holds the box, and the next box too.
        cairo_reset_clip(cr);
        cairoClip = {0, 0, raster->width, raster->height};
    }
}

// A point loses the window origin first, then goes through the base matrix and last through the
// viewport shift. With an identity base, window origin 100 and viewport origin 20, x = 130 becomes
// 30 and then 50.
void Canvas::Impl::ApplyMatrix()
{
    matrixStale = false;
    cairo_matrix_t matrix;
    cairo_matrix_multiply(&matrix, &base, &device);
    cairo_set_matrix(cr, &matrix);
    // Even a zero move would mark the matrix as not the identity, and Cairo
    // then transforms every point and glyph of every operation.
    if (windowOrg.x != 0 || windowOrg.y != 0)
        cairo_translate(cr, -windowOrg.x, -windowOrg.y);
}

// Leaves out the base matrix and the window origin. It does not mark the matrix stale, so the
// caller has to put the drawing matrix back itself.
void Canvas::Impl::ApplyDeviceMatrix() { cairo_set_matrix(cr, &device); }

Canvas::Canvas(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { m_impl->ApplyMatrix(); }
// Defined here, where Impl is a complete type, as unique_ptr requires in order to delete it.
Canvas::~Canvas() = default;

CanvasUnits Canvas::Units() const { return m_impl->units; }
int Canvas::UnitsPerInch() const { return m_impl->unitsPerInch; }
double Canvas::DevicePerInch() const { return m_impl->devicePerInch; }

void Canvas::FillRect(const IntRect& rect, std::uint32_t colorref, std::uint8_t alpha)
{
    if (m_impl->log) {
        // The arguments are captured by value, since the replay may come long after the caller's
        // variables are gone.
        m_impl->log->push_back([=](Canvas& c) { c.FillRect(rect, colorref, alpha); });
        return;
    }
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    // The direct path cannot blend, so a fill with any transparency goes through Cairo.
    if (m_impl->raster && alpha == 255) {
        m_impl->FillRaster(s.x0, s.y0, s.x1, s.y1, colorref);
        return;
    }
    cairo_t* cr = m_impl->CairoFor(rect);
    // The most frequent operation of a frame: only the edge mode is set
    // aside, not the whole state (a saved state copies the clip). Every
    // operation sets its own source.
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    m_impl->SetColor(colorref, alpha / 255.0);
    cairo_new_path(cr);
    cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    cairo_fill(cr);
    cairo_set_antialias(cr, antialias);
}

void Canvas::FrameRect(const IntRect& rect, int width, std::uint32_t colorref)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.FrameRect(rect, width, colorref); });
        return;
    }
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    // A width of zero or less still draws the thinnest line, one unit.
    const double w = std::max(width, 1);
    // In pixels the pen runs along the pixel rows just inside the right and
    // bottom edges, centred on the pixel when its width is odd.
    double inset = 0, outer = 0;
    if (m_impl->units == CanvasUnits::Pixels) {
        // In a box from 0 to 10, width 1 runs the pen from 0.5 to 9.5 and covers columns 0 and 9.
        // Width 2 runs it from 0 to 9, covering -1 to 1 on the left and 8 to 10 on the right.
        inset = (int(w) % 2) ? 0.5 : 0.0;
        outer = (int(w) % 2) ? 0.5 : 1.0;
    }
    // Too small for the pen path: at width 1 a box with no extent in x or y draws nothing, while
    // one a single pixel wide still does.
    if (s.x1 - outer < s.x0 + inset || s.y1 - outer < s.y0 + inset)
        return;
    if (m_impl->raster && w == 1 && s.x1 - s.x0 >= 2 && s.y1 - s.y0 >= 2) {
        // The pixel rows and columns just inside the edges, as the pen
        // draws them.
        Impl& impl = *m_impl;
        impl.FillRaster(s.x0, s.y0, s.x1, s.y0 + 1, colorref);
        impl.FillRaster(s.x0, s.y1 - 1, s.x1, s.y1, colorref);
        // The sides skip the rows filled above: in a box 4 pixels high they cover rows 1 and 2. At
        // height 2 they are empty, and FillRaster returns at once.
        impl.FillRaster(s.x0, s.y0 + 1, s.x0 + 1, s.y1 - 1, colorref);
        impl.FillRaster(s.x1 - 1, s.y0 + 1, s.x1, s.y1 - 1, colorref);
        return;
    }
    // Not CairoFor(rect), because a wide pen reaches outside the rectangle and must still be cut
    // by the exact clip.
    cairo_t* cr = m_impl->Cairo();
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    m_impl->SetColor(colorref);
    cairo_set_line_width(cr, w);
    cairo_new_path(cr);
    cairo_rectangle(cr, s.x0 + inset, s.y0 + inset, (s.x1 - outer) - (s.x0 + inset), (s.y1 - outer) - (s.y0 + inset));
    cairo_stroke(cr);
    cairo_set_antialias(cr, antialias);
}

void Canvas::DrawLine(IntPoint a, IntPoint b, int width, std::uint32_t colorref, LineCap cap, DashStyle dash)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.DrawLine(a, b, width, colorref, cap, dash); });
        return;
    }
    // Equal points must stop here, because the square cap below divides by the line's length.
    if (dash == DashStyle::Null || a == b)
        return;
    const double w = std::max(width, 1);
    if (m_impl->raster && w == 1 && cap == LineCap::Flat && dash == DashStyle::Solid && (a.x == b.x || a.y == b.y)) {
        // A one-pixel row or column of pixels from the lower end up to, not
        // including, the higher one.
        const long long x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        // The order of the points does not matter: from (5, 3) to (2, 3) fills pixels 2, 3 and 4
        // of row 3.
        if (a.y == b.y)
            m_impl->FillRaster(x0, y0, std::max(a.x, b.x), y0 + 1, colorref);
        else
            m_impl->FillRaster(x0, y0, x0 + 1, std::max(a.y, b.y), colorref);
        return;
    }
    cairo_t* cr = m_impl->Cairo();
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (m_impl->units == CanvasUnits::Pixels && (int(w) % 2) == 1) {
        // Odd widths centre on the pixel across the line's direction.
        if (a.y == b.y) {
            // A whole coordinate is the border between two pixel rows; the half moves the pen to
            // the middle of one.
            ay += 0.5;
            by += 0.5;
        } else if (a.x == b.x) {
            ax += 0.5;
            bx += 0.5;
        } else {
            ax += 0.5, ay += 0.5, bx += 0.5, by += 0.5;
        }
    }
    if (cap == LineCap::Square) {
        // Square caps, drawn as a longer flat line so that dashes keep their
        // gaps.
        const double length = std::hypot(bx - ax, by - ay);
        // Each end grows by half the width along the line: at width 4, a line from 0 to 10 runs
        // from -2 to 12.
        const double ex = (bx - ax) / length * w / 2, ey = (by - ay) / length * w / 2;
        ax -= ex, ay -= ey, bx += ex, by += ey;
    }
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    m_impl->SetColor(colorref);
    cairo_set_line_width(cr, w);
    const std::vector<double> dashes = canvas_detail::DashPattern(dash, w);
    if (!dashes.empty())
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    cairo_new_path(cr);
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
    cairo_stroke(cr);
    if (!dashes.empty())
        cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_antialias(cr, antialias);
}

void Canvas::FillHatch(const IntRect& rect, Hatch hatch, std::uint32_t foreground, std::uint32_t background)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.FillHatch(rect, hatch, foreground, background); });
        return;
    }
    cairo_t* cr = m_impl->CairoFor(rect);
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    // The clip, the matrix and the edge mode all change below, so here the full state is saved.
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    cairo_clip(cr);
    // A background whose alpha byte is zero is not painted, so the hatch lies over what is already
    // there.
    if ((background >> 24) != 0) {
        SetCairoArgb(cr, background);
        cairo_paint(cr);
    }
    // The pattern's cells sit on the device's pixel grid.
    m_impl->ApplyDeviceMatrix();
    SetCairoArgb(cr, foreground);
    cairo_pattern_t* mask = HatchPattern(hatch);
    // Puts the foreground colour only where the pattern is opaque.
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
    m_impl->ApplyMatrix();
}

void Canvas::InvertDottedFrame(const IntRect& rect)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.InvertDottedFrame(rect); });
        return;
    }
    cairo_t* cr = m_impl->CairoFor(rect);
    if (m_impl->units != CanvasUnits::Pixels) {
        // Paper cannot invert: a black dotted frame stands for it.
        DottedFrame(rect, 0);
        return;
    }
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The difference from white turns each channel into its complement, 0x20 into 0xDF, so drawing
    // the same frame again restores the picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    canvas_detail::AddDottedFramePath(cr, canvas_detail::Normalised(rect));
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::InvertRect(const IntRect& rect)
{
    if (m_impl->log) {
        // Recorded before the units are looked at, so the canvas that replays the call decides by
        // its own units whether to invert.
        m_impl->log->push_back([=](Canvas& c) { c.InvertRect(rect); });
        return;
    }
    // Paper cannot invert; a caret has no place in print.
    if (m_impl->units != CanvasUnits::Pixels)
        return;
    cairo_t* cr = m_impl->CairoFor(rect);
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    // With the difference operator white inverts fully, so a second call with the same rectangle
    // undoes the first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::DottedFrame(const IntRect& rect, std::uint32_t colorref)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.DottedFrame(rect, colorref); });
        return;
    }
    cairo_t* cr = m_impl->CairoFor(rect);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    m_impl->SetColor(colorref);
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    if (m_impl->units == CanvasUnits::Pixels) {
        // The dots are filled as separate pixels, not stroked with a dash, so that they fall
        // exactly on the pixel grid.
        canvas_detail::AddDottedFramePath(cr, s);
        cairo_fill(cr);
    } else {
        // Off screen, a dashed pen serves: dots 10 units long, 10 apart and 10 thick.
        const double dots[] = {10.0, 10.0};
        cairo_set_dash(cr, dots, 2, 0);
        cairo_set_line_width(cr, 10);
        cairo_rectangle(cr, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Only fonts can be selected. For null or any other object nothing changes and null comes back.
CanvasObject* Canvas::SelectObject(CanvasObject* object)
{
    if (auto* font = dynamic_cast<Font*>(object))
        return SelectFont(font);
    return nullptr;
}

Font* Canvas::SelectFont(Font* font)
{
    // Null asks for the current font without changing it.
    if (!font)
        return m_impl->font;
    Font* previous = m_impl->font;
    // The canvas does not own the font: the caller must keep it alive while it is selected, or
    // while a saved state may bring it back.
    m_impl->font = font;
    if (m_impl->log) {
        // The replay needs a font of its own: the caller's may be gone by then.
        auto copy = std::make_shared<Font>(font->Description());
        // The recorded call owns the copy, and the replaying canvas keeps only a pointer to it, so
        // the log must live as long as that font stays selected there.
        m_impl->log->push_back([copy](Canvas& c) { c.SelectFont(copy.get()); });
    }
    return previous;
}

Font* Canvas::SelectedFont() const { return m_impl->font; }

std::uint32_t Canvas::SetTextColor(std::uint32_t colorref)
{
    // Unlike the drawing calls, the setters go on after recording. The state has to change here
    // too, so that the previous value returned and the getters are right while recording.
    if (m_impl->log)
        m_impl->log->push_back([=](Canvas& c) { c.SetTextColor(colorref); });
    return std::exchange(m_impl->textColor, colorref);
}

std::uint32_t Canvas::SetBkColor(std::uint32_t colorref)
{
    if (m_impl->log)
        m_impl->log->push_back([=](Canvas& c) { c.SetBkColor(colorref); });
    return std::exchange(m_impl->bkColor, colorref);
}

int Canvas::SetBkMode(int mode)
{
    if (m_impl->log)
        m_impl->log->push_back([=](Canvas& c) { c.SetBkMode(mode); });
    return std::exchange(m_impl->bkMode, mode);
}

IntPoint Canvas::SetWindowOrg(IntPoint origin)
{
    if (m_impl->log)
        m_impl->log->push_back([=](Canvas& c) { c.SetWindowOrg(origin); });
    // The old origin is returned so that the caller can put it back.
    const IntPoint previous = std::exchange(m_impl->windowOrg, origin);
    m_impl->OriginsMoved();
    return previous;
}

IntPoint Canvas::GetWindowOrg() const { return m_impl->windowOrg; }

IntPoint Canvas::SetViewportOrg(IntPoint origin)
{
    if (m_impl->log)
        m_impl->log->push_back([=](Canvas& c) { c.SetViewportOrg(origin); });
    const IntPoint previous = std::exchange(m_impl->viewportOrg, origin);
    // Built afresh from the new origin, so successive calls replace each other instead of adding
    // up.
    cairo_matrix_init_translate(&m_impl->device, origin.x, origin.y);
    m_impl->OriginsMoved();
    return previous;
}

IntPoint Canvas::GetViewportOrg() const { return m_impl->viewportOrg; }

void Canvas::IntersectClipRect(const IntRect& rect)
{
    if (m_impl->log) {
        m_impl->log->push_back([=](Canvas& c) { c.IntersectClipRect(rect); });
        return;
    }
    const canvas_detail::Span s = canvas_detail::Normalised(rect);
    if (Impl& impl = *m_impl; impl.raster) {
        // The clip can only shrink: from 0 to 100, a rectangle from 80 to 150 leaves 80 to 100.
        // Cairo learns of it later, when something is drawn through it.
        impl.clip = impl.DeviceInClip((long long)s.x0, (long long)s.y0, (long long)s.x1, (long long)s.y1);
        return;
    }
    canvas_detail::ClipToWholePixels(m_impl->cr, s.x0, s.y0, s.x1, s.y1);
}

// With a raster Cairo's own state is not saved: a later cairo_restore would change its clip
// without cairoClip knowing.
void Canvas::SaveState()
{
    Impl& impl = *m_impl;
    if (impl.log)
        impl.log->push_back([](Canvas& c) { c.SaveState(); });
    else if (!impl.raster)
        cairo_save(impl.cr);
    impl.saved.push_back(
        {impl.windowOrg, impl.viewportOrg, impl.font, impl.textColor, impl.bkColor, impl.bkMode, impl.clip});
}

void Canvas::RestoreState()
{
    // The branches must mirror those of SaveState, so that each cairo_restore meets its
    // cairo_save.
    Impl& impl = *m_impl;
    // A restore without a save is ignored; passed on to Cairo, it would put the context into a
    // lasting error state.
    if (impl.saved.empty())
        return;
    if (impl.log)
        impl.log->push_back([](Canvas& c) { c.RestoreState(); });
    else if (!impl.raster)
        cairo_restore(impl.cr);
    const Impl::Saved state = impl.saved.back();
    impl.saved.pop_back();
    impl.windowOrg = state.windowOrg;
    impl.viewportOrg = state.viewportOrg;
    // The device matrix is not among the saved values, since the viewport origin is enough to
    // rebuild it.
    cairo_matrix_init_translate(&impl.device, state.viewportOrg.x, state.viewportOrg.y);
    impl.font = state.font;
    impl.textColor = state.textColor;
    impl.bkColor = state.bkColor;
    impl.bkMode = state.bkMode;
    impl.clip = state.clip;
    // Must come after both origins are back, because without a raster the matrix is computed here
    // at once.
    impl.OriginsMoved();
}

} // namespace Platform

namespace Platform {

void Canvas::DrawPicture(const std::shared_ptr<const Picture>& picture, const PictureBox& box,
                         const std::optional<PictureBox>& source)
{
    if (m_impl->log) {
        // The captured shared pointer keeps the picture alive until the log is gone.
        m_impl->log->push_back([=](Canvas& c) { c.DrawPicture(picture, box, source); });
        return;
    }
    if (!picture)
        return;
    const std::optional<PictureArea> area =
        source ? std::optional<PictureArea>(PictureArea{source->x, source->y, source->width, source->height})
               : std::nullopt;
    // A true result means the picture has already been drawn into the raster; otherwise Cairo
    // paints it below.
    if (BlendPictureOnRaster(*m_impl, *picture, box.x, box.y, box.width, box.height, area))
        return;
    // The box may have fractional edges; rounding it outwards makes the clip check cover the
    // pixels it only partly touches.
    cairo_t* cr = m_impl->CairoFor(canvas_detail::Enclosing(box));
    cairo_save(cr);
    // Moves the box's corner to the origin first, so that the flip for paper turns about that
    // corner and not about the page's origin.
    cairo_translate(cr, box.x, box.y);
    if (m_impl->units == CanvasUnits::HiEnglish)
        cairo_scale(cr, 1, -1); // the box grows downwards on paper too
    PaintPicture(cr, *picture, 0, 0, box.width, box.height, area);
    cairo_restore(cr);
}

} // namespace Platform
