/*
 * Draws on a platform canvas from coordinates in thousandths of an inch with y upwards. A typical
 * call shifts its coordinates through Moved, converts them to canvas coordinates and hands them to
 * the canvas; a canvas that works in thousandths itself takes them unconverted, a pixel canvas
 * gets scaled values with y flipped. Measurements take the way back through PointFromDevice and
 * SizeFromDevice. Members that use the canvas directly do nothing or return a default when there
 * is none. Selected objects and fonts are kept on two stacks, so each selection needs a matching
 * null selection to undo it.
 */
#include "drawing/DeviceContext.h"

#include "drawing/DrawingHelpers.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "foundation/Units.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DrawingLib {
namespace device_context_detail {

Platform::IntRect ToCanvas(const CRect& r) { return {r.left, r.top, r.right, r.bottom}; }

std::size_t WideLength(const char16_t* chars)
{
    std::size_t n = 0;
    while (chars[n] != 0)
        ++n;
    return n;
}

// Only the low four bits choose the dash and values above 5 fall back to solid: 0x12 gives style
// 2, 7 gives solid.
Platform::DashStyle DashOf(int style)
{
    const int dash = style & 0xF;
    return dash <= 5 ? Platform::DashStyle(dash) : Platform::DashStyle::Solid;
}

} // namespace device_context_detail

