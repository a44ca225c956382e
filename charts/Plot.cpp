#include "charts/Plot.h"

#include "charts/Axis.h"
#include "charts/BarChart.h"
#include "charts/ChartData.h"
#include "charts/LineChart.h"
#include "charts/PieChart.h"
#include "charts/ChartObject.h"

#include "controls/ControlEvents.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ChartUI {

namespace C = Spreadsheet::Charts;

CChartObjectImpl::CChartObjectImpl(C::Chart* group) : m_group(group)
{
    if (m_group)
        Subscribe(m_group);
}

void CChartObjectImpl::SetRect(const CRect& rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    OnRectChanged();
}

namespace Factory {
namespace {
// The most derived kind is visited last.
class CGroupViewMaker : public Spreadsheet::Visitors::Chart {
public:
    void Visit(C::Bar& group) override { made = [&group] { return new CBarChart(&group); }; }
    void Visit(C::Line& group) override { made = [&group] { return new CLineChart(&group); }; }
    void Visit(C::Scatter& group) override { made = [&group] { return new CScatterChart(&group); }; }
    void Visit(C::Pie& group) override { made = [&group] { return new CPieChart(&group); }; }
    void Visit(C::Pie3D& group) override { made = [&group] { return new CPie3DChart(&group); }; }
    std::function<CChartObjectImpl*()> made;
};
} // namespace

CChartObjectImpl* Chart(C::Chart* group)
{
    if (!group)
        return nullptr;
    CGroupViewMaker maker;
    group->Accept(maker);
    return maker.made ? maker.made() : nullptr;
}
} // namespace Factory

CPlot::CPlot(C::Plot* plot) : CControl(plot), m_plot(plot) {}

CAxis2D* CPlot::ViewOf(const C::Axis* axis, bool categoriesFirst) const
{
    if (!axis)
        return nullptr;
    const auto find = [axis](const std::vector<CAxis2D*>& views) -> CAxis2D* {
        for (CAxis2D* view : views)
            if (view->GetAxis() == axis)
                return view;
        return nullptr;
    };
    if (categoriesFirst) {
        CAxis2D* view = find(m_categoryAxes);
        return view ? view : find(m_valueAxes);
    }
    return find(m_valueAxes);
}

void CPlot::OnAttach()
{
    if (m_plot && m_categoryAxes.empty() && m_valueAxes.empty() && m_charts.empty()) {
        for (const Spreadsheet::SharedPtr<C::Axis>& axis : m_plot->CategoryAxes())
            if (CAxis2D* view = Factory::Axis(axis.Get()))
                m_categoryAxes.push_back(static_cast<CAxis2D*>(AddChild(view)));
        for (const Spreadsheet::SharedPtr<C::Axis>& axis : m_plot->ValueAxes())
            if (CAxis2D* view = Factory::Axis(axis.Get()))
                m_valueAxes.push_back(static_cast<CAxis2D*>(AddChild(view)));
        for (const Spreadsheet::SharedPtr<C::Chart>& group : *m_plot) {
            CChartObjectImpl* view = Factory::Chart(group.Get());
            if (!view)
                continue;
            AddChild(view);
            if (auto* chart = dynamic_cast<CChart2D*>(view))
                chart->BindAxes(ViewOf(group->CategoryAxis(), true), ViewOf(group->ValueAxis(), false));
            m_charts.push_back(view);
        }
    }
    CControl::OnAttach();
}

void CPlot::PlaceCrossingAxis(CAxis2D& value, CAxis2D& crossing)
{
    const auto* axis = Spreadsheet::Cast::To<C::AxisDynamic>(value.GetAxis());
    if (!axis || !axis->HasMinimum() || !axis->HasMaximum() || value.intervals.size() < 2)
        return;
    const double first = value.intervals.front().startValue;
    const double last = value.intervals.back().startValue;
    CRect c = crossing.axisRect;
    // The stops run up a vertical axis and to the right along another.
    const bool tall = value.IsVertical();
    // Zero lies where the bars put it: between the positions of the first
    // and the last stop, as far along as its value. Limits near the ends of
    // the doubles give an infinite span: no place.
    const double share = last != first ? -first / (last - first) : 0.0;
    if (first <= 0 && 0 <= last && last != first && std::isfinite(share)) {
        const double from = value.intervals.front().start;
        const double to = value.intervals.back().start;
        const int zero = static_cast<int>(std::clamp(from + (to - from) * share, -1e9, 1e9));
        // The crossing axis' band lies on its own side of the zero line: a
        // top or right axis (a reversed value axis) above or right of it.
        const std::int32_t side = AxisSide(crossing.GetAxis());
        if (tall) {
            const int height = c.top - c.bottom;
            c.top = side == 1 ? zero + height : zero;
            c.bottom = c.top - height;
        } else {
            const int width = c.right - c.left;
            c.right = side == 4 ? zero + width : zero;
            c.left = c.right - width;
        }
    } else if (last < 0) {
        // All values below zero: the crossing axis goes to the maximum end.
        const AxisInterval& end = value.intervals.back();
        if (tall) {
            const int height = c.top - c.bottom;
            c.top = end.start;
            c.bottom = c.top - height;
        } else {
            const int width = c.right - c.left;
            c.left = end.end;
            c.right = c.left + width;
        }
    } else {
        return;
    }
    crossing.SetRect(c);
}

