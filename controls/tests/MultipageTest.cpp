/*
 * Drives a multipage view through key, mouse and paint calls and reads the outcome back from the
 * model's selected index, the tab list, the recorded lines or the child view. The fixture owns the
 * model and the view, and the view works on a raw pointer to that model. Tests add their pages
 * first, then call Attach, which builds and lays out the view; later changes to the selection go
 * straight to the model and the view must follow. Coordinates grow downwards into negative y.
 */
#include "controls/Multipage.h"

#include "PaintLogSupport.h"
#include "controls/UserForm.h"
#include "model/vba/Containers.h"
#include "model/vba/LayoutDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

// Pages get the user-form view.
class CPageViewFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        // The cast gives null for a model that is not a user form, and then no view is made.
        auto* page = Spreadsheet::Cast::To<Controls::UserForm>(const_cast<Spreadsheet::Vba::ControlData*>(model));
        return page ? new VirtualControls::CUserForm(page) : nullptr;
    }
};

class MultipageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is global state, so it is installed before a test can attach a view and
        // taken away again in TearDown.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CPageViewFactory));
        pages->SetSize(4000, 3000);
    }
    void TearDown() override
    {
        // The view goes first, while the factory is still installed and the model it points to is
        // alive.
        view.reset();
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    }

    // The returned pointer is borrowed: the local reference ends here, so it stays valid only
    // while the multipage holds the page.
    Controls::UserForm* AddPage(const std::u16string& caption)
    {
        auto page = SharedPtr<Controls::UserForm>::Adopt(new Controls::UserForm);
        page->SetCaption(caption);
        pages->Insert(page);
        return page.Get();
    }
    VirtualControls::CMultipage& Attach()
    {
        view = std::make_unique<VirtualControls::CMultipage>(pages.Get());
        view->OnAttach();
        view->OnSizeChanged();
        view->SetHovered(true);
        return *view;
    }
    // A point in the middle of the tab of the page.
    CPoint TabPoint(std::uint32_t page)
    {
        // The scan runs left to right in steps of 10, so the first hit lies less than 10 inside
        // the tab's left edge and the result less than 30 inside it. Attach must have run, since
        // the view answers the hit test.
        for (int x = 0; x < pages->Width(); x += 10)
            if (view->TabAt({x, -100}) == page)
                return {x + 20, -100};
        ADD_FAILURE() << "no tab for page " << page;
        return {};
    }
    // Paints into a fresh target each time, so lines from an earlier paint are not counted. The
    // colour tells the outline from other lines.
    std::vector<CRect> OutlineLines()
    {
        paint_log::PainterTarget target(400, 300);
        view->Paint(target.dc);
        std::vector<CRect> lines;
        for (const auto& call : target.dc.calls)
            if (call.what == "line" && call.colour == 0xDDDCDA)
                lines.push_back(call.rect);
        return lines;
    }

    SharedPtr<Controls::MultiPage> pages = SharedPtr<Controls::MultiPage>::Adopt(new Controls::MultiPage);
    std::unique_ptr<VirtualControls::CMultipage> view;
};

} // namespace

TEST_F(MultipageTest, DisabledAndHiddenPagesHaveNoTabAndTheKeysSkipNothing)
{
    AddPage(u"A");
    AddPage(u"B")->SetEnabled(false);
    AddPage(u"C");
    AddPage(u"D");
    AddPage(u"E")->SetVisible(false);
    pages->SetSelectedIndex(2);
    Attach();
    std::vector<std::uint32_t> tabs;
    for (const auto& tab : view->Tabs())
        tabs.push_back(tab->page);
    EXPECT_EQ(tabs, (std::vector<std::uint32_t>{0, 2, 3}));

    // Only the direct neighbour is tried: page 1 is disabled, so the selection stays at 2 rather
    // than jumping on to page 0.
    view->OnKeyDown(37, 1, 0); // towards the disabled page
    EXPECT_EQ(pages->SelectedIndex(), 2u);
    view->OnKeyDown(39, 1, 0);
    EXPECT_EQ(pages->SelectedIndex(), 3u);
    view->OnKeyDown(39, 1, 0); // towards the hidden page
    EXPECT_EQ(pages->SelectedIndex(), 3u);
}

