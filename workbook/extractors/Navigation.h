#pragma once
// Keyboard-style navigation over a datasheet's used range: the end of a
// block of data, the next unlocked cell and the current region.

#include "foundation/CellReference.h"

namespace Spreadsheet {
class Book;
class Datasheet;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

enum Direction : int { DirectionDown = 1, DirectionUp = 2, DirectionLeft = 3, DirectionRight = 4 };

// The range grown over the neighbouring filled rows and non-blank columns,
// within the used range.
_st_ref CurrentRegion(Spreadsheet::Datasheet& sheet, const _st_range& range);
_st_ref CurrentRegion(Spreadsheet::Book& book, const _st_ref& reference);
// Where Ctrl and an arrow key go from the position: the edge of the block of
// data, or the next filled cell after a gap, never past the used range.
_st_point End(const Spreadsheet::Datasheet& sheet, _st_point position, int direction);
// Moves only the edge of the range that faces the direction.
_st_range EndOfRange(const Spreadsheet::Datasheet& sheet, const _st_range& range, int direction);
// The next cell of the used range that is not locked, in the direction's
// scanning order; the invalid position when every used cell is locked.
_st_point NextUnlockedCell(Spreadsheet::Datasheet& sheet, _st_point position, int direction);

} // namespace SpreadsheetExtractors
