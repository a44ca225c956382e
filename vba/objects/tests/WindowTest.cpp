// The book's window as VBA's Window object: position in points, state,
// display flags, zoom, scrolling and the selected sheets.

#include "ObjectsFixture.h"

#include "model/Book.h"
#include "model/Window.h"
#include "model/Windows.h"

namespace VbaObjectsTest {

class VbaWindow : public CObjectsFixture {};

// Errors are trapped only from On Error Resume Next onward, so a failure in the first half ends
// Main and shows as missing lines. After that, Err.Clear follows each logged error so the next
// check can't pick up an old one.
TEST_F(VbaWindow, MembersAndTheirErrors)
{
    // Sheets.Add has to run before the last assignment, which selects a sheet by the index 3.
    // Sheet1 is activated just before it so that the logged name Data shows the assignment itself
    // changed the active sheet.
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
    // SmallScroll without arguments moves one row down, 2 to 3, and a large scroll adds ten,
    // giving 13. Scrolling up by 50 would pass the first row, and the position stays at 13 instead
    // of stopping at 1. A refused Zoom of 0 leaves 150 in place.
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
    // The model keeps thousandths of an inch, with Top negated: 72 points are one inch, so -1000.
    EXPECT_EQ(book->ActiveWindow()->Top(), -1000);
    // The fraction of 100.9 is dropped before the conversion: 100 / 72 * 1000 rounds to 1389,
    // while 100.9 would give 1401.
    EXPECT_EQ(book->ActiveWindow()->Width(), 1389);
}

// NewWindow takes no arguments: given one, it is refused before a window
// is made (made first, the argument then went to the new window).
TEST_F(VbaWindow, NewWindowRefusesAnArgumentBeforeMakingAWindow)
{
    Load("Sub Main()\n"
         "    On Error Resume Next\n"
         "    ActiveWindow.NewWindow \"x\"\n"
         "    Out.Log Err.Description\n"
         "End Sub\n"
         "Sub Plain()\n"
         "    ActiveWindow.NewWindow\n"
         "End Sub\n");
    // Counted after Load, so both checks below measure only what the macros add.
    const unsigned before = book->GetWindows().Count();
    EXPECT_EQ(Run("Main"), "NEWWINDOW: Wrong number of arguments\n");
    EXPECT_EQ(book->GetWindows().Count(), before);
    EXPECT_EQ(Run("Plain"), "");
    EXPECT_EQ(book->GetWindows().Count(), before + 1);
}

} // namespace VbaObjectsTest
