// VBA code reaches books through ThisWorkbook and Workbooks, and the book's
// event procedures run from the model's own events.

#include "ObjectsFixture.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace VbaObjectsTest {

// Runs macros in a fixture book and compares the text they log, line by line, with what the object
// model should give for looking up, opening, closing and changing books. Load or LoadXml builds
// the book, and Run starts a procedure by name and returns its log. Expected errors are caught
// inside the macro with On Error Resume Next and logged through Err. Tests that need further books
// write them as files in the temporary folder, open them from VBA and close all but the fixture's
// own book.
class VbaBook : public CObjectsFixture {};

// Workbooks counts from 0 and Sheets from 1: with one book loaded Workbooks.Item(1) is refused,
// and so is Sheets.Item(0). A fractional index is cut, not rounded, so Sheets(2.9) is sheet 2,
// Data. Names match in any case. A list of sheets leaves out a name it cannot find, so "Sheet1",
// "Nope", 2 counts 2, while a single bad index raises an error.
TEST_F(VbaBook, WorkbooksItemAndSheetsOfTheBook)
{
    // RunAutoMacros is called three times but Auto_Open logs once, so two of the calls must run
    // nothing. Err.Clear after each failing statement makes the next logged description that
    // statement's own.
    Load("Sub Main()\n"
         "    Out.Log Workbooks.Item(0).Name, Workbooks(0).Name, TypeName(ThisWorkbook), ThisWorkbook.Saved\n"
         "    Out.Log IsEmpty(Workbooks.Item(True)), Workbooks.Item(\"objects\").Name\n"
         "    Out.Log ThisWorkbook.Sheets(2.9).Name, ThisWorkbook.Sheets(\"sheet1\").Name\n"
         "    Out.Log ThisWorkbook.Sheets(\"Sheet1\", \"Nope\", 2).Count, ThisWorkbook.Worksheets.Count\n"
         "    Out.Log Sheets.Item(\"DATA\").Name, ThisWorkbook.Sheets.Item(2).Name\n"
         "    For Each b In Workbooks\n"
         "        Out.Log \"book\", b.Name\n"
         "    Next\n"
         "    ThisWorkbook.MyProc 1, 2\n"
         "    Range(\"A1\").Value = 5\n"
         "    Out.Log ThisWorkbook.Saved\n"
         "    ThisWorkbook.Saved = True\n"
         "    Out.Log ThisWorkbook.Saved\n"
         "    ThisWorkbook.RunAutoMacros 1\n"
         "    ThisWorkbook.RunAutoMacros 5\n"
         "    ThisWorkbook.RunAutoMacros\n"
         "    On Error Resume Next\n"
         "    Set x = Workbooks.Item(1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Workbooks.Item(0, 1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Workbooks.Item(\"Book9\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = ThisWorkbook.Sheets(99)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Sheets.Item(0)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Workbooks.Open(\"\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "End Sub\n"
         "Sub Auto_Open()\n"
         "    Out.Log \"auto open\"\n"
         "End Sub\n",
         "", "",
         DocumentModuleXml("ThisWorkbook", "Sub MyProc(a, b)\n    Out.Log \"MyProc\", a + b\nEnd Sub\n"));
    EXPECT_EQ(Run("Main"), "Objects Objects Workbook True\n"
                           "True Objects\n"
                           "Data Sheet1\n"
                           "2 2\n"
                           "Data Data\n"
                           "book Objects\n"
                           "MyProc 3\n"
                           "False\n"
                           "True\n"
                           "auto open\n"
                           "Workbooks::Item: Invalid index\n"
                           "Workbooks::Item: Wrong number of arguments\n"
                           "Workbooks::Item: Invalid name\n"
                           "Book::Sheets: Invalid index: 99\n"
                           "Sheets.Item: Invalid index: 0\n"
                           "Workbooks::Open: Invalid file name\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A book file that writes into its first sheet when its code runs.
class VbaBookOpen : public CObjectsFixture {
protected:
    // Both procedures in the file write "ran" into A1, so an Empty A1 shows that neither of them
    // has run.
    std::string WriteBookFile(const std::string& fileName)
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / fileName;
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before anyone opens its path.
        std::ofstream(path) << BookXml("Sub Auto_Open()\n    Sheet1.Range(\"A1\").Value = \"ran\"\nEnd Sub\n"
                                       "Sub Workbook_Open()\n    Sheet1.Range(\"A1\").Value = \"ran\"\nEnd Sub\n");
        // Noted here so that the destructor removes the file even when a failed ASSERT leaves the
        // test early.
        m_files.push_back(path);
        return path.string();
    }
    ~VbaBookOpen() override
    {
        for (const auto& file : m_files)
            std::filesystem::remove(file);
    }
    std::vector<std::filesystem::path> m_files;
};

TEST_F(VbaBookOpen, AnOpenedFileRunsNoneOfItsCodeAndOpensOnce)
{
    // Opening the same path twice must give the same object, which the Is comparison checks.
    // RunAutoMacros 1 is then asked for explicitly and still leaves A1 Empty, unlike in the
    // fixture's own book, where Auto_Open does run.
    const std::string path = WriteBookFile("brindle-vba-open-book.xml");
    const std::string missing = (std::filesystem::temp_directory_path() / "brindle-no-such-book.xml").string();
    Load("Sub Main()\n"
         "    Set b = Workbooks.Open(\"" + path + "\")\n"
         "    Out.Log b.FullName = \"" + path + "\", b.Path = \"" +
             std::filesystem::path(path).parent_path().string() + "\"\n"
         "    Out.Log IsEmpty(b.Sheets(1).Range(\"A1\").Value), b Is Workbooks.Open(Filename:=\"" + path + "\")\n"
         "    b.RunAutoMacros 1\n"
         "    Out.Log IsEmpty(b.Sheets(1).Range(\"A1\").Value)\n"
         "    On Error Resume Next\n"
         "    Set c = Workbooks.Open(\"" + missing + "\")\n"
         "    Out.Log Err.Description\n"
         "End Sub\n");
    const std::string out = Run("Main");
    EXPECT_EQ(out, "True True\n"
                   "True True\n"
                   "True\n"
                   "Workbooks::Open: Failed to open workbook '" + missing + "'\n");
    EXPECT_FALSE(app->messages.empty());
    // The opened book stays open until the fixture ends; its project goes
    // with it.
    for (unsigned i = app->GetBooks().Count(); i-- > 0;)
        if (app->GetBooks().Item(i).Get() != book.Get())
            app->GetBooks().Item(i)->Close();
}

// A macro's variable may keep a sheet of a book the user closes later: the
// sheet then belongs to no book, and every use of it (a read, a write, a
// method) refuses with the error of a disconnected object, without reaching
// the book that is gone; a range kept of it reads Empty.
TEST_F(VbaBookOpen, ASheetHeldPastItsBooksCloseBelongsToNoBook)
{
    const std::string path = WriteBookFile("brindle-vba-closed-held.xml");
    // The sheet and range are kept in module-level variables, which last from one Run to the next;
    // that lets the test close the book between Hold and Later.
    Load("Dim w\nDim r\n"
         "Sub Hold()\n"
         "    Set b = Workbooks.Open(\"" + path + "\")\n"
         "    Set w = b.Sheets(1)\n"
         "    Set r = w.Range(\"A1\")\n"
         "End Sub\n"
         "Sub Later()\n"
         "    On Error Resume Next\n"
         "    Out.Log w.Name, w.Index\n"
         "    Out.Log r.Value, Err.Number: Err.Clear\n"
         "    w.Activate: Out.Log Err.Description: Err.Clear\n"
         "    Set x = w.Range(\"A1\"): Out.Log Err.Description: Err.Clear\n"
         "    w.Name = \"X\": Out.Log Err.Description: Err.Clear\n"
         "    w.Calculate: w.Delete: Out.Log Err.Number, w.Name\n"
         "    Set w = Nothing: Set r = Nothing\n"
         "End Sub\n");
    EXPECT_EQ(Run("Hold"), "");
    // Counts down because Close takes the book out of the list and moves later ones up. With two
    // books i is 1, then 0; the test comes before the decrement, so the unsigned index never wraps
    // inside the body.
    for (unsigned i = app->GetBooks().Count(); i-- > 0;)
        if (app->GetBooks().Item(i).Get() != book.Get())
            app->GetBooks().Item(i)->Close();
    // Later proves something only if the opened book is really gone, hence an ASSERT.
    ASSERT_EQ(app->GetBooks().Count(), 1u);
    const std::string refused = "Automation error: the object's workbook was closed\n";
    // The first line is logged without an Err.Clear, so the number beside r.Value can stem from
    // the reads of w. The three refusals belong to Activate, Range and the new name, in that
    // order. The last line covers Calculate and Delete together, and its Empty name shows that the
    // renaming did not take.
    EXPECT_EQ(Run("Later"), "Empty Empty\n"
                            "Empty -2147221080\n" +
                                refused + refused + refused + "-2147221080 Empty\n");
}

// A loop over Workbooks whose body closes a book ahead of it goes on with
// the books still open: the closed one is not visited.
TEST_F(VbaBookOpen, ForEachOverWorkbooksPassesOverABookItsBodyCloses)
{
    const std::string first = WriteBookFile("brindle-vba-loop-first.xml");
    const std::string second = WriteBookFile("brindle-vba-loop-second.xml");
    Load("Sub Main()\n"
         "    Set a = Workbooks.Open(\"" + first + "\")\n"
         "    Set b = Workbooks.Open(\"" + second + "\")\n"
         "    For Each w In Workbooks\n"
         "        n = n + 1\n"
         "        Out.Log w Is ThisWorkbook, w Is a, w Is b\n"
         "        If n = 1 Then b.Close\n"
         "    Next\n"
         "    Out.Log n\n"
         "End Sub\n");
    // The first pass is on ThisWorkbook and closes b, the last of three books; the second is on a,
    // and the loop ends with n at 2. No error handling is in force, so comparing w with the closed
    // b must itself raise nothing.
    EXPECT_EQ(Run("Main"), "True False False\n"
                           "False True False\n"
                           "2\n");
    for (unsigned i = app->GetBooks().Count(); i-- > 0;)
        if (app->GetBooks().Item(i).Get() != book.Get())
            app->GetBooks().Item(i)->Close();
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

class VbaBookChanges : public CObjectsFixture {};

// Every change a macro makes to what a save keeps marks the book changed,
// so the close asks before it is lost; each row starts from a book marked
// saved. (The changes only the frame makes are rows of the model's
// ChangeTrackingFixture.)
TEST_F(VbaBookChanges, EveryChangeASaveKeepsMarksTheBookChanged)
{
    // The rows run in this order in one macro on one book, and some need an earlier one: Konst is
    // edited before it is deleted, and the sheet is unprotected with the password that protected
    // it.
    const std::pair<const char*, const char*> rows[] = {
        {"name formula", "ThisWorkbook.Names(\"Rate\").RefersTo = \"=Sheet1!$A$2\""},
        {"name constant", "ThisWorkbook.Names(\"Konst\").Value = 7"},
        {"name constant as text", "ThisWorkbook.Names(\"Konst\").RefersTo = \"8\""},
        {"name formula to constant", "ThisWorkbook.Names(\"Rate\").RefersTo = 4"},
        {"name hidden", "ThisWorkbook.Names(\"Konst\").Visible = False"},
        {"name shown", "ThisWorkbook.Names(\"Konst\").Visible = True"},
        {"name deleted", "ThisWorkbook.Names(\"Konst\").Delete"},
        {"name added", "ThisWorkbook.Names.Add \"Later\", 3"},
        {"row hidden", "Rows(4).Hidden = True"},
        {"column hidden", "Columns(3).Hidden = True"},
        {"page setup", "Sheet1.PageSetup.FitToPage = True"},
        {"page zoom", "Sheet1.PageSetup.Zoom = 55"},
        {"sheet protected", "Sheet1.Protect \"pw\""},
        {"selection restricted", "Sheet1.EnableSelection = 1"},
        {"sheet unprotected", "Sheet1.Unprotect \"pw\""},
        {"shape hidden", "Sheet1.Shapes(1).Visible = False"},
        {"shape shown", "Sheet1.Shapes(1).Visible = True"},
        {"sheet added", "Sheets.Add"},
        {"sheet deleted", "Sheets(\"Data\").Delete"},
        {"cell", "Range(\"A9\").Value = 1"},
    };
    // Both names are added before On Error Resume Next, so a failure to set them up stops Main
    // instead of passing unseen.
    std::string code = "Sub Main()\n"
                       "    ThisWorkbook.Names.Add \"Rate\", \"=Sheet1!$A$1\"\n"
                       "    ThisWorkbook.Names.Add \"Konst\", 5\n"
                       "    On Error Resume Next\n";
    std::string expected;
    for (const auto& [what, change] : rows) {
        // The error number is logged beside Saved so that a change that failed cannot pass for one
        // that was tracked: the last row has to give "cell 0 False".
        code += std::string("    ThisWorkbook.Saved = True\n    ") + change +
                "\n    Out.Log \"" + what + "\", Err.Number, ThisWorkbook.Saved: Err.Clear\n";
        expected += std::string(what) + " 0 False\n";
    }
    code += "End Sub\n";
    std::string xml = BookXml(code);
    const std::string sheet1 = "visibility=\"521061C061D563\">";
    // The shape rows need a Shapes(1), so a button is put in directly after the first sheet's
    // opening tag. The marker has to match the text BookXml writes for that tag exactly.
    xml.insert(xml.find(sheet1) + sheet1.size(), "<Shapes><Button id=\"1\" name=\"Btn\" /></Shapes>");
    LoadXml(xml);
    EXPECT_EQ(Run("Main"), expected);
}

} // namespace VbaObjectsTest
