#pragma once
// Event-type identifiers of protection options.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

// Object_Event<Protection::Options>.
inline const EventService::EventType Protection_Changed;
inline const EventService::EventType Protection_PasswordChanged;

} // namespace Spreadsheet::EventTypes
