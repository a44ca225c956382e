#pragma once
// An allocator for the big arrays of a book's calculation (one entry per
// formula or per precedent): arrays of a megabyte and more are mapped in
// whole huge pages from the system, smaller ones come from the heap.

#include "platform/BulkMemory.h"

#include <cstddef>
#include <new>
#include <vector>

namespace Utils {

template <class T>
class CBulkAllocator {
public:
    using value_type = T;

    CBulkAllocator() noexcept = default;
    template <class U>
    CBulkAllocator(const CBulkAllocator<U>&) noexcept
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
    bool operator==(const CBulkAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t kBulkFrom = std::size_t{1} << 20;
};

template <class T>
using BulkVector = std::vector<T, CBulkAllocator<T>>;

} // namespace Utils
