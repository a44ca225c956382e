#pragma once
// The narrow-text steps of the XML document model: skipping names, spaces
// and attribute values, scanning a start tag, and turning element and
// attribute texts into values and back. All of them work on the document's
// text by byte offsets and never read past its end.

#include "foundation/Variant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace XmlLib {

// The format error of the document model, with the byte offset in the
// document's text where the structure broke.
class CExceptionInvalidFormat : public std::exception {
public:
    CExceptionInvalidFormat(std::string description, size_t offset);
    size_t Offset() const noexcept { return m_offset; }
    const std::string& Description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_description;
    size_t m_offset;
    std::string m_text;
};

namespace Parser {

// The steps below run for every name, space and value of a large part's
// tags: they live here so that the scans of every reader take them inline.
namespace detail {
// The bytes that end a name, and those that end an unquoted value, by byte.
inline constexpr auto kNameEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<', '?', '\0'})
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();
inline constexpr auto kValueEnds = [] {
    std::array<bool, 256> ends{};
    for (const char c : {' ', '\t', '\n', '\r', '/', '=', '>', '\0'})
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();
inline bool IsDocumentSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
[[noreturn]] void ThrowQuoteMissing(size_t pos);
} // namespace detail

inline size_t SkipSpaces(std::string_view text, size_t pos)
{
    while (pos < text.size() && detail::IsDocumentSpace(text[pos]))
        ++pos;
    return pos;
}
// A name (a leading "?" included) up to a space, "/", ">", "=", "<", "?" or
// the end.
inline size_t SkipName(std::string_view text, size_t pos)
{
    // The declaration's name begins with its question mark.
    if (pos < text.size() && text[pos] == '?')
        ++pos;
    while (pos < text.size() && !detail::kNameEnds[static_cast<unsigned char>(text[pos])])
        ++pos;
    return pos;
}
// A value in double or single quotes (past the closing quote; throws when
// it is missing), or an unquoted run up to a space, "/", "=" or ">".
inline size_t SkipValue(std::string_view text, size_t pos)
{
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        // Values are short: a plain loop beats a library search per value.
        const char quote = text[pos];
        for (size_t close = pos + 1; close < text.size(); ++close)
            if (text[close] == quote)
                return close + 1;
        detail::ThrowQuoteMissing(pos);
    }
    while (pos < text.size() && !detail::kValueEnds[static_cast<unsigned char>(text[pos])])
        ++pos;
    return pos;
}

// At a "<": past a comment, a processing instruction or a CDATA section;
// npos when an element's start or end tag begins there. A document type
// declaration (or any other "<!") throws: its entities could expand without
// bound, and the parts never need one.
size_t SkipMarkup(std::string_view text, size_t lessThan);
// Past spaces, comments and processing instructions.
size_t SkipPrologue(std::string_view text, size_t pos);
// The "<" of the last start or end tag that begins before pos, stepping over
// comments, instructions and CDATA sections; npos when there is none.
size_t PreviousTagStart(std::string_view text, size_t pos);

// The character data of an element from the end of its start tag to its
// first child or end tag: texts with their entities decoded, CDATA sections
// as they stand, comments and instructions left out. end receives where
// that content stops.
std::string ElementContent(std::string_view text, size_t from, size_t* end = nullptr);

// One start tag, scanned from the byte after its "<".
struct StartTag {
    size_t nameEnd = 0;
    size_t attributesEnd = 0;  // at the "/", ">" or "?" that closes the tag
    size_t end = 0;            // past the tag's last byte
    bool empty = false;        // "<e ... />" or the declaration's "?>"
};

// Throws CExceptionInvalidFormat for a missing "=", a missing closing quote
// or a tag cut off by the end of the text.
StartTag ScanStartTag(std::string_view text, size_t afterLessThan);

// Calls visit(name, rawValue) for each attribute of a scanned start tag.
template <class Visit>
void ForEachAttribute(std::string_view text, const StartTag& tag, Visit&& visit)
{
    size_t pos = tag.nameEnd;
    for (;;) {
        pos = SkipSpaces(text, pos);
        if (pos >= tag.attributesEnd)
            return;
        const size_t nameEnd = SkipName(text, pos);
        const std::string_view name = text.substr(pos, nameEnd - pos);
        pos = SkipSpaces(text, nameEnd) + 1;  // past "=", which the scan checked
        pos = SkipSpaces(text, pos);
        const size_t valueEnd = SkipValue(text, pos);
        std::string_view value = text.substr(pos, valueEnd - pos);
        if (!value.empty() && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        visit(name, value);
        pos = valueEnd;
    }
}

// One element scanned from its "<" to past its end tag, as a document's
// index scans it: onStartTag(afterLessThan, depth, tag) for the element's
// start tag and each one inside it once scanned, depth counted from the
// given one. End tags
// close the innermost open element whatever their names. Throws
// CExceptionInvalidFormat where the structure breaks, also when the text
// ends before the element does. A raw '>' in element text breaks it too,
// unless rawGreater is given: it then counts them.
template <class OnStartTag>
size_t ScanElementTags(std::string_view text, size_t lessThan, uint32_t depth, OnStartTag&& onStartTag,
                       size_t* rawGreater = nullptr)
{
    size_t pos = lessThan;
    uint32_t open = 0;
    for (;;) {
        const StartTag tag = ScanStartTag(text, pos + 1);
        // Edits write end tags by the element's name and find them again by
        // scanning back from the next element, where "]]>" and "-->" close a
        // CDATA section or a comment: such a name, start or end, is refused.
        const std::string_view name = text.substr(pos + 1, tag.nameEnd - (pos + 1));
        if (name.ends_with("]]") || name.ends_with("--"))
            throw CExceptionInvalidFormat("element name ending in '" + std::string(name.substr(name.size() - 2)) + "'",
                                          pos + 1);
        onStartTag(pos + 1, depth + open, tag);
        pos = tag.end;
        if (!tag.empty)
            ++open;
        else if (open == 0)
            return pos;
        // The content of the innermost open element, up to its next tag.
        for (;;) {
            while (pos < text.size() && text[pos] != '<' && text[pos] != '>')
                ++pos;
            if (pos >= text.size())
                throw CExceptionInvalidFormat("element not closed", pos);
            if (text[pos] == '>') {
                if (!rawGreater)
                    throw CExceptionInvalidFormat("'>' in element text", pos);
                ++*rawGreater;
                ++pos;
                continue;
            }
            // Comments, instructions and character data are content too;
            // only "<!" and "<?" open them, so the tags (nearly every "<")
            // are not looked up.
            if (pos + 1 < text.size() && (text[pos + 1] == '!' || text[pos + 1] == '?')) {
                const size_t past = SkipMarkup(text, pos);
                if (past != std::string_view::npos) {
                    pos = past;
                    continue;
                }
            }
            if (pos + 1 < text.size() && text[pos + 1] == '/') {
                // "</?>" would be taken for the end of an instruction when
                // an edit scans back for this end tag.
                if (pos + 2 < text.size() && text[pos + 2] == '?')
                    throw CExceptionInvalidFormat("element name expected", pos + 2);
                const size_t close = SkipSpaces(text, SkipName(text, pos + 2));
                if (close >= text.size() || text[close] != '>')
                    throw CExceptionInvalidFormat("'>' expected", close);
                const std::string_view tail = text.substr(close - 2, 3);
                if (tail == "]]>" || tail == "-->")
                    throw CExceptionInvalidFormat("end tag name ending in '" + std::string(tail.substr(0, 2)) + "'",
                                                  pos);
                pos = close + 1;
                if (--open == 0)
                    return pos;
                continue;
            }
            break;  // a child's start tag
        }
    }
}

// Decodes the entities of an element or attribute text ("&quot;", "&circ;",
// "&tilde;", "&apos;", "&amp;", "&gt;", "&lt;") and numeric character
// references ("&#65;", "&#x41;") in one pass; anything else stays as it is.
std::string DecodeText(std::string_view text);

// The value rule of the model: "007" and "1.50" stay strings, "true" and
// "false" are Booleans, number texts ("1,234") numbers, the rest strings with
// their "_xHHHH_" escapes replaced.
_st_variant TextToValue(std::string_view text);

// The text a value is written as, escaped for an attribute or element text:
// Booleans "true"/"false", everything else by _st_variant::ToString.
std::string ValueToText(const _st_variant& value);

} // namespace Parser

} // namespace XmlLib
