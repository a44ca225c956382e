/*
 * Turns a chart axis of the model into drawable numbers: intervals that map positions to values,
 * major positions for the ticks, and placed label texts. A view gets its rectangle through
 * SetRect, then a layout fills the three lists, and painting only reads them, so a changed
 * rectangle, zoom or scale needs a new layout first. Value and date layouts also write the steps
 * they choose back into the model axis, where the next layout finds them. The AxisMath functions
 * hold the stepping rules apart from views and devices. Vertical positions grow upwards, so a
 * rectangle's top is greater than its bottom.
 */
#include "charts/Axis.h"

#include "charts/ChartData.h"
#include "charts/SeriesLook.h"

#include "controls/MeasureContext.h"
#include "controls/SheetView.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "formula/SerialDate.h"
#include "foundation/Assert.h"
#include "foundation/AxisScale.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"
#include "model/ShapeStyle.h"
#include "platform/SystemColors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <cstdio>

namespace ChartUI {

namespace C = Spreadsheet::Charts;

namespace {

// In the same units as the axis rectangles. Value labels keep 80 from the axis edge, twice this,
// so an outside tick still leaves 40 before the text.
constexpr int TickLength = 40;
constexpr std::uint32_t TickColour = 0x7F7F7F;
// No axis gets more intervals than this, whatever a file's units say.
constexpr std::int64_t MaxIntervals = 100000;

// Null for a null axis or one without a plot, so a book that is not null also proves that the axis
// is not null; several callers dereference the axis on the strength of that.
Spreadsheet::Book* BookOf(const C::Axis* axis)
{
    C::Plot* plot = axis ? axis->Owner() : nullptr;
    return plot ? plot->GetBook() : nullptr;
}

bool SameValue(double a, double b) { return _st_variant(a) == _st_variant(b); }

// Whether a percent-stacked group stands on the axis: its stacks end at
// 100 % either way, which the axis ends on.
bool CarriesPercentStack(const C::Axis* axis)
{
    C::Plot* plot = axis ? axis->Owner() : nullptr;
    if (!plot)
        return false;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : *plot)
        if (const C::Chart2D* twoD = ChartLib::As2D(group.Get()); twoD && twoD->grouping == 2 && group->ValueAxis() == axis)
            return true;
    return false;
}

// One pixel's length plus one unit. It serves both as the width of tick lines and as the smallest
// room a category or a date unit may take.
int OnePixel() { return Utils::PixelsToHiEnglishX(1) + 1; }

// Pixels along a length, at least 1 for a positive length.
std::int64_t PixelsOf(int length) { return std::max<std::int64_t>(1, Utils::HiEnglishToPixelsX(length)); }

} // namespace

// Walks from the view itself up through its parents to the first one that is a shape's part on a
// sheet, and takes that part's zoom. A view with no such ancestor is drawn at 1.
double HostZoom(VirtualControls::CControl& view)
{
    for (VirtualControls::CControl* at = &view; at; at = at->GetParent())
        if (ShapeUI::CControlImpl* part = VirtualControls::CSheetView::ShapePart(at))
            return part->zoom;
    return 1.0;
}

// ---- The arithmetic.

namespace AxisMath {

// Halves the number of labels and doubles their step until they fit. With length 1000, 11 labels
// of size 300 and step 10, the count goes 11, 5, 2 and the step 10, 20, 40, as 2 * 300 fits. A
// label size of 0 keeps the step. The loop ends at the latest when the count reaches 0, which
// needs the length to be at least 1.
double ValueLabelStep(int length, int count, int labelSize, double step)
{
    double labelStep = step;
    std::int64_t n = count;
    while (length >= 1 && length < n * static_cast<std::int64_t>(labelSize)) {
        n /= 2;
        labelStep *= 2;
    }
    return labelStep;
}

// Finds the smallest number of categories per interval that leaves each interval a pixel. 1000
// slots of size 1 on a length of 300 give 4: 1000 / 3 = 333 is still too many, 1000 / 4 = 250
// fits. The products are taken in 64 bits because slots times pixel can pass the range of int.
int CategoryTickStep(int slots, int length, int pixel)
{
    int k = 1;
    if (static_cast<std::int64_t>(slots) * pixel > length)
        while (length >= 1 && static_cast<std::int64_t>(slots / k) * pixel > length)
            ++k;
    return k;
}

// The same search with the label's size as the room needed: 10 slots with labels of 300 on a
// length of 1000 give 3, since 10 / 3 = 3 labels take 900. The result is a number of slots, so the
// caller labels slots 0, 3, 6 and 9.
int CategoryLabelStep(int slots, int length, int labelSize)
{
    int j = 1;
    // A length below 1 takes no labels: the step would never be found.
    if (length < 1)
        return slots + 1;
    if (static_cast<std::int64_t>(slots) * labelSize > length)
        while (static_cast<std::int64_t>(slots / j) * labelSize > length)
            ++j;
    return j;
}

// Picks the finest unit whose steps, each needing room b, fit into length a. Months count as 30
// days and years as 365 here, which is near enough to choose a unit. For a = 1000 and b = 20, 365
// days need 7300 but 12 months only 240, so the answer is one month; 3650 days make 121 months,
// and only groups of three (40 * 20 = 800) fit.
DateStep ChooseDateUnit(double min, double max, int a, int b)
{
    const double span = std::floor(max - min);
    // The cap comes before the cast because a double beyond the integer's range has no defined
    // conversion. It also keeps the products with b within 64 bits.
    const std::int64_t d = span > 1e9 ? 1000000000 : static_cast<std::int64_t>(span);
    if (d <= 0 || d * b < a || a < 1)
        return {Days, 1};
    const std::int64_t m = d / 30;
    if (m * b < a)
        return {Months, 1};
    if ((m / 2) * b < a)
        return {Months, 2};
    if ((m / 3) * b < a)
        return {Months, 3};
    if ((m / 6) * b < a)
        return {Months, 6};
    const std::int64_t y = d / 365;
    if (y * b <= a)
        return {Years, 1};
    // Integer division takes y / k to 0 once k passes y, and a is at least 1 by the test above, so
    // the loop ends.
    std::int64_t k = 2;
    while ((y / k) * b > a)
        ++k;
    return {Years, static_cast<std::int32_t>(std::min<std::int64_t>(k, 1000000))};
}

// Counts the calendar units that the range touches, with both ends included, not the full units
// that elapse. 15 January to 2 March is 3 months, and 31 December to 1 January is 2 years. An
// inverted or non-finite range gives 0, as does an unknown unit.
std::int64_t CountDateUnits(double min, double max, std::int32_t type)
{
    if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max))
        return 0;
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    switch (type) {
    // Both ends' days are on the axis: a point on the last day has its place.
    case Days: return static_cast<std::int64_t>(std::trunc(max)) - static_cast<std::int64_t>(std::trunc(min)) + 1;
    case Months:
        Utils::SerialToDate(min, y1, m1, d1);
        Utils::SerialToDate(max, y2, m2, d2);
        return 12LL * (y2 - y1) + m2 - m1 + 1;
    case Years:
        Utils::SerialToDate(min, y1, m1, d1);
        Utils::SerialToDate(max, y2, m2, d2);
        return static_cast<std::int64_t>(y2) - y1 + 1;
    default: return 0;
    }
}

