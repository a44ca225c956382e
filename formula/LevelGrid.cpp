/*
 * Answers questions about the formulas inside a range by keeping them as numbered entries in
 * sorted order. Build makes the entries and two maximum trees over them, one of levels and one of
 * positions; m_entryAt leads from a position back to its entry. A query takes the area's columns
 * in turn, bisects each to a run of entries and asks a tree or the m_notEntered chain about that
 * run. SetLevel and Enter change the state between queries, while the entries stay fixed until the
 * next Build or Clear.
 */
#include "formula/LevelGrid.h"

#include "formula/Formula.h"

#include "foundation/Invalid.h"

#include <algorithm>
#include <tuple>

namespace CalculationEngine {

void CLevelGrid::Clear()
{
    m_built = false;
    m_sheets.clear();
    m_rows.clear();
    m_positions.clear();
    m_formulas.clear();
    m_entryAt.clear();
    m_levelTree.clear();
    m_positionTree.clear();
    m_notEntered.clear();
    m_leaves = 0;
}

void CLevelGrid::Build(std::span<CFormula* const> order, uint32_t levelledBefore,
                       const std::function<bool(const CFormula&, uint16_t, int32_t, int32_t)>& holds)
{
    Clear();
    struct Place {
        uint16_t sheet;
        int32_t column;
        int32_t row;
        uint32_t position;
    };
    std::vector<Place> places;
    places.reserve(order.size());
    // k stays the formula's position even when earlier ones are passed over; those left out keep
    // Invalid in m_entryAt.
    for (uint32_t k = 0; k < order.size(); ++k) {
        const CFormula* formula = order[k];
        if (formula == nullptr)
            continue;
        const _st_origin origin = formula->Origin();
        if (!origin.IsValid())
            continue;
        const _st_ref extent = formula->Extent();
        if (!extent.IsSingleCell() || extent.sheet != origin.sheet)
            continue;
        const _st_point at = extent.range.first;
        if (holds(*formula, origin.sheet, at.row, at.column))
            places.push_back({origin.sheet, at.column, at.row, k});
    }
    // By sheet and column, then by row, with the order kept among a cell's
    // stale entries. Filled row by row, a book's formulas come by row: a
    // column's already come sorted, so they are put together by column
    // first, keeping the order, and only a column out of order is sorted.
    const auto byColumn = [](const Place& a, const Place& b) {
        return std::tie(a.sheet, a.column) < std::tie(b.sheet, b.column);
    };
    if (!std::is_sorted(places.begin(), places.end(), byColumn))
        std::stable_sort(places.begin(), places.end(), byColumn);
    const auto byRow = [](const Place& a, const Place& b) { return a.row < b.row; };
    for (auto first = places.begin(); first != places.end();) {
        const auto last = std::find_if(first, places.end(), [&](const Place& p) { return byColumn(*first, p); });
        if (!std::is_sorted(first, last, byRow))
            std::stable_sort(first, last, byRow);
        first = last;
    }
    const uint32_t count = static_cast<uint32_t>(places.size());
    m_rows.resize(count);
    m_positions.resize(count);
    m_formulas.resize(count);
    m_entryAt.assign(order.size(), Utils::Invalid<uint32_t>);
    for (uint32_t e = 0; e < count; ++e) {
        const Place& place = places[e];
        if (place.sheet >= m_sheets.size())
            m_sheets.resize(place.sheet + 1u);
        std::vector<Column>& columns = m_sheets[place.sheet];
        // Entries of a column are adjacent, so comparing with the last column is enough. A new
        // column starts empty at e and grows by one with each entry.
        if (columns.empty() || columns.back().column != place.column)
            columns.push_back({place.column, e, e});
        ++columns.back().end;
        m_rows[e] = place.row;
        m_positions[e] = place.position;
        m_formulas[e] = order[place.position];
        m_entryAt[place.position] = e;
    }
    // At least one leaf, or m_leaves - 1 below would wrap around for an empty grid.
    m_leaves = std::max<size_t>(count, 1);
    m_levelTree.assign(2 * m_leaves, 0);
    m_positionTree.assign(2 * m_leaves, 0);
    for (uint32_t e = 0; e < count; ++e) {
        m_positionTree[m_leaves + e] = m_positions[e];
        const uint32_t level = m_formulas[e]->level;
        // Level 0 is stored as 1, which keeps it apart from the 0 of an entry not levelled.
        if (m_positions[e] < levelledBefore && level != Utils::Invalid<uint32_t>)
            m_levelTree[m_leaves + e] = level + 1;
    }
    // Children have higher numbers than their parent, so going downwards finds both already
    // filled.
    for (size_t node = m_leaves - 1; node > 0; --node) {
        m_positionTree[node] = std::max(m_positionTree[2 * node], m_positionTree[2 * node + 1]);
        m_levelTree[node] = std::max(m_levelTree[2 * node], m_levelTree[2 * node + 1]);
    }
    ResetEntered();
    m_built = true;
}

const CLevelGrid::Column* CLevelGrid::FirstColumn(const _st_ref& area, const Column*& end) const
{
    // For a sheet beyond the list both the result and end are null, so a loop from one to the
    // other does nothing.
    end = nullptr;
    if (area.sheet >= m_sheets.size())
        return nullptr;
    const std::vector<Column>& columns = m_sheets[area.sheet];
    end = columns.data() + columns.size();
    return std::lower_bound(columns.data(), end, area.range.first.column,
                            [](const Column& c, int32_t column) { return c.column < column; });
}

std::pair<uint32_t, uint32_t> CLevelGrid::RowsIn(const Column& column, const _st_range& range) const
{
    const auto first = m_rows.begin() + column.begin, last = m_rows.begin() + column.end;
    // Rows 2, 5, 5, 9 and a range of rows 3 to 5 give the entries [1, 3) when the column begins at
    // entry 0. Equal lo and hi mean that nothing lies inside.
    const auto lo = std::lower_bound(first, last, range.first.row);
    const auto hi = std::upper_bound(lo, last, range.last.row);
    return {static_cast<uint32_t>(lo - m_rows.begin()), static_cast<uint32_t>(hi - m_rows.begin())};
}

namespace {

// The highest value of the leaves [lo, hi) of a tree laid out from leaves on.
uint32_t HighestIn(const std::vector<uint32_t>& tree, size_t leaves, size_t lo, size_t hi)
{
    uint32_t highest = 0;
    // Climbs from the leaves, taking a node at an edge when its parent would reach outside the
    // range. With 3 leaves and [1, 3), lo and hi start at 4 and 6, become 2 and 3, and node 2
    // alone covers both entries. An empty range gives 0.
    for (lo += leaves, hi += leaves; lo < hi; lo /= 2, hi /= 2) {
        if (lo & 1)
            highest = std::max(highest, tree[lo++]);
        if (hi & 1)
            highest = std::max(highest, tree[--hi]);
    }
    return highest;
}

} // namespace

uint32_t CLevelGrid::LevelAbove(const _st_ref& area) const
{
    const Column* end = nullptr;
    uint32_t above = 0;
    for (const Column* c = FirstColumn(area, end); c != end && c->column <= area.range.last.column; ++c) {
        const auto [lo, hi] = RowsIn(*c, area.range);
        above = std::max(above, HighestIn(m_levelTree, m_leaves, lo, hi));
    }
    return above;
}

uint32_t CLevelGrid::LastPosition(const _st_ref& area) const
{
    const Column* end = nullptr;
    uint32_t last = Utils::Invalid<uint32_t>;
    for (const Column* c = FirstColumn(area, end); c != end && c->column <= area.range.last.column; ++c) {
        const auto [lo, hi] = RowsIn(*c, area.range);
        // An empty run would give 0, which is also a real position, so the tree is not asked about
        // it.
        if (lo < hi) {
            const uint32_t highest = HighestIn(m_positionTree, m_leaves, lo, hi);
            last = last == Utils::Invalid<uint32_t> ? highest : std::max(last, highest);
        }
    }
    return last;
}

void CLevelGrid::SetLevel(uint32_t position, const CFormula& formula, uint32_t level)
{
    if (position >= m_entryAt.size() || m_entryAt[position] == Utils::Invalid<uint32_t>)
        return;
    const uint32_t entry = m_entryAt[position];
    // Only addresses are compared: the grid does not read a kept formula after Build.
    if (m_formulas[entry] != &formula)
        return;
    size_t node = m_leaves + entry;
    m_levelTree[node] = level + 1;
    // Each parent is taken anew from both children, so a lowered level spreads upwards too.
    for (node /= 2; node > 0; node /= 2)
        m_levelTree[node] = std::max(m_levelTree[2 * node], m_levelTree[2 * node + 1]);
}

void CLevelGrid::ResetEntered()
{
    // The extra last element is never entered, so it ends the chains.
    m_notEntered.resize(m_rows.size() + 1);
    for (uint32_t e = 0; e < m_notEntered.size(); ++e)
        m_notEntered[e] = e;
}

void CLevelGrid::Enter(uint32_t position)
{
    // Entering twice may lose a shortcut made by FindNotEntered, but the chain still leads to the
    // same entry.
    if (position < m_entryAt.size() && m_entryAt[position] != Utils::Invalid<uint32_t>)
        m_notEntered[m_entryAt[position]] = m_entryAt[position] + 1;
}

uint32_t CLevelGrid::FindNotEntered(uint32_t entry)
{
    // With entries 0, 1 and 2 entered, the chain from 0 runs over 1 and 2 to 3; afterwards 0 and 1
    // point to 3 directly.
    uint32_t found = entry;
    while (m_notEntered[found] != found)
        found = m_notEntered[found];
    // Every entry passed leads straight there next time.
    while (m_notEntered[entry] != found) {
        const uint32_t next = m_notEntered[entry];
        m_notEntered[entry] = found;
        entry = next;
    }
    return found;
}

uint32_t CLevelGrid::NextNotEntered(const _st_ref& area, uint32_t& column)
{
    const Column* end = nullptr;
    const Column* first = FirstColumn(area, end);
    if (first == nullptr)
        return Utils::Invalid<uint32_t>;
    // column counts from the area's first column, so its value fits one area only. Columns passed
    // over stay used up until ResetEntered.
    for (const Column* c = first + column; c < end && c->column <= area.range.last.column;
         ++c, ++column) {
        const auto [lo, hi] = RowsIn(*c, area.range);
        if (lo == hi)
            continue;
        const uint32_t entry = FindNotEntered(lo);
        // The chain may run on into later columns, so a result at or past hi means this column is
        // used up. The entry is not marked here: without a call to Enter the same position comes
        // again.
        if (entry < hi)
            return m_positions[entry];
    }
    return Utils::Invalid<uint32_t>;
}

} // namespace CalculationEngine
