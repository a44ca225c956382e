#pragma once
// The windows a form host opens besides its own: drop-downs (each with an
// engine of its own) and tooltips. Their real classes live with the other
// popup windows; the host reaches them only through these interfaces.

#include "foundation/CstSharedPtr.h"
#include "foundation/SharedPtr.h"

#include <string>

#include "foundation/Geometry.h"

namespace Platform {
class Window;
}
namespace VirtualControls {
class CControl;
class IColorPickerOwner;
class IPopupMenuOwner;
} // namespace VirtualControls
namespace Spreadsheet::Menu {
class Popup;
}
namespace Spreadsheet::Vba {
class ControlData;
}
namespace Spreadsheet::RichText {
class Text;
}

namespace VirtualForm {

class CFormImpl;

class IDropWindow {
public:
    virtual ~IDropWindow() = default;
    virtual bool HasHandle() const = 0;
    // Asks the window to close; it announces DropDownClosedId through its
    // engine's sender.
    virtual void Close() = 0;
    // The engine of the controls inside the drop-down.
    virtual CFormImpl& Engine() = 0;
    // Places the window for its owner window and shows it.
    virtual void ShowFor(Platform::Window& owner) = 0;
};

class ITooltipWindow {
public:
    virtual ~ITooltipWindow() = default;
    virtual bool HasHandle() const = 0;
    virtual bool IsVisible() const = 0;
    // Plain text for the plain tooltip, rich text for the rich one.
    virtual void SetText(const std::u16string& text) = 0;
    virtual void SetRichText(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& text) = 0;
    virtual void ShowFor(Platform::Window& owner) = 0;
    virtual void Hide() = 0;
};

// The list of a combo box (or of any control with a drop list).
class IComboDropWindow : public virtual IDropWindow {
public:
    // Follows the control from now on, and shows its list.
    virtual void Bind(VirtualControls::CControl* control) = 0;
    virtual VirtualControls::CControl* BoundControl() const = 0;
};

class IColorPickerWindow : public virtual IDropWindow {
public:
    // The key text names what the owner edits; the point is on the screen.
    virtual void Prepare(VirtualControls::IColorPickerOwner* owner, const std::u16string& key, CPoint screen) = 0;
    // Whether the model is the picker the window shows.
    virtual bool Shows(const Spreadsheet::Vba::ControlData* model) const = 0;
};

class IPopupMenuWindow : public virtual IDropWindow {
public:
    // The popup of that name, looked up in every command bar.
    virtual void PrepareNamed(const std::u16string& popupName, VirtualControls::IPopupMenuOwner* owner,
                              CPoint screen) = 0;
    // That very popup (a submenu).
    virtual void PrepareSubmenu(Spreadsheet::Menu::Popup* popup, VirtualControls::IPopupMenuOwner* owner,
                                CPoint screen) = 0;
    virtual VirtualControls::IPopupMenuOwner* MenuOwner() const = 0;
    // The popup the window's menu shows, or null.
    virtual Spreadsheet::Menu::Popup* ShownPopup() const = 0;
};

// Makes the host's popup windows on first use; a kind it cannot make is
// null, and the host then shows nothing of that kind.
class IPopupWindows {
public:
    virtual ~IPopupWindows() = default;
    virtual CstSharedPtr<ITooltipWindow> MakeTooltip(bool rich) = 0;
    virtual CstSharedPtr<IComboDropWindow> MakeComboDropDown() { return {}; }
    virtual CstSharedPtr<IColorPickerWindow> MakeColorPicker() { return {}; }
    virtual CstSharedPtr<IPopupMenuWindow> MakePopupMenu() { return {}; }
};

} // namespace VirtualForm
