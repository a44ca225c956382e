#pragma once
// A bound on the time and heap of a stretch of a test whose fault would run
// or allocate without end (a stop that no longer stops, a budget that no
// longer refuses). Such a fault must fail the test within a bound of its
// own, with a message, not wait for the test runner's timeout or the
// kernel's out-of-memory killer. A watcher thread measures while the bound
// is in scope; past either limit it names the test and the limit and ends
// the process, since the stuck stretch cannot be interrupted from outside.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_TEST_BOUND_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_TEST_BOUND_SANITIZER_HEAP 1
#endif
#endif
#ifdef BRINDLE_TEST_BOUND_SANITIZER_HEAP
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace TestBound {

// The heap in use, in bytes, counted when allocated, whether or not its
// pages were touched (the sanitizer run-time keeps its own count).
inline std::size_t HeapInUse()
{
#ifdef BRINDLE_TEST_BOUND_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return ::mallinfo2().uordblks;
#endif
}

// The resident memory of the process, in bytes: what the heap count misses,
// such as arenas mapped directly.
inline std::size_t Resident()
{
    long pages = 0, resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class CBound {
public:
    // what: the stretch, as the failure names it; growth: bytes the heap and
    // the resident memory may each grow by beyond what they were when the
    // bound began.
    CBound(std::string what, std::chrono::seconds time, std::size_t growth)
        : m_what(std::move(what)), m_time(time), m_growth(growth), m_heapAtStart(HeapInUse()),
          m_residentAtStart(Resident()), m_watcher([this] { Watch(); })
    {
    }
    ~CBound()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_watcher.join();
    }
    CBound(const CBound&) = delete;
    CBound& operator=(const CBound&) = delete;

private:
    void Watch()
    {
        const auto deadline = std::chrono::steady_clock::now() + m_time;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; })) {
            CheckGrowth("the heap", m_heapAtStart, HeapInUse());
            CheckGrowth("the resident memory", m_residentAtStart, Resident());
            if (std::chrono::steady_clock::now() > deadline)
                Fail("ran past its bound of " + std::to_string(m_time.count()) + " s");
        }
    }
    void CheckGrowth(const char* measure, std::size_t atStart, std::size_t now) const
    {
        if (now > atStart && now - atStart > m_growth)
            Fail("grew " + std::string(measure) + " by " + std::to_string((now - atStart) >> 20) +
                 " MB, past its bound of " + std::to_string(m_growth >> 20) + " MB");
    }
    [[noreturn]] void Fail(const std::string& why) const
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "FAILED %s.%s: %s %s\n", test ? test->test_suite_name() : "?",
                     test ? test->name() : "?", m_what.c_str(), why.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    const std::string m_what;
    const std::chrono::seconds m_time;
    const std::size_t m_growth;
    const std::size_t m_heapAtStart;
    const std::size_t m_residentAtStart;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watcher;  // last: starts once the rest is set
};

} // namespace TestBound
