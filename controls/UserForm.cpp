#include "controls/UserForm.h"

#include "drawing/DeviceContext.h"
#include "model/vba/Containers.h"

namespace VirtualControls {

CUserForm::CUserForm(Spreadsheet::Vba::Controls::UserForm* model) : CControlContainer<CControlVba>(model), m_form(model)
{
}

CUserForm::~CUserForm() = default;

namespace user_form_detail {

// A colour of 0 is the model's "not set", not black.
std::uint32_t BackColour(const Spreadsheet::Vba::Controls::UserForm* form)
{
    const std::uint32_t back = form ? form->BackColor() : 0;
    return back != 0 ? back : CUserForm::kDefaultBackColour;
}

} // namespace user_form_detail

void CUserForm::Paint(DrawingLib::IDeviceContext& dc)
{
    dc.FillRect(GetClientRect(), user_form_detail::BackColour(m_form));
    CControlContainer<CControlVba>::Paint(dc);
}

// The high byte of a fill colour is its transparency.
bool CUserForm::PaintsItsWholeArea() { return (user_form_detail::BackColour(m_form) >> 24) == 0; }

} // namespace VirtualControls
