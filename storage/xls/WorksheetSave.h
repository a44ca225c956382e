#pragma once
// A saved worksheet: its old substream with the records that carry the
// datasheet's content (Dimensions, the cell table, merged ranges, the code
// name) regenerated, the page setup, column and protection records
// rewritten where the sheet changed them, every other record copied in
// order, written with the stream offsets of its Index and DBCell records
// filled in.

#include "storage/xls/Substream.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Spreadsheet {
class Datasheet;
}

namespace Xls::Records {
class CRow;
}

namespace Xls::Save {

struct CContext;

// Where and what the cell table of a built substream is: it is written from
// the sheet when the writer comes to it, not held as records.
struct CCellTablePlan {
    Spreadsheet::Datasheet* sheet = nullptr;
    // The index of the record of the built substream the table comes before.
    std::uint32_t at = 0;
    // The rows that need a record, in order; every 32 of them make a block.
    std::vector<std::int32_t> rows;
};

// Builds the new substream into out from the old one (in, from its BOF)
// and the book's sheet with the number sheetIndex, all but its cell table,
// whose place and rows it returns. Fails with CAssertException "Worksheet:
// Invalid sheet" when that sheet is no datasheet.
CCellTablePlan BuildWorksheet(CContext& context, CSubstream& out, const CSubstream& in, std::uint16_t sheetIndex);

// Writes a worksheet substream built by BuildWorksheet at the stream's
// position, its cell table in blocks of rows each ended by a DBCell that
// points back at the block's Row records and first cells, then writes its
// Index record again with the positions of DefColWidth and of every DBCell.
// Fails as AppendCells when a cell cannot be written.
void WriteWorksheet(CContext& context, const CSubstream& records, const CCellTablePlan& table);

// Both: the whole save of one worksheet.
void Worksheet(CContext& context, CSubstream& out, const CSubstream& in, std::uint16_t sheetIndex);

} // namespace Xls::Save
