#pragma once
// The formatting records of a globals substream into the book's tables:
// fonts, number formats, cell formats (kept in XF-record order, which cells
// index) and cell-style formats, borders, fills, named cell styles, the
// palette and, later in the load, the theme.

#include "storage/xls/Substream.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace Xls::Load {

// Empties every style table the import fills.
void EmptyStyleTables(Spreadsheet::Book& book);

// The fonts, number formats, XF records with their extensions, cell styles
// and palette, in that order, into emptied tables.
void Formatting(Spreadsheet::Book& book, const CSubstream& globals);

// Opens a Theme record's package (a ZIP file in memory) into the book's
// theme. The workbook storage of the XML format supplies it; until one is
// set the theme step leaves the theme as it is.
using ThemePackageReader = void (*)(Spreadsheet::Book& book, const std::vector<std::uint8_t>& bytes);
void SetThemePackageReader(ThemePackageReader reader);

// The first Theme record's package into the book's theme, then the accent
// cell styles filled with their theme colours. Nothing without theme data.
void Theme(Spreadsheet::Book& book, const CSubstream& globals);

// The solid accent fills of the cell styles named "Accent 1" to "Accent 6".
void FillAccentStyles(Spreadsheet::Book& book);

} // namespace Xls::Load
