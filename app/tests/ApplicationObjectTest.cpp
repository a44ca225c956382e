// The VBA Application object, reached from a started program's book through
// the real engine: its checks and messages, its collections, Evaluate, the
// services it hands on, keys, Wait, Quit and the ribbon macro.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Containers.h"
#include "model/vba/Project.h"
#include "vba/Engine.h"

namespace AppTest {
namespace {

std::string BookWithCode(const std::string& code)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-test-0002\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
           XmlEscaped(code) + "</Code></CodeModule></Modules></Project></Book>";
}

class ApplicationObject : public CStartedProgram {
protected:
    void Open(const std::string& code)
    {
        ASSERT_TRUE(Start(MakeArchive({{"book.xml", BookWithCode(code)}})));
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
