#pragma once
// What the cell walks of the worksheet functions need of a book beyond cell
// values: the used range, hidden rows and columns, and which cells hold a
// SUBTOTAL formula. The workbook layer implements it beside IBookValues; a
// book without it is walked over every position of an area.

#include "foundation/CellReference.h"

#include <cstdint>

namespace FunctionFactory {

class ISheetCells {
public:
    virtual ~ISheetCells() = default;
    // The smallest range holding every stored cell of the sheet; an invalid
    // range (first row above last) when the sheet holds none.
    virtual _st_range UsedRange(uint16_t sheet) const = 0;
    virtual bool IsRowHidden(uint16_t sheet, int32_t row) const = 0;
    virtual bool IsColumnHidden(uint16_t sheet, int32_t column) const = 0;
    // True when the cell's formula calls SUBTOTAL.
    virtual bool CallsSubtotal(const _st_address& cell) const = 0;
    // How many cells the sheet holds in the columns of the range, over
    // every row, with values or without (a cell kept for its format alone
    // counts): what a walk of those columns' cells passes. The largest
    // count when the book cannot tell.
    virtual uint64_t StoredCellsOfColumns(uint16_t /*sheet*/, const _st_range& /*range*/) const { return UINT64_MAX; }
};

} // namespace FunctionFactory
