// A clicked form control on a sheet runs its macro through the VBA engine,
// on a book read from the XML format.

#include "proxies/ShapeMacros.h"
#include "proxies/tests/SheetWindowSupport.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ControlShapes.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/vba/VbaError.h"
#include "foundation/Stream.h"
#include "storage/xml/book/Storage.h"
#include "vba/Engine.h"
#include "vba/WorkbookEngine.h"
#include "vba/objects/Book.h"
#include "vba/objects/ObjectHost.h"
#include "vba/objects/ObjectFactory.h"
#include "views/CellLinkFactory.h"
#include "workbook/Factory.h"
#include "foundation/BytesStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace S = Spreadsheet::Shapes;
using proxies_test::Px;

// Checks that a click or a changed value on a form control ends in the right VBA procedure. The
// fixture builds an application, an engine and a book from XML text. Show then puts a macro runner
// and a headless window on the sheet. A click travels from the window, or straight from the shape,
// to the runner and into the engine, and the message box or error it ends in lands in one list.
// Tests compare the whole list, so a macro that runs twice, or the wrong one, fails as surely as
// one that doesn't run.
class CMessageApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 1;
    }
    // Errors share the list with the message boxes, so a test sees both in the order they came.
    void ReportError(const Spreadsheet::Vba::Error& error) override { messages.push_back(error.message); }
    std::vector<std::u16string> messages;
};

// A shape at {x, y} pixels, 80 by 24.
std::string At(int x, int y)
{
    // At(10, 10) covers pixels 10 to 90 across and 10 to 34 down, so a click at (40, 20) lands
    // inside it.
    return "<Anchor><Absolute x=\"" + std::to_string(Px(x)) + "\" y=\"" + std::to_string(Px(y)) + "\" cx=\"" +
           std::to_string(Px(80)) + "\" cy=\"" + std::to_string(Px(24)) + "\" /></Anchor>";
}

// Six shapes stand 40 pixels apart, so at 24 high they don't overlap, and the last ends at 234,
// inside the 240 pixel window. The decoys matter: Cmd names a macro it must not run, and Btn_Click
// exists in both the module and the sheet with different messages.
std::string MacroBookXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"shape-macros\" serial=\"5A\" title=\"Macros\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Shapes>"
           "<Button id=\"1\" name=\"Greeter\" macro=\"Hello\">" + At(10, 10) + "</Button>"
           "<Button id=\"2\" name=\"Cmd\" activeX=\"1\" macro=\"NotThis\">" + At(10, 50) + "</Button>"
           "<Checkbox id=\"3\" name=\"Box\" macro=\"Toggled\" check=\"0\">" + At(10, 90) + "</Checkbox>"
           "<Button id=\"4\" name=\"Btn\" activeX=\"1\">" + At(10, 130) + "</Button>"
           "<Button id=\"5\" name=\"Typo\" macro=\"Nope\">" + At(10, 170) + "</Button>"
           "<Checkbox id=\"6\" name=\"Linked\" macro=\"ShowCell\" check=\"0\" controlSource=\"B2\">" +
           At(10, 210) + "</Checkbox>"
           "</Shapes></Datasheet></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>"
           "Sub Hello(): MsgBox \"hi\": End Sub\n"
           "Sub Cmd_Click(): MsgBox \"cmd\": End Sub\n"
           "Sub NotThis(): MsgBox \"wrong\": End Sub\n"
           "Sub Toggled(): MsgBox \"box \" &amp; Sheet1Box(): End Sub\n"
           "Function Sheet1Box(): Sheet1Box = \"toggled\": End Function\n"
           "Sub Btn_Click(): MsgBox \"module\": End Sub\n"
           "Sub ShowCell(): MsgBox \"cell \" &amp; Worksheets(\"Sheet1\").Range(\"B2\").Value: End Sub\n"
           "</Code></CodeModule><ObjectModule name=\"Sheet1\"><Code>"
           "Sub Btn_Click(): MsgBox \"sheet\": End Sub\n"
           "</Code></ObjectModule></Modules></Project></Book>";
}

