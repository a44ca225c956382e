/*
 * Renders fills and shapes onto small in-memory images and checks single pixels, ink counts,
 * vertex lists and whole scenes. Most tests build a ShapeTarget, make a shape with MakeShape, draw
 * it with DrawShape and read the image back, so the expected numbers follow from 96 pixels per
 * 1000 units. Drawing colours hold blue, green and red from high to low with transparency in the
 * top byte, while pixels read back as 0xAARRGGBB. The last scene is compared with a golden image
 * and with its own recording. The picture test installs a process-wide image painter and has to
 * take it out again.
 */
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"

#include "DrawingTestSupport.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

using DrawingLib::GraphicShape::CArrow;
using DrawingLib::GraphicShape::CBentUpArrow;
using DrawingLib::GraphicShape::CCube;
using DrawingLib::GraphicShape::CEllipce;
using DrawingLib::GraphicShape::CLeftUpArrow;
using DrawingLib::GraphicShape::COutline;
using DrawingLib::GraphicShape::CPath;
using DrawingLib::GraphicShape::CPie;
using DrawingLib::GraphicShape::CPoligon;
using DrawingLib::GraphicShape::CRectShape;
using DrawingLib::GraphicShape::CRoundRect;
using DrawingLib::GraphicShape::CRoundSameSideRect;
using DrawingLib::GraphicShape::CShape;
using DrawingLib::GraphicShape::CTriangle;
using DrawingLib::GraphicShape::CX;
using DrawingLib::CDeviceContext;
using drawing_test::Rgb;
namespace Fill = DrawingLib::Fill;

namespace {

// A white image at the headless 96 dpi (1000 units = 96 pixels).
struct ShapeTarget {
    // The order of these three members matters: the canvas is made for the image and the context
    // is given the canvas pointer, so they must be constructed in this order and destroyed in
    // reverse.
    Platform::ImageSurface image;
    std::unique_ptr<Platform::Canvas> canvas;
    CDeviceContext dc;
    ShapeTarget(int width, int height, double zoom = 1.0, std::uint32_t background = 0xFFFFFFFF)
        : image(width, height), canvas(Platform::Canvas::ForImage(image)), dc(canvas.get(), zoom)
    {
        image.Fill(background);
    }
};

// Builds a Shape from the trailing arguments and hands it to a shared pointer. An empty fill or
// outline, written {} by the callers, leaves that part of the shape undrawn.
template <class Shape, class... Args>
CstSharedPtr<CShape> MakeShape(CstSharedPtr<Fill::CFill> fill, CstSharedPtr<COutline> outline, Args&&... args)
{
    CstSharedPtr<CShape> shape(new Shape(std::forward<Args>(args)...));
    shape->SetFill(fill);
    shape->SetOutline(outline);
    return shape;
}

// The top byte of the colour is transparency, not alpha: 0 is opaque, and 0x80 gives an alpha of
// 255 - 128 = 127.
CstSharedPtr<Fill::CFill> Solid(std::uint32_t colour) { return CstSharedPtr<Fill::CFill>(new Fill::CSolid(colour)); }

CstSharedPtr<COutline> Outline(std::uint32_t colour, int width)
{
    return CstSharedPtr<COutline>(new COutline(colour, width));
}

// Copies the image row by row with alpha included, so comparing two results also catches
// differences that Rgb would mask out.
std::vector<std::uint32_t> Pixels(const Platform::ImageSurface& image)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            out.push_back(image.Pixel(x, y));
    return out;
}

// Shift 0 gives blue, 8 green, 16 red and 24 alpha, following the 0xAARRGGBB layout of a pixel.
int Channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Counts which Visit overloads a fill reaches.
struct CountingFillVisitor : Fill::CVisitor {
    // Accept is expected to reach two overloads, the one for CFill and the one for the concrete
    // kind. The const and non-const counters are separate, so a call that lands on the wrong
    // constness shows up.
    int base = 0, constBase = 0, kind = 0, constKind = 0;
    void Visit(Fill::CFill&) override { ++base; }
    void Visit(const Fill::CFill&) override { ++constBase; }
    void Visit(Fill::CSolid&) override { ++kind; }
    void Visit(Fill::CPattern&) override { ++kind; }
    void Visit(Fill::CGradientPath&) override { ++kind; }
    void Visit(Fill::CGradient&) override { ++kind; }
    void Visit(Fill::CDiagonal&) override { ++kind; }
    void Visit(Fill::CBlip&) override { ++kind; }
    void Visit(const Fill::CSolid&) override { ++constKind; }
    void Visit(const Fill::CPattern&) override { ++constKind; }
    void Visit(const Fill::CGradientPath&) override { ++constKind; }
    void Visit(const Fill::CGradient&) override { ++constKind; }
    void Visit(const Fill::CDiagonal&) override { ++constKind; }
    void Visit(const Fill::CBlip&) override { ++constKind; }
};

} // namespace

