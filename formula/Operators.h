#pragma once
// Handlers of the operators the formula engine evaluates itself: power,
// percent, range, intersection and union.

#include <cstdint>

namespace FunctionFactory {

class CCallContext;

namespace Operators {

// The power rule for one pair: 0 with the result in out, or the error code
// (#DIV/0! for 0 to a negative power, #NUM! for 0^0 and results that are
// not finite numbers).
uint32_t PowerOf(double base, double exponent, double& out);

uint8_t Power(CCallContext& c);
uint8_t Percent(CCallContext& c);
uint8_t Range(CCallContext& c);
uint8_t Intersect(CCallContext& c);
uint8_t Union(CCallContext& c);

} // namespace Operators
} // namespace FunctionFactory
