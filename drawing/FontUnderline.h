#pragma once
// Which underline a cell font's style asks for, as the canvases draw it.

#include "model/Font.h"

namespace DrawingLib {

// Double and double accounting underlines are two lines; the others one.
inline bool DoublyUnderlined(const Spreadsheet::Font& font)
{
    return font.us == Spreadsheet::Font::UnderlineDouble || font.us == Spreadsheet::Font::UnderlineDoubleAccounting;
}

// Accounting underlines run across the cell's width, lower than the others.
inline bool AccountingUnderline(const Spreadsheet::Font& font)
{
    return font.u && (font.us == Spreadsheet::Font::UnderlineSingleAccounting ||
                      font.us == Spreadsheet::Font::UnderlineDoubleAccounting);
}

} // namespace DrawingLib
