#pragma once
// The forward-only pull reader of the XML book format. It keeps no tree:
// each element reader pulls its element's attributes and children as it
// goes. Names and values are handed out as views into the read buffer or a
// decode buffer, valid until the next read or decode.
//
// A handler of ReadElement has OnAttribute(name, value) and OnChild(name);
// an element with text also has OnText(text). OnChild either reads the child
// (ReadElement with its own handler) or leaves it, and then it is skipped.

#include "storage/xml/lib/Entities.h"
#include "storage/xml/lib/ReadSources.h"
#include "storage/xml/lib/ReaderExceptions.h"

#include "foundation/StringRef.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace XmlLib::Stream::Read {

// Bounds that keep hostile input from exhausting the stack or the memory.
struct Limits {
    // The book format nests a dozen levels at most; 256 is the depth XML
    // parsers commonly allow by default.
    uint32_t maxDepth = 256;
    // One element's start tag and text must fit the read buffer; pictures are
    // stored as hexadecimal attribute text, so this is generous.
    size_t maxElementBytes = size_t{256} << 20;
};

template <class Source>
class CParser {
public:
    explicit CParser(Source& source, Limits limits = {}) : m_source(source), m_limits(limits)
    {
        if constexpr (Contiguous) {
            const std::string_view whole = source.Whole();
            m_data = whole.data();
            m_length = whole.size();
        }
    }
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // The next byte without consuming it; 0 at the end of input.
    char Peek()
    {
        if (m_position == m_length)
            Refill();
        return m_position < m_length ? m_data[m_position] : '\0';
    }

    // The next byte, consumed; 0 at the end of input (nothing consumed then).
    char Next()
    {
        if (m_position == m_length)
            Refill();
        if (m_position >= m_length)
            return '\0';
        ++m_consumed;
        return m_data[m_position++];
    }

    void Unget()
    {
        if (m_position > 0) {
            --m_position;
            --m_consumed;
        }
    }

    // True only at the real end of input (a NUL byte is not the end).
    bool AtEnd()
    {
        if (m_position == m_length)
            Refill();
        return m_position >= m_length;
    }

    // Running count of consumed bytes; an element reader that leaves it
    // unchanged has not taken its child.
    uint64_t Consumed() const noexcept { return m_consumed; }

