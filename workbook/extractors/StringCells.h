#pragma once
// The cells whose string a file's shared-string table holds: every cell of a
// worksheet's used range that holds a string and no formula, sheet by sheet,
// row by row.

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

#include <cstdint>

namespace SpreadsheetExtractors {

// visit(const Spreadsheet::Cell&) for each such cell, in walk order.
template <typename Visit>
void ForEachStringCell(const Spreadsheet::Book& book, Visit&& visit)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        const auto* sheet = dynamic_cast<const Spreadsheet::Datasheet*>(sheets.Item(i));
        const _st_ref& used = sheet ? sheet->UsedRange() : _st_ref();
        if (!sheet || !used.IsArea() || !used.range.IsValid())
            continue;
        sheet->ForEachCellOfArea(used.range, [&](const Spreadsheet::Cell& cell) {
            if (!cell.HasFormula() && cell.Value().IsString())
                visit(cell);
        });
    }
}

} // namespace SpreadsheetExtractors
