#pragma once
// Little-endian fields read from a bounded block of bytes and appended to a
// growing buffer. A read past the end gives 0 (or nothing) and leaves the
// position where it was, so a short record never reads outside its bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VbStg::Impl {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    bool AtEnd() const { return m_position >= m_bytes.size(); }

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    // The next count bytes, or an empty span (position unchanged) when fewer
    // remain.
    std::span<const std::uint8_t> Bytes(std::size_t count);
    // A 32-bit byte count followed by that many bytes; only the bytes that
    // are there when the count runs past the end.
    std::span<const std::uint8_t> CountedBytes();
    // The 16-bit value at the position without moving; 0 past the end.
    std::uint16_t PeekU16() const;

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

class ByteWriter {
public:
    void U8(std::uint8_t value) { m_bytes.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Bytes(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void Bytes(std::string_view bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // UTF-16LE units.
    void Utf16(std::u16string_view text);

    std::vector<std::uint8_t>& Buffer() { return m_bytes; }
    const std::vector<std::uint8_t>& Buffer() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// UTF-16LE bytes as text; an odd last byte is dropped.
std::u16string Utf16FromBytes(std::span<const std::uint8_t> bytes);

} // namespace VbStg::Impl
