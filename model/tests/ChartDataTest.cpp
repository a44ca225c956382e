/*
 * Builds data sets, axes, series, groups and plots directly in memory, with no book or application
 * behind them, and checks how they react to change. Parts are linked by insertion: an axis or
 * group learns its plot when put in one, a serie learns its group the same way, and the plot then
 * has the group bind each serie to its data. Results are read back through getters, through small
 * subclasses that count hook calls, and through a log of fired events. A log hears only what
 * follows its subscription, so it is attached before the change under test.
 */
#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "model/ChartEvents.h"
#include "model/ChartPlot.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Spreadsheet;
using namespace Spreadsheet::Charts;

namespace {

// Keeps the id of each event received, in arrival order and with repeats, so a test can tell one
// announcement from two. The event object itself is not kept.
class ChartDataEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};

TEST(ChartDataTest, PointPastTheCachedValuesThrows)
{
    DataSetRef data(u"Sheet1!$A$1:$A$3");
    for (double v : {1.0, 2.0, 3.0})
        data.CachedValues().push_back(v);
    EXPECT_EQ(data.PointCount(), 3u);
    EXPECT_EQ(data.Point(2), _st_variant(3.0));
    // A plain try block is used because the message text is checked too; FAIL catches the case
    // where index 3, one past the last of three points, returns normally.
    try {
        data.Point(3);
        FAIL() << "no exception";
    } catch (const CAssertException& error) {
        EXPECT_EQ(error.Message(), u"Invalid index of point in the Chart Serie");
    }
    DataSetLit literal;
    literal.Values().Insert(_st_variant(u"a"));
    EXPECT_EQ(literal.PointCount(), 1u);
    EXPECT_EQ(literal.value32, 1u);
    EXPECT_THROW(literal.Point(1), CAssertException);
}

TEST(ChartDataTest, ReferenceChangesIgnoreCase)
{
    // Overrides the change hook to count its calls; the inherited constructors let it be built
    // from a reference text like its base.
    struct Counting : DataSetRef {
        using DataSetRef::DataSetRef;
        int changes = 0;
        void OnReferenceChanged() override { ++changes; }
    } data(u"Sheet1!A1:A3");
    // Differs from the stored text in case only, so the hook stays silent and the first spelling
    // is kept.
    data.SetReference(u"SHEET1!a1:a3");
    EXPECT_EQ(data.changes, 0);
    EXPECT_EQ(data.Reference(), u"Sheet1!A1:A3");
    data.SetReference(u"Sheet1!A1:A4");
    EXPECT_EQ(data.changes, 1);
}

TEST(ChartDataTest, Data2DCategories)
{
    Data2D data;
    // Reading by index past the end gives an empty set and adds no category, unlike lookup by
    // text, which creates a missing one.
    EXPECT_TRUE(data.CategoryAt(0).Empty());
    EXPECT_TRUE(data.Categories().Empty());
    data.Category(u"North").Insert(_st_variant(4.0));
    data.Category(u"south").Insert(_st_variant(5.0));
    data.Category(u"NORTH").Insert(_st_variant(6.0)); // texts ignore case
    ASSERT_EQ(data.Categories().Count(), 2u);
    EXPECT_EQ(data.CategoryAt(0).Count(), 2u);
    EXPECT_EQ(data.CategoryAt(1).Count(), 1u);
    EXPECT_TRUE(data.CategoryAt(5).Empty());
    EXPECT_EQ(data.Categories().Count(), 2u);
}

TEST(ChartDataTest, DateAxisUnits)
{
    AxisDate axis;
    EXPECT_EQ(axis.baseUnit, 1.0);
    EXPECT_EQ(axis.majorUnit, 1.0);
    EXPECT_EQ(axis.minorUnit, 1.0);
    axis.SetBaseUnitType(2);
    EXPECT_EQ(axis.baseUnit, 1.0);
    // A zero makes the reset visible: changing the type from 2 to 3 puts the unit back to 1.0.
    // Setting the major type to the value it already has leaves its zero alone.
    axis.baseUnit = 0.0;
    axis.SetBaseUnitType(3);
    EXPECT_EQ(axis.baseUnit, 1.0);
    axis.majorUnit = 0.0;
    axis.SetMajorUnitType(1); // unchanged type
    EXPECT_EQ(axis.majorUnit, 0.0);
    EXPECT_EQ(AxisVal().crossBetween, 2);
    EXPECT_EQ(AxisCat().crossBetween, 1);
    EXPECT_EQ(AxisCat().tickLabelPosition, 4);
}

TEST(ChartDataTest, MaximumAnnouncedOnlyInAPlot)
{
    AxisVal axis;
    ChartDataEventLog log;
    log.Subscribe(&axis);
    // The value is stored though nothing is announced, which is why 10.0 given again inside the
    // plot counts as no change and 12.0 is the first to fire.
    axis.SetMaximum(10.0);
    EXPECT_TRUE(log.ids.empty()); // no plot
    Plot plot;
    SharedPtr<Axis> held(&axis);
    plot.ValueAxes().Insert(held);
    axis.SetMaximum(10.0);
    EXPECT_TRUE(log.ids.empty()); // same value
    axis.SetMaximum(12.0);
    EXPECT_EQ(log.Count(EventTypes::Axis_Changed), 1);
    axis.SetFlags(4);
    // Repeated flags are no change: the first call takes the count from 1 to 2 and this one adds
    // nothing.
    axis.SetFlags(4);
    EXPECT_EQ(log.Count(EventTypes::Axis_Changed), 2);
    plot.ValueAxes().RemoveAt(0);
    held.Reset();
}

