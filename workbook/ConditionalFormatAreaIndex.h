#pragma once
// Which items cover which cells of a sheet: a ten-way segment tree over row
// numbers whose nodes hold the same kind of tree over column numbers, whose
// nodes in turn hold sets of items (see Utils::CDecimalTree), so storing and
// querying an area cost a few nodes per decimal digit, not one per cell.

#include "foundation/CellRange.h"
#include "foundation/DecimalTree.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace WbLib::ConditionalFormatting {

using Utils::CDecimalTree;

// The area index of one sheet. Each item remembers the node sets it was
// put in, so that removing it (as every change of its ranges or rules does)
// touches those sets only, not every node of the index.
template <class Item>
class CAreaIndex {
public:
    void Store(const _st_range& area, Item* item)
    {
        if (area.first.row < 0 || area.first.column < 0 || area.last.row < area.first.row ||
            area.last.column < area.first.column)
            return;
        auto addItem = [this, item](std::set<Item*>& items) {
            if (items.insert(item).second)
                m_placed[item].push_back(&items);
        };
        if (area.first.row == 0 && area.last.row >= _st_range::LastRow) {
            m_allRows.Store(area.first.column, area.last.column, addItem);
            return;
        }
        m_rows.Store(area.first.row, area.last.row, [&](Columns& columns) {
            columns.Store(area.first.column, area.last.column, addItem);
        });
    }
    void Remove(const Item* item)
    {
        const auto placed = m_placed.find(item);
        if (placed == m_placed.end())
            return;
        for (std::set<Item*>* items : placed->second)
            items->erase(const_cast<Item*>(item));
        m_placed.erase(placed);
    }
    void Query(const _st_range& area, std::set<Item*>& found) const
    {
        auto collect = [&](const std::set<Item*>& items) { found.insert(items.begin(), items.end()); };
        m_allRows.Query(area.first.column, area.last.column, collect);
        m_rows.Query(area.first.row, area.last.row, [&](const Columns& columns) {
            columns.Query(area.first.column, area.last.column, collect);
        });
    }

private:
    using Columns = CDecimalTree<std::set<Item*>>;
    Columns m_allRows;
    CDecimalTree<Columns> m_rows;
    // The sets of the nodes holding each item; nodes are never freed, so
    // the sets stay where they are.
    std::unordered_map<const Item*, std::vector<std::set<Item*>*>> m_placed;
};

// Which entries of a list cover a position: each entry's areas stored under
// its place in the list, so that a position finds the places of the entries
// covering it at the cost of a few nodes per decimal digit, not a look at
// every entry and every area.
class CPlaceIndex {
public:
    void Store(const _st_range& area, unsigned place)
    {
        if (area.first.row < 0 || area.first.column < 0 || area.last.row < area.first.row ||
            area.last.column < area.first.column)
            return;
        auto addPlace = [place](std::vector<unsigned>& places) {
            if (places.empty() || places.back() != place)
                places.push_back(place);
        };
        if (area.first.row == 0 && area.last.row >= _st_range::LastRow) {
            m_allRows.Store(area.first.column, area.last.column, addPlace);
            return;
        }
        m_rows.Store(area.first.row, area.last.row,
                     [&](Columns& columns) { columns.Store(area.first.column, area.last.column, addPlace); });
    }
    // The places covering the position, in increasing order, each once.
    std::vector<unsigned> Query(_st_point position) const
    {
        std::vector<unsigned> found;
        auto collect = [&](const std::vector<unsigned>& places) { found.insert(found.end(), places.begin(), places.end()); };
        m_allRows.Query(position.column, position.column, collect);
        m_rows.Query(position.row, position.row,
                     [&](const Columns& columns) { columns.Query(position.column, position.column, collect); });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    using Columns = CDecimalTree<std::vector<unsigned>>;
    Columns m_allRows;
    CDecimalTree<Columns> m_rows;
};

} // namespace WbLib::ConditionalFormatting
