// Bar and column groups: where slots and bars fall, the fractions of the
// values along the value axis by grouping, the room kept for the axes, the
// gridlines and the bars drawn.

#include "charts/AreaView.h"
#include "charts/Axis.h"
#include "charts/BarChart.h"
#include "charts/Plot.h"
#include "charts/tests/ChartPaintSupport.h"
#include "charts/tests/ChartGroupSupport.h"
#include "charts/tests/ChartTestSupport.h"

#include "model/ShapeStyle.h"
#include "platform/Font.h"

#include <cmath>

namespace chart_test {

namespace {

using namespace ChartUI;
namespace SS = Spreadsheet::Shapes::Style;

// Adds nothing to the group fixture and serves to give these tests a suite name of their own.
class CBarGroups : public CGroupFixture {};

} // namespace

TEST(CBarLayout, CategorySlotsAndTheBarsInThem)
{
    using BarLayout::CategorySlot;
    using BarLayout::SeriesSlot;
    using Span = BarLayout::Span;
    // Both ends are compared exactly, which works because the expected positions are whole
    // numbers.
    const auto same = [](Span a, Span b) { return a.lo == b.lo && a.hi == b.hi; };
    // Four categories between the ticks, 1000 wide, gap 150: slots of 250
    // and bars of 100 centred in them.
    for (int a = 0; a < 4; ++a)
        EXPECT_TRUE(same(CategorySlot(0, 1000, 4, a, false, false, true, 150, 1), Span{a * 250 + 75, a * 250 + 175}))
            << a;
    // Without the gap the slot is returned whole: category 2 of four has 500 to 750, and the 150
    // is ignored.
    EXPECT_TRUE(same(CategorySlot(0, 1000, 4, 2, false, false, false, 150, 1), Span{500, 750}));
    // On the ticks: the first and the last category get half slots.
    EXPECT_TRUE(same(CategorySlot(0, 1000, 4, 0, true, false, false, 150, 1), Span{0, 125}));
    EXPECT_TRUE(same(CategorySlot(0, 1000, 4, 3, true, false, false, 150, 1), Span{875, 1000}));
    EXPECT_TRUE(same(CategorySlot(0, 1000, 4, 1, true, false, false, 150, 1), Span{125, 375}));
    // Reversed: category 0 on the far side.
    EXPECT_TRUE(same(CategorySlot(0, 1000, 4, 0, false, true, false, 150, 1), Span{750, 1000}));
    // An index equal to the count is past the last category and gives an empty span. So does a
    // count of zero, which would otherwise be divided by.
    EXPECT_TRUE(CategorySlot(0, 1000, 4, 4, false, false, false, 150, 1).Empty());
    EXPECT_TRUE(CategorySlot(0, 1000, 0, 0, false, false, true, 0, 1).Empty());

    // Three series: thirds; overlapping by half: half-wide bars a quarter
    // apart; spaced by half: quarter-wide bars 1.5 quarters apart.
    const Span slot{0, 1200};
    // The width is the slot divided by n - (n - 1) * overlap / 100. For three series and an
    // overlap of 50 that is 1200 / 2 = 600, and the step is the half that is not overlapped, 300.
    // An overlap of -50 gives 1200 / 4 = 300 and steps of 450. Values beyond 100 or -100 are held
    // to those limits: 1000 acts as 100, and -100000 acts as -100, giving 1200 / 5 = 240.
    const struct {
        int overlap;
        int width;
        int step;
    } cases[] = {{0, 400, 400}, {50, 600, 300}, {-50, 300, 450}, {100, 1200, 0}, {1000, 1200, 0}, {-100000, 240, 480}};
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i) {
            const Span sub = SeriesSlot(slot, i, 3, c.overlap);
            EXPECT_EQ(sub.hi - sub.lo, c.width) << c.overlap;
            EXPECT_EQ(sub.lo, i * c.step) << c.overlap;
        }
    // Three series have the indexes 0 to 2, so index 3 gets no place in the slot.
    EXPECT_TRUE(SeriesSlot(slot, 3, 3, 0).Empty());
}

