// A macro that never ends, started by a button of the running program under
// a display server, stops on Escape with the interrupt error, after which
// the program works on; the input box a running macro opens is drawn. The
// test packs its own book into a copy of the program.
#include "platform/RealWindow.h"
#include "platform/tests/gui/RealDisplay.h"

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using program_gui::CRunningProgram;
using program_gui::Output;
using program_gui::Pause;
using program_gui::Shell;
using program_gui::Viewable;

std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

// A one-sheet book whose code is a book module and Module1; buttons are
// {caption, macro}, one below the other from the sheet's top-left corner.
// formsXml and formModulesXml add user forms and their object modules.
// sheetCode, when given, is Sheet1's own module, and a second sheet "Data"
// comes after Sheet1.
std::string BookXml(const std::string& bookCode, const std::string& moduleCode,
                    const std::vector<std::pair<std::string, std::string>>& buttons,
                    const std::string& formsXml = {}, const std::string& formModulesXml = {},
                    const std::string& sheetCode = {})
{
    std::string shapes;
    int top = 100;
    for (const auto& [caption, macro] : buttons) {
        shapes += "<Button id=\"" + std::to_string(top) + "\" name=\"" + macro + "\" macro=\"" + macro +
                  "\"><Anchor><Absolute x=\"100\" y=\"" + std::to_string(top) +
                  "\" cx=\"1100\" cy=\"300\" /></Anchor><Text><Block><Div text=\"" + caption +
                  "\" /></Block></Text></Button>";
        top += 400;
    }
    const bool second = !sheetCode.empty();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"trust-gui\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" />" +
           std::string(second ? "<Datasheet id=\"2\" name=\"Data\" />" : "") + "</Sheets></Contents><Sheets>"
           "<Datasheet id=\"1\" codeName=\"Sheet1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Shapes>" +
           shapes + "</Shapes><Cells><c c=\"0\" r=\"19\" s=\"data\" /></Cells></Datasheet>" +
           (second ? "<Datasheet id=\"2\" codeName=\"Sheet2\" name=\"Data\" visibility=\"2380708062D011\" />" : "") +
           "</Sheets><Project>" + formsXml + "<Modules><ObjectModule name=\"ThisWorkbook\"><Code>" + XmlText(bookCode) +
           "</Code><Owner class=\"book\" /></ObjectModule><CodeModule name=\"Module1\"><Code>" +
           XmlText(moduleCode) + "</Code></CodeModule>" + formModulesXml +
           (second ? "<ObjectModule name=\"Sheet1\"><Code>" + XmlText(sheetCode) +
                         "</Code><Owner class=\"sheet\" name=\"Sheet1\" /></ObjectModule>"
                   : std::string()) +
           "</Modules></Project></Book>";
}

// A book of one Sub per {name, body}, each run by a button of its name,
// and the procedures those call.
std::string ButtonMacrosBook(const std::vector<std::pair<std::string, std::string>>& bodies,
                             const std::string& called = "")
{
    std::string code = called;
    std::vector<std::pair<std::string, std::string>> buttons;
    for (const auto& [name, body] : bodies) {
        code += "Sub " + name + "()\n    " + body + "\nEnd Sub\n";
        buttons.emplace_back(name, name);
    }
    return BookXml("", code, buttons);
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class InterruptGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BRINDLE_REQUIRE_DISPLAY();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The program carrying the book, packed and added the way the build
    // adds the sample; `name` tells apart programs packed side by side.
    std::string PackProgram(const std::string& bookXml, const std::string& name = "brindle") const
    {
        const std::string book = folder + "/" + name + ".xml", package = folder + "/" + name + ".rsrc",
                          program = folder + "/" + name;
        std::ofstream(book) << bookXml;
        if (!Shell(std::string(BRINDLE_PACK_BOOK) + " --out " + package + " " + book) ||
            !Shell(std::string(BRINDLE_OBJCOPY) + " --add-section .rsrc=" + package +
                   " --set-section-flags .rsrc=readonly,data " + BRINDLE_LINKED_PROGRAM + " " + program))
            return {};
        return program;
    }
    std::string Start(CRunningProgram& program)
    {
        if (!program.Started())
            return {};
        const std::string id = program.WaitForWindow(15000);
        if (id.empty())
            return {};
        Shell("xdotool windowsize --sync " + id + " 800 500");
        Shell("xdotool windowmove --sync " + id + " 0 0");
        Pause(1000);
        return id;
    }
    // The n-th button (from 0), its place in the 800 x 500 window: the
    // sheet starts at (39, 155), 96 pixels an inch.
    static void ClickButton(const std::string& window, int n)
    {
        Shell(program_gui::PointerTo(window, 100, 180 + 38 * n) + " click 1");
    }
    // The window of that title a button's macro shows; a loaded machine may
    // miss the first click while the window settles. Empty when none came.
    static std::string ShowByButton(const std::string& window, int n, const std::string& title, int timeoutMs = 5000)
    {
        std::string shown;
        for (int attempt = 0; attempt < 2 && shown.empty(); ++attempt) {
            ClickButton(window, n);
            shown = WaitForTitle(title, timeoutMs);
        }
        return shown;
    }
    // The form "Order" a button's macro shows.
    static std::string ShowFormByButton(const std::string& window, int n) { return ShowByButton(window, n, "Order"); }
    // Typed through the server's test extension, as a keyboard types: the
    // program ignores keys sent straight to a window.
    static void Key(const std::string& window, const std::string& key)
    {
        Shell("timeout 5 xdotool windowfocus --sync " + window);
        Shell("xdotool key " + key);
    }
    // A visible window of that exact title.
    static std::string WaitForTitle(const std::string& title, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            const std::string found = Output("xdotool search --onlyvisible --name '^" + title + "$'");
            if (!found.empty())
                return found.substr(0, found.find('\n'));
            Pause(100);
        }
        return {};
    }
    // The titles of the program's windows, for a failure's message.
    static std::string Titles(const CRunningProgram& running)
    {
        std::string titles;
        for (const std::string& window : running.Windows())
            titles += " [" + Trimmed(Output("xdotool getwindowname " + window)) + "]";
        return titles;
    }
    // Looks for boxes every tenth of a second (`look` answers those it finds
    // and says whether there were any) until `done` says all the boxes the
    // case expects have come and none has come for `quietMs`, or `timeoutMs`
    // has passed. The quiet time is what a box that must not come (a
    // procedure run twice, input let through once a box is answered) has to
    // show in: such a box follows the last expected one within a moment, so
    // the wait ends there rather than at a time long enough for everything.
    // The time out is generous, for a loaded machine that shows boxes
    // slowly: a case that goes as it should ends at its last box.
    template <class Look, class Done>
    static void WatchBoxes(Look look, Done done, int timeoutMs, int quietMs = 3000)
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto lastBox = start;
        while (Clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            if (look())
                lastBox = Clock::now();
            else if (done() && Clock::now() - lastBox >= std::chrono::milliseconds(quietMs))
                return;
            Pause(100);
        }
    }
    const std::string folder = "/tmp/brindle-interrupt-gui-" + std::to_string(getpid());
};

// The cases are long (each starts the program several times), so they are
// three suites of one fixture: each suite is a test process of its own and
// none of them comes near the run's time limit on a loaded machine.
class InterruptGuiCloses : public InterruptGui {};
class InterruptGuiNested : public InterruptGui {};

