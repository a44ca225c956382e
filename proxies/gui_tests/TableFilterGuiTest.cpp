// A table's filter drop-down on the worksheet grid in a real window, used
// with xdotool: the header's button opens it below itself, a value is
// unticked, OK closes it and the value's rows are hidden.

#include "controls/FormImpl.h"
#include "controls/HostWindow.h"
#include "controls/Tree.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/TableFilterButton.h"
#include "model/vba/Buttons.h"
#include "model/vba/SheetViews.h"
#include "model/vba/Tree.h"
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"
#include "proxies/ControlProxyFactory.h"
#include "views/DatasheetView.h"
#include "views/TableFilterButton.h"
#include "views/TableFilterDropDown.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Returns once xdotool has finished, and is true only when it exits with status 0. The effect of a
// click shows only when events are pumped afterwards.
bool FilterShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The program's factory makes the filter buttons the grid asks for (kind
// 4098); this book factory does the same on the workbook layers.
class CFilterGuiBookFactory : public WbLib::CFactory {
public:
    Spreadsheet::Shapes::Shape* CreateShape(std::int32_t kind) override
    {
        // Every other kind is left to the workbook's factory, so only the filter buttons differ
        // from the ordinary book.
        if (kind != 4098)
            return WbLib::CFactory::CreateShape(kind);
        auto* button = new Spreadsheet::Tables::FilterButton(4097);
        button->SetBorderStyle(1);
        return button;
    }
};

class CFilterGuiHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        // Appends and does not clear, so models already collected are kept. The pointers own
        // nothing; the fixture holds the grid they refer to.
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

// Screen pixels of a point given in units of a form (y up).
std::string ScreenOf(const Platform::Window& window, CPoint formPoint)
{
    // Converts in place, which is harmless to the caller because the point was passed by value.
    // The window must be the one the form belongs to: the popup has its own, with its own place on
    // the screen.
    Utils::ToPixels(formPoint);
    const Platform::IntPoint p = window.ClientToScreen({formPoint.x, formPoint.y});
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

class TableFilterGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
        VirtualForm::InstallHostFailureHandler();
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        // The book factory has to be in place before the grid shows the table, since the filter
        // buttons are made through it.
        app->SetFactory(Spreadsheet::MakeShared<CFilterGuiBookFactory>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        // A one-column table over A1:A5: header "H", values 3, 1, 3, 2.
        const double values[] = {3, 1, 3, 2};
        sheet->GetCell(0, 0, true)->SetValue(_st_variant(std::u16string(u"H")));
        // Rows are counted from 0 and row 0 is the header, so A2 to A5 (rows 1 to 4) get 3, 1, 3
        // and 2. The checks at the end of the test rest on this layout.
        for (int i = 0; i < 4; ++i)
            sheet->GetCell(1 + i, 0, true)->SetValue(_st_variant(values[i]));
        table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
        table->SetOwner(sheet.Get());
        table->SetRange(u"A1:A5");
        // The range is one column wide, so the table gets exactly one column object.
        table->GetColumns().Add(
            Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn()));
        sheet->GetTables().Insert(table);
        book->Open();

        grid = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView>::Adopt(
            new Spreadsheet::Vba::Controls::DatasheetView);
        grid->SetSize(Utils::PixelsToHiEnglishX(400), Utils::PixelsToHiEnglishY(300));
        grid->SetSheet(sheet.Get());
        host.roots = {grid.Get()};
        ASSERT_TRUE(host.Create({u"Table filter", {400, 300}, {60, 60}}));
        real = host.Window();
        ASSERT_TRUE(Platform::PumpEvents([&] { return real->NativeId() != 0; }, 3000));
        Platform::PumpEvents([] { return false; }, 300);
        // The grid's view is made by the host, not by the fixture, so it has to be looked up among
        // the host's controls. It stays null if none is found, which the test checks first.
        for (const auto& control : host.Controls())
            if (auto* found = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get()))
                view = found;
    }
    void TearDown() override
    {
        // The window and its views go before the models they point at. The grid then lets go of
        // the sheet, and the table, sheet and book follow from the inside out. After Destroy the
        // view and real pointers must not be used.
        host.Destroy();
        if (grid)
            grid->SetSheet(nullptr);
        table = nullptr;
        sheet = nullptr;
        book = nullptr;
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
        Platform::SetCallbackFailureHandler({});
    }
    // Finds the view of the first filter button. The grid lists the buttons as models and holds
    // their views among its children, so the two are matched by comparing model pointers. Null if
    // there is no grid view, no button, or no child showing that model.
    TableUI::CFilterButton* Button()
    {
        if (!view || view->FilterButtons().empty())
            return nullptr;
        // Cast to the base class first, so that the comparison below is between pointers of the
        // kind GetModel's result is compared as, whatever the derived layout.
        const auto* model = static_cast<Spreadsheet::Vba::ControlData*>(view->FilterButtons()[0].Get());
        for (std::size_t i = 0; i < view->GetChildCount(); ++i)
            if (VirtualControls::GetModel(view->GetChild(i)) == model)
                return dynamic_cast<TableUI::CFilterButton*>(view->GetChild(i));
        return nullptr;
    }

    Spreadsheet::Application* app = nullptr;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Table> table;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DatasheetView> grid;
    CFilterGuiHost host;
    Platform::RealWindow* real = nullptr;
    // Belongs to the host's controls; set at the end of SetUp.
    VirtualControls::CDatasheetView* view = nullptr;
};

