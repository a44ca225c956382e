#pragma once
// Reading and setting the selection that a window's view of a datasheet
// keeps: a list of selected areas, an active cell and an anchor.

#include "foundation/CellReference.h"

#include <vector>

namespace Spreadsheet {
class Book;
class Datasheet;
class Window;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

// The first selected area of the active book's active window on its active
// datasheet; invalid when any of them is missing or nothing is selected.
_st_ref ActiveCell();
_st_ref ActiveCellOfSheet(Spreadsheet::Datasheet& sheet);
_st_ref ActiveCellOfWindow(Spreadsheet::Window& window);
// Activates the areas' sheet; the first area's first cell becomes the
// active cell, its last cell the anchor, and the list the selection.
void SetSelection(Spreadsheet::Book& book, const std::vector<_st_ref>& areas);
// Selects the one area in the book's active window; a single merged cell
// widens to its merged area.
void SelectInBook(Spreadsheet::Book& book, const _st_ref& reference);
void SelectInWindow(Spreadsheet::Window& window, const _st_ref& reference);

} // namespace SpreadsheetExtractors
