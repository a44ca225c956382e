/*
 * Checks what a shape's view paints, where its shadow falls, which shape gets a click and where
 * the view lies. The painting tests put a shape on the fixture's sheet, fetch its view through
 * ViewOf, paint into a recording target and compare the recorded calls and rectangles. The
 * hyperlink test instead drives a PlainShapeView built by hand over a member of a group. In view
 * coordinates y grows upwards, so a box 300 high runs from 0 to -300, while shadow blur and
 * distance are in EMU, 914.4 to the unit.
 */
#include "shapes/ShapeControl.h"

#include "shapes/tests/ShapesTestSupport.h"

#include <vector>

namespace {

namespace GS = DrawingLib::GraphicShape;
using shapes_test::Shape;
using shapes_test::ShapeFixture;

// Counts the clicks that reach it.
class CCountingGroup : public Spreadsheet::Shapes::Group {
public:
    // Counts first and then hands on to the base, so the group still does its normal click
    // handling.
    void Click() override
    {
        ++clicks;
        Group::Click();
    }
    int clicks = 0;
};

class CClickCounter : public EventService::CReceiver {
public:
    // A sender can fire events of several kinds, so only the click event is counted.
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::Shapes::EventTypes::Shape_Click)
            ++clicks;
    }
    int clicks = 0;
};

class ShapeViewTest : public ShapeFixture {
protected:
    // Blur and distance are in EMU and the direction in 60000ths of a degree, so 5400000 is a
    // quarter turn. The shadow is added behind those already on the shape's list; a test that
    // wants just one removes the old one first.
    Spreadsheet::SharedPtr<Spreadsheet::Shapes::Effects::OuterShadow> AddShadow(Shape& shape, int blurEmu,
                                                                                 int distanceEmu, int direction)
    {
        auto shadow = Spreadsheet::MakeShared<Spreadsheet::Shapes::Effects::OuterShadow>();
        shadow->blurRadius = blurEmu;
        shadow->offsetDistance = distanceEmu;
        shadow->direction = direction;
        shadow->color = Spreadsheet::Color::FromRgb(0x404040);
        shape.GetEffects().Insert(shadow);
        return shadow;
    }
    // Paints into a new target on each call, so the result holds the kinds of this one paint in
    // order and nothing from earlier ones.
    std::vector<std::string> Painted(VirtualControls::CControl& view)
    {
        paint_log::PainterTarget target(80, 80);
        view.Paint(target.dc);
        std::vector<std::string> what;
        for (const auto& call : target.dc.calls)
            what.push_back(call.what);
        return what;
    }
};

TEST_F(ShapeViewTest, FilledFlagAndKindDecideWhatThePlainViewPaints)
{
    Shape* box = AddShape(100, 100, 400, 300, 12);
    SetSolidFill(*box, 0x00FF00);
    auto* view = ViewOf(box);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Painted(*view), std::vector<std::string>{"shape"});

    // The shape has no line of its own here, so without the fill there is nothing left to record.
    box->SetFilled(false);
    EXPECT_TRUE(Painted(*view).empty());

    // A kind without geometry shows the diagonal placeholder.
    box->SetFilled(true);
    box->GetStyle().SetGeometry(19);
    paint_log::PainterTarget target;
    view->Paint(target.dc);
    ASSERT_EQ(target.dc.calls.size(), 1u);
    // The rectangle starts at 0, 0 although the shape is at 100, 100: a view paints in its own
    // coordinates.
    EXPECT_EQ(target.dc.calls[0].rect, (CRect{0, 0, 400, -300}));
    EXPECT_NE(dynamic_cast<const DrawingLib::Fill::CDiagonal*>(target.dc.shapes[0]->GetFill().Get()), nullptr);

    // Kind 17 paints nothing at all.
    box->GetStyle().SetGeometry(17);
    EXPECT_TRUE(Painted(*view).empty());
}

TEST_F(ShapeViewTest, ShadowOffsetFollowsTheDirection)
{
    Spreadsheet::Shapes::Effects::OuterShadow shadow;
    // 91440 / 914.4 = 100.
    shadow.offsetDistance = 91440; // 100 units
    const CRect client{0, 0, 400, -300};
    struct Case {
        int direction;
        CRect expected;
    };
    // The angle runs clockwise from the right: a quarter turn, 5400000, moves the shadow down,
    // which is -100 in y. The tolerance of 1 leaves room for rounding after the sine and cosine.
    for (const Case& c : {Case{0, {100, 0, 500, -300}}, Case{5400000, {0, -100, 400, -400}},
                          Case{10800000, {-100, 0, 300, -300}}, Case{16200000, {0, 100, 400, -200}}}) {
        shadow.direction = c.direction;
        const CRect r = ShapeUI::ShadowRect(shadow, client, 1.0);
        EXPECT_NEAR(r.left, c.expected.left, 1) << c.direction;
        EXPECT_NEAR(r.top, c.expected.top, 1) << c.direction;
        EXPECT_NEAR(r.right, c.expected.right, 1) << c.direction;
        EXPECT_NEAR(r.bottom, c.expected.bottom, 1) << c.direction;
    }
    // The zoom scales blur and distance.
    shadow.direction = 0;
    shadow.blurRadius = 91440;
    // At zoom 0.5 the distance of 100 becomes 50 and the blur of 100 becomes 50. The client
    // rectangle, which is not scaled, moves to 50, 0, 450, -300 and then grows by half the blur,
    // 25, on each side.
    EXPECT_EQ(ShapeUI::ShadowRect(shadow, client, 0.5), (CRect{25, 25, 475, -325}));
}

