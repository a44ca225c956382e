#pragma once
// The windowless control: a rectangle in thousandths of an inch (y up) that
// paints itself on a device context when its host asks, takes the mouse and
// key calls its host routes to it, and announces what happens to it through
// its own sender. Controls nest; the host of a tree is the form of the
// nearest ancestor attached to one.

#include "controls/ControlEvents.h"
#include "foundation/Cast.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Geometry.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <deque>
#include <string>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet::Menu {
class Control;
class Popup;
} // namespace Spreadsheet::Menu
namespace Spreadsheet::RichText {
class Text;
}

namespace VirtualControls {

class CForm;

// What a popup menu talks to; every operation does nothing unless the
// owner needs it.
class IPopupMenuOwner {
public:
    // A command was clicked; the argument is its Tag.
    virtual void OnCommand(const std::u16string& /*tag*/) {}
    virtual void OnPopupClosed(const std::u16string& /*popupName*/) {}
    virtual void OnPopupOpened(const std::u16string& /*popupName*/) {}
    // For each command and separator of the shown popup, before layout.
    virtual void UpdateCommand(Spreadsheet::Menu::Control* /*control*/) {}
    // For the shown popup and each popup inside it.
    virtual void UpdatePopup(Spreadsheet::Menu::Popup* /*popup*/) {}

protected:
    ~IPopupMenuOwner() = default;
};

class CControl : public EventService::CReceiver, public Spreadsheet::Cast::Object, public IPopupMenuOwner {
public:
    CControl() = default;
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;
    ~CControl() override;

    // Every receiver of the control's events subscribes here.
    EventService::CSender& Sender() { return m_sender; }
    const EventService::CSender& Sender() const { return m_sender; }

    CForm* GetForm() const;
    // Set and cleared by the host.
    void SetForm(CForm* form) { m_form = form; }
    CForm* OwnForm() const { return m_form; }

    bool IsFocused() const { return m_focused; }
    bool IsHovered() const { return m_hovered; }
    void SetHovered(bool hovered) { m_hovered = hovered; }
    bool IsRepaintEnabled() const { return m_repaintEnabled; }
    // Calls OnRepaintEnabledChanged when the flag changes.
    void SetRepaintEnabled(bool enabled);
    bool IsCaptured() const { return m_captured; }
    std::uint32_t ButtonDownTime() const { return m_buttonDownTime; }

    // Takes (or releases) the mouse through the host; nothing without one.
    void SetCapture(bool capture);

    CControl* GetParent() const { return m_parent; }
    // Appends the child (an empty pointer adds nothing) and announces it.
    CControl* AddChild(const CstSharedPtr<CControl>& child);
    CControl* AddChild(CControl* child);
    CControl* GetChild(std::size_t index) const;
    std::size_t GetChildCount() const { return m_children.size(); }
    const std::deque<CstSharedPtr<CControl>>& Children() const { return m_children; }
    // Out of range does nothing.
    void RemoveChild(std::size_t index);
    void RemoveChild(const CControl* child);

    int GetRight() { return GetLeft() + GetWidth(); }

