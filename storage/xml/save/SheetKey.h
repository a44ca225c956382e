#pragma once
// The key of a sheet's scrambled visibility: its tab name in the ANSI code
// page, as the reader and the writer both form it.

#include "model/Sheet.h"
#include "platform/CodePage.h"

#include <string>

namespace XmlStorage::Save {

inline std::string SheetKey(const Spreadsheet::Sheet& sheet)
{
    return Platform::EncodeCodePage(sheet.Name(), Platform::kAnsiCodePage);
}

} // namespace XmlStorage::Save
