// The control base: setters with their set-mask, events and modified state,
// fonts, books and copies.

#include "model/vba/Containers.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

// The smallest concrete control: it supplies just the overrides needed to create one and stores no
// value, so what the tests see comes from the base class. Clone goes through the copy constructor
// and thereby exercises the base's copying.
class PlainControl : public Control {
public:
    PlainControl() : Control(0) {}
    Control* Clone() const override { return new PlainControl(*this); }
    void SetValue(const _st_variant&) override {}
    _st_variant Value() const override { return _st_variant(); }
};

// Sets up one control with a recorder listening to it. Events fired while the control is being
// built are not recorded, because the subscription comes later.
class ControlDataTest : public VbaTest::TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        recorder.Subscribe(&control->Sender());
    }
    // Clears the modified bit and the recorded events.
    void Reset()
    {
        control->SetModified(false);
        recorder.log.clear();
    }

    // Declared before the recorder, so it is destroyed after it and the recorder's sender is still
    // there when the recorder goes.
    Spreadsheet::SharedPtr<PlainControl> control = Make<PlainControl>();
    VbaTest::Recorder recorder;
};

TEST_F(ControlDataTest, BackColorZeroAfterAColourIsAnExplicitBlack)
{
    control->SetBackColor(0xFF0000);
    Reset();
    control->SetBackColor(0);
    EXPECT_EQ(control->BackColor(), 0u);
    // The colour value alone cannot show that 0 was chosen on purpose; the mask bit records that
    // it was set.
    EXPECT_NE(control->SetMask() & SetMask_BackColor, 0u);
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Control_BackColorChanged});
    EXPECT_TRUE(control->IsModified());

    Reset();
    control->SetBackColor(0);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(control->IsModified());
}

// Takes the three colour setters through the same steps by member pointer. On the first call the
// mask bit is still clear, so 0 counts as a change; on the second the bit is set and the value
// equal, so nothing may happen.
TEST_F(ControlDataTest, BlackOnAFreshControlIsSetOnceForEveryColour)
{
    using Setter = void (ControlData::*)(std::uint32_t);
    const struct {
        Setter set;
        std::uint32_t bit;
    } colours[] = {{&ControlData::SetBackColor, SetMask_BackColor},
                   {&ControlData::SetBorderColor, SetMask_BorderColor},
                   {&ControlData::SetForeColor, SetMask_ForeColor}};
    for (const auto& colour : colours) {
        // The control and the recorder are shared by all rounds, so traces of the previous colour
        // have to go first.
        Reset();
        ((*control).*colour.set)(0);
        EXPECT_NE(control->SetMask() & colour.bit, 0u);
        EXPECT_TRUE(control->IsModified());
        Reset();
        ((*control).*colour.set)(0); // the same explicit colour again
        EXPECT_FALSE(control->IsModified());
        EXPECT_TRUE(recorder.log.empty());
    }
}

TEST_F(ControlDataTest, SetPositionFiresOnceWithoutMarking_SetLeftAndTopFireTwiceAndMark)
{
    control->SetPosition(0, -100);
    EXPECT_EQ(control->Top(), -100);
    // Both coordinates travel in one call and give one event, whereas SetLeft and SetTop below
    // fire separately and also mark the control.
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Control_PositionChanged});
    EXPECT_FALSE(control->IsModified());

    control->SetPosition(0, -100);
    // The log was not cleared, so a size of 1 still means the first event alone; the repeated
    // position added none.
    EXPECT_EQ(recorder.log.size(), 1u);

    Reset();
    control->SetLeft(10);
    control->SetTop(20);
    EXPECT_EQ(recorder.CountOf(Control_PositionChanged), 2u);
    EXPECT_TRUE(control->IsModified());
}

TEST_F(ControlDataTest, SetSizeFiresOnce)
{
    control->SetSize(100, 200);
    control->SetSize(100, 200);
    // The second, equal size must add no event.
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Control_SizeChanged});
    EXPECT_EQ(control->Width(), 100);
    EXPECT_EQ(control->Height(), 200);
}

TEST_F(ControlDataTest, BackStyleSetsItsBitWithoutEventOrMark)
{
    control->SetBackStyle(0);
    // Comparing the whole mask also shows that a fresh control starts with no other bit set.
    EXPECT_EQ(control->SetMask(), static_cast<std::uint32_t>(SetMask_BackStyle));
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(control->IsModified());
}

