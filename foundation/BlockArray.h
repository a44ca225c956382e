#pragma once
// Sparse table from a 32-bit index to a value (a pointer), built as four
// levels of 256-entry nodes, so that a sheet of a million rows costs memory
// only for the rows that exist and inserting or deleting rows moves pointers.

#include "foundation/CstSharedPtr.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Common {

namespace BlockArrayDetail {

// lowest and highest bound the non-empty entries (both 0 when count is 0), so
// that walks over sparse nodes skip the empty ends.
template <class E>
struct Node {
    using Entry = E;
    std::uint16_t count = 0;
    E entries[256]{};
    std::uint8_t lowest = 0;
    std::uint8_t highest = 0;
};

} // namespace BlockArrayDetail

template <class T>
class CBlockArray {
    using Leaf = BlockArrayDetail::Node<T>;
    using Level3 = BlockArrayDetail::Node<CstSharedPtr<Leaf>>;
    using Level2 = BlockArrayDetail::Node<CstSharedPtr<Level3>>;
    using Level1 = BlockArrayDetail::Node<CstSharedPtr<Level2>>;

public:
    static constexpr unsigned LastIndex = 0xFFFFFFFFu;

    CBlockArray()
        : m_emptyLeaf(new Leaf)
        , m_empty3(NewNode<Level3>(m_emptyLeaf))
        , m_empty2(NewNode<Level2>(m_empty3))
    {
        std::fill(std::begin(m_root.entries), std::end(m_root.entries), m_empty2);
    }
    CBlockArray(const CBlockArray&) = delete;
    CBlockArray& operator=(const CBlockArray&) = delete;
    virtual ~CBlockArray() = default;

    // The stored value, or the empty value T{} when nothing is stored there.
    T Item(unsigned index) const noexcept
    {
        const Level2& n2 = *m_root.entries[index >> 24];
        const Level3& n3 = *n2.entries[(index >> 16) & 0xFF];
        const Leaf& leaf = *n3.entries[(index >> 8) & 0xFF];
        return leaf.entries[index & 0xFF];
    }

    // Stores a value, creating the nodes on its path. With notify, emptying a
    // non-empty entry calls OnEntryEmptied with the old value first.
    void Set(unsigned index, T value, bool notify)
    {
        if (notify && IsEmpty(value)) {
            T old = Item(index);
            if (!IsEmpty(old))
                OnEntryEmptied(old);
        }
        Store(index, value);
    }

    // Opens count empty places at first: every entry at or after first moves
    // up by count, the highest first. Entries that would pass the last index
    // are removed with notification instead of wrapping round to the start.
    void InsertRange(unsigned first, unsigned count)
    {
        OnBeforeInsert(first, count);
        unsigned index = 0;
        for (unsigned cursor = LastIndex; count != 0 && FindPrevious(cursor, index) && index >= first;) {
            const T value = Item(index);
            const std::uint64_t target = std::uint64_t{index} + count;
            if (target > LastIndex) {
                Set(index, T{}, true);
            } else {
                Store(index, T{});
                Store(static_cast<unsigned>(target), value);
                OnEntryMoved(value, static_cast<unsigned>(target));
            }
            if (index == 0)
                break;
            cursor = index - 1;
        }
        OnAfterInsert(first, count);
    }

    // Removes count entries from first (emptied with notification), then moves
    // every later entry down by count, the lowest first. A range running past
    // the last index stops there.
    void RemoveRange(unsigned first, unsigned count)
    {
        OnBeforeRemove(first, count);
        const std::uint64_t end = std::uint64_t{first} + count;
        const unsigned last = static_cast<unsigned>(std::min<std::uint64_t>(end - 1, LastIndex));
        unsigned index = 0;
        for (unsigned cursor = first; count != 0 && FindNext(cursor, index) && index <= last;) {
            Set(index, T{}, true);
            if (index == LastIndex)
                break;
            cursor = index + 1;
        }
        for (std::uint64_t cursor = end; count != 0 && cursor <= LastIndex && FindNext(static_cast<unsigned>(cursor), index);) {
            const T value = Item(index);
            Store(index, T{});
            Store(index - count, value);
            OnEntryMoved(value, index - count);
            cursor = std::uint64_t{index} + 1;
        }
        OnAfterRemove(first, count);
    }

