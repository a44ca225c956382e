#pragma once
// The shared-string table of a save, built from the strings the book's cells
// hold now.

#include "storage/xls/Substream.h"

namespace SpreadsheetExtractors {
class CSharedStrings;
}

namespace Xls::Save {

// Appends a new SST holding the collected strings as plain text (runs and
// phonetic data of loaded strings are not written back) and the ExtSST that
// indexes it, filled while the SST is written.
void BuildSst(const SpreadsheetExtractors::CSharedStrings& strings, CSubstream& globals);

// Strings per ExtSST bucket for a table of that many strings.
std::uint16_t StringsPerBucket(std::uint32_t uniqueCount);

} // namespace Xls::Save
