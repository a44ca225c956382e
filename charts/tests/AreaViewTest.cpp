/*
 * Checks chart layout by numbers and object state rather than by pictures. The first tests call
 * the legend and placing functions directly with made-up text sizes; the others build a chart in a
 * book, open the book and read the result from a view. In most of them View sizes the area and
 * attaches the view, which must follow the series and axis setup. Rectangles have y growing
 * upwards from the chart's top edge, so what lies inside a chart has negative tops and bottoms.
 */
#include "charts/AreaLayout.h"
#include "charts/AreaView.h"
#include "charts/Axis.h"
#include "charts/Plot.h"
#include "charts/tests/ChartPaintSupport.h"
#include "charts/tests/ChartTestSupport.h"

#include "model/RichText.h"
#include "platform/Font.h"

#include <string>

namespace chart_test {

namespace {

using namespace ChartUI;

class CAreaView : public CChartBookFixture {
protected:
    CAreaView()
    {
        // Fixed metrics make text sizes independent of the installed fonts. The switch is global,
        // so the destructor must turn it off again for other tests.
        Platform::UseFixedTextMetrics(true);
        Put("A1", 1.0);
        Put("B1", 2.0);
        Put("C1", 3.0);
    }
    ~CAreaView() override
    {
        // The views go first, while the fixed metrics still hold and the base fixture's book and
        // charts still exist.
        views.clear();
        Platform::UseFixedTextMetrics(false);
    }

