/*
 * Turns a hatch value into an 8 x 8 bitmap and that bitmap into a repeating cairo pattern. Each
 * hatch is eight bytes, one per row from the top, with the highest bit as the leftmost pixel; the
 * percentage hatches are computed by Dither, the others are written out. HatchRows picks the
 * bytes, and RepeatingTile paints them into a small surface in the pixel format its caller names.
 * HatchPattern and HatchSource differ only in that format and in what they write for a marked
 * pixel.
 */
#include "platform/CanvasImpl.h"

#include <array>
#include <cstdint>

namespace Platform {
namespace hatch_tables {

using Rows = std::array<unsigned char, 8>;

// The percentage patterns spread their dots by an ordered-dither matrix:
// a pixel is on when its threshold is below the share of 64 pixels.
constexpr unsigned char kThreshold[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// Builds the rows for a pattern with share of its 64 pixels on. The matrix holds each number from
// 0 to 63 once, so exactly share pixels pass the test, and a denser pattern keeps all the dots of
// a sparser one. Dither(3) takes thresholds 0, 1 and 2: row 0 becomes 0x88, row 4 becomes 0x08 and
// the rest stay 0. Dither(32) gives a checkerboard of 0xAA and 0x55 rows.
constexpr Rows Dither(int share)
{
    Rows rows{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kThreshold[y][x] < share)
                rows[y] |= static_cast<unsigned char>(0x80 >> x);
    return rows;
}

// In the order of Hatch; our own drawings of the named patterns.
constexpr Rows kTables[kHatchCount] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                              // Horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // Vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},         // ForwardDiagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},         // BackwardDiagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // Cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},         // DiagonalCross
    Dither(3),                                                // Percent05
    Dither(6),                                                // Percent10
    Dither(13),                                               // Percent20
    Dither(16),                                               // Percent25
    Dither(19),                                               // Percent30
    Dither(26),                                               // Percent40
    Dither(32),                                               // Percent50
    Dither(38),                                               // Percent60
    Dither(45),                                               // Percent70
    Dither(48),                                               // Percent75
    Dither(51),                                               // Percent80
    Dither(58),                                               // Percent90
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},         // LightDownwardDiagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},         // LightUpwardDiagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},         // DarkDownwardDiagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},         // DarkUpwardDiagonal
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1},         // WideDownwardDiagonal
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83},         // WideUpwardDiagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},         // LightVertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                           // LightHorizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},         // NarrowVertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},                     // NarrowHorizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},         // DarkVertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},                     // DarkHorizontal
    {0x88, 0x44, 0x22, 0x11, 0, 0, 0, 0},                     // DashedDownwardDiagonal
    {0x11, 0x22, 0x44, 0x88, 0, 0, 0, 0},                     // DashedUpwardDiagonal
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                           // DashedHorizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},         // DashedVertical
    {0x80, 0x04, 0x40, 0x02, 0x20, 0x01, 0x10, 0x08},         // SmallConfetti
    {0xC0, 0xC6, 0x06, 0x30, 0x33, 0x03, 0x18, 0x18},         // LargeConfetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},         // ZigZag
    {0x00, 0x30, 0x49, 0x06, 0x00, 0x30, 0x49, 0x06},         // Wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},         // DiagonalBrick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},         // HorizontalBrick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},         // Weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},         // Plaid
    {0x00, 0x20, 0x10, 0x20, 0x00, 0x04, 0x08, 0x04},         // Divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},         // DottedGrid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},         // DottedDiamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},         // Shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},         // Trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},         // Sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},         // SmallGrid
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},         // SmallCheckerBoard
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},         // LargeCheckerBoard
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80},         // OutlinedDiamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},         // SolidDiamond
};

} // namespace hatch_tables

// Answers a pointer to eight row bytes in a constant table, valid for the whole run and not to be
// freed. The table is indexed by the enum's value, so a new Hatch needs its row at the same
// position.
const unsigned char* HatchRows(Hatch hatch)
{
    const int index = static_cast<int>(hatch);
    // An unknown value draws the cross rather than reading past the tables.
    return hatch_tables::kTables[index >= 0 && index < kHatchCount ? index : static_cast<int>(Hatch::Cross)].data();
}

namespace hatch_tables {

// An 8 x 8 tile of the format, each pixel set through the writer from
// whether the hatch marks it, repeating pixel for pixel.
template <class Pixel, class Write>
cairo_pattern_t* RepeatingTile(Hatch hatch, cairo_format_t format, Write write)
{
    // The caller owns the returned pattern and has to release it with cairo_pattern_destroy. Pixel
    // must be as wide as one pixel of the format: one byte for A8, four for ARGB32.
    const unsigned char* rows = HatchRows(hatch);
    cairo_surface_t* tile = cairo_image_surface_create(format, 8, 8);
    // Cairo asks for a flush before its pixel memory is touched directly, and for mark_dirty after
    // the writes, so that it does not go on using older contents.
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    // The stride is in bytes and chosen by cairo, so each row is found from the byte pointer
    // before the cast to Pixel.
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<Pixel*>(data + y * stride);
        // The mask walks from the high bit to the low one: a row of 0xE0 marks x = 0, 1 and 2.
        for (int x = 0; x < 8; ++x)
            row[x] = write((rows[y] & (0x80 >> x)) != 0);
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the surface, so dropping this one leaves the tile
    // alive until the pattern goes.
    cairo_surface_destroy(tile);
    // Without this a surface pattern is transparent outside its 8 x 8 pixels, and only one tile
    // would show.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Nearest sampling keeps the dots hard-edged; a smoothing filter would blend marked and
    // unmarked neighbours when the pattern is scaled or shifted by part of a pixel.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

} // namespace hatch_tables

// Carries coverage alone, with no colour: opaque where the hatch marks and transparent between,
// which suits use as a mask over a colour chosen elsewhere.
cairo_pattern_t* HatchPattern(Hatch hatch)
{
    return hatch_tables::RepeatingTile<unsigned char>(hatch, CAIRO_FORMAT_A8,
                                                      [](bool mark) -> unsigned char { return mark ? 0xFF : 0; });
}

// Carries its own colour, with alpha in the top byte of argb, so it can serve directly as a
// source. Pixels between the marks are fully transparent.
cairo_pattern_t* HatchSource(Hatch hatch, std::uint32_t argb)
{
    const std::uint32_t alpha = argb >> 24;
    // Cairo's ARGB32 wants colour channels already multiplied by alpha. Adding 127 rounds to the
    // nearest level: a channel of 3 at alpha 128 is 1.506 and becomes 2, where plain division
    // would give 1. The result never exceeds alpha, as the format requires; 0x80FF0000 becomes
    // 0x80800000.
    const auto premultiplied = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
    const std::uint32_t pixel = alpha << 24 | premultiplied((argb >> 16) & 0xFF) << 16 |
                                premultiplied((argb >> 8) & 0xFF) << 8 | premultiplied(argb & 0xFF);
    return hatch_tables::RepeatingTile<std::uint32_t>(hatch, CAIRO_FORMAT_ARGB32,
                                                      [pixel](bool mark) { return mark ? pixel : 0u; });
}

} // namespace Platform
