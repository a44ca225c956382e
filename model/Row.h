#pragma once
// A row that has something of its own (a cell, a format, an outline level).
// Its number changes as rows are inserted and removed; its storage index,
// which keys the cell grid, does not.

#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstddef>
#include <cstdint>

namespace Spreadsheet {

class Cell;
class Datasheet;

// Rows send events but receive none: a sheet holds one per used row, so they
// carry no receiver part.
class Row : public Object {
public:
    Row(Datasheet* datasheet, int32_t number);
    ~Row() override;

    const void* Cast(unsigned /*typeId*/) const override { return nullptr; }
    void* Cast(unsigned /*typeId*/) override { return nullptr; }
    // The datasheet's book; a row without datasheet or book fails its check.
    const Book* GetBook() const override;
    Book* GetBook() override;
    // Set: marks the datasheet modified. Cleared: clears the modified flag of
    // the row's cells.
    void OnModified() override;
    // Whether the row's sheet and the sheet's book are both marked modified:
    // marking the row again would change nothing above it then.
    bool SheetAndBookMarked() const;
    virtual void OnCellValueChanged(Cell& /*cell*/) {}

    Cell* FindCell(int32_t column) const;
    Cell* GetCell(int32_t column);

    // Renumbers the row and tells its cells that they moved.
    void SetIndex(int32_t number);
    // Levels of 2 and more find their outline parent in the rows above.
    void SetOutlineLevel(uint32_t level);

    int32_t Index() const { return m_number; }
    int32_t StorageIndex() const { return m_storageIndex; }
    int32_t NonEmptyCells() const { return m_nonEmptyCells; }
    int32_t LastUsedColumn() const { return m_lastUsedColumn; }
    // Kept by the datasheet's rows, as few rows have one: 0 for a row
    // without datasheet or once removed from it.
    uint32_t OutlineLevel() const;
    Row* Parent() const;
    Datasheet* GetDatasheet() const { return m_datasheet; }
    uint16_t StyleIndex() const { return m_styleIndex; }
    uint16_t IncrementalStyleIndex() const { return m_incrementalStyleIndex; }
    void SetStyleIndex(uint16_t index) { m_styleIndex = index; }
    void SetIncrementalStyleIndex(uint16_t index) { m_incrementalStyleIndex = index; }
    // The same, moving one usage of the book's format table from the old
    // record to the new one.
    void SetStyle(uint16_t index);
    void SetIncrementalStyle(uint16_t index);

    const EventService::CSender& Sender() const { return m_sender; }

    // A sheet holds one per used row: they come from blocks, and freed ones
    // are handed out again.
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size) noexcept;

private:
    friend class Cell;
    friend class CellFill;
    friend class Datasheet;
    friend class Rows;

    // The sender fits beside the reference word, the narrow fields before
    // the pointers: a sheet holds a row object per used row, so the outline
    // level, which few rows have, is kept by the datasheet's rows. A row
    // holds at most 16,384 cells, so its counts fit 16 bits.
    EventService::CSender m_sender;
    int32_t m_storageIndex = -1;
    int32_t m_number;
    int16_t m_nonEmptyCells = 0;
    int16_t m_lastUsedColumn = -1;
    uint16_t m_incrementalStyleIndex = 0xFFFF;
    uint16_t m_styleIndex = 0xFFFF;
    Datasheet* m_datasheet;
};

static_assert(sizeof(Row) <= 40, "a sheet holds a row object per used row");

} // namespace Spreadsheet
