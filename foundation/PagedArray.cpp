/*
 * Writes go through Slot, which allocates a missing page, while reads go through Item, which never
 * does. Append does not compare values, so Find and InsertSorted work only while the elements
 * stand in ascending order.
 */
#include "foundation/PagedArray.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"

namespace Utils {

// The index must be below kCapacity; callers assert this before growing the array.
std::uint32_t& CPagedArray::Slot(std::uint32_t index)
{
    auto& page = m_pages[index / kPageSize];
    if (!page)
        page = std::make_unique<std::uint32_t[]>(kPageSize);
    return page[index % kPageSize];
}

void CPagedArray::Append(std::uint32_t value)
{
    Assert(m_count < kCapacity, u"CPagedArray::Append: Array is full");
    // Storing first leaves the count unchanged if allocating the page throws.
    Slot(m_count) = value;
    ++m_count;
}

std::uint32_t CPagedArray::Find(std::uint32_t value) const
{
    if (m_count == 0)
        return Invalid<std::uint32_t>;
    std::uint32_t first = 0, last = m_count;
    while (first < last) {
        const std::uint32_t middle = first + (last - first) / 2;
        if (Item(middle) < value)
            first = middle + 1;
        else
            last = middle;
    }
    return first;
}

void CPagedArray::InsertSorted(std::uint32_t value)
{
    const std::uint32_t at = Find(value);
    if (IsInvalid(at) || at == m_count) {
        Append(value);
        return;
    }
    if (Item(at) == value)
        return;
    Assert(m_count < kCapacity, u"CPagedArray::InsertSorted: Array is full");
    // Runs from the end down so no element is overwritten before it is copied: inserting 4 into 2,
    // 5, 9 moves 9, then 5.
    for (std::uint32_t i = m_count; i > at; --i)
        Slot(i) = Item(i - 1);
    Slot(at) = value;
    ++m_count;
}

std::uint32_t CPagedArray::Item(std::uint32_t index) const
{
    if (index >= kCapacity)
        return 0;
    const auto& page = m_pages[index / kPageSize];
    return page ? page[index % kPageSize] : 0;
}

void CPagedArray::Clear()
{
    for (auto& page : m_pages)
        page.reset();
    m_count = 0;
}

} // namespace Utils
