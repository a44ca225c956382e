#pragma once
// Element-by-element evaluation of functions and operators in array mode:
// the result has the largest height and width among the operands, and an
// operand of one row or one column is stretched across the other axis.

#include "formula/CallContext.h"
#include "formula/functions/FunctionRef.h"

#include <cstdint>

namespace FunctionFactory {

// Computes one result element from the operands' elements at a position.
using ElementRule = CFunctionRef<_st_variant(const _st_variant* elements)>;

// True in array mode when one of the first count arguments is an array or
// a reference to more than one cell.
bool ElementwiseApplies(CCallContext& c, uint32_t count);
// True when the value is an array, or in array mode a multi-cell reference.
bool IsElementwiseOperand(CCallContext& c, const _st_variant& value);

// The element of an operand at (row, column) of the result: a scalar
// everywhere, a one-row or one-column operand stretched, "#N/A" outside a
// larger operand.
_st_variant ElementOf(CCallContext& c, const _st_variant& value, int32_t row, int32_t column);

// Writes the array of rule applied at every position of the operands.
void EvaluateElementwise(CCallContext& c, const _st_variant* const* operands, uint32_t count, ElementRule rule);
// The same over the context's first count arguments.
void EvaluateArgumentsElementwise(CCallContext& c, uint32_t count, ElementRule rule);

// Writes into out (empty) the result element of one operand's element.
using SingleRule = CFunctionRef<void(const _st_variant& a, _st_variant& out)>;
// The same for one operand, each element read in place and written straight
// into the result.
void EvaluateEachElement(CCallContext& c, const _st_variant& operand, SingleRule rule);

// Writes into out (empty) the result element of two operands' elements.
using PairRule = CFunctionRef<void(const _st_variant& a, const _st_variant& b, _st_variant& out)>;
// The same for two operands (the binary operators): each element is read in
// place and written straight into the result, with no copy of either.
void EvaluatePairElementwise(CCallContext& c, const _st_variant& a, const _st_variant& b, PairRule rule);

} // namespace FunctionFactory
