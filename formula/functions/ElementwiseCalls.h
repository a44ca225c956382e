#pragma once
// Functions of single values called with arrays in array evaluation (array
// formulas and SUMPRODUCT's arguments): the function is applied to each
// element and the results form an array, as {=SUM(LEN({"a","bb"}))} needs.

#include "formula/CallContext.h"
#include "formula/FunctionRegistry.h"

#include <cstdint>

namespace FunctionFactory {

// True in array mode when an argument that takes a single value (every
// argument of a function of single values, the criteria of the conditional
// functions) holds an array or a multi-cell reference.
bool CallsElementwise(uint16_t id, CCallContext& c);

// Calls the handler once per element position with those arguments single,
// the others as given, and writes the array of the results.
void CallElementwise(const CRegistry& registry, uint16_t id, CCallContext& c);

} // namespace FunctionFactory
