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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Xlsm::Load {

// A part's text in pieces from its first byte: up to count bytes, 0 at the
// end. Failures to read are the loader's own exceptions.
class CPartPieces {
public:
    virtual ~CPartPieces() = default;
    virtual size_t Read(char* into, size_t count) = 0;
};

// One child element of sheetData: its text from "<" to past its end, and
// each start tag in it (the byte after its "<", relative to text) with its
// depth below sheetData's content (0 for the child itself).
struct SheetDataChild {
    std::string_view text;
    struct Tag {
        uint32_t offset;
        uint32_t depth;
        XmlLib::Parser::StartTag scanned;  // relative to text, as offset
    };
    std::vector<Tag> tags;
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

    // Calls onChild(const SheetDataChild&) for each child element in order.
    // False where the structure breaks, also when the text ends first.
    template <class OnChild>
    bool Run(OnChild&& onChild) { return Walk<true>(onChild); }
    // The same checks as Run where the children are not read: their tags
    // are not kept.
    bool Check() { return Walk<false>([](const SheetDataChild&) {}); }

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
    // end of the part.
    void AppendRest(std::string& into);

private:
    template <bool KeepTags, class OnChild>
    bool Walk(OnChild&& onChild);
    std::string_view View() const { return m_pieces ? std::string_view(m_buffer) : m_memory; }
    // Keeps each start tag of the child that begins at lessThan in
    // m_child.tags, relative to the child's text.
    auto TagRecorder(size_t lessThan)
    {
        return [this, lessThan](size_t afterLessThan, uint32_t depth, XmlLib::Parser::StartTag tag) {
            tag.nameEnd -= lessThan;
            tag.attributesEnd -= lessThan;
            tag.end -= lessThan;
            m_child.tags.push_back({static_cast<uint32_t>(afterLessThan - lessThan), depth, tag});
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
    std::string m_escaped;  // a child with a raw '>' in its text, escaped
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
std::optional<SheetDataSplit> SplitAroundSheetData(CPartPieces& pieces, size_t pieceSize, bool preserve = false);
// The same for a save, which writes new rows and a new shared-string
// table and seldom reads the old ones: a shared-string table is split
// around its entries (the root's content; dataEntry is then the root), read
// no further than the root's start tag, and a worksheet's rows are only
// stepped over to their end (CSheetDataScanner::FindEnd), not checked. Rows
// and entries read again are parsed whole then.
std::optional<SheetDataSplit> SplitAroundHeldContent(CPartPieces& pieces, size_t pieceSize, bool preserve);

template <bool KeepTags, class OnChild>
bool CSheetDataScanner::Walk(OnChild&& onChild)
{
    using namespace XmlLib::Parser;
    size_t pos = m_start;
    for (;;) {
        const std::string_view text = View();
        size_t at = pos;
        // Between children a raw '>' read from the pieces is text, as the
        // whole-part read takes it once escaped.
        while (at < text.size() && text[at] != '<' && (text[at] != '>' || m_pieces))
            ++at;
        size_t childEnd = 0;
        size_t rawGreater = 0;
        if (at < text.size()) {
            if (text[at] == '>')
                return false;
            // A cut-off piece of markup throws or runs into the end of the
            // view: both mean "read more, then scan it again".
            try {
                const size_t past = SkipMarkup(text, at);
                if (past != std::string_view::npos) {
                    pos = past;
                    continue;
                }
                if (at + 1 < text.size() && text[at + 1] == '/') {
                    const size_t close = SkipSpaces(text, SkipName(text, at + 2));
                    if (close < text.size()) {
                        if (text[close] != '>')
                            return false;
                        m_contentEnd = m_base + at;
                        m_restFrom = at;
                        return true;
                    }
                } else {
                    size_t* const raw = m_pieces ? &rawGreater : nullptr;
                    m_child.tags.clear();
                    if constexpr (KeepTags)
                        childEnd = ScanElementTags(text, at, 0, TagRecorder(at), raw);
                    else
                        childEnd = ScanElementTags(text, at, 0, [](size_t, uint32_t, const StartTag&) {}, raw);
                }
            } catch (const XmlLib::CExceptionInvalidFormat&) {
                childEnd = 0;
            }
        }
        if (childEnd != 0) {
            m_child.text = text.substr(at, childEnd - at);
            // The child is handed on as the whole-part read takes it, each
            // raw '>' of its text written "&gt;".
            if (rawGreater != 0) {
                m_escaped = Xml::EscapeTextGreater(std::string(m_child.text));
                m_child.tags.clear();
                try {
                    if (ScanElementTags(m_escaped, 0, 0, TagRecorder(0)) != m_escaped.size())
                        return false;
                } catch (const XmlLib::CExceptionInvalidFormat&) {
                    return false;
                }
                m_child.text = m_escaped;
            }
            onChild(static_cast<const SheetDataChild&>(m_child));
            pos = childEnd;
            continue;
        }
        if (!More(pos))
            return false;
        pos = 0;
    }
}

} // namespace Xlsm::Load
