#pragma once
// Small drawing helpers shared by the device context, the control painter,
// the text layers and the chart painters.

#include "foundation/Geometry.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Platform {
class Canvas;
class Picture;
} // namespace Platform

namespace DrawingLib {

namespace Image {
struct Crop;
}

// A line in the canvas's units from start to end with flat ends, the end
// pixel left out.
void DrawLineTo(Platform::Canvas& canvas, CPoint start, CPoint end, int width, std::uint32_t colour,
                int penStyle);

// True when the rectangle has no width or no height.
bool IsEmptyRect(const CRect& rect);

// Hue, luminance and saturation, each 0 to 240.
void RgbToHls(std::uint32_t colour, double& hue, double& luminance, double& saturation);
// Each value truncated to an integer first.
std::uint32_t HlsToRgb(double hue, double luminance, double saturation);
// Darker towards black for a negative tint, lighter towards white for a
// positive one (-1 to 1); black stays black.
std::uint32_t ShadeColor(std::uint32_t colour, double tint);

// The decoded picture of DrawPictureBytes, kept between calls by callers
// that draw the same bytes again.
struct PictureHolder {
    std::shared_ptr<const Platform::Picture> image;
};

// The size a picture of W x H pixels is drawn at in a w x h rectangle:
// mode 0 its own size, 1 stretched, 3 fitted without enlarging; other
// modes, and fitting into an empty rectangle, draw nothing ({0, 0}).
CSize PictureDrawnSize(int W, int H, int w, int h, int mode);

// Decodes the bytes (once per holder) and draws them at the rectangle's
// top-left corner (canvas units) by mode and crop; no bytes, or bytes that
// cannot be decoded, draw the missing-picture placeholder.
void DrawPictureBytes(PictureHolder& holder, Platform::Canvas& canvas, const CRect& rect,
                      std::span<const std::uint8_t> bytes, int mode, const Image::Crop& crop);

} // namespace DrawingLib