// ---- Fills ------------------------------------------------------------------

TEST(Fills, SolidHonoursTransparency)
{
    // The background is fully transparent, so the alpha read back is that of the fill alone. The
    // colour channel stays at full 0xFF, which shows that Pixel returns it without multiplying by
    // alpha.
    ShapeTarget t(20, 20, 1.0, 0x00000000);
    t.dc.DrawShape(MakeShape<CRectShape>(Solid(0x80FF0000), {}), {0, 0, 209, -209});
    const std::uint32_t p = t.image.Pixel(10, 10);
    EXPECT_NEAR(Channel(p, 24), 127, 1);
    EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu);
}

TEST(Fills, PatternKindsMapToTheirHatches)
{
    // The first colour of CPattern fills between the lines and the second draws them. Only the
    // kind varies here, so equal pixels mean equal hatches.
    auto render = [](std::int32_t kind) {
        ShapeTarget t(24, 24);
        t.dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(new Fill::CPattern(0xFFFFFF, 0, kind, false)), {}),
                       {0, 0, 250, -250});
        return Pixels(t.image);
    };
    const auto cross = render(23);
    EXPECT_EQ(render(38), cross); // large grid is the cross
    // Kinds run from 1 to 54, so 0 and 55 lie just outside either end and both fall back to the
    // cross of kind 23.
    EXPECT_EQ(render(0), cross);  // out of range
    EXPECT_EQ(render(55), cross);
    EXPECT_NE(render(24), cross);
    // Every kind but the large grid has a pattern of its own.
    std::set<Platform::Hatch> seen;
    for (int kind = 1; kind <= 54; ++kind)
        seen.insert(Fill::HatchOfPatternKind(kind));
    // 54 kinds give 53 hatches because 38 shares the hatch of 23; the set drops that one
    // duplicate.
    EXPECT_EQ(seen.size(), 53u);
}

TEST(Fills, HatchTablesAreDistinctAndPercentagesGrow)
{
    std::set<std::vector<unsigned char>> tables;
    for (int i = 0; i < Platform::kHatchCount; ++i) {
        const unsigned char* rows = Platform::HatchRows(Platform::Hatch(i));
        // A hatch is eight bytes, one for each row of an 8 x 8 tile. The set merges equal tables,
        // so its size matches the count only when no two are alike.
        tables.insert({rows, rows + 8});
    }
    EXPECT_EQ(tables.size(), std::size_t(Platform::kHatchCount));
    int previous = 0;
    // Walks the enumerators as integers, so the percentage hatches have to stay consecutive and in
    // rising order in the enum.
    for (int i = int(Platform::Hatch::Percent05); i <= int(Platform::Hatch::Percent90); ++i) {
        const unsigned char* rows = Platform::HatchRows(Platform::Hatch(i));
        int bits = 0;
        for (int y = 0; y < 8; ++y)
            bits += std::popcount(unsigned(rows[y]));
        EXPECT_GT(bits, previous) << i;
        previous = bits;
    }
    EXPECT_EQ(previous, 58); // 90% of 64
}

TEST(Fills, TransparentPatternBackgroundShowsWhatIsUnderneath)
{
    ShapeTarget t(24, 24);
    // Red is the low byte of this colour, so it reads back as 0xFF0000, the value counted below.
    t.dc.FillRect({0, 0, 250, -250}, 0x0000FF);
    // Transparency bytes on both colours have no effect on a hatch.
    t.dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(new Fill::CPattern(0xFF00FF00, 0xFF000000, 23, true)), {}),
                   {0, 0, 250, -250});
    int black = 0, red = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const std::uint32_t p = Rgb(t.image, x, y);
            black += p == 0x000000;
            red += p == 0xFF0000;
            ASSERT_TRUE(p == 0x000000 || p == 0xFF0000) << x << "," << y << " " << std::hex << p;
        }
    // The tile repeats every 8 pixels, so 24 pixels hold three line rows and three line columns.
    // That leaves 21 x 21 = 441 open pixels and 576 - 441 = 135 black ones.
    EXPECT_EQ(black, 24 * 24 - 21 * 21); // three lines each way, one pixel wide
    EXPECT_EQ(red, 21 * 21);
    // Opaque background: the second colour fills between the lines.
    ShapeTarget opaque(8, 8);
    opaque.dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(new Fill::CPattern(0x00FF00, 0, 23, false)), {}),
                        {0, 0, 84, -84});
    EXPECT_EQ(Rgb(opaque.image, 3, 3), 0x00FF00u);
}

