#pragma once
// Shared by the text tests: a device context that records what is
// written, exact text metrics, and unit conversions at 96 dpi.

#include "drawing/DeviceContext.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace text_test {

// Units of n screen pixels at 96 dpi, rounded as the device context does.
inline int U(int pixels) { return int(std::lround(pixels * 1000.0 / 96)); }
// Fixed metrics: the text font (10 pt, 13 px em) advances 7 px a character
// with 16 px lines; the interface font (8 pt, 11 px em) 6 px with 14 px.
inline int TextChars(int n) { return U(7 * n); }
inline int TextLine() { return U(16); }
inline int UiChars(int n) { return U(6 * n); }
inline int UiLine() { return U(14); }

struct Written {
    int x, y;
    std::u16string text;
    std::uint32_t colour;
    int escapement;
};

class CRecordingTextContext : public DrawingLib::CDeviceContext {
public:
    CRecordingTextContext(Platform::Canvas* canvas, double zoom) : CDeviceContext(canvas, zoom) {}
    bool TextOut(int x, int y, const char16_t* chars, int length) override
    {
        const Platform::Font* font = GetDC()->SelectedFont();
        written.push_back({x, y, std::u16string(chars, std::size_t(length)), colour,
                           font ? font->Description().escapement : 0});
        return CDeviceContext::TextOut(x, y, chars, length);
    }
    using CDeviceContext::TextOut;
    std::uint32_t SetTextColor(std::uint32_t c) override
    {
        colour = c;
        return CDeviceContext::SetTextColor(c);
    }
    std::vector<Written> written;
    std::uint32_t colour = 0;
};

// An image, its canvas and a recording device context.
struct TextTarget {
    Platform::ImageSurface image;
    std::unique_ptr<Platform::Canvas> canvas;
    CRecordingTextContext dc;
    explicit TextTarget(int width = 200, int height = 100, double zoom = 1.0)
        : image(width, height), canvas(Platform::Canvas::ForImage(image)), dc(canvas.get(), zoom)
    {
    }
};

// Exact metrics for the test's duration only.
class FixedMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
};

} // namespace text_test