// The top byte of a colour counts transparency, so 0 is opaque, and red sits in the lowest byte.
// ARGB wants the reverse of both: 0x000000FF, opaque red, becomes 0xFFFF0000.
std::uint32_t ToArgb(std::uint32_t colour)
{
    const std::uint32_t alpha = 255 - (colour >> 24);
    const std::uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// The unit mode is fixed here for the life of the context. A null canvas counts as a pixel canvas,
// so the conversions still work without one, using the screen resolution read here.
CDeviceContext::CDeviceContext(Platform::Canvas* canvas, double zoom)
    : m_deviceUnits(canvas && canvas->Units() == Platform::CanvasUnits::HiEnglish), m_canvas(canvas), m_zoom(zoom),
      m_resolution(Utils::GetScreenResolution())
{
}

// The stacks are dropped without reselecting: callers pop what they push.
CDeviceContext::~CDeviceContext() = default;

Platform::Canvas* CDeviceContext::GetDC() { return m_canvas; }

// Turns points into a negated device height. At 96 units per inch 10 points are 13.33, rounded to
// 13 and returned as -13; a zoom of 1.5 makes that -19.5, truncated to -19. A nonzero height that
// zoom truncates to zero is returned as 1, so only a size that rounds to zero before the zoom
// gives 0.
int CDeviceContext::GetFontHeight(double points)
{
    // A size from a file can be anything: no font is taller than a hundred
    // inches (the text libraries fail and leak on far larger ones), and the
    // height must stay negatable.
    const int resolution = m_deviceUnits ? 1000 : (m_canvas ? m_canvas->UnitsPerInch() : Utils::GetScreenDpi(false));
    // The lower bound of 1 keeps the limit positive, since std::clamp needs its low bound not
    // above its high one.
    const int maxHeight = 100 * std::max(resolution, 1);
    const double exact = std::isnan(points) ? 0.0 : points * resolution / 72;
    const int n = static_cast<int>(std::round(std::clamp(exact, -double(maxHeight), double(maxHeight))));
    if (m_zoom == 1.0 || n == 0)
        return -n;
    const int zoomed = static_cast<int>(std::trunc(-n * m_zoom));
    return zoomed == 0 ? 1 : zoomed;
}

bool CDeviceContext::GetStateFlag() { return m_stateFlag; }

// The pixel result has its y negated because units grow upwards and pixels downwards; a point 500
// units below the origin has y -500 and lands at a positive pixel row.
CPoint CDeviceContext::ConvertPoint(CPoint point) const
{
    if (m_deviceUnits)
        return point;
    const Utils::ScreenResolution& dpi = m_resolution;
    return {Utils::ThousandthsToPixels(point.x, dpi.x), -Utils::ThousandthsToPixels(point.y, dpi.y)};
}

// Width and height are converted on their own and added to the converted top-left corner, instead
// of converting the far corner. Rectangles of equal size therefore get equal pixel sizes wherever
// they lie, which pictures and icons rely on for a steady extent.
CRect CDeviceContext::ConvertRectExact(const CRect& r) const
{
    if (m_deviceUnits)
        return r;
    const Utils::ScreenResolution& dpi = m_resolution;
    CRect out;
    out.left = Utils::ThousandthsToPixels(r.left, dpi.x);
    out.right = out.left + Utils::ThousandthsToPixels(r.right - r.left, dpi.x);
    out.top = -Utils::ThousandthsToPixels(r.top, dpi.y);
    out.bottom = out.top + Utils::ThousandthsToPixels(r.top - r.bottom, dpi.y);
    return out;
}

// Takes the larger of two candidates for the right and bottom edges: the converted edge itself and
// the near edge plus the converted size. The result neither stops short of where a neighbour
// starting at that edge begins, nor is smaller than ConvertRectExact would make it. Fills and
// frames use this one.
CRect CDeviceContext::ConvertRectGrow(const CRect& r) const
{
    if (m_deviceUnits)
        return r;
    const Utils::ScreenResolution& dpi = m_resolution;
    CRect out;
    out.left = Utils::ThousandthsToPixels(r.left, dpi.x);
    out.top = -Utils::ThousandthsToPixels(r.top, dpi.y);
    out.right =
        std::max(Utils::ThousandthsToPixels(r.right, dpi.x), out.left + Utils::ThousandthsToPixels(r.right - r.left, dpi.x));
    out.bottom = std::max(-Utils::ThousandthsToPixels(r.bottom, dpi.y),
                          out.top + Utils::ThousandthsToPixels(r.top - r.bottom, dpi.y));
    return out;
}

// Going to pixels and back can lose a fraction of a pixel, so the result need not equal the units
// that were first converted.
CPoint CDeviceContext::PointFromDevice(CPoint point) const
{
    if (m_deviceUnits)
        return point;
    return {Utils::PixelsToHiEnglishX(point.x), -Utils::PixelsToHiEnglishY(point.y)};
}

// Unlike a point, a size has no direction, so the height is not negated.
CSize CDeviceContext::SizeFromDevice(CSize size) const
{
    if (m_deviceUnits)
        return size;
    return {Utils::PixelsToHiEnglishX(size.cx), Utils::PixelsToHiEnglishY(size.cy)};
}

void CDeviceContext::DrawLine(CPoint p1, CPoint p2, int width, std::uint32_t colour, int penStyle)
{
    if (!m_canvas)
        return;
    p1 = Moved(p1);
    p2 = Moved(p2);
    const CPoint start = ConvertPoint(p1);
    CPoint end = ConvertPoint(p2);
    int pixelWidth = width;
    if (!m_deviceUnits) {
        // The far end never falls short of the converted length.
        end.x = std::max(end.x, start.x + Utils::ThousandthsToPixels(p2.x - p1.x, m_resolution.x));
        end.y = std::max(end.y, start.y - Utils::ThousandthsToPixels(p2.y - p1.y, m_resolution.y));
        pixelWidth = Utils::ThousandthsToPixels(width, m_resolution.x);
    }
    DrawLineTo(*m_canvas, start, end, pixelWidth, colour, penStyle);
}

// Both ends are offsets from the base. Each is converted apart from it and added in canvas
// coordinates, so the same offsets give the same pixel shape at every base.
void CDeviceContext::DrawStyledLine(CPoint base, CPoint p1, CPoint p2, int width, std::uint32_t colour,
                                    int dashStyle)
{
    if (!m_canvas)
        return;
    const CPoint b = ConvertPoint(base), a1 = ConvertPoint(p1), a2 = ConvertPoint(p2);
    const int pixelWidth = m_deviceUnits ? width : Utils::ThousandthsToPixels(width, m_resolution.x);
    m_canvas->DrawLine({b.x + a1.x, b.y + a1.y}, {b.x + a2.x, b.y + a2.y}, pixelWidth, colour & 0xFFFFFF,
                       Platform::LineCap::Square, device_context_detail::DashOf(dashStyle));
}

void CDeviceContext::FrameRect(const CRect& rect, int width, std::uint32_t colour)
{
    if (!m_canvas)
        return;
    const int pixelWidth = m_deviceUnits ? width : Utils::ThousandthsToPixels(width, m_resolution.x);
    m_canvas->FrameRect(device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect))), pixelWidth,
                        colour & 0xFFFFFF);
}