// Month and year steps land on the first day of the unit, whatever day they start from: 15 January
// plus one month is 1 February. After one step two dates advanced by different units can therefore
// meet exactly, which the date layout relies on. A count of 0 or less and an unknown unit return
// the date unchanged.
double AdvanceDate(double serial, std::int32_t type, std::int64_t n)
{
    if (n <= 0)
        return serial;
    int year = 0, month = 0, day = 0;
    switch (type) {
    case Days: return std::floor(serial) + static_cast<double>(n);
    case Months:
        Utils::SerialToDate(serial, year, month, day);
        // The arguments run month, year, day. The month can be past 12, as in 11 + 3 = 14, so this
        // depends on DateToSerial carrying the excess into the year.
        return Utils::DateToSerial(month + static_cast<int>(std::min<std::int64_t>(n, 1200000)), year, 1);
    case Years:
        Utils::SerialToDate(serial, year, month, day);
        return Utils::DateToSerial(1, year + static_cast<int>(std::min<std::int64_t>(n, 100000)), 1);
    default: return serial;
    }
}

} // namespace AxisMath

// ---- The base.

void CAxisImpl::ClearLayout()
{
    // Each layout starts here, so one that returns early leaves an empty axis and not the
    // positions of the previous rectangle.
    intervals.clear();
    labels.clear();
    majorPositions.clear();
}

// The plain form takes the direction from the rectangle's longer side and draws outside ticks.
// CAxis2D replaces both with the axis's own side and tick mark.
void CAxisImpl::Draw(DrawingLib::IDeviceContext& dc)
{
    DrawTicks(dc, axisRect.top - axisRect.bottom > axisRect.right - axisRect.left, 2);
    DrawLabels(dc);
}

// A kind of 0 draws no ticks, 1 points them inwards, 2 outwards and 3 both ways. Ticks start from
// the right edge of a vertical axis and from the top edge of a horizontal one, outwards being left
// and down.
void CAxisImpl::DrawTicks(DrawingLib::IDeviceContext& dc, bool vertical, std::uint8_t kind)
{
    if (majorPositions.empty() || kind == 0)
        return;
    const bool outside = kind == 2 || kind == 3;
    const bool inside = kind == 1 || kind == 3;
    const int width = OnePixel();
    for (std::int32_t p : majorPositions) {
        if (vertical) {
            const int from = outside ? axisRect.right - TickLength : axisRect.right;
            const int to = inside ? axisRect.right + TickLength : axisRect.right;
            dc.DrawLine({from, p}, {to, p}, width, TickColour, 0);
        } else {
            const int from = outside ? axisRect.top - TickLength : axisRect.top;
            const int to = inside ? axisRect.top + TickLength : axisRect.top;
            dc.DrawLine({p, from}, {p, to}, width, TickColour, 0);
        }
    }
}

void CAxisImpl::DrawLabels(DrawingLib::IDeviceContext& dc)
{
    if (labels.empty())
        return;
    // The layouts multiply measured text sizes by the zoom when they place labels, so the drawing
    // font has to carry the same zoom or the texts would miss their places.
    TextDrawingUtils::CTextFont font;
    if (auto* view = dynamic_cast<CAxis2D*>(this))
        view->MakeLabelFont(font, view->GetZoom());
    for (const AxisLabel& label : labels)
        font.WriteLines(dc, {label.x, label.y}, label.text);
}

// ---- The two-dimensional axis view.

CAxis2D::CAxis2D(C::Axis* axis) : CControl(axis), m_axis(axis) {}