    // The fixture owns the view. The reference stays good when more views are added, because the
    // vector moves pointers and not the views themselves.
    CAreaImpl& View(C::Area& area, int width = 5000, int height = 4000)
    {
        area.SetWidth(width);
        area.SetHeight(height);
        views.push_back(std::make_unique<CAreaImpl>(&area));
        views.back()->OnAttach();
        return *views.back();
    }
    // Joins the runs of all lines with nothing between them, so a text broken over two lines
    // compares without a mark at the break.
    static std::u16string TextOf(const TextDrawingUtils::CRichTextLayout& layout)
    {
        std::u16string text;
        for (const auto& line : *layout.GetLines())
            for (const auto& run : line)
                text += run->text;
        return text;
    }
    std::vector<std::unique_ptr<CAreaImpl>> views;
};

} // namespace

// An entry is 640 wide, the 500 of its name plus the 100 key and 40 more, and 190 high, its 150
// plus 40. Three entries make 570, and 80 of margin brings the legend to 720 by 650. Placing it on
// the right takes 760 from the free space: its width and a gap of 40.
TEST(ChartAreaLayout, ARightLegendIsAColumnBesideThePlot)
{
    const std::vector<CSize> names(3, CSize{500, 150});
    const LegendLayout legend = LayoutLegend(names, 4, CRect{0, 0, 5000, -4000}, CRect{}, 1.0);
    EXPECT_EQ(legend.keyWidth, 100);
    ASSERT_EQ(legend.entries.size(), 3u);
    EXPECT_EQ(legend.entries[1], (CRect{0, -190, 640, -380}));
    EXPECT_EQ(legend.size.right - legend.size.left, 720);
    EXPECT_EQ(legend.size.top - legend.size.bottom, 650);
    CRect available{40, -40, 4960, -3960};
    const CRect placed = PlaceItem(available, legend.size, 4);
    EXPECT_EQ(placed.right, 4960);
    EXPECT_EQ(available.right, 4960 - 760);
}

// Three columns of 1030 would need 3090, more than the 3000 there is, so the grid stops at two.
TEST(ChartAreaLayout, ABottomLegendTooWideForARowBecomesAGrid)
{
    const std::vector<CSize> names(5, CSize{600, 150});
    const LegendLayout legend = LayoutLegend(names, 2, CRect{0, 0, 3000, -2000}, CRect{}, 1.0);
    EXPECT_EQ(legend.keyWidth, 350);
    // Entries 990 wide: two columns of 1030, three rows.
    EXPECT_EQ(legend.entries[4], (CRect{0, -300, 1030, -450}));
    // Entries fill the grid row by row: index 3 is the second column of the second row, and index
    // 4 starts the third row.
    EXPECT_EQ(legend.entries[3], (CRect{1030, -150, 2060, -300}));
    EXPECT_EQ(legend.size.right - legend.size.left, 2060 + 80);
    EXPECT_EQ(legend.size.top - legend.size.bottom, 450 + 80);
    // In one row when it fits.
    const LegendLayout row = LayoutLegend(std::vector<CSize>(2, CSize{600, 150}), 2, CRect{0, 0, 3000, -2000},
                                          CRect{}, 1.0);
    EXPECT_EQ(row.entries[1].left, 1030);
}

// Around the item the free space leaves a band 2960 high above, one 960 wide on the left, and
// strips of 60 on the right and below. The band above is kept, so the bottom moves up to -3000.
TEST(ChartAreaLayout, AManualItemKeepsTheLargestBandFree)
{
    CRect available{40, -40, 4960, -3960};
    const CRect item{1000, -3000, 4900, -3900};
    EXPECT_EQ(PlaceItem(available, item, 5), item);
    EXPECT_EQ(available, (CRect{40, -40, 4960, -3000}));

    Spreadsheet::Charts::ManualLayout manual;
    manual.left = 0.5;
    manual.top = 0.25;
    // Fractions like these overflow an int once multiplied by the chart's size. The offset is held
    // to 1000000000, which added to the left edge of 500 still fits.
    manual.width = 1e300;
    manual.height = -1e300;
    const CRect huge = ManualRect(manual, CRect{0, 0, 1000, -800});
    EXPECT_EQ(huge.left, 500);
    EXPECT_EQ(huge.top, -200);
    EXPECT_LE(huge.right, 1000000500);

    // Position 0 leaves the item where it is and takes nothing from the free space.
    CRect untouched = available;
    EXPECT_EQ(PlaceItem(untouched, CRect{0, 0, 100, -100}, 0), (CRect{0, 0, 100, -100}));
    EXPECT_EQ(untouched, available);
}

TEST_F(CAreaView, AHorizontalBarChartListsItsSeriesInReverse)
{
    C::Area& area = AddChart();
    GroupOf(area).CategoryAxis()->SetLayoutMode(3);
    C::Serie& first = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    C::Serie& second = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    area.GetLegend().SetLayoutMode(4);
    book->Open();
    CAreaImpl& view = View(area);
    ASSERT_EQ(view.Entries().size(), 2u);
    EXPECT_EQ(view.Entries()[0].serie, &second);
    EXPECT_EQ(view.Entries()[1].serie, &first);
}

// Some writers store "left" for both axes of every chart: the direction
// comes from the group, the stored side only picks one of its two sides.
TEST_F(CAreaView, AxesStandAsTheGroupsDirectionSaysWhateverSideTheyStore)
{
    // In the second row the category axis stores 4, the far side, and a column chart draws it on
    // the far side of its own pair, 1. The value axis stores 1 and is drawn at 4 in the same way.
    // The near sides 2 and 3 swap likewise.
    const struct {
        bool horizontalBars;
        std::int32_t categorySide, valueSide;  // stored
        std::int32_t categoryDrawn, valueDrawn;
        bool reversed;
    } cases[] = {
        {false, 3, 3, 2, 3, false}, // columns, both stored left
        {false, 4, 1, 1, 4, false}, // columns, right and top: top and right
        {false, 2, 3, 2, 3, false}, // columns as they should be stored
        {true, 2, 2, 3, 2, true},   // bars, both stored at the bottom
        {true, 3, 2, 3, 2, true},   // bars as they should be stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.categorySide) + " " + std::to_string(c.valueSide) + " " +
                     std::to_string(c.horizontalBars));
        C::Area& area = AddChart();
        // Casting to a reference throws if the group is not a bar group, so a wrong chart kind
        // fails the test here.
        dynamic_cast<C::Bar&>(GroupOf(area)).horizontal = c.horizontalBars;
        GroupOf(area).CategoryAxis()->SetLayoutMode(c.categorySide);
        ValueAxis(area).SetLayoutMode(c.valueSide);
        C::Serie& first = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
        C::Serie& second = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
        area.GetLegend().SetLayoutMode(4);
        // The book is opened again in every round, after the new chart is complete; charts of
        // earlier rounds stay in it.
        book->Open();
        CAreaImpl& view = View(area);
        EXPECT_EQ(AxisSide(GroupOf(area).CategoryAxis()), c.categoryDrawn);
        EXPECT_EQ(AxisSide(GroupOf(area).ValueAxis()), c.valueDrawn);
        ASSERT_EQ(view.PlotView()->CategoryAxisViews().size(), 1u);
        // Horizontal bars stand along a vertical category axis, and columns along a horizontal
        // one.
        EXPECT_EQ(view.PlotView()->CategoryAxisViews().front()->IsVertical(), c.horizontalBars);
        ASSERT_EQ(view.Entries().size(), 2u);
        EXPECT_EQ(view.Entries()[0].serie, c.reversed ? &second : &first);
    }
}

