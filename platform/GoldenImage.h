#pragma once
// Comparison of rendered images with small committed reference PNGs, for
// the rendering tests of every layer. A difference within the tolerance
// passes; otherwise "<name>.actual.png" and "<name>.diff.png" are written
// to the working folder and the answer names them.
//
// With BRINDLE_UPDATE_GOLDENS=1 in the environment the references are
// rewritten for review instead, except under CI (CI set), where they never
// change.

#include "platform/Surfaces.h"

#include <string>
#include <vector>

namespace Platform {

// A rectangle of the image in pixels: left, top, width, height.
struct GoldenRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

struct GoldenTolerance {
    int channel = 0;           // largest difference allowed in any channel
    // Share of pixels allowed beyond it, 0 to 1. Whatever the share, fewer
    // pixels than half the picture's shorter side may differ, so that a
    // one-pixel line across the picture (a grid line, a frame) always shows.
    double differingShare = 0;
    // Regions that carry glyphs (check marks, arrows, expanders): a moved
    // or changed glyph is a few pixels the share would hide, so inside
    // these only glyphPixels pixels in all may differ beyond the channel.
    std::vector<GoldenRegion> glyphs = {};
    int glyphPixels = 2;
};

// What rendering tests allow: a few levels of antialiasing drift per
// channel on a sliver of the pixels. Colours a user tells apart, moved
// lines and missing marks fail.
inline GoldenTolerance RenderTolerance() { return {8, 0.001}; }

// How many pixels two images of one size differ in, exactly.
int DifferingPixels(const ImageSurface& a, const ImageSurface& b);

// Empty when the image matches "<folder>/<name>.png", else why not.
std::string CompareWithGolden(const ImageSurface& image, const std::string& folder, const std::string& name,
                              GoldenTolerance tolerance = {});

} // namespace Platform