TEST_F(CBarGroups, ValueFractionsByGrouping)
{
    // A row is one category with a value for each series. Fractions are measured from the minimum:
    // stacked from 40 to 180, the values 50, 55 and 60 end at 50, 105 and 165, which lie 10, 65
    // and 125 above 40 in a range of 140. In the last case the values are shares of their total, 1
    // / 4 and 4 / 4.
    const struct {
        std::int32_t grouping;
        double min, max;
        std::vector<double> row;
        std::vector<double> fractions;
    } cases[] = {
        {0, 0, 100, {25}, {0.25}},
        {1, 0, 40, {10, 20}, {0.25, 0.75}},
        {1, 40, 180, {50, 55, 60}, {10.0 / 140, 65.0 / 140, 125.0 / 140}},
        {2, 0, 1, {1, 3}, {0.25, 1.0}},
    };
    for (const auto& c : cases) {
        C::Area& area = Chart({c.row}, c.min, c.max, c.grouping);
        book->Open();
        CChart2D& group = GroupView(View(area));
        EXPECT_DOUBLE_EQ(group.RangeFirst(), c.min);
        EXPECT_DOUBLE_EQ(group.RangeLast(), c.max);
        ASSERT_EQ(group.Points().size(), c.row.size());
        for (unsigned i = 0; i < c.row.size(); ++i) {
            // Points are indexed by series first and category second, so the single row leaves one
            // point in each series.
            ASSERT_EQ(group.Points()[i].size(), 1u) << c.grouping;
            EXPECT_NEAR(group.Points()[i][0].largest, c.fractions[i], 1e-12) << c.grouping << " series " << i;
        }
    }
}

TEST_F(CBarGroups, TheAxesGetBandsInsideThePlotOrOutsideAManualOne)
{
    C::Area& area = Chart({{10}, {20}}, 0, 40);
    book->Open();
    CAreaImpl& view = View(area);
    CChart2D& group = GroupView(view);
    // The group's rectangle is what remains for the bars once the axes have taken their bands, so
    // it is the reference for both bands below.
    const CRect inner = group.Rect();
    const CRect value = group.ValueAxisView()->axisRect;
    const CRect category = group.CategoryAxisView()->axisRect;
    // The value labels and ticks sit left of the bars, the categories below.
    EXPECT_EQ(value.right, inner.left);
    EXPECT_GT(value.right - value.left, 120);
    EXPECT_EQ(category.top, inner.bottom);
    EXPECT_GT(category.top - category.bottom, 80);
    EXPECT_EQ(view.PlotView()->plotRect, inner);

    C::Area& manual = Chart({{10}, {20}}, 0, 40);
    // The plot takes 0.2 to 0.8 across and 0.1 to 0.7 down, which leaves room at its left and
    // beneath it for axes that stand outside.
    Spreadsheet::Charts::ManualLayout layout;
    layout.left = 0.2;
    layout.top = 0.1;
    layout.width = 0.6;
    layout.height = 0.6;
    manual.GetPlot().SetManualLayout(layout);
    manual.GetPlot().SetLayoutMode(5);
    // The second chart was added after the first opening, so the book is opened again before its
    // view is taken.
    book->Open();
    CAreaImpl& manualView = View(manual);
    CChart2D& placed = GroupView(manualView);
    // With a manual plot the bands need not touch the bars. They must stay clear of them and, as
    // the next checks show, still have a size.
    EXPECT_LE(placed.ValueAxisView()->axisRect.right, placed.Rect().left);
    EXPECT_LT(placed.ValueAxisView()->axisRect.left, placed.Rect().left);
    EXPECT_GE(placed.CategoryAxisView()->axisRect.top, placed.Rect().bottom);
    EXPECT_GT(placed.CategoryAxisView()->axisRect.top, placed.CategoryAxisView()->axisRect.bottom);
}

TEST_F(CBarGroups, ValueGridlinesLeaveOutTheCategoryAxisLine)
{
    C::Area& area = Chart({{10}, {20}, {30}}, 0, 40);
    ValueAxis(area).majorGridLines = Gridlines(0x00FF00);
    GroupOf(area).CategoryAxis()->majorGridLines = Gridlines(0x0000FF);
    book->Open();
    CChart2D& group = GroupView(View(area));
    CChartTarget target;
    // Painting the group by itself is enough for the gridlines; the bar tests below paint the
    // whole plot view.
    group.Paint(target.dc);
    const CAxis2D& value = *group.ValueAxisView();
    // Guards the count below: with a single position, size() - 1 would be 0 and the test would
    // pass without any gridline.
    ASSERT_GE(value.majorPositions.size(), 2u);
    std::vector<int> valueLines;
    for (const auto& line : target.dc.lines) {
        // A value gridline is level and runs from edge to edge of the group. The test on both ends
        // drops the upright category gridlines and any shorter line.
        if (line.from.y == line.to.y && line.from.x == group.Rect().left && line.to.x == group.Rect().right)
            valueLines.push_back(line.from.y);
    }
    // The value axis' first position is the category axis' line.
    EXPECT_EQ(valueLines.size(), value.majorPositions.size() - 1);
    EXPECT_EQ(std::count(valueLines.begin(), valueLines.end(), value.majorPositions.front()), 0);
}

