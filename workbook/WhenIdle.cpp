/*
 * Holds the one process-wide hook that SetWhenIdle replaces and RunWhenIdle hands its callback to.
 */
#include "workbook/WhenIdle.h"

#include <utility>

namespace WbLib {

namespace when_idle_detail {
CWhenIdle& Hook()
{
    // Built at the first call, so start-up order does not matter.
    static CWhenIdle hook;
    return hook;
}
} // namespace when_idle_detail

void SetWhenIdle(CWhenIdle whenIdle) { when_idle_detail::Hook() = std::move(whenIdle); }

void RunWhenIdle(std::function<void()> callback)
{
    if (const CWhenIdle& hook = when_idle_detail::Hook())
        hook(std::move(callback));
    else
        callback();
}

} // namespace WbLib
