#pragma once
// The process-wide table of event channels, one per living sender: the
// number of a closed channel is given to a later sender, so the table grows
// with the senders alive at once, not with every one ever made.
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

    // A new, empty channel: a closed one's number, or a new number.
    std::uint32_t OpenChannel();
    // Forgets every subscription to the channel (each receiver forgets it
    // too) and frees its number for a later sender.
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
        // Counts the channel's closings: a delivery that began before the
        // channel closed never goes on to the receivers of its next sender.
        std::uint32_t generation = 0;
        bool open = true;
    };
    std::vector<Channel> m_channels;
    std::vector<std::uint32_t> m_closed; // numbers free for the next senders
};

} // namespace EventService
