/*
 * Gives each window and view event its own identity, and a class for the two that carry a sheet.
 * Window and View fire them through FireEvent; a receiver compares GetId with these constants and,
 * on a match, casts to the class noted here. As inline variables they are single objects shared by
 * the source files that include them.
 */
#pragma once
// Events of book windows and their views.

#include "foundation/EventType.h"
#include "foundation/ObjectEvent.h"

namespace Spreadsheet {

class Sheet;
class Window;

namespace EventTypes {
// Object_Event<Window> unless said.
inline const EventService::EventType Window_Activate;
inline const EventService::EventType Window_BeforeClose;
inline const EventService::EventType Window_Close;
inline const EventService::EventType Window_NewWindow;
// Sent by Window::OnActivate once the active sheet has been told, unlike Window_Activate, which
// Window::Activate sends after calling the book.
inline const EventService::EventType Window_Activated;
inline const EventService::EventType Window_Deactivated;
inline const EventService::EventType Window_SheetActivate;   // Window_SheetActivate
inline const EventService::EventType Window_SheetDeactivate; // Window_SheetActivate
inline const EventService::EventType Window_SelectedSheetsChanged;
inline const EventService::EventType Window_StateChanged;
inline const EventService::EventType Window_VisibleChanged;
inline const EventService::EventType Window_HScrollChanged;
inline const EventService::EventType Window_TabsChanged;
inline const EventService::EventType Window_VScrollChanged;
inline const EventService::EventType Window_BookBeforeSave;
inline const EventService::EventType Window_SelectionChanged;
// Object_Event<View>.
inline const EventService::EventType View_Changed;
inline const EventService::EventType View_ZoomChanged;
} // namespace EventTypes

// A window's active sheet changed; carries the sheet activated or left.
class Window_SheetActivate : public Object_Event<Window> {
public:
    Window_SheetActivate(Window* window, EventService::EventId id, Sheet* sheet)
        : Object_Event(window, id), m_sheet(sheet)
    {
    }
    Sheet* GetSheet() const noexcept { return m_sheet; }

private:
    // Not counted; on deactivation it can be a sheet that is being removed, so a listener should
    // not keep it.
    Sheet* m_sheet;
};

} // namespace Spreadsheet
