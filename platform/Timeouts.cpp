#include "platform/Timeouts.h"

#include "platform/RealWindow.h"

#include <glib.h>
#include <gtk/gtk.h>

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

struct StopWatch {
    // The loop depth while the waiting events are handled; a dialog opened
    // meanwhile runs deeper and gets its events unfiltered.
    int depth = 0;
    // Input other than the stop keys is dropped; otherwise it is handled.
    bool dropInput = true;
    bool stop = false;
};

bool IsStopKey(const GdkEventKey& key)
{
    const bool control = (key.state & GDK_CONTROL_MASK) != 0;
    return key.keyval == GDK_KEY_Escape || key.keyval == GDK_KEY_Break ||
           (control && (key.keyval == GDK_KEY_Pause || key.keyval == GDK_KEY_Cancel));
}

void FilterBusyEvent(GdkEvent* event, gpointer data)
{
    auto* watch = static_cast<StopWatch*>(data);
    if (g_main_depth() > watch->depth) {
        gtk_main_do_event(event);
        return;
    }
    switch (event->type) {
    case GDK_KEY_PRESS:
        if (IsStopKey(event->key))
            watch->stop = true;
        else if (!watch->dropInput)
            gtk_main_do_event(event);
        return;
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_DELETE:
        if (!watch->dropInput)
            gtk_main_do_event(event);
        return;
    default:
        gtk_main_do_event(event);
    }
}

bool HandleWatchingForStop(bool dropInput)
{
    if (!RealWindowsAvailable())
        return false;
    StopWatch watch;
    watch.dropInput = dropInput;
    // Events are dispatched one level below the caller's depth.
    watch.depth = g_main_depth() + 1;
    gdk_event_handler_set(FilterBusyEvent, &watch, nullptr);
    struct Restore {
        ~Restore() { gdk_event_handler_set(reinterpret_cast<GdkEventFunc>(gtk_main_do_event), nullptr, nullptr); }
    } restore;
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    return watch.stop;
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

bool HandlePendingEventsWatchingForStop() { return timeouts_detail::HandleWatchingForStop(true); }

bool HandlePendingEventsTakingStop() { return timeouts_detail::HandleWatchingForStop(false); }

} // namespace Platform
