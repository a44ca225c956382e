/*
 * Checks a chart area with its plot, axes, groups, title and legend, and the chartsheet and view
 * that show it. The area owns its parts and they point back to it, so several tests replace or
 * destroy an owner and then read those pointers. A rebuild runs from the area through the plot to
 * its groups and axes, then fires one change event from the area's sender; a book's calculate
 * event starts the same path. Most tests pass a null or fake book, and only the recalculation test
 * needs a real one from an application.
 */
#include "BookTestSupport.h"
#include "FakeBook.h"
#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "model/ChartArea.h"
#include "model/ChartEvents.h"
#include "model/Chartsheet.h"
#include "model/ChartView.h"
#include "model/ShapeList.h"
#include "model/vba/SheetViews.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Spreadsheet;
using namespace Spreadsheet::Charts;

namespace {

using Testing::EventLog;

TEST(ChartTest, NewChart)
{
    Area area(nullptr);
    EXPECT_TRUE(area.GetPlot().Empty());
    // The parts get their back pointer while the area is being constructed, before any setter is
    // called.
    EXPECT_EQ(area.GetPlot().GetArea(), &area);
    EXPECT_EQ(area.GetLegend().GetArea(), &area);
    EXPECT_EQ(area.GetTitle().GetArea(), &area);
    EXPECT_FALSE(area.GetView3D());
    EXPECT_FALSE(area.roundedCorners);
    const RichText::Style& title = area.ChartStyle().TitleText().Font();
    EXPECT_EQ(title.fontName, u"Calibri");
    EXPECT_EQ(title.fontSize, 18);
    EXPECT_TRUE(title.fontBold);
    const RichText::Style& body = area.ChartStyle().BodyText().Font();
    EXPECT_EQ(body.fontSize, 9);
    EXPECT_FALSE(body.fontBold);
    EXPECT_EQ(area.GetPlot().LayoutMode(), LayoutItem::LayoutAutomatic);
}

TEST(ChartTest, ChartsheetKind)
{
    Testing::FakeBook book;
    Chartsheet sheet(&book, 1);
    EXPECT_EQ(sheet.SheetKind(), 1001u);
    // Starts from a base pointer, so the cast has to recognise the sheet's kind at run time.
    EXPECT_EQ(Cast::To<Chartsheet>(static_cast<Sheet*>(&sheet)), &sheet);
}

TEST(ChartTest, GroupDefaultsAndVisitOrder)
{
    Bar bar;
    EXPECT_EQ(bar.gapWidth, 150);
    EXPECT_EQ(bar.overlap, 0);
    EXPECT_TRUE(bar.horizontal);
    EXPECT_EQ(Scatter().scatterStyle, 1);
    View3D view;
    EXPECT_EQ(view.depthPercent + view.heightPercent + view.perspective, 300);
    EXPECT_EQ(view.rotX, 90);
    EXPECT_EQ(view.rotY, 90);

    // Each override adds its own word, so the text shows both which overloads ran and in what
    // order.
    struct Order : Visitors::Chart {
        std::string seen;
        void Visit(const Charts::Chart&) override { seen += "chart "; }
        void Visit(const Chart1D&) override { seen += "1d "; }
        void Visit(const Chart2D&) override { seen += "2d "; }
        void Visit(const Pie&) override { seen += "pie "; }
        void Visit(const Pie3D&) override { seen += "pie3d"; }
        void Visit(const Bar&) override { seen += "bar"; }
    } order;
    // Called through the base reference, so the dynamic type decides the visits: the base level
    // comes first and the most derived last. A visitor handling several levels sees the general
    // part before the special one.
    static_cast<const Chart&>(Pie3D()).Accept(order);
    EXPECT_EQ(order.seen, "chart 1d pie pie3d");
    order.seen.clear();
    static_cast<const Chart&>(bar).Accept(order);
    EXPECT_EQ(order.seen, "chart 2d bar");
}

TEST(ChartTest, AxisLookupFallsBackToTheOtherList)
{
    Area area(nullptr);
    Plot& plot = area.GetPlot();
    auto category = MakeShared<AxisCat>();
    category->id = 7;
    auto value = MakeShared<AxisVal>();
    value->id = 8;
    plot.CategoryAxes().Insert(category);
    plot.ValueAxes().Insert(value);
    EXPECT_EQ(category->Owner(), &plot);
    auto line = MakeShared<Line>();
    // The id is looked up through the group's plot, so without one the result is null. Inside the
    // plot the matching list is tried and then the other: 7 asked for as a value axis finds the
    // category axis, 8 as a category axis finds the value axis, and 99 is in neither and gives
    // null.
    line->SetValueAxis(7); // found only among the category axes
    EXPECT_EQ(line->ValueAxis(), nullptr); // no plot yet
    plot.Insert(line);
    EXPECT_EQ(line->GetPlot(), &plot);
    line->SetValueAxis(7);
    EXPECT_EQ(line->ValueAxis(), category.Get());
    line->SetCategoryAxis(8);
    EXPECT_EQ(line->CategoryAxis(), value.Get());
    line->SetValueAxis(99);
    EXPECT_EQ(line->ValueAxis(), nullptr);
}

TEST(ChartTest, RebuildSendsOneChangePerChart)
{
    // Replaces the rebuild step with a counter, so the test sees how often the area asks its group
    // to rebuild without needing any data.
    struct CountingBar : Bar {
        int rebuilds = 0;
        void RebuildData() override { ++rebuilds; }
    };
    Area area(nullptr);
    auto bar = MakeShared<CountingBar>();
    area.GetPlot().Insert(bar);
    auto value = MakeShared<AxisVal>();
    area.GetPlot().ValueAxes().Insert(value);
    // Set before the axis log subscribes, so the axis event counted later comes from the rebuild.
    value->Scaling().SetMax(50.0);
    EventLog log;
    // Area changes are fired by the sender object, so the log subscribes there and not to the
    // area.
    log.Subscribe(&area.Sender());
    EventLog axisLog;
    axisLog.Subscribe(value.Get());
    area.Rebuild();
    EXPECT_EQ(log.Count(EventTypes::ChartArea_Changed), 1);
    EXPECT_EQ(bar->rebuilds, 1);
    EXPECT_TRUE(value->HasMaximum());
    EXPECT_EQ(value->Maximum(), 50.0);
    EXPECT_FALSE(value->HasMinimum());
    // At least one, because the number of announcements an axis makes in a rebuild is not fixed
    // here, unlike the single one of the area.
    EXPECT_GE(axisLog.Count(EventTypes::Axis_Changed), 1);

    // An emptied limit reaches the axis on the next rebuild, which clears the maximum of 50 taken
    // before.
    value->Scaling().SetMax(std::nullopt);
    area.Rebuild();
    EXPECT_FALSE(value->HasMaximum());
    EXPECT_EQ(log.Count(EventTypes::ChartArea_Changed), 2);
}

TEST(ChartTest, EachRecalculationRebuildsEachChartOnce)
{
    Testing::ApplicationFixture fixture;
    Book* book = fixture.app->AddBook();
    auto first = MakeShared<Area>(book);
    auto second = MakeShared<Area>(book);
    EXPECT_EQ(first->GetBook(), book);
    EXPECT_EQ(first->GetPlot().GetBook(), book);
    auto line = MakeShared<Line>();
    first->GetPlot().Insert(line);
    // Joining a plot whose area has a book subscribes the group to that book as well.
    EXPECT_TRUE(line->IsSubscribed(book));
    EventLog firstLog, secondLog;
    firstLog.Subscribe(&first->Sender());
    secondLog.Subscribe(&second->Sender());
    // The first area and its line both listen to the book, yet one calculation must give one
    // change for each area, not one for each listener.
    book->FireEvent(Event(EventTypes::Book_Calculate));
    EXPECT_EQ(firstLog.Count(EventTypes::ChartArea_Changed), 1);
    EXPECT_EQ(secondLog.Count(EventTypes::ChartArea_Changed), 1);
    // Other book events do not rebuild: the count stays at 1.
    book->FireEvent(Event(EventTypes::Book_Changed));
    EXPECT_EQ(firstLog.Count(EventTypes::ChartArea_Changed), 1);
}

TEST(ChartTest, TitleAndLayout)
{
    Area area(nullptr);
    EventLog log;
    log.Subscribe(&area.GetTitle());
    area.GetTitle().SetText(MakeShared<RichText::Text>());
    EXPECT_EQ(log.Count(EventTypes::Title_TextChanged), 1);
    ManualLayout layout;
    EXPECT_EQ(layout, ManualLayout());
    layout.left = 0.25;
    EXPECT_NE(layout, ManualLayout());
    // Giving a layout also switches the legend to manual mode; no separate call is needed.
    area.GetLegend().SetManualLayout(layout);
    EXPECT_EQ(area.GetLegend().LayoutMode(), LayoutItem::LayoutManual);
    EXPECT_EQ(area.GetLegend().Layout().left, 0.25);
}

TEST(ChartTest, ReplacedPlotForgetsTheArea)
{
    auto area = MakeShared<Area>(nullptr);
    // Holds the old plot past its replacement; otherwise it could be destroyed with the area's
    // reference and there would be nothing left to ask.
    SharedPtr<Plot> old(&area->GetPlot());
    area->SetPlot(MakeShared<Plot>());
    EXPECT_EQ(old->GetArea(), nullptr);
    SharedPtr<Plot> current(&area->GetPlot());
    area = nullptr;
    EXPECT_EQ(current->GetArea(), nullptr);
    // The plot reaches its book through the area, so it must answer null once the area is gone.
    EXPECT_EQ(current->GetBook(), nullptr);
}

} // namespace

