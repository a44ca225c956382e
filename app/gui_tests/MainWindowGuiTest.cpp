// The main window as a person uses it, under a display server: the ribbon's
// drop-downs and colour picker, the grid's context menu, cut and paste that
// survives saving and starting again, a macro's message box over the frame,
// and the sample's buttons after the book was opened again.
#include "app/Application.h"
#include "app/Frame.h"
#include "app/StartUp.h"
#include "app/tests/LateFailingXls.h"
#include "app/tests/PackedTestSupport.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "platform/FileDialog.h"
#include "platform/MessageDialog.h"
#include "platform/Timeouts.h"
#include "platform/RealWindow.h"
#include "platform/Surfaces.h"
#include "platform/tests/gui/RealDisplay.h"
#include "views/FormulaBarSite.h"
#include "views/FormulaEditorView.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using program_gui::CellSpot;
using program_gui::ChoosePath;
using program_gui::Click;
using program_gui::CScreenSpot;
using program_gui::CRunningProgram;
using program_gui::MatchesGolden;
using program_gui::Output;
using program_gui::Key;
using program_gui::Pause;
using program_gui::Shell;
using program_gui::StartSized;
using program_gui::Type;
using program_gui::WaitForFile;
using program_gui::WindowShot;

// Reference pictures of these tests are compared tightly: they were taken
// of the same program on the same virtual display.
constexpr Platform::GoldenTolerance kMainTight{8, 0.002};

// Where things are in the 800 x 500 window: the ribbon's boxes and arrows
// on its Home tab.
constexpr CScreenSpot kMainFileTab{110, 11};
constexpr CScreenSpot kMainOpenButton{26, 50};
constexpr CScreenSpot kMainSaveButton{76, 50};
constexpr CScreenSpot kMainFontSizeArrow{314, 38};
constexpr CScreenSpot kMainFillArrow{292, 68};
// The red of the picker's standard colours, which opens below the fill button.
constexpr CScreenSpot kMainPickerRed{262, 203};
// Copy in the Cell menu, from the point the menu opened at.
constexpr CScreenSpot kMainCellMenuCopy{38, 33};
constexpr CScreenSpot kMainHelloButton{100, 290};
constexpr CScreenSpot kMainNoteButton{268, 290};

class MainWindowInUse : public ::testing::Test {
protected:
    void SetUp() override { BRINDLE_REQUIRE_DISPLAY(); }
    void TearDown() override { std::filesystem::remove(dataFile); }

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
        const std::string question = program.WaitForQuestionOrExit(id, 3000);
        if (!question.empty())
            Key(question, "alt+n");
        EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    }

    const std::string dataFile = "/tmp/brindle-main-window-" + std::to_string(getpid()) + ".xml";
};

TEST_F(MainWindowInUse, TheSizeListAndTheCellMenuOpenAndAct)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";

    // The size list opens; Down to 14 and Enter set it on A1 and close it.
    Click(id, CellSpot(0, 1));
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
    Click(id, CellSpot(1, 2), 3);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "no Cell menu";
    KeyToPopup("Escape");
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "Escape left the menu open";
    Close(program, id);
}

TEST_F(MainWindowInUse, TheFillPickerColoursTheCellAndTheCellMenusCopyFillsTheClipboard)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";

    // The picker opens below its button; a click on red fills G10 and
    // closes it.
    Click(id, CellSpot(6, 10));
    Click(id, kMainFillArrow);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "the fill picker did not open";
    Click(id, kMainPickerRed);
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "the picker stays open";
    Click(id, CellSpot(0, 1));
    EXPECT_EQ(MatchesGolden(id, "main-window-filled-red", kMainTight), "");

    // Copy in the Cell menu of B2 puts its value on the desktop's clipboard,
    // where other programs read it.
    Shell("printf before | xclip -loops 1 -selection clipboard -i");
    const CScreenSpot b2 = CellSpot(1, 2);
    Click(id, b2, 3);
    ASSERT_FALSE(program.WaitForOtherWindow(id, 5000).empty()) << "no Cell menu";
    Click(id, {b2.x + kMainCellMenuCopy.x, b2.y + kMainCellMenuCopy.y});
    EXPECT_TRUE(program.WaitForOnly(id, 5000)) << "the menu stays open";
    std::string copied;
    for (int waited = 0; waited < 5000 && copied.find("12") == std::string::npos; waited += 250) {
        copied = Output("timeout 5 xclip -o -selection clipboard");
        Pause(250);
    }
    EXPECT_EQ(copied.substr(0, copied.find_last_not_of("\r\n") + 1), "12");
    Close(program, id);
}

