// The main frame: its caption, closing, placement, the controls it rebuilds
// and the layout of its client area.
#include "AppTestSupport.h"

#include "app/FrameLayout.h"
#include "app/Window.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/Sheet.h"
#include "model/View.h"
#include "model/vba/SheetTabs.h"
#include "model/vba/SheetViews.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/HeadlessWindow.h"
#include "print/PreviewControl.h"
#include "views/FormulaEditorView.h"
#include "tools/FindDialog.h"
#include "tools/ToolWindowCalcTree.h"
#include "tools/ToolWindowCondFmtExplorer.h"
#include "tools/tests/DialogTestSupport.h"
#include "workbook/extractors/Selection.h"
#include "workbook/extractors/Styles.h"
#include "model/Font.h"

namespace AppTest {
namespace {

using Quillan::CFrame;
using Quillan::CFrames;

// Starts the program on a book and joins its main frame to a headless window. Unlike a user's
// window it gets no focus here, so a test that types has to call FocusIn and FocusMainView itself.
class FrameFixture : public CStartedProgram {
protected:
    // The default book must have at least two sheets, since a test below activates the second one.
    // As with other helpers, a failed ASSERT here ends Open but not the calling test.
    void Open(const char* bookXml = kBookXml)
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", bookXml}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        frame = CFrames::Main();
        ASSERT_NE(frame, nullptr);
        frame->AttachSystemWindow(window);
    }
    void TearDown() override
    {
        // A test may have closed the frame already, or Open may have stopped before finding it;
        // only a frame that still has its window is detached, and that happens before the base
        // class ends the program.
        if (frame && frame->GetWindow())
            frame->Detach();
        CStartedProgram::TearDown();
    }
    // A pane without a view gives an empty string, so a test can compare present and absent panes
    // in one expression.
    std::u16string ViewName(int pane) const { return frame->View(pane) ? frame->View(pane)->Name() : u""; }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {1000, 700}, {50, 60}};
    Spreadsheet::Book* book = nullptr;
    CFrame* frame = nullptr;
};

TEST_F(FrameFixture, CaptionShowsTheDataFileTheNameAndTheModifiedMark)
{
    Open();
    book->SetName(u"Sample");
    // Without a data file the caption is the name alone; the path and its separator appear only
    // once a path is set.
    EXPECT_EQ(frame->Caption(), u"Sample");
    book->SetDataFilePath(u"/srv/d/data.xml");
    book->SetModified(true, false);
    EXPECT_EQ(frame->Caption(), u"/srv/d/data.xml - Sample *");
    book->SetModified(false, false);
    EXPECT_EQ(frame->Caption(), u"/srv/d/data.xml - Sample");
}

TEST_F(FrameFixture, ACancelledCloseKeepsTheFrameAndItsWindow)
{
    Open();
    book->SetModified(true, false);
    Platform::SetMessageScript([](const Platform::MessageRequest&) { return 2; }); // Cancel
    // Cancel must leave everything in place: the frame keeps its model window, and both the frame
    // and the book's window are still counted.
    EXPECT_FALSE(frame->RequestClose());
    EXPECT_NE(frame->AttachedWindow(), nullptr);
    EXPECT_EQ(CFrames::Count(), 1u);
    EXPECT_EQ(book->GetWindows().Count(), 1u);

    Platform::SetMessageScript([](const Platform::MessageRequest&) { return 7; }); // No: close unsaved
    EXPECT_TRUE(frame->RequestClose());
    EXPECT_EQ(frame->AttachedWindow(), nullptr);
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 0u);
}

TEST_F(FrameFixture, SizeAndPlaceGoToTheModelWindow)
{
    Open();
    auto* model = frame->AttachedWindow();
    // The frame turns each show state into the model's own number: maximized is -4137, minimized
    // -4140 and normal -4143. The size arrives in pixels and is stored in the model's units.
    frame->OnSized({800, 600}, Platform::ShowMaximized);
    EXPECT_EQ(model->WindowState(), -4137);
    EXPECT_EQ(model->Width(), Utils::PixelsToHiEnglishX(800));
    EXPECT_EQ(model->Height(), Utils::PixelsToHiEnglishY(600));
    frame->OnSized({800, 600}, Platform::ShowMinimized);
    EXPECT_EQ(model->WindowState(), -4140);
    frame->OnSized({800, 600}, Platform::ShowNormal);
    EXPECT_EQ(model->WindowState(), -4143);
    // OnMoved gets no position, so the frame has to read it from the attached window, which the
    // fixture placed at 50, 60. Top is stored negated because the model's vertical axis points
    // upwards.
    frame->OnMoved();
    EXPECT_EQ(model->Left(), Utils::PixelsToHiEnglishX(50));
    EXPECT_EQ(model->Top(), -Utils::PixelsToHiEnglishY(60));
}

