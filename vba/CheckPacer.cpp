#include "vba/CheckPacer.h"

namespace VBE {

namespace check_pacer_detail {

// Ticks without running code before the thread goes to sleep: code that
// runs in short bursts (a calculation calling a cell function per cell)
// keeps it awake without waking it each time.
constexpr int IdleTicksBeforeSleep = 20;

} // namespace check_pacer_detail

CCheckPacer::CCheckPacer(std::atomic<std::uint64_t>& due, std::chrono::milliseconds interval)
    : m_due(due), m_interval(interval)
{
}

CCheckPacer::~CCheckPacer()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CCheckPacer::Began()
{
    // Both flags are sequentially consistent: either this sees the thread
    // awake, or the thread, going to sleep, sees the code running.
    m_running.store(true);
    if (m_awake.load())
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_wakeRequested = true;
    m_wake.notify_one();
}

void CCheckPacer::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        m_wake.wait(lock, [this] { return m_quit || m_wakeRequested; });
        if (m_quit)
            break;
        m_wakeRequested = false;
        m_awake.store(true);
        int idle = 0;
        while (!m_quit && idle < check_pacer_detail::IdleTicksBeforeSleep) {
            m_wake.wait_for(lock, m_interval, [this] { return m_quit; });
            if (m_running.load(std::memory_order_relaxed)) {
                idle = 0;
                m_due.store(0, std::memory_order_relaxed);
            } else {
                ++idle;
            }
        }
        m_awake.store(false);
        if (m_running.load())
            m_wakeRequested = true;
    }
}

} // namespace VBE
