#pragma once
// A reference to several areas, the result of the union operator: it
// travels as a one-row array whose elements are all area references, so
// that it needs no value kind of its own. Functions that walk their
// arguments cell by cell take it area by area; those that need one area
// give #VALUE! for it.

#include "formula/CallContext.h"

#include <vector>

namespace FunctionFactory {

bool IsAreaList(const _st_variant& value);

// The list of the areas, in order; one area stays a plain reference.
_st_variant MakeAreaList(const std::vector<_st_ref>& areas);

// The areas a value stands for: an area reference (names and table
// references followed) is one, a list is its members. False for any other
// value.
bool AreasOf(CCallContext& c, const _st_variant& value, std::vector<_st_ref>& areas);

} // namespace FunctionFactory
