/*
 * Checks how fills, lines, markers, legend keys and label texts are worked out from the chart
 * model. Most tests add series and styles, open the book and then call the drawing functions
 * directly with a group and a series number, without laying out a chart view. A recording context
 * keeps the shapes, whose kind, rectangle, fill and outline are compared. Expected automatic
 * colours of series are looked up in the book's theme, so they follow the theme and are not fixed
 * numbers. One test renders to images instead and compares them pixel by pixel.
 */
#include "charts/SeriesLook.h"
#include "charts/tests/ChartPaintSupport.h"
#include "charts/tests/ChartTestSupport.h"

#include "drawing/ModelColour.h"
#include "model/ShapeStyle.h"

namespace chart_test {

namespace {

namespace SS = Spreadsheet::Shapes::Style;
using namespace ChartUI;

class CSeriesLook : public CChartBookFixture {
protected:
    // A1:C1 is the value range most of the series below refer to, so three cells serve nearly all
    // tests.
    CSeriesLook()
    {
        Put("A1", 1.0);
        Put("B1", 2.0);
        Put("C1", 3.0);
    }

    // Resolves the colour through the book, the way to compare an automatic colour without writing
    // down its value. Index 4 is the one the first automatic series takes.
    std::uint32_t Theme(std::uint32_t index)
    {
        return DrawingLib::ResolveModelColour(*book, Spreadsheet::Color(Spreadsheet::Color::ThemeColor, index));
    }
    static SharedPtr<SS::Style> StyleWithFill(std::uint32_t rgb)
    {
        auto style = Spreadsheet::MakeShared<SS::Style>();
        style->SetFill(Spreadsheet::MakeShared<SS::FillSolid>(Spreadsheet::Color::FromRgb(rgb)));
        return style;
    }
    // A default-constructed colour makes an automatic line, which the test of box lines uses.
    static SharedPtr<SS::Style> StyleWithLine(const Spreadsheet::Color& colour, std::int32_t width = 0)
    {
        auto style = Spreadsheet::MakeShared<SS::Style>();
        auto line = Spreadsheet::MakeShared<SS::Line>();
        line->SetColor(colour);
        line->width = width;
        style->SetLine(line);
        return style;
    }
};

} // namespace

TEST_F(CSeriesLook, SeriesWithoutFillsTakeTheAccentOfTheirIndex)
{
    C::Area& area = AddChart();
    for (int i = 0; i < 3; ++i)
        AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    // The fourth series stands at place 3 but has the index 8. The colour follows the index: by
    // place it would be Theme(7), and Theme(0) is expected.
    AddSerie(GroupOf(area), u"Sheet1!A1:C1", {}, 8);
    book->Open();
    // If the theme had equal accents, the comparisons below could not tell a wrong index from a
    // right one.
    ASSERT_NE(Theme(4), Theme(5));
    // -1 asks for the fill of the series as a whole; 0 and up ask for that of a single point.
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 0, -1)), Theme(4));
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 1, -1)), Theme(5));
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 2, -1)), Theme(6));
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 3, -1)), Theme(0));
    EXPECT_EQ(GetAutoColor(8).Val, 0u);
}

TEST_F(CSeriesLook, APointWithoutAFillKeepsItsSeriesFill)
{
    C::Area& area = AddChart();
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    serie.style = StyleWithFill(0x0000FF);
    // Point 0 has an entry without a fill, point 1 one with a fill, and point 2 no entry at all.
    // The first and the last both fall back to the series' fill.
    auto outlined = Spreadsheet::MakeShared<C::DataPoint>();
    serie.Points().Insert(outlined);
    auto filled = Spreadsheet::MakeShared<C::DataPoint>();
    filled->GetStyle().SetFill(Spreadsheet::MakeShared<SS::FillSolid>(Spreadsheet::Color::FromRgb(0x00FF00)));
    serie.Points().Insert(filled);
    book->Open();
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 0, -1)), 0x0000FFu);
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 0, 0)), 0x0000FFu);
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 0, 1)), 0x00FF00u);
    EXPECT_EQ(SolidColour(MakeFill(GroupOf(area), 0, 2)), 0x0000FFu);
}

