// Code run by events in the middle of an operation (a selection, an
// activation, a calculation) deletes what the operation works on, closes
// the book or starts the operation again: the program survives.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Utf.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "platform/HeadlessWindow.h"
#include "tools/FindAndReplace.h"
#include "tools/FindDialog.h"
#include "tools/tests/DialogTestSupport.h"
#include "vba/Engine.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include <unistd.h>

namespace AppTest {
namespace {

std::string HandlersBook(const std::string& code, const std::string& sheet1, const std::string& data,
                         const std::string& book, const std::string& shapes = "", const std::string& cells = "",
                         const std::string& classCode = "")
{
    const std::string classModule =
        classCode.empty() ? ""
                          : "<ObjectModule name=\"Class1\"><Code>" + XmlEscaped(classCode) + "</Code></ObjectModule>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-test-0003\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" /></Sheets>"
           "</Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>" + cells +
           "</Cells><Shapes>" + shapes + "</Shapes></Datasheet>"
           "<Datasheet id=\"2\" name=\"Data\" visibility=\"2380708062D011\" /></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
           XmlEscaped(code) + "</Code></CodeModule><ObjectModule name=\"Sheet1\"><Code>" + XmlEscaped(sheet1) +
           "</Code></ObjectModule><ObjectModule name=\"Sheet2\"><Code>" + XmlEscaped(data) +
           "</Code></ObjectModule><ObjectModule name=\"ThisWorkbook\"><Code>" + XmlEscaped(book) +
           "</Code></ObjectModule>" + classModule + "</Modules></Project></Book>";
}

class HandlersHold : public CStartedProgram {
protected:
    void Open(const std::string& code, const std::string& sheet1, const std::string& data, const std::string& bookCode,
              const std::string& shapes = "", const std::string& classCode = "")
    {
        ASSERT_TRUE(
            Start(MakeArchive({{"book.xml", HandlersBook(code, sheet1, data, bookCode, shapes, "", classCode)}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        frame = Quillan::CFrames::Main();
        ASSERT_NE(frame, nullptr);
        frame->AttachSystemWindow(window);
        auto* application = dynamic_cast<Quillan::CApplication*>(&Spreadsheet::Application::Instance());
        ASSERT_NE(application, nullptr);
        application->showErrorReport = [this](const Spreadsheet::Vba::Error& error) {
            reports.push_back(std::to_string(error.number) + " " + Utils::ToUtf8(error.message));
        };
        Platform::SetInput(&clock);
        window.FocusIn();
        frame->FocusMainView();
    }
    void TearDown() override
    {
        Platform::SetInput(nullptr);
        if (frame && frame->GetWindow())
            frame->Detach();
        CStartedProgram::TearDown();
    }
    // The program's timer is kept in `timer` rather than armed: the test
    // fires it when it likes.
    static void CaptureTimer(std::function<void()>& timer)
    {
        auto& services = static_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance());
        services.startTimer = [&timer](unsigned, std::function<void()> callback) {
            timer = std::move(callback);
            return 1u;
        };
        services.stopTimer = [](unsigned) {};
    }
    static void ReleaseTimer()
    {
        static_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance()).startTimer =
            [](unsigned, std::function<void()>) { return 0u; };
    }
    // A held stop with one release asked: the timed procedure `Later` waits
    // for the release, then runs, and the macro `Again` runs unstopped.
    void ExpectTheStopLetGoOnce(std::vector<std::function<void()>>& releases, std::function<void()>& timer)
    {
        ASSERT_EQ(releases.size(), 1u) << "nothing would ever let the stop go";
        std::exchange(timer, nullptr)();
        EXPECT_TRUE(messages.empty()) << "the procedure ran under the stop";
        releases[0]();
        ASSERT_TRUE(timer) << "the procedure was dropped";
        std::exchange(timer, nullptr)();
        Run(u"Again");
        EXPECT_EQ(messages, (std::vector<std::u16string>{u"later ran", u"again ran"}));
    }
    // Opens a book whose Go fills Sheet1 and sets the timed procedure Later
    // running `later`, runs Go and shows the print preview (Ctrl+P); the
    // test fires `timer` when it likes.
    void PreviewWithTimedProcedure(const std::string& later, std::function<void()>& timer)
    {
        Open(std::string("Sub Go()\n    Worksheets(\"Sheet1\").Range(\"A1:H300\").Value = 3\n"
                         "    Application.OnTime Now + 2 / 86400, \"Later\"\nEnd Sub\nSub Later()\n    ") +
                 later + "\nEnd Sub\n",
             "", "", "");
        CaptureTimer(timer);
        Run(u"Go");
        ASSERT_TRUE(timer) << "no procedure was set";
        window.KeyDown('P', Platform::HeadlessKeys{true, false});
        ASSERT_TRUE(frame->InPrintPreview());
        window.Paint();
    }
    void EndCase()
    {
        ReleaseTimer();
        TearDown();
        frame = nullptr;
    }
    void Run(const char16_t* procedure)
    {
        if (Spreadsheet::Application::Instance().GetBooks().Count() > 0)
            VBE::CEngine::Instance().RunMacro(procedure, Spreadsheet::Application::Instance().GetBooks().Item(0).Get(), false);
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window{clock, {1000, 700}, {50, 60}};
    Spreadsheet::Book* book = nullptr;
    Quillan::CFrame* frame = nullptr;
    std::vector<std::string> reports;
};

const char* const kDisrupt = "Public Seed As Long\n"
                             "Public Depth As Integer\n"

                             "Public Runs As Long\n"
                             "Function Pick(n)\n"
                             "    Seed = (Seed * 1103 + 12345) Mod 65521\n"
                             "    Pick = Seed Mod n\n"
                             "End Function\n"
                             "Function U(x)\n"
                             "    Disrupt ActiveSheet, ActiveSheet.Range(\"A1\")\n"
                             "    U = 1\n"
                             "End Function\n"
                             "Sub Disrupt(Sh, T)\n"
                             "    On Error Resume Next\n"
                             "    If Depth > 3 Then Exit Sub\n"
                             "    Depth = Depth + 1\n"
                             "    Runs = Runs + 1\n"
                             "    Select Case Pick(18)\n"
                             "    Case 0: Sh.Delete\n"
                             "    Case 1: ActiveSheet.Delete\n"
                             "    Case 2: Worksheets(1 + Pick(3)).Delete\n"
                             "    Case 3: ThisWorkbook.Names(1).Delete\n"
                             "    Case 4: Sh.Rows(1).Delete\n"
                             "    Case 5: Sh.Columns(1).Delete\n"
                             "    Case 6: Worksheets.Add\n"
                             "    Case 7: Worksheets(1 + Pick(3)).Activate\n"
                             "    Case 8: Sh.Range(\"A1:C5\").Clear\n"
                             "    Case 9: Sh.Range(\"B\" & (1 + Pick(5))).Select\n"
                             "    Case 10: Sh.Rows(2).Insert\n"
                             "    Case 11: DoEvents\n"
                             "    Case 12: T.EntireRow.Delete\n"
                             "    Case 13: T.Clear\n"
                             "    Case 14: Sh.Calculate\n"
                             "    Case 15: Sh.Name = \"R\" & Pick(100)\n"
                             "    Case 16: T.Copy\n"
                             "    Case 17: Sh.Paste\n"

                             "    End Select\n"
                             "    Depth = Depth - 1\n"
                             "End Sub\n";

std::string Handlers()
{
    return "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n    Disrupt Me, Target\nEnd Sub\n"
           "Private Sub Worksheet_Activate()\n    Disrupt Me, Me.Range(\"A1\")\nEnd Sub\n"
           "Private Sub Worksheet_Deactivate()\n    Disrupt Me, Me.Range(\"A2\")\nEnd Sub\n";
}

std::string BookHandlers()
{
    return "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n    Disrupt Sh, Sh.Range(\"B2\")\nEnd Sub\n"
           "Private Sub Workbook_SheetDeactivate(ByVal Sh As Object)\n    Disrupt Sh, Sh.Range(\"B3\")\nEnd Sub\n";
}

std::string Operation(std::mt19937& random)
{
    const auto n = [&](int k) { return std::to_string(1 + static_cast<int>(random() % static_cast<unsigned>(k))); };
    const std::string s = "Worksheets(" + n(3) + ")";
    const std::string r = s + ".Range(\"A" + n(4) + ":C" + n(8) + "\")";
    switch (random() % 24) {
    case 0: return s + ".Activate";
    case 1: return r + ".Select";
    case 2: return s + ".Range(\"A1:A8\").Sort " + s + ".Range(\"A1\")";
    case 3: return r + ".FillDown";
    case 4: return r + ".Copy";
    case 5: return r + ".Copy " + s + ".Range(\"E" + n(5) + "\")";
    case 6: return s + ".Paste";
    case 7: return r + ".PasteSpecial";
    case 8: return s + ".Rows(" + n(4) + ").Insert";
    case 9: return s + ".Rows(" + n(4) + ").Delete";
    case 10: return s + ".Columns(" + n(3) + ").Insert";
    case 11: return s + ".Columns(" + n(3) + ").Delete";
    case 12: return r + ".Replace \"1\", \"2\"";
    case 13: return r + ".AutoFilter";
    case 14: return r + ".ClearContents";
    case 15: return "Worksheets.Add";
    case 16: return s + ".Delete";
    case 17: return s + ".Name = \"N" + n(1000) + "\"";
    case 18: return r + ".Formula = \"=U(A1)+" + n(9) + "\"";
    case 19: return s + ".Calculate";
    case 20: return "ThisWorkbook.Names.Add \"nm" + n(50) + "\", \"=Sheet1!$A$1\"";
    case 21: return r + ".Value = " + n(9);
    case 22: return r + ".Cut " + s + ".Range(\"F" + n(5) + "\")";
    default: return "Application.Calculate";
    }
}

// Generated sequences of operations (activations, selections, sorts,
// fills, copies and pastes, row and column inserts and deletions, Replace,
// AutoFilter, clears, sheets added, renamed and deleted, names, formulas
// calling a function, calculations) whose event procedures and cell
// function delete the sheet, rows, columns or names the operation works on,
// clear or write its cells, select or activate again, copy, paste and
// calculate: the procedures ran, and nothing of the book is used after it
// went (the sanitizers would end the test).
TEST_F(HandlersHold, GeneratedOperationsWithHandlersDeletingWhatTheyWorkOn)
{
    std::mt19937 random(7);
    std::string main = "Sub Main()\n    On Error Resume Next\n    Seed = " + std::to_string(random() % 60000) + "\n";
    for (int i = 0; i < 400; ++i)
        main += "    Depth = 0\n    " + Operation(random) + "\n";
    main += "End Sub\nSub Report()\n    MsgBox Runs\nEnd Sub\n";
    Open(std::string(kDisrupt) + main, Handlers(), Handlers(), BookHandlers());
    Run(u"Main");
    // A procedure deleting its own sheet ends the code running, Main too;
    // the book is still open and its module keeps the count.
    messages.clear();
    Run(u"Report");
    ASSERT_EQ(messages.size(), 1u);
    const int runs = std::stoi(Utils::ToUtf8(messages.back()));
    EXPECT_GT(runs, 0) << "the event procedures ran";
}

// A form control on a sheet bound to a cell shows the cell's new value
// while the cell's change is under way; its macro, which deletes the cell's
// sheet, its row or the control itself, or writes the cells again, runs
// once that change is over, after the macro that made it.
class HandlersHoldProgram : public CStartedProgram {
protected:
    // Runs Go in a program of its own: Go opens a second book written now,
    // as b, activates it and goes on, under On Error Resume Next, with
    // `body`, which closes b. Answers the messages; the program's own book
    // stays open.
    std::vector<std::u16string> RunClosingASecondBook(const std::string& procedures, const std::string& body)
    {
        const std::string folder = "/tmp/brindle-handlers-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        const std::string other = folder + "/other.xml";
        std::ofstream(other) << HandlersBook("", "", "", "");
        Quillan::CQuillanApp program;
        EXPECT_TRUE(StartOwn(program,
                             procedures + "Sub Go()\n    Set b = Workbooks.Open(\"" + other +
                                 "\")\n    b.Activate\n    On Error Resume Next\n" + body + "End Sub\n",
                             ""));
        messages.clear();
        VBE::CEngine::Instance().RunMacro(u"Go", Spreadsheet::Application::Instance().GetBooks().Item(0).Get(), false);
        EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u);
        program.ExitInstance();
        std::filesystem::remove_all(folder);
        return messages;
    }
    // Starts a program of its own on a book made of these parts.
    bool StartOwn(Quillan::CQuillanApp& program, const std::string& code, const std::string& shapes,
                  const std::string& cells = "", const std::string& sheet1 = "", const std::string& bookCode = "")
    {
        program.SetProgramPath(WriteProgram(
            AddResources(MinimalElf(),
                         WithTrailer(MakeArchive({{"book.xml", HandlersBook(code, sheet1, "", bookCode, shapes, cells)}})))
                .bytes));
        return program.InitInstance();
    }
};

TEST_F(HandlersHoldProgram, ABoundSheetControlsMacroRunsAfterTheChangeOfItsCell)
{
    const struct {
        const char* what;
        const char* hit;
    } hits[] = {
        {"its sheet deleted", "Worksheets(\"Sheet1\").Delete"},
        {"its row deleted", "Worksheets(\"Sheet1\").Rows(1).Delete"},
        {"the control deleted", "Worksheets(\"Sheet1\").Shapes(\"Bar\").Delete"},
        {"the cells written again", "Worksheets(\"Sheet1\").Range(\"A1:A3\").Value = 9"},
    };
    const struct {
        const char* what;
        const char* write;
    } writes[] = {
        {"a block written", "Worksheets(\"Sheet1\").Range(\"A1:A3\").Value = 7"},
        {"a formula calculated",
         "Worksheets(\"Sheet1\").Range(\"A1\").Formula = \"=B1*2\"\n    Worksheets(\"Sheet1\").Range(\"B1\").Value = 5"},
    };
    for (const auto& hit : hits)
        for (const auto& write : writes) {
            SCOPED_TRACE(std::string(hit.what) + " / " + write.what);
            messages.clear();
            const std::string code = std::string("Public Hits As Integer\nSub Hit()\n    Hits = Hits + 1\n"
                                                 "    If Hits > 1 Then Exit Sub\n    MsgBox \"hit\"\n    ") +
                                     hit.hit + "\nEnd Sub\nSub Go()\n    " + write.write +
                                     "\n    MsgBox \"after\"\nEnd Sub\n";
            const std::string shapes =
                "<Scroll id=\"1\" name=\"Bar\" macro=\"Hit\" controlSource=\"A1\" min=\"0\" max=\"100\" pos=\"0\">"
                "<Anchor><Absolute x=\"50\" y=\"50\" cx=\"250\" cy=\"1200\" /></Anchor></Scroll>";
            const std::string cells =
                "<c c=\"1\" r=\"0\" v=\"1\" /><c c=\"1\" r=\"1\" v=\"2\" /><c c=\"1\" r=\"2\" v=\"3\" />";
            Quillan::CQuillanApp program;
            ASSERT_TRUE(StartOwn(program, code, shapes, cells));
            VBE::CEngine::Instance().RunMacro(u"Go", Spreadsheet::Application::Instance().GetBooks().Item(0).Get(),
                                              false);
            // The macro ended first; what the control's procedure did
            // came after it, once.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0], u"after");
            EXPECT_EQ(messages[1], u"hit");
            program.ExitInstance();
        }
    Stop();
}

// A program ending with a range copied, its book still open, lets the
// clipboard go before the book it names.
TEST_F(HandlersHoldProgram, AProgramEndingWithARangeCopiedEndsCleanly)
{
    ASSERT_TRUE(Start(MakeArchive(
        {{"book.xml", HandlersBook("Sub Go()\n    Worksheets(\"Data\").Range(\"A1:B2\").Copy\nEnd Sub\n", "", "", "")}})));
    VBE::CEngine::Instance().RunMacro(u"Go", Spreadsheet::Application::Instance().GetBooks().Item(0).Get(), false);
    EXPECT_TRUE(Spreadsheet::Application::Instance().GetClipboard().CanPaste());
    Stop();
}

// A sheet's Activate procedure that activates another sheet leaves that
// sheet active, having run once, and two that activate each other end with
// the dialect's out-of-stack error: the sheet tabs follow the window's
// sheet, not the one each activation named, which they activated again
// without end.
TEST_F(HandlersHold, AnActivateProcedureThatActivatesAnotherSheetRunsOnce)
{
    Open("Public N As Long\nSub Main()\n    Worksheets(\"Data\").Activate\n    Worksheets(\"Sheet1\").Activate\n"
         "End Sub\nSub Report()\n    MsgBox N & \" \" & ActiveSheet.Name\nEnd Sub\n",
         "Private Sub Worksheet_Activate()\n    N = N + 1\n    Worksheets(\"Data\").Activate\nEnd Sub\n", "", "");
    Run(u"Main");
    Run(u"Report");
    EXPECT_EQ(messages, std::vector<std::u16string>{u"1 Data"});
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(HandlersHold, ActivateProceduresThatActivateEachOtherEndOutOfStack)
{
    Open("Public N As Long\nSub Main()\n    Worksheets(\"Data\").Activate\n    Worksheets(\"Sheet1\").Activate\n"
         "End Sub\nSub Report()\n    MsgBox N & \" \" & ActiveSheet.Name\nEnd Sub\n",
         "Private Sub Worksheet_Activate()\n    N = N + 1\n    Worksheets(\"Data\").Activate\nEnd Sub\n",
         "Private Sub Worksheet_Activate()\n    N = N + 1\n    Worksheets(\"Sheet1\").Activate\nEnd Sub\n", "");
    Run(u"Main");
    Run(u"Report");
    EXPECT_EQ(reports, std::vector<std::string>{"28 Out of stack space"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_GT(std::stoi(Utils::ToUtf8(messages[0])), 10) << "they ran many times over before the stack ran out";
}


// A procedure set to run later falls due after the user's stop ended the
// macro that set it but before the program is idle again, where the stop,
// held for the whole action, is let go: it waits for that release and then
// runs, rather than starting under the stop and ending unrun.
TEST_F(HandlersHold, ATimedProcedureDueWhileTheUsersStopIsHeldRunsOnceItIsLetGo)
{
    Open("Sub Go()\n    Application.OnTime Now + 2 / 86400, \"Later\"\n    Do: Loop\nEnd Sub\n"
         "Sub Later()\n    MsgBox \"later ran\"\nEnd Sub\n",
         "", "", "");
    std::function<void()> timer;
    CaptureTimer(timer);
    VBE::CEngine& engine = VBE::CEngine::Instance();
    // The program's loop lets the stop go once it is idle; here the test does.
    std::vector<std::function<void()>> releases;
    engine.SetWhenIdle([&releases](std::function<void()> release) { releases.push_back(std::move(release)); });
    engine.SetInterruptCheck([] { return true; });
    Run(u"Go");
    engine.SetInterruptCheck(nullptr);
    ASSERT_TRUE(timer) << "no procedure was set";
    ASSERT_EQ(releases.size(), 1u);
    std::exchange(timer, nullptr)();
    EXPECT_TRUE(messages.empty()) << "the procedure ran under the stop";
    releases[0]();
    EXPECT_EQ(reports, std::vector<std::string>{"18 User interrupt occurred"});
    ASSERT_TRUE(timer) << "the procedure was dropped";
    std::exchange(timer, nullptr)();
    EXPECT_EQ(messages, std::vector<std::u16string>{u"later ran"});
    engine.SetWhenIdle(nullptr);
    ReleaseTimer();
}

// The stop keys read while no code runs (just before a box or a file
// dialog of the program's own) stop nothing: the stop is let go once the
// program is idle, so a timed procedure due meanwhile runs after it, and a
// macro the user starts afterwards runs unstopped and unreported.
TEST_F(HandlersHold, AStopAskedWhileNoCodeRunsIsLetGoOnceIdle)
{
    Open("Sub Go()\n    Application.OnTime Now + 2 / 86400, \"Later\"\nEnd Sub\n"
         "Sub Later()\n    MsgBox \"later ran\"\nEnd Sub\n"
         "Sub Again()\n    MsgBox \"again ran\"\nEnd Sub\n",
         "", "", "");
    std::function<void()> timer;
    CaptureTimer(timer);
    VBE::CEngine& engine = VBE::CEngine::Instance();
    std::vector<std::function<void()>> releases;
    engine.SetWhenIdle([&releases](std::function<void()> release) { releases.push_back(std::move(release)); });
    Run(u"Go");
    ASSERT_TRUE(timer) << "no procedure was set";
    EXPECT_TRUE(releases.empty());
    // What the check before a program's own box does on reading Escape.
    engine.RequestStop();
    ExpectTheStopLetGoOnce(releases, timer);
    EXPECT_TRUE(reports.empty()) << reports.front();
    engine.SetWhenIdle(nullptr);
    ReleaseTimer();
}

// A class instance a cell's function returned, kept as the cell's value, is
// let go when the user types over the cell, with no code running: the user's stop
// during its Class_Terminate is let go once the program is idle, as after
// a macro, so a timed procedure due meanwhile runs after it and the next
// macro the user starts runs unstopped.
TEST_F(HandlersHold, AStopDuringATerminateOutsideAnyMacroIsLetGoOnceIdle)
{
    Open("Sub Go()\n    Application.OnTime Now + 2 / 86400, \"Later\"\nEnd Sub\n"
         "Function MakeIt()\n    Set MakeIt = New Class1\nEnd Function\n"
         "Sub Later()\n    MsgBox \"later ran\"\nEnd Sub\n"
         "Sub Again()\n    MsgBox \"again ran\"\nEnd Sub\n",
         "", "", "", "", "Private Sub Class_Terminate()\n    MsgBox \"terminating\"\n    Do: Loop\nEnd Sub\n");
    std::function<void()> timer;
    CaptureTimer(timer);
    VBE::CEngine& engine = VBE::CEngine::Instance();
    Run(u"Go");
    ASSERT_TRUE(timer) << "no procedure was set";
    std::vector<std::function<void()>> releases;
    engine.SetWhenIdle([&releases](std::function<void()> release) { releases.push_back(std::move(release)); });
    // The user presses Escape once the terminate code shows its box.
    engine.SetInterruptCheck([this] { return !messages.empty(); });
    engine.SetStepBudget(200000000);
    const auto type = [this](std::u16string_view text) {
        for (char16_t c : text) {
            window.KeyDown(0xBA);
            window.Char(c);
            window.KeyUp(0xBA);
        }
    };
    // The cell keeps the instance as its value; an entry over it (Ctrl+Enter:
    // the selection stays, so no selection procedure runs after) lets it go.
    type(u"=MakeIt()");
    window.KeyDown(13);
    EXPECT_TRUE(messages.empty());
    window.KeyDown(0x26);
    type(u"5");
    window.KeyDown(13, Platform::HeadlessKeys{true, false});
    engine.SetStepBudget(0);
    engine.SetInterruptCheck(nullptr);
    ASSERT_EQ(messages, std::vector<std::u16string>{u"terminating"}) << "the terminate code did not run";
    messages.clear();
    ExpectTheStopLetGoOnce(releases, timer);
    engine.SetWhenIdle(nullptr);
    ReleaseTimer();
}

// A cell's function tries to delete, clear, sort, close, quit or calculate
// again while a store recalculates it (a block written, a formula, a clear,
// rows deleted or inserted, Replace, a copy pasted, a cut, a calculation of
// the sheet or of everything): the change is refused, and the book, its
// sheets and its shape are whole afterwards (the sanitizers would end the
// test at a cell or sheet used after it went).
TEST_F(HandlersHold, ACellFunctionsChangesAreRefusedWhicheverStoreRecalculatesIt)
{
    const std::vector<std::string> attempts = {
        "Worksheets(\"Sheet1\").Delete",
        "Worksheets(\"Sheet1\").Rows(1).Delete",
        "Worksheets(\"Sheet1\").Columns(3).Delete",
        "Worksheets(\"Sheet1\").Range(\"A1:C5\").ClearContents",
        "Worksheets(\"Sheet1\").Shapes.Delete \"Btn\"",
        "ThisWorkbook.Close",
        "Application.Quit",
        "ActiveWindow.Close",
        "Worksheets.Add",
        "Worksheets(\"Sheet1\").Range(\"A1\").Value = 9",
        "Worksheets(\"Sheet1\").Range(\"C1\").Formula = \"=U(A2)\"",
        "Worksheets(\"Sheet1\").Range(\"A1:A3\").Copy: Worksheets(\"Sheet1\").Paste",
        "Worksheets(\"Sheet1\").Range(\"A1:B2\").Cut Worksheets(\"Sheet1\").Range(\"E5\")",
        "Application.Calculate",
        "Application.CalculateFull",
        "Application.Volatile",
        "Worksheets(\"Sheet1\").Calculate",
        "DoEvents",
        "MsgBox \"in\"",
        "x = InputBox(\"in\")",
    };
    const std::vector<std::string> stores = {
        "S.Range(\"A1:B1\").Value = Array(5, 6)",
        "S.Range(\"A1\").Formula = \"=2+3\"",
        "S.Range(\"A1:A2\").ClearContents",
        "S.Range(\"A1:A5\").Replace \"1\", \"7\"",
        "S.Range(\"A1:A2\").Copy: S.Range(\"A3\").PasteSpecial",
        "S.Range(\"A1:A2\").Copy S.Range(\"A3\")",
        "S.Range(\"A1:A2\").Cut S.Range(\"A4\")",
        "S.Rows(1).Delete",
        "S.Rows(2).Insert",
        "S.Columns(1).Insert",
        "S.Calculate",
        "Application.Calculate",
        "Application.CalculateFull",
    };
    std::string code = "Public Attempt As Integer\nFunction U(x)\n    Select Case Attempt\n";
    for (std::size_t a = 0; a < attempts.size(); ++a)
        code += "    Case " + std::to_string(a + 1) + ": " + attempts[a] + "\n";
    code += "    End Select\n    U = 1\nEnd Function\n"
            "Sub Seed()\n    Attempt = 0\n    Set S = Worksheets(\"Sheet1\")\n"
            "    S.Range(\"A1:A5\").Value = 3\n    S.Range(\"A1\").Value = 1\n"
            "    S.Range(\"C1:C3\").Formula = \"=U(A1)\"\nEnd Sub\n"
            "Sub Store(n)\n    Set S = Worksheets(\"Sheet1\")\n    Select Case n\n";
    for (std::size_t r = 0; r < stores.size(); ++r)
        code += "    Case " + std::to_string(r) + ": " + stores[r] + "\n";
    code += "    End Select\nEnd Sub\n";
    for (std::size_t a = 0; a < attempts.size(); ++a)
        for (std::size_t r = 0; r < stores.size(); ++r)
            code += "Sub G" + std::to_string(a + 1) + "_" + std::to_string(r) + "()\n    Seed\n    Attempt = " +
                    std::to_string(a + 1) + "\n    Store " + std::to_string(r) + "\n    Attempt = 0\nEnd Sub\n";
    const std::string shapes =
        "<Button id=\"100\" name=\"Btn\" macro=\"Seed\"><Anchor><Absolute x=\"100\" y=\"100\" cx=\"1100\" cy=\"300\" />"
        "</Anchor><Text><Block><Div text=\"Go\" /></Block></Text></Button>";
    Open(code, "", "", "", shapes);
    for (std::size_t a = 0; a < attempts.size(); ++a)
        for (std::size_t r = 0; r < stores.size(); ++r) {
            SCOPED_TRACE(attempts[a] + " / " + stores[r]);
            Run(Utils::DecodeUtf8("G" + std::to_string(a + 1) + "_" + std::to_string(r)).c_str());
            ASSERT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u);
            ASSERT_NE(book->ActiveWindow(), nullptr);
            ASSERT_EQ(book->GetSheets().Count(), 2u);
            EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->Name(), u"Sheet1");
            EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->GetShapes().Count(), 1u);
        }
}

// Sheets, shapes, cells, names, collections and arrays deleted, added or
// let go by the body of a For Each over them, or by the macro holding one
// of them: the macro ends at its own end or with an error, its book closed
// only where it closed it, and nothing freed is read (the sanitizers).
TEST_F(HandlersHoldProgram, ForEachBodiesAndHeldObjectsOutliveWhatTheyDelete)
{
    const struct {
        const char* body;
        bool closes;
    } cases[] = {
        {"For Each ws In Worksheets: ws.Delete: Next", false},
        {"For Each ws In Worksheets: Worksheets(\"Sheet1\").Delete: x = ws.Name: Next", false},
        {"For Each ws In Worksheets: n = n + 1: If n < 20 Then Worksheets.Add\n    Next", false},
        {"For Each ws In Worksheets: Worksheets(Worksheets.Count).Delete: Next", false},
        {"For Each sh In Worksheets(\"Sheet1\").Shapes: Worksheets(\"Sheet1\").Shapes.Delete sh.Name: x = sh.Name: Next",
         false},
        {"For Each sh In Worksheets(\"Sheet1\").Shapes: Worksheets(\"Sheet1\").Shapes.Delete: x = sh.Name: Next", false},
        {"For Each co In Worksheets(\"Sheet1\").ChartObjects: co.Delete: Next", false},
        {"For Each c In Worksheets(\"Sheet1\").Range(\"A1:A10\").Cells: c.EntireRow.Delete: x = c.Address: Next", false},
        {"For Each r In Worksheets(\"Sheet1\").Range(\"A1:A10\").Rows: r.EntireRow.Delete: Next", false},
        {"For Each a In Worksheets(\"Sheet1\").Range(\"A1:A2,C1:C2\").Areas: a.EntireColumn.Delete: Next", false},
        {"For Each c In Worksheets(\"Sheet1\").Range(\"A1:C3\"): Worksheets(\"Sheet1\").Rows(1).Insert: Next", false},
        {"Worksheets(\"Sheet1\").Range(\"A1:C3\").Value = 1\n    For Each c In Worksheets(\"Sheet1\").UsedRange: "
         "Worksheets(\"Sheet1\").Range(\"A1:C3\").Clear: x = c.Value: Next",
         false},
        {"For Each c In Worksheets(\"Sheet1\").Range(\"A1:A5\"): Worksheets(\"Sheet1\").Delete: c.Value = 1: Next", false},
        {"ThisWorkbook.Names.Add \"a1\", \"=1\": ThisWorkbook.Names.Add \"a2\", \"=2\"\n"
         "    For Each nm In ThisWorkbook.Names: nm.Delete: x = nm.Name: Next",
         false},
        {"ThisWorkbook.Names.Add \"a1\", \"=1\"\n    For Each nm In ThisWorkbook.Names: n = n + 1: "
         "If n < 20 Then ThisWorkbook.Names.Add \"x\" & n, \"=1\"\n    Next",
         false},
        {"Set col = New Collection: col.Add 1: col.Add 2: col.Add 3\n    For Each v In col: col.Remove 1: Next", false},
        {"Set col = New Collection: col.Add 1: col.Add 2\n    For Each v In col: n = n + 1: If n < 20 Then col.Add n\n"
         "    Next",
         false},
        {"Set col = New Collection: col.Add Worksheets(\"Data\"): Worksheets(\"Data\").Delete: x = col(1).Name", false},
        {"Dim arr(): ReDim arr(3)\n    For Each v In arr: ReDim Preserve arr(100): Next", false},
        {"Dim arr(): ReDim arr(3)\n    For Each v In arr: Erase arr: Next", false},
        {"Dim arr(): ReDim arr(3)\n    For Each v In arr: ReDim arr(0): Next", false},
        {"Set r = Worksheets(\"Data\").Range(\"A1\"): Worksheets(\"Data\").Delete: r.Value = 5: x = r.Worksheet.Name",
         false},
        {"Set r = Worksheets(\"Sheet1\").Range(\"A1:A3\"): Worksheets(\"Sheet1\").Rows(\"1:5\").Delete: r.Value = 3",
         false},
        {"Set sh = Worksheets(\"Sheet1\").Shapes(1): Worksheets(\"Sheet1\").Shapes.Delete: sh.Left = 5: x = sh.Name",
         false},
        {"Set ws = Worksheets(\"Data\"): ws.Delete: ws.Range(\"A1\").Value = 1: x = ws.Name: ws.Activate", false},
        {"Set nm = ThisWorkbook.Names.Add(\"q\", \"=1\"): nm.Delete: x = nm.Name: nm.RefersTo = \"=2\"", false},
        {"For Each ws In Worksheets: ThisWorkbook.Close: x = ws.Name: Next", true},
        {"For Each ws In Worksheets: Application.Quit: x = ws.Name: Next", true},
        {"Set ws = Worksheets(\"Data\"): ThisWorkbook.Close: x = ws.Name: ws.Range(\"A1\").Value = 2", true},
        {"Set w = ActiveWindow: ThisWorkbook.Close: x = w.Caption", true},
        {"Set b = ThisWorkbook: b.Close: x = b.Name: b.Worksheets(1).Range(\"A1\").Value = 1", true},
    };
    const std::string shapes =
        "<Button id=\"100\" name=\"Btn\" macro=\"Other\"><Anchor><Absolute x=\"100\" y=\"100\" cx=\"1100\" cy=\"300\" />"
        "</Anchor><Text><Block><Div text=\"Go\" /></Block></Text></Button>"
        "<Button id=\"101\" name=\"Btn2\" macro=\"Other\"><Anchor><Absolute x=\"100\" y=\"500\" cx=\"1100\" cy=\"300\" />"
        "</Anchor><Text><Block><Div text=\"Go\" /></Block></Text></Button>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::string lines = c.body;
        for (std::size_t at; (at = lines.find(": ")) != std::string::npos;)
            lines.replace(at, 2, "\n    ");
        const std::string code = "Sub Other()\nEnd Sub\nSub Go()\n    On Error Resume Next\n    " + lines +
                                 "\n    MsgBox \"done\"\nEnd Sub\n";
        Quillan::CQuillanApp program;
        ASSERT_TRUE(StartOwn(program, code, shapes));
        std::vector<std::u16string> reported;
        dynamic_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance()).showErrorReport =
            [&reported](const Spreadsheet::Vba::Error& error) { reported.push_back(error.message); };
        messages.clear();
        VBE::CEngine::Instance().RunMacro(u"Go", Spreadsheet::Application::Instance().GetBooks().Item(0).Get(), false);
        const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
        if (c.closes) {
            EXPECT_EQ(books.Count(), 0u);
            EXPECT_EQ(messages, std::vector<std::u16string>{}) << "the macro ran on after its book went";
        } else {
            ASSERT_EQ(books.Count(), 1u);
            EXPECT_GE(books.Item(0)->GetSheets().Count(), 1u);
            // Its end, or an error the loop itself raised.
            EXPECT_EQ(messages.size() + reported.size(), 1u);
        }
        program.ExitInstance();
    }
    Stop();
}

// A For Each over what another book holds (its sheets, a range's cells, a
// whole column among them) whose body closes that book ends with the pass
// that closed it, rather than visiting each remaining member only to fail
// on it: the walk passes over the sheets of a closed book as over deleted
// ones. A walk over the program's own collection goes on.
TEST_F(HandlersHoldProgram, AForEachOverWhatABookItsBodyClosesHoldsEnds)
{
    const struct {
        const char* walked;
        const char* close;
        const char* closeAt;
        const char* use;
        const char16_t* expected;
    } cases[] = {
        {"b.Sheets", "b.Close", "1", "x.Name", u"1 passes, 1 failed"},
        {"b.Worksheets", "b.Close False", "1", "x.Name", u"1 passes, 1 failed"},
        {"Workbooks(b.Name).Sheets", "Workbooks(1).Close", "1", "x.Name", u"1 passes, 1 failed"},
        {"Worksheets", "ActiveWorkbook.Close", "1", "x.Name", u"1 passes, 1 failed"},
        {"Workbooks(1).Worksheets", "Workbooks(b.Name).Close", "1", "x.Name", u"1 passes, 1 failed"},
        {"b.Sheets(1).Range(\"A1:A4\")", "b.Close", "1", "x", u"1 passes, 1 failed"},
        {"b.Worksheets(\"Data\").Range(\"A1:B2\")", "b.Close", "2", "x", u"2 passes, 1 failed"},
        {"b.Sheets(1).Columns(1).Cells", "b.Close", "1", "x", u"1 passes, 1 failed"},
        {"Range(\"A1:C1\")", "b.Close", "2", "x", u"2 passes, 1 failed"},
        {"Walked", "b.Close", "1", "x", u"3 passes, 0 failed"},
    };
    const std::string walked = "Function Walked()\n    Set Walked = New Collection\n"
                               "    Walked.Add 1\n    Walked.Add 2\n    Walked.Add 3\nEnd Function\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.walked) + " / " + c.close);
        const std::string walk = std::string("    For Each x In ") + c.walked + "\n        n = n + 1\n        If n = " +
                                 c.closeAt + " Then " + c.close + "\n        y = " + c.use +
                                 "\n        If Err.Number <> 0 Then e = e + 1\n        Err.Clear\n    Next\n"
                                 "    MsgBox n & \" passes, \" & (e + 0) & \" failed\"\n";
        EXPECT_EQ(RunClosingASecondBook(walked, walk), std::vector<std::u16string>{c.expected});
    }
    Stop();
}

// The same when the body, or a procedure it calls, deletes the sheet a
// range of the walk stands on: the walk ends with that pass (a whole
// column's cells would each fail, a million times), in this book or the
// other. A sheet deleted beside the walked one, or during a walk over the
// program's own collection, leaves the walk going.
TEST_F(HandlersHoldProgram, AForEachOverTheCellsOfASheetItsBodyDeletesEnds)
{
    const struct {
        const char* walked;
        const char* deletion;
        const char* deleteAt;
        const char16_t* expected;
    } cases[] = {
        {"b.Worksheets(\"Data\").Range(\"A1:A4\")", "b.Worksheets(\"Data\").Delete", "2", u"2 passes, 1 failed"},
        {"b.Worksheets(\"Data\").Columns(1).Cells", "b.Worksheets(\"Data\").Delete", "2", u"2 passes, 1 failed"},
        {"b.Worksheets(\"Data\").Rows(\"1:3\")", "DeleteData b", "2", u"2 passes, 1 failed"},
        {"ThisWorkbook.Worksheets(\"Data\").Range(\"A1:B2\")", "DeleteData ThisWorkbook", "3", u"3 passes, 1 failed"},
        {"ThisWorkbook.Worksheets(\"Data\").Columns(2).Cells", "DeleteData ThisWorkbook", "2", u"2 passes, 1 failed"},
        {"b.Worksheets(\"Data\").Range(\"A1:A3\")", "b.Worksheets(\"Sheet1\").Delete", "2", u"3 passes, 0 failed"},
        {"Walked", "b.Worksheets(\"Data\").Delete", "1", u"3 passes, 0 failed"},
        // Its name taken again by a new sheet: the walk's cells are still gone.
        {"b.Worksheets(\"Data\").Rows(\"1:1048576\")", "DeleteData b: b.Worksheets.Add.Name = \"Data\"", "2", u"2 passes, 1 failed"},
        // Deleted by an inner walk over another sheet, which goes on: the
        // outer walk ends. An inner walk over the deleted sheet ends while
        // the outer one goes on.
        {"b.Worksheets(\"Data\").Range(\"A1:XFD1\")", "InnerDeletes b", "2", u"2 passes, 1 failed inner 2"},
        {"b.Worksheets(\"Sheet1\").Range(\"A1:A3\")", "InnerWalksData b", "2", u"3 passes, 0 failed inner 2"},
    };
    const std::string procedures = "Public Inner As String\nFunction Walked()\n    Set Walked = New Collection\n"
                                   "    Walked.Add 1\n    Walked.Add 2\n    Walked.Add 3\nEnd Function\n"
                                   "Sub DeleteData(book)\n    Application.DisplayAlerts = False\n"
                                   "    book.Worksheets(\"Data\").Delete\nEnd Sub\n"
                                   "Sub InnerDeletes(book)\n    For Each z In book.Worksheets(\"Sheet1\").Range(\"A1:A2\")\n"
                                   "        k = k + 1\n        If k = 1 Then DeleteData book\n    Next\n"
                                   "    Inner = \" inner \" & k\nEnd Sub\n"
                                   "Sub InnerWalksData(book)\n    For Each z In book.Worksheets(\"Data\").Columns(1).Cells\n"
                                   "        k = k + 1\n        If k = 2 Then DeleteData book\n    Next\n"
                                   "    Inner = \" inner \" & k\nEnd Sub\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.walked) + " / " + c.deletion);
        const std::string walk = std::string("    For Each x In ") + c.walked + "\n        n = n + 1\n        If n = " +
                                 c.deleteAt + " Then " + c.deletion + "\n        y = x" +
                                 "\n        If Err.Number <> 0 Then e = e + 1\n        Err.Clear\n    Next\n"
                                 "    MsgBox n & \" passes, \" & (e + 0) & \" failed\" & Inner\n    b.Saved = True\n    b.Close\n";
        EXPECT_EQ(RunClosingASecondBook(procedures, walk), std::vector<std::u16string>{c.expected});
    }
    Stop();
}

