// A frame of grid cells through the device context: 40 x 50 cells, each a
// fill, a one-pixel frame and a number in Calibri 11, on a 1920 x 1080
// image. The anchor draws the same rectangles, lines and text straight with
// Cairo and Pango, so the device context's own cost shows as the ratio.
// Each comes with the same strings every frame and with new strings every
// frame (a scrolled grid). Goal: under 16 ms a frame and within 1.5 times
// the anchor; for fresh strings within the anchor's time.

#include "StraightText.h"
#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 40, kRows = 50;
constexpr int kCellWidthUnits = 500, kCellHeightUnits = 219; // 48 x 21 pixels
constexpr int kCellWidthPixels = 48, kCellHeightPixels = 21;

std::u16string CellNumber(int row, int column)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", row * 100 + column, (row * 7 + column) % 100);
    return {text, text + std::char_traits<char>::length(text)};
}

std::string CellNumberUtf8(int row, int column)
{
    const std::u16string wide = CellNumber(row, column);
    return {wide.begin(), wide.end()};
}

// One frame of the grid. With `frame` 0 every frame draws the same
// strings; a growing frame number gives new strings every frame, as a
// scrolled grid does.
void DrawGrid(DrawingLib::CDeviceContext& dc, Platform::Font& font, int frame)
{
    dc.SelectFont(&font);
    dc.SetBkMode(Platform::kTransparentBackground);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const CRect cell{column * kCellWidthUnits, -row * kCellHeightUnits, (column + 1) * kCellWidthUnits,
                             -(row + 1) * kCellHeightUnits};
            dc.FillRect(cell, (row + column) % 2 ? 0xFFFFFF : 0xF0F0F0);
            dc.FrameRect(cell, 10, 0xDDDCDA);
            dc.TextOut(cell.left + 21, cell.top - 21, CellNumber(row + frame * kRows, column));
        }
    }
    dc.SelectFont(nullptr);
}

void GridThroughDeviceContext(benchmark::State& state, bool fresh)
{
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    Platform::ImageSurface image(1920, 1080);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    Platform::Font font({u"Calibri", double(dc.GetFontHeight(11))});
    int frame = 0;
    for (auto _ : state)
        DrawGrid(dc, font, fresh ? ++frame : 0);
}
BENCHMARK_CAPTURE(GridThroughDeviceContext, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GridThroughDeviceContext, fresh_strings, true)->Unit(benchmark::kMillisecond);

// The anchor does the work the measured side does and no more: the cell
// numbers are plain ASCII, which the canvas draws as their characters'
// glyphs, each character shaped once (see StraightText.h); fresh strings
// are new numbers in every frame.
void GridStraightWithCairo(benchmark::State& state, bool fresh)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    CStraightText text(StraightFontMap(BRINDLE_FONTCONFIG_FILE), "Calibri", 15);
    int frame = 0;
    for (auto _ : state) {
        const int shown = fresh ? ++frame : 0;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const double x = column * kCellWidthPixels, y = row * kCellHeightPixels;
                const double shade = (row + column) % 2 ? 1.0 : 240 / 255.0;
                cairo_set_source_rgb(cr, shade, shade, shade);
                cairo_rectangle(cr, x, y, kCellWidthPixels, kCellHeightPixels);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0xDA / 255.0, 0xDC / 255.0, 0xDD / 255.0);
                cairo_set_line_width(cr, 1);
                cairo_rectangle(cr, x + 0.5, y + 0.5, kCellWidthPixels - 1, kCellHeightPixels - 1);
                cairo_stroke(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                text.Show(cr, CellNumberUtf8(row + shown * kRows, column), x + 2, y + 2);
            }
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK_CAPTURE(GridStraightWithCairo, same_strings, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GridStraightWithCairo, fresh_strings, true)->Unit(benchmark::kMillisecond);

} // namespace
