// The canvas's clip rectangle, viewport origin and kept states: what the
// form host relies on to paint each control straight onto the window's
// image as if onto a layer of its own.

#include "DrawingTestSupport.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Picture.h"
#include "platform/Surfaces.h"
#include "platform/VectorPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using drawing_test::Rgb;

namespace {

// One named drawing. The function paints on whatever canvas it is handed, under that canvas's
// current clip and origins, and the name is streamed into the failure messages so that a failing
// loop pass says which operation broke.
struct ClipCanvasOp {
    std::string name;
    std::function<void(Platform::Canvas&)> draw;
};

// Encodes a 4 x 4 surface of one opaque colour to PNG bytes and decodes them again, so no image
// file is needed. Drawn at 40 x 30 it is also stretched.
std::shared_ptr<const Platform::Picture> BluePicture()
{
    Platform::ImageSurface source(4, 4);
    source.Fill(0xFF2040C0);
    const std::vector<std::uint8_t> bytes = source.PngBytes();
    return Platform::Picture::Decode(bytes);
}

// Operations that each cover the whole 40 x 30 image, or would without a
// clip.
std::vector<ClipCanvasOp> CoveringOps()
{
    // Colours handed to the canvas's own calls are 0x00BBGGRR, so 0x0000FF paints red, while
    // hatches and the vector painter take 0xAARRGGBB. Of the dotted frame's four sides just the
    // left one, at x = 10, falls on the image; that column crosses both the inside and the outside
    // of the clip used below.
    return {
        {"fill", [](Platform::Canvas& c) { c.FillRect({-5, -5, 50, 40}, 0x0000FF); }},
        {"frame", [](Platform::Canvas& c) { c.FrameRect({-2, -2, 42, 32}, 30, 0x00FF00); }},
        {"line", [](Platform::Canvas& c) { c.DrawLine({-5, 15}, {50, 15}, 40, 0xFF0000, Platform::LineCap::Square); }},
        {"hatch",
         [](Platform::Canvas& c) { c.FillHatch({0, 0, 40, 30}, Platform::Hatch::Cross, 0xFF000000, 0xFFFFFF00); }},
        {"invert", [](Platform::Canvas& c) { c.InvertRect({0, 0, 40, 30}); }},
        {"dotted frame", [](Platform::Canvas& c) { c.DottedFrame({10, -5, 50, 40}, 0); }},
        {"text",
         [](Platform::Canvas& c) {
             // The font lives on this lambda's stack, so the previous one must be selected again
             // before it ends, or the canvas would be left with a pointer to a dead font.
             Platform::Font big(Platform::FontSpec{u"Sans", -40});
             Platform::Font* before = c.SelectFont(&big);
             const std::uint32_t back = c.SetBkColor(0x00FFFF);
             c.DrawText({-4, -8}, u"WWWW");
             c.SetBkColor(back);
             c.SelectFont(before);
         }},
        {"picture", [](Platform::Canvas& c) { c.DrawPicture(BluePicture(), {0, 0, 40, 30}); }},
        {"vector fill and hatch",
         [](Platform::Canvas& c) {
             Platform::VectorPainter painter(c);
             painter.FillRectangle({0, 0, 0.2, 0.3}, 0xFF808000);
             painter.FillHatch({0.2, 0, 0.3, 0.3}, Platform::Hatch::Percent50, 0xFF000000, 0xFFFFFFFF);
         }},
    };
}

bool IsWhite(const Platform::ImageSurface& image, int x, int y) { return image.Pixel(x, y) == 0xFFFFFFFF; }

} // namespace

TEST(CanvasClip, DrawingOutsideTheClipDoesNotLand)
{
    // The clip is given under a window origin of -2, -3: device {7, 7, 14, 13}.
    const Platform::IntRect device{7, 7, 14, 13};
    for (const ClipCanvasOp& op : CoveringOps()) {
        Platform::ImageSurface image(40, 30);
        auto canvas = Platform::Canvas::ForImage(image);
        // Kept before any origin or clip is set, so that the RestoreState further down lifts the
        // clip.
        canvas->SaveState();
        canvas->SetWindowOrg({-2, -3});
        // Device coordinates are logical ones minus the window origin: 5 + 2 = 7, 4 + 3 = 7, 12 +
        // 2 = 14 and 10 + 3 = 13, with the right and bottom edges exclusive.
        canvas->IntersectClipRect({5, 4, 12, 10});
        canvas->SetWindowOrg({0, 0}); // the clip stays where it fell on the device
        op.draw(*canvas);
        int inside = 0, outside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool in = x >= device.left && x < device.right && y >= device.top && y < device.bottom;
                (in ? inside : outside) += !IsWhite(image, x, y);
            }
        EXPECT_EQ(outside, 0) << op.name;
        // Without this check a clip that swallowed everything would pass as well.
        EXPECT_GT(inside, 0) << op.name;

        canvas->RestoreState();
        op.draw(*canvas);
        // Counts ink beyond the old clip only, because the second drawing goes over the first: the
        // inversion, for one, turns the pixels inside back to white.
        int lifted = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                lifted += !IsWhite(image, x, y) &&
                          !(x >= device.left && x < device.right && y >= device.top && y < device.bottom);
        EXPECT_GT(lifted, 0) << op.name << ": the clip is lifted";
    }
}

