#include "storage/xml/lib/StreamWriter.h"

namespace XmlLib::Stream::Write {

// The message the book's save operations show when the file could not take
// the whole document (no file, a full disk, a lost device).
static const char16_t* const kWriteFailedMessage = u"The file could not be written completely.";

void CFile::Write(const char* bytes, size_t count)
{
    if (count == 0)
        return;
    if (!m_file || std::fwrite(bytes, 1, count, m_file) != count)
        throw Serialization::CException(kWriteFailedMessage);
}

void CFile::Flush()
{
    if (!m_file || std::fflush(m_file) != 0 || std::ferror(m_file))
        throw Serialization::CException(kWriteFailedMessage);
}

template class CParser<CFile>;

} // namespace XmlLib::Stream::Write