TEST(Fills, GradientDirections)
{
    // Black to white over 96 x 48 pixels.
    auto render = [](std::int32_t direction) {
        // The target is held by pointer so that it can leave the lambda without being moved, since
        // its context was given a pointer to its canvas.
        auto t = std::make_unique<ShapeTarget>(96, 48);
        t->dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(new Fill::CGradient(0x000000, 0xFFFFFF, direction)), {}),
                        {0, 0, 1000, -500});
        return t;
    };
    // Both end colours are grey, so the three colour channels are equal and reading blue is
    // enough.
    auto grey = [](const ShapeTarget& t, int x, int y) { return Channel(t.image.Pixel(x, y), 0); };
    // These three directions all run from top to bottom. Row 1 has its centre at 1.5 of 48 pixels,
    // a grey of about 8, which is why the limits are 10 and 245 rather than 0 and 255.
    for (std::int32_t direction : {0, 4, 7}) {
        const auto t = render(direction);
        EXPECT_EQ(grey(*t, 0, 10), grey(*t, 95, 10)) << direction; // constant along rows
        EXPECT_LT(grey(*t, 50, 1), 10) << direction;
        EXPECT_GT(grey(*t, 50, 46), 245) << direction;
    }
    {
        const auto t = render(3);
        EXPECT_EQ(grey(*t, 10, 0), grey(*t, 10, 47)); // constant along columns
        EXPECT_LT(grey(*t, 1, 20), 10);
        EXPECT_GT(grey(*t, 94, 20), 245);
    }
    {
        const auto t = render(2); // top-left to bottom-right
        EXPECT_LT(grey(*t, 0, 0), 10);
        EXPECT_GT(grey(*t, 95, 47), 245);
        // The two corners off the diagonal both lie halfway along the gradient, so they match each
        // other and sit near 128 although the rectangle is not square.
        EXPECT_NEAR(grey(*t, 95, 0), grey(*t, 0, 47), 6);
        EXPECT_NEAR(grey(*t, 95, 0), 128, 12);
    }
    {
        const auto t = render(1); // top-right to bottom-left
        EXPECT_LT(grey(*t, 95, 0), 10);
        EXPECT_GT(grey(*t, 0, 47), 245);
        EXPECT_NEAR(grey(*t, 0, 0), 128, 12);
    }
}

TEST(Fills, CentreGradientBlendsFromTheEdge)
{
    // Black centre, white edges, 97 pixels square: the centre is pixel 48.
    ShapeTarget t(97, 97);
    // The first colour belongs to the centre and the second to the edges. 1011 units are 97.06
    // pixels, so the rectangle covers the whole image.
    t.dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(new Fill::CGradientPath(0x000000, 0xFFFFFF)), {}),
                   {0, 0, 1011, -1011});
    auto grey = [&](int x, int y) { return Channel(t.image.Pixel(x, y), 0); };
    EXPECT_GT(grey(0, 48), 245);
    EXPECT_GT(grey(48, 0), 245);
    EXPECT_LT(grey(48, 48), 10);
    // 30% of the way in, 40% centre colour: 60% of white.
    EXPECT_NEAR(grey(14, 48), 153, 8);
    // Row 82 mirrors column 14: its centre is 97 - 82.5 = 14.5 pixels from the bottom edge, and
    // 14.5 of 48.5 is again 30%.
    EXPECT_NEAR(grey(48, 82), 153, 8);
    // 70% of the way in, 80% centre colour.
    EXPECT_NEAR(grey(34, 48), 51, 8);
}

