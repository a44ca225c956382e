// Form controls on a sheet made by the program's factory: buttons, check
// boxes, option buttons, group boxes, cell drop-downs, scroll bars and
// spinners, driven through a headless window or painted on a log.

#include "proxies/tests/ProxyTestSupport.h"
#include "proxies/tests/SheetWindowSupport.h"

#include "controls/DropControls.h"
#include "controls/tests/PaintLogSupport.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"
#include "shapes/FrameViews.h"
#include "shapes/SheetButtons.h"
#include "shapes/SheetLists.h"

#include <memory>
#include <string>
#include <vector>

namespace {

namespace S = Spreadsheet::Shapes;
namespace V = VirtualControls;
using proxies_test::Px;
using Spreadsheet::SharedPtr;

// Checks that the views made for sheet controls and the shapes behind them stay in step, in
// layout, drawing and clicks. Some tests make a single view, attach it by hand, then call it
// directly or paint it on a log of drawing calls. Others show the whole sheet in a headless window
// and send it mouse events. Shapes report clicks as events, which this receiver counts. Views
// measure y upwards, so points inside them have a negative y, while window positions are pixels
// counted downwards.
class CShapeClicks : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == S::EventTypes::Shape_Click)
            ++count;
    }
    int count = 0;
};

class SheetControls : public proxies_test::ProxyFixture {
protected:
    // Makes the view through the installed factory and hands it to the caller. No window hosts it,
    // so OnAttach is called here. The result is null when the factory makes a view of another
    // type, which is why tests assert it before use.
    template <class T>
    std::unique_ptr<T> AttachedView(S::Shape* shape)
    {
        std::unique_ptr<T> view(dynamic_cast<T*>(V::MakeView(shape)));
        if (view)
            view->OnAttach();
        return view;
    }
    // Keeps just the line calls, in drawing order. The border tests rely on that order when they
    // pick a side by its index.
    static std::vector<paint_log::CPainterLogContext::Call> Lines(V::CControl& view)
    {
        paint_log::PainterTarget target(200, 120);
        view.Paint(target.dc);
        std::vector<paint_log::CPainterLogContext::Call> lines;
        for (const auto& call : target.dc.calls)
            if (call.what == "line")
                lines.push_back(call);
        return lines;
    }
    // Reads the first run of the first line. With nothing laid out it returns 0xFFFFFFFF, which
    // differs from the fore colour the test sets.
    static std::uint32_t CaptionColour(const TextDrawingUtils::CRichTextLayout& text)
    {
        const auto& lines = *text.GetLines();
        if (lines.empty() || lines.front().empty())
            return 0xFFFFFFFFu;
        return lines.front().front()->format.textColour;
    }
};

TEST_F(SheetControls, ButtonCaptionsTakeTheForeColourOnlyOnButtons)
{
    auto* button = AddShape<S::Button>(0, 0, 1200, 300);
    button->SetText(u"Run");
    auto* box = AddShape<S::Checkbox>(0, 400, 1200, 300);
    box->SetText(u"Tick");
    // Taken before any fore colour is set, so it is the colour the check box must still have
    // afterwards.
    const std::uint32_t richTextColour = CaptionColour(AttachedView<ShapeUI::CCheckbox>(box)->LaidOutText());
    button->SetForeColor(0x0000FF);
    box->SetForeColor(0x0000FF);
    auto buttonView = AttachedView<ShapeUI::CButton>(button);
    auto boxView = AttachedView<ShapeUI::CCheckbox>(box);
    ASSERT_TRUE(buttonView && boxView);
    EXPECT_EQ(CaptionColour(buttonView->LaidOutText()), 0x0000FFu);
    EXPECT_EQ(CaptionColour(boxView->LaidOutText()), richTextColour);

    // A new text is laid out again at the same size.
    const int width = buttonView->LaidOutText().GetExtent().cx;
    // Only the shape is changed; the attached view has to notice by itself. The caption grows
    // while the view keeps its width of 1200.
    button->SetText(u"Run the whole report");
    EXPECT_GT(buttonView->LaidOutText().GetExtent().cx, width);
    EXPECT_EQ(buttonView->GetWidth(), 1200);

    // The glyph is a small control wide; the caption starts 40 past it.
    CRect text;
    boxView->GetTextRect(text);
    EXPECT_EQ(text.left, Spreadsheet::Defaults::SmallControlSize() + 40);
    ASSERT_FALSE(boxView->LaidOutText().GetLines()->empty());
    EXPECT_GE(boxView->LaidOutText().GetLines()->front().front()->format.rect.left, text.left);
}

