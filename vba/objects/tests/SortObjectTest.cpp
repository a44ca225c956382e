// A worksheet's Sort object driven by VBA: settings, keys and Apply.

#include "ObjectsFixture.h"

#include "model/Sheets.h"
#include "model/SortSettings.h"
#include "workbook/extractors/Editing.h"

namespace VbaObjectsTest {

namespace sort_test_detail {

// A1 = 100, A2..A10 = 9..1 and B = 10 * A.
std::string SortCells()
{
    std::string cells;
    // The attributes count from 0: row 0 is A1 and gets 100, row 1 is A2 and gets 10 - 1 = 9, row
    // 9 is A10 and gets 1. The large first value shows at once whether a sort took row 1 as a
    // header or as data.
    for (int row = 0; row < 10; ++row) {
        const int value = row == 0 ? 100 : 10 - row;
        cells += "<c c=\"0\" r=\"" + std::to_string(row) + "\" v=\"" + std::to_string(value) + "\" />";
        cells += "<c c=\"1\" r=\"" + std::to_string(row) + "\" v=\"" + std::to_string(value * 10) + "\" />";
    }
    return cells;
}

} // namespace sort_test_detail

// Runs macros that fill in Sheet1's Sort object and call Apply, then reads column A back to see
// the row order. The sheet keeps the keys, range and header setting between runs, so a later macro
// goes on from what an earlier one set.
class VbaSortObject : public CObjectsFixture {
protected:
    // Column A of Sheet1 as "v v v ...".
    std::string ColumnA()
    {
        std::string out;
        for (int row = 1; row <= 10; ++row)
            out += (row > 1 ? " " : "") + Text(("A" + std::to_string(row)).c_str());
        return out;
    }
};

TEST_F(VbaSortObject, NewSettingsAndTheirTypeChecks)
{
    Load("Sub Main()\n"
         "    Set s = Sheet1.Sort\n"
         "    Out.Log s.Header, s.MatchCase, s.Orientation, s.SortMethod, s.Rng.Address\n"
         "    On Error Resume Next\n"
         "    s.SetRange \"A1\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    s.Rng = \"x\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    s.MatchCase = 1\n"
         "    Out.Log Err.Description, s.MatchCase: Err.Clear\n"
         "    s.Header = \"no\"\n"
         "    Out.Log Err.Description, s.Header: Err.Clear\n"
         "    s.MatchCase = True: s.Header = 1\n"
         "    s.SetRange Range(\"A2:B4\")\n"
         "    Out.Log s.MatchCase, s.Header, s.Rng.Address\n"
         "    r = s.SortFields.Add(Key:=\"A1\")\n"
         "    Out.Log Err.Description, s.SortFields.Count: Err.Clear\n"
         "    s.SortFields.Clear\n"
         "    Out.Log s.SortFields.Count\n"
         "End Sub\n",
         sort_test_detail::SortCells());
    // A new Sort covers the filled cells. A store of the wrong type raises an error and leaves the
    // old value: MatchCase refuses 1 and stays 0, though a stored True reads back as 1.
    EXPECT_EQ(Run("Main"), "2 0 1 1 $A$1:$B$10\nSort::SetRange: invalid type of argument\n"
                           "Sort::Rng: invalid type of argument\nSort::MatchCase: invalid type 0\n"
                           "Sort::Header: invalid type 2\n1 1 $A$2:$B$4\nSortFields::Add: invalid key range 1\n0\n");
}

TEST_F(VbaSortObject, ApplySortsBelowTheHeaderInEachKeysOrder)
{
    Load("Sub Header()\n"
         "    Sheet1.Sort.SortFields.Add Key:=Range(\"A1\")\n"
         "    Sheet1.Sort.SetRange Range(\"A1:C10\")\n"
         "    Sheet1.Sort.Header = 1\n"
         "    Sheet1.Sort.Apply\n"
         "End Sub\n"
         "Sub NoHeader()\n"
         "    Sheet1.Sort.Header = 2\n"
         "    Sheet1.Sort.Apply\n"
         "End Sub\n"
         "Sub Descending()\n"
         "    Sheet1.Sort.SortFields.Clear\n"
         "    Sheet1.Sort.SortFields.Add Key:=Range(\"B1\"), Order:=2\n"
         "    Sheet1.Sort.Apply\n"
         "End Sub\n"
         "Sub NoKeys()\n"
         "    Sheet1.Sort.SortFields.Clear\n"
         "    Range(\"A1\").Value = 5\n"
         "    Sheet1.Sort.Apply\n"
         "End Sub\n",
         sort_test_detail::SortCells());
    EXPECT_EQ(Run("Header"), "");
    EXPECT_EQ(ColumnA(), "100 1 2 3 4 5 6 7 8 9");
    // Column B moved along with A: the row holding 1 also holds 10.
    EXPECT_EQ(Text("B2"), "10");
    EXPECT_EQ(Run("NoHeader"), "");
    // Key and range are still those set by Header. With the header setting at 2 the first row is
    // sorted too, so 100 goes last.
    EXPECT_EQ(ColumnA(), "1 2 3 4 5 6 7 8 9 100");
    EXPECT_EQ(Run("Descending"), "");
    // B is 10 * A, so sorting downward by B puts A in the same order.
    EXPECT_EQ(ColumnA(), "100 9 8 7 6 5 4 3 2 1");
    EXPECT_EQ(Run("NoKeys"), "");
    // Without keys Apply moves nothing: 5 replaces 100 in A1 and stays above 9.
    EXPECT_EQ(ColumnA(), "5 9 8 7 6 5 4 3 2 1");
}

// A sort that would part an array formula is a run-time error On Error
// sees, and no row moves.
TEST_F(VbaSortObject, ASortThatWouldPartAnArrayFormulaRaisesAndMovesNothing)
{
    Load("Sub Main()\n"
         "    Sheet1.Sort.SortFields.Add Key:=Range(\"A1\")\n"
         "    Sheet1.Sort.SetRange Range(\"A1:C10\")\n"
         "    On Error Resume Next\n"
         "    Sheet1.Sort.Apply\n"
         "    Out.Log Err.Number, Err.Description\n"
         "End Sub\n",
         sort_test_detail::SortCells());
    // The indices count from 0 and give C2:C3, inside the sorted range. The two cells share one
    // formula, so moving their rows apart would split it.
    SpreadsheetExtractors::SetArrayFormula(_st_ref(Sheet1().SheetIndex(), 1, 2, 2, 2), *book, u"=B2:B3+1");
    EXPECT_EQ(Run("Main"), "95 Can't change part of the array Sheet1!C2:C3\n");
    EXPECT_EQ(ColumnA(), "100 9 8 7 6 5 4 3 2 1");
    // B3 is still 80, so the array gives 80 + 1.
    EXPECT_EQ(Text("C3"), "81");
}

} // namespace VbaObjectsTest
