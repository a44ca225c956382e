#pragma once
// Walking the cells of a worksheet area: the cells that exist, and every
// position of an area that is small enough to walk.

#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Rows.h"

#include <algorithm>
#include <cstdint>

namespace VBE {

// The most cells one member writes or reads position by position: one whole
// column. A larger area (several whole columns, a whole sheet) is refused
// rather than walked for minutes.
constexpr std::uint64_t MaxWalkedCells = 1u << 20;

inline std::uint64_t CellCountOf(const _st_range& range)
{
    return std::uint64_t(range.last.row - range.first.row + 1) * std::uint64_t(range.last.column - range.first.column + 1);
}

// f(cell) for each existing cell of the range, row by row.
template <typename F>
void ForEachExistingCell(Spreadsheet::Datasheet& sheet, const _st_range& range, F&& f)
{
    Spreadsheet::Rows& rows = sheet.GetRows();
    unsigned number = 0;
    for (unsigned cursor = static_cast<unsigned>(range.first.row);
         rows.FindNext(cursor, number) && number <= static_cast<unsigned>(range.last.row); cursor = number + 1) {
        Spreadsheet::Row* row = rows.Item(number);
        const std::int32_t last = std::min(range.last.column, row->LastUsedColumn());
        for (std::int32_t column = range.first.column; column <= last; ++column)
            if (Spreadsheet::Cell* cell = sheet.FindCell(row, column))
                f(*cell);
        if (number >= static_cast<unsigned>(_st_range::LastRow))
            break;
    }
}

} // namespace VBE
