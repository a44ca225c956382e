/*
 * Checks how a chart gets its data from the cells: which cells a reference text names, how values
 * and categories are grouped, what range the axes take from them, and when a change in the book
 * reaches the chart. Most tests fill cells, add series to a chart and open the book, which reads
 * the data, and then look at the data sets, the group's table or the axis limits. The later ones
 * edit cells afterwards and count the refreshes the chart area announces, with events on, events
 * off and manual calculation.
 */
#include "charts/tests/ChartTestSupport.h"

#include "foundation/EventReceiver.h"
#include "model/Names.h"

#include <cmath>

namespace chart_test {

namespace {

// The five cells form an angle: row 1 reads 1, 2, 3 and column A reads 1, 4, 5. They share only
// their first value, so a reference read in the wrong direction shows at once.
class CChartData : public CChartBookFixture {
protected:
    CChartData()
    {
        Put("A1", 1.0);
        Put("B1", 2.0);
        Put("C1", 3.0);
        Put("A2", 4.0);
        Put("A3", 5.0);
    }
};

// Counts the refreshes a chart area announces.
class CRefreshCounter : public EventService::CReceiver {
public:
    // Subscribes at construction, so a counter made after the book is opened leaves out whatever
    // the opening announced.
    explicit CRefreshCounter(C::Area& area) { Subscribe(&area.Sender()); }
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::ChartArea_Changed)
            ++count;
    }
    int count = 0;
};

} // namespace

TEST_F(CChartData, ReadsAlongTheFirstRowOrDownTheFirstColumn)
{
    struct Case {
        const char16_t* reference;
        std::vector<std::u16string> values;
    } cases[] = {
        {u"Sheet1!$A$1:$C$1", {u"1", u"2", u"3"}},
        {u"Sheet1!A1:A3", {u"1", u"4", u"5"}},
        // A rectangle gives only its first row.
        {u"Sheet1!A1:B3", {u"1", u"2"}},
        // Unqualified text names the chart's own sheet; an unwritten cell
        // keeps its place.
        {u"A2:A4", {u"4", u"5", u"<empty>"}},
        {u"(Sheet1!A1,Sheet1!C1)", {u"1", u"3"}},
    };
    C::Area& area = AddChart();
    book->Open();
    for (const Case& c : cases) {
        // These series are added to a book that is already open, and their values can be read
        // straight away without a rebuild.
        C::Serie& serie = AddSerie(GroupOf(area), c.reference);
        EXPECT_EQ(Texts(*serie.Values()), c.values) << std::string(c.reference, c.reference + 8);
    }
}

