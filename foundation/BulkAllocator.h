#pragma once
// An allocator for the big arrays of a book's calculation (one entry per
// formula or per precedent): arrays of BulkFrom bytes and more (a megabyte
// unless told) are mapped in whole huge pages from the system, smaller ones
// come from the heap.

#include "platform/BulkMemory.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace Utils {

template <class T, std::size_t BulkFrom = std::size_t{1} << 20>
class CBulkAllocator {
public:
    using value_type = T;
    template <class U>
    struct rebind {
        using other = CBulkAllocator<U, BulkFrom>;
    };

    CBulkAllocator() noexcept = default;
    template <class U>
    CBulkAllocator(const CBulkAllocator<U, BulkFrom>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kBulkFrom)
            return static_cast<T*>(Platform::AllocateBulk(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* memory, std::size_t count) noexcept
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kBulkFrom)
            Platform::FreeBulk(memory, bytes);
        else
            ::operator delete(memory);
    }

    template <class U>
    bool operator==(const CBulkAllocator<U, BulkFrom>&) const noexcept
    {
        return true;
    }

    // Whether an array of this many entries is mapped from the system.
    static bool IsBulk(std::size_t count) { return count * sizeof(T) >= kBulkFrom; }

private:
    static constexpr std::size_t kBulkFrom = BulkFrom;
};

template <class T>
using BulkVector = std::vector<T, CBulkAllocator<T>>;

// For the arrays a book's calculation fills at once, an entry per formula:
// the first touch of each small page is a trap into the system costing about
// a tenth of a huge page's, for a 512th of its room, so from a quarter
// megabyte on (where AllocateBulk gives huge pages) they are mapped. Smaller
// ones stay on the heap, which often hands back room touched before, where
// a fresh huge page would be cleared in full.
template <class T>
using HugeVector = std::vector<T, CBulkAllocator<T, Platform::kHugeFromBytes>>;

// ReserveOneMore's growth, apart from its test, which stays inline: an
// array filled an entry at a time (the engine's formulas through a load)
// has room for all but a few of them, and the call cost more than the test.
template <class T, std::size_t BulkFrom>
[[gnu::noinline]] void GrowForOneMore(std::vector<T, CBulkAllocator<T, BulkFrom>>& array)
{
    const std::size_t doubled = std::max<std::size_t>(array.size() * 2, 16);
    if (!CBulkAllocator<T, BulkFrom>::IsBulk(doubled)) {
        array.reserve(doubled);
        return;
    }
    const std::size_t blocks = (doubled * sizeof(T) + Platform::kBulkBlockBytes - 1) / Platform::kBulkBlockBytes;
    array.reserve(blocks * Platform::kBulkBlockBytes / sizeof(T));
}

// Room for one more entry at the end: an array that is mapped grows to the
// end of its last huge page, which is its own already, instead of doubling
// into a fresh mapping and copying itself there once more.
template <class T, std::size_t BulkFrom>
inline void ReserveOneMore(std::vector<T, CBulkAllocator<T, BulkFrom>>& array)
{
    if (array.size() == array.capacity()) [[unlikely]]
        GrowForOneMore(array);
}

} // namespace Utils
