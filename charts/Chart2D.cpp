/*
 * Lays out a two-dimensional chart group and turns its data into points to draw. SetRect measures
 * the axis labels, sets a band aside for each axis and keeps the rest as the plot. RebuildPoints
 * finds the category interval of each data row, stores the values as fractions of the value axis'
 * range and ends by building the data labels. It reads the intervals of both axis views, so the
 * axes must be laid out before it runs. The painting helpers work from the tick positions and
 * labels left by those steps. Throughout, y grows upwards, so a rectangle's top is its larger y.
 */
#include "charts/Axis.h"
#include "charts/ChartData.h"
#include "charts/ChartObject.h"
#include "charts/SeriesLook.h"

#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartAxis.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ShapeStyle.h"
#include "shapes/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace ChartUI {

namespace C = Spreadsheet::Charts;

namespace {

// These match the values AxisSide returns, which SetRect passes straight to the helpers below.
enum Side : std::int32_t { Top = 1, Bottom = 2, Left = 3, Right = 4 };

// A band of the given thickness cut from r on that side; r keeps the rest.
CRect CutBand(CRect& r, std::int32_t side, int thickness)
{
    CRect band = r;
    // Cutting 200 off the left of 0..1000 gives the band 0..200 and leaves 200..1000, so a second
    // cut starts where the first one ended. A side outside the four returns the whole rectangle
    // and leaves r alone.
    switch (side) {
    case Top:
        band.bottom = r.top - thickness;
        r.top = band.bottom;
        break;
    case Bottom:
        band.top = r.bottom + thickness;
        r.bottom = band.top;
        break;
    case Left:
        band.right = r.left + thickness;
        r.left = band.right;
        break;
    case Right:
        band.left = r.right - thickness;
        r.right = band.left;
        break;
    default: break;
    }
    return band;
}

// A band outside r on that side.
CRect BandOutside(const CRect& r, std::int32_t side, int thickness)
{
    // Here r is already the plot, so it keeps its size and the labels lie around it.
    switch (side) {
    case Left: return {r.left - thickness, r.top, r.left, r.bottom};
    case Right: return {r.right, r.top, r.right + thickness, r.bottom};
    case Top: return {r.left, r.top + thickness, r.right, r.top};
    case Bottom: return {r.left, r.bottom, r.right, r.bottom - thickness};
    default: return r;
    }
}

// Room for tick marks: the band grows toward the inner rectangle, which
// shrinks by as much.
void TickRoom(CRect& band, CRect& inner, std::int32_t side)
{
    constexpr int room = 40;
    // The outer edge stays put, so the room measured for the labels is not used up by the ticks.
    switch (side) {
    case Left:
        band.right += room;
        inner.left += room;
        break;
    case Right:
        band.left -= room;
        inner.right -= room;
        break;
    case Top:
        band.bottom -= room;
        inner.top -= room;
        break;
    case Bottom:
        band.top += room;
        inner.bottom += room;
        break;
    default: break;
    }
}

// A band ends where the other axis' band begins.
void TrimBand(CRect& band, const CRect& other, std::int32_t otherSide)
{
    // The other axis' side tells which end to move: an axis on the left pulls the band's left end
    // to its own right edge.
    switch (otherSide) {
    case Top: band.top = other.bottom; break;
    case Bottom: band.bottom = other.top; break;
    case Left: band.left = other.right; break;
    case Right: band.right = other.left; break;
    default: break;
    }
}

// A group can lack a category axis, so null counts as not shown.
bool Shown(const C::Axis* axis) { return axis && !axis->deleted; }

// Clamped before the cast, because converting a double beyond int's range is undefined; a negative
// size gives a band of no thickness.
int Thickness(double size) { return static_cast<int>(std::clamp(size, 0.0, 1e8)); }

// A product that is not finite falls back on the unzoomed length.
int ZoomedLength(int length, double zoom)
{
    const double v = length * zoom;
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e8, 1e8)) : length;
}

} // namespace

