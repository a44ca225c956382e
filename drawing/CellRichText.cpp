#include "drawing/CellRichText.h"

#include "drawing/ModelColour.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Font.h"
#include "model/Style.h"
#include "workbook/extractors/Styles.h"

namespace TextDrawingUtils {

CTextFormat CellRichTextFormat(Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                               const Spreadsheet::Font& font, int width, int height, double zoom)
{
    CTextFormat format(&book, {0, 0, width, height});
    format.SetZoom(zoom);
    format.UseCellTextFont();
    format.ApplyDefaultFont(&font);
    format.horizontal = 1;
    switch (Spreadsheet::Alignment::Vertical(SpreadsheetExtractors::HorizontalAlignment(&cell))) {
    case Spreadsheet::Alignment::Top: format.vertical = 1; break;
    case Spreadsheet::Alignment::Middle: format.vertical = 2; break;
    default: format.vertical = 3; break;
    }
    const Spreadsheet::Style* style = SpreadsheetExtractors::Style(&book, cell.StyleIndex());
    format.wordWrap = style && style->wrap;
    // Runs without a colour of their own show in the cell font's.
    if (font.clr.Type != Spreadsheet::Color::Automatic)
        format.SetTextColor(DrawingLib::ResolveModelColour(book, font.clr) & 0xFFFFFF);
    return format;
}

} // namespace TextDrawingUtils
