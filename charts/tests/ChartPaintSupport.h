#pragma once
// A device context that records the shapes, lines and texts asked of it and
// draws them on an image too.

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace chart_test {

class CChartRecordingContext : public DrawingLib::CDeviceContext {
public:
    struct Shape {
        CstSharedPtr<DrawingLib::GraphicShape::CShape> shape;
        CRect rect;
    };
    struct Line {
        CPoint from;
        CPoint to;
        int width;
        std::uint32_t colour;
    };
    using CDeviceContext::CDeviceContext;
    void DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>& shape, const CRect& rect) override
    {
        shapes.push_back({shape, rect});
        CDeviceContext::DrawShape(shape, rect);
    }
    void DrawLine(CPoint from, CPoint to, int width, std::uint32_t colour, int style) override
    {
        lines.push_back({from, to, width, colour});
        CDeviceContext::DrawLine(from, to, width, colour, style);
    }
    // A line of text and its extent in the font it is written in.
    struct Text {
        CPoint at;
        std::u16string text;
        CSize extent;
    };
    using CDeviceContext::TextOut;
    bool TextOut(int x, int y, const std::u16string& text) override
    {
        texts.push_back({{x, y}, text, GetTextExtent(text)});
        return CDeviceContext::TextOut(x, y, text);
    }
    std::vector<Shape> shapes;
    std::vector<Line> lines;
    std::vector<Text> texts;
};

// An image with a recording context over it.
struct CChartTarget {
    Platform::ImageSurface image;
    std::unique_ptr<Platform::Canvas> canvas;
    CChartRecordingContext dc;
    explicit CChartTarget(int width = 200, int height = 200, double zoom = 1.0)
        : image(width, height), canvas(Platform::Canvas::ForImage(image)), dc(canvas.get(), zoom)
    {
        image.Fill(0xFFFFFFFF);
    }
};

// The colour of a solid fill, or ~0 for any other fill or none.
inline std::uint32_t SolidColour(const CstSharedPtr<DrawingLib::Fill::CFill>& fill)
{
    const auto* solid = fill ? dynamic_cast<const DrawingLib::Fill::CSolid*>(fill.Get()) : nullptr;
    return solid ? solid->Colour() : ~0u;
}

} // namespace chart_test
