#pragma once
// Ordered owner of shared pointers with hooks around insertion, moves and
// removals. P is SharedPtr<T> or CstSharedPtr<T>.

#include "foundation/Collection.h"
#include "foundation/SharedPtr.h"

#include <algorithm>

namespace Spreadsheet {

template <class T, class P = SharedPtr<T>>
class ObjectCollection {
public:
    using const_iterator = typename OrderedItems<P>::const_iterator;

    ObjectCollection() = default;
    ObjectCollection(const ObjectCollection&) = default;
    ObjectCollection& operator=(const ObjectCollection&) = default;
    // Destroying the collection releases every element without calling hooks.
    virtual ~ObjectCollection() = default;

    // Returns the index at which the item now stands.
    virtual unsigned Insert(P item, unsigned position = Utils::Invalid<unsigned>)
    {
        const unsigned index = m_items.Insert(std::move(item), position);
        // A held copy: a hook that reorders the collection must not change
        // which item the later hooks see.
        const P held = m_items[index];
        OnInserted(held, index);
        return index;
    }

    // A copy of the pointer at index; empty when out of range.
    P Item(unsigned index) const { return index < m_items.size() ? m_items[index] : P(); }

    // The index of the first element holding the object, or Invalid.
    unsigned IndexOf(const T* item) const noexcept
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].Get() == item)
                return static_cast<unsigned>(i);
        return Utils::Invalid<unsigned>;
    }

    // Ignored when the item is absent, already at newIndex, or newIndex is
    // past the last element.
    void Move(const T* item, unsigned newIndex) { MoveFrom(IndexOf(item), newIndex); }

    // Move for a caller that knows where the item stands, sparing the search.
    void MoveFrom(unsigned from, unsigned newIndex)
    {
        if (from >= m_items.size() || from == newIndex || newIndex >= m_items.size())
            return;
        const P held = m_items[from];
        OnBeforeMove(held, newIndex);
        if (from >= m_items.size() || !(m_items[from] == held) || newIndex >= m_items.size())
            return; // the hook changed the collection
        m_items.Take(from);
        m_items.Insert(P(held), newIndex);
        OnMoved(held, newIndex);
    }

    // Ignored when index is past the last element. The item dies after
    // OnRemoved when the collection held its last reference.
    void RemoveAt(unsigned index)
    {
        if (index >= m_items.size())
            return;
        const P held = m_items[index];
        OnBeforeRemove(held, index);
        if (index >= m_items.size() || !(m_items[index] == held))
            return; // the hook changed the collection
        m_items.Take(index);
        OnRemoved(held, index);
    }

    unsigned Count() const noexcept { return static_cast<unsigned>(m_items.size()); }
    bool Empty() const noexcept { return m_items.empty(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

protected:
    virtual void OnInserted(const P& /*item*/, unsigned /*index*/) {}
    // index is the new index.
    virtual void OnMoved(const P& /*item*/, unsigned /*index*/) {}
    // index is the one the item had.
    virtual void OnRemoved(const P& /*item*/, unsigned /*index*/) {}
    virtual void OnBeforeMove(const P& /*item*/, unsigned /*newIndex*/) {}
    virtual void OnBeforeRemove(const P& /*item*/, unsigned /*index*/) {}

    // Reorders the elements, equal ones as they stood, announcing nothing:
    // for a collection that keeps its own order and sorts once after many
    // changes.
    template <class Less>
    void SortStably(Less less)
    {
        std::stable_sort(m_items.begin(), m_items.end(), less);
    }

private:
    OrderedItems<P> m_items;
};

} // namespace Spreadsheet