// Tab keeps the keyboard in the grid: the active cell moves right, the
// digits typed go into it, and Return enters them instead of pressing a
// ribbon button (Cut would put F8 on the desktop's clipboard).
TEST_F(MainWindowInUse, TabMovesTheActiveCellAndTheTypedNumberGoesIntoIt)
{
    Shell("printf before | xclip -loops 1 -selection clipboard -i");
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(5, 8));
    Key(id, "Tab");
    Type(id, "77");
    Key(id, "Return");
    SaveData(program, id);
    std::ifstream in(dataFile);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    // G8: column 6, row 7 counted from 0.
    EXPECT_NE(saved.find("<c c=\"6\" r=\"7\" v=\"77\""), std::string::npos) << saved;
    EXPECT_EQ(Output("timeout 5 xclip -o -selection clipboard"), "before");
    Close(program, id);
}

// Closed while the cell editor holds a formula the program refuses, after a
// change that makes it ask about saving first: the questions and the
// refusal are answered and the program ends cleanly (a freed editor written
// to would end it with the sanitizer's report instead).
TEST_F(MainWindowInUse, ClosingWithARefusedFormulaInTheCellEditorEndsCleanly)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(5, 8));
    Type(id, "5");
    Key(id, "Return");
    Click(id, CellSpot(6, 9));
    Type(id, "=SUM(");
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    // The save question (No) and the refusal (OK), in whichever order.
    for (int answered = 0; answered < 4; ++answered) {
        const std::string dialog = program.WaitForQuestionOrExit(id, 3000);
        if (dialog.empty())
            break;
        Key(dialog, "alt+n");
        Pause(300);
        if (program.WaitForQuestionOrExit(id, 200) == dialog)
            Key(dialog, "Return");
    }
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

// The frame's own close of a changed book: a change typed into the grid
// makes the close ask; Cancel keeps the window and the change (a second
// close asks again), No ends the program without saving. A change a macro
// makes asks the same; an untouched book closes without a question.
TEST_F(MainWindowInUse, ClosingAChangedBookAsksAndCancelKeepsTheWindow)
{
    {
        CRunningProgram program(BRINDLE_PROGRAM);
        const std::string id = StartSized(program);
        ASSERT_FALSE(id.empty()) << "no window";
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        EXPECT_EQ(program.WaitForQuestionOrExit(id, 3000), "") << "an untouched book asks nothing";
        EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    }
    {
        CRunningProgram program(BRINDLE_PROGRAM);
        const std::string id = StartSized(program);
        ASSERT_FALSE(id.empty()) << "no window";
        Click(id, CellSpot(5, 8));
        Type(id, "5");
        Key(id, "Return");
        for (const char* answer : {"alt+c", "alt+n"}) {
            SCOPED_TRACE(answer);
            ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
            const std::string question = program.WaitForQuestionOrExit(id, 5000);
            ASSERT_FALSE(question.empty()) << "the close of a changed book asks nothing";
            Key(question, answer);
            if (std::string(answer) == "alt+c") {
                EXPECT_TRUE(program.WaitForOnly(id, 10000)) << "the question stays";
                EXPECT_FALSE(program.WaitForExit(1000).has_value()) << "Cancel ended the program";
                EXPECT_TRUE(program_gui::Viewable(id));
            }
        }
        EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
    }
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    // The button's macro shows a message, then writes a cell.
    Click(id, kMainHelloButton);
    const std::string message = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(message.empty()) << "no message from the button's macro";
    Key(message, "Return");
    ASSERT_TRUE(program.WaitForOnly(id, 10000)) << "the message stays";
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    const std::string question = program.WaitForQuestionOrExit(id, 5000);
    ASSERT_FALSE(question.empty()) << "the close after a macro's change asks nothing";
    Key(question, "alt+n");
    EXPECT_EQ(program.WaitForExit(10000), std::optional<int>(0));
}

