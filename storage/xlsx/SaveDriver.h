#pragma once
// The save of a book into a package: the package the book came from is read
// whole, the parts this storage understands are rewritten from the book,
// every other part passes through, and the new package replaces the target
// in one step. Failures are Spreadsheet::Exception.

#include "platform/Zip.h"

#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace Xlsm {

class CRoot;

namespace Save {

// The package the book came from is read within the limits (those of a
// load unless given).
void Book(const std::u16string& target, Spreadsheet::Book& book, const Platform::ZipLimits& limits = {});

// The steps, each on the package tree.
void RemoveCalcChain(CRoot& root);
void VbaProject(CRoot& root, Spreadsheet::Book& book);
// A target without macros loses the project part and what points to it.
void DropVbaProject(CRoot& root);
// The workbook part's content type as the target's kind needs it.
void WorkbookContentType(CRoot& root, bool macroEnabled);
void WritePackage(const CRoot& root, const std::u16string& target);

inline constexpr const char16_t* VbaProjectType = u"http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr const char16_t* CodeName = u"{7A2D7E96-6E34-419A-AE5F-296B3A7E7977}";

} // namespace Save
} // namespace Xlsm
