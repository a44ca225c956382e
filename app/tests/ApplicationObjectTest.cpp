// The VBA Application object, reached from a started program's book through
// the real engine: its checks and messages, its collections, Evaluate, the
// services it hands on, keys, Wait, Quit and the ribbon macro.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/vba/Containers.h"
#include "model/vba/Project.h"
#include "vba/Engine.h"

#include <algorithm>

namespace AppTest {
namespace {

// withForm adds the modeless user form UserForm1, with no code.
std::string BookWithCode(const std::string& code, bool withForm = false)
{
    const std::string form =
        withForm ? "<Forms><Form className=\"UserForm1\" caption=\"Order\" width=\"3000\" height=\"2000\" "
                   "showModal=\"0\"><Controls /></Form></Forms>"
                 : "";
    const std::string formModule = withForm ? "<ObjectModule name=\"UserForm1\"><Code></Code>"
                                              "<Owner class=\"form\" name=\"UserForm1\" /></ObjectModule>"
                                            : "";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-test-0002\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
           "<Project>" + form + "<Modules><CodeModule name=\"Module1\"><Code>" +
           XmlEscaped(code) + "</Code></CodeModule>" + formModule + "</Modules></Project></Book>";
}

class ApplicationObject : public CStartedProgram {
protected:
    void Open(const std::string& code, bool withForm = false)
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", BookWithCode(code, withForm)}})));
        book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
        application = dynamic_cast<Quillan::CApplication*>(&Spreadsheet::Application::Instance());
        ASSERT_NE(application, nullptr);
    }
    void Run(const char16_t* procedure)
    {
        messages.clear();
        VBE::CEngine::Instance().RunMacro(procedure, book, false);
    }

