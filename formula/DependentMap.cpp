/*
 * Holds the readers of each cell or formula, either inside the key's list or as a run in
 * m_entries. A bulk build goes Count, Reserve, Place, Seal; Add works through Append and finds or
 * makes room by itself. Both rely on one rule about free room: the slot after a list's last reader
 * carries that list's mark, and the free slots behind it are null. Place skips this upkeep, so
 * Seal has to restore it before Append can use the leftover room.
 */
#include "formula/DependentMap.h"

#include "formula/BookLogic.h"
#include "formula/Formula.h"

#include <algorithm>

namespace CalculationEngine {

void CDependentMap::Clear()
{
    m_lists.clear();
    m_entries.clear();
    m_unplaced = 0;
}

// Turns counts into room. With an empty array and counts of 3, 1 and 2, m_entries grows to 5: the
// first list starts at 0, the third at 3, and the second holds its reader in itself. From here
// size means readers placed, so it restarts at 0.
void CDependentMap::Reserve()
{
    size_t total = m_entries.size();
    for (const List& list : m_lists)
        if (list.Unplaced() && list.room.size > 1)
            total += list.room.size;
    size_t at = m_entries.size();
    m_unplaced += total - at;
    m_entries.resize(total, nullptr);
    for (uint32_t k = 0; k < m_lists.size(); ++k) {
        List& list = m_lists[k];
        if (!list.Unplaced() || list.room.size == 0)
            continue;
        if (list.room.size == 1) {
            list.owner |= 1;
            list.reader = nullptr;
            continue;
        }
        list.room.first = static_cast<uint32_t>(at);
        m_entries[at] = Mark(k);
        at += list.room.size;
        list.room.size = 0;
    }
}

// Place overwrites the mark without setting the next one. If 3 were counted and 2 placed, the
// third slot is still null and gets the mark here; a full list meets its neighbour's reader or
// mark instead and leaves it alone.
void CDependentMap::Seal()
{
    if (m_unplaced == 0)
        return;
    for (uint32_t k = 0; k < m_lists.size(); ++k) {
        const List& list = m_lists[k];
        if (list.Single() || list.room.first == kUnplaced)
            continue;
        const size_t after = size_t{list.room.first} + list.room.size;
        if (after < m_entries.size() && m_entries[after] == nullptr)
            m_entries[after] = Mark(k);
    }
    m_unplaced = 0;
}

// Only m_entries can grow in here, never m_lists, so the reference to the list stays good
// throughout.
void CDependentMap::Append(uint32_t index, CFormula* reader)
{
    List& list = m_lists[index];
    if (list.Single()) {
        if (list.reader == nullptr) {
            list.reader = reader;
            return;
        }
        // A second reader: both move to room at the end of the array.
        CFormula* const first = list.reader;
        // The reader had to be copied out first: room shares its storage in the union and
        // overwrites it below.
        list.owner &= ~uintptr_t{1};
        const size_t at = m_entries.size();
        list.room = {static_cast<uint32_t>(at), 1};
        m_entries.resize(at + 4, nullptr);
        m_entries[at] = first;
        m_entries[at + 1] = Mark(index);
    } else if (list.room.first == kUnplaced) {
        if (list.room.size == 0) {
            // Never counted: held in place while it is the only one.
            list.owner |= 1;
            list.reader = reader;
            return;
        }
        // Counted but never placed: its readers come from here on.
        list.room = {static_cast<uint32_t>(m_entries.size()), 0};
    }
    const size_t next = size_t{list.room.first} + list.room.size;
    const bool last = next == m_entries.size();
    const bool full = last || m_entries[next] != Mark(index);
    if (full) {
        // Doubling keeps moves rare: 4 readers get room for 8. A list just started at the end of
        // the array has size 0 and gets 4.
        const uint32_t room = std::max<uint32_t>(list.room.size * 2, 4);
        if (last) {
            // The last list grows in place.
            m_entries.resize(size_t{list.room.first} + room, nullptr);
        } else {
            const size_t first = m_entries.size();
            m_entries.resize(first + room, nullptr);
            std::copy_n(m_entries.begin() + list.room.first, list.room.size,
                        m_entries.begin() + static_cast<ptrdiff_t>(first));
            list.room.first = static_cast<uint32_t>(first);
        }
    }
    m_entries[size_t{list.room.first} + list.room.size++] = reader;
    const size_t after = size_t{list.room.first} + list.room.size;
    if (after < m_entries.size() && m_entries[after] == nullptr)
        m_entries[after] = Mark(index);
}

void CDependentMap::Add(ICell& cell, CFormula* reader)
{
    // ListOf may change the field to a new list's index. Unless it is stored back, the cell's next
    // lookup would miss the readers added here.
    uint32_t field = cell.DependentList();
    Append(ListOf(&cell, field), reader);
    cell.SetDependentList(field);
}

void CDependentMap::Add(CFormula& formula, CFormula* reader)
{
    Append(ListOf(&formula, formula.dependentList), reader);
}

CDependentMap::CList CDependentMap::Find(const void* owner, uint32_t field) const
{
    if (field >= m_lists.size() || !m_lists[field].Owns(owner))
        return {};
    return View(m_lists[field]);
}

void CDependentMap::Empty(const void* owner, uint32_t field)
{
    if (field >= m_lists.size() || !m_lists[field].Owns(owner))
        return;
    List& list = m_lists[field];
    if (list.Single()) {
        list.reader = nullptr;
        return;
    }
    if (list.room.first == kUnplaced || list.room.size == 0)
        return;
    // The readers' places become free room again, the first marked as the
    // free slot after the (no) last reader.
    std::fill_n(m_entries.begin() + list.room.first, list.room.size, nullptr);
    // Without the mark, Append would take this list for full, and a full list just before it could
    // claim the null slot as its own.
    m_entries[list.room.first] = Mark(field);
    list.room.size = 0;
}

CDependentMap::CList CDependentMap::Find(const ICell& cell) const { return Find(&cell, cell.DependentList()); }

CDependentMap::CList CDependentMap::Find(const CFormula& formula) const { return Find(&formula, formula.dependentList); }

} // namespace CalculationEngine
