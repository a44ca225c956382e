#pragma once
// Reading a VBA argument as a range: the areas or the first area of a Range
// object (rows and columns objects included).

#include "vba/objects/RangeList.h"

#include "foundation/Variant.h"

namespace VBE {

class CRange;

// The range object the value holds, or null.
CRange* RangeOf(const _st_variant* value);
// The areas of the range the value holds; an empty list on no sheet for
// anything else.
const Spreadsheet::RangeList& RangeListOf(const _st_variant* value);
// The first area of the range the value holds; the none reference for
// anything else.
_st_ref ReferenceOf(const _st_variant* value);

} // namespace VBE
