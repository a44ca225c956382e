#pragma once
// Font sizes in points as the book's attributes hold them. Files written
// before sizes had fractions hold whole points; a fractional size (10.5) is
// written as its nearest whole points, for those readers, with its exact
// value in an attribute beside them that newer readers prefer.

#include "foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace XmlLib {

// The nearest whole points, within what the attribute holds; 0 for a size
// that is no number.
inline std::int32_t WholePoints(double points)
{
    return std::isfinite(points) ? static_cast<std::int32_t>(std::round(std::clamp(points, -1e6, 1e6))) : 0;
}

// Whether the exact size is written beside the whole points.
inline bool NeedsExactPoints(double points) { return std::isfinite(points) && WholePoints(points) != points; }

// The exact size; none for a text that is no usable size (0, not a number,
// not finite, a million points or more), which leaves the whole points.
inline std::optional<double> ExactPoints(std::string_view text)
{
    const double points = Utils::StringToDouble(text);
    if (points == 0 || !std::isfinite(points) || std::fabs(points) >= 1e6)
        return std::nullopt;
    return points;
}

} // namespace XmlLib
