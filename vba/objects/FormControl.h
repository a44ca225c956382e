#pragma once
// The VBA layers of user-form controls. Each layer derives from the control
// model (or the layer below) and answers VBA members by name: CControl the
// members every control has, CControlContainer the child controls of forms
// and multi-pages, and one kind layer per control family. The layers hold
// nothing of their own: every member reads or writes the model.

#include "vba/Engine.h"
#include "vba/VbObject.h"

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Control.h"
#include "model/vba/OtherControls.h"

#include <string>

namespace VBE {

namespace FormControlMembers {

// SetFocus; false for other names.
bool InvokeCommon(Spreadsheet::Vba::Control& control, const std::u16string& name);
// ControlSource, Enabled, Height, Left, Name, RowSource, Top, Value, Width,
// Visible; false for other names.
bool GetCommon(const Spreadsheet::Vba::Control& control, const std::u16string& name, _st_variant& result);
bool SetCommon(Spreadsheet::Vba::Control& control, const std::u16string& name, const _st_variant& value);

// The first control of that name below the container, depth first (a
// container's own controls come right after it); null when none.
Spreadsheet::Vba::Control* FindControl(const Spreadsheet::Vba::ControlContainer& container,
                                       std::u16string_view name);
// Controls, with or without an index.
bool InvokeContainer(Spreadsheet::Vba::ControlContainer& container, const std::u16string& name,
                     const CArguments& arguments, _st_variant& result);

// The kind layers' members; false for names they leave to the layer below.
bool GetCaption(const Spreadsheet::Vba::Controls::ControlWithCaption& control, const std::u16string& name,
                _st_variant& result);
bool SetCaption(Spreadsheet::Vba::Controls::ControlWithCaption& control, const std::u16string& name,
                const _st_variant& value);
bool GetCheckbox(const Spreadsheet::Vba::Controls::Checkbox& box, const std::u16string& name, _st_variant& result);
bool SetCheckbox(Spreadsheet::Vba::Controls::Checkbox& box, const std::u16string& name, const _st_variant& value);
bool GetTextBox(const Spreadsheet::Vba::Controls::TextBox& box, const std::u16string& name, _st_variant& result);
bool SetTextBox(Spreadsheet::Vba::Controls::TextBox& box, const std::u16string& name, const _st_variant& value);
bool GetScrollbar(const Spreadsheet::Vba::Controls::Scrollbar& bar, const std::u16string& name, _st_variant& result);
bool SetScrollbar(Spreadsheet::Vba::Controls::Scrollbar& bar, const std::u16string& name, const _st_variant& value);
bool InvokePages(Spreadsheet::Vba::Controls::MultiPage& pages, const std::u16string& name,
                 const CArguments& arguments, _st_variant& result);
bool IsName(const std::u16string& name, std::u16string_view expected);

// Runs the text box's key-press procedure (its name with "_KeyPress") for a
// typed character; the answer replaces the character, 0 drops it.
char16_t RunKeyPress(Spreadsheet::Vba::Controls::TextBox& box, char16_t key);

} // namespace FormControlMembers

// The VBA part and the members every control has.
template <class T>
class CControl : public T, public CVbObject {
public:
    using T::T;
    CControl(const CControl& other) : T(other), CVbObject() {}

    const void* Cast(std::uint32_t typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<const CVbObject*>(this);
        return T::Cast(typeId);
    }
    void* Cast(std::uint32_t typeId) override
    {
        return const_cast<void*>(static_cast<const CControl*>(this)->Cast(typeId));
    }

    bool Invoke(const std::u16string& name, const CArguments&, _st_variant&) override
    {
        return FormControlMembers::InvokeCommon(*this, name);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return FormControlMembers::GetCommon(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetCommon(*this, name, value);
    }
};

// Forms and multi-pages: Controls, and every control below by its name.
template <class T>
class CControlContainer : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return FormControlMembers::InvokeContainer(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (Spreadsheet::Vba::Control* control = FormControlMembers::FindControl(*this, name)) {
            result.SetObject(control, true);
            return true;
        }
        return CControl<T>::GetProperty(name, result);
    }
};

// Command and toggle buttons, and the lower layer of check boxes and
// option buttons.
template <class T>
class CCommandButton : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (CControl<T>::GetProperty(name, result) || FormControlMembers::GetCaption(*this, name, result))
            return true;
        if (!FormControlMembers::IsName(name, u"TypeName"))
            return false;
        result = _st_variant(u"Button");
        return true;
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetCaption(*this, name, value) || CControl<T>::SetProperty(name, value);
    }
};

template <class T>
class CCheckbox : public CCommandButton<T> {
public:
    using CCommandButton<T>::CCommandButton;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return FormControlMembers::GetCheckbox(*this, name, result) || CCommandButton<T>::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetCheckbox(*this, name, value) || CCommandButton<T>::SetProperty(name, value);
    }
};

template <class T>
class COptionButton : public CCommandButton<T> {
public:
    using CCommandButton<T>::CCommandButton;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (FormControlMembers::IsName(name, u"TypeName")) {
            result = _st_variant(u"OptionButton");
            return true;
        }
        return CCommandButton<T>::GetProperty(name, result);
    }
};

template <class T>
class CTextBox : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CControl<T>::GetProperty(name, result) || FormControlMembers::GetTextBox(*this, name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetTextBox(*this, name, value) || CControl<T>::SetProperty(name, value);
    }
    std::u16string DefaultMember() const override { return u"Value"; }

    // The box's view asks before it inserts a typed character.
    char16_t FilterKeyPress(char16_t character) override
    {
        return FormControlMembers::RunKeyPress(*this, T::FilterKeyPress(character));
    }
};

template <class T>
class CScrollbar : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CControl<T>::GetProperty(name, result) || FormControlMembers::GetScrollbar(*this, name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetScrollbar(*this, name, value) || CControl<T>::SetProperty(name, value);
    }
    std::u16string DefaultMember() const override { return u"Value"; }
};

// Labels and frames: a caption and the kind's type name.
template <class T, class Name>
class CCaptioned : public T {
public:
    using T::T;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (FormControlMembers::IsName(name, u"TypeName")) {
            result = _st_variant(Name::Text());
            return true;
        }
        return T::GetProperty(name, result) || FormControlMembers::GetCaption(*this, name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlMembers::SetCaption(*this, name, value) || T::SetProperty(name, value);
    }
};

struct CLabelTypeName {
    static std::u16string Text() { return u"Label"; }
};
struct CFrameTypeName {
    static std::u16string Text() { return u"Frame"; }
};

template <class T>
class CLabel : public CCaptioned<CControl<T>, CLabelTypeName> {
public:
    using CCaptioned<CControl<T>, CLabelTypeName>::CCaptioned;
};

// A frame holds controls, which the form reaches by name itself; VBA sees
// no Controls member on a frame.
template <class T>
class CFrame : public CCaptioned<CControl<T>, CFrameTypeName> {
public:
    using CCaptioned<CControl<T>, CFrameTypeName>::CCaptioned;
};

template <class T>
class CImage : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (CControl<T>::GetProperty(name, result))
            return true;
        if (!FormControlMembers::IsName(name, u"TypeName"))
            return false;
        result = _st_variant(u"Image");
        return true;
    }
};

template <class T>
class CMultipage : public CControlContainer<T> {
public:
    using CControlContainer<T>::CControlContainer;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return FormControlMembers::InvokePages(*this, name, arguments, result) ||
               CControlContainer<T>::Invoke(name, arguments, result);
    }
};

} // namespace VBE