TEST_F(CSeriesLook, ALineAfterSeriesWithTheirOwnColoursTakesTheFirstAutomaticColour)
{
    C::Area& area = AddChart("line");
    // The first two series get line colours of their own below; the third is left automatic.
    for (int i = 0; i < 3; ++i)
        AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    GroupOf(area).GetSeries().Item(0)->style = StyleWithLine(Spreadsheet::Color::FromRgb(0x112233));
    GroupOf(area).GetSeries().Item(1)->style = StyleWithLine(Spreadsheet::Color::FromRgb(0x445566));
    book->Open();
    CChartTarget target;
    // Series 2 is drawn before series 0, so shapes[0] belongs to series 2.
    DrawSerieLine(&GroupOf(area), 1.0, target.dc, 2, {0, 0}, {100, -100});
    DrawSerieLine(&GroupOf(area), 1.0, target.dc, 0, {0, 0}, {100, -100});
    ASSERT_EQ(target.dc.shapes.size(), 2u);
    // Series with their own colour are not counted: the third series is the first automatic one
    // and takes Theme(4), not the Theme(6) its place would give.
    EXPECT_EQ(target.dc.shapes[0].shape->GetOutline()->colour, Theme(4));
    EXPECT_EQ(target.dc.shapes[0].shape->GetOutline()->width, LineWidth(2));
    EXPECT_EQ(target.dc.shapes[1].shape->GetOutline()->colour, 0x112233u);
}

TEST_F(CSeriesLook, MarkersAreHalfTheirSizeInTheLegend)
{
    C::Area& area = AddChart("line");
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    auto marker = Spreadsheet::MakeShared<C::Marker>();
    // An odd size, so that the halving for the legend has to round.
    marker->size = 5;
    marker->symbol = 2;
    serie.SetMarker(marker);
    book->Open();
    CChartTarget target;
    DrawMarker(&GroupOf(area), target.dc, 0, 100, -100);
    std::vector<LegendEntry> entries{{&serie, {}, {}}};
    DrawLegendMarker(target.dc, entries, 0, 100, -100);
    ASSERT_EQ(target.dc.shapes.size(), 2u);
    EXPECT_NE(dynamic_cast<const DrawingLib::GraphicShape::CEllipce*>(target.dc.shapes[0].shape.Get()), nullptr);
    // The size goes to each side of the centre: 100 - 5 to 100 + 5.
    EXPECT_EQ(target.dc.shapes[0].rect, (CRect{95, -95, 105, -105}));
    // Half of 5 is cut to 2, so the legend's marker is 4 units wide and not 5.
    EXPECT_EQ(target.dc.shapes[1].rect, (CRect{98, -98, 102, -102}));
    EXPECT_EQ(SolidColour(target.dc.shapes[0].shape->GetFill()), Theme(4));
    // The group has one series, so number 1 is past the end and must raise an assertion, not read
    // on.
    EXPECT_THROW(DrawMarker(&GroupOf(area), target.dc, 1, 0, 0), CAssertException);
}

TEST_F(CSeriesLook, ANoFillSeriesLineKeepsItsLegendLine)
{
    C::Area& area = AddChart("line");
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    serie.style = StyleWithLine(Spreadsheet::Color::FromRgb(0x0000FF), 20);
    // Colour and width stay set; the flag alone has to suppress the line in the plot.
    serie.style->GetLine()->SetNoLine(true);
    book->Open();
    CChartTarget target;
    DrawSerieLine(&GroupOf(area), 1.0, target.dc, 0, {0, 0}, {100, -100});
    EXPECT_TRUE(target.dc.shapes.empty());
    std::vector<LegendEntry> entries{{&serie, {}, {}}};
    // The legend key is made from the same series, yet it still draws its line.
    DrawLegendKey(target.dc, entries, 0, CRect{0, -100, 350, -200}, 1.0);
    ASSERT_EQ(target.dc.shapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const DrawingLib::GraphicShape::CLine*>(target.dc.shapes[0].shape.Get()), nullptr);
}

