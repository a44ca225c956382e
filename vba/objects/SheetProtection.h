#pragma once
// What VBA changes of a sheet's protection: Protect and EnableSelection of
// worksheets, Unprotect of every sheet. Each answers whether it knew the
// name; refusals reach VBA as sheet errors.

#include "vba/VbObject.h"

#include "model/Sheet.h"

#include <string>

namespace VBE {

bool InvokeSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments);
bool GetSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result);
bool SetSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, const _st_variant& value);

// The 16-bit verifier a password text gets (through the ANSI code page);
// false when the text is too long for one.
bool SheetPasswordVerifier(std::u16string_view password, std::uint16_t& verifier);

} // namespace VBE
