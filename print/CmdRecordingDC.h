#pragma once
// The device context a printable area is drawn on. It measures text at the
// screen's resolution, cuts fills, lines and texts at the edges of the
// area's pages and keeps, per page, the commands that draw them again in
// page coordinates; a shape's commands are kept whole instead, for every
// page it covers to play its part. Frames, hatches, focus frames, icons at
// a point and 8-bit text are not part of a printout: they reach the
// measuring canvas only.

#include "drawing/DeviceContext.h"
#include "print/Commands.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace Platform {
class ImageSurface;
}

namespace PrintLib {

class CArea;

namespace recording_detail {
// The measuring canvas, made before the device context that draws on it.
struct CMeasuringCanvas {
    CMeasuringCanvas();
    ~CMeasuringCanvas();
    std::unique_ptr<Platform::ImageSurface> surface;
    std::unique_ptr<Platform::Canvas> canvas;
};
} // namespace recording_detail

class CCmdRecordingDC : private recording_detail::CMeasuringCanvas, public DrawingLib::CDeviceContext {
public:
    explicit CCmdRecordingDC(CArea& area);
    ~CCmdRecordingDC() override;

    bool GetStateFlag() override { return false; }
    // Remembers the size each height was made for, so that a text records
    // the points it was drawn at (10.5), not its measuring height turned
    // back into points.
    int GetFontHeight(double points) override;
    void DrawLine(CPoint p1, CPoint p2, int width, std::uint32_t colour, int penStyle) override;
    void FrameRect(const CRect&, int, std::uint32_t) override {}
    void FillRect(const CRect& rect, std::uint32_t colour) override;
    // A rectangle painted by a fill of a pattern or a gradient, cut at the
    // page edges and played among the fills.
    void FillRectWith(const CRect& rect, const CstSharedPtr<DrawingLib::Fill::CFill>& fill);
    void DrawImage(const Spreadsheet::SharedPtr<DrawingLib::Image::CContext>& image, const CRect& rect) override;
    void DrawPicture(const CRect& rect, std::span<const std::uint8_t> bytes, int fitMode,
                     const DrawingLib::Image::Crop& crop) override;
    using DrawingLib::CDeviceContext::TextOut;
    bool TextOut(int x, int y, const char16_t* chars, int length) override;
    bool TextOut(int x, int y, const std::u16string& text) override;
    void DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>& shape, const CRect& rect) override;
    // A cell's icon, on the page of the rectangle's top-left corner.
    void DrawIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags) override;
    using DrawingLib::CDeviceContext::DrawIcon;
    CPoint GetOrigin() override { return m_origin; }
    void SetOrigin(CPoint origin) override { m_origin = origin; }
    void SelectFont(Platform::Font* font) override;
    void SelectFont(Platform::Font& font) override { SelectFont(&font); }
    std::uint32_t SetTextColor(std::uint32_t colour) override;

    const FontRecord& CurrentFont() const { return m_font; }
    // Texts drawn while a band is set show only between its top and its
    // bottom (the area's coordinates), as a cell's text stays in its rows.
    void SetTextBand(std::optional<std::pair<int, int>> band) { m_textBand = band; }

    // What draw draws, kept whole in the area's coordinates instead of cut
    // at the page edges: a shape is drawn once, and every page it covers
    // plays its part of it.
    CstSharedPtr<CCommands> RecordWhole(const std::function<void()>& draw);

private:
    CPage& PageOf(CPoint point);
    // The command made for the rectangle, moved by the origin, on the page
    // of its top-left corner in page coordinates; or kept whole.
    void Record(const CRect& rect, const std::function<CommandPtr(const CRect&)>& command);
    // The command is made for each piece of the rectangle on a page, in
    // page coordinates.
    void RecordFill(CRect rect, const std::function<CommandPtr(const CRect&)>& command);
    void RecordLine(CPoint from, CPoint to, int width, std::uint32_t colour, int penStyle);

    CArea& m_area;
    // Where RecordWhole keeps what is drawn; null while drawing is cut.
    CstSharedPtr<CCommands> m_whole;
    CPoint m_origin;
    FontRecord m_font;
    std::uint32_t m_textColour = 0;
    std::map<int, double> m_pointsOfHeight;
    std::optional<std::pair<int, int>> m_textBand;
};

} // namespace PrintLib
