/*
 * Checks the views for text shapes, groups and pictures on the shared fixture. The text tests
 * build a CTextShape straight over a model, attach it and read the laid-out runs or the recorded
 * paint calls. The group tests fill a group whose child space is 914400 EMU square and 1000 units
 * on the sheet, then compare where the member views end up. The picture tests follow a click to a
 * macro or an embedded object, and look at the placeholder for unknown shapes.
 */
#include "shapes/GroupShape.h"
#include "shapes/PictureShape.h"
#include "shapes/TextShape.h"

#include "model/OleObject.h"
#include "model/vba/LayoutDefaults.h"
#include "shapes/tests/ShapesTestSupport.h"

#include <vector>

namespace {

namespace GS = DrawingLib::GraphicShape;
using shapes_test::Shape;
using shapes_test::ShapeFixture;
using Spreadsheet::Shapes::Text;

class CCountingTextShape : public ShapeUI::CTextShape {
public:
    using CTextShape::CTextShape;
    // Replaces the base method without calling it: the view stands alone in these tests, and the
    // count is all they need.
    void Invalidate() override { ++invalidations; }
    int invalidations = 0;
};

class COpenCounter : public Spreadsheet::OleObject {
public:
    // Only counts; the base, which would do the real opening, is left out.
    void Open() override { ++opened; }
    int opened = 0;
};

class CShapeClicks : public EventService::CReceiver {
public:
    // Counts click events alone, so other events from the picture do not blur the result.
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::Shapes::EventTypes::Shape_Click)
            ++clicks;
    }
    int clicks = 0;
};

class TextShapeTest : public ShapeFixture {
protected:
    // The shape is put at the sheet's origin, and its anchor, extent and size all get the same
    // width and height.
    Text* MakeText(int w, int h, std::int32_t geometry, const std::u16string& text = u"Hello")
    {
        Text* shape = AddShape<Text>(0, 0, w, h, geometry);
        shape->SetText(text);
        shape->SetSize(w, h);
        return shape;
    }
    // The view must be attached and have text. The checked at() throws on an empty layout, so a
    // missing line fails the test instead of reading past the end.
    static const TextDrawingUtils::CTextRun& FirstRun(const ShapeUI::CTextShape& view)
    {
        return *view.LaidOutText().GetLines()->at(0).at(0);
    }
};

TEST_F(TextShapeTest, TallBoxesAreInsetAndOnlyRectanglesStartAtTheTop)
{
    struct Case {
        int height;
        std::int32_t geometry;
        int left;
        bool top;
    };
    // The inset begins just above a height of 80: a box of 80 starts its text at 0, one of 81 at
    // 20. Kinds 12 and 14 keep the text at the top, while 8, 21 and 34 move it down even though
    // the box has the same height of 600 as the kind 14 one.
    for (const Case& c : {Case{80, 12, 0, true}, Case{81, 12, 20, true}, Case{600, 14, 20, true},
                          Case{600, 8, 20, false}, Case{600, 21, 20, false}, Case{600, 34, 20, false}}) {
        Text* shape = MakeText(1000, c.height, c.geometry);
        shape->GetStyle().GetFont().size = 4; // a line that fits in 80 units
        ShapeUI::CTextShape view(shape);
        view.OnAttach();
        const TextDrawingUtils::CTextRun& run = FirstRun(view);
        EXPECT_EQ(run.format.rect.left, c.left) << c.height << " " << c.geometry;
        // Down is negative, so a run that starts lower in the box has a top below -50. The exact
        // place depends on the font's line height and is not tested.
        if (c.top)
            EXPECT_EQ(run.format.rect.top, 0) << c.geometry;
        else
            EXPECT_LT(run.format.rect.top, -50) << c.geometry;
    }
}

TEST_F(TextShapeTest, TextWrapsAtTheInsetWidthAndANewTextLaysOutAgain)
{
    Text* shape = MakeText(400, 600, 12, u"one two three four five six seven eight nine ten");
    CCountingTextShape view(shape);
    view.OnAttach();
    const auto lines = view.LaidOutText().GetLines();
    EXPECT_GT(lines->size(), 1u);
    // The box is 400 wide and the inset takes 20 on each side, which leaves 380 as the last place
    // a run may reach.
    for (const auto& line : *lines)
        for (const auto& run : line)
            EXPECT_LE(run->format.rect.right, 380);

    // The view is not attached again: it hears the text change as an event, lays out anew and
    // invalidates itself once.
    shape->SetText(u"Bye");
    EXPECT_EQ(view.LaidOutText().GetLines()->size(), 1u);
    EXPECT_EQ(FirstRun(view).text, u"Bye");
    EXPECT_EQ(view.invalidations, 1);
    // A linked cell's new text comes as the same event.
    shape->Fire(Spreadsheet::Shapes::EventTypes::Shape_TextChanged);
    EXPECT_EQ(view.invalidations, 2);
}

