// The button family: captions, clicks, check-box states, option groups and
// the order in which a bound cell and receivers learn of a new value.

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

class VbaButtonsTest : public VbaTest::TrackingTest {};

// Records the value-changed hook among the events, as a cell binding would.
template <class T>
class Bound : public T {
public:
    using T::T;
    // May stay null, in which case the hook only counts; otherwise the vector belongs to the test
    // and must outlive the control's last value change.
    std::vector<std::string>* trace = nullptr;
    int writes = 0;

protected:
    // Replaces the hook of T without calling it, so nothing T does there runs in these tests.
    void OnValueChanged() override
    {
        ++writes;
        if (trace)
            trace->push_back("cell");
    }
};

// Checking one option button unchecks its sibling in the same frame. The old button must report
// its change first, so that no receiver ever sees two checked buttons in the group.
TEST_F(VbaButtonsTest, OptionGroupClearsTheOldButtonBeforeTheChosenOneClicks)
{
    auto frame = Make<Frame>();
    auto a = Make<OptionButton>();
    auto b = Make<OptionButton>();
    auto c = Make<OptionButton>();
    auto box = Make<Checkbox>();
    // The frame becomes a second owner of each control. The reference count lives in the object,
    // so a SharedPtr built from the raw pointer adds a reference beside the one held by the local
    // variable.
    for (auto* control : std::initializer_list<Control*>{a.Get(), b.Get(), c.Get(), box.Get()})
        frame->Insert(Spreadsheet::SharedPtr<Control>(control));
    box->SetState(Checkbox::Checked);
    // Done before the recorder subscribes, so that the events of this first choice stay out of the
    // log.
    a->SetChecked(true);

    VbaTest::Recorder recorder;
    for (Control* control : std::initializer_list<Control*>{a.Get(), b.Get(), c.Get(), box.Get()})
        recorder.Subscribe(&control->Sender());
    b->SetChecked(true);

    // The button that loses its check reports a value change but no click. The chosen one reports
    // its click before its value change, and the check box in the same frame reports nothing.
    const std::vector<VbaTest::Recorder::Entry> expected = {
        {OptionButton_ValueChanged, a.Get()},
        {Control_Click, b.Get()},
        {OptionButton_ValueChanged, b.Get()},
    };
    EXPECT_EQ(recorder.log, expected);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(box->State(), Checkbox::Checked);

    recorder.log.clear();
    // Checking the button that is already checked must be silent, both for itself and for its
    // siblings.
    b->SetChecked(true);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(VbaButtonsTest, ClickingAnOptionButtonToggles)
{
    OptionButton option;
    VbaTest::Recorder recorder;
    recorder.Subscribe(&option.Sender());
    option.OnClick();
    EXPECT_EQ(recorder.Ids(), (std::vector<EventService::EventId>{Control_Click, OptionButton_ValueChanged}));
    recorder.log.clear();
    option.OnClick();
    EXPECT_FALSE(option.Checked());
    // The second click unchecks the button and fires the value change alone; Control_Click
    // accompanies only the step to checked.
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{OptionButton_ValueChanged});
}

TEST_F(VbaButtonsTest, ClickingAMixedCheckBoxChecksIt)
{
    Checkbox box;
    box.SetState(Checkbox::Mixed);
    VbaTest::Recorder recorder;
    recorder.Subscribe(&box.Sender());
    box.OnClick();
    EXPECT_EQ(box.State(), Checkbox::Checked);
    // The order is the reverse of an option button's: a check box announces its new value first
    // and the click afterwards.
    EXPECT_EQ(recorder.Ids(), (std::vector<EventService::EventId>{Checkbox_ValueChanged, Control_Click}));
    box.OnClick();
    EXPECT_EQ(box.State(), Checkbox::Unchecked);
}

TEST_F(VbaButtonsTest, CheckBoxValuesStayWithinItsThreeStates)
{
    // The fraction is cut off first, so 2.7 gives 2 and 0.4 gives 0. Whole numbers outside 0 to 2,
    // such as 257, -1 and 3, end up as 1, the checked state, rather than being clamped to the
    // nearest end.
    const struct {
        double in;
        std::uint8_t state;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {2.7, 2}, {257, 1}, {-1, 1}, {0.4, 0}, {3, 1}};
    for (const auto& c : cases) {
        Checkbox box;
        box.SetValue(_st_variant(c.in));
        EXPECT_EQ(box.State(), c.state) << c.in;
    }
    Checkbox box;
    box.SetState(200);
    EXPECT_EQ(box.State(), Checkbox::Checked);
    box.SetValue(_st_variant(true));
    // A Boolean is accepted on the way in, but the value reads back as the number of the state.
    EXPECT_EQ(box.Value().ToDouble(), 1.0);
}

