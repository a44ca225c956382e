#pragma once
// Sheet names inside reference text ('My Sheet'!A1, Data!B2).

#include <string>
#include <string_view>

namespace Spreadsheet {

// True when the name cannot stand bare before "!": it is empty, holds a
// character other than an ASCII letter, digit or "_", starts with a digit, or
// reads as a cell reference (A1, XFD10, R1C1, R2, C).
bool SheetNameNeedsQuotes(std::u16string_view name);

// Appends the name, in apostrophes with inner apostrophes doubled when it
// needs them, so that the printed reference reads back as the same sheet.
void AppendSheetName(std::u16string& out, std::u16string_view name);

} // namespace Spreadsheet
