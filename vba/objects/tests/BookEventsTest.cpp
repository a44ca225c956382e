// Event procedures run from the model's own events: sheet activation in
// book and sheet modules, the selection change, and the close of a book.

#include "ObjectsFixture.h"

#include "model/Application.h"
#include "model/Book.h"

namespace VbaObjectsTest {

class VbaBookEvents : public CObjectsFixture {};

TEST_F(VbaBookEvents, ActivationRunsBookThenSheetProceduresInOrder)
{
    Load("Sub Main()\n"
         "    Sheet1.Activate\n"
         "    Out.Log \"--\"\n"
         "    Sheet2.Activate\n"
         "End Sub\n",
         "", "",
         DocumentModuleXml("ThisWorkbook", "Sub Workbook_SheetActivate(ByVal Sh)\n    Out.Log \"book activate\", Sh.Name\n"
                                           "End Sub\nSub Workbook_SheetDeactivate(ByVal Sh)\n"
                                           "    Out.Log \"book deactivate\", Sh.Name\nEnd Sub\n") +
             DocumentModuleXml("Sheet1", "Sub Worksheet_Deactivate()\n    Out.Log \"Sheet1 deactivate\"\nEnd Sub\n") +
             DocumentModuleXml("Sheet2", "Sub Worksheet_Activate()\n    Out.Log \"Sheet2 activate\"\nEnd Sub\n"));
    // Sheet1 becomes the window's active sheet only now.
    EXPECT_EQ(Run("Main"), "book activate Sheet1\n"
                           "--\n"
                           "book deactivate Sheet1\n"
                           "Sheet1 deactivate\n"
                           "book activate Data\n"
                           "Sheet2 activate\n");
}

TEST_F(VbaBookEvents, SelectionChangeGivesTheFirstHandlerItsTarget)
{
    Load("Sub Main()\n"
         "    Sheet1.Range(\"C3\").Select\n"
         "End Sub\n"
         "Sub Worksheet_SelectionChange(ByVal Target)\n"
         "    Out.Log \"first\", Target.Address\n"
         "End Sub\n",
         "",
         "Sub Worksheet_SelectionChange(ByVal Rng)\n"
         "    Out.Log \"second\", IsEmpty(Rng)\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "");
    // The view's pane reports the change to the book, which tells the sheet.
    host.out->lines.clear();
    Sheet1().OnSelectionChanged();
    ASSERT_EQ(host.out->lines.size(), 1u);
    EXPECT_EQ(host.out->lines[0], "first $C$3");
}

TEST_F(VbaBookEvents, BeforeCloseCancelsOnlyWithTrue)
{
    struct Case {
        const char* assignment;
        bool kept;
    };
    for (const Case& test : {Case{"Cancel = True", true}, Case{"Cancel = 1", false}, Case{"", false}}) {
        Spreadsheet::Book& loaded =
            Load("Sub Main()\nEnd Sub\n", "", "",
                 DocumentModuleXml("ThisWorkbook", std::string("Sub Workbook_BeforeClose(Cancel As Variant)\n    ") +
                                                       test.assignment + "\nEnd Sub\n"));
        EXPECT_EQ(loaded.OnBeforeClose(), test.kept) << test.assignment;
        // The close asks again and keeps the book open the same way.
        EXPECT_EQ(loaded.Close(), !test.kept) << test.assignment;
        // Closing lets go of the modules' VBA state before the next book.
        if (test.kept) {
            VBE::CEngine::Instance().eventsEnabled = false;
            EXPECT_TRUE(loaded.Close());
            VBE::CEngine::Instance().eventsEnabled = true;
        }
        book = nullptr;
    }
}

} // namespace VbaObjectsTest
