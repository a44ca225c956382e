#pragma once
// The value at a fraction k (0..1) of numbers sorted ascending, counting both
// ends in: the rank k x (n - 1), interpolated between its two neighbours.

#include <cmath>
#include <cstddef>
#include <vector>

namespace Utils {

inline double PercentileOfSorted(const std::vector<double>& sorted, double k)
{
    if (sorted.empty())
        return 0;
    const double rank = k * static_cast<double>(sorted.size() - 1);
    if (!(rank > 0))
        return sorted.front();
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    if (below + 1 >= sorted.size())
        return sorted.back();
    return sorted[below] + (rank - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

} // namespace Utils
