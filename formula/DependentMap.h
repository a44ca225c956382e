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
    // A formula finds its list through its own slot field, checked against
    // the list's owner (the field may be left from an earlier map).
    std::vector<CFormula*>& At(CFormula& formula);
    const std::vector<CFormula*>* Find(const CFormula& formula) const;

private:
    struct Slot {
        const void* key;
        uint32_t list;
    };
    size_t SlotOf(const void* key) const;
    void Grow();

    std::vector<Slot> m_slots;
    int m_shift = 64;  // the top bits of the hash pick the slot
    struct List {
        const void* owner;
        std::vector<CFormula*> formulas;
    };
    uint32_t NewList(const void* owner);

    std::vector<List> m_lists;
};

} // namespace CalculationEngine
