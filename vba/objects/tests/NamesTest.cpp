// Defined names through the Names collections of books and worksheets, and
// hyperlinks through the collections of worksheets and ranges.

#include "ObjectsFixture.h"

#include "model/Book.h"
#include "model/Cell.h"
#include "model/Hyperlink.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Window.h"
#include "storage/xml/book/Storage.h"
#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/extractors/Editing.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Names added in a loop: a formula written before its names existed reads
// each name once it is added, reads #NAME? again once it is deleted, takes
// a name added anew in another letter case, and the names and values stay
// with the book through a save and a load.
TEST_F(VbaNames, AddedInALoopBindEarlierReadersAndSurviveASave)
{
    Load("Sub Main()\n"
         "    Range(\"B1\").Formula = \"=Item3+Item250\"\n"
         "    Out.Log Range(\"B1\").Text\n"
         "    Dim i As Long\n"
         "    For i = 1 To 300\n"
         "        ThisWorkbook.Names.Add \"Item\" & i, \"=\" & i\n"
         "    Next\n"
         "    Out.Log Range(\"B1\").Value\n"
         "    ThisWorkbook.Names(\"item3\").Delete\n"
         "    Out.Log Range(\"B1\").Text\n"
         "    ThisWorkbook.Names.Add \"ITEM3\", \"=1000\"\n"
         "    Out.Log Range(\"B1\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "#NAME?\n253\n#NAME?\n1250\n");
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    const Spreadsheet::SharedPtr<Spreadsheet::Book> saved = book;
    LoadXml(std::string(bytes.begin(), bytes.end()));
    saved->Close();
    const Spreadsheet::Names& names = book->GetNames();
    std::size_t defined = 0;
    for (const auto& [id, name] : names.Items())
        defined += name && !name->Name().empty() && name->Value() != _st_variant(Spreadsheet::ErrorName);
    EXPECT_EQ(defined, 300u);
    ASSERT_NE(names.Find(u"item250"), nullptr);
    EXPECT_EQ(Formula("B1"), "=ITEM3+Item250");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Text("B1"), "1250");
}

// Names defined, deleted and defined again around their readers: a reader
// through another name, a sheet's own name beside the book's placeholder,
// Evaluate, and each deletion turning every reader to #NAME? again.
TEST_F(VbaNames, DefinedDeletedAndDefinedAgainReachEveryReader)
{
    Load("Sub Main()\n"
         "    Worksheets.Add After:=Worksheets(1)\n"
         "    Worksheets(1).Range(\"A1\").Formula = \"=Outer+1\"\n"
         "    Worksheets(1).Range(\"A2\").Formula = \"=Inner*10\"\n"
         "    Worksheets(1).Range(\"A3\").Formula = \"=Local\"\n"
         "    Worksheets(2).Range(\"A3\").Formula = \"=Local\"\n"
         "    ThisWorkbook.Names.Add \"Outer\", \"=Inner*2\"\n"
         "    Out.Log Worksheets(1).Range(\"A1\").Text, Worksheets(1).Range(\"A2\").Text\n"
         "    Dim round As Long\n"
         "    For round = 1 To 3\n"
         "        ThisWorkbook.Names.Add IIf(round = 2, \"INNER\", \"Inner\"), \"=\" & round\n"
         "        Out.Log round, Worksheets(1).Range(\"A1\").Value, Worksheets(1).Range(\"A2\").Value, Worksheets(1).Evaluate(\"Inner+100\")\n"
         "        ThisWorkbook.Names(\"inner\").Delete\n"
         "        Out.Log round, Worksheets(1).Range(\"A1\").Text, Worksheets(1).Range(\"A2\").Text\n"
         "    Next\n"
         "    Worksheets(1).Names.Add \"Local\", \"=7\"\n"
         "    Out.Log Worksheets(1).Range(\"A3\").Text, Worksheets(2).Range(\"A3\").Text\n"
         "    ThisWorkbook.Names.Add \"Local\", \"=8\"\n"
         "    Out.Log Worksheets(1).Range(\"A3\").Text, Worksheets(2).Range(\"A3\").Text\n"
         "    Worksheets(1).Names(\"local\").Delete\n"
         "    Out.Log Worksheets(1).Range(\"A3\").Text, Worksheets(2).Range(\"A3\").Text\n"
         "    ThisWorkbook.Names(\"Outer\").Delete\n"
         "    Out.Log Worksheets(1).Range(\"A1\").Text\n"
         "    Worksheets(2).Range(\"B1\").Formula = \"=Konst*2\"\n"
         "    ThisWorkbook.Names.Add \"Konst\", 4\n"
         "    Out.Log Worksheets(2).Range(\"B1\").Value\n"
         "    ThisWorkbook.Names(\"Konst\").Value = 6\n"
         "    Out.Log Worksheets(2).Range(\"B1\").Value\n"
         "    ThisWorkbook.Names(\"Konst\").Delete\n"
         "    Out.Log Worksheets(2).Range(\"B1\").Text\n"
         "    On Error Resume Next\n"
         "    ThisWorkbook.Names.Add \"LOCAL\", \"=9\"\n"
         "    Out.Log Err.Description\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "#NAME? #NAME?\n"
                           "1 3 10 101\n"
                           "1 #NAME? #NAME?\n"
                           "2 5 20 102\n"
                           "2 #NAME? #NAME?\n"
                           "3 7 30 103\n"
                           "3 #NAME? #NAME?\n"
                           "7 #NAME?\n"
                           "7 8\n"
                           "8 8\n"
                           "#NAME?\n"
                           "8\n"
                           "12\n"
                           "#NAME?\n"
                           "Names::Add: Name'LOCAL' already exists.\n");
}

