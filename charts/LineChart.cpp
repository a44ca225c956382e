#include "charts/LineChart.h"

#include "charts/Axis.h"
#include "charts/ChartData.h"
#include "charts/SeriesLook.h"

#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ChartUI {

namespace C = Spreadsheet::Charts;

namespace {

// A fraction's offset along a length, held to what an int carries.
int Offset(double length, double fraction)
{
    const double offset = length * fraction;
    return std::isfinite(offset) ? static_cast<int>(std::clamp(offset, -1e9, 1e9)) : 0;
}

bool IsValueOrDateAxis(const C::Axis* axis) { return Spreadsheet::Cast::To<C::AxisDynamic>(axis) != nullptr; }

// Cuts a segment to the band low <= y <= high; false when nothing of it is
// left inside.
bool CutToBand(CPoint& from, CPoint& to, int low, int high)
{
    const auto inside = [low, high](int y) { return low <= y && y <= high; };
    if (inside(from.y) && inside(to.y))
        return true;
    if ((from.y < low && to.y < low) || (from.y > high && to.y > high))
        return false;
    const CPoint a = from, b = to;
    const auto at = [&a, &b](int y) {
        const double t = static_cast<double>(y - a.y) / (static_cast<double>(b.y) - a.y);
        return CPoint{static_cast<int>(std::lround(a.x + (static_cast<double>(b.x) - a.x) * t)), y};
    };
    if (!inside(a.y))
        from = at(a.y < low ? low : high);
    if (!inside(b.y))
        to = at(b.y < low ? low : high);
    return true;
}

} // namespace

// ---- Lines.

int CLineChart::CategoryPosition(unsigned n) const
{
    const AxisInterval& interval = CategoryAxisView()->intervals[n];
    const C::Axis* axis = CategoryAxisView()->GetAxis();
    if (axis && axis->crossBetween == 1)
        return interval.start + (interval.end - interval.start) / 2;
    return interval.start;
}

void CLineChart::Paint(DrawingLib::IDeviceContext& dc)
{
    CAxis2D* categories = CategoryAxisView();
    CAxis2D* values = ValueAxisView();
    if (!categories || !values || values->intervals.empty() || !Group())
        return;
    DrawGridlines(dc);
    const int y0 = values->intervals.front().start;
    const double extent = static_cast<double>(y0) - values->intervals.back().start;
    const double zoom = Zoom();
    const unsigned n = std::min<unsigned>(Group()->GetSeries().Count(), static_cast<unsigned>(m_points.size()));
    // Values past a fixed axis range leave the plot at its edge: their
    // markers are not drawn and the segments to them are cut there, so
    // nothing runs over the axes, the titles or the legend.
    const int low = std::min(y0, values->intervals.back().start);
    const int high = std::max(y0, values->intervals.back().start);
    const C::Area* area = Group()->GetPlot() ? Group()->GetPlot()->GetArea() : nullptr;
    const bool spanBlanks = area && area->blanksAs == C::Area::Blanks::Span;
    for (unsigned i = 0; i < n; ++i) {
        SeriesMarks marks = MakeSeriesMarks(Group(), zoom, i);
        // A segment cut at the edge ends without a marker, where a flat end
        // is the edge's own cut.
        FlattenSegmentEndsUnderMarkers(marks, dc);
        std::optional<CPoint> previous;
        const std::vector<PointRecord>& records = m_points[i];
        const unsigned count = std::min<unsigned>(static_cast<unsigned>(records.size()),
                                                  static_cast<unsigned>(categories->intervals.size()));
        for (unsigned k = 0; k < count; ++k) {
            // A category without a number has no point: a blank or text
            // cell breaks the line unless the chart spans it; a position
            // of a date axis without data is no point of the line at all.
            if (records[k].fractions.empty()) {
                if (records[k].blank && !spanBlanks)
                    previous.reset();
                continue;
            }
            const CPoint point{CategoryPosition(k), y0 - Offset(extent, records[k].largest)};
            if (low <= point.y && point.y <= high)
                DrawMarkerOf(marks, dc, point.x, point.y);
            CPoint from = previous.value_or(point), to = point;
            if (previous && CutToBand(from, to, low, high))
                DrawSegmentOf(marks, dc, from, to);
            previous = point;
        }
    }
    DrawDataLabels(dc);
}

