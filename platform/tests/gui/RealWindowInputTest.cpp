// The keys held during a real window's click, as its handler reads them,
// whatever headless clock a test made or dropped since the display opened.

#include "platform/HeadlessWindow.h"
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

class CKeysAtClick : public Platform::WindowHandler {
public:
    void OnLButtonDown(Platform::IntPoint) override { shift = Platform::Input().ShiftDown(); }
    std::optional<bool> shift;
};

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

TEST(RealWindowInput, ShiftHeldOnAClickIsSeenBesideAHeadlessClock)
{
    BRINDLE_REQUIRE_DISPLAY();
    // A clock alive during the click, and one made and dropped before it:
    // each once installed itself as the provider of the keys.
    for (const bool clockAlive : {true, false}) {
        SCOPED_TRACE(clockAlive ? "a headless clock alive" : "a headless clock dropped");
        auto clock = std::make_unique<Platform::VirtualClock>();
        if (!clockAlive)
            clock.reset();
        Platform::RealWindowOptions options;
        options.title = u"Keys";
        options.clientSize = {120, 80};
        options.position = {30, 30};
        auto window = Platform::RealWindow::Create(options);
        ASSERT_NE(window, nullptr);
        CKeysAtClick handler;
        window->SetHandler(&handler);
        window->Show();
        ASSERT_TRUE(Platform::PumpEvents([&] { return window->IsVisible() && window->NativeId() != 0; }, 3000));
        const std::string id = std::to_string(window->NativeId());
        ASSERT_TRUE(Platform::PumpEvents([&] {
            RunQuietly("xdotool windowfocus " + id);
            return Platform::PumpEvents([&] { return window->HasFocus(); }, 100);
        }, 3000));
        const Platform::IntPoint at = window->ClientToScreen({60, 40});
        ASSERT_TRUE(RunQuietly("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                               " keydown shift click 1 keyup shift"));
        EXPECT_TRUE(Platform::PumpEvents([&] { return handler.shift.has_value(); }, 3000));
        EXPECT_EQ(handler.shift, std::optional<bool>(true));
        window->SetHandler(nullptr);
        window->Close();
        clock.reset();
    }
}