TEST_F(CBarGroups, ClusteredStackedReversedAndHorizontalBars)
{
    // Clustered, one negative value: it hangs below the axis line at 0.
    C::Area& clustered = Chart({{10, -10}, {20, 5}}, -20, 40);
    // Here a row stacks its two values: 10 and 20 in the first category, 5 and 5 in the second.
    C::Area& stacked = Chart({{10, 20}, {5, 5}}, 0, 40, 1);
    C::Area& reversed = Chart({{10}, {20}, {30}}, 0, 40);
    GroupOf(reversed).CategoryAxis()->Scaling().SetOrientation(1);
    C::Area& horizontal = Chart({{10, 20}, {30, 5}}, 0, 40);
    // Turning the bars takes three settings that belong together: the group's direction, and the
    // layout modes of both axes, which swap so that categories run up the side and values along
    // the bottom.
    static_cast<C::Bar&>(GroupOf(horizontal)).horizontal = true;
    GroupOf(horizontal).CategoryAxis()->SetLayoutMode(3);
    ValueAxis(horizontal).SetLayoutMode(2);
    // One opening serves the four charts, so they have to be complete by now.
    book->Open();

    {
        CAreaImpl& view = View(clustered);
        CChart2D& group = GroupView(view);
        CChartTarget target;
        view.PlotView()->Paint(target.dc);
        // Bars come in drawing order, category by category and by series within each. The indexes
        // below depend on it: 0 and 1 are the two series of the first category.
        const std::vector<CRect> bars = Bars(target.dc);
        ASSERT_EQ(bars.size(), 4u);
        // The top of the category axis' band is the line of value 0, though the range starts at
        // -20. y grows upwards, so a positive bar has its bottom on the line and a negative one
        // its top.
        const int zero = group.CategoryAxisView()->axisRect.top;
        EXPECT_EQ(bars[0].bottom, zero);
        EXPECT_GT(bars[0].top, zero);
        EXPECT_EQ(bars[1].top, zero);
        EXPECT_LT(bars[1].bottom, zero);
        // Series 1 stands right of series 0 in its category.
        EXPECT_EQ(bars[1].left, bars[0].right);
    }
    {
        CAreaImpl& view = View(stacked);
        CChartTarget target;
        view.PlotView()->Paint(target.dc);
        const std::vector<CRect> bars = Bars(target.dc);
        ASSERT_EQ(bars.size(), 4u);
        EXPECT_EQ(bars[1].bottom, bars[0].top);
        EXPECT_EQ(bars[1].left, bars[0].left);
        EXPECT_EQ(bars[1].right, bars[0].right);
        // 30 of 40 ends three quarters up.
        const CAxis2D& value = *GroupView(view).ValueAxisView();
        // The maximum lies at the start of the last interval, not at its end, so the length of the
        // range runs from start to start.
        const int first = value.intervals.front().start, last = value.intervals.back().start;
        EXPECT_EQ(bars[1].top, static_cast<int>(first + (last - first) * 0.75));
    }
    {
        CAreaImpl& view = View(reversed);
        CChartTarget target;
        view.PlotView()->Paint(target.dc);
        const std::vector<CRect> bars = Bars(target.dc);
        ASSERT_EQ(bars.size(), 3u);
        // The whole of category 0 lies to the right of category 2, although it is still drawn
        // first.
        EXPECT_GT(bars[0].left, bars[2].right);
    }
    {
        CAreaImpl& view = View(horizontal);
        CChartTarget target;
        view.PlotView()->Paint(target.dc);
        const std::vector<CRect> bars = Bars(target.dc);
        ASSERT_EQ(bars.size(), 4u);
        // Category 0 lowest, and within it series 0 below series 1.
        EXPECT_LT(bars[0].top, bars[2].bottom + 1);
        EXPECT_EQ(bars[1].bottom, bars[0].top);
        // Horizontal bars grow rightwards from the edge of the category axis' band.
        EXPECT_EQ(bars[0].left, GroupView(view).CategoryAxisView()->axisRect.right);
        EXPECT_GT(bars[0].right, bars[0].left);
    }
}

