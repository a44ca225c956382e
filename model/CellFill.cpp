/*
 * Fills a sheet with many cells, writing values, counts and marks directly and putting off part of
 * the book's work. Style uses are handed to the book as they occur and settled together in Settle,
 * which also sends one notice for the values stored before the book was opened. Settle therefore
 * has to follow the last cell filled.
 */
#include "model/CellFill.h"

namespace Spreadsheet {

CellFill::CellFill(Datasheet& sheet, Again* again)
    : m_sheet(sheet), m_owner(sheet.Owner()), m_opened(m_owner && m_owner->IsOpened()), m_again(again)
{
}

Cell* CellFill::Style(Row& row, Column& column, uint16_t style)
{
    Cell* cell = Place(row, column);
    if (cell && TakeStyle(*cell, style))
        Mark(*cell, row);
    return cell;
}

Cell* CellFill::LoadOver(Cell& cell, Row& row, Column& column, uint16_t style, const _st_variant& value)
{
    // Told before anything is overwritten, so the cell still has its earlier style and value.
    if (m_again)
        m_again->GivenAgain(cell);
    const bool styled = TakeStyle(cell, style);
    _st_variant& held = cell.m_value;
    const bool filled = !value.IsEmpty();
    const bool wasFilled = !held.IsEmpty();
    // Filling an empty cell is a sure change and skips the comparison.
    if (wasFilled || !filled) {
        if (Cell::SameValue(value, held)) {
            if (styled)
                Mark(cell, row);
            return &cell;
        }
    }
    if (filled != wasFilled) {
        const int16_t change = filled ? 1 : -1;
        // Row and column counts move together, and only when the cell turns from empty to filled
        // or back.
        row.m_nonEmptyCells = static_cast<int16_t>(row.m_nonEmptyCells + change);
        column.m_nonEmptyCells += change;
    }
    if (value.Type() == VariantType::Number)
        held = value.ToDouble();
    else
        held = value;
    if (cell.HasExtra())
        cell.DropRichText();
    if (styled || !cell.HasFormula())
        Mark(cell, row);
    if (m_opened)
        m_owner->OnCellChanged(cell);
    else
        m_unheard = true;
    return &cell;
}

void CellFill::TakeOtherStyle(Cell& cell, uint16_t style)
{
    if (m_owner && cell.StyleWord() != Cell::NoIndex)
        m_owner->ReleaseStyleReference(cell.StyleWord());
    cell.StyleWord() = style;
    if (m_owner && style != Cell::NoIndex)
        m_owner->CountStyleUse(style);
}

void CellFill::Settle()
{
    if (!m_owner)
        return;
    m_owner->SettleStyleUses();
    if (m_unheard) {
        // Cleared first, so a second Settle with no new values sends no notice.
        m_unheard = false;
        m_owner->OnCellsLoaded();
    }
}

} // namespace Spreadsheet