// The readers a name's definition or deletion rewrites join the
// calculation afresh: afterwards they follow the cells the name reads, and
// what reads them follows them, whether the reader reads the name directly,
// inside an IF branch or through another formula.
TEST_F(VbaNames, RewrittenReadersFollowTheNamesCellsAfterward)
{
    Load("Sub Show()\n"
         "    Out.Log Range(\"B1\").Text, Range(\"C1\").Text, Range(\"D1\").Text, Range(\"E1\").Text\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Range(\"A1\").Value = 5\n"
         "    Range(\"B1\").Formula = \"=Rate*2\"\n"
         "    Range(\"C1\").Formula = \"=B1+1\"\n"
         "    Range(\"D1\").Formula = \"=IF(A1>0,Rate,0)\"\n"
         "    Range(\"E1\").Formula = \"=SUM(B1:C1)\"\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=\" & ActiveSheet.Name & \"!$A$1*10\"\n"
         "    Show\n"
         "    Range(\"A1\").Value = 6\n"
         "    Show\n"
         "    ThisWorkbook.Names(\"Rate\").Delete\n"
         "    Show\n"
         "    Range(\"A1\").Value = 7\n"
         "    Show\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=\" & ActiveSheet.Name & \"!$A$1\"\n"
         "    Show\n"
         "    Range(\"A1\").Value = 8\n"
         "    Show\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "100 101 50 201\n"
                           "120 121 60 241\n"
                           "#NAME? #NAME? #NAME? #NAME?\n"
                           "#NAME? #NAME? #NAME? #NAME?\n"
                           "14 15 7 29\n"
                           "16 17 8 33\n");
}

// A name added with relative parts ($A1:B$2) reads, in each cell that uses
// it, what those parts reach from that cell: Sheet1!A1:B2 from Data!A1,
// Sheet1!A2:D5 from Data!C5.
TEST_F(VbaNames, ANameWithRelativePartsReadsFromEachCellThatUsesIt)
{
    Load("Sub Main()\n"
         "    For r = 1 To 6: For c = 1 To 6: Sheet1.Cells(r, c).Value = r * 100 + c: Next: Next\n"
         "    ThisWorkbook.Names.Add \"Mixed\", \"=Sheet1!$A1:B$2\"\n"
         "    Worksheets(\"Data\").Range(\"A1\").Formula = \"=SUM(Mixed)\"\n"
         "    Worksheets(\"Data\").Range(\"C5\").Formula = \"=SUM(Mixed)\"\n"
         "    Out.Log Worksheets(\"Data\").Range(\"A1\").Value, Worksheets(\"Data\").Range(\"C5\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "606 5640\n");
}

// A name's relative part one row above (or one column left of) its user is
// held at the sheet's far edge; rows and columns inserted or deleted on the
// name's sheet leave that part where it is, not pushed off the sheet, while
// an absolute part beside it moves with its cell.
TEST_F(VbaNames, APartBackFromTheUserStaysWhenLinesComeAndGo)
{
    Load("Sub Show()\n"
         "    Out.Log Worksheets(\"Data\").Range(\"A5\").Value, Worksheets(\"Data\").Range(\"B3\").Value, _\n"
         "        Worksheets(\"Data\").Range(\"A6\").Value\n"
         "End Sub\n"
         "Sub Main()\n"
         "    For r = 1 To 12: Sheet1.Cells(r, 1).Value = r * 10: Next\n"
         "    ThisWorkbook.Names.Add \"Above\", \"=Sheet1!A1048576\"\n"
         "    ThisWorkbook.Names.Add \"Left\", \"=Sheet1!XFD1\"\n"
         "    ThisWorkbook.Names.Add \"UpTo\", \"=Sheet1!$A$3:A1048576\"\n"
         "    Worksheets(\"Data\").Range(\"A5\").Formula = \"=SUM(Above)\"\n"
         "    Worksheets(\"Data\").Range(\"B3\").Formula = \"=SUM(Left)\"\n"
         "    Worksheets(\"Data\").Range(\"A6\").Formula = \"=SUM(UpTo)\"\n"
         "    Show\n"
         "    Sheet1.Rows(10).Insert\n"
         "    Show\n"
         "    Sheet1.Rows(2).Delete\n"
         "    Show\n"
         "    Sheet1.Columns(3).Insert\n"
         "    Sheet1.Columns(2).Delete\n"
         "    Show\n"
         "    Out.Log ThisWorkbook.Names(\"Above\").RefersTo, ThisWorkbook.Names(\"Left\").RefersTo, _\n"
         "        ThisWorkbook.Names(\"UpTo\").RefersTo\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "40 30 120\n"
                           "40 30 120\n"
                           "50 40 180\n"
                           "50 40 180\n"
                           "=Sheet1!A1048576 =Sheet1!XFD1 =Sheet1!$A$2:A1048576\n");
}

// A built-in name reads in a formula as it was typed, without the prefix
// files give it, whichever of the two texts was typed; the formula's value
// is the name's. A look-alike name keeps the text it has.
TEST_F(VbaNames, BuiltInNamesReadInFormulasWithoutTheFilePrefix)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 10: Range(\"A2\").Value = 20: Range(\"A3\").Value = 7\n"
         "    ThisWorkbook.Names.Add \"Criteria\", \"=Sheet1!$A$1:$A$2\"\n"
         "    ThisWorkbook.Names.Add \"_xlnm.Total\", \"=Sheet1!$A$3\"\n"
         "    Sheet1.Names.Add \"Print_Area\", \"=Sheet1!$A$1:$A$3\"\n"
         "    Range(\"C1\").Formula = \"=SUM(Criteria)\"\n"
         "    Range(\"C2\").Formula = \"=SUM(_xlnm.Criteria)*2\"\n"
         "    Range(\"C3\").Formula = \"=_xlnm.Total+ROWS(Print_Area)\"\n"
         "    Out.Log Range(\"C1\").Formula, Range(\"C1\").Value\n"
         "    Out.Log Range(\"C2\").Formula, Range(\"C2\").Value\n"
         "    Out.Log Range(\"C3\").Formula, Range(\"C3\").Value\n"
         "    ThisWorkbook.Names.Add \"Both\", \"=Criteria\"\n"
         "    Out.Log ThisWorkbook.Names(\"Both\").RefersTo\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "=SUM(Criteria) 30\n"
                           "=SUM(Criteria)*2 60\n"
                           "=_xlnm.Total+ROWS(Print_Area) 10\n"
                           "=Criteria\n");
}

