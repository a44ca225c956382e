#include "platform/Picture.h"

#include "platform/CanvasImpl.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

std::shared_ptr<const Picture> Picture::FromImage(const ImageSurface& image)
{
    auto impl = std::make_unique<Impl>();
    impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.Width(), image.Height());
    cairo_t* cr = cairo_create(impl->surface);
    cairo_set_source_surface(cr, image.Internals().surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(impl->surface);
    return std::make_shared<const Picture>(std::move(impl));
}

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

std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

std::uint32_t Be(std::span<const std::uint8_t> b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

// The width and height a picture's header claims; false when the header
// cannot be read or contradicts the file.
bool ClaimedSize(const char* format, std::span<const std::uint8_t> b, std::int64_t& width, std::int64_t& height)
{
    const std::size_t size = b.size();
    if (std::strcmp(format, "png") == 0) {
        if (size < 24)
            return false;
        width = Be(b, 16, 4);
        height = Be(b, 20, 4);
        return true;
    }
    if (std::strcmp(format, "gif") == 0) {
        if (size < 10)
            return false;
        width = Le(b, 6, 2);
        height = Le(b, 8, 2);
        return true;
    }
    if (std::strcmp(format, "jpeg") == 0) {
        // The first start-of-frame marker before the scan.
        for (std::size_t at = 2; at + 9 <= size;) {
            if (b[at] != 0xFF)
                return false;
            const std::uint8_t marker = b[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0xDA || marker == 0xD9)
                return false;
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = Be(b, at + 5, 2);
                width = Be(b, at + 7, 2);
                return true;
            }
            at += 2 + Be(b, at + 2, 2);
        }
        return false;
    }
    if (std::strcmp(format, "bmp") == 0) {
        if (size < 26)
            return false;
        const std::uint32_t offset = Le(b, 10, 4);
        const std::uint32_t header = Le(b, 14, 4);
        // Only the header sizes the format defines, and the header inside the
        // file: decoders allocate the claimed header before reading it.
        constexpr std::uint32_t kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
        if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), header) == std::end(kHeaderSizes) ||
            14 + std::size_t(header) > size)
            return false;
        std::uint32_t bits = 0, compression = 0;
        if (header == 12) {
            width = Le(b, 18, 2);
            height = Le(b, 20, 2);
            bits = Le(b, 24, 2);
        } else {
            if (header < 40 || size < 34)
                return false;
            width = static_cast<std::int32_t>(Le(b, 18, 4));
            height = static_cast<std::int32_t>(Le(b, 22, 4));
            bits = Le(b, 28, 2);
            compression = Le(b, 30, 4);
            // The colour table a decoder reads, and allocates, must be in the file.
            const std::uint32_t colours = size >= 50 ? Le(b, 46, 4) : 0;
            if (14 + std::uint64_t(header) + std::uint64_t(colours) * 4 > size)
                return false;
        }
        height = height < 0 ? -height : height;
        // Sides past the pixel limit are refused by the caller; the row
        // arithmetic below would overflow on them.
        if (width > Picture::kMaxPixels || height > Picture::kMaxPixels)
            return true;
        // Uncompressed rows must all be in the file.
        if (compression == 0 || compression == 3) {
            const std::int64_t stride = (width * std::int64_t(bits) + 31) / 32 * 4;
            // Divided rather than multiplied: wide rows of many bits times a
            // tall picture do not fit in 64 bits.
            if (width > 0 && height > 0 && (offset > size || stride > std::int64_t(size - offset) / height))
                return false;
        }
        return true;
    }
    if (std::strcmp(format, "ico") == 0) {
        // Each image of the directory lies inside the file.
        const std::uint32_t count = size >= 6 ? Le(b, 4, 2) : 0;
        if (count == 0 || 6 + std::size_t(count) * 16 > size)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = 6 + std::size_t(i) * 16;
            if (std::uint64_t(Le(b, entry + 12, 4)) + Le(b, entry + 8, 4) > size)
                return false;
        }
        width = height = 256;
        return true;
    }
    if (std::strcmp(format, "tiff") == 0) {
        const bool little = b[0] == 'I';
        auto read = [&](std::size_t at, int bytes) { return little ? Le(b, at, bytes) : Be(b, at, bytes); };
        const std::uint32_t ifd = size >= 8 ? read(4, 4) : 0;
        if (ifd < 8 || std::uint64_t(ifd) + 2 > size)
            return false;
        const std::uint32_t entries = read(ifd, 2);
        width = height = -1;
        for (std::uint32_t i = 0; i < entries && std::uint64_t(ifd) + 2 + (i + 1) * 12 <= size; ++i) {
            const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
            const std::uint32_t tag = read(entry, 2), type = read(entry + 2, 2);
            const std::int64_t value = type == 3 ? read(entry + 8, 2) : type == 4 ? read(entry + 8, 4) : -1;
            if (tag == 256)
                width = value;
            else if (tag == 257)
                height = value;
        }
        return width >= 0 && height >= 0;
    }
    return false;
}

