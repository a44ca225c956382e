/*
 * Plays a window's part from scripted calls, with time that moves only in VirtualClock::Advance.
 * Input methods update the window's own state first and then reach the handler through WithKeys,
 * which drops the event when the window is gone or has no handler. Timers and hover notices are
 * entries in the shared clock, held here by token, and they call back into the window. The clock
 * must therefore outlive its windows, and Destroy must cancel what they scheduled.
 */
#include "platform/HeadlessWindow.h"
#include "platform/WindowInput.h"

namespace Platform {

VirtualClock::VirtualClock() { SetInput(this); }

// Withdraws only its own registration, so a clock installed later stays in place when an earlier
// one is destroyed.
VirtualClock::~VirtualClock()
{
    if (&Input() == this)
        SetInput(nullptr);
}

std::uint64_t VirtualClock::Schedule(std::uint32_t delay, std::uint32_t period, std::function<void()> callback)
{
    const std::uint64_t token = m_nextToken++;
    m_entries.emplace(token, Entry{m_now + delay, period, std::move(callback)});
    return token;
}

void VirtualClock::Cancel(std::uint64_t token) { m_entries.erase(token); }

// With a timer of period 100 set at time 0, Advance(250) runs it at 100 and 200, stops at 250 and
// leaves it due at 300.
void VirtualClock::Advance(std::uint32_t ms)
{
    const std::uint64_t target = m_now + ms;
    for (;;) {
        // The earliest entry due by the target; the map's token order breaks
        // ties in scheduling order.
        auto next = m_entries.end();
        // The search starts afresh on each round because a callback may have changed the map. An
        // entry it adds that is due by the target still runs in this same call.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.due <= target && (next == m_entries.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_entries.end())
            break;
        // Time stands at the entry's due moment during its callback, so delays scheduled there
        // count from that moment and not from the target.
        m_now = next->second.due;
        // The callback may cancel or schedule entries, itself included: run
        // a copy, after the entry is rescheduled or gone.
        std::function<void()> callback = next->second.callback;
        if (next->second.period > 0)
            next->second.due += next->second.period;
        else
            m_entries.erase(next);
        callback();
    }
    m_now = target;
}

HeadlessWindow::HeadlessWindow(VirtualClock& clock, IntSize clientSize, IntPoint screenOrigin,
                               const Window* parent)
    : m_clock(clock), m_size(clientSize), m_screenOrigin(screenOrigin), m_parent(parent)
{
}

HeadlessWindow::~HeadlessWindow() { Destroy(); }

// Runs from both Close and the destructor; a second run finds nothing left to cancel. The clock's
// callbacks hold a pointer to this window, so none may stay scheduled after it.
void HeadlessWindow::Destroy()
{
    for (auto& [id, timer] : m_timers)
        m_clock.Cancel(timer.token);
    m_timers.clear();
    if (m_hoverToken)
        m_clock.Cancel(m_hoverToken);
    m_hoverToken = 0;
    m_alive = false;
    m_capture = false;
}

void HeadlessWindow::Invalidate(const IntRect* rect, bool erase)
{
    Invalidation record;
    record.erase = erase;
    if (rect) {
        record.whole = false;
        record.rect = *rect;
    }
    // Requests are kept one by one, not merged, and Validate leaves the list alone, so a script
    // sees each call. A null rect is recorded as the whole area.
    m_invalidations.push_back(record);
    m_paintPending = true;
}

void HeadlessWindow::Validate()
{
    ++m_validateCount;
    m_paintPending = false;
}

void HeadlessWindow::SetCapture()
{
    m_capture = true;
    ++m_captureCount;
}

void HeadlessWindow::ReleaseCapture() { m_capture = false; }

void HeadlessWindow::SetTimer(int id, int intervalMs)
{
    // An id has at most one timer: setting it again drops the old one and starts the interval
    // anew.
    KillTimer(id);
    if (!m_alive)
        return;
    // At least 1 ms, because the clock takes a period of 0 as a single shot and a negative number
    // would turn into a huge delay. TimerInterval reports the adjusted value.
    const auto interval = static_cast<std::uint32_t>(intervalMs > 0 ? intervalMs : 1);
    const std::uint64_t token = m_clock.Schedule(interval, interval, [this, id] {
        if (m_handler)
            m_handler->OnTimer(id);
    });
    m_timers[id] = Timer{static_cast<int>(interval), token};
}

void HeadlessWindow::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    m_clock.Cancel(it->second.token);
    m_timers.erase(it);
}

std::optional<int> HeadlessWindow::TimerInterval(int id) const
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return std::nullopt;
    return it->second.interval;
}

IntPoint HeadlessWindow::ClientToScreen(IntPoint point) const
{
    return {point.x + m_screenOrigin.x, point.y + m_screenOrigin.y};
}

IntPoint HeadlessWindow::ScreenToClient(IntPoint point) const
{
    return {point.x - m_screenOrigin.x, point.y - m_screenOrigin.y};
}

const Window* HeadlessWindow::TopLevel() const { return m_parent ? m_parent->TopLevel() : this; }