namespace {

TEST(ChartTest, AreaIsAShapeOfKindTwo)
{
    Area area(nullptr);
    EXPECT_EQ(area.Kind(), 2);
    Shapes::Shape* shape = &area;
    EXPECT_EQ(Cast::To<Area>(shape), &area);
    EXPECT_EQ(Cast::To<Shapes::Shape>(shape), shape);
    struct Seen : Visitors::Shape {
        std::string order;
        void Visit(const Shapes::Shape&) override { order += "shape "; }
        void Visit(const Area&) override { order += "area"; }
    } seen;
    static_cast<const Shapes::Shape&>(area).Accept(seen);
    EXPECT_EQ(seen.order, "shape area");

    const Shapes::Style::Style& look = area.ChartStyle().ChartArea().ShapeStyle();
    const auto* fill = dynamic_cast<const Shapes::Style::FillSolid*>(look.GetFill());
    // Stops the test here if the fill is of another type, since the next line dereferences it.
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, Color(Color::ThemeColor, 12));
    ASSERT_NE(look.GetLine(), nullptr);
    EXPECT_EQ(look.GetLine()->width, 11);
    EXPECT_EQ(look.GetLine()->GetColor().Val, 14u);
    EXPECT_EQ(look.GetLine()->GetColor().LumMod, 15000);
    EXPECT_EQ(look.GetLine()->GetColor().LumOff, 85000);
    EXPECT_EQ(area.GetPlot().ShapeStyle().Geometry(), 12);
}

} // namespace

namespace {

TEST(ChartTest, ChartsheetFindsItsChartAndViewHasChartPanes)
{
    Testing::FakeBook book;
    Chartsheet sheet(&book, 1);
    // The sheet finds its chart among its shapes, so there is none until an area is added to the
    // list.
    EXPECT_EQ(sheet.Chart(), nullptr);
    auto area = MakeShared<Area>(nullptr);
    sheet.GetShapes().Add(area);
    EXPECT_EQ(sheet.Chart(), area.Get());

    ChartView view;
    view.SetZoom(1.5);
    for (auto position : {View::LeftTop, View::LeftBottom, View::RightTop, View::RightBottom})
        EXPECT_NE(Cast::To<Vba::Controls::ChartsheetLayout>(view.Pane(position).Get()), nullptr);
    SharedPtr<View> copy = view.Clone();
    EXPECT_EQ(copy->Zoom(), 1.5);
    // The clone takes over the zoom but has panes of its own, so the two views do not share a
    // layout object. It is returned as a plain view and still casts back to a chart view.
    EXPECT_NE(copy->Pane(View::LeftTop), view.Pane(View::LeftTop));
    EXPECT_NE(Cast::To<ChartView>(copy.Get()), nullptr);
}

} // namespace
