// Pies and 3-D pies: slice angles, the 3-D view's turn and tilt, explosions,
// labels, wall colours, and bad totals.

#include "charts/PieChart.h"
#include "charts/SeriesLook.h"
#include "charts/tests/ChartGroupSupport.h"

#include "drawing/DrawingHelpers.h"
#include "model/ChartArea.h"
#include "model/ChartSeries.h"

#include <cmath>
#include <limits>

namespace chart_test {

namespace {

// Builds flat and 3-D pies from lists of numbers. The tests set explosions, labels and 3-D views
// on the model and then open the book; View lays a pie out, and the checks read its slices, shapes
// and rectangles.
class CPieGroups : public CGroupFixture {
protected:
    // A pie of one series per list of values, each in a column of its own.
    C::Area& Pie(const std::vector<std::vector<double>>& series, bool threeD = false)
    {
        C::Area& area = AddChart("pie");
        // AddChart gives a flat pie group. It is taken out before the 3-D one goes in, because
        // GroupOf and PieView work with a single group per area. The swap also comes before the
        // series are added, or they would end up in the group removed.
        if (threeD) {
            area.GetPlot().RemoveAt(0);
            auto group = SharedPtr<C::Chart>::Adopt(Factory().CreatePie3D());
            area.GetPlot().Insert(group);
        }
        for (const auto& values : series) {
            // The column moves on across calls, so several pies in one test never share cells. One
            // letter is used for it, which is enough for 26 series per test.
            const unsigned column = m_nextColumn++;
            for (unsigned r = 0; r < values.size(); ++r)
                sheet->GetCell(r, column, true)->SetValue(_st_variant(values[r]));
            const std::u16string letter(1, static_cast<char16_t>(u'A' + column));
            const std::string rows = std::to_string(values.size());
            // For a test's second series with three values this gives Sheet1!B1:B3.
            AddSerie(GroupOf(area), u"Sheet1!" + letter + u"1:" + letter + std::u16string(rows.begin(), rows.end()));
        }
        return area;
    }
    // For areas whose plot holds one pie, flat or 3-D. The count is an EXPECT and does not stop
    // the test, and the cast needs a pie as the first view.
    static CPieChart& PieView(CAreaImpl& view)
    {
        EXPECT_EQ(view.PlotView()->ChartViews().size(), 1u);
        return *dynamic_cast<CPieChart*>(view.PlotView()->ChartViews().front());
    }
    // Gives labels to the first series only. In the tests below, the flags choose the parts of the
    // text: 0x02 the category, 0x10 the percentage, 0x40 the value.
    static C::DataLabels::Labels& Labels(C::Area& area, std::int32_t position, std::uint32_t flags)
    {
        auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
        labels->position = position;
        labels->flags = flags;
        GroupOf(area).GetSeries().Item(0)->SetLabels(labels);
        return *labels;
    }
    // rotX tilts the pie and rotY turns it, both in degrees. Values go into the model as given, so
    // a test can also pass ones far out of range.
    static void View3D(C::Area& area, int rotX, int rotY)
    {
        auto view = Spreadsheet::MakeShared<C::View3D>();
        view->rotX = rotX;
        view->rotY = rotY;
        area.SetView3D(view);
    }
    // Positive for a proper rectangle, as y grows upwards.
    static int Height(const CRect& r) { return r.top - r.bottom; }
    static int Width(const CRect& r) { return r.right - r.left; }
    unsigned m_nextColumn = 0;
};

} // namespace

TEST_F(CPieGroups, SlicesRunClockwiseFromTwelveOClock)
{
    // The total is 4, so the slices take 90, 90 and 180 degrees. Angle 0 points to three o'clock,
    // which makes twelve o'clock -90.
    C::Area& one = Pie({{1, 1, 2}});
    C::Area& two = Pie({{5, 6}, {7, 8}});
    book->Open();
    const std::vector<PieSlice>& slices = PieView(View(one)).Slices();
    ASSERT_EQ(slices.size(), 3u);
    const double expected[][2] = {{-90, 0}, {0, 90}, {90, 270}};
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(slices[k].start, expected[k][0]) << k;
        EXPECT_DOUBLE_EQ(slices[k].end, expected[k][1]) << k;
    }
    // One slice per series: the first series' value 0, the second's value 1.
    const std::vector<PieSlice>& bySeries = PieView(View(two)).Slices();
    ASSERT_EQ(bySeries.size(), 2u);
    EXPECT_DOUBLE_EQ(bySeries[0].value, 5);
    EXPECT_DOUBLE_EQ(bySeries[1].value, 8);
}

