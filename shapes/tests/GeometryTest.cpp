/*
 * Checks how a shape's stored kind, adjust guides, rotation, fill and line become a drawable
 * geometry, and how a custom path does the same. The fixture adds a filled, outlined shape of 1000
 * by 500; a test then changes one property, asks for the geometry and casts the result to a
 * concrete class to look at its faces, vertices or items. A null geometry is a valid answer and
 * means there is nothing to draw. Logical y grows upward, so the area below the top edge is
 * negative.
 */
#include "shapes/ShapeGeometry.h"

#include "shapes/tests/ShapesTestSupport.h"

#include <cmath>
#include <vector>

namespace {

namespace GS = DrawingLib::GraphicShape;
using shapes_test::Shape;
using shapes_test::ShapeFixture;

class GeometryTest : public ShapeFixture {
protected:
    // Has the extent that MakeShape stores, 1000 by 500, with the bottom at -500. The rotation
    // test relies on this match, because a rectangle of another size is not turned.
    const CRect rect{0, 0, 1000, -500};
    Shape* MakeShape(std::int32_t geometry)
    {
        Shape* shape = AddShape(0, 0, 1000, 500, geometry);
        SetSolidFill(*shape, 0x00FF00);
        SetLine(*shape, 0x0000FF, 20);
        return shape;
    }
    // The inserted pair holds the formula first and the name second, the reverse of this method's
    // parameters.
    void AddGuide(Shape& shape, const std::u16string& name, const std::u16string& formula)
    {
        shape.AdjustValues().Insert({formula, name});
    }
};

TEST_F(GeometryTest, CubeFacesFollowTheAdjustGuide)
{
    struct Case {
        const char16_t* formula; // null: no guide at all
        double depth;
    };
    // Guide values count in 100000ths, so 25000 gives 0.25. A missing guide gives the default 0.8,
    // while a guide that is present but unreadable gives 0.0: an unknown or upper-case operator,
    // no number, or one beyond 32 bits.
    const std::vector<Case> cases = {
        {nullptr, 0.8},   {u"val 25000", 0.25}, {u"foo 25000", 0.0}, {u"val", 0.0},
        {u"val ", 0.0},   {u"val 99999999999", 0.0}, {u"VAL 25000", 0.0},
    };
    for (const Case& c : cases) {
        // A new shape for each case keeps the guides of earlier cases out of the lookup.
        Shape* shape = MakeShape(7);
        if (c.formula)
            AddGuide(*shape, u"ADJ", c.formula);
        const auto geometry = ShapeUI::MakeGeometry(*shape, rect);
        const auto* cube = dynamic_cast<const GS::CCube*>(geometry.Get());
        ASSERT_NE(cube, nullptr);
        // The expected faces come from a cube built directly with the depth, so the test checks
        // the value read from the guide and not the face arithmetic.
        const GS::CCube expected(rect, c.depth, 1 - c.depth);
        EXPECT_EQ(cube->Front(), expected.Front()) << (c.formula ? "guide" : "no guide") << " " << c.depth;
        EXPECT_EQ(cube->Top(), expected.Top());
    }
}

TEST_F(GeometryTest, KindsWithoutGeometryGiveNone)
{
    // This list and the next one together name each kind from 1 to 40 once; 4096 and -5 stand for
    // values outside that range. A kind that gains a geometry has to move from here to the second
    // list.
    for (std::int32_t kind : {1, 2, 3, 4, 15, 17, 19, 26, 27, 28, 29, 30, 31, 4096, -5})
        EXPECT_FALSE(ShapeUI::MakeGeometry(*MakeShape(kind), rect)) << kind;
    for (std::int32_t kind : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 21, 22, 23, 24, 25, 32, 33, 34, 35, 36,
                              37, 38, 39, 40})
        EXPECT_TRUE(ShapeUI::MakeGeometry(*MakeShape(kind), rect)) << kind;
}

