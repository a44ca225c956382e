/*
 * Lays out chart axes in rectangles of known size and checks the intervals, labels and tick
 * positions that come out, then paints an axis and checks the lines drawn. A test sets up the axis
 * model first, hands it to the fixture's Laid and reads the results from the view that comes back,
 * since Layout works from the model and the rectangle as they stand at that moment. Value, date
 * and category axes are covered, and the step arithmetic is also called directly without a chart.
 * Rectangles are written left, top, right, bottom, with y growing upwards.
 */
#include "charts/Axis.h"
#include "charts/tests/ChartPaintSupport.h"
#include "charts/tests/ChartTestSupport.h"

#include "model/ShapeStyle.h"
#include "platform/Font.h"

#include <cmath>
#include <limits>
#include <optional>

namespace chart_test {

namespace {

using namespace ChartUI;

// Keeps the views it lays out until the test ends. The vector stores shared pointers, so a
// reference from an earlier layout stays valid when a later one makes the vector grow.
class CAxisLayout : public CChartBookFixture {
protected:
    // A value axis of the range on the left of a tall rectangle, laid out.
    CAxis2D& ValueLayout(double min, double max, int height = 100000)
    {
        C::Area& area = AddChart();
        // Columns: their value axis stands on the left.
        dynamic_cast<C::Bar&>(GroupOf(area)).horizontal = false;
        C::AxisDynamic& axis = ValueAxis(area);
        // Mode 3 goes with the tall rectangles in these tests and mode 2 with the wide ones, so
        // mode and rectangle have to be changed together.
        axis.SetLayoutMode(3);
        axis.tickLabelPosition = 2;
        axis.SetMinimum(min);
        axis.SetMaximum(max);
        return Laid(&axis, CRect{0, height, 600, 0});
    }
    // Makes a view for the axis and lays it out once. The rectangle is set before Layout because
    // the interval positions are computed from it; a test that changes it later has to call Layout
    // again.
    CAxis2D& Laid(C::Axis* axis, const CRect& rect)
    {
        views.push_back(CstSharedPtr<CAxis2D>(Factory::Axis(axis)));
        views.back()->SetRect(rect);
        views.back()->Layout();
        return *views.back();
    }
    static std::vector<std::u16string> LabelTexts(const CAxis2D& view)
    {
        std::vector<std::u16string> texts;
        for (const AxisLabel& label : view.labels)
            texts.push_back(label.text);
        return texts;
    }
    std::vector<CstSharedPtr<CAxis2D>> views;
};

} // namespace

TEST_F(CAxisLayout, ValueRangesGetNiceSteps)
{
    CAxis2D& hundred = ValueLayout(0, 100);
    // A value sits at the start of its interval, so 0 to 100 in steps of 10 needs an eleventh
    // interval for 100, and that one runs on to 110.
    ASSERT_EQ(hundred.intervals.size(), 11u);
    EXPECT_EQ(hundred.intervals.front().startValue, 0.0);
    EXPECT_EQ(hundred.intervals.back().endValue, 110.0);
    EXPECT_EQ(LabelTexts(hundred), (std::vector<std::u16string>{u"0", u"10", u"20", u"30", u"40", u"50", u"60", u"70",
                                                                 u"80", u"90", u"100"}));
    // Layout writes the step it chose back into the axis model, so it changes the axis as well as
    // the view.
    EXPECT_EQ(static_cast<C::AxisDynamic*>(hundred.GetAxis())->baseUnit, 10.0);
    EXPECT_EQ(hundred.majorPositions.size(), 11u);
    // The eleven intervals share the length of 100000, so the second starts at 9090, rounded down
    // by the integer division.
    EXPECT_EQ(hundred.intervals[1].start, 100000 / 11);

    CAxis2D& inside = ValueLayout(3, 97);
    EXPECT_EQ(inside.intervals.front().startValue, 0.0);
    EXPECT_EQ(inside.intervals.size(), 11u);

    // A minimum on a step multiple other than 0 starts one step lower.
    EXPECT_EQ(ValueLayout(20, 95).intervals.front().startValue, 10.0);

    // Negative values end the axis at their own top, as positive ones
    // start it at their own bottom: whether it reaches 0 was settled when
    // the range was made (close values keep theirs, as LibreOffice draws
    // -110 to -100 from -112 to -94, not up to 0).
    const struct {
        double min, max;
        const char16_t* top;
    } negatives[] = {{-50, -10, u"-10"}, {-110, -100, u"-100"}, {-50, 0, u"0"}};
    for (const auto& c : negatives) {
        CAxis2D& negative = ValueLayout(c.min, c.max);
        EXPECT_EQ(negative.labels.back().text, c.top) << c.min << " to " << c.max;
        EXPECT_LE(negative.intervals.front().startValue, c.min);
    }
}

TEST_F(CAxisLayout, EqualEndsSpreadAwayFromTheEndTheFileGives)
{
    // Values all equal give an axis of no length. Both ends automatic: it
    // reaches 0 (0 to 1 for zeros). One end given: that end stays and the
    // other moves away from it by the value's size (by 1 from 0).
    const struct {
        double value;
        std::optional<double> givenMin, givenMax;
        double low;            // the axis starts here or a step below
        const char16_t* top;   // its highest label
    } cases[] = {
        {0, {}, {}, 0, u"1"},
        {7, {}, {}, 0, u"7"},
        {-4, {}, {}, -4, u"0"},
        {0, 0.0, {}, 0, u"1"},
        {5, 5.0, {}, 5, u"10"},
        {-3, -3.0, {}, -3, u"0"},
        {0, {}, 0.0, -1, u"0"},
        {-3, {}, -3.0, -6, u"-3"},
        {4, {}, 4.0, 0, u"4"},
    };
    for (const auto& c : cases) {
        // NAN in the trace stands for an end that is not given.
        SCOPED_TRACE(testing::Message() << c.value << " min " << c.givenMin.value_or(NAN) << " max "
                                        << c.givenMax.value_or(NAN));
        C::Area& area = AddChart();
        dynamic_cast<C::Bar&>(GroupOf(area)).horizontal = false;
        C::AxisDynamic& axis = ValueAxis(area);
        axis.SetLayoutMode(3);
        axis.tickLabelPosition = 2;
        // Scaling holds the ends as the file gives them, empty for automatic. SetMinimum and
        // SetMaximum then both take the same value, which makes the range zero long and leaves
        // Layout to spread it.
        axis.Scaling().SetMin(c.givenMin);
        axis.Scaling().SetMax(c.givenMax);
        axis.SetMinimum(c.value);
        axis.SetMaximum(c.value);
        CAxis2D& view = Laid(&axis, CRect{0, 100000, 600, 0});
        ASSERT_GE(view.labels.size(), 2u);
        const double first = view.intervals.front().startValue, step = view.intervals.front().endValue - first;
        // The start may be low itself or up to one step under it, and no further. With low 5 and a
        // step of 1, both 5 and 4 pass and 3 fails; the 1e-9 absorbs rounding.
        EXPECT_LE(first, c.low);
        EXPECT_GT(first, c.low - step - 1e-9);
        EXPECT_EQ(view.labels.back().text, c.top);
    }
}

TEST_F(CAxisLayout, LabelsThatDoNotFitDoubleTheirStep)
{
    // Six intervals in 1000 give about 166 each, too little for a label of 300, so the step
    // doubles to 20 and a label gets 333. A label of 100 fits at once. With no length to share,
    // doubling would not help, and the step stays as it was.
    EXPECT_EQ(AxisMath::ValueLabelStep(1000, 6, 300, 10.0), 20.0);
    EXPECT_EQ(AxisMath::ValueLabelStep(1000, 6, 100, 10.0), 10.0);
    EXPECT_EQ(AxisMath::ValueLabelStep(0, 6, 300, 10.0), 10.0);
    // Twelve categories in 1200 get 100 each, so a label of 250 needs three of them. A negative
    // length gives 13, one more than the count, which leaves room for the first label alone.
    EXPECT_EQ(AxisMath::CategoryLabelStep(12, 1200, 250), 3);
    EXPECT_EQ(AxisMath::CategoryLabelStep(12, -5, 250), 13);
    // At 100 per category a tick needing 11 fits at each one. At a tenth of a unit per category it
    // takes 110 of them to make up 11.
    EXPECT_EQ(AxisMath::CategoryTickStep(12, 1200, 11), 1);
    EXPECT_EQ(AxisMath::CategoryTickStep(1200, 120, 11), 110);
}

TEST_F(CAxisLayout, UnitsFromAFileThatMakeTooManyIntervalsGiveWayToTheNiceStep)
{
    C::Area& area = AddChart();
    C::AxisDynamic& axis = ValueAxis(area);
    axis.SetLayoutMode(3);
    axis.SetMinimum(0);
    axis.SetMaximum(100);
    // A base unit of 1e-9 would cut 0 to 100 into 1e11 intervals. The layout replaces it with 10
    // in the model too.
    axis.baseUnit = 1e-9;
    axis.majorUnit = 1e-12;
    CAxis2D& view = Laid(&axis, CRect{0, 1000, 500, 0});
    EXPECT_EQ(axis.baseUnit, 10.0);
    EXPECT_EQ(view.intervals.size(), 11u);

    // Ranges near the ends of the doubles lay out without overflow.
    EXPECT_TRUE(ValueLayout(-1e308, 1e308).intervals.empty());
    // The span from -1e308 to 1e308 is infinite as a double and gives no intervals, while 0 to
    // 1e308 is still finite and is divided normally. An end that is not a number gives none
    // either.
    EXPECT_LE(ValueLayout(0, 1e308).intervals.size(), 12u);
    EXPECT_TRUE(ValueLayout(0, std::numeric_limits<double>::quiet_NaN()).intervals.empty());

    // An empty or inverted rectangle lays out without end and shows nothing.
    for (const CRect& rect : {CRect{0, -500, 500, 0}, CRect{0, 0, 0, 0}}) {
        // The view has already been laid out at height 0 when it gets the rectangle under test, so
        // this covers a repeated layout as well.
        CAxis2D& flat = ValueLayout(0, 100, 0);
        flat.SetRect(rect);
        flat.Layout();
        EXPECT_TRUE(flat.labels.empty() || flat.intervals.size() <= 11u);
    }
}

TEST_F(CAxisLayout, DateAxesCountTheirUnits)
{
    const double jan15 = 45306.0;
    // Both ends count, and a unit that is merely touched counts whole. Day 55 after 15 January is
    // 10 March, which touches three months and makes 56 days; 400 days on is February 2025, in the
    // second year.
    EXPECT_EQ(AxisMath::CountDateUnits(jan15, jan15 + 55, AxisMath::Months), 3);
    EXPECT_EQ(AxisMath::CountDateUnits(jan15, jan15 + 55, AxisMath::Days), 56);
    EXPECT_EQ(AxisMath::CountDateUnits(jan15, jan15 + 400, AxisMath::Years), 2);
    // Advancing goes to the first day of the next unit, not to the same day within it.
    EXPECT_EQ(AxisMath::AdvanceDate(jan15, AxisMath::Months, 1), 45323.0); // 1 February
    EXPECT_EQ(AxisMath::AdvanceDate(jan15, AxisMath::Years, 1), 45658.0);  // 1 January 2025
    // Days are kept while they have room: 21 of them in 1000 get about 47 each, more than the 11
    // asked for. Ten years of months would get about 8 each where 200 is asked for, so the unit
    // rises to years.
    EXPECT_EQ(AxisMath::ChooseDateUnit(jan15, jan15 + 20, 1000, 11).type, AxisMath::Days);
    EXPECT_EQ(AxisMath::ChooseDateUnit(jan15, jan15 + 3650, 1000, 200).type, AxisMath::Years);
    // A negative length ends at once.
    EXPECT_EQ(AxisMath::ChooseDateUnit(jan15, jan15 + 36500, -10, 200).type, AxisMath::Days);

    C::Area& area = AddChart("line", true);
    // The cast is unchecked and relies on the second argument of AddChart, which gives the chart a
    // date axis for its categories.
    auto& axis = *static_cast<C::AxisDate*>(GroupOf(area).CategoryAxis());
    axis.SetLayoutMode(2);
    axis.tickLabelPosition = 2;
    axis.SetMinimum(jan15);
    axis.SetMaximum(jan15 + 20);
    CAxis2D& view = Laid(&axis, CRect{0, 0, 4000, -300});
    EXPECT_EQ(axis.BaseUnitType(), AxisMath::Days);
    ASSERT_EQ(view.intervals.size(), 21u) << "the first and the last day";
    EXPECT_EQ(view.intervals[1].startValue, jan15 + 1);
    ASSERT_FALSE(view.labels.empty());
    EXPECT_EQ(view.labels.front().text, u"01/15/2024");

    // The right edge now lies left of the left one. The same view is laid out again, so the 21
    // intervals of the first layout have to be gone.
    view.SetRect(CRect{0, 0, -10, -300});
    view.Layout();
    EXPECT_TRUE(view.intervals.empty());
}

// Adds twelve categories in column A and their values in column B. Thinning depends on how wide
// the labels measure, hence the fixed text metrics; the switch is not part of the fixture, so the
// destructor has to turn it off for later tests.
class CCategoryAxisLayout : public CAxisLayout {
protected:
    CCategoryAxisLayout()
    {
        Platform::UseFixedTextMetrics(true);
        for (int i = 0; i < 12; ++i) {
            // The two zeros are overwritten with the digits of i + 1, so row 0 holds Ca01 and row
            // 9 holds Ca10.
            char16_t text[] = u"Ca00";
            text[2] = static_cast<char16_t>(u'0' + (i + 1) / 10);
            text[3] = static_cast<char16_t>(u'0' + (i + 1) % 10);
            sheet->GetCell(i, 0, true)->SetValue(std::u16string(text));
            sheet->GetCell(i, 1, true)->SetValue(static_cast<double>(i));
        }
    }
    ~CCategoryAxisLayout() override { Platform::UseFixedTextMetrics(false); }

