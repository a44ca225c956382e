#pragma once
// The program's own tab strips: the sheet tabs of a book window (kind 1003)
// and the tabs of a VBA project's modules and forms (kind 1004), with their
// tab items.

#include "model/vba/TabStrip.h"

namespace Spreadsheet {
class Sheet;
class Window;
} // namespace Spreadsheet

namespace Spreadsheet::Vba {
class Form;
class Module;
class Project;
} // namespace Spreadsheet::Vba

namespace Spreadsheet::Vba::Controls {

class SheetTabItem : public Tab {
public:
    explicit SheetTabItem(Spreadsheet::Sheet* sheet);
    ~SheetTabItem() override;
    Spreadsheet::Sheet* GetSheet() const { return m_sheet.Get(); }
    std::u16string Text() const override;
    // The sheet's tab colour; automatic for none.
    Spreadsheet::Color Colour() const override;
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) override { visitor.Visit(*this); }
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const override { visitor.Visit(*this); }

private:
    // Counted: a tab drawn while its book closes (code quitting from a
    // form's button) still reads a live sheet.
    Spreadsheet::SharedPtr<Spreadsheet::Sheet> m_sheet;
};

class VbProjectTabItem : public Tab {
public:
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) override { visitor.Visit(*this); }
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const override { visitor.Visit(*this); }
};

// A user form's designer: "[FC]" and the form's class name.
class VbProjectTabFormItem : public VbProjectTabItem {
public:
    explicit VbProjectTabFormItem(Vba::Form* form) : m_form(form) {}
    Vba::Form* GetForm() const { return m_form; }
    std::u16string Text() const override;
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const override;

private:
    Vba::Form* m_form; // not counted
};

// A module's code: its name after "[F]", "[S]", "[B]" or "[C]" for object
// modules, bare for code modules.
class VbProjectTabModuleItem : public VbProjectTabItem {
public:
    explicit VbProjectTabModuleItem(Vba::Module* module) : m_module(module) {}
    Vba::Module* GetModule() const { return m_module; }
    std::u16string Text() const override;
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const override;

private:
    Vba::Module* m_module; // not counted
};

// One tab per visible sheet of the window's book, in tab order.
class SheetTab : public TabStrip {
public:
    SheetTab();
    SheetTab(const SheetTab& other);
    ~SheetTab() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<SheetTab>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    virtual Tab* MakeTab(Spreadsheet::Sheet* sheet);
    virtual void SetWindow(Spreadsheet::Window* window);
    virtual bool ShowsSheet(const Spreadsheet::Sheet* sheet) const;
    virtual void Rebuild();
    virtual void OnWindowChanging() {}

    Spreadsheet::Window* GetWindow() const { return m_window; }
    // The sheet of the tab at the index; null when none.
    Spreadsheet::Sheet* SheetAt(std::uint32_t index) const;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnSelectedTabChanged() override;

private:
    void Listen(bool on);

    Spreadsheet::Window* m_window = nullptr; // not counted
};

// One tab per module, a user form's designer tab before its code tab.
class VbProjectTab : public TabStrip {
public:
    VbProjectTab();
    VbProjectTab(const VbProjectTab& other) = default;

    const void* Cast(std::uint32_t typeId) const override { return TabStrip::Cast(typeId); }
    void* Cast(std::uint32_t typeId) override { return TabStrip::Cast(typeId); }
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    virtual void Rebuild();
    Vba::Project* GetProject() const { return m_project; }
    // Follows the project and its book, then rebuilds.
    void SetProject(Vba::Project* project);

    void OnEventFired(const EventService::CEvent& event) override;

private:
    void Listen(bool on);

    Vba::Project* m_project = nullptr; // not counted
};

// A bar that splits a window (kind 1005). Its position is -1 while
// collapsed.
class Splitter : public Control {
public:
    Splitter();
    Splitter(const Splitter& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Splitter>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    // Collapse mode 2 collapses below the minimum, 0 above the maximum;
    // otherwise the position is held inside minimum..maximum.
    void SetSplitPosition(std::int32_t position);
    std::int32_t SplitPosition() const { return m_position; }
    bool Orientation() const { return m_orientation; }
    std::int32_t Minimum() const { return m_minimum; }
    std::int32_t Maximum() const { return m_maximum; }
    std::int32_t CollapseMode() const { return m_collapseMode; }
    void SetOrientation(bool vertical) { m_orientation = vertical; }
    void SetMinimum(std::int32_t value) { m_minimum = value; }
    void SetMaximum(std::int32_t value) { m_maximum = value; }
    void SetCollapseMode(std::int32_t mode) { m_collapseMode = mode; }

private:
    bool m_orientation = true;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    std::int32_t m_collapseMode = 2;
    std::int32_t m_position = -1;
};

} // namespace Spreadsheet::Vba::Controls
