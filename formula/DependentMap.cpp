#include "formula/DependentMap.h"

#include "formula/Formula.h"

namespace CalculationEngine {

void CDependentMap::Clear()
{
    m_slots.clear();
    m_lists.clear();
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

std::vector<CFormula*>& CDependentMap::At(const void* key)
{
    if ((m_lists.size() + 1) * 2 > m_slots.size())
        Grow();
    Slot& slot = m_slots[SlotOf(key)];
    if (slot.key == nullptr) {
        slot.key = key;
        slot.list = NewList(key);
    }
    return m_lists[slot.list].formulas;
}

uint32_t CDependentMap::NewList(const void* owner)
{
    m_lists.push_back({owner, {}});
    return static_cast<uint32_t>(m_lists.size() - 1);
}

std::vector<CFormula*>& CDependentMap::At(CFormula& formula)
{
    if (formula.dependentList >= m_lists.size() || m_lists[formula.dependentList].owner != &formula)
        formula.dependentList = NewList(&formula);
    return m_lists[formula.dependentList].formulas;
}

const std::vector<CFormula*>* CDependentMap::Find(const CFormula& formula) const
{
    if (formula.dependentList >= m_lists.size() || m_lists[formula.dependentList].owner != &formula)
        return nullptr;
    return &m_lists[formula.dependentList].formulas;
}

const std::vector<CFormula*>* CDependentMap::Find(const void* key) const
{
    if (m_slots.empty() || key == nullptr)
        return nullptr;
    const Slot& slot = m_slots[SlotOf(key)];
    return slot.key == nullptr ? nullptr : &m_lists[slot.list].formulas;
}

} // namespace CalculationEngine
