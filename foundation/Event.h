#pragma once
// The abstract event: built on the stack where it is fired and passed by
// reference to every receiver. Receivers tell events apart by identifier only.

#include <cstdint>

namespace EventService {

// Event-type identifiers: numbered at start-up, unique within one run, never
// stored (see EventType.h).
using EventId = std::uint32_t;

class CEvent {
public:
    virtual EventId GetId() const = 0;
    virtual ~CEvent() = default;

protected:
    CEvent() = default;
    CEvent(const CEvent&) = default;
    CEvent& operator=(const CEvent&) = default;
};

// An event that carries nothing but its identifier.
class CEventSimple : public CEvent {
public:
    explicit CEventSimple(EventId id) : m_id(id) {}
    EventId GetId() const override { return m_id; }

private:
    EventId m_id;
};

} // namespace EventService
