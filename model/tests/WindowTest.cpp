#include "FakeBook.h"
#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "foundation/ObjectEvent.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/PaneLayout.h"
#include "model/ViewFactory.h"
#include "model/Window.h"
#include "model/WindowEvents.h"
#include "model/WindowServices.h"
#include "model/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Spreadsheet;

namespace {

// Ids used just by the doubles: FakePane fires the first from SetTopRow, and WindowBook recognises
// the second as the before-save event.
const EventService::EventType Test_TopRowChanged;
const EventService::EventType Test_BeforeSave;

// A worksheet pane layout double.
class FakePane : public Object, public PaneLayout, public DatasheetPane, public EventService::CSender {
public:
    // Both forms share Answer, so they cannot disagree on which interfaces the pane offers.
    const void* Cast(unsigned id) const override { return Answer(id); }
    void* Cast(unsigned id) override { return const_cast<void*>(Answer(id)); }

    View* OwnerView() const override { return view; }
    void SetOwnerView(View* v) override { view = v; }
    const EventService::CSender* LayoutSender() const override { return this; }
    // The owner is left out on purpose: the copy starts with a null view until a view claims it
    // through SetOwnerView.
    SharedPtr<Object> ClonePane() const override
    {
        auto copy = MakeShared<FakePane>();
        copy->top = top;
        copy->left = left;
        return copy;
    }
    // Writes the fields directly, so copying fires no top row event. The cast requires the source
    // to be another FakePane.
    void CopyPane(const PaneLayout& source) override
    {
        const auto& other = static_cast<const FakePane&>(source);
        top = other.top;
        left = other.left;
    }
    int TopRow() const override { return top; }
    int LeftColumn() const override { return left; }
    // Fires on every call, even for an unchanged row, so a count of these events is a count of
    // calls. SetLeftColumn stays silent.
    void SetTopRow(int row) override
    {
        top = row;
        FireEvent(Object_Event<Object>(this, Test_TopRowChanged));
    }
    void SetLeftColumn(int column) override { left = column; }

    // Lets a test send a layout event as though the pane itself had raised it.
    void Fire(EventService::EventId id) { FireEvent(Object_Event<Object>(this, id)); }

    View* view = nullptr;
    int top = 0;
    int left = 0;

private:
    // The pane has several bases at different offsets, so each pointer must be cast to the
    // requested interface before it turns into void*. Returning plain this would hand the caller
    // the wrong subobject. An unknown id gives null.
    const void* Answer(unsigned id) const
    {
        if (id == PaneLayout::TypeId())
            return static_cast<const PaneLayout*>(this);
        if (id == DatasheetPane::TypeId())
            return static_cast<const DatasheetPane*>(this);
        return nullptr;
    }
};

// A book double with windows: sheets 1..n, the close questions answered
// as the test sets them.
class WindowBook : public Testing::FakeBook, public WindowServices, public ViewFactory, public EventService::CSender {
public:
    // The sheets collection keeps its own reference, so the one from new is released right after
    // Add.
    explicit WindowBook(int sheetCount)
    {
        for (uint16_t i = 1; i <= sheetCount; ++i) {
            auto* sheet = new Datasheet(this, i);
            sheets.Add(sheet);
            sheet->Release();
        }
    }

    Book* AsBook() override { return nullptr; }
    Sheets& GetSheets() override { return sheets; }
    Windows& GetWindows() override { return windows; }
    ViewFactory& GetViewFactory() override { return *this; }
    const EventService::CSender* BookSender() const override { return this; }
    const EventService::CSender* SheetsSender() const override { return &sheets.Sender(); }
    bool IsBeforeSaveEvent(const EventService::CEvent& e) const override { return e.GetId() == Test_BeforeSave; }
    // The old window hears of its deactivation while it is still the active one; the new window is
    // stored before it is told. Setting the same window again does nothing, so neither gets a
    // repeated notice.
    void SetActiveWindow(Window* window) override
    {
        if (window == activeWindow)
            return;
        if (activeWindow)
            activeWindow->OnActivate(false);
        activeWindow = window;
        if (window)
            window->OnActivate(true);
    }
    void Activate() override { ++activations; }
    // True means that closing is cancelled, the opposite sense to AskSave, where true lets it go
    // on.
    bool OnBeforeClose() override
    {
        ++beforeCloseAsked;
        return cancelBeforeClose;
    }
    bool AskSave() override
    {
        ++saveAsked;
        return saveAnswer;
    }
    // Clears the active pointer before the list lets go of the window, so that it cannot dangle.
    // The book counts as closed once the list is empty.
    void RemoveWindow(Window* window) override
    {
        if (activeWindow == window)
            activeWindow = nullptr;
        windows.RemoveAt(windows.IndexOf(window));
        closed = windows.Count() == 0;
    }