// A button's endless macro stops on Escape with the interrupt error, and the
// program then takes a formula as usual: the second button's message names
// the typed cell's value in its title.
TEST_F(InterruptGui, EscapeStopsAnEndlessMacroAndTheProgramWorksOn)
{
    const std::string program = PackProgram(BookXml(
        "", "Sub Spin()\n    Do: Loop\nEnd Sub\nSub Show()\n    MsgBox \"value\", 0, \"F2 \" & Sheet1.Range(\"F2\").Value\nEnd Sub\n",
        {{"Spin", "Spin"}, {"Show", "Show"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";

    // A loaded machine may miss the first click while the window settles;
    // the button is pressed once more then. A loop that never looks at the
    // keyboard shows no error after either press.
    std::string error;
    std::chrono::steady_clock::duration waited{};
    for (int attempt = 0; attempt < 2 && error.empty(); ++attempt) {
        ClickButton(id, 0);
        Pause(1000);
        EXPECT_TRUE(WaitForTitle("Error", 300).empty()) << "the macro ended on its own";
        const auto pressed = std::chrono::steady_clock::now();
        Key(id, "Escape");
        error = WaitForTitle("Error", 5000);
        waited = std::chrono::steady_clock::now() - pressed;
    }
    ASSERT_FALSE(error.empty()) << "Escape did not stop the macro";
    // Generous for a loaded machine.
    EXPECT_LT(waited, std::chrono::seconds(3));
    Key(error, "Escape");
    ASSERT_TRUE(running.WaitForOnly(id, 10000)) << "the error window stays";

    // F2 of the 800 x 500 window, then the second button.
    Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
    Shell("timeout 5 xdotool windowfocus --sync " + id);
    Shell("xdotool type --delay 20 '=6*7'");
    Key(id, "Return");
    ClickButton(id, 1);
    const std::string message = running.WaitForOtherWindow(id, 10000);
    ASSERT_FALSE(message.empty()) << "the second macro showed nothing";
    Pause(300);
    EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + message)), "F2 42");
    Key(message, "Return");
}

// Every kind of endless macro stops on the user's stop key within a second,
// whatever its error handling: a plain loop, one under Resume Next, a
// handler resuming its failing statement, a loop of DoEvents (the key
// reaches the window there), one whose passes each take a while, and
// counted loops that only call a Sub or grow a text piece by piece.
TEST_F(InterruptGui, EscapeAndCtrlBreakStopEveryKindOfEndlessMacro)
{
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"Plain", "Do: Loop"},
        {"ResumeNext", "On Error Resume Next\n    Do: Loop"},
        {"Resuming", "On Error GoTo Failed\n    x = 1 / 0\n    Exit Sub\nFailed:\n    Resume"},
        {"Events", "Do: DoEvents: Loop"},
        {"Slow", "Do\n        i = i + 1\n        Range(\"A1:T500\").Value = i\n    Loop"},
        {"Calls", "For i = 1 To 1E+15\n        Pass i\n    Next"},
        {"Appends", "For i = 1 To 1E+15\n        s = \"\"\n        For j = 1 To 50\n"
                    "            s = s & Chr(65 + j Mod 26)\n        Next\n    Next"},
    };
    const std::string program =
        PackProgram(ButtonMacrosBook(bodies, "Sub Pass(v)\n    v = v + 0\nEnd Sub\n"));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";

    for (const char* key : {"Escape", "ctrl+Break"}) {
        for (std::size_t n = 0; n < bodies.size(); ++n) {
            const std::string what = bodies[n].first + " " + key;
            // A loaded machine may miss a click while the window settles.
            std::string error;
            std::chrono::steady_clock::duration waited{};
            for (int attempt = 0; attempt < 2 && error.empty(); ++attempt) {
                ClickButton(id, static_cast<int>(n));
                Pause(600);
                EXPECT_TRUE(WaitForTitle("Error", 100).empty()) << what << ": the macro ended on its own";
                // Timed from the key's arrival: focusing the window and
                // starting the tool take a loaded machine a while of their own.
                Key(id, key);
                const auto pressed = std::chrono::steady_clock::now();
                error = WaitForTitle("Error", 3000);
                waited = std::chrono::steady_clock::now() - pressed;
            }
            ASSERT_FALSE(error.empty()) << what << " did not stop the macro";
            EXPECT_LT(waited, std::chrono::milliseconds(1000)) << what;
            Key(error, "Escape");
            ASSERT_TRUE(running.WaitForOnly(id, 10000)) << what << ": the error window stays";
        }
    }
}