TEST_F(CChartData, BadReferenceTextLeavesTheSetEmptyWithoutAMessage)
{
    C::Area& area = AddChart();
    book->Open();
    // The texts fail in different ways: bad syntax, an unknown sheet, an error inside a list, an
    // unknown name and open brackets. In the list the first cell is valid, yet the set stays empty
    // and does not keep that part.
    for (const char16_t* text : {u"Sheet1!A1:&&", u"Nowhere!A1:A3", u"Sheet1!A1,#REF!", u"NoSuchName", u"((("}) {
        C::Serie& serie = AddSerie(GroupOf(area), text);
        // The set itself still exists, so callers can ask it for its count without a test for
        // null.
        ASSERT_TRUE(serie.Values());
        EXPECT_EQ(serie.Values()->PointCount(), 0u);
    }
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(CChartData, ANameIsFollowedToItsRangeEachTimeTheDataIsRead)
{
    auto name = SharedPtr<Spreadsheet::DefinedName>::Adopt(Factory().CreateDefinedName(7));
    name->SetName(u"Sales");
    // The name covers A1:A3 at first and A1:C1 after the second SetValue.
    name->SetValue(_st_variant(_st_ref(0, 0, 2, 0, 0)));
    book->GetNames().Add(name);
    C::Area& area = AddChart();
    book->Open();
    C::Serie& serie = AddSerie(GroupOf(area), u"Sales");
    EXPECT_EQ(Texts(*serie.Values()), (std::vector<std::u16string>{u"1", u"4", u"5"}));
    name->SetValue(_st_variant(_st_ref(0, 0, 0, 0, 2)));
    // The series still holds the text Sales, and the rebuild looks it up again. Had the range been
    // stored at the first reading, the values would still be 1, 4, 5.
    area.Rebuild();
    EXPECT_EQ(Texts(*serie.Values()), (std::vector<std::u16string>{u"1", u"2", u"3"}));
}

TEST_F(CChartData, PointsWithoutCategoriesSitAtTheirIndexes)
{
    C::Area& area = AddChart("line");
    AddSerie(GroupOf(area), u"Sheet1!A1:A3");
    book->Open();
    const C::Data2D& data = *Group2D(area).Data();
    ASSERT_EQ(data.Categories().Count(), 3u);
    // With no category texts the positions themselves, counted from 0 and held as doubles, become
    // the categories.
    for (unsigned d = 0; d < 3; ++d)
        EXPECT_EQ(data.Categories().Item(d), _st_variant(static_cast<double>(d)));
    EXPECT_EQ(data.CategoryAt(2).Item(0), _st_variant(5.0));
    // 1 to 5 spread wide: the axis reaches 0.
    EXPECT_EQ(ValueAxis(area).Minimum(), 0.0);
    EXPECT_EQ(ValueAxis(area).Maximum(), 5.0);
}

TEST_F(CChartData, NewDataOfASeriesRebuildsItsGroupOnceTheBookIsOpen)
{
    C::Area& area = AddChart("line");
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:A3");
    book->Open();
    CRefreshCounter refreshes(area);
    serie.SetValues(SharedPtr<C::DataSet>::Adopt(Factory().CreateDataSetRef(u"Sheet1!A1:C1")));
    // Binding reads the new cells and rebuilds the group's table, but the axis keeps the old
    // maximum of 5. The area's Rebuild then sets the range afresh from 1, 2, 3.
    serie.BindValues();
    const C::Data2D& data = *Group2D(area).Data();
    ASSERT_EQ(data.Categories().Count(), 3u);
    EXPECT_EQ(data.CategoryAt(1).Item(0), _st_variant(2.0));
    EXPECT_EQ(ValueAxis(area).Maximum(), 5.0); // the range only grows until the next refresh
    area.Rebuild();
    EXPECT_EQ(ValueAxis(area).Maximum(), 3.0);
    // Binding and rebuilding together announce one refresh, not two.
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(CChartData, ACategoryTheFirstSeriesLacksHoldsAnEmptyValueAtItsPosition)
{
    Put("E1", u"x");
    Put("E2", u"y");
    Put("E3", u"x");
    Put("E4", u"z");
    Put("F1", 10.0);
    Put("F2", 20.0);
    Put("F3", 30.0);
    Put("F4", 40.0);
    C::Area& area = AddChart();
    // The first series has x and y, the second x and z. The table lists x, y, z and holds 10 and
    // 30 for x, and nothing and 40 for z.
    AddSerie(GroupOf(area), u"Sheet1!F1:F2", u"Sheet1!E1:E2");
    AddSerie(GroupOf(area), u"Sheet1!F3:F4", u"Sheet1!E3:E4");
    book->Open();
    const C::Data2D& data = *Group2D(area).Data();
    ASSERT_EQ(data.Categories().Count(), 3u);
    EXPECT_EQ(data.Categories().Item(2), _st_variant(u"z"));
    const C::Category2D& z = data.CategoryAt(2);
    // A category holds one item per series, so an item's index is the series' index. Without the
    // empty item, 40 would move to index 0 and pass for a value of the first series.
    ASSERT_EQ(z.Count(), 2u);
    EXPECT_TRUE(z.Item(0).IsEmpty());
    EXPECT_EQ(z.Item(1), _st_variant(40.0));
    EXPECT_EQ(data.CategoryAt(0).Item(1), _st_variant(30.0));
}

TEST_F(CChartData, GroupingsSetTheValueRange)
{
    // Two series over two categories: maxima 3 and 4; the first category's
    // share of its total is 1 / 5, the second's 3 / 5.
    Put("A5", 1.0);
    Put("B5", 3.0);
    Put("A6", 4.0);
    Put("B6", 2.0);
    // The series are 1, 3 and 4, 2. Standard grouping takes the largest value, 4. Stacked takes
    // the sum of the series' maxima, 3 + 4 = 7, although the tallest category adds up to 5. The
    // percentage grouping always spans 0 to 1.
    struct Case {
        std::int32_t grouping;
        double low;
        double high;
    } cases[] = {
        {0, 0.0, 4.0},
        {1, 0.0, 7.0},
        {2, 0.0, 1.0},
        // A grouping no file should hold is drawn as standard.
        {3, 0.0, 4.0},
    };
    // Line groups: values spread this wide put 0 on the axis, as bars do.
    for (const Case& c : cases) {
        C::Area& area = AddChart("line");
        Group2D(area).grouping = c.grouping;
        AddSerie(GroupOf(area), u"Sheet1!A5:B5");
        AddSerie(GroupOf(area), u"Sheet1!A6:B6");
    }
    book->Open();
    // The charts were added in the order of the cases, so the same index finds the chart that
    // belongs to a case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(ValueAxis(*areas[i]).Minimum(), cases[i].low) << cases[i].grouping;
        EXPECT_EQ(ValueAxis(*areas[i]).Maximum(), cases[i].high) << cases[i].grouping;
    }
}

TEST_F(CChartData, DateCategoriesSetTheCategoryRange)
{
    // 15 January, 3 February and 10 March 2024.
    const double jan15 = 45306.0;
    Put("H1", _st_variant(jan15, VariantType::Date));
    Put("H2", _st_variant(jan15 + 19.0, VariantType::Date));
    Put("H3", _st_variant(jan15 + 55.0, VariantType::Date));
    Put("H4", _st_variant(jan15, VariantType::Date));
    Put("H5", _st_variant(jan15, VariantType::Date));
    C::Area& spread = AddChart("line", true);
    AddSerie(GroupOf(spread), u"Sheet1!A1:A3", u"Sheet1!H1:H3");
    // Both categories hold the same day, so the range they give has no length.
    C::Area& oneDay = AddChart("line", true);
    AddSerie(GroupOf(oneDay), u"Sheet1!A1:A2", u"Sheet1!H4:H5");
    C::Area& months = AddChart("line", true);
    // The major unit is set before the opening because it decides how far the range is widened
    // when the data is read.
    static_cast<C::AxisDate*>(GroupOf(months).CategoryAxis())->SetMajorUnitType(2);
    AddSerie(GroupOf(months), u"Sheet1!A1:A3", u"Sheet1!H1:H3");
    C::Area& years = AddChart("line", true);
    static_cast<C::AxisDate*>(GroupOf(years).CategoryAxis())->SetMajorUnitType(3);
    AddSerie(GroupOf(years), u"Sheet1!A1:A3", u"Sheet1!H1:H3");
    book->Open();

    auto* axis = Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(spread).CategoryAxis());
    EXPECT_EQ(axis->Minimum(), jan15);
    EXPECT_EQ(axis->Maximum(), jan15 + 55.0);

    // One date is an axis of its day, not a range of nice numbers around
    // its serial, which would span centuries.
    axis = Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(oneDay).CategoryAxis());
    EXPECT_EQ(axis->Minimum(), jan15);
    EXPECT_EQ(axis->Maximum(), jan15);

    axis = Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(months).CategoryAxis());
    // With months as the unit the ends move out to the first and the last day of their months.
    // January, February and March 2024 have 31 + 29 + 31 = 91 days, which runs from 45292 to
    // 45382.
    EXPECT_EQ(axis->Minimum(), 45292.0); // 1 January 2024
    EXPECT_EQ(axis->Maximum(), 45382.0); // 31 March 2024
    axis = Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(years).CategoryAxis());
    EXPECT_EQ(axis->Minimum(), 45292.0);
    EXPECT_EQ(axis->Maximum(), 45657.0); // 31 December 2024
}

