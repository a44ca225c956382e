/*
 * Checks where a line shape begins and ends, how large its head and tail are, and what gets drawn
 * for them. LinePoints turns the stored size, flips, rotation and group scaling into two points,
 * or returns false when there is no usable scale. DrawLineEnd draws one end and returns the point
 * where the line itself has to stop, so that the stroke does not run through the tip; DrawLine
 * combines these, with the end drawn before the line. The connector test covers the view that
 * enlarges its area to make room for the ends. A recording device context keeps the drawn shapes
 * for inspection.
 */
#include "shapes/Lines.h"

#include "model/vba/LayoutDefaults.h"
#include "shapes/tests/ShapesTestSupport.h"

#include <vector>

namespace {

namespace GS = DrawingLib::GraphicShape;
using shapes_test::Shape;
using shapes_test::ShapeFixture;
using End = Spreadsheet::Shapes::Style::Line::End;

class LinesTest : public ShapeFixture {
protected:
    // A line shape of the size (units) in a plain view of the same size.
    Shape* MakeLine(int w, int h, int width, End head = {}, End tail = {})
    {
        Shape* line = AddShape(0, 0, w, h, 11);
        SetLine(*line, 0x0000FF, width);
        // The ends are fields of the style's line, so they are set after SetLine.
        line->GetStyle().GetLine()->head = head;
        line->GetStyle().GetLine()->tail = tail;
        return line;
    }
    // A plain view of the shape at its own size (the sheet view shows no
    // flat line that is not a connector).
    shapes_test::PlainShapeView& ViewFor(Shape* shape, int w, int h)
    {
        // Sets the size on the shape itself too, so a test passes the same numbers it gave
        // MakeLine unless it wants them to differ.
        shape->SetSize(w, h);
        views.push_back(std::make_unique<shapes_test::PlainShapeView>(shape));
        return *views.back();
    }
    // Owns the views for the length of the test. Growing the vector moves the pointers and not the
    // views, so references from ViewFor stay valid; as a member of the derived class it is
    // destroyed before the base fixture.
    std::vector<std::unique_ptr<shapes_test::PlainShapeView>> views;

