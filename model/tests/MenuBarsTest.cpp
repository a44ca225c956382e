/*
 * Checks the default menu bars, the search for controls, the events that controls send, and the
 * visitor order. The default bars are built anew for each fixture test; the other tests assemble
 * small bars from the factory. Controls form a tree of bars, popups and commands, in which a child
 * knows its parent and its events travel up to whoever listens at the top. Recorder listens there,
 * and the tests compare the exact sequence of event ids it heard.
 */
#include "foundation/EventReceiver.h"
#include "model/DefaultCommandBars.h"
#include "model/MenuBars.h"
#include "model/MenuControlFactory.h"
#include "model/MenuEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Menu;

namespace {

// Keeps the id of each event and, where there is one, the control that sent it. The two popup
// events are filtered out before the static_cast, which is valid only for an
// Object_Event<Control>; a new event type of another class needs the same exclusion.
struct Recorder : EventService::CReceiver {
    void OnEventFired(const EventService::CEvent& event) override
    {
        ids.push_back(event.GetId());
        if (event.GetId() != EventTypes::Popup_Track && event.GetId() != EventTypes::Popup_Update)
            senders.push_back(static_cast<const Object_Event<Control>&>(event).Sender());
    }
    std::vector<EventService::EventId> ids;
    std::vector<Control*> senders;
};

struct DefaultBars : ::testing::Test {
    DefaultBars()
    {
        // This call empties the bars before it adds its own, so it has to come before
        // BuildContextBars, whose bars it would otherwise discard.
        BuildClassicBar(*bars, factory);
        BuildContextBars(*bars, factory);
    }
    // Members are initialised in declaration order, and bars is created through factory, so
    // factory has to stand first.
    ControlFactory factory;
    SharedPtr<Bars> bars = factory.CreateBars();
};

} // namespace

TEST_F(DefaultBars, OrderAndVisibility)
{
    std::vector<std::u16string> names;
    for (const auto& bar : *bars)
        names.push_back(bar->Name());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Worksheet Menu Bar", u"CalcInspector", u"Cell", u"TextBox"}));
    EXPECT_TRUE(bars->Find(u"Worksheet Menu Bar")->Visible());
    for (const char16_t* name : {u"CalcInspector", u"Cell", u"TextBox"}) {
        Bar* bar = bars->Find(name);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->Visible());
        ASSERT_EQ(bar->GetControls().Count(), 1u);
        Control* popup = bar->GetControls().Item(0).Get();
        EXPECT_EQ(popup->GetKind(), KindPopup);
        EXPECT_EQ(popup->Caption(), name);
        EXPECT_EQ(popup->Tag(), name);
        EXPECT_EQ(popup->Parent(), bar);
    }
    // Names are matched without regard to case, and an unknown name gives null.
    EXPECT_EQ(bars->Find(u"cell"), bars->Find(u"Cell"));
    EXPECT_EQ(bars->Find(u"Chart"), nullptr);

    // Building again starts from empty bars.
    BuildClassicBar(*bars, factory);
    EXPECT_EQ(bars->Count(), 1u);
}

TEST_F(DefaultBars, FindControl)
{
    Bar* cell = bars->Find(u"Cell");
    // Kind and Id are left open with None, so the tag alone decides. The last argument lets the
    // search go down into nested controls.
    Control* copy = cell->FindControl(Control::None, Control::None, u"qvrCmd.Cell.Copy", true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Caption(), u"Copy");
    EXPECT_EQ(copy->GetKind(), KindCommand);
    // Copy sits inside the bar's popup, not directly on the bar, so a search that stays on one
    // level finds nothing.
    EXPECT_EQ(cell->FindControl(Control::None, Control::None, u"qvrCmd.Cell.Copy", true, false), nullptr);

    auto* popup = Cast::To<ControlParent>(cell->GetControls().Item(0).Get());
    // An empty tag does not restrict the search, so this returns the first separator among the
    // popup's own children, at index 3.
    Control* separator = popup->FindControl(KindSeparator, Control::None, u"", true, false);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(popup->GetControls().IndexOf(separator), 3u);

    // Nested three deep: File > Options > Calculation.
    Bar* classic = bars->Find(u"Worksheet Menu Bar");
    Control* manual = classic->FindControl(KindCommand, Control::None, u"qvrCmd.Options.Calculation.Manual", true, true);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->Parent()->Caption(), u"Calculation");
    Control* about = classic->FindControl(Control::None, Control::None, u"qvrCmd.Help.About", true, false);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(classic->GetControls().IndexOf(about), 3u);
    // The tag exists, but on a control that is not a popup: a match has to meet all the given
    // conditions at once.
    EXPECT_EQ(classic->FindControl(KindPopup, Control::None, u"qvrCmd.Help.About", true, true), nullptr);
    // An Id narrows the match; the first command has the default Id 1.
    EXPECT_EQ(classic->FindControl(KindCommand, 7, u"", true, true), nullptr);
    EXPECT_EQ(classic->FindControl(KindCommand, 1, u"", true, true)->Tag(), u"qvrCmd.File.Open");
}

