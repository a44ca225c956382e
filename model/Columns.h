#pragma once
// A datasheet's column objects keyed by column number, with the widths,
// hidden flags and formats of all columns as run-length maps.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SpreadObjectCollection.h"
#include "model/Column.h"
#include "model/IntervalValues.h"
#include "model/StorageIndexes.h"

#include <cstddef>
#include <vector>

namespace Spreadsheet {

class Columns : public Object, public SpreadObjectCollection<Column>, public EventService::CReceiver {
public:
    static constexpr int32_t LastColumn = 0x3FFF;

    Columns(Datasheet* datasheet, int32_t standardWidth);
    ~Columns() override;

    // Widths in thousandths of an inch; announced with Columns_WidthChanged,
    // or remembered while events are off.
    bool SetWidth(int32_t first, int32_t last, int32_t width);
    int32_t Width(int32_t column) const { return m_widths.Get(column); }
    bool IsHidden(int32_t column) const { return m_hidden.Get(column); }
    bool SetHidden(int32_t first, int32_t last, bool hidden);
    // The column format (a cell format index, all ones for none). Moves one
    // reference from the old format record to the new one.
    uint16_t StyleIndex(int32_t column) const { return m_formats.Get(column); }
    void SetStyleIndex(int32_t first, int32_t last, uint16_t index);

    IntervalValues<int32_t>& Widths() { return m_widths; }
    IntervalValues<bool>& Hidden() { return m_hidden; }
    IntervalValues<uint16_t>& Formats() { return m_formats; }
    Datasheet* GetDatasheet() const { return m_datasheet; }
    const EventService::CSender& Sender() const { return m_sender; }
    // The column object holding a storage index; null when none does.
    Column* AtStorage(int32_t storageIndex) const
    {
        return static_cast<size_t>(storageIndex) < m_byStorage.size() ? m_byStorage[static_cast<size_t>(storageIndex)] : nullptr;
    }
    // The same for the storage index of an attached cell, whose column
    // lives as long as the cell stays attached: no test on the way.
    Column& OfAttachedCell(int32_t storageIndex) const { return *m_byStorage[static_cast<size_t>(storageIndex)]; }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    Column* CreateItem(unsigned index) override;
    void OnBeforeInsert(unsigned first, unsigned count) override;
    void OnBeforeRemove(unsigned first, unsigned count) override;
    void OnEntryEmptied(Column* column) override;
    void OnAfterInsert(unsigned first, unsigned count) override;
    void OnEntryMoved(Column* column, unsigned newIndex) override;
    void OnAfterRemove(unsigned first, unsigned count) override;

private:
    void Fire(EventService::EventId type, unsigned first, unsigned count);

    EventService::CSender m_sender;
    Datasheet* m_datasheet;
    StorageIndexes m_storage;
    // The column objects by storage index: cells name their column by it.
    std::vector<Column*> m_byStorage;
    IntervalValues<int32_t> m_widths;
    IntervalValues<bool> m_hidden;
    IntervalValues<uint16_t> m_formats;
    bool m_pending = false;
};

} // namespace Spreadsheet