TEST_F(FrameFixture, RebuildingNeedsAWindowWithAnActiveSheet)
{
    Open();
    // A second frame that has been given no window yet, so the first check is reached with a null
    // window pointer.
    CFrame& other = CFrames::Add();
    // Returning without an exception counts as a failure too; otherwise a missing check in
    // RebuildControls would go unnoticed.
    auto expectFailure = [&](const char16_t* text) {
        try {
            other.RebuildControls();
            ADD_FAILURE() << "no failure";
        } catch (const CAssertException& failure) {
            EXPECT_EQ(failure.Message(), text);
        }
    };
    expectFailure(u"RebuildControls: Invalid Window pointer");
    // A book without sheets: its window has no active sheet.
    auto empty = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    auto bare = Spreadsheet::SharedPtr<Quillan::CWindow>::Adopt(new Quillan::CWindow(empty.Get()));
    other.AttachWindow(bare.Get());
    expectFailure(u"RebuildControls: Window must have ActiveSheet");
    try {
        // The view passed in is a good one from the opened book. The call still fails, because
        // what counts is the frame's own window, and that has no active sheet.
        other.CreateView(1, *book->GetWindows().Item(0)->View(book->GetSheets().Item(std::uint32_t{0})));
        ADD_FAILURE() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"CreateView: No active sheet");
    }
    // The frame gives the window up while it still exists: bare and empty are released when this
    // body ends.
    other.AttachWindow(nullptr);
}

