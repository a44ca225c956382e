#pragma once
// A shared string's formatting runs and the model's rich text of a cell,
// each made from the other: runs name font records, rich text carries the
// looks themselves.

#include "storage/xls/SstRecords.h"

#include "foundation/SharedPtr.h"

#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
namespace RichText {
class Text;
}
} // namespace Spreadsheet

namespace Xls {

// The text as runs over the book's fonts (file font numbers, which skip 4).
// Characters before the first run keep the cell's font. Runs that name no
// font of the book, start past the text or do not follow the one before
// are passed over; null when none is left.
Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>
RichTextOfRuns(Spreadsheet::Book& book, std::u16string_view text,
               const std::vector<Records::CSharedString::Run>& runs);

// The runs of the cell's rich text, each naming the file font number of its
// looks over the cell's font; fonts the book's table lacks are added to it,
// so that the save writes them with the others. Empty when the runs' texts
// do not make up the cell's text, or the font table has no room left.
std::vector<Records::CSharedString::Run> RunsOfRichText(Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                                                         const Spreadsheet::RichText::Text& rich);

} // namespace Xls
