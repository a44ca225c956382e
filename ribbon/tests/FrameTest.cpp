// The ribbon frame over a headless form host: its two areas, their layout,
// the client area's content, and tab switches.

#include "RibbonTestSupport.h"

#include "ribbon/Frame.h"

#include "controls/FormImpl.h"
#include "controls/Multipage.h"
#include "controls/UserForm.h"
#include "foundation/Units.h"
#include "platform/HeadlessWindow.h"

namespace ribbon_test {

namespace {

// The views the ribbon needs: the multi-page and its pages.
class CRibbonViews : public VirtualControls::CProxyFactory {
public:
    // The view is chosen by the model's dynamic type, and other kinds get null, so the labels and
    // groups in these tests have no view from here. The const is cast away because the views are
    // built on a mutable model.
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* constModel) const override
    {
        auto* model = const_cast<Spreadsheet::Vba::ControlData*>(constModel);
        if (auto* pages = dynamic_cast<M::MultiPage*>(model))
            return new VirtualControls::CMultipage(pages);
        if (auto* page = dynamic_cast<M::UserForm*>(model))
            return new VirtualControls::CUserForm(page);
        return nullptr;
    }
};

class CTestHost : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>&) override {}
};

// Supplies the frame with tabs and client content and records its callbacks in order. The tabs
// exist as soon as the frame does, so a test can fill them, and set the content, before Attach
// calls BuildRibbon.
class CTestRibbonFrame : public Ribbon::CFrame<CTestHost> {
public:
    void CollectControls(Ribbon::ContentList& list) override { list.insert(list.end(), content.begin(), content.end()); }
    void Layout(int width, int height) override { layouts.push_back({width, height}); }
    void BuildRibbon(MultiPage& ribbon) override
    {
        // Kept so a test can check that the ribbon handed over here is the one GetRibbon returns.
        built = &ribbon;
        first->SetCaption(u"Home");
        second->SetCaption(u"Data");
        // Only the second tab gets a procedure, so a switch back to the first one shows the case
        // of an empty OnActivate.
        second->OnActivate = u"DataShown";
        // The order of insertion gives the indexes used for selection: Home is 0 and Data is 1.
        ribbon.Insert(first);
        ribbon.Insert(second);
    }
    void OnActiveTabChanged(Spreadsheet::Vba::Control& page) override { activated.push_back(&page); }
    void OnTabPageResized(Spreadsheet::Vba::Control& page) override { resized.push_back(&page); }

    SharedPtr<Tab> first = Make<Tab>();
    SharedPtr<Tab> second = Make<Tab>();
    Ribbon::ContentList content;
    std::vector<CSize> layouts;
    std::vector<Spreadsheet::Vba::Control*> activated;
    std::vector<Spreadsheet::Vba::Control*> resized;
    MultiPage* built = nullptr;
};

class RibbonFrame : public RibbonTest {
protected:
    void SetUp() override
    {
        RibbonTest::SetUp();
        // The factory has to be in place before a test attaches the frame, since the ribbon's view
        // comes from it.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CRibbonViews));
    }
    void TearDown() override
    {
        // The frame is a member and outlives TearDown, so it is detached while the factory and the
        // base fixture's set-up still stand.
        frame.Detach();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        RibbonTest::TearDown();
    }

    SharedPtr<GroupRow> Group(int width, int height)
    {
        auto group = Make<GroupRow>();
        // The manual size keeps an empty group at the given width and height; sized automatically,
        // it would wrap its children, of which there are none.
        group->manualSize = 1;
        group->SetSize(width, height);
        return group;
    }

    // The order of declaration matters: the window uses the clock, and members are destroyed in
    // reverse, so the frame goes before the window and the window before the clock.
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {800, 400}};
    CTestRibbonFrame frame;
};

} // namespace