TEST_F(TextShapeTest, CustomGeometryDrawsOnlyItsPaths)
{
    Text* shape = MakeText(1000, 600, 12);
    SetSolidFill(*shape, 0x00FFFF);
    auto geometry = Spreadsheet::MakeShared<Spreadsheet::Shapes::CustomGeometry>();
    auto path = Spreadsheet::MakeShared<Spreadsheet::Shapes::Path::Path>();
    // The path has its own 10 by 10 space, and the line runs to its far corner.
    path->width = 10;
    path->height = 10;
    auto to = Spreadsheet::MakeShared<Spreadsheet::Shapes::Path::LineTo>();
    to->point = {10, 10};
    path->Insert(to);
    geometry->Paths().Insert(path);
    shape->SetCustomGeometry(geometry);
    ShapeUI::CTextShape view(shape);
    view.OnAttach();
    paint_log::PainterTarget target(120, 80);
    view.Paint(target.dc);
    // The shape still has kind 12, but only one shape is recorded and it is the path, so the
    // custom geometry has taken the place of the preset one.
    ASSERT_EQ(target.dc.shapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const GS::CPath*>(target.dc.shapes[0].Get()), nullptr);
    EXPECT_GT(target.dc.calls.size(), 1u); // and the text

    // Without the fill the path is not painted either. Only the shapes are checked here, not the
    // text.
    shape->SetFilled(false);
    paint_log::PainterTarget unfilled(120, 80);
    view.Paint(unfilled.dc);
    EXPECT_TRUE(unfilled.dc.shapes.empty());
}

class GroupTest : public ShapeFixture {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Group> group =
        Spreadsheet::SharedPtr<Spreadsheet::Shapes::Group>::Adopt(new Spreadsheet::Shapes::Group);
    // The group's 914400 EMU are 1000 units, the same as its anchor, so children are not scaled.
    // The child space starts at 100 rather than 0, which makes a layout that forgets to subtract
    // the offset show up.
    GroupTest()
    {
        auto& t = group->GetTransformation();
        t.extentWidth = t.extentHeight = 914400;
        t.childExtentWidth = t.childExtentHeight = 914400;
        t.childOffsetX = t.childOffsetY = 100;
        group->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(100, 100, 1000, 1000));
        sheet->GetShapes().Add(group);
    }
    // Takes the place relative to the child space, in EMU, and adds the group's child offset of
    // 100 itself.
    template <class S>
    S* AddMember(int x, int y, int w, int h)
    {
        auto member = Spreadsheet::SharedPtr<S>::Adopt(new S);
        auto& t = member->GetTransformation();
        t.offsetX = 100 + x;
        t.offsetY = 100 + y;
        t.extentWidth = w;
        t.extentHeight = h;
        group->Members().Add(member);
        return member.Get();
    }
    // Add the members first: ViewOf lays out the sheet view and OnAttach then runs on the group's
    // view, and the tests expect a child view for every member after that.
    ShapeUI::CGroup& GroupView()
    {
        auto* view = dynamic_cast<ShapeUI::CGroup*>(ViewOf(group.Get()));
        view->OnAttach();
        return *view;
    }
};

TEST_F(GroupTest, MembersSplitTheGroupByTheirShareOfTheChildSpace)
{
    // 457200 of 914400 is half, so each member gets 500 of the group's 1000 units, and the right
    // one starts at 500.
    Text* left = AddMember<Text>(0, 0, 457200, 914400);
    Text* right = AddMember<Text>(457200, 0, 457200, 914400);
    ShapeUI::CGroup& view = GroupView();
    ASSERT_EQ(view.GetChildCount(), 2u);
    auto* leftView = view.FindChild(left);
    auto* rightView = view.FindChild(right);
    EXPECT_EQ(leftView->GetClientRect(), (CRect{0, 0, 500, -1000}));
    EXPECT_EQ(rightView->GetPosition(), (CPoint{500, 0}));
    EXPECT_EQ(rightView->GetClientRect(), (CRect{0, 0, 500, -1000}));

    // The group's zoom reaches its members.
    VirtualControls::CSheetView::ShapePart(&view)->zoom = 0.5;
    view.OnZoomChanged();
    EXPECT_EQ(VirtualControls::CSheetView::ShapePart(leftView)->zoom, 0.5);

    // Detaching drops the member views.
    view.OnDetach();
    EXPECT_EQ(view.GetChildCount(), 0u);
}

