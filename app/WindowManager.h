#pragma once
// The process-wide window manager: it makes host windows for workbook
// windows from a sample (used when the application's own factory is not
// installed; the application makes its frames itself), shows or hides the
// windows of one book, and places windows on the screen's work area.

#include "foundation/Geometry.h"

#include <list>
#include <memory>

namespace Spreadsheet {
class Book;
class Window;
} // namespace Spreadsheet

namespace WinMgrLib {

// A system window that shows one workbook window.
class IBookWndHost {
public:
    virtual ~IBookWndHost() = default;
    // A new host of the same kind, or null.
    virtual std::shared_ptr<IBookWndHost> Clone() const = 0;
    // Whether the host is a frame window (one that can be the main window).
    virtual bool IsFrame() const = 0;
    virtual void SetModelWindow(Spreadsheet::Window* window) = 0;
    virtual Spreadsheet::Window* ModelWindow() const = 0;
    // Shown without activation, or hidden.
    virtual void ShowHost(bool show) = 0;
};

class CAppWndManager {
public:
    virtual ~CAppWndManager() = default;

    // The manager in use; one is made and registered when none is.
    static CAppWndManager& Instance();
    // Registers the manager (none unregisters it); the old one is released.
    static void SetInstance(std::shared_ptr<CAppWndManager> manager);
    static CAppWndManager* Existing();

    void SetSample(std::shared_ptr<IBookWndHost> sample) { m_sample = std::move(sample); }
    void SetPremade(std::shared_ptr<IBookWndHost> window) { m_premade = std::move(window); }

    // A host for the model window: the pre-made one when there is one, else
    // a clone of the sample, which becomes the main window.
    virtual IBookWndHost* AllocWindow(Spreadsheet::Window& window);
    // Every host made here, except the main one, that shows a window of the
    // book.
    void ShowBookWindows(const Spreadsheet::Book& book, bool show);

    IBookWndHost* MainWindow() const { return m_main; }
    const std::list<std::shared_ptr<IBookWndHost>>& Windows() const { return m_windows; }

private:
    std::shared_ptr<IBookWndHost> m_sample;
    std::shared_ptr<IBookWndHost> m_premade;
    std::list<std::shared_ptr<IBookWndHost>> m_windows;
    IBookWndHost* m_main = nullptr;
};

// The rectangle (thousandths of an inch, y up, top-left at the origin) moved
// to the middle of the work area; unchanged when there is no work area.
CRect CenterOnWorkArea(const CRect& rect);
// fx times the work area's width and fy times its height, centred on it, in
// thousandths of an inch with y up; empty without a work area.
CRect WorkAreaRect(double fx, double fy);

} // namespace WinMgrLib
