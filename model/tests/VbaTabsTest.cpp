/*
 * Checks the controls that show rows of tabs or columns: sheet tabs, a splitter, a header, a plain
 * tab strip and the tabs of a VBA project. A small book built here supplies sheets and one window,
 * and acts as its own window service and view factory. Sheet tabs take their content from the book
 * and their selection from the window, and choosing a tab changes the window in turn. The other
 * tests set up a control directly, then compare positions, widths and event counts with worked
 * values.
 */
#include "EventIdLog.h"
#include "FakeBook.h"
#include "foundation/EventReceiver.h"
#include "foundation/ObjectEvent.h"
#include "model/BookEvents.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/ViewFactory.h"
#include "model/Window.h"
#include "model/WindowServices.h"
#include "model/Windows.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetTabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
namespace Ev = Spreadsheet::Vba::EventTypes;

namespace {

// A book with named worksheets and one window.
class TabBook : public Testing::FakeBook, public WindowServices, public ViewFactory, public EventService::CSender {
public:
    explicit TabBook(std::initializer_list<const char16_t*> names)
    {
        // Sheet indexes start at 1, not 0.
        uint16_t index = 1;
        for (const char16_t* name : names) {
            auto* sheet = new Datasheet(this, index++);
            sheet->SetName(name);
            sheets.Add(sheet);
            // The new sheet starts with a reference held by this code. The list keeps its own, so
            // this one is given back, or the sheet would never be freed.
            sheet->Release();
        }
        // The window comes last, so it finds the sheets already in place.
        windows.Add(CreateWindow(*this));
    }

    Book* AsBook() override { return nullptr; }
    Sheets& GetSheets() override { return sheets; }
    Windows& GetWindows() override { return windows; }
    ViewFactory& GetViewFactory() override { return *this; }
    const EventService::CSender* BookSender() const override { return this; }
    const EventService::CSender* SheetsSender() const override { return &sheets.Sender(); }
    bool IsBeforeSaveEvent(const EventService::CEvent&) const override { return false; }
    void SetActiveWindow(Window*) override {}
    void Activate() override {}
    bool OnBeforeClose() override { return false; }
    bool AskSave() override { return true; }
    void RemoveWindow(Window* window) override { windows.RemoveAt(windows.IndexOf(window)); }

    SharedPtr<Window> CreateWindow(WindowServices& book) override { return MakeShared<Window>(&book); }
    SharedPtr<View> CreateDataView() override { return MakeShared<DataView>(nullptr); }
    SharedPtr<View> CreateChartView() override { return nullptr; }
    SharedPtr<Object> CreateDatasheetLayout() override { return nullptr; }

    Window& GetWindow() { return *windows.Item(0); }
    // Looks the sheet up by name among all sheets, so hidden ones are found as well.
    Sheet* Named(const char16_t* name) { return sheets.Item(std::u16string_view(name)); }

    Windows windows;
};

std::vector<std::u16string> TabTexts(const SheetTab& strip)
{
    std::vector<std::u16string> texts;
    for (const auto& tab : strip.GetTabs())
        texts.push_back(tab->Text());
    return texts;
}

} // namespace

