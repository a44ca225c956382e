#pragma once
// The tab strip (kind 18): tabs shown as the rows of its list, the selected
// tab being the selected row; and the tab items that the program's own tab
// strips hold.

#include "model/Color.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/Containers.h"

namespace Spreadsheet::Vba::Controls {
class Tab;
class SheetTabItem;
class VbProjectTabItem;
class VbProjectTabFormItem;
class VbProjectTabModuleItem;
} // namespace Spreadsheet::Vba::Controls

namespace Spreadsheet::Visitors::Vba::TabStrip {

class Tab {
public:
    virtual ~Tab() = default;
    virtual void Visit(Spreadsheet::Vba::Controls::VbProjectTabModuleItem&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::VbProjectTabItem&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::VbProjectTabFormItem&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::SheetTabItem&) {}
    virtual void Visit(Spreadsheet::Vba::Controls::Tab&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::VbProjectTabModuleItem&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::VbProjectTabItem&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::VbProjectTabFormItem&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::SheetTabItem&) {}
    virtual void Visit(const Spreadsheet::Vba::Controls::Tab&) {}
};

} // namespace Spreadsheet::Visitors::Vba::TabStrip

namespace Spreadsheet::Vba::Controls {

// One tab; visitors tell the kinds apart.
class Tab : public Spreadsheet::Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    virtual std::u16string Text() const = 0;
    virtual Spreadsheet::Color Colour() const { return Spreadsheet::Color(); }
    virtual void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) = 0;
    virtual void Accept(Spreadsheet::Visitors::Vba::TabStrip::Tab& visitor) const = 0;

    // The sheet tab's "selected" mark.
    bool Flag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }

private:
    bool m_flag = false;
};

class Tabs : public Spreadsheet::Object, public Spreadsheet::ObjectCollection<Tab, Spreadsheet::SharedPtr<Tab>> {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    void Clear()
    {
        while (!Empty())
            RemoveAt(Count() - 1);
    }
};

class TabStrip : public ComboBoxImpl<Control>, public TabStripData {
public:
    TabStrip();
    // Shows the source's rows but holds no tabs.
    TabStrip(const TabStrip& other);
    ~TabStrip() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<TabStrip>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;

    void SetSelectedIndex(std::uint32_t index) override;
    std::uint32_t SelectedIndex() const override;

    Tabs& GetTabs() const { return *m_tabs; }
    // Inserts the tab and a row showing its text at the index.
    void AddTab(Tab* tab, std::uint32_t index = Utils::Invalid<std::uint32_t>);
    void ClearTabs();

    std::uint32_t FixedHeight() const { return m_layout[0]; }
    std::uint32_t FixedWidth() const { return m_layout[1]; }
    std::uint32_t TabOrientation() const { return m_layout[2]; }
    std::uint32_t TabStyle() const { return m_layout[3]; }
    void SetLayoutValue(unsigned i, std::uint32_t value) { m_layout[i & 3] = value; }

protected:
    // The selected tab changed; after the strip told its receivers.
    virtual void OnSelectedTabChanged() {}
    void OnSelectionChanged() override;
    virtual void OnTabsChanged();

    TabStrip(std::int32_t kind);

private:
    void SetDefaultFont();

    std::uint32_t m_layout[4] = {0, 0, 0, 0};
    Spreadsheet::SharedPtr<Tabs> m_tabs;
};

} // namespace Spreadsheet::Vba::Controls
