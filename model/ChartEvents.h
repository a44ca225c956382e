#pragma once
// Event-type identifiers of charts; each is an Object_Event of the sending
// class.

#include "foundation/EventType.h"

namespace Spreadsheet::EventTypes {

inline const EventService::EventType ChartArea_Changed;
inline const EventService::EventType Plot_Rebuilt;
inline const EventService::EventType Chart_DataChanged;
inline const EventService::EventType Title_TextChanged;
inline const EventService::EventType Axis_Changed;
inline const EventService::EventType AxisScaling_MinChanged;
inline const EventService::EventType AxisScaling_MaxChanged;
inline const EventService::EventType AxisScaling_OrientationChanged;
inline const EventService::EventType Series_SerieAdded;
inline const EventService::EventType Serie_NameChanged;
// A series' data sets changed; Object_Event<Serie>, passed on by its group.
inline const EventService::EventType Chart_SerieChanged;

} // namespace Spreadsheet::EventTypes
