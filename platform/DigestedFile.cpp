/*
 * Reads a regular file once for its size and digest, then serves later reads through the same open
 * descriptor. Read cuts a request at piece borders and takes each part from Piece, which answers
 * from a held piece or has ReadPiece fetch and check one. ReadWhole goes round the pieces and
 * checks the digest of the whole. Read works only if opening took the piece digests, ReadWhole
 * either way. A failed read leaves its cause in m_failure and m_error for FailureText, and a later
 * success does not reset it. Read also changes the held pieces, so one object must not be read
 * from two threads at once.
 */
#include "platform/DigestedFile.h"

#include "platform/BytesDigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

// Up to size bytes at offset, again after a signal; fewer only at the end
// of the file, -1 on an error.
ssize_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        // pread leaves the descriptor's position alone. Twins share that position, so plain reads
        // would disturb each other.
        const ssize_t count = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        // Only a count of 0 means the end; a short count just goes round again.
        if (count == 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

std::optional<DigestedFile> DigestedFile::Open(const std::string& path, Reads reads)
{
    DigestedFile file;
    file.m_reads = reads;
    std::size_t statedSize = 0;
    if (!OpenRegularFile(path, file.m_file, statedSize))
        return std::nullopt;
    // Read to its end, whatever size it gave: a file growing meanwhile is
    // taken as far as this read found it.
    BytesDigest whole;
    // A whole number of pieces, and ReadAt fills the block unless the file ends, so each block
    // starts on a piece border.
    std::vector<std::uint8_t> block(PieceBytes * 16);
    for (;;) {
        const ssize_t count = ReadAt(file.m_file.Get(), block.data(), block.size(), file.m_size);
        if (count < 0)
            return std::nullopt;
        const auto got = static_cast<std::size_t>(count);
        whole.Add(block.data(), got);
        // A file of 40000 bytes gives digests of 16384, 16384 and 7232 bytes.
        for (std::size_t at = 0; reads == Reads::Pieces && at < got; at += PieceBytes)
            file.m_pieces.push_back(BytesDigest::Of(block.data() + at, std::min(PieceBytes, got - at)));
        file.m_size += got;
        // A file that exactly fills the block takes one more round, which reads 0 bytes and adds
        // nothing.
        if (got < block.size())
            break;
    }
    file.m_digest = whole.Finish();
    return file;
}

// Looks for the piece among the held ones, else replaces the one used longest ago. The pointer
// holds only until the next call, which may reuse its slot. The piece must start before the end of
// the file, or the size computed below wraps.
const DigestedFile::HeldPiece* DigestedFile::Piece(std::size_t piece)
{
    ++m_uses;
    HeldPiece* oldest = &m_held[0];
    for (HeldPiece& held : m_held) {
        if (held.piece == piece) {
            held.lastUse = m_uses;
            return &held;
        }
        // Unused slots have lastUse 0 and m_uses is at least 1 here, so they are filled before a
        // held piece is given up.
        if (held.lastUse < oldest->lastUse)
            oldest = &held;
    }
    const std::uint64_t start = std::uint64_t(piece) * PieceBytes;
    // Marked empty before its bytes are overwritten: after a failed read, the slot must not be
    // found under its old number.
    oldest->piece = SIZE_MAX;
    oldest->lastUse = m_uses;
    oldest->bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(PieceBytes, m_size - start)));
    if (!ReadPiece(piece, oldest->bytes.data()))
        return nullptr;
    oldest->piece = piece;
    return oldest;
}

bool DigestedFile::ReadPiece(std::size_t piece, std::uint8_t* into)
{
    const std::uint64_t start = std::uint64_t(piece) * PieceBytes;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(PieceBytes, m_size - start));
    const ssize_t got = ReadAt(m_file.Get(), into, size, start);
    if (got != static_cast<ssize_t>(size)) {
        m_failure = Failure::Unreadable;
        // A short read is no system error and sets no errno, so 0 marks it for FailureText.
        m_error = got < 0 ? errno : 0;
        return false;
    }
    if (BytesDigest::Of(into, size) != m_pieces[piece]) {
        m_failure = Failure::Changed;
        return false;
    }
    return true;
}

