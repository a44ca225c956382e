#pragma once
// The ribbon as VBA code sees it: thin wrappers over the ribbon's control
// models (the MultiPage of tabs, its groups and controls) and over the items
// of drop-button menus. A wrapper holds a reference to what it wraps and is
// made anew on every access; each class answers its own members and passes
// the others to the class it derives from.

#include "ribbon/ControlImpl.h"
#include "ribbon/DropMenu.h"

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"
#include "model/vba/Containers.h"

#include <string>

namespace Ribbon::VBE {

using Arguments = ::VBE::CArguments;

// What every wrapper shares: the model-object part, the cast to its VBA
// part, and writes of unknown names doing nothing.
class CObject : public Spreadsheet::Object, public ::VBE::CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string&, const Arguments&, _st_variant&) override { return false; }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    bool PartOfProgram() const override { return true; }
    // The ribbon's members that change it (Add..., Clear, Remove) take no
    // arguments.
    bool TakesNoArguments(const std::u16string& member) const override;
};

class CRibbon : public CObject {
public:
    explicit CRibbon(Spreadsheet::Vba::Controls::MultiPage& ribbon) : m_ribbon(&ribbon) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Tabs"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::MultiPage> m_ribbon;
};

class CTabs : public CObject {
public:
    explicit CTabs(Spreadsheet::Vba::Controls::MultiPage& ribbon) : m_ribbon(&ribbon) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::MultiPage> m_ribbon;
};

class CControl : public CObject {
public:
    explicit CControl(Spreadsheet::Vba::Control& control) : m_control(&control) {}
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

protected:
    Spreadsheet::Vba::Control& Control() const { return *m_control; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Control> m_control;
};

// Tabs and groups: they add controls and hand out their children.
class CContainer : public CControl {
public:
    explicit CContainer(Spreadsheet::Vba::ControlContainer& container) : CControl(container), m_container(container) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;

protected:
    Spreadsheet::Vba::ControlContainer& Container() const { return m_container; }

private:
    Spreadsheet::Vba::ControlContainer& m_container; // held by CControl
};

class CTab : public CContainer {
public:
    explicit CTab(Spreadsheet::Vba::Controls::UserForm& page) : CContainer(page), m_page(page) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    Spreadsheet::Vba::Controls::UserForm& m_page;
};

// Group rows and columns; Row says which.
class CGroup : public CContainer {
public:
    CGroup(Spreadsheet::Vba::Controls::Frame& group, bool row) : CContainer(group), m_group(group), m_row(row) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    Spreadsheet::Vba::Controls::Frame& m_group;
    bool m_row;
};

class CRow : public CGroup {
public:
    explicit CRow(Spreadsheet::Vba::Controls::Frame& group) : CGroup(group, true) {}
};

class CColumn : public CGroup {
public:
    explicit CColumn(Spreadsheet::Vba::Controls::Frame& group) : CGroup(group, false) {}
};

class CControls : public CObject {
public:
    explicit CControls(Spreadsheet::Vba::ControlContainer& container) : m_container(&container) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::ControlContainer> m_container;
};

// Image buttons (Image set) and command buttons.
class CButton : public CControl {
public:
    CButton(Spreadsheet::Vba::Control& button, bool image) : CControl(button), m_image(image) {}
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    bool m_image;
};

class CCommandButton : public CButton {
public:
    explicit CCommandButton(Spreadsheet::Vba::Control& button) : CButton(button, false) {}
};

class CDropButton : public CButton {
public:
    explicit CDropButton(Spreadsheet::Vba::Control& button) : CButton(button, true) {}
    // Menu with arguments is the Item of the menu, as Menu(0) reads.
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
};

// The items of a drop button's menu (Popup null) or of a pop-up item.
class CDropButtonMenu : public CObject {
public:
    CDropButtonMenu(Spreadsheet::Object& owner, DropMenu::Items& items, bool popup)
        : m_owner(&owner), m_items(items), m_popup(popup)
    {
    }
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Object> m_owner; // keeps the items alive
    DropMenu::Items& m_items;
    bool m_popup;
};

class CDropMenuItem : public CObject {
public:
    explicit CDropMenuItem(DropMenu::CItem& item) : m_item(&item) {}

protected:
    DropMenu::CItem& Item() const { return *m_item; }

private:
    Spreadsheet::SharedPtr<DropMenu::CItem> m_item;
};

class CDropMenuCommand : public CDropMenuItem {
public:
    explicit CDropMenuCommand(DropMenu::CCommand& command) : CDropMenuItem(command), m_command(command) {}
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    DropMenu::CCommand& m_command;
};

class CDropMenuPopup : public CDropMenuItem {
public:
    explicit CDropMenuPopup(DropMenu::CPopup& popup) : CDropMenuItem(popup), m_popup(popup) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    DropMenu::CPopup& m_popup;
};

class CDropMenuSeparator : public CDropMenuItem {
public:
    using CDropMenuItem::CDropMenuItem;
};

class CComboBox : public CControl {
public:
    explicit CComboBox(Spreadsheet::Vba::Control& combo) : CControl(combo) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
};

class CComboBoxItems : public CObject {
public:
    explicit CComboBoxItems(Spreadsheet::Vba::Control& combo) : m_combo(&combo) {}
    bool Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Control> m_combo;
};

class CLabel : public CControl {
public:
    explicit CLabel(Spreadsheet::Vba::Control& label) : CControl(label) {}
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
};

class CTextBox : public CControl {
public:
    explicit CTextBox(Spreadsheet::Vba::Control& box) : CControl(box) {}
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
};

// No members of its own.
class CSeparator : public CObject {
public:
    explicit CSeparator(Spreadsheet::Vba::Control& separator) : m_separator(&separator) {}

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Control> m_separator;
};

// The wrapper of a control by its kind; null for a kind VBA does not reach
// (containers, separators, others).
Spreadsheet::SharedPtr<Spreadsheet::Object> WrapControl(Spreadsheet::Vba::Control& control);
// The wrapper of a drop-menu item by its kind.
Spreadsheet::SharedPtr<Spreadsheet::Object> WrapMenuItem(DropMenu::CItem& item);

} // namespace Ribbon::VBE
