/*
 * Lays out a pie group as slices with angles, rectangles, colours and label places, then turns
 * them into shapes to draw, flat or tilted with a side wall. Layout does all the computing and
 * leaves its results in the slice and shape lists; Paint only draws from those. The 3-D kind
 * reuses the same layout and changes it through virtual steps: the pie's rectangle, the start
 * angle, the drawn angle, the label shift and the shape building. Angles are in degrees and run
 * clockwise from the right, 90 pointing down, while y grows upwards, so a rectangle's top is
 * larger than its bottom.
 */
#include "charts/PieChart.h"

#include "charts/ChartControl.h"

#include "controls/MakeFill.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/DrawingHelpers.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"
#include "model/ShapeStyle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ChartUI {

namespace C = Spreadsheet::Charts;
namespace GS = DrawingLib::GraphicShape;

namespace {

// The results are cut to whole units, so a longer pi can move a computed point or edge by one
// unit.
constexpr double Pi = 3.141592653;
constexpr double RotPi = 3.14159265;

// Into -90 .. 270.
double Normalised(double a)
{
    // Angles are kept from the top of the pie round to the top again. Both -90 and 270 point
    // there, and each is left as it is, so a slice that closes the circle ends at 270 instead of
    // falling back to its start.
    if (!std::isfinite(a))
        return 0.0;
    if (a >= -90.0 && a <= 270.0)
        return a;
    // For example, 300 gives 390 mod 360 = 30 and so -60. fmod keeps the sign of its input, so
    // -100 gives -10, which is lifted to 350 and comes out as 260.
    double r = std::fmod(a + 90.0, 360.0);
    if (r < 0)
        r += 360.0;
    // A full turn past 270 stays at 270.
    return r == 0.0 && a > 270.0 ? 270.0 : r - 90.0;
}

// Cuts toward zero. The clamp comes before the cast because converting a double that an int can't
// hold is undefined; infinities and NaN give 0.
int Truncated(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0; }

// Null as soon as one link of the chain from group to plot to area is absent, so callers need only
// one test before they use their defaults.
const C::View3D* View3DOf(const C::Chart* group)
{
    const C::Plot* plot = group ? group->GetPlot() : nullptr;
    const C::Area* area = plot ? plot->GetArea() : nullptr;
    return area ? area->GetView3D().Get() : nullptr;
}

// A chart without a view of its own is seen as the file format's default
// view: tilted by 30 degrees, not turned.
constexpr double kDefaultRotX = 30.0;

// |rotX| held to a quarter turn: beyond it the pie would turn over.
double RotX(const C::View3D* view)
{
    return view ? std::min(90.0, std::fabs(static_cast<double>(view->rotX))) : kDefaultRotX;
}

// An explosion on the series wins over the one of the point; the point's own counts only while the
// series has 0.
double SliceExplosion(const PieSlice& slice)
{
    if (slice.serie && slice.serie->explosion != 0)
        return slice.serie->explosion;
    return slice.point ? slice.point->explosion : 0;
}

// Explosions beyond a whole radius would push the pie out of its rectangle.
std::int32_t HeldExplosion(double e) { return static_cast<std::int32_t>(std::clamp(e, -400.0, 400.0)); }

} // namespace

