#pragma once
// One argument's values as lists, over the argument visit: the numbers
// (number and date cells, elements and direct values; everything else,
// errors included, dropped) and all values (non-empty cells, every element,
// the direct value).

#include "formula/CallContext.h"

#include <cstdint>
#include <vector>

namespace FunctionFactory {

// False when the argument is an invalid reference or a direct error (now
// the result), or the calculation must stop.
bool NumbersOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<double>& out);
bool ValuesOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<_st_variant>& out);

// The area an argument stands for, clipped to its sheet's used range; false
// when it is no area. An area with nothing used comes back with no rows.
bool UsedArea(CCallContext& c, uint32_t index, uint16_t functionId, _st_ref& area);

} // namespace FunctionFactory
