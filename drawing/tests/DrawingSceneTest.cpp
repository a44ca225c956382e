/*
 * Draws through CDeviceContext onto image, recording and PDF canvases and checks the pixels that
 * come out. One scene function feeds both the golden-image test and the record-and-replay test, so
 * a change to it alters what both of them compare. Logical units are thousandths of an inch with y
 * negative downwards, so at 96 dpi 104 units are 9.98, in effect 10 pixels. The other two tests
 * check the scale of a PDF page and how a window origin affects a painter that works in inches.
 */
#include "drawing/DeviceContext.h"
#include "drawing/GpPainter.h"

#include "DrawingTestSupport.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"
#include "platform/VectorPainter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using DrawingLib::CDeviceContext;
using DrawingLib::IDeviceContext;
using drawing_test::Rgb;

namespace {

// Paints a translucent green rectangle in inches.
class SceneInchPainter : public DrawingLib::GP::CPainter {
public:
    explicit SceneInchPainter(CRect rect) : m_rect(rect) {}
    void Paint(IDeviceContext&, Platform::VectorPainter& graphics) override
    {
        // The vector painter takes 0xAARRGGBB, so this is alpha 0x80 with green 0xA0; the device
        // context calls in the scene below keep red in the lowest byte instead.
        graphics.FillRectangle(ToInches(m_rect), 0x8000A000);
    }

private:
    CRect m_rect;
};

// The reference scene: 160 x 100 pixels at 96 dpi.
void DrawReferenceScene(IDeviceContext& dc)
{
    dc.FillRect({104, -104, 521, -417}, 0xF0F0F0);
    dc.FrameRect({104, -104, 521, -417}, 10, 0x000000);   // 1 px
    // 31 units are 2.98 pixels, drawn as 3. Blue is the high byte here, so 0xD77800 reads back as
    // RGB 0x0078D7 in the golden test.
    dc.FrameRect({625, -104, 1042, -417}, 31, 0xD77800);  // 3 px
    dc.FillRect({729, -208, 1250, -521}, 0x800000FF);      // translucent red over the frame
    dc.DrawLine({104, -521}, {1042, -521}, 10, 0x0000FF, 0);
    dc.DrawLine({104, -625}, {1042, -833}, 21, 0x008000, 0);
    dc.DrawLine({104, -938}, {1042, -938}, 10, 0x000000, 1);
    dc.FillRectBackwardDiagonal({1146, -625, 1563, -938}, 0x6D6D6D);
    dc.DrawFocusRect({1146, -104, 1563, -417}, 0);
    SceneInchPainter(CRect{1250, -729, 1458, -896}).Draw(dc);
    Platform::Font calibri({u"Calibri", double(dc.GetFontHeight(10))});
    dc.SelectFont(&calibri);
    dc.SetBkMode(Platform::kTransparentBackground);
    dc.TextOut(1146, -438, u"Ag");
    // The font is a local of this function while the context belongs to the caller, so it is
    // deselected before it goes out of scope.
    dc.SelectFont(nullptr);
}

} // namespace

TEST(DrawingScene, MatchesItsGoldenImage)
{
    Platform::ImageSurface image(160, 100);
    auto canvas = Platform::Canvas::ForImage(image);
    CDeviceContext dc(canvas.get(), 1.0);
    DrawReferenceScene(dc);
    // Text edges may differ by a shade between font rasterisers.
    EXPECT_EQ(drawing_test::CompareGolden(image, "device_context_scene", Platform::RenderTolerance()), "");
    // Raster operations are exact: spot checks that hold on any machine.
    EXPECT_EQ(Rgb(image, 10, 10), 0x000000u);  // 1-px frame corner
    EXPECT_EQ(Rgb(image, 11, 11), 0xF0F0F0u);  // its fill
    EXPECT_EQ(Rgb(image, 60, 30), 0x0078D7u);  // 3-px frame, left edge: 59..61
    EXPECT_EQ(Rgb(image, 58, 30), 0xFFFFFFu);
}

TEST(DrawingScene, RecordedAndReplayedEqualsTheDirectImage)
{
    Platform::ImageSurface direct(160, 100);
    auto directCanvas = Platform::Canvas::ForImage(direct);
    CDeviceContext directDc(directCanvas.get(), 1.0);
    DrawReferenceScene(directDc);

    Platform::Recording recording;
    {
        // The inner block ends the recording context before the recording is replayed.
        CDeviceContext recordingDc(&recording.GetCanvas(), 1.0);
        DrawReferenceScene(recordingDc);
    }
    Platform::ImageSurface replayed(160, 100);
    auto replayCanvas = Platform::Canvas::ForImage(replayed);
    recording.ReplayOnto(*replayCanvas);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(replayed.Pixel(x, y), direct.Pixel(x, y)) << x << "," << y;
}

TEST(DrawingScene, PdfPageInDeviceUnitsDrawsAnInchSquare)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brindle-pdf-square";
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / "page.pdf").string();
    {
        Platform::PdfDocument document(pdf, 2.0, 2.0);
        CDeviceContext dc(&document.Page(), 1.0);
        ASSERT_TRUE(dc.InDeviceUnits());
        dc.FillRect({0, 0, 1000, -1000}, 0x000000);
        // Another process reads the file next, so the document is finished and destroyed inside
        // this block.
        document.Finish();
    }
    const std::string prefix = (folder / "page").string();
    // With -singlefile the output is named prefix.png without a page number, which is the name
    // read below. At 50 dpi the 2-inch page becomes 100 pixels wide and the 1000-unit square
    // covers pixels 0 to 49.
    const std::string command = "pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + prefix + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto page = Platform::ImageSurface::ReadPng(prefix + ".png");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Width(), 100);
    EXPECT_EQ(page->Height(), 100);
    EXPECT_EQ(Rgb(*page, 0, 0), 0x000000u);
    EXPECT_EQ(Rgb(*page, 49, 49), 0x000000u);
    EXPECT_EQ(Rgb(*page, 50, 25), 0xFFFFFFu);
    EXPECT_EQ(Rgb(*page, 25, 50), 0xFFFFFFu);
    std::filesystem::remove_all(folder);
}

TEST(DrawingScene, InchPainterWorksFromTheSavedWindowOrigin)
{
    Platform::ImageSurface image(40, 40);
    auto canvas = Platform::Canvas::ForImage(image);
    CDeviceContext dc(canvas.get(), 1.0);
    // A window origin of 10 px: logical 1000 units land on device pixel 86.
    dc.SetWindowOrg({104, 0});
    struct Opaque : DrawingLib::GP::CPainter {
        void Paint(IDeviceContext&, Platform::VectorPainter& graphics) override
        {
            // The rectangle is 208 units, or 20 pixels, wide. Its left edge equals the window
            // origin, so it covers device pixels 0 to 19: 18 is inked and 21 is not.
            graphics.FillRectangle(ToInches(CRect{104, 0, 312, -208}), 0xFF000000);
        }
    } painter;
    painter.Draw(dc);
    EXPECT_EQ(dc.GetWindowOrg(), (CPoint{104, 0})); // put back
    EXPECT_EQ(Rgb(image, 0, 0), 0x000000u);        // 104 units at origin 104: device 0
    EXPECT_EQ(Rgb(image, 18, 18), 0x000000u);
    EXPECT_EQ(Rgb(image, 21, 5), 0xFFFFFFu);
}
