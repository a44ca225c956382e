#include "platform/Timeouts.h"

#include "platform/RealWindow.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <map>
#include <vector>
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

// The loop depth at which the running code's own DoEvents dispatches, or 0
// while no such loop is the innermost (a stop check, or none).
int& TimedCodeDepth()
{
    static int depth = 0;
    return depth;
}

struct StopWatch {
    // The loop depth while the waiting events are handled; a dialog opened
    // meanwhile runs deeper and gets its events unfiltered.
    int depth = 0;
    // Input other than the stop keys is dropped; otherwise it is handled.
    bool dropInput = true;
    // Input not handled is kept for the code's own DoEvents, not dropped.
    bool keepInput = false;
    std::vector<GdkEvent*> kept;
    bool stop = false;
    // Closes asked for while input is dropped: they stop the code and are
    // asked again once the loop is over, so that the window's own handling
    // takes them when nothing runs any more.
    std::vector<GdkEvent*> closes;
};

bool IsBreakKey(const GdkEventKey& key)
{
    const bool control = (key.state & GDK_CONTROL_MASK) != 0;
    return key.keyval == GDK_KEY_Break || (control && (key.keyval == GDK_KEY_Pause || key.keyval == GDK_KEY_Cancel));
}

bool IsStopKey(const GdkEventKey& key) { return key.keyval == GDK_KEY_Escape || IsBreakKey(key); }

} // namespace timeouts_detail

struct BreakKeyWatchAccess {
    static BreakKeyWatch*& Innermost()
    {
        static BreakKeyWatch* innermost = nullptr;
        return innermost;
    }
    static BreakKeyWatch*& Outer(BreakKeyWatch& watch) { return watch.m_outer; }
    static void Press(BreakKeyWatch& watch) { watch.m_pressed = true; }
};

namespace timeouts_detail {

// The handler of every event outside the busy filter: a break key under a
// watch closes the window it was pressed in; everything else goes to GTK.
void DispatchEvent(GdkEvent* event, gpointer)
{
    BreakKeyWatch* watch = BreakKeyWatchAccess::Innermost();
    if (watch && event->type == GDK_KEY_PRESS && IsBreakKey(event->key)) {
        BreakKeyWatchAccess::Press(*watch);
        GtkWidget* widget = gtk_get_event_widget(event);
        GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
        if (top && GTK_IS_WINDOW(top))
            gtk_window_close(GTK_WINDOW(top));
        return;
    }
    gtk_main_do_event(event);
}

void FilterBusyEvent(GdkEvent* event, gpointer data)
{
    auto* watch = static_cast<StopWatch*>(data);
    if (g_main_depth() > watch->depth) {
        DispatchEvent(event, nullptr);
        return;
    }
    switch (event->type) {
    case GDK_KEY_PRESS:
        if (IsStopKey(event->key))
            watch->stop = true;
        else if (!watch->dropInput)
            gtk_main_do_event(event);
        else if (watch->keepInput)
            watch->kept.push_back(gdk_event_copy(event));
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
        if (!watch->dropInput)
            gtk_main_do_event(event);
        else if (watch->keepInput)
            watch->kept.push_back(gdk_event_copy(event));
        return;
    case GDK_DELETE:
        // A close asked for (alt+F4, the close button) while code runs
        // stops the code; the window handles it once this loop is over.
        if (watch->dropInput) {
            watch->stop = true;
            watch->closes.push_back(gdk_event_copy(event));
        } else {
            gtk_main_do_event(event);
        }
        return;
    default:
        gtk_main_do_event(event);
    }
}

bool HandleWatchingForStop(bool dropInput, bool timedCodeRuns, bool keepInput)
{
    if (!RealWindowsAvailable())
        return false;
    StopWatch watch;
    watch.dropInput = dropInput;
    watch.keepInput = keepInput;
    // Events are dispatched one level below the caller's depth.
    watch.depth = g_main_depth() + 1;
    gdk_event_handler_set(FilterBusyEvent, &watch, nullptr);
    struct Restore {
        int timedCodeDepth = TimedCodeDepth();
        ~Restore()
        {
            TimedCodeDepth() = timedCodeDepth;
            gdk_event_handler_set(DispatchEvent, nullptr, nullptr);
        }
    } restore;
    TimedCodeDepth() = timedCodeRuns ? watch.depth : 0;
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    // Put back in the order they came, after this loop: its next DoEvents
    // handles them.
    for (GdkEvent* input : watch.kept) {
        gdk_event_put(input);
        gdk_event_free(input);
    }
    for (GdkEvent* close : watch.closes) {
        gdk_event_put(close);
        gdk_event_free(close);
    }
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

BreakKeyWatch::BreakKeyWatch()
{
    m_outer = std::exchange(BreakKeyWatchAccess::Innermost(), this);
    if (RealWindowsAvailable())
        gdk_event_handler_set(timeouts_detail::DispatchEvent, nullptr, nullptr);
}

BreakKeyWatch::~BreakKeyWatch() { BreakKeyWatchAccess::Innermost() = m_outer; }

void HandlePendingEvents()
{
    if (!RealWindowsAvailable())
        return;
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

bool HandlePendingEventsWatchingForStop(bool keepInput)
{
    return timeouts_detail::HandleWatchingForStop(true, false, keepInput);
}

bool HandlePendingEventsTakingStop(bool timedCodeRuns)
{
    return timeouts_detail::HandleWatchingForStop(false, timedCodeRuns, false);
}

bool InNestedLoop() { return RealWindowsAvailable() && g_main_depth() > 1; }

bool TimedCodeMayRun(bool codeUnderWay)
{
    if (!RealWindowsAvailable())
        return true;
    const int depth = g_main_depth();
    return (depth <= 1 && !codeUnderWay) || depth == timeouts_detail::TimedCodeDepth();
}

int LoopDepth() { return RealWindowsAvailable() ? g_main_depth() : 0; }

bool OwnLoopIsInnermost(int depth)
{
    if (!RealWindowsAvailable())
        return true;
    const int now = g_main_depth();
    return now <= depth || now == timeouts_detail::TimedCodeDepth();
}

} // namespace Platform
