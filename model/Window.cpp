/*
 * Moves a window between sheets and keeps its selection, views and listeners in step. Every switch
 * goes through ActiveSheet(Sheet*), which lets go of the old sheet before taking the new one and
 * clears a selected group that lacks it. Views are made by View on first request and subscribed
 * to, so a pane's selection change climbs from pane to view to window. OnEventFired also reacts
 * when the active sheet is hidden or a sheet is removed, and looks for a replacement.
 */
#include "model/Window.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/ObjectEvent.h"
#include "model/Application.h"
#include "model/DataView.h"
#include "model/ModelEventTypes.h"
#include "model/PaneLayout.h"
#include "model/Sheet.h"
#include "model/SheetVisitor.h"
#include "model/Sheets.h"
#include "model/ViewFactory.h"
#include "model/WindowEvents.h"
#include "model/WindowServices.h"
#include "model/Windows.h"

#include <algorithm>

namespace Spreadsheet {

namespace {

bool IsShown(const Sheet* sheet) { return sheet && sheet->IsVisible(); }

// Copies what a new window takes over from the view of the same sheet in
// the window it was made from.
class CopyView : public Visitors::View {
public:
    explicit CopyView(const Spreadsheet::View& from) : m_from(from) {}

    void Visit(Spreadsheet::View& to) override
    {
        to.SetSplitX(m_from.SplitX());
        to.SetSplitY(m_from.SplitY());
        to.SetZoom(m_from.Zoom());
    }
    void Visit(DataView& to) override
    {
        const auto* from = Cast::To<DataView>(&m_from);
        if (!from)
            return;
        to.SetRowHeight(from->RowHeight());
        to.SetFrozenColumns(from->FrozenColumns());
        to.SetFrozenRows(from->FrozenRows());
        to.SetDisplayGridlines(from->DisplayGridlines());
        to.SetDisplayHeadings(from->DisplayHeadings());
        to.hideSelection = from->hideSelection;
        to.zeros = from->zeros;
        for (unsigned i = 0; i < Spreadsheet::View::PaneCount; ++i) {
            const auto position = static_cast<Spreadsheet::View::PanePosition>(i);
            PaneLayout* target = Cast::To<PaneLayout>(to.Pane(position).Get());
            const PaneLayout* source = Cast::To<PaneLayout>(from->Pane(position).Get());
            // A position where either view has no PaneLayout is left alone; no pane is made here.
            if (target && source)
                target->CopyPane(*source);
        }
    }

private:
    const Spreadsheet::View& m_from;
};

} // namespace

// A null book is accepted here, but Activate, NewWindow and the activation of a sheet assert that
// there is one.
Window::Window(WindowServices* book) : m_book(book)
{
    if (m_book) {
        Subscribe(m_book->BookSender());
        Subscribe(m_book->SheetsSender());
    }
}

// Views outliving the window must not point back at it.
Window::~Window()
{
    for (const auto& [index, view] : m_views)
        if (view && view->GetWindow() == this)
            view->SetWindow(nullptr);
}

const Book* Window::GetBook() const { return m_book ? m_book->AsBook() : nullptr; }
Book* Window::GetBook() { return m_book ? m_book->AsBook() : nullptr; }

void Window::FireSimple(EventService::EventId id) { FireEvent(Object_Event<Window>(this, id)); }

void Window::SetSelection(const _st_ref& reference)
{
    if (reference == m_selection)
        return;
    m_selection = reference;
    FireSimple(EventTypes::Window_SelectionChanged);
}

// Not a plain getter: with no active sheet it activates the first visible one, with the events
// that brings, and returns null when no sheet is visible.
Sheet* Window::ActiveSheet()
{
    if (m_activeSheet)
        return m_activeSheet;
    Utils::Assert(m_book != nullptr, u"ActiveSheet: Parent object is NULL");
    const Sheets& sheets = m_book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (Sheet* sheet = sheets.Item(i); IsShown(sheet)) {
            ActiveSheet(sheet);
            break;
        }
    return m_activeSheet;
}

void Window::ActiveSheet(Sheet* sheet)
{
    Utils::Assert(m_book != nullptr, u"ActiveSheet: Attempt to activate sheet in the invalid window");
    if (sheet == m_activeSheet)
        return;
    const Application::SheetsChanging changing;
    if (Sheet* old = m_activeSheet) {
        Unsubscribe(&old->Sender());
        old->OnActivation(false);
        // m_activeSheet changes only after this event, so a listener asking for the active sheet
        // still gets the one being left.
        FireEvent(Window_SheetActivate(this, EventTypes::Window_SheetDeactivate, old));
    }
    m_activeSheet = sheet;
    m_selectedShape = nullptr;
    if (sheet) {
        // Hiding the active sheet must move the window on, whoever hides it.
        Subscribe(&sheet->Sender());
        sheet->OnActivation(true);
        FireEvent(Window_SheetActivate(this, EventTypes::Window_SheetActivate, sheet));
        // Activating a sheet outside the group ends the group. The empty list makes
        // SetSelectedSheets return right after its event, so the two methods do not call each
        // other in a circle.
        if (!m_selected.empty() && !IsSelected(sheet->SheetIndex()))
            SetSelectedSheets({});
    }
}

bool Window::IsSelected(std::uint16_t sheetIndex) const
{
    return std::binary_search(m_selected.begin(), m_selected.end(), sheetIndex);
}

void Window::SetSelectedSheets(std::span<const std::uint16_t> sheetIndexes)
{
    // Taken before sorting, because the caller's first sheet is the one to activate when the
    // active sheet is outside the group: 5, 2, 5 is stored as 2, 5, and Item(5) is activated.
    const std::uint16_t first = sheetIndexes.empty() ? 0 : sheetIndexes.front();
    m_selected.assign(sheetIndexes.begin(), sheetIndexes.end());
    // Membership is found by bisection, so keep the list sorted and unique.
    std::sort(m_selected.begin(), m_selected.end());
    m_selected.erase(std::unique(m_selected.begin(), m_selected.end()), m_selected.end());
    FireSimple(EventTypes::Window_SelectedSheetsChanged);
    if (m_selected.empty() || !m_book)
        return;
    if (m_activeSheet && IsSelected(m_activeSheet->SheetIndex()))
        return;
    if (Sheet* sheet = m_book->GetSheets().Item(first))
        ActiveSheet(sheet);
}

void Window::Activate()
{
    Utils::Assert(m_book != nullptr, u"Activate: Parent is nullptr");
    m_book->SetActiveWindow(this);
    m_book->Activate();
    FireSimple(EventTypes::Window_Activate);
}

void Window::Close()
{
    // Only the last window asks. A true from OnBeforeClose or a false from AskSave cancels, and
    // both come before the close events, so listeners hear nothing of a cancelled close.
    if (m_book && m_book->GetWindows().Count() == 1) {
        if (m_book->OnBeforeClose())
            return;
        if (!m_book->AskSave())
            return;
    }
    CloseUnasked();
}

void Window::CloseUnasked()
{
    const SharedPtr<Window> hold(this); // the book may hold the last reference
    // RemoveWindow comes last, so listeners are told before the book drops the window.
    FireSimple(EventTypes::Window_BeforeClose);
    FireSimple(EventTypes::Window_Close);
    if (m_book)
        m_book->RemoveWindow(this);
}

void Window::PrintOut(const Print::Options& options)
{
    if (Sheet* sheet = ActiveSheet())
        sheet->PrintOut(options);
}

SharedPtr<Window> Window::NewWindow()
{
    Utils::Assert(m_book != nullptr, u"NewWindow: Parent is nullptr");
    SharedPtr<Window> window = m_book->GetViewFactory().CreateWindow(*m_book);
    Utils::Assert(window.Get() != nullptr, u"NewWindow: Window was not created");
    for (const auto& [index, view] : m_views) {
        if (!view || !view->GetSheet())
            continue;
        // Asking the new window for the view makes it if need be, so the copy covers the sheets
        // this window has a view of.
        if (Spreadsheet::View* copy = window->View(view->GetSheet())) {
            CopyView visitor(*view);
            copy->Accept(visitor);
        }
    }
    // Written to the fields directly, so no change events are fired; window state, tab split and
    // selection are not copied.
    window->m_hScroll = m_hScroll;
    window->m_displayTabs = m_displayTabs;
    window->m_vScroll = m_vScroll;
    m_book->GetWindows().Add(window);
    window->SetVisible(true);
    window->FireSimple(EventTypes::Window_NewWindow);
    window->Activate();
    return window;
}

void Window::OnActivate(bool active)
{
    // Reads the field and not ActiveSheet(), which could activate a sheet as a side effect.
    if (m_activeSheet)
        m_activeSheet->OnActivation(active);
    FireSimple(active ? EventTypes::Window_Activated : EventTypes::Window_Deactivated);
}

Spreadsheet::View* Window::View(const Sheet* sheet)
{
    Utils::Assert(sheet != nullptr, u"View: Invalid Sheet pointer");
    if (const auto found = m_views.find(sheet->SheetIndex()); found != m_views.end())
        return found->second.Get();

    // Accept picks the overload for the sheet's kind. Without a book, or with a null from the
    // factory, view stays null and the assertion below catches it.
    struct MakeView : Visitors::Sheet {
        explicit MakeView(ViewFactory* factory) : factory(factory) {}
        void Visit(const Datasheet&) override { view = factory ? factory->CreateDataView() : nullptr; }
        void Visit(const Chartsheet&) override { view = factory ? factory->CreateChartView() : nullptr; }
        ViewFactory* factory;
        SharedPtr<Spreadsheet::View> view;
    } make(m_book ? &m_book->GetViewFactory() : nullptr);
    sheet->Accept(make);
    Utils::Assert(make.view.Get() != nullptr, u"View: View was not created");

    make.view->SetWindow(this);
    make.view->SetSheet(const_cast<Sheet*>(sheet));
    // A view passes on the selection changes of its attached pane; without this subscription they
    // would not reach OnEventFired.
    Subscribe(make.view.Get());
    return (m_views[sheet->SheetIndex()] = std::move(make.view)).Get();
}

void Window::SetFlag(bool& flag, bool on, EventService::EventId id)
{
    if (flag == on)
        return;
    flag = on;
    FireSimple(id);
}

void Window::SetDisplayHorizontalScrollBar(bool on) { SetFlag(m_hScroll, on, EventTypes::Window_HScrollChanged); }
void Window::SetDisplayWorkbookTabs(bool on) { SetFlag(m_displayTabs, on, EventTypes::Window_TabsChanged); }
void Window::SetDisplayVerticalScrollBar(bool on) { SetFlag(m_vScroll, on, EventTypes::Window_VScrollChanged); }
void Window::SetVisible(bool on) { SetFlag(m_visible, on, EventTypes::Window_VisibleChanged); }

void Window::SetWindowState(std::int32_t state)
{
    if (m_state == state)
        return;
    m_state = state;
    FireSimple(EventTypes::Window_StateChanged);
}

void Window::OnSheetHidden(Sheet& sheet)
{
    if (&sheet != m_activeSheet || sheet.IsVisible() || !m_book)
        return;
    const Sheets& sheets = m_book->GetSheets();
    const std::uint32_t position = sheets.IndexOf(&sheet);
    Sheet* chosen = nullptr;
    // Tabs to the right come first, then the nearest on the left: with sheet 2 of 0 to 4 hidden
    // the order is 3, 4, 1, 0. With none visible the hidden sheet stays active.
    for (std::uint32_t i = position + 1; i < sheets.Count() && !chosen; ++i)
        if (IsShown(sheets.Item(i)))
            chosen = sheets.Item(i);
    // The decrement sits in the test so that the unsigned index can stop at 0; std::min keeps the
    // start inside the list when IndexOf gives a larger number.
    for (std::uint32_t i = std::min(position, sheets.Count()); i-- > 0 && !chosen;)
        if (IsShown(sheets.Item(i)))
            chosen = sheets.Item(i);
    if (chosen)
        ActiveSheet(chosen);
}

void Window::OnSheetRemoving(Sheet& sheet)
{
    // Must run while the sheet still reports the index its view was stored under.
    m_views.erase(sheet.SheetIndex());
    const auto selected = std::lower_bound(m_selected.begin(), m_selected.end(), sheet.SheetIndex());
    if (selected != m_selected.end() && *selected == sheet.SheetIndex()) {
        m_selected.erase(selected);
        FireSimple(EventTypes::Window_SelectedSheetsChanged);
    }
    if (&sheet != m_activeSheet || !m_book)
        return;
    const Sheets& sheets = m_book->GetSheets();
    const std::uint32_t position = sheets.IndexOf(&sheet);
    Sheet* chosen = nullptr;
    for (std::uint32_t i = position + 1; i < sheets.Count() && !chosen; ++i)
        if (IsShown(sheets.Item(i)))
            chosen = sheets.Item(i);
    // Unlike OnSheetHidden this falls back to the first visible tab: when the last of four visible
    // sheets goes, tab 0 is chosen, not tab 2. The leaving sheet may still be listed and visible,
    // hence the test against position.
    for (std::uint32_t i = 0; i < sheets.Count() && !chosen; ++i)
        if (i != position && IsShown(sheets.Item(i)))
            chosen = sheets.Item(i);
    if (chosen)
        ActiveSheet(chosen);
    else // the sheet is going: never keep a pointer to it
        ActiveSheet(nullptr);
}

void Window::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    if (m_book && m_book->IsBeforeSaveEvent(event)) {
        FireSimple(EventTypes::Window_BookBeforeSave);
    } else if (id == EventTypes::Sheet_VisibilityChanged) {
        // The casts hold only because an event's id settles its class; a new branch has to cast to
        // the class its id is fired with.
        if (Sheet* sheet = static_cast<const Object_Event<Sheet>&>(event).Sender())
            OnSheetHidden(*sheet);
    } else if (id == EventTypes::Sheets_SheetRemoved) {
        if (Sheet* sheet = static_cast<const Object_Event<Sheet>&>(event).Sender())
            OnSheetRemoving(*sheet);
    } else if (id == EventTypes::Layout_SelectionChanged) {
        const auto* pane = Cast::To<PaneLayout>(static_cast<const Object_Event<Object>&>(event).Sender());
        const Spreadsheet::View* view = pane ? pane->OwnerView() : nullptr;
        // Selection changes pass only from this window's view of the active sheet; the bare
        // GetSheet test keeps a view without a sheet from matching when no sheet is active.
        if (view && view->GetWindow() == this && view->GetSheet() && view->GetSheet() == m_activeSheet)
            FireEvent(event);
    }
}

} // namespace Spreadsheet
