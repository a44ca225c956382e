#include "storage/xml/lib/DocumentText.h"

#include "storage/xml/lib/Entities.h"
#include "storage/xml/lib/Scramble.h"

#include "foundation/NumberText.h"
#include "foundation/Utf.h"

namespace XmlLib {

CExceptionInvalidFormat::CExceptionInvalidFormat(std::string description, size_t offset)
    : m_description(std::move(description)), m_offset(offset)
{
    m_text = "offset " + std::to_string(offset) + ": " + m_description;
}

namespace Parser {

static bool IsDocumentSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipSpaces(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsDocumentSpace(text[pos]))
        ++pos;
    return pos;
}

static bool IsDocumentNameEnd(char c)
{
    return IsDocumentSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '?' || c == '\0';
}

size_t SkipName(std::string_view text, size_t pos)
{
    // The declaration's name begins with its question mark.
    if (pos < text.size() && text[pos] == '?')
        ++pos;
    while (pos < text.size() && !IsDocumentNameEnd(text[pos]))
        ++pos;
    return pos;
}

size_t SkipValue(std::string_view text, size_t pos)
{
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const size_t close = text.find(text[pos], pos + 1);
        if (close == std::string_view::npos)
            throw CExceptionInvalidFormat("closing quote missing", pos);
        return close + 1;
    }
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsDocumentSpace(c) || c == '/' || c == '=' || c == '>' || c == '\0')
            break;
        ++pos;
    }
    return pos;
}

StartTag ScanStartTag(std::string_view text, size_t afterLessThan)
{
    StartTag tag;
    tag.nameEnd = SkipName(text, afterLessThan);
    if (tag.nameEnd == afterLessThan || text.substr(afterLessThan, tag.nameEnd - afterLessThan) == "?")
        throw CExceptionInvalidFormat("element name expected", afterLessThan);
    const bool declaration = text[afterLessThan] == '?';
    size_t pos = tag.nameEnd;
    for (;;) {
        pos = SkipSpaces(text, pos);
        if (pos >= text.size() || text[pos] == '\0')
            throw CExceptionInvalidFormat("start tag not closed", pos);
        const char c = text[pos];
        if (c == '/' || c == '?') {
            if (pos + 1 >= text.size() || text[pos + 1] != '>' || (c == '?') != declaration)
                throw CExceptionInvalidFormat("'>' expected", pos + 1);
            tag.attributesEnd = pos;
            tag.end = pos + 2;
            tag.empty = true;
            return tag;
        }
        if (c == '>') {
            if (declaration)
                throw CExceptionInvalidFormat("'?>' expected", pos);
            tag.attributesEnd = pos;
            tag.end = pos + 1;
            return tag;
        }
        if (c == '<')
            throw CExceptionInvalidFormat("'>' expected", pos);
        const size_t nameEnd = SkipName(text, pos);
        if (nameEnd == pos)
            throw CExceptionInvalidFormat("attribute name expected", pos);
        pos = SkipSpaces(text, nameEnd);
        if (pos >= text.size() || text[pos] != '=')
            throw CExceptionInvalidFormat("'=' expected", pos);
        pos = SkipValue(text, SkipSpaces(text, pos + 1));
    }
}

std::string DecodeText(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string decoded(text.size() + 1, '\0');
    const Utils::CStringRef result = DecodeEntities(Utils::CStringRef(text), decoded.data(), decoded.size());
    decoded.resize(static_cast<size_t>(result.Length()));
    return decoded;
}

// "_xHHHH_" stands for the UTF-16 unit HHHH, in either letter case.
static std::u16string ReplaceUnitEscapes(std::u16string text)
{
    const auto isHex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    size_t at = text.find(u"_x");
    if (at == std::u16string::npos)
        return text;
    std::u16string out;
    out.reserve(text.size());
    size_t from = 0;
    for (; at != std::u16string::npos; at = text.find(u"_x", at + 1)) {
        if (at < from || at + 7 > text.size() || text[at + 6] != u'_')
            continue;
        if (!isHex(text[at + 2]) || !isHex(text[at + 3]) || !isHex(text[at + 4]) || !isHex(text[at + 5]))
            continue;
        out.append(text, from, at - from);
        char16_t unit = 0;
        for (size_t k = 2; k < 6; ++k)
            unit = static_cast<char16_t>(unit << 4 | HexDigitValue(static_cast<char>(text[at + k])));
        out.push_back(unit);
        from = at + 7;
    }
    out.append(text, from, std::u16string::npos);
    return out;
}

_st_variant TextToValue(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '0' && text[1] != '.')
        return _st_variant(ReplaceUnitEscapes(Utils::DecodeUtf8(text)));
    const Utils::CStringRef ref(text);
    if (ref.EqualsNoCase("true"))
        return _st_variant(true);
    if (ref.EqualsNoCase("false"))
        return _st_variant(false);
    if (Utils::IsNumber(text) &&
        !(text.find('.') != std::string_view::npos && text.back() == '0'))
        return _st_variant(Utils::ParseNumber(text));
    return _st_variant(ReplaceUnitEscapes(Utils::DecodeUtf8(text)));
}

std::string ValueToText(const _st_variant& value)
{
    const std::string plain = value.Type() == VariantType::Boolean ? (value.ToBool() ? "true" : "false")
                                                                   : Utils::ToUtf8(value.ToString());
    std::string escaped;
    escaped.reserve(plain.size());
    for (const char c : plain) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '>': escaped += "&gt;"; break;
        case '<': escaped += "&lt;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

} // namespace Parser

} // namespace XmlLib
