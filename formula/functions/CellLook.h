#pragma once
// CELL's answers that describe how a cell is shown: its number format's
// letters, colour and parentheses, its alignment prefix, its lock and its
// column's width.

#include "formula/CallContext.h"

#include <string_view>

namespace FunctionFactory {

// Whether the info type (upper case) is one of the kinds read from how a
// cell is shown.
bool IsCellLookInfo(std::u16string_view info);

// The answer for such an info type about a cell showing value. Without a
// look, and where the format alone does not settle the answer (General,
// currency, dates, coloured or bracketed negatives, the standard column
// width), the answer is the empty text.
_st_variant CellLookInfo(std::u16string_view info, const CCellLook* look, const _st_variant& value);

} // namespace FunctionFactory
