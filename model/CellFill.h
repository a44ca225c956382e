#pragma once
// Cells read from a file, placed and given their format and value as
// Cell::Load gives them, with the book-keeping that a load of every cell
// would repeat done once: the owner is found once, the row, sheet and book
// are marked by a row's first cell, a run of cells of one format counts its
// uses at once (BookServices::CountStyleUse), and a book not opened yet
// hears that values changed at Settle. An opened book hears of each cell as
// from Cell::Load. Rows and columns are not removed while a fill lives.

#include "model/BookServices.h"
#include "model/Cell.h"
#include "model/Column.h"
#include "model/Datasheet.h"
#include "model/Row.h"

#include <cstdint>
#include <utility>

namespace Spreadsheet {

class CellFill {
public:
    // Hears of a cell a load gives again (a file's later record of a cell
    // the sheet holds already) before the load stores into it: what the
    // earlier record left that the later one does not give is the reader's
    // to take back. New cells, most of a load, pass no test for it.
    class Again {
    public:
        virtual void GivenAgain(Cell& cell) = 0;

    protected:
        ~Again() = default;
    };

    explicit CellFill(Datasheet& sheet, Again* again = nullptr);
    // Settles what is still counted.
    ~CellFill() { Settle(); }
    CellFill(const CellFill&) = delete;
    CellFill& operator=(const CellFill&) = delete;

    // The cell where a row and a column object of the sheet meet, made when
    // absent (Datasheet::GetCell); null when outside the grid.
    Cell* Place(Row& row, Column& column)
    {
        if (!CellGrid::InRange(row.StorageIndex(), column.StorageIndex())) [[unlikely]]
            return nullptr;
        Cell*& slot = m_sheet.m_grid.Slot(row.StorageIndex(), column.StorageIndex());
        return slot ? slot : m_sheet.MakeCell(row, column, slot);
    }
    // Place, then the format and value as Cell::Load stores them.
    Cell* Load(Row& row, Column& column, uint16_t style, const _st_variant& value);
    // The same with a value the caller gives up: a new cell takes its
    // payload rather than a copy.
    Cell* Load(Row& row, Column& column, uint16_t style, _st_variant&& value);
    // Load of a number.
    Cell* LoadNumber(Row& row, Column& column, uint16_t style, double value);
    // Place, then the format alone, as Cell::SetStyle without a notice.
    Cell* Style(Row& row, Column& column, uint16_t style);
    // Moves the counted format uses onto their records and tells a book
    // not opened yet of the values changed so far.
    void Settle();

private:
    // A load fills new cells: those have no format to give back, no value
    // to compare, no rich text and no mark yet. Stores the format and
    // answers the cell, or null outside the grid; `existing` is set instead
    // when the cell was there already, for the general route below.
    Cell* MakeLoaded(Row& row, Column& column, uint16_t style, Cell*& existing)
    {
        if (!CellGrid::InRange(row.StorageIndex(), column.StorageIndex())) [[unlikely]]
            return nullptr;
        Cell*& slot = m_sheet.m_grid.Slot(row.StorageIndex(), column.StorageIndex());
        if (slot) [[unlikely]] {
            existing = slot;
            return nullptr;
        }
        Cell* cell = m_sheet.MakeCell(row, column, slot);
        if (style != Cell::NoIndex) {
            cell->StyleWord() = style;
            if (m_owner)
                m_owner->CountStyleUse(style);
        }
        return cell;
    }
    // Load, copying or taking the value.
    template <class Value>
    Cell* LoadValue(Row& row, Column& column, uint16_t style, Value&& value);
    // The rest of loading a value into a new cell of MakeLoaded.
    void Filled(Cell& cell, Row& row, Column& column)
    {
        ++row.m_nonEmptyCells;
        ++column.m_nonEmptyCells;
        Mark(cell, row);
        if (m_opened)
            m_owner->OnCellChanged(cell);
        else
            m_unheard = true;
    }
    // Load into a cell the sheet held already: the file gives it twice.
    // Tells m_again first.
    Cell* LoadOver(Cell& cell, Row& row, Column& column, uint16_t style, const _st_variant& value);

    // Gives the cell the format; whether it changed. A new cell has none
    // to give back.
    bool TakeStyle(Cell& cell, uint16_t style)
    {
        const uint16_t old = cell.StyleWord();
        if (style == old)
            return false;
        if (old != Cell::NoIndex || style == Cell::NoIndex || !m_owner) [[unlikely]] {
            TakeOtherStyle(cell, style);
            return true;
        }
        cell.StyleWord() = style;
        m_owner->CountStyleUse(style);
        return true;
    }
    void TakeOtherStyle(Cell& cell, uint16_t style);
    // Cell::SetModified(true) with the row, sheet and book at hand: after
    // a row's first cell they are marked, and the test costs no walk.
    void Mark(Cell& cell, const Row& row)
    {
        if (cell.IsModified())
            return;
        cell.FlagBits() |= Cell::Modified;
        if (!row.IsModified() || !m_sheet.Modified() || !m_owner || !m_owner->IsMarkedModified())
            cell.OnModifiedNotice();
    }

    Datasheet& m_sheet;
    BookServices* const m_owner;
    const bool m_opened;
    Again* const m_again;
    // Values changed that a book not opened has not heard of.
    bool m_unheard = false;
};

template <class Value>
inline Cell* CellFill::LoadValue(Row& row, Column& column, uint16_t style, Value&& value)
{
    Cell* existing = nullptr;
    Cell* cell = MakeLoaded(row, column, style, existing);
    if (!cell) [[unlikely]]
        return existing ? LoadOver(*existing, row, column, style, value) : nullptr;
    if (value.IsEmpty()) {
        if (style != Cell::NoIndex)
            Mark(*cell, row);
        return cell;
    }
    if (value.Type() == VariantType::Number)
        cell->m_value = value.ToDouble();
    else
        cell->m_value = std::forward<Value>(value);
    Filled(*cell, row, column);
    return cell;
}

inline Cell* CellFill::Load(Row& row, Column& column, uint16_t style, const _st_variant& value)
{
    return LoadValue(row, column, style, value);
}

inline Cell* CellFill::Load(Row& row, Column& column, uint16_t style, _st_variant&& value)
{
    return LoadValue(row, column, style, std::move(value));
}

inline Cell* CellFill::LoadNumber(Row& row, Column& column, uint16_t style, double value)
{
    Cell* existing = nullptr;
    Cell* cell = MakeLoaded(row, column, style, existing);
    if (!cell) [[unlikely]]
        return existing ? LoadOver(*existing, row, column, style, _st_variant(value)) : nullptr;
    cell->m_value = value;
    Filled(*cell, row, column);
    return cell;
}

} // namespace Spreadsheet