TEST(Fills, BlipMakesNoBrushAndEveryKindIsVisitedOnce)
{
    // The blip has to stay last, because the brush check below recognises it by its index.
    std::vector<CstSharedPtr<Fill::CFill>> fills = {
        Solid(0x123456),
        CstSharedPtr<Fill::CFill>(new Fill::CPattern(0, 0, 5, false)),
        CstSharedPtr<Fill::CFill>(new Fill::CDiagonal(0, 0, true)),
        CstSharedPtr<Fill::CFill>(new Fill::CGradient(0, 0, 1)),
        CstSharedPtr<Fill::CFill>(new Fill::CGradientPath(0, 0)),
        CstSharedPtr<Fill::CFill>(new Fill::CBlip()),
    };
    for (std::size_t i = 0; i < fills.size(); ++i) {
        CountingFillVisitor visitor;
        fills[i]->Accept(visitor);
        // The cast selects the const Accept, which must raise only the const counters.
        static_cast<const Fill::CFill&>(*fills[i]).Accept(visitor);
        EXPECT_EQ(visitor.base, 1) << i;
        EXPECT_EQ(visitor.kind, 1) << i;
        EXPECT_EQ(visitor.constBase, 1) << i;
        EXPECT_EQ(visitor.constKind, 1) << i;
        Fill::BrushRequest request;
        request.bounds = {0, 0, 1, 1};
        fills[i]->MakeBrush(request);
        // MakeBrush reports its result through the request: the brush stays null for the blip and
        // is set for the other kinds.
        EXPECT_EQ(request.brush == nullptr, i == fills.size() - 1) << i;
    }
}

// ---- Shapes -----------------------------------------------------------------

namespace {

// Inked pixels of a column or row, counting from the start.
int InkedInColumn(const Platform::ImageSurface& image, int x, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        n += Rgb(image, x, y) != 0xFFFFFF;
    return n;
}

int InkedInRow(const Platform::ImageSurface& image, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += Rgb(image, x, y) != 0xFFFFFF;
    return n;
}

} // namespace

TEST(Shapes, ThinOutlinesAreOnePixelWide)
{
    struct Case {
        int width;
        double zoom;
    };
    // Each pen comes out thinner than a pixel: width 0, then 5 units or 0.48 pixel, then 20 units
    // scaled by 0.1 to 0.19 pixel. Zoom thins the pen but leaves the rectangle at pixels 10 to 40;
    // otherwise row 20 would miss it in the last case.
    for (const Case c : {Case{0, 1.0}, Case{5, 1.0}, Case{20, 0.1}}) {
        ShapeTarget t(60, 60, c.zoom);
        t.dc.DrawShape(MakeShape<CRectShape>({}, Outline(0, c.width)), {104, -104, 417, -417});
        EXPECT_EQ(InkedInRow(t.image, 20, 0, 60), 2) << c.width << " " << c.zoom;    // left and right edge
        EXPECT_EQ(InkedInColumn(t.image, 20, 0, 60), 2) << c.width << " " << c.zoom; // top and bottom edge
    }
}

TEST(Shapes, RoundedCornersAreClampedToHalfTheShorterSide)
{
    // 1000 x 400 units = 96 x 38.4 pixels; arcs of 0.4 inch diameter.
    ShapeTarget t(100, 40);
    // The requested 10000 is cut to 200 units, a radius of 19.2 pixels. Pixel (4, 4) has its
    // centre about 20.8 pixels from the arc's centre and stays white, while (8, 8) is about 15.1
    // away and is filled.
    t.dc.DrawShape(MakeShape<CRoundRect>(Solid(0), {}, 10000), {0, 0, 1000, -400});
    EXPECT_EQ(Rgb(t.image, 4, 4), 0xFFFFFFu); // outside an arc of radius 0.2 inch
    EXPECT_EQ(Rgb(t.image, 8, 8), 0x000000u); // inside it
    EXPECT_EQ(Rgb(t.image, 48, 1), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 1, 19), 0x000000u);
    // Near the lower right corner, about 21.9 pixels from that arc's centre at (76.8, 19.2).
    EXPECT_EQ(Rgb(t.image, 91, 35), 0xFFFFFFu);
}

