/*
 * Gives sequential, seekable-by-position access to a compound-file stream through one window of
 * bytes, so that small reads and writes seldom reach the stream. The window points either straight
 * into the stream's own memory or into m_buffer. Reads and Ahead take bytes from it, and Fill
 * moves it to m_position. Held writes collect in the same buffer and mark it dirty, so Flush must
 * run before the window moves or the stream is used directly. Failures of the compound layer leave
 * here as ComUtils::CError.
 */
#include "storage/xls/StreamWrapper.h"

#include "foundation/ComUtils.h"
#include "foundation/Utf.h"
#include "storage/xls/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace Xls {

namespace {

template <class Operation>
auto ThroughComErrors(Operation&& operation)
{
    try {
        return operation();
    } catch (const Platform::CompoundError& error) {
        throw ComUtils::CError(static_cast<int>(error.Code()), Utils::DecodeUtf8(error.what()));
    }
}

} // namespace

CComStreamWrapper::CComStreamWrapper(Platform::CompoundStream& stream)
    : m_stream(stream), m_position(static_cast<std::uint32_t>(stream.Position()))
{
}

CComStreamWrapper::CComStreamWrapper(Platform::CompoundStream& stream, bool holdWrites) : CComStreamWrapper(stream)
{
    m_holdWrites = holdWrites;
}

// Destructors must not throw, so a failed write here goes unseen; code that holds writes has to
// call Flush itself to learn of one.
CComStreamWrapper::~CComStreamWrapper()
{
    // A writer that failed before its Flush is reporting that failure
    // already; one that did not fail has flushed.
    try {
        Flush();
    } catch (...) {
    }
}

void CComStreamWrapper::Flush()
{
    if (!m_dirty)
        return;
    ThroughComErrors([&] {
        m_stream.Seek(m_windowStart);
        m_stream.Write(m_buffer.data(), m_windowSize);
        return 0;
    });
    // Reached only when the write succeeded: after a throw the window stays dirty and the next
    // Flush tries the same bytes again. The window still serves reads.
    m_dirty = false;
    m_sizeKnown = false;
}

std::uint32_t CComStreamWrapper::Size() const
{
    if (!m_sizeKnown) {
        m_size = ThroughComErrors([&] { return static_cast<std::uint32_t>(m_stream.Size()); });
        // With 100 bytes in the stream and 30 held from position 90, the size is 120.
        m_sizeKnown = true;
    }
    // Held writes may reach past the stream's end.
    return m_dirty ? std::max(m_size, m_windowStart + m_windowSize) : m_size;
}

std::uint32_t CComStreamWrapper::Available() const
{
    const std::uint32_t end = std::min(Size(), m_limit);
    // A position past the end gives 0 instead of wrapping round to a huge unsigned count.
    return end > m_position ? end - m_position : 0;
}

void CComStreamWrapper::Require(std::uint64_t n) const
{
    if (n > Available())
        throw Exceptions::CUnexpectedEndOfData();
}

void CComStreamWrapper::Read(void* buffer, std::uint32_t n)
{
    if (n == 0)
        return;
    Require(n);
    if (!InWindow(n)) {
        // Large reads go straight into the caller's buffer, after a Flush so that the stream
        // already has any held bytes. The position moves by what was read even when a short read
        // then throws.
        if (n >= WindowSize) {
            Flush();
            const size_t read = ThroughComErrors([&] {
                m_stream.Seek(m_position);
                return m_stream.Read(buffer, n);
            });
            m_position += static_cast<std::uint32_t>(read);
            if (read != n)
                throw Exceptions::CUnexpectedEndOfData();
            return;
        }
        Fill();
        if (!InWindow(n))
            throw Exceptions::CUnexpectedEndOfData();
    }
    std::memcpy(buffer, m_window + (m_position - m_windowStart), n);
    m_position += n;
}

bool CComStreamWrapper::Fill()
{
    Flush();
    // A stream that exposes its bytes needs no copying: the window covers everything from
    // m_released to the end, and the result says whether the position lies in it.
    if (const std::uint8_t* bytes = ThroughComErrors([&] { return m_stream.ReadOnlyBytes(); })) {
        const std::uint32_t size = Size();
        m_windowStart = std::min(m_released, size);
        m_window = bytes + m_windowStart;
        m_windowSize = size - m_windowStart;
        return m_position >= m_windowStart && m_position < size;
    }
    // The buffer keeps its size: near the end of a stream being written,
    // each record's size check refills a few bytes, and growing the buffer
    // back every time would clear 64 KB each.
    if (m_buffer.size() < WindowSize)
        m_buffer.resize(WindowSize);
    const size_t read = ThroughComErrors([&] {
        m_stream.Seek(m_position);
        return m_stream.Read(m_buffer.data(), WindowSize);
    });
    m_window = m_buffer.data();
    m_windowSize = static_cast<std::uint32_t>(read);
    m_windowStart = m_position;
    return read > 0;
}

