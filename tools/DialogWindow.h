#pragma once
// The windows every dialog of the program stands on. CDialogWindow is a
// form host in a window of its own, made from options fixed at construction
// (the application's caption as title), run modal in a nested loop or shown
// modeless over a parent, and sized on initialisation from the rectangle
// GetInitialRect chooses. CDynamicDlg shows control models made in code on
// the window colour; its buttons answer by name through OnButtonClick.

#include "controls/DropDownWindows.h"
#include "controls/HostWindow.h"
#include "foundation/Geometry.h"
#include "platform/RealWindow.h"

#include "foundation/SharedPtr.h"

#include <functional>
#include <memory>
#include <vector>

namespace WinLib {

// Makes the dialogs' windows: the display's by default; tests install a
// maker of headless ones. Null without a display.
using DialogWindowMaker = std::function<std::unique_ptr<Platform::RealWindow>(const Platform::RealWindowOptions&)>;
void SetDialogWindowMaker(DialogWindowMaker maker);
std::unique_ptr<Platform::RealWindow> MakeDialogWindow(const Platform::RealWindowOptions& options);

// The main window's system window, the owner of dialogs; null without one.
// The application's frames live above this library and name it through
// the source they install.
using MainWindowSource = std::function<const Platform::Window*()>;
void SetMainWindowSource(MainWindowSource source);
const Platform::Window* MainWindow();

// A pixel rectangle (y down) in thousandths of an inch with the y axis up,
// and back.
CRect PixelsToUnits(const Platform::IntRect& pixels);
Platform::IntRect UnitsToPixels(const CRect& units);

// A client area of the size (thousandths of an inch) centred in the work
// area; empty when the work area can't be read.
CRect CentredInWorkArea(int width, int height);

class CDialogWindow : public VirtualForm::CFormImplDlg {
public:
    CDialogWindow();
    ~CDialogWindow() override;

    // What the window is made from.
    const Platform::RealWindowOptions& Options() const { return m_options; }
    Platform::RealWindowOptions& Options() { return m_options; }

    // Thousandths of an inch, y up (top above bottom). By default three
    // quarters of the work area both ways, centred in it; empty when the
    // work area can't be read.
    virtual CRect GetInitialRect();

    // Modeless: makes the window over the parent and shows it; false
    // without a display.
    bool Create(const Platform::Window* parent);
    // Modal over the main window until the dialog ends: the result given to
    // EndDialog, 0 when it was closed, -1 without a display.
    int DoModal();
    // Ends a modal run with the result; a modeless dialog is hidden.
    bool EndDialog(int result);
    // The dialog's window while it exists.
    Platform::RealWindow* DialogWindow() const { return m_dialog.get(); }
    bool IsModal() const { return m_modal; }

    // Attaches the engine and places the window by GetInitialRect; 0.
    virtual int OnInitDialog();

    // Window notices.
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void OnClose() override;

protected:
    // Moves and sizes the window to a pixel rectangle of the screen.
    void PlaceWindow(const Platform::IntRect& pixels);

    Platform::RealWindowOptions m_options;

private:
    bool MakeWindow(const Platform::Window* parent);

    // Drop lists, menus and tooltips of the dialog's controls.
    VirtualForm::CPopupWindows m_popups;
    std::unique_ptr<Platform::RealWindow> m_dialog;
    bool m_modal = false;
    int m_result = 0;
};

class CDynamicDlg : public CDialogWindow {
public:
    CDynamicDlg();

    // Subscribes the dialog to a button it made, so that its clicks reach
    // OnButtonClick, in this window and in any it makes again later.
    void ListenToButton(Spreadsheet::Vba::ControlData& button);
    int OnInitDialog() override;

private:
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::ControlData>> m_buttons;
};

} // namespace WinLib
