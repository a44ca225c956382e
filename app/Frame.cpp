/*
 * Hosts one workbook window in a ribbon frame: sheet panes, tabs, scroll bars, splitters, formula
 * bar and print preview. Window, book and splitter events arrive in OnEventFired; a new size or
 * split leads through Layout to ArrangeViews, which has ArrangeFrame compute the boxes, writes the
 * resulting splits back to the model and places the controls. The two bar sites refer to controls,
 * so they are bound again after a start and cleared when a control goes. CFrames owns the frames;
 * a closed one moves to a second list and is destroyed later.
 */
#include "app/Frame.h"
#include "model/vba/ListEvents.h"
#include "model/vba/VbaEvents.h"

#include "app/Window.h"
#include "tools/DialogWindow.h"
#include "tools/FindDialog.h"
#include "tools/ToolWindowCalcTree.h"
#include "tools/ToolWindowCondFmtExplorer.h"

#include "controls/ControlVba.h"
#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Units.h"
#include "foundation/UserInterfaceDefaults.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Factory.h"
#include "model/PrintSettings.h"
#include "model/Sheet.h"
#include "model/View.h"
#include "model/WindowEvents.h"
#include "model/vba/BarControls.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"
#include "print/PreviewControl.h"
#include "controls/ControlEvents.h"
#include "views/DatasheetView.h"
#include "views/FormulaEditorView.h"
#include "vba/Engine.h"

#include <algorithm>
#include <list>

