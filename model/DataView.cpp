/*
 * Keeps the display settings of a worksheet view and moves its panes clear of the frozen rows and
 * columns. Every setter leaves at once when the value is the same, and otherwise stores it and
 * ends with Changed.
 */
#include "model/DataView.h"

#include "model/PaneLayout.h"
#include "model/ViewFactory.h"

namespace Spreadsheet {

namespace {

// The order new and cloned views set their panes in: the first is the active one.
constexpr View::PanePosition CreationOrder[] = {View::LeftBottom, View::LeftTop, View::RightTop, View::RightBottom};
constexpr View::PanePosition FieldOrder[] = {View::LeftTop, View::LeftBottom, View::RightTop, View::RightBottom};

} // namespace

DataView::DataView(ViewFactory* factory)
{
    // A view made without a factory starts with no panes from here; Clone uses this and fills them
    // from copies.
    if (!factory)
        return;
    for (PanePosition position : CreationOrder)
        SetPane(position, factory->CreateDatasheetLayout());
}

void DataView::Accept(Visitors::View& visitor)
{
    View::Accept(visitor);
    visitor.Visit(*this);
}

void DataView::Accept(Visitors::View& visitor) const
{
    View::Accept(visitor);
    visitor.Visit(*this);
}

SharedPtr<View> DataView::Clone() const
{
    auto copy = MakeShared<DataView>();
    // The fields are written directly, not through the setters, so copying neither moves panes nor
    // calls Changed for each value.
    copy->CopyViewFields(*this);
    copy->m_rowHeight = m_rowHeight;
    copy->m_frozenColumns = m_frozenColumns;
    copy->m_frozenRows = m_frozenRows;
    copy->hideSelection = hideSelection;
    copy->m_gridLines = m_gridLines;
    copy->m_headers = m_headers;
    copy->zeros = zeros;
    for (PanePosition position : CreationOrder)
        if (const PaneLayout* layout = Cast::To<PaneLayout>(Pane(position).Get()))
            copy->SetPane(position, layout->ClonePane());
    return copy;
}

void DataView::SetFrozenColumns(std::int32_t columns)
{
    if (m_frozenColumns == columns)
        return;
    m_frozenColumns = columns;
    // Panes are only pushed forward: with 3 frozen columns a pane starting at column 1 moves to 3,
    // one at 7 stays. Lowering the count pulls no pane back.
    for (PanePosition position : FieldOrder)
        if (DatasheetPane* pane = Cast::To<DatasheetPane>(Pane(position).Get()); pane && pane->LeftColumn() < columns)
            pane->SetLeftColumn(columns);
    Changed();
}

void DataView::SetFrozenRows(std::int32_t rows)
{
    if (m_frozenRows == rows)
        return;
    m_frozenRows = rows;
    for (PanePosition position : FieldOrder)
        if (DatasheetPane* pane = Cast::To<DatasheetPane>(Pane(position).Get()); pane && pane->TopRow() < rows)
            pane->SetTopRow(rows);
    Changed();
}

void DataView::SetDisplayGridlines(bool on)
{
    if (m_gridLines == on)
        return;
    m_gridLines = on;
    Changed();
}

void DataView::SetDisplayHeadings(bool on)
{
    if (m_headers == on)
        return;
    m_headers = on;
    Changed();
}

void DataView::SetRowHeight(double height)
{
    if (m_rowHeight == height)
        return;
    m_rowHeight = height;
    Changed();
}

} // namespace Spreadsheet
