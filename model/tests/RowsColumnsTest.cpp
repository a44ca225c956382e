/*
 * Exercises how a sheet stores, moves and drops its rows and columns when sizes, styles and hidden
 * flags are set and ranges are inserted or removed. Most tests share a fixture in which a fake
 * book holds one sheet and a log listens to the senders of that sheet's rows and columns. A test
 * changes the sheet, then checks the state read back and, in several cases, the events the log
 * recorded. Later tests hold on to rows and columns after their sheet has let go of them.
 */
#include "FakeBook.h"
#include "foundation/CollectionEvents.h"
#include "foundation/EventReceiver.h"
#include "model/AppSwitches.h"
#include "model/Column.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "foundation/AsanPoison.h"
#include "model/ModelEventTypes.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using Spreadsheet::Testing::FakeBook;

namespace {

// Keeps the hidden-changed flags and the count of each event.
class PropertyLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        ids.push_back(event.GetId());
        // The cast below is unchecked, so the id has to be tested first: only this event is read
        // as one carrying a bool.
        if (event.GetId() == EventTypes::Rows_HiddenChanged)
            shown.push_back(static_cast<const Events::IntervalProperty<bool>&>(event).Value());
    }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
    std::vector<bool> shown;
};

class RowsFixture : public ::testing::Test {
protected:
    // The book is declared before the sheet pointer, so it exists when the sheet is given its
    // address. The log is declared last and so is destroyed first, while the book still holds the
    // sheet.
    RowsFixture() : sheet(new Datasheet(&book, 1))
    {
        book.sheets.Add(sheet);
        // Drops the reference that came with new; the one the book took in Add keeps the sheet
        // alive for the tests.
        sheet->Release();
        log.Subscribe(&sheet->GetRows().Sender());
        log.Subscribe(&sheet->GetColumns().Sender());
    }

    FakeBook book;
    Datasheet* sheet;
    PropertyLog log;
};

} // namespace

TEST_F(RowsFixture, HeightsJoinBackIntoOneRun)
{
    Rows& rows = sheet->GetRows();
    EXPECT_EQ(rows.Height(1000), 177);
    rows.SetHeight(5, 9, 300);
    // The runs are rows 0 to 4, 5 to 9, and 10 to the last. Writing 177 back makes all three
    // equal, so they merge.
    EXPECT_EQ(rows.Heights().RunCount(), 3u);
    rows.SetHeight(5, 9, 177);
    EXPECT_EQ(rows.Heights().RunCount(), 1u);
    EXPECT_EQ(log.Count(EventTypes::Rows_HeightChanged), 2);

    // Row 7 was explicitly set back to 177 above, yet it still follows a new standard height.
    sheet->SetStandardHeight(200);
    EXPECT_EQ(rows.Height(7), 200);
}

TEST_F(RowsFixture, HiddenChangesCarryTheShownFlag)
{
    Rows& rows = sheet->GetRows();
    rows.SetHidden(2, 3, true);
    // Hiding rows that are already hidden sends nothing, so three calls leave two events. The
    // value sent is the shown state: false for hiding, true for showing.
    rows.SetHidden(2, 3, true);
    rows.SetHidden(2, 3, false);
    EXPECT_EQ(log.shown, (std::vector<bool>{false, true}));
}

TEST_F(RowsFixture, SizeChangesWaitForEvents)
{
    auto& switches = PlainAppSwitches::Default();
    // The switches come from a default object that outlives this test, so events must be on again
    // before it ends. The check in between is an EXPECT, which does not leave the test early.
    switches.SetEnableEvents(false);
    sheet->GetRows().SetHeight(1, 1, 400);
    sheet->GetColumns().SetWidth(1, 1, 900);
    EXPECT_TRUE(log.ids.empty());
    switches.SetEnableEvents(true);
    EXPECT_EQ(log.Count(EventTypes::Rows_AllHeightsChanged), 1);
    EXPECT_EQ(log.Count(EventTypes::Columns_AllWidthsChanged), 1);
    EXPECT_EQ(sheet->GetColumns().Width(1), 900);
}

TEST_F(RowsFixture, StorageIndexesFollowCreationOrder)
{
    // The index counts creations, not positions: row 500 is made first and gets 0, row 3 gets 1.
    // Columns have a count of their own.
    EXPECT_EQ(sheet->GetRow(500, true)->StorageIndex(), 0);
    EXPECT_EQ(sheet->GetRow(3, true)->StorageIndex(), 1);
    EXPECT_EQ(sheet->GetColumn(40, true)->StorageIndex(), 0);
}