namespace Quillan {

namespace frame_detail {

// Set while the frame arranges its controls, for the span of a scope.
class CArrangingFlag {
public:
    explicit CArrangingFlag(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    // Restores the earlier value instead of false, so a nested scope does not end the outer one's
    // arranging.
    ~CArrangingFlag() { m_flag = m_was; }
    // A copy would write the flag back a second time, at the end of its own life.
    CArrangingFlag(const CArrangingFlag&) = delete;
    CArrangingFlag& operator=(const CArrangingFlag&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// Screen pixels; ReadMetrics turns them into the model's units before the layout uses them.
constexpr int kSplitterPixels = 7;
constexpr int kBarPixels = 22;
constexpr int kMinimumPanePixels = 40;
constexpr int kScrollBarPixels = 18; // the toolkit's control height

// Adopt takes over the reference the new control comes with, and the typed pointer holds its own
// before the first one lets go. A control of another type than T is released here and the result
// is null.
template <class T>
Spreadsheet::SharedPtr<T> MakeControl(std::int32_t kind)
{
    Spreadsheet::Vba::Control* made = Spreadsheet::Application::Instance().GetFactory().CreateControl(kind);
    auto control = Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>::Adopt(made);
    return Spreadsheet::SharedPtr<T>(dynamic_cast<T*>(control.Get()));
}

FrameMetrics ReadMetrics()
{
    const auto& ui = Spreadsheet::Defaults::UserInterface::Instance();
    FrameMetrics metrics;
    metrics.splitter = ui.PixelsToHiEnglishX(kSplitterPixels);
    metrics.barHeight = ui.PixelsToHiEnglishY(kBarPixels);
    metrics.minimumPane = ui.PixelsToHiEnglishX(kMinimumPanePixels);
    metrics.scrollWidth = ui.PixelsToHiEnglishX(kScrollBarPixels);
    metrics.thinLine = ui.PixelsToHiEnglishX(2); // a thin line and one pixel
    return metrics;
}

// A null control is skipped, so callers need not check each optional part. Negative sizes become
// 0: a box of width -5 gives a control of width 0.
void Place(Spreadsheet::Vba::ControlData* control, const FrameBox& box)
{
    if (!control)
        return;
    control->SetPosition(box.left, box.top);
    control->SetSize(std::max(box.width, 0), std::max(box.height, 0));
    control->SetVisible(box.visible);
}

// Owns the frames in use. A local static, so the list exists from the first call on, whichever
// code asks first.
std::list<std::unique_ptr<CFrame>>& Live()
{
    static std::list<std::unique_ptr<CFrame>> frames;
    return frames;
}

// Owns closed frames until CFrames::Collect: a frame removes itself from inside its own OnClose
// and must outlive that call.
std::list<std::unique_ptr<CFrame>>& Dead()
{
    static std::list<std::unique_ptr<CFrame>> frames;
    return frames;
}

// Not an owner. The frame's destructor, CFrames::Remove and CFrames::Clear reset it so that it
// does not outlast the frame.
CFrame*& MainFrame()
{
    static CFrame* frame = nullptr;
    return frame;
}

} // namespace frame_detail

// ---- construction ---------------------------------------------------------------

CFrame::CFrame() : m_metrics(frame_detail::ReadMetrics())
{
    using namespace frame_detail;
    SetPopupWindows(&m_popups);
    m_tabs = MakeControl<Spreadsheet::Vba::Controls::SheetTab>(1003);
    for (auto& splitter : m_splitters)
        splitter = MakeControl<Spreadsheet::Vba::Controls::Splitter>(1005);
    // Bars 0 and 1 are horizontal, 2 and 3 vertical; ArrangeViews and CreateView count on this
    // order. They stay hidden until a layout shows them.
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        m_bars[i] = MakeControl<Spreadsheet::Vba::Controls::Scrollbar>(47);
        if (m_bars[i]) {
            m_bars[i]->SetVertical(i >= 2);
            m_bars[i]->SetVisible(false);
        }
    }
    // Orientation and what a drag past the limits does: the tab splitter
    // stays within them, the vertical split goes when dragged past the right
    // one, the horizontal split when dragged above the top one.
    const int collapseModes[3] = {1, 0, 2};
    for (std::size_t i = 0; i < m_splitters.size(); ++i) {
        if (!m_splitters[i])
            continue;
        // True for the tab splitter (0) and the vertical split (1), which move sideways; false for
        // the horizontal split (2).
        m_splitters[i]->SetOrientation(i != 2);
        m_splitters[i]->SetCollapseMode(collapseModes[i]);
        // Brings the splitter's position changes to OnEventFired, which hands them to
        // OnSplitterMoved.
        CFormImpl::Subscribe(&m_splitters[i]->Sender(), true);
    }
    m_formulaBar = MakeControl<Spreadsheet::Vba::Controls::FormulaEditor>(1017);
    if (m_formulaBar) {
        m_formulaBar->SetName(u"tbFormulaBar");
        // Only the height matters at this point: Layout reads it for the splitter limits before
        // the first arrangement gives the bar its box.
        m_formulaBar->SetSize(0, 250);
    }
    if (m_tabs) {
        m_tabs->SetName(u"tabSheets");
        m_tabs->SetTabStop(true);
    }
}

CFrame::~CFrame()
{
    // The sites and subscriptions go first, while the controls and the model window they refer to
    // still exist. After OnClose the host is already detached, so Detach runs only for a frame
    // destroyed with its host still attached.
    UnbindBarSite();
    ListenToWindow(false);
    if (GetWindow())
        Detach();
    // The model window may belong to another frame by now; its link is cleared only if it still
    // points here.
    if (m_window && m_window->Frame() == this)
        m_window->SetFrame(nullptr);
    m_realWindow.reset();
    if (frame_detail::MainFrame() == this)
        frame_detail::MainFrame() = nullptr;
}

// False when the platform has no real windows or making one fails; the frame then stays without a
// host.
bool CFrame::CreateSystemWindow()
{
    if (!Platform::RealWindowsAvailable())
        return false;
    Platform::RealWindowOptions options;
    options.title = m_caption;
    options.resizable = true;
    const Platform::IntRect area = Platform::WorkAreaNear(nullptr);
    // Three quarters of the work area, centred: an area 1920 wide gives a width of 1440 with 240
    // left free on each side. An empty area falls back to a fixed size.
    const int width = area.right > area.left ? (area.right - area.left) * 3 / 4 : 1024;
    const int height = area.bottom > area.top ? (area.bottom - area.top) * 3 / 4 : 700;
    options.clientSize = {width, height};
    options.position = {area.left + (area.right - area.left - width) / 2,
                        area.top + (area.bottom - area.top - height) / 2};
    m_realWindow = Platform::RealWindow::Create(options);
    if (!m_realWindow)
        return false;
    AttachSystemWindow(*m_realWindow);
    return true;
}

// Attach comes first, because LayoutClient does nothing until the frame has a host. The host may
// also be a window the frame does not own; m_realWindow then stays null, and title, show state and
// visibility are not passed on to it.
void CFrame::AttachSystemWindow(Platform::Window& window)
{
    Attach(window);
    UpdateCaption();
    LayoutClient();
}

void CFrame::Show()
{
    if (m_realWindow) {
        m_realWindow->Show();
        LayoutClient();
    }
}

// 0 without a host, which makes Layout return at once.
int CFrame::ClientWidth() const { return GetWindow() ? ClientArea().Width() : 0; }

int CFrame::ClientHeight() const { return GetWindow() ? ClientArea().Height() : 0; }

void CFrame::LayoutClient()
{
    // The ribbon frame lays out the ribbon and the client area, then calls
    // Layout with the client area's size.
    if (GetWindow())
        LayoutRibbon();
}

// ---- the model window ----------------------------------------------------------

void CFrame::ListenToWindow(bool on)
{
    if (!m_window)
        return;
    // The book is remembered when listening starts, so that the later unsubscribing reaches the
    // same book without asking the window for it again.
    if (on)
        m_book = m_window->GetBook();
    if (m_book) {
        CFormImpl::Subscribe(m_book, on);
        CFormImpl::Subscribe(&m_book->GetCalculationProperties(), on);
    }
    CFormImpl::Subscribe(m_window.Get(), on);
    // Forgotten only after the unsubscribing above has used it.
    if (!on)
        m_book = nullptr;
}

void CFrame::AttachWindow(CWindow* window)
{
    // Must come before m_window is moved away: ListenToWindow returns at once when there is no
    // window, and the old subscriptions would stay.
    ListenToWindow(false);
    // Held until it leaves: the frame's controls point into it.
    const Spreadsheet::SharedPtr<CWindow> previous = std::move(m_window);
    m_window = Spreadsheet::SharedPtr<CWindow>(window);
    if (m_tabs)
        m_tabs->SetWindow(window);
    if (m_window) {
        ListenToWindow(true);
    } else {
        // Without a window the panes go, since each holds the sheet, view and layout of the one
        // that left.
        for (int pane = 0; pane < 4; ++pane)
            RemoveView(pane);
    }
    // Laid out before the bars are bound, because BindBarSite looks for the controls of the new
    // panes.
    if (GetWindow() && m_window)
        LayoutClient();
    UpdateCaption();
    BindBarSite();
    if (m_printPreview)
        ShowPrintPreview(m_window.Get() != nullptr);
    UpdateCommands();
}

// Makes no controls itself: it returns the active sheet's view for ArrangeViews to lay out.
// Callers first check that there is a window with an opened book; a missing sheet or view is an
// assertion failure.
Spreadsheet::View& CFrame::RebuildControls()
{
    Utils::Assert(m_window.Get() != nullptr, u"RebuildControls: Invalid Window pointer");
    Spreadsheet::Sheet* sheet = m_window->ActiveSheet();
    Utils::Assert(sheet != nullptr, u"RebuildControls: Window must have ActiveSheet");
    Spreadsheet::View* view = m_window->View(sheet);
    Utils::Assert(view != nullptr, u"RebuildControls: Window must have ActiveSheet");
    return *view;
}

// Pane 1 is the main pane. Nothing happens while it has no view, or while the host has not yet
// made a control for it.
void CFrame::FocusMainView()
{
    if (!m_views[1])
        return;
    if (VirtualControls::CControl* control = ControlOf(m_views[1].Get()))
        SetFocus(control);
}

// Builds the data file's path, the book's name and a mark for unsaved changes, as in "orders.txt -
// Report *". Without a window or book the last caption stays.
void CFrame::UpdateCaption()
{
    if (!m_window || !m_window->GetBook())
        return;
    const Spreadsheet::Book& book = *m_window->GetBook();
    std::u16string caption;
    if (!book.DataFilePath().empty())
        caption = book.DataFilePath() + u" - ";
    caption += book.Name();
    if (book.IsModified())
        caption += u" *";
    // Kept as well as shown: CreateSystemWindow takes it as the title of a window made later.
    m_caption = caption;
    if (m_realWindow)
        m_realWindow->SetTitle(caption);
}

// ---- layout --------------------------------------------------------------------

void CFrame::Layout(int width, int height)
{
    // A frame without a host, or one shrunk to nothing, keeps its last arrangement.
    if (width < 1 || height < 1)
        return;
    // The limits follow the current size, so they are set again on each layout, before any split
    // position is applied.
    const SplitterLimits limits =
        FrameSplitterLimits(width, height, m_formulaBar ? m_formulaBar->Height() : 0, m_metrics);
    if (m_splitters[0]) {
        m_splitters[0]->SetMinimum(limits.tabMinimum);
        m_splitters[0]->SetMaximum(limits.tabMaximum);
    }
    if (m_splitters[1]) {
        m_splitters[1]->SetMinimum(limits.verticalMinimum);
        m_splitters[1]->SetMaximum(limits.verticalMaximum);
    }
    if (m_splitters[2]) {
        m_splitters[2]->SetMinimum(limits.horizontalMinimum);
        m_splitters[2]->SetMaximum(limits.horizontalMaximum);
    }
    // The preview covers the whole client area, so the panes beneath are not arranged while it
    // shows.
    if (m_printPreview) {
        frame_detail::Place(m_preview.Get(), {0, 0, width, height, true});
        return;
    }
    // A book still being opened is left alone; its Book_Open event brings the layout back here.
    if (m_window && m_window->GetBook() && m_window->GetBook()->IsOpened())
        ArrangeViews(RebuildControls(), width, height);
}

void CFrame::OnSplitterMoved(const Spreadsheet::Vba::Control* splitter)
{
    // The layout gives the splitters their places, which they announce too.
    if (m_arranging || !splitter || !m_window || m_printPreview)
        return;
    Spreadsheet::Sheet* sheet = m_window->ActiveSheet();
    Spreadsheet::View* view = sheet ? m_window->View(sheet) : nullptr;
    if (!view)
        return;
    // The tab split belongs to the window, the other two to the active sheet's view. Positions go
    // into the model first, and the layout below reads them from there.
    if (splitter == m_splitters[0].Get())
        m_window->SetTabSplit(m_splitters[0]->SplitPosition());
    else if (splitter == m_splitters[1].Get())
        view->SetSplitX(m_splitters[1]->SplitPosition());
    else if (splitter == m_splitters[2].Get())
        view->SetSplitY(m_splitters[2]->SplitPosition());
    else
        return;
    // Arranging again moves the panes and bars to the new split and puts whatever ArrangeFrame
    // makes of it back into the model. A sender that is none of the three splitters does not get
    // this far.
    Layout(ClientWidth(), ClientHeight());
}

void CFrame::ArrangeViews(Spreadsheet::View& view, int width, int height)
{
    // Setting positions below makes the splitters announce moves; while the flag is set
    // OnSplitterMoved ignores them, which would otherwise start a layout inside this one.
    const frame_detail::CArrangingFlag arranging(m_arranging);
    FrameLayoutInput input;
    input.width = width;
    input.height = height;
    // The formula bar is a setting of the whole application; the tabs and scroll bars are settings
    // of the window.
    input.formulaBar = Spreadsheet::Application::Instance().displayFormulaBar;
    if (m_window) {
        input.workbookTabs = m_window->DisplayWorkbookTabs();
        input.horizontalScrollBar = m_window->DisplayHorizontalScrollBar();
        input.verticalScrollBar = m_window->DisplayVerticalScrollBar();
        input.tabWidth = m_window->TabSplit();
    }
    input.splitX = view.SplitX();
    input.splitY = view.SplitY();
    m_layout = ArrangeFrame(input, m_metrics);
    // ArrangeFrame may change a requested split, so its results go back and the model agrees with
    // the screen.
    view.SetSplitX(m_layout.splitX);
    view.SetSplitY(m_layout.splitY);
    if (m_window)
        m_window->SetTabSplit(m_layout.tabWidth);

    using frame_detail::Place;
    Place(m_formulaBar.Get(), m_layout.formulaBar);
    Place(m_tabs.Get(), m_layout.sheetTabs);
    Place(m_splitters[0].Get(), m_layout.tabSplitter);
    Place(m_splitters[1].Get(), m_layout.verticalSplitter);
    Place(m_splitters[2].Get(), m_layout.horizontalSplitter);
    // Horizontal boxes go to bars 0 and 1, vertical boxes to bars 2 and 3.
    for (int i = 0; i < 2; ++i) {
        Place(m_bars[i].Get(), m_layout.horizontalBars[i]);
        Place(m_bars[2 + i].Get(), m_layout.verticalBars[i]);
    }
    // Set after Place, so that each splitter ends with the split's value from the layout and not
    // one that follows from its new box.
    if (m_splitters[0])
        m_splitters[0]->SetSplitPosition(m_layout.tabWidth);
    if (m_splitters[1])
        m_splitters[1]->SetSplitPosition(m_layout.splitX);
    if (m_splitters[2])
        m_splitters[2]->SetSplitPosition(m_layout.splitY);

    // Panes the layout hides lose their view altogether; a split that returns makes it again.
    // m_layout must be complete by now, because CreateView takes the pane's box from it.
    for (int pane = 0; pane < 4; ++pane) {
        if (m_layout.panes[pane].visible)
            CreateView(pane, view);
        else
            RemoveView(pane);
    }
    // When the tabs hold the keyboard, a sheet they chose takes it: typing
    // goes on into that sheet. (They sit inside the client area's control,
    // which holds the frame's focus while they hold its own.)
    if (VirtualControls::CControl* tabs = ControlOf(m_tabs.Get()); tabs && tabs->IsFocused())
        FocusMainView();
    if (GetWindow())
        GetWindow()->Invalidate(nullptr, false);
}

// Makes the pane's view if there is none, then points it at the active sheet. An existing view of
// the right kind is reused, so changing between sheets of one kind keeps its control.
void CFrame::CreateView(int pane, Spreadsheet::View& view)
{
    Utils::Assert(m_window.Get() != nullptr, u"CreateView: Invalid Window");
    Spreadsheet::Sheet* sheet = m_window->ActiveSheet();
    Utils::Assert(sheet != nullptr, u"CreateView: No active sheet");
    // Sheets of kind 1001 have a view of their own kind; the others share 1002.
    const std::int32_t kind = sheet->SheetKind() == 1001 ? 1001 : 1002;
    auto& slot = m_views[pane];
    // Holding the old view keeps its address from being used again, so the comparison at the end
    // can tell a new view from the old one.
    const Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SheetView> before = slot;
    if (slot && slot->Kind() != kind)
        RemoveView(pane);
    if (!slot) {
        slot = frame_detail::MakeControl<Spreadsheet::Vba::Controls::SheetView>(kind);
        Utils::Assert(slot != nullptr, u"CreateView: Control was not created");
        slot->SetTabStop(true);
        // Pane 2 is named "View[2]"; one digit is enough for panes 0 to 3.
        slot->SetName(u"View[" + std::u16string(1, char16_t(u'0' + pane)) + u"]");
    }
    slot->SetSheet(sheet);
    slot->SetViewModel(&view);
    if (auto* layout = dynamic_cast<Spreadsheet::Vba::Controls::SheetLayout*>(
            view.Pane(static_cast<Spreadsheet::View::PanePosition>(pane)).Get()))
        slot->SetLayout(layout);
    frame_detail::Place(slot.Get(), m_layout.panes[pane]);
    // Panes 0 and 1 share the first horizontal bar, 2 and 3 the second; panes 1 and 3 share the
    // second vertical bar, 0 and 2 the first. The main pane 1 therefore scrolls with bars 0 and 3.
    slot->SetHorizontalScrollbar(m_bars[pane == 0 || pane == 1 ? 0 : 1].Get());
    slot->SetVerticalScrollbar(m_bars[pane == 1 || pane == 3 ? 3 : 2].Get());
    // Needed only for a view the host has not seen; a reused one already has its control.
    if (slot != before && GetWindow())
        Start(); // the host makes the new view's control
}

void CFrame::RemoveView(int pane)
{
    auto& slot = m_views[pane];
    if (!slot)
        return;
    // The bar site lets go of the control before the view loses its sheet and its control is
    // removed.
    if (VirtualControls::CControl* control = ControlOf(slot.Get());
        control && control == m_barSite.SheetView())
        m_barSite.SetSheetView(nullptr);
    // The slot is emptied first, so code that runs during the removal no longer finds the view
    // among the panes, while this reference keeps it alive to the end.
    const Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SheetView> view = std::move(slot);
    slot = nullptr;
    // Its control leaves with it.
    const unsigned index = ClientArea().IndexOf(view.Get());
    // A view the host has not taken in yet has no index and needs no removal.
    if (index != Utils::Invalid<unsigned>)
        ClientArea().RemoveAt(index);
    // Someone else may still hold the view; without these links it no longer points into the
    // window's model.
    view->SetHorizontalScrollbar(nullptr);
    view->SetVerticalScrollbar(nullptr);
    view->SetLayout(nullptr);
    view->SetViewModel(nullptr);
    view->SetSheet(nullptr);
}

void CFrame::CollectControls(::Ribbon::ContentList& list)
{
    // Panes first: they lie under the bars at their edges.
    for (const auto& view : m_views)
        if (view)
            list.push_back(view.Get());
    if (m_tabs)
        list.push_back(m_tabs.Get());
    for (const auto& bar : m_bars)
        if (bar)
            list.push_back(bar.Get());
    for (const auto& splitter : m_splitters)
        if (splitter)
            list.push_back(splitter.Get());
    if (m_formulaBar)
        list.push_back(m_formulaBar.Get());
    // Last in the list and so above the rest, which it covers while it shows.
    if (m_preview)
        list.push_back(m_preview.Get());
}

// Finds the control the host made for a model, or null when there is none yet. The answer holds
// only until the controls are made again, so callers look it up anew.
VirtualControls::CControl* CFrame::ControlOf(const Spreadsheet::Vba::ControlData* model) const
{
    if (!model)
        return nullptr;
    for (const auto& control : Controls()) {
        if (VirtualControls::GetModel(control.Get()) == model)
            return control.Get();
        // The content sits inside the client area's control.
        if (auto* container = dynamic_cast<VirtualControls::CControlVba*>(control.Get()))
            if (VirtualControls::CControl* inner = container->FindChild(model, true))
                return inner;
    }
    return nullptr;
}

void CFrame::BindBarSite()
{
    // Without a host there are no controls to bind; OnStarted calls again once they exist.
    if (!GetWindow())
        return;
    m_barSite.SetFormHost(this);
    Spreadsheet::Book* book = m_window ? m_window->GetBook() : nullptr;
    // A repeated binding to the same book skips SetBook; m_siteBook remembers which one the site
    // has.
    if (book != m_siteBook) {
        m_siteBook = book;
        m_barSite.SetBook(book);
    }
    auto* bar = dynamic_cast<VirtualControls::CFormulaEditor*>(ControlOf(m_formulaBar.Get()));
    if (bar != m_barSite.BarEditor())
        m_barSite.SetBarEditor(bar);
    // Keep the pane the user is in; otherwise the main pane.
    VirtualControls::CControl* grid = nullptr;
    for (const auto& view : m_views)
        if (VirtualControls::CControl* control = ControlOf(view.Get()); control && control == GetFocusControl())
            grid = control;
    // No pane has the focus, for instance while the user types in the formula bar.
    if (!grid)
        grid = ControlOf(m_views[1].Get());
    // Null for a pane whose control is not a datasheet view; the site then has no sheet view.
    m_barSite.SetSheetView(dynamic_cast<VirtualControls::CDatasheetView*>(grid));
    m_barSite.SetWindow(m_window.Get());
    BindFormatBar(grid);
}

// Also called when a pane gains the focus, so that the formatting bar acts on the same pane as the
// formula bar.
void CFrame::BindFormatBar(VirtualControls::CControl* grid)
{
    m_formatBar.SetFormHost(this);
    VirtualControls::CControl* bar = ControlOf(m_formatGroup.Get());
    if (bar != m_formatBar.BarView())
        m_formatBar.SetBarView(bar);
    m_formatBar.SetView(dynamic_cast<VirtualControls::CDatasheetView*>(grid));
}

void CFrame::UnbindBarSite()
{
    // Views and editors go before the form host, which is cleared last on each site. m_siteBook is
    // reset too, or a later binding to the same book would skip SetBook.
    m_formatBar.SetView(nullptr);
    m_formatBar.SetBarView(nullptr);
    m_formatBar.SetFormHost(nullptr);
    m_barSite.SetSheetView(nullptr);
    m_barSite.SetBarEditor(nullptr);
    m_barSite.SetWindow(nullptr);
    m_barSite.SetBook(nullptr);
    m_siteBook = nullptr;
    m_barSite.SetFormHost(nullptr);
}

void CFrame::OnStarted()
{
    ::Ribbon::CFrame<VirtualForm::CFormImpl>::OnStarted();
    // After the base class, since a start can replace controls and the sites must get the current
    // ones.
    BindBarSite();
}

void CFrame::OnControlRemoved(VirtualControls::CControl* control)
{
    ::Ribbon::CFrame<VirtualForm::CFormImpl>::OnControlRemoved(control);
    if (!control)
        return;
    // Separate tests, not a chain: one datasheet view is usually held by both the bar site and the
    // format bar, and each must let go of it.
    if (control == m_barSite.SheetView())
        m_barSite.SetSheetView(nullptr);
    if (control == m_barSite.BarEditor())
        m_barSite.SetBarEditor(nullptr);
    if (control == m_formatBar.View())
        m_formatBar.SetView(nullptr);
    if (control == m_formatBar.BarView())
        m_formatBar.SetBarView(nullptr);
    if (control == m_printBar.Preview())
        m_printBar.SetPreview(nullptr);
}

// Takes the panes and tabs off the window while it still exists; the Window_Close event calls this
// before AttachWindow drops the window.
void CFrame::ReleaseControls()
{
    for (int pane = 0; pane < 4; ++pane)
        RemoveView(pane);
    if (m_tabs)
        m_tabs->SetWindow(nullptr);
}

// ---- events --------------------------------------------------------------------

void CFrame::OnEventFired(const EventService::CEvent& event)
{
    ::Ribbon::CFrame<VirtualForm::CFormImpl>::OnEventFired(event);
    namespace E = Spreadsheet::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == VirtualControls::Events::Control::FocusGainedId) {
        // The bar follows the pane that has the focus.
        const auto* base = dynamic_cast<const VirtualControls::Events::Control::CBase*>(&event);
        VirtualControls::CControl* control = base ? base->Control() : nullptr;
        const auto* model = control ? VirtualControls::GetModel(control) : nullptr;
        // Only panes count. Focus moving into the formula bar leaves the site on the pane it came
        // from.
        const bool pane = model && std::any_of(m_views.begin(), m_views.end(),
                                               [model](const auto& view) { return view.Get() == model; });
        if (pane) {
            m_barSite.SetSheetView(dynamic_cast<VirtualControls::CDatasheetView*>(control));
            BindFormatBar(control);
        }
    } else if (id == E::Book_Changed || id == E::Book_NameChanged) {
        UpdateCaption();
        UpdateCommands();
    } else if (id == E::CalculationProperties_Changed) {
        UpdateCommands();
    } else if (id == Spreadsheet::Vba::EventTypes::ComboBox_SelectionChanged) {
        // The event id settles the type, so no dynamic cast is needed. Every combo box in the
        // frame sends this event; only the calculation mode box matters here.
        const auto& changed = static_cast<const Spreadsheet::Vba::Events::Base&>(event);
        if (m_calcMode && changed.Sender() == m_calcMode.Get())
            OnCalcModeChosen();
    } else if (id == E::Window_Close) {
        ReleaseControls();
        AttachWindow(nullptr);
        // When RequestClose started this, its caller goes on to close the host. Otherwise the
        // model closed by itself and the host is asked by a posted message, after this event has
        // been handled.
        if (!m_closingRequested && GetWindow())
            GetWindow()->PostClose();
    } else if (id == Spreadsheet::Vba::EventTypes::Splitter_PositionChanged) {
        const auto& moved = static_cast<const Spreadsheet::Vba::Events::Base&>(event);
        OnSplitterMoved(moved.Sender());
    } else if (id == E::Window_SheetActivate) {
        if (m_window && m_window->GetBook() && m_window->GetBook()->IsOpened() && GetWindow())
            ArrangeViews(RebuildControls(), ClientWidth(), ClientHeight());
    } else if (id == E::Window_StateChanged) {
        if (m_realWindow && m_window) {
            const std::int32_t state = m_window->WindowState();
            const int wanted = state == Spreadsheet::Window::StateMaximized   ? Platform::ShowMaximized
                               : state == Spreadsheet::Window::StateMinimized ? Platform::ShowMinimized
                                                                              : Platform::ShowNormal;
            // OnSized writes the state into the model, which can announce it back here; comparing
            // first keeps the two from setting each other again.
            if (m_realWindow->GetShowState() != wanted)
                m_realWindow->SetShowState(wanted);
        }
    } else if (id == E::Window_VisibleChanged) {
        if (m_realWindow && m_window) {
            if (m_window->Visible())
                m_realWindow->Show();
            else
                m_realWindow->Hide();
        }
    } else if (id == E::Window_HScrollChanged || id == E::Window_TabsChanged || id == E::Window_VScrollChanged ||
               id == E::Book_Open) {
        LayoutClient();
    }
}

void CFrame::OnSized(Platform::IntSize clientSize, int showState)
{
    if (m_window) {
        m_window->SetWindowState(showState == Platform::ShowMaximized   ? Spreadsheet::Window::StateMaximized
                                 : showState == Platform::ShowMinimized ? Spreadsheet::Window::StateMinimized
                                                                        : Spreadsheet::Window::StateNormal);
        // The model keeps sizes in its own units, so the host's pixels are converted.
        m_window->SetWidth(Utils::PixelsToHiEnglishX(clientSize.cx));
        m_window->SetHeight(Utils::PixelsToHiEnglishY(clientSize.cy));
    }
    LayoutClient();
}

void CFrame::OnMoved()
{
    CFormImpl::OnMoved();
    if (!m_window || !GetWindow())
        return;
    const Platform::IntPoint position = GetWindow()->ClientToScreen({0, 0});
    m_window->SetLeft(Utils::PixelsToHiEnglishX(position.x));
    // Screen y grows downwards and the model's Top upwards, hence the sign: a frame below the
    // screen's upper edge has a negative Top.
    m_window->SetTop(-Utils::PixelsToHiEnglishY(position.y));
}

bool CFrame::RequestClose()
{
    // With no model window left, nothing can object to closing.
    if (!m_window)
        return true;
    SetFocus(nullptr);
    // Tells the Window_Close handler not to post a close of its own while this call is running.
    m_closingRequested = true;
    m_window->Close(); // the book's before-close handling may keep it
    m_closingRequested = false;
    // Close returns no answer here; the window is gone only if its Window_Close event reached
    // AttachWindow(nullptr). If the book was kept, m_window is still set and the result is false.
    return m_window.Get() == nullptr;
}

bool CFrame::OnCloseRequest()
{
    // Asked while the program is in use (code runs; a message box, a modal
    // window or DoEvents is up over a callback that holds the frame's
    // views and editors), the close waits for the safe point and the
    // running code ends.
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    if (!application.InUse())
        return RequestClose();
    VBE::CEngine::Instance().EndRunningCode();
    application.Defer([this] {
        // The frame may have gone before the safe point, so the captured pointer is checked
        // against the live list before it is used.
        if (!CFrames::IsLive(this) || !RequestClose())
            return;
        // The original request was answered with false, so the host has to be closed from here.
        if (Platform::RealWindow* window = RealWindow())
            window->Close();
    });
    return false;
}

void CFrame::OnClose()
{
    UnbindBarSite();
    CFormImpl::OnClose(); // detaches the host
    // Last, since it takes the frame out of the live list; the object itself stays in the dead
    // list until Collect.
    CFrames::Remove(*this);
}

// ---- the frames ----------------------------------------------------------------

CFrame* CFrames::Main() { return frame_detail::MainFrame(); }

CFrame& CFrames::Add()
{
    // Destroys frames closed earlier, so Add must not be called from code of a closed frame that
    // is still running.
    Collect();
    auto& live = frame_detail::Live();
    live.push_back(std::make_unique<CFrame>());
    // The first frame becomes the main one, as does the next one added after the main frame has
    // gone; existing frames do not move up.
    if (!frame_detail::MainFrame()) {
        frame_detail::MainFrame() = live.back().get();
        // Looks up the main frame at each call instead of capturing it, so it gives null once that
        // frame has closed.
        WinLib::SetMainWindowSource([] {
            CFrame* frame = CFrames::Main();
            return frame ? static_cast<const Platform::Window*>(frame->GetWindow()) : nullptr;
        });
    }
    return *live.back();
}

std::size_t CFrames::Count() { return frame_detail::Live().size(); }

// Compares addresses only and never looks into the frame, so a pointer to a destroyed one may be
// asked about. A closed frame waiting in the dead list is not live.
bool CFrames::IsLive(const CFrame* frame)
{
    const auto& live = frame_detail::Live();
    return std::any_of(live.begin(), live.end(), [frame](const auto& shown) { return shown.get() == frame; });
}

void CFrames::Remove(CFrame& frame)
{
    auto& live = frame_detail::Live();
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (it->get() != &frame)
            continue;
        // Ownership moves before the erase, which then removes only an empty pointer and not the
        // frame whose OnClose is running.
        frame_detail::Dead().push_back(std::move(*it));
        live.erase(it);
        // The iterator is no longer valid after the erase, so the loop must end here.
        break;
    }
    if (frame_detail::MainFrame() == &frame)
        frame_detail::MainFrame() = nullptr;
    // The program's main loop ends with its last frame, whether or not that was the main one.
    if (live.empty())
        Platform::QuitMainLoop();
}

void CFrames::Collect() { frame_detail::Dead().clear(); }

void CFrames::Clear()
{
    frame_detail::MainFrame() = nullptr;
    // The frames are destroyed from a local list, so code run by their destructors finds the live
    // list already empty. Unlike Remove, this does not end the main loop.
    auto live = std::move(frame_detail::Live());
    frame_detail::Live().clear();
    live.clear();
    Collect();
}

} // namespace Quillan
