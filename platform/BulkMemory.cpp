#include "platform/BulkMemory.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace Platform {

void* AllocateBulkBlock()
{
    // Twice the size, then the parts outside one aligned block go back:
    // only an aligned block can be one huge page.
    const std::size_t span = 2 * kBulkBlockBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kBulkBlockBytes - 1) & ~(std::uintptr_t{kBulkBlockBytes} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + kBulkBlockBytes)
        munmap(reinterpret_cast<void*>(aligned + kBulkBlockBytes), end - aligned - kBulkBlockBytes);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, kBulkBlockBytes, MADV_HUGEPAGE);  // advice only: small pages work as well
#endif
    return block;
}

void FreeBulkBlock(void* block) noexcept
{
    if (block)
        munmap(block, kBulkBlockBytes);
}

} // namespace Platform
