/*
 * Drives a form and its controls through a headless window and a virtual clock, and checks which
 * control is reached, what is fired and what is painted. In the FormEngine tests, Top and Child
 * prepare controls over models, Attach gathers the root models and fetches their views, and then
 * input, clock steps or Paint leave entries in the shared log, message boxes or pixels to compare.
 * Top therefore has to come before Attach. Positions are given in pixels with y down but reach the
 * controls as Px units with y up, so pixel (10, 10) is logged as Px(10), -Px(10).
 */
#include "FormTestSupport.h"

#include "controls/FormEvents.h"
#include "model/vba/ControlData.h"

#include <gtest/gtest.h>

using form_test::CFormFixture;
using form_test::CTestControl;
using form_test::Px;
namespace ControlEvents = VirtualControls::Events::Control;

namespace {

// Hears the events of one sender, answering queries as told.
class CEventLog : public EventService::CReceiver {
public:
    // Notifications and queries go into the same list, so Count finds an event whichever way it
    // was sent.
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    void OnEventQuery(EventService::CEvent& event) override
    {
        // Recorded before it is answered, so a query this receiver takes still counts.
        ids.push_back(event.GetId());
        if (event.GetId() == takeQuery) {
            // Key and mouse queries are separate classes, each with its own handled flag, so both
            // casts are tried and the one that fits sets the flag.
            if (auto* key = dynamic_cast<VirtualForm::Events::CQuery*>(&event))
                key->handled = true;
            if (auto* mouse = dynamic_cast<VirtualForm::Events::CQueryMouse*>(&event))
                mouse->handled = true;
        }
    }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
    // Id of the query to mark as handled; a query with another id is recorded and left unanswered.
    EventService::EventId takeQuery = 0;
};

// gtest builds a new object for each test, so the application and view factory are installed
// before a test body runs and removed after it.
class FormEngine : public ::testing::Test, public CFormFixture {};

} // namespace

TEST(ControlBaseEvents, FocusChildrenAndFormPosition)
{
    CTestControl control("c");
    CEventLog log;
    log.Subscribe(&control.Sender());
    control.SetFocused(true, nullptr);
    // Setting the state it already has must not fire again: two calls, one event.
    control.SetFocused(true, nullptr);
    EXPECT_EQ(log.Count(ControlEvents::FocusGainedId), 1);

    // A null child is ignored: the list does not grow and no event goes out.
    control.AddChild(CstSharedPtr<VirtualControls::CControl>());
    EXPECT_EQ(control.GetChildCount(), 0u);
    EXPECT_EQ(log.Count(ControlEvents::ChildAddedId), 0);

    auto* container = new CTestControl("container");
    CstSharedPtr<VirtualControls::CControl> keep(container);
    container->left = 1000;
    container->top = -500;
    container->clientOffset = {20, -30};
    auto* child = new CTestControl("child");
    child->left = 100;
    child->top = -200;
    container->AddChild(child);
    // The position adds up the child's offset, the container's client offset and the container's
    // own position: 100 + 20 + 1000 = 1120 and -200 - 30 - 500 = -730.
    EXPECT_EQ(VirtualControls::GetFormPosition(child), (CPoint{1120, -730}));
    EXPECT_EQ(child->GetParent(), container);
}

TEST_F(FormEngine, InvalidateNeedsAHostAndRepaint)
{
    CTestControl loose("loose");
    loose.At(0, 0, 10, 10);
    // The control belongs to no form, so there is no window to invalidate and the call just has to
    // return.
    loose.Invalidate();
    auto& shown = Top("shown").At(10, 20, 30, 40);
    Attach();
    // Drops whatever attaching recorded, so the checks below see just the calls made here.
    window.ClearInvalidations();
    shown.SetRepaintEnabled(false);
    shown.Invalidate();
    EXPECT_TRUE(window.Invalidations().empty());
    shown.SetRepaintEnabled(true);
    shown.Invalidate();
    ASSERT_EQ(window.Invalidations().size(), 1u);
    const auto& rect = window.Invalidations()[0];
    EXPECT_FALSE(rect.whole);
    EXPECT_TRUE(rect.erase);
    // The far edges lie one pixel beyond the control: 10 + 30 + 1 = 41 and 20 + 40 + 1 = 61.
    // Without the extra pixel the right edge would be 40.
    EXPECT_EQ(rect.rect, (Platform::IntRect{10, 20, 41, 61}));
}

