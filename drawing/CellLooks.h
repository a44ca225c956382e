#pragma once
// What a cell shows besides its text and borders, drawn the same way by the
// grid and on printed pages: a fill of a pattern or a gradient, and the data
// bar and the icon its conditional formats give it.

#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"

#include <cstdint>

namespace Spreadsheet {
class Book;
class Cell;
class Fill;
} // namespace Spreadsheet

namespace DrawingLib {

class IDeviceContext;
namespace Fill {
class CFill;
}

// The fill that paints a cell fill of a pattern or a gradient from its two
// colours; null for no fill and for a solid fill, which is a plain
// rectangle of its colour.
CstSharedPtr<Fill::CFill> CellPatternFill(const Spreadsheet::Book& book, const Spreadsheet::Fill& fill);

// The cell's data bar, when a conditional format gives it one, in the cell
// rectangle less the inset on every side.
void DrawCellDataBar(IDeviceContext& dc, const Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                     const CRect& cellRect, int inset);

// The icon a conditional format shows in the cell, or -1.
std::int32_t CellIcon(const Spreadsheet::Cell& cell);

} // namespace DrawingLib
