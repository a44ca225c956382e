// The worksheet view in a real window under a display server, driven by
// xdotool. Without a display these fail under CI and are skipped elsewhere.

#include "controls/HostWindow.h"

#include "../tests/GridTestSupport.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class CGridHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

// The depth in bits of a window's pixels as the server reports it; 0 when
// it cannot be read.
int WindowDepth(const std::string& id)
{
    FILE* pipe = popen(("xwininfo -id " + id + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return 0;
    int depth = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, " Depth: %d", &depth) == 1)
            break;
    pclose(pipe);
    return depth;
}

constexpr int kWidth = 400, kHeight = 240;

class GridGui : public ::testing::Test, public grid_test::CGridFixture {
protected:
    GridGui() : CGridFixture(kWidth, kHeight) {}
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
        VirtualForm::InstallHostFailureHandler();
        Put("B3", 12.0);
        Put("C4", u"text");
        model->SetSheet(sheet.Get());
        host.roots.push_back(model.Get());
        ASSERT_TRUE(host.Create({u"Grid", {kWidth, kHeight}, {40, 40}}));
        real = host.Window();
        ASSERT_TRUE(Platform::PumpEvents([&] { return real->NativeId() != 0; }, 3000));
        id = std::to_string(real->NativeId());
        ASSERT_TRUE(Platform::PumpEvents([&] {
            Shell("xdotool windowfocus " + id);
            return Platform::PumpEvents([&] { return real->HasFocus(); }, 100);
        }, 3000));
        for (const auto& control : host.Controls())
            if (auto* grid = Spreadsheet::Cast::To<VirtualControls::CDatasheetView>(control.Get()))
                shown = grid;
        ASSERT_NE(shown, nullptr);
    }
    void TearDown() override
    {
        app->GetClipboard().Clear();
        host.Destroy();
        Platform::SetCallbackFailureHandler({});
    }
    // Clicks the middle of the cell, with Shift held when asked.
    bool Click(const char* a1, bool shift = false)
    {
        const CRect r = shown->RangeToRect(Cell(a1));
        const Platform::IntPoint p = At({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        const Platform::IntPoint screen = real->ClientToScreen(p);
        std::string command = "xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y);
        command += shift ? " keydown shift click 1 keyup shift" : " click 1";
        return Shell(command);
    }

    CGridHost host;
    Platform::RealWindow* real = nullptr;
    VirtualControls::CDatasheetView* shown = nullptr;
    std::string id;
};

} // namespace

TEST_F(GridGui, ClickAndShiftClickSelectARangeAndTheScreenMatchesTheHeadlessPicture)
{
    ASSERT_TRUE(Click("B3"));
    EXPECT_TRUE(Platform::PumpEvents([&] { return shown->Layout()->activeCell == Cell("B3"); }, 2000));
    ASSERT_TRUE(Click("D5", true));
    EXPECT_TRUE(Platform::PumpEvents([&] {
        const auto& ranges = shown->Layout()->Selection().ranges;
        return ranges.size() == 1 && ranges.front() == Cell("B3:D5");
    }, 2000));

    // The same sheet, view settings and selection on a headless window.
    Show();
    view->Select(Cell("B3"), Cell("D5"), 0);
    form.SetFocus(view);
    const Platform::ImageSurface& expected = window.Paint();

    // A server started with a palette screen (older servers default to 8
    // bits) maps colours to a palette of 256: no screen shot of it can match a
    // true-colour picture, so the comparison says so instead of failing on
    // the colours; under CI such a display is itself the fault. 16 bits
    // stay within the comparison's tolerance.
    if (const int depth = WindowDepth(id); depth > 0 && depth < 16) {
        const std::string why = "the display shows " + std::to_string(depth) +
                                "-bit colour; start it with a 24-bit screen (-screen 0 1280x1024x24) to compare pictures";
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    const std::string path = (std::filesystem::temp_directory_path() / ("brindle-grid-" + id + ".png")).string();
    Platform::PumpEvents([] { return false; }, 300);
    ASSERT_TRUE(Shell("import -window " + id + " " + path));
    std::optional<Platform::ImageSurface> shot = Platform::ImageSurface::ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    ASSERT_GE(shot->Width(), kWidth);
    ASSERT_GE(shot->Height(), kHeight);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t a = expected.Pixel(x, y), b = shot->Pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        }
    EXPECT_LT(differing, kWidth * kHeight / 50);
}
