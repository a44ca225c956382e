/*
 * Draws a group of bars from points already reduced to fractions of the value range, held per
 * series and category interval. Two free functions do the arithmetic across the category
 * direction, first the slot of a category and then one bar's share of it. The chart class feeds
 * them from the category axis view and turns fractions into positions along the value axis.
 * Painting and label building go through the same steps, so both place a bar by the same rules.
 * Both read the axis intervals and the points as they stand, so axis layout and RebuildPoints have
 * to come first.
 */
#include "charts/BarChart.h"

#include "charts/Axis.h"
#include "charts/SeriesLook.h"

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "drawing/ModelColour.h"
#include "model/Book.h"
#include "model/ChartAxis.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartSeries.h"
#include "model/ShapeStyle.h"

#include <algorithm>
#include <cmath>

namespace ChartUI {

namespace C = Spreadsheet::Charts;

namespace BarLayout {

Span CategorySlot(int start, int length, int e, int a, bool mid, bool reversed, bool withGap, int gap, int n)
{
    // An axis without intervals or an index outside it yields {0, 0}, which Empty() reports; the
    // test also keeps e from being a zero divisor.
    if (e <= 0 || a < 0 || a >= e)
        return {};
    // The arithmetic stays in doubles until the slot is cast, so rounding does not add up from
    // category to category: 100 over 8 gives 0..12, 12..25, 25..37.
    const double f = static_cast<double>(length) / e;
    const double end = static_cast<double>(start) + length;
    double lo, width;
    if (a == 0) {
        lo = start;
        width = mid ? f / 2 : f;
    } else if (a == e - 1) {
        width = mid ? f / 2 : f;
        lo = end - width;
    } else {
        lo = mid ? start + (a - 1) * f + f / 2 : start + a * f;
        width = f;
    }
    Span slot{static_cast<int>(lo), static_cast<int>(lo + width)};
    if (withGap && gap > 0 && n > 0) {
        // A slot of 0..100 with a gap of 100 and two bars loses 100 / ((1 + 1) * 2) = 25, taken as
        // 12 on each side after the integer halving, which leaves 12..88. The test for a positive
        // gap above also prevents a division by zero.
        const int g = static_cast<int>((slot.hi - slot.lo) / ((100.0 / gap + 1) * n));
        // An end slot of a mid axis is half as wide, so its g is half as large too. Taking all of
        // it on the inner side leaves the margin a full slot has on each side: 50 / 4 = 12 with
        // the figures above. A single category counts as the first.
        const bool first = mid && a == 0;
        const bool last = mid && a == e - 1 && a > 0;
        if (first)
            slot.hi -= g;
        else if (last)
            slot.lo += g;
        else {
            slot.lo += g / 2;
            slot.hi -= g / 2;
        }
    }
    // Mirroring follows the gap, so a one-sided margin turns over together with its slot. Within
    // 0..400, the slot 12..88 becomes 312..388.
    if (reversed) {
        const int w = slot.hi - slot.lo;
        slot.lo = static_cast<int>(end) - (slot.lo - start) - w;
        slot.hi = slot.lo + w;
    }
    return slot;
}

Span SeriesSlot(const Span& slot, int i, int n, int overlap)
{
    if (n <= 0 || i < 0 || i >= n)
        return {};
    // Overlaps beyond a whole bar would divide by nothing.
    overlap = std::clamp(overlap, -100, 100);
    const int W = slot.hi - slot.lo;
    if (overlap == 0) {
        // Integer division leaves up to n - 1 units unused at the high end, but the bars stay
        // equally wide and meet exactly.
        const int w = W / n;
        return {slot.lo + i * w, slot.lo + i * w + w};
    }
    // Neighbours share the overlap, so n bars take up n - (n - 1) * overlap / 100 bar widths. Two
    // bars at 50 in a width of 90 are 90 / 1.5 = 60 wide and start 30 apart: 0..60 and 30..90. At
    // 100 the divisor is 1 and the bars coincide.
    const int w = static_cast<int>(W / (n - (n - 1) * overlap / 100.0));
    const int lo = slot.lo + (w - static_cast<int>(w * overlap / 100.0)) * i;
    return {lo, lo + w};
}

} // namespace BarLayout

namespace {

const C::Bar* AsBar(const C::Chart* group) { return dynamic_cast<const C::Bar*>(group); }

// Values far outside the plot still give positions that fit an int.
int ToPosition(double position) { return static_cast<int>(std::clamp(position, -1e9, 1e9)); }

} // namespace

// The index counts intervals of the category axis view, so before that axis is laid out e is 0 and
// the span comes back empty.
BarLayout::Span CBarChart::Slot(int a, bool withGap)
{
    const C::Bar* bar = AsBar(Group());
    CAxis2D* categories = CategoryAxisView();
    if (!bar || !categories)
        return {};
    const C::Axis* axis = categories->GetAxis();
    const bool mid = axis && axis->crossBetween == 2;
    const bool reversed = axis && axis->Scaling().Orientation() && *axis->Scaling().Orientation() == 1;
    // A stack stands in one column however many series it has, so its gap is worked out for a
    // single bar.
    const int n = bar->grouping == 1 || bar->grouping == 2 ? 1 : static_cast<int>(bar->GetSeries().Count());
    const int e = static_cast<int>(categories->intervals.size());
    // Bars run up from the bottom, so category 0 lies lowest.
    if (bar->horizontal)
        return BarLayout::CategorySlot(m_rect.bottom, m_rect.top - m_rect.bottom, e, a, mid, reversed, withGap,
                                       bar->gapWidth, n);
    return BarLayout::CategorySlot(m_rect.left, m_rect.right - m_rect.left, e, a, mid, reversed, withGap,
                                   bar->gapWidth, n);
}

// The scale runs between the starts of the first and last intervals, whose values RebuildPoints
// takes as the range. With starts 100 and 500, a fraction of 0.25 gives 200; starts that run
// downwards work as well. There must be a value axis view with at least one interval, which the
// callers check.
int CBarChart::ValuePosition(double fraction) const
{
    const CAxis2D* values = ValueAxisView();
    const double first = values->intervals.front().start;
    const double last = values->intervals.back().start;
    return ToPosition(first + (last - first) * fraction);
}

// RebuildPoints calls this once the points are in place. The anchor is the middle of the bar's
// width at its largest fraction, and MakeDataLabel offsets the text from there.
void CBarChart::BuildDataLabels()
{
    m_labels.clear();
    const C::Bar* bar = AsBar(Group());
    C::Chart2D* group = Group2D();
    CAxis2D* categories = CategoryAxisView();
    CAxis2D* values = ValueAxisView();
    if (!bar || !group || !categories || !values || values->intervals.empty() || !group->Data())
        return;
    const auto& table = group->Data()->Categories();
    const unsigned n = std::min<unsigned>(group->GetSeries().Count(), static_cast<unsigned>(m_points.size()));
    const unsigned e = static_cast<unsigned>(categories->intervals.size());
    for (unsigned i = 0; i < n; ++i) {
        C::Serie& serie = *group->GetSeries().Item(i);
        if (!serie.Labels())
            continue;
        for (unsigned c = 0; c < e && c < m_points[i].size(); ++c) {
            const PointRecord& point = m_points[i][c];
            if (point.fractions.empty())
                continue;
            BarLayout::Span across = Slot(static_cast<int>(c), true);
            // Stacked segments keep the whole slot, so their labels share one middle.
            if (bar->grouping == 0)
                across = BarLayout::SeriesSlot(across, static_cast<int>(i), static_cast<int>(n), bar->overlap);
            const int middle = (across.lo + across.hi) / 2, end = ValuePosition(point.largest);
            // Intervals can outnumber the table's rows, and a row can be shorter than the series
            // list; an empty variant stands in then.
            const _st_variant category = c < table.Count() ? table.Item(c) : _st_variant();
            const _st_variant value = c < table.Count() && i < group->Data()->CategoryAt(c).Count()
                                          ? group->Data()->CategoryAt(c).Item(i)
                                          : _st_variant();
            if (bar->horizontal)
                MakeDataLabel(serie, category, value, end, middle);
            else
                MakeDataLabel(serie, category, value, middle, end);
        }
    }
}

void CBarChart::DrawBar(DrawingLib::IDeviceContext& dc, unsigned serie, unsigned point, const CRect& rect)
{
    ShapePtr shape(new DrawingLib::GraphicShape::CRectShape);
    ApplyFillAndOutline(*Group(), *shape, serie, static_cast<int>(point));
    dc.DrawShape(shape, rect);
}

void CBarChart::Paint(DrawingLib::IDeviceContext& dc)
{
    const C::Bar* bar = AsBar(Group());
    CAxis2D* categories = CategoryAxisView();
    CAxis2D* values = ValueAxisView();
    if (!bar || !categories || !values)
        return;
    // Gridlines go down first so that the bars cover them. They depend on the axes' tick
    // positions, hence the call ahead of the interval test.
    DrawGridlines(dc);
    if (values->intervals.empty())
        return;
    const bool horizontal = bar->horizontal;
    const unsigned n = std::min<unsigned>(bar->GetSeries().Count(), static_cast<unsigned>(m_points.size()));
    const unsigned e = static_cast<unsigned>(categories->intervals.size());
    // The bars stand on the category axis' line: the edge of its band that
    // faces the plot.
    const std::int32_t side = AxisSide(categories->GetAxis());
    const int base = horizontal ? (side == 4 ? categories->axisRect.left : categories->axisRect.right)
                                : (side == 1 ? categories->axisRect.bottom : categories->axisRect.top);

    // A width of 0 means no gridlines in the loop below, which covers a missing book, a missing
    // line and one flagged NoLine.
    int gridWidth = 0;
    std::uint32_t gridColour = 0;
    const C::Axis* categoryAxis = categories->GetAxis();
    if (categoryAxis && categoryAxis->majorGridLines && Group()->GetBook())
        if (const auto* line = categoryAxis->majorGridLines->GetLine())
            if (!(line->GetFlags() & Spreadsheet::Shapes::Style::Line::NoLine)) {
                gridWidth = line->width;
                gridColour = DrawingLib::ResolveModelColour(*Group()->GetBook(), line->GetColor());
            }

    // Values beyond a fixed axis range end at the plot's edge: a bar is cut
    // where its axis ends instead of running over the axes, the titles or
    // the legend, and one wholly beyond the range is not drawn.
    const int firstStop = ValuePosition(0), lastStop = ValuePosition(1);
    // The value axis may run either way, and std::clamp needs its lower limit first.
    const int lowEdge = std::min(firstStop, lastStop), highEdge = std::max(firstStop, lastStop);
    // A span across the category direction and one along the values.
    const auto rectOf = [horizontal, lowEdge, highEdge](const BarLayout::Span& across, int a, int b) {
        // With edges 100 and 500, a column from 100 to 700 is cut to 100..500. As y grows upwards,
        // the larger position is its top.
        const int lo = std::clamp(std::min(a, b), lowEdge, highEdge);
        const int hi = std::clamp(std::max(a, b), lowEdge, highEdge);
        return horizontal ? CRect{lo, across.hi, hi, across.lo} : CRect{across.lo, hi, across.hi, lo};
    };
    // A bar that the edges cut away altogether (a bar of no length in the
    // range is drawn as before).
    const auto beyondRange = [lowEdge, highEdge](int a, int b) {
        // With the same edges, a bar from 100 to 50 clamps to 100 at both ends and is dropped.
        return a != b && std::clamp(a, lowEdge, highEdge) == std::clamp(b, lowEdge, highEdge);
    };
    for (unsigned c = 0; c < e; ++c) {
        if (bar->grouping == 0) {
            const BarLayout::Span slot = Slot(static_cast<int>(c), true);
            for (unsigned i = 0; i < n; ++i) {
                if (c >= m_points[i].size() || m_points[i][c].fractions.empty())
                    continue;
                const BarLayout::Span sub =
                    BarLayout::SeriesSlot(slot, static_cast<int>(i), static_cast<int>(n), bar->overlap);
                const int end = ValuePosition(m_points[i][c].largest);
                if (sub.Empty() || beyondRange(base, end))
                    continue;
                DrawBar(dc, i, c, rectOf(sub, base, end));
            }
        } else if (bar->grouping == 1 || bar->grouping == 2) {
            // Each segment runs from the top of the stack below it on its
            // side of zero to its own.
            const BarLayout::Span slot = Slot(static_cast<int>(c), true);
            for (unsigned i = 0; i < n; ++i) {
                if (c >= m_points[i].size() || m_points[i][c].fractions.empty())
                    continue;
                const PointRecord& point = m_points[i][c];
                const CRect segment = rectOf(slot, ValuePosition(point.base), ValuePosition(point.largest));
                // Unlike a clustered bar, a segment of no length is skipped, whether its value is
                // zero or the edges cut it away.
                if (segment.right > segment.left && segment.top > segment.bottom)
                    DrawBar(dc, i, c, segment);
            }
        }
        if (gridWidth > 0) {
            // Without the gap, the lines fall on the category borders instead of the bars' sides.
            const BarLayout::Span slot = Slot(static_cast<int>(c), false);
            if (horizontal) {
                dc.DrawLine({m_rect.left, slot.hi}, {m_rect.right, slot.hi}, gridWidth, gridColour, 0);
                if (c == 0)
                    dc.DrawLine({m_rect.left, slot.lo}, {m_rect.right, slot.lo}, gridWidth, gridColour, 0);
            } else {
                dc.DrawLine({slot.hi, m_rect.top}, {slot.hi, m_rect.bottom}, gridWidth, gridColour, 0);
                if (c == 0)
                    dc.DrawLine({slot.lo, m_rect.top}, {slot.lo, m_rect.bottom}, gridWidth, gridColour, 0);
            }
        }
    }
    // Labels go last so that bars do not cover them.
    DrawDataLabels(dc);
}

} // namespace ChartUI
