// The program as a person uses it, under a display server: a formula typed
// into a cell, the sample's buttons running their macros (a message, a user
// form), the tool windows behind F5 and Ctrl+F, and a value that survives
// saving, quitting, starting again and opening the saved file.
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using program_gui::CellSpot;
using program_gui::ChoosePath;
using program_gui::Click;
using program_gui::CRunningProgram;
using program_gui::CScreenSpot;
using program_gui::Key;
using program_gui::MatchesGolden;
using program_gui::Pause;
using program_gui::Shell;
using program_gui::StartSized;
using program_gui::Type;
using program_gui::WaitForFile;
using program_gui::WindowShot;

// Where things are in the 800 x 500 window: the File tab's buttons sit below
// its caption.
constexpr CScreenSpot kFileTab{110, 11};
constexpr CScreenSpot kSecondSheetTab{102, 482};
constexpr CScreenSpot kOpenButton{26, 50};
constexpr CScreenSpot kSaveButton{76, 50};
constexpr CScreenSpot kHelloButton{100, 290};
constexpr CScreenSpot kNoteButton{268, 290};
// Inside the note form: its text box, then its OK button.
constexpr CScreenSpot kNoteBox{100, 25};
constexpr CScreenSpot kNoteOk{220, 75};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramInUse : public ::testing::Test {
protected:
    void SetUp() override { BRINDLE_REQUIRE_DISPLAY(); }
    void TearDown() override { std::filesystem::remove(dataFile); }

    const std::string dataFile = "/tmp/brindle-in-use-" + std::to_string(getpid()) + ".xml";
};

TEST_F(ProgramInUse, AFormulaTheSampleButtonsAndTheToolKeys)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";

    // F6 takes =B5*2: twice the quantities' sum of 25.
    Click(id, CellSpot(5, 6));
    Type(id, "=B5*2");
    Key(id, "Return");

    // "Say hello" shows its message; once it is answered the macro writes F2.
    Click(id, kHelloButton);
    const std::string message = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(message.empty()) << "no message from the button's macro";
    Key(message, "Return");
    ASSERT_TRUE(program.WaitForOnly(id, 10000)) << "the message stays";

    // "Write a note" opens the form; its OK writes the typed text to F4.
    Click(id, kNoteButton);
    const std::string form = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(form.empty()) << "no user form";
    Click(form, kNoteBox);
    Type(form, "Call Anna");
    Click(form, kNoteOk);
    ASSERT_TRUE(program.WaitForOnly(id, 10000)) << "the form stays";
    EXPECT_EQ(MatchesGolden(id, "program-in-use"), "");

    // F5 opens Go To, Ctrl+F Find; Escape closes each.
    for (const char* key : {"F5", "ctrl+f"}) {
        Key(id, key);
        const std::string tool = program.WaitForOtherWindow(id, 10000);
        EXPECT_FALSE(tool.empty()) << key << " opened nothing";
        if (tool.empty())
            continue;
        Key(tool, "Escape");
        EXPECT_TRUE(program.WaitForOnly(id, 10000)) << key << ": Escape left the window open";
    }

    // After a click on a sheet tab, typing goes on into that sheet: A1 of
    // "Data" takes the text.
    Click(id, kSecondSheetTab);
    Type(id, "Units");
    Key(id, "Return");
    EXPECT_EQ(MatchesGolden(id, "program-in-use-second-sheet"), "");

    // The book changed: closing asks to save; "No" ends the program.
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    const std::string question = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(question.empty()) << "no save question";
    Key(question, "alt+n");
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

TEST_F(ProgramInUse, ASavedValueIsBackAfterARestartAndOpen)
{
    {
        CRunningProgram program(BRINDLE_PROGRAM);
        const std::string id = StartSized(program);
        ASSERT_FALSE(id.empty()) << "no window";
        Click(id, CellSpot(6, 2));
        Type(id, "Kept 42");
        Key(id, "Return");
        Click(id, kFileTab);
        Click(id, kSaveButton);
        const std::string chooser = program.WaitForOtherWindow(id, 10000);
        ASSERT_FALSE(chooser.empty()) << "no file chooser";
        ChoosePath(chooser, dataFile);
        ASSERT_TRUE(WaitForFile(dataFile)) << "nothing written";
        ASSERT_TRUE(program.WaitForOnly(id, 10000));
        // Saved: the close asks nothing.
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    }
    EXPECT_NE(ReadText(dataFile).find("Kept 42"), std::string::npos);

    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, kFileTab);
    Click(id, kOpenButton);
    const std::string chooser = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(chooser.empty()) << "no file chooser";
    ChoosePath(chooser, dataFile);
    ASSERT_TRUE(program.WaitForOnly(id, 10000));
    EXPECT_EQ(MatchesGolden(id, "program-reopened"), "");
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

TEST_F(ProgramInUse, YesToTheSaveQuestionOnClosingSavesTheBook)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(6, 3));
    Type(id, "Saved on close");
    Key(id, "Return");

    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    const std::string question = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(question.empty()) << "no save question";
    Key(question, "Return"); // Yes is the first button
    const std::string chooser = program.WaitForWindowOtherThan({id, question}, 10000);
    ASSERT_FALSE(chooser.empty()) << "Yes asked for no file";
    ChoosePath(chooser, dataFile);
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    EXPECT_NE(ReadText(dataFile).find("Saved on close"), std::string::npos);
}

// Started under a file-size limit smaller than its data file (a shell's
// ulimit, a quota), the program's save from the close question fails: the
// program says so and stays, its book still changed and nothing left on
// disk, and the next close asks again.
TEST_F(ProgramInUse, ASaveFailingPastTheFileSizeLimitKeepsTheProgramAndItsChanges)
{
    const std::string folder = "/tmp/brindle-fsize-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/book.xml";
    std::optional<CRunningProgram> started;
    {
        // The limit passes to the program; this process takes it back at once.
        rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = 512;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        started.emplace(BRINDLE_PROGRAM);
        ::setrlimit(RLIMIT_FSIZE, &before);
    }
    CRunningProgram& program = *started;
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(6, 3));
    Type(id, "Held 7");
    Key(id, "Return");

    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    const std::string question = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(question.empty()) << "no save question";
    Key(question, "Return"); // Yes
    const std::string chooser = program.WaitForWindowOtherThan({id, question}, 10000);
    ASSERT_FALSE(chooser.empty()) << "Yes asked for no file";
    ChoosePath(chooser, target);
    const std::string failure = program.WaitForWindowOtherThan({id, question, chooser}, 10000);
    ASSERT_FALSE(failure.empty()) << "no message of the failed save; the program ended with "
                                  << program.WaitForExit(2000).value_or(-1);
    Key(failure, "Return");
    ASSERT_TRUE(program.WaitForOnly(id, 10000)) << "the failed save closed the program";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a cut file or a temporary is left";

    // Still changed: the next close asks again, and No ends the program.
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    const std::string again = program.WaitForQuestionOrExit(id, 10000);
    ASSERT_FALSE(again.empty()) << "the changes were dropped without a question";
    Key(again, "alt+n");
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    std::filesystem::remove_all(folder);
}

} // namespace
