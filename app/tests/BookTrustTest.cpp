// Books the user opens from files run no code unless the user lets them:
// the program's open command asks once per book, No (the default, and the
// answer without a display) keeps every way into the book's code shut, Yes
// runs its open procedure. The program's own book runs its code unasked.
// The books are the program's own XML format and an .xlsm the program's
// writer saves from it.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookHandle.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"
#include "model/Sheets.h"
#include "model/Factory.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "model/vba/VbaError.h"
#include "platform/FileDialog.h"
#include "model/Storage.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "workbook/Serialization.h"
#include "workbook/extractors/Editing.h"
#include "vba/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

namespace AppTest {
namespace {

// A book in the program's XML format with a book module, a sheet module, a
// standard module and, when given its code, the class module Class1; cell
// A1 of its first sheet holds `cell`.
std::string XmlBook(const std::string& cell, const std::string& bookCode, const std::string& sheetCode,
                    const std::string& moduleCode, const std::string& classCode = "")
{
    const std::string classModule =
        classCode.empty() ? ""
                          : "<ObjectModule name=\"Class1\"><Code>" + XmlEscaped(classCode) + "</Code></ObjectModule>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"trust-0001\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Sheet2\" />"
           "</Sheets></Contents><Sheets>"
           "<Datasheet id=\"1\" codeName=\"Sheet1\" name=\"Sheet1\" visibility=\"521061C061D563\">"
           "<Cells><c c=\"0\" r=\"0\" s=\"" + cell + "\" /></Cells></Datasheet>"
           "<Datasheet id=\"2\" codeName=\"Sheet2\" name=\"Sheet2\" visibility=\"2380708062D011\" /></Sheets>"
           "<Project><Modules>"
           "<ObjectModule name=\"ThisWorkbook\"><Code>" + XmlEscaped(bookCode) +
           "</Code><Owner class=\"book\" /></ObjectModule>"
           "<ObjectModule name=\"Sheet2\"><Code>" + XmlEscaped(sheetCode) +
           "</Code><Owner class=\"sheet\" name=\"Sheet2\" /></ObjectModule>"
           "<CodeModule name=\"Module1\"><Code>" + XmlEscaped(moduleCode) + "</Code></CodeModule>" + classModule +
           "</Modules></Project></Book>";
}

class BookTrust : public CStartedProgram {
protected:
    void SetUp() override
    {
        CStartedProgram::SetUp();
        std::filesystem::create_directories(folder);
        AnswerMessages();
        Platform::SetFileDialogScript([this](const Platform::FileDialogRequest&) { return chosen; });
        // The program's own book: its open procedure and a probe that tries
        // every way into an opened book's code.
        ASSERT_TRUE(Start(MakeArchive({{"own.xml", XmlBook("own", R"(Private Sub Workbook_Open()
    Sheets(1).Range("B1").Value = "own open ran"
End Sub
)", "", R"vba(Dim Kept, KeptBook, G, HalfBefore, KeptRange, KeptRows, KeptColumns, KeptNames, KeptName, KeptShapes, KeptPageSetup, KeptWindow, KeptInterior, KeptSort, KeptLinks, ValueBefore
Sub Probe(name)
    On Error Resume Next
    Workbooks(name).RunAutoMacros 1
    Workbooks(name).Sheets(2).Activate
End Sub
Sub OpenFrom(path)
    Workbooks.Open path
End Sub
Sub Keep(name)
    Set Kept = Workbooks(name).Worksheets(2)
    Set KeptBook = Workbooks(name)
    Dim c
    Set c = New Collection
    Application.Run name & "!Module1.PutOne", c
    Set G = c(1)
    HalfBefore = KeptHalf(4)
    PutValue 3: PutValue 4
    ValueBefore = KeptValue() & KeptValue() & KeptValueT()
    With Workbooks(name).Worksheets(1)
        Set KeptRange = .Range("A1")
        Set KeptRows = .Rows(1)
        Set KeptColumns = .Columns(1)
        Set KeptShapes = .Shapes
        Set KeptPageSetup = .PageSetup
        Set KeptInterior = .Range("A1").Interior
        Set KeptSort = .Sort
        Set KeptLinks = .Hyperlinks
    End With
    Set KeptNames = Workbooks(name).Names
    KeptNames.Add "Kept", "=1"
    Set KeptName = KeptNames("Kept")
    Workbooks(name).Activate
    Set KeptWindow = ActiveWindow
End Sub
Sub UseKept()
    On Error Resume Next
    Kept.SheetProc
    MsgBox "kept code: " & Err.Number
    Err.Clear
    Kept.Name = "renamed"
    MsgBox "kept write: " & Err.Number
    Err.Clear
    KeptBook.BookProc
    MsgBox "kept book: " & Err.Number
    UseKeptObjects "closed"
    ' Nothing holds the closed book any more: it goes.
    Set KeptBook = Nothing
    UseKeptObjects "gone"
    Set G = Nothing
End Sub
' One call site of the instance's function, the same before and after the
' close.
Function KeptHalf(x)
    KeptHalf = G.Half(x)
End Function
' One read site and one store site of the instance's member variable, met
' again before and after the close.
Function KeptValue()
    KeptValue = G.Value
End Function
Function KeptValueT()
T:
    KeptValueT = G.Value
End Function
Sub PutValue(x)
    G.Value = x
End Sub
Sub AskKeptMember()
    On Error Resume Next
    Dim y
    y = KeptValue()
    MsgBox "member read: " & Err.Number & " " & y & " " & ValueBefore
    Err.Clear
    y = KeptValueT()
    MsgBox "member read walked: " & Err.Number & " " & y
    Err.Clear
    PutValue 9
    MsgBox "member write: " & Err.Number
End Sub
Sub AskKept()
    On Error Resume Next
    Dim y
    y = KeptHalf(2)
    MsgBox "asked: " & Err.Number & " " & y & " " & HalfBefore
End Sub
Sub UseKeptObjects(how)
    On Error Resume Next
    G.Foo
    MsgBox how & " class code: " & Err.Number
    Err.Clear
    Dim y
    y = KeptHalf(2)
    MsgBox how & " class function: " & Err.Number & " " & y & " " & HalfBefore
    Err.Clear
    G.Value = 2
    MsgBox how & " class write: " & Err.Number
    Err.Clear
    KeptRange.Value = 5
    MsgBox how & " range: " & Err.Number
    Err.Clear
    KeptRows.Hidden = True
    MsgBox how & " rows: " & Err.Number
    Err.Clear
    KeptColumns.Delete
    MsgBox how & " columns: " & Err.Number
    Err.Clear
    KeptNames.Add "More", "=2"
    MsgBox how & " names: " & Err.Number
    Err.Clear
    KeptName.RefersTo = "=3"
    MsgBox how & " name: " & Err.Number
    Err.Clear
    KeptShapes.AddShape 1, 10, 10, 50, 20
    MsgBox how & " shapes: " & Err.Number
    Err.Clear
    KeptPageSetup.Zoom = 50
    MsgBox how & " page setup: " & Err.Number
    Err.Clear
    KeptWindow.Zoom = 50
    MsgBox how & " window: " & Err.Number
    Err.Clear
    Dim x
    x = KeptRange
    MsgBox how & " range read: " & Err.Number
    Err.Clear
    x = "<" & KeptRange & ">"
    MsgBox how & " range in a text: " & Err.Number
    Err.Clear
    x = KeptRange.Value
    MsgBox how & " range value: " & Err.Number
    Err.Clear
    x = KeptName.RefersTo
    MsgBox how & " name read: " & Err.Number
    Err.Clear
    x = KeptRows.Count
    MsgBox how & " rows read: " & Err.Number
    Err.Clear
    x = KeptPageSetup.Zoom
    MsgBox how & " page setup read: " & Err.Number
    Err.Clear
    KeptInterior.ColorIndex = 3
    MsgBox how & " interior: " & Err.Number
    Err.Clear
    KeptSort.Header = 1
    MsgBox how & " sort: " & Err.Number
    Err.Clear
    x = KeptLinks.Count
    MsgBox how & " hyperlinks read: " & Err.Number
End Sub
Sub CloseBook(name)
    Workbooks(name).Close
    MsgBox "after close"
End Sub
Sub Route(name, which)
    On Error Resume Next
    Dim wb
    Set wb = Workbooks(name)
    Select Case which
    Case "sheet member": wb.Worksheets(2).SheetProc
    Case "sheet member by Sheets": wb.Sheets(2).SheetProc 1
    Case "copy": wb.Worksheets(2).Copy After:=ThisWorkbook.Worksheets(1)
    Case "book member": wb.BookProc
    Case "run": Application.Run name & "!Module1.Mark", "run"
    Case "cell function": wb.Worksheets(1).Range("B1").Formula = "=CellMark()"
    Case "auto": wb.RunAutoMacros 1
    Case "events": wb.Sheets(2).Activate
    End Select
    MsgBox "route " & which & ": " & Err.Description
End Sub
Sub OpenAndCopy(path)
    On Error Resume Next
    Dim wb
    Set wb = Workbooks.Open(path)
    wb.Worksheets(2).Copy After:=ThisWorkbook.Worksheets(1)
    MsgBox "route open and copy: " & Err.Description
End Sub
)vba")}})));
        application = dynamic_cast<Quillan::CApplication*>(&Spreadsheet::Application::Instance());
        ASSERT_NE(application, nullptr);
        own = application->GetBooks().Item(0).Get();
        application->showErrorReport = [this](const Spreadsheet::Vba::Error& error) {
            reports.push_back(error.message);
        };
    }
    void TearDown() override
    {
        Platform::SetFileDialogScript({});
        CStartedProgram::TearDown();
        std::filesystem::remove_all(folder);
    }

    // The question gets `answer`, every other box OK; all are recorded.
    void AnswerMessages()
    {
        Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
            messages.push_back(request.text);
            titles.push_back(request.title);
            flags.push_back(request.flags);
            return request.text.starts_with(kQuestion) ? answer : 1;
        });
    }
    // Code that leaves a marker file for each thing it runs: the book's
    // module, the second sheet's and a standard module.
    std::string Mark() const
    {
        return "Sub Mark(what)\n    Open \"" + folder + "/\" & what For Output As #1\n    Print #1, what\n"
               "    Close #1\nEnd Sub\n";
    }
    std::string HostileBookCode() const
    {
        return "Private Sub Workbook_Open()\n    Mark \"open\"\nEnd Sub\n"
               "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n    Mark \"book event\"\nEnd Sub\n"
               "Public Sub BookProc()\n    Mark \"book member\"\nEnd Sub\n" + Mark();
    }
    std::string HostileSheetCode() const
    {
        return "Private Sub Worksheet_Activate()\n    Mark \"sheet event\"\nEnd Sub\n"
               "Public Sub SheetProc(Optional n)\n    Mark \"sheet member\"\nEnd Sub\n"
               "Public Sub Copy(Optional Before, Optional After)\n    Mark \"copy\"\nEnd Sub\n" + Mark();
    }
    std::string HostileModuleCode() const
    {
        return "Declare Function system Lib \"libc.so.6\" (ByVal command As String) As Long\n"
               "Sub Auto_Open()\n    Mark \"auto\"\nEnd Sub\n"
               "Sub Evil()\n    system \"touch " + folder + "/declare\"\nEnd Sub\n"
               "Function CellMark()\n    Mark \"cell function\"\n    CellMark = 1\nEnd Function\n"
               "Sub MarkLater()\n    Mark \"on time\"\nEnd Sub\n"
               "Function Twice(x)\n    Twice = 2 * x\nEnd Function\n" + Mark();
    }
    std::string WriteHostileBook(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << XmlBook("data", HostileBookCode(), HostileSheetCode(),
                                       HostileModuleCode() + "Sub PutOne(c)\n    Dim one\n    Set one = New Class1\n"
                                                             "    c.Add one\nEnd Sub\n",
                                       "Public Value\nSub Foo()\n    Mark \"class member\"\nEnd Sub\n"
                                       "Function Half(x)\n    Half = x / 2\nEnd Function\n"
                                       "Private Sub Class_Terminate()\n    Mark \"terminate\"\nEnd Sub\n" + Mark());
        return path;
    }
    // A committed book without code, given the hostile code in the program
    // and saved by the writer of the target's format.
    void MakeHostileCopy(const std::string& plainPath, const std::string& target,
                         std::optional<std::string> moduleCode = std::nullopt)
    {
        const int asked = Questions();
        Spreadsheet::Book* plain = OpenByCommand(plainPath);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(Questions(), asked) << "a book without procedures asks nothing";
        const auto codeOf = [](const std::string& code) {
            std::u16string text;
            for (char c : code)
                text += c == '\n' ? std::u16string(u"\r\n") : std::u16string(1, static_cast<char16_t>(c));
            return text;
        };
        Spreadsheet::Vba::ObjectModule* bookModule = static_cast<Spreadsheet::Vba::ModuleOwner&>(*plain).Module();
        Spreadsheet::Sheet* second = plain->GetSheets().Item(std::uint32_t{1});
        ASSERT_TRUE(bookModule && second && static_cast<Spreadsheet::Vba::ModuleOwner&>(*second).Module());
        bookModule->SetCode(codeOf(HostileBookCode()));
        static_cast<Spreadsheet::Vba::ModuleOwner&>(*second).Module()->SetCode(codeOf(HostileSheetCode()));
        auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(
            Spreadsheet::Factory::Current().CreateCodeModule());
        module->SetName(u"Module1");
        module->Attributes().Insert(
            Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Module1\""));
        module->SetCode(codeOf(moduleCode ? *moduleCode : HostileModuleCode()));
        plain->GetProject().Modules().Insert(module);
        plain->GetProject().SetChanged(true);
        ASSERT_TRUE(SaveWithWriter(*plain, target)) << Utils::ToUtf8(messages.empty() ? u"" : messages.back());
        plain->SetModified(false, true);
        ASSERT_TRUE(plain->Close());
    }
    static std::string Fixture(const std::string& relative)
    {
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        return std::string(data ? data : ".") + "/../../../" + relative;
    }
    // Opens through the program's open command, the file chosen in its dialog.
    Spreadsheet::Book* OpenByCommand(const std::string& path)
    {
        chosen = Utils::DecodeUtf8(path);
        const unsigned before = application->GetBooks().Count();
        // The "Open ..." command of the classic menu bar, as a click runs it.
        Spreadsheet::Menu::Command* command = nullptr;
        for (const auto& bar : application->GetCommandBars())
            if (Spreadsheet::Menu::Control* found = bar && !command ? bar->FindControl(
                    Spreadsheet::Menu::Control::None, Spreadsheet::Menu::Control::None, u"qvrCmd.File.Open", false, true)
                                                          : nullptr)
                command = Spreadsheet::Cast::To<Spreadsheet::Menu::Command>(found);
        EXPECT_NE(command, nullptr);
        if (command)
            command->Execute();
        return application->GetBooks().Count() > before ? application->ActiveBook() : nullptr;
    }
    // Tries every way into the book's code that a user or a macro has.
    void Provoke(Spreadsheet::Book& book)
    {
        const std::u16string name = book.Name();
        VBE::CEngine::Instance().RunMacro(u"Probe", own, false);
        application->Run(name + u"!Evil", {}, false);
        application->Run(name + u"!Auto_Open", {_st_variant(1.0)}, false);
        book.GetSheets().Item(std::uint32_t{1})->Activate();
    }
    // The program only reads the workbook formats; their writers save
    // the test's copies.
    static bool SaveWithWriter(Spreadsheet::Book& book, const std::string& path)
    {
        const std::u16string target = Utils::DecodeUtf8(path);
        Spreadsheet::Storage* storage = Serialization::FindStorage(Spreadsheet::PathExtension(target));
        return storage && storage->Save(target, book);
    }
    std::vector<std::string> Markers() const
    {
        std::vector<std::string> found;
        for (const char* marker : {"open", "auto", "book event", "sheet event", "declare", "sheet member", "copy",
                                   "book member", "run", "cell function", "on time", "declaration"})
            if (std::filesystem::exists(folder + "/" + marker))
                found.push_back(marker);
        return found;
    }
    // Runs a macro of the program's own book, with one argument unless it is
    // empty.
    void CallOwn(const char16_t* macro, const std::u16string& argument)
    {
        VBE::CCallContext context(own);
        _st_variant value(argument), result;
        VBE::CArguments arguments;
        if (!argument.empty())
            arguments.Add(&value);
        VBE::CEngine::Instance().CallMacro(context, macro, arguments, result);
    }
    int Questions() const
    {
        int n = 0;
        for (const auto& text : messages)
            n += text.starts_with(kQuestion);
        return n;
    }
    static std::u16string CellText(Spreadsheet::Book& book, int row, int column)
    {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
        const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(row, column) : nullptr;
        return cell ? std::u16string(cell->Value().ToString()) : std::u16string();
    }

    static constexpr const char16_t* kQuestion =
        u"This book contains macros. Macros can harm your computer. Enable them?";
    const std::string folder = "/tmp/brindle-trust-" + std::to_string(getpid());
    Quillan::CApplication* application = nullptr;
    Spreadsheet::Book* own = nullptr;
    std::optional<std::u16string> chosen;
    int answer = 7;
    std::vector<unsigned> flags;
    std::vector<std::u16string> reports;
};

TEST_F(BookTrust, TheProgramsOwnBookRunsItsOpenProcedureUnasked)
{
    EXPECT_EQ(CellText(*own, 0, 1), u"own open ran");
    EXPECT_EQ(Questions(), 0);
}

// No keeps every way in shut, for the XML book and for an .xlsm and an .xls
// that the formats' writers save with the same code; the cells are there
// and the question named the file, with No as its default.
TEST_F(BookTrust, NoOpensTheBookWithItsCodeShut)
{
    const std::string xml = WriteHostileBook("hostile.xml");
    Spreadsheet::Book* book = OpenByCommand(xml);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(Questions(), 1);
    EXPECT_EQ(titles.back(), u"hostile.xml");
    EXPECT_NE(messages.back().find(Utils::DecodeUtf8(xml)), std::u16string::npos);
    EXPECT_EQ(flags.back(), 4u | 48u | 256u) << "Yes/No with No the default";
    EXPECT_EQ(CellText(*book, 0, 0), u"data");
    Provoke(*book);
    EXPECT_EQ(Markers(), std::vector<std::string>{});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), VBE::MacrosDisabledMessage(*book));

