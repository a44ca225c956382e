#pragma once
// The code names a loaded file gives its sheets, applied as one set: a file
// whose sheets were renamed or reordered names them in an order in which
// each name is, for a moment, another sheet's module's.

#include <string>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Sheet;
} // namespace Spreadsheet

namespace WbLib {

// Each sheet with the code name its file gives it (empty: none). A sheet
// without one, or given a name an earlier sheet of the list or a module that
// is no sheet's has, is named after its tab, or, when another module has
// that name, after the first free "SheetN". Answers the code names so given
// up, in the list's order.
std::vector<std::u16string> ApplyCodeNames(const std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>>& codeNames);

} // namespace WbLib
