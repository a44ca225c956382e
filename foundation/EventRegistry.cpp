#include "foundation/EventRegistry.h"

#include "foundation/Assert.h"
#include "foundation/EventReceiver.h"
#include "foundation/Invalid.h"

namespace EventService {
namespace {

constexpr std::uint32_t kNone = Utils::Invalid<std::uint32_t>;

// Trivially destructible, so it can still be read after every static object
// (the registry included) has been destroyed.
constinit bool g_registryDestroyed = false;

} // namespace

CRegistry* CRegistry::Instance()
{
    if (g_registryDestroyed)
        return nullptr;
    static CRegistry registry;
    return &registry;
}

CRegistry::~CRegistry()
{
    g_registryDestroyed = true;
}

std::uint32_t CRegistry::OpenChannel()
{
    if (!m_closed.empty()) {
        const std::uint32_t reused = m_closed.back();
        m_closed.pop_back();
        m_channels[reused].open = true;
        return reused;
    }
    Utils::Assert(m_channels.size() < kNone, u"OpenChannel: Too many event channels");
    m_channels.push_back(Channel{{}, kNone});
    return static_cast<std::uint32_t>(m_channels.size() - 1);
}

void CRegistry::CloseChannel(std::uint32_t channel)
{
    if (channel >= m_channels.size() || !m_channels[channel].open)
        return;
    // Take the array out first: the record keeps no memory, and a delivery
    // running on it stops at its next step (its generation moved on).
    std::vector<CReceiver*> receivers;
    receivers.swap(m_channels[channel].receivers);
    m_channels[channel].firstFree = kNone;
    ++m_channels[channel].generation;
    for (CReceiver* receiver : receivers) {
        if (receiver)
            receiver->ForgetChannel(channel);
    }
    // Free only once every receiver has forgotten it.
    m_channels[channel].open = false;
    m_closed.push_back(channel);
}

std::uint32_t CRegistry::AddReceiver(std::uint32_t channel, CReceiver* receiver)
{
    Channel& record = m_channels.at(channel);
    std::vector<CReceiver*>& slots = record.receivers;
    if (record.firstFree == kNone) {
        Utils::Assert(slots.size() < kNone, u"AddReceiver: Too many receivers");
        slots.push_back(receiver);
        return static_cast<std::uint32_t>(slots.size() - 1);
    }
    const std::uint32_t slot = record.firstFree;
    slots[slot] = receiver;
    record.firstFree = kNone;
    for (std::size_t next = slot + std::size_t{1}; next < slots.size(); ++next) {
        if (!slots[next]) {
            record.firstFree = static_cast<std::uint32_t>(next);
            break;
        }
    }
    return slot;
}

void CRegistry::RemoveReceiver(std::uint32_t channel, std::uint32_t slot)
{
    if (channel >= m_channels.size())
        return;
    Channel& record = m_channels[channel];
    if (slot >= record.receivers.size())
        return;
    if (record.firstFree == kNone || record.firstFree > slot)
        record.firstFree = slot;
    record.receivers[slot] = nullptr;
}

std::size_t CRegistry::SlotCount(std::uint32_t channel) const
{
    return channel < m_channels.size() ? m_channels[channel].receivers.size() : 0;
}

// Handlers may subscribe, unsubscribe, destroy senders or receivers and fire
// further events, so the channel table and the channel's array are looked up
// again at every step and nothing is held across a call.
template <class Event, void (CReceiver::*Handler)(Event&)>
void CRegistry::Deliver(std::uint32_t channel, Event& event)
{
    if (channel >= m_channels.size())
        return;
    const std::uint32_t generation = m_channels[channel].generation;
    for (std::size_t i = 0;; ++i) {
        if (m_channels[channel].generation != generation)
            return;
        const std::vector<CReceiver*>& slots = m_channels[channel].receivers;
        if (i >= slots.size())
            return;
        if (CReceiver* receiver = slots[i])
            (receiver->*Handler)(event);
    }
}

void CRegistry::FireEvent(std::uint32_t channel, const CEvent& event)
{
    Deliver<const CEvent, &CReceiver::OnEventFired>(channel, event);
}

void CRegistry::FireQuery(std::uint32_t channel, CEvent& event)
{
    Deliver<CEvent, &CReceiver::OnEventQuery>(channel, event);
}

} // namespace EventService
