/*
 * Works on raw XML text by byte offset: finds where tags and other markup begin and end, and
 * converts character data to and from typed values. The scanners keep no state between calls; each
 * takes a position and gives back a position in the same text, so a caller chains them, feeding
 * one result into the next. Broken structure throws with the offset, while a reference or escape
 * that cannot be read stays in the text as it is. Reading goes through DecodeText first and
 * TextToValue after it, because TextToValue does not resolve entities; ValueToText makes the way
 * back and escapes in the same step.
 */
#include "storage/xml/lib/DocumentText.h"

#include "storage/xml/lib/Scramble.h"

#include "foundation/NumberText.h"
#include "foundation/Utf.h"

#include <array>

namespace XmlLib {

CExceptionInvalidFormat::CExceptionInvalidFormat(std::string description, size_t offset)
    : m_description(std::move(description)), m_offset(offset)
{
    // Built from the member, because the parameter was already moved into it and no longer holds
    // the description.
    m_text = "offset " + std::to_string(offset) + ": " + m_description;
}

namespace Parser {

void detail::ThrowQuoteMissing(size_t pos) { throw CExceptionInvalidFormat("closing quote missing", pos); }

// Checks one start tag and records its boundaries without storing the attributes. For <a b="1"/>
// with afterLessThan 1, nameEnd is 2, attributesEnd is 8 (the slash) and end is 10, one past the
// last byte.
StartTag ScanStartTag(std::string_view text, size_t afterLessThan)
{
    StartTag tag;
    tag.nameEnd = SkipName(text, afterLessThan);
    if (tag.nameEnd == afterLessThan || text.substr(afterLessThan, tag.nameEnd - afterLessThan) == "?")
        throw CExceptionInvalidFormat("element name expected", afterLessThan);
    // The name of a declaration includes its "?", which is why a "?" alone was refused above.
    // Reading this byte relies on the name not being empty.
    const bool declaration = text[afterLessThan] == '?';
    size_t pos = tag.nameEnd;
    for (;;) {
        pos = SkipSpaces(text, pos);
        // A zero byte counts as the end of the text.
        if (pos >= text.size() || text[pos] == '\0')
            throw CExceptionInvalidFormat("start tag not closed", pos);
        const char c = text[pos];
        // "?>" must close a declaration and "/>" an ordinary element; mixing them throws. Both set
        // empty, since neither form has content or an end tag.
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

// Gives the position after a comment, CDATA section or processing instruction, or npos when the
// "<" begins an ordinary tag. Callers use npos as the signal to stop, so it is no error; unclosed
// markup throws instead.
size_t SkipMarkup(std::string_view text, size_t lessThan)
{
    const auto past = [&](std::string_view open, std::string_view close, const char* what) {
        // The search starts behind the opener, so that "<!-->" does not close itself with its own
        // dashes.
        const size_t at = text.find(close, lessThan + open.size());
        if (at == std::string_view::npos)
            throw CExceptionInvalidFormat(what, lessThan);
        // Edits find markup again by scanning back from its end to the last
        // opener; an opener inside would send them to the wrong place.
        const size_t inner = text.find(open, lessThan + open.size());
        // npos is the largest size_t, so a missing second opener fails this test without a check
        // of its own.
        if (inner < at)
            throw CExceptionInvalidFormat("'" + std::string(open) + "' inside markup it opens", inner);
        return at + close.size();
    };
    // Start and end tags, nearly every "<" of a large part, are none of them.
    if (lessThan + 1 >= text.size() || (text[lessThan + 1] != '!' && text[lessThan + 1] != '?'))
        return std::string_view::npos;
    if (text.compare(lessThan, 4, "<!--") == 0)
        return past("<!--", "-->", "comment not closed");
    if (text.compare(lessThan, 9, "<![CDATA[") == 0)
        return past("<![CDATA[", "]]>", "CDATA section not closed");
    if (text.compare(lessThan, 2, "<?") == 0)
        return past("<?", "?>", "processing instruction not closed");
    // Must come after the comment and CDATA tests, whose openers also begin with "<!".
    if (text.compare(lessThan, 2, "<!") == 0)
        throw CExceptionInvalidFormat("document type declarations are not accepted", lessThan);
    return std::string_view::npos;
}

// Stops at the first tag, at character data or at the end of the text. CDATA is tested before
// SkipMarkup, which would otherwise pass over it although it is content. A "<?xml" declaration at
// pos is skipped like any processing instruction.
size_t SkipPrologue(std::string_view text, size_t pos)
{
    for (;;) {
        pos = SkipSpaces(text, pos);
        if (pos >= text.size() || text[pos] != '<' || text.compare(pos, 9, "<![CDATA[") == 0)
            return pos;
        const size_t past = SkipMarkup(text, pos);
        if (past == std::string_view::npos)
            return pos;
        pos = past;
    }
}

// Looks backward for the last tag that ends before pos and gives its "<", or npos when there is
// none. In "<a><!--x-->" with pos 11, the ">" at 10 closes a comment opened at 3; the search goes
// on from there, finds the ">" at 2 and returns 0.
size_t PreviousTagStart(std::string_view text, size_t pos)
{
    while (pos > 0) {
        const size_t greater = text.rfind('>', pos - 1);
        if (greater == std::string_view::npos)
            return std::string_view::npos;
        const std::string_view before = text.substr(0, greater + 1);
        size_t open = std::string_view::npos;
        if (before.ends_with("-->"))
            open = text.rfind("<!--", greater);
        else if (before.ends_with("]]>"))
            open = text.rfind("<![CDATA[", greater);
        else if (before.ends_with("?>"))
            open = text.rfind("<?", greater);
        if (open == std::string_view::npos)
            return text.rfind('<', greater);
        // The opener lies left of the old pos, so each turn shortens the search and the loop ends.
        pos = open;
    }
    return std::string_view::npos;
}

// Decodes the character data from the given position up to the first tag, a bare ">" or the end of
// the text. The end position, when asked for, is an offset in the raw text and not the decoded
// length.
std::string ElementContent(std::string_view text, size_t from, size_t* end)
{
    // Nearly every content (a cell's value, a formula) is one plain text up
    // to its end tag: taken as it stands, without a search per character.
    size_t pos = from;
    while (pos < text.size() && text[pos] != '<' && text[pos] != '>' && text[pos] != '&')
        ++pos;
    if (pos >= text.size() || text[pos] == '>' ||
        (text[pos] == '<' && (pos + 1 >= text.size() || (text[pos + 1] != '!' && text[pos + 1] != '?')))) {
        if (end)
            *end = pos;
        return std::string(text.substr(from, pos - from));
    }
    // An "&", a comment, CDATA or an instruction was met, so the work starts over from the first
    // byte.
    std::string content;
    pos = from;
    for (;;) {
        const size_t next = std::min(text.find_first_of("<>", pos), text.size());
        content += DecodeText(text.substr(pos, next - pos));
        pos = next;
        if (pos >= text.size() || text[pos] != '<')
            break;
        const size_t past = SkipMarkup(text, pos);
        if (past == std::string_view::npos)
            break;
        // CDATA is copied without decoding, less its 9-byte opener and 3-byte closer. In
        // "a<![CDATA[<b]]>" pos is 1 and past is 15, so two bytes from 10 are taken: "<b". Other
        // markup adds nothing, and the texts on both sides of it join.
        if (text.compare(pos, 9, "<![CDATA[") == 0)
            content.append(text.substr(pos + 9, past - 3 - (pos + 9)));
        pos = past;
    }
    if (end)
        *end = pos;
    return content;
}

// Expects a code point up to 0x10FFFF that is no surrogate, as NumericReference ensures. 0x20AC
// takes the three-byte branch and gives E2 82 AC.
static void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// "&#NNN;" or "&#xHHH;" at the text's start: the length taken and the code
// point; 0 when it is none, or names no character XML allows.
static size_t NumericReference(std::string_view text, uint32_t& code)
{
    if (text.size() < 4 || text[1] != '#')
        return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    size_t pos = hex ? 3 : 2;
    uint64_t value = 0;
    const size_t first = pos;
    // At most eight digits are read, leading zeros included. A ninth would stand where the ";"
    // must be, so the reference is refused, and the value cannot overflow.
    for (; pos < text.size() && pos - first < 8; ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    if (pos == first || pos >= text.size() || text[pos] != ';')
        return 0;
    // Leaves out zero, most control characters, the surrogates D800 to DFFF, and FFFE and FFFF.
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                         (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
    if (!allowed)
        return 0;
    code = static_cast<uint32_t>(value);
    return pos + 1;
}

// One pass from left to right, and decoded output is not looked at again: "&amp;lt;" becomes
// "&lt;" and not "<".
std::string DecodeText(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    static const struct {
        std::string_view name;
        char value;
    } kNamed[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'},   {"&gt;", '>'},
                  {"&apos;", '\''}, {"&circ;", '^'}, {"&tilde;", '~'}};
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] != '&') {
            decoded += text[pos++];
            continue;
        }
        const std::string_view rest = text.substr(pos);
        uint32_t code = 0;
        if (const size_t length = NumericReference(rest, code)) {
            AppendUtf8(decoded, code);
            pos += length;
            continue;
        }
        bool named = false;
        for (const auto& entity : kNamed) {
            if (rest.starts_with(entity.name)) {
                decoded += entity.value;
                pos += entity.name.size();
                named = true;
                break;
            }
        }
        // An "&" that begins nothing known is kept, and reading goes on with the next byte.
        if (!named)
            decoded += text[pos++];
    }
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
        // The closing underscore of one escape cannot open the next: in "_x0041_x0042_" the second
        // match is at 6, below from (7), so the result is "Ax0042_". The length test must precede
        // the read of text[at + 6].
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

// The order of the tests decides the type. A leading zero not followed by a point keeps "007" as
// text, while "0" and "0.5" go on to the number test.
_st_variant TextToValue(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '0' && text[1] != '.')
        return _st_variant(ReplaceUnitEscapes(Utils::DecodeUtf8(text)));
    const Utils::CStringRef ref(text);
    if (ref.EqualsNoCase("true"))
        return _st_variant(true);
    if (ref.EqualsNoCase("false"))
        return _st_variant(false);
    // "1.50" stays text because a number would not carry its last zero; "100" has no point and
    // becomes a number.
    if (Utils::IsNumber(text) &&
        !(text.find('.') != std::string_view::npos && text.back() == '0'))
        return _st_variant(Utils::ParseNumber(text));
    return _st_variant(ReplaceUnitEscapes(Utils::DecodeUtf8(text)));
}

// Apostrophes are not escaped, so an attribute written with this text needs double quotes around
// it.
std::string ValueToText(const _st_variant& value)
{
    const std::string plain = value.Type() == VariantType::Boolean ? (value.ToBool() ? "true" : "false")
                                                                   : Utils::ToUtf8(value.ToString());
    std::string escaped;
    escaped.reserve(plain.size());
    // Each source byte is replaced at most once, so the "&" of an entity just added is not escaped
    // again. Bytes of multi-byte UTF-8 characters match none of the cases.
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
