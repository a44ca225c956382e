/*
 * Checks how an anchor turns cell positions and offsets into a rectangle on the sheet, and how
 * that rectangle changes when rows or columns come and go. The sheet reaches the anchors through
 * the shapes in its list, while the tests keep pointers to the same anchors and measure them
 * directly. A last test covers telling the kinds of anchor apart by visitor and by cast.
 */
#include "ShapeTestSupport.h"
#include "model/Anchors.h"
#include "model/Comment.h"
#include "model/Shape.h"

using namespace Spreadsheet;
using Spreadsheet::Anchors::Rect;
using Spreadsheet::Testing::ShapeSheetFixture;

namespace {

constexpr int64_t Emu = 914400; // one inch

} // namespace

// Shapes follow their cells: a two-cell anchor moves and sizes with rows and
// columns inserted and removed, a one-cell anchor moves, an absolute anchor
// stays where it is.
TEST_F(ShapeSheetFixture, AnchorsFollowInsertedAndRemovedRowsAndColumns)
{
    sheet->SetStandardHeight(200);
    sheet->SetStandardWidth(1000);
    struct Case {
        const char* what;
        bool rows;
        bool removal;
        int32_t position;
        int32_t count;
        // Rectangles are left, top, right, bottom. With rows of 200 and columns of 1000, the first
        // corner at row 5 plus 10, column 1 plus 20 gives 1020, 1010; the second at row 8 plus 30,
        // column 3 plus 40 gives 3040, 1630.
        Rect two;
        Rect one;
    };
    // Removing rows 4 and 5 takes away the top row itself, so the top drops its offset of 10 and
    // snaps to the start of row 4, at 800. The bottom moves from row 8 to row 6 and keeps its 30,
    // giving 1230.
    const Case cases[] = {
        {"rows inserted above", true, false, 2, 3, {1020, 1610, 3040, 2230}, {1020, 1610, 2020, 2110}},
        {"rows inserted inside", true, false, 6, 2, {1020, 1010, 3040, 2030}, {1020, 1010, 2020, 1510}},
        {"rows inserted below", true, false, 9, 4, {1020, 1010, 3040, 1630}, {1020, 1010, 2020, 1510}},
        {"rows removed inside", true, true, 6, 2, {1020, 1010, 3040, 1230}, {1020, 1010, 2020, 1510}},
        {"rows removed across the top", true, true, 4, 2, {1020, 800, 3040, 1230}, {1020, 800, 2020, 1300}},
        {"column inserted before", false, false, 0, 1, {2020, 1010, 4040, 1630}, {2020, 1010, 3020, 1510}},
        {"column removed inside", false, true, 2, 1, {1020, 1010, 2040, 1630}, {1020, 1010, 2020, 1510}},
    };
    for (const Case& c : cases) {
        // Inserting and removing change the anchors in place, so each case needs new ones.
        auto two = MakeShared<Anchors::TwoCells>(5, 10, 1, 20, 8, 30, 3, 40);
        auto one = MakeShared<Anchors::OneCell>(5, 10, 1, 20);
        auto absolute = MakeShared<Anchors::Absolute>(300, 400, 500, 600);
        for (const SharedPtr<Anchors::Anchor>& anchor :
             {SharedPtr<Anchors::Anchor>(two), SharedPtr<Anchors::Anchor>(one), SharedPtr<Anchors::Anchor>(absolute)}) {
            auto shape = MakeShared<Shapes::Text>();
            shape->SetAnchor(anchor);
            sheet->GetShapes().Add(shape);
        }
        ASSERT_EQ(Anchors::SheetRectangle(*two, *sheet, 0, 0), (Rect{1020, 1010, 3040, 1630}));
        if (c.rows && c.removal)
            sheet->GetRows().RemoveRange(c.position, c.count);
        else if (c.rows)
            sheet->GetRows().InsertRange(c.position, c.count);
        else if (c.removal)
            sheet->GetColumns().RemoveRange(c.position, c.count);
        else
            sheet->GetColumns().InsertRange(c.position, c.count);
        EXPECT_EQ(Anchors::SheetRectangle(*two, *sheet, 0, 0), c.two) << c.what;
        // A one-cell anchor has no second corner, so the size is passed in: Emu comes out as 1000
        // wide and half of it as 500 high.
        EXPECT_EQ(Anchors::SheetRectangle(*one, *sheet, Emu, Emu / 2), c.one) << c.what;
        EXPECT_EQ(Anchors::SheetRectangle(*absolute, *sheet, 0, 0), (Rect{300, 400, 800, 1000})) << c.what;
        // Empties the list so that the next case moves only its own three shapes.
        while (sheet->GetShapes().Count() > 0)
            sheet->GetShapes().RemoveAt(0);
    }
}

TEST_F(ShapeSheetFixture, TwoCellAnchorSpansUnevenRowsAndSwapsUpsideDown)
{
    sheet->GetRows().SetHeight(0, Datasheet::LastRow, 100);
    sheet->GetRows().SetHeight(2, 2, 1000);
    sheet->GetColumns().SetWidth(0, Datasheet::LastColumn, 500);
    const Anchors::TwoCells down(1, 0, 0, 0, 3, 50, 2, 0);
    // Rows 0 to 2 take 100 + 100 + 1000, so row 3 plus 50 is at 1250.
    EXPECT_EQ(Anchors::SheetRectangle(down, *sheet, 0, 0), (Rect{0, 100, 1000, 1250}));
    // The same corners with the rows exchanged; the rectangle still comes out with its top above
    // its bottom.
    const Anchors::TwoCells up(3, 50, 0, 0, 1, 0, 2, 0);
    EXPECT_EQ(Anchors::SheetRectangle(up, *sheet, 0, 0), (Rect{0, 100, 1000, 1250}));
}

TEST(ShapeAnchor, VisitorAndCast)
{
    struct Kind : Visitors::Anchors::Anchor {
        void Visit(const Anchors::TwoCells&) override { name = "two"; }
        void Visit(const Anchors::OneCell&) override { name = "one"; }
        void Visit(const Anchors::Absolute&) override { name = "abs"; }
        std::string name;
    } kind;
    const Anchors::OneCell one(1, 2, 3, 4);
    // The call goes through the base type, so the anchor itself has to pick the right Visit
    // overload.
    static_cast<const Anchors::Anchor&>(one).Accept(kind);
    EXPECT_EQ(kind.name, "one");
    EXPECT_EQ(one.top, 1);
    EXPECT_EQ(one.topOffset, 2);
    EXPECT_EQ(one.left, 3);
    EXPECT_EQ(one.leftOffset, 4);
    EXPECT_NE(Cast::To<Anchors::OneCell>(&one), nullptr);
    EXPECT_EQ(Cast::To<Anchors::Absolute>(&one), nullptr);
}
