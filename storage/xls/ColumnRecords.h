#pragma once
// A worksheet's ColInfo records (widths, hidden flags and formats of its
// columns) as the save writes them: the source's records while the sheet's
// columns still read as they say, else records made from the columns.

#include "storage/xls/Substream.h"

namespace Spreadsheet {
class Datasheet;
}

namespace Xls::ColumnRecords {

// The sheet's own records before its cell table (records), built from its
// source substream (source, as the load read it): when a column of the
// file's grid no longer has the width, hidden flag or format the source's
// ColInfo records gave it, they are replaced by records of every column
// that differs from the standard, each keeping the outline bits of the
// source's record that covered it. Else the records stay the same objects,
// so their bytes go out unchanged.
void Update(CSubstream& records, const CSubstream& source, Spreadsheet::Datasheet& sheet);

} // namespace Xls::ColumnRecords
