// Drop-down windows over a real host window: they never take the focus and
// close on Escape, on the host's focus loss and when the host moves.

#include "controls/DropDownWindows.h"
#include "controls/HostWindow.h"
#include "controls/Menu.h"
#include "controls/Scrollbar.h"
#include "controls/TextBox.h"

#include "../tests/FormTestSupport.h"
#include "model/Application.h"
#include "model/MenuControlFactory.h"
#include "model/DefaultCommandBars.h"
#include "model/vba/BarControls.h"
#include "model/vba/OtherControls.h"
#include "platform/PopupPort.h"
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool Xdo(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class CPickerOwnerGui : public VirtualControls::IColorPickerOwner {
public:
    void OnPickerClosed(const std::u16string&) override { ++closed; }
    int closed = 0;
};

// The views of a text box and of the popup menu it opens.
class CMenuGuiFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* constModel) const override
    {
        auto* model = const_cast<Spreadsheet::Vba::ControlData*>(constModel);
        if (auto* menu = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Menu>(model))
            return new VirtualControls::CMenu(menu);
        if (auto* bar = dynamic_cast<Spreadsheet::Vba::Controls::Scrollbar*>(model))
            return new VirtualControls::CScrollbarVba(bar);
        if (auto* box = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::TextBox>(model))
            return new VirtualControls::CTextBox(box);
        return nullptr;
    }
};

// A host window that shows the given models.
class CModelHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class DropDownGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        app = new form_test::CMsgBoxApplication;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        host.SetPopupWindows(&popups);
        ASSERT_TRUE(host.Create({u"Host", {300, 200}, {60, 60}}));
        window = host.Window();
        ASSERT_TRUE(Platform::PumpEvents([&] { return window->NativeId() != 0; }, 3000));
        id = std::to_string(window->NativeId());
        ASSERT_TRUE(Focus(id, *window));
    }
    void TearDown() override
    {
        host.Destroy();
        Spreadsheet::Application::SetInstance(nullptr);
    }
    static bool Focus(const std::string& which, Platform::RealWindow& real)
    {
        return Platform::PumpEvents([&] {
            Xdo("xdotool windowfocus " + which);
            return Platform::PumpEvents([&] { return real.HasFocus(); }, 100);
        }, 3000);
    }
    // Opens the picker 20 pixels into the host and waits until it shows.
    bool OpenPicker()
    {
        const Platform::IntPoint corner = window->ClientToScreen({20, 20});
        anchor = {corner.x, corner.y};
        host.ShowColorPicker(u"clrFont", anchor, &owner);
        return Platform::PumpEvents([&] { return Picker() && Picker()->Port() && Picker()->Port()->IsVisible(); },
                                    3000);
    }
    VirtualForm::CColorPickerWnd* Picker() const
    {
        return dynamic_cast<VirtualForm::CColorPickerWnd*>(host.CurrentDropDown());
    }
    bool ClosesWithin(int ms)
    {
        return Platform::PumpEvents([&] { return host.CurrentDropDown() == nullptr; }, ms);
    }

    form_test::CMsgBoxApplication* app = nullptr;
    VirtualForm::CPopupWindows popups;
    CPickerOwnerGui owner;
    CModelHost host;
    Platform::RealWindow* window = nullptr;
    std::string id;
    CPoint anchor;
};

} // namespace

TEST_F(DropDownGui, ClickingTheDropDownLeavesTheFocusWithTheHostAndEscapeClosesIt)
{
    ASSERT_TRUE(OpenPicker());
    EXPECT_TRUE(window->HasFocus());
    // Mapping on the display server lags the toolkit's visible flag.
    Platform::PumpEvents([] { return false; }, 500);
    Xdo("xdotool mousemove " + std::to_string(anchor.x + 30) + " " + std::to_string(anchor.y + 30) + " click 1");
    Platform::PumpEvents([] { return false; }, 300);
    EXPECT_TRUE(window->HasFocus());
    ASSERT_NE(Picker(), nullptr);
    EXPECT_TRUE(Picker()->HasHandle());

    // Keys reach the host, which hands them to its drop-down.
    Xdo("xdotool key --window " + id + " Escape");
    EXPECT_TRUE(ClosesWithin(2000));
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(DropDownGui, FocusLossAndMovesCloseTheDropDown)
{
    ASSERT_TRUE(OpenPicker());
    auto other = Platform::RealWindow::Create({u"Other", {100, 100}, {500, 400}});
    ASSERT_NE(other, nullptr);
    other->Show();
    ASSERT_TRUE(Platform::PumpEvents([&] { return other->NativeId() != 0; }, 3000));
    ASSERT_TRUE(Focus(std::to_string(other->NativeId()), *other));
    EXPECT_TRUE(ClosesWithin(2000));
    other->Close();

    ASSERT_TRUE(Focus(id, *window));
    ASSERT_TRUE(OpenPicker());
    Xdo("xdotool windowmove " + id + " 160 160");
    EXPECT_TRUE(ClosesWithin(2000));
}

// The text box's right-click menu in a real window stays open whether the
// button is released or still held, until Escape or a press outside it. On
// a display server without a window manager the menu takes the focus as it
// opens under the pointer: that focus loss leaves it open.
TEST_F(DropDownGui, TheTextBoxMenuStaysOpenUntilEscapeOrAPressOutside)
{
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CMenuGuiFactory));
    Spreadsheet::Menu::ControlFactory factory;
    Spreadsheet::Menu::BuildContextBars(Spreadsheet::Application::Instance().GetCommandBars(), factory);
    auto box = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::TextBox>::Adopt(
        new Spreadsheet::Vba::Controls::TextBox);
    box->SetPosition(form_test::Px(10), -form_test::Px(10));
    box->SetSize(form_test::Px(150), form_test::Px(20));
    box->SetTabStop(true);
    box->SetText(u"abc");
    host.roots.push_back(box.Get());
    host.Start();
    ASSERT_EQ(host.Controls().size(), 1u);
    const Platform::IntPoint inBox = window->ClientToScreen({30, 20});
    const std::string at = "xdotool mousemove " + std::to_string(inBox.x) + " " + std::to_string(inBox.y);
    const auto menuOpen = [&] { return dynamic_cast<VirtualForm::CPopupMenuWnd*>(host.CurrentDropDown()) != nullptr; };
    const auto stays = [&] { return !Platform::PumpEvents([&] { return !menuOpen(); }, 600); };

    // Pressed and released.
    Xdo(at + " click 3");
    ASSERT_TRUE(Platform::PumpEvents(menuOpen, 3000));
    EXPECT_TRUE(stays());
    // Escape as the keyboard gives it, to whichever window holds the focus.
    Xdo("xdotool key Escape");
    EXPECT_TRUE(ClosesWithin(2000));

    // Pressed and held, then released (after the closed menu has left the
    // display server, which lags the toolkit).
    Platform::PumpEvents([] { return false; }, 500);
    Xdo(at + " mousedown 3");
    ASSERT_TRUE(Platform::PumpEvents(menuOpen, 3000));
    EXPECT_TRUE(stays());
    Xdo("xdotool mouseup 3");
    EXPECT_TRUE(stays());

    // A press outside the menu closes it.
    const Platform::IntPoint outside = window->ClientToScreen({280, 180});
    Xdo("xdotool mousemove " + std::to_string(outside.x) + " " + std::to_string(outside.y) + " click 1");
    EXPECT_TRUE(ClosesWithin(2000));
    host.Destroy();
    host.roots.clear();
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
}
