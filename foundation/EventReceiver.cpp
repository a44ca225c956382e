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

std::size_t CReceiver::Find(std::uint32_t channel) const
{
    return static_cast<std::size_t>(
        std::lower_bound(m_subscriptions.begin(), m_subscriptions.end(), channel,
                         [](const Subscription& s, std::uint32_t c) { return s.channel < c; }) -
        m_subscriptions.begin());
}

void CReceiver::Subscribe(const CSender* sender)
{
    CRegistry* registry = CRegistry::Instance();
    if (!sender || !registry)
        return;
    const std::uint32_t channel = sender->Channel();
    const std::size_t at = Find(channel);
    if (at < m_subscriptions.size() && m_subscriptions[at].channel == channel)
        return;
    // Record first, so that a failed allocation never leaves the registry
    // pointing at a receiver that does not know it is subscribed.
    m_subscriptions.Insert(Subscription{channel, 0}, static_cast<unsigned>(at));
    try {
        m_subscriptions[at].slot = registry->AddReceiver(channel, this);
    } catch (...) {
        m_subscriptions.Take(at);
        throw;
    }
}

void CReceiver::Unsubscribe(const CSender* sender)
{
    if (!sender)
        return;
    const std::size_t at = Find(sender->Channel());
    if (at == m_subscriptions.size() || m_subscriptions[at].channel != sender->Channel())
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->RemoveReceiver(m_subscriptions[at].channel, m_subscriptions[at].slot);
    m_subscriptions.Take(at);
}

bool CReceiver::IsSubscribed(const CSender* sender) const
{
    if (!sender)
        return false;
    const std::size_t at = Find(sender->Channel());
    return at < m_subscriptions.size() && m_subscriptions[at].channel == sender->Channel();
}

void CReceiver::UnsubscribeAll()
{
    if (CRegistry* registry = CRegistry::Instance()) {
        for (const Subscription& s : m_subscriptions)
            registry->RemoveReceiver(s.channel, s.slot);
    }
    m_subscriptions.Clear();
}

void CReceiver::ForgetChannel(std::uint32_t channel)
{
    const std::size_t at = Find(channel);
    if (at < m_subscriptions.size() && m_subscriptions[at].channel == channel)
        m_subscriptions.Take(at);
}

} // namespace EventService
