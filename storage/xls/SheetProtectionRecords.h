#pragma once
// A worksheet's protection in its Protect, ScenarioProtect, ObjProtect and
// Password records: what the load takes from them, and the save's copies
// of them carrying what a macro changed since.

#include "storage/xls/Substream.h"

namespace Spreadsheet {
class Sheet;
}

namespace Xls::ProtectionRecords {

// The sheet's own protection records into its protection options; a sheet
// with none keeps the options it has.
void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream);

// The records before the cell table, with the protection records rewritten
// in their place (or added after the page setup) where the sheet's
// protection, its object and scenario locks or its password verifier
// differ from what they read as. Records left alone are the same objects,
// so an untouched sheet's bytes go out unchanged.
void Update(CSubstream& records, const Spreadsheet::Sheet& sheet);

} // namespace Xls::ProtectionRecords