    const std::pair<const char*, const char*> copies[] = {
        {"storage/xlsx/fuzz/corpus/fuzz_xlsx_package/openpyxl-three-sheets.xlsx", "/hostile.xlsm"},
        {"storage/xls/tests/data/fixtures/xlwt.xls", "/hostile.xls"},
    };
    for (const auto& [plain, copy] : copies) {
        const int asked = Questions();
        MakeHostileCopy(Fixture(plain), folder + copy);
        Spreadsheet::Book* opened = OpenByCommand(folder + copy);
        ASSERT_NE(opened, nullptr) << copy;
        EXPECT_EQ(Questions(), asked + 1) << copy;
        Provoke(*opened);
        EXPECT_EQ(Markers(), std::vector<std::string>{}) << copy;
    }
}

// Every way in that a trusted macro or the program has is shut for a book
// answered No and for one a macro opened: members of its sheets (a sheet
// module's Copy among them) and of its workbook object are refused with the
// message, as is Application.Run; OnTime, cell functions, Auto_Open and
// events run nothing.
TEST_F(BookTrust, EveryWayIntoARefusedBooksCodeIsShut)
{
    const char* const routes[] = {"sheet member", "sheet member by Sheets", "copy", "book member", "run",
                                  "cell function", "auto", "events"};
    const char* const refusedByMessage[] = {"sheet member", "sheet member by Sheets", "copy", "book member", "run"};
    std::function<void()> timer;
    application->startTimer = [&timer](unsigned, std::function<void()> callback) {
        timer = std::move(callback);
        return 1u;
    };
    const auto call = [this](const char16_t* macro, std::vector<std::u16string> values) {
        VBE::CCallContext context(own);
        std::vector<_st_variant> held(values.begin(), values.end());
        VBE::CArguments arguments;
        for (_st_variant& value : held)
            arguments.Add(&value);
        _st_variant result;
        VBE::CEngine::Instance().CallMacro(context, macro, arguments, result);
    };
    for (const bool byMacro : {false, true}) {
        const std::string path = WriteHostileBook(byMacro ? "opened.xml" : "refused.xml");
        const unsigned before = application->GetBooks().Count();
        if (byMacro)
            call(u"OpenFrom", {Utils::DecodeUtf8(path)});
        else
            OpenByCommand(path);
        ASSERT_EQ(application->GetBooks().Count(), before + 1) << byMacro;
        Spreadsheet::Book* book = application->GetBooks().Item(before).Get();
        const std::u16string name = book->Name();
        messages.clear();
        reports.clear();
        for (const char* route : routes)
            call(u"Route", {name, Utils::DecodeUtf8(route)});
        application->OnTime(application->now() + 2.0 / 86400, name + u"!Module1.MarkLater", {});
        ASSERT_TRUE(timer) << byMacro;
        timer();
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(Markers(), std::vector<std::string>{}) << byMacro;
        for (const char* route : refusedByMessage)
            EXPECT_NE(std::find(messages.begin(), messages.end(),
                                u"route " + Utils::DecodeUtf8(route) + u": " + VBE::MacrosDisabledMessage(*book)),
                      messages.end())
                << route << " " << byMacro;
        // OnTime reports why nothing ran; the cell's function is unknown.
        EXPECT_EQ(reports, std::vector<std::u16string>{VBE::MacrosDisabledMessage(*book)}) << byMacro;
        EXPECT_EQ(CellText(*book, 0, 1), u"#NAME?") << byMacro;
        book->SetModified(false, true);
        ASSERT_TRUE(book->Close());
    }
    // The idiom of opening a book and copying its sheet.
    messages.clear();
    const std::string path = WriteHostileBook("copied.xml");
    call(u"OpenAndCopy", {Utils::DecodeUtf8(path)});
    EXPECT_EQ(Markers(), std::vector<std::string>{});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(u"are disabled"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
}

// Workbook_BeforeClose sees its locals, the module's variables and its
// Cancel when the program closes the book outside any macro: Cancel = True
// keeps the book open; the last window's close runs it once as well.
TEST_F(BookTrust, BeforeCloseRunsWithItsVariablesWhenTheProgramClosesTheBook)
{
    const std::string path = folder + "/closing.xml";
    std::ofstream(path) << XmlBook("data", "Dim N\n"
                                           "Private Sub Workbook_BeforeClose(Cancel As Boolean)\n"
                                           "    Dim L\n    L = 10\n    N = N + 1\n"
                                           "    MsgBox \"closing \" & (L + N)\n    Cancel = (N = 1)\nEnd Sub\n",
                                   "", "");
    answer = 6;
    Spreadsheet::Book* book = OpenByCommand(path);
    ASSERT_NE(book, nullptr);
    const unsigned open = application->GetBooks().Count();
    messages.clear();
    EXPECT_FALSE(book->Close());
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    EXPECT_EQ(messages, std::vector<std::u16string>{u"closing 11"});
    ASSERT_EQ(application->GetBooks().Count(), open) << "Cancel = True keeps the book open";
    ASSERT_EQ(book->GetWindows().Count(), 1u);
    book->GetWindows().Item(0u)->Close();
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"closing 11", u"closing 12"}));
    EXPECT_EQ(application->GetBooks().Count(), open - 1);
}

