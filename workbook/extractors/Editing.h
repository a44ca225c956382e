#pragma once
// Turning typed text into cell content (with the array-formula guard, the
// text-format rule and data validation), entering array formulas, clearing
// blocks, and finding and replacing text in the cells of a datasheet.

#include "foundation/CellReference.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
class Row;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

// Commits the text to the cell at the sheet-qualified address, creating it.
// False only when data validation refused the value and the user chose to
// try again; a plain refusal restores the old content and answers true.
// Throws Spreadsheet::Exception for a member of an array formula of more
// than one cell.
bool SetCellText(const _st_address& address, Spreadsheet::Book& book, const std::u16string& text);
// Every cell of the range, row by row, until the first one that answers false.
bool SetRangeText(const _st_ref& range, Spreadsheet::Book& book, const std::u16string& text);
// An array formula over the range; text without "=" goes to SetRangeText.
// Array formulas wholly inside the range are replaced; one the range cuts is
// refused with Spreadsheet::Exception.
void SetArrayFormula(const _st_ref& range, Spreadsheet::Book& book, const std::u16string& text);
// Readies a cell for content written or cleared over the area: an array
// formula the area holds whole goes (its other members keep their values
// until written); a member of one reaching out of the area refuses with
// Spreadsheet::Exception and nothing changes.
void ReleaseArrayWithin(Spreadsheet::Cell& cell, const _st_range& area);
// The refusal alone: throws for a member of an array formula reaching out
// of the area.
void CheckArrayWithin(const Spreadsheet::Cell& cell, const _st_range& area);
// Throws when the cell belongs to an array formula over another range.
void CheckArrayEdge(const _st_ref& target, const Spreadsheet::Cell& cell);
// Clears the existing cells of the block from the cell down and right:
// array formula or formula, format and value.
void ClearBlock(Spreadsheet::Cell& cell, std::int32_t rows, std::int32_t columns);
// The next cell after the start whose text contains the search text or
// matches it as a Like pattern, ignoring case, wrapping round to the start;
// the invalid reference when none does.
_st_ref FindNext(Spreadsheet::Datasheet& sheet, const _st_ref& start, std::u16string_view text);
// Replaces the search text in the cell's formula (unless skipped) or value;
// array members are left alone. Answers whether the cell changed.
bool ReplaceInCell(std::u16string_view search, Spreadsheet::Cell& cell, std::u16string_view replacement, bool matchCase,
                   bool skipFormulas);
// ReplaceInCell over the visible existing cells of the range; the number changed.
std::int32_t ReplaceInRange(const _st_range& range, Spreadsheet::Datasheet& sheet, std::u16string_view search,
                            std::u16string_view replacement, bool matchCase, bool skipFormulas);

// The part of the range inside the sheet's used range; invalid when none.
_st_range UsedPart(const Spreadsheet::Datasheet& sheet, const _st_range& range);
// Calls f(cell) for each cell of the used part of the range whose row and
// column are visible, row by row, by the sheet's one walk over an area's
// cells: no row or cell is made, so an entire column of an empty sheet
// costs nothing.
template <typename F>
void ForEachVisibleCell(Spreadsheet::Datasheet& sheet, const _st_range& range, F&& f);
// The positions of the cells the sheet holds in the range, hidden ones
// included, row by row.
std::vector<_st_point> ExistingCells(Spreadsheet::Datasheet& sheet, const _st_range& range);
// A position as one number, for sets of positions.
inline std::uint64_t PointKey(const _st_point& at)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(at.row)) << 32) |
           static_cast<std::uint32_t>(at.column);
}

} // namespace SpreadsheetExtractors

#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Rows.h"

#include <algorithm>
#include <utility>

template <typename F>
void SpreadsheetExtractors::ForEachVisibleCell(Spreadsheet::Datasheet& sheet, const _st_range& range, F&& f)
{
    const Spreadsheet::Rows& rows = sheet.GetRows();
    const Spreadsheet::Columns& columns = sheet.GetColumns();
    sheet.ForEachCellOfArea(UsedPart(sheet, range), [&](Spreadsheet::Cell& cell) {
        if (!rows.IsHidden(cell.RowIndex()) && !columns.IsHidden(cell.ColumnIndex()))
            f(cell);
    });
}