    Spreadsheet::Book* book = nullptr;
    Quillan::CApplication* application = nullptr;
};

TEST_F(ApplicationObject, RefusedValuesAndArgumentsRaiseTheirMessages)
{
    Open(R"vba(Sub Errs()
    Dim b, c, x
    On Error Resume Next
    Application.EnableEvents = 1
    MsgBox Err.Description: Err.Clear
    Application.Cursor = "x"
    MsgBox Err.Description: Err.Clear
    Application.Visible = 1
    MsgBox Err.Description: Err.Clear
    Application.WindowState = 5
    MsgBox Err.Description: Err.Clear
    Application.WindowState = "x"
    MsgBox Err.Description: Err.Clear
    Set b = Application.Workbooks(0)
    MsgBox Err.Description: Err.Clear
    Set b = Application.Workbooks("Nope")
    MsgBox Err.Description: Err.Clear
    Set b = Application.Workbooks(True)
    MsgBox Err.Description: Err.Clear
    Set b = Application.Workbooks(1, 2)
    MsgBox Err.Description: Err.Clear
    x = Application.Evaluate()
    MsgBox Err.Description: Err.Clear
    Application.Run ""
    MsgBox Err.Description: Err.Clear
    Application.OnTime "x", "P"
    MsgBox Err.Description: Err.Clear
    Set c = Application.CommandBars("Nope")
    MsgBox Err.Description: Err.Clear
    Set c = Application.CommandBars(99)
    MsgBox Err.Description: Err.Clear
End Sub
)vba");
    Run(u"Errs");
    const std::vector<std::u16string> expected{
        u"EnableEvents: Attempt to assign invalid value. Only boolean values are accepted.",
        u"Cursor: Attempt to assign invalid value. Only numeric values are accepted.",
        u"Visible: Invalid type.",
        u"WindowState: Invalid argument.",
        u"WindowState: Invalid type.",
        u"Application.Workbooks: invalid index",
        u"Workbooks::Item: Invalid name",
        u"Application.Workbooks: invalid type",
        u"Application.Workbooks: wrong number of arguments",
        u"Evaluate: Wrong number of arguments.",
        u"Application::Run: Missed name of macro.",
        u"OnTime: Invalid EarliestTime argument.",
        u"Invalid CommandBar name",
        u"Invalid CommandBar object",
    };
    EXPECT_EQ(messages, expected);
}

TEST_F(ApplicationObject, PropertiesCollectionsAndEvaluate)
{
    Open(R"vba(Sub Vals()
    MsgBox Application.Version
    MsgBox TypeName(Application.Evaluate(""))
    MsgBox Application.Evaluate("1+2")
    MsgBox Application.Evaluate("A1:B2").Address
    MsgBox Application.CommandBars("Worksheet Menu Bar") Is Application.CommandBars(1)
    MsgBox Application.CommandBars(0) Is Application.CommandBars(1)
    MsgBox Application.Workbooks(1) Is ThisWorkbook
    Application.EnableEvents = False
    MsgBox Application.EnableEvents
    Application.EnableEvents = True
    Application.Cursor = 2
    MsgBox Application.Cursor
    MsgBox Application.TypeName
End Sub
)vba");
    Run(u"Vals");
    const std::vector<std::u16string> expected{u"16.0", u"Empty", u"3", u"$A$1:$B$2", u"True", u"False",
                                               u"True", u"False", u"2", u"Application"};
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(Spreadsheet::Application::Instance().EnableEvents());
}

// The common clean-up loop deletes the sheet it stands on: the loop goes on
// with the next sheet still in the book, and one deleted ahead of it is
// passed over, never visited after its deletion.
TEST_F(ApplicationObject, ForEachOverWorksheetsGoesOnPastTheSheetsItsBodyDeletes)
{
    Open(R"vba(Sub AllButFirst()
    Dim ws, n
    Worksheets.Add: Worksheets.Add: Worksheets.Add
    For Each ws In Worksheets
        n = n + 1
        If ws.Name <> "Sheet1" Then ws.Delete
    Next
    MsgBox n & " " & Worksheets.Count & " " & Worksheets(1).Name
End Sub
Sub LastAhead()
    Dim ws, n
    Worksheets.Add: Worksheets.Add
    For Each ws In Worksheets
        n = n + 1
        If n = 1 Then Worksheets(Worksheets.Count).Delete
    Next
    MsgBox n & " " & Worksheets.Count
End Sub
)vba");
    Run(u"AllButFirst");
    EXPECT_EQ(messages, std::vector<std::u16string>{u"4 1 Sheet1"});
    Run(u"LastAhead");
    EXPECT_EQ(messages, std::vector<std::u16string>{u"2 2"});
}

TEST_F(ApplicationObject, OnKeyAssignsAndRemovesKeysOfTheActiveBooksProject)
{
    Open(R"vba(Sub Assign()
    Application.OnKey "^+{F5}", "P"
    Application.OnKey "%a", "Q"
End Sub
Sub Remove()
    Application.OnKey "^+{f5}"
End Sub
)vba");
    book->Activate();
    Run(u"Assign");
    Spreadsheet::Vba::Project& project = book->GetProject();
    const std::u16string* assigned = project.FindKey({116, 3});
    ASSERT_NE(assigned, nullptr);
    EXPECT_EQ(*assigned, u"P");
    ASSERT_NE(project.FindKey({'A', 4}), nullptr);
    Run(u"Remove");
    EXPECT_EQ(project.FindKey({116, 3}), nullptr);

    // Without an active book there is no project to take the key.
    Spreadsheet::Application::Instance().SetActiveBook(nullptr);
    VBE::CArguments arguments;
    _st_variant key(std::u16string(u"x")), result;
    arguments.Add(&key);
    try {
        application->Invoke(u"OnKey", arguments, result);
        ADD_FAILURE() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"OnKeyImpl: VbProject missed");
    }
}

TEST_F(ApplicationObject, WaitSleepsWholeSecondsUntilItsTime)
{
    Open(R"vba(Sub WaitPast()
    Application.Wait 1
End Sub
Sub WaitAhead()
    Application.Wait 100 + 3 / 86400
End Sub
)vba");
    double clock = 100;
    int sleeps = 0;
    application->now = [&clock] { return clock; };
    application->sleep = [&](unsigned ms) {
        ++sleeps;
        clock += ms / 86400000.0;
    };
    Run(u"WaitPast");
    EXPECT_EQ(sleeps, 0);
    Run(u"WaitAhead");
    EXPECT_EQ(sleeps, 3);
}