TEST_F(DefaultBars, EventsReachTheBars)
{
    Recorder recorder;
    // The receiver listens to the whole collection, two levels above the popup that holds the
    // command, so each event it hears has been passed upwards.
    recorder.Subscribe(bars.Get());
    auto* copy = Cast::To<Command>(
        bars->Find(u"Cell")->FindControl(Control::None, Control::None, u"qvrCmd.Cell.Copy", true, true));
    ASSERT_NE(copy, nullptr);

    copy->Execute();
    copy->Update();
    copy->SetCaption(u"Copy"); // unchanged
    copy->SetVisible(true);    // unchanged
    copy->SetCaption(u"Copy cells");
    // Changes of name and tag send no event, unlike a change of caption, so the expected list ends
    // with a single MenuControl_Changed.
    copy->SetName(u"quiet");
    copy->SetTag(u"quiet");
    EXPECT_EQ(recorder.ids, (std::vector<EventService::EventId>{EventTypes::MenuControl_Execute,
                                                                 EventTypes::MenuControl_Update,
                                                                 EventTypes::MenuControl_Changed}));
    EXPECT_EQ(recorder.senders, (std::vector<Control*>{copy, copy, copy}));

    recorder.ids.clear();
    auto* popup = Cast::To<Popup>(bars->Find(u"Cell")->GetControls().Item(0).Get());
    ASSERT_NE(popup, nullptr);
    popup->Update();
    // Tracking only sends an event from the collection, after which the listener is expected to
    // act; here it just adds the second id.
    bars->TrackPopup(popup, 10, 20);
    EXPECT_EQ(recorder.ids, (std::vector<EventService::EventId>{EventTypes::Popup_Update, EventTypes::Popup_Track}));
}

TEST(MenuControlsTest, InsertAndRemove)
{
    ControlFactory factory;
    // Numbers outside the known kinds give an empty pointer instead of a control.
    for (int kind : {0, 6, -1})
        EXPECT_FALSE(factory.CreateMenuControl(kind)) << kind;
    EXPECT_EQ(factory.CreateMenuControl(KindImageButton)->GetKind(), KindImageButton);
    // An image button also counts as a push button, so a cast to the base class succeeds.
    EXPECT_TRUE(Cast::To<PushButton>(factory.CreateMenuControl(KindImageButton).Get()));

    SharedPtr<Bar> bar = factory.CreateBar();
    Recorder recorder;
    recorder.Subscribe(bar.Get());
    SharedPtr<Control> command = factory.CreateMenuControl(KindCommand);
    bar->GetControls().Add(command);
    EXPECT_EQ(command->Parent(), bar.Get());
    bar->GetControls().Remove(command.Get());
    EXPECT_EQ(command->Parent(), nullptr);
    EXPECT_EQ(bar->GetControls().Count(), 0u);
    // The removed control no longer has a parent to pass its event to, so the list below holds
    // just the addition and the removal.
    command->SetCaption(u"after removal"); // no longer heard
    EXPECT_EQ(recorder.ids, (std::vector<EventService::EventId>{EventTypes::MenuControls_Added,
                                                                 EventTypes::MenuControls_Removed}));
    // The addition names the control as its sender; the removal has none, so null is recorded.
    EXPECT_EQ(recorder.senders, (std::vector<Control*>{command.Get(), nullptr}));

    // A child kept alive past its bar does not point at the dead bar.
    bar->GetControls().Add(command);
    // The child is still held by command when the bar goes, so the bar has to clear the child's
    // parent pointer on its way out.
    bar = nullptr;
    EXPECT_EQ(command->Parent(), nullptr);
}

TEST(MenuControlsTest, VisitorWalksClassChainsAndChildren)
{
    // Writes one letter per visit, upper case for derived classes, lower-case c for the base and k
    // for the const base, so the log shows the order of calls. The inherited constructor takes the
    // flag that makes a visitor go on into children.
    struct Trace : Visitors::Menu::Control {
        using Visitors::Menu::Control::Control;
        void Visit(Menu::Separator&) override { log += u"S"; }
        void Visit(Menu::PushButton&) override { log += u"P"; }
        void Visit(Menu::Popup&) override { log += u"U"; }
        void Visit(Menu::ImageButton&) override { log += u"I"; }
        void Visit(Menu::ControlParent&) override { log += u"R"; }
        void Visit(Menu::Control&) override { log += u"c"; }
        void Visit(Menu::Command&) override { log += u"C"; }
        void Visit(const Menu::Control&) override { log += u"k"; }
        std::u16string log;
    };
    ControlFactory factory;
    SharedPtr<Bar> bar = factory.CreateBar();
    SharedPtr<Control> popup = factory.CreateMenuControl(KindPopup);
    for (int kind : {KindSeparator, KindCommand, KindPushButton, KindImageButton})
        Cast::To<ControlParent>(popup.Get())->GetControls().Add(factory.CreateMenuControl(kind));
    bar->GetControls().Add(popup);

    Trace flat;
    bar->Accept(flat);
    // Each object is visited from the base class down: first as Control, then as ControlParent. No
    // letter stands for the bar's own class, as Trace has no override for it.
    EXPECT_EQ(flat.log, u"cR");
    Trace deep(true);
    bar->Accept(deep);
    // The walk handles a parent before its children and keeps their order: bar, popup, separator,
    // command, push button, image button. The last one shows the longest chain, cCPI.
    EXPECT_EQ(deep.log, u"cR" u"cRU" u"cS" u"cC" u"cCP" u"cCPI");
    Trace constant(true);
    static_cast<const Bar&>(*bar).Accept(constant);
    // Only the const base visit is overridden, so each of the six objects adds exactly one k.
    EXPECT_EQ(constant.log, u"kkkkkk");
}