void CDeviceContext::FillRect(const CRect& rect, std::uint32_t colour)
{
    if (!m_canvas)
        return;
    // Transparency is turned into opacity here: a top byte of 0 gives alpha 255, 0x80 gives 127.
    const std::uint8_t alpha = static_cast<std::uint8_t>(255 - (colour >> 24));
    m_canvas->FillRect(device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect))), colour & 0xFFFFFF, alpha);
}

void CDeviceContext::FillRectDarkUpwardDiagonal(const CRect& rect, std::uint32_t colour)
{
    if (!m_canvas)
        return;
    // Masking off the top byte makes ToArgb return an opaque hatch colour, while the background
    // passed has an alpha of 0.
    m_canvas->FillHatch(device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect))),
                        Platform::Hatch::DarkUpwardDiagonal, ToArgb(colour & 0xFFFFFF), 0x00FFFFFF);
}

void CDeviceContext::FillRectBackwardDiagonal(const CRect& rect, std::uint32_t colour)
{
    if (!m_canvas)
        return;
    m_canvas->FillHatch(device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect))),
                        Platform::Hatch::BackwardDiagonal, ToArgb(colour & 0xFFFFFF), 0x00FFFFFF);
}

void CDeviceContext::DrawFocusRect(const CRect& rect, std::uint32_t colour)
{
    if (!m_canvas)
        return;
    const Platform::IntRect r = device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect)));
    // Colour 0 selects the inverting frame, so a plain black dotted frame cannot be asked for.
    if (colour == 0)
        m_canvas->InvertDottedFrame(r);
    else
        m_canvas->DottedFrame(r, colour & 0xFFFFFF);
}

void CDeviceContext::InvertRect(const CRect& rect)
{
    if (m_canvas)
        m_canvas->InvertRect(device_context_detail::ToCanvas(ConvertRectGrow(Moved(rect))));
}

// The rectangle goes on in units and without Moved; the painter receives this context along with
// it.
void CDeviceContext::DrawImage(const Spreadsheet::SharedPtr<Image::CContext>& image, const CRect& rect)
{
    Image::CPainter::Instance().Paint(*this, image.Get(), rect);
}

void CDeviceContext::DrawPicture(const CRect& rect, std::span<const std::uint8_t> bytes, int fitMode,
                                 const Image::Crop& crop)
{
    if (!m_canvas)
        return;
    PictureHolder holder; // decoded again on every call
    DrawPictureBytes(holder, *m_canvas, ConvertRectExact(Moved(rect)), bytes, fitMode, crop);
}