// A Wait for a time far ahead (a day) is a loop of the code like any other:
// its seconds are steps where the user's stop ends it (the step budget
// stands in for the stop here), rather than the program staying frozen
// until the time comes, in a macro and in a function a cell calls. The
// test's clock jumps to the time after a bound of sleeps, so that a Wait
// the stop does not reach ends too.
TEST_F(ApplicationObject, AWaitForAFarTimeEndsOnTheUsersStop)
{
    Open(R"vba(Sub WaitLong()
    Application.Wait 101
    MsgBox "after"
End Sub
Function WaitInCell()
    Application.Wait 101
    WaitInCell = 1
End Function
Sub Enter()
    Range("B1").Formula = "=WaitInCell()"
End Sub
)vba");
    for (const char16_t* macro : {u"WaitLong", u"Enter"}) {
        SCOPED_TRACE(Utils::EncodeUtf8(macro));
        constexpr int bound = 5000;
        double clock = 100;
        int sleeps = 0;
        application->now = [&clock] { return clock; };
        application->sleep = [&](unsigned ms) {
            clock = ++sleeps >= bound ? 101 : clock + ms / 86400000.0;
        };
        VBE::CEngine& engine = VBE::CEngine::Instance();
        engine.SetStepBudget(100);
        Run(macro);
        engine.SetStepBudget(0);
        EXPECT_LT(sleeps, bound) << "the stop did not reach the Wait";
        EXPECT_EQ(std::count(messages.begin(), messages.end(), u"after"), 0);
    }
}

TEST_F(ApplicationObject, TheRibbonMacroAndObjectHideAndShowTheRibbonAndQuitClosesTheBooks)
{
    Open(R"vba(Sub Hide()
    Application.ExecuteExcel4Macro "SHOW.TOOLBAR(""Ribbon"",False)"
End Sub
Sub Show()
    Application.ExecuteExcel4Macro "show.toolbar(""RIBBON"",true)"
End Sub
Sub Tabs()
    Set r = Application.Ribbon
    MsgBox r.Visible & " " & r.Tabs.Count
    r.Visible = False
End Sub
Sub Other()
    Application.ExecuteExcel4Macro "SHOW.TOOLBAR(""Formula"",False)"
End Sub
Sub Leave()
    Application.Quit
    MsgBox "not reached"
End Sub
)vba");
    Quillan::CFrame* frame = Quillan::CFrames::Main();
    ASSERT_NE(frame, nullptr);
    Run(u"Hide");
    EXPECT_FALSE(frame->GetRibbon()->Visible());
    Run(u"Other");
    EXPECT_FALSE(frame->GetRibbon()->Visible());
    Run(u"Show");
    EXPECT_TRUE(frame->GetRibbon()->Visible());
    Run(u"Tabs");
    EXPECT_FALSE(frame->GetRibbon()->Visible());
    std::u16string tabs;
    for (const char digit : std::to_string(frame->GetRibbon()->Count()))
        tabs += static_cast<char16_t>(digit);
    EXPECT_EQ(messages, std::vector<std::u16string>{u"True " + tabs});
    messages.clear();
    frame->GetRibbon()->SetVisible(true);

    Spreadsheet::Application::Instance().AddBook();
    ASSERT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 2u);
    Run(u"Leave");
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 0u);
    EXPECT_TRUE(messages.empty());
}

// A function called from a cell of the program's book reaches the program
// through the Application object too: quitting, closing the window or the
// book, or running a command there is refused like any change of the book,
// and the cell shows #VALUE!.
TEST_F(ApplicationObject, AFunctionCalledFromACellQuitsNothingAndClosesNothing)
{
    Open(R"vba(Function Q(how)
    Select Case how
    Case 1: Application.Quit
    Case 2: ActiveWindow.Close
    Case 3: Application.ActiveWorkbook.Close
    Case 4: Application.Run "Leave"
    Case 5: Application.Calculate
    End Select
    Q = how
End Function
Sub Enter(how)
    Range("A1").Formula = "=Q(" & how & ")"
    MsgBox "entered " & how & ": " & Range("A1").Text
End Sub
Sub Leave()
    Application.Quit
End Sub
)vba");
    for (int how = 1; how <= 5; ++how) {
        messages.clear();
        VBE::CCallContext context(book);
        _st_variant value(static_cast<double>(how)), result;
        VBE::CArguments arguments;
        arguments.Add(&value);
        VBE::CEngine::Instance().CallMacro(context, u"Enter", arguments, result);
        ASSERT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u) << how;
        EXPECT_NE(book->ActiveWindow(), nullptr) << how;
        EXPECT_EQ(messages, std::vector<std::u16string>{u"entered " + std::u16string(1, u'0' + how) + u": #VALUE!"});
    }
}

