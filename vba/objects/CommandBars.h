#pragma once
// The VBA layer of the application's command bars: the bars collection, a
// bar, the controls of a bar or popup, and the commands, popups and
// separators in them. The factory builds every bar and control with this
// layer, so controls made by the program, by loaders or by VBA all answer.

#include "vba/VbObject.h"

#include "foundation/CharCase.h"

#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"

#include <memory>
#include <string>

namespace VBE {

namespace CommandBars {

// Each answers whether it knew the name; errors reach VBA as run-time
// errors.
bool InvokeBarsMember(Spreadsheet::Menu::Bars& bars, const std::u16string& name);
bool GetBarsProperty(Spreadsheet::Menu::Bars& bars, const std::u16string& name, _st_variant& result);
// FindControl and Controls of a bar or popup.
bool InvokeParentMember(Spreadsheet::Menu::ControlParent& parent, const std::u16string& name,
                        const CArguments& arguments, _st_variant& result);
bool GetParentProperty(Spreadsheet::Menu::ControlParent& parent, const std::u16string& name, _st_variant& result);
bool InvokeControlsMember(Spreadsheet::Menu::Controls& controls, const std::u16string& name,
                          const CArguments& arguments, _st_variant& result);
bool GetControlsProperty(Spreadsheet::Menu::Controls& controls, const std::u16string& name, _st_variant& result);
// Walks the controls in order; goes on past controls deleted meanwhile.
std::unique_ptr<Enumerator::CObject> EnumerateControls(Spreadsheet::Menu::Controls& controls);
// The members every control has.
bool InvokeControlMember(Spreadsheet::Menu::Control& control, const std::u16string& name);
bool GetControlProperty(Spreadsheet::Menu::Control& control, const std::u16string& name, _st_variant& result);
bool SetControlProperty(Spreadsheet::Menu::Control& control, const std::u16string& name, const _st_variant& value);
// Execute and OnAction of a command.
bool InvokeCommandMember(Spreadsheet::Menu::Command& command, const std::u16string& name);
bool GetCommandProperty(Spreadsheet::Menu::Command& command, const std::u16string& name, _st_variant& result);
bool SetCommandProperty(Spreadsheet::Menu::Command& command, const std::u16string& name, const _st_variant& value);
// Runs the command's OnAction macro in the active book, when it names one.
void RunOnAction(const Spreadsheet::Menu::Command& command);

} // namespace CommandBars

// The Cast of every layer below: the VBA part answers for CVbObject.
template <class T>
class CCommandBarObject : public T, public CVbObject {
public:
    using T::T;
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this)
                                                                   : T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : T::Cast(typeId);
    }
};

template <class T>
class CCommandBars : public CCommandBarObject<T> {
public:
    using CCommandBarObject<T>::CCommandBarObject;
    bool Invoke(const std::u16string& name, const CArguments&, _st_variant&) override
    {
        return CommandBars::InvokeBarsMember(*this, name);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CommandBars::GetBarsProperty(*this, name, result);
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
};

template <class T>
class CCommandBarImpl : public CCommandBarObject<T> {
public:
    using CCommandBarObject<T>::CCommandBarObject;
    bool Invoke(const std::u16string&, const CArguments&, _st_variant&) override { return false; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (!Utils::EqualsNoCase(name, u"TypeName"))
            return false;
        result = _st_variant(u"CommandBar");
        return true;
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
};

// FindControl and Controls over a bar or popup layer.
template <class T>
class CCommandBarControlParent : public T {
public:
    using T::T;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return CommandBars::InvokeParentMember(*this, name, arguments, result) || T::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CommandBars::GetParentProperty(*this, name, result) || T::GetProperty(name, result);
    }
};

template <class T>
class CCommandBar : public CCommandBarControlParent<CCommandBarImpl<T>> {
public:
    using CCommandBarControlParent<CCommandBarImpl<T>>::CCommandBarControlParent;
};

template <class T>
class CCommandBarControls : public CCommandBarObject<T> {
public:
    using CCommandBarObject<T>::CCommandBarObject;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return CommandBars::InvokeControlsMember(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CommandBars::GetControlsProperty(*this, name, result);
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    std::unique_ptr<Enumerator::CObject> Enumerator() override { return CommandBars::EnumerateControls(*this); }
};

template <class T>
class CCommandBarControl : public CCommandBarObject<T> {
public:
    using CCommandBarObject<T>::CCommandBarObject;
    bool Invoke(const std::u16string& name, const CArguments&, _st_variant&) override
    {
        return CommandBars::InvokeControlMember(*this, name);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CommandBars::GetControlProperty(*this, name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        CommandBars::SetControlProperty(*this, name, value);
        return true;
    }
};

template <class T>
class CCommandBarControlSeparator : public CCommandBarControl<T> {
public:
    using CCommandBarControl<T>::CCommandBarControl;
};

template <class T>
class CCommandBarControlPopup : public CCommandBarControlParent<CCommandBarControl<T>> {
public:
    using CCommandBarControlParent<CCommandBarControl<T>>::CCommandBarControlParent;
};

template <class T>
class CCommandBarControlCommand : public CCommandBarControl<T> {
public:
    using CCommandBarControl<T>::CCommandBarControl;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return CommandBars::InvokeCommandMember(*this, name) || CCommandBarControl<T>::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return CommandBars::GetCommandProperty(*this, name, result) || CCommandBarControl<T>::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        if (!CommandBars::SetCommandProperty(*this, name, value))
            CCommandBarControl<T>::SetProperty(name, value);
        return true;
    }
    // The command's event first (the shell runs its own commands), then the
    // macro VBA attached.
    void Execute() override
    {
        T::Execute();
        CommandBars::RunOnAction(*this);
    }
};

} // namespace VBE
