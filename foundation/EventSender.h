#pragma once
// The sending part of an object: owns one channel of the event registry.
// Firing calls every receiver subscribed to the channel, in slot order,
// before it returns.

#include "foundation/Event.h"

#include <cstdint>

namespace EventService {

class CSender {
public:
    CSender();
    // A copy is a new sender with a channel of its own: subscriptions belong
    // to the original. Assignment keeps each side's channel.
    CSender(const CSender&);
    CSender& operator=(const CSender&) noexcept { return *this; }
    ~CSender();

    std::uint32_t Channel() const noexcept { return m_channel; }

    void FireEvent(const CEvent& event) const;
    // Same delivery through OnEventQuery; receivers answer in the event.
    void FireQuery(CEvent& event) const;

private:
    std::uint32_t m_channel;
};

} // namespace EventService
