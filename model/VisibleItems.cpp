#include "model/VisibleItems.h"

#include <algorithm>

namespace Spreadsheet {

VisibleItemsMap::VisibleItemsMap(int32_t capacity) : m_positions(capacity), m_items(capacity), m_capacity(capacity) {}

int32_t VisibleItemsMap::Position(int32_t item) const
{
    if (item < 0 || item >= m_capacity)
        return -1;
    return item < m_positions.Length() ? m_positions[item] : item - m_hiddenCount;
}

int32_t VisibleItemsMap::Item(int32_t position) const
{
    if (position < 0 || position >= m_capacity - m_hiddenCount)
        return -1;
    return position < m_items.Length() ? m_items[position] : position + m_hiddenCount;
}

// An item is hidden when it shares its position with the item before it.
bool VisibleItemsMap::IsHiddenInArrays(int32_t item) const
{
    return m_positions[item] == HiddenAfter(item);
}

void VisibleItemsMap::Extend(int32_t length)
{
    const int32_t old = m_positions.Length();
    if (length <= old)
        return;
    m_positions.Resize(length);
    for (int32_t i = old; i < m_positions.Length(); ++i)
        m_positions[i] = i - m_hiddenCount;
    const int32_t oldItems = m_items.Length();
    m_items.Resize(m_positions.Length() - m_hiddenCount);
    for (int32_t v = oldItems; v < m_items.Length(); ++v)
        m_items[v] = v + m_hiddenCount;
}

void VisibleItemsMap::RebuildItems(int32_t from)
{
    m_items.Resize(m_positions.Length() - m_hiddenCount);
    for (int32_t i = std::max(from, 0); i < m_positions.Length(); ++i) {
        if (!IsHiddenInArrays(i))
            m_items[m_positions[i]] = i;
    }
}

void VisibleItemsMap::SetHidden(int32_t first, int32_t last, bool hidden)
{
    first = std::max(first, 0);
    last = std::min(last, m_capacity - 1);
    if (first > last)
        return;
    int32_t changed = 0;
    if (hidden) {
        Extend(last + 1);
        for (int32_t i = first; i <= last; ++i) {
            if (!IsHiddenInArrays(i))
                ++changed;
            m_positions[i] = HiddenAfter(i);
        }
        if (changed == 0)
            return;
        for (int32_t i = last + 1; i < m_positions.Length(); ++i)
            m_positions[i] -= changed;
        m_hiddenCount += changed;
    } else {
        if (m_hiddenCount == 0)
            return;
        last = std::min(last, m_positions.Length() - 1);
        for (int32_t i = first; i <= last; ++i) {
            if (IsHiddenInArrays(i))
                ++changed;
            m_positions[i] = VisibleAfter(i);
        }
        if (changed == 0)
            return;
        for (int32_t i = last + 1; i < m_positions.Length(); ++i)
            m_positions[i] += changed;
        m_hiddenCount -= changed;
    }
    RebuildItems(first);
}

void VisibleItemsMap::HideList(const std::vector<int32_t>& items)
{
    for (int32_t item : items)
        SetHidden(item, item, true);
}

void VisibleItemsMap::Insert(int32_t position, int32_t count)
{
    const int32_t length = m_positions.Length();
    if (m_hiddenCount == 0 || count <= 0 || position < 0 || position >= length)
        return;
    // Items pushed past the capacity drop off the end; forget the hidden ones.
    const int64_t grown = int64_t{length} + count;
    if (grown > m_capacity) {
        const int32_t keep = static_cast<int32_t>(std::max<int64_t>(position, int64_t{m_capacity} - count));
        for (int32_t i = keep; i < length; ++i) {
            if (IsHiddenInArrays(i))
                --m_hiddenCount;
        }
        m_positions.Resize(keep);
    }
    const int32_t kept = m_positions.Length();
    const int32_t inserted = static_cast<int32_t>(std::min<int64_t>(count, int64_t{m_capacity} - position));
    m_positions.Resize(kept + inserted);
    for (int32_t i = kept - 1; i >= position; --i)
        m_positions[i + inserted] = m_positions[i] + inserted;
    for (int32_t i = position; i < position + inserted; ++i)
        m_positions[i] = VisibleAfter(i);
    RebuildItems(position);
}

void VisibleItemsMap::Remove(int32_t position, int32_t count)
{
    const int32_t length = m_positions.Length();
    if (m_hiddenCount == 0 || count <= 0 || position < 0 || position >= length)
        return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{position} + count, length));
    int32_t hiddenRemoved = 0;
    for (int32_t i = position; i < end; ++i) {
        if (IsHiddenInArrays(i))
            ++hiddenRemoved;
    }
    const int32_t visibleRemoved = end - position - hiddenRemoved;
    for (int32_t i = end; i < length; ++i)
        m_positions[i - (end - position)] = m_positions[i] - visibleRemoved;
    m_positions.Resize(length - (end - position));
    m_hiddenCount -= hiddenRemoved;
    RebuildItems(position);
}

void VisibleItemsMap::RemoveList(const std::vector<int32_t>& items)
{
    // Highest first, so the numbers still to remove stay where they were.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        Remove(*it, 1);
    if (m_hiddenCount == 0)
        Reset();
}

void VisibleItemsMap::Reset()
{
    m_hiddenCount = 0;
    m_positions.Clear();
    m_items.Clear();
}

} // namespace Spreadsheet
