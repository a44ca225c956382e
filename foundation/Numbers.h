#pragma once
// Double tolerance and rounding shared by every layer.

namespace Utils {

// Two doubles closer than this count as equal.
inline constexpr double kTolerance = 1e-7;

constexpr bool AreEqual(double a, double b)
{
    const double d = a - b;
    return d <= kTolerance && d >= -kTolerance;
}

constexpr bool IsZero(double x) { return x > -kTolerance && x < kTolerance; }

// Rounds half away from zero, the same for both signs (2.5 -> 3, -2.5 -> -3).
// Values beyond the int range saturate; NaN gives 0.
int RoundToInt(double x);

// Truncates towards zero with the same saturation; NaN gives 0.
int TruncToInt(double x);

} // namespace Utils