TEST(ChartDataTest, DateAxisTakesItsScalingLimits)
{
    Plot plot;
    auto axis = MakeShared<AxisDate>();
    plot.CategoryAxes().Insert(axis);
    axis->Scaling().SetMin(40000.0);
    EXPECT_TRUE(axis->HasMinimum());
    EXPECT_EQ(axis->Minimum(), 40000.0);
    // The flag must not stay set once the axis has taken the limit from its scaling.
    EXPECT_EQ(axis->Flags() & AxisDate::TakingMinimum, 0u);
    axis->Scaling().SetMax(40100.0);
    EXPECT_EQ(axis->Maximum(), 40100.0);
    axis->Scaling().SetMin(std::nullopt);
    EXPECT_TRUE(axis->HasMinimum()); // only the plot's rebuild clears it
}

TEST(ChartDataTest, SeriesJoinTheirGroupAndBindData)
{
    // Counts the two hooks apart: a rebuild comes when the serie joins a group, a binding when
    // that group enters a plot.
    struct CountingData : DataSetLit {
        int bound = 0, rebuilt = 0;
        void OnBound() override { ++bound; }
        void OnRebuild() override { ++rebuilt; }
    };
    Plot plot;
    auto line = MakeShared<Line>();
    auto serie = MakeShared<Serie>();
    auto values = MakeShared<CountingData>();
    serie->SetValues(values);
    ChartDataEventLog log;
    // Listens to the group's series list, which is the sender of the added event, not to the
    // group.
    log.Subscribe(&line->GetSeries());
    line->GetSeries().Insert(serie);
    EXPECT_EQ(serie->GetGroup(), line.Get());
    EXPECT_EQ(values->rebuilt, 1);
    EXPECT_EQ(log.Count(EventTypes::Series_SerieAdded), 1);
    EXPECT_EQ(values->bound, 0);
    plot.Insert(line); // the group binds its series' data
    EXPECT_EQ(values->GetSerie(), serie.Get());
    EXPECT_EQ(values->bound, 1);
    line->BindSeries(); // already its own
    EXPECT_EQ(values->bound, 1);

    ChartDataEventLog serieLog;
    serieLog.Subscribe(serie.Get());
    serie->SetName(MakeShared<RichText::Text>());
    EXPECT_EQ(serieLog.Count(EventTypes::Serie_NameChanged), 1);
    EXPECT_EQ(serie->index, Serie::None);
    EXPECT_EQ(serie->explosion, 0);
    EXPECT_TRUE(serie->Points().Empty());
}

TEST(ChartDataTest, PointsLabelsAndMarkers)
{
    DataPoints points;
    // Index 3 in an empty list gives a count of 4, with slots 0 to 2 null, so a reader has to test
    // an item before using it.
    points.Insert(MakeShared<DataPoint>(), 3); // grows with null entries
    EXPECT_EQ(points.Count(), 4u);
    EXPECT_FALSE(points.Item(1));
    EXPECT_TRUE(points.Item(3));
    DataLabels::Labels labels;
    EXPECT_EQ(labels.separator, u"\n");
    EXPECT_EQ(labels.position, 1);
    EXPECT_TRUE(labels.numberFormat.linked);
    labels.SetRange(u"A1:A3");
    EXPECT_EQ(labels.range, u"A1:A3");
    Marker marker;
    EXPECT_EQ(marker.size + marker.symbol, 0);
}

TEST(ChartDataTest, DataChangeAnnouncedOnce)
{
    Bar bar;
    ChartDataEventLog log;
    log.Subscribe(&bar);
    auto data = MakeShared<Data2D>();
    bar.SetData(data);
    bar.SetData(data);
    EXPECT_EQ(log.Count(EventTypes::Chart_DataChanged), 1);
}

} // namespace

namespace {

TEST(ChartDataTest, PartsOutlivingTheirOwnersForgetThem)
{
    // These references are held outside the inner block, so the parts outlive the plot and their
    // back pointers can be read after it is gone.
    auto axis = MakeShared<AxisVal>();
    auto group = MakeShared<Line>();
    auto serie = MakeShared<Serie>();
    auto values = MakeShared<DataSetLit>();
    serie->SetValues(values);
    {
        Plot plot;
        plot.ValueAxes().Insert(axis);
        group->GetSeries().Insert(serie);
        plot.Insert(group);
        EXPECT_EQ(values->GetSerie(), serie.Get());
        plot.ValueAxes().RemoveAt(0);
        EXPECT_EQ(axis->Owner(), nullptr);
        // Put back after the removal check so that the plot's destruction, too, has an owner
        // pointer to clear.
        plot.ValueAxes().Insert(axis);
    }
    EXPECT_EQ(axis->Owner(), nullptr);
    EXPECT_EQ(group->GetPlot(), nullptr);
    // The plot has gone, so this drops the last reference to the group, whose end must clear the
    // pointer its serie holds. The serie then does the same for its values.
    group = nullptr;
    EXPECT_EQ(serie->GetGroup(), nullptr);
    EXPECT_EQ(serie->GetBook(), nullptr);
    serie = nullptr;
    EXPECT_EQ(values->GetSerie(), nullptr);
}

} // namespace
