#include "formula/functions/NumberRules.h"

#include "formula/NumberReader.h"
#include "formula/TextValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FunctionFactory {

namespace {

// Ten to the powers a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ToSignificant15 without going through text, for magnitudes from 1e-8 to
// 1e15: the number times an exact power of ten holds its fifteen digits
// before the point, and the nearest whole number of that product, divided
// by the same power, is rounded once as reading its decimal text rounds it.
// The product is rounded, but by at most half its unit in the last place,
// a multiple of which parts it from the whole number: only a product lying
// exactly half way may have come from either side.
bool SignificantByScaling(double a, double& out)
{
    if (!(a >= 1e-8 && a < 1e15))
        return false;
    int power = 14 - static_cast<int>(std::floor(std::log10(a)));
    for (int tries = 0; tries < 2; ++tries) {
        if (power < 0 || power > 22)
            return false;
        const double scale = kExactTens[power];
        const double m = a * scale;
        if (m < 1e14) {
            ++power;
            continue;
        }
        if (m >= 1e15) {
            --power;
            continue;
        }
        // Away from both ends, so that the exact product has fifteen digits
        // before the point too.
        if (m < 1e14 + 1 || m > 1e15 - 1)
            return false;
        double whole = std::nearbyint(m);
        if (std::fabs(m - whole) == 0.5) {  // exact: the two are close
            // The product's own rounding error, exactly, says on which
            // side of half way the exact product lies; none: on it, where
            // the text's way decides.
            const double residue = std::fma(a, scale, -m);
            if (residue == 0)
                return false;
            whole = m + (residue > 0 ? 0.5 : -0.5);
        }
        out = whole / scale;
        return true;
    }
    return false;
}

} // namespace

double ToSignificant15(double x)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    // MOD runs this for every quotient: the text's way below costs a
    // thousand instructions where scaling costs a few dozen.
    if (double a = 0; SignificantByScaling(std::fabs(x), a))
        return x < 0 ? -a : a;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", x);
    return std::strtod(buffer, nullptr);
}

double RoundDigits(double x, int32_t digits, ERounding mode)
{
    if (!std::isfinite(x))
        return x;
    if (digits > 308)
        return x;
    if (digits < -308)
        return 0;
    const double scale = std::pow(10.0, std::abs(digits));
    const double a = std::fabs(x);
    const double t = ToSignificant15(digits >= 0 ? a * scale : a / scale);
    if (!std::isfinite(t))
        return x;
    double f = 0;
    switch (mode) {
    case ERounding::HalfAwayFromZero: f = std::floor(t + 0.5); break;
    case ERounding::AwayFromZero: f = std::ceil(t); break;
    case ERounding::TowardZero: f = std::floor(t); break;
    }
    const double r = digits >= 0 ? f / scale : f * scale;
    return x < 0 ? -r : r;
}

_st_variant NumberResult(double x)
{
    if (!std::isfinite(x))
        return _st_variant::Error(Spreadsheet::ErrorNum);
    return _st_variant(x);
}

bool ElementNumber(const _st_variant& element, double dateOffset, double& out, _st_variant& error)
{
    switch (element.Type()) {
    case VariantType::Number:
    case VariantType::Date: out = element.ToDouble(); return true;
    case VariantType::Boolean: out = element.ToBool() ? 1 : 0; return true;
    case VariantType::Empty: out = 0; return true;
    case VariantType::Error: error = element; return false;
    case VariantType::String:
        if (Utils::ReadNumberText(element.GetString(), out, dateOffset))
            return true;
        [[fallthrough]];
    default: error = _st_variant::Error(Spreadsheet::ErrorValue); return false;
    }
}

} // namespace FunctionFactory
