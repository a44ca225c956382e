// What a calculated value leaves behind in an open book: the value itself,
// as the interpreter would give it, the cell's place in its row's and
// column's counts, the book's word that a calculation changed something
// (views redraw on it), and the modified marks that saving asks for. Plain
// arithmetic is stored on a shorter way than other results: both must
// leave the same.

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/extractors/Editing.h"

#include "foundation/EventReceiver.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/Column.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Sheets.h"

namespace WorkbookTest {

namespace {

// How often the book told that a calculation changed a value: views and
// conditional formats refresh on it.
class CCalculateLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Book_Calculate)
            ++count;
    }
    int count = 0;
};

} // namespace

class CalculatedValueMarks : public CWorkbookFixture {
protected:
    CalculatedValueMarks() : live(*app->AddBook()), sheet(static_cast<Spreadsheet::Datasheet&>(*live.GetSheets().Item(0u)))
    {
        log.Subscribe(&live);
    }

    void Type(const char* cell, const std::u16string& text)
    {
        const _st_point point = _st_range::FromText(cell).first;
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), point), live, text)) << cell;
    }
    Spreadsheet::Cell* CellAt(const char* cell)
    {
        const _st_point point = _st_range::FromText(cell).first;
        return sheet.GetCell(point.row, point.column, false);
    }
    _st_variant ValueAt(const char* cell)
    {
        const Spreadsheet::Cell* found = CellAt(cell);
        return found ? found->Value() : _st_variant();
    }

    Spreadsheet::Book& live;
    Spreadsheet::Datasheet& sheet;
    CCalculateLog log;
};

// The same sums written as plain arithmetic (the short way) and through a
// function (the interpreter): the same values, counted alike, and a
// calculation that changes no value tells nobody.
TEST_F(CalculatedValueMarks, PlainArithmeticLeavesWhatTheInterpreterLeaves)
{
    Type("A1", u"2");
    Type("A2", u"3");
    Type("B1", u"=A1+A2*2");
    Type("C1", u"=SUM(A1,A2*2)");
    Type("B2", u"=A1-A1");
    Type("C2", u"=SUM(A1,-A1)");
    EXPECT_EQ(ValueAt("B1"), _st_variant(8.0));
    EXPECT_EQ(ValueAt("C1"), _st_variant(8.0));
    EXPECT_EQ(ValueAt("B2"), _st_variant(0.0));
    EXPECT_EQ(ValueAt("C2"), _st_variant(0.0));
    // Each formula cell holds a number: its row and column count it.
    EXPECT_EQ(CellAt("B1")->GetColumn()->NonEmptyCells(), CellAt("C1")->GetColumn()->NonEmptyCells());
    EXPECT_EQ(CellAt("B1")->GetColumn()->NonEmptyCells(), 2);
    EXPECT_EQ(CellAt("B1")->GetRow()->NonEmptyCells(), 3);

    log.count = 0;
    Type("A1", u"5");
    EXPECT_EQ(ValueAt("B1"), _st_variant(11.0));
    EXPECT_EQ(ValueAt("C1"), _st_variant(11.0));
    EXPECT_EQ(log.count, 1);

    // Text where a number was: the short way gives way to the interpreter.
    Type("A2", u"x");
    EXPECT_TRUE(ValueAt("B1").IsError());
    EXPECT_EQ(ValueAt("B1"), ValueAt("C1"));
    EXPECT_EQ(log.count, 2);
    EXPECT_EQ(CellAt("B1")->GetColumn()->NonEmptyCells(), 2);
}

// Formulas recalculated to the values they hold already change nothing:
// the book tells nobody, whichever way they were calculated.
TEST_F(CalculatedValueMarks, UnchangedResultsAreNoChange)
{
    const struct {
        const char16_t* formula;
    } cases[] = {{u"=D1*0"}, {u"=D1-D1+1"}, {u"=SUM(D1*0)"}, {u"=SUM(D1,-D1)+1"}};
    for (const auto& c : cases) {
        Type("D1", u"5");
        Type("E1", c.formula);
        const _st_variant before = ValueAt("E1");
        log.count = 0;
        Type("D1", u"6");
        EXPECT_EQ(ValueAt("E1"), before) << Utils::ToUtf8(c.formula);
        EXPECT_EQ(log.count, 0) << Utils::ToUtf8(c.formula);
    }
}

// A saved book (marks cleared) edited again is modified again, and so are
// the sheet and row of the edit; a mark that stays on the row and sheet
// while only the book's was cleared still reaches the book.
TEST_F(CalculatedValueMarks, EditsMarkTheBookAfterItsMarksWereCleared)
{
    Type("A1", u"1");
    Type("A2", u"1");
    Type("B1", u"=A1*2");
    ASSERT_TRUE(live.IsModified());

    live.SetModified(false, true);
    ASSERT_FALSE(live.IsModified());
    ASSERT_FALSE(CellAt("A2")->IsModified());
    ASSERT_FALSE(CellAt("A2")->GetRow()->IsModified());
    Type("A2", u"4");
    EXPECT_TRUE(CellAt("A2")->IsModified());
    EXPECT_TRUE(CellAt("A2")->GetRow()->IsModified());
    EXPECT_TRUE(sheet.Modified());
    EXPECT_TRUE(live.IsModified());

    // Only the book's own mark goes: the row and sheet of A2 stay marked.
    // With events off the book hears of a new value only through the
    // marks (no change event marks it on the way).
    live.SetModified(false, false);
    ASSERT_FALSE(live.IsModified());
    ASSERT_TRUE(CellAt("A2")->GetRow()->IsModified());
    app->SetEnableEvents(false);
    Type("B2", u"3");
    app->SetEnableEvents(true);
    EXPECT_TRUE(CellAt("B2")->IsModified());
    EXPECT_TRUE(live.IsModified()) << "a cell of a marked row still marks its book";
}

} // namespace WorkbookTest
