#pragma once
// Small VBA objects over parts of user-form controls: the Controls
// collection of a form or multi-page, one entry of a list's Selected and
// one cell of a list's List.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ListModel.h"

namespace Spreadsheet::Vba::Controls {
class ListData;
}

namespace VBE {

// Controls of a form: Count and Item (by 1-based position or by name).
class CFormControls : public Spreadsheet::Object, public CVbObject {
public:
    explicit CFormControls(Spreadsheet::Vba::ControlContainer* container) : m_container(container) {}

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
    std::u16string DefaultMember() const override { return u"Item"; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::ControlContainer> m_container;
};

// Selected(row) of a list: whether the row is selected; True selects it.
class CListItemSelected : public Spreadsheet::Object, public CVbObject {
public:
    // The control keeps the list part alive; the entry holds the control.
    CListItemSelected(Spreadsheet::Object* control, Spreadsheet::Vba::Controls::ListItems* rows, bool multiSelect,
                      std::uint32_t row);

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    std::u16string DefaultMember() const override { return u"Value"; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Object> m_control;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ListItems> m_rows;
    bool m_multiSelect;
    std::uint32_t m_row;
};

// List(row, column) of a list: the value of one cell of the row.
class CListItemValue : public Spreadsheet::Object, public CVbObject {
public:
    CListItemValue(Spreadsheet::Vba::Controls::ListItem* item, std::uint32_t column) : m_item(item), m_column(column) {}

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    std::u16string DefaultMember() const override { return u"Value"; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::ListItem> m_item;
    std::uint32_t m_column;
};

} // namespace VBE
