// Table filter buttons on the grid and their drop-down, through the
// program's view factory and the headless window's events.

#include "views/tests/GridTestSupport.h"

#include "controls/tests/PaintLogSupport.h"

#include "controls/SheetView.h"
#include "foundation/Assert.h"
#include "model/Cell.h"
#include "model/IncrementalStyle.h"
#include "model/Rows.h"
#include "model/ShapeStyle.h"
#include "model/Style.h"
#include "model/Table.h"
#include "model/TableFilterButton.h"
#include "model/vba/Buttons.h"
#include "model/vba/Tree.h"
#include "platform/PopupPort.h"
#include "proxies/ControlProxyFactory.h"
#include "views/TableFilterButton.h"
#include "views/TableFilterDropDown.h"
#include "workbook/Factory.h"
#include "workbook/Tables.h"

#include <gtest/gtest.h>

namespace {

namespace VC = Spreadsheet::Vba::Controls;

// The application's factory makes the filter buttons the grid asks for;
// this book factory does the same on the workbook layers.
class CFilterBookFactory : public WbLib::CFactory {
public:
    // Answers kind 4098 with a bordered filter button and leaves other kinds to the workbook
    // factory.
    Spreadsheet::Shapes::Shape* CreateShape(std::int32_t kind) override
    {
        if (kind != 4098)
            return WbLib::CFactory::CreateShape(kind);
        auto* button = new Spreadsheet::Tables::FilterButton(4097);
        button->SetBorderStyle(1);
        return button;
    }
};

// Tests first add a table and fill its column, then call Open, which shows the sheet, paints it
// and presses the first filter button. The drop-down appears in a headless popup port, and ClickIn
// sends its mouse events there. The base fixture supplies the application, sheet, window and
// clock.
class CTableFilterFixture : public grid_test::CGridFixture {
public:
    CTableFilterFixture() : ports(clock, {0, 0, 1600, 1200})
    {
        // Set before anything is shown, because the grid asks this factory for its filter buttons.
        app->SetFactory(Spreadsheet::MakeShared<CFilterBookFactory>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        // The platform is given the address of a member, so the destructor has to take it back.
        Platform::SetPopups(&ports);
    }
    // The form is detached while the popup ports are still installed, since a test may end with
    // its drop-down open.
    ~CTableFilterFixture() override
    {
        form.Detach();
        table = nullptr;
        Platform::SetPopups(nullptr);
    }

    // A one-column table over the range whose header is "H".
    Spreadsheet::Tables::Table& AddTable(const std::u16string& range, std::int32_t totals = 0)
    {
        table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
        table->SetOwner(sheet.Get());
        table->SetRange(range);
        table->totalsRowCount = totals;
        // One column is added whatever the width of the range. A test with a wider range adds the
        // others itself.
        table->GetColumns().Add(
            Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn()));
        sheet->GetTables().Insert(table);
        return *table;
    }
    // Puts "H" in the header cell and the values below it: three values from A1 fill A2 to A4. An
    // empty value still creates its cell, which differs from a row that has none.
    void PutColumn(const std::vector<_st_variant>& values, const char* header = "A1")
    {
        const _st_range first = Cell(header);
        sheet->GetCell(first.first.row, first.first.column, true)->SetValue(_st_variant(std::u16string(u"H")));
        for (std::size_t i = 0; i < values.size(); ++i)
            sheet->GetCell(first.first.row + 1 + std::int32_t(i), first.first.column, true)->SetValue(values[i]);
    }
    // The view lists the buttons' models, so the matching child view is looked up by its model.
    // Returns null before the sheet is shown, for an index past the end, or when no child belongs
    // to the model.
    TableUI::CFilterButton* Button(std::size_t index = 0)
    {
        if (!view || index >= view->FilterButtons().size())
            return nullptr;
        // Brought to the base type first, so that both sides of the comparison are the same kind
        // of pointer.
        const auto* model = static_cast<Spreadsheet::Vba::ControlData*>(view->FilterButtons()[index].Get());
        for (std::size_t i = 0; i < view->GetChildCount(); ++i)
            if (VirtualControls::GetModel(view->GetChild(i)) == model)
                return dynamic_cast<TableUI::CFilterButton*>(view->GetChild(i));
        return nullptr;
    }
    // Shows the sheet, lays it out and presses the first filter button.
    TableUI::CFilterDropDownWnd* Open()
    {
        if (!view)
            Show();
        // Painting lays the grid out; the button is looked up and its rectangle read after that.
        window.Paint();
        TableUI::CFilterButton* button = Button();
        if (!button)
            return nullptr;
        PressButton();
        // The window object belongs to the button and outlives a closing, so tests keep this
        // pointer and ask HasHandle whether it is open.
        return button->DropDownWindow();
    }
    // A press and release in the middle of the first button. It opens a closed drop-down and
    // closes an open one. The sheet must already be shown with at least one filter button.
    void PressButton()
    {
        TableUI::CFilterButton* button = Button();
        const CRect r = view->GetShapeRect(view->FilterButtons()[0].Get());
        window.LButtonDown(At({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        window.LButtonUp(At({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        (void)button;
    }
    // Clicks a control of the drop-down through its window's events.
    void ClickIn(Spreadsheet::Vba::Control& control)
    {
        Platform::HeadlessPopupPort* port = ports.Last();
        ASSERT_NE(port, nullptr);
        // y points up, so the middle is below the top by subtraction: a top of -100 and a height
        // of 40 give -120.
        const CPoint middle{control.Left() + control.Width() / 2, control.Top() - control.Height() / 2};
        port->LButtonDown(At(middle));
        port->LButtonUp(At(middle));
        // A click on OK only posts the closing. Without this step the window would still have its
        // handle.
        port->RunPostedClose();
    }
    // Takes the labels of one level only; children are read by a further call.
    static std::vector<std::u16string> Labels(const VC::TreeItems& items)
    {
        std::vector<std::u16string> out;
        for (unsigned i = 0; i < items.Count(); ++i)
            out.push_back(items.Item(i)->Value(0).ToString());
        return out;
    }
    // The single top item, which holds all the values. Fetch it again after the drop-down is
    // reopened rather than keep an old reference.
    VC::TreeItem& Root(TableUI::CFilterDropDownWnd& drop) { return *drop.TreeModel()->Items().Item(0); }
    // Rows count from 0 and both ends are included, so (1, 4) stands for sheet rows 2 to 5.
    std::vector<bool> HiddenRows(std::int32_t first, std::int32_t last)
    {
        std::vector<bool> out;
        for (std::int32_t row = first; row <= last; ++row)
            out.push_back(sheet->GetRows().IsHidden(row));
        return out;
    }

    Platform::HeadlessPopupPorts ports;
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Table> table;
};

using Values = std::vector<_st_variant>;
_st_variant N(double value) { return _st_variant(value); }

} // namespace

TEST(TableFilterDropDown, ListsDistinctValuesAndFiltersByTheChecks)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A5");
    // The 3 occurs twice and the values are out of order; the list must show 1, 2, 3.
    f.PutColumn({N(3), N(1), N(3), N(2)});
    TableUI::CFilterDropDownWnd* drop = f.Open();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->HasHandle()) << "the press opened the drop-down";
    ASSERT_EQ(drop->TreeModel()->Items().Count(), 1u);
    VC::TreeItem& root = f.Root(*drop);
    EXPECT_EQ(root.Value(0).ToString(), u"(Select All)");
    EXPECT_EQ(f.Labels(root.Children()), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(root.CheckState(), 1) << "no filter: everything checked";
    EXPECT_TRUE(root.Expanded());

    // It opens below its button, left edges aligned.
    const CRect r = f.view->GetShapeRect(f.view->FilterButtons()[0].Get());
    const Platform::IntPoint corner = f.At({r.left, r.bottom});
    EXPECT_EQ(f.ports.Last()->Bounds().left, corner.x);
    EXPECT_EQ(f.ports.Last()->Bounds().top, corner.y);

    // Unchecking 2 and OK hides its row; the window closes.
    root.Children().Item(1)->SetCheckState(0);
    // State 2 is the mixed one: some children checked and some not.
    EXPECT_EQ(root.CheckState(), 2);
    f.ClickIn(*drop->OkButton());
    EXPECT_FALSE(drop->HasHandle());
    // The 2 was the fourth value, in A5, so the last of the four rows is hidden.
    EXPECT_EQ(f.HiddenRows(1, 4), (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(f.Button()->IsFiltered());

    // Opened again, the filter's values are the checked ones.
    f.PressButton();
    ASSERT_TRUE(drop->HasHandle());
    VC::TreeItem& again = f.Root(*drop);
    EXPECT_EQ(again.CheckState(), 2);
    EXPECT_EQ(again.Children().Item(0)->CheckState(), 1);
    EXPECT_EQ(again.Children().Item(1)->CheckState(), 0);

    // Checking everything and OK clears the filter.
    again.SetCheckState(1);
    f.ClickIn(*drop->OkButton());
    EXPECT_EQ(f.HiddenRows(1, 4), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(TablesLib::FilterList(*f.table->GetColumns().Item(0)), nullptr);
    EXPECT_FALSE(f.Button()->IsFiltered());
}

TEST(TableFilterDropDown, NothingCheckedDisablesOkAndKeepsTheFilter)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A4");
    f.PutColumn({N(1), N(2), N(3)});
    const Values kept{N(1), N(3)};
    // A filter is in place before the drop-down opens, so there is something to keep: row 2, which
    // holds the 2, is hidden.
    TablesLib::ApplyFilter(*f.table->GetColumns().Item(0), &kept);
    TableUI::CFilterDropDownWnd* drop = f.Open();
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->OkButton()->Enabled());
    f.Root(*drop).SetCheckState(0);
    EXPECT_FALSE(drop->OkButton()->Enabled());
    // Called directly, past the disabled button. With nothing checked it must leave the old filter
    // as it is instead of hiding every row.
    drop->ApplyFilter();
    EXPECT_EQ(f.HiddenRows(1, 3), (std::vector<bool>{false, true, false}));
    // One checked value is enough to allow OK again.
    f.Root(*drop).Children().Item(0)->SetCheckState(1);
    EXPECT_TRUE(drop->OkButton()->Enabled());
}

TEST(TableFilterDropDown, DatesGroupByYearMonthAndDay)
{
    struct Case {
        const char* name;
        bool cellFormat;   // the first data cell carries a date format
        bool columnFormat; // the column's data format is a date
    };
    // Either mark alone must be enough to show the column as dates, so each case gets a fresh
    // fixture with just one of them set.
    for (const Case& c : {Case{"first cell", true, false}, Case{"column format", false, true}}) {
        SCOPED_TRACE(c.name);
        CTableFilterFixture f;
        f.AddTable(u"A1:A4");
        // 2024-03-05, 2024-03-20, 2023-12-31
        f.PutColumn({N(45356), N(45371), N(45291)});
        if (c.cellFormat) {
            Spreadsheet::Style date;
            date.SetNumberFormat(14);
            // Only A2 gets the format. The two cells below it stay plain numbers and still have to
            // appear as dates.
            f.sheet->FindCell(1, 0)->SetStyle(f.book->Styles().FindOrAdd(date), true);
        }
        if (c.columnFormat) {
            Spreadsheet::IncrementalStyle date;
            date.numFmt = 14;
            f.table->GetColumns().Item(0)->GetStyleSet().data = f.book->IncrementalStyles().FindOrAdd(date);
        }
        TableUI::CFilterDropDownWnd* drop = f.Open();
        ASSERT_NE(drop, nullptr);
        VC::TreeItem& root = f.Root(*drop);
        // 2023 comes first although its date is the last in the column.
        ASSERT_EQ(f.Labels(root.Children()), (std::vector<std::u16string>{u"2023", u"2024"}));
        VC::TreeItem& y2024 = *root.Children().Item(1);
        EXPECT_EQ(f.Labels(root.Children().Item(0)->Children()), (std::vector<std::u16string>{u"December"}));
        ASSERT_EQ(f.Labels(y2024.Children()), (std::vector<std::u16string>{u"March"}));
        // Days are ordered as numbers; as text, "20" would come before "5".
        EXPECT_EQ(f.Labels(y2024.Children().Item(0)->Children()), (std::vector<std::u16string>{u"5", u"20"}));
        EXPECT_TRUE(y2024.Expanded()) << "two levels open";
        EXPECT_FALSE(y2024.Children().Item(0)->Expanded());

        // Unchecking a month filters by its days' serials.
        y2024.Children().Item(0)->SetCheckState(0);
        drop->ApplyFilter();
        // Both March dates are hidden and the December one in the third data row stays.
        EXPECT_EQ(f.HiddenRows(1, 3), (std::vector<bool>{true, true, false}));
    }
}

TEST(TableFilterDropDown, EmptyCellsShowAsEmptyAndMissingRowsShowNothing)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A6", 1);
    // The middle value is empty but has a cell, A3, and that cell is what gives the "(empty)"
    // entry.
    f.PutColumn({N(1), _st_variant(), N(2)});
    // Row 5 counted from 0 is A6, the totals row. Its text must not be offered as a value.
    f.sheet->GetCell(5, 0, true)->SetValue(_st_variant(std::u16string(u"total")));
    // Row 5 (A5) holds no cell; A6 is the totals row.
    TableUI::CFilterDropDownWnd* drop = f.Open();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(f.Labels(f.Root(*drop).Children()), (std::vector<std::u16string>{u"1", u"2", u"(empty)"}))
        << "in the value order, empty last";
}

TEST(TableFilterDropDown, SortButtonsSortTheDataRows)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A5", 1);
    f.PutColumn({N(3), N(1), N(2), _st_variant(std::u16string(u"sum"))});
    // Reads the three data rows and leaves out the header and the totals row below them.
    auto column = [&] {
        std::vector<double> out;
        for (std::int32_t row = 1; row <= 3; ++row)
            out.push_back(f.sheet->FindCell(row, 0)->Value().ToDouble());
        return out;
    };
    TableUI::CFilterDropDownWnd* drop = f.Open();
    ASSERT_NE(drop, nullptr);
    // The handler is called by the button's name, without a mouse click, so the posted closing has
    // to be run by hand below.
    drop->OnButtonClick(u"btnSortAsc");
    EXPECT_EQ(column(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(f.sheet->FindCell(4, 0)->Value().ToString(), u"sum") << "the totals row stays";
    f.ports.Last()->RunPostedClose();
    EXPECT_FALSE(drop->HasHandle());
    // The first sort closed the window, so it is opened again for the other direction.
    f.PressButton();
    drop->OnButtonClick(u"btnSortDesc");
    EXPECT_EQ(column(), (std::vector<double>{3, 2, 1}));
}

TEST(TableFilterDropDown, APressWhileOpenClosesIt)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A3");
    f.PutColumn({N(1), N(2)});
    TableUI::CFilterDropDownWnd* drop = f.Open();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->HasHandle());
    EXPECT_TRUE(f.Button()->IsDropped());
    // The window is gone at once here, with no posted closing to run, unlike after a click on OK.
    f.PressButton();
    EXPECT_FALSE(drop->HasHandle());
    EXPECT_FALSE(f.Button()->IsDropped());
    f.PressButton();
    EXPECT_TRUE(drop->HasHandle());
}

TEST(TableFilterDropDown, AFilteredButtonShowsTheFilterIconHotOrNot)
{
    CTableFilterFixture f;
    f.AddTable(u"A1:A3");
    f.PutColumn({N(1), N(2)});
    // Shown and painted without a press, so the button is drawn with its drop-down closed.
    f.Show();
    f.window.Paint();
    TableUI::CFilterButton* button = f.Button();
    ASSERT_NE(button, nullptr);
    // Paints the button anew and collects the calls whose name begins with "icon". The log keeps
    // the icon's number in the colour field.
    auto icons = [&] {
        paint_log::PainterTarget target(40, 40);
        button->Paint(target.dc);
        std::vector<std::uint32_t> ids;
        for (const auto& call : target.dc.calls)
            if (call.what.rfind("icon", 0) == 0)
                ids.push_back(call.colour);
        return ids;
    };
    EXPECT_TRUE(icons().empty());
    const Values one{N(1)};
    TablesLib::ApplyFilter(*f.table->GetColumns().Item(0), &one);
    EXPECT_EQ(icons(), (std::vector<std::uint32_t>{168}));
    button->SetHovered(true);
    // Hovering changes the icon from 168 to 169; the filter itself is untouched.
    EXPECT_EQ(icons(), (std::vector<std::uint32_t>{169}));
}

TEST(TableFilterDropDown, FilterButtonsSitOnTheHeaderCellsTopRightCornersAndScale)
{
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        CTableFilterFixture f;
        f.AddTable(u"B2:C4");
        // AddTable made the column for B; this one is for C, so that both header cells get a
        // button.
        f.table->GetColumns().Add(
            Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(f.app->GetFactory().CreateTableColumn()));
        // The zoom is set before the first layout, so the buttons are placed at that scale from
        // the start.
        f.model->SetZoom(zoom);
        f.Show();
        ASSERT_EQ(f.view->FilterButtons().size(), 2u);
        // The button is 18 pixels plus one border line on either side, and its size on screen
        // follows the zoom: 210 becomes 420 at 2.0 and 105 at 0.5.
        const int side = Utils::PixelsToHiEnglishX(18) + 2 * Spreadsheet::Defaults::LineWidth(1);
        for (std::size_t i = 0; i < 2; ++i) {
            const CRect r = f.view->GetShapeRect(f.view->FilterButtons()[i].Get());
            // Row 1 with columns 1 and 2, counted from 0, are the header cells B2 and C2. A
            // difference of 1 is allowed for rounding.
            const CRect cell = f.view->RangeToRect(_st_range(_st_point(1, 1 + std::int32_t(i))));
            EXPECT_NEAR(r.right, cell.right, 1);
            EXPECT_NEAR(r.top, cell.top, 1);
            EXPECT_NEAR(r.right - r.left, side * zoom, 1);
            EXPECT_NEAR(r.top - r.bottom, side * zoom, 1);
        }
    }
    // The sum depends on the screen's resolution, so the fixed number is checked at 96 dpi only.
    if (Utils::GetScreenDpi(true) == 96) {
        EXPECT_EQ(Utils::PixelsToHiEnglishX(18) + 2 * Spreadsheet::Defaults::LineWidth(1), 210);
    }
}

TEST(TableFilterDropDown, CollectFilterItemsRefusesANullItem)
{
    CTableFilterFixture f;
    auto tree = Spreadsheet::SharedPtr<VC::Tree>::Adopt(new VC::Tree);
    // Inserts an empty pointer as the only item. Collecting must stop with the named failure; a
    // normal return reaches ADD_FAILURE, and an exception of another type is not caught here.
    tree->Items().Insert(Spreadsheet::SharedPtr<VC::TreeItem>());
    std::vector<_st_variant> list;
    try {
        TableUI::CollectFilterItems(tree->Items(), list);
        ADD_FAILURE() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"CollectFilterItems: Invalid item");
    }
}
