#pragma once

// Tests that open real windows skip without a display when run by hand, and
// fail without one under CI (CI=true), where a skip would pass a run that
// showed nothing.

#include "platform/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// The first statement of a test or of its SetUp: returns from it when the
// test cannot run. The accessibility bridge is not under test and keeps a
// bus connection past the end of the run, so it stays off.
#define BRINDLE_REQUIRE_DISPLAY()                                                  \
    do {                                                                          \
        setenv("NO_AT_BRIDGE", "1", 0);                                           \
        const char* brindleDisplay = std::getenv("DISPLAY");                      \
        if (!brindleDisplay || !*brindleDisplay || !Platform::RealWindowsAvailable()) { \
            const char* brindleCi = std::getenv("CI");                            \
            if (brindleCi && std::string(brindleCi) == "true")                    \
                FAIL() << "no display to open windows on";                        \
            GTEST_SKIP() << "no display";                                         \
        }                                                                         \
    } while (false)

namespace RealDisplay {

inline bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A small window shown with its handler and given the keyboard focus, so
// that what xdotool types or clicks reaches it; null, with the test failed,
// when the display shows or focuses none.
inline std::unique_ptr<Platform::RealWindow> FocusedWindow(const std::u16string& title,
                                                           Platform::WindowHandler* handler)
{
    Platform::RealWindowOptions options;
    options.title = title;
    options.clientSize = {120, 80};
    options.position = {30, 30};
    auto window = Platform::RealWindow::Create(options);
    if (!window) {
        ADD_FAILURE() << "no window made";
        return nullptr;
    }
    window->SetHandler(handler);
    window->Show();
    if (!Platform::PumpEvents([&] { return window->IsVisible() && window->NativeId() != 0; }, 3000)) {
        ADD_FAILURE() << "the window was not shown";
        return nullptr;
    }
    const std::string id = std::to_string(window->NativeId());
    if (!Platform::PumpEvents([&] {
            RunQuietly("xdotool windowfocus " + id);
            return Platform::PumpEvents([&] { return window->HasFocus(); }, 100);
        }, 3000)) {
        ADD_FAILURE() << "the window did not take the focus";
        return nullptr;
    }
    return window;
}

} // namespace RealDisplay
