#include "model/CellFill.h"

namespace Spreadsheet {

CellFill::CellFill(Datasheet& sheet) : m_sheet(sheet), m_owner(sheet.Owner()), m_opened(m_owner && m_owner->IsOpened())
{
}

Cell* CellFill::Style(Row& row, Column& column, uint16_t style)
{
    Cell* cell = Place(row, column);
    if (cell && TakeStyle(*cell, style))
        Mark(*cell, row);
    return cell;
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
        m_unheard = false;
        m_owner->OnCellsLoaded();
    }
}

} // namespace Spreadsheet
