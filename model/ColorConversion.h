#pragma once
// Hue, luminance and saturation on the 0..240 scale that tints and luminance
// adjustments of colours are defined on.

#include <cstdint>

namespace Spreadsheet {

struct Hls {
    int hue = 0;        // 0..239; 0 for greys
    int luminance = 0;  // 0..240
    int saturation = 0; // 0..240
    friend constexpr bool operator==(const Hls&, const Hls&) = default;
};

constexpr int HlsMax = 240;

Hls RgbToHls(std::uint32_t colorref);
std::uint32_t HlsToRgb(const Hls& hls);

// The luminance after a tint: darker towards 0 for a negative tint, lighter
// towards 240 for a positive one.
int TintLuminance(int luminance, double tint);

} // namespace Spreadsheet
