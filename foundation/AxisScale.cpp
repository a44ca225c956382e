/*
 * Picks round steps and bounds for chart scales by trying powers of ten, optionally times 2 or 5.
 * Each function is independent and keeps no state.
 */
#include "foundation/AxisScale.h"

#include <cmath>
#include <span>

namespace Utils {
namespace {

constexpr double kMantissas[] = {1.0, 2.0, 5.0};

std::span<const double> Mantissas(bool use125)
{
    return std::span<const double>(kMantissas, use125 ? 3 : 1);
}

} // namespace

double RoundToStep(bool up, bool strict, double value, double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return value;
    const bool negative = value < 0.0;
    // Works on the magnitude and restores the sign at the end: -7 rounded up with step 5 is 1.4
    // steps, floored to 1, giving -5.
    const double multiple = std::fabs(value) / step;
    // Rounding a negative value up means rounding its magnitude down.
    const bool ceiling = up != negative;
    double whole = ceiling ? std::ceil(multiple) : std::floor(multiple);
    if (strict && whole == multiple)
        whole += ceiling ? 1.0 : -1.0;
    const double result = whole * step;
    return negative ? -result : result;
}

double NiceStep(bool use125, double low, double high)
{
    const double range = high - low;
    if (!(range > 0.0) || !std::isfinite(range))
        return 0.0;
    // With use125, a range of 30 passes 10 and 20 and fits under 50, so the step is 5.
    if (range > 1.0) {
        // Ends at the latest when the power overflows to infinity.
        for (double power = 1.0;; power *= 10.0)
            for (double m : Mantissas(use125))
                if (range <= 10.0 * power * m)
                    return power * m;
    }
    // Candidates as 1 / (scale * m), each rounded once; ends at the latest
    // when the candidate underflows to 0.
    for (double scale = 1.0;; scale *= 10.0)
        for (double m : Mantissas(use125)) {
            const double candidate = 1.0 / (scale * m);
            if (range >= 5.0 * candidate)
                return candidate;
        }
}

bool AxisBounds(double value, double& low, double& high, double& step)
{
    const double c = std::fabs(value);
    double e = 0.0;
    for (int i = 0; i < 12 && e == 0.0; ++i) {
        const double power = c > 1.0 ? std::pow(10.0, i) : 1.0 / std::pow(10.0, i + 1);
        if (power <= c && c <= 10.0 * power)
            e = power;
    }
    // Zero always ends here, as no power is at or below it.
    if (e == 0.0)
        return false;
    // 25 gives e = 10 and 20..120 with step 20. 20 lies on the lower bound, so that drops to -80,
    // and the upper bound, now 20, grows to 40.
    double lo = std::floor(c / e) * e;
    if (lo == c)
        lo -= 10.0 * e;
    const double st = 2.0 * e;
    double hi = lo + 10.0 * e;
    if (!(hi > c))
        hi += st;
    low = value < 0.0 ? -hi : lo;
    high = value < 0.0 ? -lo : hi;
    step = st;
    return true;
}

} // namespace Utils