class ShapeMacros : public ::testing::Test {
protected:
    ShapeMacros() : app(new CMessageApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        // The installed instance keeps the application alive from here on. app is a plain pointer
        // that stays good until the destructor clears the instance.
        app->Release();
        // The VBA layer's factory makes modules the engine compiles.
        // The form controls follow their linked cells, as the program makes them.
        app->SetFactory(Spreadsheet::MakeShared<SpreadsheetControls::CFactory<VBE::CFactory>>());
        // The storage has to be known before LoadBook asks for the ".xml" format.
        XmlStorage::Register(*app);
        VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
        VBE::InstallWorkbookEngine();
        LoadBook();
    }
    // Replaces book and repoints sheet into it. Call it before Show, because the runner and the
    // window are made on the sheet of that moment.
    void LoadBook(bool codeShut = false)
    {
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        app->GetBooks().Insert(book);
        // The book is told before it loads and opens, so no step of either sees it with its code
        // allowed.
        if (codeShut)
            book->KeepCodeShut();
        Spreadsheet::BytesStream stream(MacroBookXml(), u"book.xml");
        // A failed load marks the test as failed but doesn't end it.
        EXPECT_TRUE(book->LoadFromStream(stream, u".xml", u"Packed"));
        book->Open();
        sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book->GetSheets().Item(0u));
    }
    // Takes things down in reverse: first what is built on the sheet, then the project and the
    // book, then the engine. The application goes last, because removing the book still needs its
    // list.
    ~ShapeMacros() override
    {
        window.reset();
        macros.reset();
        if (book)
            VBE::ResetProject(book->GetProject());
        if (book)
            app->GetBooks().RemoveAt(app->GetBooks().IndexOf(book.Get()));
        book = nullptr;
        WbLib::InstallVbaEngine(nullptr);
        VBE::CEngine::SetInstance(nullptr);
        // This factory was installed by the sheet window's constructor, not by this fixture.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }
    // The runner is made before the window, so it is already there when the first mouse event
    // arrives. The assertion leaves only this method, not the test that called it.
    void Show()
    {
        ASSERT_NE(sheet, nullptr);
        macros = std::make_unique<Quillan::CShapeMacros>(*sheet);
        window = std::make_unique<proxies_test::CSheetWindow>();
        window->Show(*sheet);
    }
    // The index counts from 0 in file order, while the ids count from 1: Shape(1) is the button
    // with id 2, "Cmd".
    S::Shape* Shape(unsigned index) { return sheet->GetShapes().Item(index).Get(); }

    CMessageApplication* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    // Points into book without owning the sheet.
    Spreadsheet::Datasheet* sheet = nullptr;
    std::unique_ptr<Quillan::CShapeMacros> macros;
    std::unique_ptr<proxies_test::CSheetWindow> window;
};

TEST_F(ShapeMacros, AClickedButtonRunsItsMacroAndAnActiveXButtonItsClickProcedure)
{
    Show();
    window->Click(40, 20);
    EXPECT_EQ(app->messages, std::vector<std::u16string>{u"hi"});
    // The sheet view leaves ActiveX shapes to their own control, whose
    // click is the shape's click.
    ASSERT_TRUE(Shape(1)->ActiveX());
    // The shape's macro text is "NotThis", which would say "wrong". Getting "cmd" shows that the
    // name with "_Click" was used instead.
    Shape(1)->Click();
    EXPECT_EQ(app->messages, (std::vector<std::u16string>{u"hi", u"cmd"}));
}

TEST_F(ShapeMacros, AnActiveXButtonRunsItsSheetsProcedureAndAMissingMacroIsReported)
{
    Show();
    // With the engine's events off the click must still run its procedure.
    VBE::CEngine::Instance().eventsEnabled = false;
    // Both modules hold a Btn_Click. "sheet" rather than "module" shows that the sheet's own one
    // is preferred.
    Shape(3)->Click();
    EXPECT_EQ(app->messages, std::vector<std::u16string>{u"sheet"});
    Shape(4)->Click();
    EXPECT_EQ(app->messages, (std::vector<std::u16string>{u"sheet", u"Macro 'Nope' not found."}));
    VBE::CEngine::Instance().eventsEnabled = true;
}

