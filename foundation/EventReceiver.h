#pragma once
// The receiving part of an object: subscribes to senders and is called for
// every event they fire. Destroying a receiver unsubscribes it everywhere;
// destroying a sender drops it from its receivers' subscriptions.

#include "foundation/Event.h"
#include "foundation/OrderedItems.h"

#include <cstddef>
#include <cstdint>

namespace EventService {

class CSender;

class CReceiver {
public:
    CReceiver() = default;
    // A copy starts with no subscriptions: the registry's slots name the
    // original. Assignment keeps each side's subscriptions.
    CReceiver(const CReceiver&) noexcept {}
    CReceiver& operator=(const CReceiver&) noexcept { return *this; }
    virtual ~CReceiver();

    virtual void OnEventFired(const CEvent& event);
    virtual void OnEventQuery(CEvent& event);

    // At most one subscription per sender; subscribing again changes nothing.
    // A null sender is ignored.
    void Subscribe(const CSender* sender);
    void Unsubscribe(const CSender* sender);
    bool IsSubscribed(const CSender* sender) const;
    std::size_t SubscriptionCount() const noexcept { return m_subscriptions.size(); }
    void UnsubscribeAll();

private:
    friend class CRegistry;
    void ForgetChannel(std::uint32_t channel);

    struct Subscription {
        std::uint32_t channel;
        std::uint32_t slot; // this receiver's place in the channel
    };
    // The place of the channel's subscription, or where it would go.
    std::size_t Find(std::uint32_t channel) const;

    // Sorted by channel. A list's receiver subscribes to each item it holds,
    // mostly in channel order, so removing the items from the first takes
    // the first subscription each time: no move of the rest for it.
    Spreadsheet::OrderedItems<Subscription> m_subscriptions;
};

// Mixes a receiver into a window or application class T.
template <class T>
class CReceiverImpl : public T, public CReceiver {
public:
    using T::T;
};

} // namespace EventService
