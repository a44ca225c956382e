// The sheet's shapes shown by the worksheet grid through the program's
// view factory: placed by their anchors, dropped when scrolled out.

#include "views/tests/GridTestSupport.h"

#include "controls/SheetView.h"
#include "model/Anchors.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
#include "proxies/ControlProxyFactory.h"

#include <gtest/gtest.h>

namespace S = Spreadsheet::Shapes;

namespace {

class CGridOverlaysFixture : public grid_test::CGridFixture {
public:
    CGridOverlaysFixture()
    {
        // Installed in the constructor so that it is in place before a test calls Show and the
        // grid needs views for its shapes.
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    }
    // Returns a plain pointer that outlives the local SharedPtr because the sheet's shape list
    // keeps the shape. Extents are in EMU, 914400 to the inch, while the grid's rectangles count
    // 1000 to the inch: 914400 by 457200 shows as 1000 by 500.
    template <class T = S::Text>
    T* AddFilled(const Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor>& anchor, std::uint32_t rgb, int cxEmu = 0,
                 int cyEmu = 0)
    {
        auto shape = Spreadsheet::SharedPtr<T>::Adopt(new T);
        shape->SetAnchor(anchor);
        shape->GetTransformation().extentWidth = cxEmu;
        shape->GetTransformation().extentHeight = cyEmu;
        Fill(*shape, rgb);
        sheet->GetShapes().Add(shape);
        return shape.Get();
    }
    // Static and separate from AddFilled so that shapes which do not go through it, such as a
    // group's member or a note, can be filled too.
    static void Fill(S::Shape& shape, std::uint32_t rgb)
    {
        shape.GetStyle().SetGeometry(12); // a rectangle
        shape.GetStyle().SetFill(Spreadsheet::MakeShared<S::Style::FillSolid>(Spreadsheet::Color::FromRgb(rgb)));
    }
    // Searches the grid's direct children for the one made from this shape; null means the shape
    // is not shown now. The child belongs to the grid, so the pointer should not be kept across
    // scrolling.
    VirtualControls::CControl* ViewOf(S::Shape* shape)
    {
        for (std::size_t i = 0; i < view->GetChildCount(); ++i)
            if (VirtualControls::GetModel(view->GetChild(i)) == static_cast<Spreadsheet::Vba::ControlData*>(shape))
                return view->GetChild(i);
        return nullptr;
    }
    // Takes a point in grid coordinates and reads the last painted image, so Paint has to run
    // first. The mask drops the top byte, leaving a value comparable with the RGB numbers given to
    // Fill.
    std::uint32_t PixelAt(CPoint p)
    {
        const Platform::IntPoint at = At(p);
        return window.LastPaint()->Pixel(at.x, at.y) & 0xFFFFFF;
    }
    // Counts exact matches, so a blended edge pixel is left out. The tests therefore ask for zero
    // or more than zero, not for an area.
    int CountPixels(std::uint32_t rgb)
    {
        const Platform::ImageSurface& image = *window.LastPaint();
        int count = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                count += (image.Pixel(x, y) & 0xFFFFFF) == rgb;
        return count;
    }
};

// Holds for rectangles whose bottom is less than their top, as on this grid, where y falls going
// down: top 0 and bottom -500 give -250.
CPoint MiddleOf(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

} // namespace

// The anchor starts in row index 4, the fifth row. Making index 5 the top row puts that start
// above the visible part, and going back to 0 must bring the view back.
TEST(GridOverlays, ShapesAreShownWhereTheirAnchorsPutThemAndGoWhenScrolledOut)
{
    CGridOverlaysFixture f;
    S::Text* box =
        f.AddFilled(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(4, 20, 2, 30), 0x00C000, 914400, 457200);
    VirtualControls::CDatasheetView& view = f.Show();
    f.window.Paint();

    const CRect r = view.GetShapeRect(box);
    VirtualControls::CControl* shown = f.ViewOf(box);
    ASSERT_NE(shown, nullptr);
    ShapeUI::CControlImpl* part = VirtualControls::CSheetView::ShapePart(shown);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->x, r.left);
    EXPECT_EQ(part->y, r.top);
    EXPECT_EQ(f.PixelAt(MiddleOf(r)), 0x00C000u);

    // Row 5 scrolled out of view: no view, no paint.
    view.SetTopRow(5);
    // Painting again replaces the image that CountPixels reads; the earlier one still shows the
    // box.
    f.window.Paint();
    EXPECT_EQ(f.ViewOf(box), nullptr);
    EXPECT_EQ(f.CountPixels(0x00C000), 0);

