/*
 * Gives each model event its own constant EventType object, default-initialized, so no number or
 * text written here tells one event from another. The inline keyword makes each constant a single
 * object shared by every source file that includes the header; a plain const at namespace scope
 * would give each source file a separate copy.
 */
#pragma once
// Event-type identifiers of the application switches, sheets, cells, rows and
// columns.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

// Application switches.
inline const EventService::EventType Application_ScreenUpdatingChanged;
inline const EventService::EventType Application_EnableEventsChanged;

// Datasheet and cells.
inline const EventService::EventType Cell_ValueChanged;
inline const EventService::EventType Cell_FormatChanged;

// Sheets.
inline const EventService::EventType Sheet_Activate;
inline const EventService::EventType Sheet_Deactivate;
inline const EventService::EventType Sheet_NameChanged;
inline const EventService::EventType Sheet_VisibilityChanged;
inline const EventService::EventType Sheet_SelectionChanged;
inline const EventService::EventType Sheet_ScrollAreaChanged;
inline const EventService::EventType Sheet_CellsChanged;
inline const EventService::EventType Sheet_PageSettingsChanged;
inline const EventService::EventType Sheet_ProtectionChanged;
inline const EventService::EventType Sheets_SheetAdded;
inline const EventService::EventType Sheets_SheetRemoved;
inline const EventService::EventType Sheets_OrderChanged;

// Rows, columns and their properties.
inline const EventService::EventType Row_IndexChanged;
inline const EventService::EventType Column_IndexChanged;
// Insert, RemoveList, Remove and Rearrange come in pairs: a Before identifier here and one for the
// finished change below. Rows_Reordered and the height and hidden changes have no Before
// identifier.
inline const EventService::EventType Rows_BeforeInsert;
inline const EventService::EventType Rows_BeforeRemoveList;
inline const EventService::EventType Rows_BeforeRemove;
inline const EventService::EventType Rows_BeforeRearrange;
inline const EventService::EventType Rows_Inserted;
inline const EventService::EventType Rows_RemovedList;
inline const EventService::EventType Rows_Removed;
inline const EventService::EventType Rows_Rearranged;
inline const EventService::EventType Rows_Reordered;
inline const EventService::EventType Rows_HeightChanged;
inline const EventService::EventType Rows_AllHeightsChanged;
inline const EventService::EventType Rows_HiddenChanged;
inline const EventService::EventType Rows_HiddenListChanged;
// Columns have no list, rearrange or reorder identifiers, so code that serves both axes cannot map
// each row event to a column one.
inline const EventService::EventType Columns_BeforeInsert;
inline const EventService::EventType Columns_BeforeRemove;
inline const EventService::EventType Columns_Inserted;
inline const EventService::EventType Columns_Removed;
inline const EventService::EventType Columns_WidthChanged;
inline const EventService::EventType Columns_AllWidthsChanged;
inline const EventService::EventType Columns_HiddenChanged;

} // namespace Spreadsheet::EventTypes
