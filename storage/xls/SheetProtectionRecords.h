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

// The sheet's own protection records and, when they say protected, its
// protection feature header (the actions allowed) into its protection
// options; a sheet without the records keeps the options it has.
void Apply(Spreadsheet::Sheet& sheet, const CSubstream& substream);

// The records before the cell table, with the protection records rewritten
// in their place (or added after the page setup) where the sheet's
// protection, its object and scenario locks or its password verifier
// differ from what they read as. Records left alone are the same objects,
// so an untouched sheet's bytes go out unchanged; true when they were
// rewritten.
bool Update(CSubstream& records, const Spreadsheet::Sheet& sheet);

// The whole sheet's records, their protection records already updated,
// with the protection feature header rewritten in its place (or added, at
// from or later, before the table features, header and footer records and
// the end) where the actions a protected sheet allows differ from what the
// records read as (without a header: none but selecting), or where the
// protection records were rewritten and the header's objects and scenarios
// bits no longer match them. The header of an unprotected sheet is neither
// read nor written.
void UpdateAllowed(CSubstream& records, const Spreadsheet::Sheet& sheet, std::uint32_t from, bool recordsChanged);

} // namespace Xls::ProtectionRecords
