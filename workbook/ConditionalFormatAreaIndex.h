#pragma once
// Which items cover which cells of a sheet: a ten-way segment tree over row
// numbers whose nodes hold the same kind of tree over column numbers, whose
// nodes in turn hold sets of items. A node of level L spans 10^L numbers and
// gets its ten children (a tenth each) when first needed, so storing and
// querying an area cost a few nodes per decimal digit, not one per cell.

#include "foundation/CellRange.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace WbLib::ConditionalFormatting {

template <class Payload>
class CDecimalTree {
public:
    // Calls update(payload) on the nodes that together span first..last.
    template <class Update>
    void Store(std::int32_t first, std::int32_t last, Update&& update)
    {
        if (first < 0 || last < first)
            return;
        while (!m_root || Span(m_root->level) <= last) {
            auto root = std::make_unique<Node>();
            root->level = m_root ? m_root->level + 1 : LevelFor(last);
            if (m_root)
                root->children[0] = std::move(m_root);
            m_root = std::move(root);
        }
        StoreIn(*m_root, 0, first, last, update);
    }
    // Calls visit(payload) on every node whose span meets first..last.
    template <class Visit>
    void Query(std::int32_t first, std::int32_t last, Visit&& visit) const
    {
        if (m_root && last >= 0 && first <= last && first < Span(m_root->level))
            QueryIn(*m_root, 0, std::max(first, 0), last, visit);
    }
    // Calls update(payload) on every node.
    template <class Update>
    void ForEach(Update&& update)
    {
        if (m_root)
            ForEachIn(*m_root, update);
    }

private:
    struct Node {
        int level = 0;
        Payload payload;
        std::array<std::unique_ptr<Node>, 10> children;
    };

    static std::int64_t Span(int level)
    {
        std::int64_t span = 1;
        for (int i = 0; i < level; ++i)
            span *= 10;
        return span;
    }
    // The number of decimal digits of the value.
    static int LevelFor(std::int32_t value)
    {
        int level = 1;
        for (std::int64_t limit = 10; limit <= value; limit *= 10)
            ++level;
        return level;
    }
    template <class Update>
    static void StoreIn(Node& node, std::int64_t base, std::int64_t first, std::int64_t last, Update& update)
    {
        const std::int64_t span = Span(node.level);
        if (first == base && last == base + span - 1) {
            update(node.payload);
            return;
        }
        const std::int64_t step = span / 10;
        for (int c = 0; c < 10; ++c) {
            const std::int64_t childFirst = base + c * step, childLast = childFirst + step - 1;
            if (childLast < first || childFirst > last)
                continue;
            if (!node.children[c]) {
                node.children[c] = std::make_unique<Node>();
                node.children[c]->level = node.level - 1;
            }
            StoreIn(*node.children[c], childFirst, std::max(first, childFirst), std::min(last, childLast), update);
        }
    }
    template <class Visit>
    static void QueryIn(const Node& node, std::int64_t base, std::int64_t first, std::int64_t last, Visit& visit)
    {
        visit(node.payload);
        const std::int64_t step = Span(node.level) / 10;
        if (step == 0)
            return;
        for (int c = 0; c < 10; ++c) {
            const std::int64_t childFirst = base + c * step, childLast = childFirst + step - 1;
            if (node.children[c] && childLast >= first && childFirst <= last)
                QueryIn(*node.children[c], childFirst, first, last, visit);
        }
    }
    template <class Update>
    static void ForEachIn(Node& node, Update& update)
    {
        update(node.payload);
        for (auto& child : node.children)
            if (child)
                ForEachIn(*child, update);
    }

    std::unique_ptr<Node> m_root;
};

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
