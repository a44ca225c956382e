#include "controls/UserForm.h"

#include "drawing/DeviceContext.h"
#include "model/vba/Containers.h"

namespace VirtualControls {

CUserForm::CUserForm(Spreadsheet::Vba::Controls::UserForm* model) : CControlContainer<CControlVba>(model), m_form(model)
{
}

CUserForm::~CUserForm() = default;

void CUserForm::Paint(DrawingLib::IDeviceContext& dc)
{
    // A colour of 0 is the model's "not set", not black.
    const std::uint32_t back = m_form ? m_form->BackColor() : 0;
    dc.FillRect(GetClientRect(), back != 0 ? back : kDefaultBackColour);
    CControlContainer<CControlVba>::Paint(dc);
}

} // namespace VirtualControls
