#pragma once
// The save of a book to an .xls file: the file the book came from is read
// again whole, its "Workbook" stream re-read and rewritten from the book, its
// VBA project storage rewritten when the project changed, and the result
// written to the target in one step (a failed save leaves the target as it
// was).

#include "storage/xls/Substream.h"

#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace Xls::Save {

struct CContext;

// A sheet substream re-read from the source, with its tab identifier and
// the old BoundSheet8 record that named it (null when there was none).
struct CSheetSubstream {
    std::uint16_t tabId = 1;
    CSubstream records{u"Worksheet"};
    Records::Ptr boundSheet;
};

// Saves the book to the path; a book without a source path saves nothing.
void Book(const std::u16string& path, Spreadsheet::Book& book);

// Rewrites the stream of the context from the re-read substreams and the
// book, leaving the stream at the end of what it wrote.
void WriteWorkbook(CContext& context, const CSubstream& globals, std::vector<CSheetSubstream>& sheets);

} // namespace Xls::Save
