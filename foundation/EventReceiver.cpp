/*
 * Keeps a receiver's map from channel to slot in step with the registry's slot arrays. Subscribe
 * and Unsubscribe change both sides, while ForgetChannel changes the map alone, since the registry
 * calls it when a sender closes its channel.
 */
#include "foundation/EventReceiver.h"

#include "foundation/EventRegistry.h"
#include "foundation/EventSender.h"

namespace EventService {

CReceiver::~CReceiver()
{
    UnsubscribeAll();
}

void CReceiver::OnEventFired(const CEvent&) {}

void CReceiver::OnEventQuery(CEvent&) {}

void CReceiver::Subscribe(const CSender* sender)
{
    CRegistry* registry = CRegistry::Instance();
    if (!sender || !registry)
        return;
    // Record first, so that a failed allocation never leaves the registry
    // pointing at a receiver that does not know it is subscribed.
    const auto [at, added] = m_subscriptions.try_emplace(sender->Channel(), 0);
    if (!added)
        return;
    try {
        // Replaces the placeholder 0 with the real slot, which removal needs later.
        at->second = registry->AddReceiver(at->first, this);
    } catch (...) {
        m_subscriptions.erase(at);
        throw;
    }
}

void CReceiver::Unsubscribe(const CSender* sender)
{
    if (!sender)
        return;
    const auto at = m_subscriptions.find(sender->Channel());
    if (at == m_subscriptions.end())
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->RemoveReceiver(at->first, at->second);
    m_subscriptions.erase(at);
}

bool CReceiver::IsSubscribed(const CSender* sender) const
{
    // Asking opens the sender's channel if it has none yet.
    return sender && m_subscriptions.contains(sender->Channel());
}

void CReceiver::UnsubscribeAll()
{
    if (CRegistry* registry = CRegistry::Instance()) {
        // Safe to iterate: RemoveReceiver only empties the slot and never calls back into this
        // map.
        for (const auto& [channel, slot] : m_subscriptions)
            registry->RemoveReceiver(channel, slot);
    }
    m_subscriptions.clear();
}

void CReceiver::ForgetChannel(std::uint32_t channel)
{
    m_subscriptions.erase(channel);
}

} // namespace EventService
