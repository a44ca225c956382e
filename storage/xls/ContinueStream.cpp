/*
 * Reads and writes record data that spills over into following records. The reader confines the
 * stream to one segment at a time with a limit and counts down the bytes left in it; when they run
 * out and more are wanted, it lifts the limit, checks the next header and sets a new limit. The
 * writer does the reverse: it counts body bytes, and at the limit it goes back to fill in the size
 * field, then opens a new header. Character data needs its own handling on both sides, because a
 * width byte follows a boundary inside it while plain data simply resumes.
 */
#include "storage/xls/ContinueStream.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/Exceptions.h"

#include <algorithm>

namespace Xls {

CStreamWithContinueRecord::CStreamWithContinueRecord(CComStreamWrapper& stream, std::uint32_t segment,
                                                     std::initializer_list<std::uint16_t> accepted)
    : m_stream(stream), m_left(segment), m_accepted(accepted), m_segments{segment}
{
    // ContinueId is accepted even when the caller's list leaves it out, so a list need name just
    // the additional ids.
    if (std::find(m_accepted.begin(), m_accepted.end(), ContinueId) == m_accepted.end())
        m_accepted.push_back(ContinueId);
    stream.Require(segment);
    stream.SetLimit(stream.Tell() + segment);
}

// Call only with the current segment used up, since the header is read from where the stream
// stands. On a wrong id it throws with the stream two bytes past that record's start, which is
// what ReadEntries steps back over.
void CStreamWithContinueRecord::NextSegment()
{
    m_stream.SetLimit(CComStreamWrapper::NoLimit);
    const std::uint16_t id = m_stream.ReadU16();
    if (std::find(m_accepted.begin(), m_accepted.end(), id) == m_accepted.end())
        throw Exceptions::CMissedContinueRecord();
    const std::uint16_t size = m_stream.ReadU16();
    m_stream.Require(size);
    m_stream.SetLimit(m_stream.Tell() + size);
    m_left = size;
    m_segments.push_back(size);
}

bool CStreamWithContinueRecord::AtEnd()
{
    if (m_left != 0)
        return false;
    // The look ahead must leave no trace: position and limit are put back so that the next read
    // still goes through NextSegment. The 4 is a whole record header, summed in 64 bits so that it
    // cannot wrap.
    const std::uint32_t at = m_stream.Tell();
    m_stream.SetLimit(CComStreamWrapper::NoLimit);
    bool more = false;
    if (std::uint64_t{at} + 4 <= m_stream.Size()) {
        const std::uint16_t id = m_stream.ReadU16();
        more = std::find(m_accepted.begin(), m_accepted.end(), id) != m_accepted.end();
    }
    m_stream.Seek(at);
    m_stream.SetLimit(at);
    return !more;
}

void CStreamWithContinueRecord::Read(void* buffer, std::uint32_t n)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // With 1 byte left and n = 4, this takes 1, opens the next segment and takes 3. An empty
    // segment just makes the loop go round again, and n = 0 opens nothing.
    while (n > 0) {
        if (m_left == 0)
            NextSegment();
        const std::uint32_t take = std::min(n, m_left);
        m_stream.Read(out, take);
        out += take;
        n -= take;
        m_left -= take;
        m_consumed += take;
    }
}

void CStreamWithContinueRecord::Skip(std::uint32_t n)
{
    while (n > 0) {
        if (m_left == 0)
            NextSegment();
        const std::uint32_t take = std::min(n, m_left);
        m_stream.Require(take);
        m_stream.Seek(m_stream.Tell() + take);
        n -= take;
        m_left -= take;
        m_consumed += take;
    }
}

const std::uint8_t* CStreamWithContinueRecord::TakeCharactersInPlace(std::uint16_t count, bool wide)
{
    // Null for a count of zero too; ReadCharacters then returns an empty vector.
    return count == 0 ? nullptr : TakeInSegment(std::uint32_t{count} * (wide ? 2 : 1));
}

std::uint8_t CStreamWithContinueRecord::ReadU8Across()
{
    std::uint8_t value = 0;
    Read(&value, 1);
    return value;
}

