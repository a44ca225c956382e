#pragma once
// Drawing targets for canvases: images in memory (offscreen layers,
// headless rendering, golden tests), recordings (drawn once, replayed onto
// other canvases) and PDF documents (printed pages in thousandths of an
// inch).

#include "platform/Canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// A 32-bit image, white when made.
class ImageSurface {
public:
    struct Impl;

    ImageSurface(int width, int height);
    ~ImageSurface();
    ImageSurface(ImageSurface&&) noexcept;
    ImageSurface& operator=(ImageSurface&&) noexcept;

    int Width() const;
    int Height() const;
    // 0xAARRGGBB, not premultiplied; 0 outside the image.
    std::uint32_t Pixel(int x, int y) const;
    void Fill(std::uint32_t argb);

    bool WritePng(const std::string& path) const;
    // The image encoded as PNG.
    std::vector<std::uint8_t> PngBytes() const;
    // Nullopt when the file is missing or not a PNG.
    static std::optional<ImageSurface> ReadPng(const std::string& path);

    Impl& Internals() const { return *m_impl; }

private:
    ImageSurface() = default;
    std::unique_ptr<Impl> m_impl;
};

// Drawing kept as operations, in pixels; replaying draws them again.
class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    Canvas& GetCanvas();
    // Draws everything recorded so far onto the canvas at its device origin.
    void ReplayOnto(Canvas& target);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A PDF file of pages, each a canvas in device units (thousandths of an
// inch, y up, the page's top-left corner at 0, 0).
class PdfDocument {
public:
    // Throws Platform::Error when the file cannot be made.
    PdfDocument(const std::string& path, double widthInches, double heightInches);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    Canvas& Page();
    // The size of the current page; call before drawing on it (a document
    // may mix portrait and landscape pages).
    void SetPageSize(double widthInches, double heightInches);
    // Ends the current page and starts a blank one.
    void NextPage();
    // Writes the file; the document takes no drawing afterwards.
    void Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