// The layout code reads axisRect while the control has its own m_rect; both are set here so that
// they stay equal.
void CAxis2D::SetRect(const CRect& rect)
{
    axisRect = rect;
    m_rect = rect;
}

double CAxis2D::GetZoom() { return HostZoom(*this); }

// With 2 the categories stand on the ticks, with 1 between them. CategoryLayout tests for 1, so
// any other value is laid out like 2.
bool CAxis2D::IsMidCategory() { return m_axis && m_axis->crossBetween == 2; }

std::uint8_t CAxis2D::GetMajorTickMark() { return m_axis ? m_axis->majorTickMark : 0; }

// Goes by AxisSide and not by the stored side, because a stored side can contradict the direction
// of the bars.
bool CAxis2D::IsVertical()
{
    const std::int32_t side = AxisSide(m_axis);
    return side == 3 || side == 4;
}

// A label position of 4 means no labels. The layouts still build intervals and major positions
// then, as points and ticks need them.
bool CAxis2D::MakesLabels() const { return m_axis && m_axis->tickLabelPosition != 4; }

int CAxis2D::Length() { return IsVertical() ? axisRect.top - axisRect.bottom : axisRect.right - axisRect.left; }

// The end where an unreversed axis has its lowest value. The layouts of reversed axes start from
// the opposite edge and count back with a sign of -1.
int CAxis2D::Start() { return IsVertical() ? axisRect.bottom : axisRect.left; }

void CAxis2D::Paint(DrawingLib::IDeviceContext& dc)
{
    // Only painting looks at the deleted flag. The layouts do not, so a deleted axis can still
    // supply intervals for placing points.
    if (!m_axis || m_axis->deleted)
        return;
    Draw(dc);
}

void CAxis2D::Draw(DrawingLib::IDeviceContext& dc)
{
    if (axisRect.right <= axisRect.left && axisRect.top <= axisRect.bottom)
        return;
    // Ticks and labels come before the tests on the line style, so an axis whose line is switched
    // off or not given keeps both.
    DrawTicks(dc, IsVertical(), GetMajorTickMark());
    DrawLabels(dc);
    const Spreadsheet::Shapes::Style::Line* line = m_axis->ShapeStyle().GetLine();
    Spreadsheet::Book* book = BookOf(m_axis);
    // A line the file does not give is not drawn, as a box's is not.
    if (!line || !book ||
        (line->GetFlags() & (Spreadsheet::Shapes::Style::Line::NoLine | Spreadsheet::Shapes::Style::Line::NotGiven)))
        return;
    const std::uint32_t colour = DrawingLib::ResolveModelColour(*book, line->GetColor());
    const CRect& r = axisRect;
    // The line runs along the edge that faces the plot: an axis below it (2) has its line on top,
    // one at the left (3) on its right edge, one at the right (4) on its left edge, and one above
    // (1) at the bottom.
    switch (AxisSide(m_axis)) {
    case 2: dc.DrawLine({r.left, r.top}, {r.right, r.top}, line->width, colour, 0); break;
    case 3: dc.DrawLine({r.right, r.top}, {r.right, r.bottom}, line->width, colour, 0); break;
    case 4: dc.DrawLine({r.left, r.top}, {r.left, r.bottom}, line->width, colour, 0); break;
    case 1: dc.DrawLine({r.left, r.bottom}, {r.right, r.bottom}, line->width, colour, 0); break;
    default: break;
    }
}

std::u16string CAxis2D::FormatLabel(const _st_variant& value) const
{
    return CutLabelText(FormatLabelWhole(value));
}