// Bits 2 and 4 centre or right-align the icon, 0x20 and 0x40 centre it vertically or put it at the
// bottom; without them it sits at the top left. Centring wins when both bits of a pair are set.
// The icon keeps its own size, so one larger than the rectangle sticks out.
void CDeviceContext::DrawIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags)
{
    if (!m_canvas)
        return;
    const Image::IconEntry& entry = Image::CRegistry::Instance().Lookup(imageId);
    if (!entry.icon)
        return;
    const CRect r = ConvertRectExact(Moved(rect));
    // The icon's extent on this canvas; y grows downwards in pixels, upwards
    // on a canvas in thousandths of an inch.
    const int cx = m_deviceUnits ? Utils::PixelsToHiEnglishX(entry.width) : entry.width;
    const int cy = m_deviceUnits ? Utils::PixelsToHiEnglishY(entry.height) : entry.height;
    // The sign lets one formula serve both y directions. In pixels, top 0, bottom 100 and height
    // 20 centre at y 40; in thousandths, top 0, bottom -1000 and height 200 centre at -400.
    const int down = m_deviceUnits ? -1 : 1;
    int x = r.left, y = r.top;
    if (flags & 2)
        x = r.left + (r.right - r.left - cx) / 2;
    else if (flags & 4)
        x = r.right - cx;
    if (flags & 0x20)
        y = r.top + down * ((down * (r.bottom - r.top) - cy) / 2);
    else if (flags & 0x40)
        y = r.bottom - down * cy;
    m_canvas->DrawPicture(entry.icon, {double(x), double(y), double(cx), double(cy)});
}

void CDeviceContext::DrawIcon(CPoint point, std::uint32_t imageId)
{
    if (!m_canvas)
        return;
    const Image::IconEntry& entry = Image::CRegistry::Instance().Lookup(imageId);
    if (!entry.icon)
        return;
    const CPoint at = ConvertPoint(Moved(point));
    const int cx = m_deviceUnits ? Utils::PixelsToHiEnglishX(entry.width) : entry.width;
    const int cy = m_deviceUnits ? Utils::PixelsToHiEnglishY(entry.height) : entry.height;
    m_canvas->DrawPicture(entry.icon, {double(at.x), double(at.y), double(cx), double(cy)});
}

bool CDeviceContext::TextOut(int x, int y, const char* chars, int length)
{
    if (!m_canvas || !chars)
        return false;
    // A length of zero or less means the text runs to its terminating zero, not that it is empty.
    // A positive length counts bytes, not characters, and needs no terminator.
    const std::size_t n = length > 0 ? std::size_t(length) : std::strlen(chars);
    const std::u16string text = Platform::DecodeCodePage({chars, n}, Platform::kAnsiCodePage);
    const CPoint at = ConvertPoint(Moved(CPoint{x, y}));
    m_canvas->DrawText({at.x, at.y}, text);
    return true;
}

bool CDeviceContext::TextOut(int x, int y, const char16_t* chars, int length)
{
    if (!m_canvas || !chars)
        return false;
    // Zero again means zero-terminated. An empty string from the overload below still draws
    // nothing extra, because its buffer starts with the terminator.
    const std::size_t n = length > 0 ? std::size_t(length) : device_context_detail::WideLength(chars);
    const CPoint at = ConvertPoint(Moved(CPoint{x, y}));
    m_canvas->DrawText({at.x, at.y}, {chars, n});
    return true;
}

bool CDeviceContext::TextOut(int x, int y, const std::u16string& text)
{
    // Through the virtual sibling, so that a recorder overriding it sees this text.
    return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
}

void CDeviceContext::DrawShape(const CstSharedPtr<GraphicShape::CShape>& shape, const CRect& rect)
{
    DrawingLib::DrawShape(*this, shape.Get(), Moved(rect), GetOrigin(), m_zoom);
}

CPoint CDeviceContext::GetOrigin() { return {m_originX, m_originY}; }

void CDeviceContext::SetOrigin(CPoint origin)
{
    m_originX = origin.x;
    m_originY = origin.y;
}

// Takes and returns units although the canvas stores its own coordinates, so the result can be
// passed back in to restore the earlier origin, give or take pixel rounding.
CPoint CDeviceContext::SetWindowOrg(CPoint origin)
{
    if (!m_canvas)
        return {};
    const CPoint device = ConvertPoint(origin);
    const Platform::IntPoint previous = m_canvas->SetWindowOrg({device.x, device.y});
    return PointFromDevice({previous.x, previous.y});
}

