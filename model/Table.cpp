/*
 * Carries changes inside a table upwards as events. A column subscribes to its filter and passes
 * the filter's events on; the table subscribes to its column collection and to each column added
 * through Columns::Add, and answers a filter change with OnFilterChanged. TableObjects announces
 * tables coming and going in the same way.
 */
#include "model/Table.h"

#include "foundation/Assert.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/TableEvents.h"

namespace Spreadsheet::Tables {

void Filter::SetCriteria(SharedPtr<Criteria> criteria)
{
    if (criteria != m_criteria)
        m_criteria = std::move(criteria);
    FireEvent(Object_Event<Filter>(this, EventTypes::Filter_Changed));
}

void Filter::SetValues(std::vector<_st_variant> values)
{
    m_values = std::move(values);
    FireEvent(Object_Event<Filter>(this, EventTypes::Filter_Changed));
}

Column::Column()
    : m_filter(SharedPtr<Filter>::Adopt(Factory::Current().CreateFilter())), m_styleSet(MakeShared<StyleSet>())
{
    Subscribe(m_filter.Get());
}

void Columns::Add(SharedPtr<Column> column, unsigned position)
{
    // The pointer is taken before the column is moved away. The event follows the insertion, so
    // listeners already find the column in the collection.
    Column* added = column.Get();
    Insert(std::move(column), position);
    FireEvent(Object_Event<Column>(added, EventTypes::TableColumn_Added));
}

// CreateTableStyle gets a table still under construction: m_columns exists by then, but m_styleSet
// does not, so the call must not use the style set.
Table::Table()
    : m_columns(MakeShared<Columns>()), m_style(SharedPtr<Style>::Adopt(Factory::Current().CreateTableStyle(this))), m_styleSet(MakeShared<StyleSet>())
{
    Subscribe(m_columns.Get());
}

const Book* Table::GetBook() const
{
    return m_owner ? static_cast<const Datasheet*>(m_owner)->GetBook() : nullptr;
}

Book* Table::GetBook()
{
    return m_owner ? m_owner->GetBook() : nullptr;
}

void Table::SetRange(const std::u16string& range)
{
    m_range = range;
    // Text and area are set together here, which keeps them in step.
    m_area = _st_range::FromText(Utils::ToUtf8(range));
}

void Table::SetName(const std::u16string& name)
{
    if (name == m_name)
        return;
    // Stored before the event, so listeners read the new name; the old one is gone by then.
    m_name = name;
    FireEvent(Object_Event<Table>(this, EventTypes::Table_NameChanged));
}

void Table::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == EventTypes::TableColumn_Added) {
        Column* column = static_cast<const Object_Event<Column>&>(event).Sender();
        Utils::Assert(column != nullptr, u"OnEventFired: Invalid column added");
        if (column->GetTable() != this) {
            // Set before OnTableChanged, so that an override sees the new table.
            column->SetTable(this);
            column->OnTableChanged();
        }
        Subscribe(column);
    } else if (event.GetId() == EventTypes::Filter_Changed) {
        // The event started at the filter, and OnFilterChanged is not told which one.
        OnFilterChanged();
    }
}

void TableObjects::OnInserted(const SharedPtr<Table>& table)
{
    // Null entries are not announced, so listeners can rely on a table being there.
    if (table)
        FireEvent(Object_Event<Table>(table.Get(), EventTypes::TableObjects_TableAdded));
}

void TableObjects::OnRemoved(const SharedPtr<Table>& table)
{
    if (table)
        FireEvent(Object_Event<Table>(table.Get(), EventTypes::TableObjects_TableRemoved));
}

} // namespace Spreadsheet::Tables
