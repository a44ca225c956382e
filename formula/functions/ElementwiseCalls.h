#pragma once
// Functions of single values called with arrays in array evaluation (array
// formulas and SUMPRODUCT's arguments): the function is applied to each
// element and the results form an array, as {=SUM(LEN({"a","bb"}))} needs.

#include "formula/CallContext.h"
#include "formula/FunctionRegistry.h"

#include <cstdint>

namespace FunctionFactory {

// True when the function takes only single values and the context is in
// array mode with an array or multi-cell argument.
bool CallsElementwise(uint16_t id, CCallContext& c);

// Calls the handler once per element position with single arguments and
// writes the array of the results.
void CallElementwise(const CRegistry& registry, uint16_t id, CCallContext& c);

} // namespace FunctionFactory
