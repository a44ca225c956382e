/*
 * Places, paints and drives a scroll bar whose range and value come from virtual getters. Layout
 * turns these into rectangles for the arrows, track and thumb; painting and hit tests work from
 * the stored rectangles, so Layout has to run after a change of size, range or value. Presses,
 * timer ticks and thumb drags do not move the thumb themselves: they hand a value to SetValue, and
 * the change event that follows brings the new layout and repaint. Y grows upwards, so a
 * rectangle's top is its larger y and moving down the bar lowers y.
 */
#include "controls/Scrollbar.h"

#include "controls/ControlPainter.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ScrollControls.h"
#include "model/vba/VbaEvents.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace VirtualControls {
namespace scrollbar_detail {

// Edges count as inside, so a point on the line shared by two parts matches both, and the order in
// which a caller tests the parts decides.
bool Inside(const CRect& r, CPoint p) { return r.bottom <= p.y && p.y <= r.top && r.left <= p.x && p.x <= r.right; }

// Whether the parts, top to bottom, lie edge to edge over the whole of the
// rectangle (all in the vertical orientation). Each part is filled through
// the device context's growing conversion, whose far edge never falls
// short of the next part's near one, so no pixel is left between them.
bool TileTopToBottom(const CRect& whole, std::initializer_list<CRect> parts)
{
    // Holds the y at which the next part has to begin. For a bar from 0 to -1000, parts ending at
    // -200, -800 and -1000 pass; a gap, an overlap or an empty part fails.
    int top = whole.top;
    for (const CRect& part : parts) {
        if (part.left != whole.left || part.right != whole.right || part.top != top || part.bottom >= part.top)
            return false;
        top = part.bottom;
    }
    return top == whole.bottom;
}

} // namespace scrollbar_detail

// Layout has to wait for OnAttach: during construction its virtual getters would not reach a
// derived binding's overrides.
CScrollbar::CScrollbar(Spreadsheet::Vba::ControlData* model) : CControlVba(model) {}

CScrollbar::~CScrollbar() = default;

// Swaps the axes and sets the signs so that x is not negative and y not positive. A horizontal bar
// {0, 0, 1000, -200} becomes the vertical {0, 0, 200, -1000}, and a second call gives the first
// back. The round trip relies on x at or above 0 and y at or below 0.
CRect CScrollbar::Mirrored(const CRect& r)
{
    CRect m{r.top, r.left, r.bottom, r.right};
    if (m.left < 0)
        m.left = -m.left;
    if (m.right < 0)
        m.right = -m.right;
    if (m.top > 0)
        m.top = -m.top;
    if (m.bottom > 0)
        m.bottom = -m.bottom;
    return m;
}

// Follows the same rule as for rectangles, so points and parts stay in one frame: (300, -50)
// becomes (50, -300).
CPoint CScrollbar::Mirrored(CPoint p)
{
    CPoint m{p.y, p.x};
    if (m.x < 0)
        m.x = -m.x;
    if (m.y > 0)
        m.y = -m.y;
    return m;
}

