/*
 * Checks that a control's view works straight from its model: values set on the model come back
 * through the view, model events arrive as calls to the view's reactions, and child views are
 * found by the model they show. The fixture installs a view factory in a shared slot, which
 * CreateChild draws on, and empties the slot after each test. The last part turns on fixed text
 * metrics so that measured sizes can be stated as exact numbers.
 */
#include "controls/ControlVba.h"

#include "controls/ControlEvents.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using Spreadsheet::Vba::ControlData;
using VirtualControls::CControl;
using VirtualControls::CControlVba;
using VirtualControls::CProxyFactory;

namespace {

// Declare the model before the view that uses it: locals go in reverse order, so the view is
// destroyed while its model still exists.
template <class T>
Spreadsheet::SharedPtr<T> NewModel()
{
    return Spreadsheet::SharedPtr<T>::Adopt(new T);
}

// Records the reactions the model's events call for.
class CRecordingVba : public CControlVba {
public:
    using CControlVba::CControlVba;
    // None of these overrides calls the base, so a reaction leaves a trace in the list and does
    // nothing else. Tests can compare the whole list, order included.
    void OnSizeChanged() override { calls.push_back("size"); }
    void OnPositionChanged() override { calls.push_back("position"); }
    void OnEnabledChanged() override { calls.push_back("enabled"); }
    void RequestFocus() override { calls.push_back("focus"); }
    void Invalidate() override { calls.push_back("invalidate"); }
    std::vector<std::string> calls;
};

// Views for labels and frames; images have none.
class CModelViewFactory : public CProxyFactory {
public:
    CControl* Control(const ControlData* model) const override
    {
        // A null view is a valid answer: CreateChild then returns null and adds no child.
        if (Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Image>(model))
            return nullptr;
        // The factory is handed a const model, but a view also writes to its model, as SetSize
        // does.
        return new CRecordingVba(const_cast<ControlData*>(model));
    }
};

class CModelEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    std::vector<EventService::EventId> ids;
};

class ControlVbaTest : public ::testing::Test {
protected:
    // The slot outlives the test object, so TearDown has to empty it or later tests would still
    // get these views.
    void SetUp() override { CProxyFactory::SetInstance(CstSharedPtr<CProxyFactory>(new CModelViewFactory)); }
    void TearDown() override { CProxyFactory::SetInstance(CstSharedPtr<CProxyFactory>()); }
};

} // namespace

TEST_F(ControlVbaTest, ReadsTheModelAtEachCallAndSizesThroughIt)
{
    auto model = NewModel<Spreadsheet::Vba::Controls::Label>();
    // The view is built before the model gets its values, so a view that copied them on
    // construction would fail below.
    CRecordingVba view(model.Get());
    model->SetPosition(100, -200);
    model->SetBackColor(0x123456);
    model->SetBorderColor(0x654321);
    model->SetTabIndex(3);
    model->SetControlTipText(u"tip");
    model->LoadWantReturn(true);
    // The one value set through the view. It has to land in the model and come back from there
    // through GetWidth.
    view.SetSize(300, 400);

    EXPECT_EQ(view.GetLeft(), 100);
    EXPECT_EQ(view.GetTop(), -200);
    EXPECT_EQ(model->Width(), 300);
    EXPECT_EQ(model->Height(), 400);
    EXPECT_EQ(view.GetWidth(), 300);
    EXPECT_EQ(view.GetBackColor(), 0x123456u);
    EXPECT_EQ(view.GetBorderColor(), 0x654321u);
    EXPECT_EQ(view.GetTabIndex(), 3u);
    EXPECT_EQ(view.GetToolTipText(), u"tip");
    EXPECT_TRUE(view.WantsReturn());
    EXPECT_EQ(VirtualControls::GetModel(&view), model.Get());
}

TEST_F(ControlVbaTest, FollowsTheEventsOfItsOwnModelOnly)
{
    auto model = NewModel<Spreadsheet::Vba::Controls::Label>();
    auto other = NewModel<Spreadsheet::Vba::Controls::Label>();
    CRecordingVba view(model.Get());
    // With this subscription the other label's events do reach the view, so it has to tell senders
    // apart and ignore this one.
    view.Subscribe(&other->Sender()); // as a container hears its children

    other->SetSize(10, 10);
    EXPECT_TRUE(view.calls.empty());
    model->SetSize(10, 10);
    model->SetPosition(5, 5);
    model->SetVisible(false);
    model->SetEnabled(false);
    model->SetFocus();
    // Five setters give six entries, since one of them causes two reactions. The order is part of
    // the check.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"size", "position", "invalidate", "enabled", "invalidate", "focus"}));
}

