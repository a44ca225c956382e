#pragma once
// The pixel canvas: what the device context draws on. One canvas wraps one
// drawing target (an image in memory, a recording, a PDF page, a window's
// draw context) and keeps the little state a drawing target has: the window
// origin, the selected font and the text colours.
//
// A canvas counts either in pixels (y down) or, for printed pages, in
// thousandths of an inch with y up ("device units"). The raster operations
// (fills, frames, lines, focus frames) draw without anti-aliasing on the
// integer rectangles the caller has already converted; text uses the
// selected font.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Platform {

class Font;
class ImageSurface;
class Picture;

struct IntPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IntPoint&) const = default;
};

struct IntSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const IntSize&) const = default;
};

// Left, top, right, bottom as the canvas counts them.
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const IntRect&) const = default;
};

enum class CanvasUnits { Pixels, HiEnglish };

// Something a canvas can have selected; fonts are the only kind so far.
class CanvasObject {
public:
    virtual ~CanvasObject() = default;
};

// Dash styles of lines, numbered as the program's pens number them.
enum class DashStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
enum class LineCap { Flat, Square };

// 8 x 8 hatch patterns, aligned to the device's origin. LargeGrid is the
// same pattern as Cross.
enum class Hatch {
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross,
    Percent05,
    Percent10,
    Percent20,
    Percent25,
    Percent30,
    Percent40,
    Percent50,
    Percent60,
    Percent70,
    Percent75,
    Percent80,
    Percent90,
    LightDownwardDiagonal,
    LightUpwardDiagonal,
    DarkDownwardDiagonal,
    DarkUpwardDiagonal,
    WideDownwardDiagonal,
    WideUpwardDiagonal,
    LightVertical,
    LightHorizontal,
    NarrowVertical,
    NarrowHorizontal,
    DarkVertical,
    DarkHorizontal,
    DashedDownwardDiagonal,
    DashedUpwardDiagonal,
    DashedHorizontal,
    DashedVertical,
    SmallConfetti,
    LargeConfetti,
    ZigZag,
    Wave,
    DiagonalBrick,
    HorizontalBrick,
    Weave,
    Plaid,
    Divot,
    DottedGrid,
    DottedDiamond,
    Shingle,
    Trellis,
    Sphere,
    SmallGrid,
    SmallCheckerBoard,
    LargeCheckerBoard,
    OutlinedDiamond,
    SolidDiamond,
    LargeGrid = Cross,
};
inline constexpr int kHatchCount = 53;

// The rows of a hatch, top first; bit 7 is the leftmost pixel.
const unsigned char* HatchRows(Hatch hatch);

// Background modes of text.
inline constexpr int kTransparentBackground = 1;
inline constexpr int kOpaqueBackground = 2;

class Canvas {
public:
    struct Impl;

    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // A canvas over an image; the image must outlive it.
    static std::unique_ptr<Canvas> ForImage(ImageSurface& image);

    CanvasUnits Units() const;
    // Logical units per inch vertically, as fonts are sized: the screen's
    // resolution for pixel canvases, 1000 in device units.
    int UnitsPerInch() const;
    // Device pixels (or points on paper) per inch.
    double DevicePerInch() const;

    // Colours are 0x00BBGGRR; alpha 255 is opaque.
    void FillRect(const IntRect& rect, std::uint32_t colorref, std::uint8_t alpha = 255);
    // An outline of the given pen width (0 draws one unit) along the inside
    // of the right and bottom edges, as raster rectangles are drawn.
    void FrameRect(const IntRect& rect, int width, std::uint32_t colorref);
    // A line from a to b; flat caps leave out the end pixel, square caps
    // extend both ends by half the width.
    void DrawLine(IntPoint a, IntPoint b, int width, std::uint32_t colorref, LineCap cap,
                  DashStyle dash = DashStyle::Solid);
    // Colours here are 0xAARRGGBB.
    void FillHatch(const IntRect& rect, Hatch hatch, std::uint32_t foreground, std::uint32_t background);
    // A one-pixel dotted outline: inverted (drawn twice, the image is back)
    // or in a colour.
    void InvertDottedFrame(const IntRect& rect);
    void DottedFrame(const IntRect& rect, std::uint32_t colorref);
    // Every pixel of the rectangle inverted: drawn twice, the image is back.
    void InvertRect(const IntRect& rect);

    // The picture scaled into the box whose top-left corner (as the device
    // shows it) is x, y, width and height growing right and down on the
    // device, in the canvas's units; from the source rectangle in the
    // picture's pixels, or all of it.
    struct PictureBox {
        double x = 0, y = 0, width = 0, height = 0;
    };
    void DrawPicture(const std::shared_ptr<const Picture>& picture, const PictureBox& box,
                     const std::optional<PictureBox>& source = std::nullopt);

    // Text with its cell's top-left corner at the point, in the selected
    // font, text colour and background mode.
    void DrawText(IntPoint at, std::u16string_view text);
    // Width and cell height of the text in the selected font.
    IntSize TextExtent(std::u16string_view text);

    // Selection returns what was selected before; never null, since a
    // canvas starts with its own default font.
    CanvasObject* SelectObject(CanvasObject* object);
    Font* SelectFont(Font* font);
    Font* SelectedFont() const;

    std::uint32_t SetTextColor(std::uint32_t colorref);
    std::uint32_t SetBkColor(std::uint32_t colorref);
    int SetBkMode(int mode);

    // The logical point shown at the viewport origin.
    IntPoint SetWindowOrg(IntPoint origin);
    IntPoint GetWindowOrg() const;
    // Where the window origin lands on the device, in device pixels (points
    // on paper); 0, 0 at start. Hatches and pictures painted in device
    // space start there too.
    IntPoint SetViewportOrg(IntPoint origin);
    IntPoint GetViewportOrg() const;

    // Limits drawing to the rectangle (logical units under the current
    // origins) within the present clip; drawing outside it leaves the
    // device untouched. Only RestoreState lifts it.
    void IntersectClipRect(const IntRect& rect);
    // SaveState keeps the origins, the selected font, the text colours, the
    // background mode and the clip; RestoreState puts back the most recent
    // kept state (nothing when none is kept). They nest like brackets.
    void SaveState();
    void RestoreState();

    Impl& Internals() { return *m_impl; }

    explicit Canvas(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

// The canvas's state kept for a scope: saved when made, restored when gone.
class CanvasStateScope {
public:
    explicit CanvasStateScope(Canvas& canvas) : m_canvas(canvas) { m_canvas.SaveState(); }
    ~CanvasStateScope() { m_canvas.RestoreState(); }
    CanvasStateScope(const CanvasStateScope&) = delete;
    CanvasStateScope& operator=(const CanvasStateScope&) = delete;

private:
    Canvas& m_canvas;
};

} // namespace Platform
