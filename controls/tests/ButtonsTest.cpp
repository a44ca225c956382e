/*
 * Checks the views of buttons, toggles, check boxes and option buttons against their models
 * without a window. The tests call the mouse, key and paint handlers directly and read the outcome
 * from the view, from the model's Click events or from a recorded list of drawing calls. The
 * fixture installs fixed text metrics and the two shared painters before each test and takes them
 * away after it. Points are in model units with y negative downwards, so {100, -100} lies inside a
 * button of 1000 by 400.
 */
#include "controls/Buttons.h"

#include "PaintLogSupport.h"
#include "drawing/Image.h"
#include "foundation/Units.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

// Counts the model's Click events and notes the pushed state each saw.
class CClickLog : public EventService::CReceiver {
public:
    explicit CClickLog(Controls::Button& model) : m_model(model) { Subscribe(&model.Sender()); }
    void OnEventFired(const EventService::CEvent& event) override
    {
        // Pushed is read while the event is being fired, which shows whether a toggle flipped
        // before its Click.
        if (event.GetId() == Spreadsheet::Vba::EventTypes::Control_Click)
            pushedAtClick.push_back(m_model.Pushed());
    }
    std::vector<bool> pushedAtClick;

private:
    Controls::Button& m_model;
};

// Counts repaint requests in place of passing them on. Calls made while the view's own constructor
// runs are not counted, as the override is not yet in force there.
template <class View>
class CInvalidateCounter : public View {
public:
    using View::View;
    void Invalidate() override { ++invalidated; }
    int invalidated = 0;
};

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::UseFixedTextMetrics(true);
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
        DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
    }
    void TearDown() override
    {
        Platform::UseFixedTextMetrics(false);
        DrawingLib::CControlPainter::SetInstance(nullptr);
        DrawingLib::Image::CPainter::SetInstance(nullptr);
    }
    template <class T>
    static SharedPtr<T> New(int width = 1000, int height = 400)
    {
        auto model = SharedPtr<T>::Adopt(new T);
        model->SetSize(width, height);
        return model;
    }
};

} // namespace

TEST_F(ButtonsTest, PressDragOutAndReleaseDoesNotClick)
{
    auto model = New<Controls::Button>();
    CClickLog log(*model);
    VirtualControls::CCommandButton button(model.Get());
    button.OnLButtonDown({100, -100});
    EXPECT_TRUE(button.IsPressed());
    // x 2000 lies beyond the width of 1000, so this release ends the press without a Click.
    button.OnLButtonUp({2000, -100});
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(log.pushedAtClick.empty());
    button.OnLButtonDown({100, -100});
    for (int tick = 0; tick < 10; ++tick) // holding never repeats
        button.OnTimer(false);
    EXPECT_TRUE(log.pushedAtClick.empty());
    button.OnLButtonUp({100, -100});
    EXPECT_EQ(log.pushedAtClick.size(), 1u);
    EXPECT_EQ(button.PicturePosition(), 0x00070001u); // the model never set one
}

TEST_F(ButtonsTest, ToggleFlipsWithoutClickOutsideAndKeysClick)
{
    auto model = New<Controls::ToggleButton>();
    CClickLog log(*model);
    VirtualControls::CCommandButton button(model.Get());
    button.OnLButtonDown({100, -100});
    EXPECT_FALSE(button.IsHeld()); // a toggle never holds
    button.OnLButtonUp({2000, -100});
    // The toggle flips although the release was outside, but no Click goes out.
    EXPECT_TRUE(model->Pushed());
    EXPECT_TRUE(log.pushedAtClick.empty());
    EXPECT_TRUE(button.IsPressed()); // drawn pushed

    // Space flips the toggle before the Click; Enter clicks on key down.
    button.OnKeyDown(32, 1, 0);
    EXPECT_TRUE(log.pushedAtClick.empty());
    button.OnKeyUp(32, 1, 0);
    ASSERT_EQ(log.pushedAtClick.size(), 1u);
    // The mouse left the toggle pushed, so Space turns it back to false; had the Click come first,
    // the log would hold true.
    EXPECT_FALSE(log.pushedAtClick[0]);
    button.OnKeyDown(13, 1, 0);
    EXPECT_EQ(log.pushedAtClick.size(), 2u);
    button.OnKeyUp(13, 1, 0);
    EXPECT_EQ(log.pushedAtClick.size(), 2u);
}

