#pragma once
// Form hosts in real windows: a plain window and a dialog, each the form
// engine over a window of the platform port. Without a display they are
// not created; the engine then runs on the headless port as in tests.

#include "controls/FormImpl.h"
#include "platform/RealWindow.h"

#include <memory>

namespace VirtualForm {

// Failures caught at the edge of a window callback are shown in the
// application's message box and the program goes on.
void InstallHostFailureHandler();

class CFormImplWnd : public CFormImpl {
public:
    CFormImplWnd() = default;
    ~CFormImplWnd() override;

    // A plain host window shows no models of its own.
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& /*models*/) override {}

    // Makes and shows the window; the engine attaches to it. False without
    // a display.
    bool Create(const Platform::RealWindowOptions& options);
    Platform::RealWindow* Window() const { return m_window.get(); }
    // Closes the window if it is still there.
    void Destroy();

private:
    std::unique_ptr<Platform::RealWindow> m_window;
};

class CFormImplDlg : public CFormImpl {
public:
    CFormImplDlg() = default;
    ~CFormImplDlg() override;

    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& /*models*/) override {}

    // The engine attaches to the dialog's window; without a focused control
    // the focus goes to the first tab stop. False: the engine set the focus.
    bool OnInitDialog(Platform::Window& window);
    // Escape closes the dialog once the key has been handled.
    bool OnEscape() override;
    // Activation of the dialog window changes nothing.
    void OnActivate() {}

    // Makes the dialog's window over its owner's, initialises it and runs
    // it modal until it closes; false without a display.
    bool DoModal(const Platform::RealWindowOptions& options);
    // The window while the dialog is made; null otherwise.
    Platform::RealWindow* Window() const { return m_window.get(); }

private:
    std::unique_ptr<Platform::RealWindow> m_window;
};

} // namespace VirtualForm