TEST_F(CSeriesLook, AutomaticBoxLinesNeedTheDefaultFlag)
{
    auto automatic = StyleWithLine(Spreadsheet::Color());
    // The line now counts as given, but its colour is automatic. Without the DefaultLine flag that
    // still makes no outline.
    automatic->GetLine()->SetFlag(SS::Line::NotGiven, false);
    EXPECT_FALSE(MakeStyleLine(book.Get(), automatic.Get()));
    EXPECT_FALSE(MakeStyleLine(book.Get(), nullptr));
    automatic->GetLine()->SetFlag(SS::Line::DefaultLine, true);
    OutlinePtr line = MakeStyleLine(book.Get(), automatic.Get());
    ASSERT_TRUE(line);
    // The fixed grey and the width of an automatic box line, used once the flag is set.
    EXPECT_EQ(line->colour, 0xA5A3A1u);
    EXPECT_EQ(line->width, LineWidth(1));
    // A line with a colour of its own needs no flag, and its width is taken over unchanged.
    line = MakeStyleLine(book.Get(), StyleWithLine(Spreadsheet::Color::FromRgb(0x123456), 30).Get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->width, 30);

    CChartTarget target;
    // Neither a fill nor a visible line: DrawBox adds no shape at all rather than an empty one.
    auto bare = StyleWithLine(Spreadsheet::Color());
    DrawBox(target.dc, book.Get(), CRect{0, 0, 100, -100}, bare.Get(), false);
    EXPECT_TRUE(target.dc.shapes.empty());
    // The last argument asks for rounded corners; the fill alone is reason enough to draw the box.
    DrawBox(target.dc, book.Get(), CRect{0, 0, 100, -100}, StyleWithFill(0xFF).Get(), true);
    ASSERT_EQ(target.dc.shapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const DrawingLib::GraphicShape::CRoundRect*>(target.dc.shapes[0].shape.Get()), nullptr);
}

TEST_F(CSeriesLook, LabelTextJoinsThePartsTheFlagsAskFor)
{
    // Column D holds the texts for the label range, E the categories and F the values; the tests
    // ask for the label of the second row.
    Put("D1", u"first");
    Put("D2", u"second");
    Put("E1", u"x");
    Put("E2", u"y");
    Put("F1", 1.5);
    Put("F2", 2.5);
    C::Area& area = AddChart();
    C::Serie& serie = AddSerie(GroupOf(area), u"Sheet1!F1:F2", u"Sheet1!E1:E2", 0);
    auto labels = Spreadsheet::MakeShared<C::DataLabels::Labels>();
    labels->separator = u"; ";
    serie.SetLabels(labels);
    book->Open();
    // In these flags 0x20 is the series' name, 0x02 the category, 0x40 the value and 0x80 the text
    // from the range. Name and range text come before the category, with the separator just
    // between parts that are there.
    struct Case {
        std::uint32_t flags;
        const char16_t* range;
        const char16_t* expected;
    } cases[] = {
        {0x22, u"", u"Serie 1; y"},
        {0x20, u"", u"Serie 1"},
        {0x40, u"", u"2.5"},
        {0x80 | 0x02, u"Sheet1!D1:D2", u"second; y"},
        // A two-dimensional range gives no range part and no separator.
        {0x80 | 0x02, u"Sheet1!D1:E2", u"y"},
    };
    for (const Case& c : cases) {
        // The labels are changed after the book was opened; the text is built from the model at
        // each call, so no refresh is needed.
        labels->flags = c.flags;
        labels->range = c.range;
        // The point is given by its category and value and not by a number; these are the second
        // row's, so the range part has to be D2.
        EXPECT_EQ(GetLabelText(serie, _st_variant(u"y"), _st_variant(2.5)), c.expected) << c.flags;
    }
    // Without labels the text is empty, whatever category and value are passed.
    serie.SetLabels({});
    EXPECT_EQ(GetLabelText(serie, _st_variant(u"y"), _st_variant(2.5)), u"");
}

TEST_F(CSeriesLook, DefaultNames)
{
    C::Area& bars = AddChart();
    // The number in the default name is the series' index plus one.
    C::Serie& bar = AddSerie(GroupOf(bars), u"Sheet1!A1:C1", {}, 0);
    Put("E1", u"North");
    Put("E2", u"South");
    C::Area& pie = AddChart("pie");
    AddSerie(GroupOf(pie), u"Sheet1!A1:C1", u"Sheet1!E1:E2");
    C::Serie& second = AddSerie(GroupOf(pie), u"Sheet1!A1:C1", u"Sheet1!E1:E2");
    book->Open();
    EXPECT_EQ(GetDefaultSerieName(bar), u"Serie 1");
    // In a pie the second series is named after the second category, as a pie of several series
    // has one slice for each of them.
    EXPECT_EQ(GetDefaultSerieName(second), u"South");
}

