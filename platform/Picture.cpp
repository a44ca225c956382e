#include "platform/Picture.h"

#include "platform/CanvasImpl.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace Platform {

struct Picture::Impl {
    cairo_surface_t* surface = nullptr; // premultiplied ARGB32
    ~Impl()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

namespace picture_detail {

// The loader for the format the bytes start with; only the formats
// pictures come in are handed to a decoder.
const char* FormatOf(std::span<const std::uint8_t> b)
{
    auto starts = [&b](std::initializer_list<std::uint8_t> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return "png";
    if (starts({0xFF, 0xD8, 0xFF}))
        return "jpeg";
    if (starts({'G', 'I', 'F', '8'}))
        return "gif";
    if (starts({'B', 'M'}))
        return "bmp";
    if (starts({0x00, 0x00, 0x01, 0x00}))
        return "ico";
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}))
        return "tiff";
    return nullptr;
}

struct SizeCheck {
    bool tooLarge = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data)
{
    if (std::int64_t(width) * std::int64_t(height) > Picture::kMaxPixels || width <= 0 || height <= 0) {
        static_cast<SizeCheck*>(data)->tooLarge = true;
        // A zero size makes every loader stop before it allocates the image.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
    const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guchar* src = in + std::size_t(y) * inStride;
        auto* dst = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * outStride);
        for (int x = 0; x < width; ++x, src += channels) {
            const std::uint32_t a = alpha ? src[3] : 255;
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            dst[x] = (a << 24) | (pre(src[0]) << 16) | (pre(src[1]) << 8) | pre(src[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace picture_detail

Picture::Picture(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Picture::~Picture() = default;

int Picture::Width() const { return cairo_image_surface_get_width(m_impl->surface); }
int Picture::Height() const { return cairo_image_surface_get_height(m_impl->surface); }

// Damaged pictures are expected input: the loaders' complaints about them
// are not the program's faults and must never turn fatal.
void QuietPictureLoaderWarnings()
{
    static const bool installed = [] {
        g_log_set_handler("GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)installed;
}

std::shared_ptr<const Picture> Picture::Decode(std::span<const std::uint8_t> bytes)
{
    QuietPictureLoaderWarnings();
    const char* format = picture_detail::FormatOf(bytes);
    if (!format)
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
    if (!loader)
        return nullptr;
    picture_detail::SizeCheck check;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(picture_detail::OnSizePrepared), &check);
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closing is needed even after a failed write, and its error is ours to drop.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    cairo_surface_t* surface = nullptr;
    if (ok && !check.tooLarge) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            surface = picture_detail::SurfaceFromPixbuf(pixbuf);
    }
    g_object_unref(loader);
    if (!surface)
        return nullptr;
    auto impl = std::make_unique<Picture::Impl>();
    impl->surface = surface;
    return std::make_shared<const Picture>(std::move(impl));
}

} // namespace Platform

namespace Platform {

void PaintPicture(cairo_t* cr, const Picture& picture, double x, double y, double width, double height,
                  const std::optional<PictureArea>& source)
{
    const PictureArea area = source.value_or(PictureArea{0, 0, double(picture.Width()), double(picture.Height())});
    if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / area.width, height / area.height);
    cairo_set_source_surface(cr, picture.Internals().surface, -area.x, -area.y);
    // Edge pixels repeat outward rather than fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, area.width, area.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace Platform
