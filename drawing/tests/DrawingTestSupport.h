#pragma once
// Shared by the drawing tests: where the committed data lives and how
// images are compared with their references.

#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <cstdlib>
#include <string>

namespace drawing_test {

inline std::string DataFolder()
{
    const char* folder = std::getenv("BRINDLE_TEST_DATA");
    return folder ? folder : "drawing/tests/data";
}

inline std::string GoldenFolder() { return DataFolder() + "/golden"; }

inline std::string CompareGolden(const Platform::ImageSurface& image, const std::string& name,
                                 Platform::GoldenTolerance tolerance = {})
{
    return Platform::CompareWithGolden(image, GoldenFolder(), name, tolerance);
}

// 0xAARRGGBB of a pixel without its alpha.
inline std::uint32_t Rgb(const Platform::ImageSurface& image, int x, int y) { return image.Pixel(x, y) & 0xFFFFFF; }

} // namespace drawing_test
