#pragma once
// The buffered forward-only writer of the XML book format: UTF-8 on one
// line, no tree, no second pass. A sink that cannot take the bytes fails the
// save with Serialization::CException rather than leaving a cut-off file
// that reports success.

#include "foundation/SerializationError.h"
#include "storage/xml/lib/ValueText.h"

#include "foundation/Invalid.h"
#include "foundation/Utf.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace XmlLib::Stream::Write {

// A C file opened "wb" by the caller, who also closes it. Throws
// Serialization::CException when the file is missing or takes fewer bytes
// than given.
class CFile {
public:
    explicit CFile(std::FILE* file) noexcept : m_file(file) {}
    void Write(const char* bytes, size_t count);
    // Pushes the C library's own buffer to the file, so that a full disk is
    // noticed before the save reports success.
    void Flush();

private:
    std::FILE* m_file;
};

// Bytes gathered in memory, for a save that replaces its file in one step
// once the whole document is written.
class CBytes {
public:
    void Write(const char* data, size_t count) { bytes.insert(bytes.end(), data, data + count); }
    void Flush() {}

    std::vector<uint8_t> bytes;
};

template <class Sink>
class CParser {
public:
    explicit CParser(Sink& sink) : m_sink(sink) {}
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Running count of bytes produced since the start.
    uint64_t Written() const noexcept { return m_written; }

    void Write(const char* bytes, size_t count)
    {
        if (!bytes || count == 0)
            return;
        if (m_pending + count > m_buffer.size())
            m_buffer.resize(m_buffer.size() + std::max(m_pending + count - m_buffer.size(), kGrowStep));
        std::memcpy(m_buffer.data() + m_pending, bytes, count);
        m_pending += count;
        m_written += count;
    }

    // The all-ones length means "up to the NUL".
    void WriteText(const char* text, size_t length = Utils::Invalid<size_t>)
    {
        if (!text)
            return;
        Write(text, length == Utils::Invalid<size_t> ? std::strlen(text) : length);
    }

