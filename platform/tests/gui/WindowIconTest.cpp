// A window's own icon from the program's icon resources, on a real display.

#include "platform/RealWindow.h"
#include "platform/WindowIcon.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(WindowIcon, AWindowTakesEverySizeOfItsIconResource)
{
    if (!Platform::RealWindowsAvailable()) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "no display to open windows on";
        GTEST_SKIP() << "no display";
    }
    Platform::RealWindowOptions options;
    options.title = u"Icon";
    auto window = Platform::RealWindow::Create(options);
    ASSERT_NE(window, nullptr);
    // The tool windows' icon is drawn at 16 and 32 pixels.
    EXPECT_EQ(Platform::SetWindowIcon(*window, 15107), 2u);
    EXPECT_EQ(Platform::SetWindowIcon(*window, 999999), 0u);
    window->Close();
    EXPECT_EQ(Platform::SetWindowIcon(*window, 15107), 0u);
}

} // namespace
