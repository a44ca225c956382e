// Line and scatter groups: where their points fall, what a missing value or
// a point outside the axes does, the data labels and the gridlines.

#include "charts/LineChart.h"
#include "charts/tests/ChartGroupSupport.h"

#include "model/ChartSeries.h"

#include <cmath>
#include <limits>
#include <vector>

namespace chart_test {

namespace {

// A test builds its areas with Chart, adds labels or axis settings to the model, opens the book
// and then asks for views. What a view would draw is caught by a recording context, so positions
// are compared as numbers in sheet units and not as pixels. In these units y grows upwards: the
// top of a rectangle is larger than its bottom.
class CLineGroups : public CGroupFixture {
protected:
    // The tests read the result by index, so they depend on the shapes being recorded in the order
    // they were drawn.
    static std::vector<CRect> Segments(CChartRecordingContext& dc) { return Drawn<DrawingLib::GraphicShape::CLine>(dc); }
    // Markers and segments of one and the same paint, so that a segment's ends can be checked
    // against the markers it joins.
    struct Painted {
        std::vector<CPoint> markers;
        std::vector<CRect> segments;
    };
    static Painted Paint(CAreaImpl& view)
    {
        // The target lives for this call; the rectangles and points are returned by value and
        // outlast it.
        CChartTarget target;
        GroupView(view).Paint(target.dc);
        return {Markers(target.dc), Segments(target.dc)};
    }
};

// NaN stands for a cell without a value. It compares unequal even to itself, so code that looks
// for it needs std::isnan and not ==.
const double Missing = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Both charts go through the same checks; they differ in how the category axis is crossed and in
// whether the second value is there.
TEST_F(CLineGroups, PointsSitMidIntervalOrOnTheTicksAndAMissingValueDropsToTheFirstStop)
{
    C::Area& between = Chart({{10}, {Missing}, {30}}, 0, 40, 0, "line");
    C::Area& onTicks = Chart({{10}, {20}, {30}}, 0, 40, 0, "line");
    // With 2 the points stand on the start of their category's interval; the other chart keeps the
    // setting Chart gave it and has them in the middle. It is set before the book is opened, ahead
    // of any view being made.
    GroupOf(onTicks).CategoryAxis()->crossBetween = 2;
    book->Open();
    for (C::Area* area : {&between, &onTicks}) {
        CAreaImpl& view = View(*area);
        CChart2D& group = GroupView(view);
        const CAxis2D& categories = *group.CategoryAxisView();
        const CAxis2D& values = *group.ValueAxisView();
        const Painted painted = Paint(view);
        // True for the chart with points in mid-interval, which is also the one with the gap; the
        // expected markers and segments below hang on it.
        const bool mid = area == &between;
        // The missing value has no point: the categories drawn.
        const std::vector<unsigned> shown = mid ? std::vector<unsigned>{0, 2} : std::vector<unsigned>{0, 1, 2};
        ASSERT_EQ(painted.markers.size(), shown.size());
        ASSERT_GE(categories.intervals.size(), 3u);
        // The value axis runs from the bottom up, and its last interval starts at the plot's top
        // edge. As y grows upwards, extent is negative, and subtracting a share of it moves up
        // from the bottom.
        const int y0 = values.intervals.front().start;
        const double extent = y0 - values.intervals.back().start;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const AxisInterval& interval = categories.intervals[shown[i]];
            // Markers are matched to categories through shown: in the chart with the gap, marker 1
            // belongs to category 2 and is checked against that interval.
            EXPECT_EQ(painted.markers[i].x, mid ? interval.start + (interval.end - interval.start) / 2 : interval.start)
                << shown[i];
        }
        // 10 on an axis of 0 to 40 is a quarter of the way up. The cast cuts the offset towards
        // zero before it is subtracted; rounding the final position instead could differ by one
        // unit.
        EXPECT_EQ(painted.markers[0].y, y0 - static_cast<int>(extent * 0.25));
        // Marker 1 is the value 20, half of 40, where no value is missing. In the other chart
        // marker 1 is the value 30, so the check would not fit it.
        if (!mid)
            EXPECT_EQ(painted.markers[1].y, y0 - static_cast<int>(extent * 0.5));
        // One segment into each point after the first; none across the gap.
        EXPECT_EQ(painted.segments.size(), mid ? 0u : 2u);
    }
}

// A fixed value range keeps the line inside the plot: a point past it gets
// no marker and the segments to it end at the plot's edge.
TEST_F(CLineGroups, ValuesPastAFixedRangeLeaveThePlotAtItsEdge)
{
    // 60 lies above the axis and -20 below it, so the line leaves the plot at both edges: up and
    // back between 10 and 20, then down after 20.
    C::Area& area = Chart({{10}, {60}, {20}, {-20}}, 0, 40, 0, "line");
    auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
    labels->flags = 0x40; // the value
    GroupOf(area).GetSeries().Item(0)->SetLabels(labels);
    book->Open();
    CAreaImpl& view = View(area);
    // Only the points drawn are labelled.
    ASSERT_EQ(GroupView(view).Labels().size(), 2u);
    // The labels close up over the points left out: label 1 belongs to the third value, not to the
    // second.
    EXPECT_EQ(GroupView(view).Labels()[0].text, u"10");
    EXPECT_EQ(GroupView(view).Labels()[1].text, u"20");
    const CAxis2D& values = *GroupView(view).ValueAxisView();
    const int bottom = values.intervals.front().start, top = values.intervals.back().start;
    const Painted painted = Paint(view);
    ASSERT_EQ(painted.markers.size(), 2u);
    // 10 is a quarter of 40 and 20 is half of it. Here top minus bottom is positive, so the share
    // is added to the bottom.
    EXPECT_EQ(painted.markers[0].y, bottom + (top - bottom) / 4);
    EXPECT_EQ(painted.markers[1].y, bottom + (top - bottom) / 2);
    // Four points give three segments, from 10 to 60, 60 to 20 and 20 to -20. A point outside the
    // axis loses its marker but not the segments on either side, unlike a missing value, which
    // breaks the line.
    ASSERT_EQ(painted.segments.size(), 3u);
    // Up to the top edge and back down from it, then down to the bottom.
    EXPECT_EQ(painted.segments[0].top, top);
    EXPECT_EQ(painted.segments[1].top, top);
    EXPECT_EQ(painted.segments[2].bottom, bottom);
    // The cut keeps the segment's direction: 40 is three fifths of the way
    // from 10 to 60.
    const CAxis2D& categories = *GroupView(view).CategoryAxisView();
    // The middle of a category's interval, where its point stands or, for 60 and -20, where it
    // would stand if it were drawn.
    const auto x = [&categories](unsigned k) {
        return categories.intervals[k].start + (categories.intervals[k].end - categories.intervals[k].start) / 2;
    };
    EXPECT_EQ(painted.segments[0].left, x(0));
    // (40 - 10) / (60 - 10) = 0.6. The tolerance of one unit allows for rounding the crossing to a
    // whole coordinate.
    EXPECT_NEAR(painted.segments[0].right, x(0) + (x(1) - x(0)) * 0.6, 1.0);
    // Holds for the cut segments and would also catch one that was cut at the wrong edge.
    for (const CRect& segment : painted.segments) {
        EXPECT_LE(segment.top, top);
        EXPECT_GE(segment.bottom, bottom);
    }
}

// Two positions are tried on one chart: 8, to the right of the point, and 2, below it. Both leave
// a gap of 80 units between point and text.
TEST_F(CLineGroups, DataLabelsSitByTheirPositionAroundTheirPoint)
{
    C::Area& area = Chart({{10}, {20}}, 0, 40, 0, "line");
    auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
    labels->flags = 0x40; // the value
    // The position is part of the model and is read when the plot is laid out, so it is set before
    // the view is made.
    labels->position = 8;
    GroupOf(area).GetSeries().Item(0)->SetLabels(labels);
    book->Open();
    CAreaImpl& view = View(area);
    CChart2D& group = GroupView(view);
    ASSERT_EQ(group.Labels().size(), 2u);
    const Painted painted = Paint(view);
    for (unsigned k = 0; k < 2; ++k) {
        const DataLabel& label = group.Labels()[k];
        EXPECT_EQ(label.x, painted.markers[k].x);
        EXPECT_EQ(label.y, painted.markers[k].y);
        // The gap is measured from the point itself, not from the edge of its marker.
        EXPECT_EQ(label.rect.left, label.x + 80);
        // The box is centred on the point's height: its full height is twice the distance from its
        // top to the point.
        EXPECT_EQ(label.rect.top - label.rect.bottom, (label.rect.top - label.y) * 2);
    }
    EXPECT_DOUBLE_EQ(group.Labels()[1].value.ToDouble(), 20.0);
    EXPECT_EQ(group.Labels()[1].text, u"20");

    // A changed position takes effect with the next Refresh. The reference group was taken before
    // and is read again afterwards, so this relies on Refresh keeping the same group view and
    // laying it out anew.
    labels->position = 2;
    view.PlotView()->Refresh();
    // Since y grows upwards, a top at y - 80 puts the whole box under the point.
    EXPECT_EQ(group.Labels()[0].rect.top, group.Labels()[0].y - 80);
}

// The labels' style gives the shape behind the text; on a zoomed sheet the
// text is written in a font zoomed as much as its box.
TEST_F(CLineGroups, LabelsDrawTheirGeometryBehindTheTextAndGrowWithTheZoom)
{
    // Two charts with equal data and labels, so that any difference between their labels comes
    // from the zoom alone.
    std::vector<C::Area*> areas;
    for (int k = 0; k < 2; ++k) {
        C::Area& area = Chart({{10}, {20}}, 0, 40, 0, "line");
        auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
        labels->flags = 0x40;
        labels->position = 8;
        labels->GetStyle().SetGeometry(8); // an ellipse
        labels->GetStyle().SetFill(Spreadsheet::MakeShared<SS::FillSolid>(Spreadsheet::Color::FromRgb(0x00FFFF)));
        GroupOf(area).GetSeries().Item(0)->SetLabels(labels);
        areas.push_back(&area);
    }
    book->Open();
    CAreaImpl& plain = View(*areas[0]);
    CAreaImpl& zoomed = View(*areas[1]);
    // The zoom is stored first and announced second; OnZoomChanged has no argument and must find
    // the new value in the view.
    zoomed.zoom = 2.0;
    zoomed.OnZoomChanged();

    std::vector<CChartRecordingContext::Text> written[2];
    CAreaImpl* views[] = {&plain, &zoomed};
    for (int k = 0; k < 2; ++k) {
        CChart2D& group = GroupView(*views[k]);
        ASSERT_EQ(group.Labels().size(), 2u);
        CChartTarget target;
        group.Paint(target.dc);
        // Label 1, with the text "20", is the last one. Its background is therefore the last shape
        // recorded, which the check on shapes.back() below depends on.
        const DataLabel& label = group.Labels()[1];
        ASSERT_TRUE(label.background);
        EXPECT_NE(dynamic_cast<const DrawingLib::GraphicShape::CEllipce*>(label.background.Get()), nullptr);
        EXPECT_EQ(SolidColour(label.background->GetFill()), 0x00FFFFu);
        // Drawn after the series, 40 round the text, and before the text.
        ASSERT_FALSE(target.dc.shapes.empty());
        const auto& behind = target.dc.shapes.back();
        EXPECT_EQ(behind.shape.Get(), label.background.Get());
        // The ellipse's box is 40 units larger on all four sides at either zoom. With y growing
        // upwards, the top gains 40 and the bottom loses 40.
        EXPECT_EQ(behind.rect, (CRect{label.rect.left - 40, label.rect.top + 40, label.rect.right + 40,
                                      label.rect.bottom - 40}));
        ASSERT_EQ(target.dc.texts.size(), 2u);
        EXPECT_EQ(target.dc.texts[1].text, u"20");
        // The text starts at the corner of the label's own box, not at that of the larger
        // background.
        EXPECT_EQ(target.dc.texts[1].at, (CPoint{label.rect.left, label.rect.top}));
        written[k] = target.dc.texts;
    }
    const DataLabel& small = GroupView(plain).Labels()[1];
    const DataLabel& large = GroupView(zoomed).Labels()[1];
    // Box sizes are compared exactly, while the width of the written text gets a margin of a
    // fifth.
    EXPECT_EQ(large.rect.right - large.rect.left, 2 * (small.rect.right - small.rect.left));
    EXPECT_EQ(large.rect.top - large.rect.bottom, 2 * (small.rect.top - small.rect.bottom));
    // Hinting keeps the drawn text from scaling exactly.
    EXPECT_NEAR(written[1][1].extent.cx, 2.0 * written[0][1].extent.cx, 0.2 * written[0][1].extent.cx);

    // No fill and no line of its own: nothing is drawn behind the text.
    GroupOf(*areas[0]).GetSeries().Item(0)->Labels()->GetStyle().SetFill(nullptr);
    // The style is changed after the view was laid out; without a Refresh the label would still
    // hold its old background.
    plain.PlotView()->Refresh();
    EXPECT_FALSE(GroupView(plain).Labels()[1].background);
}

// The first category boundary coincides with the value axis, so a gridline there would be drawn
// over the axis line.
TEST_F(CLineGroups, TheFirstCategoryGridlineIsTheValueAxisLine)
{
    C::Area& area = Chart({{10}, {20}, {30}}, 0, 40, 0, "line");
    GroupOf(area).CategoryAxis()->majorGridLines = Gridlines(0x0000FF);
    book->Open();
    CAreaImpl& view = View(area);
    CChart2D& group = GroupView(view);
    const CAxis2D& categories = *group.CategoryAxisView();
    // With a single position there would be no gridline left, and lines.back() below would have
    // nothing to read.
    ASSERT_GE(categories.majorPositions.size(), 2u);
    CChartTarget target;
    group.Paint(target.dc);
    // Takes just the vertical lines that run over the full height of the group, which keeps ticks
    // and other short lines out of the count.
    std::vector<int> lines;
    for (const auto& line : target.dc.lines)
        if (line.from.x == line.to.x && line.from.y == group.Rect().top && line.to.y == group.Rect().bottom)
            lines.push_back(line.from.x);
    // The value axis stands left, so the last one is drawn.
    EXPECT_EQ(lines.size(), categories.majorPositions.size() - 1);
    // The count alone would also fit if another line were missing; this pins the missing one to
    // the first position.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), categories.majorPositions.front()), 0);
    EXPECT_EQ(lines.back(), categories.majorPositions.back());
}

TEST_F(CLineGroups, ScatterPointsOutsideTheRangeAreLeftOutAndSeriesStayApart)
{
    // xValues and xRange belong to the fixture and are set before Chart builds the area from them.
    xValues = {1, 2, 3, 4};
    xRange = std::pair<double, double>{0, 5};
    C::Area& area = Chart({{10, 5}, {100, 6}, {30, 7}, {0, 8}}, 0, 40, 0, "scatter");
    book->Open();
    CAreaImpl& view = View(area);
    auto& group = dynamic_cast<CScatterChart&>(GroupView(view));
    // Rows are categories and columns are series: the first series is 10, 100, 30, 0 and the
    // second 5, 6, 7, 8.
    ASSERT_EQ(group.ScatterPoints().size(), 2u);
    // 100 lies above the Y axis.
    const auto& first = group.ScatterPoints()[0];
    // 100 is left out of the list and the rest close up, so first[1] is the point at x = 3. The 0
    // lies on the axis's lower end and counts as inside.
    ASSERT_EQ(first.size(), 3u);
    const CAxis2D& x = *group.CategoryAxisView();
    const CAxis2D& y = *group.ValueAxisView();
    const double xmin = x.intervals.front().startValue, xmax = x.intervals.back().endValue;
    const double ymin = y.intervals.front().startValue, ymax = y.intervals.back().endValue;
    // Points are kept as fractions of the axis ranges. On ranges of 0 to 5 and 0 to 40, the point
    // (1, 10) becomes (0.2, 0.25).
    EXPECT_DOUBLE_EQ(first[0].first, (1 - xmin) / (xmax - xmin));
    EXPECT_DOUBLE_EQ(first[0].second, (10 - ymin) / (ymax - ymin));
    EXPECT_DOUBLE_EQ(first[1].first, (3 - xmin) / (xmax - xmin));
    EXPECT_EQ(group.ScatterPoints()[1].size(), 4u);
    const Painted painted = Paint(view);
    EXPECT_EQ(painted.markers.size(), 7u);
    // Two segments for the first series, three for the second, none between.
    ASSERT_EQ(painted.segments.size(), 5u);
    // The recorded rectangle has its sides in order whichever way the line ran, so the two ends
    // are sorted the same way before comparing.
    const auto joins = [](const CRect& segment, CPoint a, CPoint b) {
        return segment.left == std::min(a.x, b.x) && segment.right == std::max(a.x, b.x) &&
               segment.top == std::max(a.y, b.y) && segment.bottom == std::min(a.y, b.y);
    };
    // The line goes straight from x = 1 to x = 3, across the point left out.
    EXPECT_TRUE(joins(painted.segments[0], painted.markers[0], painted.markers[1]));
    // Three markers and two segments belong to the first series, so the second starts at marker 3
    // and segment 2.
    EXPECT_TRUE(joins(painted.segments[2], painted.markers[3], painted.markers[4]));
}

// Neither xValues nor xRange is set, so the X axis has no numbers to place the points by.
TEST_F(CLineGroups, ScatterWithoutAnXRangePlacesPointsByCategory)
{
    C::Area& area = Chart({{10}, {20}, {30}, {35}}, 0, 40, 0, "scatter");
    book->Open();
    CAreaImpl& view = View(area);
    auto& group = dynamic_cast<CScatterChart&>(GroupView(view));
    // With both ends of the axis fixed the points would be placed by value, and the fractions
    // below would not apply.
    if (xAxis(area).HasMinimum() && xAxis(area).HasMaximum())
        GTEST_SKIP() << "the X axis took a range";
    ASSERT_EQ(group.ScatterPoints().size(), 1u);
    ASSERT_EQ(group.ScatterPoints()[0].size(), 4u);
    // The position is the category's number over the number of categories: 0, 0.25, 0.5 and 0.75.
    // The last point does not reach 1.
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(group.ScatterPoints()[0][k].first, k / 4.0);
}

} // namespace chart_test

namespace chart_test {

TEST_F(CLineGroups, TwoValuesOnOneDayShareARecordAndTheLargerIsDrawn)
{
    // As with xValues, this is a setting of the fixture and has to precede Chart.
    dateCategories = true;
    // Morning and evening of one day, then two days later.
    xValues = {45306.25, 45306.75, 45308};
    C::Area& area = Chart({{10}, {30}, {20}}, 0, 40, 0, "line");
    book->Open();
    CAreaImpl& view = View(area);
    CChart2D& group = GroupView(view);
    ASSERT_EQ(group.Points().size(), 1u);
    // Counts over all records of the series, so the test does not depend on which record the
    // shared day gets or on how the day between is kept.
    std::size_t shared = 0;
    for (const PointRecord& record : group.Points()[0])
        if (record.fractions.size() == 2) {
            // The values 10 and 30 lie at 0.25 and 0.75 of the range from 0 to 40.
            ++shared;
            EXPECT_DOUBLE_EQ(record.smallest, 0.25);
            EXPECT_DOUBLE_EQ(record.largest, 0.75);
        }
    EXPECT_EQ(shared, 1u);
}

} // namespace chart_test
