// The automatic value ranges of chart groups by grouping and of bars, which
// reach zero, the bounds a date axis keeps, and which cell changes rebuild
// a chart.

#include "charts/tests/ChartTestSupport.h"

#include "foundation/EventReceiver.h"
#include "formula/SerialDate.h"
#include "model/ChartAxis.h"
#include "model/Names.h"

namespace chart_test {

namespace {

class CAxisRanges : public CChartBookFixture {};

// Counts the area's change events and ignores the others it sends. Tests create it after opening
// the book, so that events from the opening are not counted.
class CAxisRebuildCounter : public EventService::CReceiver {
public:
    explicit CAxisRebuildCounter(C::Area& area) { Subscribe(&area.Sender()); }
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::ChartArea_Changed)
            ++count;
    }
    int count = 0;
};

} // namespace

TEST_F(CAxisRanges, EachGroupingSpansItsOwnRangeAndReachesZeroUnlessItsValuesLieCloseTogether)
{
    Put("E1", 3.0);
    Put("F1", -2.0);
    Put("G1", 7.0);
    Put("E3", _st_variant(std::u16string(u"a")));
    Put("F3", _st_variant(std::u16string(u"b")));
    Put("E5", 1.0);
    Put("F5", 5.0);
    Put("E6", 4.0);
    Put("F6", 1.0);
    Put("E7", 1.0);
    Put("F7", 2.0);
    Put("E8", 3.0);
    Put("F8", 2.0);
    // Row r of the table fills cells A and B of sheet row r + 1. In 3 and 4 the spread of 1 is a
    // quarter of the largest value, so the range reaches 0; in 5 and 6 it is a sixth, and the
    // range stays 5 to 6.
    const double pairs[][2] = {{3, 4}, {5, 6}, {100, 101}, {-4, -3}, {-6, -5}, {0, 0}};
    for (std::size_t r = 0; r < std::size(pairs); ++r)
        for (std::int32_t c = 0; c < 2; ++c)
            sheet->GetCell(static_cast<std::int32_t>(r), c, true)->SetValue(pairs[r][c]);
    // The grouping is -1 standard, 0 clustered, 1 stacked and 2 percent stacked; low and high are
    // the expected bounds. For the stacked lines the largest values are 5 and 4, giving 9. For the
    // bars across zero the smallest values -2 and -4 give -6, while the top stays 7: the second
    // series, with nothing above zero, does not lower it by its -3.
    struct Case {
        const char* what;
        const char* kind;
        std::int32_t grouping;
        std::vector<std::u16string> series;
        double low;
        double high;
    } cases[] = {
        {"standard", "bar", -1, {u"Sheet1!E1:G1"}, -2.0, 7.0},
        {"clustered, texts only", "bar", 0, {u"Sheet1!E3:F3"}, 0.0, 0.0},
        // Lines reach 0 as bars do (below). The sum of each series' largest
        // value, not the largest stack (6).
        {"stacked", "line", 1, {u"Sheet1!E5:F5", u"Sheet1!E6:F6"}, 0.0, 9.0},
        {"percent stacked", "line", 2, {u"Sheet1!E7:F7", u"Sheet1!E8:F8"}, 0.0, 1.0},
        // One series: every category holds one value and is left out.
        {"percent stacked, one series", "line", 2, {u"Sheet1!E7:F7"}, 0.0, 1.0},
        {"line, spread a quarter of the maximum", "line", 0, {u"Sheet1!A1:B1"}, 0.0, 4.0},
        {"line, spread a sixth", "line", 0, {u"Sheet1!A2:B2"}, 5.0, 6.0},
        {"line, one value", "line", 0, {u"Sheet1!B2"}, 0.0, 6.0},
        {"line, one negative value", "line", 0, {u"Sheet1!A4"}, -4.0, 0.0},
        {"bars, spread a quarter of the maximum", "bar", 0, {u"Sheet1!A1:B1"}, 0.0, 4.0},
        // A spread of a sixth or less keeps the values' own range.
        {"bars, spread a sixth", "bar", 0, {u"Sheet1!A2:B2"}, 5.0, 6.0},
        {"bars close together", "bar", 0, {u"Sheet1!A3:B3"}, 100.0, 101.0},
        {"negative bars", "bar", 0, {u"Sheet1!A4:B4"}, -4.0, 0.0},
        {"negative bars, spread a sixth", "bar", 0, {u"Sheet1!A5:B5"}, -6.0, -5.0},
        {"bars of one value", "bar", 0, {u"Sheet1!B2"}, 0.0, 6.0},
        {"bars of one negative value", "bar", 0, {u"Sheet1!A4"}, -4.0, 0.0},
        {"bars of zeros", "bar", 0, {u"Sheet1!A6:B6"}, 0.0, 0.0},
        {"stacked bars", "bar", 1, {u"Sheet1!A1", u"Sheet1!B1"}, 0.0, 7.0},
        // Below zero the sum of each series' smallest value: stacks of -4
        // and -6 reach -10.
        {"stacked bars below zero", "bar", 1, {u"Sheet1!A4:B4", u"Sheet1!A5:B5"}, -10.0, 0.0},
        {"stacked bars across zero", "bar", 1, {u"Sheet1!E1:G1", u"Sheet1!A4:B4"}, -6.0, 7.0},
    };
    // One chart is added per case, in table order, so that areas[i] belongs to cases[i] below.
    // This test must therefore add no other chart.
    for (const Case& c : cases) {
        C::Area& area = AddChart(c.kind);
        Group2D(area).grouping = c.grouping;
        for (const std::u16string& values : c.series)
            AddSerie(GroupOf(area), values);
    }
    // The ranges are read after the book is opened, when the series have their values.
    book->Open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const C::AxisDynamic& axis = ValueAxis(*areas[i]);
        EXPECT_TRUE(axis.HasMinimum() && axis.HasMaximum()) << cases[i].what;
        EXPECT_DOUBLE_EQ(axis.Minimum(), cases[i].low) << cases[i].what;
        EXPECT_DOUBLE_EQ(axis.Maximum(), cases[i].high) << cases[i].what;
    }
}

