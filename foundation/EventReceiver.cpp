#include "foundation/EventReceiver.h"

#include "foundation/EventRegistry.h"
#include "foundation/EventSender.h"

#include <algorithm>

namespace EventService {

CReceiver::~CReceiver()
{
    UnsubscribeAll();
}

void CReceiver::OnEventFired(const CEvent&) {}

void CReceiver::OnEventQuery(CEvent&) {}

std::vector<CReceiver::Subscription>::iterator CReceiver::Find(std::uint32_t channel)
{
    return std::lower_bound(m_subscriptions.begin(), m_subscriptions.end(), channel,
                            [](const Subscription& s, std::uint32_t c) { return s.channel < c; });
}

void CReceiver::Subscribe(const CSender* sender)
{
    CRegistry* registry = CRegistry::Instance();
    if (!sender || !registry)
        return;
    const std::uint32_t channel = sender->Channel();
    auto it = Find(channel);
    if (it != m_subscriptions.end() && it->channel == channel)
        return;
    // Record first, so that a failed allocation never leaves the registry
    // pointing at a receiver that does not know it is subscribed.
    it = m_subscriptions.insert(it, Subscription{channel, 0});
    try {
        it->slot = registry->AddReceiver(channel, this);
    } catch (...) {
        m_subscriptions.erase(it);
        throw;
    }
}

void CReceiver::Unsubscribe(const CSender* sender)
{
    if (!sender)
        return;
    const auto it = Find(sender->Channel());
    if (it == m_subscriptions.end() || it->channel != sender->Channel())
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->RemoveReceiver(it->channel, it->slot);
    m_subscriptions.erase(it);
}

bool CReceiver::IsSubscribed(const CSender* sender) const
{
    if (!sender)
        return false;
    return std::binary_search(m_subscriptions.begin(), m_subscriptions.end(), Subscription{sender->Channel(), 0},
                              [](const Subscription& a, const Subscription& b) { return a.channel < b.channel; });
}

void CReceiver::UnsubscribeAll()
{
    if (CRegistry* registry = CRegistry::Instance()) {
        for (const Subscription& s : m_subscriptions)
            registry->RemoveReceiver(s.channel, s.slot);
    }
    m_subscriptions.clear();
}

void CReceiver::ForgetChannel(std::uint32_t channel)
{
    const auto it = Find(channel);
    if (it != m_subscriptions.end() && it->channel == channel)
        m_subscriptions.erase(it);
}

} // namespace EventService
