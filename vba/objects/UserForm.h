#pragma once
// The VBA layer of a user form: it runs the form's event procedures
// (UserForm_Initialize on the first Show, UserForm_Activate,
// UserForm_QueryClose) and turns its controls' clicks and changes into
// calls of the procedures named after them ("OK_Click", "Text1_Change"),
// each with Me, the form's class name and its controls bound to this form
// object, so that every instance of a form works on its own controls.

#include "vba/objects/FormControl.h"

#include "model/vba/Form.h"

#include <cstdint>
#include <string>

namespace VBE {

namespace UserFormMembers {

// Runs "<class name>.<procedure>" quietly in a context that binds Me, the
// class name and the controls to the form; true when the procedure ran. A
// form whose book is not open runs nothing.
bool RunFormMacro(Spreadsheet::Vba::Form& form, const std::u16string& procedure);
// Runs UserForm_QueryClose; false when its Cancel parameter was left true.
bool RunQueryClose(Spreadsheet::Vba::Form& form);
// The procedure a control's event calls ("OK_Click"); empty for events
// that call none.
std::u16string EventProcedure(const EventService::CEvent& event);
// The user form a control sits on, at any depth; null when none.
Spreadsheet::Vba::Form* FormOf(Spreadsheet::Vba::Control& control);

} // namespace UserFormMembers

template <class T>
class CForm : public CControlContainer<T> {
public:
    using CControlContainer<T>::CControlContainer;
    // A new instance runs its own UserForm_Initialize.
    CForm(const CForm& other) : CControlContainer<T>(other) {}

    // The procedure of the form's module, run with this form as Me. The
    // flag is accepted for callers that pass one.
    void RunMacro(const std::u16string& procedure, bool = false)
    {
        UserFormMembers::RunFormMacro(*this, procedure);
    }

    // Before the window exists: UserForm_Initialize, once per form object.
    int Show(bool modal) override
    {
        CControlContainer<T>::Show(modal);
        if (!m_initialized) {
            m_initialized = 1;
            RunMacro(u"UserForm_Initialize");
        }
        return 0;
    }
    bool QueryClose() override { return UserFormMembers::RunQueryClose(*this); }
    void Activate() override { RunMacro(u"UserForm_Activate"); }

    // The form hears the events of every control below it, those inside
    // frames and pages included.
    void OnEventFired(const EventService::CEvent& event) override
    {
        CControlContainer<T>::OnEventFired(event);
        const std::u16string procedure = UserFormMembers::EventProcedure(event);
        if (!procedure.empty())
            RunMacro(procedure);
    }

    bool Initialized() const { return m_initialized != 0; }

private:
    std::uint8_t m_initialized = 0;
};

} // namespace VBE