// In the first chart the given maximum of 100 stays although the data ends at 7, and the minimum
// still comes from the data. In the second, the groups alone would reach 10 and 4; the later,
// smaller one must not pull the shared maximum down to 4.
TEST_F(CAxisRanges, AGivenMaximumStaysAndGroupsOnOneAxisOnlyWiden)
{
    Put("A1", 3.0);
    Put("B1", -2.0);
    Put("C1", 7.0);
    Put("A2", 10.0);
    Put("A3", 4.0);
    C::Area& given = AddChart();
    ValueAxis(given).Scaling().SetMax(100.0);
    AddSerie(GroupOf(given), u"Sheet1!A1:C1");

    C::Area& shared = AddChart("line");
    AddSerie(GroupOf(shared), u"Sheet1!A2");
    // Adopt takes over the reference the factory created, without adding another.
    auto second = SharedPtr<C::Chart>::Adopt(Factory().CreateLine());
    shared.GetPlot().Insert(second);
    // The second group names axes 1 and 2, which the first group uses already; without that the
    // two would not share a range.
    second->SetCategoryAxis(1);
    second->SetValueAxis(2);
    AddSerie(*second, u"Sheet1!A3");
    book->Open();

    EXPECT_DOUBLE_EQ(ValueAxis(given).Maximum(), 100.0);
    EXPECT_DOUBLE_EQ(ValueAxis(given).Minimum(), -2.0);
    EXPECT_DOUBLE_EQ(ValueAxis(shared).Maximum(), 10.0);
    EXPECT_DOUBLE_EQ(ValueAxis(shared).Minimum(), 0.0);
}

TEST_F(CAxisRanges, ADateAxisStartsAndEndsOnItsMajorUnitsFirstAndLastDay)
{
    // The arguments are month, year, day. Adding 0.5 makes it noon, which shows whether the time
    // of day survives.
    const double august15 = Utils::DateToSerial(8, 2023, 15);
    struct Case {
        std::int32_t unit;
        double minimum, maximum;
    } cases[] = {{3, Utils::DateToSerial(1, 2023, 1), Utils::DateToSerial(12, 2023, 31)},
                 {2, Utils::DateToSerial(8, 2023, 1), Utils::DateToSerial(8, 2023, 31)},
                 {1, august15 + 0.5, august15 + 0.5}};
    for (const Case& c : cases) {
        auto axis = SharedPtr<C::AxisDate>::Adopt(Factory().CreateAxisDate());
        axis->SetMajorUnitType(c.unit);
        axis->SetMaximum(august15 + 0.5);
        axis->SetMinimum(august15 + 0.5);
        EXPECT_DOUBLE_EQ(axis->Maximum(), c.maximum) << c.unit;
        EXPECT_DOUBLE_EQ(axis->Minimum(), c.minimum) << c.unit;
    }
}

TEST_F(CAxisRanges, EachChangedRangeASeriesReadsRebuildsOnceInAutomaticModeOnly)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:A9");
    book->Open();
    book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    CAxisRebuildCounter rebuilds(area);

    // A batch of three separate changes inside the series, and one outside.
    app->SetEnableEvents(false);
    Put("A1", 1.0);
    Put("A5", 5.0);
    Put("A9", 9.0);
    Put("K20", 1.0);
    app->SetEnableEvents(true);
    EXPECT_EQ(rebuilds.count, 3);

    book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    // Reset after the switch to manual, so that nothing the switch itself raises is counted.
    rebuilds.count = 0;
    // Both ways are tried in manual mode: A2 changes with events on, A3 in a batch.
    Put("A2", 2.0);
    app->SetEnableEvents(false);
    Put("A3", 3.0);
    app->SetEnableEvents(true);
    EXPECT_EQ(rebuilds.count, 0);
}

TEST_F(CAxisRanges, SeriesByNameOrLiteralValuesNeverRebuildOnCellChanges)
{
    auto name = SharedPtr<Spreadsheet::DefinedName>::Adopt(Factory().CreateDefinedName(3));
    name->SetName(u"Sales");
    // The series reaches its cells through this name and not through an area reference of its own,
    // so the change to A2 below must raise no rebuild.
    name->SetValue(_st_variant(_st_ref(0, 0, 2, 0, 0)));
    book->GetNames().Add(name);
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sales");
    book->Open();
    book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    CAxisRebuildCounter rebuilds(area);
    Put("A2", 20.0);
    EXPECT_EQ(rebuilds.count, 0);

    // The test itself: a name reference overlaps no area reference.
    const C::Serie& serie = *GroupOf(area).GetSeries().Item(0);
    EXPECT_FALSE(ChartLib::RefersTo(serie.Values().Get(), _st_ref(0, 1, 0)));
    // A null expression refers to nothing: the answer is false and the pointer is not followed.
    EXPECT_FALSE(ChartLib::RefersTo(nullptr, _st_ref(0, 1, 0)));
}

} // namespace chart_test
