#pragma once
// For the life of the object, the files this process writes stop at a size,
// as they would on a full disk: a write past it fails with EFBIG (the signal
// the limit raises is ignored meanwhile).

#include <csignal>
#include <sys/resource.h>

namespace PlatformTesting {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        struct rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~CFileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    void (*m_handler)(int);
    struct rlimit m_saved {};
    bool m_set = false;
};

} // namespace PlatformTesting
