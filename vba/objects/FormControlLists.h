#pragma once
// The VBA layers of list boxes and combo boxes on user forms: rows added,
// cleared, read and written from VBA (AddItem, Clear, List, Selected,
// ListCount, ListIndex, Text), over whatever binds the control to cells
// below them.

#include "vba/objects/FormControl.h"

#include "vba/ValueReaders.h"

#include "model/vba/ListModel.h"

namespace VBE {

namespace FormControlListMembers {

// What the members reach of a list-like control.
struct CListParts {
    Spreadsheet::Vba::Control& control;
    Spreadsheet::Vba::Controls::ListItems* rows;
    Spreadsheet::Vba::Controls::Columns* columns;
    bool multiSelect;
};

bool Invoke(const CListParts& list, const std::u16string& name, const CArguments& arguments, _st_variant& result);
// ListCount, ListIndex and a list box's Text.
bool GetProperty(const CListParts& list, const std::u16string& name, _st_variant& result);
// List (an array), ListIndex and a list box's Text.
bool SetProperty(const CListParts& list, const std::u16string& name, const _st_variant& value);

} // namespace FormControlListMembers

template <class T>
class CList : public CControl<T> {
public:
    using CControl<T>::CControl;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return FormControlListMembers::Invoke(Parts(), name, arguments, result) ||
               CControl<T>::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (FormControlMembers::IsName(name, u"TypeName")) {
            result = _st_variant(u"List");
            return true;
        }
        return FormControlListMembers::GetProperty(Parts(), name, result) || CControl<T>::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return FormControlListMembers::SetProperty(Parts(), name, value) || CControl<T>::SetProperty(name, value);
    }

protected:
    FormControlListMembers::CListParts Parts()
    {
        bool multiSelect = false;
        if constexpr (requires(const T& list) { list.MultiSelect(); })
            multiSelect = this->MultiSelect() != 0;
        return {*this, this->Rows(), this->GetColumns(), multiSelect};
    }
};

// A combo box: its Text is the edit part's text, and a text that matches
// no row stays there as the value.
template <class T>
class CComboBox : public CList<T> {
public:
    using CList<T>::CList;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (FormControlMembers::IsName(name, u"TypeName"))
            result = _st_variant(u"ComboBox");
        else if (FormControlMembers::IsName(name, u"Text"))
            result = _st_variant(this->Text());
        else
            return CList<T>::GetProperty(name, result);
        return true;
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        if (!FormControlMembers::IsName(name, u"Text"))
            return CList<T>::SetProperty(name, value);
        this->SelectByText(ToString(&value));
        return true;
    }
};

} // namespace VBE
