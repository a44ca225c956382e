/*
 * Connects the toolkit's list box, cell drop-down, scroll bar and spinner to their shape models.
 * The scroll bar and spinner hold no values here: the getters read the model, SetValue writes to
 * it, and the event handlers refresh the view. Without a model the numbers are 0, the flags true,
 * and a set value is dropped. The drop-down adds a hot flag, which mouse moves set and Invalidate
 * clears.
 */
#include "shapes/SheetLists.h"

#include "controls/ControlPainter.h"
#include "model/ShapeEvents.h"

namespace ShapeUI {

void CListBox::OnSizeChanged()
{
    // The qualified call goes straight to the toolkit's handler, past the shape base, so the sub
    // layer is recalculated here.
    VirtualControls::CListBox::OnSizeChanged();
    CalculateSubLayer();
}

void CDataSelection::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect r = GetClientRect();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    painter.DrawDownArrow(dc, r, true, m_hot, IsDropped());
    painter.DrawBorder(dc, r, true, IsFocused(), m_hot, GetBorderStyle());
}

void CDataSelection::OnLButtonDown(CPoint point)
{
    Base::OnLButtonDown(point);
    // A press toggles the list: it opens a closed one and closes an open one, judged after the
    // base has handled the press.
    DropDown(!IsDropped());
}

void CDataSelection::OnMouseMove(CPoint point)
{
    Base::OnMouseMove(point);
    // Only the move that turns the flag on repaints; later moves over the control find it set and
    // cost nothing.
    if (!m_hot) {
        m_hot = true;
        Invalidate();
    }
}

// The host calls it when the hover state changes: the hot look lasts
// while the mouse is over the control.
void CDataSelection::Invalidate()
{
    // The flag has to drop before the base call, so that the repaint it asks for shows the plain
    // look. Nothing else clears it.
    if (!IsHovered())
        m_hot = false;
    Base::Invalidate();
}

CSize CDataSelection::GetDropWindowSize()
{
    const Spreadsheet::Shapes::DataSelection* shape = ShapeModel();
    // The list is as wide as the shape model says, not as the client rectangle; without a model
    // the width is 0.
    return {shape ? shape->Width() : 0, GetDropListHeight()};
}

std::uint32_t CScrollbar::GetMin() { return ShapeModel() ? ShapeModel()->Min() : 0; }
std::uint32_t CScrollbar::GetMax() { return ShapeModel() ? ShapeModel()->Max() : 0; }
void CScrollbar::SetValue(std::uint32_t value)
{
    if (ShapeModel())
        ShapeModel()->SetScrollValue(value);
}
std::uint32_t CScrollbar::GetValue() { return ShapeModel() ? ShapeModel()->ScrollValue() : 0; }
std::uint32_t CScrollbar::GetSmallChange() { return ShapeModel() ? std::uint32_t(ShapeModel()->SmallChange()) : 0; }
std::uint32_t CScrollbar::GetLargeChange() { return ShapeModel() ? std::uint32_t(ShapeModel()->LargeChange()) : 0; }
bool CScrollbar::IsProportionalThumb() { return ShapeModel() ? ShapeModel()->ProportionalThumb() : true; }
bool CScrollbar::IsVertical() { return ShapeModel() ? ShapeModel()->Vertical() : true; }

void CScrollbar::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    // The shape announces a new position as its scroll; its settings come
    // as the scroll bar's property change, which the toolkit bar follows.
    if (event.GetId() == Spreadsheet::Shapes::EventTypes::Shape_Scroll) {
        // The layout comes before the repaint, so that the bar is drawn from the new position.
        Layout();
        Invalidate();
    }
}

void CScrollbar::OnSizeChanged()
{
    VirtualControls::CScrollbar::OnSizeChanged();
    CalculateSubLayer();
}

std::uint32_t CSpinButton::GetMax() { return ShapeModel() ? ShapeModel()->Max() : 0; }
std::uint32_t CSpinButton::GetMin() { return ShapeModel() ? ShapeModel()->Min() : 0; }
void CSpinButton::SetValue(std::uint32_t value)
{
    if (ShapeModel())
        ShapeModel()->SetSpinValue(value);
}
std::uint32_t CSpinButton::GetValue() { return ShapeModel() ? ShapeModel()->SpinValue() : 0; }
std::uint32_t CSpinButton::GetSmallChange() { return ShapeModel() ? ShapeModel()->SmallChange() : 0; }
bool CSpinButton::IsVertical() { return ShapeModel() ? ShapeModel()->Vertical() : true; }

void CSpinButton::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    if (event.GetId() == Spreadsheet::Shapes::EventTypes::Shape_ValueChanged)
        Invalidate();
}

void CSpinButton::OnSizeChanged()
{
    VirtualControls::CSpinButton::OnSizeChanged();
    CalculateSubLayer();
}

} // namespace ShapeUI