TEST_F(FormEngine, HitTestFilters)
{
    auto& container = Top("container").At(0, 0, 100, 100);
    container.enabled = false;
    auto& child = Child(container, "child").At(10, 10, 20, 20);
    Attach();
    const CPoint overChild{Px(15), -Px(15)};
    // The point lies inside the child, which covers 10 to 30 both ways and is itself enabled. The
    // mouse filter still finds nothing because the container is disabled, while the hover filter
    // disregards that.
    EXPECT_EQ(form.HitTest(overChild, VirtualForm::CFormImpl::CControlFilterMouse()), nullptr);
    EXPECT_EQ(form.HitTest(overChild, VirtualForm::CFormImpl::CControlFilterHover()), &child);
}

TEST_F(FormEngine, DecliningControlLetsTheClickThroughButDisabledStops)
{
    auto& button = Top("button").At(0, 0, 100, 100);
    auto& label = Top("label").At(0, 0, 50, 50);
    // The label is the later sibling and covers the point, so it is asked first; declining the
    // mouse passes the press on to the button below.
    label.acceptsMouse = false;
    Attach();
    window.LButtonDown({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"down button " + std::to_string(Px(10)) + "," + std::to_string(-Px(10))}));
    log.clear();
    // The label still declines the mouse, yet being disabled weighs more: the press ends there and
    // the button does not get it.
    label.enabled = false;
    window.LButtonDown({10, 10});
    EXPECT_TRUE(log.empty());
    (void)button;
}

TEST_F(FormEngine, CaptureRoutesMovesAndRelease)
{
    auto& a = Top("a").At(0, 0, 50, 50);
    Top("b").At(100, 100, 50, 50);
    Attach();
    window.LButtonUp({10, 10});
    EXPECT_TRUE(log.empty()) << "a release without capture reaches no control";

    a.SetCapture(true);
    EXPECT_TRUE(window.HasCapture());
    // The point lies over b, which covers 100 to 150, but the capture sends both the move and the
    // release to a. The logged position is relative to a, whose corner is the window's origin, and
    // so lies outside its rectangle.
    window.MouseMove({120, 120});
    window.LButtonUp({120, 120});
    const std::string far = std::to_string(Px(120)) + "," + std::to_string(-Px(120));
    EXPECT_EQ(log, (std::vector<std::string>{"move a " + far, "up a " + far}));
    log.clear();
    // Cancelling has to clear both sides, the control's captured flag and the form's capture
    // control, after telling the control.
    window.CancelMode();
    EXPECT_EQ(log, (std::vector<std::string>{"capture lost a"}));
    EXPECT_FALSE(a.IsCaptured());
    EXPECT_EQ(form.GetCaptureControl(), nullptr);
}

TEST_F(FormEngine, HandledMouseQueryKeepsThePress)
{
    Top("a").At(0, 0, 50, 50);
    Attach();
    CEventLog listener;
    listener.Subscribe(&form);
    // The form asks its listeners before it passes the press on; once one has handled the query,
    // the control under the mouse hears nothing.
    listener.takeQuery = VirtualForm::Events::QueryLButtonDownId;
    window.LButtonDown({10, 10});
    EXPECT_EQ(listener.Count(VirtualForm::Events::QueryLButtonDownId), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(FormEngine, RestingMouseHoversAndShowsNoEmptyTooltip)
{
    Top("a").At(0, 0, 50, 50);
    Attach();
    window.MouseMove({10, 10});
    // The hover delay is 400 ms: nothing at 399, the notice one millisecond later.
    clock.Advance(399);
    EXPECT_EQ(std::count(log.begin(), log.end(), "hover a"), 0);
    clock.Advance(1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "hover a"), 1);
    clock.Advance(1000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "hover a"), 1) << "one notice for each rest";
    // The control has an empty tooltip text, so no tooltip is shown and no capture is taken for
    // one.
    EXPECT_FALSE(window.HasCapture());
}

