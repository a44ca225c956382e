#pragma once
// Anti-aliased drawing in inches on a canvas: the device's top-left corner
// is 0, 0 and y grows downwards, so shapes and pictures keep their physical
// size on screens and paper alike. A painter lives for one paint.

#include "platform/Canvas.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Platform {

class Picture;

struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class VectorPainter {
public:
    explicit VectorPainter(Canvas& canvas);
    ~VectorPainter();
    VectorPainter(const VectorPainter&) = delete;
    VectorPainter& operator=(const VectorPainter&) = delete;

    // Colours are 0xAARRGGBB.
    void FillRectangle(const RectF& rect, std::uint32_t argb);
    void StrokeRectangle(const RectF& rect, double width, std::uint32_t argb);
    void FillHatch(const RectF& rect, Hatch hatch, std::uint32_t foreground, std::uint32_t background);

    // The picture into dest, from the source rectangle in the picture's
    // pixels or all of it.
    void DrawPicture(const std::shared_ptr<const Picture>& picture, const RectF& dest,
                     const std::optional<RectF>& source = std::nullopt);

private:
    Canvas& m_canvas;
};

} // namespace Platform
