/*
 * Checks the script-facing side of a chart area: the tests cast the area to its VBA object and
 * reach members by name through GetProperty and Invoke, taking results back in variants. The Axes
 * collection is the route to a single axis, either directly with an index argument or through the
 * collection's Item. The cases cover name lookup, index limits, error texts and lifetime.
 */
#include "charts/VbaChart.h"
#include "charts/tests/ChartTestSupport.h"

#include "model/vba/VbaError.h"

namespace chart_test {

namespace {

class CVbaChart : public CChartBookFixture {};

} // namespace

TEST_F(CVbaChart, AxesAndTypeNameAnswerInAnyCase)
{
    C::Area& area = AddChart();
    VBE::CVbObject* chart = Spreadsheet::Cast::To<VBE::CVbObject>(static_cast<Spreadsheet::Object*>(&area));
    ASSERT_NE(chart, nullptr);
    // Every other cast is the chart area's.
    EXPECT_EQ(Spreadsheet::Cast::To<C::Area>(static_cast<Spreadsheet::Object*>(&area)), &area);

    _st_variant name;
    ASSERT_TRUE(chart->GetProperty(u"typename", name));
    EXPECT_EQ(name.ToString(), u"Chart");

    _st_variant axes;
    // Without arguments, Axes answers the collection itself; with an index, as further down, it
    // answers one axis.
    ASSERT_TRUE(chart->Invoke(u"AXES", VBE::CArguments(), axes));
    VBE::CVbObject* collection = VBE::VbObjectOf(axes);
    ASSERT_NE(collection, nullptr);
    _st_variant count;
    ASSERT_TRUE(collection->GetProperty(u"Count", count));
    EXPECT_EQ(count.ToDouble(), 2.0);
    EXPECT_EQ(collection->DefaultMember(), u"Item");

    _st_variant two(2.0);
    VBE::CArguments arguments;
    arguments.Add(&two);
    _st_variant axis;
    ASSERT_TRUE(chart->Invoke(u"Axes", arguments, axis));
    auto* valueAxis = dynamic_cast<VBE::Charts::CAxis*>(VBE::VbObjectOf(axis));
    ASSERT_NE(valueAxis, nullptr);
    EXPECT_EQ(valueAxis->Axis(), GroupOf(area).ValueAxis());

    // Indices start at 1 and the collection counts two axes, so 3 is the first index past the end
    // and must throw rather than return false.
    _st_variant three(3.0);
    VBE::CArguments bad;
    bad.Add(&three);
    try {
        collection->Invoke(u"Item", bad, axis);
        ADD_FAILURE() << "no error";
    } catch (const Spreadsheet::Vba::Error& error) {
        EXPECT_EQ(error.number, 95);
        EXPECT_EQ(error.message, u"ChartAxes::Item: Invalid Index of chart");
    }
    try {
        collection->Invoke(u"Item", VBE::CArguments(), axis);
        ADD_FAILURE() << "no error";
    } catch (const Spreadsheet::Vba::Error& error) {
        EXPECT_EQ(error.message, u"ChartAxes::Item: Invalid Arguments");
    }
    // A name the chart does not implement makes Invoke return false without throwing, unlike a bad
    // argument to a known member.
    EXPECT_FALSE(chart->Invoke(u"Refresh", VBE::CArguments(), axis));
}

TEST_F(CVbaChart, AxesOutliveTheirChart)
{
    auto area = SharedPtr<C::Area>::Adopt(Factory().CreateArea(book.Get()));
    _st_variant axes;
    ASSERT_TRUE(Spreadsheet::Cast::To<VBE::CVbObject>(static_cast<Spreadsheet::Object*>(area.Get()))
                    ->Invoke(u"Axes", VBE::CArguments(), axes));
    // Drops the test's own reference, so the collection held in the variant must still be able to
    // answer Item.
    area = nullptr;
    _st_variant one(1.0);
    VBE::CArguments arguments;
    arguments.Add(&one);
    _st_variant axis;
    ASSERT_TRUE(VBE::VbObjectOf(axes)->Invoke(u"Item", arguments, axis));
    EXPECT_NE(VBE::VbObjectOf(axis), nullptr);
}

} // namespace chart_test
