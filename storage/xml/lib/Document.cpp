/*
 * Keeps an XML document as its own text plus a table of elements in document order, each entry
 * holding the offset just past its "<" and its depth. A node is a light handle on one entry;
 * handles on the same element share a state that is parsed from the text on first use. Setters
 * change only that state, and the change reaches the text when the last handle goes, when the
 * whole text is asked for, or when a child is added or removed. Structural edits change text and
 * table together and raise a generation number, which outdates the cached child lists and subtree
 * ends.
 */
#include "storage/xml/lib/Document.h"

#include "foundation/Files.h"
#include "foundation/Utf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace XmlLib::Parser {

// What the node objects of one element share: every handle asked for the
// same element sees the same parsed attributes, value and changes.
struct NodeState {
    CDocument* document = nullptr;  // null once the element or the document is gone
    uint32_t entry = 0;
    // Counts the CNode objects on this state; the destructor that brings it to zero writes pending
    // changes and deletes the state.
    uint32_t handles = 0;
    bool parsed = false;
    // Set by the setters and cleared by Commit. While it is set, the document's text is behind
    // this state.
    bool modified = false;
    uint32_t nameId = 0;
    _st_variant value;
    Attributes attributes;
    // Entry indexes of the direct children, usable only while childrenGeneration equals the
    // document's generation. The largest value as a start makes the first request build the list.
    std::vector<uint32_t> children;
    uint64_t childrenGeneration = std::numeric_limits<uint64_t>::max();
};

// ---------------------------------------------------------------- creation

DocumentPtr Parse(std::string_view text, bool preserve)
{
    // The byte order mark goes before the size check and the scan, so every offset counts from the
    // first byte of the kept text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The element table keeps 32-bit offsets.
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        throw CExceptionInvalidFormat("document too large", std::numeric_limits<uint32_t>::max());
    // A NUL ends the text, as it ends the C string the text comes as.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    DocumentPtr document(new CDocument(std::string(text), preserve));
    // Index throws on malformed text, and when it returns there is at least one entry, so entry 0
    // is there for the root handle. The document holds that handle, which keeps the root's state
    // alive as long as the document.
    document->Index();
    document->m_root = document->NodeFor(0);
    return document;
}

// Takes the same steps as Parse but moves the caller's string into the document, so a large part
// is not held twice. A change to the checks in one of the two belongs in the other as well.
DocumentPtr ParseOwned(std::string text, bool preserve)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        throw CExceptionInvalidFormat("document too large", std::numeric_limits<uint32_t>::max());
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    DocumentPtr document(new CDocument(std::move(text), preserve));
    document->Index();
    document->m_root = document->NodeFor(0);
    return document;
}