// Counts the clicks that reach the group, which is how a press on a member follows the group's
// link.
class CLinkedGroup : public S::Group {
public:
    void Click() override { ++clicks; }
    int clicks = 0;
};

TEST_F(SheetControls, ButtonsInAGroupWithAHyperlinkTakeTheirClickFromTheReleaseOnly)
{
    auto group = SharedPtr<CLinkedGroup>::Adopt(new CLinkedGroup);
    group->SetHyperlink(Spreadsheet::MakeShared<S::Hyperlink>());
    sheet->GetShapes().Add(group);
    auto button = SharedPtr<S::Button>::Adopt(new S::Button);
    // The button goes into the group rather than through AddShape, so it gets its size here. The
    // point {100, -100} then lies inside its 1000 by 300.
    button->SetWidth(1000);
    button->SetHeight(300);
    group->Members().Add(button);
    CShapeClicks clicks;
    clicks.Subscribe(&button->Sender());
    std::unique_ptr<V::CControl> view(V::MakeView(button.Get()));
    ASSERT_TRUE(view);
    view->OnAttach();
    view->OnLButtonDown({100, -100});
    EXPECT_EQ(group->clicks, 0) << "the press does not follow the group's link";
    view->OnLButtonUp({100, -100});
    // Checked again after the release, since the link could have been followed at either step.
    EXPECT_EQ(group->clicks, 0);
    EXPECT_EQ(clicks.count, 1);

    // A text box in the same group follows the link on the press.
    auto text = SharedPtr<S::Text>::Adopt(new S::Text);
    group->Members().Add(text);
    std::unique_ptr<V::CControl> textView(V::MakeView(text.Get()));
    ASSERT_TRUE(textView);
    textView->OnLButtonDown({10, -10});
    EXPECT_EQ(group->clicks, 1);
}

// The window's constructor replaces the view factory installed by the base fixture with one that
// also makes the sheet view. As a member of the derived class it is destroyed before the base lets
// go of the sheet.
class SheetControlsWindow : public SheetControls {
protected:
    proxies_test::CSheetWindow window;
};

TEST_F(SheetControlsWindow, CheckBoxesCycleAndOptionButtonsClickOnceAtTheRelease)
{
    auto* box = AddShape<S::Checkbox>(Px(20), Px(20), Px(120), Px(24));
    // Starting from Mixed, the first click gives Checked and the second Unchecked.
    box->SetChecked(S::Checkbox::Mixed);
    auto* first = AddShape<S::RadioButton>(Px(20), Px(60), Px(120), Px(24));
    auto* second = AddShape<S::RadioButton>(Px(20), Px(100), Px(120), Px(24));
    // Joins the two into one group, so that choosing one clears the other.
    first->AddGroupMember(second);
    second->SetChecked(true);
    CShapeClicks firstClicks, secondClicks;
    firstClicks.Subscribe(&first->Sender());
    secondClicks.Subscribe(&second->Sender());
    window.Show(*sheet);

    window.Click(60, 30);
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked);
    window.Click(60, 30);
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Unchecked);

    // The first option button covers pixels 60 to 84 down. Press and release are sent apart to see
    // the state in between.
    window.window.LButtonDown({60, 70});
    EXPECT_FALSE(first->IsChecked()) << "nothing changes while the button is held";
    EXPECT_EQ(firstClicks.count, 0);
    window.window.LButtonUp({60, 70});
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked()) << "the group's other button is cleared";
    EXPECT_EQ(firstClicks.count, 1);

    // Released away from the button: no click.
    window.window.LButtonDown({60, 110});
    window.window.MouseMove({300, 220});
    // The point is inside the 320 by 240 window but off the button. A count of 0 also shows that
    // being cleared by the other button was not reported as a click.
    window.window.LButtonUp({300, 220});
    EXPECT_EQ(secondClicks.count, 0);
    EXPECT_TRUE(first->IsChecked());
}

TEST_F(SheetControlsWindow, DraggingAScrollBarsThumbMovesItsShapesPosition)
{
    auto* scroll = AddShape<S::Scroll>(Px(20), Px(20), Px(16), Px(160));
    scroll->SetMax(100);
    window.Show(*sheet);
    // The bar covers 20 to 36 across and 20 to 180 down. With the value at its start the thumb is
    // near the top, so the press at 40 takes hold of it.
    window.window.LButtonDown({28, 40});
    window.window.MouseMove({28, 100});
    window.window.LButtonUp({28, 100});
    // The thumb moves 60 pixels on a bar 160 long, which is already more than 37 of 100 before the
    // arrows and the thumb shorten the way. Where exactly it stops depends on their sizes, so a
    // range is checked.
    EXPECT_GT(scroll->ScrollValue(), 30u);
    EXPECT_LE(scroll->ScrollValue(), 100u);
    const std::uint32_t dragged = scroll->ScrollValue();
    window.Click(28, 170); // the lower arrow steps by one
    EXPECT_EQ(scroll->ScrollValue(), dragged + 1);
}

