#include "formula/functions/NumberRules.h"

#include "formula/NumberReader.h"
#include "formula/TextValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FunctionFactory {

double ToSignificant15(double x)
{
    if (!std::isfinite(x) || x == 0)
        return x;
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