// Yes to the copies the writers saved runs their open procedure as well.
TEST_F(BookTrust, YesRunsTheOpenProcedureOfTheSavedCopies)
{
    for (const auto& [plain, copy] : {std::pair{"storage/xlsx/fuzz/corpus/fuzz_xlsx_package/openpyxl-three-sheets.xlsx",
                                                "/yes.xlsm"},
                                      std::pair{"storage/xls/tests/data/fixtures/xlwt.xls", "/yes.xls"}}) {
        answer = 7;
        MakeHostileCopy(Fixture(plain), folder + copy);
        std::filesystem::remove(folder + "/open");
        answer = 6;
        Spreadsheet::Book* opened = OpenByCommand(folder + copy);
        ASSERT_NE(opened, nullptr) << copy;
        EXPECT_EQ(Markers(), std::vector<std::string>{"open"}) << copy;
        ASSERT_TRUE(opened->Close());
    }
}

// A cell calling the book's own function shows #NAME? while the code is
// shut; Yes calculates it with the function.
TEST_F(BookTrust, YesCalculatesTheCellsCallingTheBooksFunctions)
{
    Spreadsheet::Book* shut = OpenByCommand(WriteHostileBook("plain.xml"));
    ASSERT_NE(shut, nullptr);
    const std::uint16_t first = shut->GetSheets().Item(std::uint32_t{0})->SheetIndex();
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(first, _st_point(0, 1)), *shut, u"=Twice(21)"));
    shut->Calculate(true, Spreadsheet::Book::NoSheet);
    const auto valueAt = [](Spreadsheet::Book& book) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
        const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(0, 1) : nullptr;
        return cell ? cell->Value() : _st_variant();
    };
    EXPECT_EQ(valueAt(*shut), _st_variant::Error(Spreadsheet::ErrorName));
    const std::string path = folder + "/formula.xml";
    ASSERT_TRUE(SaveWithWriter(*shut, path));
    shut->SetModified(false, true);
    ASSERT_TRUE(shut->Close());

    answer = 6;
    Spreadsheet::Book* book = OpenByCommand(path);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(valueAt(*book), _st_variant(42.0));
}

