#include "vba/StackBound.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace VBE {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFrameScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kFrameScale = 4;
#else
constexpr std::size_t kFrameScale = 1;
#endif
#else
constexpr std::size_t kFrameScale = 1;
#endif

// The stack running code may use from its outermost entry: far more than
// real programs need (a few hundred nested calls), the same in every build
// but for the larger frames of instrumented ones.
constexpr std::size_t kBudget = std::size_t(2) * 1024 * 1024 * kFrameScale;

// The thread's stack end plus the reserve.
const char* ThreadLimit()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return nullptr;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known || !low)
        return nullptr;
    // A quarter of the stack, at least 256 KB, stays free for the error
    // report (it renders the failing statement) and the handler after it.
    const std::size_t reserve = std::min(size, std::max<std::size_t>(size / 4, 256 * 1024));
    return static_cast<const char*>(low) + reserve;
}

const char* ThreadLimitOnce()
{
    thread_local const char* const limit = ThreadLimit();
    return limit;
}

} // namespace

namespace stack_bound_detail {
thread_local constinit const char* t_limit = nullptr;
} // namespace stack_bound_detail

using stack_bound_detail::t_limit;

const char* StackLimit() { return t_limit ? t_limit : ThreadLimitOnce(); }

void MarkStackBase()
{
    const auto base = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto thread = reinterpret_cast<std::uintptr_t>(ThreadLimitOnce());
    const std::uintptr_t budget = base > kBudget ? base - kBudget : 0;
    t_limit = reinterpret_cast<const char*>(std::max(thread, budget));
}

} // namespace VBE