    // Discards the consumed bytes once enough of them lie before the
    // position. Only at element starts: views handed out earlier point into
    // the buffer.
    void Compact()
    {
        if (Contiguous || m_position < kCompactThreshold)
            return;
        AdvanceLocation(m_position);
        std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(m_length), m_buffer.begin());
        m_length -= m_position;
        m_position = 0;
        m_data = m_buffer.data();
    }

    void SkipSpaces()
    {
        for (;;) {
            const char c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            Next();
        }
    }

    void Expect(char expected)
    {
        const char c = Next();
        if (c != expected)
            throw Exceptions::CCharacterExpected(expected, LineAt(LastByteOffset(c)), ColumnAt(LastByteOffset(c)));
    }

    void ExpectText(const char* text)
    {
        for (; *text; ++text)
            Expect(*text);
    }

    // A name: every byte up to a delimiter or the end of input; may be empty.
    Utils::CStringRef ReadName()
    {
        const size_t start = m_position;
        while (!IsNameDelimiter(Peek()))
            Next();
        return View(start, m_position);
    }

    // Raw text up to "<", ">", the end of input or the delimiter (0 for none).
    Utils::CStringRef ReadText(char delimiter)
    {
        const size_t start = m_position;
        for (;;) {
            const char c = Peek();
            if (c == '\0' || c == '<' || c == '>' || (delimiter != '\0' && c == delimiter))
                break;
            Next();
        }
        return View(start, m_position);
    }

    template <class Handler>
    void ReadAttributes(Handler& handler)
    {
        for (;;) {
            SkipSpaces();
            const char c = Peek();
            if (c == '/' || c == '>' || c == '?')
                return;
            const size_t nameStart = m_position;
            const Utils::CStringRef name = ReadName();
            if (name.IsEmpty())
                throw Exceptions::CAtributeExpected(LineAt(m_position), ColumnAt(m_position));
            const auto nameLength = name.Length();
            Expect('=');
            const bool quoted = Peek() == '"';
            if (quoted)
                Next();
            const Utils::CStringRef raw = ReadText(quoted ? '"' : '\0');
            // The value's refill may have moved the buffer under the name.
            const Utils::CStringRef rebased(m_data + nameStart, nameLength);
            handler.OnAttribute(rebased, DecodeValue(raw, m_attributeHeap));
            ReleaseHeap(m_attributeHeap);
            if (quoted)
                Expect('"');
        }
    }

    void SkipAttributes()
    {
        NoHandler none;
        ReadAttributes(none);
    }

    // The attributes of the declaration or the wrapper: version, encoding and
    // standalone are recognised and, like any other, ignored.
    void ReadDeclarationAttributes() { SkipAttributes(); }

    // Reads the rest of an element whose name was just read.
    template <class Handler>
    void ReadElement(Handler& handler)
    {
        ReadElementWith(&handler);
    }

    void SkipElement() { ReadElementWith<NoHandler>(nullptr); }

    // Where the next unread byte stands, for messages of element readers.
    uint32_t Line() { return LineAt(m_position); }
    uint32_t Column() { return ColumnAt(m_position); }

    // Tells the source that `spent`, bytes of the document already read (a
    // long value converted as it went), will not be looked at again, so that
    // their memory may go where the source allows it. Their lines are
    // counted first: a later message still names the right place. Anything
    // but the source's own bytes before the position is left alone.
    void GiveBack(std::string_view spent)
    {
        if constexpr (requires(Source& s, const char* p) { s.GiveBack(p, p); }) {
            const auto begin = reinterpret_cast<uintptr_t>(spent.data());
            const auto base = reinterpret_cast<uintptr_t>(m_data);
            if (spent.empty() || !m_data || begin < base || begin - base + spent.size() > m_position)
                return;
            const size_t end = begin - base + spent.size();
            if (end > m_locationFrom) {
                CountLocation(m_locationFrom, end);
                m_locationFrom = end;
            }
            m_source.GiveBack(spent.data(), spent.data() + spent.size());
        }
    }

