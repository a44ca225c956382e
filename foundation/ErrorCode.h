#pragma once
// Error values of cells and formulas. The codes are those of the binary
// workbook format, so they pass through files unchanged.

#include <cstdint>
#include <string_view>

namespace Spreadsheet {

enum ErrorCode : uint32_t {
    ErrorNull = 0,    // #NULL!
    ErrorDiv0 = 7,    // #DIV/0!
    ErrorValue = 15,  // #VALUE!
    ErrorRef = 23,    // #REF!
    ErrorName = 29,   // #NAME?
    ErrorNum = 36,    // #NUM!
    ErrorNA = 42,     // #N/A
    ErrorData = 43,   // #DATA!
};

// "#DIV/0!" and the like; empty for a code that is not an error.
std::u16string_view ErrorText(uint32_t code);
// "#div/0!" and the like; empty for #DATA! and for codes that are not errors.
std::u16string_view ErrorTextLower(uint32_t code);

// The code of an error literal, ignoring letter case ("#name!" reads as
// #NAME?); any other text gives #VALUE!.
uint32_t ParseErrorLiteral(std::string_view text);

} // namespace Spreadsheet