// A value typed into A1 recalculates twenty formulas that each call an
// endless cell function: one Escape ends the whole recalculation and is
// reported once, after which the program answers its buttons.
TEST_F(InterruptGui, OneEscapeEndsARecalculationOfEndlessCellFunctions)
{
    const std::string program = PackProgram(BookXml(
        "Private Sub Workbook_Open()\n    Sheet1.Range(\"A1\").Value = 1\n"
        "    Sheet1.Range(\"D1:D20\").Formula = \"=IF($A$1=1,0,Slow($A$1))\"\nEnd Sub\n",
        "Function Slow(x)\n    Do: Loop\nEnd Function\nSub Show()\n    MsgBox \"shown\", 0, \"Answered\"\nEnd Sub\n",
        {{"Show", "Show"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";

    // A1 of the 800 x 500 window (below the button's corner).
    Shell(program_gui::PointerTo(id, 60, 162) + " click 1");
    Shell("timeout 5 xdotool windowfocus --sync " + id);
    Shell("xdotool type --delay 20 '2'");
    Key(id, "Return");
    Pause(1000);
    EXPECT_TRUE(WaitForTitle("Error", 100).empty()) << "the recalculation ended on its own";
    Key(id, "Escape");
    const std::string error = WaitForTitle("Error", 5000);
    ASSERT_FALSE(error.empty()) << "one Escape did not end the recalculation";
    Key(error, "Escape");
    ASSERT_TRUE(running.WaitForOnly(id, 10000)) << "the error window stays";
    EXPECT_TRUE(WaitForTitle("Error", 1500).empty()) << "the stop was reported again";
    const std::string answered = ShowByButton(id, 0, "Answered", 3000);
    ASSERT_FALSE(answered.empty()) << "the program does not answer after the stop";
    Key(answered, "Return");
}

// A macro that shows a message box or an input box in an endless loop: in
// the box, Escape answers it as the box does (the loop goes on), and
// Ctrl+Break closes it and stops the macro with the interrupt error.
TEST_F(InterruptGui, CtrlBreakInARunningMacrosBoxStopsTheMacro)
{
    const std::vector<std::pair<std::string, std::string>> loops = {
        {"Boxes", "Do: MsgBox \"again\", 0, \"Again\": Loop"},
        {"Inputs", "Do: r = InputBox(\"again\", \"Again\"): Loop"},
    };
    const std::string program = PackProgram(ButtonMacrosBook(loops));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    for (std::size_t n = 0; n < loops.size(); ++n) {
        const std::string& what = loops[n].first;
        std::string box = ShowByButton(id, static_cast<int>(n), "Again");
        ASSERT_FALSE(box.empty()) << what << ": no box";
        Key(box, "Escape");
        Pause(500);
        box = WaitForTitle("Again", 5000);
        ASSERT_FALSE(box.empty()) << what << ": Escape ended the loop";
        Key(box, "ctrl+Break");
        const std::string error = WaitForTitle("Error", 5000);
        ASSERT_FALSE(error.empty()) << what << ": Ctrl+Break did not stop the macro";
        EXPECT_TRUE(WaitForTitle("Again", 300).empty()) << what << ": the loop goes on";
        Key(error, "Escape");
        ASSERT_TRUE(running.WaitForOnly(id, 10000)) << what << ": the error window stays";
    }
}

// While a macro runs, a resize of the window shows its last picture (not a
// blank frame), and a close asked for stops the macro rather than being
// lost, and is carried out once the macro has ended.
TEST_F(InterruptGui, ARunningMacrosWindowStaysDrawnAndAnswersItsClose)
{
    const std::string program = PackProgram(BookXml("", "Sub Spin()\n    Do: Loop\nEnd Sub\n", {{"Spin", "Spin"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    ClickButton(id, 0);
    Pause(1000);
    ASSERT_TRUE(WaitForTitle("Error", 100).empty()) << "the macro ended on its own";
    Shell("xdotool windowsize --sync " + id + " 900 600");
    Pause(1000);
    const std::optional<Platform::ImageSurface> shot = program_gui::WindowShot(id);
    ASSERT_TRUE(shot.has_value()) << "no picture of the window";
    std::size_t drawn = 0;
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x)
            drawn += (shot->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    // The ribbon, the grid's lines and headers, the button: far more than a
    // sliver of the frame.
    EXPECT_GT(drawn, static_cast<std::size_t>(shot->Width()) * shot->Height() / 20) << "the frame is blank";
    // The close stops the macro (its report may show first) and then
    // closes the unchanged book's window: the program ends cleanly.
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    for (std::string error; !(error = running.WaitForQuestionOrExit(id, 5000)).empty();) {
        EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + error)), "Error");
        Key(error, "Escape");
        for (int waited = 0; waited < 3000 && Viewable(error); waited += 100)
            Pause(100);
    }
    EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the close was not carried out";
}

// Macros run with screen updating off: the input box one opens still shows
// its prompt, text and buttons, and Return answers with the text.
TEST_F(InterruptGui, AnInputBoxOfARunningMacroIsDrawn)
{
    const std::string program = PackProgram(BookXml(
        "", "Sub Ask()\n    r = InputBox(\"Your name?\", \"Question\", \"Ada\")\n"
            "    MsgBox \"got\", 0, \"Answer \" & r\nEnd Sub\n",
        {{"Ask", "Ask"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    const std::string box = ShowByButton(id, 0, "Question");
    ASSERT_FALSE(box.empty()) << "no input box";
    EXPECT_EQ(program_gui::MatchesGolden(box, "input-box-of-a-running-macro"), "");
    Key(box, "Return");
    EXPECT_FALSE(WaitForTitle("Answer Ada", 5000).empty()) << "Return did not answer with the text";
}

// A user form titled "Order" whose OK button runs the given code, and
// its object module.
std::string OkFormXml()
{
    return "<Forms><Form className=\"UserForm1\" caption=\"Order\" width=\"3000\" height=\"2000\" "
           "showModal=\"0\" startupPosition=\"2\"><Controls>"
           "<Button name=\"OK\" caption=\"OK\" left=\"100\" top=\"-100\" width=\"1000\" height=\"400\" />"
           "</Controls></Form></Forms>";
}
std::string OkFormModuleXml(const std::string& okCode)
{
    return "<ObjectModule name=\"UserForm1\"><Code>" + XmlText("Sub OK_Click()\n    " + okCode + "\nEnd Sub\n") +
           "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule>";
}

// Ctrl+Break in a modal form a macro showed closes the form and stops the
// macro with the interrupt error, right after its Show: at once, and after
// a message box of the form's button was answered (the box's own watch for
// the key gives the form's back).
TEST_F(InterruptGui, CtrlBreakInAModalFormStopsTheMacroThatShowedIt)
{
    const std::string code = "Sub Modal()\n    UserForm1.Show 1\n    MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n";
    const std::string program = PackProgram(
        BookXml("", code, {{"Modal", "Modal"}}, OkFormXml(), OkFormModuleXml("MsgBox \"ok\", 0, \"Answered\"")));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    for (const bool boxFirst : {false, true}) {
        SCOPED_TRACE(boxFirst ? "after a box" : "at once");
        const std::string form = ShowFormByButton(id, 0);
        ASSERT_FALSE(form.empty()) << "no form";
        Pause(300);
        if (boxFirst) {
            // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down.
            Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
            const std::string box = WaitForTitle("Answered", 5000);
            ASSERT_FALSE(box.empty()) << "no box of the form's button";
            Key(box, "Return");
            for (int waited = 0; waited < 3000 && Viewable(box); waited += 100)
                Pause(100);
            ASSERT_FALSE(WaitForTitle("Order", 1000).empty()) << "the form went with the box";
        }
        Key(form, "ctrl+Break");
        const std::string error = WaitForTitle("Error", 5000);
        ASSERT_FALSE(error.empty()) << "Ctrl+Break did not stop the macro";
        EXPECT_TRUE(WaitForTitle("Order", 100).empty()) << "the form stays";
        EXPECT_TRUE(WaitForTitle("Ran on", 100).empty()) << "the macro ran on";
        Key(error, "Escape");
        ASSERT_TRUE(running.WaitForOnly(id, 10000)) << "the error window stays";
    }
}

// A macro waiting in a DoEvents loop for the user's typing gets it: the keys
// typed into a cell reach the grid rather than being taken by the check for
// the stop keys.
TEST_F(InterruptGui, DoEventsLetsTheUsersTypingReachTheSheet)
{
    const std::string program = PackProgram(BookXml(
        "", "Sub Wait()\n    Do While Sheet1.Range(\"F2\").Value = \"\": DoEvents: Loop\n"
            "    MsgBox \"got\", 0, \"Typed \" & Sheet1.Range(\"F2\").Value\nEnd Sub\n",
        {{"Wait", "Wait"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    ClickButton(id, 0);
    Pause(1000);
    // F2 of the 800 x 500 window.
    Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
    Shell("timeout 5 xdotool windowfocus --sync " + id);
    Shell("xdotool type --delay 20 '4217'");
    Key(id, "Return");
    EXPECT_FALSE(WaitForTitle("Typed 4217", 5000).empty()) << "the typing did not reach the sheet";
}

// The close button of a user form pressed while another procedure runs
// reaches the form inside that procedure's message box (its loop handles
// what waits before the box shows): the form's QueryClose does not run
// there and the form stays; closed again once the box is answered, its
// QueryClose runs and it closes.
TEST_F(InterruptGui, AFormsCloseInsideAnotherLoopRunsNoneOfItsCodeThere)
{
    const std::string code = "Declare Function usleep Lib \"libc.so.6\" (ByVal micros As Long) As Long\n"
                             "Sub Modeless()\n    UserForm1.Show 0\nEnd Sub\n"
                             "Sub Box()\n    usleep 2000000\n    MsgBox \"waiting\", 0, \"Waiting\"\nEnd Sub\n";
    const std::string formModule =
        "<ObjectModule name=\"UserForm1\"><Code>" +
        XmlText("Sub UserForm_QueryClose(Cancel As Integer, CloseMode As Integer)\n"
                "    MsgBox \"asked\", 0, \"Queried\"\nEnd Sub\n") +
        "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule>";
    const std::string program =
        PackProgram(BookXml("", code, {{"Modeless", "Modeless"}, {"Box", "Box"}}, OkFormXml(), formModule));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    const std::string form = ShowFormByButton(id, 0);
    ASSERT_FALSE(form.empty()) << "no form";
    Pause(500);
    // The close asked while Box sleeps waits for the next loop: its box's.
    ClickButton(id, 1);
    Pause(500);
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(form)));
    const std::string waiting = WaitForTitle("Waiting", 5000);
    ASSERT_FALSE(waiting.empty()) << "no message box (the form's QueryClose ran first: "
                                  << !WaitForTitle("Queried", 100).empty() << ")";
    Pause(500);
    EXPECT_TRUE(WaitForTitle("Queried", 100).empty()) << "the form's QueryClose ran inside the box's loop";
    EXPECT_FALSE(WaitForTitle("Order", 100).empty()) << "the form closed inside the box's loop";
    if (const std::string queried = WaitForTitle("Queried", 100); !queried.empty())
        Key(queried, "Return");
    Key(waiting, "Return");
    for (int waited = 0; waited < 3000 && Viewable(waiting); waited += 100)
        Pause(100);
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(form)));
    const std::string queried = WaitForTitle("Queried", 5000);
    ASSERT_FALSE(queried.empty()) << "the form's QueryClose did not run";
    Key(queried, "Return");
    for (int waited = 0; waited < 3000 && Viewable(form); waited += 100)
        Pause(100);
    EXPECT_TRUE(WaitForTitle("Order", 100).empty()) << "the form stays";
    ASSERT_TRUE(running.WaitForOnly(id, 10000));
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0));
}

// Application.Quit or the book's own close from the button of a user form
// shown modeless (the macro that showed it has ended) or modal (that macro
// waits in its Show): the changed book asks its save question once and the
// program ends cleanly, and the showing macro runs nothing after the books
// have gone.
TEST_F(InterruptGui, QuitFromAUserFormsButtonEndsTheProgramCleanly)
{
    const std::string code = "Sub Modeless()\n    UserForm1.Show 0\nEnd Sub\n"
                             "Sub Modal()\n    UserForm1.Show 1\n    Sheet1.Range(\"A1\").Value = 1\n"
                             "    MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n";
    for (const char* ending : {"Application.Quit", "ThisWorkbook.Close"}) {
        const std::string program =
            PackProgram(BookXml("", code, {{"Modeless", "Modeless"}, {"Modal", "Modal"}}, OkFormXml(),
                                OkFormModuleXml("Sheet1.Range(\"B1\").Value = 2\n    " + std::string(ending))));
        ASSERT_FALSE(program.empty()) << "the program was not packed";
        for (int button = 0; button < 2; ++button) {
            SCOPED_TRACE(std::string(ending) + (button == 0 ? ", modeless" : ", modal"));
            CRunningProgram running(program);
            const std::string id = Start(running);
            ASSERT_FALSE(id.empty()) << "no window";
            const std::string form = ShowFormByButton(id, button);
            ASSERT_FALSE(form.empty()) << "no form";
            Pause(500);
            // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down.
            Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
            std::string question;
            for (int waited = 0; waited < 5000 && question.empty() && !running.WaitForExit(100); waited += 100)
                for (const std::string& window : running.Windows())
                    if (window != id && window != form)
                        question = window;
            ASSERT_FALSE(question.empty()) << "no save question";
            Pause(300);
            Key(question, "alt+n");
            if (button == 1 && std::string(ending) == "ThisWorkbook.Close") {
                // The form goes with its book, and Show returns to a macro
                // that stands on a closed book: its next write is refused.
                Pause(1000);
                EXPECT_TRUE(WaitForTitle("Order", 100).empty()) << "the form outlived its book";
                if (const std::string error = WaitForTitle("Error", 3000); !error.empty())
                    Key(error, "Escape");
            }
            const std::optional<int> status = running.WaitForExit(10000);
            EXPECT_TRUE(WaitForTitle("Ran on", 100).empty()) << "the showing macro ran on";
            ASSERT_TRUE(status.has_value()) << "the program did not end";
            EXPECT_EQ(*status, 0) << "the program did not end cleanly";
        }
    }
}

// A modal form's own procedures take it away while the click or the key
// that ran them is still being handled by its window and control: OK's
// click unloads the form and shows it again, the text box's Change (the
// user's typing) unloads it. The macro that showed it goes on once, and the
// program ends cleanly (the sanitizers' report would end it otherwise).
TEST_F(InterruptGui, AModalFormsOwnProceduresUnloadingAndShowingItAgainEndCleanly)
{
    const std::string code = "Sub Modal()\n    UserForm1.Show 1\n    MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n";
    const std::string formXml =
        "<Forms><Form className=\"UserForm1\" caption=\"Order\" width=\"3000\" height=\"2000\" "
        "showModal=\"0\" startupPosition=\"2\"><Controls>"
        "<Button name=\"OK\" caption=\"OK\" left=\"100\" top=\"-100\" width=\"1000\" height=\"400\" />"
        "<TextBox name=\"TextBox1\" left=\"100\" top=\"-700\" width=\"2000\" height=\"300\" />"
        "</Controls></Form></Forms>";
    const std::string formCode = "Public Shown As Integer\n"
                                 "Sub OK_Click()\n    Shown = Shown + 1\n    If Shown = 1 Then\n"
                                 "        Unload UserForm1\n        UserForm1.Show 1\n    End If\nEnd Sub\n"
                                 "Sub TextBox1_Change()\n    Unload Me\nEnd Sub\n";
    const std::string program =
        PackProgram(BookXml("", code, {{"Modal", "Modal"}}, formXml,
                            "<ObjectModule name=\"UserForm1\"><Code>" + XmlText(formCode) +
                                "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule>"));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    const std::string form = ShowFormByButton(id, 0);
    ASSERT_FALSE(form.empty()) << "no form";
    Pause(500);
    // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down; the text
    // box 0.1 to 2.1 across and 0.7 to 1.0 down.
    Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
    std::string again;
    for (int waited = 0; waited < 5000 && again.empty(); waited += 100) {
        Pause(100);
        const std::string found = WaitForTitle("Order", 100);
        if (found != form)
            again = found;
    }
    ASSERT_FALSE(again.empty()) << "the form was not shown again";
    Pause(500);
    Shell(program_gui::PointerTo(again, 60, 80) + " click 1");
    Pause(300);
    Key(again, "a");
    const std::string after = WaitForTitle("Ran on", 5000);
    ASSERT_FALSE(after.empty()) << "the macro that showed the form did not go on";
    EXPECT_TRUE(WaitForTitle("Order", 100).empty()) << "the form stays";
    Key(after, "Return");
    ASSERT_TRUE(running.WaitForOnly(id, 10000));
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0));
}

// A modal form shows itself again, modal, from its own Activate or its
// button without unloading first: each show replaces the dialog whose loop
// (and handler) still runs beneath the new one, twice over. The replaced
// dialogs outlive their loops; one OK unloads the form, the macro that
// showed it goes on once, and the program ends cleanly (the sanitizers'
// report would end it otherwise).
TEST_F(InterruptGui, AModalFormShowingItselfAgainFromItsOwnProceduresEndsCleanly)
{
    const std::string code = "Public Shown As Integer\n"
                             "Sub Modal()\n    UserForm1.Show 1\n    MsgBox \"after\", 0, \"Ran on \" & Shown\nEnd Sub\n";
    const std::string again = "    Shown = Shown + 1\n    If Shown < 3 Then UserForm1.Show 1\n";
    for (const bool fromActivate : {true, false}) {
        SCOPED_TRACE(fromActivate ? "from Activate" : "from OK");
        const std::string formCode =
            (fromActivate ? "Sub UserForm_Activate()\n" + again + "End Sub\nSub OK_Click()\n    Unload Me\nEnd Sub\n"
                          : "Sub OK_Click()\n" + again + "    Unload Me\nEnd Sub\n");
        const std::string program =
            PackProgram(BookXml("", code, {{"Modal", "Modal"}}, OkFormXml(),
                                "<ObjectModule name=\"UserForm1\"><Code>" + XmlText(formCode) +
                                    "</Code><Owner class=\"form\" name=\"UserForm1\" /></ObjectModule>"));
        ASSERT_FALSE(program.empty()) << "the program was not packed";
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        ClickButton(id, 0);
        // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down; each
        // click goes to the form shown last.
        std::string after;
        for (int click = 0; click < 4 && after.empty(); ++click) {
            const std::string form = WaitForTitle("Order", 5000);
            ASSERT_FALSE(form.empty()) << "no form; shown:" << Titles(running);
            Pause(500);
            Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
            after = WaitForTitle("Ran on 3", 2000);
        }
        ASSERT_FALSE(after.empty()) << "the macro that showed the form did not go on; shown:" << Titles(running);
        EXPECT_TRUE(WaitForTitle("Order", 100).empty()) << "a form stays";
        Key(after, "Return");
        ASSERT_TRUE(running.WaitForOnly(id, 10000));
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0));
    }
}

// Code run by an event, a button, a DoEvents loop or a timer closes the book,
// quits, closes the window, deletes a sheet or the clicked button while the
// operation that ran it (a click's selection, a sheet's activation, a
// button's click, a nested loop) still holds what goes: the change waits for
// the main loop, the book changed first asks its save question once, and the
// program ends cleanly (the sanitizers' report would end it otherwise), or
// works on and closes cleanly after a deleted sheet or button.
TEST_F(InterruptGuiCloses, ClosesQuitsAndDeletionsOfRunningCodeWaitForTheMainLoop)
{
    enum class Trigger {
        ClickCell,
        ClickButton,
        ClickSecondTab,
        ButtonThenCloseWindow,
        ButtonThenSecondButton,
        ButtonThenPreview,
        ButtonThenPrintChooser
    };
    struct Case {
        std::string what;
        std::string bookCode;
        std::string sheetCode;
        std::string moduleCode;
        Trigger trigger;
        bool ends; // the program ends by itself, else works on
        std::string classModule = {};
    };
    // Every handler changes the book first, so the close asks about saving.
    const std::string change = "Sheet1.Range(\"B1\").Value = 2\n    ";
    const auto selection = [&](const std::string& action) {
        return "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n    " + change + action + "\nEnd Sub\n";
    };
    const auto activation = [&](const std::string& action) {
        return "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n    " + change + action + "\nEnd Sub\n";
    };
    const auto deactivation = [&](const std::string& action) {
        return "Private Sub Workbook_SheetDeactivate(ByVal Sh As Object)\n    " + change + action + "\nEnd Sub\n";
    };
    const auto go = [&](const std::string& body) { return "Sub Go()\n    " + change + body + "\nEnd Sub\n"; };
    const std::string unused = "Sub Unused()\nEnd Sub\n";
    const std::string deleteNew = "If Sh.Name <> \"Sheet1\" Then Sh.Delete";
    const std::string second = "Sub Second()\n    Application.Quit\nEnd Sub\n";
    const std::string later = "Application.OnTime Now + 2 / 86400, \"Later\"";
    const std::vector<Case> cases = {
        {"SelectionChange Quit", "", selection("Application.Quit"), go("Beep"), Trigger::ClickCell, true},
        {"SelectionChange close", "", selection("ThisWorkbook.Close"), go("Beep"), Trigger::ClickCell, true},
        {"SelectionChange window", "", selection("ActiveWindow.Close"), go("Beep"), Trigger::ClickCell, true},
        {"SelectionChange own sheet", "", selection("Sheet1.Delete"), go("Beep"), Trigger::ClickCell, false},
        {"SelectionChange close, its class instance released", "",
         selection("Dim c As New Class1\n    c.Touch\n    ThisWorkbook.Close"), go("Beep"), Trigger::ClickCell, true,
         "Sub Touch()\nEnd Sub\nPrivate Sub Class_Terminate()\n    MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n"},
        {"SheetActivate Quit", activation("Application.Quit"), "Sub Unused()\nEnd Sub\n", go("Worksheets.Add"),
         Trigger::ClickButton, true},
        {"SheetActivate close", activation("ThisWorkbook.Close"), "Sub Unused()\nEnd Sub\n", go("Worksheets.Add"),
         Trigger::ClickButton, true},
        {"button Quit", "", "", go("Application.Quit\n    MsgBox \"after\", 0, \"Ran on\""), Trigger::ClickButton, true},
        {"button close", "", "", go("ThisWorkbook.Close\n    MsgBox \"after\", 0, \"Ran on\""), Trigger::ClickButton,
         true},
        {"button deletes its sheet", "", "Sub Unused()\nEnd Sub\n", go("Sheet1.Delete"), Trigger::ClickButton, false},
        {"button deletes itself", "", "", go("ActiveSheet.Shapes.Delete \"Go\""), Trigger::ClickButton, false},
        {"button deletes itself and quits", "", "",
         go("ActiveSheet.Shapes.Delete \"Go\"\n    Application.Quit\n    MsgBox \"after\", 0, \"Ran on\""),
         Trigger::ClickButton, true},
        {"DoEvents loop, window closed", "", "", go("Do: DoEvents: Loop"), Trigger::ButtonThenCloseWindow, true},
        {"Wait a day ahead, window closed", "", "", go("Application.Wait Now + 1\n    MsgBox \"after\", 0, \"Ran on\""),
         Trigger::ButtonThenCloseWindow, true},
        {"DoEvents loop, a button quits", "", "", go("Do: DoEvents: Loop") + second, Trigger::ButtonThenSecondButton,
         true},
        {"SheetActivate deletes the new sheet", activation(deleteNew), unused, go("Worksheets.Add"),
         Trigger::ClickButton, false},
        {"SheetDeactivate deletes the sheet left", deactivation("Sh.Delete"), unused, go("Sheets(\"Data\").Activate"),
         Trigger::ClickButton, false},
        {"tab: SheetDeactivate deletes the sheet left", deactivation("Sh.Delete"), unused, go("Beep"),
         Trigger::ClickSecondTab, false},
        {"tab: SheetActivate deletes the new sheet", activation(deleteNew), unused, go("Beep"),
         Trigger::ClickSecondTab, false},
        {"tab: SheetActivate closes", activation("ThisWorkbook.Close"), unused, go("Beep"), Trigger::ClickSecondTab,
         true},
        {"tab: own Deactivate deletes its sheet", "",
         "Private Sub Worksheet_Deactivate()\n    " + change + "Sheet1.Delete\nEnd Sub\n", go("Beep"),
         Trigger::ClickSecondTab, false},
        {"tab: SheetDeactivate closes, SheetActivate quits",
         deactivation("ThisWorkbook.Close") + "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n    " +
             "Application.Quit\nEnd Sub\n",
         unused, go("Beep"), Trigger::ClickSecondTab, true},
        {"tab: SheetDeactivate closes, no more of its code runs",
         deactivation("ThisWorkbook.Close") + "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n    " +
             "MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n",
         unused, go("Beep"), Trigger::ClickSecondTab, true},
        {"button adds and deletes sheets in a loop", activation("Beep"), unused,
         go("For i = 1 To 5\n        Worksheets.Add\n        ActiveSheet.Delete\n    Next"), Trigger::ClickButton, false},
        {"timer in a DoEvents loop quits", "", "",
         go("Application.OnTime Now + 2 / 86400, \"Later\"\n    Do: DoEvents: Loop") +
             "Sub Later()\n    ThisWorkbook.Close\nEnd Sub\n",
         Trigger::ClickButton, true},
        {"timer during print preview closes", "", "",
         go(later) + "Sub Later()\n    ThisWorkbook.Close\n    MsgBox \"after\", 0, \"Ran on\"\nEnd Sub\n",
         Trigger::ButtonThenPreview, true},
        {"timer during print preview quits", "", "", go(later) + "Sub Later()\n    Application.Quit\nEnd Sub\n",
         Trigger::ButtonThenPreview, true},
        {"timer during print preview deletes the previewed sheet", "", unused,
         go(later) + "Sub Later()\n    Application.DisplayAlerts = False\n    Sheet1.Delete\nEnd Sub\n",
         Trigger::ButtonThenPreview, false},
        {"timer due in the print tab's file chooser closes once it is cancelled", "", "",
         go(later) + "Sub Later()\n    ThisWorkbook.Close\nEnd Sub\n", Trigger::ButtonThenPrintChooser, true},
    };
    // No print server answers: "Print" asks for a file whatever printers
    // the machine has.
    setenv("CUPS_SERVER", "/nonexistent/brindle-test-cups.sock", 1);
    // Each case's program is packed while the case before it runs: a copy
    // of the whole program is slow to write.
    const auto pack = [&](std::size_t n) {
        const Case& c = cases[n];
        std::vector<std::pair<std::string, std::string>> buttons = {{"Go", "Go"}};
        if (c.trigger == Trigger::ButtonThenSecondButton)
            buttons.emplace_back("Second", "Second");
        const std::string classXml = c.classModule.empty() ? std::string()
                                                           : "<ObjectModule name=\"Class1\"><Code>" +
                                                                 XmlText(c.classModule) + "</Code></ObjectModule>";
        const std::string book = BookXml(c.bookCode, c.moduleCode, buttons, {}, classXml, c.sheetCode);
        return std::async(std::launch::async, [this, book, n] { return PackProgram(book, "case" + std::to_string(n)); });
    };
    std::future<std::string> next = pack(0);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        const std::string program = next.get();
        if (n + 1 < cases.size())
            next = pack(n + 1);
        ASSERT_FALSE(program.empty()) << "the program was not packed";
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        if (c.trigger == Trigger::ClickCell) {
            // F2 of the 800 x 500 window.
            Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
        } else if (c.trigger == Trigger::ClickSecondTab) {
            // The tab of "Data".
            Shell(program_gui::PointerTo(id, 102, 482) + " click 1");
        } else {
            ClickButton(id, 0);
        }
        if (c.trigger == Trigger::ButtonThenPreview || c.trigger == Trigger::ButtonThenPrintChooser) {
            // The print tab's preview is up when the procedure falls due.
            Key(id, "ctrl+p");
            if (c.trigger == Trigger::ButtonThenPrintChooser) {
                // "Print" first on the tab asks for a file: the procedure
                // falls due inside the chooser's loop and waits it out.
                Pause(500);
                Shell(program_gui::PointerTo(id, 24, 50) + " click 1");
                const std::string chooser = running.WaitForOtherWindow(id, 10000);
                ASSERT_FALSE(chooser.empty()) << "no file chooser";
                Pause(3000);
                EXPECT_TRUE(running.WaitForExit(100) == std::nullopt) << "the program ended under the chooser";
                Key(chooser, "Escape");
                for (int waited = 0; waited < 5000 && Viewable(chooser); waited += 100)
                    Pause(100);
                ASSERT_FALSE(Viewable(chooser)) << "the chooser stays";
            }
        }
        if (c.trigger == Trigger::ButtonThenCloseWindow || c.trigger == Trigger::ButtonThenSecondButton) {
            Pause(1000);
            if (c.trigger == Trigger::ButtonThenCloseWindow)
                ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
            else
                ClickButton(id, 1);
        }
        if (!c.ends) {
            // The program works on with its one window; then the user closes it.
            Pause(1500);
            EXPECT_TRUE(running.WaitForOnly(id, 5000)) << "a window other than the frame";
            EXPECT_FALSE(running.WaitForExit(100).has_value()) << "the program ended";
            ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        }
        // The save question, answered No; nothing else may show but, for a
        // close the check for the user's stop took, the stop's report.
        int questions = 0, errors = 0;
        std::string titles;
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty() && questions + errors < 4;) {
            const std::string title = Trimmed(Output("xdotool getwindowname " + shown));
            titles += " [" + title + "]";
            EXPECT_NE(title, "Ran on") << "the macro ran on after the books went";
            Pause(300);
            if (title == "Error" || title == "Ran on") {
                ++errors;
                Key(shown, "Escape");
            } else {
                ++questions;
                Key(shown, "alt+n");
            }
            for (int waited = 0; waited < 3000 && Viewable(shown); waited += 100)
                Pause(100);
        }
        EXPECT_EQ(questions, 1) << "the changed book's question; shown:" << titles;
        EXPECT_LE(errors, c.trigger == Trigger::ButtonThenCloseWindow ? 1 : 0) << "an error was reported";
        const std::optional<int> status = running.WaitForExit(10000);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, 0) << "the program did not end cleanly";
        std::filesystem::remove(program);
    }
}