TEST(Shapes, PenInsetOfRoundedAndPlainRectangles)
{
    // A pen of 0.02 inch (1.92 pixels) around a one-inch square.
    ShapeTarget rounded(100, 100);
    // The corner value of 100 units keeps the arcs away from row 48, so the row crosses two
    // straight sides.
    rounded.dc.DrawShape(MakeShape<CRoundRect>({}, Outline(0, 20), 100), {0, 0, 1000, -1000});
    // The path lies 0.02 inch inside: the line spans pixels 0.96 to 2.88.
    EXPECT_GT(Channel(rounded.image.Pixel(0, 48), 0), 240);
    EXPECT_LT(Channel(rounded.image.Pixel(2, 48), 0), 60);
    // On the right the line spans 93.12 to 95.04. Pixel 95 is covered by only 4% and stays almost
    // white, while pixel 93 is covered by 88% and is nearly black.
    EXPECT_GT(Channel(rounded.image.Pixel(95, 48), 0), 240);
    EXPECT_LT(Channel(rounded.image.Pixel(93, 48), 0), 60);

    ShapeTarget plain(100, 100);
    plain.dc.DrawShape(MakeShape<CRectShape>({}, Outline(0, 20)), {0, 0, 1000, -1000});
    // The outline keeps inside the 96 pixels: drawn 0.02 inch narrower and
    // higher, its far edges end on the last pixel column and row.
    EXPECT_NE(Rgb(plain.image, 0, 48), 0xFFFFFFu);
    EXPECT_NE(Rgb(plain.image, 95, 48), 0xFFFFFFu);
    EXPECT_EQ(Rgb(plain.image, 96, 48), 0xFFFFFFu);
    EXPECT_NE(Rgb(plain.image, 48, 95), 0xFFFFFFu);
    EXPECT_EQ(Rgb(plain.image, 48, 96), 0xFFFFFFu);
}

TEST(Shapes, SameSideRectangleWithSquareTop)
{
    ShapeTarget t(50, 50);
    // The first number rounds the bottom corners and the second the top ones, where 0 keeps them
    // square. 500 units are 48 pixels, so 47 is the last column and row.
    t.dc.DrawShape(MakeShape<CRoundSameSideRect>(Solid(0), {}, 200, 0), {0, 0, 500, -500});
    EXPECT_EQ(Rgb(t.image, 0, 0), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 47, 0), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 0, 47), 0xFFFFFFu);
    EXPECT_EQ(Rgb(t.image, 47, 47), 0xFFFFFFu);
}

TEST(Shapes, ArrowVertices)
{
    CArrow right(2);
    right.BuildArrow({0, 0, 1000, -400});
    // The head is as long as half the height, 200 of 400, so it starts at x = 800. The shaft takes
    // the middle half of the height, from -100 to -300.
    const std::deque<CPoint> expected = {{0, -100}, {800, -100}, {800, 0},    {1000, -200},
                                         {800, -400}, {800, -300}, {0, -300}};
    EXPECT_EQ(right.Vertices(), expected);

    CArrow down(4);
    down.BuildArrow({0, 0, 400, -1000});
    // The vertex order depends on the direction: the tip comes last here but fourth in the arrow
    // that points right.
    EXPECT_EQ(down.Vertices().back(), (CPoint{200, -1000})); // the tip

    // Kind 5 has no arrow, so building it yields no vertices and drawing it must leave no ink even
    // with a fill and an outline. The raw pointer gives access to the CArrow members until the
    // shared pointer takes ownership.
    auto* none = new CArrow(5);
    none->BuildArrow({0, 0, 1000, -400});
    EXPECT_TRUE(none->Vertices().empty());
    CstSharedPtr<CShape> shape(none);
    shape->SetFill(Solid(0));
    shape->SetOutline(Outline(0, 10));
    ShapeTarget t(30, 30);
    t.dc.DrawShape(shape, {0, 0, 300, -300});
    EXPECT_EQ(InkedInRow(t.image, 15, 0, 30) + InkedInColumn(t.image, 15, 0, 30), 0);
}

