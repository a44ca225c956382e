#pragma once
// A worksheet's page setup in its Setup, WsBool, margin and page break
// records: what the load takes from them, and the save's copies of them
// carrying what a user or a macro changed since.

#include "storage/xls/Substream.h"

namespace Spreadsheet {
class Datasheet;
}

namespace Xls::PageRecords {

// The sheet's own records (not an embedded chart's, not a custom view's)
// into its page settings and page setup, its manual breaks included.
void Apply(Spreadsheet::Datasheet& sheet, const CSubstream& substream);

// The records before the cell table, with Setup and WsBool replaced by
// copies where the sheet's scale, orientation, paper or fit flag differs
// from what they read as, and added in their place when the sheet had none.
// Records left alone are the same objects, so their bytes go out unchanged.
void Update(CSubstream& records, Spreadsheet::Datasheet& sheet);

} // namespace Xls::PageRecords
