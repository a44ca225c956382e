#pragma once
// The window port without a display: input comes from a script, time from
// a virtual clock, and what the handler asks of the window (invalidations,
// capture, cursor, timers, close requests) is recorded for the script to
// look at. Painting draws on an image of the client size.

#include "platform/Surfaces.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Platform {

// Time for headless windows: nothing happens until the script advances the
// clock, and then the timers and hover notices fall due in order. While it
// lives the clock is the process's input state, with the modifier keys of
// the scripted event in hand.
class VirtualClock : public InputState {
public:
    VirtualClock();
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    bool CtrlDown() const override { return m_ctrl; }
    bool ShiftDown() const override { return m_shift; }
    std::uint32_t TickCount() const override { return m_now; }

    void SetModifiers(bool ctrl, bool shift)
    {
        m_ctrl = ctrl;
        m_shift = shift;
    }

    // Moves time on by ms, running every callback that falls due on the
    // way, earliest first (ties in the order they were scheduled).
    void Advance(std::uint32_t ms);

    // A callback due after delay ms; a positive period repeats it. Returns
    // a token for Cancel (never 0).
    std::uint64_t Schedule(std::uint32_t delay, std::uint32_t period, std::function<void()> callback);
    void Cancel(std::uint64_t token);

private:
    struct Entry {
        std::uint64_t due;
        std::uint32_t period;
        std::function<void()> callback;
    };
    std::uint64_t m_now = 0;
    std::uint64_t m_nextToken = 1;
    std::map<std::uint64_t, Entry> m_entries; // by token
    bool m_ctrl = false;
    bool m_shift = false;
};

// The modifier keys held during a scripted event.
struct HeadlessKeys {
    bool ctrl = false;
    bool shift = false;
    // Key messages only: carried in their flags (kKeyFlagAlt).
    bool alt = false;
};

class HeadlessWindow : public Window {
public:
    // Hover notices come this long after the mouse last moved.
    static constexpr std::uint32_t kHoverTime = 400;

    using Keys = HeadlessKeys;
    struct Invalidation {
        bool whole = true;
        IntRect rect;
        bool erase = false;
    };

    // The client area's top-left corner is at screenOrigin on the screen.
    HeadlessWindow(VirtualClock& clock, IntSize clientSize, IntPoint screenOrigin = {},
                   const Window* parent = nullptr);
    ~HeadlessWindow() override;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // Window.
    void SetHandler(WindowHandler* handler) override { m_handler = handler; }
    bool HasHandle() const override { return m_alive; }
    IntSize ClientSize() const override { return m_size; }
    void Invalidate(const IntRect* rect, bool erase) override;
    void Validate() override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return m_capture; }
    void SetCursor(std::uint32_t cursorId) override { m_cursor = cursorId; }
    IntPoint CursorPosition() const override { return m_mouse; }
    void SetTimer(int id, int intervalMs) override;
    void KillTimer(int id) override;
    IntPoint ClientToScreen(IntPoint point) const override;
    IntPoint ScreenToClient(IntPoint point) const override;
    bool HasFocus() const override { return m_focus; }
    const Window* TopLevel() const override;
    void PostClose() override { m_closePosted = true; }

    // Script. Each event carries the modifier keys held while it is handled.
    void LButtonDown(IntPoint point, Keys keys = {});
    void LButtonUp(IntPoint point, Keys keys = {});
    void LButtonDblClk(IntPoint point, Keys keys = {});
    void RButtonDown(IntPoint point, Keys keys = {});
    // Asks the handler for the cursor, then moves; arms the hover notice.
    void MouseMove(IntPoint point, Keys keys = {});
    void MouseLeave();
    void MouseWheel(int delta, IntPoint screenPoint, unsigned flags = 0, Keys keys = {});
    void KeyDown(unsigned key, Keys keys = {});
    void KeyUp(unsigned key, Keys keys = {});
    void Char(char16_t character, Keys keys = {});
    void FocusIn(Window* other = nullptr);
    void FocusOut(Window* other = nullptr);
    // A cancelled mode: the capture is gone and the handler hears it.
    void CancelMode();
    // The close request: the handler's OnClose, then the window is gone.
    void Close();
    // Delivers a close request posted by the handler, if any.
    bool RunPostedClose();

    // Paints the whole client area through the handler onto a fresh image
    // (white before the handler draws, unless it paints every pixel) and
    // clears the pending paint.
    const ImageSurface& Paint();
    const ImageSurface* LastPaint() const { return m_image ? &*m_image : nullptr; }

    // Records.
    const std::vector<Invalidation>& Invalidations() const { return m_invalidations; }
    void ClearInvalidations() { m_invalidations.clear(); }
    bool PaintPending() const { return m_paintPending; }
    int ValidateCount() const { return m_validateCount; }
    int CaptureCount() const { return m_captureCount; }
    std::uint32_t Cursor() const { return m_cursor; }
    // The interval of a running timer, else nullopt.
    std::optional<int> TimerInterval(int id) const;
    bool ClosePosted() const { return m_closePosted; }

private:
    void WithKeys(Keys keys, const std::function<void()>& call);
    void ArmHover();
    void Destroy();

    VirtualClock& m_clock;
    IntSize m_size;
    IntPoint m_screenOrigin;
    const Window* m_parent;
    WindowHandler* m_handler = nullptr;
    bool m_alive = true;
    bool m_capture = false;
    bool m_focus = false;
    bool m_closePosted = false;
    bool m_paintPending = false;
    std::uint32_t m_cursor = kArrowCursor;
    IntPoint m_mouse;
    std::uint64_t m_hoverToken = 0;
    struct Timer {
        int interval;
        std::uint64_t token;
    };
    std::map<int, Timer> m_timers;
    std::vector<Invalidation> m_invalidations;
    int m_validateCount = 0;
    int m_captureCount = 0;
    std::optional<ImageSurface> m_image;
};

} // namespace Platform
