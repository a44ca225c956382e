#pragma once
// A saved worksheet: its old substream with the records that carry the
// datasheet's content (Dimensions, the cell table, merged ranges, the code
// name) regenerated, every other record copied in order, written with the
// stream offsets of its Index and DBCell records filled in.

#include "storage/xls/Substream.h"

#include <cstdint>
#include <vector>

namespace Xls::Save {

struct CContext;

// Builds the new substream into out from the old one (in, from its BOF)
// and the book's sheet with the number sheetIndex. Fails with
// CAssertException "Worksheet: Invalid sheet" when that sheet is no
// datasheet. Returns the first cell record of every row of the new cell
// table, to which the DBCell records point, in the order of the records.
std::vector<const Records::CRecord*> BuildWorksheet(CContext& context, CSubstream& out, const CSubstream& in,
                                                 std::uint16_t sheetIndex);

// Writes a worksheet substream built by BuildWorksheet at the stream's
// position, then writes its Index record again with the positions of
// DefColWidth and of every DBCell.
void WriteWorksheet(CContext& context, const CSubstream& records, const std::vector<const Records::CRecord*>& firstCells);

// Both: the whole save of one worksheet.
void Worksheet(CContext& context, CSubstream& out, const CSubstream& in, std::uint16_t sheetIndex);

} // namespace Xls::Save
