#pragma once
// Translates between row (or column) numbers and positions among the visible
// rows (or columns), so views scroll by visible items without walking the
// hidden flags. The arrays hold entries only up to the highest item touched;
// beyond them an item's position is its number minus the hidden count.
// A change only marks the items it touched and where the arrays go stale;
// the next question brings them up to date in one pass, so a file or a
// filter changing rows one at a time costs a pass per question, not a pass
// over every later row per change.

#include "foundation/Assert.h"
#include "model/ChunkedIntArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Spreadsheet {

class VisibleItemsMap {
public:
    explicit VisibleItemsMap(int32_t capacity);

    // The item's position among the visible items; for a hidden item the
    // position of the nearest visible item before it, -1 when there is none
    // or the item lies outside the capacity.
    int32_t Position(int32_t item) const;
    // The number of the item shown at a visible position; -1 for a position
    // no visible item takes.
    int32_t Item(int32_t position) const;
    int32_t HiddenCount() const { return m_hiddenCount; }
    int32_t Capacity() const { return m_capacity; }

    void SetHidden(int32_t first, int32_t last, bool hidden);
    void HideList(const std::vector<int32_t>& items);
    void Insert(int32_t position, int32_t count);
    void Remove(int32_t position, int32_t count);
    void RemoveList(const std::vector<int32_t>& items);
    void Reset();

private:
    static constexpr int32_t kSettled = INT32_MAX;

    void Extend(int32_t length);
    void MarkStale(int32_t from) { m_staleFrom = std::min(m_staleFrom, from); }
    void Settle() const;

    int32_t m_hiddenCount = 0;
    // One flag per item the arrays hold; the arrays follow them from
    // m_staleFrom on once settled.
    std::vector<bool> m_hidden;
    mutable ChunkedIntArray m_positions;
    mutable ChunkedIntArray m_items;
    mutable int32_t m_staleFrom = kSettled;
    int32_t m_capacity;
};

// The map over a datasheet's rows or columns.
template <typename T, typename C>
class VisibleItems : public VisibleItemsMap {
public:
    VisibleItems(C* collection, int32_t capacity) : VisibleItemsMap(capacity), m_collection(collection)
    {
        Utils::Assert(collection != nullptr, u"VisibleItems: Collection is NULL");
    }
    C* Collection() const { return m_collection; }

private:
    C* m_collection;
};

} // namespace Spreadsheet
