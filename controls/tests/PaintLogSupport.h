/*
 * Lets painting tests look at the drawing calls a control makes as well as at the pixels. Each
 * override appends an entry to one list, in call order, and then passes the call on to the real
 * device context, so the image is drawn as usual. PainterTarget bundles the image, the canvas and
 * the logging context; a test paints into its context and searches the list by the kind of call.
 */
#pragma once
// Shared by the painting tests of controls: a device context that records
// what is asked of it and draws it too.

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace paint_log {

// Records what the painter asks of the device context, and draws it.
class CPainterLogContext : public DrawingLib::CDeviceContext {
public:
    // One record serves all kinds of call, so fields change meaning: for icons colour holds the
    // icon id, and width holds the text length for text and the flags for an icon drawn into a
    // rectangle.
    struct Call {
        std::string what;
        CRect rect;
        std::uint32_t colour = 0;
        int width = 0;
        CPoint point;
        // Borrowed; the shapes list below keeps the shape alive for as long as the context exists.
        const DrawingLib::GraphicShape::CShape* shape = nullptr;
    };
    using CDeviceContext::CDeviceContext;
    void FillRect(const CRect& r, std::uint32_t colour) override
    {
        calls.push_back({"fill", r, colour, 0, {}, nullptr});
        CDeviceContext::FillRect(r, colour);
    }
    void FrameRect(const CRect& r, int width, std::uint32_t colour) override
    {
        calls.push_back({"frame", r, colour, width, {}, nullptr});
        CDeviceContext::FrameRect(r, width, colour);
    }
    void DrawLine(CPoint a, CPoint b, int width, std::uint32_t colour, int style) override
    {
        // The end points are stored in the order given, not sorted, so left may exceed right. The
        // line style is not recorded.
        calls.push_back({"line", {a.x, a.y, b.x, b.y}, colour, width, {}, nullptr});
        CDeviceContext::DrawLine(a, b, width, colour, style);
    }
    void DrawFocusRect(const CRect& r, std::uint32_t colour) override
    {
        calls.push_back({"focus", r, colour, 0, {}, nullptr});
        CDeviceContext::DrawFocusRect(r, colour);
    }
    bool TextOut(int x, int y, const char16_t* chars, int length) override
    {
        // Both corners are the text origin; the extent and the characters are not recorded.
        calls.push_back({"text", {x, y, x, y}, 0, length, {}, nullptr});
        return CDeviceContext::TextOut(x, y, chars, length);
    }
    using CDeviceContext::TextOut;
    void DrawIcon(CPoint point, std::uint32_t id) override
    {
        calls.push_back({"icon", {}, id, 0, point, nullptr});
        CDeviceContext::DrawIcon(point, id);
    }
    void DrawIcon(const CRect& r, std::uint32_t id, std::uint32_t flags) override
    {
        calls.push_back({"icon-in", r, id, int(flags), {}, nullptr});
        CDeviceContext::DrawIcon(r, id, flags);
    }
    void DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>& shape, const CRect& r) override
    {
        shapes.push_back(shape);
        calls.push_back({"shape", r, 0, 0, {}, shape.Get()});
        CDeviceContext::DrawShape(shape, r);
    }
    // Grows with each paint and is not cleared here, so a test that counts calls should start with
    // a fresh target.
    std::vector<Call> calls;
    std::vector<CstSharedPtr<DrawingLib::GraphicShape::CShape>> shapes;
};

// Also records the text colours asked for.
class CColourLogContext : public CPainterLogContext {
public:
    using CPainterLogContext::CPainterLogContext;
    std::uint32_t SetTextColor(std::uint32_t colour) override
    {
        textColours.push_back(colour);
        return CPainterLogContext::SetTextColor(colour);
    }
    // Kept apart from calls, so the order between a colour change and a drawing call cannot be
    // read back.
    std::vector<std::uint32_t> textColours;
};

struct PainterTarget {
    // The order of these members matters: the canvas is made for the image and the context draws
    // on the canvas, so they must be built in this order and destroyed in reverse.
    Platform::ImageSurface image;
    std::unique_ptr<Platform::Canvas> canvas;
    CPainterLogContext dc;
    PainterTarget(int w = 40, int h = 40) : image(w, h), canvas(Platform::Canvas::ForImage(image)), dc(canvas.get(), 1.0)
    {
        image.Fill(0xFFFFFFFF);
    }
};

} // namespace paint_log
