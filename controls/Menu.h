#pragma once
// One level of a pop-up menu: the controls of a command-bar popup as a
// vertical list of items (icon, caption, separator, submenu arrow) with a
// hot item that follows the mouse and the arrow keys. Choosing a command
// raises a menu click; a popup item asks its window for the next level.

#include "controls/ControlVba.h"
#include "drawing/TextFont.h"
#include "foundation/SharedPtr.h"

#include <deque>
#include <memory>

namespace Spreadsheet::Vba::Controls {
class Menu;
}

namespace VirtualControls {

namespace Events::Control {
// The menu asks to show its parent popup again.
inline const EventService::EventType MenuBackId;
} // namespace Events::Control

namespace Events::Menu {
// A command of a menu was chosen.
class CCommandClick : public CClick {
public:
    explicit CCommandClick(Spreadsheet::Menu::Control* command) : m_command(command) {}
    Spreadsheet::Menu::Control* Command() const { return m_command; }

private:
    Spreadsheet::Menu::Control* m_command;
};
} // namespace Events::Menu

namespace MenuImpl {

// The menu-handling part: the item layout, the hot item, the owner and the
// popup shown.
class CControl {
public:
    struct Item {
        Spreadsheet::Menu::Control* control = nullptr;
        CRect rect;
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControl>(); }

    virtual ~CControl() = default;
    virtual void OnOwnerChanged() = 0;
    virtual void OnHotChanged() = 0;
    virtual void OnPopupChanged() = 0;

    const std::deque<std::shared_ptr<Item>>& Items() const { return m_items; }
    std::size_t HotIndex() const { return m_hot; }
    IPopupMenuOwner* Owner() const { return m_owner; }
    Spreadsheet::Menu::Popup* Popup() const { return m_popup; }
    // Notifies when it changes.
    void SetOwner(IPopupMenuOwner* owner);

protected:
    void SetHot(std::size_t index);
    void SetPopup(Spreadsheet::Menu::Popup* popup);

    std::deque<std::shared_ptr<Item>> m_items;

private:
    std::size_t m_hot = kNone;
    IPopupMenuOwner* m_owner = nullptr;
    Spreadsheet::Menu::Popup* m_popup = nullptr;
};

} // namespace MenuImpl

class CMenu : public CControlVba, public MenuImpl::CControl {
public:
    explicit CMenu(Spreadsheet::Vba::Controls::Menu* model);
    ~CMenu() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CMenu>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    // MenuImpl::CControl.
    void OnOwnerChanged() override { Rebuild(); }
    void OnHotChanged() override { CControlVba::Invalidate(); }
    void OnPopupChanged() override { Rebuild(); }

    // The control.
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnMouseHover(CPoint point) override;
    void Invalidate() override;
    // Enter chooses the hot item.
    bool WantsReturn() override { return true; }
    void OnAttach() override;
    void OnDetach() override;
    void OnSizeChanged() override;
    void OnEventFired(const EventService::CEvent& event) override;

    // The item whose rectangle holds the point, else none.
    std::size_t ItemAt(CPoint point) const;
    void Activate(std::size_t index);
    void OpenSubmenu(std::size_t index);
    // Rebuilds the layout of the popup shown.
    void Rebuild();
    // The height an item takes: 3 line widths for a separator, else its
    // caption's height + 100.
    int ItemHeight(DrawingLib::IDeviceContext& dc, Spreadsheet::Menu::Control& control);
    TextDrawingUtils::CTextFont& TextFormat() { return m_format; }

private:
    void ResolvePopup();
    void MoveHot(bool forward, std::size_t from);

    Spreadsheet::Vba::Controls::Menu* m_menu;
    TextDrawingUtils::CTextFont m_format;
};

} // namespace VirtualControls
