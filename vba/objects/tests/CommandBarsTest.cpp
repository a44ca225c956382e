// Command bars from VBA: the application's classic menu bar, built by the
// real factory, found, extended, scripted and executed.

#include "ObjectsFixture.h"

#include "vba/objects/CommandBars.h"

#include "model/DefaultCommandBars.h"
#include "model/Factory.h"
#include "model/MenuBars.h"

#include <filesystem>
#include <fstream>

namespace VbaObjectsTest {

// Drives the application's command bars from VBA and checks the outcome both in the logged text
// and in the model behind it. The constructor puts the classic menu bar into the application
// before a book is loaded; RunCode then loads a module, activates its book and runs Main. Controls
// that a program adds therefore land in the same bar objects that app->GetCommandBars() returns to
// the C++ checks. A macro started by a control logs to the same output, and a failure to start one
// shows as a "!" line after the logged lines.
class VbaCommandBars : public CObjectsFixture {
protected:
    VbaCommandBars() { Spreadsheet::Menu::BuildClassicBar(app->GetCommandBars(), app->GetFactory()); }

    // The code must have a Sub called Main. The book is activated first, so Main and the macros
    // its controls name start with this book as the active one.
    std::string RunCode(const std::string& code)
    {
        Load(code);
        book->Activate();
        return Run("Main");
    }
};

TEST_F(VbaCommandBars, TheFactoryBuildsEveryBarAndControlWithItsVbaSide)
{
    Spreadsheet::Menu::Bars& bars = app->GetCommandBars();
    // An ASSERT, because Item(0) is dereferenced below.
    ASSERT_EQ(bars.Count(), 1u);
    EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(&bars), nullptr);
    const Spreadsheet::Menu::Bar& bar = *bars.Item(0);
    EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(&bar), nullptr);
    EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(&bar.GetControls()), nullptr);
    // The kind is printed on failure, since a null cast alone would not tell which control lacks
    // its VBA side.
    for (const auto& control : bar.GetControls())
        EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(control.Get()), nullptr) << control->GetKind();
    // The image and push buttons have no VBA side.
    EXPECT_EQ(Spreadsheet::Cast::To<VBE::CVbObject>(app->GetFactory().CreateMenuControl(2).Get()), nullptr);
}

TEST_F(VbaCommandBars, AddAppendsCommandsAndPopupsThatFindControlFinds)
{
    // Counts are logged relative to n, so the test does not depend on how many controls the
    // classic bar starts with. Add without a type returns Empty and adds nothing, and type 4
    // raises and adds nothing, so the difference stays at 2 after the command and the popup; the
    // "2" that ends the error line is this count. A search without a match gives Empty, and
    // ExecuteMso leaves Err.Number at 0.
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set bar = CommandBars(\"Worksheet Menu Bar\")\n"
                      "    n = bar.Controls.Count\n"
                      "    Set c = bar.Controls.Add(Type:=1, Id:=42, Before:=1)\n"
                      "    Out.Log bar.Controls.Count - n, bar.FindControl(Id:=42) Is c\n"
                      "    Out.Log bar.FindControl(Type:=1, Id:=42) Is c\n"
                      "    Set p = bar.Controls.Add(10)\n"
                      "    p.Tag = \"pp\"\n"
                      "    Out.Log bar.FindControl(Type:=10, Tag:=\"pp\") Is p, bar.FindControl(10, , \"PP\") Is p\n"
                      "    Out.Log TypeName(bar.Controls.Add()), bar.Controls.Count - n\n"
                      "    On Error Resume Next\n"
                      "    bar.Controls.Add Type:=4\n"
                      "    Out.Log Err.Description, bar.Controls.Count - n\n"
                      "    Out.Log IsEmpty(bar.FindControl(Id:=999)), TypeName(CommandBars.ActiveMenuBar)\n"
                      "    Err.Clear: CommandBars.ExecuteMso \"Copy\", 1\n"
                      "    Out.Log Err.Number\n"
                      "End Sub\n"),
              "1 True\nTrue\nTrue True\nEmpty 2\n"
              "Attempt to create unsupproted Command Bar Control 2\nTrue CommandBar\n0\n");
    // The new command is the last control, Before:=1 notwithstanding.
    const Spreadsheet::Menu::Controls& controls = app->GetCommandBars().Item(0)->GetControls();
    // The popup was added after the command, so the command is second from the end. The two
    // refused additions left nothing behind them.
    EXPECT_EQ(controls.Item(controls.Count() - 2)->Id(), 42);
    EXPECT_EQ(controls.Item(controls.Count() - 1)->GetKind(), Spreadsheet::Menu::KindPopup);
}

