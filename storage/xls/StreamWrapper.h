#pragma once
// The byte stream under every BIFF8 reader and writer: a compound-file stream
// (owned by the caller) with the position the wrapper tracks. Failures of the
// compound-file layer are raised as ComUtils::CError.
//
// A reader may bound its reads to the body of the record it is reading: a
// read that would pass the bound, or the end of the stream, throws
// CUnexpectedEndOfData before anything is taken, so that no count found in a
// record makes the reader allocate or read beyond the bytes that are there.

#include "platform/CompoundFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Xls {

class CComStreamWrapper {
public:
    static constexpr std::uint32_t NoLimit = 0xFFFFFFFFu;

    explicit CComStreamWrapper(Platform::CompoundStream& stream);
    // With holdWrites, writes gather in the read window (up to its size)
    // and reach the stream when the window moves on or at Flush: the many
    // small field writes of a record then cost no call into the compound
    // layer each. The writer flushes before it uses the stream itself.
    CComStreamWrapper(Platform::CompoundStream& stream, bool holdWrites);
    ~CComStreamWrapper();
    CComStreamWrapper(const CComStreamWrapper&) = delete;
    CComStreamWrapper& operator=(const CComStreamWrapper&) = delete;

    // Reads exactly n bytes; fewer throw CUnexpectedEndOfData.
    void Read(void* buffer, std::uint32_t n);
    std::uint8_t ReadU8();
    // The common case, a field inside the bound and the window, stays inline.
    std::uint16_t ReadU16()
    {
        if (m_position + std::uint64_t{2} <= m_limit && InWindow(2)) {
            const std::uint8_t* p = m_window + (m_position - m_windowStart);
            m_position += 2;
            return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        }
        return ReadU16Slow();
    }
    std::uint32_t ReadU32();
    // The next n bytes when they lie inside the bound and the read window
    // (the position stays), else null: the caller then reads them the
    // ordinary way.
    const std::uint8_t* Peek(std::uint32_t n) const
    {
        if (m_position + std::uint64_t{n} <= m_limit && InWindow(n))
            return m_window + (m_position - m_windowStart);
        return nullptr;
    }
    // The bytes from the position to the end of the read window, within the
    // bound and the stream; the window is refilled from the position first
    // when it holds fewer than want of them and the stream has more.
    const std::uint8_t* Run(std::uint32_t want, std::uint32_t* available);
    // The same bytes without giving any back: for a pass over the records
    // that comes back to where it started.
    const std::uint8_t* Ahead(std::uint32_t want, std::uint32_t* available);
    // n bytes into a new vector, checked against the bound first.
    std::vector<std::uint8_t> ReadBytes(std::uint32_t n);
    // Throws CUnexpectedEndOfData unless n more bytes can be read.
    void Require(std::uint64_t n) const;
    // Bytes that can still be read: up to the bound or the stream's end.
    std::uint32_t Available() const;

    void SeekBack(std::uint32_t n) { Seek(m_position - n); }
    // The compound stream is positioned when it is read or written.
    void Seek(std::uint32_t position) { m_position = position; }
    std::uint32_t Tell() const { return m_position; }
    std::uint32_t Size() const;

    void Write(const void* buffer, std::uint32_t n)
    {
        // A held write running on from the window's end, the common case of
        // a record's fields, stays inline.
        if (n == 0)
            return;
        if (m_dirty && m_position == m_windowStart + m_windowSize && n <= WindowSize - m_windowSize) {
            std::memcpy(m_buffer.data() + m_windowSize, buffer, n);
            m_windowSize += n;
            m_position += n;
            return;
        }
        WriteSlow(buffer, n);
    }
    // Puts held writes into the stream.
    void Flush();
    void WriteU8(std::uint8_t value) { Write(&value, 1); }
    void WriteU16(std::uint16_t value)
    {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        Write(bytes, 2);
    }
    void WriteU32(std::uint32_t value)
    {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        Write(bytes, 4);
    }

    // With releasing on, a stream read in place gives the bytes before the
    // position back to the system, two megabytes or more at a time, whenever a
    // run of records is asked for (Run): for a reader that takes the stream
    // once from start to end and never goes back, the load. Reading before
    // the released position then fails.
    void SetReleasesPassed(bool releases) { m_releasesPassed = releases; }

    // The absolute position reads may not pass, or NoLimit.
    std::uint32_t Limit() const { return m_limit; }
    void SetLimit(std::uint32_t limit) { m_limit = limit; }

private:
    std::uint16_t ReadU16Slow();
    void WriteSlow(const void* buffer, std::uint32_t n);
    // Refills the window from the position; false when nothing is left.
    bool Fill();
    // Gives the bytes before the position back (SetReleasesPassed).
    void ReleasePassed();

    // Reads go through a window of the stream's bytes, so that the many
    // small field reads of a record do not each reach the compound layer:
    // the whole stream in place when its document cannot change, else a
    // copy of the next bytes in m_buffer.
    static constexpr std::uint32_t WindowSize = 64 * 1024;
    // Often enough that the bytes held behind the reader stay near the one
    // block the file gives back at a time; each step is a few tests.
    static constexpr std::uint32_t ReleaseStep = 256 * 1024;
    bool InWindow(std::uint32_t n) const
    {
        return m_position >= m_windowStart && m_position - m_windowStart + std::uint64_t{n} <= m_windowSize;
    }

    Platform::CompoundStream& m_stream;
    std::uint32_t m_position;
    std::uint32_t m_limit = NoLimit;
    const std::uint8_t* m_window = nullptr;
    std::uint32_t m_windowSize = 0;
    std::uint32_t m_windowStart = 0;
    std::vector<std::uint8_t> m_buffer;
    bool m_holdWrites = false;
    // The window holds writes the stream has not had yet.
    bool m_dirty = false;
    bool m_releasesPassed = false;
    // The stream's bytes before this were given back: the in-place window
    // starts here.
    std::uint32_t m_released = 0;
    // The stream's size, read again after a write.
    mutable std::uint32_t m_size = 0;
    mutable bool m_sizeKnown = false;
};

// Sets a read bound for one scope and puts the previous one back.
class CReadLimit {
public:
    CReadLimit(CComStreamWrapper& wrapper, std::uint32_t limit) : m_wrapper(wrapper), m_saved(wrapper.Limit())
    {
        wrapper.SetLimit(limit);
    }
    ~CReadLimit() { m_wrapper.SetLimit(m_saved); }
    CReadLimit(const CReadLimit&) = delete;
    CReadLimit& operator=(const CReadLimit&) = delete;

private:
    CComStreamWrapper& m_wrapper;
    std::uint32_t m_saved;
};

} // namespace Xls