// The tests that save a data file and open it again, apart: each starts the
// program more than once or reloads its book.
class MainWindowDataFile : public MainWindowInUse {};

TEST_F(MainWindowDataFile, ACutFormulaMovesWithItsReadersAndStaysMovedAfterSaveAndRestart)
{
    {
        CRunningProgram program(BRINDLE_PROGRAM);
        const std::string id = StartSized(program);
        ASSERT_FALSE(id.empty()) << "no window";
        // C2 (a price the book carries) takes a formula; D2 reads C2.
        Click(id, CellSpot(2, 2));
        Type(id, "=B3*2");
        Key(id, "Return");
        // Cut C2, paste at G6.
        Click(id, CellSpot(2, 2));
        Key(id, "ctrl+x");
        Click(id, CellSpot(6, 6));
        Key(id, "ctrl+v");
        SaveData(program, id);
        Close(program, id);
    }
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    OpenData(program, id);
    // G6 holds the formula (the bar shows it) and its value 10, D2 (=B2*G6)
    // shows 120, and C2 stays empty instead of the book's own price.
    Click(id, CellSpot(6, 6));
    EXPECT_EQ(MatchesGolden(id, "main-window-cut-moved", kMainTight), "");
    Close(program, id);
}

TEST_F(MainWindowInUse, TheFrameStaysDrawnUnderAMacrosMessageBox)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, kMainHelloButton);
    const std::string message = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(message.empty()) << "no message from the button's macro";
    Shell("xdotool windowmove --sync " + message + " 420 300");
    // The grid and the ribbon beside the box, as they were before it opened.
    // Whether the clicked button painted its focus (and the grid its loss)
    // before the macro held the screen depends on timing: those spots are
    // left out.
    const std::vector<Platform::IntRect> focusSpots{{0, 130, 110, 180}, {34, 268, 170, 312}};
    EXPECT_EQ(MatchesGolden(id, "main-window-under-message", kMainTight, focusSpots), "");
    Key(message, "Return");
    EXPECT_TRUE(program.WaitForOnly(id, 10000)) << "the message stays";
    Close(program, id);
}

TEST_F(MainWindowDataFile, TheBooksButtonsWorkAfterOpenReloadedIt)
{
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(5, 8));
    Type(id, "Saved");
    Key(id, "Return");
    SaveData(program, id);
    // A change, then File > Open of the data file: the changed book is
    // closed without saving and the book the program carries is loaded
    // again with the data file.
    Click(id, CellSpot(5, 9));
    Type(id, "Dropped");
    Key(id, "Return");
    Click(id, kMainFileTab);
    Click(id, kMainOpenButton);
    const std::string chooser = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(chooser.empty()) << "no file chooser";
    ChoosePath(chooser, dataFile);
    const std::string question = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(question.empty()) << "no save question for the changed book";
    Key(question, "alt+n");
    ASSERT_TRUE(program.WaitForOnly(id, 10000));
    Click(id, {46, 11});

    // Both buttons run their macros: the message, then the form.
    Click(id, kMainHelloButton);
    const std::string message = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(message.empty()) << "the hello button runs nothing after the reload";
    Key(message, "Return");
    ASSERT_TRUE(program.WaitForOnly(id, 10000)) << "the message stays";
    Click(id, kMainNoteButton);
    const std::string form = program.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(form.empty()) << "the note button runs nothing after the reload";
    Click(form, {220, 75}); // its OK
    EXPECT_TRUE(program.WaitForOnly(id, 10000)) << "the form stays";
    Close(program, id);
}

