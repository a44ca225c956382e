#include "platform/DigestedFile.h"

#include "platform/BytesDigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

// Up to size bytes at offset, again after a signal; fewer only at the end
// of the file, -1 on an error.
ssize_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

std::optional<DigestedFile> DigestedFile::Open(const std::string& path)
{
    DigestedFile file;
    // Non-blocking, so that opening a pipe cannot wait for a writer.
    file.m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (file.m_fd < 0 || ::fstat(file.m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Read to its end, whatever size it gave: a file growing meanwhile is
    // taken as far as this read found it.
    BytesDigest whole;
    std::vector<std::uint8_t> piece(PieceBytes);
    for (;;) {
        const ssize_t count = ReadAt(file.m_fd, piece.data(), piece.size(), file.m_size);
        if (count < 0)
            return std::nullopt;
        const auto got = static_cast<std::size_t>(count);
        if (got == 0)
            break;
        whole.Add(piece.data(), got);
        file.m_pieces.push_back(BytesDigest::Of(piece.data(), got));
        file.m_size += got;
        if (got < piece.size())
            break;
    }
    file.m_digest = whole.Finish();
    return file;
}

DigestedFile::DigestedFile(DigestedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_digest(other.m_digest),
      m_pieces(std::move(other.m_pieces)), m_held(std::move(other.m_held)),
      m_heldPiece(std::exchange(other.m_heldPiece, SIZE_MAX)), m_changed(other.m_changed)
{
}

DigestedFile& DigestedFile::operator=(DigestedFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_digest = other.m_digest;
        m_pieces = std::move(other.m_pieces);
        m_held = std::move(other.m_held);
        m_heldPiece = std::exchange(other.m_heldPiece, SIZE_MAX);
        m_changed = other.m_changed;
    }
    return *this;
}

DigestedFile::~DigestedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DigestedFile::LoadPiece(std::size_t piece)
{
    if (piece == m_heldPiece)
        return true;
    const std::uint64_t start = std::uint64_t(piece) * PieceBytes;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(PieceBytes, m_size - start));
    m_held.resize(size);
    m_heldPiece = SIZE_MAX;
    // Cut short, unreadable or rewritten: either way not the bytes digested.
    if (ReadAt(m_fd, m_held.data(), size, start) != static_cast<ssize_t>(size) ||
        BytesDigest::Of(m_held.data(), size) != m_pieces[piece]) {
        m_changed = true;
        return false;
    }
    m_heldPiece = piece;
    return true;
}

bool DigestedFile::Read(std::uint64_t offset, void* into, std::size_t size)
{
    if (offset > m_size || size > m_size - offset)
        return false;
    auto* out = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        const std::size_t piece = static_cast<std::size_t>(offset / PieceBytes);
        if (!LoadPiece(piece))
            return false;
        const auto within = static_cast<std::size_t>(offset - std::uint64_t(piece) * PieceBytes);
        const std::size_t take = std::min(size, m_held.size() - within);
        std::memcpy(out, m_held.data() + within, take);
        out += take;
        offset += take;
        size -= take;
    }
    return true;
}

} // namespace Platform