    void WriteEscaped(std::string_view text)
    {
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            RefuseUncarried(text[i]);
            const char* escape = EscapeOf(text[i]);
            if (!escape)
                continue;
            Write(text.data() + run, i - run);
            WriteText(escape);
            run = i + 1;
        }
        Write(text.data() + run, text.size() - run);
    }

    void WriteEscaped(const char* text)
    {
        if (text)
            WriteEscaped(std::string_view(text));
    }

    // Converted in pieces so that no conversion buffer grows with the text;
    // a piece never ends inside a surrogate pair.
    void WriteWide(std::u16string_view text)
    {
        while (!text.empty()) {
            size_t piece = std::min(text.size(), kWidePiece);
            if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] < 0xDC00)
                --piece;
            WriteEscaped(Utils::ToUtf8(text.substr(0, piece)));
            text.remove_prefix(piece);
        }
    }

    // Two upper-case hexadecimal digits per byte, high nibble first.
    void WriteHex(const uint8_t* bytes, size_t count)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        for (size_t i = 0; bytes && i < count; ++i) {
            const char pair[2] = {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
            Write(pair, 2);
        }
    }

    void WriteInt(int32_t value) { WriteText(std::to_string(value).c_str()); }

    // Hands the pending bytes to the sink: always when forced, otherwise only
    // once more than kFlushThreshold bytes wait.
    void Flush(bool force)
    {
        if (m_pending == 0 || (!force && m_pending <= kFlushThreshold))
            return;
        const size_t count = m_pending;
        m_pending = 0;
        m_sink.Write(m_buffer.data(), count);
    }

    void Finish()
    {
        Flush(true);
        m_sink.Flush();
        std::vector<char>().swap(m_buffer);
    }

    void WriteDeclaration()
    {
        WriteText("<?xml ");
        WriteAttribute("version", "1.0");
        WriteAttribute("encoding", "UTF-8");
        WriteText("?>");
    }

    void WriteAttribute(const char* name, std::u16string_view value)
    {
        if (BeginAttribute(name)) {
            WriteWide(value);
            WriteText("\"");
        }
    }
    void WriteAttribute(const char* name, const std::u16string& value) { WriteAttribute(name, std::u16string_view(value)); }
    void WriteAttribute(const char* name, const char16_t* value)
    {
        WriteAttribute(name, value ? std::u16string_view(value) : std::u16string_view());
    }
    void WriteAttribute(const char* name, const char* value)
    {
        if (BeginAttribute(name)) {
            WriteEscaped(value);
            WriteText("\"");
        }
    }
    void WriteAttribute(const char* name, const std::vector<uint8_t>& value)
    {
        if (BeginAttribute(name)) {
            WriteHex(value.data(), value.size());
            WriteText("\"");
        }
    }
    void WriteAttribute(const char* name, int32_t value)
    {
        if (BeginAttribute(name)) {
            WriteInt(value);
            WriteText("\"");
        }
    }
    void WriteAttribute(const char* name, uint16_t value) { WriteUnsignedAttribute(name, value); }
    void WriteAttribute(const char* name, uint8_t value) { WriteUnsignedAttribute(name, value); }
    void WriteAttribute(const char* name, bool value) { WriteAttribute(name, value ? "1" : "0"); }
    void WriteAttribute(const char* name, double value)
    {
        if (BeginAttribute(name)) {
            WriteText(DoubleText(value).c_str());
            WriteText("\"");
        }
    }

    // The kind attribute a value needs to read back as the same kind.
    void WriteValueKind(const _st_variant& value)
    {
        if (const char* kind = VariantKind(value))
            WriteAttribute(KindAttribute, kind);
    }

    // The text of a value, escaped; an empty text writes nothing.
    void WriteValue(const _st_variant& value)
    {
        // The value's text ends at a NUL: a string holding one is refused
        // rather than cut short.
        if (value.IsString() && value.GetString().find(u'\0') != std::u16string::npos)
            RefuseUncarried('\0');
        WriteEscaped(VariantText(value));
    }

    // A control character other than tab, line feed and carriage return has
    // no form in an XML file: the save fails with a message rather than
    // writing a file that cannot be opened again.
    static void RefuseUncarried(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r')
            return;
        static constexpr char digits[] = "0123456789ABCDEF";
        const std::u16string code{u'0', u'0', char16_t(digits[byte >> 4]), char16_t(digits[byte & 15])};
        throw Serialization::CException(u"A text of the book holds the control character U+" + code +
                                        u", which the file cannot carry.");
    }

    // The element template: "<name", the attributes, then the children or
    // the text; an element that produced neither takes the empty form
    // "<name ... />". Ends with a Flush without force.
    template <class Attributes, class Children>
    void WriteElement(const char* name, Attributes&& writeAttributes, Children&& writeChildren)
    {
        WriteText("<");
        WriteText(name);
        writeAttributes();
        WriteText(">");
        const uint64_t mark = m_written;
        writeChildren();
        if (m_written == mark) {
            // Take the optimistic ">" back: it is still in the buffer, since
            // flushing happens only at element ends.
            --m_pending;
            --m_written;
            WriteText(" />");
        } else {
            WriteText("</");
            WriteText(name);
            WriteText(">");
        }
        Flush(false);
    }

    template <class Attributes>
    void WriteElement(const char* name, Attributes&& writeAttributes)
    {
        WriteElement(name, std::forward<Attributes>(writeAttributes), [] {});
    }

private:
    static constexpr size_t kGrowStep = 4096;
    // The file is written in portions of more than this many bytes.
    static constexpr size_t kFlushThreshold = 3584;
    // UTF-16 units converted at a time.
    static constexpr size_t kWidePiece = 4095;

    static const char* EscapeOf(char c)
    {
        switch (c) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '~': return "&tilde;";
        default: return nullptr;
        }
    }

    bool BeginAttribute(const char* name)
    {
        if (!name || !*name)
            return false;
        WriteText(" ");
        WriteText(name);
        WriteText("=\"");
        return true;
    }

    void WriteUnsignedAttribute(const char* name, unsigned value)
    {
        if (BeginAttribute(name)) {
            WriteText(std::to_string(value).c_str());
            WriteText("\"");
        }
    }

    Sink& m_sink;
    std::vector<char> m_buffer;
    uint64_t m_written = 0;
    size_t m_pending = 0;
};

extern template class CParser<CFile>;

} // namespace XmlLib::Stream::Write