TEST_F(RibbonFrame, ShowsTheRibbonAboveTheClientArea)
{
    frame.first->Insert(Group(2000, 900));
    frame.Attach(window);
    ASSERT_EQ(frame.built, frame.GetRibbon().Get());
    ASSERT_EQ(frame.RootModels().size(), 2u);
    EXPECT_EQ(frame.RootModels()[0], frame.GetRibbon().Get());
    EXPECT_EQ(frame.GetRibbon()->Name(), u"frmRibbon");
    EXPECT_EQ(frame.RootModels()[1], &frame.ClientArea());
    EXPECT_EQ(frame.ClientArea().Name(), u"frmClientArea");
    ASSERT_NE(frame.RibbonView(), nullptr);

    // The window is given in pixels, while models are measured in the units these functions
    // return.
    const int w = Utils::PixelsToHiEnglishX(800), h = Utils::PixelsToHiEnglishY(400);
    // The ribbon is as high as its page, the strip of tabs and 40 more: with a strip of 600 that
    // is 900 + 600 + 40 = 1540.
    const int ribbonHeight = 900 + frame.RibbonView()->TabHeight() + 40;
    const auto& ribbon = *frame.GetRibbon();
    EXPECT_EQ(ribbon.Width(), w);
    EXPECT_EQ(ribbon.Height(), ribbonHeight);
    // Pages sit 40 in from the ribbon's edge.
    EXPECT_EQ(frame.first->Left(), 40);
    EXPECT_EQ(frame.first->Width(), w - 160);
    EXPECT_EQ(frame.first->Height(), 900);
    // Vertical positions fall below zero going down, so the client area starts at minus the
    // ribbon's height, at -1540 in that example, and takes the rest of the window.
    EXPECT_EQ(frame.ClientArea().Top(), -ribbonHeight);
    EXPECT_EQ(frame.ClientArea().Height(), h - ribbonHeight);
    ASSERT_FALSE(frame.layouts.empty());
    // Layout receives the size of the client area, not that of the window.
    EXPECT_EQ(frame.layouts.back(), (CSize{w, h - ribbonHeight}));

    // Hidden, the ribbon gives the client area the whole window at once.
    frame.GetRibbon()->SetVisible(false);
    EXPECT_EQ(ribbon.Height(), 0);
    EXPECT_EQ(frame.ClientArea().Top(), 0);
    EXPECT_EQ(frame.ClientArea().Height(), h);
    frame.GetRibbon()->SetVisible(true);
    // The height is worked out again from the content, so hiding the ribbon loses nothing.
    EXPECT_EQ(ribbon.Height(), ribbonHeight);
    EXPECT_EQ(frame.ClientArea().Height(), h - ribbonHeight);
}

TEST_F(RibbonFrame, ATabThatNeedsItsBarGrowsTheRibbon)
{
    frame.first->Insert(Group(20000, 900)); // wider than the window
    frame.Attach(window);
    M::Slider* bar = frame.first->ScrollBar();
    ASSERT_TRUE(bar->Visible());
    // The bar's height passes up two levels: it is added to the tab and, through the tab, to the
    // ribbon. A bar of 400 gives a tab of 1300.
    EXPECT_EQ(frame.first->Height(), 900 + bar->Height());
    EXPECT_EQ(frame.GetRibbon()->Height(), 900 + bar->Height() + frame.RibbonView()->TabHeight() + 40);
}

TEST_F(RibbonFrame, ClientAreaFollowsTheSuppliedContent)
{
    auto a = MakeCaptioned<Label>(u"a");
    auto b = MakeCaptioned<Label>(u"b");
    // The first label is listed twice on purpose: a control enters the client area once, at its
    // first place in the list.
    frame.content = {a.Get(), b.Get(), a.Get()};
    frame.Attach(window);
    Spreadsheet::Vba::Controls::Frame& client = frame.ClientArea();
    ASSERT_EQ(client.Count(), 2u);
    EXPECT_EQ(client.Item(0).Get(), a.Get());
    EXPECT_EQ(client.Item(1).Get(), b.Get());

    frame.content = {b.Get()};
    // Start collects the content again and removes what is no longer listed, so the dropped label
    // ends up without a parent.
    frame.Start();
    ASSERT_EQ(client.Count(), 1u);
    EXPECT_EQ(client.Item(0).Get(), b.Get());
    EXPECT_EQ(a->Parent(), nullptr);
}

TEST_F(RibbonFrame, SwitchingTabsRunsOnActivate)
{
    frame.Attach(window);
    // Building the ribbon made the first page the active one.
    ASSERT_EQ(frame.activated, (std::vector<Spreadsheet::Vba::Control*>{frame.first.Get()}));
    // Forgets the activation that came from building the ribbon, so the counts below cover the
    // switches alone.
    frame.activated.clear();
    // One switch does two things: it reports the new page to the frame and runs that page's
    // OnActivate, without arguments.
    frame.GetRibbon()->SetSelectedIndex(1);
    ASSERT_EQ(frame.activated.size(), 1u);
    EXPECT_EQ(frame.activated[0], frame.second.Get());
    EXPECT_EQ(app->runs, (std::vector<std::u16string>{u"DataShown"}));
    EXPECT_EQ(app->argumentCounts[0], 0u);

    frame.GetRibbon()->SetSelectedIndex(0); // empty OnActivate
    // The frame still hears of the switch; only the run is skipped, so the first count grows to 2
    // and the second stays at 1.
    EXPECT_EQ(frame.activated.size(), 2u);
    EXPECT_EQ(app->runs.size(), 1u);
}

TEST_F(RibbonFrame, ControlsAddedToATabAreSizedAndPageSizesAreReported)
{
    frame.Attach(window);
    // Drops any reports made while attaching, so that the single height change below stands alone.
    frame.resized.clear();
    frame.second->SetHeight(1234);
    EXPECT_EQ(frame.resized, (std::vector<Spreadsheet::Vba::Control*>{frame.second.Get()}));
    auto group = Make<GroupRow>();
    frame.first->Insert(group);
    auto label = MakeCaptioned<Label>(u"Zoom");
    // The label goes into a group already on the tab, two levels below the ribbon, and is sized
    // without a call here. The group then wraps it: a caption 400 wide makes both 480.
    group->Insert(label);
    EXPECT_EQ(label->Width(), Caption(*label).cx + 80);
    EXPECT_EQ(group->Width(), label->Width());
}

} // namespace ribbon_test