// A name given a new definition reaches the readers that read it on a
// branch their values chose (IF, CHOOSE), and what reads them, at once: the
// values after each edit are those a full calculation gives.
TEST_F(VbaNames, RedefinedNameReachesItsBranchReaders)
{
    Load("Sub Show()\n"
         "    Out.Log Range(\"B1\").Text, Range(\"C1\").Text, Range(\"D1\").Text\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Range(\"A1\").Value = 7\n"
         "    Range(\"A2\").Value = 1\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=\" & ActiveSheet.Name & \"!$A$1\"\n"
         "    Range(\"B1\").Formula = \"=IF(A1>0,Rate,0)\"\n"
         "    Range(\"C1\").Formula = \"=B1*2\"\n"
         "    Range(\"D1\").Formula = \"=CHOOSE(IF(A1>0,2,1),0,Rate)\"\n"
         "    Show\n"
         "    ThisWorkbook.Names(\"Rate\").RefersTo = \"=\" & ActiveSheet.Name & \"!$A$2\"\n"
         "    Show\n"
         "    Range(\"A2\").Value = 3\n"
         "    Show\n"
         "    ThisWorkbook.Names(\"Rate\").RefersTo = \"=\" & ActiveSheet.Name & \"!$A$1+\" & ActiveSheet.Name & \"!$A$2\"\n"
         "    Show\n"
         "    Range(\"A1\").Value = 5\n"
         "    Show\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "7 14 7\n"
                           "1 2 1\n"
                           "3 6 3\n"
                           "10 20 10\n"
                           "8 16 8\n");
    const std::string edited = Text("B1") + " " + Text("C1") + " " + Text("D1");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Text("B1") + " " + Text("C1") + " " + Text("D1"), edited);
}