namespace {

// Stands in for a real tooltip window and keeps the last text and the shown state. Hide leaves the
// text, so it can still be read afterwards.
class CRecordingTooltip : public VirtualForm::ITooltipWindow {
public:
    bool HasHandle() const override { return true; }
    bool IsVisible() const override { return visible; }
    void SetText(const std::u16string& value) override { text = value; }
    void SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>&) override {}
    void ShowFor(Platform::Window&) override { visible = true; }
    void Hide() override { visible = false; }
    bool visible = false;
    std::u16string text;
};

class CRecordingPopups : public VirtualForm::IPopupWindows {
public:
    CstSharedPtr<VirtualForm::ITooltipWindow> MakeTooltip(bool) override
    {
        // The returned pointer owns the tooltip; the member is a plain pointer for the test to
        // look through, valid while the receiver of the result holds on to it.
        tooltip = new CRecordingTooltip;
        return CstSharedPtr<VirtualForm::ITooltipWindow>(tooltip);
    }
    CRecordingTooltip* tooltip = nullptr;
};

} // namespace

TEST_F(FormEngine, HidingTheTooltipReleasesOnlyItsOwnCapture)
{
    CRecordingPopups popups;
    // Set before the mouse rests, since the tooltip is requested when the hover delay runs out.
    form.SetPopupWindows(&popups);
    auto& a = Top("a").At(0, 0, 50, 50);
    a.tooltip = u"tip";
    Attach();
    window.MouseMove({10, 10});
    clock.Advance(400);
    ASSERT_NE(popups.tooltip, nullptr);
    EXPECT_TRUE(popups.tooltip->visible);
    EXPECT_EQ(popups.tooltip->text, u"tip");
    EXPECT_TRUE(window.HasCapture());
    // Moving hides the tooltip and gives back the capture taken for it.
    window.MouseMove({12, 12});
    EXPECT_FALSE(popups.tooltip->visible);
    EXPECT_FALSE(window.HasCapture());

    // A control's drag keeps its capture while the mouse moves.
    a.SetCapture(true);
    // With no tooltip showing, these moves must not release a capture that belongs to the control.
    window.MouseMove({30, 30});
    window.MouseMove({31, 31});
    EXPECT_TRUE(window.HasCapture());
    EXPECT_TRUE(a.IsCaptured());
}

TEST_F(FormEngine, HandledKeyQueryStopsTheKey)
{
    Top("a").At(0, 0, 50, 50);
    Attach();
    CEventLog listener;
    listener.Subscribe(&form);
    listener.takeQuery = VirtualForm::Events::QueryKeyDownId;
    window.KeyDown('A');
    EXPECT_TRUE(log.empty());
    // With 0 the key query's id no longer matches, so the query stays unanswered and the key
    // reaches the focused control; 'A' is key code 65.
    listener.takeQuery = 0;
    window.KeyDown('A');
    EXPECT_EQ(log, (std::vector<std::string>{"key a 65"}));
}

TEST_F(FormEngine, EnterClicksTheDefaultButtonUnlessTheFocusWantsReturn)
{
    Top("edit").At(0, 0, 50, 20);
    Top("ok").At(0, 30, 50, 20);
    models[1]->SetDefault(true);
    Attach();
    // The host hears the model it subscribes to.
    form.Subscribe(&models[1]->Sender(), true);
    // The two controls are told apart by their top: "edit" lies at 0, "ok" at -Px(30).
    ASSERT_EQ(form.GetFocusControl()->GetTop(), 0) << "the first control has the focus";
    window.KeyDown(13);
    EXPECT_EQ(form.clicked, (std::vector<std::u16string>{u"ok"}));

    // Now Return belongs to the focused control, so the default button is not clicked again. The
    // single log entry also shows that the first Return did not reach "edit".
    models[0]->LoadWantReturn(true);
    window.KeyDown(13);
    EXPECT_EQ(form.clicked.size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"key edit 13"}));
}

