/*
 * Keeps a sheet's column objects, and the widths, hidden flags and style indexes of all its column
 * numbers in interval tables beside them. The insert and remove hooks work in pairs: the one
 * before checks the position and announces the change, the one after shifts the three tables and
 * then announces the result. CreateItem gives a column its storage index and OnEntryEmptied takes
 * it back, with m_byStorage leading from that index to the column.
 */
#include "model/Columns.h"

#include "foundation/Assert.h"
#include "foundation/CollectionEvents.h"
#include "model/AppSwitches.h"
#include "model/BookServices.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ModelEventTypes.h"

namespace Spreadsheet {

Columns::Columns(Datasheet* datasheet, int32_t standardWidth)
    : m_datasheet(datasheet)
    , m_storage(CellGrid::kColumnCapacity)
    , m_widths(0, LastColumn, standardWidth)
    , m_hidden(0, LastColumn, false)
    , m_formats(0, LastColumn, 0xFFFF)
{
    // Tells this object when events are switched on again, so that OnEventFired can report width
    // changes held back until then.
    Subscribe(&AppSwitches::Current().Sender());
}

// A column still held elsewhere outlives the sheet: it must not reach it.
Columns::~Columns()
{
    ForEach([](unsigned, Column* column) { column->m_datasheet = nullptr; });
}

bool Columns::SetWidth(int32_t first, int32_t last, int32_t width)
{
    if (!m_widths.Set(first, last, width))
        return false;
    // Saved with the sheet: a change marks it here, where every route
    // passes, the event held back while events are off included.
    if (m_datasheet)
        m_datasheet->MarkModified(true);
    if (AppSwitches::Current().EnableEvents()) {
        m_sender.FireEvent(Events::IntervalProperty<long>(EventTypes::Columns_WidthChanged, static_cast<uint32_t>(first),
                                                          static_cast<uint32_t>(last), width));
    } else {
        // Only a flag is kept, not the interval: however many widths change while events are off,
        // a single Columns_AllWidthsChanged follows.
        m_pending = true;
    }
    return true;
}

bool Columns::SetHidden(int32_t first, int32_t last, bool hidden)
{
    if (!m_hidden.Set(first, last, hidden))
        return false;
    // The event carries the opposite of the hidden flag: hiding columns sends false.
    m_sender.FireEvent(Events::IntervalProperty<bool>(EventTypes::Columns_HiddenChanged, static_cast<uint32_t>(first),
                                                      static_cast<uint32_t>(last), !hidden));
    return true;
}

void Columns::SetStyleIndex(int32_t first, int32_t last, uint16_t index)
{
    const uint16_t old = m_formats.Get(first, last);
    if (old == index)
        return;
    BookServices* book = m_datasheet ? m_datasheet->Owner() : nullptr;
    // 0xFFFF means no style of its own, so no reference is released or added for it.
    if (book && old != 0xFFFF)
        book->ReleaseStyleReference(old);
    m_formats.Set(first, last, index);
    if (book && index != 0xFFFF)
        book->AddStyleReference(index);
}

void Columns::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == EventTypes::Application_EnableEventsChanged && AppSwitches::Current().EnableEvents() && m_pending) {
        // Cleared before firing: if a listener switches events off and sets a width, the flag it
        // sets stays for the next time.
        m_pending = false;
        m_sender.FireEvent(Events::IntervalProperty<long>(EventTypes::Columns_AllWidthsChanged, 0, 0xFFFFFFFF, 0));
    }
}

Column* Columns::CreateItem(unsigned index)
{
    Column* column = Factory::Current().CreateColumn(m_datasheet, static_cast<int32_t>(index));
    column->m_storageIndex = m_storage.Take();
    // A column with a negative storage index stays out of the table. Otherwise the table grows
    // just far enough: index 7 needs eight entries.
    if (column->m_storageIndex >= 0) {
        const auto storage = static_cast<size_t>(column->m_storageIndex);
        if (storage >= m_byStorage.size())
            m_byStorage.resize(storage + 1);
        m_byStorage[storage] = column;
    }
    return column;
}

void Columns::Fire(EventService::EventId type, unsigned first, unsigned count)
{
    m_sender.FireEvent(Events::CCollectionChange<Columns>(this, type, first, count));
}

// Positions past the sheet are refused before anything moves.
void Columns::OnBeforeInsert(unsigned first, unsigned count)
{
    Utils::Assert(first <= LastColumn && count <= LastColumn + 1u, u"InsertRange: Position outside the sheet");
    Fire(EventTypes::Columns_BeforeInsert, first, count);
}

void Columns::OnBeforeRemove(unsigned first, unsigned count)
{
    Utils::Assert(first <= LastColumn && count <= LastColumn + 1u, u"RemoveRange: Position outside the sheet");
    Fire(EventTypes::Columns_BeforeRemove, first, count);
}

void Columns::OnEntryEmptied(Column* column)
{
    if (m_datasheet)
        m_datasheet->DropColumnCells(*column);
    // The cells dropped above found their column here.
    if (static_cast<size_t>(column->m_storageIndex) < m_byStorage.size())
        m_byStorage[static_cast<size_t>(column->m_storageIndex)] = nullptr;
    // Given back only after the cells and the table entry are gone, because a later column may be
    // handed the same index.
    m_storage.Give(column->m_storageIndex);
    column->m_storageIndex = -1;
    // The column may live on elsewhere; without a sheet it has no book and marks nothing modified.
    column->m_datasheet = nullptr;
    SpreadObjectCollection<Column>::OnEntryEmptied(column);
}

void Columns::OnAfterInsert(unsigned first, unsigned count)
{
    // The walk goes on from each removed entry: the emptied nodes behind it
    // stay in the table, and a walk from the sheet's end each time would
    // cross them all again.
    unsigned index = 0;
    // Starting just past the last column, this drops the columns that the insert pushed off the
    // sheet.
    for (unsigned cursor = LastColumn + 1; FindNext(cursor, index); cursor = index + 1) {
        Set(index, nullptr, true);
        if (index == LastIndex)
            break;
    }
    // The tables shift before the event goes out, so listeners already find widths, hidden flags
    // and styles under the new numbers.
    m_widths.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_hidden.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_formats.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    Fire(EventTypes::Columns_Inserted, first, count);
}

// Goes through SetIndex so that the column's cells and listeners hear of the move too.
void Columns::OnEntryMoved(Column* column, unsigned newIndex) { column->SetIndex(static_cast<int32_t>(newIndex)); }

void Columns::OnAfterRemove(unsigned first, unsigned count)
{
    // As after an insert, the tables must be shifted before listeners are told.
    m_widths.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_hidden.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_formats.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    Fire(EventTypes::Columns_Removed, first, count);
}

} // namespace Spreadsheet