// File > Open over a changed book, in this process with the program's real
// windows: its question and file choosers are answered by scripts.
class CDataFileProgram {
public:
    CDataFileProgram()
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"gui-data-0001\" "
                          "title=\"Price list\" serial=\"5A\"><Contents><Sheets><Datasheet id=\"1\" "
                          "name=\"Sheet1\" /></Sheets></Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" "
                          "visibility=\"521061C061D563\" /></Sheets></Book>";
        const AppTest::Bytes archive = AppTest::MakeArchive({{"book.xml", xml}});
        const AppTest::Bytes file = AppTest::AddResources(AppTest::MinimalElf(), AppTest::WithTrailer(archive)).bytes;
        std::ofstream(m_programPath, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                              static_cast<std::streamsize>(file.size()));
        Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
            questions.push_back(request.text);
            return answer;
        });
        Platform::SetFileDialogScript([this](const Platform::FileDialogRequest& request) {
            return std::optional(Utils::DecodeUtf8(request.save ? savedAs : opened));
        });
        m_app.SetProgramPath(m_programPath);
        started = m_app.InitInstance();
    }
    ~CDataFileProgram()
    {
        m_app.ExitInstance();
        Platform::SetFileDialogScript({});
        Platform::SetMessageScript({});
        std::filesystem::remove(m_programPath);
    }
    static Quillan::CApplication& Application()
    {
        return static_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance());
    }
    static Spreadsheet::Datasheet& Sheet1()
    {
        return dynamic_cast<Spreadsheet::Datasheet&>(*Application().ActiveBook()->GetSheets().Item(std::uint32_t{0}));
    }
    static void TypeIntoA1(const char16_t* text) { Sheet1().GetCell(0, 0, true)->SetValue(_st_variant(text)); }
    static std::u16string A1()
    {
        const Spreadsheet::Cell* cell = Sheet1().FindCell(0, 0);
        return cell ? std::u16string(cell->Value().ToString()) : std::u16string();
    }
    // The ribbon's Open button of the main window.
    static void PressOpen() { Quillan::CFrames::Main()->OnControlCommand(u"RB.Open"); }

    bool started = false;
    int answer = 2;
    std::string opened, savedAs;
    std::vector<std::u16string> questions;
    static constexpr const char16_t* kQuestion = u"File 'Price list' was changed. Do you want to save the changes?";

private:
    const std::string m_programPath = "/tmp/brindle-data-program-" + std::to_string(getpid());
    Quillan::CQuillanApp m_app;
};

TEST_F(MainWindowDataFile, CancelInOpensQuestionKeepsTheChangedBookInItsWindow)
{
    CDataFileProgram program;
    ASSERT_TRUE(program.started);
    Spreadsheet::Book* book = program.Application().ActiveBook();
    program.TypeIntoA1(u"kept");
    ASSERT_TRUE(book->ExportData(Utils::DecodeUtf8(dataFile)));
    program.opened = dataFile;
    program.TypeIntoA1(u"typed");
    program.PressOpen();
    EXPECT_EQ(program.questions, std::vector<std::u16string>{program.kQuestion});
    EXPECT_EQ(program.Application().ActiveBook(), book);
    EXPECT_TRUE(book->IsModified());
    EXPECT_EQ(program.A1(), u"typed");
    EXPECT_EQ(Quillan::CFrames::Count(), 1u);
    ASSERT_NE(Quillan::CFrames::Main()->AttachedWindow(), nullptr);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), book);
    // Closing the window asks again.
    program.questions.clear();
    EXPECT_FALSE(Quillan::CFrames::Main()->RequestClose());
    EXPECT_EQ(program.questions, std::vector<std::u16string>{program.kQuestion});
}

