#pragma once
// Event-type identifiers of the clipboard model.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

// Object_Event<Clipboard>.
inline const EventService::EventType Clipboard_Changed;
// Sent by the system-clipboard layer when another program takes it.
inline const EventService::EventType Clipboard_SystemChanged;

} // namespace Spreadsheet::EventTypes