// Pane 1 is there in every case. A split in y adds pane 0, a split in x adds pane 3, and only both
// together add pane 2. A split of -1 means there is none.
TEST_F(FrameFixture, PanesFollowTheSplits)
{
    Open();
    Spreadsheet::View& view = frame->RebuildControls();
    const int W = 10000, H = 7000;
    struct SplitCase {
        std::int32_t x, y;
        std::vector<int> panes;
    };
    // The cases run one after another on the same view, so panes must also disappear: going from
    // the second case to the third removes pane 0 while pane 3 comes in.
    for (const SplitCase& c : std::vector<SplitCase>{{-1, -1, {1}}, {-1, 3000, {0, 1}}, {6000, -1, {1, 3}},
                                                     {6000, 3000, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        view.SetSplitX(c.x);
        view.SetSplitY(c.y);
        frame->ArrangeViews(view, W, H);
        for (int pane = 0; pane < 4; ++pane) {
            const bool wanted = std::find(c.panes.begin(), c.panes.end(), pane) != c.panes.end();
            // A wanted pane is named after its index, so pane 2 must be called View[2]; an
            // unwanted one must have no view, which ViewName gives as an empty string.
            EXPECT_EQ(ViewName(pane), wanted ? u"View[" + std::u16string(1, char16_t(u'0' + pane)) + u"]" : u"");
            if (wanted) {
                EXPECT_EQ(frame->View(pane)->Kind(), 1002);
            }
        }
    }
}

// The user drags the splitters: the panes split where the bars are
// dropped, and a bar dragged past its far limit takes its split away.
TEST_F(FrameFixture, DraggingTheSplittersSplitsThePanesAndDraggingThemAwayJoinsThem)
{
    Open();
    window.FocusIn();
    Spreadsheet::View& view = frame->RebuildControls();
    // The middle of a splitter, in the window's pixels.
    const auto middle = [this](int index) {
        const Spreadsheet::Vba::Controls::Splitter& bar = *frame->SplitterBar(index);
        const auto& area = frame->ClientArea();
        // A bar's place is relative to the client area, and model heights count upwards while
        // pixels count downwards. With the area's top at -1000, the bar's top at -5000 and a
        // height of 200, the middle lies 6000 + 100 = 6100 units below the window's top.
        return Platform::IntPoint{Utils::HiEnglishToPixelsX(area.Left() + bar.Left() + bar.Width() / 2),
                                  Utils::HiEnglishToPixelsY(-(area.Top() + bar.Top()) + bar.Height() / 2)};
    };
    // The mouse goes to the bar before the button is pressed, and passes a halfway point on its
    // way, so the drag sees more than one move: from x 900 to 500 it goes by way of 700.
    const auto drag = [this](Platform::IntPoint from, Platform::IntPoint to) {
        window.MouseMove(from);
        window.LButtonDown(from);
        window.MouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        window.MouseMove(to);
        window.LButtonUp(to);
    };

    // The vertical split's bar waits at the right end of the bottom row.
    const Platform::IntPoint vertical = middle(1);
    drag(vertical, {vertical.x - 400, vertical.y});
    EXPECT_GT(view.SplitX(), 0);
    // Pixels become model units and are turned back again, so the result may be off by rounding;
    // two pixels are allowed for that.
    EXPECT_NEAR(Utils::HiEnglishToPixelsX(view.SplitX()), vertical.x - 400, 2);
    EXPECT_NE(frame->View(3), nullptr);
    // The horizontal split's bar waits at the top of the scroll-bar column.
    const Platform::IntPoint horizontal = middle(2);
    drag(horizontal, {horizontal.x, horizontal.y + 200});
    EXPECT_GT(view.SplitY(), 0);
    EXPECT_NE(frame->View(0), nullptr);
    EXPECT_NE(frame->View(2), nullptr);

    // Past the right limit, above the top one: no splits, one pane.
    drag(middle(1), {995, middle(1).y});
    // The first drag left this bar 200 pixels below its resting place, so 400 pixels up carries it
    // well past the top.
    drag(middle(2), {middle(2).x, middle(2).y - 400});
    EXPECT_EQ(view.SplitX(), -1);
    EXPECT_EQ(view.SplitY(), -1);
    for (int pane : {0, 2, 3})
        EXPECT_EQ(frame->View(pane), nullptr) << pane;
    EXPECT_NE(frame->View(1), nullptr);

    // The tab splitter stays within its limits.
    const Platform::IntPoint tabs = middle(0);
    drag(tabs, {tabs.x - 100, tabs.y});
    EXPECT_NEAR(middle(0).x, tabs.x - 100, 2);
    EXPECT_NEAR(Utils::HiEnglishToPixelsX(frame->AttachedWindow()->TabSplit()), tabs.x - 100, 2);
    // Dragged to the window's left edge, the bar stops at its minimum instead of following the
    // mouse. The model's TabSplit must hold that limit, not the place where the button was
    // released.
    drag(middle(0), {0, middle(0).y});
    EXPECT_EQ(frame->AttachedWindow()->TabSplit(), frame->SplitterBar(0)->Minimum());
}

TEST_F(FrameFixture, AChartSheetGetsChartSheetViews)
{
    // One datasheet and one chart sheet, in this order: the test relies on the datasheet being
    // active at first and on the chart sheet having index 1.
    Open("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Book docID=\"app-test-0002\" serial=\"5A\">"
         "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Chartsheet id=\"2\" name=\"Chart1\" />"
         "</Sheets></Contents></Book>");
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    auto* model = frame->AttachedWindow();
    EXPECT_EQ(frame->View(1)->Kind(), 1002);
    // Changing the active sheet is enough: the test does not call RebuildControls, yet pane 1 must
    // change from kind 1002, a datasheet's view, to 1001, a chart sheet's view.
    model->ActiveSheet(book->GetSheets().Item(std::uint32_t{1}));
    ASSERT_NE(frame->View(1), nullptr);
    EXPECT_EQ(frame->View(1)->Kind(), 1001);
    EXPECT_EQ(frame->View(1)->GetSheet(), book->GetSheets().Item(std::uint32_t{1}));
}

// Typing into the frame's window edits the active cell, and the formula bar
// shows the edit, then the cell's own text once the cell is selected again.
TEST_F(FrameFixture, TypingIntoTheMainPaneEditsTheCellAndTheBarShowsIt)
{
    Open();
    ASSERT_NE(frame->BarSite().BarEditor(), nullptr);
    ASSERT_NE(frame->BarSite().SheetView(), nullptr);
    window.FocusIn();
    frame->FocusMainView();
    const auto barText = [this] { return frame->BarSite().BarEditor()->Text(); };
    // Sends what a keyboard would: key down, the character, key up. A digit's key code equals its
    // character code, so 7 is sent as key 0x37; the text itself comes from Char.
    const auto type = [this](std::u16string_view text) {
        for (char16_t c : text) {
            const unsigned key = c >= u'0' && c <= u'9' ? unsigned(c) : 0xBA; // punctuation: an OEM key
            window.KeyDown(key);
            window.Char(c);
            window.KeyUp(key);
        }
    };
    const auto* sheet = dynamic_cast<const Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    // Reads column A of the given row, counted from 0. A cell that was never made gives the same
    // empty string as an empty one.
    const auto cellText = [sheet](std::int32_t row) {
        const Spreadsheet::Cell* cell = sheet->FindCell(row, 0);
        return cell ? cell->Value().ToString() : std::u16string();
    };

    type(u"=1+2");
    EXPECT_TRUE(frame->BarSite().IsEditing());
    EXPECT_EQ(barText(), u"=1+2");
    EXPECT_EQ(cellText(0), u""); // nothing written before Enter
    window.KeyDown(13);
    EXPECT_FALSE(frame->BarSite().IsEditing());
    // Enter ends the edit and stores the formula, so the cell now shows its result, 1 + 2 = 3.
    EXPECT_EQ(cellText(0), u"3");
    EXPECT_EQ(barText(), u""); // the next cell down is active and empty

    // Enter has moved the selection down, so this goes into A2, which is row 1 in the check below.
    type(u"42");
    window.KeyDown(27); // Escape: the cell keeps nothing
    EXPECT_EQ(cellText(1), u"");
    window.KeyDown(0x26); // Up, back to the formula
    // The bar shows the formula as it was typed, while the cell's value is 3.
    EXPECT_EQ(barText(), u"=1+2");
}

// Closing the frame while the cell editor holds a formula the program
// refuses: the save question and the formula's refusal may come in either
// order, and nothing the close frees is touched afterwards (the sanitizer
// reports a freed editor written to).
struct FrameCloseOrder {
    // Becomes the last part of the test's name, so it must be unique among the orders and hold
    // only letters, digits and underscores.
    const char* name;
    bool modified;
    int saveAnswer; // 7 No: close unsaved; 2 Cancel: keep the frame
    bool inBar;     // typed into the formula bar rather than the cell
};

// Adds a parameter to the frame fixture, so that the one body below runs once for each close
// order.
class FrameClosedWhileEditing : public FrameFixture, public ::testing::WithParamInterface<FrameCloseOrder> {};

TEST_P(FrameClosedWhileEditing, TouchesNothingFreed)
{
    const FrameCloseOrder& order = GetParam();
    Open();
    window.FocusIn();
    frame->FocusMainView();
    // Done after the grid has taken the focus, so the typed text goes to the formula bar's editor
    // instead of the cell's.
    if (order.inBar)
        frame->SetFocus(frame->BarSite().BarEditor());
    // The formula lacks its argument and closing bracket, so the program cannot accept it and has
    // to complain when the close ends the edit. One key code serves for all the characters,
    // because the text comes from Char.
    for (char16_t c : std::u16string_view(u"=SUM(")) {
        window.KeyDown(0xBA);
        window.Char(c);
        window.KeyUp(0xBA);
    }
    ASSERT_TRUE(frame->BarSite().IsEditing());
    // Makes sure the edit began where this order wants it; otherwise the cell and bar cases could
    // silently test the same thing.
    ASSERT_EQ(frame->BarSite().ActiveEditor() == frame->BarSite().BarEditor(), order.inBar);
    // Set after the typing, so the flag has this order's value when the close begins, whatever the
    // edit did to it.
    book->SetModified(order.modified, false);
    std::vector<std::u16string> asked;
    // Tells the two questions apart by their buttons: the low four bits of the flags give the
    // button set, and 0 means OK alone. A box with a choice gets the order's answer, the other one
    // gets 1, the OK button.
    Platform::SetMessageScript([&](const Platform::MessageRequest& request) {
        asked.push_back(request.text);
        return request.flags & 0xF ? order.saveAnswer : 1; // the refusal has OK only
    });
    const bool closed = frame->OnCloseRequest();
    // The close has a second step that runs later from the message queue. It is run here, still
    // within the test, so that a use of freed memory shows up in this order.
    window.RunPostedClose();
    // At least one message must have come in every order, including Unchanged, where the book has
    // nothing to save.
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(closed, order.saveAnswer != 2);
    if (!closed) {
        // The kept frame goes on and closes cleanly after.
        EXPECT_NE(frame->AttachedWindow(), nullptr);
        // With the mark cleared the second close has no changes to ask about, so the Cancel answer
        // that is still scripted cannot stop it again.
        book->SetModified(false, false);
        EXPECT_TRUE(frame->OnCloseRequest());
        window.RunPostedClose();
    }
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 0u);
}

// Three orders type into the cell and two into the formula bar. The function at the end supplies
// the names, so the second one runs as Orders/FrameClosedWhileEditing.TouchesNothingFreed/SaveNo.
INSTANTIATE_TEST_SUITE_P(Orders, FrameClosedWhileEditing,
                         ::testing::Values(FrameCloseOrder{"Unchanged", false, 7, false},
                                           FrameCloseOrder{"SaveNo", true, 7, false},
                                           FrameCloseOrder{"SaveCancel", true, 2, false},
                                           FrameCloseOrder{"InBarSaveNo", true, 7, true},
                                           FrameCloseOrder{"InBarSaveCancel", true, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame closed with its tool windows and the print preview open: they
// outlive the book they showed and close after it without touching it.
TEST_F(FrameFixture, ClosingWithToolWindowsAndThePreviewOpenTouchesNothingFreed)
{
    dialog_test::CScriptedWindows windows;
    // The headless window's key presses then carry their modifiers; without them Ctrl+H and Ctrl+P
    // below would count as plain letters.
    Platform::SetInput(&clock);
    Open();
    window.FocusIn();
    frame->FocusMainView();
    window.KeyDown(0x48, {true, false}); // Find and Replace
    frame->OnControlCommand(u"RB.CondFmt");
    frame->OnControlCommand(u"RB.EvaluateFormula");
    // One window each for Find and Replace, conditional formatting and formula evaluation. The
    // count proves that all three are open before the close is tried.
    ASSERT_EQ(windows.made.size(), 3u);
    window.KeyDown(0x50, {true, false}); // the print preview
    ASSERT_TRUE(frame->InPrintPreview());
    book->SetModified(true, false);
    Platform::SetMessageScript([](const Platform::MessageRequest&) { return 7; }); // No: close unsaved
    EXPECT_TRUE(frame->OnCloseRequest());
    window.RunPostedClose();
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 0u);
    // The book is gone by now, so each tool window has to close without reaching back to it.
    for (const auto& made : windows.made)
        made->Close();
}

TEST_F(FrameFixture, ASheetChosenWhileTheTabsHoldTheKeyboardTakesIt)
{
    Open();
    window.FocusIn();
    // Finds the control on the screen that shows a given model object. It asks each of the frame's
    // container controls in turn to search its children, and returns null if none of them has it.
    const auto controlOf = [this](const Spreadsheet::Vba::ControlData* model) -> VirtualControls::CControl* {
        for (const auto& control : frame->Controls())
            if (auto* container = dynamic_cast<const VirtualControls::CControlVba*>(control.Get()))
                if (VirtualControls::CControl* inner = container->FindChild(model, true))
                    return inner;
        return nullptr;
    };
    VirtualControls::CControl* tabs = controlOf(frame->SheetTabs());
    ASSERT_NE(tabs, nullptr);
    frame->SetFocus(tabs);
    // Without this check the test could pass with the keyboard already in the grid, and would not
    // show that the sheet change moves it.
    ASSERT_TRUE(tabs->IsFocused());
    book->GetSheets().Item(std::uint32_t{1})->Activate();
    ASSERT_EQ(frame->AttachedWindow()->ActiveSheet(), book->GetSheets().Item(std::uint32_t{1}));
    // Looked up after the sheet has changed, so that it is the control of the view that pane 1
    // holds now and not of an earlier one.
    VirtualControls::CControl* pane = controlOf(frame->View(1));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsFocused());
    EXPECT_FALSE(tabs->IsFocused());
}

TEST_F(FrameFixture, TheHomeTabCarriesTheFormattingBarOverTheMainPane)
{
    Open();
    FormattingBar::CSite& bar = frame->FormatBar();
    ASSERT_NE(bar.BarView(), nullptr);
    // The formatting bar and the formula bar must work on the same grid control; otherwise the one
    // would format a different place from the one being edited.
    EXPECT_EQ(bar.View(), frame->BarSite().SheetView());
    // The bar's controls sit in the Home tab's first group, made by the ribbon.
    Spreadsheet::Vba::Control* bold = bar.FindControl(u"btn.Bold");
    ASSERT_NE(bold, nullptr);
    const Spreadsheet::Vba::Control* tab = bold;
    // Climbs through the parents until the Home tab is reached. If the button sits elsewhere the
    // loop ends with null, and the check after it fails.
    while (tab && tab->Name() != u"Tab.Home")
        tab = tab->Parent();
    EXPECT_NE(tab, nullptr);
    EXPECT_GT(bold->Width(), 0);
    EXPECT_TRUE(bold->Enabled());

    // Ctrl+B on the grid makes the active cell bold; the bar shows it.
    window.FocusIn();
    frame->FocusMainView();
    window.KeyDown('B', {true, false});
    window.KeyUp('B', {true, false});
    const auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    const Spreadsheet::Cell* a1 = sheet->FindCell(0, 0);
    ASSERT_NE(a1, nullptr);
    Spreadsheet::Font font;
    // Collects the font that applies to the cell, so the test sees the resulting format and not
    // only a flag in the button.
    SpreadsheetExtractors::BuildFont(a1, font);
    EXPECT_TRUE(font.b);
    EXPECT_TRUE(dynamic_cast<Spreadsheet::Vba::Controls::CButtonImpl*>(bold)->Pushed());
}

// Pixel sizes turned into model units of a thousandth of an inch at 96 pixels to the inch: 40
// pixels are 40 / 96 * 1000 = 416.7, rounded to 417.
Quillan::FrameMetrics Metrics96()
{
    Quillan::FrameMetrics k;
    k.splitter = Utils::PixelsToHiEnglishX(7);
    k.barHeight = Utils::PixelsToHiEnglishY(22);
    k.minimumPane = Utils::PixelsToHiEnglishX(40);
    k.scrollWidth = Utils::PixelsToHiEnglishX(18);
    k.thinLine = Utils::PixelsToHiEnglishX(2);
    return k;
}

TEST(FrameLayout, SplitsAreKeptInsideTheClientArea)
{
    const Quillan::FrameMetrics k = Metrics96();
    // The numbers written out below depend on this conversion, so a different screen resolution
    // stops the test here, with a clear cause.
    ASSERT_EQ(k.minimumPane, 417);
    Quillan::FrameLayoutInput in;
    in.width = 10000;
    in.height = 8000;
    in.workbookTabs = false;
    // Too close to the left edge, the split is moved instead of dropped: 834 is twice the minimum
    // pane of 417.
    in.splitX = 300;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).splitX, 834);
    // This is the first position that counts as dragged away: the width less the scroll bar and
    // half a splitter. Here the split is given up and becomes -1, and one unit further left, as
    // tried next, it is kept as it is.
    in.splitX = in.width - k.scrollWidth - k.splitter / 2;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).splitX, -1);
    in.splitX -= 1;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).splitX, in.splitX);
    in.splitX = 5000;
    // A y split of 0 leaves no room above it and counts as no split.
    in.splitY = 0;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).splitY, -1);
    // Too far down, the split is not dropped as it is in x but pulled back, so that the bottom row
    // and one minimum pane of 417 still fit below it.
    in.splitY = 99999;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).splitY, in.height - (k.barHeight + k.minimumPane));
}

