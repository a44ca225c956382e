/*
 * Turns a cell's style into the format its runs are laid out in, and draws the runs of a turned
 * cell. The turned path borrows that format, overrides its wrapping and vertical place, and lays
 * the runs out level to get their extent. It then works out the bounds of that box once turned,
 * and aligns those bounds in the cell. Every check that can refuse a cell comes before the layout.
 */
#include "drawing/CellRichText.h"

#include "drawing/CellText.h"
#include "drawing/ModelColour.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Font.h"
#include "model/RichText.h"
#include "model/Style.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TextDrawingUtils {

CTextFormat CellRichTextFormat(Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                               const Spreadsheet::Font& font, int width, int height, double zoom)
{
    CTextFormat format(&book, {0, 0, width, height});
    format.SetZoom(zoom);
    format.UseCellTextFont();
    format.ApplyDefaultFont(&font);
    format.horizontal = 1;
    // The alignment value carries horizontal and vertical bits together, despite the extractor's
    // name; anything but top or middle stands at the bottom.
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

bool DrawTurnedCellRichText(DrawingLib::IDeviceContext& dc, Spreadsheet::Book& book, const Spreadsheet::Cell& cell,
                            const CRect& cellRect, double zoom)
{
    const Spreadsheet::Style* style = SpreadsheetExtractors::Style(&book, cell.StyleIndex());
    const std::int32_t rotation = style ? style->rot : 0;
    // Stacked text (255) is drawn level, as plain text is.
    if (rotation < 1 || rotation > 180)
        return false;
    const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
    const auto* rich = extra ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get()) : nullptr;
    if (!rich)
        return false;
    Spreadsheet::Font font;
    SpreadsheetExtractors::BuildFont(&cell, font);
    // One line from the box's top-left corner: turned text does not wrap.
    CTextFormat format = CellRichTextFormat(book, cell, font, 1 << 28, 0, zoom);
    // The shared format copies the cell's own wrap and vertical place; both are overridden here
    // because the switch below places the turned bounds itself.
    format.wordWrap = false;
    format.vertical = 1;
    CRichTextLayout layout(&font);
    layout.Layout(dc, format, *rich);
    const CSize extent = layout.GetExtent();

    // The bounds of the turned box {0, 0, cx, -cy} about its top-left.
    const int tenths = RotationToEscapement(rotation);
    const double angle = tenths / 10.0 * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // The top-left corner is the pivot and stays at 0, 0, so starting from zero counts it and only
    // three corners need turning.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& [x, y] : {std::pair<double, double>{static_cast<double>(extent.cx), 0.0},
                               {0.0, -static_cast<double>(extent.cy)},
                               {static_cast<double>(extent.cx), -static_cast<double>(extent.cy)}}) {
        // With y up, an extent of 300 by 100 at 90 degrees turns to x from 0 to 100 and y from 0
        // to 300: width 100, height 300.
        minX = std::min(minX, x * c - y * s);
        maxX = std::max(maxX, x * c - y * s);
        minY = std::min(minY, x * s + y * c);
        maxY = std::max(maxY, x * s + y * c);
    }
    const int width = static_cast<int>(std::lround(maxX - minX)), height = static_cast<int>(std::lround(maxY - minY));
    const int inset = static_cast<int>(40 * zoom);
    const int roomLeft = cellRect.left + inset, roomRight = cellRect.right - inset;
    const std::uint32_t alignment = SpreadsheetExtractors::HorizontalAlignment(&cell);
    int left = roomLeft;
    // Text wider than the room overhangs both sides when centred and the left side when
    // right-aligned or general; nothing here cuts it.
    if (alignment & Spreadsheet::Alignment::Center)
        left = roomLeft + (roomRight - roomLeft - width) / 2;
    else if (alignment & (Spreadsheet::Alignment::Right | Spreadsheet::Alignment::General))
        left = roomRight - width;
    int bottom = cellRect.bottom;
    switch (Spreadsheet::Alignment::Vertical(alignment)) {
    // Units go up, so the top less the height gives the lower edge.
    case Spreadsheet::Alignment::Top: bottom = cellRect.top - height; break;
    case Spreadsheet::Alignment::Middle: bottom = cellRect.bottom + (cellRect.top - cellRect.bottom - height) / 2; break;
    default: break;
    }
    // DrawTurned gets the pivot, not the bounds' corner: at rotation 135 (-450 tenths) that 300 by
    // 100 box reaches 71 left of and 283 below its pivot, which therefore moves right and up by as
    // much.
    layout.DrawTurned({left - static_cast<int>(std::lround(minX)), bottom - static_cast<int>(std::lround(minY))}, tenths,
                      dc);
    return true;
}

} // namespace TextDrawingUtils
