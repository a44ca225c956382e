#pragma once
// How close running code is to the end of the stack it may use. Deep
// recursion and deeply nested expressions are stopped by the stack they
// actually use rather than by a count of calls alone.

namespace VBE {

// The lowest address running code lets its frames reach on this thread.
const char* StackLimit();

namespace stack_bound_detail {
// The limit the outermost entry set; null before the first one on this
// thread. Constant-initialised, so reading it is a plain load: every call
// and nested expression asks.
extern thread_local constinit const char* t_limit;
} // namespace stack_bound_detail

// Called at each outermost entry into running code: from the caller's frame
// on, code may use a fixed budget of stack, and never more than the
// thread's stack less a reserve for reporting the error and running the
// handlers that catch it.
void MarkStackBase();

// True once the caller's frame lies beyond the limit.
[[gnu::always_inline]] inline bool StackNearlyFull()
{
    const char* limit = stack_bound_detail::t_limit;
    if (!limit) [[unlikely]]
        limit = StackLimit();
    // Stacks grow down on every platform we build for.
    return static_cast<const char*>(__builtin_frame_address(0)) < limit;
}

} // namespace VBE