CChart2D::CChart2D(C::Chart* group) : CChartObjectImpl(group), m_group2D(ChartLib::As2D(group)) {}

double CChart2D::Zoom() { return HostZoom(*this); }

// The order matters: bands are set aside, widened for ticks, trimmed against each other, and then
// handed to the axis views. A group without a book or a dynamic value axis returns early, leaving
// the earlier rectangles in place.
void CChart2D::SetRect(const CRect& r)
{
    C::Chart2D* group = m_group2D;
    if (!group || !group->GetBook() || !Spreadsheet::Cast::To<C::AxisDynamic>(group->ValueAxis()))
        return;
    CSize v, c;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        v = EstimateValueLabelSize(dc, group, m_valueAxis);
        c = EstimateCategoryLabelSize(dc, group, m_categoryAxis);
    });
    // Categories that measure nothing still get a layout, with a label band
    // of 0: keeping the last rectangles would leave stale axes (or none
    // before the first layout).
    const double zoom = Zoom();
    const double vx = v.cx * zoom, vy = v.cy * zoom, cx = c.cx * zoom, cy = c.cy * zoom;
    const C::Axis* valueAxis = group->ValueAxis();
    const C::Axis* categoryAxis = group->CategoryAxis();
    const std::int32_t valueSide = AxisSide(valueAxis);
    const std::int32_t categorySide = categoryAxis ? AxisSide(categoryAxis) : 0;
    const bool valueHorizontal = valueSide == Top || valueSide == Bottom;
    const bool categoryHorizontal = categorySide == Top || categorySide == Bottom;

    CRect inner = r;
    CRect valueBand, categoryBand;
    const C::Plot* plot = group->GetPlot();
    // In mode 5 the given rectangle is the plot itself, so the bands go outside it. Otherwise it
    // holds the axes too, and the bands are cut out of it.
    if (plot && plot->LayoutMode() == 5) {
        valueBand = BandOutside(r, valueSide, Thickness((valueHorizontal ? vy : vx) + 80));
        if (categoryAxis)
            categoryBand = BandOutside(r, categorySide, Thickness((categoryHorizontal ? cy : cx) + 80));
    } else {
        // A horizontal axis needs room for the height of its labels, a vertical one for their
        // width. A height of 200 at zoom 1.5 makes 300, and the band of a value axis along the
        // bottom is then 420 thick.
        valueBand = CutBand(inner, valueSide, Thickness((valueHorizontal ? vy : vx) + 120));
        // Pulls in both ends of the band by 40, while the plot keeps its full height.
        if (valueSide == Left) {
            valueBand.top -= 40;
            valueBand.bottom += 40;
        }
        if (categoryAxis) {
            // Cut from what the value band left, so the two do not overlap. The value axis'
            // direction picks the size, as the category axis runs across it: a horizontal value
            // axis means category labels stacked vertically, which need their width.
            categoryBand = CutBand(inner, categorySide, Thickness((valueHorizontal ? cx : cy) + 80));
            if (categorySide == Left) {
                categoryBand.top -= 40;
                categoryBand.bottom += 40;
            }
        }
    }
    if (Shown(valueAxis))
        TickRoom(valueBand, inner, valueSide);
    if (Shown(categoryAxis))
        TickRoom(categoryBand, inner, categorySide);
    // Kept so that the category band is fitted to the value band as it was before its own
    // trimming.
    const CRect valueBefore = valueBand;
    if (Shown(categoryAxis))
        TrimBand(valueBand, categoryBand, categorySide);
    // The category band was cut before the value band grew for its ticks. With a value band of
    // 0..200 on the left, the category band starts at 200; the ticks move the value band's edge
    // and the plot's left to 240, and this moves the category band's start to 240 as well.
    if (Shown(valueAxis) && categoryAxis)
        TrimBand(categoryBand, valueBefore, valueSide);
    if (m_valueAxis)
        m_valueAxis->SetRect(valueBand);
    if (m_categoryAxis && categoryAxis)
        m_categoryAxis->SetRect(categoryBand);
    CChartObjectImpl::SetRect(inner);
}

