#pragma once
// A worksheet's protection in its Protect, ScenarioProtect, ObjProtect and
// Password records and its protection feature header: what the load takes from them, and the save's copies
// of them carrying what a macro changed since.

#include "storage/xls/Substream.h"

#include <cstdint>

namespace Spreadsheet {
class Sheet;
}

namespace Xls::ProtectionRecords {

// The sheet's own protection records and protection feature header (the
// actions allowed while protected) into its protection options; a sheet
// with none keeps the options it has.
void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream);

// The records before the cell table, with the protection records rewritten
// in their place (or added after the page setup) where the sheet's
// protection, its object and scenario locks or its password verifier
// differ from what they read as. Records left alone are the same objects,
// so an untouched sheet's bytes go out unchanged.
void Update(CSubstream& records, const Spreadsheet::Sheet& sheet);

// The whole sheet's records, with the protection feature header rewritten
// in its place (or added, at from or later, before the table features,
// header and footer records and the end) where the actions the sheet
// allows while protected differ from what it reads as (a sheet without
// one: none but selecting).
void UpdateAllowed(CSubstream& records, const Spreadsheet::Sheet& sheet, std::uint32_t from);

} // namespace Xls::ProtectionRecords