TEST(FrameLayout, TabWidthClampsAndAHalfWidthIsTheDefault)
{
    const Quillan::FrameMetrics k = Metrics96();
    Quillan::FrameLayoutInput in;
    in.width = 10000;
    in.height = 8000;
    in.splitX = 6000;
    // The tabs must leave a minimum pane free before the split: 6000 - 417 = 5583 is the most they
    // can have, so 9000 is cut down to that.
    in.tabWidth = 9000;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).tabWidth, 6000 - k.minimumPane);
    // The split is now at 5417, so the limit is 5417 - 417 = 5000. The 9000 still set is cut to
    // 5000, exactly half of 10000, and that is stored as -1, the default.
    in.splitX = 5000 + k.minimumPane; // the limit is then half the width
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).tabWidth, -1);
    // The lower limit is one minimum pane, so 10 is raised to 417.
    in.tabWidth = 10;
    EXPECT_EQ(Quillan::ArrangeFrame(in, k).tabWidth, k.minimumPane);
}

TEST(FrameLayout, FormulaBarAndBottomRowMoveThePanes)
{
    const Quillan::FrameMetrics k = Metrics96();
    Quillan::FrameLayoutInput in;
    in.width = 10000;
    in.height = 8000;
    // Taken with the input's defaults, which show the formula bar, the sheet tabs and the
    // horizontal scroll bar; the rest of the test switches them off.
    const Quillan::FrameLayout with = Quillan::ArrangeFrame(in, k);
    in.formulaBar = false;
    const Quillan::FrameLayout without = Quillan::ArrangeFrame(in, k);
    // Heights count upwards from negative values, so a pane that moves up gets a larger top:
    // without the formula bar it gains 250 units.
    EXPECT_EQ(without.panes[1].top - with.panes[1].top, 250);
    EXPECT_FALSE(without.formulaBar.visible);
    EXPECT_EQ(with.bottomRowHeight, k.barHeight);

    // Both have to go before the bottom row disappears, as it holds the sheet tabs and the
    // horizontal scroll bar.
    in.workbookTabs = false;
    in.horizontalScrollBar = false;
    const Quillan::FrameLayout bare = Quillan::ArrangeFrame(in, k);
    EXPECT_EQ(bare.bottomRowHeight, 0);
    // An empty row begins 40 units above the lower edge: 40 - 8000 = -7960.
    EXPECT_EQ(bare.bottomRowTop, 40 - in.height);
    EXPECT_FALSE(bare.sheetTabs.visible);
    EXPECT_FALSE(bare.horizontalBars[0].visible);
    // The main pane reaches down to the margin.
    EXPECT_EQ(bare.panes[1].top - bare.panes[1].height, bare.bottomRowTop + k.thinLine);
}

