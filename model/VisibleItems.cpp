/*
 * Keeps one hidden flag per item and derives two arrays from the flags, item to position and
 * position to item. Changes edit the flags and the hidden count at once and lower m_staleFrom;
 * Position and Item call Settle before reading, which rebuilds the arrays from that point. Code
 * that edits flags and keeps the arrays must therefore call MarkStale with the first item it
 * touched.
 */
#include "model/VisibleItems.h"

#include <algorithm>

namespace Spreadsheet {

VisibleItemsMap::VisibleItemsMap(int32_t capacity) : m_positions(capacity), m_items(capacity), m_capacity(capacity) {}

int32_t VisibleItemsMap::Position(int32_t item) const
{
    if (item < 0 || item >= m_capacity)
        return -1;
    Settle();
    return item < m_positions.Length() ? m_positions[item] : item - m_hiddenCount;
}

int32_t VisibleItemsMap::Item(int32_t position) const
{
    // With capacity 10 and two items hidden, only positions 0 to 7 have an item.
    if (position < 0 || position >= m_capacity - m_hiddenCount)
        return -1;
    Settle();
    return position < m_items.Length() ? m_items[position] : position + m_hiddenCount;
}

// A hidden item shares its position with the item before it (-1 for the
// first); the items list the visible ones by position. Positions before
// m_staleFrom and the items they name are still right.
void VisibleItemsMap::Settle() const
{
    if (m_staleFrom == kSettled)
        return;
    const int32_t length = m_positions.Length();
    // With items 2 and 3 hidden and a length of 4, m_positions becomes 0, 1, 1, 1 and m_items 0,
    // 1; item 4, past the arrays, gets 4 - 2 = 2.
    m_items.Resize(length - m_hiddenCount);
    int32_t position = m_staleFrom == 0 ? -1 : m_positions[m_staleFrom - 1];
    auto hidden = m_hidden.begin() + m_staleFrom;
    for (int32_t i = m_staleFrom; i < length; ++i, ++hidden) {
        if (!*hidden)
            m_items[++position] = i;
        m_positions[i] = position;
    }
    m_staleFrom = kSettled;
}

void VisibleItemsMap::Extend(int32_t length)
{
    const int32_t old = m_positions.Length();
    if (length <= old)
        return;
    m_positions.Resize(length);
    m_hidden.resize(static_cast<size_t>(length), false);
    MarkStale(old);
}

void VisibleItemsMap::SetHidden(int32_t first, int32_t last, bool hidden)
{
    first = std::max(first, 0);
    last = std::min(last, m_capacity - 1);
    if (first > last)
        return;
    // Showing never grows the arrays, since items past their end already count as visible.
    if (hidden)
        Extend(last + 1);
    else if (m_hiddenCount == 0)
        return;
    last = std::min(last, m_positions.Length() - 1);
    int32_t changed = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (m_hidden[static_cast<size_t>(i)] != hidden) {
            m_hidden[static_cast<size_t>(i)] = hidden;
            ++changed;
        }
    }
    if (changed == 0)
        return;
    // The count must be right before the next Settle, which sizes m_items by it.
    m_hiddenCount += hidden ? changed : -changed;
    MarkStale(first);
}

void VisibleItemsMap::HideList(const std::vector<int32_t>& items)
{
    for (int32_t item : items)
        SetHidden(item, item, true);
}

void VisibleItemsMap::Insert(int32_t position, int32_t count)
{
    const int32_t length = m_positions.Length();
    // With nothing hidden, or an insert past the arrays, the items that move are all visible and
    // number minus hidden count still holds.
    if (m_hiddenCount == 0 || count <= 0 || position < 0 || position >= length)
        return;
    // Items pushed past the capacity drop off the end; forget the hidden ones.
    const int64_t grown = int64_t{length} + count;
    // With capacity 10, length 8 and 3 items inserted at 2, flag 7 would move to 10, so kept is 7
    // and the new length is 10.
    int32_t kept = length;
    if (grown > m_capacity) {
        kept = static_cast<int32_t>(std::max<int64_t>(position, int64_t{m_capacity} - count));
        m_hiddenCount -= static_cast<int32_t>(std::count(m_hidden.begin() + kept, m_hidden.end(), true));
        m_hidden.resize(static_cast<size_t>(kept));
    }
    const int32_t inserted = static_cast<int32_t>(std::min<int64_t>(count, int64_t{m_capacity} - position));
    m_hidden.insert(m_hidden.begin() + position, static_cast<size_t>(inserted), false);
    m_positions.Resize(kept + inserted);
    MarkStale(position);
}

void VisibleItemsMap::Remove(int32_t position, int32_t count)
{
    const int32_t length = m_positions.Length();
    if (m_hiddenCount == 0 || count <= 0 || position < 0 || position >= length)
        return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{position} + count, length));
    m_hiddenCount -= static_cast<int32_t>(std::count(m_hidden.begin() + position, m_hidden.begin() + end, true));
    m_hidden.erase(m_hidden.begin() + position, m_hidden.begin() + end);
    m_positions.Resize(length - (end - position));
    MarkStale(position);
}

// Expects the items in ascending order, as the walk from the back is highest first only then.
void VisibleItemsMap::RemoveList(const std::vector<int32_t>& items)
{
    // Highest first, so the numbers still to remove stay where they were.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        Remove(*it, 1);
    // An empty map gives the same answers as one with no hidden items, so the arrays can go.
    if (m_hiddenCount == 0)
        Reset();
}

void VisibleItemsMap::Reset()
{
    m_hiddenCount = 0;
    m_hidden.clear();
    m_positions.Clear();
    m_items.Clear();
    m_staleFrom = kSettled;
}

} // namespace Spreadsheet
