#pragma once
// The events of a form host, sent through its own sender, and the queries
// through which its listeners may take input before the controls get it.

#include "foundation/Event.h"
#include "foundation/EventType.h"
#include "foundation/Geometry.h"

#include <cstdint>

namespace Platform {
class Window;
}
namespace VirtualControls {
class CControl;
}

namespace VirtualForm::Events {

inline const EventService::EventType DropDownClosedId;
inline const EventService::EventType ControlAddedId;
inline const EventService::EventType ControlRemovedId;
inline const EventService::EventType QueryCharId;
inline const EventService::EventType QueryKeyDownId;
inline const EventService::EventType QueryLButtonDblClkId;
inline const EventService::EventType QueryLButtonDownId;
inline const EventService::EventType QueryRButtonDownId;

class CBase : public EventService::CEvent {
public:
    CBase(Platform::Window* window, EventService::EventId id) : m_window(window), m_id(id) {}
    EventService::EventId GetId() const override { return m_id; }
    Platform::Window* Window() const { return m_window; }

private:
    Platform::Window* m_window;
    EventService::EventId m_id;
};

class CControl : public CBase {
public:
    CControl(Platform::Window* window, EventService::EventId id, VirtualControls::CControl* control)
        : CBase(window, id), m_control(control)
    {
    }
    VirtualControls::CControl* Control() const { return m_control; }

private:
    VirtualControls::CControl* m_control;
};

// A key for the focus control; a listener that sets handled keeps it from
// the control.
class CQuery : public EventService::CEvent {
public:
    CQuery(VirtualControls::CControl* control, EventService::EventId id, std::uint16_t key)
        : m_control(control), m_id(id), m_key(key)
    {
    }
    EventService::EventId GetId() const override { return m_id; }
    VirtualControls::CControl* Control() const { return m_control; }
    std::uint16_t Key() const { return m_key; }

    bool handled = false;

private:
    VirtualControls::CControl* m_control;
    EventService::EventId m_id;
    std::uint16_t m_key;
};

// A press on the control at the point (its own coordinates).
class CQueryMouse : public EventService::CEvent {
public:
    CQueryMouse(VirtualControls::CControl* control, EventService::EventId id, CPoint point)
        : m_control(control), m_id(id), m_point(point)
    {
    }
    EventService::EventId GetId() const override { return m_id; }
    VirtualControls::CControl* Control() const { return m_control; }
    CPoint Point() const { return m_point; }

    bool handled = false;

private:
    VirtualControls::CControl* m_control;
    EventService::EventId m_id;
    CPoint m_point;
};

} // namespace VirtualForm::Events
