#pragma once
// Helpers shared by the XML library tests: a stream over bytes in memory,
// a handler that records what the reader hands out, and whole-document reads.

#include "storage/xml/lib/StreamReader.h"

#include "foundation/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace xml_test {

// Delivers at most `chunk` bytes per read, so refills fall anywhere.
class MemoryStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    explicit MemoryStream(std::string bytes, size_t chunk = 4096)
        : Spreadsheet::Stream(u"memory"), m_bytes(std::move(bytes)), m_chunk(chunk)
    {
    }
    const void* Cast(unsigned id) const override
    {
        return id == ReadableStream::TypeId() ? static_cast<const ReadableStream*>(this) : Stream::Cast(id);
    }
    void* Cast(unsigned id) override
    {
        return id == ReadableStream::TypeId() ? static_cast<ReadableStream*>(this) : Stream::Cast(id);
    }
    size_t Read(size_t size, void* buffer) override
    {
        const size_t n = std::min({size, m_chunk, m_bytes.size() - m_position});
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    std::string m_bytes;
    size_t m_chunk;
    size_t m_position = 0;
};

using Parser = XmlLib::Stream::Read::CParser<XmlLib::Stream::CWrapper>;

// Writes every element as <name attr=value...{text}children> into a trace.
struct Recorder {
    Parser& parser;
    std::string& trace;

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        trace += ' ';
        trace += name.View();
        trace += '=';
        trace += value.View();
    }
    void OnText(Utils::CStringRef text)
    {
        trace += '{';
        trace += text.View();
        trace += '}';
    }
    void OnChild(Utils::CStringRef name)
    {
        trace += '<';
        trace += name.View();
        Recorder child{parser, trace};
        parser.ReadElement(child);
        trace += '>';
    }
};

// The trace of the whole document; reader exceptions pass.
inline std::string ReadTrace(const std::string& document, size_t chunk = 4096,
                             XmlLib::Stream::Read::Limits limits = {})
{
    MemoryStream stream(document, chunk);
    XmlLib::Stream::CWrapper source(&stream);
    Parser parser(source, limits);
    std::string trace;
    Recorder top{parser, trace};
    XmlLib::Stream::Read::ReadDocument(parser, top);
    return trace;
}

} // namespace xml_test
