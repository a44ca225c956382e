// The application's dialogs in real windows: the input box takes typed
// text and Enter presses OK.

#include "app/Application.h"
#include "app/InputBoxDialog.h"

#include "proxies/ControlProxyFactory.h"

#include "controls/ControlPainter.h"
#include "model/Application.h"
#include "model/vba/ControlData.h"
#include "platform/Font.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

bool RunXdotool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Waits, without blocking the loop the dialog runs in, until a window of
// that title exists; then focuses it and plays the keys.
void TypeInto(Platform::Timeouts& timers, const std::string& title, const std::vector<std::string>& steps,
              bool& typed, int tries = 40)
{
    timers.Start(250, [&timers, title, steps, &typed, tries] {
        if (!RunXdotool("xdotool search --onlyvisible --name '" + title + "'")) {
            if (tries > 0)
                TypeInto(timers, title, steps, typed, tries - 1);
            return;
        }
        typed = RunXdotool("xdotool search --onlyvisible --name '" + title + "' windowfocus --sync");
        for (const std::string& step : steps)
            typed = typed && RunXdotool("xdotool " + step);
    });
}

class ServicesGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    }
    void TearDown() override
    {
        DrawingLib::CControlPainter::SetInstance(nullptr);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    }

    Platform::Timeouts timers;
};

TEST_F(ServicesGui, TheInputBoxReturnsWhatWasTypedWhenOkIsPressed)
{
    WinLib::CInputBoxDlg dialog;
    dialog.SetTitle(u"Ask Brindle");
    dialog.SetPrompt(u"Your name:");
    // Once the window shows: focus it, type into the text box (it has the
    // first tab stop) and press Enter, which is OK's.
    bool typed = false;
    TypeInto(timers, "Ask Brindle", {"type --delay 20 'Ada L'", "key Return"}, typed);
    const unsigned safety = timers.Start(8000, [&] { dialog.EndDialog(0); });
    const int result = dialog.DoModal();
    timers.Stop(safety);
    EXPECT_TRUE(typed);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.Result(), u"Ada L");
}

// DoEvents on the real main loop: what waits runs, with the screen
// updating while it does; a timer not yet due is not waited for.
TEST_F(ServicesGui, DoEventsHandlesWhatWaitsWithScreenUpdatingOnAndWaitsForNothingMore)
{
    auto* application = new Quillan::CApplication;
    Spreadsheet::Application::SetInstance(application);
    application->Release();
    application->SetScreenUpdating(false);
    bool ran = false;
    bool updatingWhileRunning = false;
    application->startTimer(0, [&] {
        ran = true;
        updatingWhileRunning = application->ScreenUpdating();
    });
    const unsigned later = application->startTimer(60000, [] {});
    application->DoEvents();
    application->stopTimer(later);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(updatingWhileRunning);
    EXPECT_FALSE(application->ScreenUpdating());
    Spreadsheet::Application::SetInstance(nullptr);
}

} // namespace
