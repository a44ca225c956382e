// Reference-image comparison: the share tolerance lets anti-aliasing drift
// through, but a glyph moved by a few pixels inside a glyph region fails.

#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A white 100 x 50 picture with a 4 x 4 black mark at (x, 20).
Platform::ImageSurface GoldenMarkAt(int x)
{
    Platform::ImageSurface image(100, 50);
    image.Fill(0xFFFFFFFF);
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(image);
    canvas->FillRect({x, 20, x + 4, 24}, 0x000000);
    return image;
}

} // namespace

TEST(GoldenImage, AGlyphMovedThreePixelsFailsInsideAGlyphRegionOnly)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brindle-golden-test";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(GoldenMarkAt(10).WritePng((folder / "mark.png").string()));
    const Platform::ImageSurface moved = GoldenMarkAt(13);
    // 24 pixels of 5000 differ: within a 2 % share.
    EXPECT_EQ(Platform::CompareWithGolden(moved, folder.string(), "mark", {48, 0.02}), "");
    const std::string failed =
        Platform::CompareWithGolden(moved, folder.string(), "mark", {48, 0.02, {{5, 15, 20, 15}}});
    EXPECT_NE(failed.find("in glyphs"), std::string::npos) << failed;
    // A region elsewhere leaves the share to decide.
    EXPECT_EQ(Platform::CompareWithGolden(moved, folder.string(), "mark", {48, 0.02, {{60, 0, 40, 50}}}), "");
    EXPECT_EQ(Platform::CompareWithGolden(GoldenMarkAt(10), folder.string(), "mark", {0, 0, {{5, 15, 20, 15}}}), "");
    std::filesystem::remove_all(folder);
    std::filesystem::remove("mark.actual.png");
    std::filesystem::remove("mark.diff.png");
}
