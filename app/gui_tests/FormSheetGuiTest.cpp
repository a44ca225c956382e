// The program carrying a sheet of form controls, under a display server:
// clicking the linked check box writes its cell, dragging the scroll bar's
// thumb moves its linked cell along, and the button's macro reads both
// cells into the title of the message it shows.
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using program_gui::CRunningProgram;
using program_gui::Output;
using program_gui::Pause;
using program_gui::Shell;

// A window of the program other than its frame, once one shows.
std::string WaitForOtherFormWindow(const CRunningProgram& program, const std::string& frame, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        for (const std::string& id : program.Windows())
            if (id != frame)
                return id;
        Pause(100);
    }
    return {};
}

class FormSheetGui : public ::testing::Test {
protected:
    void SetUp() override { BRINDLE_REQUIRE_DISPLAY(); }

    void MouseAt(const std::string& id, int x, int y, const std::string& then)
    {
        Shell("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " " + then);
    }
};

TEST_F(FormSheetGui, ACheckBoxAndAScrollBarWriteTheirCellsAndTheButtonRunsItsMacro)
{
    CRunningProgram program(BRINDLE_FORM_SHEET_PROGRAM);
    ASSERT_TRUE(program.Started());
    const std::string id = program.WaitForWindow(15000);
    ASSERT_FALSE(id.empty()) << "no window";
    Shell("xdotool windowsize " + id + " 800 500");
    Shell("xdotool windowmove " + id + " 0 0");
    Pause(1500);

    // The sheet's top-left cell starts at (39, 155) of the window; the
    // shapes sit at their absolute places from there, 96 pixels an inch.
    // The check box "Linked" (its box at the left), unchecked as its empty
    // cell K2 says.
    MouseAt(id, 412, 388, "click 1");
    Pause(500);
    // The horizontal bar's thumb stands at 80 of 0..100; dragged to the
    // left end, the bar's cell K3 follows it down.
    MouseAt(id, 146, 292, "mousedown 1 sleep 0.2");
    MouseAt(id, 100, 292, "sleep 0.2");
    MouseAt(id, 40, 292, "sleep 0.2 mouseup 1");
    Pause(500);
    // "Run" runs Hello, whose message names both cells in its title.
    MouseAt(id, 100, 180, "click 1");
    const std::string message = WaitForOtherFormWindow(program, id, 10000);
    ASSERT_FALSE(message.empty()) << "the macro showed no message";
    Pause(300);
    std::string title = Output("xdotool getwindowname " + message);
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    EXPECT_EQ(title, "box True scroll 0");

    // The program, its book changed, is ended with the test.
}

} // namespace