    SharedPtr<Window> CreateWindow(WindowServices& book) override { return MakeShared<Window>(&book); }
    SharedPtr<View> CreateDataView() override { return MakeShared<DataView>(this); }
    SharedPtr<View> CreateChartView() override { return nullptr; }
    // Every worksheet pane in these tests comes from here or from a clone of one, unless a test
    // makes its own FakePane; that is what makes the cast in PaneAt valid.
    SharedPtr<Object> CreateDatasheetLayout() override { return MakeShared<FakePane>(); }

    // Adds a window without activating it. The reference is good only as long as the windows list
    // holds the window, so it must not be used after a successful Close.
    Window& AddWindow()
    {
        windows.Add(CreateWindow(*this));
        return *windows.Item(windows.Count() - 1);
    }
    // Sheets are numbered from 1, windows from 0.
    Sheet* At(uint16_t index) { return sheets.Item(index); }

    Windows windows;
    Window* activeWindow = nullptr;
    int activations = 0;
    int beforeCloseAsked = 0;
    int saveAsked = 0;
    bool cancelBeforeClose = false;
    bool saveAnswer = true;
    bool closed = false;
};

// Keeps ids in order of arrival. Sheets are recorded for both activation and deactivation, which
// are read through the same event type, so one list shows the whole path from sheet to sheet.
struct WindowEventLog : EventService::CReceiver {
    void OnEventFired(const EventService::CEvent& event) override
    {
        ids.push_back(event.GetId());
        if (event.GetId() == Spreadsheet::EventTypes::Window_SheetActivate || event.GetId() == Spreadsheet::EventTypes::Window_SheetDeactivate)
            sheets.push_back(static_cast<const Window_SheetActivate&>(event).GetSheet());
    }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
    std::vector<Sheet*> sheets;
};

FakePane& PaneAt(const View& view, View::PanePosition position)
{
    return static_cast<FakePane&>(*view.Pane(position));
}

} // namespace

TEST(WindowTest, ActiveSheetSkipsHiddenSheetsAndFiresOnChangeOnly)
{
    WindowBook book(3);
    book.At(1)->SetVisibility(1);
    Window& window = book.AddWindow();
    WindowEventLog log;
    log.Subscribe(&window);

    // Nothing was chosen yet, so the first question itself picks the first visible sheet, 2, and
    // fires the activation. Setting sheet 2 again adds no event.
    EXPECT_EQ(window.ActiveSheet(), book.At(2));
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{Spreadsheet::EventTypes::Window_SheetActivate}));
    window.ActiveSheet(book.At(2));
    EXPECT_EQ(log.ids.size(), 1u);

    window.ActiveSheet(book.At(3));
    // Three entries: 2 activated, 2 deactivated, 3 activated.
    EXPECT_EQ(log.sheets, (std::vector<Sheet*>{book.At(2), book.At(2), book.At(3)}));
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Window_SheetDeactivate), 1);

    // No visible sheet at all: none becomes active.
    WindowBook hidden(1);
    hidden.At(1)->SetVisibility(1);
    EXPECT_EQ(hidden.AddWindow().ActiveSheet(), nullptr);

    // Without a book, reading or setting the active sheet and activating the window all fail by
    // assertion, even when the sheet passed is null.
    Window orphan(nullptr);
    EXPECT_THROW(orphan.ActiveSheet(), CAssertException);
    EXPECT_THROW(orphan.ActiveSheet(nullptr), CAssertException);
    EXPECT_THROW(orphan.Activate(), CAssertException);
}

