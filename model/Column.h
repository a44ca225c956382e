#pragma once
// A column that has something of its own; like a row, its number changes and
// its storage index does not.

#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstdint>

namespace Spreadsheet {

class Datasheet;

class Column : public Object {
public:
    Column(Datasheet* datasheet, int32_t number);
    ~Column() override;

    const void* Cast(unsigned /*typeId*/) const override { return nullptr; }
    void* Cast(unsigned /*typeId*/) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;
    // Set: marks the datasheet modified.
    void OnModified() override;

    // Renumbers the column and tells its cells that they moved.
    void SetIndex(int32_t number);

    int32_t Index() const { return m_number; }
    int32_t StorageIndex() const { return m_storageIndex; }
    int32_t NonEmptyCells() const { return m_nonEmptyCells; }
    // The cells the column holds, with a value or not (a cell that only
    // keeps a format counts): what a walk down the column passes.
    int32_t StoredCells() const { return m_storedCells; }
    Datasheet* GetDatasheet() const { return m_datasheet; }

    const EventService::CSender& Sender() const { return m_sender; }

private:
    friend class Cell;
    friend class Columns;
    friend class CellFill;
    friend class Datasheet;

    EventService::CSender m_sender;
    int32_t m_number;
    int32_t m_storageIndex = -1;
    Datasheet* m_datasheet;
    int32_t m_nonEmptyCells = 0;
    int32_t m_storedCells = 0;
};

} // namespace Spreadsheet
