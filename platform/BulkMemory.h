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
void* AllocateBulk(std::size_t bytes);
void FreeBulk(void* memory, std::size_t bytes) noexcept;

// Owns what AllocateBulk gave for `bytes`.
struct BulkDeleter {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* memory) const noexcept { FreeBulk(memory, bytes); }
};
using BulkBytes = std::unique_ptr<std::uint8_t[], BulkDeleter>;

} // namespace Platform
