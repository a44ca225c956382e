#pragma once
// Paces the engine's checks of running code by time, not by steps: one step
// may take a moment (a loop pass over an empty body) or many milliseconds
// (a pass writing a large range), and the user's stop keys must be read
// within a fraction of a second either way. A helper thread, awake only
// while code runs, sets the due step to 0 every interval; the step itself
// keeps its one count and one comparison.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace VBE {

class CCheckPacer {
public:
    CCheckPacer(std::atomic<std::uint64_t>& due, std::chrono::milliseconds interval);
    ~CCheckPacer();
    CCheckPacer(const CCheckPacer&) = delete;
    CCheckPacer& operator=(const CCheckPacer&) = delete;

    // The outermost code began or ended; ticks come while it runs.
    void Began();
    void Ended() { m_running.store(false, std::memory_order_relaxed); }

private:
    void Run();

    std::atomic<std::uint64_t>& m_due;
    const std::chrono::milliseconds m_interval;
    std::atomic<bool> m_running{false};
    // The thread ticks (or is about to); asleep it waits for a wake request.
    std::atomic<bool> m_awake{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wakeRequested = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace VBE
