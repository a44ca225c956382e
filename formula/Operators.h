#pragma once
// Handlers of the operators the formula engine evaluates itself: percent,
// range, intersection and union. The arithmetic operators, power among
// them, are bound with the worksheet functions.

#include <cstdint>

namespace FunctionFactory {

class CCallContext;

namespace Operators {

uint8_t Percent(CCallContext& c);
uint8_t Range(CCallContext& c);
uint8_t Intersect(CCallContext& c);
uint8_t Union(CCallContext& c);

} // namespace Operators
} // namespace FunctionFactory