    static std::vector<CPoint> Vertices(const GS::CShape* shape)
    {
        // A polygon's vertices are copied, so the result outlives the shape; other classes give an
        // empty list.
        const auto* polygon = dynamic_cast<const GS::CPoligon*>(shape);
        return polygon ? std::vector<CPoint>(polygon->Vertices().begin(), polygon->Vertices().end())
                       : std::vector<CPoint>{};
    }
};

TEST_F(LinesTest, EndSizesTakeTheLargerOfBothEnds)
{
    const int thin = Spreadsheet::Defaults::LineWidth(1);
    // Width 0 means the thin width, doubled for pointed ends below the
    // medium width: small triangles are 6 thin widths each way.
    Shape* small = MakeLine(1000, 0, 0, {0, 0, 1}, {});
    // A small end is 3 line widths: 3 * (2 * thin) = 6 * thin.
    EXPECT_EQ(ShapeUI::LineEndSize(*small, ShapeUI::LineEnd::Head), (CSize{6 * thin, 6 * thin}));
    // A default End has no shape and takes no room.
    EXPECT_EQ(ShapeUI::LineEndSize(*small, ShapeUI::LineEnd::Tail), (CSize{}));
    EXPECT_EQ(ShapeUI::LineEndsExtent(*small), (CSize{6 * thin, 6 * thin}));

    // A wide line keeps its width; ovals are never doubled; large is 6,
    // medium 4, an unknown class 3.
    Shape* wide = MakeLine(1000, 0, 40, {2, 1, 4}, {0, 7, 5});
    // The first number of an End governs cy and the second cx: {2, 1, 4} at width 40 gives 6 * 40
    // = 240 for cy and 4 * 40 = 160 for cx. For the tail, class 0 and the unknown 7 both count 3
    // widths, so 120 each way.
    EXPECT_EQ(ShapeUI::LineEndSize(*wide, ShapeUI::LineEnd::Head), (CSize{160, 240}));
    EXPECT_EQ(ShapeUI::LineEndSize(*wide, ShapeUI::LineEnd::Tail), (CSize{120, 120}));
    // The larger value is taken, here both from the head.
    EXPECT_EQ(ShapeUI::LineEndsExtent(*wide), (CSize{160, 240}));
}

TEST_F(LinesTest, TriangleHeadOnAHorizontalLineStopsTheLineAtItsBase)
{
    Shape* line = MakeLine(1000, 0, 40, {0, 0, 1});
    auto* view = &ViewFor(line, 1000, 0);
    CPoint p1;
    CPoint p2;
    ASSERT_TRUE(ShapeUI::LinePoints(*line, *view, p1, p2));
    EXPECT_EQ(p1, (CPoint{0, 0}));
    EXPECT_EQ(p2, (CPoint{1000, 0}));

    paint_log::PainterTarget target;
    // The points go in as p2, p1 for a head and for a tail alike; the LineEnd value decides which
    // of them gets the tip.
    const CPoint stop = ShapeUI::DrawLineEnd(target.dc, *line, ShapeUI::LineEnd::Head, p2, p1);
    const CSize ends = ShapeUI::LineEndsExtent(*line); // (120, 120)
    EXPECT_EQ(stop, (CPoint{ends.cx, 0}));
    ASSERT_EQ(target.dc.shapes.size(), 1u);
    const std::vector<CPoint> triangle = Vertices(target.dc.shapes[0].Get());
    ASSERT_EQ(triangle.size(), 3u);
    // The middle vertex is the tip and sits exactly on the line's end. The outer two form the base
    // at x = 120, which is also where the line stops.
    EXPECT_EQ(triangle[1], p1);
    EXPECT_EQ(triangle[0].x, ends.cx);
    EXPECT_EQ(triangle[2].x, ends.cx);
    // The triangle is a filled area without an outline, since a stroke around it would make it
    // larger than the computed size.
    EXPECT_TRUE(target.dc.shapes[0]->GetFill());
    EXPECT_FALSE(target.dc.shapes[0]->GetOutline());
}

TEST_F(LinesTest, ArrowTailOnAVerticalLineStopsWAboveTheBottom)
{
    Shape* line = MakeLine(0, 1000, 40, {}, {0, 0, 5});
    auto* view = &ViewFor(line, 0, 1000);
    CPoint p1;
    CPoint p2;
    ASSERT_TRUE(ShapeUI::LinePoints(*line, *view, p1, p2));
    EXPECT_EQ(p2, (CPoint{0, -1000}));
    paint_log::PainterTarget target;
    const CPoint stop = ShapeUI::DrawLineEnd(target.dc, *line, ShapeUI::LineEnd::Tail, p2, p1);
    const CSize ends = ShapeUI::LineEndsExtent(*line);
    // Small at width 40 is 120 long, so the line stops at -1000 + 120 = -880.
    EXPECT_EQ(stop, (CPoint{0, -1000 + ends.cy}));
    const std::vector<CPoint> arrow = Vertices(target.dc.shapes[0].Get());
    ASSERT_EQ(arrow.size(), 3u);
    EXPECT_EQ(arrow[1], p2);
    // An open stroke in the line's colour and width, not filled.
    EXPECT_TRUE(dynamic_cast<const GS::CPoligon*>(target.dc.shapes[0].Get())->IsOpen());
    EXPECT_FALSE(target.dc.shapes[0]->GetFill());
    ASSERT_TRUE(target.dc.shapes[0]->GetOutline());
    EXPECT_EQ(target.dc.shapes[0]->GetOutline()->width, 40);
}

TEST_F(LinesTest, FlipsSwapTheEndsAndTheHeadStaysAtTheFirstPoint)
{
    Shape* line = MakeLine(1000, 500, 40, {0, 0, 1});
    line->GetTransformation().flipH = true;
    line->GetTransformation().flipV = true;
    auto* view = ViewOf(line);
    CPoint p1;
    CPoint p2;
    ASSERT_TRUE(ShapeUI::LinePoints(*line, *view, p1, p2));
    // Unflipped the line runs from (0, 0) to (1000, -500). Both flips together exchange the two
    // points, and the head goes along with p1.
    EXPECT_EQ(p1, (CPoint{1000, -500}));
    EXPECT_EQ(p2, (CPoint{0, 0}));
    paint_log::PainterTarget target;
    ShapeUI::DrawLine(target.dc, *line, *view);
    // The end comes first and the line second; the indexes below depend on that order.
    ASSERT_EQ(target.dc.shapes.size(), 2u);
    EXPECT_EQ(Vertices(target.dc.shapes[0].Get())[1], p1);
    // The triangle's base lies back toward the other end: up and left.
    const std::vector<CPoint> triangle = Vertices(target.dc.shapes[0].Get());
    EXPECT_LT(triangle[0].x, p1.x);
    EXPECT_GT(triangle[0].y, p1.y);
    EXPECT_NE(dynamic_cast<const GS::CLine*>(target.dc.shapes[1].Get()), nullptr);
    EXPECT_EQ(target.dc.shapes[1]->GetOutline()->endCap, 0);
}

TEST_F(LinesTest, ZeroLengthDrawsNothingAndRotationTurnsTheEnds)
{
    // Both ends have a shape here, yet without a length there is no direction to point them in, so
    // not even the ends are drawn.
    Shape* line = MakeLine(0, 0, 40, {0, 0, 4}, {0, 0, 3});
    auto* view = &ViewFor(line, 10, 10);
    paint_log::PainterTarget target;
    view->Paint(target.dc);
    EXPECT_TRUE(target.dc.calls.empty());

    Shape* turned = MakeLine(1000, 0, 40);
    // The turn is about the middle (500, 0): the left end is 500 to its left and comes to lie 500
    // above it, at (500, 500). The tolerance of 1 allows for rounding.
    turned->GetTransformation().rotation = 90 * 60000;
    CPoint p1;
    CPoint p2;
    ASSERT_TRUE(ShapeUI::LinePoints(*turned, ViewFor(turned, 1000, 0), p1, p2));
    // A quarter turn clockwise: the left end goes to the top.
    EXPECT_NEAR(p1.x, 500, 1);
    EXPECT_NEAR(p1.y, 500, 1);
    EXPECT_NEAR(p2.y, -500, 1);
}

TEST_F(LinesTest, LinesInGroupsScaleWithTheGroupAndEmptyChildSpacesDrawNothing)
{
    auto group = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Group>::Adopt(new Spreadsheet::Shapes::Group);
    // The group is 914400 wide, one inch or 1000 units, over a child space of 457200, so its
    // members are drawn at twice their stored size: 250 units become 500.
    group->GetTransformation().extentWidth = 914400;
    group->GetTransformation().extentHeight = 914400;
    group->GetTransformation().childExtentWidth = 457200;
    group->GetTransformation().childExtentHeight = 457200;
    sheet->GetShapes().Add(group);
    auto line = Spreadsheet::SharedPtr<Shape>::Adopt(new Shape(1));
    line->GetStyle().SetGeometry(11);
    line->GetTransformation().extentWidth = 228600; // 250 units
    group->Members().Add(line);
    shapes_test::PlainShapeView view(line.Get());
    CPoint p1;
    CPoint p2;
    ASSERT_TRUE(ShapeUI::LinePoints(*line, view, p1, p2));
    EXPECT_EQ(p2.x - p1.x, 500);

    // The child extent divides the group's extent, so at 0 there is no scale. LinePoints reports
    // that by its result, and DrawLine must then leave the context untouched.
    group->GetTransformation().childExtentWidth = 0;
    EXPECT_FALSE(ShapeUI::LinePoints(*line, view, p1, p2));
    paint_log::PainterTarget target;
    ShapeUI::DrawLine(target.dc, *line, view);
    EXPECT_TRUE(target.dc.calls.empty());
}

TEST_F(LinesTest, ConnectorGrowsByItsEndsAndLetsTheMouseThrough)
{
    auto* connector = AddShape<Spreadsheet::Shapes::Connector>(100, 200, 1000, 0, 11);
    SetLine(*connector, 0x0000FF, 40);
    connector->GetStyle().GetLine()->head = {0, 0, 1};
    SheetView();
    auto* view = ViewOf(connector);
    ASSERT_NE(dynamic_cast<ShapeUI::CConnector*>(view), nullptr);
    const CSize ends = ShapeUI::LineEndsExtent(*connector);
    // Both ends are 120 by 120, so the view grows by 120 on each side: the client area is 1240 by
    // 240 and the position moves from (100, -200) to (-20, -80). The line itself thus stays in
    // place on the sheet.
    EXPECT_EQ(view->GetClientRect(), (CRect{0, 0, 1000 + 2 * ends.cx, -2 * ends.cy}));
    EXPECT_EQ(view->GetPosition(), (CPoint{100 - ends.cx, -200 + ends.cy}));
    // The enlarged area would otherwise catch clicks meant for what lies around the line. The view
    // still counts as a shape control.
    EXPECT_FALSE(view->AcceptsMouse());
    EXPECT_EQ(view->GetCursor({}), 0u);
    EXPECT_TRUE(view->IsShapeControl());

    // Without ends a flat connector is as high as its line is wide.
    connector->GetStyle().GetLine()->head = {};
    EXPECT_EQ(view->GetClientRect(), (CRect{0, 0, 1000, -40}));
    // It draws its line whatever its "filled" flag says.
    connector->SetFilled(false);
    paint_log::PainterTarget target;
    view->Paint(target.dc);
    EXPECT_EQ(target.dc.shapes.size(), 1u);
}

} // namespace
