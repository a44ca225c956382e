/*
 * Gives each of the four panes its own layout and shows visitors the view first as a View, then as
 * a ChartView.
 */
#include "model/ChartView.h"

#include "model/vba/SheetViews.h"

namespace Spreadsheet {

ChartView::ChartView()
{
    for (PanePosition position : {LeftTop, LeftBottom, RightTop, RightBottom})
        SetPane(position, MakeShared<Vba::Controls::ChartsheetLayout>());
}

void ChartView::Accept(Visitors::View& visitor)
{
    View::Accept(visitor);
    visitor.Visit(*this);
}

void ChartView::Accept(Visitors::View& visitor) const
{
    View::Accept(visitor);
    visitor.Visit(*this);
}

SharedPtr<View> ChartView::Clone() const
{
    auto copy = MakeShared<ChartView>();
    // The constructor has already made the copy's own layouts.
    copy->CopyViewFields(*this);
    return copy;
}

} // namespace Spreadsheet