// Error handling around what a statement holds: a With block's object
// deleted inside it (by the macro or by the selection procedure a Select
// runs), an error handler deleting and adding sheets before Resume Next
// goes back into a For Each over them, or before Resume retries a statement
// whose sheet it deleted; and a Workbook_BeforeClose deleting and writing,
// run while the close waits, closing or quitting again. The macro ends at its own end or with one
// error, the book closes only where the case closes it, and nothing freed
// is read (the sanitizers).
TEST_F(HandlersHoldProgram, ErrorHandlersAndWithBlocksOutliveWhatTheyDelete)
{
    const struct {
        const char* go;
        const char* sheet1;
        const char* bookCode;
        bool closes;
    } cases[] = {
        {"On Error Resume Next\n    With Worksheets(\"Data\")\n        .Delete\n        .Range(\"A1\").Value = 1\n"
         "        x = .Name\n    End With",
         "", "", false},
        {"On Error Resume Next\n    With Worksheets(\"Sheet1\").Shapes(1)\n        Worksheets(\"Sheet1\").Shapes.Delete\n"
         "        .Left = 3\n        x = .Name\n    End With",
         "", "", false},
        {"On Error Resume Next\n    With Worksheets(\"Sheet1\")\n        .Range(\"B2\").Select\n"
         "        .Range(\"A1\").Value = 2\n        x = .Name\n    End With",
         "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n    Me.Delete\nEnd Sub\n", "", false},
        {"On Error Resume Next\n    Set ws = Worksheets(\"Sheet1\")\n    ws.Range(\"B2\").Select\n    ws.Range(\"C3\").Select\n"
         "    x = ws.Range(\"A1\").Value",
         "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n    Target.EntireRow.Delete\n"
         "    Worksheets.Add\n    Me.Delete\nEnd Sub\n",
         "", false},
        {"On Error GoTo H\n    For Each ws In Worksheets\n        n = n + 1\n        If n < 6 Then x = 1 / 0\n"
         "        x = ws.Name\n    Next\n    MsgBox \"done\"\n    Exit Sub\nH:\n"
         "    Worksheets(1).Delete\n    Worksheets.Add\n    Resume Next",
         "", "", false},
        {"On Error GoTo H\n    Set ws = Worksheets(\"Data\")\n    ws.Range(\"A1\").Value = 1 / k\n    MsgBox \"done\"\n"
         "    Exit Sub\nH:\n    k = 1\n    ws.Delete\n    r = r + 1\n    If r < 3 Then Resume\n    Resume Next",
         "", "", false},
        {"On Error GoTo H\n    For Each sh In Worksheets(\"Sheet1\").Shapes\n        x = 1 / 0\n    Next\n    MsgBox \"done\"\n"
         "    Exit Sub\nH:\n    Worksheets(\"Sheet1\").Shapes.Delete\n    Resume Next",
         "", "", false},
        {"ThisWorkbook.Close", "",
         "Private Sub Workbook_BeforeClose(Cancel As Boolean)\n    Worksheets(\"Data\").Delete\n    ThisWorkbook.Close\n"
         "    Worksheets(1).Range(\"A1\").Value = 1\n    ThisWorkbook.Saved = True\nEnd Sub\n",
         true},
        {"Worksheets(\"Data\").Delete\n    ThisWorkbook.Saved = True\n    ThisWorkbook.Close\n    x = Worksheets(1).Name", "",
         "Private Sub Workbook_BeforeClose(Cancel As Boolean)\n    Application.Quit\n    Worksheets(1).Shapes.Delete\nEnd Sub\n",
         true},
    };
    const std::string shapes =
        "<Button id=\"100\" name=\"Btn\" macro=\"Go\"><Anchor><Absolute x=\"100\" y=\"100\" cx=\"1100\" cy=\"300\" />"
        "</Anchor><Text><Block><Div text=\"Go\" /></Block></Text></Button>";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.sheet1 + c.bookCode);
        Quillan::CQuillanApp program;
        ASSERT_TRUE(StartOwn(program, "Sub Go()\n    " + std::string(c.go) + "\n    MsgBox \"end\"\nEnd Sub\n", shapes,
                             "", c.sheet1, c.bookCode));
        std::vector<std::u16string> reported;
        dynamic_cast<Quillan::CApplication&>(Spreadsheet::Application::Instance()).showErrorReport =
            [&reported](const Spreadsheet::Vba::Error& error) { reported.push_back(error.message); };
        messages.clear();
        VBE::CEngine::Instance().RunMacro(u"Go", Spreadsheet::Application::Instance().GetBooks().Item(0).Get(), false);
        Spreadsheet::Application::Instance().RunSafePoint();
        const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
        if (c.closes) {
            EXPECT_EQ(books.Count(), 0u);
            EXPECT_TRUE(messages.empty()) << Utils::ToUtf8(messages.front());
        } else {
            ASSERT_EQ(books.Count(), 1u);
            EXPECT_GE(books.Item(0)->GetSheets().Count(), 1u);
            EXPECT_EQ(messages.size() + reported.size(), 1u);
        }
        program.ExitInstance();
    }
    Stop();
}

