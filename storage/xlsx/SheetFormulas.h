#pragma once
// What the readers of a sheet's rules share: the formulas of conditional
// formats and validation rules become expressions of the book bound to the
// sheet, their ranges come from the book's range-list parser, and the
// extension elements live in vocabularies of their own.

#include "storage/xlsx/PartXml.h"

#include "foundation/CellRange.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
class Expression;
} // namespace Spreadsheet

namespace Xlsm::Xml {
// The 2009 extensions of worksheets (x14:) and their formula and range
// texts (xm:).
inline constexpr std::string_view X14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
inline constexpr std::string_view XmNs = "http://schemas.microsoft.com/office/excel/2006/main";
} // namespace Xlsm::Xml

namespace Xlsm::Load {

// A new expression appended to the book's expression table, owned by the
// sheet, with the text as its formula (a leading "=" dropped). The table
// keeps it.
Spreadsheet::Expression* NewSheetExpression(Spreadsheet::Book& book, uint16_t sheet, std::string_view text);

// The ranges of a list of references separated by spaces, read on the
// sheet; pieces that name no range are dropped.
std::vector<_st_range> SheetRanges(Spreadsheet::Book& book, uint16_t sheet, std::string_view text);

// Whether the formula text holds a reference across several sheets
// ("Jan:Mar!B1", "'North Side:South Side'!B1", "[1]First:Last!A1"), which
// the book would narrow to one sheet: such a formula keeps the file's
// value and text. A sheet's name never holds ':', so a ':' in the sheet
// part of a reference is such a span. Texts in quotes and brackets are
// skipped.
bool SpansSeveralSheets(std::u16string_view formula);
// Whether the formula text names a name of one sheet of another book
// ("[1]Defines!Rate"), which the book does not hold.
bool NamesExternalSheetName(std::u16string_view formula);
// Whether the formula text calls a function of a newer version by its
// file prefix ("_xlfn.LET(...)") that the program does not have: no VBA
// function can carry that name, so it could only give #NAME?.
bool CallsMissingNewerFunction(std::u16string_view formula);
// Whether a formula read from a file keeps the file's value and text
// rather than being compiled: any of the three above.
inline bool KeepsFileFormula(std::u16string_view formula)
{
    return SpansSeveralSheets(formula) || NamesExternalSheetName(formula) || CallsMissingNewerFunction(formula);
}

// Whether the formula text names a table ("Sales[Qty]", "Sales[#Totals]")
// the book does not hold yet, or bare one of the later tables (names
// upper-cased).
bool NamesTableNotHeld(const Spreadsheet::Book& book, std::u16string_view formula,
                       const std::set<std::u16string>& laterTables);

// The formula text as it reads when copied rows down and columns right
// (negative: up, left): each relative part of a cell, column or row
// reference moves, absolute ones stay, and a reference moved off the grid
// becomes #REF!. Texts, names and function calls stay as they are. For a
// copy of a shared formula whose text the book does not compile.
std::u16string ShiftedFormula(std::u16string_view formula, int32_t rows, int32_t columns);

// A 16-bit index attribute: none (all ones) when missing or outside
// 0..0xFFFE.
uint16_t IndexOrNone(const Xml::CElement& element, std::string_view name);

} // namespace Xlsm::Load
