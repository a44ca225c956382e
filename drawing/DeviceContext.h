#pragma once
// The one interface every view, control, chart and printed page draws
// through. Callers work in thousandths of an inch with y up; the device
// context converts to the pixels of its canvas (or passes the values on
// unchanged to a canvas that already counts in thousandths of an inch, as
// printed pages do). Every operation is virtual, so that the print recorder
// can take over some of them.
//
// Colours are 0xTTBBGGRR: 0x00BBGGRR with a transparency byte on top
// (0 opaque). Only FillRect honours the transparency.

#include "foundation/Geometry.h"

#include "foundation/CstSharedPtr.h"
#include "foundation/SharedPtr.h"
#include "foundation/Units.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace Platform {
class Canvas;
class CanvasObject;
class Font;
} // namespace Platform

namespace DrawingLib {

namespace Image {
class CContext;
struct Crop;
} // namespace Image

namespace GraphicShape {
class CShape;
}

// A colour as 0xAARRGGBB, alpha = 255 - transparency.
std::uint32_t ToArgb(std::uint32_t colour);

class IDeviceContext {
public:
    virtual ~IDeviceContext() = default;

    virtual Platform::Canvas* GetDC() = 0;
    // The font height (negative: em height) for a point size on this device;
    // a fractional size (10.5) rounds only here, to the device's unit.
    virtual int GetFontHeight(double points) = 0;
    virtual bool GetStateFlag() = 0;

    // Pen styles carry the dash style in their low bits (0 solid, 1 dash,
    // 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none).
    virtual void DrawLine(CPoint p1, CPoint p2, int width, std::uint32_t colour, int penStyle) = 0;
    // From base + p1 to base + p2 with square caps; the origin is not applied.
    virtual void DrawStyledLine(CPoint base, CPoint p1, CPoint p2, int width, std::uint32_t colour,
                                int dashStyle) = 0;
    virtual void FrameRect(const CRect& rect, int width, std::uint32_t colour) = 0;
    virtual void FillRect(const CRect& rect, std::uint32_t colour) = 0;
    virtual void FillRectDarkUpwardDiagonal(const CRect& rect, std::uint32_t colour) = 0;
    virtual void FillRectBackwardDiagonal(const CRect& rect, std::uint32_t colour) = 0;
    // Colour 0 inverts a dotted outline (twice restores the picture);
    // another colour draws the dotted outline in it.
    virtual void DrawFocusRect(const CRect& rect, std::uint32_t colour) = 0;
    // Inverts the pixels of the rectangle (twice restores the picture);
    // devices that cannot invert draw nothing.
    virtual void InvertRect(const CRect& /*rect*/) {}
    // A picture context through the registered image painter.
    virtual void DrawImage(const Spreadsheet::SharedPtr<Image::CContext>& image, const CRect& rect) = 0;
    // Encoded picture bytes, decoded for this call; the placeholder when
    // there are none or they cannot be decoded. Fit modes: 0 own size,
    // 1 stretched, 3 fitted without enlarging.
    virtual void DrawPicture(const CRect& rect, std::span<const std::uint8_t> bytes, int fitMode,
                             const Image::Crop& crop) = 0;

    // Length 0 means up to the terminating zero. Narrow text is in code
    // page 1252.
    virtual bool TextOut(int x, int y, const char* chars, int length) = 0;
    virtual bool TextOut(int x, int y, const char16_t* chars, int length) = 0;
    virtual bool TextOut(int x, int y, const std::u16string& text) = 0;

    // A graphic shape painted into the rectangle, moved by the origin.
    virtual void DrawShape(const CstSharedPtr<GraphicShape::CShape>& shape, const CRect& rect) = 0;

    // A built-in icon at its own pixel size, placed in the rectangle by the
    // flags (2 centre, 4 right; 0x20 middle, 0x40 bottom; else left, top);
    // nothing for an id without an icon.
    virtual void DrawIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags) = 0;
    // The icon's top-left corner at the point.
    virtual void DrawIcon(CPoint point, std::uint32_t imageId) = 0;

    virtual CPoint GetOrigin() = 0;
    virtual void SetOrigin(CPoint origin) = 0;
    // Returns the previous window origin, in units.
    virtual CPoint SetWindowOrg(CPoint origin) = 0;
    virtual CPoint GetWindowOrg() = 0;

    // Non-null selects and remembers what it replaced; null puts back the
    // most recent replaced object. Pushes and pops nest like brackets.
    virtual void SelectObject(Platform::CanvasObject* object) = 0;
    virtual void SelectObject(Platform::CanvasObject& object) = 0;
    virtual void SelectFont(Platform::Font* font) = 0;
    virtual void SelectFont(Platform::Font& font) = 0;

    virtual CSize GetTextExtent(const std::u16string& text) = 0;
    virtual CSize GetTextExtent(const char16_t* chars, int length) = 0;

