/*
 * Puts lines and encoded pictures on a canvas and does the colour and size arithmetic that goes
 * with them. ShadeColor takes a colour apart, changes its luminance alone and puts it together
 * again. DrawPictureBytes decodes into the caller's holder, gets the size from PictureDrawnSize
 * and then draws, so a holder that already has its picture skips the decoding.
 */
#include "drawing/DrawingHelpers.h"

#include "drawing/Image.h"
#include "model/ColorConversion.h"
#include "platform/Canvas.h"
#include "platform/Picture.h"

#include <cmath>

namespace DrawingLib {

void DrawLineTo(Platform::Canvas& canvas, CPoint start, CPoint end, int width, std::uint32_t colour, int penStyle)
{
    const int dash = penStyle & 0xF;
    // Dash values 6 to 15 have no style of their own and draw solid.
    canvas.DrawLine({start.x, start.y}, {end.x, end.y}, width, colour & 0xFFFFFF, Platform::LineCap::Flat,
                    dash <= 5 ? Platform::DashStyle(dash) : Platform::DashStyle::Solid);
}

bool IsEmptyRect(const CRect& rect) { return rect.right == rect.left || rect.bottom == rect.top; }

void RgbToHls(std::uint32_t colour, double& hue, double& luminance, double& saturation)
{
    const Spreadsheet::Hls hls = Spreadsheet::RgbToHls(colour & 0xFFFFFF);
    hue = hls.hue;
    luminance = hls.luminance;
    saturation = hls.saturation;
}

std::uint32_t HlsToRgb(double hue, double luminance, double saturation)
{
    return Spreadsheet::HlsToRgb({static_cast<std::int16_t>(hue), static_cast<std::int16_t>(luminance),
                                  static_cast<std::int16_t>(saturation)});
}

std::uint32_t ShadeColor(std::uint32_t colour, double tint)
{
    if (colour == 0)
        return 0;
    double h = 0, l = 0, s = 0;
    RgbToHls(colour, h, l, s);
    // On a scale of 0 to 240, luminance 100 becomes 50 at tint -0.5 and 50 + 120 = 170 at tint
    // 0.5.
    l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + Spreadsheet::HlsMax * tint;
    return HlsToRgb(h, l, s);
}

CSize PictureDrawnSize(int W, int H, int w, int h, int mode)
{
    switch (mode) {
    case 0: return {W, H};
    case 1: return {w, h};
    case 3: {
        // Fitting into nothing draws nothing rather than dividing by zero.
        if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
            return {};
        CSize size;
        // The side that overshoots more decides: 400 x 200 into 100 x 100 compares 4 with 2, so
        // the width becomes 100 and the height 100 * 200 / 400 = 50.
        if (double(W) / w > double(H) / h) {
            size.cx = double(W) / w > 1 ? w : W;
            size.cy = static_cast<int>(std::trunc(double(size.cx) * H / W));
        } else {
            size.cy = double(H) / h > 1 ? h : H;
            size.cx = static_cast<int>(std::trunc(double(size.cy) * W / H));
        }
        return size;
    }
    default: return {};
    }
}

void DrawPictureBytes(PictureHolder& holder, Platform::Canvas& canvas, const CRect& r,
                      std::span<const std::uint8_t> bytes, int mode, const Image::Crop& crop)
{
    if (bytes.empty()) {
        DrawPicturePlaceholder(canvas, r);
        return;
    }
    // A filled holder is used without looking at the bytes, so keep one holder per picture. A
    // failed decoding leaves it empty and is tried again next time.
    if (!holder.image)
        holder.image = Platform::Picture::Decode(bytes);
    if (!holder.image) {
        DrawPicturePlaceholder(canvas, r);
        return;
    }
    const int W = holder.image->Width(), H = holder.image->Height();
    const int w = r.right - r.left, h = std::abs(r.bottom - r.top);
    const CSize drawn = PictureDrawnSize(W, H, w, h, mode);
    if (drawn.cx <= 0 || drawn.cy <= 0)
        return;
    const Platform::Canvas::PictureBox box{double(r.left), double(r.top), double(drawn.cx), double(drawn.cy)};
    if (crop.IsEmpty()) {
        canvas.DrawPicture(holder.image, box);
        return;
    }
    // With W = 200 and 25000 cropped from the left and from the right, x is 50 and the source is
    // 100 wide.
    const double x = double(crop.left) * W / 100000, y = double(crop.top) * H / 100000;
    const Platform::Canvas::PictureBox source{x, y, W - x - double(crop.right) * W / 100000,
                                              H - y - double(crop.bottom) * H / 100000};
    canvas.DrawPicture(holder.image, box, source);
}

} // namespace DrawingLib
