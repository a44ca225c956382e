#pragma once
// Which merged range holds a position, and which ones meet a range. A binary
// tree over row numbers keeps each range in the few nodes whose spans make
// up its rows; the ranges a node keeps cover all of its rows and do not
// overlap, so their columns are apart and a node keeps them ordered by first
// column. Storing a range and finding one cost a node per level and a
// logarithm each, whatever the range's height: a whole column costs what a
// single cell costs.

#include "foundation/CellRange.h"

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace Spreadsheet {

class MergedAreaIndex {
public:
    void Store(std::int32_t slot, const _st_range& range);
    // Forgets the slot kept for the range (nothing when it was not).
    void Remove(std::int32_t slot, const _st_range& range);
    void Clear() { m_root.reset(); }
    bool Empty() const noexcept { return !m_root; }
    // The slot whose range holds the position, -1 for none.
    std::int32_t At(std::int32_t row, std::int32_t column) const;
    // The slots whose ranges meet the range, each once, in no given order.
    std::vector<std::int32_t> Meeting(const _st_range& range) const;

private:
    // First column, last column, slot.
    using Entry = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    struct Node {
        std::set<Entry> entries;
        std::unique_ptr<Node> children[2];
        // What the node and those under it keep: how many, and the columns
        // they span at most, so that a search skips what cannot meet it.
        std::uint32_t count = 0;
        std::int32_t firstColumn = 0;
        std::int32_t lastColumn = -1;
    };
    template <class Change>
    static bool Walk(std::unique_ptr<Node>& node, std::int32_t low, std::int32_t high, const _st_range& range,
                     bool create, Change&& change);
    static void Collect(const Node& node, std::int32_t low, std::int32_t high, const _st_range& range,
                        std::vector<std::int32_t>& slots);

    std::unique_ptr<Node> m_root;
};

} // namespace Spreadsheet
