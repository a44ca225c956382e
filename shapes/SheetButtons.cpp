/*
 * Ties the push button, check box and option button views to their shape models. The checked state
 * is read from the model at each query and not kept here, so a state event about the view's own
 * shape only has to cause a repaint. A size change recalculates the sub layer and lays the caption
 * out again.
 */
#include "shapes/SheetButtons.h"

namespace ShapeUI {

namespace sheet_buttons_detail {

// Whether the event announces the shape.
bool AboutShape(const EventService::CEvent& event, EventService::EventId id, const Spreadsheet::Shapes::Shape* shape)
{
    // A null shape is turned away first; otherwise an event whose GetShape() is null would compare
    // equal to it.
    if (event.GetId() != id || !shape)
        return false;
    const auto* shapeEvent = dynamic_cast<const Spreadsheet::Shapes::Event*>(&event);
    return shapeEvent && shapeEvent->GetShape() == shape;
}

} // namespace sheet_buttons_detail

void CButton::OnSizeChanged()
{
    CalculateSubLayer();
    LayoutText();
}

void CButton::AdjustTextFormat(TextDrawingUtils::CTextFormat& format)
{
    // LayoutText has already applied the style's font, so without the mask bit the format keeps
    // the colour it has.
    if (const Spreadsheet::Shapes::Button* shape = ShapeModel();
        shape && (shape->SetMask() & Spreadsheet::Vba::SetMask_ForeColor))
        format.SetTextColor(shape->ForeColor());
    format.SetZoom(zoom);
}

void CCheckbox::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    if (sheet_buttons_detail::AboutShape(event, Spreadsheet::Shapes::EventTypes::Shape_CheckedChanged, ShapeModel()))
        Invalidate();
}

void CCheckbox::OnSizeChanged()
{
    CalculateSubLayer();
    LayoutText();
}

// The rich text keeps its own colours; only the zoom applies.
void CCheckbox::AdjustTextFormat(TextDrawingUtils::CTextFormat& format) { format.SetZoom(zoom); }

std::uint8_t CCheckbox::IsChecked()
{
    return ShapeModel() ? ShapeModel()->CheckedState() : 0;
}

void CRadioButton::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    if (sheet_buttons_detail::AboutShape(event, Spreadsheet::Shapes::EventTypes::Shape_OptionChanged, ShapeModel()) ||
        sheet_buttons_detail::AboutShape(event, Spreadsheet::Shapes::EventTypes::Shape_ValueChanged, ShapeModel()))
        Invalidate();
}

void CRadioButton::OnSizeChanged()
{
    CalculateSubLayer();
    LayoutText();
}

void CRadioButton::AdjustTextFormat(TextDrawingUtils::CTextFormat& format) { format.SetZoom(zoom); }

std::uint8_t CRadioButton::IsChecked()
{
    // The answer is reduced to 0 or 1 here, whereas the check box passes its model's state on as
    // it is.
    return ShapeModel() && ShapeModel()->IsChecked() ? 1 : 0;
}

} // namespace ShapeUI
