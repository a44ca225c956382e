#pragma once
// The items of an ordered collection, kept in one array.

#include "foundation/Assert.h"
#include "foundation/Invalid.h"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace Spreadsheet {

// The insertion rule of every ordered collection: the "none" position appends,
// a position inside the array inserts before that element, and a position at
// or past the end grows the array with empty elements up to it. A position
// further past the end than any sparse collection needs is refused rather
// than allocated (a bad file must not make the program take gigabytes).
inline constexpr unsigned MaxInsertGap = 1u << 16;

// The items of an ordered collection. Taking the first item leaves its slot
// behind instead of moving every other item, and the slots left go in one
// move once they are as many as the items: removing the items one by one
// from the first costs what appending them did.
template <class P>
class OrderedItems {
public:
    using const_iterator = typename std::vector<P>::const_iterator;

    std::size_t size() const noexcept { return m_items.size() - m_front; }
    bool empty() const noexcept { return size() == 0; }
    P& operator[](std::size_t index) { return m_items[m_front + index]; }
    const P& operator[](std::size_t index) const { return m_items[m_front + index]; }
    const_iterator begin() const noexcept { return m_items.begin() + static_cast<std::ptrdiff_t>(m_front); }
    const_iterator end() const noexcept { return m_items.end(); }
    typename std::vector<P>::iterator begin() noexcept { return m_items.begin() + static_cast<std::ptrdiff_t>(m_front); }
    typename std::vector<P>::iterator end() noexcept { return m_items.end(); }

    unsigned Insert(P&& item, unsigned position)
    {
        if (position == Utils::Invalid<unsigned>) {
            m_items.push_back(std::move(item));
            return static_cast<unsigned>(size() - 1);
        }
        if (position < size()) {
            m_items.insert(begin() + position, std::move(item));
            return position;
        }
        Utils::Assert(position - size() <= MaxInsertGap, u"Insert: Position out of range");
        m_items.resize(m_front + static_cast<std::size_t>(position) + 1);
        (*this)[position] = std::move(item);
        return position;
    }
    // Takes the item out; the caller knows the index is inside.
    P Take(std::size_t index)
    {
        P taken = std::move((*this)[index]);
        if (index == 0) {
            ++m_front;
            if (m_front * 2 >= m_items.size()) {
                m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_front));
                m_front = 0;
            }
        } else {
            m_items.erase(begin() + static_cast<std::ptrdiff_t>(index));
        }
        return taken;
    }
    void Clear() noexcept
    {
        m_items.clear();
        m_front = 0;
    }
    // Empties the items into a plain vector, in order.
    std::vector<P> TakeAll()
    {
        std::vector<P> all(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        m_items.clear();
        m_front = 0;
        return all;
    }

private:
    std::vector<P> m_items;
    std::size_t m_front = 0;
};

} // namespace Spreadsheet
