#pragma once
// A cell fill: a pattern with a background and a foreground colour, or a
// gradient from the first colour (the background) to the second.

#include "foundation/Object.h"
#include "model/Color.h"

#include <cstdint>

namespace Spreadsheet {

class Fill : public Object {
public:
    enum Pattern : std::int32_t {
        PatternNone = 0,
        PatternSolid = 1,
        // The marks of the other patterns take the foreground colour, the
        // space between them the background colour.
        PatternMediumGray = 2,
        PatternDarkGray = 3,
        PatternLightGray = 4,
        PatternDarkHorizontal = 5,
        PatternDarkVertical = 6,
        PatternDarkDown = 7,
        PatternDarkUp = 8,
        PatternDarkGrid = 9,
        PatternDarkTrellis = 10,
        PatternLightHorizontal = 11,
        PatternLightVertical = 12,
        PatternLightDown = 13,
        PatternLightUp = 14,
        PatternLightGrid = 15,
        PatternLightTrellis = 16,
        PatternGray125 = 17,
        PatternGray0625 = 18,
        // Along the gradient degree (0 left to right, 90 top to bottom), or
        // from the centre out to the edges.
        PatternLinearGradient = 19,
        PatternPathGradient = 20,
    };

    // Solid white.
    Fill();
    // Solid, both colours the same.
    explicit Fill(const Color& color) : m_background(color), m_foreground(color) {}
    // An automatic background takes the foreground colour.
    Fill(std::int32_t pattern, const Color& background, const Color& foreground);

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Fill>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    std::int32_t GetPattern() const noexcept { return m_pattern; }
    const Color& Background() const noexcept { return m_background; }
    const Color& Foreground() const noexcept { return m_foreground; }
    // Each part as given; unlike the constructor, an automatic background
    // stays automatic.
    void SetPattern(std::int32_t pattern) noexcept { m_pattern = pattern; }
    void SetBackground(const Color& color) noexcept { m_background = color; }
    void SetForeground(const Color& color) noexcept { m_foreground = color; }
    std::int32_t GradientDegree() const noexcept { return m_degree; }
    void SetGradientDegree(std::int32_t degree) noexcept { m_degree = degree; }

    friend bool operator==(const Fill& a, const Fill& b)
    {
        return a.m_pattern == b.m_pattern && a.m_background == b.m_background && a.m_foreground == b.m_foreground &&
               a.m_degree == b.m_degree;
    }

private:
    std::int32_t m_pattern = PatternSolid;
    std::int32_t m_degree = 0;
    Color m_background;
    Color m_foreground;
};

} // namespace Spreadsheet
