// Solid fills, one-pixel frames and straight lines land on the pixels
// Cairo would give the same geometry, under moved origins and nested
// clips: a pixel canvas writes them straight into its image, and every
// other operation still draws through Cairo beside them.

#include "platform/Canvas.h"
#include "platform/CanvasImpl.h"
#include "platform/GoldenImage.h"
#include "platform/Picture.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Platform::Canvas;
using Platform::DifferingPixels;
using Platform::IntPoint;
using Platform::IntRect;

// Draws the same shapes once through Canvas and once with plain Cairo calls, and expects no
// differing pixel. A table of cases pairs a drawing in logical coordinates with its reference in
// device pixels, and the first test runs both on fresh images of this side length. Further tests
// cover blending over an earlier fill, pictures under a clip and a fill of a large image. A device
// coordinate is the logical one plus the viewport origin minus the window origin; right and bottom
// edges are exclusive.
constexpr int kRasterSide = 40;

// The same drawing made with Cairo itself on the device grid: what the
// canvas drew through Cairo before it wrote pixels straight.
struct RasterReference {
    // Borrowed: the test creates and destroys the context.
    cairo_t* cr;
    void Colour(std::uint32_t c) const
    {
        // Colours hold red in the low byte: 0x0000FF is red, and 0x808000 gives red 0 with green
        // and blue at 128/255.
        cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    }
    void Fill(IntRect r, std::uint32_t c) const
    {
        Colour(c);
        cairo_rectangle(cr, std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(r.right - r.left),
                        std::abs(r.bottom - r.top));
        cairo_fill(cr);
    }
    void Frame(IntRect r, std::uint32_t c) const
    {
        Colour(c);
        cairo_set_line_width(cr, 1);
        // A one-pixel stroke reaches half a pixel to each side of its path, so the path runs
        // through the centres of the border pixels: {2, 3, 20, 15} starts at (2.5, 3.5), spans 17
        // by 11 and covers columns 2 to 19 and rows 3 to 14.
        cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        cairo_stroke(cr);
    }
    void Line(IntPoint a, IntPoint b, std::uint32_t c) const
    {
        Colour(c);
        cairo_set_line_width(cr, 1);
        // Only the axis across the line moves to pixel centres. Along it Cairo's default butt caps
        // end at the given points, so {2, 5} to {30, 5} covers pixels 2 to 29 of row 5, whichever
        // end comes first.
        const double dx = a.x == b.x ? 0.5 : 0, dy = a.y == b.y ? 0.5 : 0;
        cairo_move_to(cr, a.x + dx, a.y + dy);
        cairo_line_to(cr, b.x + dx, b.y + dy);
        cairo_stroke(cr);
    }
};

struct RasterCase {
    std::string name;
    IntPoint viewport;
    IntPoint window;
    std::vector<IntRect> clips; // logical, nested
    std::function<void(Canvas&)> draw;
    // The same in device pixels, clipped by the test's own Cairo clip.
    std::function<void(const RasterReference&)> reference;
};

