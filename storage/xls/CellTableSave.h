#pragma once
// The cell table of a saved worksheet, regenerated from the datasheet: the
// Row record of each row that needs one and the cell records of each row
// (MulBlank and MulRk runs, RK, Number, BoolErr, LabelSst, Blank, and
// Formula with its Array, ShrFmla and String records).

#include "storage/xls/Record.h"

#include "model/Datasheet.h"
#include "model/Row.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Xls::Records {
class CRow;
}

namespace Xls::Save {

struct CContext;

// The RK form of x, when it has one.
bool RkEncode(double x, std::uint32_t& rk);

// The 8-byte cached result of a Formula record for a cell's value.
void CachedValue(const _st_variant& value, std::uint8_t (&out)[8]);

// A row height of the model in twips as the screen shows it.
std::uint16_t HeightToTwips(std::int32_t height);

// Takes each record of the table as it is made: a table of a million cells
// is written as it is walked, never held as record objects. The record
// lives for the call only.
class CRecordSink {
public:
    virtual ~CRecordSink() = default;
    virtual void Put(const Records::CRecord& record) = 0;
    // A whole record already in its file form: header (id, body size) and
    // body. The plain cell records come this way, with no object made.
    virtual void PutBytes(const std::uint8_t* record, std::uint32_t size) = 0;
};

// The cells of a sheet's rows by column number, through the sheet's column
// objects looked up once: walking a row costs one grid step per column.
class CRowCells {
public:
    explicit CRowCells(Spreadsheet::Datasheet& sheet);
    Spreadsheet::Datasheet& Sheet() const { return m_sheet; }
    // The first and last column of the sheet's used range.
    std::int32_t FirstColumn() const { return m_first; }
    std::int32_t LastColumn() const { return m_last; }
    // The cell of row at column (within FirstColumn .. LastColumn); null when none.
    const Spreadsheet::Cell* Find(const Spreadsheet::Row& row, std::int32_t column) const;

private:
    Spreadsheet::Datasheet& m_sheet;
    std::int32_t m_first = 0;
    std::int32_t m_last = -1;
    // Storage index of each column's object from m_first on; -1 when the
    // column has none (and so no cells).
    std::vector<std::int32_t> m_columnSlots;
};

// Calls visit(cell) for every cell of the sheet's used range, row by row up
// to each row's last used column, in the order the cell table is written.
template <class Visit>
void ForEachUsedCell(Spreadsheet::Datasheet& sheet, Visit&& visit)
{
    const _st_ref& used = sheet.UsedRange();
    if (!used.IsArea() || !used.range.IsValid())
        return;
    const CRowCells cells(sheet);
    for (std::int32_t r = used.range.first.row; r <= used.range.last.row; ++r) {
        const Spreadsheet::Row* row = sheet.FindRow(r);
        if (!row)
            continue;
        const std::int32_t last = std::min(row->LastUsedColumn(), cells.LastColumn());
        for (std::int32_t c = cells.FirstColumn(); c <= last; ++c)
            if (const Spreadsheet::Cell* cell = cells.Find(*row, c))
                visit(*cell);
    }
}

// Puts the Row record of row, or nothing when the row has default
// attributes and the block already has one or this is not its last row.
// True when a record was put. fileRow is the file's Row record of this row,
// if any: its height in twips is kept while the row shows that height, so
// that saves do not move heights by the rounding to screen pixels.
bool AppendRow(const CRowCells& cells, std::int32_t row, const Records::CRow* fileRow, bool blockHasRow,
               bool lastOfBlock, CRecordSink& out);

// Puts the cell records of row in column order. Fails with
// CAssertException naming the cell when a formula cannot be written.
void AppendCells(CContext& context, const CRowCells& cells, std::int32_t row, CRecordSink& out);

} // namespace Xls::Save
