#pragma once
// The window as the form engine sees it: a client area in pixels that can
// be invalidated, the mouse capture, the cursor, timers by id, client and
// screen points, the keyboard focus and a close request; and the callbacks
// through which the window hands its input to whoever drives it.
//
// The real port sits on GTK; the headless port (HeadlessWindow.h) takes
// scripted input and a virtual clock, for tests and for runs without a
// display.

#include "platform/Canvas.h"

#include <cstdint>

namespace Platform {

class Window;

// Called by a window, on the user-interface thread, for what happens to it.
// Points are client pixels (y down) unless said otherwise.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;

    // Draw the window's client area on the canvas (pixels, origin at the
    // client area's top-left corner).
    virtual void OnPaint(Canvas& /*canvas*/) {}
    // True when the next OnPaint covers every pixel it is given with opaque
    // colour, so the window need not clear its image for it.
    virtual bool PaintsEveryPixel() const { return false; }
    // False while the handler keeps the picture it drew last (code runs with
    // screen updating off): the window then shows that picture, also after
    // a resize, rather than a blank.
    virtual bool PaintsNow() const { return true; }
    virtual void OnLButtonDown(IntPoint /*point*/) {}
    virtual void OnLButtonUp(IntPoint /*point*/) {}
    virtual void OnLButtonDblClk(IntPoint /*point*/) {}
    virtual void OnRButtonDown(IntPoint /*point*/) {}
    virtual void OnMouseMove(IntPoint /*point*/) {}
    // The point is in screen pixels; delta is 120 per notch, positive away
    // from the user.
    virtual void OnMouseWheel(unsigned /*flags*/, int /*delta*/, IntPoint /*screenPoint*/) {}
    // The mouse has rested 400 ms since it last moved in the window.
    virtual void OnMouseHover(IntPoint /*point*/) {}
    virtual void OnMouseLeave() {}
    // The window is about to show a cursor at the point: the handler sets
    // it (Window::SetCursor) or leaves the window's own.
    virtual void OnSetCursor(IntPoint /*point*/) {}
    virtual void OnKeyDown(unsigned /*key*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void OnKeyUp(unsigned /*key*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void OnChar(char16_t /*character*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    // The other window is the one losing (for focus in) or gaining (for
    // focus out) the keyboard focus; null when it is none of the program's.
    virtual void OnFocusIn(Window* /*other*/) {}
    virtual void OnFocusOut(Window* /*other*/) {}
    // Something else took the mouse capture, or a mode was cancelled.
    virtual void OnCaptureLost() {}
    virtual void OnTimer(int /*id*/) {}
    // The window moved on the screen.
    virtual void OnMoved() {}
    // The client area took a new size, or the window was maximised,
    // minimised or restored.
    virtual void OnSized(IntSize /*clientSize*/, int /*showState*/) {}
    // The user asked to close the window; false keeps it open.
    virtual bool OnCloseRequest() { return true; }
    // The window is closing; it is still there during the call.
    virtual void OnClose() {}
};

// Cursor ids as the program numbers them; 0x7F00 is the arrow.
inline constexpr std::uint32_t kArrowCursor = 0x7F00;

class Window {
public:
    virtual ~Window() = default;

    virtual void SetHandler(WindowHandler* handler) = 0;
    // True while the window exists on the screen (or, headless, until it is
    // destroyed).
    virtual bool HasHandle() const = 0;

    virtual IntSize ClientSize() const = 0;
    // Marks the rectangle (all of the client area when null) for painting.
    virtual void Invalidate(const IntRect* rect, bool erase) = 0;
    // Clears every pending paint.
    virtual void Validate() = 0;

    // Mouse input goes to this window until released; releasing does not
    // call OnCaptureLost of this window's handler.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCursor(std::uint32_t cursorId) = 0;
    // The pointer's position in client pixels.
    virtual IntPoint CursorPosition() const = 0;

    // A timer calls OnTimer with its id every interval until killed;
    // setting an id again restarts it with the new interval.
    virtual void SetTimer(int id, int intervalMs) = 0;
    virtual void KillTimer(int id) = 0;

    virtual IntPoint ClientToScreen(IntPoint point) const = 0;
    virtual IntPoint ScreenToClient(IntPoint point) const = 0;

    virtual bool HasFocus() const = 0;
    // The outermost window this one belongs to (itself when it has no
    // parent).
    virtual const Window* TopLevel() const = 0;

    // Asks the window to close once the current callback has returned.
    virtual void PostClose() = 0;
};

// The keyboard and clock state of the event being handled.
class InputState {
public:
    virtual ~InputState() = default;
    virtual bool CtrlDown() const = 0;
    virtual bool ShiftDown() const = 0;
    // Milliseconds since some fixed start.
    virtual std::uint32_t TickCount() const = 0;
};

// The provider in use; a plain one (no keys held, a monotonic clock) until
// another is installed.
const InputState& Input();
// Installs a provider; null restores the plain one. Not owned.
void SetInput(const InputState* provider);

} // namespace Platform