TEST(WindowTest, HidingOrRemovingTheActiveSheetMovesOn)
{
    WindowBook book(4);
    Window& window = book.AddWindow();
    window.ActiveSheet(book.At(2));
    book.At(2)->SetVisibility(1);
    EXPECT_EQ(window.ActiveSheet(), book.At(3)); // the next visible one
    window.ActiveSheet(book.At(4));
    // Sheet 2 is hidden by now, so the search back from 4 lands on 3.
    book.At(4)->SetVisibility(1);
    EXPECT_EQ(window.ActiveSheet(), book.At(3)); // the last: the nearest before
    book.At(1)->SetVisibility(1); // not active: nothing moves
    EXPECT_EQ(window.ActiveSheet(), book.At(3));

    // With 1 and 4 still hidden, sheet 2 is the only visible one left once 3 is removed.
    book.At(2)->SetVisibility(0);
    book.sheets.Remove(book.At(3));
    EXPECT_EQ(window.ActiveSheet(), book.At(2)); // none after: first visible from the start
}

TEST(WindowTest, SelectedSheets)
{
    WindowBook book(6);
    Window& window = book.AddWindow();
    window.ActiveSheet(book.At(1));
    WindowEventLog log;
    log.Subscribe(&window);

    // The order matters: the selection is stored sorted, but the first index given becomes the
    // active sheet.
    const std::uint16_t selection[] = {5, 3};
    window.SetSelectedSheets(selection);
    EXPECT_EQ(window.SelectedSheets(), (std::vector<std::uint16_t>{3, 5}));
    EXPECT_EQ(window.ActiveSheet(), book.At(5)); // the first item given
    EXPECT_TRUE(window.IsSelected(3));
    EXPECT_FALSE(window.IsSelected(4));
    // The selection event comes ahead of the sheet activation that the same call causes.
    EXPECT_EQ(log.ids.front(), Spreadsheet::EventTypes::Window_SelectedSheetsChanged);

    window.ActiveSheet(book.At(3)); // inside the selection: kept
    EXPECT_EQ(window.SelectedSheets().size(), 2u);
    window.ActiveSheet(book.At(4)); // outside: cleared
    EXPECT_TRUE(window.SelectedSheets().empty());
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Window_SelectedSheetsChanged), 2);

    const std::uint16_t again[] = {2, 3, 5};
    window.SetSelectedSheets(again);
    book.sheets.Remove(book.At(5)); // a removed sheet leaves the selection
    EXPECT_EQ(window.SelectedSheets(), (std::vector<std::uint16_t>{2, 3}));
    // Four changes so far: set, cleared by activating sheet 4, set again, and shortened by the
    // removal.
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Window_SelectedSheetsChanged), 4);
}

TEST(WindowTest, CloseAsksOnlyForTheLastWindow)
{
    WindowBook book(1);
    Window& first = book.AddWindow();
    book.AddWindow();
    WindowEventLog log;
    log.Subscribe(&first);
    // Another window remains, so neither question is asked and the window closes at once. Its
    // before-close event still comes first.
    first.Close();
    EXPECT_EQ(book.beforeCloseAsked + book.saveAsked, 0);
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{Spreadsheet::EventTypes::Window_BeforeClose, Spreadsheet::EventTypes::Window_Close}));
    ASSERT_EQ(book.windows.Count(), 1u);
    EXPECT_FALSE(book.closed);

    Window& last = *book.windows.Item(0);
    // The two questions come in order, and each can stop the close. A cancelled first question
    // means saving is never asked about; a refused save leaves the window in the list. The three
    // attempts therefore add up to three first questions, and the book closes on the last.
    book.cancelBeforeClose = true;
    last.Close();
    EXPECT_EQ(book.saveAsked, 0);
    book.cancelBeforeClose = false;
    book.saveAnswer = false;
    last.Close();
    EXPECT_EQ(book.windows.Count(), 1u);
    book.saveAnswer = true;
    last.Close();
    EXPECT_EQ(book.beforeCloseAsked, 3);
    EXPECT_TRUE(book.closed);
}

TEST(WindowTest, FlagsAndStateFireOnChange)
{
    WindowBook book(1);
    Window& window = book.AddWindow();
    WindowEventLog log;
    log.Subscribe(&window);
    // The horizontal bar is already shown by default, the state already normal and the window
    // already visible, so those three calls fire nothing. Each of the others changes something and
    // adds one event.
    window.SetDisplayHorizontalScrollBar(true);
    window.SetDisplayHorizontalScrollBar(false);
    window.SetDisplayWorkbookTabs(false);
    window.SetDisplayVerticalScrollBar(false);
    window.SetWindowState(Window::StateNormal);
    window.SetWindowState(Window::StateMaximized);
    window.SetVisible(true);
    window.SetVisible(false);
    // The book fires its own event, and the window passes it on to its listeners under a window
    // id.
    book.FireEvent(EventService::CEventSimple(Test_BeforeSave));
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{
                           Spreadsheet::EventTypes::Window_HScrollChanged, Spreadsheet::EventTypes::Window_TabsChanged,
                           Spreadsheet::EventTypes::Window_VScrollChanged, Spreadsheet::EventTypes::Window_StateChanged,
                           Spreadsheet::EventTypes::Window_VisibleChanged, Spreadsheet::EventTypes::Window_BookBeforeSave}));
}

