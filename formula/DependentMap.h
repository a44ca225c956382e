#pragma once
// The formulas that read a given cell or formula, found by the address of
// what they read: an open-addressing table of pointers (the lookup runs once
// per changed formula, so it must not chase hash-node chains).

#include <cstddef>
#include <cstdint>
#include <vector>

class CFormula;

namespace CalculationEngine {

class CDependentMap {
public:
    void Clear();
    // The list for the key, created empty when missing.
    std::vector<CFormula*>& At(const void* key);
    // The list for the key; null when missing.
    const std::vector<CFormula*>* Find(const void* key) const;

private:
    struct Slot {
        const void* key;
        uint32_t list;
    };
    size_t SlotOf(const void* key) const;
    void Grow();

    std::vector<Slot> m_slots;
    int m_shift = 64;  // the top bits of the hash pick the slot
    std::vector<std::vector<CFormula*>> m_lists;
};

} // namespace CalculationEngine