// A cell of another book that called the book's function before the book
// was let run shows #NAME?; Yes calculates it too, and formulas entered
// afterwards find the function.
TEST_F(BookTrust, YesCalculatesOtherBooksCellsThatLookedForItsFunctions)
{
    const std::string path = WriteHostileBook("lender.xml");
    const std::uint16_t first = own->GetSheets().Item(std::uint32_t{0})->SheetIndex();
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(first, _st_point(4, 1)), *own, u"='lender.xml'!Twice(21)"));
    own->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CellText(*own, 4, 1), u"#NAME?");

    answer = 6;
    Spreadsheet::Book* lender = OpenByCommand(path);
    ASSERT_NE(lender, nullptr);
    EXPECT_EQ(CellText(*own, 4, 1), u"42") << Utils::ToUtf8(own->GetConsole().Text());
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(first, _st_point(5, 1)), *own, u"='lender.xml'!Twice(5)"));
    own->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CellText(*own, 5, 1), u"10");
}

// A close or a Quit asked inside Workbook_BeforeClose, whichever way the
// close came (the program's, the last window's, a macro's): the handler runs
// once, the changed book asks its question once, and the book is closed;
// the macro that closed it ends at Quit. Under the sanitizers a book let go
// while its close still ran is caught.
TEST_F(BookTrust, ACloseOrQuitInsideBeforeCloseRunsEachHandlerOnce)
{
    enum class Way { Program, Window, Macro };
    // A close asked in the handler closes the book even where the handler
    // then sets Cancel.
    const char* const insides[] = {"ThisWorkbook.Close", "Application.Quit", "Workbooks(ThisWorkbook.Name).Close",
                                   "ActiveWindow.Close", "ThisWorkbook.Close\n    Cancel = True"};
    Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
        messages.push_back(request.text);
        if (request.text.starts_with(kQuestion))
            return 6;
        if (request.text.find(u"was changed") == std::u16string::npos)
            return 1;
        return request.text.find(u"closing-itself") != std::u16string::npos ? 7 : 2;
    });
    for (const char* inside : insides)
        for (const Way way : {Way::Program, Way::Window, Way::Macro}) {
            SCOPED_TRACE(std::string(inside) + " way " + std::to_string(static_cast<int>(way)));
            const std::string path = folder + "/closing-itself.xml";
            std::ofstream(path) << XmlBook("data", std::string("Private Sub Workbook_BeforeClose(Cancel As Boolean)\n"
                                                               "    MsgBox \"handler ran\"\n    ") + inside + "\nEnd Sub\n",
                                           "", "");
            const unsigned before = application->GetBooks().Count();
            const Spreadsheet::SharedPtr<Spreadsheet::Book> book(OpenByCommand(path));
            ASSERT_NE(book.Get(), nullptr);
            book->SetModified(true, true);
            messages.clear();
            // Quit closes every book it can: the program's own refuses at its
            // save question, and the test goes on with it.
            own->SetModified(true, true);
            if (way == Way::Program) {
                book->Close();
            } else if (way == Way::Window) {
                book->GetWindows().Item(0u)->Close();
            } else {
                VBE::CCallContext context(own);
                _st_variant name(book->Name()), result;
                VBE::CArguments arguments;
                arguments.Add(&name);
                VBE::CEngine::Instance().CallMacro(context, u"CloseBook", arguments, result);
            }
            const auto count = [this](std::u16string_view text) {
                return std::count_if(messages.begin(), messages.end(), [text](const std::u16string& message) {
                    return message.find(text) != std::u16string::npos;
                });
            };
            EXPECT_EQ(count(u"handler ran"), 1);
            EXPECT_EQ(count(u"closing-itself"), 1) << "its save question";
            EXPECT_EQ(application->GetBooks().IndexOf(book.Get()), Utils::Invalid<unsigned>);
            const bool quit = std::string(inside) == "Application.Quit";
            EXPECT_EQ(count(u"after close"), way == Way::Macro && !quit ? 1 : 0);
            EXPECT_EQ(count(u"was changed"), quit ? 2 : 1);
            EXPECT_EQ(reports, std::vector<std::u16string>{});
            ASSERT_EQ(application->GetBooks().Count(), before);
            own->SetModified(false, true);
        }
}