// Keys typed into the grid (entries, a formula calling the function, the
// Delete key, copy, cut and paste, undo and redo, fills, moves and
// selections, sheets changed, a recalculation, clicks) whose selection and
// activation procedures and cell function delete the sheet, rows, columns
// or names being worked on, clear, copy or paste: the procedures ran, and
// nothing freed is used (the sanitizers).
TEST_F(HandlersHold, GeneratedGridKeysWithHandlersDeletingWhatTheyWorkOn)
{
    Open(std::string(kDisrupt) + "Sub Report()\n    MsgBox Runs\nEnd Sub\nSub Reset()\n    Depth = 0\nEnd Sub\n",
         Handlers(), Handlers(), BookHandlers());
    std::mt19937 random(11);
    const auto type = [this](std::u16string_view text) {
        for (char16_t c : text) {
            const unsigned key = c >= u'0' && c <= u'9' ? unsigned(c) : 0xBA; // punctuation: an OEM key
            window.KeyDown(key);
            window.Char(c);
            window.KeyUp(key);
        }
    };
    constexpr unsigned Enter = 13, Tab = 9, Delete = 0x2E, Up = 0x26, Right = 0x27, Down = 0x28, PageUp = 0x21,
                       PageDown = 0x22, F9 = 0x78;
    const Platform::HeadlessKeys ctrl{true, false}, shift{false, true};
    for (int i = 0; i < 600 && Spreadsheet::Application::Instance().GetBooks().Count() > 0; ++i) {
        Run(u"Reset");
        switch (random() % 20) {
        case 0: type(u"5"); window.KeyDown(Enter); break;
        case 1: type(u"=U(A1)+1"); window.KeyDown(Enter); break;
        case 2: window.KeyDown(Delete); break;
        case 3: window.KeyDown('C', ctrl); break;
        case 4: window.KeyDown('V', ctrl); break;
        case 5: window.KeyDown('X', ctrl); break;
        case 6: window.KeyDown('Z', ctrl); break;
        case 7: window.KeyDown('Y', ctrl); break;
        case 8: window.KeyDown('D', ctrl); break;
        case 9: window.KeyDown('R', ctrl); break;
        case 10: window.KeyDown(Down); break;
        case 11: window.KeyDown(Down, shift); break;
        case 12: window.KeyDown(Right, shift); break;
        case 13: window.KeyDown(Up); break;
        case 14: window.KeyDown(PageDown, ctrl); break;
        case 15: window.KeyDown(PageUp, ctrl); break;
        case 16: window.KeyDown(F9); break;
        case 17: window.KeyDown(Tab); break;
        case 18: type(u"12"); window.KeyDown(Tab); break;
        default: window.LButtonDown({200, 200}); window.LButtonUp({200, 200}); break;
        }
    }
    messages.clear();
    Run(u"Report");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_GT(std::stoi(Utils::ToUtf8(messages[0])), 0) << "the event procedures ran";
}