void CComStreamWrapper::ReleasePassed()
{
    ThroughComErrors([&] {
        m_stream.ReleaseBefore(m_position);
        return 0;
    });
    m_released = m_position;
    // The window moves past the bytes given back, so that nothing reads them.
    if (m_window && m_window != m_buffer.data() && m_windowStart < m_released) {
        // A window of 1000 bytes from 0, released up to 300, becomes 700 bytes from 300. The
        // minimum keeps the size from wrapping when the position is past the window's end.
        const std::uint32_t passed = std::min(m_released - m_windowStart, m_windowSize);
        m_window += passed;
        m_windowSize -= passed;
        m_windowStart += passed;
    }
}

const std::uint8_t* CComStreamWrapper::Run(std::uint32_t want, std::uint32_t* available)
{
    // Released in steps of at least ReleaseStep, not on each call. The sum is 64-bit so that it
    // cannot wrap near 4 GB.
    if (m_releasesPassed && !m_holdWrites && m_position >= m_released + std::uint64_t{ReleaseStep})
        ReleasePassed();
    return Ahead(want, available);
}

// Lends a pointer to the bytes at the position without consuming them. want is only what to try
// for: with 36 bytes left in the window and 1000 in the stream, a want of 10 yields 36, while a
// want of 100 refills first. The pointer holds only until the window moves.
const std::uint8_t* CComStreamWrapper::Ahead(std::uint32_t want, std::uint32_t* available)
{
    const std::uint32_t left = Available();
    *available = 0;
    if (left == 0)
        return nullptr;
    if (!InWindow(std::min(want, left)) && !Fill())
        return nullptr;
    if (!InWindow(1))
        return nullptr;
    const std::uint64_t windowEnd = std::uint64_t{m_windowStart} + m_windowSize;
    *available = static_cast<std::uint32_t>(std::min<std::uint64_t>(windowEnd - m_position, left));
    return m_window + (m_position - m_windowStart);
}

std::uint8_t CComStreamWrapper::ReadU8()
{
    std::uint8_t value = 0;
    Read(&value, 1);
    return value;
}

std::uint16_t CComStreamWrapper::ReadU16Slow()
{
    std::uint8_t bytes[2] = {};
    Read(bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t CComStreamWrapper::ReadU32()
{
    std::uint8_t bytes[4] = {};
    Read(bytes, 4);
    // Widened before shifting, since a top byte of 0x80 or more would reach an int's sign bit.
    // Bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::vector<std::uint8_t> CComStreamWrapper::ReadBytes(std::uint32_t n)
{
    // Checked before allocating, so a damaged length throws instead of claiming up to 4 GB.
    Require(n);
    std::vector<std::uint8_t> bytes(n);
    Read(bytes.data(), n);
    return bytes;
}

void CComStreamWrapper::WriteSlow(const void* buffer, std::uint32_t n)
{
    if (n == 0)
        return;
    if (m_holdWrites && n <= WindowSize) {
        // Into the window when the write lies in it or runs on from its
        // end and fits; else the window starts afresh here.
        const bool held = m_window == m_buffer.data() && m_buffer.size() >= WindowSize &&
                          m_position >= m_windowStart && m_position <= m_windowStart + std::uint64_t{m_windowSize} &&
                          m_position - m_windowStart + std::uint64_t{n} <= WindowSize;
        if (!held) {
            Flush();
            if (m_buffer.size() < WindowSize)
                m_buffer.resize(WindowSize);
            m_window = m_buffer.data();
            m_windowStart = m_position;
            m_windowSize = 0;
        }
        const std::uint32_t at = m_position - m_windowStart;
        std::memcpy(m_buffer.data() + at, buffer, n);
        // Overwriting earlier held bytes must not shorten the window: 4 bytes at offset 10 of 200
        // leave 200, while 50 at offset 200 make 250.
        m_windowSize = std::max(m_windowSize, at + n);
        m_dirty = true;
        m_position += n;
        return;
    }
    // Older held bytes go out first; flushed later, they could overwrite this write.
    Flush();
    ThroughComErrors([&] {
        m_stream.Seek(m_position);
        m_stream.Write(buffer, n);
        return 0;
    });
    // The read window stays valid: a write inside it is copied into it, one
    // that overlaps its edge drops it. (Clearing it on every write made each
    // record's size check refill 64 KB.)
    if (m_windowSize != 0) {
        const std::uint64_t begin = m_position, end = begin + n;
        const std::uint64_t windowEnd = std::uint64_t{m_windowStart} + m_windowSize;
        // For a copied window over 1000 to 2000, a write of 1990 to 2010 drops it and one of 2000
        // to 2010 leaves it. A window into the stream's own memory is dropped after any write.
        const bool copied = m_window == m_buffer.data();
        if (copied && begin >= m_windowStart && end <= windowEnd)
            std::memcpy(m_buffer.data() + (begin - m_windowStart), buffer, n);
        else if (!copied || (begin < windowEnd && end > m_windowStart))
            m_windowSize = 0;
    }
    m_sizeKnown = false;
    m_position += n;
}

} // namespace Xls