// Every member a function called from a cell might use to change the book or
// the program passes one gate: the change ends the call and the cell shows
// #VALUE!, nothing changes, and no error is reported; reads and the
// settings that change no book or window stay allowed, and the function
// answers. Application.Run keeps the rule in force for the code it runs.
TEST_F(ApplicationObject, ACellFunctionsChangesAreRefusedAndItsReadsAllowed)
{
    const struct {
        const char* statement;
        bool refused;
    } cases[] = {
        {"Workbooks.Add", true},
        {"Workbooks.Open \"nowhere.xml\"", true},
        {"ActiveWindow.Activate", true},
        {"ActiveWindow.ScrollRow = 5", true},
        {"ActiveWindow.Zoom = 50", true},
        {"ActiveWindow.FreezePanes = True", true},
        {"ActiveSheet.Name = \"Renamed\"", true},
        {"Sheets(1).Activate", true},
        {"Sheets(1).Select", true},
        {"Range(\"A2\").Select", true},
        {"ThisWorkbook.Names.Add \"Late\", \"=1\"", true},
        {"Application.Calculation = -4135", true},
        {"Application.CutCopyMode = False", true},
        {"Application.DisplayScrollbars = False", true},
        {"Application.WindowState = -4140", true},
        {"Application.DisplayFormulaBar = False", true},
        {"Application.Visible = False", true},
        {"Application.OnTime Now + 1, \"Writes\"", true},
        {"Application.OnKey \"^k\", \"Writes\"", true},
        {"Application.ExecuteExcel4Macro \"SHOW.TOOLBAR(\"\"Ribbon\"\",False)\"", true},
        {"Application.Run \"Writes\"", true},
        {"Application.Run \"WritesThe\", 2", true},
        {"Run \"Writes\"", true},
        {"UserForm1.Show 0", true},
        {"UserForm1.Width = 300", true},
        {"Unload UserForm1", true},
        {"UserForm1.Caption = \"Other\"", true},
        {"Application.Ribbon.Visible = False", true},
        {"CommandBars(1).FindControl(Type:=10, Recursive:=False).Caption = \"Changed\"", true},
        {"CommandBars(1).FindControl(Type:=10, Recursive:=False).Controls.Add Type:=1, Id:=7", true},
        {"x = ActiveWindow.ScrollRow", false},
        {"x = ActiveSheet.Name", false},
        {"x = ThisWorkbook.Name", false},
        {"x = Application.Calculation", false},
        {"x = Application.CutCopyMode", false},
        {"x = Application.Evaluate(\"1+1\")", false},
        {"x = Application.WorksheetFunction.Sum(1, 2)", false},
        {"x = UserForm1.Width", false},
        {"x = UserForm1.Controls.Count", false},
        {"x = Application.Ribbon.Visible", false},
        {"x = Application.Ribbon.Tabs.Count", false},
        {"x = CommandBars(1).FindControl(Type:=10, Recursive:=False).Caption", false},
        {"x = Application.Workbooks(1).Name", false},
        {"x = Workbooks.Item(0).Path", false},
        {"x = Worksheets.Count", false},
        {"x = ThisWorkbook.Sheets.Count", false},
        {"x = ThisWorkbook.Worksheets(1).Name", false},
        {"x = Application.ActiveWorkbook.Name", false},
        {"x = Application.ActiveSheet.Name", false},
        {"x = Application.Version", false},
        {"x = Application.DisplayAlerts", false},
        {"x = Range(\"A1\").Value", false},
        {"x = Cells(1, 1).Value", false},
        {"x = ActiveSheet.Cells(1, 1).Formula", false},
        {"x = Application.Evaluate(\"SUM(1,2)\")", false},
        {"Application.Volatile", false},
        {"Application.ScreenUpdating = False", false},
        {"Application.EnableEvents = True", false},
        {"Application.DisplayAlerts = True", false},
        {"Application.Run \"Reads\"", false},
    };
    std::string code = "Function F(n)\n    Select Case n\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        code += "    Case " + std::to_string(i) + ": " + cases[i].statement + "\n";
    code += "    End Select\n    F = \"ran\"\nEnd Function\n"
            "Sub Enter(n)\n    Range(\"B1\").Formula = \"=F(\" & n & \")\"\n    MsgBox Range(\"B1\").Text\nEnd Sub\n"
            "Sub Writes()\n    Range(\"C1\").Value = 1\nEnd Sub\n"
            "Sub WritesThe(v)\n    Range(\"C1\").Value = v\nEnd Sub\n"
            "Function Reads()\n    Reads = Range(\"C1\").Value\nEnd Function\n";
    Open(code, true);
    Spreadsheet::Window* window = book->ActiveWindow();
    ASSERT_NE(window, nullptr);
    const std::int32_t calculation = book->GetCalculationProperties().Calculation();
    const std::int32_t state = window->WindowState();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].statement);
        messages.clear();
        VBE::CCallContext context(book);
        _st_variant value(static_cast<double>(i)), result;
        VBE::CArguments arguments;
        arguments.Add(&value);
        VBE::CEngine::Instance().CallMacro(context, u"Enter", arguments, result);
        EXPECT_EQ(messages, std::vector<std::u16string>{cases[i].refused ? u"#VALUE!" : u"ran"});
        ASSERT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u);
        EXPECT_EQ(book->ActiveWindow(), window);
        EXPECT_EQ(book->GetSheets().Item(std::uint32_t{0})->Name(), u"Sheet1");
        EXPECT_EQ(book->GetNames().Count(), 0u);
        EXPECT_EQ(book->GetCalculationProperties().Calculation(), calculation);
        EXPECT_EQ(window->WindowState(), state);
    }
}

