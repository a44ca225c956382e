/*
 * Drives a sheet tab strip without a real window and checks how it lays out, scrolls, selects and
 * paints its tabs. The fixture builds a book, a window and a strip model and puts a view on the
 * strip. Tests then call the view's mouse, key, timer and paint methods directly and read the
 * outcome from the view, the strip's selected index or the window's active sheet. Time and
 * modifier keys come from a virtual clock, and painting is recorded or compared with a stored
 * image. Make has to run before a test uses the strip, since it creates both strip and view.
 */
#include "controls/SheetTabs.h"

#include "PaintLogSupport.h"
#include "controls/ControlPainter.h"
#include "foundation/EventReceiver.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/SheetTabs.h"
#include "platform/GoldenImage.h"
#include "platform/HeadlessWindow.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CSheetTab;

namespace {

// Hears the strip's requests to open or close the sheet list.
class CDropRequests : public EventService::CReceiver {
public:
    // The id is checked before the downcast, so other events from the sender are passed over. A
    // drop-down event adds one entry, true when it asks to open the list.
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == VirtualControls::Events::Control::DropDownId)
            opens.push_back(static_cast<const VirtualControls::Events::Control::CDropDown&>(event).Open());
    }
    std::vector<bool> opens;
};

// Records the tab states the strip asks the painter for.
class CTabStatePainter : public DrawingLib::CControlPainter {
public:
    // Keeps the rectangle and state and draws nothing, so a fill logged under this painter comes
    // from the strip view itself.
    void DrawTab(DrawingLib::IDeviceContext&, const CRect& r, const CTabItemState& state) override
    {
        tabs.push_back({r, state});
    }
    struct Drawn {
        CRect rect;
        CTabItemState state;
    };
    std::vector<Drawn> tabs;
};

class SheetTabsTest : public ::testing::Test {
protected:
    // The instance is set before the creating reference is released, so the application lives on
    // through the singleton. The plain app pointer stays usable until the destructor clears that
    // instance.
    SheetTabsTest()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    }
    // The view goes first because it was built on the strip's raw pointer, and the application
    // goes last because the rest was created under it. The painter is global, so clearing it keeps
    // one test's painter out of the next.
    ~SheetTabsTest() override
    {
        view.reset();
        strip = nullptr;
        sheets.clear();
        window = nullptr;
        book = nullptr;
        DrawingLib::CControlPainter::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // Sheets "Sheet1".."SheetN" and a strip of the width bound to them.
    CSheetTab& Make(int count, int width)
    {
        for (int i = 0; i < count; ++i) {
            auto sheet = SharedPtr<Spreadsheet::Datasheet>::Adopt(
                app->GetFactory().CreateDatasheet(book.Get(), static_cast<std::uint32_t>(i)));
            // Indexes start at 0 and names at 1, so sheets[9] carries the name Sheet10.
            const std::string name = "Sheet" + std::to_string(i + 1);
            // Widens one char at a time, which is right here because the names are plain ASCII.
            sheet->SetName(std::u16string(name.begin(), name.end()));
            book->GetSheets().Add(sheet.Get());
            sheets.push_back(sheet);
        }
        window = Spreadsheet::MakeShared<Spreadsheet::Window>(book.Get());
        book->GetWindows().Add(window);
        // The first sheet is active before the strip is bound, so tests start from selected index
        // 0.
        window->ActiveSheet(sheets[0].Get());
        strip = SharedPtr<Controls::SheetTab>::Adopt(new Controls::SheetTab);
        strip->SetSize(width, 250);
        strip->SetWindow(window.Get());
        view = std::make_unique<CSheetTab>(strip.Get());
        view->OnAttach();
        view->SetHovered(true);
        drops.Subscribe(&view->Sender());
        return *view;
    }
    // The sums don't depend on which edge is larger, so this also works where y runs downwards
    // into negatives: top 0 and bottom -250 give -125.
    CPoint Middle(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Declared first, so it is destroyed after the members below it.
    Platform::VirtualClock clock;
    Spreadsheet::Application* app;
    SharedPtr<Spreadsheet::Book> book;
    std::vector<SharedPtr<Spreadsheet::Datasheet>> sheets;
    SharedPtr<Spreadsheet::Window> window;
    SharedPtr<Controls::SheetTab> strip;
    std::unique_ptr<CSheetTab> view;
    CDropRequests drops;
};

} // namespace

TEST_F(SheetTabsTest, OneSheetShowsNoArrowsAndNoDropButton)
{
    CSheetTab& tabs = Make(1, 5000);
    EXPECT_EQ(tabs.TabRects().size(), 1u);
    EXPECT_FALSE(tabs.LeftArrowEnabled());
    EXPECT_FALSE(tabs.RightArrowEnabled());
    EXPECT_FALSE(tabs.DropButtonShown());
    // The button's rectangle can still be asked for while the button is hidden, so hit testing has
    // to check more than the rectangle.
    EXPECT_EQ(tabs.ButtonAt(Middle(tabs.ButtonRect(CSheetTab::DropList))), CSheetTab::kNone);
}

