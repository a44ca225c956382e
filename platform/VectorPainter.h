#pragma once
// Anti-aliased drawing in inches on a canvas: the device's top-left corner
// is 0, 0 and y grows downwards, so shapes and pictures keep their physical
// size on screens and paper alike. A painter lives for one paint.

#include "platform/Canvas.h"

#include <cstdint>

namespace Platform {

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

private:
    Canvas& m_canvas;
};

} // namespace Platform
