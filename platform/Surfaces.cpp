/*
 * Gives cairo surfaces a Canvas to draw on: images and recordings share one pixel-canvas builder,
 * while PDF pages get a canvas scaled to thousandths of an inch. A recording's canvas sits on a
 * one-pixel surface and collects operations in a log, which a replay runs against another canvas.
 * Where an Impl holds both canvas and surface, the canvas is released first. A PDF file is
 * completed by finishing its surface, which the destructor does if the caller has not.
 */
#include "platform/Surfaces.h"

#include "platform/CanvasImpl.h"
#include "platform/DisplayInfo.h"
#include "platform/Error.h"

#include <cairo-pdf.h>

namespace Platform {
namespace surfaces_detail {

// Drawing units are pixels, so the base matrix is the identity. The canvas keeps the raw pixel
// pointer, so the surface must live as long as the canvas does.
std::unique_ptr<Canvas> PixelCanvas(cairo_surface_t* surface)
{
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    auto impl = std::make_unique<Canvas::Impl>(cairo_create(surface), CanvasUnits::Pixels, identity);
    impl->unitsPerInch = Display().Dpi().y > 0 ? Display().Dpi().y : 96;
    impl->devicePerInch = impl->unitsPerInch;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Direct pixel access is set up only for a non-empty 32-bit surface with memory behind it;
    // both clips then start as the whole image.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 && data && width > 0 && height > 0) {
        impl->raster = Canvas::Impl::Raster{surface, data, cairo_image_surface_get_stride(surface), width, height};
        impl->clip = {0, 0, width, height};
        impl->cairoClip = impl->clip;
    }
    return std::make_unique<Canvas>(std::move(impl));
}

} // namespace surfaces_detail

ImageSurface::Impl::~Impl()
{
    if (surface)
        cairo_surface_destroy(surface);
}

ImageSurface::ImageSurface(int width, int height) : m_impl(std::make_unique<Impl>())
{
    // Negative sizes become 0, since cairo answers them with a surface in an error state.
    m_impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 0), std::max(height, 0));
    Fill(0xFFFFFFFF);
}

ImageSurface::~ImageSurface() = default;
ImageSurface::ImageSurface(ImageSurface&&) noexcept = default;
ImageSurface& ImageSurface::operator=(ImageSurface&&) noexcept = default;

int ImageSurface::Width() const { return cairo_image_surface_get_width(m_impl->surface); }
int ImageSurface::Height() const { return cairo_image_surface_get_height(m_impl->surface); }

std::uint32_t ImageSurface::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    cairo_surface_flush(m_impl->surface);
    const unsigned char* data = cairo_image_surface_get_data(m_impl->surface);
    const int stride = cairo_image_surface_get_stride(m_impl->surface);
    const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    const std::uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    // Cairo stores colours multiplied by alpha; this divides it out, rounding to nearest: a stored
    // 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. The cap keeps a channel larger than its
    // alpha from spilling into the next byte.
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void ImageSurface::Fill(std::uint32_t argb)
{
    cairo_t* cr = cairo_create(m_impl->surface);
    // SOURCE replaces the pixels, alpha included; the default operator would blend a translucent
    // colour over what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetCairoArgb(cr, argb);
    cairo_paint(cr);
    cairo_destroy(cr);
}