// Application members that take no arguments, read with some, hand them to
// the default member of what they give, as every other member read does:
// the active sheet has none and refuses them, the active cell's Value takes
// them; nothing acts on the cells they would have dropped to.
TEST_F(ApplicationObject, ArgumentsToItsMembersThatTakeNoneAreNotDropped)
{
    Open(R"vba(Sub Main()
    Range("A1:B2").Value = 7
    On Error Resume Next
    Application.ActiveSheet(1).UsedRange.ClearContents
    MsgBox Err.Number: Err.Clear
    Application.ActiveSheet.UsedRange(1).Delete
    MsgBox Err.Number: Err.Clear
    Application.ActiveCell(2).ClearContents
    MsgBox Err.Number: Err.Clear
    MsgBox Application.ActiveSheet.UsedRange(2, 2) & " " & Application.WorksheetFunction.Sum(Range("A1:B2"))
End Sub
)vba");
    Run(u"Main");
    const std::vector<std::u16string> expected{u"95", u"95", u"95", u"7 28"};
    EXPECT_EQ(messages, expected);
}

// The program's own menu bar, as the shell built it, takes a macro command.
TEST_F(ApplicationObject, AMacroAddedToTheMenuBarRunsWhenItsCommandExecutes)
{
    Open(R"vba(Sub Setup()
    Set menu = CommandBars("Worksheet Menu Bar").FindControl(Type:=10, Recursive:=False)
    Set c = menu.Controls.Add(Type:=1, Id:=7)
    c.Caption = "Say hello"
    c.OnAction = "Hello"
    MsgBox menu.Caption & ": " & TypeName(CommandBars("Worksheet Menu Bar").FindControl(Id:=7, Recursive:=True))
    CommandBars("Worksheet Menu Bar").FindControl(Id:=7, Recursive:=True).Execute
End Sub
Sub Hello()
    MsgBox "hello"
End Sub
)vba");
    Run(u"Setup");
    const std::vector<std::u16string> expected{u"File: Object", u"hello"};
    EXPECT_EQ(messages, expected);
}

} // namespace
} // namespace AppTest