DocumentPtr ParseHtmlBreaks(std::string_view text)
{
    // An HTML break has no end tag and would leave the elements unbalanced, so each exact "<br>"
    // becomes an empty element: "a<br>b" turns into "a<br />b". Other spellings pass through as
    // they are.
    std::string fixed;
    fixed.reserve(text.size());
    for (size_t from = 0;;) {
        const size_t at = text.find("<br>", from);
        fixed.append(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            break;
        fixed += "<br />";
        // Four is the length of "<br>"; the search goes on behind it in the input, so the
        // replacement is not searched again.
        from = at + 4;
    }
    return Parse(fixed, false);
}

// The root here is an ordinary element named xml, not a declaration: its name has no leading
// question mark.
DocumentPtr CreateEmpty() { return Parse("<xml />", false); }

DocumentPtr Load(std::u16string_view path)
{
    std::vector<uint8_t> bytes;
    // An unreadable file gives a null pointer, while a file that is read but malformed throws from
    // Parse. Callers have both to handle.
    if (!Utils::ReadFile(path, bytes))
        return DocumentPtr();
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
}

// Lets callers pass the result of a failed lookup straight in: a null node or name gives the
// default.
int32_t AttributeAsInt(const NodePtr& node, const char* name, int32_t defaultValue)
{
    if (!node || !name)
        return defaultValue;
    return node->AttributeAsInt(name, defaultValue);
}

// ---------------------------------------------------------------- document

CDocument::CDocument(std::string text, bool preserve) : m_preserve(preserve), m_text(std::move(text)) {}

CDocument::~CDocument()
{
    // Handles may outlive the document: their elements are gone for them.
    for (NodeState* state : m_live)
        state->document = nullptr;
    // The order matters. With the states detached and the list empty, releasing the root handle
    // only deletes its state; otherwise its destructor would try to commit into a document being
    // destroyed. Changes still pending at this point are dropped.
    m_live.clear();
    m_root.Reset();
}

NodePtr CDocument::Root() { return m_root; }

const std::string& CDocument::Text()
{
    // Works on a copy of the list, because handles are made and destroyed inside the loop. Commits
    // may run in any order, as each one moves the offsets of the entries behind it.
    const std::vector<NodeState*> live = m_live;
    for (NodeState* state : live) {
        if (state->modified && state->document == this) {
            // The temporary handle's destructor takes this count back, so the state stays with the
            // handles that already own it.
            ++state->handles;  // for the handle made here
            CNode(state).Commit();
        }
    }
    return m_text;
}

void CDocument::Index()
{
    // Fills the table in one of two shapes. With a declaration, entry 0 is the declaration at
    // depth 0 and the top-level elements are its children at depth 1; without one, entry 0 is the
    // single root element. So "<?xml?><a><b/></a>" gives depths 0, 1, 2 and "<a><b/></a>" gives 0,
    // 1.
    const std::string_view text = m_text;
    size_t pos = SkipSpaces(text, 0);
    // The name has to end right after "?xml"; a processing instruction whose name merely starts
    // that way is not the declaration.
    if (text.compare(pos, 5, "<?xml") == 0 && SkipName(text, pos + 1) == pos + 5) {
        m_declaration = true;
        m_entries.push_back({static_cast<uint32_t>(pos + 1), 0});
        pos = ScanStartTag(text, pos + 1).end;
        for (;;) {
            pos = SkipSpaces(text, pos);
            if (pos >= text.size())
                return;
            if (text[pos] != '<')
                throw CExceptionInvalidFormat("'<' expected", pos);
            const size_t past = SkipMarkup(text, pos);
            if (past != std::string_view::npos && text.compare(pos, 9, "<![CDATA[") == 0)
                throw CExceptionInvalidFormat("text outside the elements", pos);
            // SkipMarkup gives npos when no comment or similar markup stands here, and then an
            // element has to start.
            pos = past != std::string_view::npos ? past : ScanElement(pos, 1);
        }
    }
    // Without a declaration the document is one root element, with comments
    // and processing instructions around it.
    pos = SkipPrologue(text, pos);
    if (pos >= text.size() || text[pos] != '<' || text.compare(pos, 2, "</") == 0 ||
        text.compare(pos, 9, "<![CDATA[") == 0)
        throw CExceptionInvalidFormat("XML declaration or root element expected", pos);
    pos = SkipPrologue(text, ScanElement(pos, 0));
    if (pos < text.size())
        throw CExceptionInvalidFormat("text after the root element", pos);
}

size_t CDocument::ScanElement(size_t lessThan, uint32_t depth)
{
    // Each start tag adds an entry, parents before their children. Subtree ends, child lists,
    // parent lookup and the offset search in ReplaceText all depend on this order.
    return ScanElementTags(m_text, lessThan, depth, [this](size_t afterLessThan, uint32_t at, const StartTag&) {
        m_entries.push_back({static_cast<uint32_t>(afterLessThan), at});
    });
}

NodePtr CDocument::NodeFor(uint32_t entry)
{
    if (entry >= m_entries.size())
        return NodePtr();
    // Reusing the live state is what makes two handles on one element see each other's changes.
    // The match is by current index, which the insert and remove functions keep up to date in the
    // states.
    auto it = std::find_if(m_live.begin(), m_live.end(), [&](NodeState* s) { return s->entry == entry; });
    NodeState* state = it != m_live.end() ? *it : nullptr;
    if (!state) {
        state = new NodeState;
        state->document = this;
        state->entry = entry;
        m_live.push_back(state);
    }
    ++state->handles;
    return NodePtr(new CNode(state));
}

uint32_t CDocument::InternName(std::string_view name)
{
    // The id is the size of the name list before the insertion, hence the index the new name gets.
    // Names are not taken out again here, so ids held by node states stay good.
    const auto [it, added] = m_nameIds.try_emplace(std::string(name), static_cast<uint32_t>(m_names.size()));
    if (added)
        m_names.emplace_back(name);
    return it->second;
}

std::string_view CDocument::EntryName(uint32_t entry) const
{
    // The Entry functions read the text directly without making a node, so changes still pending
    // in a node state do not show. The views they return point into the text and last only until
    // the next edit.
    const size_t offset = m_entries.at(entry).offset;
    return std::string_view(m_text).substr(offset, SkipName(m_text, offset) - offset);
}

std::string_view CDocument::EntryText(uint32_t entry) const
{
    const StartTag tag = ScanStartTag(m_text, m_entries.at(entry).offset);
    if (tag.empty)
        return {};
    // Gives the raw text up to the first angle bracket, not decoded; EntryContent is the decoded
    // counterpart.
    const size_t end = std::min(m_text.find_first_of("<>", tag.end), m_text.size());
    return std::string_view(m_text).substr(tag.end, end - tag.end);
}

std::string CDocument::EntryContent(uint32_t entry) const
{
    const StartTag tag = ScanStartTag(m_text, m_entries.at(entry).offset);
    return tag.empty ? std::string() : ElementContent(m_text, tag.end);
}

std::vector<std::pair<std::string_view, std::string_view>> CDocument::EntryAttributes(uint32_t entry) const
{
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    ForEachAttribute(m_text, ScanStartTag(m_text, m_entries.at(entry).offset),
                     [&](std::string_view name, std::string_view value) { attributes.emplace_back(name, value); });
    return attributes;
}

std::string_view CDocument::EntryAttribute(uint32_t entry, std::string_view name) const
{
    std::string_view found;
    ForEachAttribute(m_text, ScanStartTag(m_text, m_entries.at(entry).offset),
                     [&](std::string_view attribute, std::string_view value) {
                         // A missing attribute and one with an empty value both come back as an
                         // empty view, so the caller cannot tell them apart. The value is raw, as
                         // it stands in the text.
                         if (found.empty() && attribute == name)
                             found = value;
                     });
    return found;
}

uint32_t CDocument::SubtreeEnd(uint32_t entry) const
{
    // Returns the index one past the last descendant. Descendants follow their element as an
    // unbroken run of deeper entries: with depths 0, 1, 2, 2, 1 the subtree of entry 1 ends at 4.
    // A few answers are remembered, since on a large element the walk is long.
    for (SubtreeAnswer& answer : m_subtrees) {
        if (answer.generation == m_generation && answer.entry == entry) {
            answer.used = ++m_subtreeClock;
            return answer.end;
        }
    }
    const uint32_t depth = m_entries[entry].depth;
    uint32_t next = entry + 1;
    while (next < m_entries.size() && m_entries[next].depth > depth)
        ++next;
    KeepSubtree(entry, next);
    return next;
}

void CDocument::KeepSubtree(uint32_t entry, uint32_t end) const
{
    // Picks the slot to overwrite: the first one from another generation, as its answer is no
    // longer usable, or else the one used longest ago.
    SubtreeAnswer* slot = &m_subtrees[0];
    for (SubtreeAnswer& answer : m_subtrees) {
        if (answer.generation != m_generation) {
            slot = &answer;
            break;
        }
        if (answer.used < slot->used)
            slot = &answer;
    }
    *slot = {entry, end, m_generation, ++m_subtreeClock};
}

void CDocument::NoteAppended(uint32_t parent, uint32_t at)
{
    // Carries remembered answers over one append instead of losing them, so adding many children
    // in a row does not walk the parent's subtree each time. Append at 4 under entry 1: the answer
    // 1 to 4 becomes 1 to 5, its ancestor's 0 to 6 becomes 0 to 7, a following 4 to 6 becomes 5 to
    // 7, and 2 to 3 stays.
    bool parentKept = false;
    for (SubtreeAnswer& answer : m_subtrees) {
        // Only answers exactly one generation old can be moved, so this has to run straight after
        // the InsertEntry it belongs to.
        if (answer.generation + 1 != m_generation)
            continue;
        if (answer.entry <= parent && parent < answer.end)
            ++answer.end;  // the new entry is inside: the parent or one of its ancestors
        else if (answer.entry >= at)
            ++answer.entry, ++answer.end;
        answer.generation = m_generation;
        if (answer.entry == parent) {
            parentKept = true;
            answer.used = ++m_subtreeClock;
        }
    }
    // The new entry is the last one in the parent's subtree, so the end is known without a walk.
    if (!parentKept)
        KeepSubtree(parent, at + 1);
}

size_t CDocument::EndTagStart(uint32_t entry) const
{
    // Finds the end tag by stepping back from the next outside element, not by reading through the
    // content. In "<r><a><b></b></a><c/></r>", b has depth 2 and the next entry c depth 1, so 2 -
    // 1 + 1 = 2 steps back from c pass "</a>" and reach "</b>". An element without an end tag
    // gives npos.
    if (ScanStartTag(m_text, m_entries[entry].offset).empty)
        return std::string::npos;
    // Between the element's end tag and the next element that is not inside
    // it stand only end tags: one per level the depth falls, and its own.
    const uint32_t next = SubtreeEnd(entry);
    const uint32_t depth = m_entries[entry].depth;
    size_t pos;
    uint32_t count;
    if (next < m_entries.size()) {
        pos = m_entries[next].offset - 1;
        count = depth - m_entries[next].depth + 1;
    } else {
        pos = m_text.size();
        // At the end of the text every open level closes. A plain root at depth 0 has an end tag
        // of its own, hence the extra one; a declaration at depth 0 has none.
        count = depth + (m_declaration ? 0 : 1);
    }
    for (; count > 0; --count) {
        pos = PreviousTagStart(m_text, pos);
        if (pos == std::string::npos)
            throw CExceptionInvalidFormat("end tag missing", m_entries[entry].offset);
    }
    if (pos + 1 >= m_text.size() || m_text[pos + 1] != '/')
        throw CExceptionInvalidFormat("end tag expected", pos);
    return pos;
}

size_t CDocument::ElementEnd(uint32_t entry) const
{
    const StartTag tag = ScanStartTag(m_text, m_entries[entry].offset);
    if (tag.empty)
        return tag.end;
    return m_text.find('>', EndTagStart(entry)) + 1;
}

void CDocument::ReplaceText(size_t from, size_t to, std::string_view with)
{
    // Replaces the bytes from "from" up to but not including "to" and moves the offsets of the
    // entries at or behind "to". Entries that start inside the range keep their offsets: right for
    // a rewritten start tag, which still begins at the same place, but entries of deleted elements
    // have to be removed by the caller.
    const auto delta = static_cast<int64_t>(with.size()) - static_cast<int64_t>(to - from);
    const size_t size = static_cast<size_t>(static_cast<int64_t>(m_text.size()) + delta);
    if (size > m_text.capacity()) {
        // Grown by a sixteenth, not doubled as the string would: a large
        // part edited once in place does not hold twice its text after.
        std::string grown;
        // A text of 16,000,000 bytes gets 1,000,000 spare; below 4,096 bytes the spare room is
        // 256.
        grown.reserve(size + std::max<size_t>(size / 16, 256));
        grown.append(m_text, 0, from).append(with).append(m_text, to, std::string::npos);
        m_text.swap(grown);
    } else {
        m_text.replace(from, to - from, with);
        // Emptying a large element (the rows of a sheet about to be written
        // anew) gives its memory back.
        if (m_text.size() < m_text.capacity() / 4 && m_text.capacity() > 1u << 20)
            m_text.shrink_to_fit();
    }
    // Entries stand in the order of their offsets.
    const auto later = std::partition_point(m_entries.begin(), m_entries.end(),
                                            [to](const Entry& entry) { return entry.offset < to; });
    for (auto entry = later; entry != m_entries.end(); ++entry)
        entry->offset = static_cast<uint32_t>(static_cast<int64_t>(entry->offset) + delta);
}

void CDocument::InsertEntry(uint32_t at, Entry entry)
{
    // The new element's text has to be in place already: ReplaceText run afterwards at the same
    // spot would move this entry's offset too. Live states at or behind the index move along, so
    // existing handles stay on their elements.
    m_entries.insert(m_entries.begin() + at, entry);
    for (NodeState* state : m_live)
        if (state->entry >= at)
            ++state->entry;
    ++m_generation;
}

void CDocument::InsertEntries(uint32_t at, const std::vector<Entry>& entries)
{
    // Adds a whole block with one shift of the table and one new generation, where single inserts
    // would move the tail each time.
    m_entries.insert(m_entries.begin() + at, entries.begin(), entries.end());
    for (NodeState* state : m_live)
        if (state->entry >= at)
            state->entry += static_cast<uint32_t>(entries.size());
    ++m_generation;
}

void CDocument::RemoveEntries(uint32_t from, uint32_t to)
{
    m_entries.erase(m_entries.begin() + from, m_entries.begin() + to);
    if (m_entries.size() < m_entries.capacity() / 4 && m_entries.capacity() > 1u << 16)
        m_entries.shrink_to_fit();
    // Handles behind the removed range follow their elements down. Those inside it lose their
    // document and leave the live list, but their states live on until the last handle deletes
    // them; their pending changes are not written.
    std::erase_if(m_live, [&](NodeState* state) {
        if (state->entry >= to) {
            state->entry -= to - from;
        } else if (state->entry >= from) {
            state->document = nullptr;  // its element is gone
            return true;
        }
        return false;
    });
    ++m_generation;
}

// ---------------------------------------------------------------- node

CNode::~CNode()
{
    if (--m_state->handles != 0)
        return;
    if (CDocument* document = m_state->document) {
        try {
            Commit();
        } catch (const CExceptionInvalidFormat&) {
            // A text that no longer scans cannot take the change; the
            // document keeps what it has.
        }
        // The state has to leave the live list before it is deleted, or NodeFor could hand it out
        // again.
        std::erase(document->m_live, m_state);
    }
    delete m_state;
}

bool CNode::IsValid() const noexcept { return m_state->document != nullptr; }

uint32_t CNode::EntryIndex() const noexcept { return m_state->entry; }

CDocument* CNode::Document() const { return m_state->document; }

NodeState& CNode::Parsed()
{
    NodeState& state = *m_state;
    CDocument* document = state.document;
    // Reads the start tag and the value once; later calls return what the state holds, including
    // changes not yet written. A state whose document is gone is returned as it is, so values read
    // earlier can still be looked at.
    if (state.parsed || !document)
        return state;
    const std::string_view text = document->m_text;
    const StartTag tag = ScanStartTag(text, document->m_entries[state.entry].offset);
    const size_t nameStart = document->m_entries[state.entry].offset;
    state.nameId = document->InternName(text.substr(nameStart, tag.nameEnd - nameStart));
    // Attributes are read before the value because the element's own xml:space can turn whitespace
    // keeping on. The setting is not taken over from a parent element.
    bool preserve = document->m_preserve;
    ForEachAttribute(text, tag, [&](std::string_view name, std::string_view raw) {
        const std::string decoded = DecodeText(raw);
        if (name == "xml:space" && decoded == "preserve")
            preserve = true;
        state.attributes.Insert(CstSharedPtr<XmlLib::Attribute<CNode>>(
            new XmlLib::Attribute<CNode>{std::string(name), TextToValue(decoded)}));
    });
    if (!tag.empty && tag.end < text.size()) {
        std::string decoded = ElementContent(text, tag.end);
        if (!preserve)
            std::erase_if(decoded, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
        // Spaces that only lay out the children are no value.
        const bool layout = !preserve && decoded.find_first_not_of(' ') == std::string::npos;
        if (!decoded.empty() && !layout)
            state.value = TextToValue(decoded);
    }
    state.parsed = true;
    return state;
}

const std::string& CNode::Name()
{
    static const std::string none;
    const NodeState& state = Parsed();
    return state.document ? state.document->NameOf(state.nameId) : none;
}

bool CNode::IsDeclaration()
{
    const std::string& name = Name();
    return !name.empty() && name[0] == '?';
}

const std::vector<uint32_t>& CNode::ChildEntries()
{
    NodeState& state = *m_state;
    CDocument* document = state.document;
    if (!document) {
        state.children.clear();
        return state.children;
    }
    // Rebuilds the list when entries were added or removed anywhere in the document. The returned
    // reference is to the state's own vector, so the next call after a structural change
    // overwrites what a caller still holds.
    if (state.childrenGeneration != document->m_generation) {
        state.children.clear();
        const uint32_t depth = document->m_entries[state.entry].depth;
        const uint32_t end = document->SubtreeEnd(state.entry);
        for (uint32_t i = state.entry + 1; i < end; ++i)
            if (document->m_entries[i].depth == depth + 1)
                state.children.push_back(i);
        state.childrenGeneration = document->m_generation;
    }
    return state.children;
}

int32_t CNode::ChildCount() { return static_cast<int32_t>(ChildEntries().size()); }

Spreadsheet::Collection<NodePtr> CNode::Children()
{
    Spreadsheet::Collection<NodePtr> children;
    const std::vector<uint32_t> entries = ChildEntries();
    for (const uint32_t entry : entries)
        children.Insert(m_state->document->NodeFor(entry));
    return children;
}

NodePtr CNode::Child(int32_t index)
{
    const std::vector<uint32_t>& entries = ChildEntries();
    // A gone element has an empty child list, so this check also keeps the null document from
    // being used below.
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return NodePtr();
    return m_state->document->NodeFor(entries[static_cast<size_t>(index)]);
}

NodePtr CNode::Child(std::string_view name)
{
    const std::vector<uint32_t>& entries = ChildEntries();
    // Searches from the back: among children named a, b, a the last one is found. Names are
    // compared in the text, so a node is made only for the match.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (m_state->document->EntryName(*it) == name)
            return m_state->document->NodeFor(*it);
    return NodePtr();
}

NodePtr CNode::Parent()
{
    CDocument* document = Document();
    if (!document)
        return NodePtr();
    // In document order the nearest earlier entry one level up is the parent: with depths 0, 1, 2,
    // 1, 2 entry 4 belongs to entry 3. Depth 0 has no match and gives null; in a declared document
    // a top-level element gives the declaration.
    const uint32_t depth = document->m_entries[m_state->entry].depth;
    for (uint32_t i = m_state->entry; i-- > 0;)
        if (document->m_entries[i].depth + 1 == depth)
            return document->NodeFor(i);
    return NodePtr();
}

NodePtr CNode::FindPath(std::string_view path)
{
    // Follows names separated by backslashes, starting below this element. The first step without
    // a match makes the node null and ends the loop.
    NodePtr node = Document() ? Document()->NodeFor(m_state->entry) : NodePtr();
    for (size_t from = 0; node && from <= path.size();) {
        const size_t at = std::min(path.find('\\', from), path.size());
        node = node->Child(path.substr(from, at - from));
        from = at + 1;
    }
    return node;
}

NodePtr CNode::CreatePath(std::string_view path)
{
    NodePtr node = Document() ? Document()->NodeFor(m_state->entry) : NodePtr();
    for (size_t from = 0; node && from <= path.size();) {
        const size_t at = std::min(path.find('\\', from), path.size());
        const std::string_view name = path.substr(from, at - from);
        NodePtr child = node->Child(name);
        // Steps that exist are reused and the rest appended: for a\b\c with only a present, b and
        // c are made. The result is null if a step cannot be appended, while steps made before it
        // remain.
        node = child ? child : node->AppendChild(name);
        from = at + 1;
    }
    return node;
}

const Attributes& CNode::GetAttributes() { return Parsed().attributes; }

const _st_variant& CNode::Attribute(std::string_view name)
{
    // The returned reference points into the shared state, so changing or removing the attribute
    // through any handle affects it. A missing attribute gives the shared empty value.
    for (const auto& attribute : Parsed().attributes)
        if (attribute->name == name)
            return attribute->value;
    return _st_variant::Empty();
}

std::u16string CNode::AttributeText(std::string_view name, std::u16string_view defaultText)
{
    const std::u16string text = Attribute(name).ToString();
    // An attribute that is there but empty gives the default just like a missing one.
    return text.empty() ? std::u16string(defaultText) : text;
}

void CNode::SetAttribute(std::string_view name, const _st_variant& value)
{
    NodeState& state = Parsed();
    if (!state.document)
        return;
    // A known attribute keeps its place in the tag and a new one goes last. The text is untouched
    // until Commit, and on a gone element the call does nothing.
    for (const auto& attribute : state.attributes) {
        if (attribute->name == name) {
            attribute->value = value;
            state.modified = true;
            return;
        }
    }
    state.attributes.Insert(CstSharedPtr<XmlLib::Attribute<CNode>>(new XmlLib::Attribute<CNode>{std::string(name), value}));
    state.modified = true;
}

void CNode::SetAttributeText(std::string_view name, std::u16string_view text) { SetAttribute(name, _st_variant(text)); }

void CNode::RemoveAttribute(std::string_view name)
{
    NodeState& state = Parsed();
    if (!state.document)
        return;
    unsigned index = 0;
    for (const auto& attribute : state.attributes) {
        if (attribute->name == name) {
            state.attributes.RemoveAt(index);
            state.modified = true;
            // Leaves at once, since the removal changes the collection this loop runs over.
            return;
        }
        ++index;
    }
}

int32_t CNode::AttributeAsInt(std::string_view name, int32_t defaultValue)
{
    const _st_variant& value = Attribute(name);
    if (!value.IsNumber())
        return defaultValue;
    const double number = value.ToDouble();
    // Out of range (and NaN) gives the smallest integer, as the processor's
    // own conversion does.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

void CNode::SetIntAttribute(std::string_view name, int32_t value, int32_t defaultValue)
{
    // Leaves out values equal to the default, which keeps the text short; on an element without
    // the attribute, AttributeAsInt with the same default reads them back.
    if (value != defaultValue)
        SetAttribute(name, _st_variant(value));
}

const _st_variant& CNode::GetValue() { return Parsed().value; }

std::u16string CNode::Value(std::u16string_view defaultText)
{
    const std::u16string text = Parsed().value.ToString();
    return text.empty() ? std::u16string(defaultText) : text;
}

void CNode::SetValue(const _st_variant& value)
{
    NodeState& state = Parsed();
    if (!state.document)
        return;
    // Unchanged only when the kind and the text are the same: a change of
    // letter case is a change.
    if (state.value.Type() == value.Type() && state.value.IsExactlyEqual(value) &&
        (!value.IsString() || state.value.GetString() == value.GetString()))
        return;
    state.value = value;
    state.modified = true;
    if (value.IsString()) {
        const std::u16string_view text = value.GetString();
        // Parsed drops newlines and takes spaces alone for layout unless the element says
        // preserve, so such a value is marked to survive being read again.
        if (!text.empty() && (text.front() == u' ' || text.back() == u' ' || text.find(u'\n') != std::u16string_view::npos))
            SetAttribute("xml:space", _st_variant(u"preserve"));
    }
}

// The start tag as the node's parsed name and attributes give it, without
// its closing bytes.
static std::string BuildDocumentStartTag(const std::string& name, const Attributes& attributes)
{
    std::string tag = "<" + name;
    for (const auto& attribute : attributes)
        tag += " " + attribute->name + "=\"" + ValueToText(attribute->value) + "\"";
    return tag;
}

size_t CNode::InsertBeforeEndTag(CDocument& document, const NodeState& state, std::string_view text)
{
    const size_t offset = document.m_entries[state.entry].offset;
    const StartTag old = ScanStartTag(document.m_text, offset);
    // Returns where the inserted text begins. An element with an end tag just takes the text in
    // front of it; "<a />" starting at 10 is opened to "<a>", the text goes in at 13 and "</a>"
    // follows. The state has to be parsed, and callers commit first, because a pending value is
    // not written here.
    if (!old.empty) {
        const size_t at = document.EndTagStart(state.entry);
        document.ReplaceText(at, at, text);
        return at;
    }
    const std::string& name = document.NameOf(state.nameId);
    const std::string tag = BuildDocumentStartTag(name, state.attributes) + ">";
    document.ReplaceText(offset - 1, old.end, tag + std::string(text) + "</" + name + ">");
    return offset - 1 + tag.size();
}

void CNode::Commit()
{
    NodeState& state = Parsed();
    CDocument* document = state.document;
    if (!document || !state.modified)
        return;
    // Cleared before the text is touched, so a commit that throws is not tried again for the same
    // change.
    state.modified = false;
    const std::string& name = document->NameOf(state.nameId);
    std::string tag = BuildDocumentStartTag(name, state.attributes);
    const size_t offset = document->m_entries[state.entry].offset;
    const StartTag old = ScanStartTag(document->m_text, offset);
    if (IsDeclaration()) {
        // A declaration has its own closing bytes and no end tag or value, so only its tag is
        // rewritten.
        document->ReplaceText(offset - 1, old.end, tag + " ?>");
        return;
    }
    const std::string valueText = ValueToText(state.value);
    const bool hasChildren = document->HasChildren(state.entry);
    if (!valueText.empty() || hasChildren) {
        tag += ">" + valueText;
        if (old.empty) {
            // An empty tag has no children, so there is a value here: "<a />" with the value x
            // becomes "<a>x</a>".
            document->ReplaceText(offset - 1, old.end, tag + "</" + name + ">");
        } else {
            const std::string_view text = document->m_text;
            size_t textEnd = old.end;
            // Finds where the leading text stops. Only the start tag and that text are replaced,
            // so children and end tag stay as they are and need no new entries.
            ElementContent(text, old.end, &textEnd);
            // Layout whitespace before the first child stays when no value
            // takes its place.
            const bool layout = text.substr(old.end, textEnd - old.end).find_first_not_of(" \t\r\n") == std::string_view::npos;
            document->ReplaceText(offset - 1, valueText.empty() && layout ? old.end : textEnd, tag);
        }
        return;
    }
    // With neither value nor children the element shrinks to an empty tag, taking its end tag and
    // any whitespace inside with it.
    document->ReplaceText(offset - 1, document->ElementEnd(state.entry), tag + " />");
}

NodePtr CNode::AppendChild(std::string_view childName)
{
    // Pending changes go into the text first: a new value can turn an empty tag into one with an
    // end tag, and the insertion below works on the tag as it then stands.
    Commit();
    NodeState& state = Parsed();
    CDocument* document = state.document;
    if (!document || childName.empty())
        return NodePtr();
    // A document has one root element: a child of the declaration goes
    // inside it once it exists, not after it as a second root.
    if (IsDeclaration() && !ChildEntries().empty())
        return document->NodeFor(ChildEntries().front())->AppendChild(childName);
    const std::string child = "<" + std::string(childName) + " />";
    const uint32_t depth = document->m_entries[state.entry].depth + 1;
    // The new child comes after all present descendants, so its index is the old end of the
    // subtree. It lies behind this entry, which therefore keeps its own index.
    const uint32_t at = document->SubtreeEnd(state.entry);
    size_t lessThan;
    if (IsDeclaration()) {
        // The declaration has no end tag to insert before, so its first child goes at the end of
        // the text.
        lessThan = document->m_text.size();
        document->ReplaceText(lessThan, lessThan, child);
    } else {
        lessThan = CNode::InsertBeforeEndTag(*document, state, child);
    }
    document->InsertEntry(at, {static_cast<uint32_t>(lessThan + 1), depth});
    document->NoteAppended(state.entry, at);
    return document->NodeFor(at);
}

NodePtr CNode::InsertChild(std::string_view childName, const NodePtr& before)
{
    // A null position means append. Otherwise the position has to be a live node of this document
    // one level below this element, or the result is null.
    if (!before)
        return AppendChild(childName);
    if (!before->IsValid() || before->Document() != Document())
        return NodePtr();
    Commit();
    NodeState& state = Parsed();
    CDocument* document = state.document;
    const uint32_t at = before->EntryIndex();
    if (!document || childName.empty() || document->m_entries[at].depth != document->m_entries[state.entry].depth + 1)
        return NodePtr();
    const std::string child = "<" + std::string(childName) + " />";
    const size_t lessThan = document->m_entries[at].offset - 1;
    document->ReplaceText(lessThan, lessThan, child);
    // The insertion moves the state of the following sibling up by one, so the handle passed in
    // still means the same element.
    document->InsertEntry(at, {static_cast<uint32_t>(lessThan + 1), document->m_entries[at].depth});
    return document->NodeFor(at);
}

void CNode::RemoveChild(int32_t index)
{
    const std::vector<uint32_t>& entries = ChildEntries();
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return;
    NodeState& state = Parsed();
    CDocument* document = state.document;
    // The index is copied because the list it comes from is rebuilt further down, and both text
    // positions are taken while table and text still agree.
    const uint32_t child = entries[static_cast<size_t>(index)];
    const size_t from = document->m_entries[child].offset - 1;
    const size_t to = document->ElementEnd(child);
    document->RemoveEntries(child, document->SubtreeEnd(child));
    document->ReplaceText(from, to, {});
    if (ChildEntries().empty()) {
        // After the last child goes, a commit is forced so that the element folds to an empty tag,
        // or to its tag and value.
        state.modified = true;
        Commit();
    }
}

void CNode::RemoveChild(const NodePtr& child)
{
    // A null, gone or foreign node is ignored, and so is one that is not a direct child.
    if (!child || !child->IsValid() || child->Document() != Document())
        return;
    const std::vector<uint32_t>& entries = ChildEntries();
    const auto it = std::find(entries.begin(), entries.end(), child->EntryIndex());
    if (it != entries.end())
        RemoveChild(static_cast<int32_t>(it - entries.begin()));
}

void CNode::RemoveChildren()
{
    NodeState& state = Parsed();
    CDocument* document = state.document;
    if (!document || ChildEntries().empty())
        return;
    if (IsDeclaration()) {
        // Top-level elements have no end tag of the root around them.
        while (ChildCount() > 0)
            RemoveChild(ChildCount() - 1);
        return;
    }
    // The children go with all the text around them; the value is written
    // back by the commit.
    const StartTag tag = ScanStartTag(document->m_text, document->m_entries[state.entry].offset);
    // Measured before the entries go, because finding the end tag needs them. Cutting everything
    // between the tags leaves "<a></a>", which the commit turns into "<a />" or, with a value x,
    // into "<a>x</a>".
    const size_t endTag = document->EndTagStart(state.entry);
    document->RemoveEntries(state.entry + 1, document->SubtreeEnd(state.entry));
    document->ReplaceText(tag.end, endTag, {});
    state.modified = true;
    Commit();
}

void CNode::ReplaceChildrenWith(const NodePtr& source)
{
    CDocument* other = source && source->IsValid() ? source->Document() : nullptr;
    if (!other || other == Document())
        return;
    // Writes the source's pending changes, so that the text and offsets copied below include them.
    // A source in the same document is refused above without any change.
    other->Text();
    RemoveChildren();
    // RemoveChildren returns early when there are none, so changes still pending here need their
    // own commit before the insertion.
    Commit();
    NodeState& state = Parsed();
    CDocument* document = state.document;
    const uint32_t from = source->EntryIndex();
    const uint32_t fromEnd = other->SubtreeEnd(from);
    // A source without children ends here, leaving this element emptied.
    if (!document || fromEnd == from + 1)
        return;
    const size_t childrenStart = other->m_entries[from + 1].offset - 1;
    const std::string children = other->m_text.substr(childrenStart, other->EndTagStart(from) - childrenStart);
    const size_t at = CNode::InsertBeforeEndTag(*document, state, children);
    // The source's entries, moved to where their text now stands.
    const int64_t depthShift = int64_t(document->m_entries[state.entry].depth) - int64_t(other->m_entries[from].depth);
    std::vector<CDocument::Entry> moved;
    moved.reserve(fromEnd - from - 1);
    for (uint32_t i = from + 1; i < fromEnd; ++i)
        moved.push_back({static_cast<uint32_t>(other->m_entries[i].offset - childrenStart + at),
                         static_cast<uint32_t>(int64_t(other->m_entries[i].depth) + depthShift)});
    // The old children are gone, so the new entries belong directly behind this element's own.
    document->InsertEntries(state.entry + 1, moved);
}

} // namespace XmlLib::Parser
