#pragma once
// The model's events: Event carries only its identifier; Object_Event<T>
// also carries the model object concerned (usually the sender). The firing
// code chooses the identifier; receivers compare it and then cast the event
// to the class that identifier implies.

#include "foundation/Event.h"

namespace Spreadsheet {

class Event : public EventService::CEvent {
public:
    explicit Event(EventService::EventId id) : m_id(id) {}
    EventService::EventId GetId() const override { return m_id; }

private:
    EventService::EventId m_id;
};

template <class T>
class Object_Event : public EventService::CEvent {
public:
    Object_Event(T* sender, EventService::EventId id) : m_sender(sender), m_id(id) {}
    EventService::EventId GetId() const override { return m_id; }
    T* Sender() const { return m_sender; }

private:
    T* m_sender;
    EventService::EventId m_id;
};

} // namespace Spreadsheet
