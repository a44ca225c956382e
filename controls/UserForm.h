#pragma once
// The surface of a user form: its controls as child views over the form's
// background colour and picture.

#include "controls/ControlContainer.h"

namespace Spreadsheet::Vba::Controls {
class UserForm;
}

namespace VirtualControls {

class CUserForm : public CControlContainer<CControlVba> {
public:
    // The surface a form shows when its BackColor is not set.
    static constexpr std::uint32_t kDefaultBackColour = 0xF0F0F0;

    explicit CUserForm(Spreadsheet::Vba::Controls::UserForm* model);
    ~CUserForm() override;

    void Paint(DrawingLib::IDeviceContext& dc) override;
    bool PaintsItsWholeArea() override;

private:
    Spreadsheet::Vba::Controls::UserForm* m_form;
};

} // namespace VirtualControls