TEST_F(CChartData, TextCategoriesLeaveTheCategoryAxisAsItWas)
{
    Put("E1", u"x");
    Put("E2", u"y");
    C::Area& area = AddChart("line", true);
    AddSerie(GroupOf(area), u"Sheet1!A1:A2", u"Sheet1!E1:E2");
    book->Open();
    // Texts have no place on a date scale, so the axis gets no minimum at all and not a default
    // such as 0.
    EXPECT_FALSE(Spreadsheet::Cast::To<C::AxisDynamic>(GroupOf(area).CategoryAxis())->HasMinimum());
}

TEST_F(CChartData, HostileValuesStayFinite)
{
    Put("A1", u"nan");
    Put("B1", u"inf");
    Put("C1", 1e308);
    Put("A2", -1e308);
    C::Area& area = AddChart();
    // Stacking makes the group add values up, which is where huge numbers could overflow and one
    // that is not a number would spread to the result.
    Group2D(area).grouping = 1;
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    AddSerie(GroupOf(area), u"Sheet1!A2:A3");
    book->Open();
    EXPECT_TRUE(std::isfinite(ValueAxis(area).Minimum()));
    // Usual text-to-number conversion accepts nan and inf as numbers, so they have to be turned
    // into 0 explicitly. Other text counts by its leading number, so 2.5kg is 2.5.
    EXPECT_EQ(ChartLib::ChartNumber(_st_variant(u"nan")), 0.0);
    EXPECT_EQ(ChartLib::ChartNumber(_st_variant(u"inf")), 0.0);
    EXPECT_EQ(ChartLib::ChartNumber(_st_variant(u"2.5kg")), 2.5);
}

