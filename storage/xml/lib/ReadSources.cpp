/*
 * Puts a C file, a block of memory and the program's own stream behind the same Read call, whose
 * result is the count of bytes delivered, 0 without a handle.
 */
#include "storage/xml/lib/ReadSources.h"

#include "foundation/Cast.h"
#include "foundation/Stream.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace XmlLib::Stream {

size_t Read::CFile::Read(void* buffer, size_t size)
{
    if (!m_file || size == 0)
        return 0;
    return std::fread(buffer, 1, size, m_file);
}

Read::CMemory::CMemory(Platform::FileBytes& lastReading) noexcept
    : m_data(reinterpret_cast<const char*>(lastReading.Data())), m_size(lastReading.Size()), m_lastReading(&lastReading)
{
}

void Read::CMemory::GiveBack(const char* from, const char* to) noexcept
{
    // Null when built from a plain pointer and size; such memory is left alone.
    if (m_lastReading)
        m_lastReading->GiveBack(from, to);
}

size_t Read::CMemory::Read(void* buffer, size_t size)
{
    // The position never passes the size, so the subtraction cannot wrap: with 10 bytes, 8 of them
    // read, a request for 4 delivers 2.
    const size_t count = std::min(size, m_size - m_position);
    if (count > 0)
        std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

CWrapper::CWrapper(Spreadsheet::Stream* stream) noexcept
    : m_readable(stream ? Spreadsheet::Cast::To<Spreadsheet::ReadableStream>(stream) : nullptr)
{
}

size_t CWrapper::Read(void* buffer, size_t size)
{
    if (!m_readable || size == 0)
        return 0;
    return m_readable->Read(size, buffer);
}

} // namespace XmlLib::Stream