// Works in the vertical frame and mirrors the result at the end. A bar 200 wide and 1000 high gets
// two arrows of 200 and a track of 600. With Min 0, Max 100, a large change of 25 and a
// proportional thumb, the thumb is 600 * 25 / 125 = 120 long, and at value 50 its top lies 600 *
// 50 / 125 = 240 below the track's.
void CScrollbar::Layout()
{
    // Cleared first, so that the early return leaves no part of an older layout to be drawn or
    // hit.
    m_firstArrow = m_secondArrow = m_track = m_thumb = m_empty;
    const CRect r = Vertical(GetClientRect());
    const int H = r.top - r.bottom, W = r.right - r.left;
    if (H <= 100)
        return;
    // A track needs more than 100 between two square arrows; without one, each arrow takes at most
    // half the bar.
    const bool withTrack = H > 2 * W + 100;
    const int a = withTrack ? W : std::min(W, H / 2);
    m_firstArrow = {r.left, r.top, r.right, r.top - a};
    m_secondArrow = {r.left, r.bottom + a, r.right, r.bottom};
    if (withTrack) {
        m_track = {r.left, r.top - a, r.right, r.bottom + a};
        m_thumb = m_track;
        // A file may give a minimum above the maximum or a position outside
        // them: the thumb is placed as for the nearest value in range.
        const std::uint32_t min = GetMin(), max = std::max(GetMax(), min), large = GetLargeChange();
        const std::uint32_t value = std::clamp(GetValue(), min, max);
        const std::uint32_t range = (max - min) + large;
        // With a range of 0 the thumb keeps the whole track it was given above.
        if (range != 0) {
            const int L = m_track.top - m_track.bottom;
            int length = IsProportionalThumb()
                             ? static_cast<int>(double(L) * double(std::min(large, range)) / double(range))
                             : static_cast<int>(L * 0.1);
            // The track is longer than 100 by the test above, so this least length still fits in
            // it.
            length = std::max(length, 100);
            int top;
            if (value == min)
                top = m_track.top;
            else if (value == max)
                top = m_track.bottom + length;
            else if (max == min)
                top = m_track.top;
            else
                top = m_track.top +
                      static_cast<int>(double(value - min) * double(m_track.bottom - m_track.top) / double(range));
            // The thumb stays inside its track: a long thumb near Max would
            // otherwise cover the second arrow.
            if (length >= L)
                top = m_track.top;
            else if (top - length < m_track.bottom)
                top = m_track.bottom + length;
            m_thumb.top = top;
            m_thumb.bottom = top - std::min(length, L);
        }
    }
    if (!IsVertical()) {
        m_firstArrow = Mirrored(m_firstArrow);
        m_secondArrow = Mirrored(m_secondArrow);
        m_track = m_track == m_empty ? m_empty : Mirrored(m_track);
        m_thumb = m_thumb == m_empty ? m_empty : Mirrored(m_thumb);
    }
}

std::uint32_t CScrollbar::Decrease(std::uint32_t d)
{
    const std::uint32_t min = GetMin(), value = GetValue();
    if (min >= value)
        return value;
    return d < value ? value - d : min;
}

// A value at or past Max comes back unchanged, which also keeps the subtraction below from
// wrapping. With Max 100 and value 95, a step of 10 gives 100.
std::uint32_t CScrollbar::Increase(std::uint32_t d)
{
    const std::uint32_t max = GetMax(), value = GetValue();
    if (value >= max)
        return value;
    // Compared without forming Value + d, which could wrap.
    return d < max - value ? value + d : max;
}

void CScrollbar::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // The thumb's place follows the value and its length the range, so either event needs a new
    // layout, made before the repaint that draws from it.
    if (id == Types::Scrollbar_ValueChanged || id == Types::Scrollbar_PropertyChanged) {
        Layout();
        Invalidate();
    }
}

// A repaint while the pointer is elsewhere forgets the hot part, so no highlight stays behind;
// OnMouseMove finds it again.
void CScrollbar::Invalidate()
{
    if (!IsHovered())
        m_hot = NoPart;
    CControlVba::Invalidate();
}