namespace PieMath {

// The point where the ray at angle a leaves the ellipse inscribed in r. The angle is measured on
// the page, not as the ellipse's parameter, so callers with a tilted pie pass it through
// DrawnAngle first. A rectangle without width or height gives its centre.
CPoint EllipsePoint(const CRect& r, double a)
{
    if (a > 180)
        a -= 360;
    const double A = (static_cast<double>(r.right) - r.left) * 0.5;
    const double B = (static_cast<double>(r.bottom) - r.top) * 0.5;
    const int cx = static_cast<int>((static_cast<std::int64_t>(r.left) + r.right) / 2);
    const int cy = static_cast<int>((static_cast<std::int64_t>(r.top) + r.bottom) / 2);
    if (A == 0.0 || B == 0.0)
        return {cx, cy};
    // The tangent can't tell a direction from its opposite, so this solves for the right half and
    // mirrors afterwards. An angle of 225 was turned into -135 above; being below -90 it flips
    // both signs, and the point lands to the left of the centre and above it.
    const double t = std::tan(a * Pi / 180);
    int x = Truncated(1 / std::sqrt(t * t / (B * B) + 1 / (A * A)));
    int y = Truncated(x * t);
    if (a < -90 || a > 90) {
        x = -x;
        y = -y;
    }
    return {cx + x, cy - y};
}

// Takes the fraction f off the width and the height, half of it at each side, so the centre stays.
// A width of 200 with f = 0.5 loses 50 at the left and 50 at the right.
CRect Shrink(const CRect& r, double f)
{
    const int dx = Truncated((static_cast<double>(r.right) - r.left) * f * 0.5);
    const int dy = Truncated((static_cast<double>(r.top) - r.bottom) * f * 0.5);
    return {r.left + dx, r.top - dy, r.right - dx, r.bottom + dy};
}

// Turns an angle on a circle into the angle at which the same point is seen once the circle is
// squeezed into r. With radii 200 and 100, 45 degrees becomes atan(100 / 200), about 26.6.
double FlattenedAngle(const CRect& r, double a)
{
    const double rx = (static_cast<double>(r.right) - r.left) * 0.5;
    const double ry = (static_cast<double>(r.top) - r.bottom) * 0.5;
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(a))
        return a;
    const double radians = a * std::numbers::pi / 180;
    // The flattened turn lies within a quarter turn of a.
    double difference = std::atan2(ry * std::sin(radians), rx * std::cos(radians)) * 180 / std::numbers::pi - a;
    // atan2 answers within -180 .. 180, which may be a turn away from a. For 225 and the radii 200
    // and 100 it gives about -153.4, a difference of -378.4; the remainder makes that -18.4 and
    // the result 206.6. Callers subtract two such angles to get a sweep, so a lost turn would
    // show.
    difference = std::remainder(difference, 360.0);
    return a + difference;
}

} // namespace PieMath

// ---- The pie.

CPieChart::CPieChart(C::Chart* group) : CChart1D(group), m_pie(dynamic_cast<C::Pie*>(group)) {}

void CPieChart::OnAttach()
{
    // Layout asks the parents for the label limit and the host for the zoom, so a rectangle that
    // is already there is laid out once the view is attached.
    CChart1D::OnAttach();
    if (HasRect())
        Layout();
}

void CPieChart::RebuildPoints()
{
    if (HasRect())
        Layout();
}

// One series can't be redone alone: a changed value alters the total, and with it the sweeps of
// the other slices.
void CPieChart::RebuildPointsFor(unsigned /*serie*/)
{
    if (HasRect())
        Layout();
}

// The largest square centred in the view's rectangle, less the room for exploded slices and
// outside labels. It reads the largest explosion and the outside-label flag, so Layout must set
// those first. In a view 200 wide and 300 high, the square runs from 50 to 250 above the bottom.
CRect CPieChart::MakePieRect()
{
    CRect r = m_rect;
    const int w = r.right - r.left, h = r.top - r.bottom;
    if (w < h) {
        r.top -= (h - w) / 2;
        r.bottom = r.top - w;
    } else {
        r.left += (w - h) / 2;
        r.right = r.left + h;
    }
    // An explosion of 25 shrinks a square of 200 to 150. The slice is later pushed out by 18, so
    // its rim reaches 75 + 18 = 93 from the centre, still within the 100 available.
    if (m_largestExplosion != 0)
        r = PieMath::Shrink(r, m_largestExplosion / 100.0);
    if (m_outsideLabels)
        r = PieMath::Shrink(r, 0.15);
    return r;
}

