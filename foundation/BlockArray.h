#pragma once
// Sparse table from a 32-bit index to a value (a pointer), built as a tree of
// 64-entry nodes that is only as tall as its highest index needs: a sheet of
// a million rows costs memory only for the rows that exist, a table of a few
// low indexes costs one small node, and inserting or deleting rows moves
// pointers.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace Common {

namespace BlockArrayDetail {

constexpr unsigned kBits = 6;
constexpr unsigned kFanOut = 1u << kBits;
constexpr unsigned kMask = kFanOut - 1;
// Six levels of six bits reach every 32-bit index.
constexpr unsigned kMaxLevels = 6;

// The entries come first, so that a pointer to a node is a pointer to its
// entries and a lookup steps from array to array. count is the non-empty
// entries of a leaf, or the children made under an inner node; lowest and
// highest bound them (both 0 when count is 0), so that walks over sparse
// nodes skip the empty ends.
template <class E>
struct Node {
    E entries[kFanOut]{};
    std::uint16_t count = 0;
    std::uint8_t lowest = 0;
    std::uint8_t highest = 0;
};

// An inner node's children are inner nodes or, one level above the leaves,
// leaves.
using Inner = Node<const void*>;

constexpr Inner FilledWith(const void* child)
{
    Inner node{};
    for (const void*& entry : node.entries)
        entry = child;
    return node;
}

// One empty node for each level, shared by every table of T and never
// written or freed: a missing child is the empty node of its level, so a
// lookup walks the levels without a test. A store copies an empty node on
// its path before writing.
template <class T>
struct EmptyNodes {
    static constexpr Node<T> leaf{};
    static constexpr Inner level2 = FilledWith(&leaf);
    static constexpr Inner level3 = FilledWith(&level2);
    static constexpr Inner level4 = FilledWith(&level3);
    static constexpr Inner level5 = FilledWith(&level4);
    static constexpr Inner level6 = FilledWith(&level5);
    static constexpr const void* at[kMaxLevels + 1] = {nullptr, &leaf, &level2, &level3, &level4, &level5, &level6};
};

} // namespace BlockArrayDetail

template <class T>
class CBlockArray {
    using Leaf = BlockArrayDetail::Node<T>;
    using Inner = BlockArrayDetail::Inner;
    using Empty = BlockArrayDetail::EmptyNodes<T>;
    static constexpr unsigned kBits = BlockArrayDetail::kBits;
    static constexpr unsigned kMask = BlockArrayDetail::kMask;
    // Level-2 nodes in a wide near window: 256 of them reach 2^20 indexes,
    // the rows of a sheet.
    static constexpr unsigned kWideWindow = (1u << 20) >> (2 * kBits);

public:
    static constexpr unsigned LastIndex = 0xFFFFFFFFu;

    CBlockArray() { UpdateNearWindow(); }
    CBlockArray(const CBlockArray&) = delete;
    CBlockArray& operator=(const CBlockArray&) = delete;
    virtual ~CBlockArray() { Free(m_root, m_levels); }

