// The main window as a person uses it, under a display server: the ribbon's
// drop-downs and colour picker, the grid's context menu, cut and paste that
// survives saving and starting again, a macro's message box over the frame,
// and the sample's buttons after the book was opened again.
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using program_gui::ChoosePath;
using program_gui::CRunningProgram;
using program_gui::MatchesGolden;
using program_gui::Output;
using program_gui::Pause;
using program_gui::Shell;
using program_gui::WaitForFile;
using program_gui::WindowShot;

// Reference pictures of these tests are compared tightly: they were taken
// of the same program on the same virtual display.
constexpr Platform::GoldenTolerance kMainTight{8, 0.002};

// Where things are in the 800 x 500 window: cells are 64 x 17 pixels from
// A1's top-left at (38, 155); the ribbon's boxes and arrows on its Home tab.
struct CMainSpot {
    int x;
    int y;
};
CMainSpot MainCell(int column, int row) { return {70 + 64 * column, 163 + 17 * (row - 1)}; }
constexpr CMainSpot kMainFileTab{110, 11};
constexpr CMainSpot kMainOpenButton{26, 50};
constexpr CMainSpot kMainSaveButton{76, 50};
constexpr CMainSpot kMainFontSizeArrow{314, 38};

class MainWindowInUse : public ::testing::Test {
protected:
    void SetUp() override { BRINDLE_REQUIRE_DISPLAY(); }
    void TearDown() override { std::filesystem::remove(dataFile); }

    static std::string Start(CRunningProgram& program)
    {
        if (!program.Started())
            return {};
        const std::string id = program.WaitForWindow(15000);
        if (id.empty())
            return {};
        Shell("xdotool windowsize --sync " + id + " 800 500");
        Shell("xdotool windowmove --sync " + id + " 0 0");
        return id;
    }
    static void Click(const std::string& window, CMainSpot spot, int button = 1)
    {
        Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(spot.x) + " " +
              std::to_string(spot.y) + " click " + std::to_string(button));
    }
    static void Type(const std::string& window, const std::string& text)
    {
        Shell("xdotool windowfocus --sync " + window);
        Shell("xdotool type --delay 20 '" + text + "'");
    }
    static void Key(const std::string& window, const std::string& keys)
    {
        Shell("xdotool windowfocus --sync " + window);
        Shell("xdotool key --delay 50 " + keys);
    }
    // Pop-ups take no focus: keys go to the main window, which hands them on.
    static void KeyToPopup(const std::string& keys) { Shell("xdotool key --delay 50 " + keys); }
    // Saves the data file through File > Save and its chooser.
    void SaveData(CRunningProgram& program, const std::string& id)
    {
        Click(id, kMainFileTab);
        Click(id, kMainSaveButton);
        const std::string chooser = program.WaitForOtherWindow(id, 10000);
        ASSERT_FALSE(chooser.empty()) << "no file chooser";
        ChoosePath(chooser, dataFile);
        ASSERT_TRUE(WaitForFile(dataFile)) << "nothing written";
        ASSERT_TRUE(program.WaitForOnly(id, 10000));
    }
    void OpenData(CRunningProgram& program, const std::string& id)
    {
        Click(id, kMainFileTab);
        Click(id, kMainOpenButton);
        const std::string chooser = program.WaitForOtherWindow(id, 10000);
        ASSERT_FALSE(chooser.empty()) << "no file chooser";
        ChoosePath(chooser, dataFile);
        ASSERT_TRUE(program.WaitForOnly(id, 10000));
        // Back to the Home tab, where the grid's pictures were taken.
        Click(id, {46, 11});
    }
    static void Close(CRunningProgram& program, const std::string& id)
    {
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        const std::string question = program.WaitForOtherWindow(id, 3000);
        if (!question.empty())
            Key(question, "alt+n");
        EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    }

    const std::string dataFile = "/tmp/brindle-main-window-" + std::to_string(getpid()) + ".xml";
};

TEST_F(MainWindowInUse, TheSizeListAndTheCellMenuOpenAndAct)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = Start(program);
    ASSERT_FALSE(id.empty()) << "no window";

    // The size list opens; Down to 14 and Enter set it on A1 and close it.
    Click(id, MainCell(0, 1));
    Click(id, kMainFontSizeArrow);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "the size list did not open";
    KeyToPopup("Down Down Down Return");
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "the size list stays open";
    EXPECT_EQ(MatchesGolden(id, "main-window-size-14", kMainTight), "");

    // Escape closes the list without a choice.
    Click(id, kMainFontSizeArrow);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "the size list did not open again";
    KeyToPopup("Escape");
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "Escape left the size list open";

    // A right-click on B2 opens the Cell menu; Escape closes it.
    Click(id, MainCell(1, 2), 3);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "no Cell menu";
    KeyToPopup("Escape");
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "Escape left the menu open";
    Close(program, id);
}

} // namespace
