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

std::uint32_t CComStreamWrapper::Size() const
{
    if (!m_sizeKnown) {
        m_size = ThroughComErrors([&] { return static_cast<std::uint32_t>(m_stream.Size()); });
        m_sizeKnown = true;
    }
    return m_size;
}

std::uint32_t CComStreamWrapper::Available() const
{
    const std::uint32_t end = std::min(Size(), m_limit);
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
        if (n >= WindowSize) {
            const size_t read = ThroughComErrors([&] {
                m_stream.Seek(m_position);
                return m_stream.Read(buffer, n);
            });
            m_position += static_cast<std::uint32_t>(read);
            if (read != n)
                throw Exceptions::CUnexpectedEndOfData();
            return;
        }
        m_window.resize(WindowSize);
        const size_t read = ThroughComErrors([&] {
            m_stream.Seek(m_position);
            return m_stream.Read(m_window.data(), WindowSize);
        });
        m_window.resize(read);
        m_windowStart = m_position;
        if (read < n)
            throw Exceptions::CUnexpectedEndOfData();
    }
    std::memcpy(buffer, m_window.data() + (m_position - m_windowStart), n);
    m_position += n;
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
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::vector<std::uint8_t> CComStreamWrapper::ReadBytes(std::uint32_t n)
{
    Require(n);
    std::vector<std::uint8_t> bytes(n);
    Read(bytes.data(), n);
    return bytes;
}

void CComStreamWrapper::SeekBack(std::uint32_t n)
{
    Seek(m_position - n);
}

void CComStreamWrapper::Seek(std::uint32_t position)
{
    // The compound stream is positioned when it is read or written.
    m_position = position;
}

void CComStreamWrapper::Write(const void* buffer, std::uint32_t n)
{
    if (n == 0)
        return;
    ThroughComErrors([&] {
        m_stream.Seek(m_position);
        m_stream.Write(buffer, n);
        return 0;
    });
    // The read window stays valid: a write inside it is copied into it, one
    // that overlaps its edge drops it. (Clearing it on every write made each
    // record's size check refill 64 KB.)
    if (!m_window.empty()) {
        const std::uint64_t begin = m_position, end = begin + n;
        const std::uint64_t windowEnd = std::uint64_t{m_windowStart} + m_window.size();
        if (begin >= m_windowStart && end <= windowEnd)
            std::memcpy(m_window.data() + (begin - m_windowStart), buffer, n);
        else if (begin < windowEnd && end > m_windowStart)
            m_window.clear();
    }
    m_sizeKnown = false;
    m_position += n;
}

void CComStreamWrapper::WriteU16(std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Write(bytes, 2);
}

void CComStreamWrapper::WriteU32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Write(bytes, 4);
}

} // namespace Xls