// A button of a book opened without letting its code run says that the
// book's macros are disabled, not that its macro is missing.
TEST_F(ShapeMacros, AButtonOfABookWhoseMacrosAreDisabledSaysSo)
{
    // The program's object model answers which books may run code.
    VBE::InstallObjectModel(VBE::CEngine::Instance());
    // The constructor has already loaded the book with its code allowed, so that copy is reset and
    // removed before a shut one takes its place.
    VBE::ResetProject(book->GetProject());
    app->GetBooks().RemoveAt(app->GetBooks().IndexOf(book.Get()));
    {
        // Events are held off just for the load and the opening; the block ends before the click.
        const VBE::CEventsHeldOff held;
        LoadBook(true);
    }
    Show();
    window->Click(40, 20);
    EXPECT_EQ(app->messages, std::vector<std::u16string>{VBE::MacrosDisabledMessage(*book)});
}

TEST_F(ShapeMacros, ACheckBoxTogglesThenRunsItsMacroOnce)
{
    Show();
    auto* box = Spreadsheet::Cast::To<S::Checkbox>(Shape(2));
    ASSERT_NE(box, nullptr);
    window->Click(40, 100);
    // The box starts at check="0", so one click must leave it checked.
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked);
    EXPECT_EQ(app->messages, std::vector<std::u16string>{u"box toggled"});
}

// The procedure names are worked out from the shape alone, with no window or running code. Without
// the ActiveX flag the macro text is used as it stands; with it the name gets "_Click" or
// "_Change" and the text "Run" is ignored.
TEST_F(ShapeMacros, ProceduresFollowTheActiveXFlagAndTheMacroText)
{
    S::Button button;
    button.SetName(u"Go");
    EXPECT_EQ(Quillan::CShapeMacros::ClickProcedure(button), u"");
    EXPECT_EQ(Quillan::CShapeMacros::ChangeProcedure(button), u"");
    button.SetMacro(u"Run");
    EXPECT_EQ(Quillan::CShapeMacros::ClickProcedure(button), u"Run");
    EXPECT_EQ(Quillan::CShapeMacros::ChangeProcedure(button), u"") << "a button's change comes as its click";
    button.SetActiveX(true);
    EXPECT_EQ(Quillan::CShapeMacros::ClickProcedure(button), u"Go_Click");
    EXPECT_EQ(Quillan::CShapeMacros::ChangeProcedure(button), u"Go_Change");
    S::Scroll scroll;
    scroll.SetMacro(u"Moved");
    EXPECT_EQ(Quillan::CShapeMacros::ChangeProcedure(scroll), u"Moved");
}

TEST_F(ShapeMacros, AScrollBarRunsItsMacroWhenItsValueChanges)
{
    auto scroll = Spreadsheet::SharedPtr<S::Scroll>::Adopt(new S::Scroll);
    scroll->SetMacro(u"Hello");
    sheet->GetShapes().Add(scroll);
    // The scroll bar is already on the sheet when the runner is made. No window is needed, since
    // setting the value is what starts the macro.
    Quillan::CShapeMacros runner(*sheet);
    scroll->SetScrollValue(5);
    EXPECT_EQ(app->messages, std::vector<std::u16string>{u"hi"});
    scroll->SetScrollValue(5);
    EXPECT_EQ(app->messages.size(), 1u) << "no change, no macro";
}

} // namespace

TEST_F(ShapeMacros, ALinkedCheckBoxWritesItsCellBeforeItsMacroRuns)
{
    Show();
    auto* box = Spreadsheet::Cast::To<S::Checkbox>(Shape(5));
    ASSERT_NE(box, nullptr);
    window->Click(40, 220);
    EXPECT_EQ(box->CheckedState(), S::Checkbox::Checked);
    // Row 1, column 1 counted from 0 is B2. The file holds no cells, so finding one shows that the
    // link created it.
    const Spreadsheet::Cell* cell = sheet->FindCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Value(), _st_variant(true));
    // The macro reads B2 itself, so "True" can appear only if the cell was written before the
    // macro ran.
    EXPECT_EQ(app->messages, std::vector<std::u16string>{u"cell True"});
}
