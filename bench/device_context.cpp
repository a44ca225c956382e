// A frame of grid cells through the device context: 40 x 50 cells, each a
// fill, a one-pixel frame and a number in Calibri 11, on a 1920 x 1080
// image. The anchor draws the same rectangles, lines and Pango layouts
// straight with Cairo, so the device context's own cost shows as the ratio.
// Goal: under 16 ms a frame and within 1.5 times the anchor.

#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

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

void GridThroughDeviceContext(benchmark::State& state)
{
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    Platform::ImageSurface image(1920, 1080);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    Platform::Font font({u"Calibri", dc.GetFontHeight(11)});
    for (auto _ : state) {
        dc.SelectFont(&font);
        dc.SetBkMode(Platform::kTransparentBackground);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const CRect cell{column * kCellWidthUnits, -row * kCellHeightUnits, (column + 1) * kCellWidthUnits,
                                 -(row + 1) * kCellHeightUnits};
                dc.FillRect(cell, (row + column) % 2 ? 0xFFFFFF : 0xF0F0F0);
                dc.FrameRect(cell, 10, 0xDDDCDA);
                dc.TextOut(cell.left + 21, cell.top - 21, CellNumber(row, column));
            }
        }
        dc.SelectFont(nullptr);
    }
}
BENCHMARK(GridThroughDeviceContext)->Unit(benchmark::kMillisecond);

void GridStraightWithCairo(benchmark::State& state)
{
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("Calibri");
    pango_font_description_set_absolute_size(font, 15 * PANGO_SCALE);
    for (auto _ : state) {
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
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(layout, font);
                const std::string text = CellNumberUtf8(row, column);
                pango_layout_set_text(layout, text.data(), int(text.size()));
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_move_to(cr, x + 2, y + 2);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
            }
        }
    }
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(GridStraightWithCairo)->Unit(benchmark::kMillisecond);

} // namespace