// Needs the intervals of both axis views. When the group, its book or an axis is missing, points
// and labels are cleared so that nothing stale is drawn.
void CChart2D::RebuildPoints()
{
    m_rangeFirst = m_rangeLast = 0.0;
    C::Chart2D* group = m_group2D;
    if (!group || !group->GetBook() || !Spreadsheet::Cast::To<C::AxisDynamic>(group->ValueAxis()) ||
        !group->CategoryAxis() || !m_categoryAxis || !m_valueAxis) {
        m_points.clear();
        m_labels.clear();
        return;
    }
    const bool stacked = group->grouping == 1 || group->grouping == 2;
    const bool percent = group->grouping == 2;
    // Stacked bars grow from zero, their positive values up and their
    // negative values down, each a share of the row's magnitudes when in
    // percent; stacked lines add every value to the one below.
    const bool bySign = stacked && dynamic_cast<const C::Bar*>(group) != nullptr;
    // A line shows blank and text cells as zero when its chart says so.
    const C::Area* area = group->GetPlot() ? group->GetPlot()->GetArea() : nullptr;
    const bool zeroBlanks = dynamic_cast<const C::Line*>(group) && area && area->blanksAs == C::Area::Blanks::Zero;

    // Category intervals by their (start, end) values; a later interval
    // with the same key wins.
    std::map<std::pair<double, double>, unsigned> index;
    for (unsigned u = 0; u < m_categoryAxis->intervals.size(); ++u) {
        const AxisInterval& interval = m_categoryAxis->intervals[u];
        index[{interval.startValue, interval.endValue}] = u;
    }
    const auto find = [&index](double v) -> long {
        // The infinite end makes the search pass every interval that starts at or before v, so one
        // step back gives the last of them. With 0..1, 1..2 and 2..3, the value 1 finds the
        // second, since ends are exclusive, and 3 finds none.
        auto it = index.upper_bound({v, std::numeric_limits<double>::infinity()});
        if (it == index.begin())
            return -1;
        --it;
        return it->first.first <= v && v < it->first.second ? static_cast<long>(it->second) : -1;
    };

    const unsigned n = group->GetSeries().Count();
    m_points.assign(n, {});
    double first = 0.0, range = 0.0;
    if (!m_valueAxis->intervals.empty()) {
        // The range ends at the start of the last interval, not at its end;
        // CBarChart::ValuePosition maps fractions between the same two points.
        first = m_valueAxis->intervals.front().startValue;
        range = m_valueAxis->intervals.back().startValue - first;
        m_rangeFirst = first;
        m_rangeLast = first + range;
    }
    const bool textCategories = Spreadsheet::Cast::To<C::AxisCat>(group->CategoryAxis()) != nullptr;
    const auto& categories = group->Data()->Categories();
    for (unsigned j = 0; j < categories.Count(); ++j) {
        const _st_variant& category = categories.Item(j);
        // On a text axis, or for a category that is not a number, the row number is the key;
        // otherwise the category's own value is. Several rows can therefore fall into one
        // interval, and a row outside the intervals is dropped.
        const double key = textCategories || !category.IsNumber() ? static_cast<double>(j) : category.ToDouble();
        const long found = find(key);
        if (found < 0)
            continue;
        const auto u = static_cast<unsigned>(found);
        const C::Category2D& row = group->Data()->CategoryAt(j);
        const unsigned entries = std::min(n, row.Count());
        double total = 0.0;
        if (percent)
            for (unsigned i = 0; i < entries; ++i) {
                // Magnitudes are summed so that values of opposite sign do not cancel out: 30, -10
                // and 60 total 100 and become 0.3, -0.1 and 0.6.
                const double value = ChartLib::ChartNumber(row.Item(i));
                total += std::fabs(value);
            }
        // The stacks' tops in values: one for all, or one on each side of zero.
        double cumulative = 0.0, positive = 0.0, negative = 0.0;
        // On a range from -50 to 150, the value 0 gives 50 / 200 = 0.25. A range of no length puts
        // values at 1 instead of dividing by zero.
        const auto fraction = [first, range](double value) {
            const double f = range == 0.0 ? 1.0 : (value - first) / range;
            return std::isfinite(f) ? f : 0.0;
        };
        for (unsigned i = 0; i < entries; ++i) {
            const _st_variant& entry = row.Item(i);
            if (!entry.IsNumber() && !zeroBlanks) {
                // No point, but a place the line knows is blank.
                std::vector<PointRecord>& records = m_points[i];
                if (records.size() < u + 1)
                    records.resize(u + 1);
                // An earlier row may already have put a point in this interval, which then does
                // not count as blank.
                records[u].blank = records[u].fractions.empty();
                continue;
            }
            const double value = entry.IsNumber() ? ChartLib::ChartNumber(entry) : 0.0;
            // Unless stacking changes it below, a point's base is the zero line.
            double f = 0.0, base = fraction(0.0);
            if (!stacked) {
                f = fraction(value);
            } else if (percent && total == 0.0) {
                // A row of zeros has no shares: its points stay on the zero line.
                f = range == 0.0 ? 1.0 : base;
            } else {
                const double share = percent ? value / total : value;
                // A reference, so adding the share moves the running top for the next series; the
                // base has to be read before that. By sign, 3, -2 and 4 give segments 0 to 3, 0 to
                // -2 and 3 to 7.
                double& top = !bySign ? cumulative : share < 0 ? negative : positive;
                base = fraction(top);
                top += share;
                f = fraction(top);
            }
            std::vector<PointRecord>& records = m_points[i];
            // A further row in the same interval widens the record instead of replacing it:
            // fractions 0.2 and 0.6 leave smallest 0.2 and largest 0.6, with both kept in the
            // list.
            if (u < records.size() && !records[u].fractions.empty()) {
                PointRecord& record = records[u];
                record.largest = std::max(record.largest, f);
                record.smallest = std::min(record.smallest, f);
                record.base = std::min(record.base, base);
                record.fractions.push_back(f);
            } else {
                // Records are indexed by interval, not by row. Intervals skipped over get records
                // without fractions, which the bar chart passes over.
                if (records.size() < u + 1)
                    records.resize(u + 1);
                records[u] = {0, f, f, {f}, base};
            }
        }
    }
    // Last, because the labels are placed from the finished points.
    BuildDataLabels();
}

