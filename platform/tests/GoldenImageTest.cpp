// Reference-image comparison: the share tolerance lets anti-aliasing drift
// through, but a glyph moved by a few pixels inside a glyph region fails, and
// so does any fault a user would see in a picture.

#include "platform/Canvas.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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

// Faults a user sees, made on committed reference pictures of the grid and of
// charts, must fail the tolerance the rendering tests use; the untouched
// pictures pass it.
namespace GoldenImageEdits {

using Pixels = std::vector<std::vector<std::uint32_t>>; // [y][x], 0xRRGGBB

Pixels PixelsOf(const Platform::ImageSurface& image)
{
    Pixels pixels(image.Height(), std::vector<std::uint32_t>(image.Width()));
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            pixels[y][x] = image.Pixel(x, y) & 0xFFFFFF;
    return pixels;
}

Platform::ImageSurface ImageOf(const Pixels& pixels)
{
    Platform::ImageSurface image(int(pixels[0].size()), int(pixels.size()));
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(image);
    for (int y = 0; y < int(pixels.size()); ++y)
        for (int x = 0; x < int(pixels[y].size()); ++x) {
            const std::uint32_t rgb = pixels[y][x]; // the canvas takes 0xBBGGRR
            canvas->FillRect({x, y, x + 1, y + 1}, ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        }
    return image;
}

bool Saturated(std::uint32_t rgb)
{
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b}) > 40;
}

// The coloured (not grey) colours of the picture, most frequent first.
std::vector<std::uint32_t> ColoursByFrequency(const Pixels& pixels)
{
    std::map<std::uint32_t, int> counts;
    for (const auto& row : pixels)
        for (std::uint32_t rgb : row)
            if (Saturated(rgb))
                ++counts[rgb];
    std::vector<std::pair<int, std::uint32_t>> order;
    for (const auto& [rgb, count] : counts)
        order.emplace_back(-count, rgb);
    std::sort(order.begin(), order.end());
    std::vector<std::uint32_t> colours;
    for (const auto& entry : order)
        colours.push_back(entry.second);
    return colours;
}

// The row that is most a one-pixel line: most pixels unlike both neighbours.
int LineRow(const Pixels& pixels)
{
    int best = 1, bestCount = -1;
    for (int y = 1; y + 1 < int(pixels.size()); ++y) {
        int count = 0;
        for (std::size_t x = 0; x < pixels[y].size(); ++x)
            count += pixels[y][x] != pixels[y - 1][x] && pixels[y][x] != pixels[y + 1][x];
        if (count > bestCount)
            best = y, bestCount = count;
    }
    return best;
}

Pixels Transposed(const Pixels& pixels)
{
    Pixels out(pixels[0].size(), std::vector<std::uint32_t>(pixels.size()));
    for (std::size_t y = 0; y < pixels.size(); ++y)
        for (std::size_t x = 0; x < pixels[y].size(); ++x)
            out[x][y] = pixels[y][x];
    return out;
}

void Recolour(Pixels& pixels, std::uint32_t from, std::uint32_t to)
{
    for (auto& row : pixels)
        for (std::uint32_t& rgb : row)
            rgb = rgb == from ? to : rgb;
}

// Paints the connected patch of the colour that holds (x, y) white.
void Erase(Pixels& pixels, int x, int y)
{
    const std::uint32_t colour = pixels[y][x];
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        if (py < 0 || py >= int(pixels.size()) || px < 0 || px >= int(pixels[py].size()) || pixels[py][px] != colour)
            continue;
        pixels[py][px] = 0xFFFFFF;
        stack.insert(stack.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
    }
}

std::pair<int, int> FirstPixelOf(const Pixels& pixels, std::uint32_t colour)
{
    for (int y = 0; y < int(pixels.size()); ++y)
        for (int x = 0; x < int(pixels[y].size()); ++x)
            if (pixels[y][x] == colour)
                return {x, y};
    return {0, 0};
}

struct GoldenEdit {
    const char* what;
    std::function<void(Pixels&)> edit;
    bool needsLines = false; // a pie has no straight line to move
};

std::vector<GoldenEdit> EditsAUserSees()
{
    return {
        {"a grid line removed",
         [](Pixels& p) {
             const int y = LineRow(p);
             p[y] = p[y - 1];
         },
         true},
        {"a vertical line moved a pixel",
         [](Pixels& p) {
             Pixels t = Transposed(p);
             const int x = LineRow(t);
             std::swap(t[x], t[x + 1]);
             p = Transposed(t);
         },
         true},
        {"red and blue of a fill swapped",
         [](Pixels& p) {
             const std::uint32_t c = ColoursByFrequency(p).at(0);
             Recolour(p, c, (c & 0x00FF00) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16));
         }},
        {"a series in another colour",
         [](Pixels& p) {
             const std::uint32_t c = ColoursByFrequency(p).at(0);
             Recolour(p, c, ((c << 8) | (c >> 16)) & 0xFFFFFF);
         }},
        {"two colours swapped",
         [](Pixels& p) {
             const auto colours = ColoursByFrequency(p);
             Recolour(p, colours.at(0), 0x000001);
             Recolour(p, colours.at(1), colours.at(0));
             Recolour(p, 0x000001, colours.at(1));
         }},
        {"a bar deleted",
         [](Pixels& p) {
             const auto [x, y] = FirstPixelOf(p, ColoursByFrequency(p).at(0));
             Erase(p, x, y);
         }},
    };
}

} // namespace GoldenImageEdits

TEST(GoldenImage, FaultsAUserSeesFailTheRenderTolerance)
{
    using namespace GoldenImageEdits;
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    // The test data folder is <source>/platform/tests/data; it need not exist.
    const std::filesystem::path root = (std::filesystem::path(data) / ".." / ".." / "..").lexically_normal();
    const struct {
        std::string folder, name;
        bool hasLines;
    } pictures[] = {
        {"views/tests/data/golden", "grid_book", true},
        {"charts/tests/data/golden", "group_columns", true},
        {"charts/tests/data/golden", "group_pie", false},
    };
    // The comparisons run against copies: a run that rewrites references
    // (BRINDLE_UPDATE_GOLDENS) must never write the edited pictures.
    const std::filesystem::path copies = std::filesystem::temp_directory_path() / "brindle-golden-edits";
    std::filesystem::create_directories(copies);
    const std::string directory = copies.string();
    for (const auto& [folder, name, hasLines] : pictures) {
        std::filesystem::copy_file(root / folder / (name + ".png"), copies / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::optional<Platform::ImageSurface> golden =
            Platform::ImageSurface::ReadPng(directory + "/" + name + ".png");
        ASSERT_TRUE(golden) << name;
        const Pixels pixels = PixelsOf(*golden);
        EXPECT_EQ(Platform::CompareWithGolden(ImageOf(pixels), directory, name, Platform::RenderTolerance()), "");
        for (const GoldenEdit& edit : EditsAUserSees()) {
            if (edit.needsLines && !hasLines)
                continue;
            Pixels edited = pixels;
            edit.edit(edited);
            EXPECT_NE(Platform::CompareWithGolden(ImageOf(edited), directory, name, Platform::RenderTolerance()), "")
                << name << ": " << edit.what;
        }
        std::filesystem::remove(name + ".actual.png");
        std::filesystem::remove(name + ".diff.png");
    }
    std::filesystem::remove_all(copies);
}