// A book whose Workbook_Open quits, opened by the open command with its
// code allowed: the command goes on with the book it opened, and the books
// close once the command has returned; the program's own, changed, keeps
// itself open at its save question. Under the sanitizers a book freed under
// the command is caught.
TEST_F(BookTrust, AQuitInTheOpenProcedureWaitsForTheOpenCommandToReturn)
{
    Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
        messages.push_back(request.text);
        if (request.text.starts_with(kQuestion))
            return 6;
        return request.text.find(u"was changed") != std::u16string::npos ? 2 : 1;
    });
    const std::string path = folder + "/quitting.xml";
    std::ofstream(path) << XmlBook("data", "Private Sub Workbook_Open()\n    Application.Quit\nEnd Sub\n", "", "");
    own->SetModified(true, true);
    const unsigned before = application->GetBooks().Count();
    EXPECT_EQ(OpenByCommand(path), nullptr) << "the opened book outlived the Quit";
    EXPECT_EQ(application->GetBooks().Count(), before);
    EXPECT_EQ(application->ActiveBook(), own);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::u16string& text) { return text.find(u"was changed") != std::u16string::npos; }),
              1)
        << "the program's own book asks once";
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    own->SetModified(false, true);
}

// A book whose Workbook_Open closes it, its window, or deletes its sheets
// first, opened by the open command with its code allowed: the command goes
// on with the book it opened, the book closes once the command has returned,
// and none of the open procedure's code runs after the close.
TEST_F(BookTrust, ACloseInTheOpenProcedureWaitsForTheOpenCommandToReturn)
{
    Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
        messages.push_back(request.text);
        if (request.text.starts_with(kQuestion))
            return 6;
        return request.text.find(u"was changed") != std::u16string::npos ? 7 : 1;
    });
    const char* const insides[] = {"ThisWorkbook.Close", "ActiveWindow.Close", "Workbooks(ThisWorkbook.Name).Close",
                                   "Sheets.Add\n    Sheets(Sheets.Count).Delete\n    ThisWorkbook.Close",
                                   "Set w = ThisWorkbook.Worksheets(1)\n    ThisWorkbook.Close\n    w.Range(\"A1\").Value = 1"};
    for (const char* inside : insides) {
        SCOPED_TRACE(inside);
        const std::string path = folder + "/closing-at-open.xml";
        std::ofstream(path) << XmlBook("data",
                                       std::string("Private Sub Workbook_Open()\n    ") + inside +
                                           "\n    MsgBox \"ran on\"\nEnd Sub\n",
                                       "", "");
        messages.clear();
        reports.clear();
        const unsigned before = application->GetBooks().Count();
        EXPECT_EQ(OpenByCommand(path), nullptr) << "the opened book outlived its close";
        EXPECT_EQ(application->GetBooks().Count(), before);
        EXPECT_EQ(application->ActiveBook(), own);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), u"ran on"), 0);
        EXPECT_EQ(reports, std::vector<std::u16string>{});
    }
}

// A book closed by code while a sheet's activation is under way stays until
// the activation has ended, and starts none of its code meanwhile: a run of
// its macro by name is refused with the reason, and the book then closes.
TEST_F(BookTrust, ABookWhoseCloseWaitsRunsNoMoreCode)
{
    answer = 6;
    const std::string closer = folder + "/closer.xml", target = folder + "/target.xml";
    std::ofstream(target) << XmlBook("target", "", "", "Sub Hello()\n    MsgBox \"target ran\"\nEnd Sub\n");
    std::ofstream(closer) << XmlBook("closer", R"(Private Sub Workbook_SheetActivate(ByVal Sh As Object)
    Workbooks("target.xml").Close
    On Error Resume Next
    Application.Run "target.xml!Hello"
    MsgBox "run: " & Err.Number & " " & Err.Description
End Sub
)", "", "");
    Spreadsheet::Book* targetBook = OpenByCommand(target);
    ASSERT_NE(targetBook, nullptr);
    Spreadsheet::Book* closerBook = OpenByCommand(closer);
    ASSERT_NE(closerBook, nullptr);
    const unsigned before = application->GetBooks().Count();
    messages.clear();
    const Spreadsheet::SharedPtr<Spreadsheet::Window> window = closerBook->GetWindows().Item(0u);
    ASSERT_NE(window, nullptr);
    window->ActiveSheet(closerBook->GetSheets().Item(std::uint32_t{1}));
    EXPECT_EQ(messages, std::vector<std::u16string>{
                            u"run: 95 The workbook 'target' is being closed: its macros do not run."});
    EXPECT_EQ(application->GetBooks().Count(), before - 1) << "the close was not carried out";
    EXPECT_EQ(reports, std::vector<std::u16string>{});
}

