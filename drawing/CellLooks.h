#pragma once
// What a cell shows besides its text and borders, drawn the same way by the
// grid and on printed pages: the data bar and the icon its conditional
// formats give it.

#include "foundation/Geometry.h"

#include <cstdint>

namespace Spreadsheet {
class Book;
class Cell;
} // namespace Spreadsheet

namespace DrawingLib {

class IDeviceContext;

// The cell's data bar, when a conditional format gives it one, in the cell
// rectangle less the inset on every side.
void DrawCellDataBar(IDeviceContext& dc, const Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                     const CRect& cellRect, int inset);

// The icon a conditional format shows in the cell, or -1.
std::int32_t CellIcon(Spreadsheet::Book& book, const Spreadsheet::Cell& cell);

} // namespace DrawingLib
