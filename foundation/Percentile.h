#pragma once
// The value at a fraction k (0..1) of numbers sorted ascending, counting both
// ends in: the rank k x (n - 1), interpolated between its two neighbours.

#include <algorithm>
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

// The same value from numbers in any order, which it reorders: a selection
// in place of a sort, so a point worked out again after each edit costs one
// pass over the numbers.
inline double PercentileOf(std::vector<double>& numbers, double k)
{
    if (numbers.empty())
        return 0;
    const double rank = k * static_cast<double>(numbers.size() - 1);
    if (!(rank > 0))
        return *std::min_element(numbers.begin(), numbers.end());
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    if (below + 1 >= numbers.size())
        return *std::max_element(numbers.begin(), numbers.end());
    std::nth_element(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(below), numbers.end());
    const double lower = numbers[below];
    const double upper = *std::min_element(numbers.begin() + static_cast<std::ptrdiff_t>(below) + 1, numbers.end());
    return lower + (rank - static_cast<double>(below)) * (upper - lower);
}

} // namespace Utils