TEST_F(RowsFixture, InsertRenumbersRowsAndShiftsMaps)
{
    Row* row4 = sheet->GetRow(4, true);
    Row* row9 = sheet->GetRow(9, true);
    sheet->GetRows().SetHeight(4, 4, 250);
    // Two rows go in at 4, so 4 becomes 6 and 9 becomes 11. The height of 250 has to shift along
    // with the row object.
    sheet->GetRows().InsertRange(4, 2);
    EXPECT_EQ(row4->Index(), 6);
    EXPECT_EQ(row9->Index(), 11);
    EXPECT_EQ(sheet->FindRow(6), row4);
    EXPECT_EQ(sheet->GetRows().Height(6), 250);
    EXPECT_EQ(log.Count(EventTypes::Rows_BeforeInsert), 1);
    EXPECT_EQ(log.Count(EventTypes::Rows_Inserted), 1);
}

TEST_F(RowsFixture, RowsPushedPastTheLastRowAreDropped)
{
    sheet->GetCell(Datasheet::LastRow - 1, 0, true);
    // The cell's row would land at LastRow + 4, past the end. The height runs are cut too: the
    // last one must still end at LastRow.
    sheet->GetRows().InsertRange(0, 5);
    EXPECT_EQ(sheet->CellCount(), 0u) << "the cell went with its row";
    unsigned found = 0;
    EXPECT_FALSE(sheet->GetRows().FindNext(Datasheet::LastRow + 1, found));
    EXPECT_EQ(sheet->GetRows().Heights().GetRuns().rbegin()->first.last, Datasheet::LastRow);
}

// Outline levels are kept beside the row objects: a level moves with its
// row, and a removed row's level does not pass to the row made next, which
// may reuse its memory.
TEST_F(RowsFixture, OutlineLevelsStayWithTheirRows)
{
    Row* low = sheet->GetRow(Datasheet::LastRow - 3, true);
    low->SetOutlineLevel(7);
    Row* last = sheet->GetRow(Datasheet::LastRow, true);
    last->SetOutlineLevel(7);
    last->SetOutlineLevel(6);
    EXPECT_EQ(last->OutlineLevel(), 6u);
    // Three new rows push low from LastRow - 3 to exactly LastRow, where it stays, while last
    // falls off the end.
    sheet->GetRows().InsertRange(0, 3);
    EXPECT_EQ(sheet->FindRow(Datasheet::LastRow), low);
    EXPECT_EQ(low->Index(), Datasheet::LastRow);
    EXPECT_EQ(low->OutlineLevel(), 7u);
    EXPECT_EQ(low->GetCell(2)->RowIndex(), Datasheet::LastRow);

    Row* outlined = sheet->GetRow(5, true);
    outlined->SetOutlineLevel(3);
    sheet->GetRows().RemoveRange(5, 1);
    // These rows are made after the removal, so a level other than 0 here would have come from the
    // removed row.
    for (int32_t number = 5; number < 8; ++number)
        EXPECT_EQ(sheet->GetRow(number, true)->OutlineLevel(), 0u) << number;
    ASSERT_EQ(low->Index(), Datasheet::LastRow - 1);
    // Low stands at LastRow - 1 after the single removal, so taking out that many rows from the
    // top leaves it at 0.
    sheet->GetRows().RemoveRange(0, Datasheet::LastRow - 1);
    EXPECT_EQ(low->Index(), 0);
    EXPECT_EQ(low->OutlineLevel(), 7u);
}

TEST_F(RowsFixture, OutlineParents)
{
    sheet->GetRow(1, true)->SetOutlineLevel(2);
    sheet->GetRow(2, true)->SetOutlineLevel(4);
    Row* row = sheet->GetRow(3, true);
    row->SetOutlineLevel(3);
    // The walk passes row 2, whose level 4 is not below 3, and stops at row 1 with level 2.
    EXPECT_EQ(row->Parent(), sheet->FindRow(1));

    Row* lone = sheet->GetRow(11, true);
    lone->SetOutlineLevel(3);
    EXPECT_EQ(lone->Parent(), nullptr) << "row 10 has no object: level 0 ends the walk";

    Row* sibling = sheet->GetRow(4, true);
    sibling->SetOutlineLevel(3);
    EXPECT_EQ(sibling->Parent(), sheet->FindRow(1)) << "a row at the same level gives its parent";

    sibling->SetOutlineLevel(1);
    // Rows 3, 2 and 1 all have levels above 1 and row 0 has no object, so there is no parent.
    EXPECT_EQ(sibling->Parent(), nullptr);
    sibling->SetOutlineLevel(3);
    EXPECT_EQ(sibling->Parent(), sheet->FindRow(1));

    // A row that leaves the sheet leaves no outline parent behind for it.
    SharedPtr<Row> held(row);
    sheet->GetRows().RemoveRange(3, 1);
    EXPECT_EQ(sheet->FindRow(3), sibling);
    EXPECT_EQ(held->Parent(), nullptr);
}