// Segments drawn with flat ends under square markers of their own colour
// give the very picture of round ends, point for point, on a zigzag that
// lands on every sub-pixel phase; any other marker keeps round ends.
TEST_F(CSeriesLook, FlatSegmentEndsOnlyWhereSameColouredSquaresHideThem)
{
    C::Area& area = AddChart("line");
    AddSerie(GroupOf(area), u"Sheet1!A1:C1");
    book->Open();
    SeriesMarks round = MakeSeriesMarks(&GroupOf(area), 1.0, 0);
    // A copy of the marks. Flattening it must leave the first one as it was, which the two
    // assertions on endCap check; if both had the same ends, the images would agree for no reason.
    SeriesMarks flat = round;
    CChartTarget roundTarget(300, 200), flatTarget(300, 200);
    FlattenSegmentEndsUnderMarkers(flat, flatTarget.dc);
    ASSERT_EQ(flat.line->endCap, 0);
    ASSERT_EQ(round.line->endCap, 1);
    // Odd steps keep the points off a regular grid: (100, -300), (123, -1207), (146, -314) and so
    // on.
    const auto zigzag = [](int i) { return CPoint{100 + i * 23, -300 - (i % 2 ? 900 : 0) - i * 7}; };
    for (int i = 0; i < 120; ++i) {
        // Both targets get the same calls in the same order, marker first and then the segment
        // leading to it, so the ends of the segments are all that can differ.
        DrawMarkerOf(round, roundTarget.dc, zigzag(i).x, zigzag(i).y);
        DrawMarkerOf(flat, flatTarget.dc, zigzag(i).x, zigzag(i).y);
        if (i > 0) {
            DrawSegmentOf(round, roundTarget.dc, zigzag(i - 1), zigzag(i));
            DrawSegmentOf(flat, flatTarget.dc, zigzag(i - 1), zigzag(i));
        }
    }
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differing += roundTarget.image.Pixel(x, y) != flatTarget.image.Pixel(x, y);
    EXPECT_EQ(differing, 0);

    // Each case breaks one of the conditions for flat ends and meets the others.
    struct Case {
        const char* what;
        std::int32_t symbol, size;
        std::uint32_t fill;      // ~0: the automatic colour
        bool outline;
        double zoom;
    };
    const Case keepsRoundEnds[] = {
        {"a square of another colour", 1, 60, 0x00FF00, false, 1.0},
        {"an outlined square", 1, 60, ~0u, true, 1.0},
        {"a square too small to cover the ends", 1, 20, ~0u, false, 1.0},
        {"a smoothed circle", 2, 60, ~0u, false, 1.0},
        {"a device that scales pens", 1, 60, ~0u, false, 2.0},
    };
    C::Serie& serie = *GroupOf(area).GetSeries().Item(0);
    for (const Case& c : keepsRoundEnds) {
        auto marker = Spreadsheet::MakeShared<C::Marker>();
        marker->symbol = c.symbol;
        marker->size = c.size;
        // An empty style leaves the marker its automatic colour, the same as the line's.
        marker->style = c.fill == ~0u ? Spreadsheet::MakeShared<SS::Style>() : StyleWithFill(c.fill);
        if (c.outline) {
            auto line = Spreadsheet::MakeShared<SS::Line>();
            line->SetColor(Spreadsheet::Color::FromRgb(0x000000));
            line->width = 10;
            marker->style->SetLine(line);
        }
        serie.SetMarker(marker);
        SeriesMarks marks = MakeSeriesMarks(&GroupOf(area), 1.0, 0);
        // Nothing is drawn on this target; it is there for its zoom, which decides whether flat
        // ends are allowed on the device.
        CChartTarget target(10, 10, c.zoom);
        FlattenSegmentEndsUnderMarkers(marks, target.dc);
        EXPECT_EQ(marks.line->endCap, 1) << c.what;
    }
    // A square of the line's own colour, given in the file, hides them too.
    auto marker = Spreadsheet::MakeShared<C::Marker>();
    marker->symbol = 1;
    marker->size = 60;
    marker->style = StyleWithFill(0x0000FF);
    serie.SetMarker(marker);
    // The marker of the last case was replaced above, and line and square now have the same colour
    // from their styles. The marks are made after both changes because they are worked out from
    // the model at that moment.
    serie.style = StyleWithLine(Spreadsheet::Color::FromRgb(0x0000FF), 20);
    SeriesMarks marks = MakeSeriesMarks(&GroupOf(area), 1.0, 0);
    CChartTarget target(10, 10);
    FlattenSegmentEndsUnderMarkers(marks, target.dc);
    EXPECT_EQ(marks.line->endCap, 0);
}

} // namespace chart_test