TEST(Shapes, PolygonKindsAndRotation)
{
    const CTriangle triangle({0, 100, 100, 0});
    // The base lies on the rectangle's bottom edge, and the apex is centred on its top edge at y =
    // 100.
    EXPECT_EQ(triangle.Vertices(), (std::deque<CPoint>{{0, 0}, {100, 0}, {50, 100}}));
    const CBentUpArrow bent({0, 0, 800, -400});
    EXPECT_EQ(bent.Vertices().size(), 9u);
    // Here L is 0 and B is -400, so the expected point corresponds to e = 200 and d = -100: 5 x
    // 200 / 2 = 500 and -400 + 100 = -300.
    EXPECT_EQ(bent.Vertices()[1], (CPoint{500, -300})); // (L + 5e / 2, B - d)
    const CLeftUpArrow leftUp({0, 0, 800, -400});
    EXPECT_EQ(leftUp.Vertices().size(), 12u);
    EXPECT_EQ(leftUp.Vertices()[3], (CPoint{500, -250}));

    CPoligon square({0, 0}, {100, -100});
    // The arguments after the centre are the cosine and the sine, so exact values give exact
    // corners: (100, 0) goes to (0, 100) and (100, -100) to (100, 100).
    square.RotateBy({0, 0}, 0, 1); // a quarter turn
    EXPECT_EQ(square.Vertices()[1], (CPoint{0, 100}));
    EXPECT_EQ(square.Vertices()[2], (CPoint{100, 100}));
    // Truncation: a computed cosine of a quarter turn is not quite 0.
    square.Rotate({0, 0}, -3.14159265358979 / 2);
    // The y of (100, 100) comes out a hair above -100, and cutting off the fraction makes it -99.
    // Code that rotates by an angle has to expect this one-unit loss.
    EXPECT_EQ(square.Vertices()[2], (CPoint{100, -99}));
}

TEST(Shapes, OpenPathStaysOpenAndClosedPathCloses)
{
    auto render = [](bool open) {
        auto* path = new CPath(open);
        // The items carry their own coordinates: down from pixel (10, 10) to (10, 50), then right
        // to (50, 50).
        path->AddItem(CstSharedPtr<CPath::CItem>(new CPath::CLine({104, -104}, {104, -521})));
        path->AddItem(CstSharedPtr<CPath::CItem>(new CPath::CLine({104, -521}, {521, -521})));
        CstSharedPtr<CShape> shape(path);
        shape->SetOutline(Outline(0, 10));
        auto t = std::make_unique<ShapeTarget>(60, 60);
        t->dc.DrawShape(shape, {0, 0, 600, -600});
        return t;
    };
    // The closing line runs from (50, 50) back to (10, 10).
    const auto open = render(true);
    const auto closed = render(false);
    // The closing diagonal crosses row 30 near x = 30. The window of 25 to 40 leaves out the left
    // side at x = 10, so any ink in it comes from that diagonal.
    EXPECT_EQ(InkedInRow(open->image, 30, 25, 40), 0);
    EXPECT_GT(InkedInRow(closed->image, 30, 25, 40), 0);
    EXPECT_NE(Rgb(open->image, 10, 30), 0xFFFFFFu);
}

TEST(Shapes, ClonedPieDrawsTheSameSliceWithoutFillAndOutline)
{
    CstSharedPtr<CShape> pie(new CPie({0, 0, 500, -500}, 0, 90));
    pie->SetFill(Solid(0x0000FF));
    // The clone takes over the geometry but neither fill nor outline, so it draws nothing until it
    // is given its own.
    const CstSharedPtr<CShape> clone = pie->Clone();
    EXPECT_FALSE(clone->GetFill());
    EXPECT_FALSE(clone->GetOutline());
    ShapeTarget a(50, 50), b(50, 50), bare(50, 50);
    bare.dc.DrawShape(clone, {0, 0, 10, -10});
    EXPECT_EQ(InkedInRow(bare.image, 36, 0, 50), 0);
    clone->SetFill(Solid(0x0000FF));
    // The pie keeps the bounds from its constructor. The 10-unit rectangle passed here is only one
    // pixel wide, yet the slice still reaches pixel (36, 36).
    a.dc.DrawShape(pie, {0, 0, 10, -10});
    b.dc.DrawShape(clone, {0, 0, 10, -10});
    EXPECT_EQ(Pixels(a.image), Pixels(b.image));
    EXPECT_EQ(Rgb(a.image, 36, 36), 0xFF0000u); // the quarter below and right of the centre
    EXPECT_EQ(Rgb(a.image, 12, 12), 0xFFFFFFu);
}

TEST(Shapes, OffsettingAPathMovesItsClones)
{
    CPath path;
    path.AddItem(CstSharedPtr<CPath::CItem>(new CPath::CLine({0, 0}, {10, 10})));
    path.AddItem(CstSharedPtr<CPath::CItem>(new CPath::CArc(0, {0, 10, 10, 0}, 90)));
    // The clone shares the path's items instead of copying them, and OffsetShape changes those
    // items in place. Moving the path by (5, -5) therefore turns the clone's end point (10, 10)
    // into (15, 5).
    const CstSharedPtr<CShape> clone = path.Clone();
    path.OffsetShape({5, -5});
    const auto& items = static_cast<const CPath&>(*clone).Items();
    EXPECT_EQ(static_cast<const CPath::CLine&>(*items[0]).to, (CPoint{15, 5}));
    EXPECT_EQ(static_cast<const CPath::CArc&>(*items[1]).bounds, (CRect{5, 5, 15, -5}));
}