TEST_F(FormEngine, TabOrderFollowsTabIndexWithContainersFirst)
{
    auto& two = Top("two").At(0, 0, 10, 10);
    two.tabIndex = 2;
    auto& none = Top("none").At(20, 0, 10, 10);
    auto& one = Top("one").At(40, 0, 50, 50);
    one.tabIndex = 1;
    auto& inner = Child(one, "inner").At(0, 0, 10, 10);
    Attach();
    // "none" keeps the default index 0xFFFFFFFF and so sorts last. "inner" has that default too,
    // but follows its container directly, ahead of "two" with index 2.
    const std::deque<VirtualControls::CControl*> expected{&one, &inner, &two, &none};
    EXPECT_EQ(form.TabOrder(), expected);
    EXPECT_EQ(form.GetFocusControl(), &one);

    std::vector<VirtualControls::CControl*> visited;
    // Four steps from "one" go through the whole order and wrap round to the start; Shift+Tab then
    // wraps the other way, from "one" to "none".
    for (int i = 0; i < 4; ++i) {
        window.KeyDown(9);
        visited.push_back(form.GetFocusControl());
    }
    EXPECT_EQ(visited, (std::vector<VirtualControls::CControl*>{&inner, &two, &none, &one}));
    window.KeyDown(9, {.ctrl = false, .shift = true});
    EXPECT_EQ(form.GetFocusControl(), &none);

    // A child added once the form runs is reachable at once.
    auto& late = Child(two, "late").At(0, 0, 5, 5);
    const std::deque<VirtualControls::CControl*> grown{&one, &inner, &two, &late, &none};
    EXPECT_EQ(form.TabOrder(), grown);
    window.KeyDown(9, {.ctrl = false, .shift = true});
    EXPECT_EQ(form.GetFocusControl(), &late);
}

TEST_F(FormEngine, TabWithoutAnEnabledEntryKeepsTheFocusBothWays)
{
    auto& a = Top("a").At(0, 0, 10, 10);
    auto& b = Top("b").At(20, 0, 10, 10);
    Attach();
    ASSERT_EQ(form.GetFocusControl(), &a);
    // With both controls disabled the search for the next tab stop finds none and has to end,
    // leaving the focus where it was, even on a disabled control.
    a.enabled = false;
    b.enabled = false;
    window.KeyDown(9);
    EXPECT_EQ(form.GetFocusControl(), &a);
    b.enabled = true;
    // The focus is moved while b is enabled, and b is disabled afterwards, to start the backward
    // search from the second entry.
    form.SetFocus(&b);
    b.enabled = false;
    window.KeyDown(9, {.ctrl = false, .shift = true});
    EXPECT_EQ(form.GetFocusControl(), &b) << "a disabled first entry never takes the focus";
}

TEST_F(FormEngine, TimersTickParentsFirstWhileAttached)
{
    auto& parent = Top("p").At(0, 0, 50, 50);
    Child(parent, "c").At(0, 0, 10, 10);
    Attach();
    // Timer 1 is the slow one and timer 2 the fast one: 1000 ms give 1000 / 500 = 2 slow and 1000
    // / 200 = 5 fast ticks for each control.
    EXPECT_EQ(window.TimerInterval(1), 500);
    EXPECT_EQ(window.TimerInterval(2), 200);
    clock.Advance(1000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "slow p"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "slow c"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fast p"), 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fast c"), 5);
    // The first tick falls at 200 ms, before the slow timer is due, and visits the parent before
    // its child.
    EXPECT_EQ(log[0], "fast p");
    EXPECT_EQ(log[1], "fast c");

    parent.AddNullChild();
    log.clear();
    // The clock goes from 1000 to 1200 ms and later to 1400, short of the slow tick at 1500, so
    // each step brings one fast tick and one message box.
    clock.Advance(200);
    ASSERT_EQ(app->boxes.size(), 1u);
    EXPECT_EQ(app->boxes[0].prompt, u"TimerImpl: Invalid control");
    EXPECT_EQ(app->boxes[0].flags, 0);
    EXPECT_EQ(app->boxes[0].title, u"");
    clock.Advance(200);
    EXPECT_EQ(app->boxes.size(), 2u) << "the next tick runs";
    // The parent is ticked before its children are visited, so the null entry does not cost it a
    // tick in either round.
    EXPECT_EQ(std::count(log.begin(), log.end(), "fast p"), 2);

    window.Close();
    log.clear();
    clock.Advance(2000);
    EXPECT_TRUE(log.empty());
}