// Without a book the value's plain text is used. Otherwise the axis's own number format decides,
// and without one the book's format 0, except for dates, which are written as month/day/year, such
// as 03/05/2024.
std::u16string CAxis2D::FormatLabelWhole(const _st_variant& value) const
{
    Spreadsheet::Book* book = BookOf(m_axis);
    if (!book)
        return value.ToString();
    const std::u16string& code = m_axis->NumberFormat();
    if (code.empty() && value.Type() == VariantType::Date) {
        int year = 0, month = 0, day = 0;
        // SerialToDate counts in the 1900 calendar, so a serial from a 1904 book is shifted first.
        // The formatting calls below get the unshifted value, and FormatByText is told the date
        // system instead.
        Utils::SerialToDate(value.ToDouble() + Utils::DateSystemOffset(book->UsesDate1904()), year, month, day);
        // Three ints of at most 11 characters, two slashes and the closing zero take 36
        // characters, so the text is not cut. It holds only digits, signs and slashes, which can
        // be widened one by one.
        char text[48];
        std::snprintf(text, sizeof text, "%02d/%02d/%d", month, day, year);
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    Spreadsheet::FormattedValue formatted;
    if (code.empty())
        book->FormatValue(formatted, 0, value);
    else
        book->GetNumberFormats().FormatByText(formatted, code, value, book->UsesDate1904());
    return formatted.Text();
}

// Applies the sources from general to specific, each able to override the one before: the chart
// style's body text, the chart area's text, then the axis's own. The system colour is set between
// the last two, so it replaces a colour from the area but gives way to one from the axis. The zoom
// comes last because it scales the final size.
void CAxis2D::MakeLabelFont(TextDrawingUtils::CTextFont& font, double zoom) const
{
    Spreadsheet::Book* book = BookOf(m_axis);
    C::Plot* plot = m_axis ? m_axis->Owner() : nullptr;
    C::Area* area = plot ? plot->GetArea() : nullptr;
    if (area) {
        ApplyRunStyle(area->ChartStyle().BodyText().Font(), font, book);
        ApplyTextProps(&area->TextProps(), font, book);
    }
    font.SetTextColour(Platform::GetSystemColor(Platform::kColorButtonText));
    if (m_axis)
        ApplyTextProps(&m_axis->TextProps(), font, book);
    ZoomFont(font, zoom);
}

namespace {

// Remembers the categories already placed on an axis. Numbers, dates, text
// and truth values are kept in order, so a chart over thousands of rows is
// not compared pair by pair on every repaint; equality stays the values' own
// (numbers within their tolerance, text ignoring case), which the ordered
// neighbours of a new value are enough to decide. Errors, references and
// arrays have no order and are compared one by one.
class AxisCategoriesSeen {
public:
    // True when the category was not seen before (and is now).
    bool Add(const _st_variant& category)
    {
        switch (category.Type()) {
        case VariantType::Number:
        case VariantType::Date:
        case VariantType::String:
        case VariantType::Boolean:
        case VariantType::Empty: {
            // The first entry not less than the new value is its upper neighbour. A value equal
            // within the tolerance can also sort just below, so the entry before it is checked as
            // well: with 1 stored, a value a hair above 1 has 1 only as its lower neighbour.
            const auto next = m_ordered.lower_bound(category);
            if (next != m_ordered.end() && *next == category)
                return false;
            if (next != m_ordered.begin() && *std::prev(next) == category)
                return false;
            m_ordered.insert(next, category);
            return true;
        }
        default:
            if (std::find(m_unordered.begin(), m_unordered.end(), category) != m_unordered.end())
                return false;
            m_unordered.push_back(category);
            return true;
        }
    }

private:
    std::set<_st_variant> m_ordered;
    std::vector<_st_variant> m_unordered;
};

} // namespace

// Collects the categories of the plot's groups on this axis, in order of first appearance: tables
// of Jan, Feb and Feb, Mar give Jan, Feb, Mar. A first pass finds out whether any group names its
// categories, since that decides whether the groups that do not are left out.
std::vector<_st_variant> CAxis2D::PlotCategories() const
{
    std::vector<_st_variant> categories;
    C::Plot* plot = m_axis ? m_axis->Owner() : nullptr;
    if (!plot)
        return categories;
    // A group whose series name no categories only numbers its points: it
    // adds no categories to an axis another group names them for.
    const auto namesCategories = [](const C::Chart2D& chart) {
        const C::Series& series = chart.GetSeries();
        for (unsigned i = 0; i < series.Count(); ++i)
            if (const C::Serie* serie = series.Item(i).Get();
                serie && serie->Categories() && serie->Categories()->PointCount() > 0)
                return true;
        return false;
    };
    const auto onAxis = [this](const C::Chart2D* chart) {
        return chart && (chart->CategoryAxis() == m_axis || chart->ValueAxis() == m_axis);
    };
    bool someNamed = false;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : *plot)
        if (const C::Chart2D* chart = ChartLib::As2D(group.Get()); onAxis(chart) && namesCategories(*chart))
            someNamed = true;
    AxisCategoriesSeen seen;
    unsigned groups = 0;
    for (const Spreadsheet::SharedPtr<C::Chart>& group : *plot) {
        const C::Chart2D* chart = ChartLib::As2D(group.Get());
        if (!onAxis(chart) || (someNamed && !namesCategories(*chart)))
            continue;
        const auto& table = chart->Data()->Categories();
        // A group's own table lists each category once already; only the
        // tables of further groups on the axis need checking against it.
        if (groups++ == 0) {
            categories.assign(table.begin(), table.end());
            continue;
        }
        // The set is filled only when a second group arrives, so a chart with one group on the
        // axis does not pay for building it. It has to hold the first table before any category of
        // the second is tested.
        if (groups == 2)
            for (const _st_variant& category : categories)
                seen.Add(category);
        for (const _st_variant& category : table)
            if (seen.Add(category))
                categories.push_back(category);
    }
    return categories;
}

