// The chart sheet in a real window under a display server: the screen must
// match the headless picture of the same sheet. Without a display these
// fail under CI and are skipped elsewhere.

#include "charts/tests/ChartsheetTestSupport.h"

#include "controls/FormImpl.h"
#include "controls/HostWindow.h"
#include "platform/HeadlessWindow.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Gives true only for exit status 0, so a tool that is not installed fails the caller's assertion
// just as a failing one does.
bool ChartShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class CChartsheetHost : public VirtualForm::CFormImplWnd {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class CHeadlessChartsheetForm : public VirtualForm::CFormImpl {
public:
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) override
    {
        models.insert(models.end(), roots.begin(), roots.end());
    }
    std::deque<Spreadsheet::Vba::ControlData*> roots;
};

class ChartsheetGui : public chart_test::CChartsheetFixture {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
        VirtualForm::InstallHostFailureHandler();
        ASSERT_NO_FATAL_FAILURE(BuildChartsheet());
    }
    // GoogleTest calls this even when SetUp skipped or failed, so the host and the headless form
    // may never have been started here. The failure handler set in SetUp is process-wide and is
    // cleared for the tests that follow.
    void TearDown() override
    {
        host.Destroy();
        headless.Detach();
        Platform::SetCallbackFailureHandler({});
    }

    CChartsheetHost host;
    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {chart_test::kChartsheetWidth, chart_test::kChartsheetHeight}};
    CHeadlessChartsheetForm headless;
};

} // namespace

TEST_F(ChartsheetGui, TheScreenMatchesTheHeadlessPicture)
{
    const int width = chart_test::kChartsheetWidth;
    const int height = chart_test::kChartsheetHeight;
    host.roots.push_back(model.Get());
    ASSERT_TRUE(host.Create({u"Chart1", {width, height}, {40, 40}}));
    Platform::RealWindow* real = host.Window();
    // The native id names the window for the capture command, so the test waits until it is no
    // longer zero.
    ASSERT_TRUE(Platform::PumpEvents([&] { return real->NativeId() != 0; }, 3000));
    const std::string id = std::to_string(real->NativeId());

    headless.roots.push_back(model.Get());
    headless.Attach(window);
    headless.Start();
    const Platform::ImageSurface& expected = window.Paint();

    const std::string path = (std::filesystem::temp_directory_path() / ("brindle-chart-" + id + ".png")).string();
    // The condition never holds, so events are pumped for the full 300 and the window can paint
    // before it is captured.
    Platform::PumpEvents([] { return false; }, 300);
    ASSERT_TRUE(ChartShell("import -window " + id + " " + path));
    std::optional<Platform::ImageSurface> shot = Platform::ImageSurface::ReadPng(path);
    // Removed before the assertion, so a picture that cannot be read leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    ASSERT_GE(shot->Width(), width);
    ASSERT_GE(shot->Height(), height);
    // The capture may be larger than the sheet; its top left part is what gets compared.
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = expected.Pixel(x, y), b = shot->Pixel(x, y);
            // A pixel differs when one of its three low bytes is off by more than 24: 100 against
            // 124 passes, against 125 counts. The break counts it once.
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        }
    // Under two percent: a 500 by 400 sheet may have 3999 differing pixels, not 4000.
    EXPECT_LT(differing, width * height / 50);
}