TEST_F(ControlVbaTest, ChangedChildListClearsTheChildViews)
{
    auto frame = NewModel<Spreadsheet::Vba::Controls::Frame>();
    auto label = NewModel<Spreadsheet::Vba::Controls::Label>();
    CRecordingVba view(frame.Get());
    // The label goes to the view directly and is not added to the frame's own list, so the view's
    // child count is what ClearControls has to bring back to zero.
    ASSERT_NE(view.CreateChild(label.Get()), nullptr);
    // Subscribed after CreateChild, so the log holds what ClearControls causes and nothing from
    // making the child.
    CModelEventLog log;
    log.Subscribe(&view.Sender());

    frame->ClearControls();
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{VirtualControls::Events::Control::ChildrenClearedId}));
    EXPECT_EQ(view.GetChildCount(), 0u);
}

TEST_F(ControlVbaTest, ChildrenAreMadeFoundAndRemovedByModel)
{
    auto frame = NewModel<Spreadsheet::Vba::Controls::Frame>();
    auto inner = NewModel<Spreadsheet::Vba::Controls::Frame>();
    auto label = NewModel<Spreadsheet::Vba::Controls::Label>();
    auto deepLabel = NewModel<Spreadsheet::Vba::Controls::Label>();
    auto image = NewModel<Spreadsheet::Vba::Controls::Image>();
    CRecordingVba view(frame.Get());

    EXPECT_EQ(view.CreateChild(image.Get()), nullptr);
    EXPECT_EQ(view.GetChildCount(), 0u);

    CControl* innerView = view.CreateChild(inner.Get());
    CControl* labelView = view.CreateChild(label.Get());
    auto* innerVba = Spreadsheet::Cast::To<CControlVba>(innerView);
    ASSERT_NE(innerVba, nullptr);
    // This label sits two levels below the outer view, which the searches below depend on.
    CControl* deepView = innerVba->CreateChild(deepLabel.Get());

    EXPECT_EQ(view.FindChild(label.Get()), labelView);
    // Without the second argument the search covers direct children; with true it goes down into
    // their children as well. A null model finds nothing either way.
    EXPECT_EQ(view.FindChild(deepLabel.Get()), nullptr);
    EXPECT_EQ(view.FindChild(deepLabel.Get(), true), deepView);
    EXPECT_EQ(view.FindChild(nullptr, true), nullptr);

    // Removing the first child moves the label's view from index 1 to index 0.
    view.RemoveChild(inner.Get());
    EXPECT_EQ(view.GetChildCount(), 1u);
    EXPECT_EQ(view.GetChild(0), labelView);
}

TEST(ControlVbaFactory, BaseFactoryBuildsNothing)
{
    // A plain TEST has no SetUp, so the slot is emptied here rather than left to whatever ran
    // before. MakeView must then return null, even for a label.
    CProxyFactory::SetInstance(CstSharedPtr<CProxyFactory>());
    auto label = NewModel<Spreadsheet::Vba::Controls::Label>();
    EXPECT_EQ(VirtualControls::MakeView(label.Get()), nullptr);
}

namespace {

// Exact metrics: a 10-point font at 96 dpi advances 7 px a character and
// its lines are 16 px high.
class ControlVbaMeasureTest : public ControlVbaTest {
protected:
    // The base fixture is set up first and torn down last, with the metrics switch inside it.
    void SetUp() override
    {
        ControlVbaTest::SetUp();
        Platform::UseFixedTextMetrics(true);
    }
    void TearDown() override
    {
        Platform::UseFixedTextMetrics(false);
        ControlVbaTest::TearDown();
    }
    // Pixels at 96 dpi to thousandths of an inch, rounded once on the total. 7 * 7 = 49 px gives
    // 510, while rounding each 7 px character to 73 first would give 511.
    static int Units(int pixels) { return int(std::lround(pixels * 1000.0 / 96)); }
};

} // namespace

TEST_F(ControlVbaMeasureTest, CaptionsAreMeasuredInTheModelFont)
{
    auto label = NewModel<Spreadsheet::Vba::Controls::Label>();
    auto font = Spreadsheet::SharedPtr<Spreadsheet::Vba::Font>::Adopt(new Spreadsheet::Vba::Font);
    font->SetHeight(200);
    font->SetFlags(0x1); // twentieths of a point: 10 points
    label->SetFont(font.Get());
    label->SetCaption(u"Caption");

    // Empty text has no height either, although the font's line height is not zero.
    EXPECT_EQ(VirtualControls::MeasureText(label.Get(), u""), (CSize{0, 0}));
    EXPECT_EQ(VirtualControls::MeasureCaption(label.Get()), (CSize{Units(7 * 7), Units(16)}));
    EXPECT_EQ(VirtualControls::GetLineHeight(label.Get()), Units(16));
    // Writes the measured caption plus 80 each way into the model: 510 + 80 = 590 wide and 167 +
    // 80 = 247 high.
    VirtualControls::AutoSize(label.Get());
    EXPECT_EQ(label->Width(), Units(7 * 7) + 80);
    EXPECT_EQ(label->Height(), Units(16) + 80);

    auto image = NewModel<Spreadsheet::Vba::Controls::Image>();
    EXPECT_EQ(VirtualControls::MeasureCaption(image.Get()), (CSize{0, 0}));
}