// Spreads categories evenly over the axis. Between the ticks, n categories take n slots; on the
// ticks they have n - 1 gaps, so a single category gives no layout there. Intervals are grouped by
// the tick step k, while major positions and labels follow the label step j.
void CAxis2D::CategoryLayout()
{
    ClearLayout();
    const std::vector<_st_variant> categories = PlotCategories();
    const int n = static_cast<int>(std::min<std::size_t>(categories.size(), MaxIntervals));
    if (n == 0)
        return;
    const bool between = m_axis->crossBetween == 1;
    const int m = between ? n : n - 1;
    if (m == 0)
        return;
    const bool reversed = m_axis->Scaling().Orientation() && *m_axis->Scaling().Orientation() == 1;
    const bool vertical = IsVertical();
    const int length = Length();
    const double zoom = GetZoom();
    int s = 0;
    if (MakesLabels()) {
        CSize largest;
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            C::Plot* plot = m_axis->Owner();
            if (!plot)
                return;
            // Takes the largest label of all the plot's groups, not only those on this axis. Sizes
            // are measured without zoom and scaled afterwards; s stays 0 when no labels are made,
            // which gives a label step of 1.
            for (const Spreadsheet::SharedPtr<C::Chart>& group : *plot) {
                const CSize size = EstimateCategoryLabelSize(dc, group.Get(), this);
                largest.cx = std::max(largest.cx, size.cx);
                largest.cy = std::max(largest.cy, size.cy);
            }
        });
        s = static_cast<int>((vertical ? largest.cy : largest.cx) * zoom);
    }
    const int k = AxisMath::CategoryTickStep(m, length, OnePixel());
    const int j = AxisMath::CategoryLabelStep(m, length, s);
    const int start = vertical ? (reversed ? axisRect.top : axisRect.bottom) : (reversed ? axisRect.right : axisRect.left);
    const int sign = reversed ? -1 : 1;
    // The length that k slots take. Four categories between ticks on a length of 1000 give 250
    // each, at offsets 0, 250, 500 and 750. On the ticks there are three gaps of 333, and the last
    // category's interval starts at about the far end.
    const int h = static_cast<int>(length / (static_cast<double>(m) / k));
    int q = 0;
    for (int u = 0; u < n; u += k, ++q)
        intervals.push_back({start + sign * q * h, start + sign * (q * h + h), static_cast<double>(u),
                             static_cast<double>(u + k)});
    // The length that j slots take, from which the offset of slot b is b * a / j. With 8 slots, a
    // length of 1000 and labels of size 200, j is 2 and a is 250, so slots 0, 2, 4 and 6 are
    // marked at 0, 250, 500 and 750. The product is taken in 64 bits because it can exceed an int.
    const int a = static_cast<int>(length / (static_cast<double>(m) / j));
    std::vector<std::pair<int, std::u16string>> marks;
    for (int b = 0; b < n; b += j) {
        const int p = start + sign * static_cast<int>(static_cast<std::int64_t>(b) * a / j);
        majorPositions.push_back(p);
        if (MakesLabels())
            marks.emplace_back(p, FormatLabel(categories[static_cast<std::size_t>(b)]));
    }
    if (!marks.empty()) {
        VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            TextDrawingUtils::CTextFont font;
            MakeLabelFont(font);
            for (const auto& [position, text] : marks) {
                const CSize size = font.GetTextExtent(dc, text);
                const int width = static_cast<int>(size.cx * zoom);
                const int height = static_cast<int>(size.cy * zoom);
                // Between ticks a label moves half a label step along the axis, to the middle of
                // the stretch it stands for; on the ticks it stays centred on its mark. The sign
                // makes the move follow a reversed axis.
                const int shift = between ? sign * a / 2 : 0;
                AxisLabel label;
                label.text = text;
                if (vertical) {
                    // A label's y is the top of its text and y grows upwards, so centring adds
                    // half the height, whereas x is the left edge and loses half the width.
                    label.y = position + height / 2 + shift;
                    label.x = (axisRect.left + axisRect.right) / 2 - width / 2;
                } else {
                    label.x = position - width / 2 + shift;
                    label.y = (axisRect.top + axisRect.bottom) / 2 + height / 2;
                }
                labels.push_back(std::move(label));
            }
        });
    }
    // n slots have n + 1 borders and the loop marks only where slots begin, so the far end gets
    // its tick here.
    if (between)
        majorPositions.push_back(vertical ? (reversed ? axisRect.bottom : axisRect.top)
                                          : (reversed ? axisRect.left : axisRect.right));
}

// ---- Value axes.

CAxis2DVal::CAxis2DVal(C::AxisVal* axis) : CAxis2D(axis) {}

