#pragma once
// Event-type identifiers. Each event type is one program-wide constant,
// numbered from a shared counter (starting at 1) by its static initialiser, so
// numbers follow module initialisation order and differ between builds.
// Declare one in a header, one line per type, inside a namespace of the
// component's own ("<Component>::EventTypes"):
//
//     inline const EventService::EventType Cell_ValueChanged;
//
// and compare with `event.GetId() == EventTypes::Cell_ValueChanged`.
// Identifiers are valid from the start of main; code running in other static
// initialisers must not rely on them.

#include "foundation/Event.h"

namespace EventService {

// Takes the next number of the event-type counter (separate from the counter
// of type identifiers).
EventId NextEventId() noexcept;

class EventType {
public:
    EventType() noexcept : m_id(NextEventId()) {}
    EventType(const EventType&) = delete;
    EventType& operator=(const EventType&) = delete;

    EventId Id() const noexcept { return m_id; }
    operator EventId() const noexcept { return m_id; }

private:
    EventId m_id;
};

} // namespace EventService