CPoint CDeviceContext::GetWindowOrg()
{
    if (!m_canvas)
        return {};
    const Platform::IntPoint current = m_canvas->GetWindowOrg();
    return PointFromDevice({current.x, current.y});
}

// A non-null object is selected and the one it replaces is pushed; null reselects the last one
// pushed, and does nothing on an empty stack. A replaced object must stay alive until it has been
// popped.
void CDeviceContext::SelectObject(Platform::CanvasObject* object)
{
    if (!m_canvas)
        return;
    if (object) {
        m_objects.push_back(m_canvas->SelectObject(object));
    } else if (!m_objects.empty()) {
        m_canvas->SelectObject(m_objects.back());
        m_objects.pop_back();
    }
}

void CDeviceContext::SelectObject(Platform::CanvasObject& object) { SelectObject(&object); }

// Works like SelectObject, but the first levels live in the fixed-size m_fonts and only deeper
// ones in m_deeperFonts. m_fontDepth counts both.
void CDeviceContext::SelectFont(Platform::Font* font)
{
    if (!m_canvas)
        return;
    if (font) {
        Platform::Font* previous = m_canvas->SelectFont(font);
        if (m_fontDepth < m_fonts.size())
            m_fonts[m_fontDepth] = previous;
        else
            m_deeperFonts.push_back(previous);
        ++m_fontDepth;
    } else if (m_fontDepth > 0) {
        // Lowering the depth first makes it the index of the last push, so the same comparison as
        // in the push finds the store that holds it.
        --m_fontDepth;
        Platform::Font* previous = nullptr;
        if (m_fontDepth < m_fonts.size()) {
            previous = m_fonts[m_fontDepth];
        } else {
            previous = m_deeperFonts.back();
            m_deeperFonts.pop_back();
        }
        m_canvas->SelectFont(previous);
    }
}

void CDeviceContext::SelectFont(Platform::Font& font) { SelectFont(&font); }

CSize CDeviceContext::GetTextExtent(const std::u16string& text)
{
    return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
}

CSize CDeviceContext::GetTextExtent(const char16_t* chars, int length)
{
    if (!m_canvas || !chars)
        return {};
    // The same length rule as in TextOut, so measured and drawn text cover the same characters.
    const std::size_t n = length > 0 ? std::size_t(length) : device_context_detail::WideLength(chars);
    const Platform::IntSize size = m_canvas->TextExtent({chars, n});
    return SizeFromDevice({size.cx, size.cy});
}

std::uint32_t CDeviceContext::SetBkColor(std::uint32_t colour)
{
    return m_canvas ? m_canvas->SetBkColor(colour & 0xFFFFFF) : 0;
}

std::uint32_t CDeviceContext::SetTextColor(std::uint32_t colour)
{
    return m_canvas ? m_canvas->SetTextColor(colour & 0xFFFFFF) : 0;
}

int CDeviceContext::SetBkMode(int mode) { return m_canvas ? m_canvas->SetBkMode(mode) : 0; }

// Narrows the canvas clip to the rectangle until the scope ends. The origin is added by hand
// because ConvertRectExact does not apply it. A context that is not a CDeviceContext, or has no
// canvas, is left unclipped.
CClipScope::CClipScope(IDeviceContext& dc, const CRect& rect)
{
    auto* device = dynamic_cast<CDeviceContext*>(&dc);
    m_canvas = device ? device->GetDC() : nullptr;
    if (!m_canvas)
        return;
    const CPoint o = dc.GetOrigin();
    const CRect r = device->ConvertRectExact({rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y});
    // The state must be saved before clipping, as an intersected clip can only shrink and the
    // destructor widens it again by restoring.
    m_canvas->SaveState();
    m_canvas->IntersectClipRect({r.left, r.top, r.right, r.bottom});
}

// Restores one saved state, so nested scopes on a canvas must end in reverse order, and the canvas
// must outlive them.
CClipScope::~CClipScope()
{
    if (m_canvas)
        m_canvas->RestoreState();
}

} // namespace DrawingLib