TEST_F(GeometryTest, RotationTurnsPolygonsOnlyAndOnlyAtTheStoredExtent)
{
    // Copies the vertices out before the geometry is released. Anything that is not a polygon,
    // null included, gives an empty list.
    auto verticesOf = [&](Shape* shape, const CRect& r) {
        const auto geometry = ShapeUI::MakeGeometry(*shape, r);
        const auto* polygon = dynamic_cast<const GS::CPoligon*>(geometry.Get());
        return polygon ? std::vector<CPoint>(polygon->Vertices().begin(), polygon->Vertices().end())
                       : std::vector<CPoint>{};
    };
    for (std::int32_t kind : {12, 13, 18}) {
        Shape* shape = MakeShape(kind);
        // Rotation is stored in 60000ths of a degree, so this is 90 degrees.
        shape->GetTransformation().rotation = 90 * 60000;
        const std::vector<CPoint> turned = verticesOf(shape, rect);
        ASSERT_FALSE(turned.empty()) << kind;
        shape->GetTransformation().rotation = 0;
        const auto unturned = ShapeUI::MakeGeometry(*shape, rect);
        // Turning changes the class for kind 12: upright it is a CRectShape, turned it has to be a
        // polygon, as a CRectShape has no vertices for verticesOf to return.
        if (kind == 12) {
            EXPECT_NE(dynamic_cast<const GS::CRectShape*>(unturned.Get()), nullptr);
            // The top-left corner turned a quarter clockwise about (500, -250).
            EXPECT_EQ(turned[0], (CPoint{750, 249}));
        } else {
            const auto* polygon = dynamic_cast<const GS::CPoligon*>(unturned.Get());
            ASSERT_NE(polygon, nullptr);
            EXPECT_NE(turned[0], polygon->Vertices()[0]) << kind;
        }
        // A rectangle other than the stored extent is not turned.
        shape->GetTransformation().rotation = 90 * 60000;
        // 800 wide against the stored 1000.
        const CRect other{0, 0, 800, -500};
        const std::vector<CPoint> unturnedOther = verticesOf(shape, other);
        // Kind 12 is left out because an upright CRectShape yields no vertices to compare.
        if (kind != 12) {
            shape->GetTransformation().rotation = 0;
            EXPECT_EQ(unturnedOther, verticesOf(shape, other)) << kind;
        }
    }
    // Ellipses, rounded rectangles and cubes stay as they are.
    Shape* cube = MakeShape(7);
    cube->GetTransformation().rotation = 45 * 60000;
    const auto turnedCube = ShapeUI::MakeGeometry(*cube, rect);
    // The shape has no guide, so the default depth 0.8 applies. The second factor is written 1 -
    // 0.8, as in the guide test, because in doubles that is not exactly 0.2.
    EXPECT_EQ(dynamic_cast<const GS::CCube*>(turnedCube.Get())->Front(), GS::CCube(rect, 0.8, 1 - 0.8).Front());
    for (std::int32_t kind : {8, 14}) {
        Shape* shape = MakeShape(kind);
        shape->GetTransformation().rotation = 45 * 60000;
        EXPECT_EQ(dynamic_cast<const GS::CPoligon*>(ShapeUI::MakeGeometry(*shape, rect).Get()), nullptr);
    }
}

TEST_F(GeometryTest, StyleGivesFillToClosedFiguresAndAnOutlineToColouredWideLines)
{
    Shape* box = MakeShape(12);
    auto geometry = ShapeUI::MakeGeometry(*box, rect);
    ASSERT_TRUE(geometry->GetFill());
    ASSERT_TRUE(geometry->GetOutline());
    EXPECT_EQ(geometry->GetOutline()->colour, 0x0000FFu);
    EXPECT_EQ(geometry->GetOutline()->width, 20);

    // A line of width 0 gives no outline even though it has a colour.
    SetLine(*box, 0x0000FF, 0);
    EXPECT_FALSE(ShapeUI::MakeGeometry(*box, rect)->GetOutline());
    // The opposite case: a width of 20 but no colour set, which also gives no outline.
    auto automatic = Spreadsheet::MakeShared<Spreadsheet::Shapes::Style::Line>();
    automatic->width = 20;
    box->GetStyle().SetLine(automatic);
    EXPECT_FALSE(ShapeUI::MakeGeometry(*box, rect)->GetOutline());

    // MakeShape gives these two kinds a solid fill as well; it is dropped because their figure is
    // open.
    for (std::int32_t brace : {38, 39}) {
        const auto open = ShapeUI::MakeGeometry(*MakeShape(brace), rect);
        EXPECT_FALSE(open->IsClosed());
        EXPECT_FALSE(open->GetFill()) << brace;
        EXPECT_TRUE(open->GetOutline()) << brace;
    }
}

