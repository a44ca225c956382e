#pragma once
// A datasheet's row objects keyed by row number, with the heights and hidden
// flags of all rows as run-length maps. Inserting and removing rows renumbers
// the objects and shifts the maps; the cell grid is not touched.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SpreadObjectCollection.h"
#include "model/IntervalValues.h"
#include "model/Row.h"
#include "model/StorageIndexes.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {

class Rows : public Object, public SpreadObjectCollection<Row>, public EventService::CReceiver {
public:
    static constexpr int32_t LastRow = 0xFFFFF;

    Rows(Datasheet* datasheet, int32_t standardHeight);
    ~Rows() override;

    // Heights in thousandths of an inch. A change is announced with
    // Rows_HeightChanged, or remembered while events are off.
    bool SetHeight(int32_t first, int32_t last, int32_t height);
    int32_t Height(int32_t row) const { return m_heights.Get(row); }
    bool IsHidden(int32_t row) const { return m_hidden.Get(row); }
    // Announced with Rows_HiddenChanged whatever the events switch.
    bool SetHidden(int32_t first, int32_t last, bool hidden);
    // Many single rows at once: the rows that changed are announced in one
    // Rows_HiddenListChanged, whatever the events switch. Rows outside the
    // grid are left out.
    bool SetHidden(std::span<const int32_t> rows, bool hidden);

    // Puts rows[i] at numbers[i], where numbers are exactly the numbers the
    // rows stand at now (a permutation of them): each row moves with its
    // cells, format and height and is told its new number, then the whole
    // set is reported.
    void Reorder(const std::vector<unsigned>& numbers, const std::vector<Row*>& rows);
    IntervalValues<int32_t>& Heights() { return m_heights; }
    IntervalValues<bool>& Hidden() { return m_hidden; }
    // What a file's own row record said of each row it gave one (the file
    // storage's encoding; NoFileRow elsewhere), kept for that storage's save.
    // It moves with the rows as they are removed, inserted and sorted, so a
    // save never writes one row's record for another; inserted rows have none.
    static constexpr int32_t NoFileRow = -1;
    IntervalValues<int32_t>& FileRows() { return m_fileRows; }
    const IntervalValues<int32_t>& FileRows() const { return m_fileRows; }
    Datasheet* GetDatasheet() const { return m_datasheet; }
    const EventService::CSender& Sender() const { return m_sender; }

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    Row* CreateItem(unsigned index) override;
    void OnBeforeInsert(unsigned first, unsigned count) override;
    void OnBeforeRemove(unsigned first, unsigned count) override;
    void OnEntryEmptied(Row* row) override;
    void OnAfterInsert(unsigned first, unsigned count) override;
    void OnListMoved(Row* row, unsigned newIndex) override;
    void OnEntryMoved(Row* row, unsigned newIndex) override;
    void OnAfterRemove(unsigned first, unsigned count) override;

private:
    void Fire(EventService::EventId type, unsigned first, unsigned count);

    friend class Row;

    EventService::CSender m_sender;
    Datasheet* m_datasheet;
    // The outline parents of rows at level 2 and more, kept here rather than
    // in every row object.
    std::unordered_map<const Row*, Row*> m_outlineParents;
    // The outline levels of the rows that have one (1 to 7 in the files).
    std::unordered_map<const Row*, uint8_t> m_outlineLevels;
    StorageIndexes m_storage;
    IntervalValues<int32_t> m_heights;
    IntervalValues<bool> m_hidden;
    IntervalValues<int32_t> m_fileRows;
    bool m_pending = false;
};

} // namespace Spreadsheet