TEST(CanvasClip, ClipsNestAndRestoringBringsBackOriginsFontColoursAndClip)
{
    Platform::ImageSurface image(20, 20);
    auto canvas = Platform::Canvas::ForImage(image);
    Platform::Font font(Platform::FontSpec{u"Sans", -11});
    Platform::Font* const defaultFont = canvas->SelectedFont();

    canvas->SaveState();
    canvas->IntersectClipRect({0, 0, 10, 10});
    canvas->SaveState();
    // A further clip can only narrow the one in force: {0, 0, 10, 10} and {5, 5, 20, 20} leave {5,
    // 5, 10, 10}. So (7, 7) is painted, while (3, 3), (12, 12) and (7, 12) each miss one of the
    // two.
    canvas->IntersectClipRect({5, 5, 20, 20});
    canvas->SelectFont(&font);
    canvas->SetTextColor(0x123456);
    canvas->SetBkColor(0x654321);
    canvas->SetBkMode(Platform::kTransparentBackground);
    canvas->FillRect({0, 0, 20, 20}, 0x0000FF);
    EXPECT_EQ(Rgb(image, 7, 7), 0xFF0000u) << "where both clips meet";
    EXPECT_TRUE(IsWhite(image, 3, 3) && IsWhite(image, 12, 12) && IsWhite(image, 7, 12));

    canvas->SetWindowOrg({3, 4});
    canvas->SetViewportOrg({1, 2});
    canvas->RestoreState();
    EXPECT_EQ(canvas->GetWindowOrg(), (Platform::IntPoint{0, 0}));
    EXPECT_EQ(canvas->GetViewportOrg(), (Platform::IntPoint{0, 0}));
    EXPECT_EQ(canvas->SelectedFont(), defaultFont);
    // The setters return the value they replace, so these three calls read the restored state:
    // black text, white background, opaque mode.
    EXPECT_EQ(canvas->SetTextColor(0), 0u);
    EXPECT_EQ(canvas->SetBkColor(0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(canvas->SetBkMode(Platform::kOpaqueBackground), Platform::kOpaqueBackground);
    canvas->FillRect({0, 0, 20, 20}, 0x00FF00);
    EXPECT_EQ(Rgb(image, 3, 3), 0x00FF00u) << "the outer clip is back";
    EXPECT_TRUE(IsWhite(image, 12, 12));

    canvas->RestoreState();
    canvas->RestoreState(); // nothing kept: nothing happens
    // Reaches (15, 15), which the outer clip excluded, so neither clip is left.
    canvas->FillRect({0, 0, 20, 20}, 0x000000);
    EXPECT_EQ(Rgb(image, 15, 15), 0x000000u);
}

TEST(CanvasClip, ARecordingReplaysItsClipAndStates)
{
    Platform::Recording recording;
    Platform::Canvas& c = recording.GetCanvas();
    c.SaveState();
    c.SetViewportOrg({10, 10});
    // Set under the viewport origin, the clip lies at device {10, 10, 15, 15}. That is why (12,
    // 12) is painted and x = 9, x = 15 and y = 15 stay white.
    c.IntersectClipRect({0, 0, 5, 5});
    c.FillRect({-20, -20, 40, 40}, 0x0000FF);
    c.RestoreState();
    c.FillRect({0, 0, 2, 2}, 0x00FF00);

    Platform::ImageSurface image(20, 20);
    auto canvas = Platform::Canvas::ForImage(image);
    recording.ReplayOnto(*canvas);
    EXPECT_EQ(Rgb(image, 12, 12), 0xFF0000u);
    EXPECT_TRUE(IsWhite(image, 9, 12) && IsWhite(image, 15, 12) && IsWhite(image, 12, 15));
    EXPECT_EQ(Rgb(image, 1, 1), 0x00FF00u) << "the viewport and clip ended with the kept state";
    EXPECT_EQ(canvas->GetViewportOrg(), (Platform::IntPoint{0, 0}));
}

TEST(CanvasViewport, DrawingAtAViewportOriginIsTheSameDrawingMoved)
{
    // Hatches, pictures and the vector painter work in device space: they
    // must move with the viewport origin too, so that a control looks the
    // same wherever the host puts it.
    std::vector<ClipCanvasOp> ops = CoveringOps();
    ops.push_back({"offset hatch", [](Platform::Canvas& c) {
                       // The zero background is fully transparent, so the gaps of the pattern are
                       // compared too.
                       c.FillHatch({3, 3, 17, 11}, Platform::Hatch::DiagonalBrick, 0xFF0000FF, 0);
                   }});
    ops.push_back({"smooth stroke", [](Platform::Canvas& c) {
                       Platform::VectorPainter painter(c);
                       painter.StrokeRectangle({0.05, 0.05, 0.17, 0.11}, 0.02, 0xFF00A000);
                   }});
    for (const ClipCanvasOp& op : ops) {
        Platform::ImageSurface still(40, 30), moved(60, 50);
        auto stillCanvas = Platform::Canvas::ForImage(still);
        stillCanvas->SetWindowOrg({-1, -2});
        op.draw(*stillCanvas);
        auto canvas = Platform::Canvas::ForImage(moved);
        // Neither 13 nor 11 is a multiple of 8, the size of a hatch cell, so a pattern anchored to
        // the surface instead of the origin would come out shifted against the still image.
        canvas->SetViewportOrg({13, 11});
        // Must come before the window origin is set: the clip then lies at device {13, 11, 53,
        // 41}, matching the offset used in the comparison.
        canvas->IntersectClipRect({0, 0, 40, 30}); // the still image's extent
        canvas->SetWindowOrg({-1, -2});
        op.draw(*canvas);
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                differing += still.Pixel(x, y) != moved.Pixel(x + 13, y + 11);
        EXPECT_EQ(differing, 0) << op.name;
        // One pixel just beyond each side of that clip: left, top, right and bottom.
        EXPECT_TRUE(IsWhite(moved, 12, 20) && IsWhite(moved, 30, 10) && IsWhite(moved, 53, 20) &&
                    IsWhite(moved, 30, 41))
            << op.name;
    }
}
