/*
 * Finds the worksheet a parsed reference lies on: RangeSheet turns away what is not a plain area
 * of this book, then passes the sheet index to WorksheetAt.
 */
#include "views/CellLinks.h"

#include "model/Sheets.h"

namespace SpreadsheetControls::cell_links_detail {

Spreadsheet::Datasheet* WorksheetAt(Spreadsheet::Book& book, std::uint16_t index)
{
    if (index == _st_address::NoSheet)
        return nullptr;
    return Spreadsheet::Cast::To<Spreadsheet::Datasheet>(book.GetSheets().Item(index));
}

Spreadsheet::Datasheet* RangeSheet(Spreadsheet::Book& book, const _st_ref& reference)
{
    // Cells of another book, names and tables are not cells of this book.
    if (!reference.IsValid() || !reference.IsArea() || reference.IsRefError() || reference.book != _st_ref::ThisBook ||
        !reference.range.IsValid())
        return nullptr;
    const _st_range& r = reference.range;
    // Callers count rows as last - first + 1, so a reversed range from 5 to 3 would give -1.
    if (r.first.row < 0 || r.first.column < 0 || r.last.row < r.first.row || r.last.column < r.first.column)
        return nullptr;
    return WorksheetAt(book, reference.sheet);
}

} // namespace SpreadsheetControls::cell_links_detail