// Checks the handler for its callers, which is why their lambdas use m_handler without a test. The
// former modifiers come back afterwards, so an event sent from inside another does not disturb the
// outer one's keys. Alt is not part of the clock's state; the key methods pass it as a flag.
void HeadlessWindow::WithKeys(Keys keys, const std::function<void()>& call)
{
    if (!m_alive || !m_handler)
        return;
    const bool ctrl = m_clock.CtrlDown(), shift = m_clock.ShiftDown();
    m_clock.SetModifiers(keys.ctrl, keys.shift);
    call();
    m_clock.SetModifiers(ctrl, shift);
}

void HeadlessWindow::ArmHover()
{
    // Each move restarts the wait: moves at 0 and 300 ms give a single notice at 700.
    if (m_hoverToken)
        m_clock.Cancel(m_hoverToken);
    m_hoverToken = m_clock.Schedule(kHoverTime, 0, [this] {
        // Cleared before the handler runs, so a move made from inside it can arm a new notice
        // whose token is kept.
        m_hoverToken = 0;
        if (m_alive && m_handler)
            m_handler->OnMouseHover(m_mouse);
    });
}

void HeadlessWindow::LButtonDown(IntPoint point, Keys keys)
{
    // Stored ahead of the call so that CursorPosition already answers this point while the handler
    // runs.
    m_mouse = point;
    WithKeys(keys, [&] { m_handler->OnLButtonDown(point); });
}

void HeadlessWindow::LButtonUp(IntPoint point, Keys keys)
{
    m_mouse = point;
    WithKeys(keys, [&] { m_handler->OnLButtonUp(point); });
}

void HeadlessWindow::LButtonDblClk(IntPoint point, Keys keys)
{
    m_mouse = point;
    WithKeys(keys, [&] { m_handler->OnLButtonDblClk(point); });
}

void HeadlessWindow::RButtonDown(IntPoint point, Keys keys)
{
    m_mouse = point;
    WithKeys(keys, [&] { m_handler->OnRButtonDown(point); });
}

void HeadlessWindow::MouseMove(IntPoint point, Keys keys)
{
    m_mouse = point;
    WithKeys(keys, [&] {
        m_handler->OnSetCursor(point);
        m_handler->OnMouseMove(point);
    });
    // The handler may have closed the window during the move, and a closed window must not
    // schedule anything.
    if (m_alive)
        ArmHover();
}

void HeadlessWindow::MouseLeave()
{
    if (m_hoverToken)
        m_clock.Cancel(m_hoverToken);
    m_hoverToken = 0;
    WithKeys({}, [&] { m_handler->OnMouseLeave(); });
}

void HeadlessWindow::MouseWheel(int delta, IntPoint screenPoint, unsigned flags, Keys keys)
{
    // The point is in screen coordinates here, so m_mouse, which holds client ones, is left as it
    // was.
    WithKeys(keys, [&] { m_handler->OnMouseWheel(flags, delta, screenPoint); });
}

void HeadlessWindow::KeyDown(unsigned key, Keys keys)
{
    WithKeys(keys, [&] { m_handler->OnKeyDown(key, 1, keys.alt ? kKeyFlagAlt : 0u); });
}

void HeadlessWindow::KeyUp(unsigned key, Keys keys)
{
    WithKeys(keys, [&] { m_handler->OnKeyUp(key, 1, keys.alt ? kKeyFlagAlt : 0u); });
}

void HeadlessWindow::Char(char16_t character, Keys keys)
{
    WithKeys(keys, [&] { m_handler->OnChar(character, 1, keys.alt ? kKeyFlagAlt : 0u); });
}

void HeadlessWindow::FocusIn(Window* other)
{
    m_focus = true;
    WithKeys({}, [&] { m_handler->OnFocusIn(other); });
}

void HeadlessWindow::FocusOut(Window* other)
{
    m_focus = false;
    WithKeys({}, [&] { m_handler->OnFocusOut(other); });
}

void HeadlessWindow::CancelMode()
{
    // The capture is dropped first, so HasCapture is already false when the handler hears of it.
    // ReleaseCapture, in contrast, sends no notice.
    m_capture = false;
    WithKeys({}, [&] { m_handler->OnCaptureLost(); });
}

void HeadlessWindow::Close()
{
    if (!m_alive)
        return;
    // The handler is told while the window is still alive; timers, hover and capture go only
    // afterwards.
    WithKeys({}, [&] { m_handler->OnClose(); });
    Destroy();
}

bool HeadlessWindow::RunPostedClose()
{
    if (!m_closePosted)
        return false;
    // Cleared before closing, so a request posted from within OnClose stays recorded.
    m_closePosted = false;
    Close();
    return true;
}

// The returned image belongs to the window and the next Paint draws over it; copy it to compare
// two paintings.
const ImageSurface& HeadlessWindow::Paint()
{
    // A white image each time; while the size holds, the last one's memory
    // serves again, and a handler that paints all of it needs no white.
    if (m_image && m_image->Width() == m_size.cx && m_image->Height() == m_size.cy) {
        if (!m_alive || !m_handler || !m_handler->PaintsEveryPixel())
            m_image->Fill(0xFFFFFFFF);
    } else {
        m_image.emplace(m_size.cx, m_size.cy);
    }
    // Reset before the handler draws, so an Invalidate made during painting leaves a new paint
    // pending.
    m_paintPending = false;
    if (m_alive && m_handler) {
        auto canvas = Canvas::ForImage(*m_image);
        m_handler->OnPaint(*canvas);
    }
    return *m_image;
}

} // namespace Platform
