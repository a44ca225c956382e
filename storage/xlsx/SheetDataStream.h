#pragma once
// The rows of a worksheet read while its part is inflated, so a large sheet
// never holds its whole text nor an element table of its cells. A first
// pass over the part checks the structure of sheetData's content and keeps
// only the text around it, which every other step of the worksheet reader
// reads as a parsed part; the rows are then read from a second pass, one
// child element of sheetData at a time.

#include "storage/xlsx/PartXml.h"
#include "storage/xml/lib/DocumentText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Xlsm::Load {

// A part's text in pieces from its first byte: up to count bytes, 0 at the
// end. Failures to read are the loader's own exceptions.
class CPartPieces {
public:
    virtual ~CPartPieces() = default;
    virtual size_t Read(char* into, size_t count) = 0;
};

// A piece of one child element of sheetData: the child's start tag, and the
// elements inside it that the text read so far holds whole. A child that
// fits the text read at a time comes in one piece; a longer one (a row of
// very many cells) comes in several, so none is ever held whole.
struct SheetDataChild {
    std::string_view head;             // the child's start tag, from its "<"
    XmlLib::Parser::StartTag headTag;  // relative to head
    std::string_view text;             // holds the elements of tags whole
    // Each start tag in text (the byte after its "<", relative to text) with
    // its depth below sheetData's content: 1 for the child's own children.
    struct Tag {
        uint32_t offset;
        uint32_t depth;
        XmlLib::Parser::StartTag scanned;  // relative to text, as offset
    };
    std::vector<Tag> tags;
    bool first = true;  // the child's first piece
    bool last = true;   // and its last
};

// Walks sheetData's content, from the byte after its start tag to its end
// tag, with the structure rules of the document model.
class CSheetDataScanner {
public:
    // Over a text in memory.
    CSheetDataScanner(std::string_view text, size_t contentStart);
    // Over a part read in pieces of about pieceSize bytes, from its start:
    // the bytes before contentStart are read and dropped. The pieces are
    // the part's own bytes: a raw '>' in element text is taken as the
    // whole-part read takes it once escaped.
    CSheetDataScanner(CPartPieces& pieces, uint64_t contentStart, size_t pieceSize);
    // The same over pieces read up to contentStart plus the bytes in first.
    CSheetDataScanner(CPartPieces& pieces, uint64_t contentStart, size_t pieceSize, std::string first);

    // Calls onChild(const SheetDataChild&) for each piece of each child
    // element in order. False where the structure breaks, also when the text
    // ends first.
    template <class OnChild>
    bool Run(OnChild&& onChild)
    {
        using Handler = std::remove_reference_t<OnChild>;
        return Walk(true, &onChild, [](const void* handler, const SheetDataChild& child) {
            (*const_cast<Handler*>(static_cast<const Handler*>(handler)))(child);
        });
    }
    // The same checks as Run where the children are not read: their tags
    // are not kept.
    bool Check()
    {
        return Walk(false, nullptr, [](const void*, const SheetDataChild&) {});
    }

    // Only finds the end tag that closes the content: each piece of markup
    // is stepped over by its delimiters and nesting is counted, but names
    // and attributes are not checked. For content that is dropped unread
    // or parsed whole before use. False where the text ends first.
    bool FindEnd();

    // After a successful run: where sheetData's end tag begins.
    uint64_t ContentEnd() const noexcept { return m_contentEnd; }
    // Whether a NUL byte was read (the document model ends a text there).
    bool SawNul() const noexcept { return m_sawNul; }
    // After a successful run, appends the text from the end tag on, to the
    // end of the part; onPiece (when given) after each piece, told whether
    // the part has ended.
    void AppendRest(std::string& into, const std::function<void(bool ended)>& onPiece = {});

private:
    bool Walk(bool keepTags, const void* handler, void (*onChild)(const void*, const SheetDataChild&));
    std::string_view View() const { return m_pieces ? std::string_view(m_buffer) : m_memory; }
    // Keeps each start tag of the piece whose text begins at lessThan in
    // m_child.tags, relative to that text; a whole child's own start tag
    // (depth 0) as the piece's head tag.
    auto TagRecorder(size_t lessThan)
    {
        return [this, lessThan](size_t afterLessThan, uint32_t depth, const XmlLib::Parser::StartTag& tag) {
            // Filled field by field in place: a tag built aside and copied
            // in whole stalls on its own stores, once for each of the
            // millions of tags of a large sheet.
            const auto keep = [&](XmlLib::Parser::StartTag& into) {
                into.nameEnd = tag.nameEnd - lessThan;
                into.attributesEnd = tag.attributesEnd - lessThan;
                into.end = tag.end - lessThan;
                into.empty = tag.empty;
            };
            if (depth == 0) {
                keep(m_child.headTag);
                return;
            }
            SheetDataChild::Tag& kept = m_child.tags.emplace_back();
            kept.offset = static_cast<uint32_t>(afterLessThan - lessThan);
            kept.depth = depth;
            keep(kept.scanned);
        };
    }
    // Drops the text before keepFrom and reads more; false at the end.
    bool More(size_t keepFrom);
    size_t ReadPiece(std::string& into, size_t count);

