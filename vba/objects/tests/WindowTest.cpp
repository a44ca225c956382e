// The book's window as VBA's Window object: position in points, state,
// display flags, zoom, scrolling and the selected sheets.

#include "ObjectsFixture.h"

#include "model/Book.h"
#include "model/Window.h"

namespace VbaObjectsTest {

class VbaWindow : public CObjectsFixture {};

TEST_F(VbaWindow, MembersAndTheirErrors)
{
    Load("Sub Main()\n"
         "    Set w = ActiveWindow\n"
         "    Sheet1.Activate\n"
         "    w.ScrollRow = 2\n"
         "    w.SmallScroll\n"
         "    Out.Log w.ScrollRow\n"
         "    w.LargeScroll Down:=1\n"
         "    Out.Log w.ScrollRow\n"
         "    w.SmallScroll Up:=50\n"
         "    Out.Log w.ScrollRow\n"
         "    w.Zoom = True\n"
         "    Out.Log w.Zoom\n"
         "    w.Zoom = 150\n"
         "    Out.Log w.Zoom\n"
         "    w.Top = 72\n"
         "    w.Width = 100.9\n"
         "    Out.Log w.Top, w.Width, w.Parent.Name, w.ActiveSheet.Name\n"
         "    w.DisplayWorkbookTabs = False\n"
         "    w.DisplayGridlines = False\n"
         "    Range(\"B3\").Select\n"
         "    Out.Log w.DisplayWorkbookTabs, w.DisplayGridlines, w.DisplayHeadings, w.ActiveCell.Address\n"
         "    On Error Resume Next\n"
         "    w.WindowState = 5\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    w.DisplayWorkbookTabs = 1\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    w.Zoom = 0\n"
         "    Out.Log Err.Number, w.Zoom: Err.Clear\n"
         "    w.ScrollRow = 1048576\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    ThisWorkbook.Sheets.Add\n"
         "    Sheet1.Activate\n"
         "    Set w.SelectedSheets = ThisWorkbook.Sheets(\"Data\", 3)\n"
         "    Out.Log w.ActiveSheet.Name, w.SelectedSheets.Count\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "3\n"
                           "13\n"
                           "13\n"
                           "200\n"
                           "150\n"
                           "72 100 Objects Sheet1\n"
                           "False False True $B$3\n"
                           "Window::WindowState: Invalid argument.\n"
                           "Window::DisplaySheetTabs: invalid type\n"
                           "95 150\n"
                           "95\n"
                           "Data 2\n");
    EXPECT_EQ(book->ActiveWindow()->Top(), -1000);
    EXPECT_EQ(book->ActiveWindow()->Width(), 1389);
}

} // namespace VbaObjectsTest
