#pragma once
// Ordered collection with virtual hooks that derived model classes override to
// announce items coming and going.

#include "foundation/Assert.h"
#include "foundation/Invalid.h"

#include <utility>
#include <vector>

namespace Spreadsheet {

namespace Detail {
// The insertion rule of every ordered collection: the "none" position appends,
// a position inside the array inserts before that element, and a position at
// or past the end grows the array with empty elements up to it. A position
// further past the end than any sparse collection needs is refused rather
// than allocated (a bad file must not make the program take gigabytes).
inline constexpr unsigned MaxInsertGap = 1u << 16;

template <class P>
unsigned InsertAt(std::vector<P>& items, P&& item, unsigned position)
{
    if (position == Utils::Invalid<unsigned>) {
        items.push_back(std::move(item));
        return static_cast<unsigned>(items.size() - 1);
    }
    if (position < items.size()) {
        items.insert(items.begin() + position, std::move(item));
        return position;
    }
    Utils::Assert(position - items.size() <= MaxInsertGap, u"Insert: Position out of range");
    items.resize(static_cast<std::size_t>(position) + 1);
    items[position] = std::move(item);
    return position;
}
} // namespace Detail

template <class P>
class Collection {
public:
    using const_iterator = typename std::vector<P>::const_iterator;

    Collection() = default;
    Collection(const Collection&) = default;
    Collection& operator=(const Collection&) = default;
    // Destroying the collection releases every element without calling hooks.
    virtual ~Collection() = default;

    // Returns the index at which the item now stands.
    unsigned Insert(P item, unsigned position = Utils::Invalid<unsigned>)
    {
        const unsigned index = Detail::InsertAt(m_items, std::move(item), position);
        OnInserted(m_items[index]);
        return index;
    }

    // Out-of-range indexes are ignored.
    void RemoveAt(unsigned index)
    {
        if (index >= m_items.size())
            return;
        P removed = std::move(m_items[index]);
        m_items.erase(m_items.begin() + index);
        OnRemoved(removed);
    }

    void Clear()
    {
        std::vector<P> removed;
        removed.swap(m_items);
        for (const P& item : removed)
            OnRemoved(item);
    }

    unsigned Count() const noexcept { return static_cast<unsigned>(m_items.size()); }
    bool Empty() const noexcept { return m_items.empty(); }

    const P& Item(unsigned index) const
    {
        Utils::Assert(index < m_items.size(), u"Collection::Item: Index out of range");
        return m_items[index];
    }
    P& Item(unsigned index)
    {
        Utils::Assert(index < m_items.size(), u"Collection::Item: Index out of range");
        return m_items[index];
    }

    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

protected:
    virtual void OnInserted(const P& /*item*/) {}
    // Called for each item that leaves the collection (RemoveAt, Clear).
    virtual void OnRemoved(const P& /*item*/) {}

private:
    std::vector<P> m_items;
};

} // namespace Spreadsheet
