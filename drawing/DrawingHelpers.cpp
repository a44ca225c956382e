#include "drawing/DrawingHelpers.h"

#include "platform/Canvas.h"

namespace DrawingLib {

void DrawLineTo(Platform::Canvas& canvas, CPoint start, CPoint end, int width, std::uint32_t colour, int penStyle)
{
    const int dash = penStyle & 0xF;
    canvas.DrawLine({start.x, start.y}, {end.x, end.y}, width, colour & 0xFFFFFF, Platform::LineCap::Flat,
                    dash <= 5 ? Platform::DashStyle(dash) : Platform::DashStyle::Solid);
}

bool IsEmptyRect(const CRect& rect) { return rect.right == rect.left || rect.bottom == rect.top; }

} // namespace DrawingLib