    C::Axis& CategoryAxis(std::uint8_t labelPosition, bool reversed = false)
    {
        C::Area& area = AddChart();
        // Columns: their categories run along the bottom.
        dynamic_cast<C::Bar&>(GroupOf(area)).horizontal = false;
        AddSerie(GroupOf(area), u"Sheet1!B1:B12", u"Sheet1!A1:A12");
        // The series has to be in place before the book opens, so that the axis has its categories
        // by the time it is laid out.
        book->Open();
        C::Axis& axis = *GroupOf(area).CategoryAxis();
        axis.SetLayoutMode(2);
        axis.crossBetween = 1;
        axis.tickLabelPosition = labelPosition;
        if (reversed)
            axis.Scaling().SetOrientation(1);
        return axis;
    }
};

TEST_F(CCategoryAxisLayout, CrowdedLabelsAreThinnedNotRotated)
{
    C::Axis& axis = CategoryAxis(2);
    CAxis2D& view = Laid(&axis, CRect{0, 0, 1200, -300});
    ASSERT_EQ(view.intervals.size(), 12u);
    EXPECT_EQ(view.intervals[1].start, 100);
    // A category is 100 wide and every third label is kept, giving each 300. The ticks follow the
    // labels' step.
    EXPECT_EQ(LabelTexts(view), (std::vector<std::u16string>{u"Ca01", u"Ca04", u"Ca07", u"Ca10"}));
    // The far end is a tick too.
    EXPECT_EQ(view.majorPositions, (std::vector<std::int32_t>{0, 300, 600, 900, 1200}));
}

TEST_F(CCategoryAxisLayout, GroupsSharingTheAxisListEachCategoryOnceInTheOrderMet)
{
    C::Area& area = AddChart();
    // Columns and a line over the categories along the bottom.
    dynamic_cast<C::Bar&>(GroupOf(area)).horizontal = false;
    AddSerie(GroupOf(area), u"Sheet1!B1:B3", u"Sheet1!A1:A3");
    auto line = SharedPtr<C::Chart>::Adopt(Factory().CreateLine());
    area.GetPlot().Insert(line);
    // These numbers tie the line to the axes the columns use, which is what makes the two groups
    // share one list of categories.
    line->SetCategoryAxis(1);
    line->SetValueAxis(2);
    sheet->GetCell(0, 2, true)->SetValue(std::u16string(u"Ca05"));
    sheet->GetCell(1, 2, true)->SetValue(std::u16string(u"Ca02"));
    sheet->GetCell(2, 2, true)->SetValue(std::u16string(u"Ca04"));
    AddSerie(*line, u"Sheet1!B1:B3", u"Sheet1!C1:C3");
    book->Open();
    C::Axis& axis = *GroupOf(area).CategoryAxis();
    axis.SetLayoutMode(2);
    axis.crossBetween = 1;
    axis.tickLabelPosition = 2;
    CAxis2D& view = Laid(&axis, CRect{0, 0, 3000, -300});
    EXPECT_EQ(view.intervals.size(), 5u);
    // The columns bring Ca01 to Ca03. The line then adds Ca05, finds Ca02 already listed and adds
    // Ca04, so the order is that of arrival and not of the text.
    EXPECT_EQ(LabelTexts(view), (std::vector<std::u16string>{u"Ca01", u"Ca02", u"Ca03", u"Ca05", u"Ca04"}));
}

TEST_F(CCategoryAxisLayout, AReversedAxisStartsAtItsRightEnd)
{
    C::Axis& axis = CategoryAxis(4, true);
    CAxis2D& view = Laid(&axis, CRect{0, 0, 1200, -300});
    ASSERT_EQ(view.intervals.size(), 12u);
    // Reversed intervals run backwards, with start greater than end, so code that takes a width
    // from them gets -100.
    EXPECT_EQ(view.intervals[0].start, 1200);
    EXPECT_EQ(view.intervals[0].end, 1100);
    EXPECT_EQ(view.majorPositions.back(), 0);
}

TEST_F(CCategoryAxisLayout, TicksWithoutLabels)
{
    C::Axis& axis = CategoryAxis(4);
    axis.majorTickMark = 3;
    CAxis2D& view = Laid(&axis, CRect{0, 0, 1200, -300});
    EXPECT_TRUE(view.labels.empty());
    // Without labels nothing forces the ticks apart: one stands at the start of each of the 12
    // categories and one at the far end.
    EXPECT_EQ(view.majorPositions.size(), 13u);
    CChartTarget target;
    view.Paint(target.dc);
    ASSERT_EQ(target.dc.lines.size(), 13u);
    EXPECT_EQ(target.dc.lines[0].from, (CPoint{0, -40}));
    EXPECT_EQ(target.dc.lines[0].to, (CPoint{0, 40}));
    EXPECT_EQ(target.dc.lines[0].colour, 0x7F7F7Fu);

    // With a line style of its own the axis also draws its line, after the 13 ticks. The view is
    // not laid out again, so Paint must take the style, and the deleted flag below, from the model
    // when it runs.
    auto line = Spreadsheet::MakeShared<Spreadsheet::Shapes::Style::Line>();
    line->SetColor(Spreadsheet::Color::FromRgb(0x0000FF));
    line->width = 20;
    axis.ShapeStyle().SetLine(line);
    // The target goes on collecting lines over several paints, so it is emptied before the next
    // count.
    target.dc.lines.clear();
    view.Paint(target.dc);
    ASSERT_EQ(target.dc.lines.size(), 14u);
    EXPECT_EQ(target.dc.lines.back().from, (CPoint{0, 0}));
    EXPECT_EQ(target.dc.lines.back().to, (CPoint{1200, 0}));
    EXPECT_EQ(target.dc.lines.back().width, 20);
    axis.deleted = true;
    target.dc.lines.clear();
    view.Paint(target.dc);
    EXPECT_TRUE(target.dc.lines.empty());
}

} // namespace chart_test