TEST_F(CPieGroups, TheThreeDViewTurnsTiltsAndDeepensThePie)
{
    // Turned by 90 degrees, so the first slice starts at -90 + 90 = 0, and tilted by 30, so the
    // face is sin 30 = 0.5 times as high.
    C::Area& turned = Pie({{1, 1}}, true);
    View3D(turned, 30, 90);
    // At 90 degrees the pie is seen straight from above: the face is round, and no side wall shows
    // because cos 90 is 0.
    C::Area& upright = Pie({{1, 1}}, true);
    View3D(upright, 90, 0);
    // 500 degrees has to end up like 90. Used as it is, the cosine of 500 would be about -0.77 and
    // the depth negative.
    C::Area& beyond = Pie({{1, 1}}, true);
    View3D(beyond, 500, 0);
    book->Open();
    auto& tilted = dynamic_cast<CPie3DChart&>(PieView(View(turned)));
    EXPECT_DOUBLE_EQ(tilted.Slices().front().start, 0.0);
    EXPECT_NEAR(Height(tilted.PieRect()), Height(tilted.Rect()) / 2, 2);
    // The tenth is a whole-number division made before the cosine is applied. A height of 1005
    // gives 100 and then 86; dividing exactly would give 87.
    EXPECT_EQ(tilted.Depth(), static_cast<int>((Height(tilted.Rect()) / 10) * std::cos(30 * 3.14159265 / 180)));
    auto& flat = dynamic_cast<CPie3DChart&>(PieView(View(upright)));
    EXPECT_DOUBLE_EQ(flat.Slices().front().start, -90.0);
    EXPECT_EQ(flat.Depth(), 0);
    EXPECT_EQ(Height(flat.PieRect()), Height(flat.Rect()));
    EXPECT_EQ(dynamic_cast<CPie3DChart&>(PieView(View(beyond))).Depth(), 0);
}

TEST_F(CPieGroups, AThreeDPieWithoutAViewIsTiltedAsTheFileFormatsDefaultAndDrawnByShares)
{
    // No View3D is set here, unlike in the other tests of tilt and depth.
    C::Area& area = Pie({{30, 20, 50}}, true);
    book->Open();
    auto& pie = dynamic_cast<CPie3DChart&>(PieView(View(area)));
    const CRect group = pie.Rect();
    const CRect top = pie.PieRect();
    // Tilted by 30 degrees: the face half as tall as the rectangle, the
    // side wall under it, all of it inside the rectangle.
    EXPECT_NEAR(Height(top), Height(group) / 2, 2);
    EXPECT_EQ(pie.Depth(), static_cast<int>((Height(group) / 10) * std::cos(30 * 3.14159265 / 180)));
    EXPECT_LE(top.top, group.top);
    // The wall hangs below the face, so the lowest point of the pie is the face's bottom less the
    // depth.
    EXPECT_GE(top.bottom - pie.Depth(), group.bottom);
    // The slices keep their shares of the turn; drawn on the flattened
    // face, each covers the angles of the circle it is seen as.
    ASSERT_EQ(pie.Slices().size(), 3u);
    // 30 of 100 is 108 degrees, so the first slice runs from -90 to 18, the first of the angles
    // checked below.
    EXPECT_DOUBLE_EQ(pie.Slices()[0].sweep, 108);
    const double rx = Width(top) / 2.0, ry = Height(top) / 2.0;
    // The inverse of FlattenedAngle: dividing by the two radii stretches the ellipse back to a
    // circle. With rx twice ry, the circle's 45 degrees are drawn at about 26.6, and this turns
    // 26.6 back into 45.
    const auto onCircle = [&](double drawn) {
        const double a = drawn * 3.14159265358979 / 180;
        return std::atan2(std::sin(a) / ry, std::cos(a) / rx) * 180 / 3.14159265358979;
    };
    EXPECT_NEAR(PieMath::FlattenedAngle(top, -90), -90, 1e-9);
    EXPECT_NEAR(onCircle(PieMath::FlattenedAngle(top, 18)), 18, 1e-6);
    // atan2 answers between -180 and 180, so 250 comes back as -110 and needs a full turn added.
    EXPECT_NEAR(onCircle(PieMath::FlattenedAngle(top, 250)) + 360, 250, 1e-6);
    EXPECT_NEAR(PieMath::FlattenedAngle({0, 100, 100, 0}, 37), 37, 1e-9) << "a round pie draws its angles";
}