void CLineChart::BuildDataLabels()
{
    m_labels.clear();
    CAxis2D* categories = CategoryAxisView();
    CAxis2D* values = ValueAxisView();
    C::Chart2D* group = Group2D();
    if (!categories || !values || values->intervals.empty() || !group)
        return;
    const int first = values->intervals.front().start;
    const int last = values->intervals.back().start;
    const double extent = static_cast<double>(first) - last;
    const auto& table = group->Data()->Categories();
    const unsigned n = std::min<unsigned>(group->GetSeries().Count(), static_cast<unsigned>(m_points.size()));
    for (unsigned i = 0; i < n; ++i) {
        C::Serie& serie = *group->GetSeries().Item(i);
        if (!serie.Labels())
            continue;
        const std::vector<PointRecord>& records = m_points[i];
        for (unsigned j = 0; j < records.size() && j < categories->intervals.size(); ++j) {
            if (j >= table.Count() || table.Item(j).IsEmpty() || group->Data()->CategoryAt(j).Empty() ||
                records[j].fractions.empty())
                continue;
            const double largest = records[j].largest;
            const int y = first - Offset(extent, largest);
            // A point past a fixed axis range is not drawn, nor is its label.
            if (y < std::min(first, last) || y > std::max(first, last))
                continue;
            MakeDataLabel(serie, table.Item(j), _st_variant(RangeFirst() + (RangeLast() - RangeFirst()) * largest),
                          CategoryPosition(j), y);
        }
    }
}

// ---- Scatter charts.

void CScatterChart::OnAttach()
{
    CChart2D::OnAttach();
    if (m_rect.right > m_rect.left && m_rect.top > m_rect.bottom)
        RebuildScatterPoints();
}

void CScatterChart::RebuildPoints()
{
    CChart2D::RebuildPoints();
    if (m_rect.right > m_rect.left && m_rect.top > m_rect.bottom)
        RebuildScatterPoints();
}

