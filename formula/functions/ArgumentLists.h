#pragma once
// One argument's values as lists, over the argument visit: the numbers
// (number and date cells, elements and direct values; text, Booleans and
// empty values dropped; an error becomes the result) and all values
// (non-empty cells, every element, the direct value).

#include "formula/CallContext.h"

#include <cstdint>
#include <vector>

namespace FunctionFactory {

// False when the argument is an invalid reference or holds an error (now
// the result), or the calculation must stop.
bool NumbersOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<double>& out);
bool ValuesOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<_st_variant>& out);

// An area cut to its sheet's used range when the book tells it; false when
// nothing of it is used.
bool ClipToUsedRange(CCallContext& c, _st_ref& area);

} // namespace FunctionFactory
