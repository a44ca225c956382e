#pragma once
// The receiving part of an object: subscribes to senders and is called for
// every event they fire. Destroying a receiver unsubscribes it everywhere;
// destroying a sender drops it from its receivers' subscriptions.

#include "foundation/Event.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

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

    // Channel to this receiver's slot in it. A list's receiver subscribes
    // to each item it holds, and the items' channels come in any order (a
    // closed channel's number goes to the next sender): adding and dropping
    // one is a look-up, never a move of the others.
    std::unordered_map<std::uint32_t, std::uint32_t> m_subscriptions;
};

// Mixes a receiver into a window or application class T.
template <class T>
class CReceiverImpl : public T, public CReceiver {
public:
    using T::T;
};

} // namespace EventService