std::vector<RasterCase> RasterCases()
{
    // Captured by value in the lambdas, which outlive this function.
    const std::uint32_t red = 0x0000FF, teal = 0x808000, grey = 0xF0F0F0;
    // The reference rectangles are worked out by hand. With viewport {10, 6} and window {4, -2}
    // the shift is (6, 8), so {0, 0, 8, 5} lands on {6, 8, 14, 13}. Under viewport {5, 5} the two
    // nested clips become {5, 5, 25, 25} and {15, 2, 45, 17}, which meet in {15, 5, 25, 17}.
    return {
        {"fill within", {}, {}, {}, [=](Canvas& c) { c.FillRect({3, 4, 17, 9}, red); },
         [=](const RasterReference& r) { r.Fill({3, 4, 17, 9}, red); }},
        {"fill given right to left and bottom up", {}, {}, {}, [=](Canvas& c) { c.FillRect({17, 9, 3, 4}, teal); },
         [=](const RasterReference& r) { r.Fill({3, 4, 17, 9}, teal); }},
        {"fill beyond the image", {}, {}, {}, [=](Canvas& c) { c.FillRect({-100000, -5, 100000, 12}, grey); },
         [=](const RasterReference& r) { r.Fill({0, 0, kRasterSide, 12}, grey); }},
        {"fill at moved origins", {10, 6}, {4, -2}, {}, [=](Canvas& c) { c.FillRect({0, 0, 8, 5}, red); },
         [=](const RasterReference& r) { r.Fill({6, 8, 14, 13}, red); }},
        {"fill under nested clips", {5, 5}, {}, {{0, 0, 20, 20}, {10, -3, 40, 12}},
         [=](Canvas& c) { c.FillRect({-5, -5, 50, 50}, teal); },
         [=](const RasterReference& r) { r.Fill({15, 5, 25, 17}, teal); }},
        {"fill under clips that do not meet", {}, {}, {{0, 0, 10, 10}, {20, 20, 30, 30}},
         [=](Canvas& c) { c.FillRect({0, 0, 40, 40}, red); }, [](const RasterReference&) {}},
        {"frame", {}, {}, {}, [=](Canvas& c) { c.FrameRect({2, 3, 20, 15}, 1, red); },
         [=](const RasterReference& r) { r.Frame({2, 3, 20, 15}, red); }},
        {"frame of pen width 0", {}, {}, {}, [=](Canvas& c) { c.FrameRect({2, 3, 4, 5}, 0, teal); },
         [=](const RasterReference& r) { r.Frame({2, 3, 4, 5}, teal); }},
        {"frame one pixel wide", {}, {}, {}, [=](Canvas& c) { c.FrameRect({5, 3, 6, 15}, 1, teal); },
         [=](const RasterReference& r) { r.Frame({5, 3, 6, 15}, teal); }},
        {"frame cut by a clip", {3, 3}, {}, {{5, 5, 40, 40}}, [=](Canvas& c) { c.FrameRect({0, 0, 20, 20}, 1, red); },
         [=](const RasterReference& r) { r.Frame({3, 3, 23, 23}, red); }},
        {"lines each way", {}, {}, {},
         [=](Canvas& c) {
             c.DrawLine({2, 5}, {30, 5}, 1, red, Platform::LineCap::Flat);
             // Pen width 0 must give the same one-pixel line as width 1, here with the end points
             // reversed.
             c.DrawLine({30, 9}, {2, 9}, 0, teal, Platform::LineCap::Flat);
             c.DrawLine({4, 12}, {4, 36}, 1, red, Platform::LineCap::Flat);
             c.DrawLine({8, 36}, {8, 12}, 1, teal, Platform::LineCap::Flat);
         },
         [=](const RasterReference& r) {
             r.Line({2, 5}, {30, 5}, red);
             r.Line({30, 9}, {2, 9}, teal);
             r.Line({4, 12}, {4, 36}, red);
             r.Line({8, 36}, {8, 12}, teal);
         }},
        {"lines at moved origins under a clip", {-4, 7}, {-10, 0}, {{0, 0, 25, 20}},
         [=](Canvas& c) {
             // The line runs far past the image on both sides; the clip, {6, 7, 31, 27} in device
             // pixels, cuts it to columns 6 to 30.
             c.DrawLine({-50, 3}, {80, 3}, 1, red, Platform::LineCap::Flat);
             c.DrawLine({12, -50}, {12, 80}, 1, teal, Platform::LineCap::Flat);
         },
         [=](const RasterReference& r) {
             r.Line({-44, 10}, {86, 10}, red);
             r.Line({18, -43}, {18, 87}, teal);
         }},
    };
}

// Device-pixel clip of the case: the nested logical clips under the
// case's origins.
void ClipReference(cairo_t* cr, const RasterCase& test)
{
    const int dx = test.viewport.x - test.window.x, dy = test.viewport.y - test.window.y;
    for (const IntRect& clip : test.clips) {
        cairo_rectangle(cr, clip.left + dx, clip.top + dy, clip.right - clip.left, clip.bottom - clip.top);
        // cairo_clip intersects with the clip in force and empties the path, so each pass narrows
        // the region as a nested clip must.
        cairo_clip(cr);
    }
}