std::optional<DigestedFile> DigestedFile::Open(const std::string& path, BulkBytes& bytes, std::size_t& size)
{
    DigestedFile file;
    std::size_t statedSize = 0;
    if (!OpenRegularFile(path, file.m_file, statedSize))
        return std::nullopt;
    // One byte past the size it gave, to see it end there; a file that grew
    // meanwhile is read again to its end.
    BulkBytes data(static_cast<std::uint8_t*>(AllocateBulk(statedSize + 1)), BulkDeleter{statedSize + 1});
    ssize_t got = ReadAt(file.m_file.Get(), data.get(), statedSize + 1, 0);
    if (got < 0)
        return std::nullopt;
    // With a stated size of 100, 101 bytes are asked for: up to 100 back means the end was seen,
    // 101 means the file grew.
    if (static_cast<std::size_t>(got) > statedSize) {
        std::vector<std::uint8_t> grown;
        std::vector<std::uint8_t> block(PieceBytes * 16);
        for (;;) {
            const ssize_t count = ReadAt(file.m_file.Get(), block.data(), block.size(), grown.size());
            if (count < 0)
                return std::nullopt;
            grown.insert(grown.end(), block.begin(), block.begin() + count);
            if (static_cast<std::size_t>(count) < block.size())
                break;
        }
        data = BulkBytes(static_cast<std::uint8_t*>(AllocateBulk(grown.size() + 1)), BulkDeleter{grown.size() + 1});
        std::copy(grown.begin(), grown.end(), data.get());
        got = static_cast<ssize_t>(grown.size());
    }
    // No piece digests are taken here, so Read must refuse this file.
    file.m_reads = Reads::Whole;
    file.m_size = static_cast<std::uint64_t>(got);
    file.m_digest = BytesDigest::Of(data.get(), static_cast<std::size_t>(got));
    // The caller's size and bytes are set only on success.
    size = static_cast<std::size_t>(got);
    bytes = std::move(data);
    return file;
}

std::optional<DigestedFile> DigestedFile::Twin(Reads reads) const
{
    DigestedFile twin;
    // Close-on-exec, so programs started later do not inherit the descriptor.
    twin.m_file = FileDescriptor(::fcntl(m_file.Get(), F_DUPFD_CLOEXEC, 0));
    if (twin.m_file.Get() < 0)
        return std::nullopt;
    twin.m_size = m_size;
    twin.m_digest = m_digest;
    twin.m_reads = reads;
    // Pieces can be read only when this file took their digests.
    if (reads == Reads::Pieces) {
        // A whole-read twin can come from either kind. The twin starts with no held pieces and no
        // failure of its own.
        if (m_reads != Reads::Pieces)
            return std::nullopt;
        twin.m_pieces = m_pieces;
    }
    return twin;
}

bool DigestedFile::ReadWhole(BulkBytes& bytes)
{
    // One byte past the size, to see a file grown in place.
    const auto size = static_cast<std::size_t>(m_size);
    BulkBytes data(static_cast<std::uint8_t*>(AllocateBulk(size + 1)), BulkDeleter{size + 1});
    const ssize_t got = ReadAt(m_file.Get(), data.get(), size + 1, 0);
    if (got < 0) {
        m_failure = Failure::Unreadable;
        m_error = errno;
        return false;
    }
    // Shorter or longer, the whole file was written anew in place: another
    // program saved into it (it cuts the file short before it writes).
    if (static_cast<std::size_t>(got) != size || BytesDigest::Of(data.get(), size) != m_digest) {
        m_failure = Failure::Changed;
        return false;
    }
    bytes = std::move(data);
    return true;
}

std::string DigestedFile::FailureText() const
{
    switch (m_failure) {
    case Failure::Unreadable:
        return m_error != 0 ? "the file cannot be read: " + std::string(std::strerror(m_error))
                            : "the file cannot be read: it ended before the size it had when opened";
    case Failure::Changed:
        return "the file was changed by another program while it was read";
    case Failure::Ok:
        break;
    }
    // Reached when no failure was noted: Read refusing a range or a whole-read file records none.
    return "the file cannot be read";
}

bool DigestedFile::Read(std::uint64_t offset, void* into, std::size_t size)
{
    // Compared by subtraction once offset is known to be within the file, so a huge size cannot
    // wrap the sum.
    if (m_reads != Reads::Pieces || offset > m_size || size > m_size - offset)
        return false;
    auto* out = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        const auto index = static_cast<std::size_t>(offset / PieceBytes);
        const HeldPiece* piece = Piece(index);
        if (!piece)
            return false;
        // In a file of 40000 bytes, offset 20000 and size 20000 take 12768 bytes from 3616 within
        // piece 1, then 7232 from the start of piece 2. If a later piece fails, the earlier bytes
        // are already copied out.
        const auto within = static_cast<std::size_t>(offset - std::uint64_t(index) * PieceBytes);
        const std::size_t take = std::min(size, piece->bytes.size() - within);
        std::memcpy(out, piece->bytes.data() + within, take);
        out += take;
        offset += take;
        size -= take;
    }
    return true;
}

} // namespace Platform
