// Code run by events in the middle of an operation (a selection, an
// activation, a calculation) deletes what the operation works on, closes
// the book or starts the operation again: the program survives.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Utf.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Sheets.h"
#include "platform/HeadlessWindow.h"
#include "vba/Engine.h"

#include <random>

namespace AppTest {
namespace {

std::string HandlersBook(const std::string& code, const std::string& sheet1, const std::string& data,
                         const std::string& book, const std::string& shapes = "", const std::string& cells = "")
{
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
           "</Code></ObjectModule></Modules></Project></Book>";
}

class HandlersHold : public CStartedProgram {
protected:
    void Open(const std::string& code, const std::string& sheet1, const std::string& data, const std::string& bookCode,
              const std::string& shapes = "")
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", HandlersBook(code, sheet1, data, bookCode, shapes)}})));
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
class HandlersHoldProgram : public CStartedProgram {};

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
            program.SetProgramPath(WriteProgram(
                AddResources(MinimalElf(), WithTrailer(MakeArchive({{"book.xml", HandlersBook(code, "", "", "", shapes, cells)}})))
                    .bytes));
            ASSERT_TRUE(program.InitInstance());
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

} // namespace
} // namespace AppTest