TEST_F(TableFilterGui, TheDropDownOpensBelowItsButtonAndOkLeavesTheRowsFiltered)
{
    ASSERT_NE(view, nullptr);
    TableUI::CFilterButton* button = Button();
    ASSERT_NE(button, nullptr) << "the header shows a filter button";

    // The shape's rectangle is relative to the grid's view, while ScreenOf wants a point of the
    // form, so the view's position on the form is added. For example, a button from 80 to 100 in a
    // view at 5 has its middle at 5 + 90 = 95.
    const CRect r = view->GetShapeRect(view->FilterButtons()[0].Get());
    const CPoint viewAt = VirtualControls::GetFormPosition(view);
    const CPoint middle{viewAt.x + (r.left + r.right) / 2, viewAt.y + (r.top + r.bottom) / 2};
    ASSERT_TRUE(FilterShell("xdotool mousemove " + ScreenOf(*real, middle) + " click 1"));
    // The window object, its port and its visibility are tested in turn, because any of them may
    // still be missing while events are being handled.
    ASSERT_TRUE(Platform::PumpEvents(
        [&] { return button->DropDownWindow() && button->DropDownWindow()->Port() &&
                     button->DropDownWindow()->Port()->IsVisible(); },
        3000))
        << "the drop-down opens";
    // This reference is good only while the button keeps its drop-down window, so it must not be
    // used once OK has been clicked.
    TableUI::CFilterDropDownWnd& drop = *button->DropDownWindow();
    Platform::PumpEvents([] { return false; }, 300);

    // Below the button: the popup's top-left is at or under the button's bottom.
    CPoint bottomLeft{viewAt.x + r.left, viewAt.y + r.bottom};
    Utils::ToPixels(bottomLeft);
    const Platform::IntPoint buttonBottom = real->ClientToScreen({bottomLeft.x, bottomLeft.y});
    const Platform::IntPoint popupTop = drop.Port()->GetWindow().ClientToScreen({0, 0});
    // Screen y grows downwards, so a popup below the button has the larger y. One pixel of overlap
    // is allowed.
    EXPECT_GE(popupTop.y, buttonBottom.y - 1);

    // "(Select All)" over 1, 2, 3: untick 2 (row 2) at its check square.
    VirtualControls::CTree* tree = nullptr;
    for (const auto& control : drop.Controls())
        if (auto* found = dynamic_cast<VirtualControls::CTree*>(control.Get()))
            tree = found;
    ASSERT_NE(tree, nullptr);
    // The root is the "(Select All)" item. The four cells 3, 1, 3, 2 give three children, since
    // the repeated 3 is listed once, and in ascending order 2 is the child at index 1.
    const auto& root = *drop.TreeModel()->Items().Item(0);
    ASSERT_EQ(root.Children().Count(), 3u);
    ASSERT_EQ(root.Children().Item(1)->Value(0).ToString(), u"2");
    // Tree rows count the root as row 0, so the child at index 1 is on row 2.
    const CRect check = tree->GetCheckRect(2, 0);
    const CPoint treeAt = VirtualControls::GetFormPosition(tree);
    const CPoint checkMiddle{treeAt.x + (check.left + check.right) / 2, treeAt.y + (check.top + check.bottom) / 2};
    ASSERT_TRUE(FilterShell("xdotool mousemove " + ScreenOf(drop.Port()->GetWindow(), checkMiddle) + " click 1"));
    // Waiting for the model to change makes sure the tick is gone before OK is pressed; OK would
    // otherwise filter nothing out.
    ASSERT_TRUE(Platform::PumpEvents([&] { return root.Children().Item(1)->CheckState() == 0; }, 2000))
        << "the click unticks 2";

    const Spreadsheet::Vba::Controls::Button& ok = *drop.OkButton();
    // On the form y grows upwards, so the middle lies below Top: with Top at -100 and Height 20 it
    // is at -110.
    const CPoint okMiddle{ok.Left() + ok.Width() / 2, ok.Top() - ok.Height() / 2};
    ASSERT_TRUE(FilterShell("xdotool mousemove " + ScreenOf(drop.Port()->GetWindow(), okMiddle) + " click 1"));
    // Closing may hide the window, drop its port or free it altogether. The lambda therefore asks
    // the button each time instead of using the reference taken earlier.
    EXPECT_TRUE(Platform::PumpEvents(
        [&] { return !button->DropDownWindow() || !button->DropDownWindow()->Port() ||
                     !button->DropDownWindow()->Port()->IsVisible(); },
        3000))
        << "OK closes the drop-down";
    // The condition never holds, so events are pumped for the whole time limit and anything still
    // pending after the close can finish before the rows are read.
    Platform::PumpEvents([] { return false; }, 200);

    // Row 5 (A5 holds 2) is hidden, the others show.
    const auto& rows = sheet->GetRows();
    // Indexes 1 to 3 are A2 to A4 with 3, 1 and 3, which stay ticked. Index 4 is A5, the only row
    // holding the unticked 2.
    EXPECT_FALSE(rows.IsHidden(1));
    EXPECT_FALSE(rows.IsHidden(2));
    EXPECT_FALSE(rows.IsHidden(3));
    EXPECT_TRUE(rows.IsHidden(4));
}

} // namespace
