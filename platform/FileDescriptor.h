#pragma once
// A POSIX file descriptor closed with its owner, and a regular file opened
// for reading: the one way the platform's readers open a file by path.

#include <cstddef>
#include <string>
#include <unistd.h>

namespace Platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int Get() const { return m_fd; }
    // Closes now, reporting whether the close succeeded (it may report a
    // failed delayed write).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The size of a regular file opened for reading; false for anything else.
// Non-blocking, so that opening a pipe cannot wait for a writer.
bool OpenRegularFile(const std::string& path, FileDescriptor& file, std::size_t& size);

} // namespace Platform
