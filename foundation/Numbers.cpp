#include "foundation/Numbers.h"

#include <cmath>
#include <limits>

namespace Utils {
namespace {

// Converting an out-of-range double to int is undefined, so clamp first.
int ClampToInt(double whole)
{
    if (std::isnan(whole))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (whole <= lowest)
        return std::numeric_limits<int>::min();
    if (whole >= highest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(whole);
}

} // namespace

int RoundToInt(double x) { return ClampToInt(std::round(x)); }

int TruncToInt(double x) { return ClampToInt(std::trunc(x)); }

} // namespace Utils