TEST_F(ButtonsTest, EmptyCaptionPaintsOnlyTheFaceAndTheFocus)
{
    auto model = New<Controls::Button>();
    VirtualControls::CCommandButton button(model.Get());
    button.OnAttach();
    paint_log::PainterTarget plain(120, 60);
    button.Paint(plain.dc);
    ASSERT_FALSE(plain.dc.calls.empty());
    EXPECT_EQ(plain.dc.calls[0].what, "fill"); // the face, perhaps framed, and nothing more
    for (const auto& call : plain.dc.calls)
        EXPECT_TRUE(call.what == "fill" || call.what == "frame") << call.what;

    button.SetFocused(true, nullptr);
    paint_log::PainterTarget inverted(120, 60);
    button.Paint(inverted.dc);
    ASSERT_EQ(inverted.dc.calls.back().what, "focus");
    EXPECT_EQ(inverted.dc.calls.back().colour, 0u); // the inverted dotted frame
    model->SetBorderColor(0x123456);
    paint_log::PainterTarget focused(120, 60);
    button.Paint(focused.dc);
    ASSERT_EQ(focused.dc.calls.back().what, "focus");
    // The frame is inset by 40 units on each side: 1000 - 40 = 960 and -(400 - 40) = -360.
    EXPECT_EQ(focused.dc.calls.back().rect, (CRect{40, -40, 960, -360}));
    EXPECT_EQ(focused.dc.calls.back().colour, 0xFFFFFFu); // white with a BorderColor
}

TEST_F(ButtonsTest, PictureAboveTheCaption)
{
    Platform::ImageSurface icon(32, 32);
    icon.Fill(0xFF00FF00);
    auto model = New<Controls::Button>(1000, 1000);
    model->SetPicture(icon.PngBytes());
    model->SetCaption(u"Go");
    VirtualControls::CCommandButton button(model.Get());
    button.OnAttach();
    const int hT = button.TextRect().top - button.TextRect().bottom;
    ASSERT_GT(hT, 0);
    // A unit is a thousandth of an inch: at 96 dpi, 32 pixels are 32 * 1000 / 96 = 333.3 units,
    // which gives 333.
    const int hP = Utils::PixelsToHiEnglishY(32);
    EXPECT_EQ(hP, 333);
    // Picture, caption and 40 units more are centred as one block in the height of 1000, with the
    // picture on top. For a text 167 high the rest is 1000 - 207 - 333 = 460, so the picture would
    // start at -230 and end at -563.
    EXPECT_EQ(button.PictureRect().top, -((1000 - (hT + 40) - hP) / 2));
    EXPECT_EQ(button.PictureRect().bottom, button.PictureRect().top - hP);

    model->SetPicturePosition(0x00000002);
    button.LayoutCaption();
    EXPECT_EQ(button.PictureRect(), button.GetClientRect());
}

TEST_F(ButtonsTest, CaptionChangesLayOutAgain)
{
    auto model = New<Controls::Checkbox>();
    model->SetCaption(u"ab");
    VirtualControls::CCheckBoxControl box(model.Get());
    box.OnAttach();
    const int narrow = box.TextRect().right - box.TextRect().left;
    model->SetCaption(u"abcdef");
    // No layout call is made here: the change of the model alone must bring it about.
    EXPECT_GT(box.TextRect().right - box.TextRect().left, narrow);
}

TEST_F(ButtonsTest, DisabledCaptionIsGrey)
{
    auto model = New<Controls::Button>();
    model->SetCaption(u"Go");
    model->SetForeColor(0x112233);
    VirtualControls::CCommandButton button(model.Get());
    button.OnAttach();
    ASSERT_FALSE(button.CaptionText().Lines().empty());
    EXPECT_EQ(button.CaptionText().Lines()[0]->colour, 0x112233u);
    model->SetEnabled(false);
    // The grey replaces the ForeColor in the laid-out line while the model keeps its own value, so
    // enabling the button again brings 0x112233 back. Neither step needs a layout call from
    // outside.
    EXPECT_EQ(button.CaptionText().Lines()[0]->colour, 0x6D6D6Du);
    model->SetEnabled(true);
    EXPECT_EQ(button.CaptionText().Lines()[0]->colour, 0x112233u);
}

TEST_F(ButtonsTest, ChoiceControlsFollowTheirModels)
{
    auto form = SharedPtr<Controls::UserForm>::Adopt(new Controls::UserForm);
    auto box = New<Controls::Checkbox>();
    CInvalidateCounter<VirtualControls::CCheckBoxControl> boxView(box.Get());
    box->SetValue(_st_variant(1.0));
    EXPECT_GE(boxView.invalidated, 1);
    EXPECT_EQ(boxView.IsChecked(), 1);

    auto first = New<Controls::OptionButton>();
    auto second = New<Controls::OptionButton>();
    // Both buttons go into one form, since checking the second is to clear the first.
    form->Insert(first);
    form->Insert(second);
    CInvalidateCounter<VirtualControls::COptionButtonControl> firstView(first.Get());
    CInvalidateCounter<VirtualControls::COptionButtonControl> secondView(second.Get());
    first->SetChecked(true);
    // Checking the first may already have invalidated its view, so the later count is compared
    // with this one and not with 0.
    const int before = firstView.invalidated;
    second->SetChecked(true); // clears the first
    EXPECT_GT(firstView.invalidated, before);
    EXPECT_EQ(firstView.IsChecked(), 0);
    EXPECT_EQ(secondView.IsChecked(), 1);

    // Alignment: the option button is always left, the check box follows.
    box->SetTextAlign(4);
    first->SetTextAlign(4);
    EXPECT_EQ(boxView.HorizontalAlignment(), 3);
    EXPECT_EQ(firstView.HorizontalAlignment(), 1);
}