bool ImageSurface::WritePng(const std::string& path) const
{
    cairo_surface_flush(m_impl->surface);
    return cairo_surface_write_to_png(m_impl->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<std::uint8_t> ImageSurface::PngBytes() const
{
    std::vector<std::uint8_t> bytes;
    cairo_surface_flush(m_impl->surface);
    // The encoder hands over its data in pieces. The lambda captures nothing, so that it can serve
    // as a C callback, and reaches the vector through closure.
    cairo_surface_write_to_png_stream(
        m_impl->surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

std::optional<ImageSurface> ImageSurface::ReadPng(const std::string& path)
{
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(read) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(read);
        return std::nullopt;
    }
    // A PNG may decode to another pixel format, so it is painted onto a fresh ARGB32 image, the
    // layout Pixel reads. SOURCE overwrites the white fill and keeps transparency.
    ImageSurface image(cairo_image_surface_get_width(read), cairo_image_surface_get_height(read));
    cairo_t* cr = cairo_create(image.m_impl->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, read, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(read);
    return image;
}

std::unique_ptr<Canvas> Canvas::ForImage(ImageSurface& image)
{
    return surfaces_detail::PixelCanvas(image.Internals().surface);
}

struct Recording::Impl {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1); // measures text
    std::unique_ptr<Canvas> canvas;
    CanvasLog log;
    ~Impl()
    {
        // The canvas goes first: it draws on probe and points to log, which as a later member
        // would otherwise be destroyed before it.
        canvas.reset();
        cairo_surface_destroy(probe);
    }
};

Recording::Recording() : m_impl(std::make_unique<Impl>())
{
    m_impl->canvas = surfaces_detail::PixelCanvas(m_impl->probe);
    m_impl->canvas->Internals().log = &m_impl->log;
}

Recording::~Recording() = default;

Canvas& Recording::GetCanvas() { return *m_impl->canvas; }

void Recording::ReplayOnto(Canvas& target)
{
    // The target's own state comes back afterwards.
    Font* font = target.SelectedFont();
    // Each setter returns the old value, so one step puts the target at known settings and saves
    // its own.
    const std::uint32_t text = target.SetTextColor(0), back = target.SetBkColor(0xFFFFFF);
    const int mode = target.SetBkMode(kOpaqueBackground);
    const IntPoint origin = target.SetWindowOrg({});
    for (const auto& operation : m_impl->log)
        operation(target);
    target.SelectFont(font);
    target.SetTextColor(text);
    target.SetBkColor(back);
    target.SetBkMode(mode);
    target.SetWindowOrg(origin);
}

struct PdfDocument::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Canvas> canvas;
    bool finished = false;
    ~Impl()
    {
        canvas.reset();
        if (surface)
            cairo_surface_destroy(surface);
    }
};

PdfDocument::PdfDocument(const std::string& path, double widthInches, double heightInches)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->surface = cairo_pdf_surface_create(path.c_str(), widthInches * 72.0, heightInches * 72.0);
    // A throw here still frees the surface: m_impl is already built, so its destructor runs
    // although PdfDocument's does not.
    if (cairo_surface_status(m_impl->surface) != CAIRO_STATUS_SUCCESS)
        throw Error("Cannot create the PDF file " + path);
    // Thousandths of an inch to points, y up from the page's top edge.
    cairo_matrix_t base;
    // At this scale (1000, -1000) lands on (72, 72), one inch right and one inch down.
    cairo_matrix_init_scale(&base, 72.0 / 1000.0, -72.0 / 1000.0);
    auto impl = std::make_unique<Canvas::Impl>(cairo_create(m_impl->surface), CanvasUnits::HiEnglish, base);
    impl->unitsPerInch = 1000;
    impl->devicePerInch = 72;
    m_impl->canvas = std::make_unique<Canvas>(std::move(impl));
}

PdfDocument::~PdfDocument()
{
    if (!m_impl->finished)
        Finish();
}

Canvas& PdfDocument::Page() { return *m_impl->canvas; }

void PdfDocument::SetPageSize(double widthInches, double heightInches)
{
    cairo_pdf_surface_set_size(m_impl->surface, widthInches * 72.0, heightInches * 72.0);
}

void PdfDocument::NextPage() { cairo_show_page(m_impl->canvas->Internals().cr); }

void PdfDocument::Finish()
{
    if (m_impl->finished)
        return;
    m_impl->finished = true;
    // The canvas is released before the surface is finished, so Page and NextPage must not be
    // called from here on.
    m_impl->canvas.reset();
    cairo_surface_finish(m_impl->surface);
}

} // namespace Platform