void CPlot::SetRect(const CRect& r)
{
    m_rect = r;
    CRect p = r;
    CRect left{r.left, r.top, r.left, r.bottom};
    CRect right{r.right, r.top, r.right, r.bottom};
    CRect top{r.left, r.top, r.right, r.top};
    CRect bottom{r.left, r.bottom, r.right, r.bottom};
    // An empty rectangle adds nothing to a union: the zero-thickness edge
    // gives way to the band a group reserved there.
    const auto empty = [](const CRect& a) { return a.right <= a.left || a.top <= a.bottom; };
    const auto unite = [&empty](CRect& a, const CRect& b) {
        if (empty(b))
            return;
        if (empty(a)) {
            a = b;
            return;
        }
        a = {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)};
    };
    const auto edgeOf = [&](std::int32_t position) -> CRect* {
        switch (position) {
        case 1: return &top;
        case 2: return &bottom;
        case 3: return &left;
        case 4: return &right;
        default: return nullptr;
        }
    };
    for (const auto& view : m_charts) {
        view->SetRect(r);
        const CRect reported = view->Rect();
        if (reported.right > reported.left && reported.top > reported.bottom)
            p = {std::max(p.left, reported.left), std::min(p.top, reported.top), std::min(p.right, reported.right),
                 std::max(p.bottom, reported.bottom)};
        if (auto* chart = dynamic_cast<CChart2D*>(view))
            for (CAxis2D* axis : {chart->CategoryAxisView(), chart->ValueAxisView()})
                if (axis && axis->GetAxis())
                    if (CRect* edge = edgeOf(AxisSide(axis->GetAxis())))
                        unite(*edge, axis->axisRect);
    }
    // The groups keep the shared rectangle as it is: their layout ran above.
    for (const auto& view : m_charts)
        view->CChartObjectImpl::SetRect(p);
    // Groups of two sides share the plot: a group whose value axis is on
    // the other side laid its category axis out past the plot's edge, and
    // its value axis below the other group's category axis. Every axis runs
    // along the shared plot.
    if (m_charts.size() > 1) {
        for (CRect* edge : {&top, &bottom})
            if (!empty(*edge)) {
                edge->left = p.left;
                edge->right = p.right;
            }
        for (CRect* edge : {&left, &right})
            if (!empty(*edge)) {
                edge->top = p.top;
                edge->bottom = p.bottom;
            }
    }
    for (const auto* views : {&m_categoryAxes, &m_valueAxes})
        for (const auto& view : *views)
            if (CRect* edge = edgeOf(AxisSide(view->GetAxis())))
                view->SetRect(*edge);
    plotRect = p;
    for (const auto& view : m_valueAxes)
        view->Layout();
    // Each value axis places the axis crossing it at its zero: a category
    // axis, or the other value axis of a scatter plot, which is laid out
    // again where it now lies.
    std::vector<CAxis2D*> movedValueAxes;
    for (const auto& view : m_valueAxes) {
        const C::Axis* axis = view->GetAxis();
        CAxis2D* crossing = nullptr;
        for (const auto* views : {&m_categoryAxes, &m_valueAxes})
            for (CAxis2D* other : *views)
                if (!crossing && other != view && other->GetAxis()->id == axis->crossAx)
                    crossing = other;
        if (!crossing)
            continue;
        const CRect before = crossing->axisRect;
        PlaceCrossingAxis(*view, *crossing);
        const CRect& after = crossing->axisRect;
        const bool moved = after.left != before.left || after.top != before.top;
        if (moved && std::find(m_valueAxes.begin(), m_valueAxes.end(), crossing) != m_valueAxes.end())
            movedValueAxes.push_back(crossing);
    }
    for (CAxis2D* view : movedValueAxes)
        view->Layout();
    for (const auto& view : m_categoryAxes)
        view->Layout();
    for (const auto& view : m_charts)
        view->RebuildPoints();
}

void CPlot::Refresh()
{
    for (const auto& view : m_categoryAxes)
        view->Layout();
    for (const auto& view : m_valueAxes)
        view->Layout();
    for (const auto& view : m_charts)
        view->RebuildPoints();
}

void CPlot::Paint(DrawingLib::IDeviceContext& dc)
{
    for (const auto& view : m_charts)
        view->Paint(dc);
    for (const auto& view : m_categoryAxes)
        view->Paint(dc);
    for (const auto& view : m_valueAxes)
        view->Paint(dc);
}

} // namespace ChartUI
