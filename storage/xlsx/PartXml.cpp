/*
 * Reads a parsed part as elements with namespaces, and converts the text forms that parts use.
 * CPart works out the parent of each document entry once; a CElement refers to its CPart by
 * pointer, so it must not outlive it, and looks up names, children and attributes on the document
 * at each call. Matching goes through Is and the attribute lookups, which resolve prefixes by
 * climbing the declaring scopes that CPart caches on first use. The other functions work on plain
 * text: part encoding, cell escapes, schema values, escaping and line ends.
 */
#include "storage/xlsx/PartXml.h"

#include "storage/xml/lib/DocumentText.h"

#include "foundation/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Xlsm::Xml {

using XmlLib::Parser::NodePtr;

// Only ASCII letters are folded, without a locale; the bytes of other UTF-8 characters must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Answers the first name that a second child repeats, or an empty view when none is repeated. The
// scan stops at the first repeat in document order: for children a, b, b, a it answers b. The view
// is the caller's own, so it lives as long as the text behind locals.
std::string_view TwinChild(const CElement& parent, std::initializer_list<std::string_view> locals)
{
    std::vector<bool> seen(locals.size());
    for (const CElement& child : parent.Children()) {
        size_t i = 0;
        for (const std::string_view local : locals) {
            if (child.Is(MainNs, local)) {
                if (seen[i])
                    return local;
                seen[i] = true;
            }
            ++i;
        }
    }
    return {};
}

// Converts in place and answers true only for UTF-16, told by its byte order mark or, without one,
// by a first '<' with a zero byte beside it. Other text is left untouched and gives false.
bool Utf16PartToUtf8(std::string& text)
{
    // Past the end this gives 0x100, which equals no byte, so the tests below need no length
    // check.
    const auto byte = [&](size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0x100u; };
    bool bigEndian = false;
    size_t start = 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        start = 2;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        bigEndian = true;
        start = 2;
    } else if (byte(0) == 0x00 && byte(1) == '<') {
        bigEndian = true;
    } else if (!(byte(0) == '<' && byte(1) == 0x00)) {
        return false;
    }
    std::u16string wide;
    wide.reserve((text.size() - start) / 2);
    // In little-endian order the bytes 3C 00 give 0x003C, which is '<'. An odd byte at the end is
    // dropped.
    for (size_t at = start; at + 1 < text.size(); at += 2)
        wide.push_back(static_cast<char16_t>(bigEndian ? byte(at) << 8 | byte(at + 1) : byte(at + 1) << 8 | byte(at)));
    text = ::Utils::ToUtf8(wide);
    // The declaration names the encoding the text now has.
    if (text.compare(0, 5, "<?xml") == 0) {
        const size_t end = text.find("?>");
        const size_t encoding = text.find("encoding", 0);
        // Every position has to lie before the declaration's end, so the word or a quote found
        // later in the content is not rewritten. A declaration that names no encoding stays as it
        // is.
        if (end != std::string::npos && encoding != std::string::npos && encoding < end) {
            const size_t open = text.find_first_of("\"'", encoding);
            const size_t close = open < end ? text.find(text[open], open + 1) : std::string::npos;
            if (close != std::string::npos && close < end)
                text.replace(open + 1, close - open - 1, "UTF-8");
        }
    }
    return true;
}

std::u16string Wide(std::string_view utf8) { return ::Utils::DecodeUtf8(utf8); }
std::string Narrow(std::u16string_view wide) { return ::Utils::ToUtf8(std::u16string(wide)); }