TEST_F(SheetControlsWindow, AGroupBoxOverAButtonLetsTheButtonTakeTheClick)
{
    auto* button = AddShape<S::Button>(Px(30), Px(30), Px(80), Px(24));
    // Added after the button and covering it whole, so the click at (60, 40) lies within both
    // shapes.
    AddShape<S::Frame>(Px(10), Px(10), Px(200), Px(100));
    CShapeClicks clicks;
    clicks.Subscribe(&button->Sender());
    window.Show(*sheet);
    window.Click(60, 40);
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(SheetControls, SheetGroupBoxesBreakTheirBorderForTheCaption)
{
    auto* frame = AddShape<S::Frame>(0, 0, 2000, 1000);
    auto view = AttachedView<ShapeUI::CFrame>(frame);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->IsTransparent());
    EXPECT_FALSE(view->AcceptsMouse());

    // Empty text, left aligned: the caption box is 120 wide from 260.
    std::vector<paint_log::CPainterLogContext::Call> lines = Lines(*view);
    // The border is drawn in five pieces, because the top is split in two around the caption.
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& line : lines)
        EXPECT_EQ(line.colour, 0xA5A3A1u) << "border colour 0 draws the default grey";
    const int d = Spreadsheet::Defaults::LineWidth(1);
    EXPECT_EQ(lines[0].rect, (CRect{d, -d, d, -1000 + d})) << "left side";
    // The top pieces run from right to left: one stops at 380, the other begins at 260, which
    // leaves the gap of 120 for the caption.
    EXPECT_EQ(lines[3].rect.right, 260 + 120) << "top right part ends at the caption box";
    EXPECT_EQ(lines[4].rect.left, 260) << "top left part starts at the caption box";

    // With 4 the caption is measured from the right edge, 2000 - 260 = 1740. With 2 it starts at
    // 60.
    frame->SetTextAlign(4);
    CRect caption;
    view->GetTextRect(caption);
    EXPECT_EQ(caption.right, 2000 - 260);
    frame->SetTextAlign(2);
    view->GetTextRect(caption);
    EXPECT_EQ(caption.left, 60);

    frame->SetBorderColor(0x00FF00);
    EXPECT_EQ(Lines(*view)[0].colour, 0x00FF00u);
    frame->SetBorderStyle(0);
    EXPECT_TRUE(Lines(*view).empty()) << "no border: back colour and caption only";
}

TEST_F(SheetControls, FormFramesCloseTheirBorderWithoutCaptionAndPlaceChildrenBelowIt)
{
    // The control is asked for by number, so the cast below confirms that a frame came back.
    auto model = SharedPtr<Spreadsheet::Vba::Control>::Adopt(Spreadsheet::Vba::CreatePlainControl(14));
    auto* frame = dynamic_cast<Spreadsheet::Vba::Controls::Frame*>(model.Get());
    ASSERT_NE(frame, nullptr);
    frame->SetWidth(2000);
    frame->SetHeight(1000);
    frame->SetBorderStyle(1);
    auto view = std::make_unique<V::CFormFrame>(frame);
    ASSERT_TRUE(view);
    view->OnAttach();
    std::vector<paint_log::CPainterLogContext::Call> lines = Lines(*view);
    // The top still comes in two pieces, but without a caption they meet at the same x.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].rect.right, lines[4].rect.left) << "the top border is closed";

    frame->SetCaption(u"Options");
    // No host tells this view about changes, so the test calls OnSizeChanged before it reads the
    // new layout.
    view->OnSizeChanged();
    const int d = Spreadsheet::Defaults::LineWidth(1);
    const CPoint offset = view->GetClientOffset();
    EXPECT_EQ(offset.x, 3 * d);
    EXPECT_LT(offset.y, 0) << "just below the caption";
    // The children move down by the height of the caption; bottom minus top is negative because y
    // points up.
    EXPECT_EQ(offset.y, view->TextRect().bottom - view->TextRect().top);
    EXPECT_EQ(view->VerticalAlignment(), 1);

    // The model says where the caption sits; along the bottom it leaves the
    // children at the corner.
    frame->SetCaptionPlacement(Spreadsheet::Vba::Controls::Frame::CaptionAtBottom);
    view->OnSizeChanged();
    EXPECT_EQ(view->VerticalAlignment(), 3);
    EXPECT_EQ(view->GetClientOffset(), (CPoint{0, 0}));
    frame->SetCaptionPlacement(Spreadsheet::Vba::Controls::Frame::CaptionOnTop);

    // The caption is back on top, yet without a border the children still start at the corner.
    frame->SetBorderStyle(0);
    view->OnSizeChanged();
    EXPECT_EQ(view->GetClientOffset(), (CPoint{0, 0}));
}

