#include "platform/Timeouts.h"

#include "platform/RealWindow.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <utility>
#include <vector>

namespace Platform {

// What a timer's source carries: the owner and the timer's id there. The
// source frees it when it is removed, fired or stopped.
struct TimeoutsAccess {
    struct Due {
        Timeouts* owner;
        unsigned id;
    };
    static gboolean Fire(gpointer data)
    {
        const auto* due = static_cast<const Due*>(data);
        due->owner->Fire(due->id);
        return G_SOURCE_REMOVE;
    }
    static void Free(gpointer data) { delete static_cast<Due*>(data); }
};

Timeouts::~Timeouts()
{
    for (const auto& [id, pending] : m_pending)
        g_source_remove(pending.source);
}

unsigned Timeouts::Start(unsigned ms, std::function<void()> callback)
{
    const unsigned id = ++m_next == 0 ? ++m_next : m_next;
    Pending& pending = m_pending[id];
    pending.callback = std::move(callback);
    // Nothing runs the source before this returns: the loop is not running
    // it meanwhile.
    pending.source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, TimeoutsAccess::Fire,
                                        new TimeoutsAccess::Due{this, id}, TimeoutsAccess::Free);
    return id;
}

void Timeouts::Stop(unsigned id)
{
    auto found = m_pending.find(id);
    if (found == m_pending.end())
        return;
    g_source_remove(found->second.source);
    m_pending.erase(found);
}

void Timeouts::Fire(unsigned id)
{
    auto found = m_pending.find(id);
    if (found == m_pending.end())
        return;
    // The callback may start or stop timers, or end the owner: take it out
    // first and touch nothing of the owner after it.
    std::function<void()> callback = std::move(found->second.callback);
    m_pending.erase(found);
    callback();
}

struct RunningCodeEvents::StopWatch {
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
    // Closes go to their window at once rather than waiting for the loop's end.
    bool closesReach = false;
};

namespace timeouts_detail {

bool IsBreakKey(const GdkEventKey& key)
{
    const bool control = (key.state & GDK_CONTROL_MASK) != 0;
    return key.keyval == GDK_KEY_Break || (control && (key.keyval == GDK_KEY_Pause || key.keyval == GDK_KEY_Cancel));
}

bool IsStopKey(const GdkEventKey& key) { return key.keyval == GDK_KEY_Escape || IsBreakKey(key); }

} // namespace timeouts_detail

struct RunningCodeEventsAccess {
    using StopWatch = RunningCodeEvents::StopWatch;

    // Outside the innermost check's own loop: a break key under a watch
    // closes the window it was pressed in; everything else goes to GTK.
    static void Dispatch(RunningCodeEvents& events, GdkEvent* event)
    {
        BreakKeyWatch* watch = events.m_innermostWatch;
        if (watch && event->type == GDK_KEY_PRESS && timeouts_detail::IsBreakKey(event->key)) {
            watch->m_pressed = true;
            GtkWidget* widget = gtk_get_event_widget(event);
            GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
            if (top && GTK_IS_WINDOW(top))
                gtk_window_close(GTK_WINDOW(top));
            return;
        }
        gtk_main_do_event(event);
    }

    static void Filter(StopWatch& watch, GdkEvent* event)
    {
        switch (event->type) {
        case GDK_KEY_PRESS:
            if (timeouts_detail::IsStopKey(event->key))
                watch.stop = true;
            else if (!watch.dropInput)
                gtk_main_do_event(event);
            else if (watch.keepInput)
                watch.kept.push_back(gdk_event_copy(event));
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
            if (!watch.dropInput)
                gtk_main_do_event(event);
            else if (watch.keepInput)
                watch.kept.push_back(gdk_event_copy(event));
            return;
        case GDK_DELETE:
            // A close asked for (alt+F4, the close button) while code runs
            // stops the code; the window handles it once this loop is over.
            if (watch.dropInput && !watch.closesReach) {
                watch.stop = true;
                watch.closes.push_back(gdk_event_copy(event));
            } else {
                gtk_main_do_event(event);
            }
            return;
        default:
            gtk_main_do_event(event);
        }
    }

