/*
 * Each event pairs an identifier with the data its receivers need, readable through getters and
 * fixed at construction. Several classes take their identifier from the sender, so one class can
 * serve several identifiers, while the menu click and popup events return a fixed one. A receiver
 * tests GetId first and then treats the event as the class that goes with it. The pointers inside
 * are plain and keep nothing alive.
 */
#pragma once
// The events controls send through their own senders, and their
// identifiers. Receivers compare identifiers for equality only.

#include "foundation/Event.h"
#include "foundation/EventType.h"
#include "foundation/Geometry.h"

#include <cstdint>

namespace Spreadsheet::Menu {
class Popup;
}

namespace VirtualControls {

class CControl;
class IPopupMenuOwner;

namespace Events::Control {

// Being inline, each identifier is one object shared by the whole program. A plain const would
// give every source file that includes this header its own copy.
inline const EventService::EventType RequestFocusId;
inline const EventService::EventType ChildAddedId;
inline const EventService::EventType ChildrenClearedId;
inline const EventService::EventType ClosePopupId;
inline const EventService::EventType AttachedId;
inline const EventService::EventType DetachedId;
inline const EventService::EventType FocusGainedId;
inline const EventService::EventType FocusLostId;
inline const EventService::EventType KeyDownId;
inline const EventService::EventType KeyUpId;
inline const EventService::EventType LButtonDblClkId;
inline const EventService::EventType LButtonDownId;
inline const EventService::EventType LButtonUpId;
inline const EventService::EventType RButtonDownId;
inline const EventService::EventType ChildRemovedId;
inline const EventService::EventType PopupMenuId;
inline const EventService::EventType DropDownId;
inline const EventService::EventType SelectionChangedId;
inline const EventService::EventType DropDownFormId;
inline const EventService::EventType CloseFormId;
inline const EventService::EventType MenuClickId;
inline const EventService::EventType MultipageNotifyId;

// Nothing checks that the identifier suits the class, so the sender must pair them correctly: a
// receiver that casts by identifier relies on it.
class CBase : public EventService::CEvent {
public:
    CBase(EventService::EventId id, CControl* control) : m_id(id), m_control(control) {}
    EventService::EventId GetId() const override { return m_id; }
    CControl* Control() const { return m_control; }

private:
    EventService::EventId m_id;
    CControl* m_control;
};

// The point is in the control's coordinates.
class CMouse : public CBase {
public:
    CMouse(EventService::EventId id, CControl* control, CPoint point) : CBase(id, control), m_point(point) {}
    CPoint Point() const { return m_point; }

private:
    CPoint m_point;
};

// Holds the key alone; the repeat count and flags that OnKeyDown and OnKeyUp receive are not
// passed on.
class CKb : public CBase {
public:
    CKb(EventService::EventId id, CControl* control, std::uint32_t key) : CBase(id, control), m_key(key) {}
    std::uint32_t Key() const { return m_key; }

private:
    std::uint32_t m_key;
};

// The other control is the one losing or gaining the focus.
class CFocus : public CBase {
public:
    CFocus(EventService::EventId id, CControl* control, CControl* other) : CBase(id, control), m_other(other) {}
    // The class stores no direction, so the identifier has to tell whether this control lost or
    // gained the focus.
    CControl* Other() const { return m_other; }

private:
    CControl* m_other;
};

// The flag lets a single identifier announce both opening and closing.
class CDropDown : public CBase {
public:
    CDropDown(EventService::EventId id, CControl* control, bool open) : CBase(id, control), m_open(open) {}
    bool Open() const { return m_open; }

private:
    bool m_open;
};

} // namespace Events::Control

namespace Events::Menu {

// A menu item was clicked.
class CClick : public EventService::CEvent {
public:
    // This class derives from CEvent directly and has no Control(), so an event with this
    // identifier must not be cast to CBase.
    EventService::EventId GetId() const override { return Events::Control::MenuClickId; }
};

} // namespace Events::Menu

namespace Events::Control {

// Opens the submenu of the item at the point (form coordinates).
class CPopupMenu : public EventService::CEvent {
public:
    CPopupMenu(IPopupMenuOwner* owner, Spreadsheet::Menu::Popup* item, CPoint point)
        : m_owner(owner), m_item(item), m_point(point)
    {
    }
    // Here too the identifier is fixed and the base is CEvent, so the owner takes the place of a
    // control.
    EventService::EventId GetId() const override { return PopupMenuId; }
    IPopupMenuOwner* Owner() const { return m_owner; }
    Spreadsheet::Menu::Popup* Item() const { return m_item; }
    CPoint Point() const { return m_point; }

private:
    // The event cannot delete the owner through this pointer, as the interface's destructor is
    // protected. The owner and the popup must outlive the handling of the event.
    IPopupMenuOwner* m_owner;
    Spreadsheet::Menu::Popup* m_item;
    CPoint m_point;
};

} // namespace Events::Control
} // namespace VirtualControls

namespace VirtualForm {
// Only a pointer to the window is stored, so this declaration is enough and the header need not
// include the window's own.
class IDropWindow;
}

namespace VirtualControls::Events::Control {

// Shows (or closes) the given drop-down window.
class CDropDownForm : public CBase {
public:
    CDropDownForm(EventService::EventId id, CControl* control, bool open, VirtualForm::IDropWindow* window)
        : CBase(id, control), m_open(open), m_window(window)
    {
    }
    bool Open() const { return m_open; }
    VirtualForm::IDropWindow* Window() const { return m_window; }

private:
    bool m_open;
    VirtualForm::IDropWindow* m_window;
};

} // namespace VirtualControls::Events::Control