    view.SetTopRow(0);
    f.window.Paint();
    // The view is looked up afresh, because shown and part point to the view that was dropped by
    // the scroll.
    EXPECT_NE(f.ViewOf(box), nullptr);
    EXPECT_GT(f.CountPixels(0x00C000), 0);
}

// The group is 2000 by 1000 grid units and its child space 1828800 by 914400. A member of 914400
// by 457200 covers half of each, so it shows as 1000 by 500 from the group's top-left corner.
TEST(GridOverlays, AGroupsMemberIsDrawnAtTheGroupsScale)
{
    CGridOverlaysFixture f;
    auto* group = f.AddFilled<S::Group>(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(1000, 500, 2000, 1000),
                                        0xFFFFFF, 1828800, 914400);
    // Turns off the white fill that AddFilled gave the group, leaving the member as the filled
    // shape.
    group->SetFilled(false);
    auto& g = group->GetTransformation();
    g.childExtentWidth = 1828800;
    g.childExtentHeight = 914400;
    auto member = Spreadsheet::SharedPtr<S::Text>::Adopt(new S::Text);
    CGridOverlaysFixture::Fill(*member, 0xC000C0);
    // Half the child space in each direction, at its top-left.
    member->GetTransformation().extentWidth = 914400;
    member->GetTransformation().extentHeight = 457200;
    group->Members().Add(member);
    VirtualControls::CDatasheetView& view = f.Show();
    f.window.Paint();

    const CRect gr = view.GetShapeRect(group);
    const CRect mr = view.GetShapeRect(member.Get());
    EXPECT_EQ(mr, (CRect{gr.left, gr.top, gr.left + 1000, gr.top - 500}));
    EXPECT_EQ(f.PixelAt(MiddleOf(mr)), 0xC000C0u);
    // The middle of the group's lower right quarter, beyond the member's 1000 by 500.
    EXPECT_NE(f.PixelAt({gr.left + 1500, gr.top - 750}), 0xC000C0u) << "the member keeps to its half";
}

TEST(GridOverlays, AShownCommentLiesOverTheShapesBeneathIt)
{
    CGridOverlaysFixture f;
    Spreadsheet::Cell& cell = f.Put("C3", _st_variant(1.0));
    auto note = Spreadsheet::SharedPtr<S::Note>::Adopt(new S::Note);
    note->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, 1500, 800));
    note->GetStyle().SetFill(Spreadsheet::MakeShared<S::Style::FillSolid>(Spreadsheet::Color::FromRgb(0x00C000)));
    note->SetCell(2, 2);
    f.sheet->GetShapes().Add(note);
    auto comment = Spreadsheet::MakeShared<Spreadsheet::Comment>();
    comment->SetNote(note.Get());
    f.sheet->AttachComment(cell, comment);
    // Hidden, so that the note appears through the hover and not as an ordinary shape in the first
    // paint.
    note->SetVisible(false);
    // A shape over the whole place where the box shows, but not over C3.
    VirtualControls::CDatasheetView& view = f.Show();
    const CRect c = view.RangeToRect(grid_test::CGridFixture::Cell("C3"));
    // Starts at column index 3, just right of C3, and measures 2500 by 1500 grid units. It joins
    // the shape list after the note, yet the note must be drawn over it.
    f.AddFilled(Spreadsheet::MakeShared<Spreadsheet::Anchors::OneCell>(0, 0, 3, 0), 0xC000C0, 2286000, 1371600);
    f.window.Paint();
    // The box stands 0.3 inch right of the cell and above its top edge.
    const CPoint inBox{c.right + 300 + 750, c.top + 300 - 400};
    EXPECT_EQ(f.PixelAt(inBox), 0xC000C0u) << "the shape shows before the hover";

    // The comment shows after the pointer has rested on the cell. The test clock is moved 50 past
    // the hover time, so no real waiting is needed.
    f.window.MouseMove(f.Middle(grid_test::CGridFixture::Cell("C3")));
    f.clock.Advance(Platform::HeadlessWindow::kHoverTime + 50);
    // Separates a comment that did not open from one drawn beneath the shape; the pixel check
    // alone could not tell them apart.
    ASSERT_EQ(view.ShownComments().size(), 1u);
    f.window.Paint();
    EXPECT_EQ(f.PixelAt(inBox), 0x00C000u) << "the box is drawn over the shape";
}
