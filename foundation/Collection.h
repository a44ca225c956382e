#pragma once
// Ordered collection with virtual hooks that derived model classes override to
// announce items coming and going.

#include "foundation/OrderedItems.h"

#include <utility>
#include <vector>

namespace Spreadsheet {

template <class P>
class Collection {
public:
    using const_iterator = typename OrderedItems<P>::const_iterator;

    Collection() = default;
    Collection(const Collection&) = default;
    Collection& operator=(const Collection&) = default;
    // Destroying the collection releases every element without calling hooks.
    virtual ~Collection() = default;

    // Returns the index at which the item now stands.
    unsigned Insert(P item, unsigned position = Utils::Invalid<unsigned>)
    {
        const unsigned index = m_items.Insert(std::move(item), position);
        OnInserted(m_items[index]);
        return index;
    }

    // Out-of-range indexes are ignored.
    void RemoveAt(unsigned index)
    {
        if (index >= m_items.size())
            return;
        P removed = m_items.Take(index);
        OnRemoved(removed);
    }

    void Clear()
    {
        const std::vector<P> removed = m_items.TakeAll();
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
    OrderedItems<P> m_items;
};

} // namespace Spreadsheet
