// Printing from the program under a display server: Ctrl+P opens the Print
// tab with the preview of the active sheet, "Print" on the file entry asks
// for a file name and writes the PDF, Escape goes back to the sheet.
#include "platform/GoldenImage.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using program_gui::CRunningProgram;
using program_gui::MatchesGolden;
using program_gui::Pause;
using program_gui::Shell;

class PrintGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        // No print server answers here, so the printer list is the file entry
        // alone whatever the machine has installed.
        setenv("CUPS_SERVER", "/nonexistent/brindle-test-cups.sock", 1);
    }
    void TearDown() override
    {
        unsetenv("CUPS_SERVER");
        std::filesystem::remove(pdf);
        std::filesystem::remove(page + "-1.png");
    }

    const std::string pdf = "/tmp/brindle-print-gui-" + std::to_string(getpid()) + ".pdf";
    const std::string page = "/tmp/brindle-print-gui-page-" + std::to_string(getpid());
};

TEST_F(PrintGui, CtrlPPreviewsPrintsToAFileAndEscapeGoesBack)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    ASSERT_TRUE(program.Started());
    const std::string id = program.WaitForWindow(15000);
    ASSERT_FALSE(id.empty()) << "no window";
    Shell("xdotool windowsize --sync " + id + " 800 500");
    Shell("xdotool windowmove --sync " + id + " 0 0");
    const Platform::GoldenTolerance tolerance = Platform::RenderTolerance();
    // A display without a window manager loses the focus a new window asks
    // for before it can be seen; a desktop gives it. The sheet shows with
    // the focused grid's frame before the keys go to it.
    Shell("timeout 5 xdotool windowfocus --sync " + id);
    EXPECT_EQ(MatchesGolden(id, "sample-first-sheet"), "");

    Shell("xdotool key --window " + id + " ctrl+p");
    EXPECT_EQ(MatchesGolden(id, "print-tab-preview"), "");

    // "Print" sits first on the tab; the printer box shows the file entry.
    Shell("xdotool mousemove --window " + id + " 24 50 click 1");
    const std::string chooser = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(chooser.empty()) << "no file chooser";
    Pause(500);
    Shell("xdotool windowfocus --sync " + chooser);
    Shell("xdotool key --window " + chooser + " ctrl+a");
    Shell("xdotool type --window " + chooser + " --delay 20 " + pdf);
    Pause(300);
    Shell("xdotool key --window " + chooser + " Return");
    for (int waited = 0; waited < 10000 && !std::filesystem::exists(pdf); waited += 100)
        Pause(100);
    Pause(500); // the file is complete once the job ends
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing written";

    ASSERT_TRUE(Shell("pdftoppm -r 96 -f 1 -l 1 -png " + pdf + " " + page));
    const auto printed = Platform::ImageSurface::ReadPng(page + "-1.png");
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->Width(), 816); // Letter at 96 dpi
    EXPECT_EQ(Platform::CompareWithGolden(*printed, BRINDLE_GOLDEN_DIR, "print-to-file-page-1", tolerance), "");

    // Back on Home: the sheet as the program first showed it.
    Shell("xdotool windowfocus --sync " + id);
    Shell("xdotool key --window " + id + " Escape");
    EXPECT_EQ(MatchesGolden(id, "sample-first-sheet"), "");

    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

} // namespace
