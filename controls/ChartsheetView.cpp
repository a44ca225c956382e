/*
 * Shows a chart sheet by placing views of its absolutely anchored shapes in the window. Each
 * rectangle is the shape's anchor plus an offset that either centres it or follows the scroll
 * bars, which GetShapeRect reads directly. A scroll therefore only asks for a new layout and a
 * repaint, while a layout rebuilds the child views and then sets the bars' ranges from the first
 * shape's view. Y grows upward, so lower places have smaller values.
 */
#include "controls/ChartsheetView.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Chartsheet.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/vba/OtherControls.h"
#include "platform/SystemColors.h"

namespace VirtualControls {

namespace ChartsheetView {
CControl::CControl() : windowColour(Platform::GetSystemColor(Platform::kColorWindow)) {}
} // namespace ChartsheetView

namespace chartsheet_view_detail {

const Spreadsheet::Anchors::Absolute* AbsoluteAnchor(const Spreadsheet::Shapes::Shape* shape)
{
    return shape ? Spreadsheet::Cast::To<Spreadsheet::Anchors::Absolute>(shape->GetAnchor()) : nullptr;
}

std::uint32_t BarValue(Spreadsheet::Vba::Control* bar)
{
    auto* scrollbar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(bar);
    return scrollbar ? scrollbar->ScrollValue() : 0;
}

} // namespace chartsheet_view_detail

CChartsheetView::CChartsheetView(Spreadsheet::Vba::Controls::SheetView* model) : CSheetView(model) {}

void CChartsheetView::OnBindSheet()
{
    backgroundColour = windowColour;
    m_book = nullptr;
    // The old views go while m_chartsheet still names the previous sheet; only then is the new one
    // stored.
    RemoveShapeViews();
    m_chartsheet = Spreadsheet::Cast::To<Spreadsheet::Chartsheet>(GetSheet());
    m_book = m_chartsheet ? m_chartsheet->GetBook() : nullptr;
    RebuildChildViews();
    Invalidate();
}

void CChartsheetView::Paint(DrawingLib::IDeviceContext& dc)
{
    dc.FillRect(GetClientRect(), backgroundColour);
    DrawChildren(dc);
}

void CChartsheetView::LayoutView()
{
    CSheetView::LayoutView();
    // The scroll bar updates below measure the chart's view, so the views must be rebuilt first.
    RebuildChildViews();
    UpdateHorizontalScrollbar();
    UpdateVerticalScrollbar();
}

// The value can be ignored because GetShapeRect takes the position from the bar itself.
void CChartsheetView::OnVerticalScroll(std::uint32_t /*value*/)
{
    LayoutWhenAllowed();
    Invalidate();
}

void CChartsheetView::OnHorizontalScroll(std::uint32_t /*value*/)
{
    LayoutWhenAllowed();
    Invalidate();
}

bool CChartsheetView::IsShapeVisible(Spreadsheet::Shapes::Shape* shape)
{
    return chartsheet_view_detail::AbsoluteAnchor(shape) != nullptr;
}

// A shape 600 wide anchored at x = 0 in a window 1000 wide gets dx = 200 and spans 200 to 800. One
// 1500 wide with the bar at 300 gets dx = -300 and spans -300 to 1200. An empty shape is returned
// at its anchor, without an offset.
CRect CChartsheetView::GetShapeRect(Spreadsheet::Shapes::Shape* shape)
{
    const Spreadsheet::Anchors::Absolute* anchor = chartsheet_view_detail::AbsoluteAnchor(shape);
    if (!anchor)
        return {};
    CRect r{anchor->x, -anchor->y, anchor->x + anchor->width, -anchor->y - anchor->height};
    if (r.right == r.left || r.top == r.bottom)
        return r;
    const int width = r.right - r.left, height = r.top - r.bottom;
    const int clientWidth = GetWidth(), clientHeight = GetHeight();
    int dx = 0, dy = 0;
    if (width < clientWidth)
        dx = (clientWidth - width) / 2;
    else if (GetHorizontalScrollbar())
        dx = -static_cast<int>(chartsheet_view_detail::BarValue(GetHorizontalScrollbar()));
    // The signs are the reverse of the horizontal ones: centring lowers y, and scrolling down
    // raises the shape.
    if (clientHeight > height)
        dy = -(clientHeight - height) / 2;
    else if (GetVerticalScrollbar())
        dy = static_cast<int>(chartsheet_view_detail::BarValue(GetVerticalScrollbar()));
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

VirtualControls::CControl* CChartsheetView::ChartView()
{
    if (!m_chartsheet || m_chartsheet->GetShapes().Count() == 0)
        return nullptr;
    return FindChild(m_chartsheet->GetShapes().Item(0).Get());
}

void CChartsheetView::UpdateScrollbar(Spreadsheet::Vba::Control* bar, int chart, int window)
{
    auto* scrollbar = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(bar);
    if (!scrollbar)
        return;
    scrollbar->SetMin(0);
    // A chart of 1500 in a window of 1000 gives a range of 0 to 500 and a large change of 500.
    if (window < chart) {
        // The far edge of the chart stops at the window's edge.
        scrollbar->SetMax(static_cast<std::uint32_t>(chart - window));
        scrollbar->SetLargeChange(std::min(window, chart - window));
        scrollbar->SetSmallChange(Utils::PixelsToHiEnglishX(1) + 1);
    } else {
        scrollbar->SetMax(0);
        scrollbar->SetLargeChange(0);
        scrollbar->SetScrollValue(0);
    }
}

void CChartsheetView::UpdateHorizontalScrollbar()
{
    Spreadsheet::Vba::Control* bar = GetHorizontalScrollbar();
    VirtualControls::CControl* chart = bar ? ChartView() : nullptr;
    if (chart)
        UpdateScrollbar(bar, chart->GetWidth(), GetWidth());
}

void CChartsheetView::UpdateVerticalScrollbar()
{
    Spreadsheet::Vba::Control* bar = GetVerticalScrollbar();
    VirtualControls::CControl* chart = bar ? ChartView() : nullptr;
    if (chart)
        UpdateScrollbar(bar, chart->GetHeight(), GetHeight());
}

} // namespace VirtualControls