void CPieChart::MakeColours(PieSlice& slice, unsigned index) const
{
    const Spreadsheet::Book* book = m_pie ? m_pie->GetBook() : nullptr;
    const Spreadsheet::Shapes::Style::Style* seriesStyle = slice.serie ? slice.serie->style.Get() : nullptr;
    const Spreadsheet::Shapes::Style::Style* pointStyle = slice.point ? &slice.point->GetStyle() : nullptr;
    // A point without a fill of its own keeps the series' look, so that
    // exploding a slice in a file does not take its colour away.
    if (pointStyle && pointStyle->GetFill())
        slice.fill = VirtualControls::MakeFill(book, pointStyle->GetFill());
    else if (seriesStyle && seriesStyle->GetFill())
        slice.fill = VirtualControls::MakeFill(book, seriesStyle->GetFill());
    // Reached when neither style gave a fill. The index is the slice's place in the data, not its
    // place after sorting, so a colour stays with its value.
    if (!slice.fill && m_pie && m_pie->varyColors)
        slice.fill = FillPtr(new DrawingLib::Fill::CSolid(AutoColour(book, static_cast<int>(index))));
    // A slice with a point entry takes its outline from that point's line alone. The series' line
    // and the group's default outline serve only slices without an entry.
    if (pointStyle && pointStyle->GetLine())
        slice.outline = MakeStyleLine(book, pointStyle);
    else if (!slice.point)
        slice.outline = MakeStyleLine(book, seriesStyle);
    if (!slice.outline && !slice.point && m_pie)
        slice.outline = MakeOutline(*m_pie, index, -1);
    if (slice.outline) {
        // The width is halved on a copy, since the outline is held through a shared pointer and
        // may be in use elsewhere.
        auto* halved = new GS::COutline(*slice.outline);
        halved->width /= 2;
        slice.outline = OutlinePtr(halved);
    }
}

