#pragma once
// Pictures decoded from encoded bytes (PNG, JPEG, GIF, BMP, ICO, TIFF) into
// images ready to draw, and the program's own icons by resource number.
// Other formats (metafiles among them) are not decoded.

#include <cstdint>
#include <memory>
#include <span>

namespace Platform {

class ImageSurface;

class Picture {
public:
    struct Impl;

    // Null when the bytes are not one of the formats above, are damaged, or
    // describe more than kMaxPixels pixels.
    static std::shared_ptr<const Picture> Decode(std::span<const std::uint8_t> bytes);
    // A copy of the image, to be drawn scaled many times.
    static std::shared_ptr<const Picture> FromImage(const ImageSurface& image);

    // A tiny file must not make the decoder ask for gigabytes.
    static constexpr std::int64_t kMaxPixels = 100'000'000;

    explicit Picture(std::unique_ptr<Impl> impl);
    ~Picture();

    int Width() const;
    int Height() const;
    Impl& Internals() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The program's icon of a resource number (15000 to 15176) at 16 or 32
// pixels; null when the program has no such image.
std::shared_ptr<const Picture> LoadIconResource(int resource, int size);

} // namespace Platform
