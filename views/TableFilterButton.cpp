/*
 * Draws a table column's filter button and ties it to the drop-down window it holds. The filter
 * state is not cached: each paint asks the model's table again, so a changed filter shows at the
 * next paint. A press points the window at the table and column first and then toggles it.
 */
#include "views/TableFilterButton.h"

#include "controls/ControlPainter.h"
#include "drawing/DeviceContext.h"
#include "model/Table.h"
#include "workbook/Tables.h"

namespace TableUI {

CFilterButton::CFilterButton(Spreadsheet::Tables::FilterButton* model)
    : CFilterButtonBase(model), m_model(model), m_window(std::make_shared<CFilterDropDownWnd>(this))
{
    // The base gets a bare pointer; m_window is what keeps the window alive for it.
    SetDropWindow(m_window.get());
}

CFilterButton::~CFilterButton()
{
    // The window may still show; it must not outlive the button it anchors to.
    if (m_window) {
        m_window->ForgetOwner();
        m_window->Close();
    }
}

bool CFilterButton::IsFiltered() const
{
    const Spreadsheet::Tables::Table* table = m_model ? m_model->GetTable() : nullptr;
    // The index is checked against the current column count before Item is called: with three
    // columns, index 3 returns false.
    if (!table || m_model->ColumnIndex() >= table->GetColumns().Count())
        return false;
    const auto& column = table->GetColumns().Item(m_model->ColumnIndex());
    return column && TablesLib::FilterList(*column) != nullptr;
}

void CFilterButton::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect r = GetClientRect();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    const bool hot = IsHovered();
    if (IsFiltered()) {
        DrawingLib::CControlPainter::CState state;
        state.enabled = true;
        state.pressed = true;
        state.hot = hot;
        painter.DrawButton(dc, r, state);
        dc.DrawIcon(r, hot ? kFilteredHotIcon : kFilteredIcon, 0x22);
    } else {
        painter.DrawDropButton(dc, r, true, hot, IsDropped());
    }
    painter.DrawBorder(dc, r, true, IsFocused(), hot, GetBorderStyle());
}

void CFilterButton::OnLButtonDown(CPoint point)
{
    if (m_window && m_model)
        m_window->SetColumn(m_model->GetTable(), m_model->ColumnIndex());
    CFilterButtonBase::OnLButtonDown(point);
    SetDropDownVisible(!IsDropped());
}

} // namespace TableUI
