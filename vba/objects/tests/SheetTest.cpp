// VBA code reaches a book's worksheets by their code names: their members,
// their errors (named after the sheet) and their event procedures.

#include "ObjectsFixture.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Sheets.h"

namespace VbaObjectsTest {

class VbaSheet : public CObjectsFixture {};

TEST_F(VbaSheet, WorksheetMembersAndTheirErrors)
{
    Load("Sub Main()\n"
         "    Out.Log Sheet1.Name, Sheet1.Index, Sheet2.Index, Sheet1.Cells(2, 3).Address\n"
         "    Out.Log Sheet1.Range(\"A1:B2\").Count, Sheet1.Range(Sheet1.Cells(3, 2), \"A1\").Address\n"
         "    Out.Log Sheet1.Rows.Address, Sheet1.Columns(\"B:C\").Address, Sheet1.UsedRange.Address\n"
         "    Out.Log Sheet1.Evaluate(\"1+2\"), Sheet1.Evaluate(\"A1:B2\").Address, IsEmpty(Sheet1.Evaluate(\"\"))\n"
         "    Sheet1.ScrollArea = \"A1:C10\"\n"
         "    Out.Log Sheet1.ScrollArea\n"
         "    On Error Resume Next\n"
         "    Set x = Sheet1.Cells(1)\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Set x = Sheet1.Cells(0, 0)\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Set x = Sheet1.Cells(1048577, 1)\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Set x = Sheet1.Rows(\"??\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet1.ScrollArea = 5\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet2.Name = \"SHEET1\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet2.Name = 12\n"
         "    Out.Log Sheet2.Name, Err.Number\n"
         "    Sheet2.Name = \"Rates\"\n"
         "    Out.Log Sheet2.Name\n"
         "    Sheet2.Name = \"RATES\"\n"
         "    Out.Log Sheet2.Name, Sheets(\"rates\").Index, Err.Number\n"
         "    Sheet1.Range(\"B3\").Copy\n"
         "    Sheet1.Paste Destination:=Sheet1.Range(\"F1\")\n"
         "    Out.Log Sheet1.Range(\"F1\").Value\n"
         "End Sub\n",
         "<c r=\"2\" c=\"1\" v=\"1\" /><c r=\"6\" c=\"3\" v=\"2\" />",
         "");
    EXPECT_EQ(Run("Main"), "Sheet1 1 2 $C$2\n"
                           "4 $A$1:$B$3\n"
                           "$3:$7 $B:$C $B$3:$D$7\n"
                           "3 $A$1:$B$2 True\n"
                           "A1:C10\n"
                           "[Sheet 'Sheet1']: Worksheet.Cells: Wrong number of arguments\n"
                           "95\n"
                           "95\n"
                           "[Sheet 'Sheet1']: Rows: Invalid argument\n"
                           "[Sheet 'Sheet1']: ScrollArea: Invalid type\n"
                           "[Sheet 'Data']: Sheet with this name already exists in the book\n"
                           "Data 0\n"
                           "Rates\n"
                           "RATES 2 0\n"
                           "1\n");
}

TEST_F(VbaSheet, VisibilityDeletionAndPrinting)
{
    Load("Sub Main()\n"
         "    Sheet2.Visible = False\n"
         "    Out.Log Sheet2.Visible\n"
         "    Sheet2.Visible = 2\n"
         "    Out.Log Sheet2.Visible\n"
         "    On Error Resume Next\n"
         "    Sheet1.Visible = False\n"
         "    Out.Log Err.Description, Sheet1.Visible: Err.Clear\n"
         "    Sheet1.Visible = \"x\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet1.Delete\n"
         "    Out.Log Err.Number, Err.Description: Err.Clear\n"
         "    Sheet1.PrintOut From:=2, To:=5\n"
         "    Sheet1.PrintOut Copies:=2\n"
         "    Sheet1.PrintOut To:=5\n"
         "End Sub\n");
    EXPECT_EQ(Utils::ToUtf8(book->GetConsole().Text()), "");
    EXPECT_EQ(Run("Main"), "1\n"
                           "2\n"
                           "[Sheet 'Sheet1']: Unable to set the Visible property 0\n"
                           "[Sheet 'Sheet1']: Invalid value was assigned to the Visible property\n"
                           "95 Book must have at least one visible sheet\n");
    ASSERT_EQ(app->prints.size(), 3u);
    EXPECT_EQ(app->prints[0].substr(0, 4), "2-5 ");
    EXPECT_EQ(app->prints[1], " 2");
    EXPECT_EQ(app->prints[2].substr(0, 1), " ") << "To without From prints every page";
}

// Me in a document module is the sheet or the book that owns the module,
// whichever sheet is active; a sheet module deleting its own sheet through
// Me has it deleted as any deletion of a running module's sheet is: the
// running code ends there and the sheet goes once no code runs.
TEST_F(VbaSheet, MeInADocumentModuleIsItsSheetOrBook)
{
    Load("Sub Main()\n"
         "    Sheet2.Activate\n"
         "    Sheet1.Report\n"
         "    ThisWorkbook.Report\n"
         "    Sheet2.Gone\n"
         "    Out.Log \"back\", Worksheets.Count\n"
         "End Sub\n",
         "", "",
         DocumentModuleXml("Sheet1", "Sub Report()\n    Out.Log Me.Name, Me.Index, ActiveSheet.Name\nEnd Sub\n") +
             DocumentModuleXml("ThisWorkbook",
                               "Sub Report()\n    Out.Log Me.Name = ThisWorkbook.Name, Me.Worksheets.Count\nEnd Sub\n") +
             DocumentModuleXml("Sheet2", "Sub Gone()\n    Out.Log Me.Name\n    Me.Delete\n    Out.Log \"asked\"\nEnd Sub\n"));
    // The code of the sheet's module ends at the deletion, which is
    // carried out once no code runs.
    EXPECT_EQ(Run("Main"), "Sheet1 1 Data\n"
                           "True 2\n"
                           "Data\n");
    ASSERT_EQ(book->GetSheets().Count(), 1u);
    EXPECT_EQ(book->GetSheets().Item(uint32_t{0})->Name(), u"Sheet1");
}

// A sheet deleted by code of another module while the sheet's activation is
// under way (the book's SheetActivate event, here for the sheet being
// activated) goes once the activation has ended: the activation finishes
// on the sheet it began with; then the removal moves the window on to the
// sheet left (whose activation runs while the removal is under way).
TEST_F(VbaSheet, ASheetDeletedDuringItsActivationGoesOnceTheActivationEnds)
{
    Load("Sub Main()\n"
         "    Sheet2.Activate\n"
         "    Out.Log \"main\", ActiveSheet.Name, Worksheets.Count\n"
         "End Sub\n",
         "", "",
         DocumentModuleXml("ThisWorkbook", "Private Sub Workbook_SheetActivate(ByVal Sh As Object)\n"
                                           "    Out.Log \"activate\", Sh.Name, Worksheets.Count\n"
                                           "    If Sh.Name = \"Data\" Then Sh.Delete\n"
                                           "    Out.Log \"asked\", Sh.Name, Worksheets.Count\n"
                                           "End Sub\n"));
    EXPECT_EQ(Run("Main"), "activate Data 2\n"
                           "asked Data 2\n"
                           "activate Sheet1 2\n"
                           "asked Sheet1 2\n"
                           "main Sheet1 1\n");
    ASSERT_EQ(book->GetSheets().Count(), 1u);
    EXPECT_EQ(book->GetSheets().Item(uint32_t{0})->Name(), u"Sheet1");
}

// Me names its module's sheet whatever the code does with the name: a
// procedure taking it by reference and a Set of it change nothing, as a
// constant taken by reference stays what it is.
TEST_F(VbaSheet, MeStaysItsModulesSheet)
{
    Load("Const Five = 5\n"
         "Sub Bump(n)\n    n = n + 1\nEnd Sub\n"
         "Sub Main()\n"
         "    On Error Resume Next\n"
         "    Sheet1.Report\n"
         "    Out.Log Err.Number <> 0\n"
         "    Sheet1.Report\n"
         "    Bump Five\n"
         "    Out.Log Five\n"
         "End Sub\n",
         "", "",
         DocumentModuleXml("Sheet1", "Sub Drop(o As Object)\n    Set o = Nothing\nEnd Sub\n"
                                     "Sub Report()\n    Drop Me\n    Out.Log Me.Name\n    Set Me = Nothing\nEnd Sub\n"));
    EXPECT_EQ(Run("Main"), "Sheet1\nTrue\nSheet1\n5\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

TEST_F(VbaSheet, PageSetupPrintAreaZoomAndFit)
{
    Load("Sub Main()\n"
         "    Set p = Sheet1.PageSetup\n"
         "    p.PrintArea = \"B2:D10\"\n"
         "    Out.Log p.PrintArea, Sheet1.Names.Item(1).Name\n"
         "    p.PrintArea = \"A1:A3\"\n"
         "    Out.Log p.PrintArea, Sheet1.Names.Item(\"_xlnm.Print_Area\").Name\n"
         "    p.PrintArea = \"\"\n"
         "    Out.Log \"[\" & p.PrintArea & \"]\"\n"
         "    p.Zoom = 150\n"
         "    p.FitToPage = True\n"
         "    Out.Log p.Zoom, p.FitToPage\n"
         "    On Error Resume Next\n"
         "    p.PrintArea = \"??\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    p.FitToPage = 1\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    p.Zoom = 0\n"
         "    Out.Log Err.Number, p.Zoom: Err.Clear\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "B2:D10 _xlnm.Print_Area\n"
                           "A1:A3 _xlnm.Print_Area\n"
                           "[]\n"
                           "150 True\n"
                           "PageSetup::PrintArea: Invalid range\n"
                           "PageSetup::FitToPage: Invalid argument\n"
                           "95 150\n");
}

// Several areas are kept, each as written, not cut to the first; a list
// with any area that is not of this sheet changes nothing. A print area the
// sheet already has under the unprefixed name (Names.Add, other files) is
// the one read and set: the sheet never gets a second.
TEST_F(VbaSheet, PageSetupPrintAreaOfSeveralAreasAndOfTheUnprefixedName)
{
    Load("Sub Try(t)\n"
         "    On Error Resume Next\n"
         "    Sheet1.PageSetup.PrintArea = t\n"
         "    Out.Log t, Err.Number, Sheet1.PageSetup.PrintArea, Sheet1.Names.Item(1).RefersTo\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Try \"A1:B2,D1:E2\"\n"
         "    Try \"$C$3:$C$9, F2:G3\"\n"
         "    Try \"A1:B2,Sheet2!D1:E2\"\n"
         "    Try \"A1:B2,\"\n"
         "    Try \"A1:B2 ??\"\n"
         "    Set p = Sheet2.PageSetup\n"
         "    Sheet2.Names.Add \"Print_Area\", \"=Data!$B$2:$C$3\"\n"
         "    Out.Log p.PrintArea, Sheet2.Names.Item(1).Name, Sheet2.Names.Item(1).RefersTo\n"
         "    p.PrintArea = \"D4:E5\"\n"
         "    Out.Log p.PrintArea, Sheet2.Names.Item(1).Name, Sheet2.Names.Item(1).RefersTo\n"
         "    Out.Log Sheet2.Names.Item(2).Name\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "A1:B2,D1:E2 0 A1:B2,D1:E2 =Sheet1!$A$1:$B$2,Sheet1!$D$1:$E$2\n"
                           "$C$3:$C$9, F2:G3 0 C3:C9,F2:G3 =Sheet1!$C$3:$C$9,Sheet1!$F$2:$G$3\n"
                           "A1:B2,Sheet2!D1:E2 95 C3:C9,F2:G3 =Sheet1!$C$3:$C$9,Sheet1!$F$2:$G$3\n"
                           "A1:B2, 95 C3:C9,F2:G3 =Sheet1!$C$3:$C$9,Sheet1!$F$2:$G$3\n"
                           "A1:B2 ?? 95 C3:C9,F2:G3 =Sheet1!$C$3:$C$9,Sheet1!$F$2:$G$3\n"
                           "B2:C3 _xlnm.Print_Area =Data!$B$2:$C$3\n"
                           "D4:E5 _xlnm.Print_Area =Data!$D$4:$E$5\n"
                           "! 95 Names::Item: Invalid index\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

TEST_F(VbaSheet, ChartSheetsAndWhatPrintRequestsHand)
{
    std::string xml = BookXml("Sub Main()\n"
                              "    Out.Log Sheets.Count, Sheets(3).Name, Sheets(\"chart1\").Index, TypeName(Sheets(3))\n"
                              "    Sheets(3).Visible = False\n"
                              "    Out.Log Sheets(3).Visible\n"
                              "    Sheets(3).Visible = True\n"
                              "    Sheets(3).Activate\n"
                              "    Sheets(3).PrintOut From:=1\n"
                              "    Sheets(Array(\"Sheet1\")).PrintPreview\n"
                              "    Sheets(Array(\"Sheet1\", \"Chart1\")).PrintOut\n"
                              "    ThisWorkbook.PrintOut\n"
                              "    ThisWorkbook.PrintPreview\n"
                              "End Sub\n",
                              "", "",
                              DocumentModuleXml("Chart1", "Private Sub Worksheet_Activate()\n"
                                                          "    Out.Log \"chart sheet active\"\n"
                                                          "End Sub\n"));
    const std::string contents = "</Sheets></Contents>";
    xml.insert(xml.find(contents), "<Chartsheet id=\"3\" name=\"Chart1\" />");
    const std::string sheets = "</Sheets><Project>";
    xml.insert(xml.find(sheets), "<Chartsheet id=\"3\" name=\"Chart1\" codeName=\"Chart1\" />");
    LoadXml(xml);
    EXPECT_EQ(Run("Main"), "3 Chart1 3 Object\n1\nchart sheet active\n");
    EXPECT_EQ(app->printSources, (std::vector<std::string>{"sheet Chart1", "sheet Sheet1 preview",
                                                           "sheets Sheet1,Chart1", "book Objects",
                                                           "book Objects preview"}));
    EXPECT_EQ(app->prints.front().substr(0, 3), "1- ");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A Worksheets collection a macro kept leaves a sheet deleted since: its
// count, items and walk are those of the sheets still in the book.
TEST_F(VbaSheet, AKeptSheetsCollectionLeavesADeletedSheet)
{
    Load("Sub Main()\n"
         "    Set t = Worksheets\n"
         "    Worksheets(2).Delete\n"
         "    Out.Log t.Count\n"
         "    On Error Resume Next\n"
         "    Out.Log t(2).Name\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Out.Log t(\"Data\").Name\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    For Each w In t\n"
         "        Out.Log w.Name\n"
         "    Next\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "1\nEmpty\n95\nEmpty\n95\nSheet1\n");
    EXPECT_EQ(book->GetSheets().Count(), 1u);
}

} // namespace VbaObjectsTest
