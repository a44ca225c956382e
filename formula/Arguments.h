#pragma once
// Argument access for worksheet functions. Accessors report a failure by
// setting an error into the context's result and returning false (or the
// empty value); a function that sees false stops and keeps that error.

#include "formula/CallContext.h"

#include <cstdint>
#include <string>

namespace FunctionFactory {

// Names that only name other names are followed this far, so that a name
// defined through itself cannot loop.
constexpr int kMaxNameHops = 16;

// The plain area a reference value stands for (names followed, at most
// kMaxNameHops of them, and table references resolved); false for anything
// else. With offerNamed, each area a name leads to is offered to the
// precedent rule under that tag.
bool AreaOf(CCallContext& c, const _st_variant& value, _st_ref& area, const CReferenceInfo* offerNamed = nullptr);

// The argument at position i, or the empty value when it is missing.
const _st_variant& ArgumentAt(const CCallContext& c, uint32_t i);

// A reference made into a value: names followed, and outside array mode a
// multi-cell area reduced to the cell in the home cell's row or column.
_st_variant DereferenceReference(const _st_variant& value, CCallContext& c, bool offer);
_st_variant Dereference(const _st_variant& value, CCallContext& c, bool firstOfArray);

bool ToNumber(const _st_variant& value, CCallContext& c, double& out);
bool GetNumber(uint32_t i, CCallContext& c, double& out, bool optional = false);
bool GetInteger(uint32_t i, CCallContext& c, int32_t& out, bool optional = false);
bool GetUnsigned(uint32_t i, CCallContext& c, uint32_t& out, bool optional = false);
// Argument 0 only.
bool GetShort(CCallContext& c, int16_t& out, bool optional = false);
bool GetText(uint32_t i, CCallContext& c, std::u16string& text, bool optional = false);
bool GetBoolean(uint32_t i, CCallContext& c, bool& out, bool optional = false);
_st_variant GetValue(uint32_t i, CCallContext& c);
_st_variant GetValueKeepArray(uint32_t i, CCallContext& c);
bool GetReference(uint32_t i, CCallContext& c, _st_ref& out, bool optional = false);
_st_variant RequireReference(const _st_variant& value, CCallContext& c, const CReferenceInfo& info);

bool IsMultiCell(CCallContext& c, const _st_variant& value);

struct CShape {
    bool multi = false;  // more than one row and more than one column
    bool singleColumn = false;
    uint32_t rows = 0;
    bool singleRow = false;
    uint32_t columns = 0;
};
CShape GetShape(CCallContext& c, const _st_variant& value);

struct CExtent {
    int32_t first = 0;
    int32_t last = -1;
};
// Widens the spans so that they hold the value's rows and columns.
void GrowExtent(const _st_variant& value, CCallContext& c, CExtent& rows, CExtent& columns);
// The element that stands at (row, column) in element-by-element evaluation.
_st_variant ElementAt(const _st_variant& value, CCallContext& c, int32_t row, int32_t column);
_st_variant ElementAtIndex(const _st_variant& value, CCallContext& c, uint32_t k);

// Numbers, Booleans, dates and empty values.
bool IsNumberLike(const _st_variant& value);

} // namespace FunctionFactory
