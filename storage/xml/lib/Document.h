#pragma once
// The XML document model for parts that are read and rewritten with changes
// while everything untouched stays byte for byte: the document keeps its
// text in one buffer and edits it in place. Elements are indexed once; node
// objects exist only for the elements a caller asks for, parse their
// attributes and text on first use, and write their changes back into the
// text when committed (at the latest when the last handle is released, or
// when the document's text is taken).

#include "storage/xml/lib/DocumentText.h"

#include "foundation/Collection.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace XmlLib {

template <class Node>
struct Attribute {
    std::string name;
    _st_variant value;
};

namespace Parser {

class CNode;
class CDocument;
struct NodeState;

using NodePtr = CstSharedPtr<CNode>;
using DocumentPtr = CstSharedPtr<CDocument>;
using Attributes = Spreadsheet::Collection<CstSharedPtr<Attribute<CNode>>>;

// Parses UTF-8 text (a leading byte-order mark dropped). With preserve, the
// texts of elements keep their line breaks and tabs. Throws
// CExceptionInvalidFormat with the offset where the structure breaks.
DocumentPtr Parse(std::string_view text, bool preserve = false);
// The same, taking the text over instead of copying it (large parts).
DocumentPtr ParseOwned(std::string text, bool preserve = false);
// Old HTML line breaks "<br>" are made empty elements first.
DocumentPtr ParseHtmlBreaks(std::string_view text);
// A document whose text is "<xml />".
DocumentPtr CreateEmpty();
// The whole file, parsed without preserve; null when it cannot be read.
DocumentPtr Load(std::u16string_view path);

// The integer value of a node's attribute, or the default for an empty
// pointer, an absent attribute or one that is not a number.
int32_t AttributeAsInt(const NodePtr& node, const char* name, int32_t defaultValue);

class CDocument {
public:
    ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // The declaration when the text begins with one, else the root element.
    NodePtr Root();
    bool Preserve() const noexcept { return m_preserve; }

    // The serialized document: every pending change is committed first.
    const std::string& Text();

    // Fast read paths over the element table, without node objects.
    uint32_t EntryCount() const noexcept { return static_cast<uint32_t>(m_entries.size()); }
    uint32_t EntryDepth(uint32_t entry) const { return m_entries.at(entry).depth; }
    // Where the entry's name begins in RawText (the byte after its "<").
    uint32_t EntryOffset(uint32_t entry) const { return m_entries.at(entry).offset; }
    // The text as it stands, without committing pending changes.
    std::string_view RawText() const noexcept { return m_text; }
    std::string_view EntryName(uint32_t entry) const;
    // The raw text after the start tag, up to the next "<" or ">".
    std::string_view EntryText(uint32_t entry) const;
    // The raw value of the named attribute; empty when it is absent.
    std::string_view EntryAttribute(uint32_t entry, std::string_view name) const;
    // Every attribute's name and raw value, in document order.
    std::vector<std::pair<std::string_view, std::string_view>> EntryAttributes(uint32_t entry) const;
    // The decoded character data before the first child or the end tag:
    // CDATA sections as text, comments left out.
    std::string EntryContent(uint32_t entry) const;

private:
    friend class CNode;
    friend DocumentPtr Parse(std::string_view, bool);
    friend DocumentPtr ParseOwned(std::string, bool);

    struct Entry {
        uint32_t offset;  // the byte after the element's "<"
        uint32_t depth;
    };

    CDocument(std::string text, bool preserve);
    void Index();
    size_t ScanElement(size_t lessThan, uint32_t depth);

    NodePtr NodeFor(uint32_t entry);
    uint32_t InternName(std::string_view name);
    const std::string& NameOf(uint32_t id) const { return m_names[id]; }