// Rounds the range outwards to whole steps, divides the length evenly between the stops, then
// thins out the labels until they fit. An axis without a minimum or maximum is laid out by
// categories instead. The steps chosen are stored in the model axis and take part in the next
// layout.
void CAxis2DVal::Layout()
{
    ClearLayout();
    auto* axis = Spreadsheet::Cast::To<C::AxisDynamic>(m_axis);
    if (!axis)
        return;
    if (!axis->HasMinimum() || !axis->HasMaximum()) {
        CategoryLayout();
        return;
    }
    Spreadsheet::Book* book = BookOf(m_axis);
    if (!book)
        return;
    double min = axis->Minimum();
    double max = axis->Maximum();
    const bool vertical = IsVertical();
    const int length = Length();
    // A reversed axis runs its values from the far end back.
    const bool reversed = m_axis->Scaling().Orientation() && *m_axis->Scaling().Orientation() == 1;
    const int sign = reversed ? -1 : 1;
    const int start = reversed ? (vertical ? axisRect.top : axisRect.right) : Start();
    const double zoom = GetZoom();
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    // Equal ends (values all 0, or one value) spread so that the axis has
    // its stops and labels: both automatic, to a range from zero; one given
    // by the file, that end stays and the other moves away from it by the
    // value's size (by 1 from 0).
    const bool givenMin = axis->Scaling().Min() || (axis->Flags() & 0x01);
    const bool givenMax = axis->Scaling().Max() || (axis->Flags() & 0x02);
    // Examples: automatic ends of 5 and 5 become 0 to 5, -3 and -3 become -3 to 0, and 0 and 0
    // become 0 to 1. With a given minimum of 5 the range is 5 to 10.
    if (min == max && !(givenMin && givenMax)) {
        const double spread = min != 0 ? std::fabs(min) : 1.0;
        if (givenMin)
            max = min + spread;
        else if (givenMax)
            min = max - spread;
        else if (max > 0)
            min = 0;
        else if (min < 0)
            max = 0;
        else
            max = 1;
    }
    // Ends are still equal here only if both were given. The axis then has a single stop, and its
    // one interval covers the rectangle's whole height.
    if (min == max) {
        intervals.push_back({axisRect.top, axisRect.bottom, min, max});
        majorPositions.push_back(axisRect.top);
        if (MakesLabels())
            labels.push_back({axisRect.left, axisRect.top, FormatLabel(min)});
        return;
    }
    if (min > max)
        return;
    const double nice = Utils::NiceStep(true, min, max);
    // A base unit already on the axis is kept while it divides the range into at most ten steps:
    // for a range of 100, a unit of 10 stays and one of 5 gives way to the nice step. This unit
    // may come from an earlier layout, which stores its step there.
    double step = axis->baseUnit != 0.0 && std::fabs(axis->baseUnit) * 10 >= std::fabs(max - min) ? axis->baseUnit
                                                                                                   : nice;
    // Intervals must not be coarser than the major unit, or there would be marks with no interval
    // starting at them.
    if (axis->majorUnit != 0.0 && std::fabs(step) > std::fabs(axis->majorUnit))
        step = axis->majorUnit;
    const bool percentStack = CarriesPercentStack(m_axis);
    // Widens the range to multiples of the step and counts the stops, both ends included: 0 to 100
    // by 10 makes 11. An automatic minimum that falls on a multiple other than 0 moves one step
    // lower, so the smallest value does not sit on the axis's end: 20 to 95 by 10 runs from 10 to
    // 100. A count that is not finite becomes 1e300, which fails the limits below.
    const auto countFor = [&](double by, double& first, double& last) {
        first = std::floor(min / by) * by;
        last = std::ceil(max / by) * by;
        if (min == first && min != 0 && !axis->Scaling().Min() && !percentStack)
            first -= by;
        const double count = std::ceil((last - first) / by) + 1;
        return std::isfinite(count) ? count : 1e300;
    };
    double first = 0.0;
    double last = 0.0;
    double count = step > 0 && std::isfinite(step) ? countFor(step, first, last) : 1e300;
    // A unit stored in a file that makes more intervals than the axis has
    // pixels gives way to the nice step.
    if (count > static_cast<double>(std::min(PixelsOf(length), MaxIntervals))) {
        step = nice;
        if (!(step > 0) || !std::isfinite(step))
            return;
        count = countFor(step, first, last);
        // If even the nice step makes too many intervals, the axis stays empty.
        if (count > static_cast<double>(MaxIntervals))
            return;
    }
    axis->baseUnit = step;
    const int n = static_cast<int>(count);
    // Each stop opens an interval of this length, including the last one. The division drops the
    // remainder: a length of 1000 with 11 stops gives 90, and the intervals end at 990.
    const int h = length / n;
    double labelStep = step;
    if (axis->Flags() & 0x08) {
        // A fixed unit finer than the step the axis has room for (it gave
        // way above) leaves the step as it is: the intervals were counted
        // for it, and a finer one would end the axis short of the data.
        const double ticks = std::ceil(std::fabs(axis->majorUnit) / std::fabs(step));
        if (ticks >= 1 && std::isfinite(ticks) && std::fabs(axis->majorUnit) >= std::fabs(step)) {
            step = axis->majorUnit / ticks;
            axis->baseUnit = step;
            labelStep = axis->majorUnit;
        }
    } else {
        int t = 0;
        if (MakesLabels())
            VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
                const CSize size = GetMaxTextSize(dc, *this, min, max);
                t = static_cast<int>((vertical ? size.cy : size.cx) * zoom);
            });
        labelStep = AxisMath::ValueLabelStep(length, n, t, step);
        axis->majorUnit = labelStep;
    }
    std::vector<std::pair<int, double>> marks;
    double d = first;
    double m = first;
    // d runs over the intervals and m over the labels. Both grow by repeated addition, so they are
    // compared with tolerance; with a step of 10 and a label step of 20, marks fall at 0, 20 and
    // 40. Testing for m below d as well keeps the labels going if m falls slightly behind.
    for (int g = 0; g < n; ++g) {
        const int position = start + sign * g * h;
        intervals.push_back({position, position + sign * h, d, d + step});
        if (m < d || SameValue(m, d)) {
            majorPositions.push_back(position);
            marks.emplace_back(position, m);
            m += labelStep;
        }
        d += step;
    }
    if (SameValue(m, last)) {
        const int end = reversed ? (vertical ? axisRect.bottom : axisRect.left) : (vertical ? axisRect.top : axisRect.right);
        majorPositions.push_back(end);
        marks.emplace_back(end, m);
    }
    if (!MakesLabels())
        return;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        TextDrawingUtils::CTextFont font;
        MakeLabelFont(font);
        for (const auto& [position, value] : marks) {
            AxisLabel label;
            // A step multiple off by a rounding error reads as its neat value.
            label.text = FormatLabel(std::fabs(value) < std::fabs(step) * 1e-9 ? 0.0 : value);
            const CSize size = font.GetTextExtent(dc, label.text);
            const int width = static_cast<int>(size.cx * zoom);
            const int height = static_cast<int>(size.cy * zoom);
            if (vertical) {
                // Value labels are aligned to the right, so numbers of different lengths end at
                // the same distance from the axis line.
                label.x = axisRect.right - 80 - width;
                label.y = position + height / 2;
            } else {
                label.x = position - width / 2;
                label.y = axisRect.top - 80;
            }
            labels.push_back(std::move(label));
        }
    });
}

CAxis2DText::CAxis2DText(C::AxisCat* axis) : CAxis2D(axis) {}

// ---- Date axes.

CAxis2DDate::CAxis2DDate(C::AxisDate* axis) : CAxis2D(axis) {}

