#pragma once
// The window port on a real display: a top-level window whose client area
// is drawn through the handler and whose input becomes the handler's
// messages (clicks and double clicks, wheel, keys before their
// characters, focus, hover, capture, timers, closing).
//
// No failure crosses a toolkit callback: each callback catches at its edge
// and hands what it caught to the failure handler.

#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform {

// Opens the display on first use; false without one.
bool RealWindowsAvailable();

// What a toolkit callback caught; without a handler it goes to stderr.
using CallbackFailureHandler = std::function<void(const std::string& what)>;
void SetCallbackFailureHandler(CallbackFailureHandler handler);
// Runs the body as a toolkit callback runs its own: whatever it throws goes
// to the failure handler and the caller goes on.
void RunGuarded(const std::function<void()>& body);

// A popup kind never takes the focus or activation from its owner and has
// no frame; the toolkit's hint says what it is.
enum class RealWindowKind { Normal, DropDown, Tooltip };

struct RealWindowOptions {
    std::u16string title;
    IntSize clientSize{400, 300};
    // Where the window is placed on the screen.
    IntPoint position{100, 100};
    // A dialog stays above its owner; the owner's window is its top level.
    const Window* owner = nullptr;
    RealWindowKind kind = RealWindowKind::Normal;
    // A main window: framed, resizable, with the program's icon; its client
    // area follows the window's size.
    bool resizable = false;
};

// Show states as OnSized reports them and SetShowState takes them.
enum ShowState : int { ShowNormal = 0, ShowMinimized = 1, ShowMaximized = 2 };

class RealWindow : public Window {
public:
    // Null when no display can be opened.
    static std::unique_ptr<RealWindow> Create(const RealWindowOptions& options);

    virtual void Show() = 0;
    // Shows the window modal over its owner and runs a nested main loop
    // until the window is gone.
    virtual void RunModal() = 0;
    // Closes at once, as a close request does: the handler's OnClose, then
    // the window is gone.
    virtual void Close() = 0;
    // The toolkit's identifier of the window, for tests driving it.
    virtual unsigned long NativeId() const = 0;
    virtual IntPoint ScreenPosition() const = 0;
    // Moves the window (its client area's top-left corner on the screen)
    // and sizes its client area.
    virtual void Place(IntPoint position, IntSize clientSize) = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetTitle(const std::u16string& title) = 0;
    virtual std::u16string Title() const = 0;
    virtual int GetShowState() const = 0;
    virtual void SetShowState(int state) = 0;
};

// The class name every window of the program carries (the window manager's
// class hint); set before the first window is made.
void SetProgramClassName(const std::string& name);

// Asks the top-level window with this native identifier (of any program on
// the display) to close, as its frame's close button does; for tests driving
// programs. False without a display or once the window has gone.
bool SendCloseRequest(unsigned long nativeId);

// Runs the main loop until QuitMainLoop; returns at once without a display.
// atTop runs before each pass, where nothing of the program is on the stack:
// the safe point for what may not happen under a callback.
void RunMainLoop(const std::function<void()>& atTop = {});
void QuitMainLoop();

// The work area (screen pixels, without panels) of the monitor the window
// is on, or of the primary monitor; empty without a display.
IntRect WorkAreaNear(const Window* window);

// Runs pending toolkit events until the condition holds or the time has
// passed; answers the condition.
bool PumpEvents(const std::function<bool()>& done, int timeoutMs);

} // namespace Platform
