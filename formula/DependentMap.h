#pragma once
// The formulas that read a given cell or formula. A cell or formula finds
// its list through a field of its own (checked against the list's owner, so
// a value left from an earlier map does no harm): no hashing and no table to
// grow while a whole book's readers are placed. Every list lives in one flat
// array: the map is built in two passes, counting the readers of each key
// and then placing them, so that building it for a whole book allocates a
// few large blocks instead of one per cell.

#include "formula/BookLogic.h"
#include "formula/Formula.h"

#include "foundation/BulkAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFormula;

namespace CalculationEngine {

class ICell;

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
    // Room for this many lists before a build: the list table then grows
    // in place, without copying itself as it fills.
    void ReserveLists(size_t count) { m_lists.reserve(count); }

    // The first pass of a build: one more reader of the key. Answers the
    // key's list, which names it until the next Clear.
    // Inline: a build counts once for every precedent of the book.
    uint32_t Count(ICell& cell)
    {
        uint32_t field = cell.DependentList();
        CountIn(ListOf(&cell, field));
        cell.SetDependentList(field);
        return field;
    }
    uint32_t Count(CFormula& formula)
    {
        CountIn(ListOf(&formula, formula.dependentList));
        return formula.dependentList;
    }
    // Between the passes: every counted list gets its room. A list that
    // already has its room counts no further: its later readers are added
    // as any reader added later is.
    void Reserve();
    // The second pass of a build, and any reader added later (a list that
    // is full moves to the end of the array with room to grow).
    void Add(ICell& cell, CFormula* reader);
    void Add(CFormula& formula, CFormula* reader);
    // The second pass of a build through the lists Count answered: no key's
    // list is found again, and no room checked, as the count made it. At
    // most as many readers as counted; Seal ends the pass.
    void Place(uint32_t index, CFormula* reader)
    {
        List& list = m_lists[index];
        if (list.Single()) {
            list.reader = reader;
            return;
        }
        m_entries[size_t{list.room.first} + list.room.size++] = reader;
        --m_unplaced;
    }
    // After Place: a list with room left marks it, as Add keeps it.
    void Seal();
    // Whether the reader is the last one added to the list.
    bool EndsWith(uint32_t list, const CFormula* reader) const
    {
        const CList readers = View(m_lists[list]);
        return !readers.empty() && readers.back() == reader;
    }

    CList Find(const ICell& cell) const;
    CList Find(const CFormula& formula) const;
    // The key's list keeps its room but no reader: the readers it had follow
    // another key now.
    void Empty(const ICell& cell) { Empty(&cell, cell.DependentList()); }
    void Empty(const CFormula& formula) { Empty(&formula, formula.dependentList); }
    // Entries held, moved lists' old room included.
    size_t Entries() const { return m_entries.size(); }

private:
    // A list keeps no room field, so that a book's lists take 16 bytes
    // each: the free slot after a list's last reader holds the list's mark
    // while the list has room. A list not yet placed counts its readers in
    // size. A key with one reader (most keys of a book) holds it in the
    // list itself, without room in the array, until a second one comes.
    struct List {
        explicit List(const void* key) : owner(reinterpret_cast<uintptr_t>(key)), room{kUnplaced, 0} {}
        // The key's address; its lowest bit, free in an object's address,
        // tells that the list holds its reader in place of a room.
        uintptr_t owner;
        union {
            struct {
                uint32_t first;
                uint32_t size;
            } room;
            CFormula* reader;  // null until the one reader comes
        };
        bool Single() const { return (owner & 1) != 0; }
        bool Owns(const void* key) const { return (owner & ~uintptr_t{1}) == reinterpret_cast<uintptr_t>(key); }
        // Counted, with no room or reader yet.
        bool Unplaced() const { return !Single() && room.first == kUnplaced; }
    };
    static_assert(sizeof(List) == 16);
    static constexpr uint32_t kUnplaced = 0xFFFFFFFF;
    // Never a reader's address: readers are aligned objects.
    static CFormula* Mark(uint32_t list)
    {
        return reinterpret_cast<CFormula*>((static_cast<uintptr_t>(list) << 1) | 1);
    }

    // The list the field names when it belongs to the owner, else a new one.
    uint32_t ListOf(const void* owner, uint32_t& field)
    {
        if (field >= m_lists.size() || !m_lists[field].Owns(owner)) {
            m_lists.emplace_back(owner);
            field = static_cast<uint32_t>(m_lists.size() - 1);
        }
        return field;
    }
    void CountIn(uint32_t index)
    {
        List& list = m_lists[index];
        if (list.Unplaced())
            ++list.room.size;
    }
    CList Find(const void* owner, uint32_t field) const;
    void Empty(const void* owner, uint32_t field);
    void Append(uint32_t index, CFormula* reader);
    CList View(const List& list) const
    {
        if (list.Single())
            return list.reader != nullptr ? CList{&list.reader, 1} : CList{};
        if (list.room.first == kUnplaced)
            return {};
        return {m_entries.data() + list.room.first, list.room.size};
    }

    Utils::HugeVector<List> m_lists;
    Utils::HugeVector<CFormula*> m_entries;
    // Room reserved since the last Seal and not yet taken by Place: none
    // left means every counted list is full, and Seal has nothing to mark.
    size_t m_unplaced = 0;
};

} // namespace CalculationEngine