TEST_F(MainWindowDataFile, YesInOpensQuestionSavesTheDataFileThatOpenReadsBack)
{
    CDataFileProgram program;
    ASSERT_TRUE(program.started);
    program.TypeIntoA1(u"first");
    ASSERT_TRUE(program.Application().ActiveBook()->ExportData(Utils::DecodeUtf8(dataFile)));
    program.opened = dataFile;
    program.PressOpen();
    ASSERT_EQ(program.A1(), u"first");
    program.TypeIntoA1(u"second");
    program.answer = 6;
    program.PressOpen();
    EXPECT_EQ(program.questions, std::vector<std::u16string>{program.kQuestion});
    EXPECT_EQ(program.A1(), u"second");
    EXPECT_FALSE(program.Application().ActiveBook()->IsModified());
    EXPECT_EQ(Quillan::CFrames::Count(), 1u);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), program.Application().ActiveBook());
}

// With files in the toolkit's list of recent ones, an open chooser given no
// folder started in that list, and each key typed into its location bar
// went to a widget not realized: a Gtk-CRITICAL on the console. Criticals
// are made fatal here, so one ends the program and the open fails.
// Apart from the other data-file tests: run before them in one process, it
// left the in-process frame of a later one without the keys typed to it.
class MainWindowRecentFiles : public MainWindowDataFile {};

TEST_F(MainWindowRecentFiles, TheOpenChooserTakesATypedPathWithoutACriticalWhenRecentFilesAreListed)
{
    const std::string dataHome = "/tmp/brindle-recent-" + std::to_string(getpid());
    struct Environment {
        explicit Environment(const std::string& dataHome)
        {
            std::filesystem::create_directories(dataHome);
            ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            ::setenv("G_DEBUG", "fatal-criticals", 1);
        }
        ~Environment()
        {
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("G_DEBUG");
        }
    } environment(dataHome);
    const char* stamp = "2026-01-01T00:00:00Z";
    std::ofstream(dataHome + "/recently-used.xbel")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "<bookmark href=\"file://" << dataFile << "\" added=\"" << stamp << "\" modified=\"" << stamp
        << "\" visited=\"" << stamp << "\"><info><metadata owner=\"http://freedesktop.org\">"
           "<mime:mime-type type=\"application/xml\"/><bookmark:applications><bookmark:application "
           "name=\"brindle\" exec=\"brindle %u\" modified=\""
        << stamp << "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n</xbel>\n";
    CRunningProgram program(BRINDLE_PROGRAM);
    const std::string id = StartSized(program);
    ASSERT_FALSE(id.empty()) << "no window";
    Click(id, CellSpot(5, 8));
    Type(id, "5");
    Key(id, "Return");
    SaveData(program, id);
    OpenData(program, id);
    Close(program, id);
    std::filesystem::remove_all(dataHome);
}

// A book that fails to load after its window was made leaves no second window, and the main window keeps its
// book and grid.
TEST_F(MainWindowDataFile, ABookThatFailsLateLeavesNoWindowBehind)
{
    CDataFileProgram program;
    ASSERT_TRUE(program.started);
    const std::string bytes = AppTest::LateFailingXls(std::string(BRINDLE_GOLDEN_DIR) +
                                                      "/../../../storage/xls/tests/data/fixtures/xlwt.xls");
    ASSERT_FALSE(bytes.empty());
    const std::string path = dataFile + ".xls";
    std::ofstream(path, std::ios::binary) << bytes;
    Spreadsheet::Book* own = program.Application().ActiveBook();
    EXPECT_EQ(program.Application().OpenBook(Utils::DecodeUtf8(path)), nullptr);
    for (int turn = 0; turn < 10; ++turn)
        Platform::HandlePendingEvents();
    std::filesystem::remove(path);
    EXPECT_EQ(program.questions.size(), 1u); // the load's refusal
    EXPECT_EQ(Quillan::CFrames::Count(), 1u);
    EXPECT_EQ(program.Application().ActiveBook(), own);
    ASSERT_NE(Quillan::CFrames::Main()->AttachedWindow(), nullptr);
    EXPECT_EQ(Quillan::CFrames::Main()->AttachedWindow()->GetBook(), own);
}