TEST_F(FrameFixture, TheSheetControlsAreTheClientAreasContentBelowTheRibbon)
{
    Open();
    // The order matters as well as the number, since the next two checks expect the ribbon first
    // and the client area second.
    ASSERT_EQ(frame->RootModels().size(), 2u);
    EXPECT_EQ(frame->RootModels()[0], frame->GetRibbon().Get());
    EXPECT_EQ(frame->RootModels()[1], &frame->ClientArea());
    // The ribbon has its tabs and takes its room above the client area.
    EXPECT_TRUE(frame->GetRibbon()->Visible());
    // Tops are negative below the window's upper edge, so this says that the client area starts
    // lower down, under the ribbon.
    EXPECT_LT(frame->ClientArea().Top(), 0);
    EXPECT_LT(frame->ClientHeight(), Utils::PixelsToHiEnglishY(700));
    EXPECT_EQ(frame->ClientWidth(), Utils::PixelsToHiEnglishX(1000));
    const Spreadsheet::Vba::Controls::Frame& client = frame->ClientArea();
    ASSERT_NE(frame->View(1), nullptr);
    // IndexOf gives the invalid value for a control that is not a direct child, so these two
    // checks prove that the view and the tabs sit in the client area itself.
    EXPECT_NE(client.IndexOf(frame->View(1)), Utils::Invalid<unsigned>);
    EXPECT_NE(client.IndexOf(frame->SheetTabs()), Utils::Invalid<unsigned>);
    // The grid's control is found inside the client area's: the formula
    // bar's site is bound to it.
    EXPECT_NE(frame->BarSite().SheetView(), nullptr);
}