// Works in a fixed order: label room, slices with their total, explosions, angles and label
// places, and last the shapes. The pie's rectangle is made twice, because the explosions are known
// only after the slices have been collected.
void CPieChart::Layout()
{
    m_largestExplosion = 0;
    m_outsideLabels = false;
    bool made = false;
    std::vector<PieSlice> slices;
    if (m_pie) {
        const C::Series& series = m_pie->GetSeries();
        for (unsigned s = 0; s < series.Count(); ++s) {
            const C::Serie* serie = series.Item(s).Get();
            if (serie && serie->Labels() && (serie->Labels()->position == 1 || serie->Labels()->position == 7)) {
                m_outsideLabels = true;
                break;
            }
        }
        m_pieRect = MakePieRect();
        made = true;
        double total = 0.0;
        const auto add = [&](C::Serie& serie, unsigned valueIndex, unsigned categoryIndex, unsigned pointIndex,
                             unsigned index) {
            PieSlice slice;
            slice.serie = &serie;
            slice.value = serie.Values()->Point(valueIndex).ToDouble();
            // A value that isn't finite counts as 0 and keeps its slice, so one bad cell neither
            // spoils the total nor shifts the colours of the slices after it.
            if (!std::isfinite(slice.value))
                slice.value = 0.0;
            const C::DataSet* categories = serie.Categories().Get();
            if (categories && categories->PointCount() > categoryIndex)
                slice.category = categories->Point(categoryIndex);
            if (pointIndex < serie.Points().Count())
                slice.point = serie.Points().Item(pointIndex).Get();
            // Each slice has a font of its own, made anew in each layout, because the label step
            // writes text properties and the zoom into it. A shared or kept font would be zoomed
            // repeatedly.
            slice.labelFont = std::make_shared<TextDrawingUtils::CTextFont>();
            MakeColours(slice, index);
            total += slice.value;
            slices.push_back(std::move(slice));
        };
        // A single series gives one slice per value. Otherwise each series gives one slice, from
        // the value at the series' own index or, when it has too few, from its first. Three series
        // of one value each thus give three slices.
        if (series.Count() == 1) {
            C::Serie* serie = series.Item(0).Get();
            if (serie && serie->Values())
                for (unsigned i = 0; i < serie->Values()->PointCount(); ++i)
                    add(*serie, i, i, i, i);
        } else {
            for (unsigned i = 0; i < series.Count(); ++i) {
                C::Serie* serie = series.Item(i).Get();
                if (!serie || !serie->Values() || serie->Values()->PointCount() == 0)
                    continue;
                const unsigned v = serie->Values()->PointCount() > i ? i : 0;
                const C::DataSet* categories = serie->Categories().Get();
                const unsigned c = categories && categories->PointCount() > i ? i : 0;
                add(*serie, v, c, i, i);
            }
        }
        // The shares are divided by the total, so without a usable one the slices get no angles,
        // rectangles or labels here.
        if (total != 0.0 && std::isfinite(total)) {
            double largest = 0.0;
            for (const PieSlice& slice : slices)
                largest = std::max(largest, SliceExplosion(slice));
            m_largestExplosion = HeldExplosion(largest);
            if (m_largestExplosion != 0)
                m_pieRect = MakePieRect();
            // Best-fit labels may use the client area two levels up, beyond the pie's own
            // rectangle; without those parents they are held to the view.
            CRect limit = m_rect;
            if (GetParent() && GetParent()->GetParent())
                limit = GetParent()->GetParent()->GetClientRect();
            const CPoint centre{static_cast<int>((static_cast<std::int64_t>(m_pieRect.left) + m_pieRect.right) / 2),
                                static_cast<int>((static_cast<std::int64_t>(m_pieRect.top) + m_pieRect.bottom) / 2)};
            // A start angle of 0 means the top of the pie, which is -90 here.
            double angle = Normalised(StartAngle() - 90);
            int previousQuadrant = -1;
            CRect previous{0, 0, 0, 0};
            bool previousOutside = false;
            const double zoom = HostZoom(*this);
            const Spreadsheet::Book* book = m_pie->GetBook();
            // The callback captures the locals by reference and fills the slices in place, so it
            // has to finish before MeasureOnScreen returns.
            VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
                for (PieSlice& slice : slices) {
                    // A value of 25 out of 200 sweeps 45 degrees, from -90 to -45 for the first
                    // slice. The end may wrap: starting at 240 and sweeping 60 it is -60, less
                    // than the start, so later steps go by the sweep where they need the extent.
                    slice.sweep = slice.value * 360 / total;
                    slice.start = angle;
                    slice.end = Normalised(angle + slice.sweep);
                    angle = slice.end;
                    slice.rect = m_pieRect;
                    const double mid = Normalised(slice.start + slice.sweep / 2);
                    const double e = HeldExplosion(SliceExplosion(slice));
                    if (e != 0) {
                        // The push is the rim point, in the slice's middle direction, of a small
                        // ellipse around the pie's centre whose size is e percent of the pie's.
                        // The whole slice rectangle moves by that offset and keeps its size.
                        const int hw = Truncated((m_pieRect.right - m_pieRect.left) * e / 100) / 2;
                        const int hh = Truncated((m_pieRect.top - m_pieRect.bottom) * e / 100) / 2;
                        const CRect pushed{centre.x - hw, centre.y + hh, centre.x + hw, centre.y - hh};
                        const CPoint p = PieMath::EllipsePoint(pushed, DrawnAngle(pushed, mid));
                        const int dx = p.x - centre.x, dy = p.y - centre.y;
                        slice.rect = {slice.rect.left + dx, slice.rect.top + dy, slice.rect.right + dx,
                                      slice.rect.bottom + dy};
                    }
                    const C::DataLabels::Labels* labels = slice.serie->Labels().Get();
                    // Leaving the slice here is harmless to those after it, since the running
                    // angle has already been advanced.
                    if (!labels || labels->position == 255 || !(labels->flags & (0x02 | 0x10 | 0x20 | 0x40 | 0x80)))
                        continue;
                    std::u16string text = GetLabelText(*slice.serie, slice.category, _st_variant(slice.value));
                    if (labels->flags & 0x10) {
                        if (!text.empty())
                            text += labels->separator;
                        Spreadsheet::FormattedValue formatted;
                        if (book)
                            const_cast<Spreadsheet::Book*>(book)->GetNumberFormats().FormatByText(
                                formatted, u"0%", _st_variant(slice.value / total), book->UsesDate1904());
                        text += formatted.Text();
                    }
                    if (text.empty())
                        continue;
                    slice.labelText = text;
                    // From here the middle angle lies in -180 .. 180, so a negative one means the
                    // upper half of the pie and a positive one the lower half.
                    const double a = mid > 180 ? mid - 360 : mid;
                    const CPoint E = PieMath::EllipsePoint(slice.rect, DrawnAngle(slice.rect, a));
                    const CPoint Cc{
                        static_cast<int>((static_cast<std::int64_t>(slice.rect.left) + slice.rect.right) / 2),
                        static_cast<int>((static_cast<std::int64_t>(slice.rect.top) + slice.rect.bottom) / 2)};
                    // G counts to the right and H downwards, both from the slice's centre to the
                    // rim point.
                    const int G = E.x - Cc.x, H = Cc.y - E.y;
                    ApplyTextProps(&labels->TextProps(), *slice.labelFont, book);
                    // The text is measured at its unzoomed size and the box scaled afterwards;
                    // zooming the font before this would scale the box twice.
                    CSize size = slice.labelFont->MeasureWrapped(dc, m_rect, text);
                    if (zoom != 1.0) {
                        size.cx = Truncated(size.cx * zoom);
                        size.cy = Truncated(size.cy * zoom);
                        // The box is zoomed, so the text drawn in it is too.
                        ZoomFont(*slice.labelFont, zoom);
                    }
                    const int w = size.cx, h = size.cy;
                    // The quarters are numbered clockwise from the top: 1 upper right, 2 lower
                    // right, 3 lower left, 4 upper left.
                    const int q = a >= -90 && a <= 0 ? 1 : a > 0 && a < 90 ? 2 : a >= 90 ? 3 : 4;
                    // Gives the top left corner of the label box; the box reaches w to the right
                    // and h down. Position 3 centres it halfway between centre and rim, 4 and 5
                    // put it just inside the rim, and the others place it outside, touching the
                    // rim point with the side or corner that faces the pie.
                    const auto anchor = [&](int position) -> CPoint {
                        switch (position) {
                        case 3: return {Cc.x + G / 2 - w / 2, Cc.y - H / 2 + h / 2};
                        case 4:
                        case 5: return a <= 0 ? CPoint{E.x - w / 2, E.y} : CPoint{E.x - w / 2, E.y + h};
                        default:
                            if (a < -90)
                                return {E.x - w / 2, E.y + h};
                            if (a <= 0)
                                return {E.x, E.y + h / 2};
                            if (a < 90)
                                return {E.x, E.y};
                            return {E.x - w, E.y};
                        }
                    };
                    int position = labels->position;
                    CPoint point;
                    bool outside = false;
                    const bool bestFit = position == 1;
                    if (bestFit) {
                        position = 7;
                        // Tries outside, then inside the rim, then the middle, and takes the first
                        // whose opposite corners both lie within the limit. When none fits, the
                        // label stays outside.
                        for (int candidate : {7, 5, 3}) {
                            const CPoint p = anchor(candidate);
                            const auto inside = [&limit](int x, int y) {
                                return x >= limit.left && x <= limit.right && y <= limit.top && y >= limit.bottom;
                            };
                            if (inside(p.x, p.y) && inside(p.x + w, p.y - h)) {
                                position = candidate;
                                break;
                            }
                        }
                        outside = position == 7;
                    }
                    point = anchor(position);
                    AdjustLabelPosition(a, static_cast<std::uint8_t>(position), point);
                    if (!bestFit || outside) {
                        const int y = point.y;
                        // Neighbouring labels in one quarter are kept apart. Clockwise order runs
                        // down the right side, so there a label goes no higher than the bottom of
                        // the one before. On the left it runs up: with the previous top at 50, a
                        // label 10 high at 55 reaches down to 45 and is raised by 5.
                        if ((!bestFit || previousOutside) && q == previousQuadrant) {
                            if (q == 1 || q == 2)
                                point.y = std::min(point.y, previous.bottom);
                            else if (point.y - h < previous.top)
                                point.y += previous.top - (point.y - h);
                        }
                        previous = {point.x, y, point.x + w, y - h};
                    }
                    if (bestFit)
                        previousOutside = outside;
                    previousQuadrant = q;
                    slice.labelX = point.x;
                    slice.labelY = point.y;
                    slice.labelWidth = w;
                    slice.labelHeight = h;
                }
            });
        }
    }
    if (made) {
        m_slices = std::move(slices);
        // The sort is stable because a slice of value 0 starts at the same angle as the next one;
        // the two keep their data order.
        std::stable_sort(m_slices.begin(), m_slices.end(),
                         [](const PieSlice& a, const PieSlice& b) { return a.start < b.start; });
    }
    std::vector<ShapePtr> shapes;
    // A virtual call: the 3-D kind puts its walls and cut faces in front of the slices in this
    // list, which is drawn from first to last.
    BuildShapes(shapes);
    m_shapes = std::move(shapes);
}