void CScrollbar::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    // PaintsItsWholeArea makes the same height test. The two have to agree, as it may promise full
    // coverage only for what is drawn beyond this point.
    if (GetHeight() <= 100) {
        DrawingLib::FillDiagonalPattern(dc, client);
        return;
    }
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    const bool enabled = IsEnabled();
    auto hot = [&](int part) { return (IsHovered() || m_pressed) && m_hot == part; };
    auto down = [&](int part) { return m_pressed && m_hot == part; };
    if (IsVertical()) {
        painter.DrawUpArrow(dc, m_firstArrow, enabled, hot(FirstArrow), down(FirstArrow));
        painter.DrawDownArrow(dc, m_secondArrow, enabled, hot(SecondArrow), down(SecondArrow));
    } else {
        painter.DrawLeftArrow(dc, m_firstArrow, enabled, hot(FirstArrow), down(FirstArrow));
        painter.DrawRightArrow(dc, m_secondArrow, enabled, hot(SecondArrow), down(SecondArrow));
    }
    if (!(m_track == m_empty)) {
        painter.DrawScrollTrack(dc, m_track);
        if (!(m_thumb == m_empty))
            painter.DrawScrollThumb(dc, m_thumb, enabled, hot(Thumb), down(Thumb));
    }
    painter.DrawBorder(dc, client, enabled, IsFocused(), IsHovered(), IsHovered() ? 1 : GetBorderStyle());

    if (!(m_track.right > m_track.left && m_track.bottom < m_track.top))
        return;
    const std::uint32_t min = GetMin();
    // The same scale as the thumb's in Layout: with Min 0, Max 100 and a large change of 25, a
    // mark at 50 starts 50 / 125 of the way along the track.
    const double span = double(GetMax() + GetLargeChange() - min);
    const bool vertical = IsVertical();
    auto map = [&](std::int32_t v) {
        const double share = span == 0 ? 0 : double(std::uint32_t(v) - min) / span;
        return vertical ? m_track.top + static_cast<int>(share * (m_track.bottom - m_track.top))
                        : m_track.left + static_cast<int>(share * (m_track.right - m_track.left));
    };
    // The cross argument is the fixed coordinate across the bar. A mark whose two ends map to one
    // coordinate is given the mark thickness along the bar too, as its rectangle would otherwise
    // be empty.
    auto paintMarks = [&](const Marks& marks, std::uint32_t colour, int cross) {
        for (const Mark& mark : marks) {
            const int c = map(mark.first), d = map(mark.second);
            if (vertical)
                dc.FillRect({cross, c, cross + kMarkThickness, c == d ? c - kMarkThickness : d}, colour);
            else
                dc.FillRect({c, cross, c == d ? c + kMarkThickness : d, cross - kMarkThickness}, colour);
        }
    };
    paintMarks(GetEdgeMarks(), GetEdgeMarkColor(), vertical ? m_track.left : m_track.top);
    // Centred across the track: at 200 across and a thickness of 40, the marks start 80 in from
    // the edge.
    paintMarks(GetCentreMarks(), GetCentreMarkColor(),
               vertical ? m_track.left + (m_track.right - m_track.left - kMarkThickness) / 2
                        : m_track.top + (m_track.bottom - m_track.top + kMarkThickness) / 2);
}

// Where the arrows and the track lie edge to edge over the whole bar, they
// paint all of it (the thumb, marks and border go on top). A bar too short
// for arrows shows a pattern drawn as a shape, whose smoothed edges are not
// counted on.
bool CScrollbar::PaintsItsWholeArea()
{
    using scrollbar_detail::TileTopToBottom;
    if (GetHeight() <= 100 || !DrawingLib::CControlPainter::Instance().ScrollPartsAreOpaque())
        return false;
    const CRect whole = Vertical(GetClientRect()), first = Vertical(m_firstArrow), second = Vertical(m_secondArrow);
    // Two arrows alone may leave a gap: a bar 200 wide and 450 high has arrows of 200 and 50
    // uncovered between them, so the answer is false.
    if (m_track == m_empty)
        return TileTopToBottom(whole, {first, second});
    return TileTopToBottom(whole, {first, Vertical(m_track), second});
}

// Takes a point already in the vertical frame. Paging compares it with the thumb as last laid out,
// so a held press on the track stops paging once the thumb reaches the point.
void CScrollbar::Step(CPoint p, bool stepTrack)
{
    using scrollbar_detail::Inside;
    const CRect first = Vertical(m_firstArrow), second = Vertical(m_secondArrow);
    const CRect track = Vertical(m_track), thumb = Vertical(m_thumb);
    if (Inside(first, p)) {
        SetValue(Decrease(GetSmallChange()));
    } else if (Inside(second, p)) {
        SetValue(Increase(GetSmallChange()));
    } else if (stepTrack && !(m_track == m_empty) && Inside(track, p)) {
        if (p.y > thumb.top)
            SetValue(Decrease(GetLargeChange()));
        else if (p.y < thumb.bottom)
            SetValue(Increase(GetLargeChange()));
    }
}

void CScrollbar::OnLButtonDown(CPoint point)
{
    using scrollbar_detail::Inside;
    m_press = Vertical(point);
    // Without a range there is nothing to scroll: no press is recorded, so OnTimer does not repeat
    // and the mouse is not captured.
    if (GetMax() <= GetMin())
        return;
    m_pressed = true;
    std::uint32_t v = GetValue();
    const CPoint p = m_press;
    const CRect track = Vertical(m_track), thumb = Vertical(m_thumb);
    if (Inside(Vertical(m_firstArrow), p)) {
        v = Decrease(GetSmallChange());
    } else if (Inside(Vertical(m_secondArrow), p)) {
        // The thumb is tested before the track, because it lies inside it.
        v = Increase(GetSmallChange());
    } else if (!(m_thumb == m_empty) && Inside(thumb, p)) {
        // A drag is reckoned from this point and value rather than from the previous move, so
        // rounding does not add up over many moves.
        m_dragStart = p;
        m_dragValue = GetValue();
        m_dragging = true;
    } else if (!(m_track == m_empty) && Inside(track, p)) {
        if (p.y >= thumb.top)
            v = Decrease(GetLargeChange());
        else if (p.y < thumb.bottom)
            v = Increase(GetLargeChange());
    }
    SetValue(v);
    SetCapture(true);
}