TEST_F(CChartData, ABookReadFromItsXmlShowsTheCellsOnceOpened)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!$A$1:$C$1", u"Sheet1!$A$2:$A$3");
    book->Open();
    // The loaded book must outlive the references taken from it below, so it is kept in a
    // variable.
    auto loaded = ThroughXml(*book);
    auto& shapes = loaded->GetSheets().Item(std::uint16_t{0})->GetShapes();
    ASSERT_EQ(shapes.Count(), 1u);
    auto* read = dynamic_cast<C::Area*>(shapes.Item(0).Get());
    ASSERT_NE(read, nullptr);
    const C::Serie& serie = *read->GetPlot().Item(0)->GetSeries().Item(0);
    EXPECT_EQ(Texts(*serie.Values()), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(Texts(*serie.Categories()), (std::vector<std::u16string>{u"4", u"5"}));
    // The series has three values but two categories, and the categories decide the size of the
    // table.
    EXPECT_EQ(ChartLib::As2D(read->GetPlot().Item(0).Get())->Data()->Categories().Count(), 2u);
}

TEST_F(CChartData, AnEditedCellInsideASeriesRefreshesTheChartInAutomaticMode)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    book->Open();
    CRefreshCounter refreshes(area);
    // B1 lies inside A1:C1 and causes one refresh, after which the series already holds the new
    // text. D9 lies outside and must leave the count alone.
    Put("B1", 20.0);
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_EQ(Texts(*GroupOf(area).GetSeries().Item(0)->Values())[1], u"20");
    Put("D9", 1.0);
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(CChartData, CellsChangedWhileEventsWereOffRefreshWhenTheyComeBack)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    book->Open();
    CRefreshCounter refreshes(area);
    app->SetEnableEvents(false);
    Put("C1", 30.0);
    Put("Z99", 1.0);
    EXPECT_EQ(refreshes.count, 0);
    app->SetEnableEvents(true);
    // Two cells changed while events were off, but their return brings a single refresh, owed to
    // C1; Z99 belongs to no series.
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_EQ(Texts(*GroupOf(area).GetSeries().Item(0)->Values())[2], u"30");

    // The second round changes an unrelated cell alone. The count stays at 1, so the change to C1
    // must have been forgotten once it was handled.
    app->SetEnableEvents(false);
    Put("Z98", 1.0);
    app->SetEnableEvents(true);
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(CChartData, ManualCalculationRefreshesOnlyAtTheRecalculation)
{
    // This is D1, the last cell of the series, and its result depends on A1.
    sheet->GetCell(0, 3, true)->SetFormula(u"=A1*2");
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:D1");
    book->Open();
    // Set after the opening, so the first reading still happens as usual and the edit below is the
    // first change made under manual calculation.
    book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    CRefreshCounter refreshes(area);
    Put("A1", 10.0);
    EXPECT_EQ(refreshes.count, 0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // At least one refresh is asked for, not an exact number. What matters is that afterwards the
    // series shows both the edited 10 and the formula's new result, 20.
    EXPECT_GE(refreshes.count, 1);
    EXPECT_EQ(Texts(*GroupOf(area).GetSeries().Item(0)->Values()), (std::vector<std::u16string>{u"10", u"2", u"3", u"20"}));
}

} // namespace chart_test
