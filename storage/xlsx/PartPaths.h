#pragma once
// Where a save finds the book's parts: through the package relationships,
// as the load does, so that a package whose parts have other names than the
// usual ones is saved into the parts it came with.

#include <string>
#include <string_view>

namespace Xlsm {

class CRoot;

namespace Save {

// The workbook part the package relationships name; the usual
// "xl/workbook.xml" where they name none.
std::u16string WorkbookPath(const CRoot& root);
// The part the workbook's first internal relationship of the type (the Type
// after its last "/") targets; usual where none does.
std::u16string BookPartPath(const CRoot& root, std::u16string_view typeName, std::u16string_view usual);
// The same for the package's own relationships (document properties).
std::u16string PackagePartPath(const CRoot& root, std::u16string_view typeName, std::u16string_view usual);

} // namespace Save
} // namespace Xlsm