TEST_F(SheetControls, CellDropDownsOpenToTheirListAndCloseOnTheNextClick)
{
    auto* drop = AddShape<S::DataSelection>(0, 0, 300, 200);
    auto view = AttachedView<ShapeUI::CDataSelection>(drop);
    ASSERT_TRUE(view);
    // An empty list gets the same height at which long lists stop growing.
    EXPECT_EQ(view->GetDropWindowSize().cy, 2000) << "no items";
    auto* rows = drop->DropList()->Rows();
    auto add = [rows](int n) {
        for (int i = 0; i < n; ++i)
            rows->Insert(SharedPtr<Spreadsheet::Vba::Controls::ListItem>::Adopt(
                new Spreadsheet::Vba::Controls::ListItem(_st_variant(u"AA"))));
    };
    add(3);
    const int line = V::drop_detail::InterfaceLineHeight();
    // Each row takes a line of text plus 40, and four line widths are added once for the whole
    // window.
    EXPECT_EQ(view->GetDropWindowSize().cy, 3 * (line + 40) + 4 * Spreadsheet::Defaults::LineWidth(1));
    EXPECT_EQ(view->GetDropWindowSize().cx, 300);
    // Makes 30 rows in all.
    add(27);
    EXPECT_EQ(view->GetDropWindowSize().cy, 2000) << "long lists scroll";

    class CDropRequests : public EventService::CReceiver {
    public:
        void OnEventFired(const EventService::CEvent& event) override
        {
            // The view sends other events through the same sender, so only the drop-down ones are
            // recorded, each with whether it asks to open or to close.
            if (const auto* drop = dynamic_cast<const V::Events::Control::CDropDown*>(&event))
                requests.push_back(drop->Open());
        }
        std::vector<bool> requests;
    } requests;
    requests.Subscribe(&view->Sender());
    view->OnLButtonDown({100, -100});
    // The view only asks to be opened. The test stands in for the host and marks it as dropped, so
    // the next press asks to close.
    view->SetDropped(true);
    view->OnLButtonDown({100, -100});
    EXPECT_EQ(requests.requests, (std::vector<bool>{true, false}));

    EXPECT_FALSE(view->IsHot());
    view->SetHovered(true);
    view->OnMouseMove({100, -100});
    EXPECT_TRUE(view->IsHot()) << "the arrow draws hot";
    view->SetHovered(false);
    view->Invalidate();
    EXPECT_FALSE(view->IsHot());
}

TEST_F(SheetControls, ScrollBarsAndSpinnersFollowTheirShapes)
{
    auto* scroll = AddShape<S::Scroll>(0, 0, 250, 2000);
    scroll->SetMax(10);
    scroll->SetScrollValue(5);
    auto view = AttachedView<ShapeUI::CScrollbar>(scroll);
    ASSERT_TRUE(view);
    view->SetSize(250, 2000);
    view->OnSizeChanged();
    // A copy, to compare with the rectangle after the new maximum.
    const CRect thumb = view->ThumbRect();
    scroll->SetMax(100);
    EXPECT_NE(view->ThumbRect(), thumb) << "a new maximum lays the parts out again";
    // A minimum above the position (as a file may give) places the thumb
    // at the minimum instead of overflowing.
    scroll->SetMin(50);
    // The position was set to 5, below the new minimum of 50.
    EXPECT_EQ(view->GetMin(), 50u);
    view->Layout();
    EXPECT_EQ(view->ThumbRect().top, view->TrackRect().top);
    EXPECT_EQ(view->GetValue(), scroll->ScrollValue());

    auto* spin = AddShape<S::Spin>(0, 0, 250, 500);
    auto spinView = AttachedView<ShapeUI::CSpinButton>(spin);
    ASSERT_TRUE(spinView);
    paint_log::PainterTarget target(40, 60);
    // The spinner is painted before each reading, so that its parts are split for the height it
    // has then.
    spinView->Paint(target.dc);
    const CRect first = spinView->FirstPartRect();
    spin->SetHeight(1000);
    spinView->Paint(target.dc);
    EXPECT_NE(spinView->FirstPartRect(), first) << "a resized spinner splits its buttons anew";
}

} // namespace
