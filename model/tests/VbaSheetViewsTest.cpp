/*
 * Checks the views that show a sheet, a chart sheet or a form, together with the layouts that hold
 * their selection and scroll position. Settings come from a view model, pass through the view and
 * are announced by events, which the tests count with a log subscribed to the sender in question.
 * Later tests link a data view, its panes and a sheet view, and follow a selection change from the
 * pane up to the data view. The last one removes what a view is showing and reads it through the
 * view afterwards.
 */
#include "EventIdLog.h"
#include "foundation/EventReceiver.h"
#include "model/Application.h"
#include "BookTestSupport.h"
#include "model/Book.h"
#include "model/DataView.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/FormDesigner.h"
#include "model/vba/Forms.h"
#include "model/vba/Project.h"
#include "model/vba/SheetViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
namespace Ev = Spreadsheet::Vba::EventTypes;

namespace {

// Sheet views listen to the application, which the first one makes; each
// test drops it again so that other tests see the plain switches.
class VbaSheetViewsTest : public ::testing::Test {
protected:
    void TearDown() override { Application::SetInstance(nullptr); }
};

} // namespace

TEST_F(VbaSheetViewsTest, NewDatasheetViewShowsA1WithDefaults)
{
    DatasheetView view;
    EXPECT_EQ(view.Kind(), 1002);
    EXPECT_EQ(view.TypeName(), u"XCell");
    EXPECT_EQ(view.Zoom(), 1.0);
    EXPECT_TRUE(view.HeadingsShown());
    EXPECT_TRUE(view.GridLinesShown());
    EXPECT_TRUE(view.ZerosShown());
    EXPECT_EQ(view.FrozenRows(), 0);
    auto* layout = static_cast<DatasheetLayout*>(view.Layout()->Cast(DatasheetLayout::TypeId()));
    ASSERT_NE(layout, nullptr);
    const _st_range a1(_st_point(0, 0));
    EXPECT_EQ(layout->activeCell, a1);
    EXPECT_EQ(layout->focusCell, a1);
    ASSERT_EQ(layout->Selection().ranges.size(), 1u);
    EXPECT_EQ(layout->Selection().ranges[0], a1);
    // Rows count from 0, so a top row of 0 puts A1 in the corner.
    EXPECT_EQ(layout->TopRow(), 0);
    // The pane interfaces a book window's view asks for.
    EXPECT_NE(Cast::To<PaneLayout>(static_cast<Object*>(layout)), nullptr);
    EXPECT_NE(Cast::To<DatasheetPane>(static_cast<Object*>(layout)), nullptr);
}

TEST_F(VbaSheetViewsTest, ViewModelSettingsReachTheView)
{
    DatasheetView view;
    auto model = MakeShared<DataView>(nullptr);
    model->SetDisplayGridlines(false);
    model->SetZoom(1.5);
    // Values set before the model is attached are taken over at this point. The frozen rows set
    // further down show that later changes also get through while it stays attached.
    view.SetViewModel(model.Get());
    EXPECT_FALSE(view.GridLinesShown());
    EXPECT_EQ(view.Zoom(), 1.5);

    model->SetFrozenRows(3);
    EXPECT_EQ(view.FrozenRows(), 3);

    Ids log;
    log.Subscribe(&view.Sender());
    // Detaching the model brings the zoom back from 1.5 to the default 1.0. It fires one event for
    // the change of model and one for the changed view.
    view.SetViewModel(nullptr);
    EXPECT_EQ(view.Zoom(), 1.0);
    EXPECT_EQ(log.Count(Ev::SheetView_Changed), 1);
    EXPECT_EQ(log.Count(Ev::SheetView_ViewModelChanged), 1);
}

TEST_F(VbaSheetViewsTest, LayoutsFireOnlyOnChange)
{
    DatasheetLayout layout;
    Ids log;
    log.Subscribe(&layout);
    // A new layout already stands at column 0, and the selection set next is its own, so neither
    // call changes anything and the log stays empty.
    layout.SetLeftColumn(0);
    RangeList same = layout.Selection();
    layout.SetSelection(same);
    EXPECT_TRUE(log.ids.empty());

    RangeList more = same;
    // One more range makes the selection differ from the current one, and row 7 differs from 0, so
    // each setter now fires once.
    more.ranges.push_back(_st_range(_st_point(4, 4)));
    layout.SetSelection(more);
    layout.SetTopRow(7);
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Layout_SelectionChanged), 1);
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Layout_TopRowChanged), 1);

    DatasheetLayout other;
    EXPECT_FALSE(other.Equals(layout));
    // AssignFrom copies the state that Equals compares, here the second range and the top row, so
    // the two layouts are equal afterwards.
    other.AssignFrom(layout);
    EXPECT_TRUE(other.Equals(layout));

    ChartsheetLayout a, b;
    EXPECT_TRUE(a.Equals(b));
}