TEST(Shapes, PictureFillDrawsThePictureThenOnlyTheOutline)
{
    // The picture is drawn through this process-wide painter, so it has to be installed before
    // DrawShape. It is reset right after drawing, so that later tests do not inherit it.
    DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
    Platform::ImageSurface red(2, 2);
    red.Fill(0xFFFF0000);
    auto* blip = new Fill::CBlip();
    const std::vector<std::uint8_t> bytes = red.PngBytes();
    blip->SetPicture(bytes);
    blip->SetCrop({});
    ASSERT_TRUE(blip->Context());
    // Size mode 1 goes with stretching: the 2 x 2 picture is expected to fill the whole rectangle
    // below.
    EXPECT_EQ(blip->Context()->sizeMode, 1);
    ShapeTarget t(44, 44);
    // The origin moves the shape by 10 pixels each way. The 313-unit square is 30 pixels wide and
    // so covers pixels 10 to 39, which leaves (5, 5) white.
    t.dc.SetOrigin({104, -104});
    t.dc.DrawShape(MakeShape<CRectShape>(CstSharedPtr<Fill::CFill>(blip), Outline(0, 0)), {0, 0, 313, -313});
    DrawingLib::Image::CPainter::SetInstance(nullptr);
    EXPECT_EQ(Rgb(t.image, 25, 25), 0xFF0000u); // stretched from 2 x 2 over 30 x 30, moved by the origin
    EXPECT_EQ(Rgb(t.image, 37, 37), 0xFF0000u);
    EXPECT_EQ(Rgb(t.image, 25, 41), 0xFFFFFFu);
    EXPECT_EQ(Rgb(t.image, 5, 5), 0xFFFFFFu);
    // The outline over it, on the rectangle's edge pixels.
    EXPECT_EQ(Rgb(t.image, 10, 20), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 39, 20), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 20, 39), 0x000000u);
    EXPECT_EQ(Rgb(t.image, 8, 20), 0xFFFFFFu);
}

TEST(Shapes, DiagonalPatternFillsTheRectangle)
{
    ShapeTarget t(16, 16);
    DrawingLib::FillDiagonalPattern(t.dc, {0, 0, 167, -167});
    std::set<std::uint32_t> colours;
    for (int x = 0; x < 16; ++x)
        colours.insert(Rgb(t.image, x, 4));
    // The rectangle covers the whole row, so exactly two colours means that both the lines and the
    // gaps between them were drawn.
    EXPECT_EQ(colours.size(), 2u);
}

TEST(ShapeHelpers, PointsSquaresAndZoom)
{
    const CRect r{0, 0, 10, -10};
    EXPECT_TRUE(DrawingLib::PtInRect(r, {10, -10}));
    // Opposite corners both count as inside, so all four edges belong to the rectangle; the Win32
    // function of the same name leaves out the right and bottom edges.
    EXPECT_TRUE(DrawingLib::PtInRect(r, {0, 0}));
    EXPECT_FALSE(DrawingLib::PtInRect(r, {5, 1}));

    struct ZoomCase {
        int size;
        double zoom;
        int expected;
    };
    // A positive size never shrinks to nothing: 3 x 0.1 = 0.3 becomes 1. Zero stays zero, and a
    // negative size is left unscaled, so -4 at 0.5 is still -4.
    for (const ZoomCase c : {ZoomCase{3, 0.1, 1}, ZoomCase{0, 0.1, 0}, ZoomCase{10, 1.0, 10}, ZoomCase{10, 2.5, 25},
                             ZoomCase{-4, 0.5, -4}}) {
        int size = c.size;
        DrawingLib::ScaleByZoom(size, c.zoom);
        EXPECT_EQ(size, c.expected) << c.size << " " << c.zoom;
    }
    // The side is the shorter one, 100, and the surplus is split evenly: (300 - 100) / 2 = 100
    // units are left on each side.
    EXPECT_EQ(DrawingLib::CenteredSquare({0, 0, 300, -100}), (CRect{100, 0, 200, -100}));
    EXPECT_EQ(DrawingLib::CenteredSquare({0, 0, 100, -300}), (CRect{0, -100, 100, -200}));
    // Both coordinates are cut towards zero: 3.5 becomes 3 and -3.5 becomes -3, where rounding
    // down would give -4.
    EXPECT_EQ(DrawingLib::ScalePoint({7, -7}, 0.5), (CPoint{3, -3}));
}

