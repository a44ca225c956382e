#pragma once
// The process-wide table of event channels, one per sender ever constructed.
// Used by CSender and CReceiver; other code goes through those two.

#include "foundation/Event.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EventService {

class CReceiver;

class CRegistry {
public:
    // Created on first use; null once it has been destroyed at program exit,
    // so that senders and receivers destroyed late do nothing.
    static CRegistry* Instance();

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // A new, empty channel; numbers are never given out twice.
    std::uint32_t OpenChannel();
    // Forgets every subscription to the channel; its number stays taken.
    void CloseChannel(std::uint32_t channel);

    // Puts the receiver into the lowest empty slot (or appends it); returns the slot.
    std::uint32_t AddReceiver(std::uint32_t channel, CReceiver* receiver);
    void RemoveReceiver(std::uint32_t channel, std::uint32_t slot);

    void FireEvent(std::uint32_t channel, const CEvent& event);
    void FireQuery(std::uint32_t channel, CEvent& event);

    std::uint32_t ChannelCount() const { return static_cast<std::uint32_t>(m_channels.size()); }
    // Slots of the channel, empty ones included (the array never shrinks while open).
    std::size_t SlotCount(std::uint32_t channel) const;

private:
    CRegistry() = default;
    ~CRegistry();

    template <class Event, void (CReceiver::*Handler)(Event&)>
    void Deliver(std::uint32_t channel, Event& event);

    struct Channel {
        std::vector<CReceiver*> receivers; // null marks an empty slot
        std::uint32_t firstFree;           // lowest empty slot, or none
    };
    std::vector<Channel> m_channels;
};

} // namespace EventService