// A procedure set to run later falls due while a macro loops: it waits, so
// the user's stop still stops the loop (and no message of the procedure
// comes up in the middle of it); once the program is idle it runs.
// The clock reads whole seconds, and OnTime sets nothing for a time that
// has come: one second ahead of Now is already now when the second turns
// between the two readings, so every timed procedure here is two ahead.
TEST_F(InterruptGuiCloses, ATimedProcedureWaitsForTheRunningMacroToEnd)
{
    const std::string program = PackProgram(BookXml(
        "", "Sub Go()\n    Application.OnTime Now + 2 / 86400, \"Later\"\n    Do: Loop\nEnd Sub\n"
            "Sub Later()\n    MsgBox \"later ran\", 0, \"Later\"\nEnd Sub\n",
        {{"Go", "Go"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    // A loaded machine may miss the first click while the window settles,
    // and the Escape then finds no macro to stop: the button is pressed once
    // more. The procedure is due at most two seconds after its macro began;
    // the wait gives its box two more to show.
    std::string error;
    for (int attempt = 0; attempt < 2 && error.empty(); ++attempt) {
        ClickButton(id, 0);
        Pause(4000);
        EXPECT_TRUE(WaitForTitle("Later", 100).empty()) << "the timed procedure ran inside the loop";
        Key(id, "Escape");
        error = WaitForTitle("Error", 5000);
    }
    ASSERT_FALSE(error.empty()) << "Escape did not stop the loop";
    Key(error, "Escape");
    for (int waited = 0; waited < 5000 && Viewable(error); waited += 100)
        Pause(100);
    ASSERT_FALSE(Viewable(error)) << "the error window stays";
    const std::string later = WaitForTitle("Later", 10000);
    ASSERT_FALSE(later.empty()) << "the timed procedure never ran; shown:" << Titles(running);
    Key(later, "Return");
    ASSERT_TRUE(running.WaitForOnly(id, 10000));
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0));
}

// A procedure set to run later falls due while the macro that set it shows
// a modal form: the form's loop runs inside that macro, so the procedure
// waits for the main loop with no code under way. Its message names in its
// title what the macro wrote after the form closed: it ran after the macro.
TEST_F(InterruptGuiCloses, ATimedProcedureWaitsForAModalFormOfTheRunningMacro)
{
    const std::string code = "Sub Go()\n    Application.OnTime Now + 2 / 86400, \"Later\"\n    UserForm1.Show 1\n"
                             "    Sheet1.Range(\"F2\").Value = \"after\"\nEnd Sub\n"
                             "Sub Later()\n    MsgBox \"later ran\", 0, \"Later \" & Sheet1.Range(\"F2\").Value\nEnd Sub\n";
    const std::string program =
        PackProgram(BookXml("", code, {{"Go", "Go"}}, OkFormXml(), OkFormModuleXml("UserForm1.Hide")));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    const std::string form = ShowFormByButton(id, 0);
    ASSERT_FALSE(form.empty()) << "no form";
    // Past the procedure's time (two seconds after the form came) by two
    // seconds more, with the form's loop running all along.
    Pause(4000);
    EXPECT_TRUE(WaitForTitle("Later ", 100).empty()) << "the timed procedure ran inside the form's loop";
    ASSERT_FALSE(WaitForTitle("Order", 100).empty()) << "the form went";
    // OK spans 0.1 to 1.1 inch across and 0.1 to 0.5 inch down.
    Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
    const std::string later = WaitForTitle("Later after", 5000);
    ASSERT_FALSE(later.empty()) << "the timed procedure did not run after the macro";
    Key(later, "Return");
    ASSERT_TRUE(running.WaitForOnly(id, 10000));
}

// DoEvents inside DoEvents: a procedure looping on DoEvents, called from a
// loop on DoEvents, and a button's macro looping on DoEvents started from
// inside another macro's DoEvents. Escape and Ctrl+Break stop all the code
// under way: one error, and neither loop goes on to its message.
TEST_F(InterruptGuiNested, TheStopKeysEndDoEventsLoopsRunningInsideOthers)
{
    const std::string code = "Sub Outer()\n    Do: DoEvents: Inner: Loop\n    MsgBox \"on\", 0, \"Ran on\"\nEnd Sub\n"
                             "Sub Inner()\n    Do: DoEvents: Loop\n    MsgBox \"on\", 0, \"Ran on\"\nEnd Sub\n"
                             "Sub Waiting()\n    Do: DoEvents: Loop\n    MsgBox \"on\", 0, \"Ran on\"\nEnd Sub\n";
    const std::string program = PackProgram(BookXml("", code, {{"Outer", "Outer"}, {"Waiting", "Waiting"}, {"Inner", "Inner"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    for (const char* key : {"Escape", "ctrl+Break"}) {
        for (const bool clicked : {false, true}) {
            const std::string what = std::string(clicked ? "a button's macro inside DoEvents " : "a called loop ") + key;
            std::string error;
            for (int attempt = 0; attempt < 2 && error.empty(); ++attempt) {
                ClickButton(id, clicked ? 1 : 0);
                Pause(600);
                if (clicked) {
                    // The third button's loop runs inside the second's DoEvents.
                    ClickButton(id, 2);
                    Pause(600);
                }
                EXPECT_TRUE(WaitForTitle("Error", 100).empty()) << what << ": a loop ended on its own";
                Key(id, key);
                error = WaitForTitle("Error", 3000);
            }
            ASSERT_FALSE(error.empty()) << what << " did not stop the code";
            Key(error, "Escape");
            ASSERT_TRUE(running.WaitForOnly(id, 10000)) << what << ": a window stays";
            EXPECT_TRUE(WaitForTitle("Ran on", 500).empty()) << what << ": a loop ran on";
            EXPECT_TRUE(WaitForTitle("Error", 100).empty()) << what << ": a second error";
        }
    }
}

} // namespace

namespace {

// A procedure the user starts while a formula's call waits in its own
// DoEvents or is about to show its message box (a button's macro, a key
// OnKey gave a procedure, a modeless form's button) does not run inside
// that call: the call goes on alone, and what the user asked for runs, if
// at all, once the calculation is over. The procedure's message says in
// its title whether the cell's function is still running.
TEST_F(InterruptGuiNested, NothingTheUserStartsRunsInsideACellFunctionsLoop)
{
    const std::string code =
        "Declare Function usleep Lib \"libc.so.6\" (ByVal micros As Long) As Long\n"
        "Public InCell As Boolean\n"
        "Function Busy(Optional seconds = 3)\n    InCell = True\n    t = Now\n"
        "    Do While Now < t + seconds / 86400: DoEvents: Loop\n"
        "    InCell = False\n    Busy = 1\nEnd Function\n"
        "Function Sleepy()\n    InCell = True\n    usleep 2500000\n    MsgBox \"in the cell\", 0, \"Cell\"\n"
        "    InCell = False\n    Sleepy = 1\nEnd Function\n"
        "Sub Meddle()\n    MsgBox \"meddled\", 0, \"Meddled \" & InCell\nEnd Sub\n"
        "Sub Modeless()\n    UserForm1.Show 0\nEnd Sub\n"
        "Sub Enter()\n    Range(\"B1\").Formula = \"=Busy()\"\nEnd Sub\n"
        "Sub Timed()\n    Application.OnTime Now + 4 / 86400, \"Meddle\"\nEnd Sub\n";
    const std::string bookCode = "Private Sub Workbook_Open()\n    Application.OnKey \"^k\", \"Meddle\"\nEnd Sub\n";
    enum class Action { Button, Key, FormButton, Timer };
    // A formula typed in is calculated while the cell is still being
    // edited, when a key goes to the editor and never to OnKey's
    // procedure: a macro's button enters it for the key to reach the
    // frame. What the user started in the cell's DoEvents runs once after
    // the calculation; what came before its message box is dropped.
    const struct {
        const char* what;
        const char* formula;
        Action action;
        bool typed;
        int runsAfter;
    } cases[] = {
        {"a button in the cell's DoEvents", "=Busy()", Action::Button, true, 1},
        {"an OnKey key in the cell's DoEvents", "=Busy()", Action::Key, true, 1},
        {"an OnKey key in the DoEvents of a cell a macro entered", "=Busy()", Action::Key, false, 1},
        {"a form's button in the cell's DoEvents", "=Busy()", Action::FormButton, true, 1},
        {"a timed procedure falling due in the cell's DoEvents", "=Busy(8)", Action::Timer, true, 1},
        {"a button before the cell's message box", "=Sleepy()", Action::Button, true, 0},
    };
    const std::string program = PackProgram(BookXml(bookCode, code, {{"Meddle", "Meddle"}, {"Modeless", "Modeless"}, {"Enter", "Enter"},
                                                                              {"Timed", "Timed"}},
                                                     OkFormXml(), OkFormModuleXml("Meddle")));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        std::string form;
        if (c.action == Action::FormButton) {
            form = ShowFormByButton(id, 1);
            ASSERT_FALSE(form.empty()) << "no form";
            Pause(500);
        }
        // The timed procedure falls due three or four seconds on, inside the
        // cell's eight: typing the formula on a loaded machine may take
        // seconds, and a procedure due before the formula is in shows its
        // box at once, which takes the typed keys.
        if (c.action == Action::Timer)
            ClickButton(id, 3);
        // F2 of the 800 x 500 window takes the formula.
        Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
        Shell("timeout 5 xdotool windowfocus --sync " + id);
        if (c.typed) {
            Shell("xdotool type --delay 20 '" + std::string(c.formula) + "'");
            Key(id, "Return");
        } else {
            ClickButton(id, 2);
        }
        Pause(800);
        if (c.action == Action::Button)
            ClickButton(id, 0);
        else if (c.action == Action::Key)
            Key(id, "ctrl+k");
        else if (c.action == Action::FormButton)
            Shell(program_gui::PointerTo(form, 30, 25) + " click 1");
        // Every box that comes up is answered: the cell's own, the
        // procedure's once the calculation is over, and after the close the
        // save question (No), which the typed formula asks for once.
        int inside = 0, after = 0, questions = 0, cells = 0;
        std::string others;
        const auto answer = [&](const std::string& window) {
            const std::string title = Trimmed(Output("xdotool getwindowname " + window));
            Pause(300);
            if (title == "Cell" || title.rfind("Meddled", 0) == 0) {
                cells += title == "Cell";
                inside += title == "Meddled True";
                after += title == "Meddled False";
                Key(window, "Return");
            } else {
                ++questions;
                others += " [" + title + "]";
                Key(window, "alt+n");
            }
            for (int gone = 0; gone < 3000 && Viewable(window); gone += 100)
                Pause(100);
        };
        // Done once the cell's own box (Sleepy's) and the runs expected after
        // the calculation have come.
        const bool boxed = std::string(c.formula) == "=Sleepy()";
        WatchBoxes(
            [&] {
                bool any = false;
                for (const std::string& window : running.Windows())
                    if (window != id && window != form) {
                        answer(window);
                        any = true;
                    }
                return any;
            },
            [&] { return after >= c.runsAfter && (!boxed || cells > 0); }, 60000);
        EXPECT_EQ(inside, 0) << "the procedure ran inside the cell's call";
        EXPECT_EQ(after, c.runsAfter) << "what the user started was lost or ran twice";
        EXPECT_EQ(questions, 0) << "after " << after << ":" << others;
        if (!form.empty() && Viewable(form))
            ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(form)));
        Pause(300);
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty() && questions < 4;)
            answer(shown);
        EXPECT_EQ(questions, 1) << "the changed book's question:" << others;
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
    }
}

} // namespace

namespace {

// A click on a macro's button or a key OnKey gave a procedure, pressed while
// a macro is busy (in a library call, where no stop check reads the
// display) and still waiting when that macro's message box or input box
// comes up, starts nothing inside the box: the user's input that came while
// the macro was busy is dropped, as its stop checks drop it. Only the
// macro's own DoEvents lets such input run another procedure. The
// procedure's title says whether the first macro was still running.
TEST_F(InterruptGuiNested, NothingTheUserStartsRunsInsideARunningMacrosBox)
{
    const std::string code =
        "Declare Function usleep Lib \"libc.so.6\" (ByVal micros As Long) As Long\n"
        "Public Busy As Boolean\n"
        "Sub Meddle()\n    MsgBox \"meddled\", 0, \"Meddled \" & Busy\nEnd Sub\n"
        "Sub Boxed()\n    Busy = True\n    usleep 2500000\n    MsgBox \"first\", 0, \"First\"\n    Busy = False\nEnd Sub\n"
        "Sub Asked()\n    Busy = True\n    usleep 2500000\n    r = InputBox(\"first\", \"First\")\n    Busy = False\nEnd Sub\n"
        "Sub Yielded()\n    Busy = True\n    usleep 2500000\n    DoEvents\n    MsgBox \"first\", 0, \"First\"\n"
        "    Busy = False\nEnd Sub\n";
    const std::string bookCode = "Private Sub Workbook_Open()\n    Application.OnKey \"^k\", \"Meddle\"\nEnd Sub\n";
    const struct {
        const char* what;
        int macroButton; // 1 Boxed, 2 Asked, 3 Yielded
        bool key;        // ctrl+k, else Meddle's button
        int inside;
    } cases[] = {
        {"a button before a message box", 1, false, 0},
        {"an OnKey key before a message box", 1, true, 0},
        {"a button before an input box", 2, false, 0},
        {"an OnKey key before an input box", 2, true, 0},
        {"a button in the macro's own DoEvents", 3, false, 1},
    };
    const std::string program = PackProgram(
        BookXml(bookCode, code, {{"Meddle", "Meddle"}, {"Boxed", "Boxed"}, {"Asked", "Asked"}, {"Yielded", "Yielded"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        ClickButton(id, c.macroButton);
        Pause(800);
        if (c.key)
            Key(id, "ctrl+k");
        else
            ClickButton(id, 0);
        int first = 0, inside = 0, after = 0;
        std::string others;
        // Done once the macro's own box has come and gone: what the user
        // started would run in the moment after it.
        WatchBoxes(
            [&] {
                bool any = false;
                for (const std::string& window : running.Windows()) {
                    if (window == id)
                        continue;
                    any = true;
                    const std::string title = Trimmed(Output("xdotool getwindowname " + window));
                    Pause(300);
                    first += title == "First";
                    inside += title == "Meddled True";
                    after += title == "Meddled False";
                    if (title != "First" && title.rfind("Meddled", 0) != 0)
                        others += " [" + title + "]";
                    Key(window, "Return");
                    for (int gone = 0; gone < 3000 && Viewable(window); gone += 100)
                        Pause(100);
                }
                return any;
            },
            [&] { return first > 0; }, 60000);
        EXPECT_EQ(first, 1) << "the macro's own box";
        EXPECT_EQ(inside, c.inside) << "what the user started ran inside the box, or not in DoEvents";
        EXPECT_EQ(after, 0) << "input dropped before the box ran later";
        EXPECT_EQ(others, "");
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty();)
            Key(shown, "alt+n");
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
    }
}

} // namespace

namespace {

class InterruptGuiRibbon : public InterruptGui {};

// Ribbon commands clicked on the main window (the File tab's Open and Save,
// the Home tab's size and fill menus, the grid) while a macro's message box
// or modal form is up, with a timed procedure falling due between the
// clicks: none of them opens anything inside the box's or form's loop, and
// the timed procedure, which deletes the sheet whose range the macro holds,
// waits until the macro has ended.
TEST_F(InterruptGuiRibbon, RibbonCommandsClickedUnderAMacrosBoxOrModalFormRunNothingThere)
{
    const std::string tail = "    On Error Resume Next\n    r.Value = 2\n"
                             "    MsgBox \"done\", 0, \"Done \" & Worksheets.Count & \" \" & Err.Number\nEnd Sub\n";
    const std::string start = "    Set r = Worksheets(\"Data\").Range(\"A1:A3\")\n"
                              "    Application.OnTime Now + 2 / 86400, \"Later\"\n";
    const std::string code = "Sub Boxed()\n" + start + "    MsgBox \"first\", 0, \"First\"\n" + tail + "Sub Formed()\n" +
                             start + "    UserForm1.Show 1\n" + tail +
                             "Sub Later()\n    Application.DisplayAlerts = False\n    Worksheets(\"Data\").Delete\n"
                             "    MsgBox \"later\", 0, \"Later \" & Worksheets.Count\nEnd Sub\n";
    const std::string program = PackProgram(BookXml("", code, {{"Boxed", "Boxed"}, {"Formed", "Formed"}}, OkFormXml(),
                                                    OkFormModuleXml("UserForm1.Hide"), "Sub Nothing()\nEnd Sub\n"));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    const struct {
        int x, y;
    } spots[] = {{110, 11}, {26, 50}, {76, 50}, {46, 11}, {292, 68}, {262, 203}, {314, 38}, {200, 300}};
    for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(button == 0 ? "message box" : "modal form");
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        const std::string modal = ShowByButton(id, button, button == 0 ? "First" : "Order");
        ASSERT_FALSE(modal.empty()) << "no box or form";
        std::string opened;
        for (const auto& spot : spots) {
            Shell(program_gui::PointerTo(id, spot.x, spot.y) + " click 1");
            Pause(700);
            for (const std::string& window : running.Windows())
                if (window != id && window != modal) {
                    opened += " [" + Trimmed(Output("xdotool getwindowname " + window)) + "]";
                    Key(window, "Escape");
                }
        }
        // The clicks took longer than the timed procedure's two seconds.
        EXPECT_EQ(opened, "") << "a click opened a window under the macro's own";
        if (button == 0)
            Key(modal, "Return");
        else
            Shell(program_gui::PointerTo(modal, 30, 25) + " click 1");
        std::vector<std::string> boxes;
        WatchBoxes(
            [&] {
                bool any = false;
                for (const std::string& window : running.Windows())
                    if (window != id) {
                        any = true;
                        boxes.push_back(Trimmed(Output("xdotool getwindowname " + window)));
                        Key(window, "Return");
                        for (int gone = 0; gone < 3000 && Viewable(window); gone += 100)
                            Pause(100);
                    }
                return any;
            },
            [&] { return boxes.size() >= 2; }, 30000);
        EXPECT_EQ(boxes, (std::vector<std::string>{"Done 2 0", "Later 1"})) << Titles(running);
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty();)
            Key(shown, "alt+n");
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
    }
}

// The formula bar's editor in the 800 x 500 window.
constexpr int kBarX = 300, kBarY = 116;

// A refused formula (=SUM( ) left in the cell editor or in the formula bar,
// and the frame's close asked: at once (the close commits the formula and
// shows why it was refused; the save question's box then takes the focus
// from the frame, whose editor commits again inside that box's loop), or
// while the box that says why the formula was refused is up (Return
// committed it; the box's modal grab keeps the close from the frame, which
// is asked again once the box is gone). Every box is answered, the close carried
// out (asked again if the box's loop let it go), the changed book asks its
// save question once and the program ends cleanly: the frame, its editors
// and the bar stay alive until the boxes' loops are over (the sanitizers'
// report would end the program otherwise).
TEST_F(InterruptGuiNested, AFrameClosedWithARefusedFormulaInAnEditorEndsCleanly)
{
    const std::string program = PackProgram(BookXml("", "", {}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    const struct {
        bool inBar;
        bool committedFirst;
    } orders[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [inBar, committedFirst] : orders) {
        SCOPED_TRACE(std::string(inBar ? "formula bar" : "cell editor") +
                     (committedFirst ? ", closed while the box is up" : ", closed at once"));
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        const std::string form = "none";
        // F2 takes a value, so that the close asks about saving; F4 then
        // gets the refused formula in the chosen editor.
        Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
        Shell("timeout 5 xdotool windowfocus --sync " + id);
        Shell("xdotool type --delay 20 '5'");
        Key(id, "Return");
        Shell(program_gui::PointerTo(id, 390, 214) + " click 1");
        if (inBar)
            Shell(program_gui::PointerTo(id, kBarX, kBarY) + " click 1");
        Shell("timeout 5 xdotool windowfocus --sync " + id);
        Shell("xdotool type --delay 20 '=SUM('");
        Pause(300);
        if (committedFirst) {
            Key(id, "Return");
            std::string box;
            for (int waited = 0; waited < 5000 && box.empty(); waited += 100) {
                for (const std::string& window : running.Windows())
                    if (window != id && window != form)
                        box = window;
                Pause(100);
            }
            ASSERT_FALSE(box.empty()) << "no box saying why the formula was refused";
        }
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        Pause(500);
        // Every box is answered: No where that closes it (the save
        // question), else OK (the refusal). A close the box's loop let go
        // is asked again once the frame is alone.
        int questions = 0, closes = 1;
        for (int rounds = 0; rounds < 12 && !running.WaitForExit(100).has_value(); ++rounds) {
            std::string shown;
            for (const std::string& window : running.Windows())
                if (window != id && window != form)
                    shown = window;
            if (shown.empty()) {
                Pause(1000);
                if (running.WaitForExit(100).has_value())
                    break;
                bool alone = true;
                for (const std::string& window : running.Windows())
                    alone = alone && (window == id || window == form);
                // The frame may go meanwhile, the program ending: the
                // request then finds no window, and the loop sees the end.
                if (alone && closes < 3) {
                    ++closes;
                    Platform::SendCloseRequest(std::stoul(id));
                    Pause(500);
                }
                continue;
            }
            Pause(300);
            Key(shown, "alt+n");
            for (int gone = 0; gone < 1500 && Viewable(shown); gone += 100)
                Pause(100);
            if (!Viewable(shown)) {
                ++questions;
                continue;
            }
            Key(shown, "Return");
            for (int gone = 0; gone < 3000 && Viewable(shown); gone += 100)
                Pause(100);
        }
        EXPECT_EQ(questions, 1) << "the changed book's question";
        const std::optional<int> status = running.WaitForExit(10000);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, 0) << "the program did not end cleanly";
    }
}

} // namespace

namespace {

// Code run while the book opens, before the program's loop turns (the
// book's Open event): a timed procedure that falls due meanwhile waits for
// the loop, also when that code waits in a cell function's DoEvents, in the
// stop check of its own loop, or in its message box. The procedure's title
// says whether the opening code was still under way.
TEST_F(InterruptGuiNested, ATimedProcedureSetWhileTheBookOpensWaitsForTheLoop)
{
    const std::string module =
        "Public Opening As Boolean\n"
        "Function Busy()\n    t = Now\n    Do While Now < t + 3 / 86400: DoEvents: Loop\n    Busy = 1\nEnd Function\n"
        "Sub Later()\n    MsgBox \"later\", 0, \"Later \" & Opening\nEnd Sub\n";
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"a cell function's DoEvents", "Range(\"B1\").Formula = \"=Busy()\""},
        {"the code's own loop", "t = Now\n    Do While Now < t + 3 / 86400: Loop"},
        {"the code's message box", "MsgBox \"opening\", 0, \"Opening\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bookCode = "Private Sub Workbook_Open()\n    Opening = True\n"
                                     "    Application.OnTime Now + 2 / 86400, \"Later\"\n    " +
                                     std::string(c.body) + "\n    Opening = False\nEnd Sub\n";
        const std::string program = PackProgram(BookXml(bookCode, module, {}));
        ASSERT_FALSE(program.empty()) << "the program was not packed";
        CRunningProgram running(program);
        ASSERT_TRUE(running.Started());
        // Every box is answered as it comes: the opening code's own after
        // the procedure fell due.
        int inside = 0, after = 0;
        std::string frame;
        std::vector<std::string> answered;
        // Done once the frame is up and the procedure has run; a second run
        // would follow at once.
        WatchBoxes(
            [&] {
                bool any = false;
                for (const std::string& window : running.Windows()) {
                    if (window == frame || std::find(answered.begin(), answered.end(), window) != answered.end())
                        continue;
                    const std::string title = Trimmed(Output("xdotool getwindowname " + window));
                    if (title == "Opening") {
                        Pause(3000);
                    } else if (title.rfind("Later", 0) == 0) {
                        inside += title == "Later True";
                        after += title == "Later False";
                    } else {
                        frame = window;
                        continue;
                    }
                    Key(window, "Return");
                    answered.push_back(window);
                    any = true;
                }
                return any;
            },
            [&] { return !frame.empty() && inside + after > 0; }, 60000);
        EXPECT_EQ(inside, 0) << "the timed procedure ran inside the opening code";
        EXPECT_EQ(after, 1) << "the timed procedure did not run once";
        ASSERT_FALSE(frame.empty()) << "no window";
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(frame)));
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(frame, 5000)).empty();)
            Key(shown, "alt+n");
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
    }
}

} // namespace

