#include "formula/DependentMap.h"

#include "formula/Formula.h"

#include <algorithm>

namespace CalculationEngine {

void CDependentMap::Clear()
{
    m_slots.clear();
    m_lists.clear();
    m_entries.clear();
    m_shift = 64;
}

// Linear probing from a multiplicative hash; the table is never more than
// half full.
size_t CDependentMap::SlotOf(const void* key) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = static_cast<size_t>(reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull >> m_shift);
    while (m_slots[slot].key != nullptr && m_slots[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

void CDependentMap::Grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{nullptr, 0});
    m_shift = 64;
    for (size_t size = m_slots.size(); size > 1; size >>= 1)
        --m_shift;
    for (const Slot& s : old)
        if (s.key != nullptr)
            m_slots[SlotOf(s.key)] = s;
}

uint32_t CDependentMap::NewList(const void* owner)
{
    m_lists.push_back({owner});
    return static_cast<uint32_t>(m_lists.size() - 1);
}

uint32_t CDependentMap::ListOf(const void* key)
{
    if ((m_lists.size() + 1) * 2 > m_slots.size())
        Grow();
    Slot& slot = m_slots[SlotOf(key)];
    if (slot.key == nullptr) {
        slot.key = key;
        slot.list = NewList(key);
    }
    return slot.list;
}

uint32_t CDependentMap::ListOf(CFormula& formula)
{
    if (formula.dependentList >= m_lists.size() || m_lists[formula.dependentList].owner != &formula)
        formula.dependentList = NewList(&formula);
    return formula.dependentList;
}

void CDependentMap::Count(const void* key) { ++m_lists[ListOf(key)].room; }

void CDependentMap::Count(CFormula& formula) { ++m_lists[ListOf(formula)].room; }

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

void CDependentMap::Add(const void* key, CFormula* reader) { Append(m_lists[ListOf(key)], reader); }

void CDependentMap::Add(CFormula& formula, CFormula* reader) { Append(m_lists[ListOf(formula)], reader); }

CDependentMap::CList CDependentMap::Find(const CFormula& formula) const
{
    if (formula.dependentList >= m_lists.size() || m_lists[formula.dependentList].owner != &formula)
        return {};
    return View(m_lists[formula.dependentList]);
}

CDependentMap::CList CDependentMap::Find(const void* key) const
{
    if (m_slots.empty() || key == nullptr)
        return {};
    const Slot& slot = m_slots[SlotOf(key)];
    return slot.key == nullptr ? CList{} : View(m_lists[slot.list]);
}

} // namespace CalculationEngine
