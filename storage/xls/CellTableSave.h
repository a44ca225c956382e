#pragma once
// The cell table of a saved worksheet, regenerated from the datasheet: the
// Row record of each row that needs one and the cell records of each row
// (MulBlank and MulRk runs, RK, Number, BoolErr, LabelSst, Blank, and
// Formula with its Array, ShrFmla and String records).

#include "storage/xls/Substream.h"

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

// Appends the Row record of row, or nothing when the row has default
// attributes and the block already has one or this is not its last row.
// True when a record was appended.
bool AppendRow(const Spreadsheet::Datasheet& sheet, std::int32_t row, bool blockHasRow, bool lastOfBlock,
               CSubstream& out);

// Appends the cell records of row in column order. Fails with
// CAssertException naming the cell when a formula cannot be written.
void AppendCells(CContext& context, Spreadsheet::Datasheet& sheet, std::int32_t row, CSubstream& out);

} // namespace Xls::Save
