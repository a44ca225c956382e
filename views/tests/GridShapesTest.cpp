// Where the grid lists and places the sheet's shapes.

#include "GridTestSupport.h"

#include "model/Anchors.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"

using grid_test::CGridFixture;
using VirtualControls::CDatasheetView;
namespace S = Spreadsheet::Shapes;

namespace {

// Puts shapes on the fixture's sheet and asks the view which of them it lists. A test adds its
// shapes and then calls Show, since Listed and IsListed work through the view pointer that Show
// sets.
class CGridShapesFixture : public CGridFixture {
public:
    // The size goes into the shape's own transformation in EMU, 914400 to the inch. These tests
    // pass it only with a one-cell anchor, as two-cell and absolute anchors settle the size
    // themselves. The raw pointer serves for later calls and identity checks; it does not own the
    // shape.
    template <class T = S::Text>
    T* AddShape(const Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor>& anchor, int cxEmu = 0, int cyEmu = 0)
    {
        auto shape = Spreadsheet::SharedPtr<T>::Adopt(new T);
        shape->SetAnchor(anchor);
        shape->GetTransformation().extentWidth = cxEmu;
        shape->GetTransformation().extentHeight = cyEmu;
        sheet->GetShapes().Add(shape);
        return shape.Get();
    }
    // Asks the view afresh on each call, so the answer follows the scroll position of that moment.
    std::vector<S::Shape*> Listed()
    {
        std::vector<S::Shape*> shapes;
        view->CollectChildren(shapes);
        return shapes;
    }
    bool IsListed(S::Shape* shape)
    {
        const auto shapes = Listed();
        return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    }
};

} // namespace

TEST(GridShapes, AnchoredShapesAreListedOnlyWhileTheirCellsAreVisible)
{
    CGridShapesFixture f;
    S::Text* oneCell = f.AddShape(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(4, 20, 2, 30), 914400, 457200);
    S::Text* twoCells = f.AddShape(Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(1, 0, 1, 0, 3, 50, 2, 100));
    S::Text* absolute = f.AddShape(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(100, 200, 600, 300));
    S::Text* unanchored = f.AddShape(nullptr);
    // Has the same anchor as the absolute shape that is listed, so only its visibility can keep it
    // out.
    S::Text* hidden = f.AddShape(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(100, 200, 600, 300));
    hidden->SetVisible(false);
    CDatasheetView& view = f.Show();

    // The one-cell shape hangs from its cell by its offsets and takes its size.
    const CRect cell = view.RangeToRect(_st_range(_st_point(4, 2)));
    // Anchor arguments run row, row offset, column, column offset, counted from 0. The 914400 by
    // 457200 EMU become 1000 by 500 units, and y grows upwards, so going down subtracts.
    EXPECT_EQ(view.GetShapeRect(oneCell), (CRect{cell.left + 30, cell.top - 20, cell.left + 30 + 1000, cell.top - 20 - 500}));
    const CRect from = view.RangeToRect(_st_range(_st_point(1, 1)));
    const CRect to = view.RangeToRect(_st_range(_st_point(3, 2)));
    EXPECT_EQ(view.GetShapeRect(twoCells), (CRect{from.left, from.top, to.left + 100, to.top - 50}));
    // Absolute anchors are measured from A1 and scroll with the sheet.
    const CRect a1 = view.RangeToRect(_st_range(_st_point(0, 0)));
    EXPECT_EQ(view.GetShapeRect(absolute), (CRect{a1.left + 100, a1.top - 200, a1.left + 700, a1.top - 500}));
    EXPECT_EQ(view.GetShapeRect(unanchored), CRect{});

    // Comparing whole vectors also checks the order, which is the order of adding.
    EXPECT_EQ(f.Listed(), (std::vector<S::Shape*>{oneCell, twoCells, absolute}));

    // Row 5 scrolled out: the one-cell shape goes; so does the shape over rows 2-4.
    view.SetTopRow(4);
    // Row index 4, which holds this shape's anchor, is now the first row shown.
    EXPECT_TRUE(f.IsListed(oneCell));
    EXPECT_FALSE(f.IsListed(twoCells));
    EXPECT_FALSE(f.IsListed(absolute));
    view.SetTopRow(5);
    EXPECT_FALSE(f.IsListed(oneCell));
}

TEST(GridShapes, HiddenRowsAndZoomChangeThePlaceOfAShape)
{
    CGridShapesFixture f;
    // The end lies at offset 0 of row index 4 and column index 1, so the shape stops before that
    // row and that column.
    S::Text* shape = f.AddShape(Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(1, 0, 0, 0, 4, 0, 1, 0));
    f.sheet->GetRows().SetHidden(2, 2, true);
    CDatasheetView& view = f.Show();
    const CRect r = view.GetShapeRect(shape);
    // Rows 2..4 less the hidden one: two rows high.
    EXPECT_EQ(r.top - r.bottom, view.GetRowHeight(1) * 2);
    const int width = r.right - r.left;

    f.model->SetZoom(2.0);
    // Show is not called again: a zoom set on the model must reach the rectangle the next time it
    // is asked for.
    const CRect zoomed = view.GetShapeRect(shape);
    EXPECT_NEAR(zoomed.right - zoomed.left, 2 * width, 2);
}

TEST(GridShapes, GroupMembersTakeTheirPlaceInsideTheGroup)
{
    CGridShapesFixture f;
    auto* group = f.AddShape<S::Group>(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(1000, 400, 2000, 1000));
    // Taken by reference, so the child extent changed after Show is the group's own.
    auto& g = group->GetTransformation();
    g.childOffsetX = 100;
    g.childOffsetY = 200;
    g.childExtentWidth = 4000;
    g.childExtentHeight = 2000;
    auto member = Spreadsheet::SharedPtr<S::Text>::Adopt(new S::Text);
    auto& t = member->GetTransformation();
    t.offsetX = 100 + 2000; // half way across the child space
    t.offsetY = 200;
    t.extentWidth = 2000; // half the child extent
    t.extentHeight = 1000;
    group->Members().Add(member);
    auto line = Spreadsheet::SharedPtr<S::Text>::Adopt(new S::Text);
    line->GetStyle().SetGeometry(11);
    auto stroke = Spreadsheet::MakeShared<S::Style::Line>();
    stroke->SetColor(Spreadsheet::Color::FromRgb(0));
    stroke->width = 30;
    line->GetStyle().SetLine(stroke);
    // Its offsets stay 0, short of the child origin (100, 200), so at half scale the line starts
    // 50 units left of the group and 100 above it.
    line->GetTransformation().extentWidth = 4000;
    group->Members().Add(line);
    CDatasheetView& view = f.Show();

    const CRect gr = view.GetShapeRect(group);
    // The group is 2000 wide over a child space of 4000, a scale of one half: (2100 - 100) / 2 =
    // 1000 from the left, and 2000 / 2 = 1000 wide.
    EXPECT_EQ(view.GetShapeRect(member.Get()), (CRect{gr.left + 1000, gr.top, gr.left + 2000, gr.top - 500}));
    // A flat line gets twice its width downwards.
    EXPECT_EQ(view.GetShapeRect(line.Get()), (CRect{gr.left - 50, gr.top + 100, gr.left + 1950, gr.top + 100 - 60}));

    // Without a child space the members get no room (and no division by 0).
    g.childExtentWidth = 0;
    const CRect none = view.GetShapeRect(member.Get());
    EXPECT_EQ(none.left, none.right);
    // The child height is still 2000, yet the height collapses too: one zero extent is enough.
    EXPECT_EQ(none.top, none.bottom);
}