TEST(CanvasRaster, FillsFramesAndLinesMatchCairosPixels)
{
    for (const RasterCase& test : RasterCases()) {
        SCOPED_TRACE(test.name);
        Platform::ImageSurface drawn(kRasterSide, kRasterSide);
        {
            auto canvas = Canvas::ForImage(drawn);
            canvas->SaveState();
            canvas->SetViewportOrg(test.viewport);
            canvas->SetWindowOrg(test.window);
            for (const IntRect& clip : test.clips)
                canvas->IntersectClipRect(clip);
            test.draw(*canvas);
            canvas->RestoreState();
        }
        Platform::ImageSurface expected(kRasterSide, kRasterSide);
        {
            cairo_t* cr = cairo_create(expected.Internals().surface);
            // Without antialiasing no pixel gets partial coverage, so the comparison can be exact.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            ClipReference(cr, test);
            test.reference(RasterReference{cr});
            cairo_destroy(cr);
        }
        EXPECT_EQ(DifferingPixels(drawn, expected), 0);
    }
}

// Straight pixels and Cairo's drawing meet in one image: a fill written
// straight is seen by a later Cairo blend, and a restored state lifts the
// clip for both.
TEST(CanvasRaster, StraightPixelsAndCairoDrawingShareTheImage)
{
    Platform::ImageSurface image(kRasterSide, kRasterSide);
    auto canvas = Canvas::ForImage(image);
    canvas->FillRect({0, 0, 20, 20}, 0x0000FF);
    canvas->FillRect({0, 0, 20, 20}, 0xFF0000, 128); // blended by Cairo over the straight fill
    const std::uint32_t blended = image.Pixel(5, 5);
    // Pixel() reads as 0xAARRGGBB, so the red fill alone would give 0xFFFF0000. Alpha 128 mixes
    // about half of each colour, near 0x7F red and 0x80 blue; the checks against 0x60 fail if
    // either fill is lost.
    EXPECT_NE(blended, 0xFFFF0000u);
    EXPECT_NE(blended, 0xFF0000FFu);
    EXPECT_GT((blended >> 16) & 0xFF, 0x60u);
    EXPECT_GT(blended & 0xFF, 0x60u);

    canvas->SaveState();
    canvas->IntersectClipRect({0, 0, 10, 10});
    canvas->FillRect({0, 0, 40, 40}, 0x00FF00);
    canvas->RestoreState();
    canvas->FillRect({30, 30, 40, 40}, 0x00FF00);
    EXPECT_EQ(image.Pixel(9, 9), 0xFF00FF00u);
    // Just outside the clip {0, 0, 10, 10}, whose right and bottom edges are exclusive, so the
    // earlier blend must remain.
    EXPECT_EQ(image.Pixel(10, 10), blended);
    EXPECT_EQ(image.Pixel(35, 35), 0xFF00FF00u);
}