TEST_F(CAreaView, OneUnnamedSeriesNamesTheLegendAndTheTitle)
{
    C::Area& area = AddChart();
    // No name is given, so one is made from the series' number: 0 reads as "Serie 1", counted from
    // one.
    AddSerie(GroupOf(area), u"Sheet1!A1:C1", {}, 0);
    area.GetTitle().SetLayoutMode(1);
    area.GetLegend().SetLayoutMode(4);
    book->Open();
    CAreaImpl& view = View(area);
    ASSERT_EQ(view.Entries().size(), 1u);
    EXPECT_EQ(TextOf(*view.Entries()[0].text), u"Serie 1");
    ASSERT_TRUE(view.TitleText());
    EXPECT_EQ(TextOf(*view.TitleText()), u"Serie 1");
    EXPECT_FALSE(view.TitleRect() == CRect{});
    EXPECT_FALSE(view.LegendRect() == CRect{});
    // The plot takes what the title and legend leave.
    const CRect& plot = view.PlotView()->plotRect;
    // Tops are larger than bottoms, so a plot top below the title's bottom means that the two do
    // not overlap.
    EXPECT_LT(plot.top, view.TitleRect().bottom);
    EXPECT_LT(plot.right, view.LegendRect().left);

    // Mode 0 takes the title away. After a new layout its rectangle must be empty again and not
    // keep the old place.
    area.GetTitle().SetLayoutMode(0);
    view.LayoutArea();
    EXPECT_EQ(view.TitleRect(), CRect{});
}

// A pie of one series lists its slices by category; the untitled chart
// still shows the series' name as its title.
TEST_F(CAreaView, APiesLegendListsItsSlices)
{
    C::Area& area = AddChart("pie");
    // Equal values replace the fixture's 1, 2 and 3; what tells the slices apart is the category
    // texts in row 2.
    for (const char* a1 : {"A1", "B1", "C1"})
        Put(a1, _st_variant(2.0));
    Put("A2", _st_variant(u"north"));
    Put("B2", _st_variant(u"south"));
    Put("C2", _st_variant(u"west"));
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:C1", u"Sheet1!A2:C2", 0);
    auto name = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
    block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"Sales"));
    name->Insert(block);
    serie.SetName(name);
    area.GetTitle().SetLayoutMode(1);
    area.GetLegend().SetLayoutMode(4);
    book->Open();
    CAreaImpl& view = View(area);
    ASSERT_EQ(view.Entries().size(), 3u);
    const char16_t* names[] = {u"north", u"south", u"west"};
    // The entries share one series and differ by slice, whose index is also the category's index.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.Entries()[i].serie, &serie);
        EXPECT_EQ(view.Entries()[i].slice, i);
        EXPECT_EQ(TextOf(*view.Entries()[i].text), names[i]);
    }
    ASSERT_TRUE(view.TitleText());
    EXPECT_EQ(TextOf(*view.TitleText()), u"Sales");
}

TEST_F(CAreaView, ARenamedSeriesRebuildsTheLegend)
{
    C::Area& area = AddChart();
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:C1", {}, 0);
    area.GetLegend().SetLayoutMode(2);
    book->Open();
    CAreaImpl& view = View(area);
    auto name = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
    block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"Sales"));
    name->Insert(block);
    // The view exists already and the test asks for no layout or build: the entries must follow
    // the model by themselves, for a new name and below for a new series.
    serie.SetName(name);
    ASSERT_EQ(view.Entries().size(), 1u);
    EXPECT_EQ(TextOf(*view.Entries()[0].text), u"Sales");
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    EXPECT_EQ(view.Entries().size(), 2u);
}