    virtual std::uint32_t SetBkColor(std::uint32_t colour) = 0;
    virtual std::uint32_t SetTextColor(std::uint32_t colour) = 0;
    // 1 transparent, 2 opaque; returns the previous mode.
    virtual int SetBkMode(int mode) = 0;
};

class CDeviceContext : public IDeviceContext {
public:
    // The canvas is not owned and outlives the device context; null draws
    // nothing.
    CDeviceContext(Platform::Canvas* canvas, double zoom);
    ~CDeviceContext() override;

    Platform::Canvas* GetDC() override;
    int GetFontHeight(double points) override;
    bool GetStateFlag() override;
    void DrawLine(CPoint p1, CPoint p2, int width, std::uint32_t colour, int penStyle) override;
    void DrawStyledLine(CPoint base, CPoint p1, CPoint p2, int width, std::uint32_t colour,
                        int dashStyle) override;
    void FrameRect(const CRect& rect, int width, std::uint32_t colour) override;
    void FillRect(const CRect& rect, std::uint32_t colour) override;
    void FillRectDarkUpwardDiagonal(const CRect& rect, std::uint32_t colour) override;
    void FillRectBackwardDiagonal(const CRect& rect, std::uint32_t colour) override;
    void DrawFocusRect(const CRect& rect, std::uint32_t colour) override;
    void InvertRect(const CRect& rect) override;
    void DrawImage(const Spreadsheet::SharedPtr<Image::CContext>& image, const CRect& rect) override;
    void DrawPicture(const CRect& rect, std::span<const std::uint8_t> bytes, int fitMode,
                     const Image::Crop& crop) override;
    bool TextOut(int x, int y, const char* chars, int length) override;
    bool TextOut(int x, int y, const char16_t* chars, int length) override;
    bool TextOut(int x, int y, const std::u16string& text) override;
    void DrawShape(const CstSharedPtr<GraphicShape::CShape>& shape, const CRect& rect) override;
    void DrawIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags) override;
    void DrawIcon(CPoint point, std::uint32_t imageId) override;
    CPoint GetOrigin() override;
    void SetOrigin(CPoint origin) override;
    CPoint SetWindowOrg(CPoint origin) override;
    CPoint GetWindowOrg() override;
    void SelectObject(Platform::CanvasObject* object) override;
    void SelectObject(Platform::CanvasObject& object) override;
    void SelectFont(Platform::Font* font) override;
    void SelectFont(Platform::Font& font) override;
    CSize GetTextExtent(const std::u16string& text) override;
    CSize GetTextExtent(const char16_t* chars, int length) override;
    std::uint32_t SetBkColor(std::uint32_t colour) override;
    std::uint32_t SetTextColor(std::uint32_t colour) override;
    int SetBkMode(int mode) override;

    double Zoom() const { return m_zoom; }
    bool InDeviceUnits() const { return m_deviceUnits; }

    // The conversions to the canvas's units (pixels unless the canvas
    // counts in thousandths of an inch), without the origin.
    CPoint ConvertPoint(CPoint point) const;
    // Exact rule: the converted size decides the far edges.
    CRect ConvertRectExact(const CRect& rect) const;
    // Grow rule: the far edges are the converted edges or the converted
    // size, whichever reaches further.
    CRect ConvertRectGrow(const CRect& rect) const;
    CPoint PointFromDevice(CPoint point) const;
    CSize SizeFromDevice(CSize size) const;

protected:
    CPoint Moved(CPoint point) const { return {point.x + m_originX, point.y + m_originY}; }
    CRect Moved(const CRect& rect) const
    {
        return {rect.left + m_originX, rect.top + m_originY, rect.right + m_originX, rect.bottom + m_originY};
    }

private:
    bool m_deviceUnits = false;
    bool m_stateFlag = false;
    Platform::Canvas* m_canvas = nullptr;
    double m_zoom = 1.0;
    std::vector<Platform::CanvasObject*> m_objects;
    // The fonts selections put aside, innermost last. Selections nest only
    // a few deep, so the first stay inline: a device context is made for
    // every control painted.
    std::array<Platform::Font*, 4> m_fonts{};
    std::size_t m_fontDepth = 0;
    std::vector<Platform::Font*> m_deeperFonts;
    int m_originX = 0;
    int m_originY = 0;
    // The screen's resolution when the device context was made: it lives
    // for one paint, and converts thousands of lengths in it.
    Utils::ScreenResolution m_resolution;
};

// Keeps what is drawn inside the rectangle (units, relative to the device
// context's origin) until the scope ends; a device context without a
// canvas draws unclipped.
class CClipScope {
public:
    CClipScope(IDeviceContext& dc, const CRect& rect);
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    Platform::Canvas* m_canvas = nullptr;
};

} // namespace DrawingLib