    // The lowest non-empty index at or after from.
    bool FindNext(unsigned from, unsigned& found) const noexcept { return Next(m_root, 24, 0, from, true, found); }
    // The highest non-empty index at or before to.
    bool FindPrevious(unsigned to, unsigned& found) const noexcept { return Previous(m_root, 24, 0, to, true, found); }

    // Calls f(index, value) for every non-empty entry, lowest index first, in
    // one walk of the nodes; f must not store into the table.
    template <class F>
    void ForEach(F&& f) const
    {
        Visit(m_root, 24, 0, f);
    }

    // Removes every entry. The base empties them without notification; an
    // owning table overrides this to release its objects.
    virtual void Clear()
    {
        unsigned index = 0;
        for (unsigned cursor = 0; FindNext(cursor, index);) {
            Store(index, T{});
            if (index == LastIndex)
                break;
            cursor = index + 1;
        }
    }

protected:
    // Hooks around the table's operations; they do nothing here.
    virtual void OnBeforeInsert(unsigned /*first*/, unsigned /*count*/) {}
    virtual void OnBeforeRemoveList(const std::vector<unsigned>& /*positions*/) {}
    virtual void OnBeforeRemove(unsigned /*first*/, unsigned /*count*/) {}
    virtual void OnBeforeRebuild(const std::vector<unsigned>& /*sources*/) {}
    // An entry is being emptied by a removal.
    virtual void OnEntryEmptied(T /*oldValue*/) {}
    virtual void OnAfterInsert(unsigned /*first*/, unsigned /*count*/) {}
    // An entry moved, as the list operations report it.
    virtual void OnListMoved(T /*value*/, unsigned /*newIndex*/) {}
    // An entry moved by InsertRange or RemoveRange.
    virtual void OnEntryMoved(T /*value*/, unsigned /*newIndex*/) {}
    virtual void OnAfterRemoveList(const std::vector<unsigned>& /*positions*/) {}
    virtual void OnAfterRemove(unsigned /*first*/, unsigned /*count*/) {}
    virtual void OnAfterRebuild(const std::vector<unsigned>& /*sources*/) {}
    virtual void OnAfterReorder(const std::vector<unsigned>& /*order*/) {}

    // Stores without calling any hook.
    void Store(unsigned index, T value)
    {
        if (IsEmpty(value) && IsEmpty(Item(index)))
            return; // nothing to empty; do not grow nodes for it
        Level2& n2 = Child(m_root, index >> 24, m_empty2, m_empty3);
        Level3& n3 = Child(n2, (index >> 16) & 0xFF, m_empty3, m_emptyLeaf);
        Leaf& leaf = Child(n3, (index >> 8) & 0xFF, m_emptyLeaf, T{});
        const unsigned slot = index & 0xFF;
        const bool wasEmpty = IsEmpty(leaf.entries[slot]);
        leaf.entries[slot] = value;
        if (wasEmpty && !IsEmpty(value))
            NoteFilled(leaf, slot);
        else if (!wasEmpty && IsEmpty(value))
            NoteEmptied(leaf, slot);
    }

private:
    static bool IsEmpty(const T& value) noexcept { return value == T{}; }

    template <class N, class E>
    static CstSharedPtr<N> NewNode(const E& fill)
    {
        CstSharedPtr<N> node(new N);
        std::fill(std::begin(node->entries), std::end(node->entries), fill);
        return node;
    }

