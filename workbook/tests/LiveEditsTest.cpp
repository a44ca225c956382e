// What a user sees while editing an open book in automatic mode: every
// formula shows what it means at once, without a full calculation.

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Filter.h"

#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Sheets.h"

namespace WorkbookTest {

class LiveEdits : public CWorkbookFixture {
protected:
    // A new book as the application makes it, not loaded from a file.
    LiveEdits() : live(*app->AddBook()), sheet(static_cast<Spreadsheet::Datasheet&>(*live.GetSheets().Item(0u))) {}

    void Type(const char* cell, const std::u16string& text)
    {
        const _st_point point = _st_range::FromText(cell).first;
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), point), live, text)) << cell;
    }
    _st_variant ValueAt(const char* cell)
    {
        const _st_point point = _st_range::FromText(cell).first;
        const Spreadsheet::Cell* found = sheet.GetCell(point.row, point.column, false);
        return found ? found->Value() : _st_variant();
    }

    Spreadsheet::Book& live;
    Spreadsheet::Datasheet& sheet;
};

TEST_F(LiveEdits, ANewBookCalculatesAsALoadedOne)
{
    Type("A1", u"2");
    Type("A2", u"=A1*3");
    EXPECT_EQ(ValueAt("A2"), _st_variant(6.0));
    Type("A1", u"7");
    EXPECT_EQ(ValueAt("A2"), _st_variant(21.0));
}

TEST_F(LiveEdits, AfterASortReadersOutsideFollowThePositionTheyName)
{
    const char* cells[] = {"B2", "B3", "B4", "B5"};
    const char16_t* values[] = {u"4", u"3", u"2", u"1"};
    for (int i = 0; i < 4; ++i)
        Type(cells[i], values[i]);
    Type("D1", u"=B2");
    EXPECT_EQ(ValueAt("D1"), _st_variant(4.0));
    SpreadsheetExtractors::Sort::SortRange({1}, sheet, {true, 1, 4});
    EXPECT_EQ(ValueAt("D1"), _st_variant(1.0));
    Type("B2", u"11");
    EXPECT_EQ(ValueAt("D1"), _st_variant(11.0));
    Type("B5", u"12"); // the cell that held B2's old value is read no more
    EXPECT_EQ(ValueAt("D1"), _st_variant(11.0));
}

TEST_F(LiveEdits, WholeColumnAndRowReferencesFollowRemovals)
{
    for (int i = 1; i <= 10; ++i)
        Type(("A" + std::to_string(i)).c_str(), Utils::DecodeUtf8(std::to_string(i)));
    Type("C1", u"=SUM(A:A)");
    Type("C2", u"=COUNTA(A:A)");
    Type("C3", u"=MAX(A:A)");
    Type("E20", u"1");
    Type("F20", u"2");
    Type("C4", u"=SUM(20:20)");
    EXPECT_EQ(ValueAt("C1"), _st_variant(55.0));
    sheet.GetRows().RemoveRange(9, 1); // the row holding 10
    EXPECT_EQ(ValueAt("C1"), _st_variant(45.0));
    EXPECT_EQ(ValueAt("C2"), _st_variant(9.0));
    EXPECT_EQ(ValueAt("C3"), _st_variant(9.0));
    sheet.GetRows().RemoveRange(4, 1); // the row holding 5
    EXPECT_EQ(ValueAt("C1"), _st_variant(40.0));
    EXPECT_EQ(ValueAt("C2"), _st_variant(8.0));
    // Row 20 is row 18 now and still sums E and F after column D goes.
    EXPECT_EQ(live.CellFormulaText(*sheet.GetCell(3, 2, false)), u"=SUM(18:18)");
    sheet.GetColumns().RemoveRange(3, 1);
    EXPECT_EQ(ValueAt("C4"), _st_variant(3.0));
    Type("D18", u"5");
    EXPECT_EQ(ValueAt("C4"), _st_variant(7.0));
}

} // namespace WorkbookTest
