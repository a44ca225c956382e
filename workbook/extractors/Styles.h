#pragma once
// Helpers over a book's format tables: lookups by index, the effective font,
// fill, border, alignment, number format and protection of a cell, the
// overlay of one format on another, and applying a number format or a named
// cell style to a range.

#include "foundation/CellReference.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string_view>

namespace Spreadsheet {
class Book;
class Border;
class Cell;
class Datasheet;
class Fill;
class Font;
class IncrementalStyle;
class Style;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

// The set-mask bit that says a format carries its parent cell-style index;
// the overlay takes the index without raising a bit of its own.
constexpr std::uint32_t MaskParentStyle = 0x10;

// ---- Lookups by index: null for 0xFFFF and for an index past the end.
// They throw CAssertException when the book is missing.
Spreadsheet::Style* Style(Spreadsheet::Book* book, std::uint16_t index);
Spreadsheet::Fill* Fill(Spreadsheet::Book* book, std::uint16_t index);
Spreadsheet::Font* Font(Spreadsheet::Book* book, std::uint16_t index);
Spreadsheet::Border* Border(Spreadsheet::Book* book, std::uint16_t index);

// The format of the first cell style with built-in id 0 or named "Normal"
// (ignoring case); null when the book has none.
Spreadsheet::Style* NormalStyle(Spreadsheet::Book* book);
// The format of the cell style with the name (ignoring case), or null.
Spreadsheet::Style* CellStyleFormat(Spreadsheet::Book* book, std::u16string_view name);
// The name of the style the cell's format descends from; "Normal" when the
// cell, its format or the parent index is missing.
std::u16string CellStyleName(const Spreadsheet::Cell* cell);

// ---- Effective properties of a cell; a missing cell gives null, 576 or 0xFFFF.
Spreadsheet::Fill* Fill(const Spreadsheet::Cell* cell);
Spreadsheet::Font* Font(const Spreadsheet::Cell* cell);
// By sheet-qualified address: the normal style's font where no cell is.
Spreadsheet::Font* Font(Spreadsheet::Book* book, const _st_address& address);
// Merges the normal style's font, the cell format's font and the partial
// format's font into the given font, in that order.
void BuildFont(const Spreadsheet::Cell* cell, Spreadsheet::Font& font);
// A new border: the partial format's edges, then the missing edges from the
// cell format's border (the normal style's when the cell has no format).
Spreadsheet::SharedPtr<Spreadsheet::Border> Border(const Spreadsheet::Cell* cell);
// The alignment word with general alignment resolved by the value's kind:
// numbers right, Booleans centred, anything else left.
std::uint32_t HorizontalAlignment(const Spreadsheet::Cell* cell);
std::uint16_t NumberFormatId(const Spreadsheet::Cell* cell);
// Whether the position is locked: the cell's format (the normal style's
// where no cell is), then the row's and the column's formats; locked when
// none of them sets the lock.
bool IsLocked(Spreadsheet::Datasheet& sheet, std::int32_t row, std::int32_t column);

// ---- Tests.
// Empty, or a string of spaces only (the empty string included).
bool IsBlankValue(const _st_variant& value);
// A missing cell, or a blank value whose format draws no rotation, border or fill.
bool IsBlankCell(const Spreadsheet::Cell* cell);
bool IsDefaultStyle(Spreadsheet::Book* book, std::uint16_t index);
// Whether a position without a cell shows a format of the kind above: its
// row's format, else its column's, else none. The loads make a plain cell
// only where it does not, so that the cell's own format keeps showing.
bool ShowsDefaultWithoutCell(Spreadsheet::Datasheet& sheet, std::int32_t row, std::int32_t column);

// ---- Merges.
// Switches bold, italic, strike-out and underline on (never off) and takes
// a non-automatic colour, a face name and a height the source gives.
void MergeFont(Spreadsheet::Font& target, const Spreadsheet::Font* source);
// Copies each edge the source has and the target lacks.
void MergeBorder(Spreadsheet::Border& target, const Spreadsheet::Border* source);
// Takes every property the other format's set-mask names.
void OverlayStyle(Spreadsheet::Style& format, const Spreadsheet::Style& other);
void OverlayPartialFormat(Spreadsheet::IncrementalStyle& target, const Spreadsheet::IncrementalStyle& source);

// The cell format that applies at the address: the cell's own, else its
// row's, else its column's; null when none of them has one.
Spreadsheet::Style* CellStyleAt(Spreadsheet::Book* book, const _st_address& address);

// ---- Range operations, with screen updating off.

// One change of a part of cell formats (a number format, a font attribute,
// an alignment, a fill), applied by ApplyFormatChange.
class CFormatChange {
public:
    virtual ~CFormatChange() = default;
    // The row or column format (null for none) with the change; false when
    // it already shows the change.
    virtual bool ChangeLine(Spreadsheet::Book& book, const Spreadsheet::Style* format, Spreadsheet::Style& changed) const = 0;
    // The cell's own format with the change; false when the cell already
    // shows it.
    virtual bool ChangeCell(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, Spreadsheet::Style& changed) const = 0;
    // True: every row or column changes its own format and none stops the
    // command. False: the first row or column decides; when it already shows
    // the change nothing at all changes, else all take its changed format.
    virtual bool ChangesEachLine() const { return false; }
    // Whether cells of hidden rows and columns change too.
    virtual bool ReachesHidden() const { return false; }
};

// Applies the change at the level the range addresses. Entire rows (or
// columns) change the row (column) formats and then the cells of the used
// range among them; the whole sheet the cells of the used range; any other
// range each of its cells, created where missing so that a value typed there
// later shows the format. A range that runs to the sheet's last row or
// column stops at the used range's edge in that direction, so no selection
// ever fills the sheet with empty cells. Fails "Impl::SetFont: Workbook
// object is NULL" without a book.
void ApplyFormatChange(const _st_range& range, Spreadsheet::Datasheet& sheet, const CFormatChange& change);
// The part of a plain range that the range commands walk: a range that runs
// to the sheet's last row or column stops at the used range's edge there
// (invalid when the sheet has no used range); any other range is itself.
_st_range ClipToData(const _st_range& range, const _st_ref& used);
void ApplyNumberFormat(const _st_range& range, Spreadsheet::Datasheet& sheet, std::uint16_t numberFormat);
// The named cell style (ignoring case), else the one with built-in id 0.
void ApplyCellStyle(const _st_range& range, Spreadsheet::Datasheet& sheet, std::u16string_view name);

// The twelve built-in cell styles, each only when no cell style has its
// built-in id.
void BuildBuiltinStyles(Spreadsheet::Book& book);

} // namespace SpreadsheetExtractors
