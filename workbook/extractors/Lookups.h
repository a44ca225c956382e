#pragma once
// Finding the model's books, sheets, cells, defined names and tables, and
// naming a new sheet. Missing things give null, the empty value or the
// invalid marker.

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string_view>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
class DefinedName;
class Sheet;
namespace Tables {
class Table;
}
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

// The open book with the name, ignoring case; a name with an extension (and
// perhaps a folder) also finds the book named by its file title.
Spreadsheet::Book* FindBook(std::u16string_view name);
// The open book whose full path equals the path exactly, as the file system
// compares names.
Spreadsheet::Book* FindBookByPath(std::u16string_view path);
// Keeps the book alive while it is still among the application's books.
Spreadsheet::SharedPtr<Spreadsheet::Book> LockBook(Spreadsheet::Book* book);

// The cell of a datasheet by sheet index, created when asked.
Spreadsheet::Cell* Cell(Spreadsheet::Book* book, std::uint16_t sheetIndex, std::int32_t row, std::int32_t column,
                        bool create);
Spreadsheet::Cell* CellByRef(Spreadsheet::Book* book, const _st_address& address);
// The existing cell at the reference's first cell.
Spreadsheet::Cell* CellByRef(Spreadsheet::Book* book, const _st_ref& reference);
// The top-left cell of the merged area the cell is in, else the cell.
Spreadsheet::Cell* MergeAnchor(Spreadsheet::Cell* cell);
// A string names a sheet; a number n is the n-th sheet in tab order (from 1).
Spreadsheet::Sheet* SheetByValue(Spreadsheet::Book* book, const _st_variant& value);

// The book-level name with the identifier, else the first sheet-level one.
Spreadsheet::DefinedName* Name(Spreadsheet::Book* book, std::uint16_t identifier);
// The definition of the name, following names that name a name; the empty
// value for a missing name or a circle of names.
_st_variant NameValue(Spreadsheet::Book* book, std::uint16_t identifier);
// A non-reference is itself; a name gives its value; an area the value of
// its first cell (empty where no cell is).
_st_variant OperandValue(Spreadsheet::Book* book, const _st_variant& value);
Spreadsheet::Tables::Table* TableById(Spreadsheet::Book* book, std::uint16_t identifier);
// True when every existing row's cell in the column is blank.
bool IsColumnBlank(const Spreadsheet::Datasheet& sheet, std::int32_t column);

// A new datasheet under the book's first free sheet index, named "Sheet"
// and the first number from that index that no sheet has as name or code
// name, added to the book.
Spreadsheet::Datasheet* AddSheet(Spreadsheet::Book& book);

// A reference operand as a plain area: names are followed, table references
// become the cells their items select (the origin gives "this row").
_st_ref ResolveReference(Spreadsheet::Book* book, const _st_ref& operand, const _st_ref& origin);

} // namespace SpreadsheetExtractors