std::uint16_t CStreamWithContinueRecord::ReadU16Across()
{
    std::uint8_t bytes[2] = {};
    Read(bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t CStreamWithContinueRecord::ReadU32()
{
    std::uint8_t bytes[4] = {};
    Read(bytes, 4);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::vector<std::uint8_t> CStreamWithContinueRecord::ReadCharacters(std::uint16_t count, std::uint8_t& flags)
{
    struct Part {
        bool wide;
        std::vector<std::uint8_t> bytes;
    };
    bool wide = (flags & CXlString::WideFlag) != 0;
    // Nearly every string lies whole in the segment it starts in: its bytes
    // are read at once.
    if (const std::uint32_t whole = std::uint32_t{count} * (wide ? 2 : 1); count > 0 && whole <= m_left) {
        std::vector<std::uint8_t> bytes = m_stream.ReadBytes(whole);
        m_left -= whole;
        m_consumed += whole;
        return bytes;
    }
    std::vector<Part> parts;
    std::uint32_t remaining = count;
    while (remaining > 0) {
        if (m_left == 0) {
            // Each Continue record opens with the width of what it holds;
            // writers leave one that holds that byte alone, or nothing.
            NextSegment();
            if (m_left == 0)
                continue;
            const std::uint8_t width = m_stream.ReadU8();
            --m_left;
            ++m_consumed;
            wide = (width & CXlString::WideFlag) != 0;
            // Going round again rechecks m_left, as the width byte may have been all the segment
            // held.
            continue;
        }
        const std::uint32_t unit = wide ? 2 : 1;
        // Only whole characters are taken: 16-bit text with 5 bytes left yields 2 characters, and
        // the odd byte makes the next pass throw.
        const std::uint32_t take = std::min(remaining, m_left / unit);
        if (take == 0) // half a 16-bit character before the boundary
            throw Exceptions::CUnexpectedEndOfData();
        Part part{wide, m_stream.ReadBytes(take * unit)};
        m_left -= take * unit;
        m_consumed += take * unit;
        remaining -= take;
        // Neighbours of equal width are merged, so a single part means one width throughout.
        if (!parts.empty() && parts.back().wide == wide)
            parts.back().bytes.insert(parts.back().bytes.end(), part.bytes.begin(), part.bytes.end());
        else
            parts.push_back(std::move(part));
    }
    if (parts.empty())
        return {};
    // A single part can still differ from flags, when the string starts exactly at a boundary and
    // the width byte there changes it.
    if (parts.size() == 1 && parts.front().wide == ((flags & CXlString::WideFlag) != 0))
        return std::move(parts.front().bytes);
    // The width changed on the way: everything becomes 16-bit units.
    std::vector<std::uint8_t> units;
    units.reserve(static_cast<size_t>(count) * 2);
    for (const Part& part : parts) {
        if (part.wide) {
            units.insert(units.end(), part.bytes.begin(), part.bytes.end());
            continue;
        }
        // An 8-bit character is the low byte of its 16-bit unit.
        for (const std::uint8_t byte : part.bytes) {
            units.push_back(byte);
            units.push_back(0);
        }
    }
    flags |= CXlString::WideFlag;
    return units;
}

namespace Save {

// The size field is the two bytes just before the body: at position 114 with 10 body bytes
// written, it is at 102.
CContinueWriter::CContinueWriter(CComStreamWrapper& stream, std::uint16_t bytesInRecord)
    : m_stream(stream), m_bytes(bytesInRecord), m_sizeField(stream.Tell() - bytesInRecord - 2)
{
}

void CContinueWriter::PatchSize()
{
    const std::uint32_t here = m_stream.Tell();
    m_stream.Seek(m_sizeField);
    m_stream.WriteU16(m_bytes);
    m_stream.Seek(here);
}

void CContinueWriter::StartContinue()
{
    PatchSize();
    m_stream.WriteU16(ContinueId);
    m_sizeField = m_stream.Tell();
    // Placeholder, filled in by PatchSize when this record is closed.
    m_stream.WriteU16(0);
    m_bytes = 0;
    m_continued = true;
}

void CContinueWriter::Write(const void* buffer, std::uint32_t n, Data type)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    // Data that exactly fills the record stays in it; a new one is opened only for bytes beyond
    // the limit.
    while (static_cast<std::uint32_t>(m_bytes) + n > m_limit) {
        std::uint32_t d = m_limit - m_bytes;
        // With 8221 bytes in the record, 3 are free but only 2 are used, and the record closes at
        // 8223. The next one starts with its width byte, already counted in m_bytes.
        if (type == Data::Wide)
            d &= ~1u;
        m_stream.Write(in, d);
        in += d;
        n -= d;
        m_bytes = static_cast<std::uint16_t>(m_bytes + d);
        StartContinue();
        if (type != Data::Plain) {
            m_stream.WriteU8(type == Data::Wide ? 1 : 0);
            ++m_bytes;
        }
    }
    m_stream.Write(in, n);
    m_bytes = static_cast<std::uint16_t>(m_bytes + n);
}

void CContinueWriter::WriteU16(std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Write(bytes, 2);
}

void CContinueWriter::WriteU32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Write(bytes, 4);
}

void CContinueWriter::Finish()
{
    // Without a CONTINUE record nothing is patched here, so the first record's size remains the
    // caller's to write.
    if (m_continued)
        PatchSize();
}

} // namespace Save

} // namespace Xls
