/*
 * Draws the two halves of a spin button and turns a press on one into a single bounded step. The
 * halves are computed lazily: size and property changes only clear m_partsValid, and the next
 * Paint splits the client area again. Mouse moves choose the hot half, which Paint combines with
 * the hover and pressed states. The value and its bounds are read through virtual getters, which
 * CSpinButtonControl forwards to its model.
 */
#include "controls/SpinButton.h"

#include "controls/ControlPainter.h"
#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ScrollControls.h"
#include "model/vba/VbaEvents.h"

namespace VirtualControls {
namespace spin_detail {

// All four edges count as inside, with y pointing up. The middle line thus belongs to both halves,
// and the half a caller tests first wins there.
bool InPart(const CRect& r, CPoint p) { return r.bottom <= p.y && p.y <= r.top && r.left <= p.x && p.x <= r.right; }

} // namespace spin_detail

CSpinButton::CSpinButton(Spreadsheet::Vba::ControlData* model) : CControlVba(model) {}

CSpinButton::~CSpinButton() = default;

// The halves share the middle coordinate. Integer division can leave them a unit apart: top 21 and
// bottom 0 give middle 10, so heights of 11 and 10.
void CSpinButton::UpdateParts()
{
    const CRect client = GetClientRect();
    m_first = m_second = client;
    if (IsVertical()) {
        const int middle = (client.top + client.bottom) / 2;
        m_first.bottom = middle;
        m_second.top = middle;
    } else {
        const int middle = (client.left + client.right) / 2;
        m_first.right = middle;
        m_second.left = middle;
    }
    m_partsValid = true;
}

void CSpinButton::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::Scrollbar_ValueChanged || id == Types::SpinButton_PropertyChanged) {
        m_partsValid = false;
        Invalidate();
    }
}

void CSpinButton::Invalidate()
{
    // Forgets the hot half once the pointer is elsewhere, so the highlight doesn't outlast the
    // hover.
    if (!IsHovered())
        m_hot = NoPart;
    CControlVba::Invalidate();
}

void CSpinButton::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    // At this height or below there is no room for arrows, so a pattern replaces the whole
    // control, border included.
    if (GetHeight() <= m_minimumHeight) {
        DrawingLib::FillDiagonalPattern(dc, client);
        return;
    }
    if (!m_partsValid)
        UpdateParts();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    const bool enabled = IsEnabled();
    // A held button keeps its half lit even when the control is no longer hovered.
    auto hot = [&](int part) { return m_hot == part && (IsHovered() || m_pressed); };
    auto down = [&](int part) { return m_hot == part && m_pressed; };
    if (IsVertical()) {
        painter.DrawUpArrow(dc, m_first, enabled, hot(FirstPart), down(FirstPart));
        painter.DrawDownArrow(dc, m_second, enabled, hot(SecondPart), down(SecondPart));
    } else {
        painter.DrawLeftButton(dc, m_first, enabled, hot(FirstPart), down(FirstPart));
        painter.DrawRightButton(dc, m_second, enabled, hot(SecondPart), down(SecondPart));
    }
    painter.DrawBorder(dc, client, enabled, IsFocused(), IsHovered(), IsHovered() ? 1 : GetBorderStyle());
}

void CSpinButton::OnLButtonDown(CPoint point)
{
    m_press = point;
    const std::uint32_t min = GetMin(), max = GetMax(), step = GetSmallChange(), value = GetValue();
    std::uint32_t v = value;
    if (spin_detail::InPart(m_second, point)) {
        // A step that would reach or pass the minimum lands on it: with minimum 0 and step 5, 8
        // becomes 3 and 3 becomes 0. Upwards, with maximum 100, 98 becomes 100.
        if (min < v)
            v = min + step < v ? v - step : min;
    } else if (spin_detail::InPart(m_first, point)) {
        // Compared without forming v + step, which could wrap.
        if (v < max)
            v = step < max - v ? v + step : max;
    }
    // A press at a bound changes nothing and doesn't show as pressed. The flag is set before
    // SetValue, so a repaint during that call already sees it.
    if (v != value) {
        m_pressed = true;
        SetValue(v);
    }
    SetCapture(true);
}

void CSpinButton::OnLButtonUp(CPoint /*point*/)
{
    SetCapture(false);
    m_pressed = false;
}

void CSpinButton::OnMouseMove(CPoint point)
{
    const int hot = spin_detail::InPart(m_first, point)    ? FirstPart
                    : spin_detail::InPart(m_second, point) ? SecondPart
                                                           : NoPart;
    // Moves within the same half cause no repaint.
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate();
    }
}

void CSpinButton::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    m_partsValid = false;
    Invalidate();
}

CSpinButtonControl::CSpinButtonControl(Model* model) : CSpinButton(model), m_spin(model) {}

// Without a model every getter gives 0, so value and bounds are equal and a press does nothing.
std::uint32_t CSpinButtonControl::GetMax() { return m_spin ? m_spin->Max() : 0; }
std::uint32_t CSpinButtonControl::GetMin() { return m_spin ? m_spin->Min() : 0; }
void CSpinButtonControl::SetValue(std::uint32_t value)
{
    if (m_spin)
        m_spin->SetSpinValue(value);
}
std::uint32_t CSpinButtonControl::GetValue() { return m_spin ? m_spin->SpinValue() : 0; }
std::uint32_t CSpinButtonControl::GetSmallChange() { return m_spin ? m_spin->SmallChange() : 0; }
bool CSpinButtonControl::IsVertical() { return m_spin ? m_spin->Vertical() : false; }

} // namespace VirtualControls
