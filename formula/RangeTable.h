#pragma once
// The areas formulas use as range precedents, each stored once under an
// index, with a change counter per index (0 = unchanged).

#include "foundation/CellReference.h"

#include <cstdint>
#include <map>
#include <vector>

namespace CalculationEngine {

class CRangeTable {
public:
    // The index of the reference, and whether it was added now.
    std::pair<uint32_t, bool> Add(const _st_ref& reference);
    const _st_ref& At(uint32_t index) const { return m_references[index]; }
    // The index of a reference held, or Invalid.
    uint32_t Find(const _st_ref& reference) const;
    uint32_t Size() const { return static_cast<uint32_t>(m_references.size()); }

    bool IsChanged(uint32_t index) const { return m_changes[index] != 0; }
    void MarkChanged(uint32_t index);
    void ResetChanges();
    // The indexes marked since the last reset.
    const std::vector<uint32_t>& Marked() const { return m_marked; }

private:
    std::vector<_st_ref> m_references;
    std::map<_st_ref, uint32_t> m_indexes;
    std::vector<uint32_t> m_changes;
    std::vector<uint32_t> m_marked;  // indexes whose counter is not 0
};

} // namespace CalculationEngine