// A fixed axis range cuts the bars at the plot's edges: past the maximum,
// below the minimum, in stacks and across; a bar wholly outside is not drawn.
TEST_F(CBarGroups, BarsEndWhereAFixedValueRangeEnds)
{
    // In a range of 0 to 40, 60 is cut at the top, 20 fits, and -10 lies wholly below, so three
    // values make two bars.
    C::Area& clustered = Chart({{60}, {20}, {-10}}, 0, 40);
    C::Area& below = Chart({{-50}, {10}}, -20, 40);
    // The first 30 ends at three quarters of 40. The second would run from 30 to 60 and is cut at
    // 40, so it keeps a third of its height.
    C::Area& stacked = Chart({{30, 30}}, 0, 40, 1);
    C::Area& horizontal = Chart({{60}}, 0, 40);
    static_cast<C::Bar&>(GroupOf(horizontal)).horizontal = true;
    GroupOf(horizontal).CategoryAxis()->SetLayoutMode(3);
    ValueAxis(horizontal).SetLayoutMode(2);
    book->Open();

    // Uses a new target for each view, so the bars counted come from that chart alone.
    const auto paint = [](CAreaImpl& view) {
        CChartTarget target;
        view.PlotView()->Paint(target.dc);
        return Bars(target.dc);
    };
    // Gives the positions of the range's two ends along the value axis. They are heights for
    // columns and x positions for horizontal bars, so the last block compares them with left and
    // right.
    const auto stops = [](CAreaImpl& view) {
        const CAxis2D& value = *GroupView(view).ValueAxisView();
        return std::pair<int, int>{value.intervals.front().start, value.intervals.back().start};
    };
    {
        CAreaImpl& view = View(clustered);
        const auto [first, last] = stops(view);
        const std::vector<CRect> bars = paint(view);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0].bottom, first);
        EXPECT_EQ(bars[0].top, last);
        // 20 is half of 40. The cut of the first bar must not change the scale for the others.
        EXPECT_EQ(bars[1].top, first + (last - first) / 2);
    }
    {
        CAreaImpl& view = View(below);
        const auto [first, last] = stops(view);
        const std::vector<CRect> bars = paint(view);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0].bottom, first);
        // -50 is cut at -20, the lower end, but still hangs from the line at 0.
        EXPECT_EQ(bars[0].top, GroupView(view).CategoryAxisView()->axisRect.top);
        EXPECT_LT(bars[1].top, last);
    }
    {
        CAreaImpl& view = View(stacked);
        const auto [first, last] = stops(view);
        const std::vector<CRect> bars = paint(view);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0].top, static_cast<int>(first + (last - first) * 0.75));
        EXPECT_EQ(bars[1].bottom, bars[0].top);
        EXPECT_EQ(bars[1].top, last);
    }
    {
        CAreaImpl& view = View(horizontal);
        const auto [first, last] = stops(view);
        const std::vector<CRect> bars = paint(view);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].left, first);
        EXPECT_EQ(bars[0].right, last);
        EXPECT_LE(bars[0].right, GroupView(view).Rect().right);
    }
}

} // namespace chart_test

namespace chart_test {

// A series index from a file is only a colour number: the colour of the
// largest one is found without counting up to it.
TEST_F(CBarGroups, ASeriesIndexOfTwoThousandMillionStillColoursItsBars)
{
    C::Area& area = Chart({{10}, {20}}, 0, 40);
    // This is the largest signed 32-bit number, so adding even 1 to it in that type would
    // overflow. It is set before the opening, so the view is built with it.
    GroupOf(area).GetSeries().Item(0)->index = 2147483647;
    book->Open();
    CAreaImpl& view = View(area);
    CChartTarget target;
    view.PlotView()->Paint(target.dc);
    const std::vector<CRect> bars = Bars(target.dc);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NE(SolidColour(target.dc.shapes.front().shape->GetFill()), ~0u);
}

} // namespace chart_test
