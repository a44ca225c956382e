/*
 * Answers which stored range holds a cell or meets an area, by a binary tree over the rows from 0
 * to the last. A range is split over the nodes whose rows lie fully inside it, and each keeps it
 * as first column, last column and slot in an ordered set. Store and Remove share Walk, which also
 * maintains counts and column spans; At follows the one path to a row, and Meeting gathers through
 * Collect. All of them must halve the rows in the same way, or they would look in the wrong nodes.
 */
#include "model/MergedAreaIndex.h"

#include <algorithm>
#include <limits>

namespace Spreadsheet {

namespace merged_area_index_detail {

constexpr std::int32_t kHighestRow = _st_range::LastRow;
// The two limits fill the rest of a search key, so that it sorts before or after all entries with
// the same first column.
constexpr std::int32_t kLowestNumber = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighestNumber = std::numeric_limits<std::int32_t>::max();

// Both ends count: columns 2 to 4 and 4 to 6 meet.
bool ColumnsMeet(std::int32_t first, std::int32_t last, const _st_range& range)
{
    return first <= range.last.column && last >= range.first.column;
}

} // namespace merged_area_index_detail

// Goes down to the nodes whose spans make up the range's rows, calls
// change(entries) on each, and keeps the counts and column spans of the
// nodes on the way; a node left empty is freed. True when an entry changed.
template <class Change>
bool MergedAreaIndex::Walk(std::unique_ptr<Node>& node, std::int32_t low, std::int32_t high, const _st_range& range,
                           bool create, Change&& change)
{
    if (range.last.row < low || range.first.row > high)
        return false;
    if (!node) {
        if (!create)
            return false;
        node = std::make_unique<Node>();
    }
    bool changed = false;
    // Fully covered, so the entry goes no deeper. In a tree over rows 0 to 7, a range of rows 2 to
    // 5 ends up in the nodes 2 to 3 and 4 to 5.
    if (range.first.row <= low && high <= range.last.row) {
        changed = change(node->entries);
    } else {
        const std::int32_t middle = low + (high - low) / 2;
        changed = Walk(node->children[0], low, middle, range, create, change);
        // Walk stands before the or, so the upper half is handled even when the lower one has
        // changed.
        changed = Walk(node->children[1], middle + 1, high, range, create, change) || changed;
    }
    node->count = static_cast<std::uint32_t>(node->entries.size());
    for (const auto& child : node->children)
        if (child)
            node->count += child->count;
    if (node->count == 0) {
        node.reset();
    } else if (create) {
        // A first column above the last marks a span not yet set. Remove does not shrink spans, so
        // they may be too wide but still cover each entry at or below the node.
        const bool first = node->firstColumn > node->lastColumn;
        node->firstColumn = first ? range.first.column : std::min(node->firstColumn, range.first.column);
        node->lastColumn = first ? range.last.column : std::max(node->lastColumn, range.last.column);
    }
    return changed;
}

void MergedAreaIndex::Store(std::int32_t slot, const _st_range& range)
{
    if (!range.IsValid())
        return;
    const Entry entry{range.first.column, range.last.column, slot};
    Walk(m_root, 0, merged_area_index_detail::kHighestRow, range, true,
         [&](std::set<Entry>& entries) { return entries.insert(entry).second; });
}

void MergedAreaIndex::Remove(std::int32_t slot, const _st_range& range)
{
    if (!range.IsValid())
        return;
    // The range must be the one given to Store: its rows choose the nodes, and its columns and the
    // slot form the key to erase.
    const Entry entry{range.first.column, range.last.column, slot};
    Walk(m_root, 0, merged_area_index_detail::kHighestRow, range, false,
         [&](std::set<Entry>& entries) { return entries.erase(entry) != 0; });
}

std::int32_t MergedAreaIndex::At(std::int32_t row, std::int32_t column) const
{
    using namespace merged_area_index_detail;
    if (row < 0 || row > kHighestRow)
        return -1;
    std::int32_t low = 0, high = kHighestRow;
    for (const Node* node = m_root.get(); node;) {
        if (column >= node->firstColumn && column <= node->lastColumn && !node->entries.empty()) {
            // The ranges of a node are apart: only the last one starting at
            // or before the column can hold it.
            auto it = node->entries.upper_bound(Entry{column, kHighestNumber, kHighestNumber});
            // With entries for columns 2 to 4 and 6 to 9, column 7 steps back to the second and
            // hits; column 5 steps back to the first, whose end 4 is too small.
            if (it != node->entries.begin() && std::get<1>(*--it) >= column)
                return std::get<2>(*it);
        }
        const std::int32_t middle = low + (high - low) / 2;
        const bool upper = row > middle;
        (upper ? low : high) = upper ? middle + 1 : middle;
        node = node->children[upper ? 1 : 0].get();
    }
    return -1;
}

void MergedAreaIndex::Collect(const Node& node, std::int32_t low, std::int32_t high, const _st_range& range,
                              std::vector<std::int32_t>& slots)
{
    using namespace merged_area_index_detail;
    if (range.last.row < low || range.first.row > high || !ColumnsMeet(node.firstColumn, node.lastColumn, range))
        return;
    auto it = node.entries.lower_bound(Entry{range.first.column, kLowestNumber, kLowestNumber});
    // An entry starting further left may still reach into the area. One step is enough because the
    // ranges of a node are apart: for columns 5 to 8, an entry of 3 to 6 is found this way.
    if (it != node.entries.begin())
        --it;
    for (; it != node.entries.end() && std::get<0>(*it) <= range.last.column; ++it)
        if (std::get<1>(*it) >= range.first.column)
            slots.push_back(std::get<2>(*it));
    const std::int32_t middle = low + (high - low) / 2;
    if (node.children[0])
        Collect(*node.children[0], low, middle, range, slots);
    if (node.children[1])
        Collect(*node.children[1], middle + 1, high, range, slots);
}

std::vector<std::int32_t> MergedAreaIndex::Meeting(const _st_range& range) const
{
    std::vector<std::int32_t> slots;
    if (m_root && range.IsValid())
        Collect(*m_root, 0, merged_area_index_detail::kHighestRow, range, slots);
    // A range split over several nodes is collected once from each node met. unique drops only
    // equal neighbours, so sorting must come first; the slots are returned in ascending order.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

} // namespace Spreadsheet