void CPieChart::BuildShapes(std::vector<ShapePtr>& shapes)
{
    for (const PieSlice& slice : m_slices) {
        // The sweep comes from start + sweep and not from the stored end, which may have wrapped.
        // A slice from 240 over 60 degrees would otherwise go from 240 to -60, a sweep of -300.
        const double start = DrawnAngle(slice.rect, slice.start);
        // A whole turn stays one.
        const double sweep = std::fabs(slice.sweep) >= 360 ? slice.sweep
                                                            : DrawnAngle(slice.rect, slice.start + slice.sweep) - start;
        ShapePtr shape(new GS::CPie(slice.rect, start, sweep));
        if (slice.fill)
            shape->SetFill(slice.fill);
        if (slice.outline)
            shape->SetOutline(slice.outline);
        shapes.push_back(shape);
    }
}

void CPieChart::Paint(DrawingLib::IDeviceContext& dc)
{
    // The labels wait until the last shape is drawn, so no neighbouring slice covers them.
    for (const ShapePtr& shape : m_shapes)
        dc.DrawShape(shape, m_rect);
    for (const PieSlice& slice : m_slices)
        if (slice.serie && slice.serie->Labels() && !slice.labelText.empty() && slice.labelFont)
            slice.labelFont->WriteLines(dc, {slice.labelX, slice.labelY}, slice.labelText);
}

