#pragma once
// The reading layer over the document model for package parts. Elements and
// attributes are matched by namespace and local name, whatever prefix the
// producer bound (local names ignoring letter case, as the readers always
// have); an element or attribute whose prefix is bound to nothing matches by
// its local name alone, so hand-written parts without declarations load too.
// Texts come raw from the part, with entities decoded.

#include "storage/xml/lib/Document.h"

#include <cstdint>
#include <array>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Xlsm::Xml {

inline constexpr std::string_view MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view ContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view NoNs = "";

class CPart;

// One element of a parsed part; cheap to copy. Invalid when not found.
class CElement {
public:
    CElement() = default;
    CElement(const CPart* part, uint32_t entry) : m_part(part), m_entry(entry) {}

    explicit operator bool() const { return m_part != nullptr; }
    uint32_t Entry() const { return m_entry; }
    const CPart* Part() const { return m_part; }

    std::string_view QualifiedName() const;
    std::string_view Prefix() const;
    std::string_view LocalName() const;
    // The namespace the element's prefix is bound to; empty when unbound.
    std::string Namespace() const;
    bool Is(std::string_view ns, std::string_view local) const;

    std::vector<CElement> Children() const;
    std::vector<CElement> Children(std::string_view ns, std::string_view local) const;
    // The first child of that name.
    CElement Child(std::string_view ns, std::string_view local) const;
    CElement Parent() const;

    // The decoded value of the attribute; an attribute without a prefix has
    // no namespace (pass NoNs).
    std::optional<std::string> Attribute(std::string_view ns, std::string_view local) const;
    std::string AttributeOr(std::string_view ns, std::string_view local, std::string_view otherwise = {}) const;
    // Several attributes of the namespace in one pass over the start tag,
    // each as Attribute gives it, in the order of the names asked for.
    template <size_t N>
    std::array<std::optional<std::string>, N> Attributes(std::string_view ns,
                                                         const std::array<std::string_view, N>& locals) const
    {
        std::array<std::optional<std::string>, N> values;
        ForAttributesOf(ns, locals.data(), N, values.data());
        return values;
    }
    // A Boolean attribute without a prefix, read by ToBoolean; otherwise
    // when it is missing or says neither.
    bool BoolAttribute(std::string_view local, bool otherwise) const;
    // Every attribute: qualified name and decoded value.
    std::vector<std::pair<std::string, std::string>> Attributes() const;
    // The element's own character data, decoded.
    std::string Text() const;
    // The namespace a prefix ("" for the default) is bound to in the
    // element's scope; empty when unbound.
    std::string Resolve(std::string_view prefix) const;

private:
    void ForAttributesOf(std::string_view ns, const std::string_view* locals, size_t count,
                         std::optional<std::string>* values) const;

    const CPart* m_part = nullptr;
    uint32_t m_entry = 0;
};

// A parsed part with the parent of each element, for namespace lookups.
class CPart {
public:
    explicit CPart(XmlLib::Parser::DocumentPtr document);

    const XmlLib::Parser::DocumentPtr& Document() const { return m_document; }
    // The top-level element (below the declaration, when there is one) of
    // that name; invalid when the part has another root.
    CElement Root(std::string_view ns, std::string_view local) const;
    uint32_t ParentOf(uint32_t entry) const { return m_parents[entry]; }
    // The nearest element at or above the entry that declares namespaces;
    // NoParent when none does. Worked out once per element, on first use,
    // so namespace lookups in large parts do not rescan every ancestor.
    uint32_t DeclaringScope(uint32_t entry) const;

    static constexpr uint32_t NoParent = 0xFFFFFFFFu;

private:

    XmlLib::Parser::DocumentPtr m_document;
    std::vector<uint32_t> m_parents;
    // Each entry's declaring scope once looked up, kScopeUnknown before.
    // Made at the first lookup: the cells of a large sheet are read from the
    // element table and never are. A slot per entry, not a map of those
    // looked up: a shared-string table looks up every one.
    static constexpr uint32_t kScopeUnknown = 0xFFFFFFFEu;
    mutable std::vector<uint32_t> m_scopes;
};

// The element's node in the document model, for editing.
XmlLib::Parser::NodePtr NodeOf(const CElement& element);

// The text without the XML white space (blank, tab, CR, LF) around it:
// XML Schema collapses the white space of every number, Boolean and date,
// so " 42 " is 42.
std::string_view SchemaTrimmed(std::string_view text);

// Converters of attribute and element texts, each taking the text as
// SchemaTrimmed leaves it. A Boolean is true for "1" and "true" and false
// for "0" and "false" (any letter case), the two spellings XML Schema gives
// it; other texts are none of them (nullopt) or give the default. Every
// Boolean of every part is read through these.
std::optional<bool> ToBoolean(std::string_view text);
bool ToBool(std::string_view text, bool otherwise);
// Decimal digits with an optional sign; nullopt for anything else or out
// of range.
std::optional<int64_t> ToInteger(std::string_view text);
std::optional<double> ToDouble(std::string_view text);

// Cell texts (shared strings, inline and formula strings, runs) write a
// character XML cannot hold (controls, U+FFFE, U+FFFF) as _xHHHH_, and an
// underscore that would start such an escape as _x005F_. The text of such
// UTF-8 as the book holds it, and a held text as it is written.
bool NeedsCellEscapes(std::u16string_view text);
std::u16string CellText(std::string_view utf8);
std::u16string EscapedCellText(std::u16string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether a namespace bound in a part is the one wanted, a strict
// document's name for it included.
bool SameNamespace(std::string_view bound, std::string_view wanted);
std::u16string Wide(std::string_view utf8);
std::string Narrow(std::u16string_view wide);

// The UTF-8 text escaped for element or attribute text, appended to out: a
// carriage return as a character reference (read raw it would become a line
// feed), control characters other than tab and line feed left out (XML has
// no form for them).
void AppendEscaped(std::string& out, std::string_view text);

// The first of the given names (elements of the main namespace) that two
// children of the parent have; empty when each is there once at most. Other
// readers take the last of two where this program takes the first, so a
// part holding two is refused rather than shown otherwise.
std::string_view TwinChild(const CElement& parent, std::initializer_list<std::string_view> locals);

// A part written in UTF-16 (with a byte-order mark, or without one when its
// text opens with "<" in either byte order) is changed in place to UTF-8,
// its declaration's encoding with it; other texts are left as they are.
// True when the text was changed.
bool Utf16PartToUtf8(std::string& text);

// XML reads each raw CR LF, and each CR alone, as one LF before it parses
// anything (a CR written "&#13;" stays); the text is changed so in place.
// For a text read in pieces, afterCr carries a CR that ended the previous
// piece (a LF that opens the next one is then dropped); the piece's new
// length is answered.
size_t NormaliseLineEnds(char* text, size_t size, bool& afterCr);
void NormaliseLineEnds(std::string& text);

// XML allows a raw '>' in element text and some writers leave one there
// (IF(A1>3,...)); the document model takes it only written "&gt;". Whether
// the part's text has one, and the text with each written so.
bool HasTextGreater(const std::string& text);
std::string EscapeTextGreater(const std::string& text);

} // namespace Xlsm::Xml