void CChart2D::DrawGridlines(DrawingLib::IDeviceContext& dc)
{
    const Spreadsheet::Book* book = Group() ? Group()->GetBook() : nullptr;
    if (!book)
        return;
    const auto draw = [&](CAxis2D* view, CAxis2D* otherView) {
        if (!view || !view->GetAxis())
            return;
        const C::Axis* axis = view->GetAxis();
        const Spreadsheet::Shapes::Style::Line* line = axis->majorGridLines ? axis->majorGridLines->GetLine() : nullptr;
        if (!line || (line->GetFlags() & Spreadsheet::Shapes::Style::Line::NoLine) || line->width <= 0 ||
            view->majorPositions.empty())
            return;
        const C::Axis* other = otherView ? otherView->GetAxis() : nullptr;
        const bool vertical = view->IsVertical();
        const bool otherAbsent = !Shown(other);
        const std::int32_t otherSide = other ? AxisSide(other) : 0;
        // The first or last gridline is left out where the other axis draws its own line. With
        // positions in rising order, a horizontal axis crossed by one on the left skips its first
        // line, and one crossed on the right skips its last. If the other axis is missing or
        // deleted, both are drawn.
        const bool drawFirst = otherAbsent || (!vertical && otherSide == Right) || (vertical && otherSide == Top);
        const bool drawLast = otherAbsent || (!vertical && otherSide == Left) || (vertical && otherSide == Bottom);
        const std::uint32_t colour = DrawingLib::ResolveModelColour(*book, line->GetColor());
        const std::vector<std::int32_t>& positions = view->majorPositions;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if ((k == 0 && !drawFirst) || (k + 1 == positions.size() && !drawLast))
                continue;
            const int p = positions[k];
            if (vertical)
                dc.DrawLine({m_rect.left, p}, {m_rect.right, p}, line->width, colour, 0);
            else
                dc.DrawLine({p, m_rect.top}, {p, m_rect.bottom}, line->width, colour, 0);
        }
    };
    draw(m_valueAxis, m_categoryAxis);
    draw(m_categoryAxis, m_valueAxis);
}