    // Virtual operations.
    virtual CRect GetClientRect();
    virtual void OnStateChanged() {}
    // Asks the host to repaint the control; nothing while repaint is off or
    // without a host.
    virtual void Invalidate();
    virtual bool IsEnabled() { return true; }
    virtual bool IsLocked() { return false; }
    virtual bool IsVisible() { return true; }
    virtual std::uint32_t GetBorderColor() { return 0; }
    virtual std::uint8_t GetBorderStyle() { return 0; }
    virtual std::uint32_t GetBackColor() { return 0xFFFFFF; }
    virtual int GetLeft() { return 0; }
    virtual int GetTop() { return 0; }
    virtual CPoint GetPosition() { return {GetLeft(), GetTop()}; }
    virtual int GetHeight() { return 0; }
    virtual int GetWidth() { return 0; }
    virtual void SetSize(int /*width*/, int /*height*/) {}
    virtual bool IsTabStop() { return false; }
    virtual std::uint32_t GetTabIndex() { return 0xFFFFFFFFu; }
    // The name of the command bar shown as the control's popup menu.
    virtual std::u16string GetPopupMenu() { return {}; }
    virtual std::u16string GetToolTipText() { return {}; }
    virtual Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> GetRichToolTip();
    virtual bool IsShapeControl() { return false; }
    virtual bool IsPaintSuppressed() { return false; }
    virtual bool HostPaintsChildren() { return true; }
    // A control that draws this child itself, in its own order (a sheet's
    // shapes beneath its comments and selection), so the host does not
    // paint it a second time over the top.
    virtual bool PaintsChild(CControl* /*child*/) { return false; }
    // The device context's origin is the control's top-left corner.
    virtual void Paint(DrawingLib::IDeviceContext& /*dc*/) {}
    virtual void OnRepaintEnabledChanged() {}
    // True for the slow (500 ms) timer, false for the fast (200 ms) one.
    virtual void OnTimer(bool /*firstTimer*/) {}
    virtual void OnCaptureLost();
    virtual void CancelMouse() { CControl::OnCaptureLost(); }
    virtual void OnLButtonDown(CPoint point);
    // A quick second press arrives as a double click: a control that does
    // not handle double clicks takes it as the press it is, so no click is
    // lost (a scroll arrow clicked three times steps three times).
    virtual void OnLButtonDblClk(CPoint point);
    virtual bool HandlesDoubleClick() { return false; }
    virtual void OnLButtonUp(CPoint point);
    virtual void OnRButtonDown(CPoint point);
    virtual void OnMouseMove(CPoint /*point*/) {}
    virtual void OnMouseWheel(unsigned /*flags*/, int /*delta*/, CPoint /*point*/) {}
    virtual void OnMouseHover(CPoint point);
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnChar(char16_t /*character*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void SetFocused(bool focused, CControl* other);
    // Where a container's client area starts, for its children.
    virtual CPoint GetClientOffset() { return {0, 0}; }
    virtual bool IsTransparent() { return false; }
    // Paint covers the whole client rect with an opaque colour first, so
    // the host need not lay its background beneath.
    virtual bool PaintsItsWholeArea() { return false; }
    virtual bool AcceptsHover() { return true; }
    virtual bool AcceptsMouse() { return true; }
    virtual bool AcceptsMouseWheel() { return false; }
    virtual bool WantsReturn() { return false; }
    // 0 leaves the cursor to the window.
    virtual std::uint32_t GetCursor(CPoint /*point*/) { return 0x7F00; }
    virtual void RequestFocus();
    virtual void OnAttach();
    virtual void OnDetach();
    virtual void OnEnabledChanged() {}
    virtual void OnPositionChanged() { Invalidate(); }
    virtual void OnSizeChanged() {}
    virtual bool HasSubLayer() { return false; }
    virtual CRect GetSubLayerRect() { return {}; }
    virtual void DrawSubLayer(DrawingLib::IDeviceContext& /*dc*/) {}

protected:
    // For containers that keep their children in step with a model.
    std::deque<CstSharedPtr<CControl>>& ChildList() { return m_children; }

private:
    bool m_focused = false;
    bool m_hovered = false;
    CForm* m_form = nullptr;
    bool m_repaintEnabled = true;
    bool m_captured = false;
    std::uint32_t m_buttonDownTime = 0;
    CControl* m_parent = nullptr;
    std::deque<CstSharedPtr<CControl>> m_children;
    EventService::CSender m_sender;
};

// The control's position in its form's coordinates; (0, 0) for null.
CPoint GetFormPosition(CControl* control);
// The control's client rectangle moved to its form position.
CRect GetFormRect(CControl* control);

// The modifier keys of the input being handled.
bool IsCtrlDown();
bool IsShiftDown();

} // namespace VirtualControls
