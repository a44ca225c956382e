#pragma once
// The formulas that read a given cell or formula, found by the address of
// what they read: an open-addressing table of pointers (the lookup runs once
// per changed formula, so it must not chase hash-node chains). Every list
// lives in one flat array: the map is built in two passes, counting the
// readers of each key and then placing them, so that building it for a
// whole book allocates a few large blocks instead of one per cell.

#include <cstddef>
#include <cstdint>
#include <vector>

class CFormula;

namespace CalculationEngine {

class CDependentMap {
public:
    // A list of readers, valid until the next change of the map.
    struct CList {
        CFormula* const* first = nullptr;
        size_t size = 0;
        CFormula* const* begin() const { return first; }
        CFormula* const* end() const { return first + size; }
        bool empty() const { return size == 0; }
        CFormula* back() const { return first[size - 1]; }
    };

    void Clear();

    // The first pass of a build: one more reader of the key.
    void Count(const void* key);
    void Count(CFormula& formula);
    // Between the passes: every counted list gets its room.
    void Reserve();
    // The second pass of a build, and any reader added later (a list that
    // is full moves to the end of the array with room to grow).
    void Add(const void* key, CFormula* reader);
    void Add(CFormula& formula, CFormula* reader);

    CList Find(const void* key) const;
    // A formula finds its list through its own slot field, checked against
    // the list's owner (the field may be left from an earlier map).
    CList Find(const CFormula& formula) const;
    // Entries held, moved lists' old room included.
    size_t Entries() const { return m_entries.size(); }

private:
    struct Slot {
        const void* key;
        uint32_t list;
    };
    struct List {
        const void* owner;
        uint32_t first = 0;
        uint32_t size = 0;
        uint32_t room = 0;  // counted readers before Reserve
    };

    size_t SlotOf(const void* key) const;
    void Grow();
    uint32_t ListOf(const void* key);
    uint32_t ListOf(CFormula& formula);
    uint32_t NewList(const void* owner);
    void Append(List& list, CFormula* reader);
    CList View(const List& list) const { return {m_entries.data() + list.first, list.size}; }

    std::vector<Slot> m_slots;
    int m_shift = 64;  // the top bits of the hash pick the slot
    std::vector<List> m_lists;
    std::vector<CFormula*> m_entries;
};

} // namespace CalculationEngine
