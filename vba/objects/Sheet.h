#pragma once
// The VBA layer of a book's sheets. CSheet sits on every kind of sheet: the
// members all sheets share, and the sheet's Worksheet_Activate and
// Worksheet_Deactivate procedures when it becomes or stops being active.
// CDatasheet adds the worksheet members and Worksheet_SelectionChange.

#include "vba/VbObject.h"

#include "model/Datasheet.h"
#include "model/Sheet.h"

#include <string>

namespace VBE {

// Each answers whether it knew the name; errors reach VBA as run-time
// errors.
bool InvokeSheetMember(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments,
                       _st_variant& result);
bool GetSheetProperty(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result);
bool SetSheetProperty(Spreadsheet::Sheet& sheet, const std::u16string& name, const _st_variant& value);
bool InvokeDatasheetMember(Spreadsheet::Datasheet& sheet, const std::u16string& name, const CArguments& arguments,
                           _st_variant& result);
bool GetDatasheetProperty(Spreadsheet::Datasheet& sheet, const std::u16string& name, _st_variant& result);
bool SetDatasheetProperty(Spreadsheet::Datasheet& sheet, const std::u16string& name, const _st_variant& value);

// A procedure of the owner's own document module; false when there is none.
bool CallModuleProcedure(Spreadsheet::Vba::ModuleOwner& owner, const std::u16string& name,
                         const CArguments& arguments, _st_variant& result);
// Runs the sheet's own event procedure (quiet, only while events are on).
void RunSheetProcedure(Spreadsheet::Sheet& sheet, const std::u16string& name);
// Runs the project's first Worksheet_SelectionChange with its Target over
// the sheet's selection.
void RunSelectionChange(Spreadsheet::Datasheet& sheet);

template <class T>
class CSheet : public T, public CVbObject {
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
        return InvokeSheetMember(*this, name, arguments, result) || CallModuleProcedure(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetSheetProperty(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return SetSheetProperty(*this, name, value);
    }

    void OnActivation(bool activate) override
    {
        T::OnActivation(activate);
        RunSheetProcedure(*this, activate ? u"Worksheet_Activate" : u"Worksheet_Deactivate");
    }
};

template <class T>
class CDatasheet : public CSheet<T> {
public:
    using CSheet<T>::CSheet;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeDatasheetMember(*this, name, arguments, result) || CSheet<T>::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetDatasheetProperty(*this, name, result) || CSheet<T>::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return SetDatasheetProperty(*this, name, value) || CSheet<T>::SetProperty(name, value);
    }

    void OnChangeSelection() override
    {
        T::OnChangeSelection();
        RunSelectionChange(*this);
    }
};

} // namespace VBE