TEST_F(FrameFixture, TheRibbonHasTheApplicationsTabsAndButtons)
{
    Open();
    Spreadsheet::Vba::Controls::MultiPage& ribbon = *frame->GetRibbon();
    // Captions in tab order, each with the names of its visible controls from first to last. An
    // empty string stands for a control that has no name, so it still counts for number and
    // position.
    const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> expected = {
        {u"Home", {u"", u"RB.Find"}},
        {u"File", {u"RB.Open", u"RB.Save", u"RB.SaveAs"}},
        {u"Print", {u""}},
        {u"Tools", {u"RB.Calculate", u"", u"", u"", u"RB.GoTo"}},
        {u"Help", {u"RB.About"}},
    };
    // Has to stop the test on a mismatch, because the loop uses the ribbon's index to read the
    // expected list.
    ASSERT_EQ(ribbon.Count(), expected.size());
    for (unsigned i = 0; i < ribbon.Count(); ++i) {
        auto* tab = dynamic_cast<Spreadsheet::Vba::Controls::UserForm*>(ribbon.Item(i).Get());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->Caption(), expected[i].first);
        EXPECT_EQ(tab->Name(), u"Tab." + expected[i].first);
        EXPECT_EQ(tab->Tag(), u"Tab." + expected[i].first);
        std::vector<std::u16string> names;
        // The tab's own scroll bar shows only when the content is wider
        // than the window; the rest is the tab's content.
        for (const auto& control : *tab)
            if (control->Visible() && !dynamic_cast<const Spreadsheet::Vba::Controls::Slider*>(control.Get()))
                names.push_back(control->Name());
        EXPECT_EQ(names, expected[i].second) << i;
    }
    // Made, but on no tab.
    ASSERT_NE(frame->RibbonControl(u"RB.EvaluateFormula"), nullptr);
    ASSERT_NE(frame->RibbonControl(u"RB.CondFmt"), nullptr);
    // The control can be found by name although it has no parent: the lookup does not depend on a
    // tab holding it.
    EXPECT_EQ(frame->RibbonControl(u"RB.CondFmt")->Parent(), nullptr);
    // The lookup ignores upper and lower case: the control is named RB.Save on its tab.
    auto* save = dynamic_cast<Spreadsheet::Vba::Controls::ImageButton*>(frame->RibbonControl(u"rb.save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->Caption(), u"Save ...");
    EXPECT_EQ(save->ControlTipText(), u"Save your changes on disk");
    EXPECT_EQ(save->Image(), 15091u);
    EXPECT_EQ(save->ImageDisabled(), 15110u);
    auto* mode = dynamic_cast<Spreadsheet::Vba::Controls::ComboBox*>(frame->RibbonControl(u"RB.CalcMode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Width(), 1600);
    // Row 0 is manual and row 1 automatic; the test of the mode box further down relies on this
    // order.
    ASSERT_EQ(mode->Rows()->Count(), 2u);
    EXPECT_EQ(mode->Rows()->Item(0)->Value(0), _st_variant(u"Manual"));
    EXPECT_EQ(mode->Rows()->Item(1)->Value(0), _st_variant(u"Automatic"));
}

TEST_F(FrameFixture, CtrlPOpensThePrintTabsPreviewAndEscapeLeavesIt)
{
    Open();
    // An empty sheet has no page to preview.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    sheet->GetCell(0, 0, true)->SetValue(_st_variant(u"Printed"));
    window.FocusIn();
    frame->FocusMainView();
    Spreadsheet::Vba::Controls::MultiPage& ribbon = *frame->GetRibbon();
    // The print bar fills the Print tab's group.
    Spreadsheet::Vba::Control* print = frame->PrintBar().Model(u"Btn.Print");
    ASSERT_NE(print, nullptr);
    const Spreadsheet::Vba::Control* tab = print;
    // Stops at the ancestor that lies directly in the ribbon, which is the tab itself, or at null
    // if the control is not in the ribbon at all.
    while (tab && tab->Parent() != &ribbon)
        tab = tab->Parent();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Name(), u"Tab.Print");
    EXPECT_FALSE(frame->InPrintPreview());

    window.KeyDown(0x50, {true, false});
    // Counted from 0, the tabs are Home, File and Print, so the shortcut has chosen the third one.
    EXPECT_EQ(ribbon.SelectedIndex(), 2u);
    ASSERT_TRUE(frame->InPrintPreview());
    // The preview of the active sheet takes the client area.
    ASSERT_NE(frame->PreviewModel(), nullptr);
    EXPECT_TRUE(frame->PreviewModel()->Visible());
    EXPECT_EQ(frame->PreviewModel()->Width(), frame->ClientWidth());
    // The grid and the sheet tabs are hidden, not removed: the same views have to be visible again
    // once the preview is left.
    EXPECT_FALSE(frame->View(1)->Visible());
    EXPECT_FALSE(frame->SheetTabs()->Visible());
    ASSERT_NE(frame->PrintBar().Preview(), nullptr);
    EXPECT_GE(frame->PrintBar().Preview()->PageCount(), 1u);
    // Ctrl+P again changes nothing; the bar turns the page.
    window.KeyDown(0x50, {true, false});
    EXPECT_TRUE(frame->InPrintPreview());

    window.KeyDown(27);
    // Escape goes back to the Home tab, and this alone ends the preview.
    EXPECT_EQ(ribbon.SelectedIndex(), 0u);
    EXPECT_FALSE(frame->InPrintPreview());
    // The preview's model is still there after leaving, only no longer visible.
    EXPECT_FALSE(frame->PreviewModel()->Visible());
    EXPECT_TRUE(frame->View(1)->Visible());
    EXPECT_TRUE(frame->SheetTabs()->Visible());
}

TEST_F(FrameFixture, SaveButtonsFollowTheModifiedFlagAndTheModeBoxTheCalculationMode)
{
    Open();
    book->SetModified(false, false);
    Spreadsheet::Vba::Control* save = frame->RibbonControl(u"RB.Save");
    Spreadsheet::Vba::Control* saveAs = frame->RibbonControl(u"RB.SaveAs");
    // The buttons were fetched before the flag changes, and nothing is called in between, so they
    // have to follow the book on their own.
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(saveAs->Enabled());
    book->SetModified(true, false);
    EXPECT_TRUE(save->Enabled());
    EXPECT_TRUE(saveAs->Enabled());

    auto* mode = dynamic_cast<Spreadsheet::Vba::Controls::ComboBox*>(frame->RibbonControl(u"RB.CalcMode"));
    auto& calculation = book->GetCalculationProperties();
    // Pairs of calculation mode and row in the box: -4135 is Manual in row 0 and -4105 Automatic
    // in row 1. The mode 2 has no row of its own, and the box then stands at 2, one past its last
    // row.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{-4135, 0}, {-4105, 1}, {2, 2}};
    for (const auto& [value, index] : cases) {
        calculation.SetCalculation(value);
        EXPECT_EQ(mode->Rows()->ListIndex(), index) << value;
    }
    // Back to manual first, so that choosing row 1 is a real change and has to travel from the box
    // to the book, the opposite way from the loop above.
    calculation.SetCalculation(-4135);
    mode->Rows()->SetListIndex(1); // the user chooses "Automatic"
    EXPECT_EQ(calculation.Calculation(), -4105);
}

TEST_F(FrameFixture, RibbonCommandsReachTheShellCommands)
{
    Open();
    book->Activate();
    // The About dialog's title is made from the product name, so Demo here leads to the title
    // About Demo below.
    book->SetProduct([] {
        Spreadsheet::ProductInfo product;
        product.product = u"Demo";
        return product;
    }());
    dialog_test::CScriptedWindows windows;
    std::vector<std::u16string> shown;
    // Notes the title of each modal dialog, so the size of the list tells how many were opened.
    windows.modalScript = [&](dialog_test::CScriptedWindow& window) { shown.push_back(window.Title()); };
    // Written in lower case on purpose here: commands, like the ribbon's control names, are
    // matched without regard to case.
    frame->OnControlCommand(u"rb.about");
    EXPECT_EQ(shown, std::vector<std::u16string>{u"About Demo"});
    // Unknown names and the tools not yet there do nothing.
    frame->OnControlCommand(u"RB.Nothing");
    frame->OnControlCommand(u"RB.Calculate");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(titles.empty());
}

TEST_F(FrameFixture, F5AndCtrlFAndCtrlHOpenTheirDialogs)
{
    dialog_test::CScriptedWindows windows;
    // The keys pressed on the frame's window carry their modifiers.
    Platform::SetInput(&clock);
    Open();
    window.FocusIn();
    frame->FocusMainView();
    Spreadsheet::Window* model = frame->AttachedWindow();
    ASSERT_NE(model, nullptr);
    // Plays the user while the modal dialog is open: checks the title, types B2 and presses Enter.
    // The F5 key press returns only after that, so the selection can be read straight away.
    windows.modalScript = [](dialog_test::CScriptedWindow& w) {
        EXPECT_EQ(w.Title(), u"Go To ...");
        w.Headless().FocusIn(nullptr);
        for (char16_t c : std::u16string(u"B2"))
            w.Headless().Char(c);
        w.Headless().KeyDown(13);
    };
    window.KeyDown(0x74);
    ASSERT_EQ(windows.made.size(), 1u);
    const _st_ref selected = SpreadsheetExtractors::ActiveCellOfWindow(*model);
    EXPECT_EQ(selected.range, _st_range::FromText("B2"));
    // The reference holds a sheet as well as a range, so the jump must also have stayed on the
    // active sheet.
    EXPECT_EQ(selected.sheet, model->ActiveSheet()->SheetIndex());

    window.KeyDown(0x48, {true, false});
    ASSERT_NE(frame->FindAndReplace(), nullptr);
    ASSERT_EQ(windows.made.size(), 2u);
    EXPECT_EQ(windows.made[1]->Title(), u"Find and Replace");
    // Ctrl+H opens the dialog on its replace page. The ribbon's Find command then switches the
    // same dialog to the search page, so the count of windows stays at 2.
    EXPECT_TRUE(frame->FindAndReplace()->Site()->OnReplacePage());
    frame->OnControlCommand(u"RB.Find");
    EXPECT_FALSE(frame->FindAndReplace()->Site()->OnReplacePage());
    EXPECT_EQ(windows.made.size(), 2u);
    // Closed while its stand-in window is still there.
    windows.made[1]->Close();

    frame->OnControlCommand(u"RB.CondFmt");
    ASSERT_NE(frame->CondFmtExplorer(), nullptr);
    ASSERT_NE(frame->CondFmtExplorer()->Dialog(), nullptr);
    // The explorer has to be bound to the open book as soon as it appears.
    EXPECT_EQ(frame->CondFmtExplorer()->Dialog()->GetBook(), book);
    ASSERT_EQ(windows.made.size(), 3u);
    EXPECT_EQ(windows.made[2]->Title(), u"Conditional Formatting");
    windows.made[2]->Close();

    frame->OnControlCommand(u"RB.EvaluateFormula");
    ASSERT_NE(frame->CalcInspector(), nullptr);
    ASSERT_EQ(windows.made.size(), 4u);
    EXPECT_EQ(windows.made[3]->Title(), u"Evaluate Formula");
    // Shows the cell that the Go To dialog selected earlier in this test, so the inspector starts
    // from the active cell.
    EXPECT_EQ(frame->CalcInspector()->Dialog()->Cell().range, _st_range::FromText("B2"));
    windows.made[3]->Close();
}

TEST_F(FrameFixture, CtrlFWithoutABookOpensNothing)
{
    dialog_test::CScriptedWindows windows;
    Platform::SetInput(&clock);
    Open();
    // The book leaves the list for the key press only.
    Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    // Holds the book while it is out of the list; otherwise removing it could free it, and there
    // would be nothing to put back.
    const Spreadsheet::SharedPtr<Spreadsheet::Book> held(book);
    books.RemoveAt(0);
    window.KeyDown(0x46, {true, false});
    // Put back before the checks, so the program ends with its book in the list whatever they
    // find.
    books.Insert(held);
    EXPECT_EQ(frame->FindAndReplace(), nullptr);
    EXPECT_TRUE(windows.made.empty());
}

} // namespace
} // namespace AppTest