// Strict documents name the same vocabularies with other URIs.
bool SameNamespace(std::string_view bound, std::string_view wanted)
{
    if (bound == wanted)
        return true;
    static const std::pair<std::string_view, std::string_view> kStrict[] = {
        {"http://purl.oclc.org/ooxml/spreadsheetml/main", MainNs},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships", RelNs},
        {"http://purl.oclc.org/ooxml/drawingml/main", "http://schemas.openxmlformats.org/drawingml/2006/main"},
        {"http://purl.oclc.org/ooxml/drawingml/chart", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
        {"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing",
         "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
        {"http://purl.oclc.org/ooxml/drawingml/chartDrawing", "http://schemas.openxmlformats.org/drawingml/2006/chartDrawing"},
        {"http://purl.oclc.org/ooxml/drawingml/picture", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    };
    // The table works one way: a Strict URI bound in the document answers to the transitional one
    // asked for. Code that asks with the transitional URI matches both kinds of document.
    for (const auto& [strict, transitional] : kStrict)
        if (bound == strict && wanted == transitional)
            return true;
    return false;
}

namespace {

// Inlined: it is called for every attribute an element's read passes over.
[[gnu::always_inline]] inline std::pair<std::string_view, std::string_view> SplitName(std::string_view name)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return {std::string_view(), name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

} // namespace

// Entries stand in document order with their depth, so an entry's parent is the last one seen one
// level up. Depths 0, 1, 2, 1 give the parents none, 0, 1, 0. A null document leaves the list
// empty, and Root then answers an empty element.
CPart::CPart(XmlLib::Parser::DocumentPtr document) : m_document(std::move(document))
{
    if (!m_document)
        return;
    const uint32_t count = m_document->EntryCount();
    m_parents.assign(count, NoParent);
    std::vector<uint32_t> open;  // the last entry seen at each depth
    for (uint32_t entry = 0; entry < count; ++entry) {
        const uint32_t depth = m_document->EntryDepth(entry);
        // Deeper slots may still hold entries of an earlier branch; they do no harm, since a new
        // entry overwrites its own slot before its children read it.
        if (open.size() <= depth)
            open.resize(depth + 1, NoParent);
        m_parents[entry] = depth > 0 ? open[depth - 1] : NoParent;
        open[depth] = entry;
    }
}

// Answers the nearest entry, from this one upward, that carries an xmlns declaration, or NoParent
// when there is none. The answer is cached for every entry passed, so the next sibling stops
// climbing at its parent.
uint32_t CPart::DeclaringScope(uint32_t entry) const
{
    // The cache is sized and filled inside a const method, so even read-only use of one part from
    // several threads needs a lock. NoParent is a valid cached answer, which is why unknown has a
    // value of its own.
    if (m_scopes.empty())
        m_scopes.assign(m_parents.size(), kScopeUnknown);
    // Up to the first element whose scope is known or that declares; every
    // element passed on the way takes the scope found.
    uint32_t scope = NoParent;
    uint32_t found = NoParent;
    for (uint32_t at = entry; at != NoParent; at = m_parents[at]) {
        if (m_scopes[at] != kScopeUnknown) {
            scope = m_scopes[at];
            found = at;
            break;
        }
        bool declares = false;
        for (const auto& [name, value] : m_document->EntryAttributes(at))
            declares = declares || name == "xmlns" || name.starts_with("xmlns:");
        if (declares) {
            scope = m_scopes[at] = at;
            found = at;
            break;
        }
    }
    // The entry at found already has its scope. If the climb ran past the top, found is still
    // NoParent and the whole path is marked as having no declaration.
    for (uint32_t at = entry; at != found; at = m_parents[at])
        m_scopes[at] = scope;
    return scope;
}

// When entry 0 is the "?xml" declaration, the root element is looked for among that entry's
// children. A root of another name or namespace gives an empty element, so callers must test the
// answer.
CElement CPart::Root(std::string_view ns, std::string_view local) const
{
    if (!m_document || m_document->EntryCount() == 0)
        return {};
    const CElement first(this, 0);
    if (first.QualifiedName() != "?xml")
        return first.Is(ns, local) ? first : CElement();
    for (const CElement& child : first.Children())
        if (child.Is(ns, local))
            return child;
    return {};
}

std::string_view CElement::QualifiedName() const { return m_part->Document()->EntryName(m_entry); }
std::string_view CElement::Prefix() const { return SplitName(QualifiedName()).first; }
std::string_view CElement::LocalName() const { return SplitName(QualifiedName()).second; }
std::string CElement::Namespace() const { return Resolve(Prefix()); }

// Goes from one declaring element to the next above it, so the nearest binding of the prefix wins
// and elements without declarations are skipped. An empty answer means the prefix is unbound.
std::string CElement::Resolve(std::string_view prefix) const
{
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    // XML binds this prefix without a declaration, so the climb would normally find nothing for
    // it.
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    const auto& document = m_part->Document();
    for (uint32_t entry = m_part->DeclaringScope(m_entry); entry != CPart::NoParent;
         entry = m_part->DeclaringScope(m_part->ParentOf(entry))) {
        for (const auto& [name, value] : document->EntryAttributes(entry))
            if (name == attribute)
                return XmlLib::Parser::DecodeText(value);
        if (m_part->ParentOf(entry) == CPart::NoParent)
            break;
    }
    return {};
}

// An element whose namespace is unbound matches by its local name alone, so a part lacking its
// xmlns declarations can still be read. The name is compared first because resolving the namespace
// may climb the tree.
bool CElement::Is(std::string_view ns, std::string_view local) const
{
    if (!m_part || !EqualsNoCase(LocalName(), local))
        return false;
    const std::string bound = Namespace();
    return bound.empty() || SameNamespace(bound, ns);
}

// An element's descendants follow it directly, so the scan ends at the first entry that is no
// deeper. Grandchildren are passed over but still walked: the cost is that of the whole subtree,
// also for the filtered lookups below.
std::vector<CElement> CElement::Children() const
{
    std::vector<CElement> children;
    if (!m_part)
        return children;
    const auto& document = m_part->Document();
    const uint32_t depth = document->EntryDepth(m_entry);
    for (uint32_t entry = m_entry + 1; entry < document->EntryCount(); ++entry) {
        const uint32_t at = document->EntryDepth(entry);
        if (at <= depth)
            break;
        if (at == depth + 1)
            children.emplace_back(m_part, entry);
    }
    return children;
}

std::vector<CElement> CElement::Children(std::string_view ns, std::string_view local) const
{
    std::vector<CElement> matching;
    for (const CElement& child : Children())
        if (child.Is(ns, local))
            matching.push_back(child);
    return matching;
}

CElement CElement::Child(std::string_view ns, std::string_view local) const
{
    for (const CElement& child : Children())
        if (child.Is(ns, local))
            return child;
    return {};
}

// In a text with a declaration, the root element's parent is the "?xml" entry and not an empty
// element.
CElement CElement::Parent() const
{
    if (!m_part)
        return {};
    const uint32_t parent = m_part->ParentOf(m_entry);
    return parent == CPart::NoParent ? CElement() : CElement(m_part, parent);
}

// The first match in the element's own order wins, with names compared regardless of case.
// Namespace declarations do not answer, whatever name is asked for.
std::optional<std::string> CElement::Attribute(std::string_view ns, std::string_view local) const
{
    if (!m_part)
        return std::nullopt;
    for (const auto& [name, value] : m_part->Document()->EntryAttributes(m_entry)) {
        const auto [prefix, localName] = SplitName(name);
        if (prefix == "xmlns" || (prefix.empty() && localName == "xmlns") || !EqualsNoCase(localName, local))
            continue;
        // An unprefixed attribute has no namespace; a prefixed one takes its
        // binding, and an unbound prefix matches by the local name alone.
        const std::string bound = prefix.empty() ? std::string() : Resolve(prefix);
        if (SameNamespace(bound, ns) || (!prefix.empty() && bound.empty()))
            return XmlLib::Parser::DecodeText(value);
    }
    return std::nullopt;
}

// Attribute's rule, over several names in one pass. (Attribute keeps its
// own loop: a call per attribute there costs every part's load.)
void CElement::ForAttributesOf(std::string_view ns, const std::string_view* locals, size_t count,
                               std::optional<std::string>* values) const
{
    if (!m_part)
        return;
    for (const auto& [name, value] : m_part->Document()->EntryAttributes(m_entry)) {
        const auto [prefix, localName] = SplitName(name);
        if (prefix == "xmlns" || (prefix.empty() && localName == "xmlns"))
            continue;
        for (size_t i = 0; i < count; ++i) {
            // A filled slot is skipped, so the first matching attribute wins, as in Attribute. The
            // caller must therefore pass count empty slots: a value left from an earlier element
            // would stay.
            if (values[i] || !EqualsNoCase(localName, locals[i]))
                continue;
            const std::string bound = prefix.empty() ? std::string() : Resolve(prefix);
            if (SameNamespace(bound, ns) || (!prefix.empty() && bound.empty()))
                values[i] = XmlLib::Parser::DecodeText(value);
        }
    }
}

std::string CElement::AttributeOr(std::string_view ns, std::string_view local, std::string_view otherwise) const
{
    const auto value = Attribute(ns, local);
    return value ? *value : std::string(otherwise);
}

// A value that is not a boolean gives the default, just as a missing attribute does.
bool CElement::BoolAttribute(std::string_view local, bool otherwise) const
{
    const auto value = Attribute(NoNs, local);
    return value ? ToBool(*value, otherwise) : otherwise;
}

// Unlike the lookups by name, this keeps namespace declarations and leaves the prefixes as
// written; only the values are decoded.
std::vector<std::pair<std::string, std::string>> CElement::Attributes() const
{
    std::vector<std::pair<std::string, std::string>> attributes;
    if (!m_part)
        return attributes;
    for (const auto& [name, value] : m_part->Document()->EntryAttributes(m_entry))
        attributes.emplace_back(std::string(name), XmlLib::Parser::DecodeText(value));
    return attributes;
}

std::string CElement::Text() const { return m_part ? m_part->Document()->EntryContent(m_entry) : std::string(); }

// Finds the parent's node by recursion, then the child node with this element's entry index. Each
// call walks down from the document's root again, so the cost grows with depth and with the number
// of siblings. An empty element, or an entry with no matching child node, gives null.
NodePtr NodeOf(const CElement& element)
{
    if (!element)
        return NodePtr();
    const CElement parent = element.Parent();
    if (!parent)
        return element.Entry() == 0 ? element.Part()->Document()->Root() : NodePtr();
    NodePtr node = NodeOf(parent);
    for (int32_t i = 0, count = node ? node->ChildCount() : 0; i < count; ++i) {
        NodePtr child = node->Child(i);
        if (child && child->EntryIndex() == element.Entry())
            return child;
    }
    return NodePtr();
}

namespace {

// The value of an escape "_xHHHH_" at the text's position; -1 when none is.
int32_t XlsxEscapeAt(std::u16string_view text, size_t at)
{
    // An escape is seven characters long, and testing the length first keeps the reads inside the
    // text. "_x0041_" gives 0x41, which is 65; four digits reach at most 0xFFFF, so -1 cannot be a
    // real value.
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return -1;
    int32_t value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const char16_t c = text[i];
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// Decodes in one pass from left to right and does not look at its own output again:
// "_x005F_x0041_" gives "_x0041_" and not "A". This is what lets EscapedCellText protect text that
// merely looks like an escape.
std::u16string CellText(std::string_view utf8)
{
    std::u16string text = Wide(utf8);
    if (text.find(u"_x") == std::u16string::npos)
        return text;
    std::u16string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t value = XlsxEscapeAt(text, i);
        if (value < 0) {
            decoded += text[i];
            continue;
        }
        decoded += static_cast<char16_t>(value);
        // Together with the loop's own step this passes all seven characters, the closing
        // underscore included.
        i += 6;
    }
    return decoded;
}

// A quick filter for EscapedCellText. It may say yes to text that comes out unchanged, such as
// "a_b" or a text with a tab, but it must say yes to every character that function can change.
bool NeedsCellEscapes(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c == u'_' || c < 0x20 || c >= 0xFFFE; });
}

std::u16string EscapedCellText(std::u16string_view text)
{
    std::u16string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (XlsxEscapeAt(text, i) >= 0) {
            // There is no continue here: the underscore appended below closes this escape and the
            // rest follows as plain text, so "_x0041_" becomes "_x005F_x0041_".
            escaped += u"_x005F";
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            escaped += u"_x";
            // Four digits, highest first: 0x0B becomes "_x000B_". Tab, line feed and carriage
            // return do not get here, since XML text may hold them.
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped += kHex[(c >> shift) & 0xF];
            escaped += u'_';
            continue;
        }
        escaped += c;
    }
    return escaped;
}

// The answer is a view into the same text and must not outlive it. A blank text gives an empty
// view.
std::string_view SchemaTrimmed(std::string_view text)
{
    // Read for every cell value: a plain loop, not a set search per byte.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t first = 0, last = text.size();
    while (first < last && space(text[first]))
        ++first;
    while (last > first && space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::optional<bool> ToBoolean(std::string_view text)
{
    text = SchemaTrimmed(text);
    if (text == "1" || EqualsNoCase(text, "true"))
        return true;
    if (text == "0" || EqualsNoCase(text, "false"))
        return false;
    // Empty or unknown text is no value rather than false, so the caller can apply its own
    // default.
    return std::nullopt;
}

bool ToBool(std::string_view text, bool otherwise) { return ToBoolean(text).value_or(otherwise); }

std::optional<int64_t> ToInteger(std::string_view text)
{
    text = SchemaTrimmed(text);
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12abc" and "1.0" are refused rather than read as 12
    // and 1. A value beyond 64 bits is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> ToDouble(std::string_view text)
{
    text = SchemaTrimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Walks the text, calling onText(c) for each character of element text
// and onMarkup(from, to) for each piece of markup: tags (with their quoted
// attribute values), comments, CDATA sections and instructions.
template <class OnText, class OnMarkup>
void XlsxWalkMarkup(const std::string& text, OnText&& onText, OnMarkup&& onMarkup)
{
    size_t pos = 0;
    // An unclosed comment, section or instruction runs to the end of the text.
    const auto past = [&](size_t from, std::string_view close) {
        const size_t at = text.find(close, from);
        return at == std::string::npos ? text.size() : at + close.size();
    };
    // Characters and markup pieces are handed over in order and without gaps, so a caller that
    // copies both gets the whole text back. Every turn moves pos forward, so broken markup cannot
    // stall the walk.
    while (pos < text.size()) {
        if (text[pos] != '<') {
            onText(text[pos++]);
            continue;
        }
        size_t end;
        if (text.compare(pos, 4, "<!--") == 0) {
            end = past(pos + 4, "-->");
        } else if (text.compare(pos, 9, "<![CDATA[") == 0) {
            end = past(pos + 9, "]]>");
        } else if (text.compare(pos, 2, "<?") == 0) {
            end = past(pos + 2, "?>");
        } else {
            // A '>' inside a quoted attribute value does not end the tag, and a quote of the other
            // kind does not end the value.
            char quote = 0;
            for (end = pos + 1; end < text.size(); ++end) {
                const char at = text[end];
                if (quote != 0)
                    quote = at == quote ? 0 : quote;
                else if (at == '"' || at == '\'')
                    quote = at;
                else if (at == '>')
                    break;
            }
            // Steps past the closing '>'; for an unclosed tag end is already the text's size and
            // must not go beyond it.
            end = std::min(end + 1, text.size());
        }
        onMarkup(pos, end);
        pos = end;
    }
}

} // namespace

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // An XML reader turns a raw carriage return into a line feed; written as a reference it is
        // kept.
        case '\r': out += "&#13;"; break;
        default:
            // Other control characters are dropped, as XML 1.0 cannot hold them even as
            // references. The cast keeps UTF-8 bytes above 0x7F from counting as negative where
            // char is signed.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                break;
            out += c;
        }
    }
}

// Turns CR LF and a lone CR into one line feed, in place, and answers the new size. afterCr
// carries over to the next piece of the same text, so a pair split between two calls counts once:
// "a\r" gives "a\n", then "\nb" gives "b". It must be false before the first piece.
size_t NormaliseLineEnds(char* text, size_t size, bool& afterCr)
{
    if (size == 0 || (!afterCr && !std::memchr(text, '\r', size)))
        return size;
    // out never passes i, so no character is overwritten before it is read.
    size_t out = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (afterCr && c == '\n') {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        text[out++] = afterCr ? '\n' : c;
    }
    return out;
}

void NormaliseLineEnds(std::string& text)
{
    bool afterCr = false;
    text.resize(NormaliseLineEnds(text.data(), text.size(), afterCr));
}

// Tells whether EscapeTextGreater would change the text. A '>' that closes a tag or stands inside
// an attribute value, comment or CDATA section does not count.
bool HasTextGreater(const std::string& text)
{
    bool found = false;
    XlsxWalkMarkup(text, [&](char c) { found = found || c == '>'; }, [](size_t, size_t) {});
    return found;
}

// Only element text changes, as 1>0 becomes 1&gt;0; markup is copied byte for byte. A second run
// changes nothing more.
std::string EscapeTextGreater(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    XlsxWalkMarkup(
        text, [&](char c) { c == '>' ? out.append("&gt;") : out.append(1, c); },
        [&](size_t from, size_t to) { out.append(text, from, to - from); });
    return out;
}

} // namespace Xlsm::Xml