// Four pies: a plain 3-D one to measure against, a 3-D and a flat one with the first slice moved
// out by 25 %, and one where point and series both give an explosion.
TEST_F(CPieGroups, AnExplodedSliceShrinksThePieAndMovesOut)
{
    C::Area& plain = Pie({{1, 1, 2}}, true);
    C::Area& exploded = Pie({{1, 1, 2}}, true);
    C::Area& overridden = Pie({{1, 1, 2}});
    C::Area& flatExploded = Pie({{1, 1, 2}});
    auto flatPoint = Spreadsheet::MakeShared<C::DataPoint>();
    flatPoint->explosion = 25;
    // Points are matched to slices by their place in the list, so the first one inserted belongs
    // to the first slice.
    GroupOf(flatExploded).GetSeries().Item(0)->Points().Insert(flatPoint);
    for (C::Area* area : {&plain, &exploded})
        View3D(*area, 30, 0);
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    point->explosion = 25;
    GroupOf(exploded).GetSeries().Item(0)->Points().Insert(point);
    auto big = Spreadsheet::MakeShared<C::DataPoint>();
    big->explosion = 50;
    GroupOf(overridden).GetSeries().Item(0)->Points().Insert(big);
    // The point asks for 50 and the series for 10; the check at the end expects the series' 10 to
    // count.
    GroupOf(overridden).GetSeries().Item(0)->explosion = 10;
    book->Open();
    CPieChart& whole = PieView(View(plain));
    CPieChart& apart = PieView(View(exploded));
    EXPECT_EQ(apart.LargestExplosion(), 25);
    // The slice needs room to move, so the pie shrinks by the largest explosion: 1 - 0.25 = 0.75.
    // The margin of 2 is for whole coordinates.
    EXPECT_NEAR(Width(apart.PieRect()), Width(whole.PieRect()) * 0.75, 2);
    // The first slice (-90..0) moves up and right by a quarter of the radius
    // along its middle; the others stay.
    const PieSlice& moved = apart.Slices()[0];
    // A slice is moved by shifting its whole rectangle, so comparing two corners gives the move.
    // Both parts are positive: right and, with y growing upwards, up.
    const double dx = moved.rect.left - apart.PieRect().left, dy = moved.rect.top - apart.PieRect().top;
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    // On a flat pie: a quarter of the radius along the slice's middle.
    CPieChart& flat = PieView(View(flatExploded));
    const PieSlice& out = flat.Slices()[0];
    // The radius of the pie after shrinking. The slice from -90 to 0 has its middle at -45
    // degrees, so the same cosine serves for both directions.
    const double radius = Width(flat.PieRect()) / 2.0;
    EXPECT_NEAR(out.rect.left - flat.PieRect().left, radius * 0.25 * std::cos(45 * 3.141592653 / 180), 2);
    EXPECT_NEAR(out.rect.top - flat.PieRect().top, radius * 0.25 * std::cos(45 * 3.141592653 / 180), 2);
    // A slice that is not exploded has exactly the pie's rectangle, without any margin.
    EXPECT_EQ(apart.Slices()[1].rect, apart.PieRect());
    // Cut faces only once a slice is exploded.
    const auto faces = [](const CPieChart& pie) {
        int count = 0;
        for (const ShapePtr& shape : pie.Shapes())
            if (const auto* path = dynamic_cast<const DrawingLib::GraphicShape::CPath*>(shape.Get()))
                count += path->Items().size() == 4;
        return count;
    };
    EXPECT_EQ(faces(whole), 0);
    EXPECT_GT(faces(apart), 0);
    EXPECT_EQ(PieView(View(overridden)).LargestExplosion(), 10);
}