TEST_F(CAreaView, ASeriesTheGroupLetsGoStaysDrawableUntilTheNextBuild)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:C1", {}, 0);
    area.GetLegend().SetLayoutMode(4);
    book->Open();
    CAreaImpl& view = View(area, 3000, 2000);
    // The view was built with this series. Painting after its removal must not touch a freed
    // object, and getting through Paint is the whole check. The explicit build then drops the
    // entry.
    GroupOf(area).GetSeries().RemoveAt(0);
    CChartTarget target(60, 40);
    view.Paint(target.dc);
    view.BuildLegendEntries();
    EXPECT_TRUE(view.Entries().empty());
}

TEST_F(CAreaView, AValueAxisCrossingZeroCarriesItsCategoryAxis)
{
    C::Area& area = AddChart("line");
    C::AxisDynamic& value = ValueAxis(area);
    value.SetLayoutMode(3);
    value.Scaling().SetMin(-20);
    value.SetMinimum(-20);
    value.SetMaximum(80);
    C::Axis& category = *GroupOf(area).CategoryAxis();
    category.SetLayoutMode(2);
    std::unique_ptr<CAxis2D> valueView(Factory::Axis(&value));
    std::unique_ptr<CAxis2D> categoryView(Factory::Axis(&category));
    // The rectangle is 1000 high, of which the ten steps use 900. The value axis is laid out
    // before the crossing is placed, as the stop for 0 is one of its intervals.
    valueView->SetRect(CRect{0, 1000, 300, 0});
    valueView->Layout();
    categoryView->SetRect(CRect{300, 0, 3000, -200});
    CPlot::PlaceCrossingAxis(*valueView, *categoryView);
    // Ten steps of 10 from -20, 90 units apart: 0 is the third stop, where
    // the bars start.
    ASSERT_EQ(valueView->intervals.at(2).startValue, 0.0);
    EXPECT_EQ(valueView->intervals.at(2).start, 180);
    // The category axis moves up by 180 with its height of 200 and its left and right edges kept.
    EXPECT_EQ(categoryView->axisRect, (CRect{300, 180, 3000, -20}));
}

TEST_F(CAreaView, AHugeChartFromAFileIsHeldToAThousandInches)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    area.GetLegend().SetLayoutMode(4);
    area.GetTitle().SetLayoutMode(1);
    book->Open();
    // Sizes are in thousandths of an inch, so 1000000 is the limit and the largest int must be cut
    // down to it.
    CAreaImpl& view = View(area, 2147483647, 2147483647);
    EXPECT_LE(view.LegendRect().right, 1000000);
    EXPECT_GE(view.PlotView()->plotRect.bottom, -1000000);
    // The smallest int as a size cannot be negated: held to nothing.
    C::Area& negative = AddChart("pie");
    AddSerie(GroupOf(negative), u"Sheet1!A1:C1");
    book->Open();
    // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
    CAreaImpl& flat = View(negative, -2147483647 - 1, -2147483647 - 1);
    EXPECT_EQ(flat.GetClientRect(), (CRect{0, 0, 0, 0}));
}

TEST_F(CAreaView, RoundedCornersAndThePlaceholder)
{
    C::Area& area = AddChart();
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    area.roundedCorners = true;
    book->Open();
    CAreaImpl& view = View(area, 1500, 1200);
    CChartTarget target(150, 120);
    view.Paint(target.dc);
    ASSERT_FALSE(target.dc.shapes.empty());
    // The target records shapes in painting order; the first is the area's own background, which
    // covers the full size.
    const auto* round = dynamic_cast<const DrawingLib::GraphicShape::CRoundRect*>(target.dc.shapes[0].shape.Get());
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->GetCornerRadius(target.dc.shapes[0].rect), 60);
    EXPECT_EQ(target.dc.shapes[0].rect, (CRect{0, 0, 1500, -1200}));
}

} // namespace chart_test