    // The stored value, or the empty value T{} when nothing is stored there.
    // Rows and columns of a sheet fall in the near window: three fixed steps
    // without a test of the tree's height.
    T Item(unsigned index) const noexcept
    {
        if (index < m_nearLimit) {
            const auto* level2 = static_cast<const void* const*>(m_near[index >> (2 * kBits)]);
            const auto* leaf = static_cast<const T*>(level2[(index >> kBits) & kMask]);
            return leaf[index & kMask];
        }
        return FarItem(index);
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
        Finger finger;
        for (bool more = count != 0 && FindPrevious(LastIndex, finger.index) && Place(finger) && finger.index >= first;
             more; more = StepPrevious(finger) && finger.index >= first) {
            const unsigned index = finger.index;
            const T value = finger.Entry();
            const std::uint64_t target = std::uint64_t{index} + count;
            if (target > LastIndex) {
                Set(index, T{}, true);
            } else {
                EmptyAt(finger);
                StoreNear(finger, static_cast<unsigned>(target), value);
                OnEntryMoved(value, static_cast<unsigned>(target));
            }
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
        Finger finger;
        for (bool more = count != 0 && end <= LastIndex && FindNext(static_cast<unsigned>(end), finger.index) && Place(finger); more;
             more = StepNext(finger)) {
            const T value = finger.Entry();
            const unsigned target = finger.index - count;
            EmptyAt(finger);
            StoreNear(finger, target, value);
            OnEntryMoved(value, target);
        }
        OnAfterRemove(first, count);
    }

    // The lowest non-empty index at or after from. A walk over a dense table
    // mostly asks for an index that is stored: one lookup answers it, with no
    // search down from the root.
    bool FindNext(unsigned from, unsigned& found) const noexcept
    {
        if (!IsEmpty(Item(from))) {
            found = from;
            return true;
        }
        return from <= m_last && Next(m_root, m_levels, 0, from, true, found);
    }
    // The highest non-empty index at or before to.
    bool FindPrevious(unsigned to, unsigned& found) const noexcept
    {
        return Previous(m_root, m_levels, 0, std::min(to, m_last), true, found);
    }

    // Calls f(index, value) for every non-empty entry, lowest index first, in
    // one walk of the nodes; f must not store into the table.
    template <class F>
    void ForEach(F&& f) const
    {
        Visit(m_root, m_levels, 0, f);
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

    // Stores without calling any hook. A leaf that exists already is found
    // inline through the near window, as Item finds it: rows made one after
    // another land in the same leaf 64 times in a row.
    void Store(unsigned index, T value)
    {
        if (index < m_nearLimit) {
            const auto* level2 = static_cast<const void* const*>(m_near[index >> (2 * kBits)]);
            const void* leaf = level2[(index >> kBits) & kMask];
            if (leaf != &Empty::leaf) {
                Put(Writable<Leaf>(leaf), index & kMask, value);
                return;
            }
        }
        StoreOnNewPath(index, value);
    }

private:
    // Store where the leaf is still the shared empty one or past the near
    // window: grows the tree and makes the nodes on the way.
    [[gnu::noinline]] void StoreOnNewPath(unsigned index, T value)
    {
        if (IsEmpty(value) && IsEmpty(Item(index)))
            return; // nothing to empty; do not grow nodes for it
        const void* node = nullptr;
        try {
            node = PathTo(index);
        } catch (...) {
            UpdateNearWindow(); // for the levels and nodes made before the throw
            throw;
        }
        Put(Writable<Leaf>(node), index & kMask, value);
    }

    // The nodes over one stored index, a level each (nodes[1] its leaf), as
    // far up as the tree was tall when it was placed. Nodes live as long as
    // the table, so a finger stays good across stores: a walk from entry to
    // entry climbs only as far as the next one needs, instead of searching
    // down from the root at every step.
    struct Finger {
        unsigned index = 0;
        unsigned levels = 0;
        const void* nodes[BlockArrayDetail::kMaxLevels + 1] = {};

        Leaf& leaf() const noexcept { return Writable<Leaf>(nodes[1]); }
        T Entry() const noexcept { return leaf().entries[index & kMask]; }
    };

    // Fills the finger's nodes down from the root to its index.
    bool Place(Finger& finger) const noexcept
    {
        finger.levels = m_levels;
        finger.nodes[m_levels] = m_root;
        Descend(finger, m_levels);
        return true;
    }

    // Fills the finger's nodes below level from the one at level.
    static void Descend(Finger& finger, unsigned level) noexcept
    {
        for (; level > 1; --level)
            finger.nodes[level - 1] = Child(finger.nodes[level], finger.index, (level - 1) * kBits);
    }

    // Moves the finger to the highest non-empty index below its own: first
    // in its leaf, then in each node further up, below the slot it came by.
    static bool StepPrevious(Finger& finger) noexcept
    {
        for (unsigned level = 1; level <= finger.levels; ++level) {
            const unsigned shift = (level - 1) * kBits;
            if (((finger.index >> shift) & kMask) == 0)
                continue;
            const unsigned to = ((finger.index >> shift) << shift) - 1;
            unsigned found = 0;
            if (Previous(finger.nodes[level], level, NodeStart(finger.index, level), to, true, found)) {
                finger.index = found;
                Descend(finger, level);
                return true;
            }
        }
        return false;
    }

    // Moves the finger to the lowest non-empty index above its own.
    static bool StepNext(Finger& finger) noexcept
    {
        for (unsigned level = 1; level <= finger.levels; ++level) {
            const unsigned shift = (level - 1) * kBits;
            const std::uint64_t from = ((std::uint64_t{finger.index} >> shift) + 1) << shift;
            if (from > LastIndex)
                return false;
            // Past the node at this level: climb on.
            if ((from >> (level * kBits)) != (std::uint64_t{finger.index} >> (level * kBits)))
                continue;
            unsigned found = 0;
            if (Next(finger.nodes[level], level, NodeStart(finger.index, level), static_cast<unsigned>(from), true, found)) {
                finger.index = found;
                Descend(finger, level);
                return true;
            }
        }
        return false;
    }

    // The lowest index under the node at level over index.
    static unsigned NodeStart(unsigned index, unsigned level) noexcept
    {
        const unsigned bits = level * kBits;
        return bits >= 32 ? 0 : (index >> bits) << bits;
    }

    // Empties the finger's own, non-empty entry.
    static void EmptyAt(const Finger& finger) noexcept
    {
        Leaf& leaf = finger.leaf();
        leaf.entries[finger.index & kMask] = T{};
        NoteEmptied(leaf, finger.index & kMask);
    }

    // Stores a value, straight into the finger's leaf when index falls in it.
    void StoreNear(const Finger& finger, unsigned index, T value)
    {
        if ((index >> kBits) == (finger.index >> kBits))
            Put(finger.leaf(), index & kMask, value);
        else
            Store(index, value);
    }

    static void Put(Leaf& leaf, unsigned slot, T value) noexcept
    {
        const bool wasEmpty = IsEmpty(leaf.entries[slot]);
        leaf.entries[slot] = value;
        if (wasEmpty && !IsEmpty(value))
            NoteFilled(leaf, slot);
        else if (!wasEmpty && IsEmpty(value))
            NoteEmptied(leaf, slot);
    }

    static bool IsEmpty(const T& value) noexcept { return value == T{}; }

    // Past the near window: a walk down the tree's height, or empty past its
    // reach.
    T FarItem(unsigned index) const noexcept
    {
        if (index > m_last)
            return T{};
        // A jump to the tree's height, then one step a level: no loop to unroll.
        const void* node = m_root;
        switch (m_levels) {
        case 6:
            node = Child(node, index, 5 * kBits);
            [[fallthrough]];
        case 5:
            node = Child(node, index, 4 * kBits);
            [[fallthrough]];
        case 4:
            node = Child(node, index, 3 * kBits);
            [[fallthrough]];
        case 3:
            node = Child(node, index, 2 * kBits);
            [[fallthrough]];
        case 2:
            node = Child(node, index, kBits);
            [[fallthrough]];
        default:
            break;
        }
        return static_cast<const Leaf*>(node)->entries[index & kMask];
    }

    static const void* Child(const void* node, unsigned index, unsigned shift) noexcept
    {
        return static_cast<const Inner*>(node)->entries[(index >> shift) & kMask];
    }

    // The near window holds the level-2 nodes over the lowest indexes, the
    // rows of a whole sheet. A tree of fewer than three levels has no level
    // above them: one-entry stand-ins lead to its root, and the window ends
    // at the tree's reach. In a tree of three, the window is its root; in a
    // taller one, a table of its own, filled from the tree.
    void UpdateNearWindow() noexcept
    {
        if (m_levels == 1) {
            m_level2Stand[0] = m_root;
            m_level3Stand[0] = m_level2Stand;
        } else if (m_levels == 2) {
            m_level3Stand[0] = m_root;
        }
        if (m_levels < 3) {
            m_near = m_level3Stand;
            m_nearLimit = m_last + 1;
        } else if (m_levels == 3) {
            m_near = static_cast<const Inner*>(m_root)->entries;
            m_nearLimit = m_last + 1;
        } else {
            for (unsigned i = 0; i < kWideWindow; ++i)
                m_wideWindow[i] = Level2Over(i << (2 * kBits));
            m_near = m_wideWindow.get();
            m_nearLimit = kWideWindow << (2 * kBits);
        }
    }

    // The level-2 node (or the shared empty one) over index, in a tree of
    // three levels or more.
    const void* Level2Over(unsigned index) const noexcept
    {
        const void* node = m_root;
        for (unsigned level = m_levels; level > 2; --level)
            node = Child(node, index, (level - 1) * kBits);
        return node;
    }

    // The leaf for index, growing the tree and making the nodes on the way
    // where it has only the shared empty ones.
    const void* PathTo(unsigned index)
    {
        bool grew = false;
        while (index > m_last) {
            AddLevel();
            grew = true;
        }
        bool made = grew;
        if (m_root == Empty::at[m_levels]) {
            m_root = NewNode(m_levels);
            made = true;
        }
        const void* node = m_root;
        const void* level2 = nullptr;
        for (unsigned level = m_levels; level > 1; --level) {
            if (level == 2)
                level2 = node;
            Inner& inner = Writable<Inner>(node);
            const unsigned slot = (index >> ((level - 1) * kBits)) & kMask;
            const void*& child = inner.entries[slot];
            if (child == Empty::at[level - 1]) {
                child = NewNode(level - 1);
                NoteFilled(inner, slot);
                made = true;
            }
            node = child;
        }
        // Only the entry over this index can have changed in a wide window.
        if (made && !grew && m_levels > 3 && index < m_nearLimit)
            m_wideWindow[index >> (2 * kBits)] = level2;
        else if (made)
            UpdateNearWindow();
        return node;
    }

    // A node of this table: never one of the shared empty nodes, which are
    // constant and must not be written.
    template <class N>
    static N& Writable(const void* node) noexcept
    {
        return *const_cast<N*>(static_cast<const N*>(node));
    }

    // A node of its own for a level, as empty as the shared one it replaces.
    static const void* NewNode(unsigned level)
    {
        if (level == 1)
            return new Leaf(Empty::leaf);
        return new Inner(*static_cast<const Inner*>(Empty::at[level]));
    }

    // Puts a level on top, so that the table reaches 64 times further; the
    // old tree becomes the new top's first child.
    void AddLevel()
    {
        if (m_levels == 3 && !m_wideWindow)
            m_wideWindow = std::make_unique<const void*[]>(kWideWindow);
        const void* top = Empty::at[m_levels + 1];
        if (m_root != Empty::at[m_levels]) {
            Inner* made = new Inner(*static_cast<const Inner*>(top));
            made->entries[0] = m_root;
            NoteFilled(*made, 0);
            top = made;
        }
        m_root = top;
        ++m_levels;
        m_last = m_levels * kBits >= 32 ? LastIndex : (1u << (m_levels * kBits)) - 1;
    }

    static void Free(const void* node, unsigned level) noexcept
    {
        if (node == Empty::at[level])
            return;
        if (level == 1) {
            delete static_cast<const Leaf*>(node);
            return;
        }
        const Inner* inner = static_cast<const Inner*>(node);
        if (inner->count != 0)
            for (unsigned i = inner->lowest; i <= inner->highest; ++i)
                Free(inner->entries[i], level - 1);
        delete inner;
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

    // The walks below go level by level; a level-1 node is a leaf.
    static bool Next(const void* node, unsigned level, unsigned prefix, unsigned from, bool bounded, unsigned& found) noexcept
    {
        if (level == 1)
            return NextIn(*static_cast<const Leaf*>(node), 1, prefix, from, bounded, found);
        return NextIn(*static_cast<const Inner*>(node), level, prefix, from, bounded, found);
    }

    static bool Previous(const void* node, unsigned level, unsigned prefix, unsigned to, bool bounded, unsigned& found) noexcept
    {
        if (level == 1)
            return PreviousIn(*static_cast<const Leaf*>(node), 1, prefix, to, bounded, found);
        return PreviousIn(*static_cast<const Inner*>(node), level, prefix, to, bounded, found);
    }

    template <class F>
    static void Visit(const void* node, unsigned level, unsigned prefix, F& f)
    {
        if (level == 1)
            VisitIn(*static_cast<const Leaf*>(node), 1, prefix, f);
        else
            VisitIn(*static_cast<const Inner*>(node), level, prefix, f);
    }

    // Walks only between each node's lowest and highest entry, clipped to
    // the bound's digit on the boundary path; a sparse node's shared empty
    // children are passed over without a call.
    template <class N>
    static bool NextIn(const N& node, unsigned level, unsigned prefix, unsigned from, bool bounded, unsigned& found) noexcept
    {
        if (node.count == 0)
            return false;
        const unsigned shift = (level - 1) * kBits;
        const unsigned bound = (from >> shift) & kMask;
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
            } else if (node.entries[i] != Empty::at[level - 1] && Next(node.entries[i], level - 1, index, from, bounded && i == bound, found)) {
                return true;
            }
        }
        return false;
    }

    template <class N, class F>
    static void VisitIn(const N& node, unsigned level, unsigned prefix, F& f)
    {
        if (node.count == 0)
            return;
        const unsigned shift = (level - 1) * kBits;
        for (unsigned i = node.lowest; i <= node.highest; ++i) {
            const unsigned index = prefix | (i << shift);
            if constexpr (std::is_same_v<N, Leaf>) {
                if (!IsEmpty(node.entries[i]))
                    f(index, node.entries[i]);
            } else {
                Visit(node.entries[i], level - 1, index, f);
            }
        }
    }

    template <class N>
    static bool PreviousIn(const N& node, unsigned level, unsigned prefix, unsigned to, bool bounded, unsigned& found) noexcept
    {
        if (node.count == 0)
            return false;
        const unsigned shift = (level - 1) * kBits;
        const unsigned bound = (to >> shift) & kMask;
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
            } else if (node.entries[i] != Empty::at[level - 1] && Previous(node.entries[i], level - 1, index, to, bounded && i == bound, found)) {
                return true;
            }
        }
        return false;
    }

    // The tree starts as the shared empty leaf and grows a level on top
    // whenever a store goes past m_last, the highest index it reaches.
    const void* m_root = &Empty::leaf;
    unsigned m_levels = 1;
    unsigned m_last = kMask;
    const void* const* m_near = nullptr;
    unsigned m_nearLimit = 0;
    const void* m_level2Stand[1] = {};
    const void* m_level3Stand[1] = {};
    std::unique_ptr<const void*[]> m_wideWindow;
};

} // namespace Common
