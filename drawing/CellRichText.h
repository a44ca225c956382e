#pragma once
// How a cell's text of runs is laid out, the same on the grid and on paper.

#include "drawing/RichText.h"

namespace Spreadsheet {
class Book;
class Cell;
class Font;
} // namespace Spreadsheet

namespace TextDrawingUtils {

// The format a cell's runs are laid out in: runs without looks of their own
// take the cell's font (and its colour), lines wrap when the cell wraps, and
// the text stands in the box's height as the cell's vertical alignment
// places plain text. The box's top is the cell's top; its height runs down
// (negative, as the grid's units go up), and its width is the room the runs
// have. Runs line up on the left: callers move them for the horizontal
// alignment, as the room beside the cell decides.
CTextFormat CellRichTextFormat(Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                               const Spreadsheet::Font& font, int width, int height, double zoom);

// A cell whose text is turned draws its runs as its plain text turns: on
// one turned line, their bounds placed in the cell as its alignment places
// plain text (general text at the end, as plain turned text stands). False,
// drawing nothing, for a cell that is not turned or has no runs. The
// rectangle is the cell's, y up.
bool DrawTurnedCellRichText(DrawingLib::IDeviceContext& dc, Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                            const CRect& cellRect, double zoom);

} // namespace TextDrawingUtils
