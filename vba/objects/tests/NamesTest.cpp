// Defined names through the Names collections of books and worksheets, and
// hyperlinks through the collections of worksheets and ranges.

#include "ObjectsFixture.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/Window.h"

namespace VbaObjectsTest {

class VbaNames : public CObjectsFixture {};

TEST_F(VbaNames, AddReadWriteAndErrors)
{
    Load("Sub Main()\n"
         "    Set n = ThisWorkbook.Names.Add(\"Rate\", \"=Sheet1!$A$1\")\n"
         "    Out.Log n.RefersTo, ThisWorkbook.Names(\"rate\").Name, ThisWorkbook.Names.Item(1).Name\n"
         "    n.Value = \"12\"\n"
         "    Out.Log n.Value, n.Visible\n"
         "    n.Visible = False\n"
         "    Out.Log n.Visible\n"
         "    n.RefersTo = \"=IF(A1=\"\"\"\",1,2)\"\n"
         "    Out.Log n.RefersTo\n"
         "    Set s = Sheet1.Names.Add(Name:=\"Local\", RefersTo:=5)\n"
         "    Out.Log s.Value, Sheet1.Names(\"LOCAL\").Name\n"
         "    For Each x In ThisWorkbook.Names\n"
         "        Out.Log \"each\", x.Name\n"
         "    Next\n"
         "    On Error Resume Next\n"
         "    ThisWorkbook.Names.Add \"RATE\", \"=1\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = ThisWorkbook.Names.Item(0)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = ThisWorkbook.Names.Item(\"none\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    ThisWorkbook.Names.Add RefersTo:=\"=1\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    n.Delete\n"
         "    Out.Log ThisWorkbook.Names.Item(\"Rate\") Is Nothing, Err.Description\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "=Sheet1!$A$1 Rate Rate\n"
                           "=12 True\n"
                           "False\n"
                           "=IF(A1=\"\",1,2)\n"
                           "=5 Local\n"
                           "each Rate\n"
                           "Names::Add: Name'RATE' already exists.\n"
                           "Names::Item: Invalid index\n"
                           "Book::Names: Invalid index\n"
                           "Names::Add: Name required\n"
                           "True Book::Names: Invalid index\n");
}

TEST_F(VbaNames, HyperlinksOfSheetsAndRangesAndFollow)
{
    Load("Dim kept\n"
         "Sub Keep()\n"
         "    Sheet1.Activate\n"
         "    Set kept = Range(\"A1:B2\").Hyperlinks(1)\n"
         "End Sub\n"
         "Sub FollowKept()\n"
         "    kept.Follow\n"
         "    Out.Log ActiveSheet.Name\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Out.Log Sheet1.Hyperlinks.Count, Range(\"A1:B2\").Hyperlinks.Count\n"
         "    On Error Resume Next\n"
         "    Set x = Sheet1.Hyperlinks.Item(\"x\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Sheet1.Hyperlinks(3)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "End Sub\n"
         "Sub FollowIt()\n"
         "    Range(\"A1:B2\").Hyperlinks(1).Follow\n"
         "    Out.Log ActiveSheet.Name\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"3\" r=\"5\" v=\"2\" />");
    Spreadsheet::Datasheet& sheet = Sheet1();
    for (Spreadsheet::Cell* cell : {sheet.FindCell(0, 0), sheet.FindCell(5, 3)}) {
        auto link = Spreadsheet::MakeShared<Spreadsheet::Hyperlink>(cell);
        link->kind = Spreadsheet::HyperlinkData::KindPlace;
        link->address = u"Data!B2";
        sheet.GetHyperlinks().Add(link);
    }
    EXPECT_EQ(Run("Main"), "2 1\n"
                           "Hyperlink::Item: Invalid type\n"
                           "Hyperlink::Item: Invalid index\n");
    EXPECT_EQ(Run("FollowIt"), "Data\n");
    EXPECT_EQ(book->ActiveWindow()->Selection().range, _st_range(_st_point(1, 1)));
    // A link removed after its object was made: Follow does nothing.
    EXPECT_EQ(Run("Keep"), "");
    sheet.GetHyperlinks().Remove(sheet.FindCell(0, 0));
    EXPECT_EQ(Run("FollowKept"), "Sheet1\n");
}

} // namespace VbaObjectsTest