// Every way a formula can name a name (reading its cells, only its
// reference, on a branch, in an array formula, on another sheet, through
// another name, through another reader) shows right after each definition,
// redefinition and deletion, book-level and sheet-level, what a full
// calculation gives.
TEST_F(VbaNames, EveryKindOfReaderFollowsEachDefinitionOfTheName)
{
    struct Reader {
        const char* sheet;
        const char* cell;
        const char* formula;
    };
    static const Reader readers[] = {
        {"Sheet1", "D1", "=SUM(Rate)"},
        {"Sheet1", "D2", "=IF(A1>0,SUM(Rate),0)"},
        {"Sheet1", "D3", "=CHOOSE(2,0,ROWS(Rate))"},
        {"Sheet1", "D4", "=ROWS(Rate)"},
        {"Sheet1", "D5", "=COLUMNS(Rate)"},
        {"Sheet1", "D6", "=INDEX(Rate,1,1)"},
        {"Sheet1", "D7", "=SUM(OFFSET(Rate,1,0))"},
        {"Sheet1", "D8", "=CELL(\"address\",Rate)"},
        {"Sheet1", "D9", "=D4*10"},
        {"Sheet1", "D10", "=ROWS(Outer)"},
        {"Sheet1", "D11", "=SUM(Outer)"},
        {"Sheet1", "D12", "{=COLUMNS(Rate)+ROWS(Rate)*{1;2}}"},
        {"Sheet1", "D13", "{}"},
        {"Data", "A1", "=ROWS(Rate)"},
        {"Data", "A2", "=INDEX(Rate,2,1)"},
        {"Data", "A3", "=IF(ROWS(Rate)>2,\"tall\",\"short\")"},
    };
    std::string write = "Sub WriteReaders()\n"
                        "    For r = 1 To 6: For c = 1 To 3: Sheet1.Cells(r, c).Value = r * 10 + c: Next: Next\n"
                        "    For r = 1 To 6: Worksheets(\"Data\").Cells(r, 3).Value = r: Next\n"
                        "    ThisWorkbook.Names.Add \"Outer\", \"=Rate\"\n";
    std::string show = "Sub Show()\n";
    for (const Reader& reader : readers) {
        const std::string range = "Worksheets(\"" + std::string(reader.sheet) + "\").Range(\"" + reader.cell + "\")";
        std::string formula;
        for (const char* c = reader.formula; *c; ++c)
            formula += *c == '"' ? std::string("\"\"") : std::string(1, *c);
        // Array formulas are made below: the object model has no member for them.
        if (formula.front() != '{')
            write += "    " + range + ".Formula = \"" + formula + "\"\n";
        show += "    Out.Log \"" + std::string(reader.sheet) + "!" + reader.cell + "\", " + range + ".Text\n";
    }
    Load(write + "End Sub\n" + show +
         "End Sub\n"
         "Sub Define()\n    ThisWorkbook.Names.Add \"Rate\", \"=Sheet1!$A$1:$A$3\"\nEnd Sub\n"
         "Sub Redefine()\n    ThisWorkbook.Names(\"Rate\").RefersTo = \"=Sheet1!$B$2:$C$6\"\nEnd Sub\n"
         "Sub RedefineOuter()\n    ThisWorkbook.Names(\"Outer\").RefersTo = \"=Sheet1!$A$1:$C$1\"\nEnd Sub\n"
         "Sub OuterBack()\n    ThisWorkbook.Names(\"Outer\").RefersTo = \"=Rate\"\nEnd Sub\n"
         "Sub ToConstant()\n    ThisWorkbook.Names(\"Rate\").RefersTo = 4\nEnd Sub\n"
         "Sub Delete()\n    ThisWorkbook.Names(\"Rate\").Delete\nEnd Sub\n"
         "Sub DefineOnData()\n    Worksheets(\"Data\").Names.Add \"Rate\", \"=Data!$C$1:$C$5\"\nEnd Sub\n"
         "Sub DeleteOnData()\n    Worksheets(\"Data\").Names(\"Rate\").Delete\nEnd Sub\n"
         "Sub DefineWide()\n    ThisWorkbook.Names.Add \"Rate\", \"=Sheet1!$A$3:$C$4\"\nEnd Sub\n"
         "Sub DefineBare()\n    ThisWorkbook.Names.Add \"Rate\"\nEnd Sub\n");
    Run("WriteReaders");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(Sheet1().SheetIndex(), 11, 12, 3, 3), *book,
                                           u"=COLUMNS(Rate)+ROWS(Rate)*{1;2}");
    for (const char* step : {"Define", "Redefine", "RedefineOuter", "OuterBack", "ToConstant", "Redefine", "Delete",
                             "DefineOnData", "DefineWide", "DeleteOnData", "Delete", "DefineBare", "Redefine"}) {
        Run(step);
        const std::string edited = Run("Show");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(edited, Run("Show")) << "after " << step;
    }
    // Defined again after every deletion: no reader is left naming a name
    // that went.
    EXPECT_EQ(Run("Show").find("#NAME?"), std::string::npos) << Run("Show");
}