    CPartPieces* m_pieces = nullptr;
    size_t m_pieceSize = 0;
    std::string_view m_memory;
    std::string m_buffer;
    uint64_t m_base = 0;  // the part offset of the view's first byte
    size_t m_start = 0;   // where the run begins in the view
    size_t m_restFrom = 0;
    bool m_ended = false;
    bool m_sawNul = false;
    uint64_t m_contentEnd = 0;
    SheetDataChild m_child;
    bool m_open = false;        // inside a child: its start tag read, not its end tag
    bool m_headHanded = false;  // a piece of the open child handed on
    std::string m_head;         // the open child's start tag once its text is dropped
    std::string m_escaped;      // an element with a raw '>' in its text, escaped
};

// Counts the start tags of one element (any prefix, any letter case) in a
// text that grows piece by piece, handing each piece's count on as it is
// read: a list past the load's budget is refused at the piece that passes
// it, before the rest is read or parsed. Comments and CDATA sections hold
// no tags: a list commented out is not spent.
class CStartTagCounter {
public:
    CStartTagCounter(std::string_view local, std::function<void(uint64_t found)> onFound)
        : m_local(local), m_onFound(std::move(onFound))
    {
    }
    // Counts what text holds past what was counted before; ended: the text
    // is whole, so a name at its end is not cut off.
    void Count(std::string_view text, bool ended);
    // Counts a new text from its start (the part read again whole): only
    // tags past the most found before are handed on.
    void Restart() noexcept { m_from = 0, m_found = 0, m_skipTo = {}; }
    // The most tags found in one text, all handed on.
    uint64_t HandedOn() const noexcept { return m_handedOn; }

private:
    std::string m_local;
    std::function<void(uint64_t)> m_onFound;
    size_t m_from = 0;
    // The end of the comment or CDATA section the text stopped in.
    std::string_view m_skipTo;
    uint64_t m_found = 0;
    uint64_t m_handedOn = 0;
};

// A worksheet part split around sheetData's content after a pass over the
// whole part: the rest of the part parsed, with an empty sheetData.
struct SheetDataSplit {
    std::unique_ptr<Xml::CPart> outside;
    uint32_t dataEntry = 0;       // sheetData in outside
    uint64_t contentStart = 0;    // in the part's bytes
    uint64_t contentEnd = 0;
    size_t skipped = 0;           // a byte-order mark the parse dropped
    // A shared-string table's entries run to the end of the part, which is
    // not read: outside closes the root right after its start tag.
    bool restUnread = false;
};

// nullopt when the part is to be read whole as before: no non-empty
// worksheet sheetData, a structure error anywhere (the whole parse then
// reports it exactly), a NUL byte, or a sheetData the text search found
// that is not the one the reader would read; also, without reading on, when
// the part's first element is no worksheet. preserve as the document
// model's parse takes it.
// links, when given, counts the part's hyperlinks as the text around the
// rows is read.
std::optional<SheetDataSplit> SplitAroundSheetData(CPartPieces& pieces, size_t pieceSize, bool preserve = false,
                                                   CStartTagCounter* links = nullptr);
// The same for a save, which writes new rows and a new shared-string
// table and seldom reads the old ones: a shared-string table is split
// around its entries (the root's content; dataEntry is then the root), read
// no further than the root's start tag, and a worksheet's rows are only
// stepped over to their end (CSheetDataScanner::FindEnd), not checked. Rows
// and entries read again are parsed whole then.
std::optional<SheetDataSplit> SplitAroundHeldContent(CPartPieces& pieces, size_t pieceSize, bool preserve);

} // namespace Xlsm::Load