namespace {

// The constructor takes only colour and width, so dash and cap are set on the raw object before
// the shared pointer takes it over.
CstSharedPtr<COutline> Styled(std::uint32_t colour, int width, int dash, int cap)
{
    auto* outline = new COutline(colour, width);
    outline->dashStyle = dash;
    outline->endCap = cap;
    return CstSharedPtr<COutline>(outline);
}

// Every kind of fill and most shapes, 200 x 120 pixels.
void DrawShapeScene(DrawingLib::IDeviceContext& dc)
{
    dc.DrawShape(MakeShape<CEllipce>(CstSharedPtr<Fill::CFill>(new Fill::CGradientPath(0x00FFFF, 0x800000)),
                                     Outline(0x000000, 10)),
                 {52, -52, 625, -521});
    CstSharedPtr<CShape> pie(new CPie({729, -52, 1198, -521}, -30, 120));
    pie->SetFill(CstSharedPtr<Fill::CFill>(new Fill::CPattern(0xFFFFFF, 0x0000C0, 36, false)));
    pie->SetOutline(Styled(0x404040, 20, 0, 1));
    // The pie already holds its bounds, so an empty rectangle is enough; the cube and the path
    // below are drawn the same way.
    dc.DrawShape(pie, {});
    auto* arrow = new CArrow(2);
    arrow->BuildArrow({1302, -52, 2031, -417});
    CstSharedPtr<CShape> arrowShape(arrow);
    arrowShape->SetFill(CstSharedPtr<Fill::CFill>(new Fill::CGradient(0x20A020, 0xE0FFE0, 3)));
    arrowShape->SetOutline(Styled(0x000000, 10, 3, 0));
    // The vertices are fixed by BuildArrow, and this rectangle only tells the gradient where to
    // start and end. It has to match the one above for the colours to span the arrow.
    dc.DrawShape(arrowShape, {1302, -52, 2031, -417}); // the gradient's bounds
    dc.DrawShape(MakeShape<CCube>(Solid(0xC08040), Outline(0x000000, 10), CRect{52, -677, 521, -1146}, 0.7, 0.3),
                 {});
    dc.DrawShape(MakeShape<CRoundRect>(CstSharedPtr<Fill::CFill>(new Fill::CGradient(0xFF0000, 0xFFFFFF, 2)),
                                       Styled(0x000080, 31, 10, 2), 150),
                 {625, -625, 1198, -1146});
    auto* path = new CPath(true);
    path->AddItem(CstSharedPtr<CPath::CItem>(new CPath::CCubicBezier({1500, -500}, {1800, -1300}, {1302, -1146},
                                                                       {2031, -677})));
    path->AddItem(CstSharedPtr<CPath::CItem>(new CPath::CArc(0, {1750, -600, 2050, -900}, 180)));
    CstSharedPtr<CShape> pathShape(path);
    pathShape->SetOutline(Styled(0x0000FF, 21, 1, 1));
    dc.DrawShape(pathShape, {});
    dc.DrawShape(MakeShape<CX>({}, Outline(0x808080, 0)), {1354, -1000, 1563, -1146});
}

} // namespace

TEST(ShapeScene, MatchesItsGoldenImage)
{
    ShapeTarget t(200, 120);
    DrawShapeScene(t.dc);
    // Anti-aliased edges may differ by a shade between rasterisers.
    EXPECT_EQ(drawing_test::CompareGolden(t.image, "shape_scene", Platform::RenderTolerance()), "");
}

TEST(ShapeScene, RecordedAndReplayedEqualsTheDirectImage)
{
    ShapeTarget direct(200, 120);
    DrawShapeScene(direct.dc);
    Platform::Recording recording;
    {
        CDeviceContext recordingDc(&recording.GetCanvas(), 1.0);
        DrawShapeScene(recordingDc);
    }
    ShapeTarget replayed(200, 120);
    // Replays straight onto the canvas, bypassing the target's own context. Both images come from
    // the same rasteriser, so they must match exactly, without the tolerance used for the golden
    // image.
    recording.ReplayOnto(*replayed.canvas);
    EXPECT_EQ(Pixels(replayed.image), Pixels(direct.image));
}