namespace {

// Drops the top byte of a pixel. Controls are given colours as 0x00BBGGRR while pixels read
// 0xRRGGBB, so a paint colour of 0x0000FF is compared with 0xFF0000.
std::uint32_t Rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

} // namespace

TEST_F(FormEngine, ScreenUpdatingOffPaintsNothingUnlessTheHostPaintsAnyway)
{
    auto& a = Top("a").At(0, 0, 50, 50);
    a.paintColour = 0x0000FF; // red
    Attach();
    app->SetScreenUpdating(false);
    const int validated = window.ValidateCount();
    EXPECT_EQ(Rgb(window.Paint().Pixel(10, 10)), 0xFFFFFFu) << "the window is left as it was";
    // The paint request is still validated although nothing is drawn; a window left invalid would
    // keep asking to be painted.
    EXPECT_EQ(window.ValidateCount(), validated + 1);

    form.SetPaintWithoutScreenUpdating(true);
    EXPECT_EQ(Rgb(window.Paint().Pixel(10, 10)), 0xFF0000u);
    EXPECT_EQ(Rgb(window.LastPaint()->Pixel(100, 100)), 0xF0F0F0u) << "the background";

    window.ClearInvalidations();
    // What changed while updating was off is unknown to the window, so switching it on invalidates
    // the whole of it.
    app->SetScreenUpdating(true);
    ASSERT_FALSE(window.Invalidations().empty());
    EXPECT_TRUE(window.Invalidations().back().whole);

    // A picture once painted stays while the screen does not update, as it
    // must under a box a macro opens.
    form.SetPaintWithoutScreenUpdating(false);
    window.Paint();
    app->SetScreenUpdating(false);
    EXPECT_EQ(Rgb(window.Paint().Pixel(10, 10)), 0xFF0000u);
    EXPECT_EQ(Rgb(window.LastPaint()->Pixel(100, 100)), 0xF0F0F0u);
    app->SetScreenUpdating(true);
}

TEST_F(FormEngine, ChildLayersAreCutOnlyBeyondOnePixelOverhang)
{
    struct Case {
        // Pixels by which the child's right edge passes the parent's, which lies at 50.
        int overhang;
        int lastPaintedColumn;
    };
    // One pixel over is let through: a child 41 wide from column 10 paints up to column 50. At two
    // pixels the child is cut to the parent, so its last column is 49, not 51.
    for (const Case& c : {Case{1, 50}, Case{2, 49}}) {
        // Each case has its own window and controls. This fixture also puts its own application
        // and view factory in place of the outer one's, so the test works with the inner fixture
        // alone.
        CFormFixture fixture;
        auto& parent = fixture.Top("p").At(0, 0, 50, 50);
        parent.paintColour = 0x00FF00;
        auto& child = fixture.Child(parent, "c").At(10, 10, 40 + c.overhang, 10);
        child.paintColour = 0xFF0000; // blue
        fixture.Attach();
        const auto& image = fixture.window.Paint();
        EXPECT_EQ(Rgb(image.Pixel(c.lastPaintedColumn, 15)), 0x0000FFu) << c.overhang;
        EXPECT_EQ(Rgb(image.Pixel(c.lastPaintedColumn + 1, 15)), 0xF0F0F0u) << c.overhang;
    }
}

TEST_F(FormEngine, AControlPaintsOnlyItsRectangleAndLeavesNothingToTheNext)
{
    auto& wide = Top("wide").At(20, 20, 30, 30);
    wide.paintColour = 0xFF0000; // blue
    wide.inset = -15;            // fills well beyond its rectangle
    // Paint leaves shifted origins behind; if they were not restored, the fill of "next" would
    // land away from its place at (60, 20).
    wide.leavesState = true;
    auto& next = Top("next").At(60, 20, 10, 10);
    next.paintColour = 0x00FF00;
    Attach();
    const auto& image = window.Paint();
    EXPECT_EQ(Rgb(image.Pixel(20, 20)), 0x0000FFu);
    EXPECT_EQ(Rgb(image.Pixel(49, 49)), 0x0000FFu);
    // The fill would reach from 5 to 65, but the rectangle ends at 20 and 50. The first four
    // points lie just outside each edge; (55, 25) lies in the gap before "next".
    for (const Platform::IntPoint outside : {Platform::IntPoint{19, 30}, {50, 30}, {30, 19}, {30, 50}, {55, 25}})
        EXPECT_EQ(Rgb(image.Pixel(outside.x, outside.y)), 0xF0F0F0u) << outside.x << "," << outside.y;
    EXPECT_EQ(Rgb(image.Pixel(60, 20)), 0x00FF00u) << "the next control starts from a fresh state";
    EXPECT_EQ(Rgb(image.Pixel(69, 29)), 0x00FF00u);
    EXPECT_EQ(Rgb(image.Pixel(70, 30)), 0xF0F0F0u);
}

