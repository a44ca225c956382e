// A worksheet's ListObjects: its tables by position and name, their names
// and ranges as texts, and a sort object per table.

#include "ObjectsFixture.h"

#include "model/Table.h"

namespace VbaObjectsTest {

// Puts tables into the book's XML before it is loaded, so the macros meet them as tables read from
// a file and not as ones made by code.
class VbaListObjects : public CObjectsFixture {
protected:
    // Sheet1 with the tables Sales (A1:B4) and Costs (D1:E3).
    void LoadWithTables(const std::string& code, const std::string& cells = "")
    {
        std::string xml = BookXml(code, cells);
        const std::string tables = "<Tables><Table displayName=\"Sales\" name=\"Sales\" range=\"A1:B4\" />"
                                   "<Table displayName=\"Costs\" name=\"Costs\" range=\"D1:E3\" /></Tables>";
        // The 8 is the length of the closing Cells tag, so the tables land right behind the first
        // such tag. The tag has to be there: find would otherwise return npos, and adding 8 to
        // that wraps round to position 7, in the middle of other markup.
        xml.insert(xml.find("</Cells>") + 8, tables);
        LoadXml(xml);
    }
};

// Positions count from 1, so 2 is Costs while 0 and 9 are both invalid indexes. A name is matched
// without regard to case, and an unknown name gives Empty where a bad position raises an error.
// True is refused as a type instead of being turned into a number.
TEST_F(VbaListObjects, ItemByPositionAndNameWithItsErrors)
{
    LoadWithTables("Sub Main()\n"
                   "    Out.Log ActiveSheet.ListObjects.Count, Sheet1.ListObjects(2).Name\n"
                   "    Out.Log Sheet1.ListObjects(\"SALES\").Range, IsEmpty(Sheet1.ListObjects(\"None\"))\n"
                   "    On Error Resume Next\n"
                   "    Set x = Sheet1.ListObjects(9)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.ListObjects(0)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.ListObjects(True)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.ListObjects.Item(1, 2)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.ListObjects(1, 2)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "End Sub\n");
    // The last two lines differ because the extra argument is caught in different places: Item(1,
    // 2) reaches the collection, while ListObjects(1, 2) is turned down by the sheet's own member
    // first.
    EXPECT_EQ(Run("Main"), "2 Costs\nA1:B4 True\nListObjects::Item: invalid index\nListObjects::Item: invalid index\n"
                           "ListObjects::Item: invalid type\nListObjects::Item: wrong number of arguments\n"
                           "Sheet::ListObjects: Invalid arguments\n");
}

// Name and DisplayName are set apart from each other and keep different values. A refused number
// leaves the earlier text in place, which the final log line shows.
TEST_F(VbaListObjects, NamesAndRangesTakeOnlyTexts)
{
    // Err is cleared before Refresh and Unlist, so the logged 0 says that neither raised an error.
    // The table can still be read after Unlist, both by the macro and by the checks on the model
    // below.
    LoadWithTables("Sub Main()\n"
                   "    Set t = Sheet1.ListObjects(1)\n"
                   "    t.Name = \"Revenue\": t.DisplayName = \"Rev\": t.Range = \"A1:B9\"\n"
                   "    On Error Resume Next\n"
                   "    t.Name = 5\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    t.Range = 7\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    t.Refresh: t.Unlist\n"
                   "    Out.Log t.Name, t.DisplayName, t.Range, Err.Number\n"
                   "End Sub\n");
    EXPECT_EQ(Run("Main"), "ListObject::Name: invalid type\nListObject::Range: invalid type\nRevenue Rev A1:B9 0\n");
    // The model counts tables from 0, so this is the table the macro reached as ListObjects(1).
    const Spreadsheet::Tables::Table& table = *Sheet1().GetTables().Item(0);
    EXPECT_EQ(table.Name(), u"Revenue");
    EXPECT_EQ(table.displayName, u"Rev");
}

// Formulas typed after a rename or a range change find the table by its
// name as it is now; the old name finds nothing.
TEST_F(VbaListObjects, FormulasFollowARenamedTableAndItsNewRange)
{
    // This test writes its own table XML because Sales[Amount] needs named columns, which
    // LoadWithTables does not give. Cell positions in the XML count from 0: c=1 with r=1 to 4 is
    // B2:B5, holding 1, 10, 100 and 1000.
    std::string xml = BookXml("Sub Main()\n"
                              "    Range(\"G1\").Formula = \"=SUM(Sales[Amount])\"\n"
                              "    Set t = Sheet1.ListObjects(\"Sales\")\n"
                              "    t.Name = \"Revenue\"\n"
                              "    Range(\"G2\").Formula = \"=SUM(Revenue[Amount])\"\n"
                              "    Range(\"G3\").Formula = \"=SUM(Sales[Amount])\"\n"
                              "    t.Range = \"A1:B5\"\n"
                              "    Range(\"G4\").Formula = \"=SUM(revenue[Amount])\"\n"
                              "    Out.Log Range(\"G1\").Value, Range(\"G2\").Value, IsError(Range(\"G3\").Value), Range(\"G4\").Value\n"
                              "End Sub\n",
                              "<c c=\"1\" r=\"1\" v=\"1\" /><c c=\"1\" r=\"2\" v=\"10\" /><c c=\"1\" r=\"3\" v=\"100\" />"
                              "<c c=\"1\" r=\"4\" v=\"1000\" />");
    const std::string tables = "<Tables><Table id=\"1\" displayName=\"Sales\" name=\"Sales\" range=\"A1:B4\"><Columns>"
                               "<Column id=\"1\" name=\"Item\" /><Column id=\"2\" name=\"Amount\" /></Columns></Table></Tables>";
    xml.insert(xml.find("</Cells>") + 8, tables);
    LoadXml(xml);
    // Row 1 is the header, so over A1:B4 Amount is B2:B4 and sums to 1 + 10 + 100 = 111. With the
    // range at A1:B5 the formula typed last also takes in B5 and gives 1111. G1 and G2 were typed
    // before that change and still show 111 when logged at the end.
    EXPECT_EQ(Run("Main"), "111 111 True 1111\n");
}

// Header is set through s but read back through a fresh ListObjects(2).Sort, which shows that the
// setting stays with the table and not with the variable.
TEST_F(VbaListObjects, EachTableKeepsItsOwnSortOverItsRange)
{
    LoadWithTables("Sub Main()\n"
                   "    Set s = Sheet1.ListObjects(\"Costs\").Sort\n"
                   "    Out.Log s.Header\n"
                   "    s.Header = 2\n"
                   "    Out.Log s.Rng.Address, Sheet1.ListObjects(2).Sort.Header, Sheet1.Sort.Header\n"
                   "    Out.Log Sheet1.ListObjects(1).Sort.Rng.Address\n"
                   "    Set s = Sheet1.ListObjects(1).Sort\n"
                   "    s.SortFields.Add Key:=Range(\"A1\")\n"
                   "    s.Apply\n"
                   "    Out.Log Range(\"A1\").Value, Range(\"A2\").Value, Range(\"A4\").Value\n"
                   "End Sub\n",
                   "<c c=\"0\" r=\"0\" s=\"Name\" /><c c=\"0\" r=\"1\" s=\"pear\" /><c c=\"0\" r=\"2\" s=\"apple\" />"
                   "<c c=\"0\" r=\"3\" s=\"plum\" />");
    // Sales still has its Header of 1 after Costs was set to 2, so Name stays in A1 and pear,
    // apple, plum become apple, pear, plum below it. Had the 2 carried over and the first row been
    // sorted too, A1 would read apple and A2 Name.
    EXPECT_EQ(Run("Main"), "1\n$D$1:$E$3 2 2\n$A$1:$B$4\nName apple plum\n");
}

} // namespace VbaObjectsTest