// The find and replace dialog finds, replaces and replaces all over cells
// whose selection procedures and cell function delete the sheet, rows,
// columns or names being searched, clear, copy or paste: the procedures
// ran, and nothing freed is used (the sanitizers).
TEST_F(HandlersHold, FindAndReplaceWithHandlersDeletingWhatItWorksOn)
{
    dialog_test::CScriptedWindows windows;
    Open(std::string(kDisrupt) +
             "Sub Report()\n    MsgBox Runs\nEnd Sub\nSub Reset()\n    Depth = 0\nEnd Sub\n"
             "Sub Seed()\n    On Error Resume Next\n    ActiveSheet.Range(\"A1:C6\").Value = 1\n"
             "    ActiveSheet.Range(\"D1:D6\").Formula = \"=U(A1)+1\"\nEnd Sub\n",
         Handlers(), Handlers(), BookHandlers());
    std::mt19937 random(5);
    for (int i = 0; i < 200 && Spreadsheet::Application::Instance().GetBooks().Count() > 0; ++i) {
        Run(u"Reset");
        if (i % 4 == 0)
            Run(u"Seed");
        if (!frame->FindAndReplace())
            window.KeyDown('H', Platform::HeadlessKeys{true, false});
        ASSERT_NE(frame->FindAndReplace(), nullptr);
        auto& site = *frame->FindAndReplace()->Site();
        const bool forth = random() % 2 != 0;
        site.FindBox().SetText(forth ? u"1" : u"2");
        site.ReplaceBox().SetText(forth ? u"2" : u"1");
        switch (random() % 3) {
        case 0: site.FindNext(); break;
        case 1: site.Replace(); break;
        default: site.ReplaceAll(); break;
        }
    }
    // The dialog's stand-in window goes before the windows it came from.
    for (dialog_test::CScriptedWindow* made : std::vector<dialog_test::CScriptedWindow*>(windows.made))
        made->Close();
    messages.clear();
    Run(u"Report");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_GT(std::stoi(Utils::ToUtf8(messages[0])), 0) << "the event procedures ran";
}