TEST_F(GroupTest, FlatLinesGetRoomForTheirStrokeAndEmptyChildSpacesGiveNone)
{
    Text* line = AddMember<Text>(0, 457200, 914400, 0);
    line->GetStyle().SetGeometry(11);
    SetLine(*line, 0xFF0000, 30);
    ShapeUI::CGroup& view = GroupView();
    auto* lineView = view.FindChild(line);
    // The line has no height of its own, so it gets 60 units, twice its stroke of 30, to be
    // painted in. Its top stays at -500, half of the way down.
    EXPECT_EQ(lineView->GetClientRect(), (CRect{0, 0, 1000, -60}));
    EXPECT_EQ(lineView->GetPosition(), (CPoint{0, -500}));

    // A member's share is its extent divided by the child extent, and with 0 there is no share to
    // work out. The member gets an empty rectangle and paints nothing.
    group->GetTransformation().childExtentWidth = 0;
    view.LayoutChildren();
    EXPECT_EQ(lineView->GetClientRect(), (CRect{}));
    paint_log::PainterTarget target;
    SheetView().DrawChildren(target.dc);
    EXPECT_TRUE(target.dc.shapes.empty());

    // Huge extents stay inside the integer range.
    group->GetTransformation().childExtentWidth = 1;
    group->GetTransformation().childExtentHeight = 1;
    // A child space of 1 makes the scaled width about 1000 times 2147483647, far more than 32 bits
    // hold. A wrapped result could turn negative, which the check below would catch.
    line->GetTransformation().extentWidth = 2147483647;
    view.LayoutChildren();
    EXPECT_GE(lineView->GetWidth(), 0);
}

class PictureTest : public ShapeFixture {};

TEST_F(PictureTest, EmbeddedObjectShowsTheHandAndOpensWithoutAMacro)
{
    auto* picture = AddShape<Spreadsheet::Shapes::Image>(0, 0, 400, 300);
    picture->SetIdentifier(7);
    picture->SetMacro(u"Macro1");
    CShapeClicks clicks;
    clicks.Subscribe(&picture->Sender());
    {
        // No object with id 7 is on the sheet yet, so the hand and the click come from the macro
        // alone. The inner block ends this view before the next one is made over the same picture.
        ShapeUI::CImage plain(picture);
        EXPECT_EQ(plain.EmbeddedObject(), nullptr);
        EXPECT_EQ(plain.GetCursor({}), ShapeUI::kCursorHand); // the macro
        plain.OnLButtonDown({1, -1});
        EXPECT_EQ(clicks.clicks, 1);
    }
    auto object = Spreadsheet::SharedPtr<COpenCounter>::Adopt(new COpenCounter);
    object->SetShapeId(7);
    sheet->GetOleObjects().Insert(object);
    ShapeUI::CImage bound(picture);
    EXPECT_EQ(bound.EmbeddedObject(), object.Get());
    // With the macro gone, only the object can still be the reason for the hand.
    picture->SetMacro({});
    EXPECT_EQ(bound.GetCursor({}), ShapeUI::kCursorHand);
    bound.OnLButtonDown({1, -1});
    EXPECT_EQ(object->opened, 1);
    // Still 1, from the first view: opening the object takes the place of the click event.
    EXPECT_EQ(clicks.clicks, 1);
    EXPECT_TRUE(bound.IsShapeControl());
    EXPECT_TRUE(bound.IsTransparent());
}

TEST_F(PictureTest, UnknownShapesShowThePlaceholderWhateverTheirFill)
{
    auto* unknown = AddShape<Spreadsheet::Shapes::Unknown>(0, 0, 400, 300);
    // The solid fill is there to be ignored: the placeholder's diagonal fill must be recorded in
    // its stead.
    SetSolidFill(*unknown, 0x00FF00);
    auto* view = ViewOf(unknown);
    ASSERT_NE(dynamic_cast<ShapeUI::CUnknown*>(view), nullptr);
    paint_log::PainterTarget target;
    view->Paint(target.dc);
    ASSERT_EQ(target.dc.shapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const DrawingLib::Fill::CDiagonal*>(target.dc.shapes[0]->GetFill().Get()), nullptr);
}

} // namespace