TEST_F(SheetTabsTest, PressAndReleaseMustMeetOnOneTabToSelectIt)
{
    CSheetTab& tabs = Make(3, 5000);
    const CPoint second = Middle(tabs.TabRects()[1]), third = Middle(tabs.TabRects()[2]);
    tabs.OnLButtonDown(second);
    tabs.OnLButtonUp(third);
    // Neither the pressed tab 1 nor the released tab 2 is taken, so the first sheet stays
    // selected.
    EXPECT_EQ(strip->SelectedIndex(), 0u);
    tabs.OnLButtonDown(third);
    tabs.OnLButtonUp(third);
    EXPECT_EQ(strip->SelectedIndex(), 2u);
    // A click changes the window's active sheet along with the strip's own index.
    EXPECT_EQ(window->ActiveSheet(), sheets[2].Get());
}

TEST_F(SheetTabsTest, HeldRightArrowScrollsAtReleaseAndRepeatsAfter600ms)
{
    CSheetTab& tabs = Make(12, 2000);
    ASSERT_TRUE(tabs.RightArrowEnabled());
    const CPoint arrow = Middle(tabs.ButtonRect(CSheetTab::ScrollRight));
    tabs.OnLButtonDown(arrow);
    // The press alone moves nothing; the single step comes with the release.
    EXPECT_EQ(tabs.FirstVisible(), 0u);
    tabs.OnLButtonUp(arrow);
    EXPECT_EQ(tabs.FirstVisible(), 1u);

    tabs.OnLButtonDown(arrow);
    for (int tick = 0; tick < 3; ++tick) { // 200, 400, 600 ms: not yet
        clock.Advance(200);
        tabs.OnTimer(false);
    }
    EXPECT_EQ(tabs.FirstVisible(), 1u);
    // The clock now stands 800 ms after the press. The same moment is offered to both timers, so
    // only the timer flag can explain why the first call does nothing and the second scrolls.
    clock.Advance(200);
    tabs.OnTimer(true); // the slow timer never repeats
    EXPECT_EQ(tabs.FirstVisible(), 1u);
    tabs.OnTimer(false);
    EXPECT_EQ(tabs.FirstVisible(), 2u);
    // Once repeating has begun, a further 200 ms is enough for the next step; the 600 ms wait is
    // not served again.
    clock.Advance(200);
    tabs.OnTimer(false);
    EXPECT_EQ(tabs.FirstVisible(), 3u);
    // The release adds its own step even after repeats, from 3 to 4.
    tabs.OnLButtonUp(arrow);
    EXPECT_EQ(tabs.FirstVisible(), 4u);
}

TEST_F(SheetTabsTest, ActivatingASheetOutOfViewBringsItsTabIntoView)
{
    CSheetTab& tabs = Make(12, 2000);
    // Makes sure sheet 9 starts out of view, or the checks below would prove nothing.
    ASSERT_LT(tabs.LastVisible(), 9u);
    window->ActiveSheet(sheets[9].Get());
    EXPECT_EQ(strip->SelectedIndex(), 9u);
    EXPECT_LE(tabs.FirstVisible(), 9u);
    ASSERT_GE(tabs.LastVisible(), 9u);
    // TabRects starts at the first visible tab, so a sheet index must be lowered by FirstVisible.
    // With 6 as the first visible tab, sheet 9 would be entry 3.
    const CRect& rect = tabs.TabRects()[9 - tabs.FirstVisible()];
    EXPECT_LE(rect.right, tabs.ButtonRect(CSheetTab::ScrollRight).left);
    window->ActiveSheet(sheets[1].Get());
    // Scrolling back goes just far enough: sheet 1 becomes the leftmost tab and sheet 0 stays
    // hidden.
    EXPECT_EQ(tabs.FirstVisible(), 1u);
}

TEST_F(SheetTabsTest, WideningScrollsBackAsFarAsTheTabsFit)
{
    CSheetTab& tabs = Make(6, 2000);
    window->ActiveSheet(sheets[5].Get());
    ASSERT_GT(tabs.FirstVisible(), 0u);
    strip->SetSize(100000, 250);
    // The test passes the size change on to the view itself after changing the model.
    tabs.OnSizeChanged();
    EXPECT_EQ(tabs.FirstVisible(), 0u);
    EXPECT_EQ(tabs.LastVisible(), 5u);


    // Narrower again with the last sheet active, then a little wider: the
    // strip shows as many earlier tabs as fit and keeps the last one whole.
    strip->SetSize(2000, 250);
    tabs.OnSizeChanged();
    // Going to the first sheet and back to the last makes the strip scroll afresh at this width,
    // so narrowFirst doesn't depend on the earlier wide layout.
    window->ActiveSheet(sheets[0].Get());
    window->ActiveSheet(sheets[5].Get());
    const std::uint32_t narrowFirst = tabs.FirstVisible();
    ASSERT_GT(narrowFirst, 0u);
    strip->SetSize(2600, 250);
    tabs.OnSizeChanged();
    EXPECT_LT(tabs.FirstVisible(), narrowFirst);
    EXPECT_EQ(tabs.LastVisible(), 5u);
    EXPECT_LT(tabs.TabRects().back().right, tabs.ButtonRect(CSheetTab::ScrollRight).left);
}