TEST_F(RowsFixture, ColumnFormatsMoveReferences)
{
    Columns& columns = sheet->GetColumns();
    columns.SetStyleIndex(2, 5, 9);
    columns.SetStyleIndex(2, 5, 9);
    // The whole run of columns takes one reference to its style, not one per column, and setting
    // the same style again takes no more.
    EXPECT_EQ(book.styleReferences[9], 1);
    EXPECT_EQ(columns.StyleIndex(3), 9);
    columns.SetStyleIndex(2, 5, 10);
    EXPECT_EQ(book.styleReferences[9], 0);
    EXPECT_EQ(book.styleReferences[10], 1);
    // The run moves from columns 2 to 5 to columns 3 to 6, so column 2 now reads 0xFFFF, the value
    // for no style.
    columns.InsertRange(0, 1);
    EXPECT_EQ(columns.StyleIndex(6), 10);
    EXPECT_EQ(columns.StyleIndex(2), 0xFFFF);
}

TEST(Row, BookChecks)
{
    Row orphan(nullptr, 0);
    EXPECT_THROW(orphan.GetBook(), CAssertException);
    Datasheet* sheet = new Datasheet(nullptr, 1);
    // EXPECT_THROW would check only the type, so the exception is caught by hand to compare its
    // message.
    try {
        sheet->GetRow(0, true)->GetBook();
        ADD_FAILURE();
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"Row::Book: Book object is NULL");
    }
    sheet->Release();
}

TEST_F(RowsFixture, ChangesOutsideTheSheetAreRefused)
{
    Cell* cell = sheet->GetCell(3, 3, true);
    EXPECT_THROW(sheet->GetRows().InsertRange(Datasheet::LastRow + 1, 1), CAssertException);
    EXPECT_THROW(sheet->GetRows().RemoveRange(0, 0xFFFFFFFFu), CAssertException);
    // Columns run from 0 to LastColumn, which makes LastColumn + 1 of them; this count is one more
    // than that.
    EXPECT_THROW(sheet->GetColumns().InsertRange(0, Datasheet::LastColumn + 2), CAssertException);
    EXPECT_EQ(sheet->FindCell(3, 3), cell);
}

// A row or column kept by a holder after it left its sheet, or after the
// sheet went, belongs to no sheet: it finds and makes no cells and names no
// book, rather than reaching a sheet through a stale number or a freed one.
TEST_F(RowsFixture, RowsAndColumnsHeldPastTheirSheetBelongToNone)
{
    sheet->GetCell(3, 1, true)->SetValue(_st_variant(2.0));
    SharedPtr<Row> removed(sheet->GetRow(3, false));
    SharedPtr<Column> removedColumn(sheet->GetColumn(1, false));
    sheet->GetRows().RemoveRange(3, 1);
    sheet->GetColumns().RemoveRange(1, 1);
    EXPECT_EQ(removed->GetDatasheet(), nullptr);
    EXPECT_EQ(removedColumn->GetDatasheet(), nullptr);
    EXPECT_EQ(removed->GetCell(1), nullptr);
    EXPECT_EQ(sheet->FindRow(3), nullptr) << "a removed row made a row of the sheet";
    EXPECT_EQ(sheet->CellCount(), 0u);

    auto* gone = new Datasheet(&book, 2);
    gone->GetCell(4, 2, true)->SetValue(_st_variant(1.0));
    SharedPtr<Row> row(gone->GetRow(4, false));
    SharedPtr<Column> column(gone->GetColumn(2, false));
    // This sheet was never added to the book, so Release ends it while the shared pointers keep
    // its row and column.
    gone->Release();
    EXPECT_EQ(row->GetDatasheet(), nullptr);
    EXPECT_EQ(column->GetDatasheet(), nullptr);
    EXPECT_EQ(row->FindCell(2), nullptr);
    EXPECT_EQ(row->GetCell(2), nullptr);
    EXPECT_EQ(row->OutlineLevel(), 0u);
    EXPECT_THROW(row->GetBook(), CAssertException);
    // A column without a sheet answers with a null book, whereas a row throws.
    EXPECT_EQ(column->GetBook(), nullptr);
    // These calls only have to run without a sheet. Change tracking is a static setting, so its
    // former value is put back.
    row->SetStyle(3);
    const bool tracking = Object::ChangeTracking();
    Object::SetChangeTracking(true);
    row->SetModified(true);
    column->SetModified(true);
    Object::SetChangeTracking(tracking);
}

// Rows come from a pool of our own; under the address sanitizer a row that
// has gone back to it reads as freed, so a dangling row pointer is caught.
using RowPoolDeathTest = RowsFixture;

TEST_F(RowPoolDeathTest, ARowTouchedAfterItsReleaseIsReported)
{
    if (!Utils::kAddressSanitizer)
        GTEST_SKIP() << "needs the address sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Row* row = new Row(sheet, 5);
    row->Release();
    // Volatile keeps the compiler from dropping the write, which lands just past the first
    // pointer's width of the block.
    auto* bytes = reinterpret_cast<volatile unsigned char*>(row);
    EXPECT_DEATH(bytes[sizeof(void*)] = 1, "use-after-poison");
}
