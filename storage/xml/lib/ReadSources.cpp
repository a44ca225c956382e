#include "storage/xml/lib/ReadSources.h"

#include "foundation/Cast.h"
#include "foundation/Stream.h"

namespace XmlLib::Stream {

size_t Read::CFile::Read(void* buffer, size_t size)
{
    if (!m_file || size == 0)
        return 0;
    return std::fread(buffer, 1, size, m_file);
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
