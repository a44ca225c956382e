#include "model/Rows.h"

#include "foundation/Assert.h"
#include "foundation/CollectionEvents.h"
#include "model/AppSwitches.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/ModelEventTypes.h"

#include <algorithm>

namespace Spreadsheet {

Rows::Rows(Datasheet* datasheet, int32_t standardHeight)
    : m_datasheet(datasheet)
    , m_storage(CellGrid::kRowCapacity)
    , m_heights(0, LastRow, standardHeight)
    , m_hidden(0, LastRow, false)
    , m_fileRows(0, LastRow, NoFileRow)
{
    Subscribe(&AppSwitches::Current().Sender());
}

// A row still held elsewhere outlives the sheet: it must not reach it.
Rows::~Rows()
{
    ForEach([](unsigned, Row* row) { row->m_datasheet = nullptr; });
}

bool Rows::SetHeight(int32_t first, int32_t last, int32_t height)
{
    if (!m_heights.Set(first, last, height))
        return false;
    // Saved with the sheet: a change marks it here, where every route
    // passes, the event held back while events are off included.
    if (m_datasheet)
        m_datasheet->MarkModified(true);
    if (AppSwitches::Current().EnableEvents()) {
        m_sender.FireEvent(Events::IntervalProperty<long>(EventTypes::Rows_HeightChanged, static_cast<uint32_t>(first),
                                                          static_cast<uint32_t>(last), height));
    } else {
        m_pending = true;
    }
    return true;
}

bool Rows::SetHidden(int32_t first, int32_t last, bool hidden)
{
    if (!m_hidden.Set(first, last, hidden))
        return false;
    m_sender.FireEvent(Events::IntervalProperty<bool>(EventTypes::Rows_HiddenChanged, static_cast<uint32_t>(first),
                                                      static_cast<uint32_t>(last), !hidden));
    return true;
}

bool Rows::SetHidden(std::span<const int32_t> rows, bool hidden)
{
    std::vector<uint32_t> changed;
    for (const int32_t row : rows)
        if (row >= 0 && row <= LastRow && m_hidden.Set(row, row, hidden))
            changed.push_back(static_cast<uint32_t>(row));
    if (changed.empty())
        return false;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    m_sender.FireEvent(Events::BulkProperty<bool>(EventTypes::Rows_HiddenListChanged, changed, !hidden));
    return true;
}

void Rows::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == EventTypes::Application_EnableEventsChanged && AppSwitches::Current().EnableEvents() && m_pending) {
        m_pending = false;
        m_sender.FireEvent(Events::IntervalProperty<long>(EventTypes::Rows_AllHeightsChanged, 0, 0xFFFFFFFF, 0));
    }
}

Row* Rows::CreateItem(unsigned index)
{
    Row* row = Factory::Current().CreateRow(m_datasheet, static_cast<int32_t>(index));
    row->m_storageIndex = m_storage.Take();
    return row;
}

void Rows::Fire(EventService::EventId type, unsigned first, unsigned count)
{
    m_sender.FireEvent(Events::CCollectionChange<Rows>(this, type, first, count));
}

// Positions past the sheet are refused before anything moves.
void Rows::OnBeforeInsert(unsigned first, unsigned count)
{
    Utils::Assert(first <= LastRow && count <= LastRow + 1u, u"InsertRange: Position outside the sheet");
    Fire(EventTypes::Rows_BeforeInsert, first, count);
}

void Rows::OnBeforeRemove(unsigned first, unsigned count)
{
    Utils::Assert(first <= LastRow && count <= LastRow + 1u, u"RemoveRange: Position outside the sheet");
    Fire(EventTypes::Rows_BeforeRemove, first, count);
}

// The row's cells leave the grid before its storage index is handed out again.
void Rows::OnEntryEmptied(Row* row)
{
    if (m_datasheet)
        m_datasheet->DropRowCells(*row);
    m_storage.Give(row->m_storageIndex);
    row->m_storageIndex = -1;
    // Row objects are reused: a removed row's level must not pass to the
    // next one made at its address.
    if (!m_outlineLevels.empty() && m_outlineLevels.erase(row))
        m_outlineParents.erase(row);
    // A holder keeps a row of no sheet: its old number names another row.
    row->m_datasheet = nullptr;
    SpreadObjectCollection<Row>::OnEntryEmptied(row);
}

void Rows::OnAfterInsert(unsigned first, unsigned count)
{
    // Rows pushed past the last row of the sheet are gone.
    // The walk goes on from each removed entry: the emptied nodes behind it
    // stay in the table, and a walk from the sheet's end each time would
    // cross them all again.
    unsigned index = 0;
    for (unsigned cursor = LastRow + 1; FindNext(cursor, index); cursor = index + 1) {
        Set(index, nullptr, true);
        if (index == LastIndex)
            break;
    }
    m_heights.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_hidden.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    // New rows take their neighbour's height and flags, never its record.
    m_fileRows.Insert(static_cast<int32_t>(first), static_cast<int32_t>(count));
    if (count > 0 && first <= static_cast<unsigned>(LastRow))
        m_fileRows.Set(static_cast<int32_t>(first),
                       static_cast<int32_t>(std::min<int64_t>(int64_t{first} + count - 1, LastRow)), NoFileRow);
    Fire(EventTypes::Rows_Inserted, first, count);
}

void Rows::Reorder(const std::vector<unsigned>& numbers, const std::vector<Row*>& rows)
{
    Utils::Assert(numbers.size() == rows.size(), u"Reorder: Rows and numbers differ");
    std::vector<int32_t> heights(rows.size()), fileRows(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        heights[i] = m_heights.Get(rows[i]->Index());
        fileRows[i] = m_fileRows.Get(rows[i]->Index());
    }
    for (unsigned number : numbers)
        Store(number, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Store(numbers[i], rows[i]);
        m_heights.Set(static_cast<int32_t>(numbers[i]), heights[i]);
        m_fileRows.Set(static_cast<int32_t>(numbers[i]), fileRows[i]);
        OnListMoved(rows[i], numbers[i]);
    }
    OnAfterReorder(numbers);
}

void Rows::OnListMoved(Row* row, unsigned newIndex) { row->SetIndex(static_cast<int32_t>(newIndex)); }

void Rows::OnEntryMoved(Row* row, unsigned newIndex) { row->SetIndex(static_cast<int32_t>(newIndex)); }

void Rows::OnAfterRemove(unsigned first, unsigned count)
{
    m_heights.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_hidden.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    m_fileRows.Remove(static_cast<int32_t>(first), static_cast<int32_t>(count));
    Fire(EventTypes::Rows_Removed, first, count);
}

} // namespace Spreadsheet