TEST_F(FormEngine, HoverControlLiesOnTopAndTransparentLayersShowWhatIsBeneath)
{
    auto& under = Top("under").At(0, 0, 40, 40);
    under.paintColour = 0x0000FF;
    auto& over = Top("over").At(20, 20, 40, 40);
    over.paintColour = 0x00FF00;
    // A coloured control under the transparent one: a host that filled the
    // transparent layer would hide it.
    auto& base = Top("base").At(95, 0, 20, 20);
    base.paintColour = 0x00FFFF;
    auto& glass = Top("glass").At(100, 0, 40, 40);
    glass.transparent = true;
    glass.paintColour = 0xFF0000;
    // Leaves a border of 10 pixels unpainted: the fill covers 110 to 130 across and 10 to 30 down.
    glass.inset = 10;
    Attach();
    EXPECT_EQ(Rgb(window.Paint().Pixel(30, 30)), 0x00FF00u) << "the later sibling is on top";
    // The point (5, 5) is covered by "under" alone, so the hover goes there and lifts it over its
    // later sibling at (30, 30).
    window.MouseMove({5, 5});
    ASSERT_EQ(form.GetHoverControl(), &under);
    const auto& image = window.Paint();
    EXPECT_EQ(Rgb(image.Pixel(30, 30)), 0xFF0000u) << "the hover control is on top";
    EXPECT_EQ(Rgb(image.Pixel(120, 20)), 0x0000FFu);
    EXPECT_EQ(Rgb(image.Pixel(102, 2)), 0xFFFF00u) << "the transparent layer keeps what lay beneath";
    // Inside the unpainted border but to the right of "base", which ends at column 115, so the
    // form's background shows.
    EXPECT_EQ(Rgb(image.Pixel(130, 2)), 0xF0F0F0u);
}

TEST_F(FormEngine, EventsFromControlsAndTheViewFactory)
{
    auto& a = Top("a").At(0, 0, 50, 50);
    Attach();
    // Fired by hand because the event carries no control; the form answers with a message box and
    // goes on.
    a.Sender().FireEvent(ControlEvents::CBase(ControlEvents::ChildRemovedId, nullptr));
    ASSERT_EQ(app->boxes.size(), 1u);
    EXPECT_EQ(app->boxes[0].prompt, u"RemoveControl: Invalid control object");

    EXPECT_EQ(factory->made, 1);
    form.Start();
    // Starting again must not ask the factory for a second view of the same model.
    form.Start();
    EXPECT_EQ(factory->made, 1);
    EXPECT_EQ(form.Controls().size(), 1u);

    // Children added later reach the host.
    auto& child = Child(a, "late").At(0, 0, 10, 10);
    EXPECT_EQ(child.GetForm(), &form);
    a.RemoveChild(&child);
    EXPECT_EQ(a.GetChildCount(), 0u);
}

// Does without the fixture, whose constructor would install a factory.
TEST(FormViewFactory, WithoutAFactoryNoViewIsMade)
{
    form_test::CMsgBoxApplication* app = new form_test::CMsgBoxApplication;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    Spreadsheet::Vba::Controls::Button model;
    // The model lives on the stack. The extra reference keeps the count above zero when the form
    // lets go of it, so it is not deleted.
    model.AddRef();
    EXPECT_EQ(VirtualControls::MakeView(&model), nullptr);
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window(clock, {50, 50});
    form_test::CTestForm form;
    form.roots.push_back(&model);
    form.Attach(window);
    EXPECT_TRUE(form.Controls().empty());
    // The model stays in the form's list even though no view could be made for it.
    EXPECT_EQ(form.RootModels().size(), 1u);
    form.Detach();
    Spreadsheet::Application::SetInstance(nullptr);
}

