#include "platform/BulkMemory.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace Platform {

namespace {
// Measured: a fresh huge page costs as much as some 64 to 300 small ones,
// depending on whether the system has the memory at hand.
constexpr std::size_t kSmallTailBytes = kHugeFromBytes;

std::size_t WholeBlocks(std::size_t bytes)
{
    return (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
}
} // namespace

void* AllocateBulk(std::size_t bytes)
{
    // One block more than asked, then the parts outside an aligned run go
    // back: only aligned blocks can be huge pages.
    const std::size_t size = WholeBlocks(bytes == 0 ? 1 : bytes);
    if (size < bytes)
        throw std::bad_alloc();
    const std::size_t span = size + kBulkBlockBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kBulkBlockBytes - 1) & ~(std::uintptr_t{kBulkBlockBytes} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // The system clears a huge page in full on its first touch, and a small
    // page costs a trap of its own: a short tail past the filled blocks
    // stays in small pages, a longer one is cheaper as one more huge page.
    std::size_t huge = bytes / kBulkBlockBytes * kBulkBlockBytes;
    if (bytes - huge >= kSmallTailBytes)
        huge = size;
    if (huge)
        madvise(memory, huge, MADV_HUGEPAGE);  // advice only: small pages work as well
#endif
    return memory;
}

void FreeBulk(void* memory, std::size_t bytes) noexcept
{
    if (memory)
        munmap(memory, WholeBlocks(bytes == 0 ? 1 : bytes));
}

void* AllocateBulkBlock() { return AllocateBulk(kBulkBlockBytes); }

void FreeBulkBlock(void* block) noexcept { FreeBulk(block, kBulkBlockBytes); }

} // namespace Platform