void CScrollbar::OnLButtonUp(CPoint /*point*/)
{
    SetCapture(false);
    m_pressed = false;
    m_dragging = false;
}

void CScrollbar::OnMouseMove(CPoint point)
{
    using scrollbar_detail::Inside;
    const CPoint p = Vertical(point);
    if (m_dragging) {
        const CRect track = Vertical(m_track), thumb = Vertical(m_thumb);
        // The distance the thumb can travel stands for the whole range. With a track of 600, a
        // thumb of 120 and a range of 100, moving 240 down changes the value by 100 * 240 / 480 =
        // 50.
        const int free = (track.top - track.bottom) - (thumb.top - thumb.bottom);
        if (free <= 0)
            return; // the thumb fills the track
        const double f = double(GetMax() - GetMin()) * double(m_dragStart.y - p.y) / double(free);
        // The cast cuts towards zero, and the tests below round to the nearest whole: 50.6 gives
        // 51 and -50.6 gives -51.
        std::int64_t delta = static_cast<std::int64_t>(f);
        if (f - double(delta) > 0.5)
            ++delta;
        else if (f - double(delta) < -0.5)
            --delta;
        // A drag back by more than the starting value gives 0 instead of wrapping the unsigned
        // result.
        const std::uint32_t value = delta < 0 && std::int64_t(m_dragValue) < -delta
                                        ? 0u
                                        : static_cast<std::uint32_t>(std::int64_t(m_dragValue) + delta);
        SetValue(value);
        return;
    }
    // The bare track counts as no part. A drag returns before this, so it leaves the hot part
    // alone.
    int hot = NoPart;
    if (Inside(Vertical(m_firstArrow), p))
        hot = FirstArrow;
    else if (Inside(Vertical(m_secondArrow), p))
        hot = SecondArrow;
    else if (!(m_thumb == m_empty) && Inside(Vertical(m_thumb), p))
        hot = Thumb;
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate();
    }
}

void CScrollbar::OnTimer(bool firstTimer)
{
    // The press has already taken one step, and a drag follows the pointer instead. Repeats use
    // the pressed point, wherever the pointer has moved since.
    if (firstTimer || !m_pressed || m_dragging)
        return;
    Step(m_press, true);
}

void CScrollbar::OnAttach()
{
    CControlVba::OnAttach();
    Layout();
}

void CScrollbar::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    Layout();
}

// ---- Binding to a form's scroll-bar model -----------------------------------------

CScrollbarVba::CScrollbarVba(Model* model) : CScrollbar(model), m_bar(model) {}

// Without a model the range is 0 to 0, which makes OnLButtonDown ignore presses.
std::uint32_t CScrollbarVba::GetMin() { return m_bar ? m_bar->Min() : 0; }
std::uint32_t CScrollbarVba::GetMax() { return m_bar ? m_bar->Max() : 0; }
void CScrollbarVba::SetValue(std::uint32_t value)
{
    if (m_bar)
        m_bar->SetScrollValue(value);
}
std::uint32_t CScrollbarVba::GetValue() { return m_bar ? m_bar->ScrollValue() : 0; }
std::uint32_t CScrollbarVba::GetSmallChange() { return m_bar ? std::uint32_t(m_bar->SmallChange()) : 0; }
std::uint32_t CScrollbarVba::GetLargeChange() { return m_bar ? std::uint32_t(m_bar->LargeChange()) : 0; }
bool CScrollbarVba::IsProportionalThumb() { return m_bar ? m_bar->ProportionalThumb() : true; }
bool CScrollbarVba::IsVertical() { return m_bar ? m_bar->Vertical() : true; }

} // namespace VirtualControls
