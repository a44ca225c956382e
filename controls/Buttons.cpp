/*
 * Binds the command button, check box and option button to their form models. Each constructor
 * hands the model to the template layers and also keeps it as a typed pointer, which is read on
 * demand. The checked state is not copied into the views, so a value-changed event has only to
 * invalidate, and the next paint asks IsChecked again.
 */
#include "controls/Buttons.h"

#include "controls/ControlPainter.h"
#include "model/vba/Buttons.h"

namespace VirtualControls {

CCommandButton::CCommandButton(Spreadsheet::Vba::Controls::Button* model)
    : CButton<CCaptionPainter<CControlVba>>(model), m_buttonModel(model)
{
}

// The face is laid first over the whole button, unless it is see-through
// in this state (hovered or pressed in the flat look).
bool CCommandButton::PaintsItsWholeArea()
{
    Spreadsheet::Vba::ControlData* model = Model();
    // Without a model, Paint draws nothing, so the button cannot claim to cover its area.
    if (!model)
        return false;
    CRect face;
    GetFaceRect(face);
    return face == GetClientRect() && DrawingLib::CControlPainter::Instance().ButtonFaceIsOpaque(PaintState(model));
}

std::uint32_t CCommandButton::PicturePosition()
{
    return m_buttonModel ? m_buttonModel->PicturePosition() : caption_detail::kPictureAbove;
}

CCheckBoxControl::CCheckBoxControl(Spreadsheet::Vba::Controls::Checkbox* model)
    : CCheckbox<CButton<CFormChoiceBase>>(model), m_box(model)
{
}

CCheckBoxControl::~CCheckBoxControl() = default;

// The model's state goes to the painter unreduced, whereas the option button below is cut down to
// 0 or 1.
std::uint8_t CCheckBoxControl::IsChecked() { return m_box ? m_box->State() : 0; }

void CCheckBoxControl::OnEventFired(const EventService::CEvent& event)
{
    CCheckbox<CButton<CFormChoiceBase>>::OnEventFired(event);
    if (event.GetId() == Spreadsheet::Vba::EventTypes::Checkbox_ValueChanged)
        Invalidate();
}

COptionButtonControl::COptionButtonControl(Spreadsheet::Vba::Controls::OptionButton* model)
    : COptionButton<CButton<CFormChoiceBase>>(model), m_option(model)
{
}

COptionButtonControl::~COptionButtonControl() = default;

std::uint8_t COptionButtonControl::IsChecked() { return m_option && m_option->Checked() ? 1 : 0; }

void COptionButtonControl::OnEventFired(const EventService::CEvent& event)
{
    COptionButton<CButton<CFormChoiceBase>>::OnEventFired(event);
    if (event.GetId() == Spreadsheet::Vba::EventTypes::OptionButton_ValueChanged)
        Invalidate();
}

} // namespace VirtualControls