TEST_F(VbaButtonsTest, ABoundCheckBoxWritesItsCellBeforeReceiversHear)
{
    std::vector<std::string> trace;
    Bound<Checkbox> box;
    box.trace = &trace;
    // Filters by id, so that other events of the box cannot add entries and blur the order being
    // tested.
    struct Watch : EventService::CReceiver {
        std::vector<std::string>* trace;
        void OnEventFired(const EventService::CEvent& event) override
        {
            if (event.GetId() == Checkbox_ValueChanged)
                trace->push_back("event");
        }
    } watch;
    // The pointer has no initialiser, so it must be set before the first event can arrive.
    watch.trace = &trace;
    watch.Subscribe(&box.Sender());
    box.SetValue(_st_variant(1.0));
    box.SetValue(_st_variant(1.0));
    // The hook runs before the event, so a receiver that reads the bound cell finds the new value
    // there. The second, equal SetValue adds neither entry.
    EXPECT_EQ(trace, (std::vector<std::string>{"cell", "event"}));
}

TEST_F(VbaButtonsTest, ToggleButtonValueIsItsPressedState)
{
    Bound<ToggleButton> toggle;
    EXPECT_TRUE(toggle.Toggle()); // the flag the views toggle by
    const auto copy = Spreadsheet::SharedPtr<Control>::Adopt(toggle.Clone());
    // A dynamic_cast to a reference throws if the clone is of another class, so the test fails
    // instead of reading through a null pointer.
    EXPECT_TRUE(dynamic_cast<const ToggleButton&>(*copy).Toggle());
    EXPECT_FALSE(Button().Toggle());
    toggle.SetCaption(u"Bold");
    EXPECT_EQ(toggle.writes, 0); // the caption is not its value
    // Even before the first press the value must be a Boolean, not an empty variant.
    EXPECT_EQ(toggle.Value().Type(), _st_variant(false).Type());
    EXPECT_FALSE(toggle.Value().ToBool());
    toggle.SetValue(_st_variant(true));
    EXPECT_TRUE(toggle.Pushed());
    EXPECT_TRUE(toggle.Value().ToBool());
    EXPECT_EQ(toggle.writes, 1);
    EXPECT_EQ(toggle.Kind(), 28);
}

TEST_F(VbaButtonsTest, CaptionsCompareExactly)
{
    Button button;
    button.SetCaption(u"OK");
    // Clears the mark left by the first caption, so that the later check can only be met by the
    // change to "ok".
    button.SetModified(false);
    VbaTest::Recorder recorder;
    recorder.Subscribe(&button.Sender());

    button.SetCaption(u"OK");
    EXPECT_TRUE(recorder.log.empty());
    button.SetCaption(u"ok");
    EXPECT_EQ(button.Caption(), u"ok");
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Control_CaptionChanged});
    EXPECT_TRUE(button.IsModified());
    EXPECT_EQ(button.Value().GetString(), u"ok");

    Label label;
    label.SetModified(false);
    label.SetCaption(u"Name");
    // A label differs from a button here: a new caption does not mark it as modified.
    EXPECT_FALSE(label.IsModified());
}

TEST_F(VbaButtonsTest, CommandButtonsHaveABorderAndCheckBoxesAnIntegralHeight)
{
    EXPECT_EQ(Button().BorderStyle(), 1);
    EXPECT_EQ(Checkbox().BorderStyle(), 0);
    EXPECT_TRUE(Checkbox().IntegralHeight());
    EXPECT_TRUE(OptionButton().IntegralHeight());
    EXPECT_EQ(Button().PicturePosition(), 0x00070001u);
}

TEST_F(VbaButtonsTest, CheckBoxesAndOptionButtonsKeepTheirOwnAlignmentAndCopyTheirGroup)
{
    EXPECT_EQ(Checkbox().Alignment(), 1);
    EXPECT_EQ(OptionButton().Alignment(), 0);

    OptionButton option;
    option.SetModified(false);
    option.SetGroupName(u"Sizes");
    option.SetMultiSelect(2);
    option.LoadAlignment(1);
    EXPECT_TRUE(option.IsModified());
    const OptionButton copy(option);
    EXPECT_EQ(copy.GroupName(), u"Sizes");
    EXPECT_EQ(copy.MultiSelect(), 2);
    // An option button starts with alignment 0, so reading 1 here proves that the loaded value was
    // copied and not reset to the default.
    EXPECT_EQ(copy.Alignment(), 1);

    Checkbox box;
    box.SetModified(false);
    box.SetGroupName(u"");
    box.SetMultiSelect(0);
    EXPECT_FALSE(box.IsModified());
}

} // namespace