// ---- The 3-D pie.

CPie3DChart::CPie3DChart(C::Chart* group) : CPieChart(group) {}

// In the lower half the side wall hangs below the rim, so an outside label there moves down by the
// wall's depth.
void CPie3DChart::AdjustLabelPosition(double mid, std::uint8_t position, CPoint& point)
{
    if (position == 7 && mid > 0)
        point.y -= m_depth;
}

double CPie3DChart::StartAngle()
{
    const C::View3D* view = View3DOf(Group());
    return view ? view->rotY : 0.0;
}

CRect CPie3DChart::MakePieRect()
{
    CRect r = m_rect;
    if (m_largestExplosion != 0)
        r = PieMath::Shrink(r, m_largestExplosion / 100.0);
    if (m_outsideLabels)
        r = PieMath::Shrink(r, 0.15);
    const double height = static_cast<double>(r.top) - r.bottom;
    const int c = static_cast<int>((static_cast<std::int64_t>(r.top) + r.bottom) / 2);
    // The top face and the side wall under it stay within the rectangle,
    // the whole pie centred in it.
    const int depth = std::min(m_depth, Truncated(height));
    // The tilt sets half the height of the top face, held so that the wall still fits below. With
    // a height of 200 and the default tilt the depth is 17 and b is 49; around a centre of 100 the
    // face spans 59 to 157 and the wall ends at 42, leaving about equal margins.
    const int b = std::min(Truncated(std::sin(RotX(View3DOf(Group())) * RotPi / 180) * height * 0.5),
                           Truncated((height - depth) * 0.5));
    r.top = c + b + depth / 2;
    r.bottom = c - b + depth / 2;
    return r;
}

void CPie3DChart::Layout()
{
    // The depth has to be known before the base layout runs, since the pie's rectangle, the label
    // shift and the walls all read it. It shrinks with the tilt: a pie seen straight from above
    // shows no wall.
    m_depth = Truncated((m_rect.top - m_rect.bottom) / 10 * std::cos(RotX(View3DOf(Group())) * RotPi / 180));
    CPieChart::Layout();
}

double CPie3DChart::DrawnAngle(const CRect& rect, double angle) const { return PieMath::FlattenedAngle(rect, angle); }

// The shaded fill for walls and cut faces. Only a solid fill hands over its colour; another kind
// leaves it at 0. Without a fill the result is null, and the shape then gets none either.
FillPtr CPie3DChart::MakeDarkFill(const DrawingLib::Fill::CFill* fill)
{
    if (!fill)
        return {};
    class CSolidColour : public DrawingLib::Fill::CVisitor {
    public:
        void Visit(const DrawingLib::Fill::CSolid& solid) override { colour = solid.Colour(); }
        std::uint32_t colour = 0;
    } visitor;
    fill->Accept(visitor);
    return FillPtr(new DrawingLib::Fill::CSolid(DrawingLib::ShadeColor(visitor.colour, -0.4)));
}