// Works in real calendar units, so month and year steps begin on the first of a month or year
// although their lengths in days differ. Every interval still gets the same length on the axis.
// Units the file does not fix are chosen here and stored in the model axis.
void CAxis2DDate::Layout()
{
    ClearLayout();
    auto* axis = Spreadsheet::Cast::To<C::AxisDate>(m_axis);
    if (!axis)
        return;
    // Months and years are counted in the 1900 calendar; the intervals and
    // labels carry the book's own serials again.
    const Spreadsheet::Book* book = BookOf(m_axis);
    const double offset = Utils::DateSystemOffset(book && book->UsesDate1904());
    const double min = axis->Minimum() + offset;
    const double max = axis->Maximum() + offset;
    const int length = Length();
    // A length below 1 gives no intervals: the unit rule would not end.
    if (!(min <= max) || length < 1 || axisRect.right <= axisRect.left || axisRect.top <= axisRect.bottom)
        return;
    const bool vertical = IsVertical();
    const double zoom = GetZoom();
    // Flag 0x20 marks the base unit as fixed. Otherwise the finest unit is chosen that still
    // leaves each step a pixel.
    if (!(axis->Flags() & 0x20)) {
        const AxisMath::DateStep base = AxisMath::ChooseDateUnit(min, max, length, OnePixel());
        axis->SetBaseUnitType(base.type);
        axis->baseUnit = base.count;
    }
    std::int64_t count = AxisMath::CountDateUnits(min, max, axis->BaseUnitType());
    // A fixed base unit also gives way if it makes more units than the axis has pixels, as the
    // interval length would otherwise round down to nothing.
    if (count > std::min(PixelsOf(length), MaxIntervals)) {
        const AxisMath::DateStep base = AxisMath::ChooseDateUnit(min, max, length, OnePixel());
        axis->SetBaseUnitType(base.type);
        axis->baseUnit = base.count;
        count = std::min(AxisMath::CountDateUnits(min, max, base.type), MaxIntervals);
    }
    AxisMath::DateStep major{axis->BaseUnitType(), static_cast<std::int32_t>(std::max(1.0, axis->baseUnit))};
    // Without flag 0x40 the major unit follows the labels. It equals the base unit if all labels
    // fit, and otherwise the finest unit with enough room. On a length of 1000 with labels of size
    // 200, (1000 + 200) / 200 = 6 labels fit; a span of 365 days is then marked every 3 months,
    // since 6 labels would need exactly 1200 and the rule asks for less.
    if (!(axis->Flags() & 0x40)) {
        int s = 0;
        if (MakesLabels())
            VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
                const CSize size = GetMaxTextSize(dc, *this, _st_variant(min - offset, VariantType::Date),
                                                  _st_variant(max - offset, VariantType::Date));
                s = static_cast<int>((vertical ? size.cy : size.cx) * zoom);
            });
        if (s > 0 && (length + s) / s < count)
            major = AxisMath::ChooseDateUnit(min, max, length + s, s);
        axis->SetMajorUnitType(major.type);
        axis->majorUnit = major.count;
    } else {
        // The clamp keeps the cast within range and the unit at 1 or more, because AdvanceDate
        // returns the date unchanged for a count of 0.
        major = {axis->MajorUnitType(), static_cast<std::int32_t>(std::clamp(axis->majorUnit, 1.0, 1e6))};
    }
    if (count <= 0)
        return;
    const int h = static_cast<int>(length / count);
    // A reversed axis runs its dates from the far end back.
    const bool reversed = m_axis->Scaling().Orientation() && *m_axis->Scaling().Orientation() == 1;
    const int sign = reversed ? -1 : 1;
    const int start = reversed ? (vertical ? axisRect.top : axisRect.right) : Start();
    const std::int64_t baseCount = static_cast<std::int64_t>(std::clamp(axis->baseUnit, 1.0, 1e6));
    std::vector<std::pair<int, double>> marks;
    // Both dates start at the minimum and move through AdvanceDate, so they hold whole days after
    // the first step and can be compared exactly. A mark needs d to land on m: from 15 January
    // with daily intervals and monthly marks, m waits at 1 February until d gets there. This
    // requires each major date to be one that the base steps also reach.
    double d = min;
    double m = min;
    for (std::int64_t i = 0; i < count; ++i) {
        const int p = start + sign * static_cast<int>(i * h);
        if (d == m) {
            majorPositions.push_back(p);
            m = AxisMath::AdvanceDate(m, major.type, major.count);
            // Positions and steps are worked out in the 1900 calendar; the offset is taken off
            // again because FormatLabelWhole adds it itself.
            marks.emplace_back(p, d - offset);
        }
        const double next = AxisMath::AdvanceDate(d, axis->BaseUnitType(), baseCount);
        intervals.push_back({p, p + sign * h, d - offset, next - offset});
        d = next;
    }
    if (!MakesLabels())
        return;
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        TextDrawingUtils::CTextFont font;
        MakeLabelFont(font);
        for (const auto& [position, value] : marks) {
            AxisLabel label;
            label.text = FormatLabel(_st_variant(value, VariantType::Date));
            const CSize size = font.GetTextExtent(dc, label.text);
            const int width = static_cast<int>(size.cx * zoom);
            const int height = static_cast<int>(size.cy * zoom);
            // When values stand between the ticks, a date's label moves to the middle of its own
            // interval.
            const int shift = m_axis->crossBetween == 1 ? sign * h / 2 : 0;
            if (vertical) {
                label.y = position + height / 2 + shift;
                label.x = (axisRect.left + axisRect.right) / 2 - width / 2;
            } else {
                label.x = position - width / 2 + shift;
                label.y = (axisRect.top + axisRect.bottom) / 2 + height / 2;
            }
            labels.push_back(std::move(label));
        }
    });
}