// A close of the main window that arrives while a box the program shows for
// itself is about to come up (one shown from a callback of the loop, as the
// note of circular references is, with no code and no command under way)
// waits for the safe point: the box's caller may still hold the frame.
TEST_F(MainWindowDataFile, ACloseArrivingUnderTheProgramsOwnBoxWaitsForTheSafePoint)
{
    CDataFileProgram program;
    ASSERT_TRUE(program.started);
    Quillan::CFrame* frame = Quillan::CFrames::Main();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->RealWindow(), nullptr);
    const unsigned long id = frame->RealWindow()->NativeId();
    bool shown = false, liveAfterTheBox = false;
    program.Application().startTimer(0, [&] {
        // The close is waiting when the box handles what waits before it shows.
        ASSERT_TRUE(Platform::SendCloseRequest(id));
        Pause(500);
        program.Application().MsgBox(u"A note of the program's own", 0);
        liveAfterTheBox = Quillan::CFrames::IsLive(frame);
        shown = true;
    });
    for (int turn = 0; turn < 100 && !shown; ++turn) {
        Platform::HandlePendingEvents();
        Pause(20);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(program.questions, std::vector<std::u16string>{u"A note of the program's own"});
    EXPECT_TRUE(liveAfterTheBox) << "the frame closed inside the box's loop";
    // The close was kept for the safe point, where it is carried out.
    program.Application().RunSafePoint();
    EXPECT_EQ(Quillan::CFrames::Count(), 0u);
}

// The same close arriving behind the Return that commits a refused formula
// typed into the cell: the box that says why is shown from inside the
// editor's commit, which goes on with the frame's editors once the box is
// answered. The close waits for the safe point and the refused text stays
// in the editor meanwhile (a frame closed under the box would leave the
// commit its freed editor, and the sanitizer's report would end the test).
TEST_F(MainWindowDataFile, ACloseArrivingUnderARefusedFormulasBoxLeavesTheEditorAlive)
{
    CDataFileProgram program;
    ASSERT_TRUE(program.started);
    Quillan::CFrame* frame = Quillan::CFrames::Main();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->RealWindow(), nullptr);
    const unsigned long id = frame->RealWindow()->NativeId();
    const auto handle = [](int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            Platform::HandlePendingEvents();
            Pause(20);
        }
    };
    Shell("timeout 5 xdotool windowfocus --sync " + std::to_string(id));
    handle(25);
    frame->FocusMainView();
    Shell("xdotool type --delay 20 '=SUM('");
    handle(50);
    FormulaEditor::CFormulaBarSite& site = frame->BarSite();
    ASSERT_TRUE(site.IsEditing()) << "the typing did not reach the cell";
    // No to the save question wherever the close is carried out.
    program.answer = 7;
    ASSERT_NE(site.ActiveEditor(), nullptr);
    ASSERT_EQ(site.ActiveEditor()->Text(), u"=SUM(");
    // Both wait in the display's queue before the loop turns: the Return's
    // commit brings the box, whose handling of what waits takes the close.
    Shell("xdotool key Return");
    ASSERT_TRUE(Platform::SendCloseRequest(id));
    Pause(500);
    handle(25);
    ASSERT_EQ(program.questions.size(), 1u) << "not the refusal's box alone";
    EXPECT_NE(program.questions.front(), program.kQuestion);
    ASSERT_TRUE(Quillan::CFrames::IsLive(frame)) << "the frame closed inside the box's loop";
    EXPECT_TRUE(site.IsEditing());
    ASSERT_NE(site.ActiveEditor(), nullptr);
    // As typed: the Return that brought the box adds nothing.
    EXPECT_EQ(site.ActiveEditor()->Text(), u"=SUM(");
    // Carried out there: the editor commits once more and the save
    // question (No) lets the frame go.
    program.Application().RunSafePoint();
    EXPECT_EQ(Quillan::CFrames::Count(), 0u);
}

} // namespace
