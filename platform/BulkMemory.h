#pragma once
// Large blocks for the stores that hold a book's cells, rows and formulas by
// the hundred thousand. They are mapped from the system in whole, aligned
// huge pages where the system grants them: filling a big book then touches a
// few hundred pages instead of tens of thousands, and each first touch of a
// page is a trap into the system.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

// The size of every bulk block.
constexpr std::size_t kBulkBlockBytes = std::size_t{2} << 20;

// A zero-filled block of kBulkBlockBytes, aligned to its size; throws
// std::bad_alloc when the system refuses.
void* AllocateBulkBlock();
void FreeBulkBlock(void* block) noexcept;
// The same for any size, for the big arrays of a book's calculation: the
// blocks it fills are huge pages, a short rest of its last block small ones.
// From kHugeFromBytes on, a rest takes a huge page of its own.
constexpr std::size_t kHugeFromBytes = kBulkBlockBytes / 8;
void* AllocateBulk(std::size_t bytes);
void FreeBulk(void* memory, std::size_t bytes) noexcept;

// Owns what AllocateBulk gave for `bytes`.
struct BulkDeleter {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* memory) const noexcept { FreeBulk(memory, bytes); }
};
using BulkBytes = std::unique_ptr<std::uint8_t[], BulkDeleter>;

// For a container that may grow to megabytes (a document's stream): arrays
// of a bulk block or more come from AllocateBulk, so that writing them
// touches huge pages; smaller ones from the heap.
template <class T>
struct BulkAllocator {
    using value_type = T;
    BulkAllocator() noexcept = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept
    {
    }
    static bool IsBulk(std::size_t count) { return count >= kBulkBlockBytes / sizeof(T); }
    T* allocate(std::size_t count)
    {
        return IsBulk(count) ? static_cast<T*>(AllocateBulk(count * sizeof(T))) : std::allocator<T>().allocate(count);
    }
    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (IsBulk(count))
            FreeBulk(memory, count * sizeof(T));
        else
            std::allocator<T>().deallocate(memory, count);
    }
    template <class U>
    bool operator==(const BulkAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace Platform