TEST_F(ShapeViewTest, BlurredShadowIsASubLayerDrawnBeforeTheShape)
{
    Shape* box = AddShape(100, 100, 400, 300, 12);
    SetSolidFill(*box, 0x00FF00);
    AddShadow(*box, 182880, 91440, 0); // blur 200, distance 100 to the right
    auto& sheetView = SheetView();
    auto* view = ViewOf(box);
    view->OnAttach();
    ASSERT_TRUE(view->HasSubLayer());
    // Moved right by 100 the box is 100, 0, 500, -300; half the blur of 200 then adds 100 on each
    // side. The result begins at 0 again, but reaches above and below the box.
    EXPECT_EQ(view->GetSubLayerRect(), (CRect{0, 100, 600, -400}));

    paint_log::PainterTarget target(100, 100);
    sheetView.DrawChildren(target.dc);
    ASSERT_EQ(target.dc.calls.size(), 2u);
    // The shadow is a gradient from its colour to white, under the shape.
    EXPECT_EQ(target.dc.calls[0].shape, target.dc.shapes[0].Get());
    const auto* gradient = dynamic_cast<const DrawingLib::Fill::CGradientPath*>(target.dc.shapes[0]->GetFill().Get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->Centre(), 0x404040u);
    EXPECT_EQ(gradient->Edge(), 0xFFFFFFu);
    // Both in the view's own coordinates; the sheet view moved the origin.
    EXPECT_EQ(target.dc.calls[0].rect, (CRect{0, 100, 600, -400}));
    EXPECT_EQ(target.dc.calls[1].rect, (CRect{0, 0, 400, -300}));

    // A sharp shadow is a plain fill; a shape without shadows has no
    // sub-layer.
    box->GetEffects().RemoveAt(0);
    AddShadow(*box, 0, 91440, 5400000);
    box->SetSize(400, 300);
    // The effects were changed behind the view's back, so the test tells the view itself before it
    // looks at the sub-layer again.
    view->OnSizeChanged();
    paint_log::PainterTarget sharp(100, 100);
    sheetView.DrawChildren(sharp.dc);
    ASSERT_EQ(sharp.dc.calls.size(), 2u);
    EXPECT_EQ(sharp.dc.calls[0].what, "fill");
    box->GetEffects().RemoveAt(0);
    view->OnSizeChanged();
    EXPECT_FALSE(view->HasSubLayer());
}

TEST_F(ShapeViewTest, ClickFollowsTheGroupsHyperlinkAndTheHandShowsOverIt)
{
    auto group = Spreadsheet::SharedPtr<CCountingGroup>::Adopt(new CCountingGroup);
    group->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(0, 0, 400, 400));
    sheet->GetShapes().Add(group);
    auto member = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Text>::Adopt(new Spreadsheet::Shapes::Text);
    group->Members().Add(member);
    CClickCounter memberClicks;
    memberClicks.Subscribe(&member->Sender());

    // The view is declared after the member and the counter, so it is destroyed before the shape
    // it was given as a bare pointer.
    shapes_test::PlainShapeView view(member.Get());
    EXPECT_EQ(view.GetCursor({}), ShapeUI::kCursorArrow);
    view.OnLButtonDown({10, -10});
    EXPECT_EQ(memberClicks.clicks, 1);
    // With no hyperlink on either shape the click stays with the member.
    EXPECT_EQ(group->clicks, 0);

    // Only the group has a link now, so the member's view sends the click to the group and the
    // member's own count must stay at 1.
    group->SetHyperlink(Spreadsheet::MakeShared<Spreadsheet::Shapes::Hyperlink>());
    EXPECT_EQ(view.GetCursor({}), ShapeUI::kCursorHand);
    view.OnLButtonDown({10, -10});
    EXPECT_EQ(group->clicks, 1);
    EXPECT_EQ(memberClicks.clicks, 1);

    // The shape's own hyperlink comes first.
    member->SetHyperlink(Spreadsheet::MakeShared<Spreadsheet::Shapes::Hyperlink>());
    view.OnLButtonDown({10, -10});
    EXPECT_EQ(memberClicks.clicks, 2);
    EXPECT_EQ(group->clicks, 1);
}

TEST_F(ShapeViewTest, PlacementComesFromTheHostNotTheModel)
{
    Shape* box = AddShape(100, 200, 400, 300, 12);
    SheetView();
    // ViewOf runs the layout before it looks the view up. It is therefore called once, before the
    // part is changed by hand below.
    auto* view = ViewOf(box);
    auto* part = VirtualControls::CSheetView::ShapePart(view);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(view->GetPosition(), (CPoint{100, -200}));
    // Only the host's record of the place changes; the shape's anchor still says 100. The view's
    // left edge must follow the record.
    part->x = 7;
    EXPECT_EQ(view->GetLeft(), 7);
    EXPECT_EQ(view->GetClientRect(), (CRect{0, 0, 400, -300}));
}

} // namespace