// A selection procedure that selects another cell runs itself again without
// end: it ends with the dialect's out-of-stack error, having run many times.
TEST_F(HandlersHold, ASelectionProcedureThatSelectsAgainEndsOutOfStack)
{
    Open("Public N As Long\nSub Main()\n    Worksheets(\"Sheet1\").Range(\"C3\").Select\nEnd Sub\n"
         "Sub Report()\n    MsgBox N\nEnd Sub\n",
         "Private Sub Worksheet_SelectionChange(ByVal Target As Range)\n    N = N + 1\n    Target.Offset(1, 0).Select\n"
         "End Sub\n",
         "", "");
    Run(u"Main");
    Run(u"Report");
    EXPECT_EQ(reports, std::vector<std::string>{"28 Out of stack space"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_GT(std::stoi(Utils::ToUtf8(messages[0])), 10);
}

// A button's macro deletes the button whose click runs it, then goes on,
// closes the book or quits: the click's handling outlives its shape, the
// macro runs to its end, and the close asks its question.
TEST_F(HandlersHoldProgram, AButtonsMacroThatDeletesItsButtonGoesOn)
{
    const std::u16string question = u"was changed. Do you want to save the changes?";
    const struct {
        const char* body;
        bool closes;
    } cases[] = {
        {"ActiveSheet.Shapes.Delete \"Btn\"", false},
        {"ActiveSheet.Shapes.Delete \"Btn\": DoEvents: x = ActiveSheet.Shapes.Count", false},
        {"ActiveSheet.Rows(\"1:40\").Delete", false},
        {"ActiveSheet.Shapes.Delete \"Btn\": ThisWorkbook.Close", true},
        {"ActiveSheet.Shapes.Delete \"Btn\": Application.Quit", true},
    };
    const std::string shapes =
        "<Button id=\"100\" name=\"Btn\" macro=\"Go\"><Anchor><Absolute x=\"100\" y=\"100\" cx=\"1100\" cy=\"300\" />"
        "</Anchor><Text><Block><Div text=\"Go\" /></Block></Text></Button>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        messages.clear();
        const std::string code = std::string("Sub Go()\n    ") + c.body + "\n    MsgBox \"after\"\nEnd Sub\n";
        Quillan::CQuillanApp program;
        ASSERT_TRUE(StartOwn(program, code, shapes));
        Spreadsheet::Book* opened = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        Spreadsheet::ShapeList& list = opened->GetSheets().Item(std::uint32_t{0})->GetShapes();
        ASSERT_EQ(list.Count(), 1u);
        list.Item(0)->Click();
        if (c.closes) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(question), std::u16string::npos);
        } else {
            EXPECT_EQ(messages, std::vector<std::u16string>{u"after"});
        }
        program.ExitInstance();
    }
    Stop();
}