void CScatterChart::RebuildScatterPoints()
{
    m_labels.clear();
    C::Chart2D* group = Group2D();
    CAxis2D* xView = CategoryAxisView();
    CAxis2D* yView = ValueAxisView();
    m_scatter.clear();
    if (!group || !xView || !yView || !IsValueOrDateAxis(group->ValueAxis()) || yView->intervals.empty() ||
        xView->intervals.empty())
        return;
    // Combined with columns, a scatter series shares their category axis:
    // its points stand over the categories in their order, as a line's.
    const bool byCategory = !IsValueOrDateAxis(group->CategoryAxis());
    const double ymin = yView->intervals.front().startValue;
    const double ymax = yView->intervals.back().endValue;
    const double ry = ymax - ymin;
    const auto* xAxis = Spreadsheet::Cast::To<C::AxisDynamic>(group->CategoryAxis());
    const bool numericX = xAxis && xAxis->HasMinimum() && xAxis->HasMaximum();
    const double xmin = xView->intervals.front().startValue;
    const double xmax = xView->intervals.back().endValue;
    const double rx = xmax - xmin;
    const int y0 = yView->intervals.front().start;
    const double ey = static_cast<double>(y0) - yView->intervals.back().end;
    const int x0 = xView->intervals.front().start;
    const double ex = static_cast<double>(xView->intervals.back().end) - x0;
    const auto& table = group->Data()->Categories();

    // A cell without a number breaks the line, is spanned or is zero, as
    // the chart says.
    const C::Area* area = group->GetPlot() ? group->GetPlot()->GetArea() : nullptr;
    const C::Area::Blanks blanks = area ? area->blanksAs : C::Area::Blanks::Gap;

    const unsigned n = group->GetSeries().Count();
    m_scatter.assign(n, {});
    m_breaks.assign(n, {});
    for (unsigned i = 0; i < n; ++i) {
        C::Serie& serie = *group->GetSeries().Item(i);
        bool broken = false;
        for (unsigned d = 0; d < ChartLib::PointCount(serie); ++d) {
            _st_variant value = ChartLib::PointValue(serie, d);
            if (!value.IsNumber()) {
                if (blanks != C::Area::Blanks::Zero) {
                    broken = broken || blanks == C::Area::Blanks::Gap;
                    continue;
                }
                value = _st_variant(0.0);
            }
            const double v = ChartLib::ChartNumber(value);
            if (v < ymin || v > ymax)
                continue;
            const double fy = ry == 0.0 ? 0.0 : (v - ymin) / ry;
            const _st_variant category = ChartLib::PointCategory(serie, d);
            double fx;
            if (byCategory) {
                if (d >= xView->intervals.size() || ex == 0.0)
                    continue;
                const AxisInterval& at = xView->intervals[d];
                const C::Axis* categories = xView->GetAxis();
                const int x =
                    categories && categories->crossBetween == 1 ? at.start + (at.end - at.start) / 2 : at.start;
                fx = (x - x0) / ex;
            } else if (numericX) {
                const double x = ChartLib::ChartNumber(category);
                if (x < xmin || x > xmax)
                    continue;
                // A zero X range puts every point at the first stop.
                fx = rx == 0.0 ? 0.0 : (x - xmin) / rx;
            } else {
                unsigned k = 0;
                while (k < table.Count() && !(table.Item(k).IsString() == category.IsString() &&
                                              table.Item(k).ToString() == category.ToString()))
                    ++k;
                if (k == table.Count())
                    continue;
                fx = static_cast<double>(k) / table.Count();
            }
            // A point at the first stop of both axes is a point like any
            // other and is drawn.
            m_scatter[i].emplace_back(fx, fy);
            m_breaks[i].push_back(broken);
            broken = false;
            if (serie.Labels())
                MakeDataLabel(serie, category, value, x0 + Offset(ex, fx), y0 - Offset(ey, fy));
        }
    }
}

void CScatterChart::Paint(DrawingLib::IDeviceContext& dc)
{
    CAxis2D* xView = CategoryAxisView();
    CAxis2D* yView = ValueAxisView();
    if (!xView || !yView || xView->intervals.empty() || yView->intervals.empty() || !Group())
        return;
    DrawGridlines(dc);
    const int y0 = yView->intervals.front().start;
    const double ey = static_cast<double>(y0) - yView->intervals.back().end;
    const int x0 = xView->intervals.front().start;
    const double ex = static_cast<double>(xView->intervals.back().end) - x0;
    const double zoom = Zoom();
    const unsigned n = std::min<unsigned>(Group()->GetSeries().Count(), static_cast<unsigned>(m_scatter.size()));
    for (unsigned i = 0; i < n; ++i) {
        SeriesMarks marks = MakeSeriesMarks(Group(), zoom, i);
        FlattenSegmentEndsUnderMarkers(marks, dc);
        CPoint previous;
        for (std::size_t k = 0; k < m_scatter[i].size(); ++k) {
            const auto [fx, fy] = m_scatter[i][k];
            const CPoint point{Offset(ex, fx) + x0, y0 - Offset(ey, fy)};
            DrawMarkerOf(marks, dc, point.x, point.y);
            if (k > 0 && !m_breaks[i][k])
                DrawSegmentOf(marks, dc, previous, point);
            previous = point;
        }
    }
    DrawDataLabels(dc);
}

} // namespace ChartUI
