#include "ShapeTestSupport.h"
#include "model/Anchors.h"

using namespace Spreadsheet;
using Spreadsheet::Anchors::Rect;
using Spreadsheet::Testing::ShapeSheetFixture;

namespace {

constexpr int64_t Emu = 914400; // one inch

} // namespace

// Anchors keep their cells: rows inserted above a shape of standard-height
// rows leave its rectangle where it was.
TEST_F(ShapeSheetFixture, AnchorRectanglesSurviveRowsInsertedAbove)
{
    sheet->GetRows().SetHeight(0, Datasheet::LastRow, 200);
    sheet->GetColumns().SetWidth(0, Datasheet::LastColumn, 1000);
    const Anchors::TwoCells two(5, 10, 1, 20, 8, 30, 3, 40);
    const Anchors::OneCell one(5, 10, 1, 20);
    const Anchors::Absolute absolute(300, 400, 500, 600);

    const Rect twoBefore = Anchors::SheetRectangle(two, *sheet, 0, 0);
    const Rect oneBefore = Anchors::SheetRectangle(one, *sheet, Emu, Emu / 2);
    const Rect absBefore = Anchors::SheetRectangle(absolute, *sheet, 0, 0);
    EXPECT_EQ(twoBefore, (Rect{1020, 1010, 3040, 1630}));
    EXPECT_EQ(oneBefore, (Rect{1020, 1010, 2020, 1510}));
    EXPECT_EQ(absBefore, (Rect{300, 400, 800, 1000}));

    sheet->GetRows().InsertRange(2, 3);
    EXPECT_EQ(Anchors::SheetRectangle(two, *sheet, 0, 0), twoBefore);
    EXPECT_EQ(Anchors::SheetRectangle(one, *sheet, Emu, Emu / 2), oneBefore);
    EXPECT_EQ(Anchors::SheetRectangle(absolute, *sheet, 0, 0), absBefore);
}

TEST_F(ShapeSheetFixture, TwoCellAnchorSpansUnevenRowsAndSwapsUpsideDown)
{
    sheet->GetRows().SetHeight(0, Datasheet::LastRow, 100);
    sheet->GetRows().SetHeight(2, 2, 1000);
    sheet->GetColumns().SetWidth(0, Datasheet::LastColumn, 500);
    const Anchors::TwoCells down(1, 0, 0, 0, 3, 50, 2, 0);
    EXPECT_EQ(Anchors::SheetRectangle(down, *sheet, 0, 0), (Rect{0, 100, 1000, 1250}));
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
    static_cast<const Anchors::Anchor&>(one).Accept(kind);
    EXPECT_EQ(kind.name, "one");
    EXPECT_EQ(one.top, 1);
    EXPECT_EQ(one.topOffset, 2);
    EXPECT_EQ(one.left, 3);
    EXPECT_EQ(one.leftOffset, 4);
    EXPECT_NE(Cast::To<Anchors::OneCell>(&one), nullptr);
    EXPECT_EQ(Cast::To<Anchors::Absolute>(&one), nullptr);
}
