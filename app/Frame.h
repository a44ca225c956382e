#pragma once
// The main frame: the top-level window of a workbook window, whose whole
// client area is drawn by the control toolkit. It shows one model window
// (Quillan::CWindow) at a time: its active sheet in up to four panes, with
// the sheet tabs, scroll bars, splitters and the formula bar's place laid
// out by FrameLayout in the ribbon frame's client area. The ribbon's tabs
// come with the application's commands; until it has one the ribbon takes
// no room. The tool windows join later.

#include "app/FormattingBarMaker.h"
#include "app/FrameLayout.h"
#include "app/Window.h"

#include "controls/DropDownWindows.h"
#include "controls/FormImpl.h"
#include "ribbon/Frame.h"
#include "foundation/SharedPtr.h"
#include "platform/RealWindow.h"
#include "print/PrintBar.h"
#include "views/FormattingBarSite.h"
#include "views/FormulaBarSite.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class View;
namespace Print {
class Options;
}
namespace Vba {
class Control;
namespace Controls {
class SheetTab;
class SheetView;
class Splitter;
class Scrollbar;
class FormulaEditor;
class ImageButton;
class ComboBox;
class PrintPreview;
class Frame;
} // namespace Controls
} // namespace Vba
} // namespace Spreadsheet

namespace Tools {
class CCalcInspector;
class CConditionalFormattingExplorer;
namespace Impl {
class CFindAndReplace;
}
} // namespace Tools

namespace Quillan {

class CFrame : public ::Ribbon::CFrame<VirtualForm::CFormImpl> {
public:
    CFrame();
    ~CFrame() override;

    // The frame's system window on the display, sized to the work area and
    // titled with the caption; false without a display.
    bool CreateSystemWindow();
    // Any window (a headless one in tests) as the frame's system window.
    void AttachSystemWindow(Platform::Window& window);
    bool HasSystemWindow() const { return GetWindow() != nullptr; }
    Platform::RealWindow* RealWindow() const { return m_realWindow.get(); }
    void Show();

    // The one way a model window enters (or, with null, leaves) the frame.
    void AttachWindow(CWindow* window);
    CWindow* AttachedWindow() const { return m_window.Get(); }
    // The view of the window's active sheet.
    Spreadsheet::View& RebuildControls();
    // Lays out a client area of W x H thousandths of an inch.
    void Layout(int width, int height) override;
    void ArrangeViews(Spreadsheet::View& view, int width, int height);
    // A splitter the user moved: its position becomes the tab width or the
    // active sheet's split, and the client area is laid out again.
    void OnSplitterMoved(const Spreadsheet::Vba::Control* splitter);
    Spreadsheet::Vba::Controls::Splitter* SplitterBar(int index) const { return m_splitters.at(index).Get(); }
    void CreateView(int pane, Spreadsheet::View& view);
    void RemoveView(int pane);
    // The keyboard focus goes to the main view (pane 1), when it has one.
    void FocusMainView();
    void UpdateCaption();
    const std::u16string& Caption() const { return m_caption; }

    // A close request: the model window is asked to close (its book may
    // refuse); true when the frame may go.
    bool RequestClose();

    const FrameLayout& LastLayout() const { return m_layout; }
    Spreadsheet::Vba::Controls::SheetView* View(int pane) const { return m_views[pane].Get(); }
    Spreadsheet::Vba::Controls::SheetTab* SheetTabs() const { return m_tabs.Get(); }
    const FrameMetrics& Metrics() const { return m_metrics; }
    // The client area (below the ribbon) in thousandths of an inch.
    int ClientWidth() const;
    int ClientHeight() const;

    // The ribbon frame: the panes, tabs, bars, splitters and formula bar are
    // the client area's content.
    void CollectControls(::Ribbon::ContentList& list) override;
    void BuildRibbon(MultiPage& ribbon) override;
    void OnEventFired(const EventService::CEvent& event) override;
    void OnSized(Platform::IntSize clientSize, int showState) override;
    void OnMoved() override;
    bool OnCloseRequest() override;
    void OnClose() override;
    void OnStarted() override;
    void OnControlRemoved(VirtualControls::CControl* control) override;

    // The ribbon buttons' clicks by name (any letter case).
    void OnControlCommand(const std::u16string& name);
    void OnButtonClick(const std::u16string& name) override;
    // Save buttons enabled exactly when the book is modified; the mode box
    // on the book's calculation mode.
    void UpdateCommands();
    // A ribbon control of the application's tabs by name; null for others.
    Spreadsheet::Vba::Control* RibbonControl(const std::u16string& name) const;