// Corners are compared by colour: a square one has the fill at pixel (1, 1) just as in the middle,
// a rounded one leaves the background there. At 96 dpi the shape covers about 96 by 48 pixels, so
// (50, 25) lies well inside.
TEST_F(GeometryTest, RoundSameSideRectWithoutGuidesHasSquareCorners)
{
    paint_log::PainterTarget target(100, 60);
    Shape* shape = MakeShape(40);
    // Without this the outline would cover the corner pixel and hide the fill being compared.
    shape->GetStyle().SetLine({});
    const CRect r{0, 0, 1000, -500};
    const auto square = ShapeUI::MakeGeometry(*shape, r);
    target.dc.DrawShape(square, r);
    const std::uint32_t corner = target.image.Pixel(1, 1);
    // The mask drops the top byte, so only the colour channels are compared.
    EXPECT_EQ(corner & 0xFFFFFF, target.image.Pixel(50, 25) & 0xFFFFFF);

    paint_log::PainterTarget rounded(100, 60);
    AddGuide(*shape, u"adj1", u"val 50000");
    rounded.dc.DrawShape(ShapeUI::MakeGeometry(*shape, r), r);
    EXPECT_NE(rounded.image.Pixel(1, 1) & 0xFFFFFF, rounded.image.Pixel(50, 25) & 0xFFFFFF);
}

class CustomPathTest : public GeometryTest {
protected:
    // The test framework builds a new fixture for each test, so each one starts with an empty
    // path.
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Path::Path> path =
        Spreadsheet::MakeShared<Spreadsheet::Shapes::Path::Path>();
    // Works for items with a single point; Close has none and is inserted directly by the test.
    template <class I>
    void Add(int x, int y)
    {
        auto item = Spreadsheet::MakeShared<I>();
        item->point = {x, y};
        path->Insert(item);
    }
    // The returned pointers are owned by the path geometry, so the caller must keep the shape
    // alive while using them. A null shape or another class gives an empty list.
    std::vector<const GS::CPath::CItem*> Items(const CstSharedPtr<GS::CShape>& shape)
    {
        std::vector<const GS::CPath::CItem*> items;
        if (const auto* p = dynamic_cast<const GS::CPath*>(shape.Get()))
            for (const auto& item : p->Items())
                items.push_back(item.Get());
        return items;
    }
};

TEST_F(CustomPathTest, PointsMapIntoTheRectangleAndRepeatedLinesCollapse)
{
    path->width = 100;
    path->height = 50;
    Add<Spreadsheet::Shapes::Path::MoveTo>(0, 0);
    Add<Spreadsheet::Shapes::Path::LineTo>(50, 50);
    Add<Spreadsheet::Shapes::Path::LineTo>(50, 50);
    Add<Spreadsheet::Shapes::Path::LineTo>(100, 0);
    path->Insert(Spreadsheet::MakeShared<Spreadsheet::Shapes::Path::Close>());
    Shape* shape = MakeShape(12);
    const auto geometry = ShapeUI::MakeCustomPath(*shape, rect, *path);
    const auto items = Items(geometry);
    // Five inserted items leave three: MoveTo only sets the start point, and the second LineTo to
    // (50, 50) has no length. The scale is 1000 / 100 across and -500 / 50 down, so (50, 50)
    // becomes (500, -500).
    ASSERT_EQ(items.size(), 3u);
    const auto* first = dynamic_cast<const GS::CPath::CLine*>(items[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->from, (CPoint{0, 0}));
    EXPECT_EQ(first->to, (CPoint{500, -500}));
    const auto* second = dynamic_cast<const GS::CPath::CLine*>(items[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->to, (CPoint{1000, 0}));
    EXPECT_NE(dynamic_cast<const GS::CPath::CClose*>(items[2]), nullptr);
    EXPECT_TRUE(geometry->GetFill());
    EXPECT_EQ(geometry->GetOutline()->width, 20);
}

TEST_F(CustomPathTest, PathWithoutExtentDrawsNothing)
{
    Add<Spreadsheet::Shapes::Path::MoveTo>(0, 0);
    Add<Spreadsheet::Shapes::Path::LineTo>(50, 50);
    Shape* shape = MakeShape(12);
    // Either extent is a divisor when points are scaled, so one zero is enough to give no geometry
    // and no drawing calls.
    for (auto [w, h] : {std::pair{0, 50}, std::pair{100, 0}, std::pair{0, 0}}) {
        path->width = w;
        path->height = h;
        EXPECT_FALSE(ShapeUI::MakeCustomPath(*shape, rect, *path));
        paint_log::PainterTarget target;
        ShapeUI::DrawCustomPath(target.dc, *shape, rect, *path);
        EXPECT_TRUE(target.dc.calls.empty());
    }
    // Huge coordinates are held inside the integer range.
    path->width = 1;
    path->height = 1;
    // Scaled by 1000 the x value would be about 2.1 * 10^12, far beyond 32 bits. The path still
    // holds the earlier points, hence two lines: one to (50, 50) and this one.
    Add<Spreadsheet::Shapes::Path::LineTo>(2147483647, -2147483647);
    EXPECT_EQ(Items(ShapeUI::MakeCustomPath(*shape, rect, *path)).size(), 2u);
}

} // namespace