namespace {

// A click into the grid whose SelectionChange shows a message box: the box's
// loop takes the click's release, so once the box is answered the press is
// over, and the pointer moved across the sheet selects nothing more. A
// capture the grid took after the box would drag the selection along (one
// more SelectionChange box, and the key's box naming the dragged range).
TEST_F(InterruptGuiNested, AClickWhoseSelectionEventShowsABoxEndsWithTheBox)
{
    const std::string sheetCode = "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n"
                                  "    MsgBox \"s\", 0, \"Sel \" & Target.Address(False, False)\nEnd Sub\n";
    const std::string bookCode = "Private Sub Workbook_Open()\n    Application.OnKey \"^k\", \"ShowSel\"\nEnd Sub\n";
    const std::string code = "Sub ShowSel()\n    MsgBox \"n\", 0, \"Now \" & Selection.Address(False, False)\nEnd Sub\n";
    const std::string program = PackProgram(BookXml(bookCode, code, {}, {}, {}, sheetCode));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    CRunningProgram running(program);
    const std::string id = Start(running);
    ASSERT_FALSE(id.empty()) << "no window";
    std::string titles;
    // The box shown, if one comes: its title noted, then answered.
    const auto answer = [&] {
        for (int waited = 0; waited < 3000; waited += 100) {
            for (const std::string& window : running.Windows()) {
                if (window == id)
                    continue;
                titles += "[" + Trimmed(Output("xdotool getwindowname " + window)) + "]";
                Pause(300);
                Key(window, "Return");
                for (int gone = 0; gone < 3000 && Viewable(window); gone += 100)
                    Pause(100);
                return;
            }
            Pause(100);
        }
    };
    // F2, then the pointer, button up, over I9.
    Shell(program_gui::PointerTo(id, 390, 180) + " click 1");
    answer();
    Shell(program_gui::PointerTo(id, 590, 300));
    Pause(800);
    answer();
    Key(id, "ctrl+k");
    answer();
    EXPECT_EQ(titles, "[Sel F2][Now F2]");
    ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
    for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty();)
        Key(shown, "alt+n");
    EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
}

} // namespace

