#pragma once
// A receiver that keeps the identifier of every event it hears, in order.

#include "foundation/EventReceiver.h"

#include <algorithm>
#include <vector>

struct Ids : EventService::CReceiver {
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};