TEST(WindowTest, ActivateAndNewWindowCopyViews)
{
    WindowBook book(2);
    Window& old = book.AddWindow();
    // Activating goes through the book twice: it becomes the book's active window, and the book
    // itself is activated.
    old.Activate();
    EXPECT_EQ(book.activeWindow, &old);
    EXPECT_EQ(book.activations, 1);

    // The view is made on the first request for a sheet and kept, so settings made through this
    // pointer last as long as the window keeps it.
    auto* view = static_cast<DataView*>(old.View(book.At(2)));
    EXPECT_EQ(old.View(book.At(2)), view); // cached
    EXPECT_EQ(view->GetWindow(), &old);
    EXPECT_EQ(view->GetSheet(), book.At(2));
    view->SetZoom(1.5);
    view->SetSplitX(120);
    view->SetFrozenRows(3);
    view->SetDisplayGridlines(false);
    view->zeros = false;
    // Set on the pane directly, to show that a copied view takes over scroll positions as well as
    // its own settings.
    PaneAt(*view, View::RightBottom).left = 7;
    old.SetDisplayWorkbookTabs(false);
    old.SetVisible(false);

    WindowEventLog log;
    log.Subscribe(&old);
    // The new window joins the list and becomes active, which deactivates the old one. It copies
    // the tabs flag but not the hidden state, or it would open invisible.
    SharedPtr<Window> copy = old.NewWindow();
    EXPECT_EQ(book.windows.Count(), 2u);
    EXPECT_EQ(book.activeWindow, copy.Get());
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Window_Deactivated), 1);
    EXPECT_TRUE(copy->Visible());
    EXPECT_FALSE(copy->DisplayWorkbookTabs());

    auto* copied = static_cast<DataView*>(copy->View(book.At(2)));
    ASSERT_NE(copied, view);
    EXPECT_EQ(copied->Zoom(), 1.5);
    EXPECT_EQ(copied->SplitX(), 120);
    EXPECT_EQ(copied->FrozenRows(), 3);
    EXPECT_FALSE(copied->DisplayGridlines());
    EXPECT_FALSE(copied->zeros);
    EXPECT_EQ(PaneAt(*copied, View::RightBottom).left, 7);
    // The panes must be separate objects: a shared pane would scroll both windows together and
    // could name only one owner view.
    EXPECT_NE(copied->Pane(View::RightBottom).Get(), view->Pane(View::RightBottom).Get());

    // Changing the copy must leave the original as it was.
    copied->SetZoom(0.5);
    copied->SetFrozenRows(1);
    EXPECT_EQ(view->Zoom(), 1.5);
    EXPECT_EQ(view->FrozenRows(), 3);

    EXPECT_THROW(old.View(nullptr), CAssertException);
    Sheet plain(&book, 9); // neither a worksheet nor a chart sheet
    EXPECT_THROW(old.View(&plain), CAssertException);
}