TEST(VbaTabsTest, HiddenSheetsGetNoTabAndTabsFollowTheActiveSheet)
{
    TabBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
    // Hidden before the strip gets its window, so that the first filling of the strip already has
    // to leave this sheet out.
    book.Named(u"Sheet2")->SetVisibility(2);
    SheetTab strip;
    strip.SetWindow(&book.GetWindow());

    EXPECT_EQ(TabTexts(strip), (std::vector<std::u16string>{u"Sheet1", u"Sheet3"}));
    EXPECT_EQ(strip.Rows()->Count(), 2u);
    EXPECT_EQ(strip.SelectedIndex(), 0u);

    book.GetWindow().ActiveSheet(book.Named(u"Sheet3"));
    // The index counts tabs, not sheets: Sheet3 is the third sheet but, with Sheet2 hidden, the
    // second tab, so its index is 1.
    EXPECT_EQ(strip.SelectedIndex(), 1u);

    // Choosing a tab activates its sheet.
    strip.SetSelectedIndex(0);
    EXPECT_EQ(book.GetWindow().ActiveSheet(), book.Named(u"Sheet1"));

    book.Named(u"Sheet2")->SetVisibility(0);
    // The test fires the structure event by hand. After it the strip lists all three sheets, with
    // Sheet2 back in its place in the middle.
    book.FireEvent(Spreadsheet::Event(Spreadsheet::EventTypes::Book_StructureChanged));
    EXPECT_EQ(TabTexts(strip), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Sheet3"}));
}

TEST(VbaTabsTest, SplitterCollapsesOrClampsByMode)
{
    struct Step {
        std::int32_t set;
        std::int32_t expected;
    };
    struct Case {
        std::int32_t minimum;
        std::int32_t maximum;
        std::int32_t mode;
        std::vector<Step> steps;
    };
    // With the range 100 to 500, mode 2 collapses below the minimum (50 gives -1) and clamps above
    // the maximum (600 gives 500). Mode 0 does the reverse: 600 gives -1 and 50 gives 100. A
    // position of -1 stands for collapsed.
    const Case cases[] = {
        {100, 500, 2, {{50, -1}, {600, 500}, {300, 300}}},
        {100, 500, 0, {{600, -1}, {50, 100}}},
        {0, 0, 2, {{300, 0}, {-5, -1}}},
        {500, 100, 1, {{300, -1}}}, // no room between them: nothing moves
    };
    for (const Case& c : cases) {
        // Each case has a fresh splitter, but its steps run on the same one, so a step also shows
        // that the splitter leaves the state the step before put it in.
        Splitter splitter;
        splitter.SetMinimum(c.minimum);
        splitter.SetMaximum(c.maximum);
        splitter.SetCollapseMode(c.mode);
        for (const Step& step : c.steps) {
            splitter.SetSplitPosition(step.set);
            EXPECT_EQ(splitter.SplitPosition(), step.expected) << c.mode << " " << step.set;
        }
    }

    Splitter splitter;
    splitter.SetMinimum(100);
    splitter.SetMaximum(500);
    // The starting position is set before the log subscribes, so it is not counted. Of the two
    // equal calls that follow, the first alone is a change.
    splitter.SetSplitPosition(200);
    Ids log;
    log.Subscribe(&splitter.Sender());
    splitter.SetSplitPosition(300);
    splitter.SetSplitPosition(300);
    EXPECT_EQ(log.Count(Ev::Splitter_PositionChanged), 1);
    EXPECT_EQ(splitter.Value(), _st_variant(300.0));
}

TEST(VbaTabsTest, HeaderSharesTheFreeWidthAndDrivesItsScrollBar)
{
    Header header;
    for (auto [width, share] : {std::pair{200, false}, std::pair{100, true}, std::pair{300, true}}) {
        auto column = MakeShared<Vba::Controls::Column>();
        column->SetWidth(width);
        column->SetProportional(share);
        header.GetColumns()->Insert(column);
    }
    // The fixed column keeps 200 of the 1000. The other 800 is shared in the ratio of the widths
    // 100 and 300, which gives 200 and 600.
    header.SetSize(1000, 200);
    std::vector<std::int32_t> widths;
    for (const auto& column : *header.GetColumns())
        widths.push_back(column->Width());
    EXPECT_EQ(widths, (std::vector<std::int32_t>{200, 200, 600}));

    Header wide;
    for (int width : {700, 800}) {
        auto column = MakeShared<Vba::Controls::Column>();
        column->SetWidth(width);
        wide.GetColumns()->Insert(column);
    }
    wide.SetSize(1000, 200);
    auto bar = MakeShared<Scrollbar>();
    // Hidden on purpose, so that finding it visible later proves the header showed it.
    bar->SetVisible(false);
    wide.SetScrollbar(bar.Get());
    // The columns take 700 + 800 = 1500 and the header is 1000 wide, so 500 is left to scroll, and
    // a large step moves by one full width.
    EXPECT_EQ(bar->Max(), 500u);
    EXPECT_EQ(bar->LargeChange(), 1000);
    EXPECT_TRUE(bar->Visible());
}

TEST(VbaTabsTest, TabStripRowsFollowItsTabs)
{
    TabStrip strip;
    EXPECT_EQ(strip.GetFont()->Flags(), 2u);
    Ids log;
    log.Subscribe(&strip.Sender());
    // A typed null pointer, so that the tab item is made for no sheet.
    Sheet* none = nullptr;
    strip.AddTab(MakeShared<SheetTabItem>(none).Get());
    EXPECT_EQ(strip.Rows()->Count(), 1u);
    strip.SetSelectedIndex(0);
    EXPECT_EQ(log.Count(Ev::ListItems_ListIndexChanged), 1);
    strip.ClearTabs();
    EXPECT_EQ(strip.SelectedIndex(), ListItems::None);
    // One event came from adding the tab and one from clearing.
    EXPECT_EQ(log.Count(Ev::TabStrip_TabsChanged), 2);

    strip.AddTab(MakeShared<SheetTabItem>(none).Get());
    auto copy = SharedPtr<Vba::Control>::Adopt(strip.Clone());
    auto* copied = static_cast<TabStrip*>(copy->Cast(TabStrip::TypeId()));
    // A copy takes over the rows but not the tabs behind them, so the two counts differ here
    // although they agree in the original.
    EXPECT_EQ(copied->Rows()->Count(), 1u);
    EXPECT_EQ(copied->GetTabs().Count(), 0u);
}

#include "VbaTestSupport.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"

TEST(VbaTabsTest, ProjectTabsShowAFormAsDesignerAndCode)
{
    Testing::FakeBook sheets;
    auto sheet = SharedPtr<Datasheet>::Adopt(new Datasheet(&sheets, 1));
    VbaTest::FakeBook book;
    auto project = VbaTest::Make<Vba::Project>(&book);
    auto form = VbaTest::Make<Vba::Form>();
    form->SetClassName(u"Picker");

    // Names the module and links it to its owner before inserting it, so the project already knows
    // at the insert whether it belongs to a sheet, a form or nothing.
    auto add = [&](SharedPtr<Vba::Module> module, const char16_t* name, Vba::ModuleOwner* owner) {
        module->SetName(name);
        if (owner)
            owner->SetModule(static_cast<Vba::ObjectModule*>(module->Cast(Vba::ObjectModule::TypeId())));
        project->Modules().Insert(module);
    };
    add(VbaTest::Make<Vba::CodeModule>(), u"Module1", nullptr);
    add(VbaTest::Make<Vba::ObjectModule>(), u"PickerForm", form.Get());
    add(VbaTest::Make<Vba::ObjectModule>(), u"Sheet1", sheet.Get());

    VbProjectTab strip;
    strip.SetProject(project.Get());
    std::vector<std::u16string> texts;
    for (const auto& tab : strip.GetTabs())
        texts.push_back(tab->Text());
    // Three modules give four tabs, because the form has two: one with its class name and one with
    // the name of its module. The order is sheet, form, code module, the reverse of the order of
    // insertion.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"[S]Sheet1", u"[FC]Picker", u"[F]PickerForm", u"Module1"}));
    EXPECT_EQ(strip.SelectedIndex(), 0u);

    // The code module stands last, so the last index removes Module1, and with it one tab.
    project->Modules().RemoveAt(project->Modules().Count() - 1);
    EXPECT_EQ(strip.GetTabs().Count(), 3u);
}
