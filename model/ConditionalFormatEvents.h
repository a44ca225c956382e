#pragma once
// Event-type identifiers of conditional-format rule lists.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

// Object_Event<ConditionalFormatting::Rules::Rule>, carrying the rule.
inline const EventService::EventType Rule_Added;
inline const EventService::EventType Rule_Removed;

} // namespace Spreadsheet::EventTypes