    // The child at slot, replacing the shared empty node by a new one.
    template <class N, class C, class E>
    static C& Child(N& node, unsigned slot, const CstSharedPtr<C>& empty, const E& grandchildFill)
    {
        CstSharedPtr<C>& child = node.entries[slot];
        if (child == empty) {
            child = NewNode<C>(grandchildFill);
            NoteFilled(node, slot);
        }
        return *child;
    }

    template <class N>
    static void NoteFilled(N& node, unsigned slot) noexcept
    {
        const auto at = static_cast<std::uint8_t>(slot);
        if (node.count++ == 0) {
            node.lowest = node.highest = at;
            return;
        }
        node.lowest = std::min(node.lowest, at);
        node.highest = std::max(node.highest, at);
    }

    static void NoteEmptied(Leaf& node, unsigned slot) noexcept
    {
        --node.count;
        if (node.count == 0) {
            node.lowest = node.highest = 0;
        } else if (node.count == 1) {
            node.lowest = node.highest = (slot == node.lowest) ? node.highest : node.lowest;
        } else if (slot == node.lowest) {
            unsigned next = slot + 1;
            while (IsEmpty(node.entries[next]))
                ++next;
            node.lowest = static_cast<std::uint8_t>(next);
        } else if (slot == node.highest) {
            unsigned previous = slot - 1;
            while (IsEmpty(node.entries[previous]))
                --previous;
            node.highest = static_cast<std::uint8_t>(previous);
        }
    }

    // Walks only between each node's lowest and highest entry, clipped to
    // the bound's byte on the boundary path.
    template <class N>
    static bool Next(const N& node, unsigned shift, unsigned prefix, unsigned from, bool bounded, unsigned& found) noexcept
    {
        if (node.count == 0)
            return false;
        const unsigned bound = (from >> shift) & 0xFF;
        unsigned start = node.lowest;
        if (bounded) {
            if (bound > node.highest)
                return false;
            start = std::max(start, bound);
        }
        for (unsigned i = start; i <= node.highest; ++i) {
            const unsigned index = prefix | (i << shift);
            if constexpr (std::is_same_v<N, Leaf>) {
                if (!IsEmpty(node.entries[i])) {
                    found = index;
                    return true;
                }
            } else if (Next(*node.entries[i], shift - 8, index, from, bounded && i == bound, found)) {
                return true;
            }
        }
        return false;
    }

    template <class N, class F>
    static void Visit(const N& node, unsigned shift, unsigned prefix, F& f)
    {
        if (node.count == 0)
            return;
        for (unsigned i = node.lowest; i <= node.highest; ++i) {
            const unsigned index = prefix | (i << shift);
            if constexpr (std::is_same_v<N, Leaf>) {
                if (!IsEmpty(node.entries[i]))
                    f(index, node.entries[i]);
            } else {
                Visit(*node.entries[i], shift - 8, index, f);
            }
        }
    }

    template <class N>
    static bool Previous(const N& node, unsigned shift, unsigned prefix, unsigned to, bool bounded, unsigned& found) noexcept
    {
        if (node.count == 0)
            return false;
        const unsigned bound = (to >> shift) & 0xFF;
        unsigned start = node.highest;
        if (bounded) {
            if (bound < node.lowest)
                return false;
            start = std::min(start, bound);
        }
        for (unsigned i = start + 1; i-- > node.lowest;) {
            const unsigned index = prefix | (i << shift);
            if constexpr (std::is_same_v<N, Leaf>) {
                if (!IsEmpty(node.entries[i])) {
                    found = index;
                    return true;
                }
            } else if (Previous(*node.entries[i], shift - 8, index, to, bounded && i == bound, found)) {
                return true;
            }
        }
        return false;
    }

    // Shared empty nodes stand in for every missing child, so a lookup is
    // four array steps without a test.
    CstSharedPtr<Leaf> m_emptyLeaf;
    CstSharedPtr<Level3> m_empty3;
    CstSharedPtr<Level2> m_empty2;
    Level1 m_root;
};

} // namespace Common
