#include "model/ValidationAreaIndex.h"

#include "model/ValidationRule.h"

#include <algorithm>

namespace Spreadsheet::Validation {

void AreaIndex::Enlist(const Rule* rule)
{
    if (rule && m_orderOf.try_emplace(rule, m_next).second)
        ++m_next;
}

void AreaIndex::Add(std::uint16_t sheet, const _st_range& given, Rule* rule)
{
    if (!given.IsValid() || !rule || given.last.row < 0 || given.last.column < 0)
        return;
    // No cell stands before the first row or column.
    _st_range range = given;
    range.first.row = std::max(range.first.row, 0);
    range.first.column = std::max(range.first.column, 0);
    // The rule's areas share its place (given here when it has none yet):
    // where two of them meet a node, the node holds it once.
    const auto [enlisted, added] = m_orderOf.try_emplace(rule, m_next);
    if (added)
        ++m_next;
    const std::uint64_t order = enlisted->second;
    auto& placed = m_placed[rule];
    auto add = [&](Orders& orders) {
        if (orders.emplace(order, rule).second)
            placed.emplace_back(&orders, order);
    };
    SheetAreas& areas = m_sheets[sheet];
    if (range.first.row == 0 && range.last.row >= _st_range::LastRow) {
        areas.allRows.Store(range.first.column, range.last.column, add);
        return;
    }
    areas.rows.Store(range.first.row, range.last.row,
                     [&](Columns& columns) { columns.Store(range.first.column, range.last.column, add); });
}

void AreaIndex::Remove(const Rule* rule)
{
    const auto placed = m_placed.find(rule);
    if (placed == m_placed.end())
        return;
    // Nodes are never freed while the index lives, so the places stay valid.
    for (const auto& [orders, order] : placed->second)
        orders->erase(order);
    m_placed.erase(placed);
}

void AreaIndex::Forget(const Rule* rule)
{
    Remove(rule);
    m_orderOf.erase(rule);
}

void AreaIndex::Clear()
{
    ClearAreas();
    m_orderOf.clear();
}

void AreaIndex::ClearAreas()
{
    m_sheets.clear();
    m_placed.clear();
    m_shifts.clear();
}

std::pair<_st_point, bool> AreaIndex::CarriedBack(_st_point cell) const
{
    bool near = false;
    for (auto it = m_shifts.rbegin(); it != m_shifts.rend(); ++it) {
        std::int32_t& along = it->rows ? cell.row : cell.column;
        if (along < it->position)
            continue;
        if (!it->removal) {
            if (along - it->position >= it->count) {
                along -= it->count;
            } else {
                // An inserted line: the areas that cover it are those the
                // insertion cut, which cover the line before it.
                along = std::max(it->position - 1, 0);
                near = true;
            }
        } else if (std::int64_t{along} + it->count > it->Limit()) {
            // A line the removal brought in at the end: only areas over
            // every line cover it, and they cover the last one.
            along = it->Limit();
            near = true;
        } else {
            along += it->count;
        }
    }
    return {cell, near};
}

Rule* AreaIndex::Latest(const SheetAreas& areas, _st_point at)
{
    const Orders::value_type* best = nullptr;
    auto consider = [&](const Orders& orders) {
        if (!orders.empty() && (!best || orders.rbegin()->first > best->first))
            best = &*orders.rbegin();
    };
    areas.allRows.Query(at.column, at.column, consider);
    areas.rows.Query(at.row, at.row, [&](const Columns& columns) { columns.Query(at.column, at.column, consider); });
    return best ? best->second : nullptr;
}

Rule* AreaIndex::Find(std::uint16_t sheet, _st_point cell) const
{
    const auto found = m_sheets.find(sheet);
    if (found == m_sheets.end() || cell.row < 0 || cell.column < 0)
        return nullptr;
    if (!m_shifts.empty())
        return FindShifted(found->second, cell);
    return Latest(found->second, cell);
}

Rule* AreaIndex::FindShifted(const SheetAreas& areas, _st_point cell) const
{
    const auto carried = CarriedBack(cell);
    const _st_point stored = carried.first;
    if (!carried.second)
        return Latest(areas, stored);
    // The areas over the stored position are candidates only: the latest
    // whose rule's ranges, which have followed every change, cover the cell
    // decides.
    std::map<std::uint64_t, Rule*> candidates;
    auto collect = [&](const Orders& orders) { candidates.insert(orders.begin(), orders.end()); };
    areas.allRows.Query(stored.column, stored.column, collect);
    areas.rows.Query(stored.row, stored.row,
                     [&](const Columns& columns) { columns.Query(stored.column, stored.column, collect); });
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        for (const _st_range& range : it->second->Ranges())
            if (range.Contains(cell))
                return it->second;
    return nullptr;
}

} // namespace Spreadsheet::Validation
