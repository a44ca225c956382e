/*
 * Ties a sender to a registry channel that is opened on demand and closed by the destructor. Until
 * Channel() is first called the number stays Invalid, and both firing methods return at once.
 */
#include "foundation/EventSender.h"

#include "foundation/EventRegistry.h"
#include "foundation/Invalid.h"

namespace EventService {

CSender::CSender() : m_channel(Utils::Invalid<std::uint32_t>) {}

// Delegates to the default constructor, so the copy starts without a channel.
CSender::CSender(const CSender&) : CSender() {}

CSender::~CSender()
{
    if (m_channel == Utils::Invalid<std::uint32_t>)
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->CloseChannel(m_channel);
}

std::uint32_t CSender::Channel() const
{
    // Once the registry is gone, an unopened sender stays Invalid and that value is returned.
    if (m_channel == Utils::Invalid<std::uint32_t>) {
        if (CRegistry* registry = CRegistry::Instance())
            m_channel = registry->OpenChannel();
    }
    return m_channel;
}

// An unopened channel has no receivers.
void CSender::FireEvent(const CEvent& event) const
{
    if (m_channel == Utils::Invalid<std::uint32_t>)
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->FireEvent(m_channel, event);
}

void CSender::FireQuery(CEvent& event) const
{
    if (m_channel == Utils::Invalid<std::uint32_t>)
        return;
    if (CRegistry* registry = CRegistry::Instance())
        registry->FireQuery(m_channel, event);
}

} // namespace EventService