TEST(WindowTest, FrozenRowsMovePanesBeforeThem)
{
    WindowBook book(1);
    DataView view(&book);
    EXPECT_EQ(view.ActivePane().Get(), view.Pane(View::LeftBottom).Get());
    // Set before the logs subscribe, and without the setter, so that one pane already starts below
    // the rows about to be frozen.
    PaneAt(view, View::RightBottom).top = 5;

    WindowEventLog viewLog;
    viewLog.Subscribe(&view);
    WindowEventLog paneLog;
    for (unsigned i = 0; i < View::PaneCount; ++i)
        paneLog.Subscribe(&PaneAt(view, static_cast<View::PanePosition>(i)));

    // A pane whose top row is less than the frozen count moves to it. Three panes go from 0 to 2
    // and fire once each; the one at row 5 stays put. The view reports a single change for the
    // whole call.
    view.SetFrozenRows(2);
    EXPECT_EQ(PaneAt(view, View::RightBottom).top, 5);
    EXPECT_EQ(PaneAt(view, View::LeftTop).top, 2);
    EXPECT_EQ(PaneAt(view, View::LeftBottom).top, 2);
    EXPECT_EQ(paneLog.Count(Test_TopRowChanged), 3);
    EXPECT_EQ(viewLog.ids, (std::vector<EventService::EventId>{Spreadsheet::EventTypes::View_Changed}));

    view.SetFrozenRows(2); // unchanged
    // Counts as a change, so the view fires, but the panes are already at row 2 or beyond and have
    // no reason to move.
    view.SetFrozenRows(1); // lowering moves nothing
    EXPECT_EQ(PaneAt(view, View::LeftTop).top, 2);
    EXPECT_EQ(viewLog.Count(Spreadsheet::EventTypes::View_Changed), 2);

    view.SetFrozenColumns(4);
    EXPECT_EQ(PaneAt(view, View::RightTop).left, 4);
    view.SetZoom(1.0); // unchanged
    view.SetZoom(2.0);
    EXPECT_EQ(viewLog.Count(Spreadsheet::EventTypes::View_ZoomChanged), 1);

    // The clone gets its own panes, with scroll positions kept and the owner set to the clone. Its
    // active pane is its own left bottom one, not the original's.
    SharedPtr<View> clone = view.Clone();
    auto* cloned = Cast::To<DataView>(clone.Get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->FrozenColumns(), 4);
    EXPECT_EQ(cloned->Zoom(), 2.0);
    EXPECT_EQ(PaneAt(*cloned, View::RightBottom).top, 5);
    EXPECT_EQ(PaneAt(*cloned, View::RightBottom).view, cloned);
    EXPECT_EQ(cloned->ActivePane().Get(), cloned->Pane(View::LeftBottom).Get());
}

TEST(WindowTest, PaneReplacementAndSelectionForwarding)
{
    WindowBook book(2);
    Window& window = book.AddWindow();
    // Makes sheet 1 active, since the window forwards selection changes just for the active
    // sheet's view.
    window.ActiveSheet(book.At(1));
    View* view = window.View(book.At(1));
    View* other = window.View(book.At(2));
    WindowEventLog log;
    log.Subscribe(&window);

    FakePane& lb = PaneAt(*view, View::LeftBottom);
    FakePane& rb = PaneAt(*view, View::RightBottom);
    // Of the three selection events fired here, one gets through: the first comes before any pane
    // is attached, the second from a pane other than the attached one.
    rb.Fire(Spreadsheet::EventTypes::Layout_SelectionChanged); // no pane attached yet
    rb.Fire(Spreadsheet::EventTypes::Layout_Attached);
    lb.Fire(Spreadsheet::EventTypes::Layout_SelectionChanged); // not the attached pane
    rb.Fire(Spreadsheet::EventTypes::Layout_SelectionChanged);
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Layout_SelectionChanged), 1);

    // This pane is attached in its own view, so the inactive sheet is the one reason its event
    // stops.
    FakePane& otherPane = PaneAt(*other, View::LeftTop);
    otherPane.Fire(Spreadsheet::EventTypes::Layout_Attached);
    otherPane.Fire(Spreadsheet::EventTypes::Layout_SelectionChanged); // not the active sheet
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Layout_SelectionChanged), 1);

    // Replacing the active pane makes the new one active; others leave it.
    auto replacement = MakeShared<FakePane>();
    // Holds the old pane by its own reference, so it outlives the replacement and can still be
    // examined and fired below.
    const SharedPtr<Object> oldPane = view->Pane(View::LeftBottom);
    view->SetPane(View::LeftBottom, replacement);
    EXPECT_EQ(view->ActivePane().Get(), replacement.Get());
    EXPECT_EQ(replacement->view, view);
    // The replaced pane loses its owner, so it no longer points at a view it has left.
    EXPECT_EQ(static_cast<FakePane&>(*oldPane).view, nullptr);
    view->SetPane(View::RightTop, MakeShared<FakePane>());
    EXPECT_EQ(view->ActivePane().Get(), replacement.Get());
    static_cast<FakePane&>(*oldPane).Fire(Spreadsheet::EventTypes::Layout_Attached); // no longer heard
    // A null pane is accepted, and in the active place it leaves the view with no active pane.
    view->SetPane(View::LeftBottom, nullptr);
    EXPECT_EQ(view->ActivePane().Get(), nullptr);
}
