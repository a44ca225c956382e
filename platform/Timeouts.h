#pragma once
// Timers that belong to no window, and handling what the event loop has
// waiting, both on the user-interface thread's main loop. The state of each
// is held by what it serves: an owner's timers by that owner, the stop
// checks and break-key watches of running code by the application's
// RunningCodeEvents, so that two applications, or two runs, in one process
// share none of it.

#include <functional>
#include <map>

namespace Platform {

// The timers of one owner. A timer runs its callback once the main loop
// has run for its milliseconds; timers still waiting when the owner goes
// never run.
class Timeouts {
public:
    Timeouts() = default;
    ~Timeouts();
    Timeouts(const Timeouts&) = delete;
    Timeouts& operator=(const Timeouts&) = delete;

    // Answers the timer's id, never 0; ids count per owner.
    unsigned Start(unsigned ms, std::function<void()> callback);
    // Nothing for 0, an id that has fired, or one this owner did not give.
    void Stop(unsigned id);
    unsigned Waiting() const { return static_cast<unsigned>(m_pending.size()); }

private:
    friend struct TimeoutsAccess;
    struct Pending {
        std::function<void()> callback;
        unsigned source = 0;
    };
    void Fire(unsigned id);

    std::map<unsigned, Pending> m_pending;
    unsigned m_next = 0;
};

// Handles every event already waiting, without waiting for more; nothing
// without a display.
void HandlePendingEvents();

// True inside a loop run by a callback of the main loop (a modal window, a
// message box, pending events handled for running code): the callback
// under it is still in the middle of its work. False without a display.
bool InNestedLoop();
// Modal runs begun so far (a message box, a file or printer dialog, a modal
// window), each counted as it starts. A caller that may have run one (an
// event's code it fired) compares two counts: input that came meanwhile,
// such as the release ending a press, went to that run's loop.
unsigned ModalRunsBegun();
void CountModalRun();
// How deep the loops handling events now stand: 1 in a callback of the main
// loop, one more for each loop run inside a callback; 0 outside any, and
// without a display.
int LoopDepth();

class BreakKeyWatch;

// How the events are handled while an application's code runs: its stop
// checks, its DoEvents and the break-key watches of the modal windows it
// opens. The toolkit has one event handler; it is this object's while one
// of its checks or watches is under way.
class RunningCodeEvents {
public:
    RunningCodeEvents() = default;
    ~RunningCodeEvents();
    RunningCodeEvents(const RunningCodeEvents&) = delete;
    RunningCodeEvents& operator=(const RunningCodeEvents&) = delete;

    // Handles the waiting events while the user-interface thread is busy
    // running code: windows repaint and follow size changes, but the user's
    // keys and clicks are dropped, since nothing may act on them until the
    // code ends. True when Escape or Ctrl+Break was among them, or a
    // window's close was asked for (which stops the code, and reaches the
    // window again after this returns, to be carried out once nothing
    // runs). Dialogs that the handled events open take their input as
    // usual. False without a display.
    // keepInput: the running code lets the windows have their input itself
    // (it called DoEvents since the last check), so the keys and clicks are
    // put back for its next DoEvents rather than dropped: a user typing
    // into a sheet a macro waits on loses none to the check, whenever they
    // arrive.
    bool HandleWatchingForStop(bool keepInput);
    // The same while running code lets the windows have their input (VBA's
    // DoEvents): everything is handled as usual but Escape and Ctrl+Break,
    // which are taken as the user's stop; true when one was pressed. Timed
    // procedures fall due there only when asked (the code's own DoEvents,
    // not the one a message box runs before it shows).
    bool HandleTakingStop(bool timedCodeRuns = true);
    // The same just before a box shows (a message box of running code or of
    // the program): windows repaint, a close asked for reaches its window
    // (whose own handling waits for the safe point; under the box's grab the
    // toolkit would ignore it), Escape and Ctrl+Break are taken as the
    // user's stop, and the user's other keys and clicks are dropped. The box's
    // loop runs no other code: a click waiting on a button or a key bound to
    // a procedure would start it inside the box, and a key put back for
    // later would go to the box instead. No timed procedure falls due.
    bool HandleBeforeBox();

    // Whether a timed procedure that falls due may run now: at the main
    // loop with no code under way, or inside the running code's own DoEvents
    // when that is the innermost loop; never in a stop check, a message box
    // or another modal window. Code run before the loop turns (a book's
    // opening) handles its events one level up, where the main loop's
    // callbacks stand: codeUnderWay tells the two apart.
    bool TimedCodeMayRun(bool codeUnderWay) const;
    // Whether a window whose own loop handles its events at that depth may
    // run code for them now: no deeper loop (a message box, another modal
    // window, a stop check) is running, unless it is the running code's own
    // DoEvents. True without a display.
    bool OwnLoopIsInnermost(int depth) const;

private:
    friend class BreakKeyWatch;
    friend struct RunningCodeEventsAccess;
    struct StopWatch;
    enum class Closes { Wait, Reach };
    bool HandleWatching(bool dropInput, bool timedCodeRuns, bool keepInput, Closes closes = Closes::Wait);
    void TakeEventHandler();

    // The innermost watch of a modal window of the code, which a break key
    // closes; the others are reached through it.
    BreakKeyWatch* m_innermostWatch = nullptr;
    // The innermost stop check or DoEvents under way: its filter takes the
    // events of its own loop depth.
    StopWatch* m_innermostCheck = nullptr;
    // The loop depth at which the running code's own DoEvents dispatches,
    // or 0 while no such loop is the innermost (a stop check, or none).
    int m_timedCodeDepth = 0;
};

// While alive, a break key (Break, Ctrl+Break, Ctrl+Pause) pressed in any
// window closes that window's top-level window, as its close button would,
// and is remembered: the modal windows of running code (a message box, an
// input box, a modal form) end, and the code can be stopped. Escape keeps
// its meaning in those windows. The innermost watch of the code takes the
// key; nothing happens without a display.
class BreakKeyWatch {
public:
    explicit BreakKeyWatch(RunningCodeEvents& events);
    ~BreakKeyWatch();
    BreakKeyWatch(const BreakKeyWatch&) = delete;
    BreakKeyWatch& operator=(const BreakKeyWatch&) = delete;
    bool Pressed() const { return m_pressed; }

private:
    friend struct RunningCodeEventsAccess;
    RunningCodeEvents& m_events;
    bool m_pressed = false;
    BreakKeyWatch* m_outer = nullptr;
};

} // namespace Platform
