/*
 * Builds multi-byte values from single bytes by shifting, so neither the machine's byte order nor
 * the alignment of the data matters. Each read compares its width with what remains before it
 * moves, which keeps the position within the block and the unsigned subtraction in Remaining()
 * from wrapping. The writer only appends, so a value known later has to be patched through
 * Buffer().
 */
#include "storage/vbaproject/RecordBytes.h"

namespace VbStg::Impl {

std::uint8_t ByteReader::U8()
{
    if (Remaining() < 1)
        return 0;
    return m_bytes[m_position++];
}

std::uint16_t ByteReader::U16()
{
    if (Remaining() < 2)
        return 0;
    const std::uint16_t value = PeekU16();
    m_position += 2;
    return value;
}

std::uint32_t ByteReader::U32()
{
    if (Remaining() < 4)
        return 0;
    std::uint32_t value = 0;
    // Each byte is widened before the shift, since a plain int would be shifted into its sign bit
    // at 24. Bytes 78 56 34 12 give 0x12345678.
    for (unsigned i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(m_bytes[m_position + i]) << (8 * i);
    m_position += 4;
    return value;
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t count)
{
    if (Remaining() < count)
        return {};
    const auto bytes = m_bytes.subspan(m_position, count);
    m_position += count;
    return bytes;
}

std::span<const std::uint8_t> ByteReader::CountedBytes()
{
    const std::size_t count = U32();
    // Bytes() gives nothing when asked for too much, so the count is cut first: 10 with 6 left
    // yields those 6.
    const std::size_t available = count < Remaining() ? count : Remaining();
    return Bytes(available);
}

std::uint16_t ByteReader::PeekU16() const
{
    if (Remaining() < 2)
        return 0;
    return static_cast<std::uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
}

void ByteWriter::U16(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::U32(std::uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void ByteWriter::Utf16(std::u16string_view text)
{
    for (const char16_t unit : text)
        U16(static_cast<std::uint16_t>(unit));
}

std::u16string Utf16FromBytes(std::span<const std::uint8_t> bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

} // namespace VbStg::Impl
