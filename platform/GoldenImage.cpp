/*
 * Decides whether a rendered picture agrees with its stored reference and leaves evidence on disk
 * where it does not. CompareWithGolden rewrites the reference when UpdateRequested says so;
 * otherwise it reads it and passes three gates in turn: the reference can be read, the sizes
 * agree, the pixels agree within the tolerance. ChannelDistance measures each pair of pixels. An
 * empty string means success, so a caller must take returned text as the failure.
 */
#include "platform/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace Platform {
namespace golden_detail {

bool UpdateRequested()
{
    // Only the exact value "1" asks for an update. A CI variable holding any text, even "0",
    // overrules it, while an empty one counts as unset.
    const char* update = std::getenv("BRINDLE_UPDATE_GOLDENS");
    const char* ci = std::getenv("CI");
    return update && std::string(update) == "1" && !(ci && *ci);
}

int ChannelDistance(std::uint32_t a, std::uint32_t b)
{
    // The bytes become int before the subtraction, since an unsigned difference would wrap. The
    // worst channel counts, not the sum: 0xFF102030 against 0xFF182031 gives 8.
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

} // namespace golden_detail

std::string CompareWithGolden(const ImageSurface& image, const std::string& folder, const std::string& name,
                              GoldenTolerance tolerance)
{
    const std::string reference = folder + "/" + name + ".png";
    if (golden_detail::UpdateRequested()) {
        if (!image.WritePng(reference))
            return "cannot write the reference " + reference;
        return {};
    }
    const std::string actualPath = std::filesystem::absolute(name + ".actual.png").string();
    const std::string diffPath = std::filesystem::absolute(name + ".diff.png").string();
    const std::optional<ImageSurface> expected = ImageSurface::ReadPng(reference);
    std::ostringstream why;
    if (!expected) {
        image.WritePng(actualPath);
        why << "no reference image " << reference << "; rendered: " << actualPath;
        return why.str();
    }
    // This has to come before the pixel loop, which reads both images at the same coordinates.
    if (expected->Width() != image.Width() || expected->Height() != image.Height()) {
        image.WritePng(actualPath);
        why << name << ": size " << image.Width() << "x" << image.Height() << ", reference " << expected->Width()
            << "x" << expected->Height() << "; rendered: " << actualPath;
        return why.str();
    }
    ImageSurface diff(image.Width(), image.Height());
    // A differing glyph pixel goes into both counts, so it must fit both limits.
    long differing = 0, differingInGlyphs = 0;
    int worst = 0;
    auto diffCanvas = Canvas::ForImage(diff);
    const auto inGlyph = [&tolerance](int x, int y) {
        for (const GoldenRegion& r : tolerance.glyphs)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                return true;
        return false;
    };
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const int d = golden_detail::ChannelDistance(image.Pixel(x, y), expected->Pixel(x, y));
            worst = std::max(worst, d);
            if (d > tolerance.channel) {
                ++differing;
                differingInGlyphs += inGlyph(x, y);
                diffCanvas->FillRect({x, y, x + 1, y + 1}, 0x0000FF);
            }
        }
    }
    const long total = long(image.Width()) * image.Height();
    const bool glyphsMatch = differingInGlyphs <= tolerance.glyphPixels;
    // With a share of 0.001, a 100 x 40 picture allows min(4, 19) = 4 pixels, while a 1000 x 20
    // one allows min(20, 9) = 9, the shorter side setting the limit.
    const long belowALine = (std::min(image.Width(), image.Height()) - 1) / 2;
    const long allowed = std::min(long(tolerance.differingShare * double(total)), belowALine);
    if (differing == 0 || (glyphsMatch && differing <= allowed))
        return {};
    image.WritePng(actualPath);
    diff.WritePng(diffPath);
    why << name << ": " << differing << " of " << total << " pixels differ (" << allowed << " allowed)";
    if (!glyphsMatch)
        why << ", " << differingInGlyphs << " of them in glyphs (" << tolerance.glyphPixels << " allowed)";
    why << " (largest channel difference " << worst << "); rendered: " << actualPath
        << ", differences: " << diffPath;
    return why.str();
}

int DifferingPixels(const ImageSurface& a, const ImageSurface& b)
{
    // No tolerance applies here: one level in one channel makes a pixel count, and it counts once
    // however many channels differ.
    int differing = 0;
    for (int y = 0; y < std::max(a.Height(), b.Height()); ++y)
        for (int x = 0; x < std::max(a.Width(), b.Width()); ++x)
            differing += a.Pixel(x, y) != b.Pixel(x, y);
    return differing;
}

} // namespace Platform
