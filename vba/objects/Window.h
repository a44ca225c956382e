#pragma once
// The VBA layer of a book window: the Window object's members over the
// model window (active and selected sheets, display flags, state, position
// in points, zoom and scrolling of the active worksheet's pane).

#include "vba/VbObject.h"

#include "model/Window.h"

#include <string>

namespace VBE {

bool InvokeWindowMember(Spreadsheet::Window& window, const std::u16string& name, const CArguments& arguments,
                        _st_variant& result);
bool GetWindowProperty(Spreadsheet::Window& window, const std::u16string& name, _st_variant& result);
void SetWindowProperty(Spreadsheet::Window& window, const std::u16string& name, const _st_variant& value);
// NewWindow: it makes a window and takes no arguments.
bool WindowMemberTakesNoArguments(const std::u16string& name);

template <class T>
class CWindow : public T, public CVbObject {
public:
    using T::T;

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<const CVbObject*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<CVbObject*>(this);
        return T::Cast(typeId);
    }
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeWindowMember(*this, name, arguments, result);
    }
    bool TakesNoArguments(const std::u16string& name) const override { return WindowMemberTakesNoArguments(name); }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetWindowProperty(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        SetWindowProperty(*this, name, value);
        return true;
    }
};

} // namespace VBE
