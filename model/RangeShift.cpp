/*
 * Computes where ranges and single indexes end up after an insertion or removal. Apply first asks
 * Misses, then adjusts only the two ends in the changed direction; FirstCellLeftBefore runs Apply
 * and maps the result back.
 */
#include "model/RangeShift.h"

#include <algorithm>

namespace Spreadsheet {

std::int32_t RangeShift::Limit() const { return rows ? _st_range::LastRow : _st_range::LastColumn; }

bool RangeShift::Misses(const _st_range& range) const
{
    if (!range.IsValid())
        return true;
    const std::int32_t last = rows ? range.last.row : range.last.column;
    const std::int32_t first = rows ? range.first.row : range.first.column;
    return last < position || (first == 0 && last == Limit());
}

std::int32_t RangeShift::ApplyTo(std::int32_t index) const
{
    if (index < position)
        return index;
    if (!removal) {
        // Widened to 64 bits so that a large count cannot overflow before the limit test.
        const std::int64_t moved = std::int64_t{index} + count;
        return moved > Limit() ? -1 : static_cast<std::int32_t>(moved);
    }
    // Removing 2 at 5 turns 5 and 6 into -1 and 7 into 5.
    return std::int64_t{index} < std::int64_t{position} + count ? -1 : index - count;
}

_st_range RangeShift::Apply(const _st_range& range) const
{
    if (Misses(range))
        return range;
    _st_range result = range;
    std::int32_t& first = rows ? result.first.row : result.first.column;
    std::int32_t& last = rows ? result.last.row : result.last.column;
    const std::int64_t end = std::int64_t{position} + count; // one past the change
    if (!removal) {
        if (first >= position) {
            if (std::int64_t{first} + count > Limit())
                return _st_range(); // pushed off the sheet
            first += count;
        }
        // Inserting 2 at 5 stretches 3..8 to 3..10; an end past the sheet is cut to the limit.
        last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{last} + count, Limit()));
        return result;
    }
    if (first >= position && last < end)
        return _st_range(); // every row or column of it was removed
    first = first >= end ? first - count : std::min(first, position);
    // Here first was below position if last lies inside the removal, so position - 1 is never
    // before first. Removing 2 at 5 turns 3..8 into 3..6, and 6..9 into 5..7.
    last = last >= end ? last - count : position - 1;
    return result;
}

_st_point RangeShift::FirstCellLeftBefore(const std::vector<_st_range>& ranges) const
{
    if (ranges.empty())
        return {};
    for (const _st_range& range : ranges) {
        const _st_range after = Apply(range);
        if (!after.IsValid())
            continue;
        _st_point first = after.first;
        std::int32_t& along = rows ? first.row : first.column;
        if (!removal)
            along = along >= position + count ? along - count : along;
        else if (along >= position)
            along += count;
        return first;
    }
    return ranges.front().first;
}

} // namespace Spreadsheet
