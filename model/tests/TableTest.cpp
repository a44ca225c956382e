/*
 * Checks tables, their columns and styles, and the filter button shape, mainly through the
 * notifications they send. Adding a column ties it to its table, after which a change to the
 * column's filter travels up to the table's hook. Small subclasses count hook calls and a receiver
 * logs event ids, so the tests can tell a real change from a repeated value.
 */
#include "foundation/EventReceiver.h"
#include "model/Table.h"
#include "model/TableFilterButton.h"
#include "model/TableEvents.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Tables;

namespace {

class TableEventLog : public EventService::CReceiver {
public:
    // Ids are kept in the order of arrival, so one comparison checks both which events came and
    // how many.
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    std::vector<EventService::EventId> ids;
};

struct CountingTable : Table {
    int filterChanges = 0;
    // Replaces the hook with a counter, so the count shows how often column filters reported to
    // this table.
    void OnFilterChanged() override { ++filterChanges; }
};

struct CountingColumn : Tables::Column {
    int tableChanges = 0;
    void OnTableChanged() override { ++tableChanges; }
};

TEST(TableTest, NewTable)
{
    Table table;
    EXPECT_EQ(table.headerRowCount, 1);
    EXPECT_EQ(table.totalsRowCount, 0);
    EXPECT_EQ(table.id, 0xFFFF);
    EXPECT_EQ(table.GetStyle().showFirstColumn, 1);
    EXPECT_EQ(table.GetStyle().showLastColumn, 1);
    EXPECT_EQ(table.GetStyle().showRowStripes, 0);
    EXPECT_EQ(table.GetStyle().showColumnStripes, 0);
    EXPECT_EQ(table.GetStyleSet().header, 0xFFFF);
    EXPECT_EQ(table.GetBook(), nullptr);
    Tables::Column column;
    EXPECT_EQ(column.id, -1);
    EXPECT_EQ(column.GetFilter().buttonVisible, 1);
}

TEST(TableTest, AddedColumnsJoinTheTableOnce)
{
    CountingTable table;
    auto column = MakeShared<CountingColumn>();
    // Adding sets the column's table pointer, calls its hook once and subscribes the table to the
    // column.
    table.GetColumns().Add(column);
    EXPECT_EQ(column->GetTable(), &table);
    EXPECT_EQ(column->tableChanges, 1);
    EXPECT_TRUE(table.IsSubscribed(column.Get()));
    // The list accepts the same column twice and its count rises to 2, but the column already
    // belongs to this table, so its hook stays silent.
    table.GetColumns().Add(column);
    EXPECT_EQ(column->tableChanges, 1);
    EXPECT_EQ(table.GetColumns().Count(), 2u);

    // A filter change reaches the table through its column, even when the
    // criteria stay the same.
    auto criteria = MakeShared<Criteria>();
    column->GetFilter().SetCriteria(criteria);
    column->GetFilter().SetCriteria(criteria);
    EXPECT_EQ(table.filterChanges, 2);
    EXPECT_EQ(column->GetFilter().GetCriteria(), criteria);
    // Clearing the criteria must drop the filter's reference, which leaves the local pointer as
    // the only owner.
    column->GetFilter().SetCriteria(nullptr);
    EXPECT_EQ(criteria->RefCount(), 1u);
}

TEST(TableTest, NameEventsOnlyOnChange)
{
    Table table;
    TableEventLog log;
    // The log is declared after the table, so it is destroyed first.
    log.Subscribe(&table);
    table.SetName(u"Sales");
    table.SetName(u"Sales");
    table.SetRange(u"A1:C9");
    // One entry is expected from three calls: the repeated name changes nothing, and setting the
    // range sends this receiver no event.
    EXPECT_EQ(log.ids, std::vector<EventService::EventId>{Spreadsheet::EventTypes::Table_NameChanged});
    EXPECT_EQ(table.Range(), u"A1:C9");
}

TEST(TableTest, StyleNameAndElements)
{
    struct CountingStyle : Tables::Style {
        int renames = 0;
        void OnNameChanged() override { ++renames; }
    } style;
    style.SetName(u"TableStyleMedium1");
    style.SetName(u"TableStyleMedium1");
    EXPECT_EQ(style.renames, 1);
    EXPECT_FALSE(style.Element(3));
    auto first = MakeShared<Spreadsheet::Object>();
    auto second = MakeShared<Spreadsheet::Object>();
    style.SetElement(3, first);
    // A slot holds one element, so the second object replaces the first. A slot that was not
    // filled, or was cleared, gives null.
    style.SetElement(3, second);
    EXPECT_EQ(style.Element(3), second);
    style.ClearElements();
    EXPECT_FALSE(style.Element(3));
}

} // namespace

namespace {

TEST(TableTest, FilterButtonIsADropDownButton)
{
    FilterButton button(4097);
    EXPECT_EQ(button.Kind(), 4097);
    EXPECT_EQ(button.value1, 0xFFFFFFFFu);
    EXPECT_EQ(button.value2, 0u);
    Shapes::Shape* shape = &button;
    // The cast starts from a base pointer, so it has to find the button's real type at run time.
    EXPECT_EQ(Cast::To<Shapes::DropDownButton>(shape), &button);
    struct Seen : Visitors::Shape {
        std::string order;
        void Visit(const Shapes::DropDownButton&) override { order += "dropdown "; }
        void Visit(const FilterButton&) override { order += "filter"; }
    } seen;
    // Accept is called through the base type and must still reach both overloads, the drop-down
    // one first. A visitor that handles only drop-down buttons therefore sees filter buttons as
    // well.
    static_cast<const Shapes::Shape&>(button).Accept(seen);
    EXPECT_EQ(seen.order, "dropdown filter");
}

} // namespace
