#pragma once
// The array payload of a variant: bounds and row-major elements.

#include "foundation/Variant.h"

#include <vector>

struct _st_variant::Array {
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    std::vector<_st_variant> elements;  // row by row

    uint32_t Rows() const { return static_cast<uint32_t>(lastRow - firstRow + 1); }
    uint32_t Columns() const { return static_cast<uint32_t>(lastColumn - firstColumn + 1); }

    // The element at (row, column) within the bounds; throws CAssertException
    // outside them.
    _st_variant& At(int32_t row, int32_t column);
    const _st_variant& At(int32_t row, int32_t column) const;
};