TEST_F(ControlDataTest, VisibleAndEnabledAnnounceThroughTheDataPart)
{
    control->SetVisible(false);
    control->SetEnabled(false);
    control->SetEnabled(false);
    // Three calls give two events, as the repeated SetEnabled changes nothing. Their ids belong to
    // ControlData, unlike the Control ids seen for colours and positions.
    EXPECT_EQ(recorder.Ids(), (std::vector<EventService::EventId>{ControlData_VisibleChanged, ControlData_EnabledChanged}));
    EXPECT_EQ(control->SetMask(), static_cast<std::uint32_t>(SetMask_Visible | SetMask_Enabled));
}

TEST_F(ControlDataTest, ReferenceTextsIgnoreCaseAndNamesDoNot)
{
    control->SetControlSource(u"Sheet1!A1");
    Reset();
    // A reference that differs only in case is the same reference, so the old spelling stays and
    // nothing is marked. A name is compared exactly, so the change to "CmdOk" below does count.
    control->SetControlSource(u"SHEET1!a1");
    EXPECT_EQ(control->ControlSource(), u"Sheet1!A1");
    EXPECT_FALSE(control->IsModified());

    control->SetName(u"cmdOk");
    Reset();
    control->SetName(u"CmdOk");
    EXPECT_EQ(control->Name(), u"CmdOk");
    EXPECT_TRUE(control->IsModified());
}

TEST_F(ControlDataTest, FontChangesReachTheControlsReceivers)
{
    control->GetFont()->SetItalic(true);
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Control_FontChanged});

    // An equal but distinct font: no event of its own; the old one is cut off.
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Font> old(control->GetFont());
    auto replacement = Spreadsheet::SharedPtr<Spreadsheet::Vba::Font>::Adopt(new Spreadsheet::Vba::Font(*old));
    EXPECT_TRUE(*replacement == *old);
    recorder.log.clear();
    control->SetFont(replacement.Get());
    // If the control were still subscribed to the replaced font, this change would reach the
    // recorder.
    old->SetUnderline(true);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(ControlDataTest, FontFaceNamesCompareIgnoringCase)
{
    Spreadsheet::Vba::Font& font = *control->GetFont();
    font.SetName(u"Arial");
    recorder.log.clear();
    font.SetName(u"ARIAL");
    EXPECT_EQ(font.Name(), u"Arial");
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(ControlDataTest, BookComesFromTheControlOrItsParent)
{
    VbaTest::FakeBook book;
    auto frame = Make<Controls::Frame>();
    frame->Insert(control);
    EXPECT_EQ(control->Link(), nullptr);
    // With no book on the control or its parent, resolving must do nothing rather than fail on the
    // null link.
    control->ResolveReference(u"A1");
    EXPECT_TRUE(book.resolved.empty());

    frame->SetBook(&book);
    // The book was given to the frame after the control went in, so Link looks it up through the
    // parent when asked and keeps no value from the time of insertion.
    EXPECT_EQ(control->Link(), &book);
    control->ResolveReference(u"Sheet1!B2");
    EXPECT_EQ(book.resolved, std::vector<std::u16string>{u"Sheet1!B2"});
}

TEST_F(ControlDataTest, ACopyKeepsPropertiesButNotParentBookOrFont)
{
    VbaTest::FakeBook book;
    auto frame = Make<Controls::Frame>();
    control->SetName(u"Box");
    control->SetID(4);
    control->SetBackColor(0x123456);
    control->GetFont()->SetHeight(12);
    // Set directly on the control, so the null link of the copy shows that a book is dropped even
    // when it is the control's own.
    control->SetBook(&book);
    frame->Insert(control);

    auto copy = Spreadsheet::SharedPtr<Control>::Adopt(control->Clone());
    EXPECT_EQ(copy->Name(), u"Box");
    EXPECT_EQ(copy->ID(), 4u);
    EXPECT_EQ(copy->BackColor(), 0x123456u);
    EXPECT_EQ(copy->SetMask(), control->SetMask());
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->Link(), nullptr);
    // The copy gets a separate font object with equal settings, so later font changes do not pass
    // between the two.
    EXPECT_NE(copy->GetFont(), control->GetFont());
    EXPECT_EQ(copy->GetFont()->Height(), 12);
}

} // namespace