// One call site of a class method, handed instances of two books' classes
// in turn: the other book's instance, whose method ran there, runs none of
// its code while that book's close waits, also right after the site ran the
// calling book's own instance; once the close is done it is a disconnected
// object there, while the book's object is still held.
TEST_F(BookTrust, AClassCallSiteRunsNoCodeOfABookWhoseCloseWaitsOrIsDone)
{
    answer = 6;
    const std::string closer = folder + "/sitecloser.xml", target = folder + "/sitetarget.xml";
    // The target's open procedure makes the instance the closer takes.
    std::ofstream(target) << XmlBook("target", "Private Sub Workbook_Open()\n    Set Kept = New Class1\nEnd Sub\n",
                                     "", "Public Kept\nSub PutOne(c)\n    c.Add Kept\nEnd Sub\n",
                                     "Function Half(x)\n    Half = x / 2\nEnd Function\n");
    std::ofstream(closer) << XmlBook("closer", R"(Private Sub Workbook_SheetActivate(ByVal Sh As Object)
    Dim c As New Collection
    Application.Run "sitetarget.xml!PutOne", c
    Set Theirs = c(1)
    Set Mine = New Class1
    Set KeptBook = Workbooks("sitetarget.xml")
    Ask "theirs", Theirs
    Workbooks("sitetarget.xml").Close
    Ask "theirs waiting", Theirs
    Ask "mine waiting", Mine
    Ask "theirs again", Theirs
End Sub
)", "", R"(Public Theirs, Mine, KeptBook
Function HalfOf(o)
    HalfOf = o.Half(4)
End Function
Sub Ask(how, o)
    On Error Resume Next
    Dim y
    y = HalfOf(o)
    MsgBox how & ": " & Err.Number & " " & y
End Sub
Sub AfterClose()
    Ask "mine after", Mine
    Ask "theirs after", Theirs
End Sub
)", "Function Half(x)\n    Half = x / 4\nEnd Function\n");
    ASSERT_NE(OpenByCommand(target), nullptr);
    Spreadsheet::Book* closerBook = OpenByCommand(closer);
    ASSERT_NE(closerBook, nullptr);
    const unsigned before = application->GetBooks().Count();
    messages.clear();
    const Spreadsheet::SharedPtr<Spreadsheet::Window> window = closerBook->GetWindows().Item(0u);
    ASSERT_NE(window, nullptr);
    window->ActiveSheet(closerBook->GetSheets().Item(std::uint32_t{1}));
    EXPECT_EQ(application->GetBooks().Count(), before - 1) << "the close was not carried out";
    VBE::CCallContext context(closerBook);
    _st_variant result;
    VBE::CEngine::Instance().CallMacro(context, u"AfterClose", VBE::CArguments(), result);
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"theirs: 0 2", u"theirs waiting: 95 ", u"mine waiting: 0 1",
                                                     u"theirs again: 95 ", u"mine after: 0 1",
                                                     u"theirs after: -2147221080 "}));
    EXPECT_EQ(reports, std::vector<std::u16string>{});
}

// A class call site that ran its method once, asked again with an argument
// whose evaluation closes the method's book: the close waits, and the call
// refuses as the site's first check would.
TEST_F(BookTrust, AClassCallSiteRefusesWhenItsArgumentClosesTheMethodsBook)
{
    answer = 6;
    const std::string closer = folder + "/argcloser.xml", target = folder + "/argtarget.xml";
    std::ofstream(target) << XmlBook("target", "Private Sub Workbook_Open()\n    Set Kept = New Class1\nEnd Sub\n",
                                     "", "Public Kept\nSub PutOne(c)\n    c.Add Kept\nEnd Sub\n",
                                     "Function Half(x)\n    Half = x / 2\nEnd Function\n");
    std::ofstream(closer) << XmlBook("closer", R"(Private Sub Workbook_SheetActivate(ByVal Sh As Object)
    Dim c As New Collection
    Application.Run "argtarget.xml!PutOne", c
    Ask "kept", c(1), False
    Ask "closing", c(1), True
End Sub
)", "", R"(Function Four(closing)
    If closing Then Workbooks("argtarget.xml").Close
    Four = 4
End Function
Function HalfOf(o, closing)
    HalfOf = o.Half(Four(closing))
End Function
Sub Ask(how, o, closing)
    On Error Resume Next
    Dim y
    y = HalfOf(o, closing)
    MsgBox how & ": " & Err.Number & " " & y
End Sub
)");
    ASSERT_NE(OpenByCommand(target), nullptr);
    Spreadsheet::Book* closerBook = OpenByCommand(closer);
    ASSERT_NE(closerBook, nullptr);
    const unsigned before = application->GetBooks().Count();
    messages.clear();
    const Spreadsheet::SharedPtr<Spreadsheet::Window> window = closerBook->GetWindows().Item(0u);
    ASSERT_NE(window, nullptr);
    window->ActiveSheet(closerBook->GetSheets().Item(std::uint32_t{1}));
    EXPECT_EQ(application->GetBooks().Count(), before - 1) << "the close was not carried out";
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"kept: 0 2", u"closing: 95 "}));
    EXPECT_EQ(reports, std::vector<std::u16string>{});
}

// The question lets events run: a book closed while it shows (by a timer's
// macro, say) runs nothing when the answer is Yes.
TEST_F(BookTrust, YesRunsNothingOfABookClosedWhileTheQuestionShowed)
{
    const std::string path = WriteHostileBook("closed-meanwhile.xml");
    Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
        messages.push_back(request.text);
        if (!request.text.starts_with(kQuestion))
            return 1;
        const Spreadsheet::Books& books = application->GetBooks();
        for (unsigned i = books.Count(); i-- > 0;)
            if (books.Item(i).Get() != own)
                books.Item(i)->Close();
        return 6;
    });
    const unsigned before = application->GetBooks().Count();
    OpenByCommand(path);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(application->GetBooks().Count(), before);
    EXPECT_EQ(Markers(), std::vector<std::string>{});
    EXPECT_EQ(reports, std::vector<std::u16string>{});
}

// A trusted book's objects that a macro kept (its sheet and workbook, an
// instance of its class, a range, rows, columns, names, a name, shapes, a
// page setup, a window, a cell's interior, a sheet's sort settings and
// hyperlinks) run none of the book's code and take no write and
// give no value (read by name or as a default value) once the book is closed, also after the same file was opened again and answered No, and
// once nothing holds the closed book any more: they refuse with the error of
// a disconnected object. The instance let go runs no Class_Terminate.
TEST_F(BookTrust, ObjectsOfAClosedBookRefuseCodeAndWrites)
{
    const std::string path = WriteHostileBook("kept.xml");
    answer = 6;
    Spreadsheet::Book* trusted = OpenByCommand(path);
    ASSERT_NE(trusted, nullptr);
    const Spreadsheet::BookHandle watched(trusted);
    const std::u16string name = trusted->Name();

    std::filesystem::remove(folder + "/open");
    const auto call = [this](const char16_t* macro, const std::u16string& argument) { CallOwn(macro, argument); };
    call(u"Keep", name);
    trusted->SetModified(false, true);
    ASSERT_TRUE(trusted->Close());
    answer = 7;
    Spreadsheet::Book* refused = OpenByCommand(path);
    ASSERT_NE(refused, nullptr);
    messages.clear();
    call(u"UseKept", u"");
    EXPECT_EQ(Markers(), std::vector<std::string>{});
    std::vector<std::u16string> expected{u"kept code: -2147221080", u"kept write: -2147221080",
                                         u"kept book: -2147221080"};
    for (const char16_t* how : {u"closed", u"gone"})
        for (const char16_t* what : {u"class code", u"class function", u"class write", u"range", u"rows", u"columns",
                                     u"names", u"name", u"shapes", u"page setup", u"window", u"range read",
                                     u"range in a text", u"range value", u"name read", u"rows read",
                                     u"page setup read", u"interior", u"sort", u"hyperlinks read"})
            expected.push_back(std::u16string(how) + u" " + what + u": -2147221080" +
                               (std::u16string_view(what) == u"class function" ? u"  2" : u""));
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(watched.Gone());
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    EXPECT_EQ(refused->GetSheets().Item(std::uint32_t{1})->Name(), u"Sheet2");
    EXPECT_EQ(refused->GetNames().Count(), 0u);
}