TEST_F(MultipageTest, OnlyTwoDisabledPagesBeforeTheSelectedOneLeaveItSelected)
{
    AddPage(u"A")->SetEnabled(false);
    AddPage(u"B")->SetEnabled(false);
    AddPage(u"C");
    pages->SetSelectedIndex(2);
    Attach();
    // Neither page 1 nor page 0 can be selected, so the key must leave index 2 alone.
    view->OnKeyDown(37, 1, 0);
    EXPECT_EQ(pages->SelectedIndex(), 2u);
}

TEST_F(MultipageTest, TooManyTabsShowTheRightArrowWhichScrollsOneTabAtRelease)
{
    // Narrow enough that the four captions do not fit side by side, which is what brings up the
    // arrow.
    pages->SetSize(1500, 1000);
    for (const char16_t* caption : {u"First page", u"Second page", u"Third page", u"Fourth page"})
        AddPage(caption);
    Attach();
    ASSERT_TRUE(view->RightArrowShown());
    EXPECT_FALSE(view->LeftArrowShown());
    const CRect arrow = view->RightArrowRect();
    const CPoint middle{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
    view->OnLButtonDown(middle);
    EXPECT_EQ(view->FirstVisible(), 0u);
    // The press alone scrolls nothing, and a release 1000 to the left of the arrow drops the
    // click. Only the second press and release, both on the arrow, move the first visible tab from
    // 0 to 1.
    view->OnLButtonUp({middle.x - 1000, middle.y}); // released elsewhere: nothing
    EXPECT_EQ(view->FirstVisible(), 0u);
    view->OnLButtonDown(middle);
    view->OnLButtonUp(middle);
    EXPECT_EQ(view->FirstVisible(), 1u);
    EXPECT_TRUE(view->LeftArrowShown());
}

TEST_F(MultipageTest, ATabIsSelectedOnlyWhenPressAndReleaseMeetOnIt)
{
    AddPage(u"One");
    AddPage(u"Two");
    Attach();
    ASSERT_EQ(pages->SelectedIndex(), 0u);
    const CPoint one = TabPoint(0), two = TabPoint(1);
    // Pressing on one tab and releasing on another selects neither; page 0 was selected before and
    // remains so.
    view->OnLButtonDown(two);
    view->OnLButtonUp(one);
    EXPECT_EQ(pages->SelectedIndex(), 0u);
    view->OnLButtonDown(two);
    view->OnLButtonUp(two);
    EXPECT_EQ(pages->SelectedIndex(), 1u);
}

TEST_F(MultipageTest, TheOutlineRisesAroundTheSelectedTabOnly)
{
    AddPage(u"One");
    AddPage(u"Two");
    pages->SetShowFrame(false);
    Attach();
    EXPECT_EQ(OutlineLines().size(), 5u);
    // With no page selected there is no tab to go around, so the five lines become one straight
    // line across the full width of 4000 at the lower edge of the tabs.
    pages->SetSelectedIndex(Utils::Invalid<std::uint32_t>);
    const int y = -view->TabHeight();
    EXPECT_EQ(OutlineLines(), (std::vector<CRect>{{0, y, 4000, y}}));
}

TEST_F(MultipageTest, TheSelectedPageViewSitsBelowTheTabsAndFillsTheRest)
{
    AddPage(u"One");
    Controls::UserForm* second = AddPage(u"Two");
    Attach();
    const int tabHeight = view->TabHeight();
    EXPECT_GT(tabHeight, 2 * (Spreadsheet::Defaults::LineWidth() + 40));
    pages->SetSelectedIndex(1);
    // Only the selected page has a child view, and the calls below need it to exist, hence the
    // assert.
    ASSERT_EQ(view->GetChildCount(), 1u);
    VirtualControls::CControl* shown = view->GetChild(0);
    EXPECT_EQ(VirtualControls::GetModel(shown), second);
    // A margin of 40 on each side: the page starts 40 below the tabs, its width is 4000 - 80 =
    // 3920, and its height loses the tab height and 80.
    EXPECT_EQ(shown->GetPosition(), (CPoint{40, -tabHeight - 40}));
    EXPECT_EQ(shown->GetWidth(), 4000 - 80);
    EXPECT_EQ(shown->GetHeight(), 3000 - tabHeight - 80);
}