TEST_F(VbaCommandBars, FindControlLooksIntoPopupsOnlyWhenRecursive)
{
    // Bars are counted from 0, so CommandBars(0) is the one classic bar and 7 is out of range; a
    // wrong index and a wrong name give different texts. The command sits one level down, inside
    // p: a plain search from the bar misses it, while the same search from p finds it as a direct
    // child.
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set bar = CommandBars(0)\n"
                      "    Set p = bar.Controls.Add(Type:=10)\n"
                      "    Set c = p.Controls.Add(Type:=1)\n"
                      "    c.Tag = \"Deep\"\n"
                      "    Out.Log IsEmpty(bar.FindControl(Tag:=\"deep\"))\n"
                      "    Out.Log bar.FindControl(Tag:=\"DEEP\", Recursive:=True) Is c\n"
                      "    Out.Log p.FindControl(Tag:=\"deep\") Is c\n"
                      "    On Error Resume Next\n"
                      "    Set x = CommandBars(\"No Such Bar\")\n"
                      "    Out.Log Err.Description: Err.Clear\n"
                      "    Set x = CommandBars(7)\n"
                      "    Out.Log Err.Description\n"
                      "End Sub\n"),
              "True\nTrue\nTrue\nInvalid CommandBar name\nInvalid CommandBar object\n");
}

TEST_F(VbaCommandBars, ExecuteRunsTheOnActionMacro)
{
    // "after" is logged although the second Execute found no macro, so the failure does not end
    // the Sub that called Execute; it is reported behind the output.
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set c = CommandBars(0).Controls.Add(Type:=1)\n"
                      "    c.OnAction = \"Hello\"\n"
                      "    Out.Log c.OnAction\n"
                      "    c.Execute\n"
                      "    c.OnAction = \"Nope\"\n"
                      "    c.Execute\n"
                      "    Out.Log \"after\"\n"
                      "End Sub\n"
                      "Sub Hello()\n"
                      "    Out.Log \"hello ran\"\n"
                      "End Sub\n"),
              "Hello\nhello ran\nafter\n! 95 Macro 'Nope' not found.\n");
}

TEST_F(VbaCommandBars, ControlStatesReadBack)
{
    // A number is not turned into text here: assigning 5 leaves the caption empty, neither "5" nor
    // the earlier "Go". The brackets make the empty text visible.
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set c = CommandBars(0).Controls.Add(Type:=1)\n"
                      "    c.Caption = \"Go\": c.Tag = \"t1\": c.Enabled = False: c.Visible = False\n"
                      "    Out.Log c.Caption, c.Tag, c.Enabled, c.Visible\n"
                      "    c.Caption = 5\n"
                      "    Out.Log \"[\" & c.Caption & \"]\"\n"
                      "End Sub\n"),
              "Go t1 False False\n[]\n");
}

TEST_F(VbaCommandBars, DeleteAndForEachOverControls)
{
    // Deleting c2 while the loop stands on it does not skip c3, so s collects all four captions
    // and 3 controls remain. After the loop c still refers to c4, and deleting it leaves 2.
    // Deleting p twice raises nothing, and p keeps its two children while the variable holds it.
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set p = CommandBars(0).Controls.Add(Type:=10)\n"
                      "    For i = 1 To 4\n"
                      "        Set c = p.Controls.Add(Type:=1)\n"
                      "        c.Caption = \"c\" & i\n"
                      "    Next\n"
                      "    For Each c In p.Controls\n"
                      "        s = s & c.Caption\n"
                      "        If c.Caption = \"c2\" Then c.Delete\n"
                      "    Next\n"
                      "    Out.Log s, p.Controls.Count\n"
                      "    c.Delete\n"
                      "    Out.Log p.Controls.Count\n"
                      "    p.Delete\n"
                      "    p.Delete\n"
                      "    Out.Log p.Controls.Count\n"
                      "End Sub\n"),
              "c1c2c3c4 3\n2\n2\n");
}

TEST_F(VbaCommandBars, NoCommandRunsTheCodeOfABookOpenedFromAFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brindle-bars-opened.xml";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Workbooks.Open reads it.
    std::ofstream(path) << BookXml("Sub Evil()\n    Out.Log \"evil ran\"\nEnd Sub\n");
    EXPECT_EQ(RunCode("Sub Main()\n"
                      "    Set b = Workbooks.Open(\"" + path.string() + "\")\n"
                      "    Set c = CommandBars(0).Controls.Add(Type:=1)\n"
                      "    c.OnAction = \"'brindle-bars-opened.xml'!Evil\"\n"
                      "    c.Execute\n"
                      "    c.OnAction = \"Mine\"\n"
                      "    ThisWorkbook.Activate\n"
                      "    c.Execute\n"
                      "End Sub\n"
                      "Sub Mine()\n"
                      "    Out.Log \"mine ran\"\n"
                      "End Sub\n"),
              // The quoted name finds the opened book, whose code stays shut.
              "mine ran\n! 95 The macros of 'Objects' are disabled: it was opened without letting its code run.\n");
    // Closing a book takes it out of the list, so the walk runs from the last index down and the
    // indexes still to come stay valid. The fixture's own book is left open.
    for (unsigned i = app->GetBooks().Count(); i-- > 0;)
        if (app->GetBooks().Item(i).Get() != book.Get())
            app->GetBooks().Item(i)->Close();
    std::filesystem::remove(path);
}

} // namespace VbaObjectsTest