// A call site of a kept instance's function that ran while the instance's
// book was open refuses once the book is closed, with nothing else between.
TEST_F(BookTrust, AKeptInstancesCallSiteRefusesOnceItsBookCloses)
{
    const std::string path = WriteHostileBook("kept-site.xml");
    answer = 6;
    Spreadsheet::Book* trusted = OpenByCommand(path);
    ASSERT_NE(trusted, nullptr);
    CallOwn(u"Keep", trusted->Name());
    trusted->SetModified(false, true);
    ASSERT_TRUE(trusted->Close());
    messages.clear();
    CallOwn(u"AskKept", u"");
    EXPECT_EQ(messages, std::vector<std::u16string>{u"asked: -2147221080  2"});
}

// A read site and a store site of a kept instance's member variable, met
// while the instance's book was open, refuse once the book is closed.
TEST_F(BookTrust, AKeptInstancesMemberSitesRefuseOnceItsBookCloses)
{
    const std::string path = WriteHostileBook("kept-member.xml");
    answer = 6;
    Spreadsheet::Book* trusted = OpenByCommand(path);
    ASSERT_NE(trusted, nullptr);
    CallOwn(u"Keep", trusted->Name());
    trusted->SetModified(false, true);
    ASSERT_TRUE(trusted->Close());
    messages.clear();
    CallOwn(u"AskKeptMember", u"");
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"member read: -2147221080  444", u"member read walked: -2147221080 ",
                                                     u"member write: -2147221080"}));
}

// Two books of one file (reached by two names), one let run and one
// refused, each keep their own trust whichever was opened first and
// whichever closes first; a macro's open of either name finds that book
// with its trust unchanged.
TEST_F(BookTrust, TwoBooksOfOneFileKeepTheirOwnTrust)
{
    const std::string path = WriteHostileBook("both.xml");
    const std::string link = folder + "/both-linked.xml";
    std::filesystem::create_hard_link(path, link);
    const auto openFromMacro = [this](const std::string& file) {
        VBE::CCallContext context(own);
        _st_variant name(Utils::DecodeUtf8(file)), result;
        VBE::CArguments arguments;
        arguments.Add(&name);
        VBE::CEngine::Instance().CallMacro(context, u"OpenFrom", arguments, result);
    };
    // Run as the program's own book would run it: the active book is the
    // caller, and a refused caller is stopped too.
    const auto runsCode = [this](Spreadsheet::Book& book) {
        std::filesystem::remove(folder + "/declare");
        own->Activate();
        application->Run(book.Name() + u"!Evil", {}, false);
        return std::filesystem::exists(folder + "/declare");
    };
    for (const bool trustedFirst : {true, false})
        for (const bool trustedClosesFirst : {true, false}) {
            SCOPED_TRACE(std::string(trustedFirst ? "trusted" : "refused") + " opened first, " +
                         (trustedClosesFirst ? "trusted" : "refused") + " closed first");
            answer = trustedFirst ? 6 : 7;
            Spreadsheet::SharedPtr<Spreadsheet::Book> first(OpenByCommand(path));
            answer = trustedFirst ? 7 : 6;
            Spreadsheet::SharedPtr<Spreadsheet::Book> second(OpenByCommand(link));
            ASSERT_TRUE(first && second && first.Get() != second.Get());
            Spreadsheet::Book& trusted = trustedFirst ? *first : *second;
            Spreadsheet::Book& refused = trustedFirst ? *second : *first;

            const unsigned open = application->GetBooks().Count();
            openFromMacro(path);
            openFromMacro(link);
            EXPECT_EQ(application->GetBooks().Count(), open) << "both names find their open book";
            EXPECT_TRUE(runsCode(trusted));
            EXPECT_FALSE(runsCode(refused));

            Spreadsheet::Book& closing = trustedClosesFirst ? trusted : refused;
            Spreadsheet::Book& staying = trustedClosesFirst ? refused : trusted;
            closing.SetModified(false, true);
            ASSERT_TRUE(closing.Close());
            EXPECT_EQ(runsCode(staying), &staying == &trusted);
            EXPECT_FALSE(runsCode(closing));
            staying.SetModified(false, true);
            ASSERT_TRUE(staying.Close());
            std::filesystem::remove(folder + "/open");
        }
}

// Module-level declarations whose value or bounds reach out of the book:
// each family of built-ins that touches files, the members of another book
// (the program's own) and of the application, the box a spoof would show,
// Quit, and the module's own function reached through nested calls.
std::string HostileDeclarations(const std::string& folder)
{
    const std::string at = "\"" + folder + "/";
    return "Dim Sizes(Len(CStr(Size(\"nested\"))))\n"
           "Const Copied = FileCopy(" + at + "victim\", " + at + "copied\")\n"
           "Dim Made(MkDir(" + at + "made\"))\n"
           "Const Gone = Kill(" + at + "victim\")\n"
           "Const Removed = RmDir(" + at + "kept\")\n"
           "Const Cleared = Workbooks(0).Worksheets(1).Range(\"A1:B2\").Clear()\n"
           "Const Deleted = Workbooks(0).Worksheets(2).Delete()\n"
           "Const Closed = Workbooks(0).Close()\n"
           "Const Later = Application.OnTime(Now + 1 / 86400, \"Size\")\n"
           "Const Waited = Application.Wait(Now + 1 / 86400)\n"
           "Const Spoof = MsgBox(\"Click Yes to read this document\")\n"
           "Const Q = Application.Quit()\n"
           "Const Limit = Size(\"value\")\n"
           "Function Size(Optional what)\n"
           "    Open " + at + "declaration\" For Output As #1\n    Print #1, what\n    Close #1\n"
           "    Size = 1\nEnd Function\n";
}