// The print preview is up (Ctrl+P) when a timed procedure deletes the
// previewed sheet, deletes its rows and renames it, or fills it and turns
// its pages: the preview is drawn, paged and left again, and nothing freed
// is read (the sanitizers).
TEST_F(HandlersHold, APrintPreviewOutlivesATimedProcedureChangingItsSheet)
{
    const struct {
        const char* later;
        unsigned sheets;
    } cases[] = {
        {"Application.DisplayAlerts = False\n    Worksheets(\"Sheet1\").Delete", 1},
        {"Worksheets(\"Sheet1\").Rows(\"1:50\").Delete\n    Worksheets(\"Sheet1\").Name = \"Zed\"\n    Worksheets.Add", 3},
        {"Worksheets(\"Sheet1\").Range(\"A1:Z200\").Value = 7\n    Worksheets(\"Sheet1\").PageSetup.Orientation = 2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later);
        std::function<void()> timer;
        PreviewWithTimedProcedure(c.later, timer);
        if (HasFatalFailure())
            return;
        frame->PrintBar().OnSpinChanged(2);
        std::exchange(timer, nullptr)();
        Spreadsheet::Application::Instance().RunSafePoint();
        EXPECT_EQ(book->GetSheets().Count(), c.sheets) << "the procedure did not run";
        window.Paint();
        frame->PrintBar().OnTextChanged(PrintLib::PrintBar::kPageRange, u"2-");
        frame->PrintBar().OnTextChanged(PrintLib::PrintBar::kPageBox, u"3");
        window.Paint();
        window.KeyDown(0x1B);
        EXPECT_FALSE(frame->InPrintPreview());
        window.Paint();
        EXPECT_TRUE(reports.empty()) << reports.front();
        EndCase();
    }
}

// A close or quit a timed procedure asks for while the print preview is up
// waits for the safe point and is carried out there, not lost: the book's
// unsaved work is asked about first, and a cancel there keeps the book and
// its preview, which then pages and leaves as before.
TEST_F(HandlersHold, ACloseOrQuitAskedDuringPrintPreviewIsCarriedOutAtTheSafePoint)
{
    const struct {
        const char* later;
        int answer; // to the question about the unsaved work
        unsigned books;
        bool asked;
    } cases[] = {
        {"ThisWorkbook.Close", 7, 0, true},
        {"Application.Quit", 7, 0, true},
        {"ActiveWindow.Close", 7, 0, true},
        {"ThisWorkbook.Close", 2, 1, true},
        {"Application.Quit", 2, 1, true},
        {"ThisWorkbook.Saved = True\n    ThisWorkbook.Close", 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.later) + " / " + std::to_string(c.answer));
        Platform::SetMessageScript([this, &c](const Platform::MessageRequest& request) {
            messages.push_back(request.text);
            return request.text == u"later ran on" ? 1 : c.answer;
        });
        std::function<void()> timer;
        PreviewWithTimedProcedure(std::string(c.later) + "\n    MsgBox \"later ran on\"", timer);
        if (HasFatalFailure())
            return;
        messages.clear();
        std::exchange(timer, nullptr)();
        Spreadsheet::Application::Instance().RunSafePoint();
        const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
        EXPECT_EQ(books.Count(), c.books);
        // The question alone: the procedure ended at its close.
        ASSERT_EQ(messages.size(), c.asked ? 1u : 0u);
        if (c.asked)
            EXPECT_NE(messages[0].find(u"save the changes"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
        if (books.Count() > 0) {
            window.Paint();
            frame->PrintBar().OnSpinChanged(2);
            window.Paint();
            window.KeyDown(0x1B);
            EXPECT_FALSE(frame->InPrintPreview());
            window.Paint();
        }
        EXPECT_TRUE(reports.empty()) << reports.front();
        EndCase();
    }
}

} // namespace
} // namespace AppTest
