#pragma once
// Inside of canvases, fonts and surfaces: the Cairo and Pango objects.
// Only platform/ includes this header.

#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Operations a recording keeps, replayed in order onto another canvas.
using CanvasLog = std::vector<std::function<void(Canvas&)>>;

struct Canvas::Impl {
    cairo_t* cr = nullptr;
    CanvasUnits units = CanvasUnits::Pixels;
    int unitsPerInch = 96;
    double devicePerInch = 96;
    cairo_matrix_t base{}; // logical units to device, before the origins
    IntPoint windowOrg;
    IntPoint viewportOrg;
    cairo_matrix_t device{}; // device units, moved to the viewport origin
    std::unique_ptr<Font> defaultFont;
    Font* font = nullptr;
    std::uint32_t textColor = 0;
    std::uint32_t bkColor = 0xFFFFFF;
    int bkMode = kOpaqueBackground;
    PangoContext* pango = nullptr;
    PangoLayout* layout = nullptr;
    CanvasLog* log = nullptr; // set on recording canvases: drawing goes there

    // A pixel canvas over an image fills solid rectangles straight into its
    // pixels. Fills, frames and straight lines are most of a frame, and
    // Cairo's path, clip and compositing steps cost many times the fill.
    struct Raster {
        cairo_surface_t* surface = nullptr;
        unsigned char* data = nullptr;
        int stride = 0; // bytes per row
        int width = 0;
        int height = 0;
    };
    std::optional<Raster> raster;
    // On raster canvases: the device pixels drawing may touch, the clips
    // set so far; Cairo keeps the same clip for what it draws.
    IntRect clip;
    // Device pixels per logical unit are 1 on raster canvases: a logical
    // point moves by this much.
    IntPoint RasterOffset() const { return {viewportOrg.x - windowOrg.x, viewportOrg.y - windowOrg.y}; }
    // The logical rectangle [x0, x1) x [y0, y1) on the device, cut to the
    // clip: empty where they do not meet.
    IntRect DeviceInClip(long long x0, long long y0, long long x1, long long y1) const;
    // Fills the logical rectangle [x0, x1) x [y0, y1) within the clip with
    // an opaque colour.
    void FillRaster(long long x0, long long y0, long long x1, long long y1, std::uint32_t colorref);

    // On raster canvases Cairo's clip follows the canvas's only when Cairo
    // draws: a form keeps a state and sets a clip for each control, and
    // Cairo's own saved states and clip masks would cost more than most
    // controls' drawing. Kept states and clips live in the canvas alone.
    // Cairo's matrix too follows the origins only when Cairo draws.
    IntRect cairoClip; // device pixels: the clip Cairo holds now
    bool matrixStale = false;
    // Cairo with the canvas's clip and matrix, to draw anything.
    cairo_t* Cairo();
    // Cairo, to draw what lands only inside the logical box: inside the
    // clip, a Cairo clip that holds the box does as well as the clip.
    cairo_t* CairoFor(const IntRect& box);
    // Cairo at the identity matrix, to draw in device pixels what lands
    // only inside the logical box (raster canvases; the caller moves its
    // drawing by RasterOffset): text then keeps Cairo's font and matrix
    // from control to control.
    cairo_t* CairoInPixelsFor(const IntRect& box);
    // Cairo with the canvas's clip and Cairo's matrix as it is: for a
    // painter that set a matrix of its own.
    cairo_t* ClippedCairo();
    // After Cairo's own restore, which may have put back an older clip.
    void ForgetCairoClip() { cairoClip = {0, 0, -1, -1}; }
    void ClipCairoTo(const IntRect& deviceRect);
    void HoldInClip(const IntRect& box);
    // The origins moved: raster canvases set Cairo's matrix when Cairo
    // next draws, others at once.
    void OriginsMoved();

    Impl(cairo_t* context, CanvasUnits canvasUnits, const cairo_matrix_t& baseMatrix);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // What SaveState keeps besides the clip, which Cairo keeps.
    struct Saved {
        IntPoint windowOrg;
        IntPoint viewportOrg;
        Font* font;
        std::uint32_t textColor;
        std::uint32_t bkColor;
        int bkMode;
        IntRect clip;
    };
    std::vector<Saved> saved;

    // Makes the colour the source. A frame sets thousands of colours, most
    // of them a few over and over: the last few solid sources are kept and
    // set again rather than made anew.
    void SetColor(std::uint32_t colorref, double alpha = 1.0);
    struct SolidSource {
        std::uint32_t colorref = 0;
        double alpha = 0;
        cairo_pattern_t* pattern = nullptr;
    };
    std::array<SolidSource, 8> solids;
    std::size_t nextSolid = 0;

    // Restores the logical-unit matrix with both origins applied.
    void ApplyMatrix();
    // Device units, with the viewport origin applied.
    void ApplyDeviceMatrix();
};

struct Font::Impl {
    PangoFontDescription* description = nullptr;
    PangoAttrList* attributes = nullptr;
    // The attributes without underline and strike-out: a canvas with a
    // matrix draws those lines itself (see DrawTextLines).
    PangoAttrList* undecorated = nullptr;
    double emPixels = 0; // resolved on first use: cell heights need the font's metrics
    std::string shapeKey; // the shaped-text caches' key, made on first use
    // The shaped-text cache's advance table of the font, valid while the
    // cache's table generation is the one recorded.
    void* advances = nullptr;
    std::uint64_t advancesGeneration = 0;
    ~Impl();
};

// The process's font map, made on first use over the loaded configuration.
PangoFontMap* CanvasFontMap();
// How many font configurations were loaded so far: what was learnt of the
// fonts under an earlier one no longer holds.
std::uint64_t FontConfigurationCount();
// A new context over the font map set up as screen text is drawn: grey
// antialiasing, slight hinting, hinted metrics, glyphs on whole pixels.
PangoContext* NewScreenTextContext(PangoFontMap* fonts);
// The font's description sized for use, its em resolved.
PangoFontDescription* SizedDescription(const Font& font);

void SetCairoColor(cairo_t* cr, std::uint32_t colorref, double alpha = 1.0);
void SetCairoArgb(cairo_t* cr, std::uint32_t argb);
// A repeating 8 x 8 mask of the hatch, for use in device space.
cairo_pattern_t* HatchPattern(Hatch hatch);
// The hatch's marks in the colour (0xAARRGGBB), clear between them, as a
// repeating source: unlike a repeating mask, a PDF file keeps it as a
// tiling pattern.
cairo_pattern_t* HatchSource(Hatch hatch, std::uint32_t argb);

class Picture;
struct PictureArea {
    double x, y, width, height;
};
// Paints the picture (the source area of it, in its pixels, or all of it)
// into the box of the current user space.
void PaintPicture(cairo_t* cr, const Picture& picture, double x, double y, double width, double height,
                  const std::optional<PictureArea>& source);
// Lays the picture's pixels one for one over a raster canvas's pixels at
// whole logical (x, y), within the clip, blended as Cairo blends them.
// False, with nothing drawn, when the box or source area is not whole
// pixels of the picture's own size.
bool BlendPictureOnRaster(Canvas::Impl& canvas, const Picture& picture, double x, double y, double width,
                          double height, const std::optional<PictureArea>& source);

struct ImageSurface::Impl {
    cairo_surface_t* surface = nullptr;
    ~Impl();
};

} // namespace Platform
