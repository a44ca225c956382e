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

// Every position of an argument, blanks included, row by row, for the
// functions that pair several ranges position by position. Rows below the
// sheet's used range are left out of the list (At gives them as blanks),
// so that whole columns stay cheap.
struct CPositionList {
    std::vector<_st_variant> values;
    uint64_t rows = 1, columns = 1;

    uint64_t Count() const { return rows * columns; }
    bool SameShape(const CPositionList& other) const { return rows == other.rows && columns == other.columns; }
    const _st_variant& At(uint64_t k) const;
};

// False when the argument is an invalid reference or an error given
// directly (now the result), or the calculation must stop.
bool PositionsOf(CCallContext& c, uint32_t index, uint16_t functionId, CPositionList& out);
// The same for an area.
bool PositionsOfArea(CCallContext& c, const _st_ref& area, CPositionList& out);

// Two arguments paired position by position: a pair is kept when both are
// numbers; an error in either is the result; lists of different sizes set
// mismatchError. False when the result is an error.
bool PairedNumbersOf(CCallContext& c, uint32_t first, uint32_t second, std::vector<double>& a, std::vector<double>& b,
                     uint32_t mismatchError);

// An area cut to its sheet's used range when the book tells it; false when
// nothing of it is used.
bool ClipToUsedRange(CCallContext& c, _st_ref& area);

} // namespace FunctionFactory