private:
    // Bytes of a 4096-byte buffer that may lie before the position before
    // the buffer is compacted; keeps the buffer at 4096 bytes for ordinary
    // documents.
    static constexpr size_t kCompactThreshold = 3585;
    static constexpr size_t kRefillStep = 4096;
    // A source that holds the whole document in memory is read in place:
    // no copy into a read buffer, however long an element is.
    static constexpr bool Contiguous = requires(Source& s) { s.Whole(); };

    struct NoHandler {
        void OnAttribute(Utils::CStringRef, Utils::CStringRef) {}
        void OnChild(Utils::CStringRef) {}
    };

    struct DepthGuard {
        explicit DepthGuard(CParser& parser) : m_parser(parser)
        {
            if (++m_parser.m_depth > m_parser.m_limits.maxDepth) {
                --m_parser.m_depth;
                throw Exceptions::CLimitExceeded(
                    "elements nested deeper than " + std::to_string(m_parser.m_limits.maxDepth),
                    m_parser.Line(), m_parser.Column());
            }
        }
        ~DepthGuard() { --m_parser.m_depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        CParser& m_parser;
    };

    static bool IsNameDelimiter(char c)
    {
        switch (c) {
        case '\0': case '\t': case '\n': case '\r': case ' ': case '!': case '"': case '\'': case '(': case ')':
        case '/': case '<': case '=': case '>': case '[': case '\\': case ']': case '{': case '}':
            return true;
        default:
            return false;
        }
    }

    template <class Handler>
    void ReadElementWith(Handler* handler)
    {
        DepthGuard depth(*this);
        Compact();
        if (handler)
            ReadAttributes(*handler);
        else
            SkipAttributes();
        char c = Next();
        if (c == '/') {
            Expect('>');
            return;
        }
        if (c != '>')
            ThrowInvalidCharacter(c);
        const size_t textStart = m_position;
        SkipSpaces();
        const size_t afterSpaces = m_position;
        ReadText('\0');
        // Layout between elements is not text, so leading spaces are dropped,
        // except for a handler whose text is data (code, string values): it
        // gets its text as written, spaces only too when no child follows.
        constexpr bool keepsSpaces = KeepsLeadingSpaces<Handler>();
        const bool hasWords = m_position != afterSpaces;
        if (hasWords)
            DeliverText(handler, View(keepsSpaces ? textStart : afterSpaces, m_position));
        for (bool first = true;; first = false) {
            c = Next();
            if (c != '<')
                ThrowInvalidCharacter(c);
            if (Peek() == '/') {
                if (keepsSpaces && first && !hasWords && afterSpaces != textStart)
                    DeliverText(handler, View(textStart, afterSpaces));
                Next();
                ReadName();  // not compared with the element's name
                Expect('>');
                return;
            }
            const Utils::CStringRef name = ReadName();
            const uint64_t before = m_consumed;
            if (handler)
                handler->OnChild(name);
            if (m_consumed == before)
                SkipElement();
            SkipSpaces();
        }
    }

    template <class Handler>
    static constexpr bool KeepsLeadingSpaces()
    {
        if constexpr (requires { Handler::KeepsLeadingSpaces; })
            return Handler::KeepsLeadingSpaces;
        else
            return false;
    }

    template <class Handler>
    void DeliverText(Handler* handler, Utils::CStringRef raw)
    {
        const Utils::CStringRef text = DecodeValue(raw, m_textHeap);
        if constexpr (requires { handler->OnText(text); }) {
            if (handler)
                handler->OnText(text);
        }
        ReleaseHeap(m_textHeap);
    }

    // Short values decode into the shared buffer, longer ones into a heap
    // buffer of the reader, whatever their length; a long one without an
    // entity is handed out as it stands, so a large picture or text is not
    // copied once more.
    Utils::CStringRef DecodeValue(Utils::CStringRef raw, std::vector<char>& heap)
    {
        const auto length = static_cast<size_t>(raw.Length());
        if (length < DecodeBufferSize)
            return DecodeEntities(raw);
        if (raw.View().find('&') == std::string_view::npos)
            return raw;
        heap.resize(length + 1);
        return DecodeEntities(raw, heap.data(), heap.size());
    }

    // A long text's buffer is not kept once the text has been handled.
    static void ReleaseHeap(std::vector<char>& heap)
    {
        if (heap.capacity() > DecodeBufferSize)
            std::vector<char>().swap(heap);
    }

    [[noreturn]] void ThrowInvalidCharacter(char last)
    {
        const size_t at = LastByteOffset(last);
        throw Exceptions::CInvalidCharacter(LineAt(at), ColumnAt(at));
    }

    // The offset of the byte that a failed Next returned: consumed unless it
    // was the end of input.
    size_t LastByteOffset(char last) const
    {
        return (last != '\0' || (m_position > 0 && m_position <= m_length && m_data[m_position - 1] == '\0'))
                   ? m_position - 1
                   : m_position;
    }

    void Refill()
    {
        if constexpr (Contiguous)
            return;
        if (m_buffer.size() == m_length) {
            if (m_buffer.size() >= m_limits.maxElementBytes)
                throw Exceptions::CLimitExceeded(
                    "element larger than " + std::to_string(m_limits.maxElementBytes) + " bytes", Line(), Column());
            m_buffer.resize(m_buffer.size() + kRefillStep);
        }
        const size_t request = m_buffer.size() - m_length;
        const size_t delivered = std::min(m_source.Read(m_buffer.data() + m_length, request), request);
        m_length += delivered;
        m_data = m_buffer.data();
    }

    Utils::CStringRef View(size_t start, size_t end) const
    {
        return Utils::CStringRef(m_data + start, static_cast<int32_t>(end - start));
    }

    // Lines and columns of bytes discarded by compaction are counted as they
    // go; the rest is counted from the buffer when a location is asked for.
    void AdvanceLocation(size_t end)
    {
        for (size_t i = 0; i < end; ++i)
            StepLocation(m_data[i], m_baseLine, m_baseColumn);
    }

    static void StepLocation(char c, uint32_t& line, uint32_t& column)
    {
        if (c == '\n') {
            ++line;
            column = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;  // continuation bytes belong to the character before
        }
    }

    // The location at m_locationFrom moves on to `end`, counted at the speed
    // of a search: lines by their line feeds, the column from the last one.
    void CountLocation(size_t from, size_t end)
    {
        const char* first = m_data + from;
        const char* last = m_data + end;
        if (const auto lines = std::count(first, last, '\n')) {
            m_baseLine += static_cast<uint32_t>(lines);
            m_baseColumn = 0;
            first = std::find(std::make_reverse_iterator(last), std::make_reverse_iterator(first), '\n').base();
        }
        m_baseColumn += static_cast<uint32_t>(
            std::count_if(first, last, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    // Counted from the last place known; bytes before it, which may have been
    // given back, are never read again.
    uint32_t LineAt(size_t offset) const
    {
        uint32_t line = m_baseLine, column = m_baseColumn;
        for (size_t i = m_locationFrom; i < offset && i < m_length; ++i)
            StepLocation(m_data[i], line, column);
        return line;
    }

    uint32_t ColumnAt(size_t offset) const
    {
        uint32_t line = m_baseLine, column = m_baseColumn;
        for (size_t i = m_locationFrom; i < offset && i < m_length; ++i)
            StepLocation(m_data[i], line, column);
        return column + 1;
    }

    Source& m_source;
    Limits m_limits;
    std::vector<char> m_buffer;
    const char* m_data = nullptr;  // the source's bytes, or the buffer's
    uint64_t m_consumed = 0;
    size_t m_length = 0;
    size_t m_position = 0;
    uint32_t m_depth = 0;
    // The location of the byte at m_locationFrom (of the buffer's first byte
    // when reading through a buffer, where m_locationFrom stays 0).
    uint32_t m_baseLine = 1;
    uint32_t m_baseColumn = 0;
    size_t m_locationFrom = 0;
    std::vector<char> m_attributeHeap;
    std::vector<char> m_textHeap;
};

// Reads the prolog (an optional UTF-8 byte-order mark, then the declaration
// or the xml wrapper) and hands every top-level element's name to
// handler.OnChild; elements it does not take are skipped.
template <class Source, class Handler>
void ReadDocument(CParser<Source>& parser, Handler& handler)
{
    if (parser.Peek() == '\xEF') {  // a UTF-8 byte-order mark
        parser.Next();
        parser.Expect('\xBB');
        parser.Expect('\xBF');
    }
    parser.Expect('<');
    const uint32_t line = parser.Line(), column = parser.Column();
    const bool declaration = parser.Peek() == '?';
    if (declaration)
        parser.Next();
    if (!parser.ReadName().EqualsNoCase("xml"))
        throw Exceptions::CXmlTagMissed(line, column);
    parser.ReadDeclarationAttributes();
    parser.ExpectText(declaration ? "?>" : ">");
    for (;;) {
        parser.SkipSpaces();
        if (parser.AtEnd())
            return;
        parser.Expect('<');
        if (parser.Peek() == '/') {
            if (!declaration) {
                parser.Next();
                // The wrapper's end tag, in any letter case like its start tag.
                for (const char* p = "xml"; *p; ++p) {
                    if (static_cast<char>(parser.Peek() | 0x20) == *p)
                        parser.Next();
                    else
                        parser.Expect(*p);  // consumes the wrong byte and throws
                }
                parser.Expect('>');
            }
            return;
        }
        const Utils::CStringRef name = parser.ReadName();
        const uint64_t before = parser.Consumed();
        handler.OnChild(name);
        if (parser.Consumed() == before)
            parser.SkipElement();
    }
}

extern template class CParser<CFile>;
extern template class CParser<CWrapper>;

} // namespace XmlLib::Stream::Read
