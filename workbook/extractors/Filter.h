#pragma once
// The rows of a list on a datasheet: the advanced filter shows, hides or
// copies them by a criteria range, and the sort reorders whole rows by key
// columns.

#include "foundation/CellReference.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet {
class Book;
class Datasheet;
} // namespace Spreadsheet

namespace Spreadsheet::Sort {
class Sort;
}

namespace SpreadsheetExtractors {

enum FilterAction : std::int32_t { FilterInPlace = 1, FilterCopy = 2 };

// Whether a criteria value selects a cell value: equal values, a text the
// cell's text begins with (ignoring case), or a number text equal to the
// cell's number (and the other way round).
bool ValuesMatch(const _st_variant& criterion, const _st_variant& value);

// Filters the list's rows below its header row by the criteria range,
// whose first row names list columns by their header values: values under
// one header are alternatives, headers must all match. Action 1 hides the
// failing rows; action 2 copies the header and the passing rows to the
// copy-to range, after clearing its current region. Without a criteria
// column that names a list column every row passes. Throws
// CAssertException for action 2 without a copy-to sheet.
void AdvancedFilter(const _st_ref& list, Spreadsheet::Book& book, std::int32_t action, const _st_ref& criteria,
                    const _st_ref& copyTo);

namespace Sort {

struct CSortRange {
    bool ascending = true;
    std::int32_t firstRow = 0;
    // -1: no upper bound.
    std::int32_t lastRow = -1;
};

// Sorts the rows of a sheet's sort settings by their fields' keys (each
// key's first column, in its own order); the first row stays when the
// settings say it is a header. Nothing happens without a key.
void ApplySortSettings(Spreadsheet::Sort::Sort& settings);

// Reorders the rows of the span that hold cells and are not hidden by the
// values in the key columns, keeping the order of rows with equal keys.
// Whole rows move: every cell, the height and the format; formulas of the
// moved rows keep reading their own rows.
// descendingKeys, per key in key order, reverses that key's order (keys
// past the list follow range.ascending).
void SortRange(const std::vector<std::int32_t>& keys, Spreadsheet::Datasheet& sheet, const CSortRange& range,
               const std::vector<bool>& descendingKeys = {});

} // namespace Sort

} // namespace SpreadsheetExtractors
