#pragma once
// Translates between row (or column) numbers and positions among the visible
// rows (or columns), so views scroll by visible items without walking the
// hidden flags. The arrays hold entries only up to the highest item touched;
// beyond them an item's position is its number minus the hidden count.

#include "foundation/Assert.h"
#include "model/ChunkedIntArray.h"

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
    bool IsHiddenInArrays(int32_t item) const;
    int32_t VisibleAfter(int32_t item) const { return item == 0 ? 0 : m_positions[item - 1] + 1; }
    int32_t HiddenAfter(int32_t item) const { return item == 0 ? -1 : m_positions[item - 1]; }
    void Extend(int32_t length);
    void RebuildItems(int32_t from);

    int32_t m_hiddenCount = 0;
    ChunkedIntArray m_positions;
    ChunkedIntArray m_items;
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
