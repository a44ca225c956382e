#pragma once
// Number rules shared by the function families: decimal-correct rounding
// and the conversion of elements and results.

#include "foundation/Variant.h"

#include <cstdint>

namespace FunctionFactory {

// The number rounded to 15 significant digits, so that products such as
// 1.005 * 100 (100.49999999999999) are seen as the decimals they were typed as.
double ToSignificant15(double x);

enum class ERounding : uint8_t { HalfAwayFromZero, AwayFromZero, TowardZero };
// Rounds at the given decimal digit (negative: left of the point).
double RoundDigits(double x, int32_t digits, ERounding mode);

// A finite number, or #NUM! for infinities and NaN.
_st_variant NumberResult(double x);

// An element of an array operand as a number: numbers, Booleans, empty 0,
// text that reads as a number (dates in the book's date system, dateOffset
// as CCallContext::DateOffset gives it); other text gives #VALUE!, an error itself.
bool ElementNumber(const _st_variant& element, double dateOffset, double& out, _st_variant& error);

} // namespace FunctionFactory
