#pragma once
// Events of command bars and their controls.

#include "foundation/EventType.h"
#include "foundation/ObjectEvent.h"

namespace Spreadsheet {

namespace Menu {
class Popup;
}

namespace EventTypes {
// Object_Event<Menu::Control> unless said.
inline const EventService::EventType MenuControl_Changed;
inline const EventService::EventType MenuControls_Added;
inline const EventService::EventType MenuControls_Removed; // carries no control
inline const EventService::EventType MenuControl_Update;
inline const EventService::EventType MenuControl_Execute;
inline const EventService::EventType Popup_Update; // Object_Event<Menu::Popup>
inline const EventService::EventType Popup_Track;  // Popup_Track
} // namespace EventTypes

// Asks the user interface to show a popup as a context menu at x, y.
class Popup_Track : public Object_Event<Menu::Popup> {
public:
    Popup_Track(Menu::Popup* popup, int x, int y) : Object_Event(popup, EventTypes::Popup_Track), m_x(x), m_y(y) {}
    int X() const noexcept { return m_x; }
    int Y() const noexcept { return m_y; }

private:
    int m_x;
    int m_y;
};

} // namespace Spreadsheet
