#pragma once
// The one rule by which a range follows rows or columns that are inserted or
// removed: a range before the change stays, one after it moves, one the
// change cuts stretches (insertion) or shrinks (removal), one removed whole
// disappears and one pushed past the sheet's end is dropped. A range that
// spans every row (or column) is not touched by a change of them.

#include "foundation/CellRange.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet {

struct RangeShift {
    std::int32_t position; // first row or column inserted or removed
    std::int32_t count;    // how many; positive
    bool rows;             // rows, else columns
    bool removal;          // removed, else inserted

    // The last row or column of a sheet in the changed direction.
    std::int32_t Limit() const;
    // Whether the change leaves the range untouched.
    bool Misses(const _st_range& range) const;
    // The range after the change; invalid when it disappears.
    _st_range Apply(const _st_range& range) const;
    // A row or column number after the change; -1 when it was removed, or
    // pushed past the end.
    std::int32_t ApplyTo(std::int32_t index) const;
    // The first cell of the first range the change leaves of the list,
    // where that cell stood before the change: what relative references
    // counted from the list's first cell count from afterwards. The list's
    // own first cell when nothing is left; no point for an empty list.
    _st_point FirstCellLeftBefore(const std::vector<_st_range>& ranges) const;
};

} // namespace Spreadsheet