void CPie3DChart::BuildShapes(std::vector<ShapePtr>& shapes)
{
    struct Keyed {
        double key;
        ShapePtr shape;
    };
    std::vector<Keyed> walls, faces;
    const auto down = [this](CRect r) {
        r.top -= m_depth;
        r.bottom -= m_depth;
        return r;
    };
    for (const PieSlice& slice : m_slices) {
        const FillPtr dark = MakeDarkFill(slice.fill.Get());
        const auto dress = [&](ShapePtr shape) {
            if (dark)
                shape->SetFill(dark);
            if (slice.outline)
                shape->SetOutline(slice.outline);
            return shape;
        };
        // A piece of the side wall, from angle a over b degrees: the rim's arc forwards, then the
        // same arc lowered by the depth and run backwards, so that the two form one outline.
        const auto band = [&](double a, double b) {
            const double from = DrawnAngle(slice.rect, a), to = DrawnAngle(slice.rect, a + b);
            auto* path = new GS::CPath;
            path->AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CArc(from, slice.rect, to - from)));
            path->AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CArc(to, down(slice.rect), from - to)));
            walls.push_back({a, dress(ShapePtr(path))});
        };
        const double s = slice.start, e = slice.end, sw = slice.sweep;
        // Only the lower half of the rim, 0 to 180, shows its wall. A slice from 150 over 270
        // degrees ends at 60 and shows two pieces, 150 to 180 and 0 to 60. One from -90 to 270 has
        // both ends outside the front yet covers it, which the test for more than 180 catches.
        const bool endFront = 0 <= e && e <= 180;
        if (0 <= s && s <= 180) {
            if (endFront && s < e)
                band(s, sw);
            else {
                band(s, 180 - s);
                if (endFront)
                    band(0, e);
            }
        } else if (endFront) {
            band(0, e);
        } else if (sw > 180) {
            band(0, 180);
        }
        // Cut faces come into view only when some slice is pulled out. The start cut faces the
        // viewer on the left half of the pie and the end cut on the right half.
        if (m_largestExplosion != 0) {
            const auto face = [&](double a) {
                const CPoint c{static_cast<int>((static_cast<std::int64_t>(slice.rect.left) + slice.rect.right) / 2),
                               static_cast<int>((static_cast<std::int64_t>(slice.rect.top) + slice.rect.bottom) / 2)};
                const CPoint p = PieMath::EllipsePoint(slice.rect, DrawnAngle(slice.rect, a));
                const CPoint p2{p.x, p.y - m_depth}, c2{c.x, c.y - m_depth};
                auto* path = new GS::CPath;
                for (const auto& [from, to] : {std::pair{c, p}, std::pair{p, p2}, std::pair{p2, c2}, std::pair{c2, c}})
                    path->AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CLine(from, to)));
                faces.push_back({a, dress(ShapePtr(path))});
            };
            if (s > 90)
                face(s);
            if (-90 <= e && e <= 90)
                face(e);
        }
    }
    // Sorts from back to front: down the right side from -90 to 90, then down the left side from
    // 270 towards 90. The keys -60, 30, 200 and 120 stay in just that order, so nearer pieces
    // cover farther ones.
    const auto order = [](const Keyed& a, const Keyed& b) {
        const bool lowA = a.key <= 90, lowB = b.key <= 90;
        if (lowA != lowB)
            return lowA;
        return lowA ? a.key < b.key : a.key > b.key;
    };
    std::stable_sort(faces.begin(), faces.end(), order);
    std::stable_sort(walls.begin(), walls.end(), order);
    for (const Keyed& face : faces)
        shapes.push_back(face.shape);
    for (const Keyed& wall : walls)
        shapes.push_back(wall.shape);
    // The top faces come last and cover the upper edges of the walls and cuts.
    CPieChart::BuildShapes(shapes);
}

} // namespace ChartUI