// The point (x, y) is the anchor, such as the end of a bar. The label keeps the series' address,
// which DrawDataLabels follows later, so the labels must be rebuilt before a series goes away.
void CChart2D::MakeDataLabel(C::Serie& serie, const _st_variant& category, const _st_variant& value, int x, int y)
{
    DataLabel label;
    label.category = category;
    label.serie = &serie;
    label.value = value;
    label.x = x;
    label.y = y;
    label.text = GetLabelText(serie, category, value);
    if (const auto& labels = serie.Labels()) {
        const Spreadsheet::Book* book = Group() ? Group()->GetBook() : nullptr;
        TextDrawingUtils::CTextFont font;
        ApplyTextProps(&labels->TextProps(), font, book);
        CSize size;
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { size = font.GetTextExtent(dc, label.text); });
        // Measured at the screen's size; a zoomed sheet draws the text in a
        // font zoomed as much, so the box grows with it.
        const double zoom = Zoom();
        const int w = ZoomedLength(size.cx, zoom), h = ZoomedLength(size.cy, zoom);
        int left, top;
        // Each position keeps 80 clear of the anchor, except the default, which centres on it. For
        // an anchor at (1000, 500) and a 200 by 100 text, case 9 gives left 900 and top 680, so
        // the text ends 80 above the anchor; case 2 gives top 420, 80 below it.
        switch (labels->position) {
        case 2:
        case 16: left = x - w / 2, top = y - 80; break;
        case 6: left = x - w - 80, top = y + h / 2; break;
        case 8: left = x + 80, top = y + h / 2; break;
        case 9:
        case 17: left = x - w / 2, top = y + h + 80; break;
        default: left = x - w / 2, top = y + h / 2; break;
        }
        label.rect = {left, top, left + w, top - h};
        // A geometry with neither fill nor line would draw nothing.
        auto background = ShapeUI::MakePresetGeometry(
            book, labels->GetStyle(), {label.rect.left - 40, label.rect.top + 40, label.rect.right + 40, label.rect.bottom - 40});
        if (background && (background->GetFill() || background->GetOutline()))
            label.background = std::move(background);
    }
    // A series without label settings still adds an entry, with no box worked out; drawing skips
    // it.
    m_labels.push_back(std::move(label));
}

void CChart2D::DrawDataLabels(DrawingLib::IDeviceContext& dc)
{
    const Spreadsheet::Book* book = Group() ? Group()->GetBook() : nullptr;
    const double zoom = Zoom();
    for (const DataLabel& label : m_labels) {
        if (!label.serie || !label.serie->Labels())
            continue;
        const auto& labels = label.serie->Labels();
        // The margin of 40 must equal the one MakeDataLabel built the geometry with. The
        // background goes first so that the text lies on top.
        if (label.background)
            dc.DrawShape(label.background, {label.rect.left - 40, label.rect.top + 40, label.rect.right + 40,
                                            label.rect.bottom - 40});
        TextDrawingUtils::CTextFont font;
        ApplyTextProps(&labels->TextProps(), font, book);
        // The box was sized with the zoom at building time and the font takes the current one, so
        // a change of zoom calls for rebuilding the labels.
        ZoomFont(font, zoom);
        font.WriteLines(dc, {label.rect.left, label.rect.top}, label.text);
    }
}

} // namespace ChartUI
