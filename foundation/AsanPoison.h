#pragma once

// Our own allocators (slot arenas, block pools, the chunk source) hand out
// memory the heap knows nothing of, so the address sanitizer cannot tell a
// freed row or formula object from a live one. They mark what they hold but
// have not handed out, so that a touch of it is reported as a heap
// use-after-free would be. Without the sanitizer these do nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef BRINDLE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace Utils {

inline constexpr bool kAddressSanitizer =
#ifdef BRINDLE_ADDRESS_SANITIZER
    true;
#else
    false;
#endif

inline void PoisonMemory([[maybe_unused]] const void* memory, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef BRINDLE_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#endif
}

inline void UnpoisonMemory([[maybe_unused]] const void* memory, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef BRINDLE_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#endif
}

} // namespace Utils
