#pragma once
// Small drawing helpers shared by the device context, the control painter,
// the text layers and the chart painters.

#include "foundation/Geometry.h"

#include <cstdint>

namespace Platform {
class Canvas;
}

namespace DrawingLib {

// A line in the canvas's units from start to end with flat ends, the end
// pixel left out.
void DrawLineTo(Platform::Canvas& canvas, CPoint start, CPoint end, int width, std::uint32_t colour,
                int penStyle);

// True when the rectangle has no width or no height.
bool IsEmptyRect(const CRect& rect);

} // namespace DrawingLib