TEST_F(FormEngine, WindowFocusIsRememberedOnlyForAnotherTopLevelWindow)
{
    auto& a = Top("a").At(0, 0, 10, 10);
    auto& b = Top("b").At(20, 0, 10, 10);
    Attach();
    form.SetFocus(&b);
    // The last argument ties the popup to the form's window, so losing the focus to it leaves the
    // form's focus control alone.
    Platform::HeadlessWindow popup(clock, {10, 10}, {}, &window);
    window.FocusOut(&popup);
    EXPECT_EQ(form.GetFocusControl(), &b) << "a window of the same top-level window";

    Platform::HeadlessWindow other(clock, {10, 10});
    window.FocusOut(&other);
    EXPECT_EQ(form.GetFocusControl(), nullptr);
    EXPECT_FALSE(b.IsFocused());
    window.FocusIn(&other);
    // The focus returns to b, which had it when the window lost it, and not to the first control.
    EXPECT_EQ(form.GetFocusControl(), &b);
    (void)a;
}

TEST_F(FormEngine, WheelGoesToTheControlThatTakesIt)
{
    // Takes the wheel and keeps the steps and the last position in members of its own. Top creates
    // plain CTestControl objects, so the test registers the model, view and root by hand.
    struct CWheelControl : CTestControl {
        using CTestControl::CTestControl;
        bool AcceptsMouseWheel() override { return true; }
        void OnMouseWheel(unsigned, int delta, CPoint p) override
        {
            wheel.push_back(delta);
            at = p;
        }
        std::vector<int> wheel;
        CPoint at;
    };
    using Spreadsheet::Vba::Controls::Button;
    auto model = Spreadsheet::SharedPtr<Button>::Adopt(new Button);
    models.push_back(model);
    auto* wheeled = new CWheelControl("w", &log, model.Get());
    wheeled->At(10, 10, 50, 50);
    factory->views[model.Get()] = wheeled;
    form.roots.push_back(model.Get());
    Attach();
    // The window's client area starts at (1000, 500) on the screen.
    window.MouseWheel(-120, {1020, 530});
    EXPECT_EQ(wheeled->wheel, (std::vector<int>{-120}));
    // Screen to client gives 1020 - 1000 = 20 and 530 - 500 = 30; the control's corner at (10, 10)
    // is then taken off. The difference is written out because each conversion to int may round.
    EXPECT_EQ(wheeled->at, (CPoint{Px(20) - Px(10), -(Px(30) - Px(10))}));
    // Client point (100, 100) lies outside the control, which ends at 60, so the second step does
    // not reach it.
    window.MouseWheel(120, {1100, 600});
    EXPECT_EQ(wheeled->wheel.size(), 1u);
}

TEST_F(FormEngine, ClosingTheWindowResetsFocusAndHoverWithoutPainting)
{
    auto& a = Top("a").At(0, 0, 50, 50);
    Attach();
    window.MouseMove({5, 5});
    ASSERT_EQ(form.GetFocusControl(), &a);
    ASSERT_EQ(form.GetHoverControl(), &a);
    CEventLog events;
    events.Subscribe(&a.Sender());
    // The engine lets go of its views as the window closes.
    const CstSharedPtr<VirtualControls::CControl> keep = form.Controls().front();
    window.ClearInvalidations();
    window.Close();
    EXPECT_FALSE(a.IsFocused());
    EXPECT_FALSE(a.IsHovered());
    // Repainting has to be enabled again at the end, even though resetting the focus and hover
    // invalidated nothing.
    EXPECT_TRUE(a.IsRepaintEnabled());
    EXPECT_TRUE(window.Invalidations().empty());
    EXPECT_EQ(events.Count(ControlEvents::FocusLostId), 1);
    EXPECT_EQ(events.Count(ControlEvents::DetachedId), 1);
    EXPECT_EQ(form.GetWindow(), nullptr);
    EXPECT_TRUE(form.Controls().empty());
}
