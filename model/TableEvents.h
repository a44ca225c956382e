#pragma once
// Event-type identifiers of tables.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

inline const EventService::EventType Table_NameChanged;   // Object_Event<Tables::Table>
inline const EventService::EventType TableColumn_Added;   // Object_Event<Tables::Column>, the column
inline const EventService::EventType Filter_Changed;      // Object_Event<Tables::Filter>
inline const EventService::EventType TableObjects_TableAdded;    // Object_Event<Tables::Table>, the table
inline const EventService::EventType TableObjects_TableRemoved;  // Object_Event<Tables::Table>, the table

} // namespace Spreadsheet::EventTypes
