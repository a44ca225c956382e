// A dialog with a ribbon in a real window: tabs switch pages under the
// mouse, a drop button's arrow opens its menu below the button, and the
// chosen command runs its procedure with its tag.

#include "proxies/ControlProxyFactory.h"
#include "tools/DialogWindow.h"
#include "app/RibbonFactory.h"

#include "ribbon/DropMenu.h"
#include "ribbon/Frame.h"

#include "controls/ControlPainter.h"
#include "controls/DropDownWindows.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "platform/Font.h"
#include "platform/GoldenImage.h"
#include "platform/tests/gui/RealDisplay.h"

#include "../../vba/tests/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace M = Spreadsheet::Vba::Controls;
namespace D = Ribbon::DropMenu;

// True only when the command ends with status 0. Its output is thrown away and the callers here
// ignore the result, so a failed click shows up as a later wait that times out.
bool RunXdo(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void Wait(int ms)
{
    // The condition never holds, so the pump runs for the whole time and the dialog keeps handling
    // its events; a plain sleep would leave them waiting.
    Platform::PumpEvents([] { return false; }, ms);
}

class CRibbonDialog : public Ribbon::CFrame<WinLib::CDynamicDlg> {
public:
    // Left, top, right and bottom in pixels: 540 - 40 gives the width of 500 that the test waits
    // for after creating the dialog.
    CRect GetInitialRect() override { return WinLib::PixelsToUnits({40, 40, 540, 300}); }

    // Takes its parts from the shared ribbon factory, so SetUp must have installed one before the
    // ribbon is built.
    void BuildRibbon(MultiPage& ribbon) override
    {
        auto& factory = ::Ribbon::CFactory::Instance();
        auto home = factory.CreateTab();
        home->SetCaption(u"Home");
        auto data = factory.CreateTab();
        data->SetCaption(u"Data");
        ribbon.Insert(home);
        ribbon.Insert(data);

        auto group = factory.CreateGroupRow();
        group->SetCaption(u"Order");
        home->Insert(group);
        sort = factory.CreateDropImageButton();
        sort->SetCaption(u"Sort");
        // The menu's items are reached through the button's implementation part, not through the
        // button itself.
        auto* part = dynamic_cast<::Ribbon::CDropButtonImpl*>(::Ribbon::PartOf<::Ribbon::CButtonImpl>(sort.Get()));
        // Both commands name the same procedure, so only the tag tells them apart: choosing the
        // first logs "picked Up", the second "picked Down".
        for (const char16_t* tag : {u"Up", u"Down"}) {
            auto command = Spreadsheet::SharedPtr<D::CCommand>::Adopt(new D::CCommand);
            command->Tag = tag;
            command->Caption = tag;
            command->OnAction = u"Pick";
            part->Items().Insert(command);
        }
        group->Insert(sort);

        auto other = factory.CreateGroupRow();
        other->SetCaption(u"Tools");
        data->Insert(other);
        auto label = factory.CreateLabel();
        label->SetCaption(u"Second page");
        other->Insert(label);
    }

    // Kept so that the test can find the button's view and ask whether its menu is down.
    Spreadsheet::SharedPtr<M::DropImageButton> sort;
};

class RibbonDialogGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        fixture = std::make_unique<VbaTest::CEngineFixture>(
            VbaTest::ModuleList{{"Module1", "Sub Pick(Tag)\nOut.Log \"picked\", Tag\nEnd Sub\n"}});
        fixture->application->SetActiveBook(fixture->book.Get());
        ::Ribbon::CFactory::SetInstance(CstSharedPtr<::Ribbon::CFactory>(new Quillan::Ribbon::CFactory));
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    }
    // The dialog goes first, while the painter, the factories and the engine it was built on are
    // still there. Left to the member's own destruction, it would outlive them all. Emptying the
    // instances keeps them from reaching a later test.
    void TearDown() override
    {
        dialog.reset();
        DrawingLib::CControlPainter::SetInstance(nullptr);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        ::Ribbon::CFactory::SetInstance(CstSharedPtr<::Ribbon::CFactory>());
        fixture.reset();
    }

    // The client area as the engine paints it.
    Platform::ImageSurface Painted()
    {
        // Paints into an image in memory instead of taking a screenshot, so the pointer or another
        // window on top cannot change the picture.
        const Platform::IntSize size = dialog->GetWindow()->ClientSize();
        Platform::ImageSurface image(size.cx, size.cy);
        auto canvas = Platform::Canvas::ForImage(image);
        dialog->OnPaint(*canvas);
        return image;
    }
    // Clicks the client point of the dialog's window (pixels).
    void Click(Platform::IntPoint client)
    {
        // Without a window argument xdotool moves in screen coordinates. The dialog sees the click
        // only once events are pumped, so each caller waits afterwards.
        const Platform::IntPoint at = dialog->GetWindow()->ClientToScreen(client);
        RunXdo("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }

    std::unique_ptr<VbaTest::CEngineFixture> fixture;
    std::unique_ptr<CRibbonDialog> dialog = std::make_unique<CRibbonDialog>();
};

TEST_F(RibbonDialogGui, TabsSwitchAndTheDropMenuRunsItsCommand)
{
    ASSERT_TRUE(dialog->Create(nullptr));
    Platform::RealWindow* window = dialog->DialogWindow();
    // Clicks are worked out from the window's place and size, so both the native window and its
    // final width must be there first.
    ASSERT_TRUE(Platform::PumpEvents([&] { return window->NativeId() != 0 && window->ClientSize().cx == 500; }, 3000));
    Wait(500);
    VirtualControls::CMultipage* ribbonView = dialog->RibbonView();
    ASSERT_NE(ribbonView, nullptr);
    const auto& ribbon = *dialog->GetRibbon();

    // The second tab: found along the tab row, then clicked.
    const int rowY = -ribbonView->TabHeight() / 2;
    int tabX = -1;
    // Steps along the row until a point hits tab index 1, then aims 40 units further in, away from
    // the tab's edge: a first hit at 300 gives 340. If nothing hits, -1 stays and the check below
    // fails.
    for (int x = 0; x < ribbon.Width() && tabX < 0; x += 20)
        if (ribbonView->TabAt({x, rowY}) == 1)
            tabX = x + 40;
    ASSERT_GE(tabX, 0);
    // The view's y is negative below its top while pixels count downwards, hence the changed sign.
    Click({Utils::HiEnglishToPixelsX(tabX), Utils::HiEnglishToPixelsY(-rowY)});
    ASSERT_TRUE(Platform::PumpEvents([&] { return ribbon.SelectedIndex() == 1; }, 3000));
    Wait(300);
    EXPECT_EQ(Platform::CompareWithGolden(Painted(), BRINDLE_GOLDEN_DIR, "ribbon-dialog-second-tab", Platform::RenderTolerance()), "");

    // Back on the first tab, the drop button's arrow at its right end.
    dialog->GetRibbon()->SetSelectedIndex(0);
    Wait(300);
    VirtualControls::CControl* button = ribbonView->FindChild(dialog->sort.Get(), true);
    ASSERT_NE(button, nullptr);
    const CPoint corner = VirtualControls::GetFormPosition(button);
    // Five pixels in from the right edge, at half height. With corner.y at -200 and a height of
    // 300, the y is 200 + 150 = 350 units before conversion.
    const Platform::IntPoint arrow{Utils::HiEnglishToPixelsX(corner.x + button->GetWidth()) - 5,
                                   Utils::HiEnglishToPixelsY(-corner.y + button->GetHeight() / 2)};
    // Looked up anew at each call, because the menu exists only after the click; it gives null
    // while no drop-down, or one of another kind, is open.
    const auto menu = [&] { return dynamic_cast<VirtualForm::CPopupMenuWnd*>(dialog->CurrentDropDown()); };
    Click(arrow);
    ASSERT_TRUE(Platform::PumpEvents([&] { return menu() && menu()->Port() && menu()->Port()->IsVisible(); }, 3000));
    EXPECT_TRUE(dialog->sort->DroppedDown());
    // Under the button: its left edge, its bottom edge.
    const Platform::IntPoint buttonBottom = window->ClientToScreen(
        {Utils::HiEnglishToPixelsX(corner.x), Utils::HiEnglishToPixelsY(-corner.y + button->GetHeight())});
    // The menu has a window of its own, so both places are compared in screen coordinates, with
    // two pixels allowed either way.
    const Platform::IntPoint menuAt = menu()->Port()->GetWindow().ClientToScreen({0, 0});
    EXPECT_NEAR(menuAt.x, buttonBottom.x, 2);
    EXPECT_NEAR(menuAt.y, buttonBottom.y, 2);

    // The first item, a few pixels into the menu.
    Wait(300);
    RunXdo("xdotool mousemove " + std::to_string(menuAt.x + 25) + " " + std::to_string(menuAt.y + 8) + " click 1");
    ASSERT_TRUE(Platform::PumpEvents([&] { return !fixture->host.out->lines.empty(); }, 3000));
    EXPECT_EQ(fixture->Output(), "picked Up\n");
    // Waited for separately, since the macro's output may arrive before the button counts as
    // closed.
    EXPECT_TRUE(Platform::PumpEvents([&] { return !dialog->sort->DroppedDown(); }, 3000));
}

} // namespace