// One pie per label position, all with the same values, measured against a pie without labels.
TEST_F(CPieGroups, LabelsTextPlacementAndTheRoomTheyTake)
{
    C::Area& none = Pie({{1, 1, 2}});
    C::Area& percent = Pie({{1, 1, 2}});
    // Position 7 puts the labels outside, and 0x10 asks for percentages: 1 of 4 is 25%, 2 of 4 is
    // 50%.
    Labels(percent, 7, 0x10);
    C::Area& bestFit = Pie({{1, 1, 2}});
    Labels(bestFit, 1, 0x10);
    C::Area& right = Pie({{1, 1, 2}});
    Labels(right, 8, 0x10);
    C::Area& hidden = Pie({{1, 1, 2}});
    Labels(hidden, 255, 0x10);
    book->Open();
    CPieChart& bare = PieView(View(none));
    CPieChart& outside = PieView(View(percent));
    EXPECT_EQ(outside.Slices()[0].labelText, u"25%");
    EXPECT_EQ(outside.Slices()[2].labelText, u"50%");
    EXPECT_NEAR(Width(outside.PieRect()), Width(bare.PieRect()) * 0.85, 2);
    // A best-fit label may have to go outside, so the pie gives up the same 15 % of its width as
    // for outside labels.
    EXPECT_NEAR(Width(PieView(View(bestFit)).PieRect()), Width(bare.PieRect()) * 0.85, 2);
    EXPECT_EQ(Width(PieView(View(right)).PieRect()), Width(bare.PieRect()));
    // Position 255 hides the labels: the text stays empty although the flags ask for a percentage.
    for (const PieSlice& slice : PieView(View(hidden)).Slices())
        EXPECT_TRUE(slice.labelText.empty());

    // On a sheet zoomed to 200 % the label's box doubles and its text is
    // written in a font zoomed as much.
    CAreaImpl& zoomedView = View(percent);
    zoomedView.zoom = 2.0;
    zoomedView.OnZoomChanged();
    const PieSlice& small = outside.Slices()[2];
    const PieSlice& large = PieView(zoomedView).Slices()[2];
    EXPECT_EQ(large.labelWidth, 2 * small.labelWidth);
    CChartTarget plain, zoomed;
    outside.Paint(plain.dc);
    PieView(zoomedView).Paint(zoomed.dc);
    ASSERT_EQ(plain.dc.texts.size(), 3u);
    ASSERT_EQ(zoomed.dc.texts.size(), 3u);
    EXPECT_NEAR(zoomed.dc.texts[2].extent.cx, 2.0 * plain.dc.texts[2].extent.cx, 0.2 * plain.dc.texts[2].extent.cx);
}