namespace {

// Keys typed while a macro is busy (in a library call, where no stop check
// reads the display) and still waiting when the macro's box or modal window
// comes up do not answer it: the window waits for the user, who has not seen
// it yet. Typed into an input box, they would be its answer; the Return
// would press a box's default button. Each window that shows is noted by
// its title and closed.
TEST_F(InterruptGuiNested, KeysTypedWhileAMacroIsBusyDoNotAnswerItsWindow)
{
    const std::string code = "Declare Function usleep Lib \"libc.so.6\" (ByVal micros As Long) As Long\n"
                             "Sub Asked()\n    usleep 2500000\n    r = InputBox(\"first\", \"First\", \"dflt\")\n"
                             "    MsgBox \"got\", 0, \"Got \" & r\nEnd Sub\n"
                             "Sub Boxed()\n    usleep 2500000\n    r = MsgBox(\"first\", 1, \"First\")\n"
                             "    MsgBox \"got\", 0, \"Got \" & r\nEnd Sub\n";
    const struct {
        const char* what;
        int button;
        const char* titles;
    } cases[] = {
        {"an input box", 0, "[First][Got ]"},
        {"a message box", 1, "[First][Got 2]"},
    };
    const std::string program = PackProgram(BookXml("", code, {{"Asked", "Asked"}, {"Boxed", "Boxed"}}));
    ASSERT_FALSE(program.empty()) << "the program was not packed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRunningProgram running(program);
        const std::string id = Start(running);
        ASSERT_FALSE(id.empty()) << "no window";
        ClickButton(id, c.button);
        Pause(800);
        Key(id, "x y z space Return");
        std::string titles;
        // Done once the macro's last box ("Got") has shown.
        WatchBoxes(
            [&] {
                bool any = false;
                for (const std::string& window : running.Windows()) {
                    if (window == id)
                        continue;
                    any = true;
                    titles += "[" + Trimmed(Output("xdotool getwindowname " + window)) + "]";
                    Pause(300);
                    Platform::SendCloseRequest(std::stoul(window));
                    for (int gone = 0; gone < 3000 && Viewable(window); gone += 100)
                        Pause(100);
                }
                return any;
            },
            [&] { return titles.find("[Got") != std::string::npos; }, 60000);
        EXPECT_EQ(titles, c.titles);
        ASSERT_TRUE(Platform::SendCloseRequest(std::stoul(id)));
        for (std::string shown; !(shown = running.WaitForQuestionOrExit(id, 5000)).empty();)
            Key(shown, "alt+n");
        EXPECT_EQ(running.WaitForExit(10000), std::optional<int>(0)) << "the program did not end cleanly";
    }
}

} // namespace
