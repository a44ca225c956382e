#pragma once
// The formulas of conditional formats and validation rules are plain text:
// each one read becomes a new expression of the book, bound to the sheet
// being read, and is compiled only when the workbook layer needs it.

#include "storage/xml/load/LoadContext.h"

#include "foundation/CellRange.h"

#include <vector>

namespace Spreadsheet {
class Expression;
}

namespace XmlStorage::Load {

// Appended to the book's expression list; the list owns it.
Spreadsheet::Expression* NewSheetExpression(CContext& context, Utils::CStringRef text);

// The ranges of a ref attribute, parsed on the sheet being read; pieces that
// name no range are dropped.
std::vector<_st_range> SheetRanges(CContext& context, Utils::CStringRef text);

} // namespace XmlStorage::Load
