#pragma once
// Gathering of argument values for the lookup, statistical, date, financial
// and database functions until the library's shared gathering routines
// exist: references are walked cell by cell, row by row; empty cells are
// skipped.

#include "formula/CallContext.h"

#include <functional>
#include <string_view>
#include <vector>

namespace FunctionFactory::Interim {

// The plain area a reference value stands for (names and table references
// followed); false for anything else.
bool AreaOf(const _st_variant& value, CCallContext& c, _st_ref& area);

// Numbers and dates only: cells, array elements and direct values of other
// types are dropped, errors included. False only when a pending precedent
// stops the calculation.
bool CollectNumbers(const _st_variant& argument, CCallContext& c, std::vector<double>& out);
// Every non-empty cell value and every array element or direct value.
bool CollectValues(const _st_variant& argument, CCallContext& c, std::vector<_st_variant>& out);

// Offers every value the argument holds (empty cells skipped) to the filter
// until it returns false. An error given directly becomes the result and
// ends the visit with false.
bool VisitValues(const _st_variant& argument, CCallContext& c, const std::function<bool(const _st_variant&)>& filter);

// The comparisons of lookups and criteria: equal ignores letter case,
// numbers within 1e-7, the number 0 equals FALSE and blank values (empty,
// empty text, 0) equal each other; less orders numbers (with Booleans and
// empty values as numbers) before texts, texts ignoring case.
bool ValuesEqual(const _st_variant& a, const _st_variant& b);
bool ValueLess(const _st_variant& a, const _st_variant& b);

// A criteria of the conditional functions: an optional comparison prefix
// (<>, <=, >=, =, <, >) and an operand read as typed text.
class CCriteria {
public:
    explicit CCriteria(std::u16string_view text);
    // Equality with the value itself.
    explicit CCriteria(const _st_variant& value);
    // Errors never match.
    bool Matches(const _st_variant& candidate) const;

private:
    enum Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    Op m_op = Equal;
    _st_variant m_operand;
};

} // namespace FunctionFactory::Interim
