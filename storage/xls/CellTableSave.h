#pragma once
// The cell table of a saved worksheet, regenerated from the datasheet: the
// Row record of each row that needs one and the cell records of each row
// (MulBlank and MulRk runs, RK, Number, BoolErr, LabelSst, Blank, and
// Formula with its Array, ShrFmla and String records).

#include "storage/xls/Record.h"

#include <cstdint>

namespace Spreadsheet {
class Datasheet;
}

namespace Xls::Save {

struct CContext;

// The RK form of x, when it has one.
bool RkEncode(double x, std::uint32_t& rk);

// A row height of the model in twips as the screen shows it.
std::uint16_t HeightToTwips(std::int32_t height);

// Takes each record of the table as it is made: a table of a million cells
// is written as it is walked, never held as record objects. The record
// lives for the call only.
class CRecordSink {
public:
    virtual ~CRecordSink() = default;
    virtual void Put(const Records::CRecord& record) = 0;
};

// Puts the Row record of row, or nothing when the row has default
// attributes and the block already has one or this is not its last row.
// True when a record was put.
bool AppendRow(const Spreadsheet::Datasheet& sheet, std::int32_t row, bool blockHasRow, bool lastOfBlock,
               CRecordSink& out);

// Puts the cell records of row in column order. Fails with
// CAssertException naming the cell when a formula cannot be written.
void AppendCells(CContext& context, Spreadsheet::Datasheet& sheet, std::int32_t row, CRecordSink& out);

} // namespace Xls::Save