// Refuses a header claiming more pixels than allowed, or more than any of
// these formats packs into the file's bytes, before a decoder allocates the
// image for it.
bool PlausibleHeader(const char* format, std::span<const std::uint8_t> bytes)
{
    std::int64_t width = 0, height = 0;
    if (!ClaimedSize(format, bytes, width, height) || width <= 0 || height <= 0)
        return false;
    // Each side alone past the limit: the product of two 32-bit sides would
    // not fit a 64-bit number.
    if (width > Picture::kMaxPixels || height > Picture::kMaxPixels)
        return false;
    const std::int64_t pixels = width * height;
    constexpr std::int64_t kPixelsPerByte = 8192, kSmallPicture = 65536;
    return pixels <= Picture::kMaxPixels && pixels <= std::int64_t(bytes.size()) * kPixelsPerByte + kSmallPicture;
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
    if (!format || !picture_detail::PlausibleHeader(format, bytes))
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
namespace picture_detail {

bool WholeNumber(double v) { return v == std::floor(v) && std::abs(v) < 1e9; }

// True when an area inside the picture is drawn unscaled at whole device
// pixels: the matrix only moves by whole pixels and every edge is whole.
bool LandsOnWholePixels(cairo_t* cr, const Picture& picture, double x, double y, double width, double height,
                        const PictureArea& area)
{
    if (width != area.width || height != area.height || area.x < 0 || area.y < 0 ||
        area.x + area.width > picture.Width() || area.y + area.height > picture.Height())
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && WholeNumber(m.x0) && WholeNumber(m.y0) &&
           WholeNumber(x) && WholeNumber(y) && WholeNumber(width) && WholeNumber(height) && WholeNumber(area.x) &&
           WholeNumber(area.y);
}

} // namespace picture_detail

bool BlendPictureOnRaster(Canvas::Impl& canvas, const Picture& picture, double x, double y, double width,
                          double height, const std::optional<PictureArea>& source)
{
    using picture_detail::WholeNumber;
    const PictureArea area = source.value_or(PictureArea{0, 0, double(picture.Width()), double(picture.Height())});
    if (!canvas.raster || width != area.width || height != area.height || area.x < 0 || area.y < 0 ||
        area.x + area.width > picture.Width() || area.y + area.height > picture.Height() || !WholeNumber(x) ||
        !WholeNumber(y) || !WholeNumber(width) || !WholeNumber(height) || !WholeNumber(area.x) ||
        !WholeNumber(area.y))
        return false;
    const Canvas::Impl::Raster& raster = *canvas.raster;
    const IntPoint offset = canvas.RasterOffset();
    // The device pixels covered, within the clip, and where they start in
    // the picture.
    const long long left = (long long)x + offset.x, top = (long long)y + offset.y;
    const IntRect device =
        canvas.DeviceInClip((long long)x, (long long)y, (long long)(x + width), (long long)(y + height));
    const long long x0 = device.left, y0 = device.top, x1 = device.right, y1 = device.bottom;
    if (x0 >= x1 || y0 >= y1)
        return true;
    cairo_surface_t* pixels = picture.Internals().surface;
    cairo_surface_flush(pixels);
    const unsigned char* from = cairo_image_surface_get_data(pixels);
    const int fromStride = cairo_image_surface_get_stride(pixels);
    if (!from || cairo_image_surface_get_format(pixels) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_surface_flush(raster.surface);
    // Premultiplied "over", rounded as Cairo's compositor rounds: each
    // channel of the image scaled by the picture's missing alpha, plus the
    // picture's channel.
    const auto scaled = [](std::uint32_t channel, std::uint32_t alpha) {
        const std::uint32_t t = channel * alpha + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    for (long long row = y0; row < y1; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + (row - top + (long long)area.y) * fromStride) +
                         (x0 - left + (long long)area.x);
        auto* out = reinterpret_cast<std::uint32_t*>(raster.data + row * raster.stride) + x0;
        for (long long column = x0; column < x1; ++column, ++in, ++out) {
            const std::uint32_t s = *in, alpha = s >> 24;
            if (alpha == 0xFF) {
                *out = s;
            } else if (s != 0) {
                const std::uint32_t d = *out, missing = 0xFF - alpha;
                std::uint32_t blended = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t channel =
                        std::min<std::uint32_t>(scaled((d >> shift) & 0xFF, missing) + ((s >> shift) & 0xFF), 0xFF);
                    blended |= channel << shift;
                }
                *out = blended;
            }
        }
    }
    cairo_surface_mark_dirty_rectangle(raster.surface, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return true;
}

void PaintPicture(cairo_t* cr, const Picture& picture, double x, double y, double width, double height,
                  const std::optional<PictureArea>& source)
{
    const PictureArea area = source.value_or(PictureArea{0, 0, double(picture.Width()), double(picture.Height())});
    if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0)
        return;
    if (picture_detail::LandsOnWholePixels(cr, picture, x, y, width, height, area)) {
        // Icons on screen: the picture's pixels one for one onto whole
        // device pixels, the same pixels the clipped, scaled fill below
        // gives, without setting the state aside.
        cairo_set_source_surface(cr, picture.Internals().surface, x - area.x, y - area.y);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / area.width, height / area.height);
    // A cropped picture is drawn from the part kept alone, so that scaling
    // blends no pixel of the part cut off into its edges.
    cairo_surface_t* surface = picture.Internals().surface;
    cairo_surface_t* part = nullptr;
    double left = 0, top = 0;
    if (source) {
        left = std::clamp(std::floor(area.x), 0.0, double(picture.Width()));
        top = std::clamp(std::floor(area.y), 0.0, double(picture.Height()));
        const double right = std::clamp(std::ceil(area.x + area.width), left, double(picture.Width()));
        const double bottom = std::clamp(std::ceil(area.y + area.height), top, double(picture.Height()));
        if (right > left && bottom > top)
            part = cairo_surface_create_for_rectangle(surface, left, top, right - left, bottom - top);
        else
            left = top = 0;
    }
    cairo_set_source_surface(cr, part ? part : surface, left - area.x, top - area.y);
    // Edge pixels repeat outward rather than fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, area.width, area.height);
    cairo_fill(cr);
    cairo_restore(cr);
    if (part)
        cairo_surface_destroy(part);
}

} // namespace Platform
