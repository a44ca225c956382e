#include "storage/xlsx/SheetDataStream.h"

#include <algorithm>
#include <cstring>

namespace Xlsm::Load {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

CSheetDataScanner::CSheetDataScanner(std::string_view text, size_t contentStart)
    : m_memory(text), m_start(std::min(contentStart, text.size())), m_ended(true)
{
}

CSheetDataScanner::CSheetDataScanner(CPartPieces& pieces, uint64_t contentStart, size_t pieceSize, std::string first)
    : m_pieces(&pieces), m_pieceSize(std::max<size_t>(pieceSize, 1)), m_buffer(std::move(first)), m_base(contentStart)
{
    m_sawNul = std::memchr(m_buffer.data(), 0, m_buffer.size()) != nullptr;
}

CSheetDataScanner::CSheetDataScanner(CPartPieces& pieces, uint64_t contentStart, size_t pieceSize)
    : m_pieces(&pieces), m_pieceSize(std::max<size_t>(pieceSize, 1)), m_base(contentStart)
{
    // Skips the text before the content, a piece at a time.
    std::string skipped;
    for (uint64_t left = contentStart; left > 0;) {
        skipped.clear();
        const size_t got = ReadPiece(skipped, static_cast<size_t>(std::min<uint64_t>(left, m_pieceSize)));
        if (got == 0)
            break;
        left -= got;
    }
}

size_t CSheetDataScanner::ReadPiece(std::string& into, size_t count)
{
    const size_t old = into.size();
    into.resize(old + count);
    size_t got = 0;
    while (got < count) {
        const size_t read = m_pieces->Read(into.data() + old + got, count - got);
        if (read == 0) {
            m_ended = true;
            break;
        }
        got += read;
    }
    into.resize(old + got);
    if (std::memchr(into.data() + old, 0, got))
        m_sawNul = true;
    return got;
}

bool CSheetDataScanner::More(size_t keepFrom)
{
    if (!m_pieces || m_ended)
        return false;
    m_buffer.erase(0, keepFrom);
    m_base += keepFrom;
    // A child longer than a piece is scanned again from its start, so the
    // text read grows by at least what is pending: linear in all.
    return ReadPiece(m_buffer, std::max(m_pieceSize, m_buffer.size())) > 0;
}

bool CSheetDataScanner::Walk(bool keepTags, const void* handler, void (*onChild)(const void*, const SheetDataChild&))
{
    using namespace XmlLib::Parser;
    constexpr size_t none = std::string_view::npos;
    const auto unkept = [](size_t, uint32_t, const StartTag&) {};
    size_t pos = m_start;
    for (;;) {
        const std::string_view text = View();
        size_t cutAt = none;      // where the text read so far breaks off
        size_t pieceFrom = none;  // the first whole element of the piece gathered
        size_t pieceEnd = 0;
        m_child.tags.clear();
        const auto handOn = [&](std::string_view elements, bool last) {
            m_child.text = elements;
            m_child.first = !m_headHanded;
            m_child.last = last;
            m_headHanded = true;
            onChild(handler, m_child);
            pieceFrom = none;
            m_child.tags.clear();
        };
        const auto gathered = [&] {
            return pieceFrom == none ? std::string_view() : text.substr(pieceFrom, pieceEnd - pieceFrom);
        };
        while (cutAt == none) {
            if (!m_open) {
                // Between children a raw '>' read from the pieces is text, as
                // the whole-part read takes it once escaped.
                size_t at = pos;
                while (at < text.size() && text[at] != '<' && (text[at] != '>' || m_pieces))
                    ++at;
                if (at >= text.size()) {
                    cutAt = text.size();
                    break;
                }
                if (text[at] == '>')
                    return false;
                // A cut-off piece of markup throws or runs into the end of
                // the view: both mean "read more, then scan it again".
                try {
                    if (const size_t past = SkipMarkup(text, at); past != none) {
                        pos = past;
                        continue;
                    }
                    if (at + 1 < text.size() && text[at + 1] == '/') {
                        const size_t close = SkipSpaces(text, SkipName(text, at + 2));
                        if (close >= text.size()) {
                            cutAt = at;
                            break;
                        }
                        if (text[close] != '>')
                            return false;
                        m_contentEnd = m_base + at;
                        m_restFrom = at;
                        return true;
                    }
                    // A child the text read holds whole is one piece, scanned
                    // in one go; one that runs past it (or has a raw '>' of
                    // text) is read an element at a time below.
                    size_t rawGreater = 0;
                    size_t* const raw = m_pieces ? &rawGreater : nullptr;
                    try {
                        const size_t end = keepTags ? ScanElementTags(text, at, 0, TagRecorder(at), raw)
                                                    : ScanElementTags(text, at, 0, unkept, raw);
                        if (rawGreater == 0) {
                            if (keepTags)
                                m_child.head = text.substr(at, m_child.headTag.end);
                            m_headHanded = false;
                            pos = end;
                            handOn(text.substr(at, end - at), true);
                            continue;
                        }
                    } catch (const XmlLib::CExceptionInvalidFormat&) {
                    }
                    m_child.tags.clear();
                    StartTag tag = ScanStartTag(text, at + 1);
                    const std::string_view name = text.substr(at + 1, tag.nameEnd - (at + 1));
                    if (name.ends_with("]]") || name.ends_with("--"))
                        return false;
                    m_child.head = text.substr(at, tag.end - at);
                    tag.nameEnd -= at;
                    tag.attributesEnd -= at;
                    tag.end -= at;
                    m_child.headTag = tag;
                    m_headHanded = false;
                    pos = at + tag.end;
                    if (tag.empty)
                        handOn({}, true);
                    else
                        m_open = true;
                } catch (const XmlLib::CExceptionInvalidFormat&) {
                    cutAt = at;
                }
                continue;
            }
            // Inside a child: its text, markup and elements up to its end
            // tag, under the rules of a whole element's scan.
            while (pos < text.size() && text[pos] != '<' && text[pos] != '>')
                ++pos;
            if (pos >= text.size()) {
                cutAt = text.size();
                break;
            }
            if (text[pos] == '>') {
                if (!m_pieces)
                    return false;
                ++pos;
                continue;
            }
            const size_t at = pos;
            if (at + 1 >= text.size()) {
                cutAt = at;
                break;
            }
            const size_t tagsBefore = m_child.tags.size();
            try {
                if (text[at + 1] == '!' || text[at + 1] == '?') {
                    if (const size_t past = SkipMarkup(text, at); past != none) {
                        pos = past;
                        continue;
                    }
                }
                if (text[at + 1] == '/') {
                    // The child's end tag, whatever its name.
                    if (at + 2 < text.size() && text[at + 2] == '?')
                        return false;
                    const size_t close = SkipSpaces(text, SkipName(text, at + 2));
                    if (close >= text.size()) {
                        cutAt = at;
                        break;
                    }
                    const std::string_view tail = text.substr(close - 2, 3);
                    if (text[close] != '>' || tail == "]]>" || tail == "-->")
                        return false;
                    pos = close + 1;
                    m_open = false;
                    handOn(gathered(), true);
                    continue;
                }
                size_t rawGreater = 0;
                size_t* const raw = m_pieces ? &rawGreater : nullptr;
                const size_t from = pieceFrom == none ? at : pieceFrom;
                const size_t end = keepTags ? ScanElementTags(text, at, 1, TagRecorder(from), raw)
                                            : ScanElementTags(text, at, 1, unkept, raw);
                pos = end;
                if (rawGreater != 0 && keepTags) {
                    // Handed on alone as the whole-part read takes it, each
                    // raw '>' of its text written "&gt;".
                    m_child.tags.resize(tagsBefore);
                    if (pieceFrom != none)
                        handOn(gathered(), false);
                    m_escaped = Xml::EscapeTextGreater(std::string(text.substr(at, end - at)));
                    try {
                        if (ScanElementTags(m_escaped, 0, 1, TagRecorder(0)) != m_escaped.size())
                            return false;
                    } catch (const XmlLib::CExceptionInvalidFormat&) {
                        return false;
                    }
                    handOn(m_escaped, false);
                    continue;
                }
                pieceFrom = from;
                pieceEnd = end;
            } catch (const XmlLib::CExceptionInvalidFormat&) {
                m_child.tags.resize(tagsBefore);
                cutAt = at;
            }
        }
        // What is whole is handed on; the rest is scanned again once more
        // text is read, the open child's start tag kept apart.
        if (m_open) {
            if (pieceFrom != none)
                handOn(gathered(), false);
            if (m_child.head.data() != m_head.data()) {
                m_head.assign(m_child.head);
                m_child.head = m_head;
            }
        }
        if (!More(cutAt))
            return false;
        pos = 0;
    }
}

void CSheetDataScanner::AppendRest(std::string& into, const std::function<void(bool ended)>& onPiece)
{
    const std::string_view view = View();
    into.append(view.substr(std::min(m_restFrom, view.size())));
    if (m_pieces)
        while (!m_ended) {
            if (onPiece)
                onPiece(false);
            if (ReadPiece(into, m_pieceSize) == 0)
                break;
        }
    if (onPiece)
        onPiece(true);
}

void CStartTagCounter::Count(std::string_view text, bool ended)
{
    uint64_t found = 0;
    while (m_from < text.size()) {
        if (!m_skipTo.empty()) {
            // Inside a comment or CDATA section: nothing in it is a tag. Its
            // end may be cut by the end of the text; the search goes on from
            // there, not from the section's start.
            const size_t end = text.find(m_skipTo, m_from);
            if (end == std::string_view::npos) {
                m_from = std::max(m_from, text.size() - std::min(text.size(), m_skipTo.size() - 1));
                break;
            }
            m_from = end + m_skipTo.size();
            m_skipTo = {};
            continue;
        }
        const size_t at = text.find('<', m_from);
        if (at == std::string_view::npos) {
            m_from = text.size();
            break;
        }
        // A name, or a comment's or CDATA section's opener, cut off by the
        // end of the text (neither holds a name's end) waits for the next
        // piece.
        const size_t nameEnd = XmlLib::Parser::SkipName(text, at + 1);
        if (nameEnd >= text.size() && !ended) {
            m_from = at;
            break;
        }
        if (at + 1 < text.size() && text[at + 1] == '!') {
            constexpr std::string_view comment = "<!--", cdata = "<![CDATA[";
            const std::string_view rest = text.substr(at);
            if (rest.starts_with(comment) || rest.starts_with(cdata)) {
                m_skipTo = rest.starts_with(comment) ? "-->" : "]]>";
                m_from = at + (rest.starts_with(comment) ? comment.size() : cdata.size());
                continue;
            }
        }
        std::string_view name = text.substr(at + 1, nameEnd - at - 1);
        if (const size_t colon = name.find(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        if (Xml::EqualsNoCase(name, m_local))
            ++found;
        m_from = at + 1;
    }
    m_found += found;
    if (m_found > m_handedOn) {
        const uint64_t more = m_found - m_handedOn;
        m_handedOn = m_found;
        m_onFound(more);
    }
}

bool CSheetDataScanner::FindEnd()
{
    size_t pos = m_start;
    size_t depth = 0;
    for (;;) {
        const std::string_view text = View();
        for (;;) {
            const void* found = pos < text.size() ? std::memchr(text.data() + pos, '<', text.size() - pos) : nullptr;
            if (!found) {
                pos = text.size();
                break;
            }
            const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
            // Long enough for the longest opener below, or read more.
            if (text.size() - at < 9 && !m_ended)
                break;
            std::string_view close;
            const std::string_view rest = text.substr(at);
            if (rest.starts_with("<!--"))
                close = "-->";
            else if (rest.starts_with("<![CDATA["))
                close = "]]>";
            else if (rest.starts_with("<?"))
                close = "?>";
            else if (rest.starts_with("<!"))
                return false;
            size_t end;
            if (!close.empty()) {
                end = text.find(close, at + 2);
                if (end == std::string_view::npos)
                    break;
                end += close.size();
            } else {
                // A tag: to its ">", which may stand in a quoted value.
                for (end = at + 1; end < text.size() && text[end] != '>'; ++end) {
                    if (text[end] != '"' && text[end] != '\'')
                        continue;
                    const void* closing = std::memchr(text.data() + end + 1, text[end], text.size() - end - 1);
                    end = closing ? static_cast<size_t>(static_cast<const char*>(closing) - text.data()) : text.size() - 1;
                }
                if (end >= text.size())
                    break;
                if (text[at + 1] == '/') {
                    if (depth == 0) {
                        m_contentEnd = m_base + at;
                        m_restFrom = at;
                        return true;
                    }
                    --depth;
                } else if (text[end - 1] != '/') {
                    ++depth;
                }
                ++end;
            }
            pos = end;
        }
        // What is left from pos is cut off: read on and step from it again.
        if (!More(std::min(pos, text.size())))
            return false;
        pos = 0;
    }
}

namespace {

// The element whose content is held: a worksheet's sheetData, or, where
// tables are taken, a shared-string table's root itself.
std::optional<SheetDataSplit> SplitAroundHeldElement(CPartPieces& pieces, size_t pieceSize, bool preserve,
                                                     bool forSave, CStartTagCounter* links)
{
    const bool tables = forSave;
    using namespace XmlLib::Parser;
    bool table = false;
    pieceSize = std::max<size_t>(pieceSize, 1);
    // The text up to sheetData's start tag, found by its name after a "<"
    // (the parse below confirms it is the element and not text in a comment).
    std::string outside;
    bool ended = false;
    const auto readMore = [&] {
        const size_t old = outside.size();
        outside.resize(old + pieceSize);
        size_t got = 0;
        while (got < pieceSize) {
            const size_t read = pieces.Read(outside.data() + old + got, pieceSize - got);
            if (read == 0) {
                ended = true;
                break;
            }
            got += read;
        }
        outside.resize(old + got);
        return got > 0;
    };
    size_t searched = 0;
    bool rootSeen = false;
    size_t lessThan = std::string::npos;
    StartTag tag;
    for (;;) {
        for (;;) {
            const size_t at = outside.find('<', searched);
            if (at == std::string::npos) {
                searched = outside.size();
                break;
            }
            // A name or tag cut off by the end of what was read waits for
            // the next piece.
            const size_t nameEnd = SkipName(outside, at + 1);
            if (nameEnd >= outside.size() && !ended) {
                searched = at;
                break;
            }
            std::string_view name = std::string_view(outside).substr(at + 1, nameEnd - at - 1);
            if (const size_t colon = name.find(':'); colon != std::string_view::npos)
                name.remove_prefix(colon + 1);
            // Other parts (their first element is not a worksheet) are not
            // read to their end for nothing.
            if (!rootSeen && !name.empty() && name[0] != '?' && name[0] != '!' && name[0] != '/') {
                rootSeen = true;
                table = tables && Xml::EqualsNoCase(name, "sst");
                if (!table && !Xml::EqualsNoCase(name, "worksheet"))
                    return std::nullopt;
            }
            if (Xml::EqualsNoCase(name, table ? "sst" : "sheetData")) {
                try {
                    tag = ScanStartTag(outside, at + 1);
                    lessThan = at;
                    break;
                } catch (const XmlLib::CExceptionInvalidFormat&) {
                    if (ended)
                        return std::nullopt;
                    searched = at;
                    break;
                }
            }
            searched = at + 1;
        }
        if (lessThan != std::string::npos)
            break;
        if (ended)
            return std::nullopt;
        // Links before the rows, or in a part without them, are spent as
        // they are read too: the search holds all it has read.
        if (links)
            links->Count(std::string_view(outside).substr(0, searched), false);
        readMore();
    }
    if (tag.empty)
        return std::nullopt;
    size_t contentStart = tag.end;
    // A table keeps the white space before its first entry, as its parsed
    // document does: a laid-out table keeps its layout around new entries.
    while (table) {
        contentStart = SkipSpaces(outside, contentStart);
        if (contentStart < outside.size() || ended || !readMore())
            break;
    }
    if (std::memchr(outside.data(), 0, outside.size()))
        return std::nullopt;

    SheetDataSplit split;
    split.contentStart = contentStart;
    if (table) {
        // The entries are not read now: a save writes a new table, and a
        // table read again is read whole from its first entry.
        outside.resize(contentStart);
        outside += "</" + outside.substr(lessThan + 1, tag.nameEnd - lessThan - 1) + ">";
        split.restUnread = true;
    } else {
        CSheetDataScanner scanner(pieces, contentStart, pieceSize, outside.substr(contentStart));
        outside.resize(contentStart);
        if (links)
            links->Count(outside, true);
        if (!(forSave ? scanner.FindEnd() : scanner.Check()))
            return std::nullopt;
        split.contentEnd = scanner.ContentEnd();
        if (links)
            scanner.AppendRest(outside, [&](bool ended) { links->Count(outside, ended); });
        else
            scanner.AppendRest(outside);
        if (scanner.SawNul())
            return std::nullopt;
    }

    // A part read for a load is read raw: the text around the rows is taken
    // as the whole-part read takes it, each raw '>' of element text written
    // "&gt;" (a save's split keeps its bytes and reads such a part whole).
    size_t dataAt = lessThan;
    if (!forSave && Xml::HasTextGreater(outside)) {
        dataAt = Xml::EscapeTextGreater(outside.substr(0, lessThan)).size();
        outside = Xml::EscapeTextGreater(outside);
    }
    const size_t bom = outside.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    try {
        split.outside = std::make_unique<Xml::CPart>(ParseOwned(std::move(outside), preserve));
    } catch (const XmlLib::CExceptionInvalidFormat&) {
        return std::nullopt;
    }
    const Xml::CElement root = split.outside->Root(Xml::MainNs, table ? "sst" : "worksheet");
    const Xml::CElement data = !root ? Xml::CElement() : table ? root : root.Child(Xml::MainNs, "sheetData");
    if (!data || split.outside->Document()->EntryOffset(data.Entry()) + bom != dataAt + 1)
        return std::nullopt;
    split.dataEntry = data.Entry();
    split.skipped = bom;
    return split;
}

} // namespace

std::optional<SheetDataSplit> SplitAroundSheetData(CPartPieces& pieces, size_t pieceSize, bool preserve,
                                                   CStartTagCounter* links)
{
    return SplitAroundHeldElement(pieces, pieceSize, preserve, false, links);
}

std::optional<SheetDataSplit> SplitAroundHeldContent(CPartPieces& pieces, size_t pieceSize, bool preserve)
{
    return SplitAroundHeldElement(pieces, pieceSize, preserve, true, nullptr);
}

} // namespace Xlsm::Load
