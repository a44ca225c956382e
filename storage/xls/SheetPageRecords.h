#pragma once
// A sheet's page setup in its Setup, WsBool, margin and page break
// records: what the load takes from them, and the save's copies of them
// carrying what a user or a macro changed since. A chart sheet's substream
// holds Setup and the margins, but no WsBool nor breaks.

#include "storage/xls/Substream.h"

namespace Spreadsheet {
class Sheet;
}

namespace Xls::PageRecords {

// The sheet's own records (not an embedded chart's, not a custom view's)
// into its page settings and page setup, its manual breaks included.
void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream);

// The records before the cell table, with Setup and WsBool replaced by
// copies where the sheet's scale, orientation, paper or fit flag differs
// from what they read as, and added in their place when the sheet had none.
// Records left alone are the same objects, so their bytes go out unchanged.
// A chart sheet's fit flag has no record to go to and stays unwritten.
void Update(CSubstream& records, const Spreadsheet::Sheet& sheet);

} // namespace Xls::PageRecords
