#pragma once
// A workbook window tied to a host window of the user interface, as the
// generic window factory makes it: the window manager allocates the host,
// and the window keeps it and the host's workbook-window interface. The
// application's own windows (Quillan::CWindow) carry their frame instead.

#include "app/WindowManager.h"

#include "foundation/Assert.h"
#include "model/Window.h"
#include "platform/Window.h"

namespace Spreadsheet {
class WindowServices;
} // namespace Spreadsheet

namespace WinLib {

// What a hosted window hands out: the host's workbook-window interface.
class IWindow {
public:
    virtual WinMgrLib::IBookWndHost* BookWndHost() const = 0;

protected:
    ~IWindow() = default;
};

template <class T>
class CWindow : public T, public IWindow {
public:
    using T::T;

    // Ties the window to its host once, right after both are made; the host
    // window must carry the workbook-window interface.
    void SetWindow(Platform::Window* window)
    {
        Utils::Assert(m_window == nullptr && m_host == nullptr, u"SetWindow: this call can be made only once");
        auto* host = dynamic_cast<WinMgrLib::IBookWndHost*>(window);
        Utils::Assert(host != nullptr, u"SetWindow: invalid window");
        m_window = window;
        m_host = host;
    }

    WinMgrLib::IBookWndHost* BookWndHost() const override { return m_host; }
    Platform::Window* HostWindow() const { return m_window; }

private:
    // Not owned: the window manager keeps its hosts until it goes.
    Platform::Window* m_window = nullptr;
    WinMgrLib::IBookWndHost* m_host = nullptr;
};

// The generic factory's window: a hosted VBA window on the book, given a
// host by the window manager, invisible. The program installs its own
// factory, which gives each window a frame instead.
Spreadsheet::SharedPtr<Spreadsheet::Window> CreateHostedWindow(Spreadsheet::WindowServices& book);

} // namespace WinLib