TEST_F(SheetTabsTest, ArrowKeysSelectTheNeighboursAndCtrlSpaceOpensTheSheetList)
{
    CSheetTab& tabs = Make(3, 5000);
    // Key 37 is Left and 39 is Right. Left on the first sheet stays put, and the third Right below
    // stays on the last sheet, so neither end wraps round.
    tabs.OnKeyDown(37, 1, 0);
    EXPECT_EQ(strip->SelectedIndex(), 0u);
    tabs.OnKeyDown(39, 1, 0);
    tabs.OnKeyDown(39, 1, 0);
    tabs.OnKeyDown(39, 1, 0);
    EXPECT_EQ(strip->SelectedIndex(), 2u);
    tabs.OnKeyDown(37, 1, 0);
    EXPECT_EQ(strip->SelectedIndex(), 1u);

    tabs.OnChar(u' ', 1, 0);
    EXPECT_TRUE(drops.opens.empty());
    // The first flag is Ctrl and the second Shift. The view gets the same space character as
    // before, so the modifier alone makes the difference.
    clock.SetModifiers(true, false);
    tabs.OnChar(u' ', 1, 0);
    EXPECT_EQ(drops.opens, (std::vector<bool>{true}));
    EXPECT_EQ(tabs.GetDropWindowPlacement(), 3);
    // This takes the fixed parts off the drop window's width (cx); what is left must be room for
    // the names.
    const int height = tabs.GetDropWindowSize().cx - Spreadsheet::Defaults::ControlHeight() - 120;
    EXPECT_GT(height, 0); // the widest name
}

TEST_F(SheetTabsTest, AColouredTabIsTintedAndGetsAnOpaqueStrip)
{
    auto painter = std::make_shared<CTabStatePainter>();
    DrawingLib::CControlPainter::SetInstance(painter);
    CSheetTab& tabs = Make(2, 5000);
    sheets[1]->SetTabColor(Spreadsheet::Color::FromRgb(0x3366CC));
    paint_log::PainterTarget target(600, 30);
    tabs.Paint(target.dc);
    ASSERT_EQ(painter->tabs.size(), 2u);
    // Bit 0 of the mask says whether backColour applies. It is clear for the plain tab and set for
    // the coloured one.
    EXPECT_EQ(painter->tabs[0].state.mask & 1, 0);
    EXPECT_TRUE(painter->tabs[0].state.selected);
    EXPECT_EQ(painter->tabs[1].state.mask & 1, 1);
    // The tint is the tab colour 0x3366CC with 0xE5 in the top byte, while the strip below is
    // filled with the bare colour.
    EXPECT_EQ(painter->tabs[1].state.backColour, 0xE53366CCu);
    const CRect r = tabs.TabRects()[1];
    const int b = Spreadsheet::Defaults::LineWidth();
    bool strip = false;
    // With y running upwards, the strip is LineWidth(3) high and set in by b from the tab's sides
    // and bottom. If r were {0, 0, 100, -50}, b 1 and LineWidth(3) 3, it would be {1, -46, 99,
    // -49}.
    for (const auto& call : target.dc.calls)
        strip = strip || (call.what == "fill" && call.colour == 0x3366CC &&
                          call.rect == CRect{r.left + b, r.bottom + b + Spreadsheet::Defaults::LineWidth(3),
                                             r.right - b, r.bottom + b});
    EXPECT_TRUE(strip);

    // A hot coloured tab is not tinted.
    painter->tabs.clear();
    tabs.OnMouseMove(Middle(r));
    tabs.Paint(target.dc);
    EXPECT_EQ(painter->tabs[1].state.mask & 1, 0);
    EXPECT_TRUE(painter->tabs[1].state.hot);
}

TEST_F(SheetTabsTest, AStripWithSelectedHotAndColouredTabsMatchesItsGolden)
{
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    CSheetTab& tabs = Make(4, 3000);
    sheets[2]->SetTabColor(Spreadsheet::Color::FromRgb(0x3366CC));
    // Tab 0 is selected and the strip focused, tab 1 is hot, tab 2 is coloured and tab 3 is plain,
    // so one image covers the four looks.
    tabs.SetFocused(true, nullptr);
    tabs.OnMouseMove(Middle(tabs.TabRects()[1]));
    paint_log::PainterTarget target(288, 24);
    tabs.Paint(target.dc);
    // Without the variable the path is relative, so the test must then run from the folder that
    // holds controls.
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "controls/tests/data") + "/golden";
    EXPECT_EQ(Platform::CompareWithGolden(target.image, folder, "sheet_tabs", Platform::RenderTolerance()), "");
}