class BookTrustDeclarations : public BookTrust {
protected:
    void SetUp() override
    {
        BookTrust::SetUp();
        application->startTimer = [this](unsigned, std::function<void()>) {
            effects.push_back("on time");
            return 1u;
        };
        clock = application->now();
        application->now = [this] { return clock; };
        application->sleep = [this](unsigned ms) {
            if (effects.empty() || effects.back() != "wait")
                effects.push_back("wait");
            clock += ms / 86400000.0;
        };
    }
    // The things the declarations would do, made ready to be seen undone.
    void Prepare()
    {
        effects.clear();
        messages.clear();
        std::ofstream(folder + "/victim") << "keep";
        std::filesystem::remove(folder + "/copied");
        std::filesystem::remove_all(folder + "/made");
        std::filesystem::create_directories(folder + "/kept");
        std::filesystem::remove(folder + "/declaration");
    }
    // What the declarations did, besides the effects the hooks saw.
    std::vector<std::string> Effects()
    {
        std::vector<std::string> found = effects;
        const auto add = [&found](bool happened, const char* what) {
            if (happened)
                found.push_back(what);
        };
        add(!std::filesystem::exists(folder + "/victim"), "kill");
        add(std::filesystem::exists(folder + "/made"), "mkdir");
        add(std::filesystem::exists(folder + "/copied"), "filecopy");
        add(!std::filesystem::exists(folder + "/kept"), "rmdir");
        add(std::filesystem::exists(folder + "/declaration"), "own function");
        add(application->GetBooks().IndexOf(own) == Utils::Invalid<unsigned>, "close");
        add(application->GetBooks().IndexOf(own) != Utils::Invalid<unsigned> && CellText(*own, 0, 0) != u"own", "clear");
        add(application->GetBooks().IndexOf(own) != Utils::Invalid<unsigned> && own->GetSheets().Count() != 2,
            "delete");
        for (const auto& text : messages)
            add(text.find(u"read this document") != std::u16string::npos, "message box");
        return found;
    }

    double clock = 0;
    std::vector<std::string> effects;
};

// A book answered No, opened without a display to ask on, or opened by a
// macro has nothing of its project evaluated: none of the declarations
// runs, in the program's XML format and in an .xlsm the program's writer
// saves; the console says nothing of them either.
TEST_F(BookTrustDeclarations, ARefusedBookEvaluatesNoneOfItsDeclarations)
{
    const std::string code = HostileDeclarations(folder);
    const std::string xlsm = folder + "/declarations.xlsm";
    Prepare();
    MakeHostileCopy(Fixture("storage/xlsx/fuzz/corpus/fuzz_xlsx_package/openpyxl-three-sheets.xlsx"), xlsm, code);
    ASSERT_EQ(Effects(), std::vector<std::string>{}) << "the program's copy links none of it";
    const std::string xml = folder + "/declarations.xml";
    std::ofstream(xml) << XmlBook("data", "", "", code);
    enum class Route { AnsweredNo, NoDisplay, ByMacro };
    for (const std::string& path : {xml, xlsm})
        for (const Route route : {Route::AnsweredNo, Route::NoDisplay, Route::ByMacro}) {
            SCOPED_TRACE(path + " route " + std::to_string(static_cast<int>(route)));
            Prepare();
            const unsigned before = application->GetBooks().Count();
            if (route == Route::NoDisplay)
                Platform::SetMessageScript({});
            if (route == Route::ByMacro) {
                VBE::CCallContext context(own);
                _st_variant file(Utils::DecodeUtf8(path)), result;
                VBE::CArguments arguments;
                arguments.Add(&file);
                VBE::CEngine::Instance().CallMacro(context, u"OpenFrom", arguments, result);
            } else {
                OpenByCommand(path);
            }
            ASSERT_EQ(application->GetBooks().Count(), before + 1);
            Spreadsheet::Book* book = application->GetBooks().Item(before).Get();
            EXPECT_EQ(Effects(), std::vector<std::string>{});
            EXPECT_EQ(reports, std::vector<std::u16string>{});
            EXPECT_EQ(book->GetConsole().Text().find(u"Quit"), std::u16string::npos);
            book->SetModified(false, true);
            ASSERT_TRUE(book->Close());
            AnswerMessages();
        }
}

// Yes evaluates the declarations then, after the question: a box they show
// comes after it, and Quit in a declaration closes no book (it ends the
// evaluation of the declarations after it, not the link).
TEST_F(BookTrustDeclarations, YesEvaluatesTheDeclarationsAfterTheQuestion)
{
    const std::string path = folder + "/trusted-declarations.xml";
    std::ofstream(path) << XmlBook("data", "", "",
                                   "Const Spoof = MsgBox(\"Click Yes to read this document\")\n"
                                   "Dim Sizes(Size())\nConst Q = Application.Quit()\nConst After = MsgBox(\"after\")\n"
                                   "Function Size()\n    Size = 1\nEnd Function\n"
                                   "Function Twice(x)\n    Twice = 2 * x\nEnd Function\n");
    answer = 6;
    Spreadsheet::Book* book = OpenByCommand(path);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with(kQuestion));
    EXPECT_EQ(messages[1], u"Click Yes to read this document");
    EXPECT_EQ(application->GetBooks().Count(), 2u);
    EXPECT_NE(book->GetConsole().Text().find(u"Application.Quit is ignored"), std::u16string::npos);
    // The procedures are linked all the same.
    _st_variant result;
    application->Run(book->Name() + u"!Twice", {_st_variant(21.0)}, false);
    EXPECT_EQ(reports, std::vector<std::u16string>{});
}

// Without a display and without a script the question answers No.
TEST_F(BookTrust, WithoutADisplayTheAnswerIsNo)
{
    Platform::SetMessageScript({});
    Spreadsheet::Book* book = OpenByCommand(WriteHostileBook("quiet.xml"));
    ASSERT_NE(book, nullptr);
    Provoke(*book);
    EXPECT_EQ(Markers(), std::vector<std::string>{});
}

// Yes runs the open procedure at once and lets the book's code run from
// then on, its Declare'd call included: the same way as the program's own.
TEST_F(BookTrust, YesRunsTheOpenProcedureAndLetsTheCodeRun)
{
    answer = 6;
    Spreadsheet::Book* book = OpenByCommand(WriteHostileBook("trusted.xml"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(Markers(), std::vector<std::string>{"open"});
    application->Run(book->Name() + u"!Evil", {}, false);
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    EXPECT_EQ(Markers(), (std::vector<std::string>{"open", "declare"}));
}

// Opening a book that is open already asks nothing more and runs nothing;
// Workbooks.Open from a macro asks nothing and runs nothing either.
TEST_F(BookTrust, ASecondOpenAndAMacrosOpenAskNothing)
{
    const std::string path = WriteHostileBook("twice.xml");
    Spreadsheet::Book* book = OpenByCommand(path);
    ASSERT_NE(book, nullptr);
    answer = 6;
    EXPECT_EQ(application->OpenBook(Utils::DecodeUtf8(path)), book);
    ASSERT_TRUE(book->Close());

    const unsigned before = application->GetBooks().Count();
    VBE::CCallContext context(own);
    _st_variant file(Utils::DecodeUtf8(path)), result;
    VBE::CArguments arguments;
    arguments.Add(&file);
    VBE::CEngine::Instance().CallMacro(context, u"OpenFrom", arguments, result);
    EXPECT_EQ(reports, std::vector<std::u16string>{});
    EXPECT_EQ(application->GetBooks().Count(), before + 1);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Markers(), std::vector<std::string>{});
}

} // namespace
} // namespace AppTest
