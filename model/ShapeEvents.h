#pragma once
// Event-type identifiers of shapes, shape styles and shape lists, and the
// event that carries the shape concerned.

#include "foundation/Event.h"
#include "foundation/EventType.h"

namespace Spreadsheet::Shapes {

class Shape;

namespace EventTypes {
inline const EventService::EventType Shape_AnchorChanged;
inline const EventService::EventType Shape_VisibleChanged;
inline const EventService::EventType Shape_SizeChanged;
inline const EventService::EventType Shape_TextChanged;
inline const EventService::EventType Shape_ValueChanged;
inline const EventService::EventType Shape_Click;
// Sent by the user interface and VBA to raise a shape.
inline const EventService::EventType Shape_BringToFront;
// Sent by the user interface and VBA to lower a shape.
inline const EventService::EventType Shape_SendToBack;
inline const EventService::EventType Shape_CheckedChanged;
inline const EventService::EventType Shape_OptionChanged;
inline const EventService::EventType Shape_Scroll;
inline const EventService::EventType ShapeStyle_Changed;
inline const EventService::EventType ShapeList_ShapeAdded;
inline const EventService::EventType ShapeList_ShapeRemoved;
inline const EventService::EventType ShapeList_OrderChanged;
} // namespace EventTypes

class Event : public EventService::CEvent {
public:
    Event(EventService::EventId id, Shape* shape) : m_id(id), m_shape(shape) {}
    EventService::EventId GetId() const override { return m_id; }
    Shape* GetShape() const { return m_shape; }

private:
    EventService::EventId m_id;
    Shape* m_shape;
};

} // namespace Spreadsheet::Shapes