// Category labels as long as a cell's text (32,000 characters) are cut to
// a label's length before they are measured, so a pie of them lays out and
// draws as one of short labels does; the text kept is the label's start.
TEST_F(CPieGroups, LongCategoryLabelsAreCutBeforeTheyAreMeasured)
{
    // Built by hand because Pie takes numbers only. Row and column count from 0, so column 10 is K
    // and 11 is L.
    C::Area& area = AddChart("pie");
    const std::u16string longText(32000, u'w');
    for (std::int32_t row = 0; row < 3; ++row) {
        // The texts differ in their last character alone, which lies far past the cut; all three
        // labels therefore come out equal.
        sheet->GetCell(row, 10, true)->SetValue(_st_variant(longText + char16_t(u'0' + row)));
        sheet->GetCell(row, 11, true)->SetValue(_st_variant(double(row + 1)));
    }
    AddSerie(GroupOf(area), u"Sheet1!L1:L3", u"Sheet1!K1:K3");
    // 0x02 puts the category into the label, which is the long text here.
    Labels(area, 7, 0x02);
    book->Open();
    CPieChart& pie = PieView(View(area));
    ASSERT_EQ(pie.Slices().size(), 3u);
    for (const PieSlice& slice : pie.Slices()) {
        EXPECT_EQ(slice.labelText.size(), ChartUI::MaxLabelChars);
        EXPECT_EQ(slice.labelText, longText.substr(0, ChartUI::MaxLabelChars));
    }
    CChartTarget target;
    pie.Paint(target.dc);
    // Wrapped or not, no more is written than the three cut labels.
    std::size_t written = 0;
    for (const auto& text : target.dc.texts)
        written += text.text.size();
    EXPECT_GT(written, 0u);
    // An upper limit and not an exact count, since wrapping may drop characters between lines.
    EXPECT_LE(written, 3 * ChartUI::MaxLabelChars);
}

TEST_F(CPieGroups, OutsideLabelsOfOneQuadrantStackAndABestFitThatFitsNowhereGoesOut)
{
    // Two thin slices in the first quadrant, then the rest.
    C::Area& stacked = Pie({{1, 1, 98}});
    Labels(stacked, 7, 0x10);
    C::Area& cramped = Pie({{1, 1, 2}});
    Labels(cramped, 1, 0x10);
    book->Open();
    CPieChart& pie = PieView(View(stacked));
    const PieSlice& first = pie.Slices()[0];
    const PieSlice& second = pie.Slices()[1];
    ASSERT_FALSE(first.labelText.empty());
    ASSERT_FALSE(second.labelText.empty());
    // The second label starts at least a full label height below the first.
    EXPECT_LE(second.labelY, first.labelY - first.labelHeight);

    // A chart far too small for its labels: every best-fit label goes out.
    CPieChart& small = PieView(View(cramped, 400, 300));
    // The middles are -45, 45 and 180 degrees. EllipsePoint gets angles up to 180, so a middle of
    // 200 would be passed as -160; with these values none needs it.
    for (const PieSlice& slice : small.Slices()) {
        const CPoint out = PieMath::EllipsePoint(slice.rect, slice.start + slice.sweep / 2 > 180
                                                                 ? slice.start + slice.sweep / 2 - 360
                                                                 : slice.start + slice.sweep / 2);
        // Only the horizontal distance is checked: the label stays within its own width of the
        // slice's rim.
        EXPECT_TRUE(std::abs(slice.labelX - out.x) <= slice.labelWidth) << slice.start;
    }
}

