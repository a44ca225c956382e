#include "formula/DependentMap.h"

#include "formula/BookLogic.h"
#include "formula/Formula.h"

#include <algorithm>

namespace CalculationEngine {

void CDependentMap::Clear()
{
    m_lists.clear();
    m_entries.clear();
}

uint32_t CDependentMap::ListOf(const void* owner, uint32_t& field)
{
    if (field >= m_lists.size() || m_lists[field].owner != owner) {
        m_lists.push_back({owner});
        field = static_cast<uint32_t>(m_lists.size() - 1);
    }
    return field;
}

void CDependentMap::Count(ICell& cell)
{
    uint32_t field = cell.DependentList();
    ++m_lists[ListOf(&cell, field)].room;
    cell.SetDependentList(field);
}

void CDependentMap::Count(CFormula& formula) { ++m_lists[ListOf(&formula, formula.dependentList)].room; }

void CDependentMap::Reserve()
{
    size_t total = m_entries.size();
    for (List& list : m_lists) {
        if (list.size != 0 || list.room == 0)
            continue;
        list.first = static_cast<uint32_t>(total);
        total += list.room;
    }
    m_entries.resize(total, nullptr);
}

void CDependentMap::Append(List& list, CFormula* reader)
{
    const bool full = list.size >= list.room;
    const bool last = list.first + list.room == m_entries.size() && list.room != 0;
    if (full && last) {
        // The last list grows in place.
        m_entries.resize(m_entries.size() + std::max<size_t>(list.room, 4), nullptr);
        list.room = static_cast<uint32_t>(m_entries.size() - list.first);
    } else if (full) {
        const uint32_t room = std::max<uint32_t>(list.room * 2, 4);
        const size_t first = m_entries.size();
        m_entries.resize(first + room, nullptr);
        std::copy_n(m_entries.begin() + list.first, list.size, m_entries.begin() + static_cast<ptrdiff_t>(first));
        list.first = static_cast<uint32_t>(first);
        list.room = room;
    }
    m_entries[list.first + list.size++] = reader;
}

void CDependentMap::Add(ICell& cell, CFormula* reader)
{
    uint32_t field = cell.DependentList();
    Append(m_lists[ListOf(&cell, field)], reader);
    cell.SetDependentList(field);
}

void CDependentMap::Add(CFormula& formula, CFormula* reader)
{
    Append(m_lists[ListOf(&formula, formula.dependentList)], reader);
}

CDependentMap::CList CDependentMap::Find(const void* owner, uint32_t field) const
{
    if (field >= m_lists.size() || m_lists[field].owner != owner)
        return {};
    return View(m_lists[field]);
}

CDependentMap::CList CDependentMap::Find(const ICell& cell) const { return Find(&cell, cell.DependentList()); }

CDependentMap::CList CDependentMap::Find(const CFormula& formula) const { return Find(&formula, formula.dependentList); }

} // namespace CalculationEngine
