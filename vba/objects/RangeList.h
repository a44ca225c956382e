#pragma once
// The areas of a range on one sheet: rectangles in the order given and the
// sheet index they share.

#include "foundation/CellReference.h"

#include <vector>

namespace Spreadsheet {

struct RangeList {
    std::vector<_st_range> ranges;
    std::uint16_t sheet = _st_ref::NoSheet;
    friend bool operator==(const RangeList&, const RangeList&) = default;
};

} // namespace Spreadsheet