TEST_F(CPieGroups, SliceColoursAndDarkerWalls)
{
    C::Area& area = Pie({{1, 3}}, true);
    View3D(area, 30, 0);
    // Set so that the two slices of the one series get different automatic colours.
    static_cast<C::Pie&>(GroupOf(area)).varyColors = true;
    // A point with no fill of its own keeps the automatic colour.
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    point->explosion = 10;
    GroupOf(area).GetSeries().Item(0)->Points().Insert(point);
    book->Open();
    CPieChart& pie = PieView(View(area));
    ASSERT_EQ(pie.Slices().size(), 2u);
    const std::uint32_t first = SolidColour(pie.Slices()[0].fill);
    const std::uint32_t second = SolidColour(pie.Slices()[1].fill);
    EXPECT_NE(first, ~0u);
    EXPECT_NE(second, ~0u);
    EXPECT_NE(first, second);
    // The second slice runs from 0 to 270 degrees and so takes in the whole front of the tilted
    // pie, where the side wall is seen. That is why its colour is the one looked for; one matching
    // path is enough.
    bool darkWall = false;
    for (const ShapePtr& shape : pie.Shapes())
        if (dynamic_cast<const DrawingLib::GraphicShape::CPath*>(shape.Get()))
            darkWall |= SolidColour(shape->GetFill()) == DrawingLib::ShadeColor(second, -0.4);
    EXPECT_TRUE(darkWall);
}

TEST_F(CPieGroups, AGradientSliceHasBlackWalls)
{
    // Only a solid colour can be darkened; walls of any other fill are black.
    C::Area& area = Pie({{1, 3}}, true);
    // The tilt gives the pie a side wall to look at.
    View3D(area, 30, 0);
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    auto gradient = Spreadsheet::MakeShared<SS::FillGradient>();
    gradient->color0 = Spreadsheet::Color::FromRgb(0xFF0000);
    gradient->color1 = Spreadsheet::Color::FromRgb(0x00FF00);
    point->GetStyle().SetFill(gradient);
    // Goes to the first slice; the second has no point and keeps its automatic fill.
    GroupOf(area).GetSeries().Item(0)->Points().Insert(point);
    book->Open();
    CPieChart& pie = PieView(View(area));
    ASSERT_EQ(pie.Slices().size(), 2u);
    ASSERT_NE(dynamic_cast<const DrawingLib::Fill::CGradient*>(pie.Slices()[0].fill.Get()), nullptr);
    // One black path is enough, as the other slice's walls have a colour of their own.
    bool blackWall = false;
    for (const ShapePtr& shape : pie.Shapes())
        if (dynamic_cast<const DrawingLib::GraphicShape::CPath*>(shape.Get()))
            blackWall |= SolidColour(shape->GetFill()) == DrawingLib::ShadeColor(0, -0.4);
    EXPECT_TRUE(blackWall);
}

// Painting these pies must come to an end without an exception; for the huge one that is the whole
// check.
TEST_F(CPieGroups, BadTotalsAndHugeValuesStayQuiet)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    C::Area& zero = Pie({{0, 0}});
    // The total is 2, so the first slice gets -1 / 2 of a turn, -180 degrees: negative values are
    // neither dropped nor made positive.
    C::Area& negative = Pie({{-1, 3}});
    // The sum of the two large values is beyond the range of a double and becomes infinite, and
    // the third value is NaN. View, explosion and labels are far out of range or combined as well.
    C::Area& huge = Pie({{1e308, 1e308, nan}}, true);
    View3D(huge, -1000, 100000);
    auto point = Spreadsheet::MakeShared<C::DataPoint>();
    point->explosion = 100000;
    GroupOf(huge).GetSeries().Item(0)->Points().Insert(point);
    Labels(huge, 1, 0x10 | 0x40);
    book->Open();
    for (C::Area* area : {&zero, &negative, &huge}) {
        CAreaImpl& view = View(*area);
        CChartTarget target;
        view.Paint(target.dc);
    }
    // With a total of 0 no share can be worked out; the sweep is expected to be 0 and not the NaN
    // of 0 / 0.
    for (const PieSlice& slice : PieView(View(zero)).Slices())
        EXPECT_DOUBLE_EQ(slice.sweep, 0.0);
    EXPECT_DOUBLE_EQ(PieView(View(negative)).Slices()[0].sweep, -180.0);
}

} // namespace chart_test
