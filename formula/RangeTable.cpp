/*
 * Gives each distinct area a lasting index into parallel arrays, and lists changed ones so a reset
 * visits only those.
 */
#include "formula/RangeTable.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"

namespace CalculationEngine {

std::pair<uint32_t, bool> CRangeTable::Add(const _st_ref& reference)
{
    // Size() is read before the push, so a new area's index is its slot in both vectors.
    const auto [it, added] = m_indexes.emplace(reference, Size());
    if (added) {
        Utils::Assert(m_references.size() < 0xFFFFFFFFu, u"CRangeTable: Too many ranges");
        m_references.push_back(reference);
        m_changes.push_back(0);
    }
    return {it->second, added};
}

uint32_t CRangeTable::Find(const _st_ref& reference) const
{
    const auto it = m_indexes.find(reference);
    return it == m_indexes.end() ? Utils::Invalid<uint32_t> : it->second;
}

void CRangeTable::MarkChanged(uint32_t index)
{
    // Only the step up from 0 lists the index, so repeated marks add no duplicate.
    if (m_changes[index]++ == 0)
        m_marked.push_back(index);
}

void CRangeTable::ResetChanges()
{
    for (uint32_t index : m_marked)
        m_changes[index] = 0;
    m_marked.clear();
}

} // namespace CalculationEngine