// A picture of every kind of pixel (opaque, see-through, half and
// barely there, over black, white and colour) laid on whole pixels blends
// exactly as Cairo blends it, and stays inside the clip.
TEST(CanvasRaster, PicturesOnWholePixelsBlendAsCairoDoes)
{
    Platform::ImageSurface picturePixels(12, 12);
    picturePixels.Fill(0);
    {
        auto painter = Canvas::ForImage(picturePixels);
        // Each alpha takes two columns and each colour two rows, 36 squares in all. The colour is
        // masked to 24 bits because the last factor exceeds them: 0x3060F0 * 6 = 0x12245A0 becomes
        // 0x2245A0.
        const std::uint8_t alphas[] = {255, 200, 128, 64, 1, 0};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                painter->FillRect({2 * i, 2 * j, 2 * i + 2, 2 * j + 2}, 0x3060F0u * (j + 1) & 0xFFFFFF, alphas[i]);
    }
    const auto picture = Platform::Picture::FromImage(picturePixels);
    const auto background = [](Canvas& c) {
        c.FillRect({0, 0, kRasterSide, 14}, 0x000000);
        c.FillRect({0, 14, kRasterSide, 28}, 0xFFFFFF);
        c.FillRect({0, 28, kRasterSide, kRasterSide}, 0x2080C0);
    };
    struct Placement {
        std::string name;
        Canvas::PictureBox box;
        std::optional<Canvas::PictureBox> source;
        IntRect clip;
    };
    const Placement placements[] = {
        {"whole", {3, 1, 12, 12}, std::nullopt, {0, 0, kRasterSide, kRasterSide}},
        {"part of it", {20, 20, 6, 8}, Canvas::PictureBox{4, 2, 6, 8}, {0, 0, kRasterSide, kRasterSide}},
        {"cut by the clip", {30, 8, 12, 12}, std::nullopt, {0, 10, 36, 17}},
    };
    for (const Placement& place : placements) {
        SCOPED_TRACE(place.name);
        Platform::ImageSurface drawn(kRasterSide, kRasterSide), expected(kRasterSide, kRasterSide);
        {
            auto canvas = Canvas::ForImage(drawn);
            background(*canvas);
            canvas->SetViewportOrg({2, 3});
            // The placement's clip is in device pixels, so the viewport origin is taken off here
            // for the canvas to add back: a left edge of 0 is passed as -2.
            canvas->IntersectClipRect({place.clip.left - 2, place.clip.top - 3, place.clip.right - 2,
                                       place.clip.bottom - 3});
            canvas->DrawPicture(picture, place.box, place.source);
        }
        {
            auto canvas = Canvas::ForImage(expected);
            // Both images get their background from Canvas, so a difference points to the picture
            // drawing.
            background(*canvas);
        }
        {
            cairo_t* cr = cairo_create(expected.Internals().surface);
            cairo_rectangle(cr, place.clip.left, place.clip.top, place.clip.right - place.clip.left,
                            place.clip.bottom - place.clip.top);
            cairo_clip(cr);
            const Canvas::PictureBox from = place.source.value_or(Canvas::PictureBox{0, 0, 12, 12});
            const double x = place.box.x + 2, y = place.box.y + 3;
            // Places the surface so that the source's corner falls on the box's corner. For "part
            // of it" the box lands at (22, 23) and the source starts at (4, 2), so the surface's
            // origin goes to (18, 21).
            cairo_set_source_surface(cr, picturePixels.Internals().surface, x - from.x, y - from.y);
            cairo_rectangle(cr, x, y, place.box.width, place.box.height);
            cairo_fill(cr);
            cairo_destroy(cr);
        }
        EXPECT_EQ(DifferingPixels(drawn, expected), 0);
    }
}

// A window-sized fill, written past the caches, lands on the same pixels
// as a small one: clipped, at odd starts and ends of its rows.
TEST(CanvasRaster, WindowSizedFillsLandWithinTheirClip)
{
    const int width = 1003, height = 601;
    Platform::ImageSurface drawn(width, height), expected(width, height);
    {
        auto canvas = Canvas::ForImage(drawn);
        canvas->SetViewportOrg({3, 1});
        canvas->IntersectClipRect({-2, 0, 995, 590});
        canvas->FillRect({-50, -50, 2000, 2000}, 0xF0F0F0);
    }
    {
        cairo_t* cr = cairo_create(expected.Internals().surface);
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
        // The clip {-2, 0, 995, 590} moved by (3, 1): columns 1 to 997 and rows 1 to 590. A margin
        // stays untouched on every side, 5 columns at the right and 10 rows at the bottom, so a
        // write past the clip shows up.
        cairo_rectangle(cr, 1, 1, 997, 590);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    EXPECT_EQ(DifferingPixels(drawn, expected), 0);
}

} // namespace
