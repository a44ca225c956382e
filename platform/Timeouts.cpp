#include "platform/Timeouts.h"

#include "platform/RealWindow.h"

#include <glib.h>

#include <map>
#include <utility>

namespace Platform {

namespace timeouts_detail {

std::map<unsigned, std::function<void()>>& Pending()
{
    static std::map<unsigned, std::function<void()>> pending;
    return pending;
}

gboolean Fire(gpointer data)
{
    const unsigned id = GPOINTER_TO_UINT(data);
    auto found = Pending().find(id);
    if (found != Pending().end()) {
        // The callback may start or stop timers: take it out first.
        std::function<void()> callback = std::move(found->second);
        Pending().erase(found);
        callback();
    }
    return G_SOURCE_REMOVE;
}

} // namespace timeouts_detail

unsigned StartTimeout(unsigned ms, std::function<void()> callback)
{
    // The source id is known only after adding it; the map entry is made
    // before the loop can run the source.
    static unsigned next = 0;
    const unsigned key = ++next == 0 ? ++next : next;
    timeouts_detail::Pending()[key] = std::move(callback);
    g_timeout_add(ms, timeouts_detail::Fire, GUINT_TO_POINTER(key));
    return key;
}

void StopTimeout(unsigned id)
{
    // The source finds no entry and ends itself.
    timeouts_detail::Pending().erase(id);
}

void HandlePendingEvents()
{
    if (!RealWindowsAvailable())
        return;
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace Platform