// ---- Factory and estimates.

namespace Factory {

// Returns a newly allocated view that nothing here keeps or frees, so the caller has to take it
// over. A null axis or one of another type gives null, which callers must expect.
CAxis2D* Axis(C::Axis* axis)
{
    if (!axis)
        return nullptr;
    if (auto* date = Spreadsheet::Cast::To<C::AxisDate>(axis))
        return new CAxis2DDate(date);
    if (auto* value = Spreadsheet::Cast::To<C::AxisVal>(axis))
        return new CAxis2DVal(value);
    if (auto* category = Spreadsheet::Cast::To<C::AxisCat>(axis))
        return new CAxis2DText(category);
    return nullptr;
}

} // namespace Factory

// Corrects a stored side that does not suit the chart's direction. The first group using the axis
// decides: category axes are horizontal and value axes vertical, and horizontal bars swap the two.
// A category axis stored at the bottom (2) moves to the left (3) for horizontal bars. Values
// outside 1 to 4, and axes no group uses, are returned as stored.
std::int32_t AxisSide(const C::Axis* axis)
{
    if (!axis)
        return 0;
    const std::int32_t stored = axis->LayoutMode();
    const C::Plot* plot = axis->Owner();
    if (!plot || stored < 1 || stored > 4)
        return stored;
    for (unsigned i = 0; i < plot->Count(); ++i) {
        const C::Chart* group = plot->Item(i).Get();
        if (!group)
            continue;
        const bool category = group->CategoryAxis() == axis;
        if (!category && group->ValueAxis() != axis)
            continue;
        const auto* bar = dynamic_cast<const C::Bar*>(group);
        const bool barsAcross = bar && bar->horizontal;
        // True for the category axis of horizontal bars and for the value axis of every other
        // group; the two remaining combinations are horizontal.
        const bool vertical = category == barsAcross;
        const bool storedVertical = stored == 3 || stored == 4;
        if (vertical == storedVertical)
            return stored;
        // The side facing the same way: left for bottom, right for top.
        switch (stored) {
        case 1: return 4;
        case 2: return 3;
        case 3: return 2;
        default: return 1;
        }
    }
    return stored;
}

// Width and height are maximised separately and may come from different labels. The sizes are
// without zoom, so callers multiply them themselves. The view's axis must belong to a book.
CSize GetMaxTextSize(DrawingLib::IDeviceContext& dc, const CAxis2D& view, const _st_variant& a, const _st_variant& b)
{
    Utils::Assert(BookOf(const_cast<CAxis2D&>(view).GetAxis()) != nullptr, u"GetMaxTextSize: Invalid book");
    TextDrawingUtils::CTextFont font;
    view.MakeLabelFont(font);
    const CSize first = font.GetTextExtent(dc, view.FormatLabel(a));
    const CSize second = font.GetTextExtent(dc, view.FormatLabel(b));
    return {std::max(first.cx, second.cx), std::max(first.cy, second.cy)};
}

CSize EstimateValueLabelSize(DrawingLib::IDeviceContext& dc, const C::Chart* group, const CAxis2D* valueView)
{
    Utils::Assert(group != nullptr, u"EstimateValueLabelSize: Invalid chart");
    const C::Chart2D* chart = ChartLib::As2D(group);
    Utils::Assert(chart != nullptr, u"EstimateValueLabelSize: Invalid 2-D chart");
    const auto* axis = Spreadsheet::Cast::To<C::AxisDynamic>(chart->ValueAxis());
    Utils::Assert(axis != nullptr, u"EstimateValueLabelSize: Invalid values axis");
    if (!valueView)
        return {};
    // Uses the range as the model has it, before any rounding to whole steps, so a label at a
    // rounded end can be longer than this estimate.
    return GetMaxTextSize(dc, *valueView, axis->Minimum(), axis->Maximum());
}

// Estimates from few measurements, so a long category list stays cheap. The first category's type
// decides: text is represented by its longest entry, other values by the first and the last. A
// group without a category axis or categories gives a zero size, which leaves the largest size
// found by the caller as it is.
CSize EstimateCategoryLabelSize(DrawingLib::IDeviceContext& dc, const C::Chart* group, const CAxis2D* categoryView)
{
    Utils::Assert(group != nullptr, u"EstimateCategoryLabelSize: Invalid chart");
    const C::Chart2D* chart = ChartLib::As2D(group);
    if (!chart || !chart->CategoryAxis() || !categoryView || chart->Data()->Categories().Empty())
        return {};
    const Spreadsheet::Collection<_st_variant>& categories = chart->Data()->Categories();
    if (categories.Item(0).IsString()) {
        // Longest means most characters, not greatest width, so only one text has to be measured.
        // The first category is a string here, so the pointer is set once the loop is done.
        const _st_variant* longest = nullptr;
        for (const _st_variant& category : categories)
            if (category.IsString() && (!longest || category.GetString().size() > longest->GetString().size()))
                longest = &category;
        TextDrawingUtils::CTextFont font;
        categoryView->MakeLabelFont(font);
        return font.GetTextExtent(dc, std::u16string(longest->GetString()));
    }
    return GetMaxTextSize(dc, *categoryView, categories.Item(0), categories.Item(categories.Count() - 1));
}

} // namespace ChartUI