    // The first entry after the subtree of this one. The last few answers
    // are kept for their generation, and an append moves them on: children
    // appended one by one (and theirs in turn) do not walk their earlier
    // siblings each time. The answer used longest ago gives way to a new
    // one, so a list whose items get children of their own keeps the
    // list's answer however long it grows.
    uint32_t SubtreeEnd(uint32_t entry) const;
    void KeepSubtree(uint32_t entry, uint32_t end) const;
    // After an entry was inserted at at as the last child of parent.
    void NoteAppended(uint32_t parent, uint32_t at);
    bool HasChildren(uint32_t entry) const
    {
        return entry + 1 < m_entries.size() && m_entries[entry + 1].depth > m_entries[entry].depth;
    }
    // Where the element's end tag begins (its "<"); npos in the empty form.
    size_t EndTagStart(uint32_t entry) const;
    // Past the element's last byte.
    size_t ElementEnd(uint32_t entry) const;

    // Replaces text[from, to) and moves the offsets of later entries (found
    // by their order, so an edit near the end costs what follows it).
    void ReplaceText(size_t from, size_t to, std::string_view with);
    void InsertEntry(uint32_t at, Entry entry);
    void InsertEntries(uint32_t at, const std::vector<Entry>& entries);
    void RemoveEntries(uint32_t from, uint32_t to);

    bool m_preserve;
    bool m_declaration = false;
    std::string m_text;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, uint32_t> m_nameIds;
    std::vector<std::string> m_names;
    // Bumped by every insertion and removal of entries; cached child lists
    // of older generations are rebuilt.
    uint64_t m_generation = 0;
    struct SubtreeAnswer {
        uint32_t entry = 0;
        uint32_t end = 0;
        uint64_t generation = UINT64_MAX;
        uint64_t used = 0;  // when last asked for or moved on
    };
    mutable SubtreeAnswer m_subtrees[8];
    mutable uint64_t m_subtreeClock = 0;
    std::vector<NodeState*> m_live;
    NodePtr m_root;
};

class CNode {
public:
    ~CNode();
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    // False once the element was removed or the document released.
    bool IsValid() const noexcept;
    uint32_t EntryIndex() const noexcept;

    const std::string& Name();
    bool IsDeclaration();

    int32_t ChildCount();
    Spreadsheet::Collection<NodePtr> Children();
    NodePtr Child(int32_t index);
    // With several children of the name, the last one.
    NodePtr Child(std::string_view name);
    NodePtr Parent();
    // A path of names separated by backslashes: "workbook\\sheets".
    NodePtr FindPath(std::string_view path);
    NodePtr CreatePath(std::string_view path);

    const Attributes& GetAttributes();
    // The shared empty value when absent.
    const _st_variant& Attribute(std::string_view name);
    std::u16string AttributeText(std::string_view name, std::u16string_view defaultText = {});
    void SetAttribute(std::string_view name, const _st_variant& value);
    void SetAttributeText(std::string_view name, std::u16string_view text);
    // Nothing happens when the element has no such attribute.
    void RemoveAttribute(std::string_view name);
    // A number truncated toward zero; outside the 32-bit range the smallest
    // integer; any other kind of value gives the default.
    int32_t AttributeAsInt(std::string_view name, int32_t defaultValue);
    // Nothing happens when the value equals the default.
    void SetIntAttribute(std::string_view name, int32_t value, int32_t defaultValue);

    std::u16string Value(std::u16string_view defaultText = {});
    const _st_variant& GetValue();
    void SetValue(const _st_variant& value);

    NodePtr AppendChild(std::string_view name);
    // A new empty element placed just before the given child (appended when
    // the child is null); null when before is not a child of this element.
    NodePtr InsertChild(std::string_view name, const NodePtr& before);
    void RemoveChild(int32_t index);
    void RemoveChild(const NodePtr& child);
    void RemoveChildren();
    // This element's children become copies of the children of an element
    // of another document, in one edit of the text: a long list built
    // apart costs one move of what follows it, not one per child.
    void ReplaceChildrenWith(const NodePtr& source);

    // Writes the node's changes into the document's text.
    void Commit();

private:
    friend class CDocument;
    explicit CNode(NodeState* state) : m_state(state) {}

    CDocument* Document() const;
    NodeState& Parsed();
    // Puts the text at the end of the element's content, opening an empty
    // element first; where the text now begins.
    static size_t InsertBeforeEndTag(CDocument& document, const NodeState& state, std::string_view text);
    const std::vector<uint32_t>& ChildEntries();

    NodeState* m_state;
};

} // namespace Parser

} // namespace XmlLib