// The formulas filed under a name are those that name it now: formulas
// cleared, written over, in deleted rows, on a removed sheet, in an array
// formula's column deleted and a name deleted leave the file, one moved by a row
// deletion stays, and the name's next definition reaches exactly them.
TEST_F(VbaNames, TheReadersFiledUnderANameAreThoseThatStillNameIt)
{
    Load("Sub Write()\n"
         "    Worksheets.Add(After:=Worksheets(Worksheets.Count)).Name = \"Extra\"\n"
         "    For r = 1 To 6: Sheet1.Cells(r, 1).Value = r: Next\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=Sheet1!$A$1:$A$2\"\n"
         "    ThisWorkbook.Names.Add \"Outer\", \"=Rate\"\n"
         "    For r = 1 To 5: Sheet1.Cells(r, 2).Formula = \"=ROWS(Rate)+\" & r: Next\n"
         "    Worksheets(\"Extra\").Range(\"A1\").Formula = \"=ROWS(Rate)\"\n"
         "    Worksheets(\"Data\").Range(\"A1\").Formula = \"=INDEX(Rate,2,1)\"\n"
         "End Sub\n"
         "Sub Remove()\n"
         "    Sheet1.Range(\"B1\").ClearContents\n"
         "    Sheet1.Range(\"B2\").Formula = \"=1\"\n"
         "    Sheet1.Rows(3).Delete\n"
         "    Worksheets(\"Extra\").Delete\n"
         "    ThisWorkbook.Names(\"Outer\").Delete\n"
         "    Sheet1.Columns(3).Delete\n"
         "End Sub\n"
         "Sub Redefine()\n"
         "    ThisWorkbook.Names(\"Rate\").RefersTo = \"=Sheet1!$A$3:$A$6\"\n"
         "    Out.Log Sheet1.Range(\"B3\").Text, Sheet1.Range(\"B4\").Text, Worksheets(\"Data\").Range(\"A1\").Text\n"
         "End Sub\n");
    EXPECT_EQ(Run("Write"), "");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(Sheet1().SheetIndex(), 0, 1, 2, 2), *book, u"=ROWS(Rate)*{1;2}");
    const std::uint16_t rate = book->GetNames().Find(u"Rate")->Identifier();
    const CCalculationEngine& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    const auto filed = [&] {
        std::vector<std::string> cells;
        for (const CFormula* reader : engine.NameReaders(rate)) {
            const _st_origin at = reader->Origin();
            cells.push_back(at.IsValid() ? std::to_string(at.sheet) + ":" + std::to_string(at.row) + "," +
                                               std::to_string(at.column)
                                         : "name");
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    const std::string sheet1 = std::to_string(Sheet1().SheetIndex()) + ":";
    const std::string data = std::to_string(book->GetSheets().Item(u"Data")->SheetIndex()) + ":";
    EXPECT_EQ(filed().size(), 9u);
    EXPECT_EQ(Run("Remove"), "");
    std::vector<std::string> left{data + "0,0", sheet1 + "2,1", sheet1 + "3,1"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(filed(), left);
    EXPECT_EQ(Run("Redefine"), "8 9 5\n");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Run("Redefine"), "8 9 5\n");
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

// A name with relative parts defined, read, given a new definition and
// deleted over and over: each user shows the definition of the moment, and
// the engine keeps no answer for the names that went.
TEST_F(VbaNames, ANameWithRelativePartsDefinedAndDeletedInALoopLeavesNothingBehind)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 1: Range(\"A2\").Value = 2\n"
         "    Range(\"B1\").Formula = \"=Calc\": Range(\"B2\").Formula = \"=Calc+0\"\n"
         "    For i = 1 To 300\n"
         "        ThisWorkbook.Names.Add \"Calc\", \"=Sheet1!$A1*2\"\n"
         "        If Range(\"B2\").Value <> 4 Then Out.Log \"twice\", i, Range(\"B2\").Value\n"
         "        ThisWorkbook.Names(\"Calc\").RefersTo = \"=Sheet1!$A1*3\"\n"
         "        If Range(\"B2\").Value <> 6 Then Out.Log \"thrice\", i, Range(\"B2\").Value\n"
         "        ThisWorkbook.Names(\"Calc\").Delete\n"
         "    Next\n"
         "    ThisWorkbook.Names.Add \"Calc\", \"=Sheet1!$A1*5\"\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "5 10\n");
    EXPECT_LE(WbLib::CBookImpl::Of(book.Get())->Engine().NamesWorkedOutAtUsers(), 2u);
}

// A sheet's name given the text of a book-level name: every formula on that
// sheet reads the sheet's name, those written before it too (as they would
// once saved and opened again), formulas elsewhere keep the book's, and the
// sheet's name deleted hands them back to the book's.
TEST_F(VbaNames, ASheetsNameBesideABookNameOfItsTextIsReadAcrossItsSheet)
{
    Load("Sub Main()\n"
         "    Sheet1.Range(\"A1\").Value = 7: Worksheets(\"Data\").Range(\"A1\").Value = 100\n"
         "    ThisWorkbook.Names.Add \"Lvl\", \"=Sheet1!$A$1\"\n"
         "    Sheet1.Range(\"E1\").Formula = \"=Lvl\"\n"
         "    Worksheets(\"Data\").Range(\"E1\").Formula = \"=Lvl*2\"\n"
         "    Worksheets(\"Data\").Names.Add \"Lvl\", \"=Data!$A$1\"\n"
         "    Worksheets(\"Data\").Range(\"E2\").Formula = \"=Lvl*2\"\n"
         "    Out.Log Sheet1.Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E2\").Text\n"
         "    Worksheets(\"Data\").Range(\"A1\").Value = 50\n"
         "    Out.Log Sheet1.Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E2\").Text\n"
         "    Worksheets(\"Data\").Names(\"Lvl\").Delete\n"
         "    Out.Log Sheet1.Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E1\").Text, Worksheets(\"Data\").Range(\"E2\").Text\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "7 200 200\n7 100 100\n7 14 14\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// Array formulas over two cells giving a name, or a reference made from one,
// follow what a macro writes into the cells the name stands for (a value,
// and the cell a formula among them reads) and a clear of one of them.
TEST_F(VbaNames, AnArrayFormulaGivingANameFollowsMacroWritesToItsCells)
{
    Load("Sub Prep()\n"
         "    Range(\"A1\").Value = 3: Range(\"K1\").Value = 2\n"
         "    ThisWorkbook.Names.Add \"Rate\", \"=Sheet1!$A$1\"\n"
         "    ThisWorkbook.Names.Add \"Pair\", \"=Sheet1!$A$1:$A$2\"\n"
         "End Sub\n"
         "Sub Show()\n"
         "    Out.Log Range(\"C1\").Text, Range(\"C2\").Text, Range(\"D1\").Text, Range(\"D2\").Text, "
         "Range(\"E1\").Text, Range(\"E2\").Text\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Range(\"A2\").Formula = \"=K1*2\"\n"
         "    Show\n"
         "    Range(\"A1\").Value = 10\n"
         "    Show\n"
         "    Range(\"K1\").Value = 10\n"
         "    Show\n"
         "    Range(\"A1\").ClearContents\n"
         "    Show\n"
         "End Sub\n");
    // The arrays come before the formula behind Pair, which is calculated
    // after them unless they wait for it.
    EXPECT_EQ(Run("Prep"), "");
    const std::uint16_t sheet = Sheet1().SheetIndex();
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, _st_range({0, 2}, {1, 2})), *book, u"=Rate");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, _st_range({0, 3}, {1, 3})), *book, u"=Pair");
    SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet, _st_range({0, 4}, {1, 4})), *book, u"=INDEX(Pair,0,1)");
    EXPECT_EQ(Run("Main"), "3 3 3 4 3 4\n"
                           "10 10 10 4 10 4\n"
                           "10 10 10 20 10 20\n"
                           "0 0 0 20 0 20\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A name whose formula is an expression with relative parts reads them from
// each cell that uses it, and each user follows its own cells.
TEST_F(VbaNames, ANamesExpressionWithRelativePartsIsWorkedOutAtEachUser)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 1: Range(\"A2\").Value = 2: Range(\"A3\").Value = 3\n"
         "    ThisWorkbook.Names.Add \"Calc\", \"=Sheet1!$A1*2\"\n"
         "    Range(\"B1\").Formula = \"=Calc\": Range(\"B2\").Formula = \"=Calc+0\": Range(\"B3\").Formula = \"=SUM(Calc,1)\"\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "    Range(\"A2\").Value = 20\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "    Range(\"A3\").Formula = \"=A1*100\"\n"
         "    Range(\"A1\").Value = 5\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "2 4 7\n2 40 7\n10 40 1001\n");
}

// A name whose expression names such a name reads from its own user too,
// and follows that name from a relative definition to a fixed one and back.
TEST_F(VbaNames, ANameNamingANameWithRelativePartsIsWorkedOutAtEachUser)
{
    Load("Sub Main()\n"
         "    Range(\"A1\").Value = 1: Range(\"A2\").Value = 2: Range(\"A3\").Value = 3\n"
         "    ThisWorkbook.Names.Add \"Calc\", \"=Sheet1!$A1*2\"\n"
         "    ThisWorkbook.Names.Add \"Outer\", \"=Calc+1\"\n"
         "    Range(\"B1:B3\").Formula = \"=Outer\"\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "    ThisWorkbook.Names(\"Calc\").RefersTo = \"=Sheet1!$A$3*2\"\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "    ThisWorkbook.Names(\"Calc\").RefersTo = \"=Sheet1!$A1*10\"\n"
         "    Range(\"A2\").Value = 5\n"
         "    Out.Log Range(\"B1\").Value, Range(\"B2\").Value, Range(\"B3\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "3 5 7\n7 7 7\n11 51 31\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// Names with relative parts each reading the next several times are worked
// out once per name at a using cell, not once per path through them: four
// reads a level over five levels ran the last name 1,024 times a cell (and
// a dozen levels took minutes). The function at the bottom counts its runs.
TEST_F(VbaNames, NamesReadingEachOtherManyTimesAreWorkedOutOncePerUser)
{
    Load("Public runs As Long\n"
         "Function Counted(x)\n"
         "    runs = runs + 1\n"
         "    Counted = x\n"
         "End Function\n"
         "Sub Main()\n"
         "    Range(\"A1\").Value = 1: Range(\"A2\").Value = 2\n"
         "    For i = 1 To 5\n"
         "        ThisWorkbook.Names.Add \"fan_\" & i, \"=Sheet1!$A1*0+fan_\" & (i + 1) & \"+fan_\" & (i + 1) & "
         "\"+fan_\" & (i + 1) & \"+fan_\" & (i + 1)\n"
         "    Next\n"
         "    ThisWorkbook.Names.Add \"fan_6\", \"=Counted(Sheet1!$A1)\"\n"
         "    Range(\"C1\").Formula = \"=fan_1\": Range(\"C2\").Formula = \"=fan_1\"\n"
         "    Out.Log Range(\"C1\").Value, Range(\"C2\").Value, runs\n"
         "    runs = 0\n"
         "    Range(\"A2\").Value = 3\n"
         "    Out.Log Range(\"C1\").Value, Range(\"C2\").Value, runs\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "1024 2048 3\n1024 3072 1\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A name whose formula reads another book is never calculated here, but it
// is filed under the names it names like any reader: each definition and
// deletion of such a name, by a macro or by a name joining the collection
// over the placeholder, moves it along, so its text keeps the name's text
// instead of naming a name that went.
TEST_F(VbaNames, ANameReadingAnotherBookFollowsTheNamesItNames)
{
    Load("Sub Main()\n"
         "    ThisWorkbook.Names.Add \"Ext\", \"=[1]Ext!$A$1+Later\"\n"
         "    For i = 1 To 2\n"
         "        ThisWorkbook.Names.Add \"Later\", \"=\" & i\n"
         "        ThisWorkbook.Names(\"Later\").Delete\n"
         "        Out.Log ThisWorkbook.Names(\"Ext\").RefersTo\n"
         "    Next\n"
         "End Sub\n"
         "Sub Gone()\n"
         "    ThisWorkbook.Names(\"Later\").Delete\n"
         "    ThisWorkbook.Names.Add \"Other\", \"=3\"\n"
         "    Out.Log ThisWorkbook.Names(\"Ext\").RefersTo\n"
         "    ThisWorkbook.Names(\"Ext\").Delete\n"
         "End Sub\n");
    auto link = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Book>();
    link->sheetNames = {u"Ext"};
    book->GetExternalLinks().Insert(link);
    EXPECT_EQ(Run("Main"), "=[1]Ext!$A$1+Later\n=[1]Ext!$A$1+Later\n");
    const CCalculationEngine& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    const auto* ext = dynamic_cast<const CFormula*>(book->GetNames().Find(u"Ext"));
    ASSERT_NE(ext, nullptr);
    auto later = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    later->SetName(u"Later");
    book->GetNames().Add(later);
    later->SetFormula(u"=4");
    EXPECT_EQ(engine.NameReaders(later->Identifier()), std::vector<CFormula*>{const_cast<CFormula*>(ext)});
    EXPECT_EQ(Run("Gone"), "=[1]Ext!$A$1+Later\n");
    const Spreadsheet::DefinedName* placeholder = book->GetNames().Find(u"Later");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(engine.NameReaders(placeholder->Identifier()).empty());
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// Names with relative parts reading each other in a loop are a cycle of the
// cell that uses them, as a loop of names without relative parts is: the
// cell shows 0 and the note names it, whatever the loop's length, and
// shows its value once the loop is broken.
TEST_F(VbaNames, NamesReadingEachOtherInALoopThroughRelativePartsAreACycleOfTheirUser)
{
    Load("Sub Main()\n"
         "    For r = 1 To 4: Sheet1.Cells(r, 1).Value = r * 10: Next\n"
         "    ThisWorkbook.Names.Add \"Self\", \"=Sheet1!$A1+Self\"\n"
         "    ThisWorkbook.Names.Add \"PairA\", \"=Sheet1!$A1+PairB\"\n"
         "    ThisWorkbook.Names.Add \"PairB\", \"=Sheet1!$A1*2+PairA\"\n"
         "    ThisWorkbook.Names.Add \"Ring1\", \"=Ring2+1\"\n"
         "    ThisWorkbook.Names.Add \"Ring2\", \"=SUM(OFFSET(Sheet1!$A1,1,0),Ring3)\"\n"
         "    ThisWorkbook.Names.Add \"Ring3\", \"=Ring1\"\n"
         "    ThisWorkbook.Names.Add \"PlainA\", \"=PlainB+1\"\n"
         "    ThisWorkbook.Names.Add \"PlainB\", \"=PlainA+1\"\n"
         "    Set d = Worksheets(\"Data\")\n"
         "    d.Range(\"B2\").Formula = \"=Self\": d.Range(\"C2\").Formula = \"=PairA+1\"\n"
         "    d.Range(\"D3\").Formula = \"=Ring1\": d.Range(\"E2\").Formula = \"=PlainA\"\n"
         "    Out.Log d.Range(\"B2\").Text, d.Range(\"C2\").Text, d.Range(\"D3\").Text, d.Range(\"E2\").Text\n"
         "    ThisWorkbook.Names(\"PairB\").RefersTo = \"=Sheet1!$A1*2\"\n"
         "    ThisWorkbook.Names(\"Ring3\").RefersTo = \"=100\"\n"
         "    Out.Log d.Range(\"B2\").Text, d.Range(\"C2\").Text, d.Range(\"D3\").Text, d.Range(\"E2\").Text\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "0 0 0 0\n0 61 141 0\n");
    std::vector<std::string> noted;
    for (const std::u16string& message : app->messages)
        if (const std::size_t at = message.find(u"the cycle closes at: "); at != std::u16string::npos)
            noted.push_back(Utils::ToUtf8(message.substr(at + 21)));
    std::sort(noted.begin(), noted.end());
    const std::vector<std::string> cells{"Data!B2", "Data!C2", "Data!D3"};
    for (const std::string& cell : cells)
        EXPECT_TRUE(std::binary_search(noted.begin(), noted.end(), cell)) << cell;
    // The names worked out at each user are no place a loop closes: the
    // note names their users' cells, and only the loop of plain names is
    // named by a name.
    for (const std::string& where : noted)
        EXPECT_TRUE(where.find('!') != std::string::npos || where.rfind("Plain", 0) == 0) << where;
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A name whose formula gives a reference made from relative parts (OFFSET,
// INDEX) counts them from each cell that uses it, and each user follows
// the cell its reference reaches.
TEST_F(VbaNames, ANameGivingAReferenceFromRelativePartsCountsFromEachUser)
{
    Load("Sub Main()\n"
         "    For r = 1 To 5: Sheet1.Cells(r, 1).Value = r * 10: Sheet1.Cells(r, 2).Value = r * 100: Next\n"
         "    ThisWorkbook.Names.Add \"Below\", \"=OFFSET(Sheet1!$A1,1,0)\"\n"
         "    ThisWorkbook.Names.Add \"Corner\", \"=INDEX(Sheet1!$A1:$B2,2,2)\"\n"
         "    Set d = Worksheets(\"Data\")\n"
         "    d.Range(\"C2\").Formula = \"=Below\": d.Range(\"C3\").Formula = \"=Below*2\"\n"
         "    d.Range(\"D2\").Formula = \"=ROWS(Below)+Corner\": d.Range(\"D3\").Formula = \"=SUM(Below,Corner)\"\n"
         "    Out.Log d.Range(\"C2\").Value, d.Range(\"C3\").Value, d.Range(\"D2\").Value, d.Range(\"D3\").Value\n"
         "    Sheet1.Range(\"A4\").Value = 7: Sheet1.Range(\"B3\").Value = 1\n"
         "    Out.Log d.Range(\"C2\").Value, d.Range(\"C3\").Value, d.Range(\"D2\").Value, d.Range(\"D3\").Value\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "30 80 301 440\n30 14 2 407\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A sheet's name reads the names of its own sheet before the book's, as a
// formula on that sheet does: defined before or after the name it names,
// over the book's placeholder or over the book's name of that text, and
// back to the book's once its sheet's goes. Other sheets' names are not
// touched, and the book's own format keeps the meaning.
TEST_F(VbaNames, ASheetsNameReadsTheNamesOfItsSheetFirst)
{
    Load("Sub Show()\n"
         "    Set d = Worksheets(\"Data\")\n"
         "    Out.Log Sheet1.Range(\"A1\").Text, Sheet1.Range(\"A2\").Text, d.Range(\"A1\").Text, d.Range(\"A2\").Text\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Set d = Worksheets(\"Data\")\n"
         "    Sheet1.Names.Add \"Ext\", \"=Later*2\"\n"
         "    d.Names.Add \"Ext\", \"=Later*3\"\n"
         "    ThisWorkbook.Names.Add \"Plain\", \"=Later+1\"\n"
         "    Sheet1.Range(\"A1\").Formula = \"=Ext\": Sheet1.Range(\"A2\").Formula = \"=Plain\"\n"
         "    d.Range(\"A1\").Formula = \"=Ext\": d.Range(\"A2\").Formula = \"=Plain\"\n"
         "    Show\n"
         "    Sheet1.Names.Add \"Later\", \"=5\"\n"
         "    Show\n"
         "    ThisWorkbook.Names.Add \"Later\", \"=7\"\n"
         "    Show\n"
         "    d.Names.Add \"Later\", \"=100\"\n"
         "    Sheet1.Names.Add \"After\", \"=Later-1\"\n"
         "    Sheet1.Range(\"A3\").Formula = \"=After\"\n"
         "    Show\n"
         "    Out.Log Sheet1.Range(\"A3\").Text, Sheet1.Names(\"Ext\").RefersTo, d.Names(\"Ext\").RefersTo\n"
         "End Sub\n"
         "Sub Drop()\n"
         "    Sheet1.Names(\"Later\").Delete\n"
         "    Show\n"
         "    Out.Log Sheet1.Range(\"A3\").Text\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "#NAME? #NAME? #NAME? #NAME?\n"
                           "10 #NAME? #NAME? #NAME?\n"
                           "10 8 21 8\n"
                           "10 8 300 8\n"
                           "4 =Later*2 =Later*3\n");
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    const Spreadsheet::SharedPtr<Spreadsheet::Book> saved = book;
    LoadXml(std::string(bytes.begin(), bytes.end()));
    saved->Close();
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Run("Show"), "10 8 300 8\n");
    EXPECT_EQ(Run("Drop"), "14 8 300 8\n6\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// A formula naming another sheet's name before that name exists reads it
// once it is defined there, as a book-level name's readers do; a sheet
// that has no such name keeps #NAME?, and deleting the name turns its
// readers back to #NAME?.
TEST_F(VbaNames, ASheetQualifiedNameIsFoundOnceDefined)
{
    Load("Sub Show()\n"
         "    Out.Log Sheet1.Range(\"A1\").Text, Sheet1.Range(\"A2\").Text, Worksheets(\"Data\").Range(\"A1\").Text\n"
         "End Sub\n"
         "Sub Main()\n"
         "    Set d = Worksheets(\"Data\")\n"
         "    Sheet1.Range(\"A1\").Formula = \"=Data!Far+1\"\n"
         "    Sheet1.Range(\"A2\").Formula = \"=Sheet1!Far\"\n"
         "    d.Range(\"A1\").Formula = \"=Far*2\"\n"
         "    Show\n"
         "    d.Names.Add \"Far\", \"=40\"\n"
         "    Show\n"
         "    d.Names(\"Far\").Delete\n"
         "    Show\n"
         "    Out.Log Sheet1.Range(\"A1\").Formula\n"
         "    d.Names.Add \"Far\", \"=5\"\n"
         "    Show\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "#NAME? #NAME? #NAME?\n"
                           "41 #NAME? 80\n"
                           "#NAME? #NAME? #NAME?\n"
                           "=Data!Far+1\n"
                           "6 #NAME? 10\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

// The same for a sheet whose name needs quotes (a space, an apostrophe);
// when that sheet is deleted, formulas elsewhere that name its names read
// #REF!, as they do for its cells, not the deleted name's last value.
TEST_F(VbaNames, ASheetQualifiedNameNeedingQuotesIsFoundAndBreaksWithItsSheet)
{
    Load("Sub Main()\n"
         "    Set w = Worksheets.Add(After:=Worksheets(Worksheets.Count))\n"
         "    w.Name = \"My O'Data\"\n"
         "    Sheet1.Range(\"A1\").Formula = \"='My O''Data'!Far+1\"\n"
         "    Sheet1.Range(\"A2\").Formula = \"=A1*2\"\n"
         "    w.Names.Add \"Far\", \"=40\"\n"
         "    Out.Log Sheet1.Range(\"A1\").Text, Sheet1.Range(\"A2\").Text\n"
         "    Application.DisplayAlerts = False\n"
         "    w.Delete\n"
         "    Out.Log Sheet1.Range(\"A1\").Text, Sheet1.Range(\"A2\").Text, Sheet1.Range(\"A1\").Formula\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "41 82\n#REF! #REF! =#REF!+1\n");
}

} // namespace VbaObjectsTest