TEST_F(VbaSheetViewsTest, SettingALayoutAttachesIt)
{
    ChartsheetView view;
    auto layout = MakeShared<ChartsheetLayout>();
    Ids fromLayout;
    fromLayout.Subscribe(layout.Get());
    Ids fromView;
    fromView.Subscribe(&view.Sender());
    // Both sides report the step: the layout that it was attached, the view that its layout is
    // changing and then that it has changed.
    view.SetLayout(layout.Get());
    EXPECT_EQ(fromLayout.Count(Spreadsheet::EventTypes::Layout_Attached), 1);
    EXPECT_EQ(fromView.Count(Ev::SheetView_LayoutChanging), 1);
    EXPECT_EQ(fromView.Count(Ev::SheetView_LayoutChanged), 1);
    // Setting the layout that is already in place is no change, so the count stays at 1.
    view.SetLayout(layout.Get());
    EXPECT_EQ(fromView.Count(Ev::SheetView_LayoutChanged), 1);
}

#include "model/ViewFactory.h"
#include "model/Window.h"

namespace {

// Supplies real datasheet layouts for the panes of a data view. The other products are null, so a
// test using this factory must not ask for a window or a view.
class LayoutFactory : public ViewFactory {
public:
    SharedPtr<Window> CreateWindow(WindowServices&) override { return nullptr; }
    SharedPtr<View> CreateDataView() override { return nullptr; }
    SharedPtr<View> CreateChartView() override { return nullptr; }
    SharedPtr<Object> CreateDatasheetLayout() override { return MakeShared<DatasheetLayout>(); }
};

} // namespace

TEST_F(VbaSheetViewsTest, FreezingPanesMovesTheLayoutsOfTheView)
{
    LayoutFactory factory;
    // The model is given the address of the factory, which is therefore declared first and
    // destroyed last.
    DataView model(&factory);
    model.SetFrozenRows(5);
    model.SetFrozenColumns(2);
    // Freezing 5 rows and 2 columns moves every pane, not just the scrolling one: each starts at
    // row 5 and column 2, right after the frozen part.
    for (unsigned position = 0; position < View::PaneCount; ++position) {
        auto* layout = Cast::To<DatasheetLayout>(model.Pane(static_cast<View::PanePosition>(position)).Get());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->TopRow(), 5);
        EXPECT_EQ(layout->LeftColumn(), 2);
        EXPECT_EQ(layout->OwnerView(), &model);
    }

    // The view passes on the selection of the pane a sheet view shows.
    DatasheetView view;
    auto* pane = Cast::To<DatasheetLayout>(model.Pane(View::LeftBottom).Get());
    view.SetViewModel(&model);
    view.SetLayout(pane);
    Ids log;
    // The log listens to the data view, not the pane, so the one event counted has been passed on.
    // A count of 2 would mean it was passed on twice.
    log.Subscribe(&model);
    RangeList selection;
    selection.ranges.push_back(_st_range(_st_point(1, 1)));
    pane->SetSelection(selection);
    EXPECT_EQ(log.Count(Spreadsheet::EventTypes::Layout_SelectionChanged), 1);
}

// A sheet or form removed while a view shows it stays readable through the
// view (the sanitizers catch a view left pointing at freed memory).
TEST_F(VbaSheetViewsTest, RemovingAShownSheetOrFormIsSafe)
{
    Testing::ApplicationFixture fixture;
    Book* book = fixture.app->AddBook();
    Sheets& sheets = book->GetSheets();
    auto second = SharedPtr<Datasheet>::Adopt(fixture.app->GetFactory().CreateDatasheet(book, sheets.NextFreeIndex()));
    second->SetName(u"Second");
    sheets.Add(second.Get());
    Sheet* shown = second.Get();
    // From here the test holds just a raw pointer. After the removal from the book's sheets, it is
    // the view that must keep the sheet alive for the reads that follow.
    second = nullptr;

    DatasheetView view;
    view.SetSheet(shown);
    sheets.Remove(shown);
    ASSERT_EQ(view.GetSheet(), shown);
    EXPECT_EQ(view.GetSheet()->Name(), u"Second");
    EXPECT_EQ(view.GetDatasheet(), shown);
    view.SetSheet(nullptr);

    auto form = MakeShared<Vba::Form>();
    form->SetClassName(u"UserForm1");
    book->GetProject().Forms().Insert(form);
    Vba::Form* designed = form.Get();
    // The same arrangement for a form: the test gives up its own holder, so the form view has to
    // keep the form once the project lets go of it.
    form = nullptr;
    Vba::Controls::FormView designer;
    designer.SetForm(designed);
    Vba::Forms& forms = book->GetProject().Forms();
    forms.RemoveAt(forms.IndexOf(designed));
    ASSERT_EQ(designer.GetForm(), designed);
    EXPECT_EQ(designer.GetForm()->ClassName(), u"UserForm1");
}