    // The print bar on the Print tab; it prints the attached window's book.
    PrintLib::PrintBar::CSite& PrintBar() { return m_printBar; }
    // Print preview: the preview of the active sheet takes the client area
    // in place of the sheet's controls. The Print tab turns it on, any other
    // tab off.
    void ShowPrintPreview(bool on);
    bool InPrintPreview() const { return m_printPreview; }
    Spreadsheet::Vba::Controls::PrintPreview* PreviewModel() const { return m_preview.Get(); }
    void OnActiveTabChanged(Spreadsheet::Vba::Control& page) override;
    // Ctrl+P opens the Print tab; Escape leaves print preview.
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;

    // The tool windows: Find and Replace (on the Replace page or not), the
    // modal Go To for the attached window.
    void ShowFindReplace(bool replacePage);
    void ShowGoTo();
    // The conditional-formatting explorer for the attached window's book.
    void ShowCondFmtExplorer();
    Tools::CConditionalFormattingExplorer* CondFmtExplorer() const { return m_condFmtExplorer.get(); }
    // The calculation inspector for a cell of the book.
    void ShowCalcInspector(Spreadsheet::Book* book, const _st_ref& cell);
    Tools::CCalcInspector* CalcInspector() const { return m_calcInspector.get(); }
    Tools::Impl::CFindAndReplace* FindAndReplace() const { return m_findReplace.get(); }
    // F5, Ctrl+F and Ctrl+H; whether the key was one of them.
    bool OnToolKey(unsigned key);
    // A key that VBA's OnKey gave a procedure of the active book runs that
    // procedure instead of its usual work; whether it did. The key
    // message's flags tell whether Alt is held.
    bool OnAssignedKey(unsigned key, unsigned flags);

    // Shows the active cell in the formula bar and edits cells.
    FormulaEditor::CFormulaBarSite& BarSite() { return m_barSite; }
    // The formatting bar on the Home tab.
    FormattingBar::CSite& FormatBar() { return m_formatBar; }

private:
    void ReleaseControls();
    void ListenToWindow(bool on);
    void LayoutClient();
    VirtualControls::CControl* ControlOf(const Spreadsheet::Vba::ControlData* model) const;
    // Hands the site the bar's editor, the focused (else the main) grid and
    // the window; UnbindBarSite takes all of it back before the controls go.
    void BindBarSite();
    void UnbindBarSite();
    // The formatting bar gets the view of its Home tab group and the grid.
    void BindFormatBar(VirtualControls::CControl* grid);

    void OnCalcModeChosen();

    // The drop lists, colour pickers and menus the frame's controls open;
    // first, so that it outlives every control that may ask for one.
    VirtualForm::CPopupWindows m_popups;
    // The application's ribbon controls that change with the book.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>> m_ribbonControls;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ImageButton> m_save;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ImageButton> m_saveAs;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ComboBox> m_calcMode;
    bool m_updatingCommands = false;

    FrameMetrics m_metrics;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SheetTab> m_tabs;
    std::array<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Splitter>, 3> m_splitters;
    bool m_arranging = false;
    std::array<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Scrollbar>, 4> m_bars;
    std::array<Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SheetView>, 4> m_views;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::FormulaEditor> m_formulaBar;
    Spreadsheet::SharedPtr<CWindow> m_window; // held while attached
    Spreadsheet::Book* m_book = nullptr; // the attached window's, while subscribed
    std::unique_ptr<Platform::RealWindow> m_realWindow;
    std::u16string m_caption;
    FrameLayout m_layout;
    bool m_closingRequested = false;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview> m_preview;
    // One set of print options for the frame: what the bar sets (copies,
    // pages, collation) stays when the user leaves the Print tab and comes back.
    Spreadsheet::SharedPtr<Spreadsheet::Print::Options> m_printOptions;
    bool m_printPreview = false;
    PrintLib::PrintBar::CSite m_printBar;
    Spreadsheet::Book* m_siteBook = nullptr;
    std::unique_ptr<Tools::Impl::CFindAndReplace> m_findReplace;
    std::unique_ptr<Tools::CConditionalFormattingExplorer> m_condFmtExplorer;
    std::unique_ptr<Tools::CCalcInspector> m_calcInspector;
    // The Home tab's group that the formatting bar fills.
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Frame> m_formatGroup;
    CRibbonBarMaker m_formatMaker;
    // Declared last: gone before the controls and models they point at.
    FormattingBar::CSite m_formatBar{m_formatMaker};
    FormulaEditor::CFormulaBarSite m_barSite;
};

// The frames of the process; the first one made is the main window. A frame
// whose system window has closed is destroyed once the callback that closed
// it has returned; the last one closed ends the main loop.
class CFrames {
public:
    static CFrame* Main();
    static CFrame& Add();
    static std::size_t Count();
    // Whether the frame is one of those shown (not closed).
    static bool IsLive(const CFrame* frame);
    // Called by a closed frame.
    static void Remove(CFrame& frame);
    // Destroys the frames removed so far.
    static void Collect();
    // Destroys every frame (exit, tests).
    static void Clear();
};

} // namespace Quillan
