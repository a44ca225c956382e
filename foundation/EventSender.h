#pragma once
// The sending part of an object: owns one channel of the event registry.
// Firing calls every receiver subscribed to the channel, in slot order,
// before it returns. The channel is opened by the first subscription (or the
// first question for it): most senders (a row, a cell format) never get a
// receiver, and a book holds a great many of them.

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

    // Opens the channel when it is not open yet.
    std::uint32_t Channel() const;

    void FireEvent(const CEvent& event) const;
    // Same delivery through OnEventQuery; receivers answer in the event.
    void FireQuery(CEvent& event) const;

private:
    mutable std::uint32_t m_channel;
};

} // namespace EventService
