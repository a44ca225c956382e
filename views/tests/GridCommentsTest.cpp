// Comment boxes of commented cells, through the headless window's events.

#include "GridTestSupport.h"

#include "model/Anchors.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"

namespace S = Spreadsheet::Shapes;

namespace {

class GridComments : public ::testing::Test, public grid_test::CGridFixture {
protected:
    // A note of 1500 × 800 units on the cell, filled in the colour.
    S::Note* Comment(const char* a1, std::uint32_t rgb)
    {
        Spreadsheet::Cell& cell = Put(a1, _st_variant(1.0));
        const _st_range at = Cell(a1);
        auto note = Spreadsheet::SharedPtr<S::Note>::Adopt(new S::Note);
        note->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, 1500, 800));
        note->GetStyle().SetFill(Spreadsheet::MakeShared<S::Style::FillSolid>(Spreadsheet::Color::FromRgb(rgb)));
        note->SetCell(at.first.row, at.first.column);
        sheet->GetShapes().Add(note);
        auto comment = Spreadsheet::MakeShared<Spreadsheet::Comment>();
        comment->SetNote(note.Get());
        sheet->AttachComment(cell, comment);
        note->SetVisible(false);
        return note.Get();
    }
    void HoverOver(const char* a1)
    {
        window.MouseMove(Middle(Cell(a1)));
        clock.Advance(Platform::HeadlessWindow::kHoverTime + 50);
    }
    std::uint32_t PixelAt(CPoint p)
    {
        const Platform::IntPoint at = At(p);
        return window.LastPaint()->Pixel(at.x, at.y) & 0xFFFFFF;
    }
};

} // namespace

TEST_F(GridComments, AHoveredCommentShowsItsBoxUntilTheMouseMovesOn)
{
    Comment("C3", 0x00C000);
    Comment("C6", 0xC000C0);
    VirtualControls::CDatasheetView& grid = Show();
    EXPECT_EQ(grid.CommentCellAt({1, -1}), _st_range()) << "A1 has no comment";

    HoverOver("C3");
    ASSERT_EQ(grid.ShownComments(), (std::vector<_st_point>{Cell("C3").first}));
    window.Paint();
    // The box stands right of the cell and 0.3 inch above its top edge.
    const CRect c = grid.RangeToRect(Cell("C3"));
    EXPECT_EQ(PixelAt({c.right + 300 + 750, c.top + 300 - 400}), 0x00C000u);
    EXPECT_NE(PixelAt({c.right + 100, c.top - 700}), 0x00C000u) << "below the pointer the cells show";

    // Still on the cell: a second hover adds nothing.
    clock.Advance(Platform::HeadlessWindow::kHoverTime + 50);
    EXPECT_EQ(grid.ShownComments().size(), 1u);

    // Onto the other commented cell: hidden until the next hover.
    window.MouseMove(Middle(Cell("C6")));
    EXPECT_TRUE(grid.ShownComments().empty());
    clock.Advance(Platform::HeadlessWindow::kHoverTime + 50);
    EXPECT_EQ(grid.ShownComments(), (std::vector<_st_point>{Cell("C6").first}));

    // A click hides it; so do keys.
    window.LButtonDown(Middle(Cell("C6")));
    window.LButtonUp(Middle(Cell("C6")));
    EXPECT_TRUE(grid.ShownComments().empty());
    HoverOver("C6");
    EXPECT_EQ(grid.ShownComments().size(), 1u);
    window.KeyDown(0x28);
    EXPECT_TRUE(grid.ShownComments().empty());
}
