/*
 * Turns a sheet's stored sort settings into the key columns, directions and row span that
 * SortRange takes, and sorts by them.
 */
#include "workbook/extractors/SortApply.h"

#include "model/Datasheet.h"

namespace SpreadsheetExtractors::Sort {

void ApplySortSettings(Spreadsheet::Sort::Sort& settings)
{
    Spreadsheet::Datasheet* sheet = settings.Owner();
    if (!sheet)
        return;
    std::vector<std::int32_t> keys;
    CSortRange rows;
    std::vector<bool> descending;
    for (const auto& field : settings.GetFields()) {
        // Skipped before either list grows, so each key column keeps the direction at its own
        // place.
        if (!field || !field->key.IsArea() || !field->key.range.IsValid())
            continue;
        keys.push_back(field->key.range.first.column);
        descending.push_back(field->order == Spreadsheet::Sort::Field::Descending);
    }
    if (keys.empty())
        return;
    if (settings.range.IsValid()) {
        rows.firstRow = settings.range.first.row;
        rows.lastRow = settings.range.last.row;
    }
    if (settings.HasHeader())
        ++rows.firstRow;
    // A range of one header row, say 4 to 4, now starts at 5 and holds nothing to sort.
    if (rows.lastRow >= 0 && rows.firstRow > rows.lastRow)
        return;
    SortRange(keys, *sheet, rows, descending);
}

} // namespace SpreadsheetExtractors::Sort