    static void Plain(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

    // The toolkit's one event handler while the application's code checks
    // or watches: the innermost check filters the events of its own loop,
    // and a loop deeper than it (a dialog it opened) gets them unfiltered.
    static void Handle(GdkEvent* event, gpointer data)
    {
        auto& events = *static_cast<RunningCodeEvents*>(data);
        StopWatch* check = events.m_innermostCheck;
        if (check && g_main_depth() <= check->depth)
            Filter(*check, event);
        else
            Dispatch(events, event);
    }
};

void RunningCodeEvents::TakeEventHandler()
{
    if (RealWindowsAvailable())
        gdk_event_handler_set(RunningCodeEventsAccess::Handle, this, nullptr);
}

RunningCodeEvents::~RunningCodeEvents()
{
    // The toolkit's handler must not point here any more.
    if (RealWindowsAvailable())
        gdk_event_handler_set(RunningCodeEventsAccess::Plain, nullptr, nullptr);
}

bool RunningCodeEvents::HandleWatching(bool dropInput, bool timedCodeRuns, bool keepInput, Closes closes)
{
    if (!RealWindowsAvailable())
        return false;
    StopWatch watch;
    watch.dropInput = dropInput;
    watch.keepInput = keepInput;
    watch.closesReach = closes == Closes::Reach;
    // Events are dispatched one level below the caller's depth.
    watch.depth = g_main_depth() + 1;
    TakeEventHandler();
    // A check inside another (the stop check of code that a DoEvents ran)
    // hands the outer one its filter back when it ends.
    struct Restore {
        RunningCodeEvents& events;
        StopWatch* outer = events.m_innermostCheck;
        int timedCodeDepth = events.m_timedCodeDepth;
        ~Restore()
        {
            events.m_timedCodeDepth = timedCodeDepth;
            events.m_innermostCheck = outer;
        }
    } restore{*this};
    m_innermostCheck = &watch;
    m_timedCodeDepth = timedCodeRuns ? watch.depth : 0;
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

bool RunningCodeEvents::HandleWatchingForStop(bool keepInput) { return HandleWatching(true, false, keepInput); }

bool RunningCodeEvents::HandleTakingStop(bool timedCodeRuns) { return HandleWatching(false, timedCodeRuns, false); }

bool RunningCodeEvents::HandleBeforeBox() { return HandleWatching(true, false, false, Closes::Reach); }

bool RunningCodeEvents::TimedCodeMayRun(bool codeUnderWay) const
{
    if (!RealWindowsAvailable())
        return true;
    const int depth = g_main_depth();
    return (depth <= 1 && !codeUnderWay) || depth == m_timedCodeDepth;
}

bool RunningCodeEvents::OwnLoopIsInnermost(int depth) const
{
    if (!RealWindowsAvailable())
        return true;
    const int now = g_main_depth();
    return now <= depth || now == m_timedCodeDepth;
}

BreakKeyWatch::BreakKeyWatch(RunningCodeEvents& events) : m_events(events)
{
    m_outer = std::exchange(events.m_innermostWatch, this);
    events.TakeEventHandler();
}

BreakKeyWatch::~BreakKeyWatch() { m_events.m_innermostWatch = m_outer; }

void HandlePendingEvents()
{
    if (!RealWindowsAvailable())
        return;
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

bool InNestedLoop() { return RealWindowsAvailable() && g_main_depth() > 1; }

namespace {
unsigned g_modalRuns = 0;
} // namespace

unsigned ModalRunsBegun() { return g_modalRuns; }

void CountModalRun() { ++g_modalRuns; }

int LoopDepth() { return RealWindowsAvailable() ? g_main_depth() : 0; }

} // namespace Platform
