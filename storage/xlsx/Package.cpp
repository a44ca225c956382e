/*
 * Builds a tree of folders and files from a ZIP package and writes such a tree back as a ZIP.
 * ReadPackage refuses clashing names, then makes an item for each entry and hangs it in the tree,
 * creating folders on the way; PackageBytes walks the tree with a visitor that archives its files.
 * An XML file holds a parsed document, text that did not parse, a document whose bulk stays in the
 * archive (m_held), or a head, a row writer and a tail (m_rows). Text() turns the last two into
 * one text, while WritePieces streams them. Folders find children through an index keyed by name,
 * so a rename has to go through SetName.
 */
#include "storage/xlsx/Package.h"

#include "storage/xlsx/SheetDataStream.h"

#include "storage/xlsx/PartXml.h"
#include "storage/xlsx/Targets.h"

#include "foundation/Assert.h"
#include "model/Exception.h"
#include "platform/CodePage.h"
#include "platform/Zip.h"
#include "foundation/Utf.h"

#include <algorithm>
#include <set>

namespace Xlsm {

using XmlLib::Parser::NodePtr;

// ---------------------------------------------------------------- visiting

void CItem::Accept(Visitors::CItem& visitor) const { visitor.Visit(*this); }
void CItem::Accept(Visitors::CItem& visitor) { visitor.Visit(*this); }

// The base's Accept runs first, so a visitor meets one object once at each level of its type, the
// most general first: a relationships file comes as CItem, CFile, CXmlFile, then CRelationsFile. A
// visitor overrides Visit only for the level it cares about; overriding two levels of one chain
// handles the same object twice.
void CFile::Accept(Visitors::CItem& visitor) const
{
    CItem::Accept(visitor);
    visitor.Visit(*this);
}
void CFile::Accept(Visitors::CItem& visitor)
{
    CItem::Accept(visitor);
    visitor.Visit(*this);
}

void CXmlFile::Accept(Visitors::CItem& visitor) const
{
    CFile::Accept(visitor);
    visitor.Visit(*this);
}
void CXmlFile::Accept(Visitors::CItem& visitor)
{
    CFile::Accept(visitor);
    visitor.Visit(*this);
}

void CDataFile::Accept(Visitors::CItem& visitor) const
{
    CXmlFile::Accept(visitor);
    visitor.Visit(*this);
}
void CDataFile::Accept(Visitors::CItem& visitor)
{
    CXmlFile::Accept(visitor);
    visitor.Visit(*this);
}

void CRelationsFile::Accept(Visitors::CItem& visitor) const
{
    CXmlFile::Accept(visitor);
    visitor.Visit(*this);
}
void CRelationsFile::Accept(Visitors::CItem& visitor)
{
    CXmlFile::Accept(visitor);
    visitor.Visit(*this);
}

void CBinaryFile::Accept(Visitors::CItem& visitor) const
{
    CFile::Accept(visitor);
    visitor.Visit(*this);
}
void CBinaryFile::Accept(Visitors::CItem& visitor)
{
    CFile::Accept(visitor);
    visitor.Visit(*this);
}

// The children are visited before the folder itself, in the order they were appended.
void CFolder::Accept(Visitors::CItem& visitor) const
{
    for (const auto& child : m_children)
        static_cast<const CItem&>(*child).Accept(visitor);
    CItem::Accept(visitor);
    visitor.Visit(*this);
}
void CFolder::Accept(Visitors::CItem& visitor)
{
    // A visitor may remove the child it is visiting; hold the list.
    const auto children = m_children;
    // The copied list shares ownership, so a child removed from the folder during its own visit
    // lives until the walk ends. A child removed before its turn is still visited.
    for (const auto& child : children)
        child->Accept(visitor);
    CItem::Accept(visitor);
    visitor.Visit(*this);
}

void CRoot::Accept(Visitors::CItem& visitor) const
{
    CFolder::Accept(visitor);
    visitor.Visit(*this);
}
void CRoot::Accept(Visitors::CItem& visitor)
{
    CFolder::Accept(visitor);
    visitor.Visit(*this);
}

// ---------------------------------------------------------------- items

std::u16string CItem::Path() const
{
    // The walk up ends at the first folder without a name, which is how the root stays out of the
    // path: "sheet1.xml" in "worksheets" in "xl" gives "xl/worksheets/sheet1.xml".
    std::u16string path = m_name;
    for (const CFolder* folder = m_parent; folder && !folder->Name().empty(); folder = folder->Parent())
        path = folder->Name() + u"/" + path;
    return path;
}

CXmlFile::CXmlFile() : m_document(XmlLib::Parser::CreateEmpty()) {}

static bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail)
{
    // The length is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() &&
           Xml::EqualsNoCase(Xml::Narrow(text.substr(text.size() - tail.size())), Xml::Narrow(tail));
}

// A text that does not parse is kept as it is in m_unparsed, with the parser's message in
// m_failure, so that Text() can still give it back. AfterParse runs on both outcomes.
bool CXmlFile::Parse(std::string_view text)
{
    m_held.reset();
    m_rows = nullptr;
    m_unparsed.clear();
    m_failure.clear();
    try {
        // The parser is chosen by the file's name, so SetName has to come before parsing.
        m_document = EndsWithNoCase(Name(), u".vml") ? XmlLib::Parser::ParseHtmlBreaks(text)
                                                     : XmlLib::Parser::Parse(text, true);
    } catch (const XmlLib::CExceptionInvalidFormat& error) {
        m_document.Reset();
        m_unparsed.assign(text);
        m_failure = error.what();
        AfterParse();
        return false;
    }
    AfterParse();
    return true;
}

// Parses without copying the text. On failure the text is gone, nothing is kept and AfterParse
// does not run, so the caller must follow a false with Parse on a fresh copy, as CreateItem does.
// A ".vml" file goes through Parse instead.
bool CXmlFile::ParseTaken(std::string text)
{
    if (EndsWithNoCase(Name(), u".vml"))
        return Parse(text);
    m_held.reset();
    m_rows = nullptr;
    m_unparsed.clear();
    m_failure.clear();
    try {
        m_document = XmlLib::Parser::ParseOwned(std::move(text), true);
    } catch (const XmlLib::CExceptionInvalidFormat&) {
        m_document.Reset();
        return false;
    }
    AfterParse();
    return true;
}

// Const to the caller, yet it may change the file's state: held content is read back from the
// archive and parsed again, and pending rows are produced and joined. Both cost memory for the
// whole part, which WritePieces avoids.
const std::string& CXmlFile::Text() const
{
    if (m_held)
        RestoreHeldRows();
    if (m_rows) {
        // m_unparsed already holds the head, so appending the rows and then the tail completes the
        // text. Clearing m_rows afterwards keeps a second call from appending them again.
        m_rows([this](std::string_view piece) { m_unparsed.append(piece); });
        m_unparsed += m_tail;
        m_rows = nullptr;
    }
    return m_document ? m_document->Text() : m_unparsed;
}

// The row writer is only stored here; it runs when the file is written or its text is asked for,
// so whatever it refers to must live until then.
void CXmlFile::SetFinalPieces(std::string head, PieceWriter rows, std::string tail)
{
    SetFinalText(std::move(head));
    m_rows = std::move(rows);
    m_tail = std::move(tail);
}

// The document given is the part without the held content; rows says which bytes of which archive
// entry are missing and at what offset of the document's text they belong.
void CXmlFile::HoldRows(XmlLib::Parser::DocumentPtr outside, HeldRows rows)
{
    SetFinalText({});
    m_document = std::move(outside);
    m_held = std::make_unique<HeldRows>(std::move(rows));
}

// Passes the held bytes of the entry, from start up to end, to the sink. The entry is inflated
// from its beginning, and what lies before start is read and dropped.
void CXmlFile::StreamHeldRows(const PieceSink& sink) const
{
    try {
        // Read a piece at a time, as the load read it: a part the load could
        // open is never refused for its size on the way out.
        Platform::ZipEntryStream stream = m_held->zip->OpenInPieces(m_held->entry);
        std::string piece;
        uint64_t position = 0;
        // With restUnread the end of the content is not known, so everything from start to the end
        // of the entry is passed on, closing markup included.
        const uint64_t end = m_held->restUnread ? UINT64_MAX : m_held->end;
        while (position < end) {
            piece.resize(static_cast<size_t>(std::min<uint64_t>(64 << 10, end - position)));
            const size_t got = stream.Read(piece.data(), piece.size());
            if (got == 0)
                break;
            // Cuts the piece to the part at or after start. With start 70000 and end 150000 and
            // full reads, the first 65536 bytes give nothing, the second piece gives 61072 bytes
            // from its offset 4464, and the last read is 18928 bytes, 80000 in all.
            const uint64_t from = std::max(position, m_held->start);
            if (position + got > from)
                sink(std::string_view(piece).substr(static_cast<size_t>(from - position),
                                                    static_cast<size_t>(position + got - from)));
            position += got;
        }
        // Where the end is known, a stream that stops before it is an error, since the part would
        // otherwise be written with rows missing.
        if (!m_held->restUnread && position < end)
            throw Platform::ZipError(Platform::ZipErrorCode::Corrupt, "the entry ended early");
    } catch (const Platform::ZipError& error) {
        throw Spreadsheet::Exception(u"An error occurred while extracting '" + Name() + u"': " + Xml::Wide(error.what()));
    }
}

// Rebuilds the full text as the outside text up to at, the held bytes, then the outside text from
// at on. With restUnread the held bytes already include that last stretch, so it is not added
// again.
void CXmlFile::RestoreHeldRows() const
{
    const std::string& outside = m_document->Text();
    std::string text(outside, 0, m_held->at);
    StreamHeldRows([&text](std::string_view piece) { text.append(piece); });
    if (!m_held->restUnread)
        text.append(outside, m_held->at);
    // The held state is dropped only once the bytes are read, so a failed read leaves the file as
    // it was. The copy keeps the archive and entry at hand for the second attempt below.
    const HeldRows held = std::move(*m_held);
    m_held.reset();
    try {
        m_document = XmlLib::Parser::ParseOwned(std::move(text), true);
        return;
    } catch (const XmlLib::CExceptionInvalidFormat&) {
    }
    // The held content was not checked when the part was read: the part
    // is taken as one read whole is, and one that does not parse keeps its
    // bytes.
    std::vector<uint8_t> bytes;
    try {
        bytes = held.zip->ReadAll(held.entry);
    } catch (const Platform::ZipError& error) {
        throw Spreadsheet::Exception(u"An error occurred while extracting '" + Name() + u"': " + Xml::Wide(error.what()));
    }
    std::string whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
        // The original bytes are not moved into the parser, because they are what m_unparsed keeps
        // if this attempt fails too.
        m_document = XmlLib::Parser::ParseOwned(Xml::HasTextGreater(whole) ? Xml::EscapeTextGreater(whole) : whole, true);
        return;
    } catch (const XmlLib::CExceptionInvalidFormat& error) {
        m_document.Reset();
        m_failure = error.what();
    }
    m_unparsed = std::move(whole);
}

// Writes the file without joining its parts in memory or changing its state, in the same order as
// Text() joins them. Held content goes out as the archive has it, without being parsed.
void CXmlFile::WritePieces(const PieceSink& sink) const
{
    if (m_held) {
        const std::string& outside = m_document->Text();
        sink(std::string_view(outside).substr(0, m_held->at));
        StreamHeldRows(sink);
        if (!m_held->restUnread)
            sink(std::string_view(outside).substr(m_held->at));
        return;
    }
    if (!m_rows) {
        sink(Text());
        return;
    }
    sink(m_unparsed);
    m_rows(sink);
    sink(m_tail);
}

// The relationships of "workbook.xml" are looked for as "_rels/workbook.xml.rels" beside it. A
// find is remembered; a miss is not, so a relationships file added later is still found. A file
// outside any folder has none until it is appended to one.
CRelationsFile* CDataFile::Relations()
{
    if (!m_relations && Parent())
        m_relations = AsRelationsFile(Utils::FindItem(*Parent(), u"_rels/" + Name() + u".rels"));
    return m_relations;
}

// Fills the map anew from the document; without a document it ends up empty. An element without an
// Id is left out, and the order counts only the entries kept: rId1, rId1, rId2 get two entries,
// with orders 0 and 1.
void CRelationsFile::Rebuild()
{
    m_map.clear();
    if (!Document())
        return;
    const Xml::CPart part(Document());
    for (const Xml::CElement& element :
         part.Root(Xml::PackageRelNs, "Relationships").Children(Xml::PackageRelNs, "Relationship")) {
        const std::u16string id = Xml::Wide(element.AttributeOr(Xml::NoNs, "Id"));
        // Of an Id given twice the first stands, as other readers take it.
        if (!id.empty())
            m_map.try_emplace(id, Relationship{Xml::Wide(element.AttributeOr(Xml::NoNs, "Type")),
                         Xml::Wide(element.AttributeOr(Xml::NoNs, "Target")),
                         Xml::Wide(element.AttributeOr(Xml::NoNs, "TargetMode")), m_map.size()});
    }
}

// Takes the lowest free number for the Id, so with rId1 and rId3 in the map the new one is rId2.
// The map and the document are changed together; without a document only the map is.
std::u16string CRelationsFile::Add(const std::u16string& type, const std::u16string& target)
{
    std::u16string id;
    for (unsigned n = 1;; ++n) {
        id = u"rId" + Xml::Wide(std::to_string(n));
        if (!m_map.count(id))
            break;
    }
    // The right side is evaluated before m_map[id] inserts, so the order is the size without the
    // new entry: 0 in an empty map.
    m_map[id] = {type, target, {}, m_map.size()};
    if (!Document())
        return id;
    const Xml::CPart part(Document());
    const Xml::CElement rootElement = part.Root(Xml::PackageRelNs, "Relationships");
    if (NodePtr root = Xml::NodeOf(rootElement)) {
        // The new element takes the root's prefix, which puts it in the root's namespace: under
        // "p:Relationships" it is "p:Relationship". Without it, a later Rebuild would not find the
        // element.
        const std::string prefix(rootElement.Prefix());
        NodePtr added = root->AppendChild(prefix.empty() ? "Relationship" : prefix + ":Relationship");
        added->SetAttributeText("Id", id);
        added->SetAttributeText("Type", type);
        added->SetAttributeText("Target", target);
        added->Commit();
    }
    return id;
}

// Drops the relationship from the map and its element from the document, so that neither the
// look-ups nor the saved text show it. An unknown Id changes nothing.
void CRelationsFile::Remove(const std::u16string& id)
{
    m_map.erase(id);
    if (!Document())
        return;
    const Xml::CPart part(Document());
    const Xml::CElement rootElement = part.Root(Xml::PackageRelNs, "Relationships");
    for (const Xml::CElement& element : rootElement.Children(Xml::PackageRelNs, "Relationship")) {
        if (element.AttributeOr(Xml::NoNs, "Id") == Xml::Narrow(id)) {
            NodePtr node = Xml::NodeOf(element);
            Xml::NodeOf(rootElement)->RemoveChild(node);
            return;
        }
    }
}

// A name as the folder's index keys it: what EqualsNoCase compares.
static std::string PackageNameKey(std::u16string_view name)
{
    // Only the letters A to Z are folded, so "Sheet1.XML" and "sheet1.xml" share a key while
    // accented letters keep their case.
    std::string key = Xml::Narrow(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The index key comes from the current name, so the item must leave the index under the old name
// and enter it under the new one. Changing m_name alone would leave an entry that Unindex can no
// longer find.
void CItem::SetName(std::u16string name)
{
    if (m_parent)
        m_parent->Unindex(this);
    m_name = std::move(name);
    if (m_parent)
        m_parent->Index(this);
}

void CFolder::Index(CItem* item) { m_byName[PackageNameKey(item->Name())].push_back(item); }

// A key whose list becomes empty is erased, because Find takes the front of any list it finds.
void CFolder::Unindex(const CItem* item)
{
    const auto found = m_byName.find(PackageNameKey(item->Name()));
    if (found == m_byName.end())
        return;
    std::erase(found->second, item);
    if (found->second.empty())
        m_byName.erase(found);
}

// The folder shares ownership through m_children, while the index and the item's parent link are
// plain pointers. The item is not taken out of a folder it was in before, and a name already
// present is accepted.
void CFolder::Append(std::shared_ptr<CItem> item)
{
    item->m_parent = this;
    Index(item.get());
    m_children.push_back(std::move(item));
}

void CFolder::Remove(const CItem* item)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&](const std::shared_ptr<CItem>& child) { return child.get() == item; });
    if (found == m_children.end())
        return;
    // The index is cleaned first, as erasing the child may destroy the item whose name it needs.
    Unindex(item);
    m_children.erase(found);
}

// Ignores the case of ASCII letters; of several children with one name, the one indexed first is
// returned.
CItem* CFolder::Find(std::u16string_view name) const
{
    const auto found = m_byName.find(PackageNameKey(name));
    return found == m_byName.end() ? nullptr : found->second.front();
}

// These casts give null for null as well as for another kind of item, so the result of Find can be
// passed straight in.
CFolder* AsFolder(CItem* item) { return dynamic_cast<CFolder*>(item); }
CDataFile* AsDataFile(CItem* item) { return dynamic_cast<CDataFile*>(item); }
CRelationsFile* AsRelationsFile(CItem* item) { return dynamic_cast<CRelationsFile*>(item); }
CBinaryFile* AsBinaryFile(CItem* item) { return dynamic_cast<CBinaryFile*>(item); }

// ---------------------------------------------------------------- paths

static std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
    // There is at least one piece, even for an empty path, so callers may take back() unchecked.
    // Empty steps are kept: "xl/" gives "xl" and "". The pieces are views and last no longer than
    // the path's text.
    std::vector<std::u16string_view> pieces;
    for (;;) {
        const size_t slash = path.find(u'/');
        pieces.push_back(path.substr(0, slash));
        if (slash == std::u16string_view::npos)
            return pieces;
        path.remove_prefix(slash + 1);
    }
}

// Only the steps before the last "/" are used, and folders missing among them are created. The
// last step is ignored: the item goes in under the name it already has.
void Utils::PutItem(std::u16string_view path, CFolder& folder, std::shared_ptr<CItem> item)
{
    const auto pieces = SplitPath(path);
    CFolder* current = &folder;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        CFolder* next = AsFolder(current->Find(pieces[i]));
        if (!next) {
            auto created = std::make_shared<CFolder>();
            created->SetName(std::u16string(pieces[i]));
            next = created.get();
            current->Append(std::move(created));
        }
        current = next;
    }
    ::Utils::Assert(current != nullptr, u"Utils::PutItem: Folder was not created");
    current->Append(std::move(item));
}

// Null for an empty path, a missing step, or a step that is not a folder; nothing is created.
CItem* Utils::FindItem(const CFolder& folder, std::u16string_view path)
{
    if (path.empty())
        return nullptr;
    const auto pieces = SplitPath(path);
    const CFolder* current = &folder;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        current = AsFolder(current->Find(pieces[i]));
        if (!current)
            return nullptr;
    }
    return current->Find(pieces.back());
}

// ---------------------------------------------------------------- reading

namespace {

// Lets the splitter read an archive entry through the piece interface, so that a large part need
// not be inflated whole.
class CXlsxPackagePieces : public Load::CPartPieces {
public:
    explicit CXlsxPackagePieces(Platform::ZipEntryStream stream) : m_stream(std::move(stream)) {}
    size_t Read(char* into, size_t count) override { return m_stream.Read(into, count); }

private:
    Platform::ZipEntryStream m_stream;
};

} // namespace

std::shared_ptr<CItem> Load::CreateItem(Platform::ZipReader& zip, size_t entry)
{
    // An item with held rows reads the archive again later, so it needs a reader it shares
    // ownership of, not a reference to the caller's.
    return CreateItem(std::make_shared<Platform::ZipReader>(zip), entry);
}

std::shared_ptr<CItem> Load::CreateItem(const std::shared_ptr<Platform::ZipReader>& shared, size_t entry)
{
    Platform::ZipReader& zip = *shared;
    const Platform::ZipEntryInfo& info = zip.Entry(entry);
    // Some writers separate folders with backslashes; the package's names
    // use slashes.
    std::u16string name = Xml::Wide(info.name);
    std::replace(name.begin(), name.end(), u'\\', u'/');
    const std::u16string last(SplitPath(name).back());
    // The extension starts at the last dot of the last step: "workbook.xml.rels" gives ".rels",
    // and so does a file named just ".rels". A name without a dot becomes a binary file.
    const size_t dot = last.rfind(u'.');
    const std::string extension = dot == std::u16string::npos ? std::string() : Xml::Narrow(last.substr(dot));
    std::shared_ptr<CItem> item;
    if (Xml::EqualsNoCase(extension, ".xml") || Xml::EqualsNoCase(extension, ".vml"))
        item = std::make_shared<CDataFile>();
    else if (Xml::EqualsNoCase(extension, ".rels"))
        item = std::make_shared<CRelationsFile>();
    else
        item = std::make_shared<CBinaryFile>();
    item->SetName(last);
    // An entry such as "xl/" ends in an empty step, so it becomes a nameless binary file without
    // bytes. PutItem still creates the folder "xl" for it, and the writer skips the item.
    if (info.isDirectory)
        return item;
    try {
        if (CBinaryFile* binary = AsBinaryFile(item.get())) {
            binary->bytes = zip.ReadAll(entry);
            return item;
        }
        auto& file = static_cast<CXmlFile&>(*item);
        // A worksheet's rows and a shared-string table's entries stay in the
        // archive: a save writes new ones.
        if (AsDataFile(item.get()) && !Xml::EqualsNoCase(extension, ".vml")) {
            CXlsxPackagePieces pieces(zip.OpenInPieces(entry));
            if (auto split = Load::SplitAroundHeldContent(pieces, size_t{64} << 10, true)) {
                // The last offset moves the content's place in the entry to its place in the
                // outside text, which lacks the skipped bytes: a content start of 903 with 3
                // skipped gives 900.
                file.HoldRows(split->outside->Document(),
                              {shared, entry, split->contentStart, split->contentEnd,
                               static_cast<size_t>(split->contentStart) - split->skipped, split->restUnread});
                return item;
            }
        }
        // Inflated straight into the text the document takes over; only a
        // part that does not parse is read a second time, to be kept as it is.
        Platform::ZipEntryStream stream = zip.Open(entry);
        std::string text(static_cast<size_t>(stream.Size()), '\0');
        for (size_t done = 0; done < text.size();)
            done += stream.Read(text.data() + done, text.size() - done);
        // A part in UTF-16 is held, and written back, in UTF-8.
        Xml::Utf16PartToUtf8(text);
        if (Xml::HasTextGreater(text))
            text = Xml::EscapeTextGreater(text);
        // ParseTaken has used the text up, so the entry is inflated again. Parse gets the raw
        // bytes, without the UTF-8 and ">" changes made above, and keeps them if they do not parse
        // either.
        if (!file.ParseTaken(std::move(text))) {
            const std::vector<uint8_t> bytes = zip.ReadAll(entry);
            file.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    } catch (const Platform::ZipError& error) {
        throw Spreadsheet::Exception(u"An error occurred while extracting '" + name + u"': " + Xml::Wide(error.what()));
    }
    return item;
}

// Two names that give the same result count as one part: "/XL/./media/..\%57orkbook.xml" and
// "xl/workbook.xml" both give "xl/workbook.xml".
std::string Load::PartPath(std::string name)
{
    // Escapes decoded, letters in one case, '\\' for '/', and the path's "."
    // and empty segments dropped and ".." taking the one before it, as a
    // reader that resolves a name as a path finds it.
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string decoded;
    decoded.reserve(name.size());
    // Decoding comes before folding and splitting, so an escaped letter or slash counts like a
    // plain one. It is a single pass, so "%2541" becomes "%41" and no more; a "%" without two hex
    // digits after it stays.
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
            i += 2;
        } else {
            decoded.push_back(name[i]);
        }
    }
    name = std::move(decoded);
    for (char& c : name)
        c = c == '\\' ? '/' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::vector<std::string_view> segments;
    // The last segment ends at the name's size, which sets from one past it and ends the loop. The
    // segments are views into name, so name must not change from here on.
    for (size_t from = 0; from <= name.size();) {
        const size_t slash = std::min(name.find('/', from), name.size());
        const std::string_view segment = std::string_view(name).substr(from, slash - from);
        if (segment == "..") {
            // A ".." with nothing before it is dropped, so "../a" gives "a".
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = slash + 1;
    }
    std::string path;
    for (const std::string_view segment : segments)
        path.append(path.empty() ? "" : "/").append(segment);
    return path;
}

// Compares the file entries by their folded paths; folder entries may repeat. "xl/Styles.xml"
// beside "xl/styles.xml" is refused.
void Load::RefuseTwinEntries(const Platform::ZipReader& zip)
{
    const auto folded = [](const std::string& name) { return PartPath(name); };
    std::set<std::string> seen;
    for (size_t i = 0; i < zip.EntryCount(); ++i) {
        const Platform::ZipEntryInfo& entry = zip.Entry(i);
        if (entry.isDirectory)
            continue;
        // The name as this reader takes it (its bytes as UTF-8) and, for a
        // name not flagged as UTF-8, as other readers take it.
        std::vector<std::string> readings{folded(entry.name)};
        // A name of ASCII bytes alone reads the same either way and needs no second reading.
        if (!entry.utf8Name && std::any_of(entry.name.begin(), entry.name.end(),
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            readings.push_back(folded(::Utils::ToUtf8(Platform::DecodeCodePage(entry.name, 437))));
        for (const std::string& reading : readings)
            if (seen.count(reading))
                throw Spreadsheet::Exception(u"The package holds two entries named '" + Xml::Wide(entry.name) +
                                             u"'; other programs could show the other one, so it is not opened.");
        // Added only after the check, so an entry whose two readings are equal does not clash with
        // itself.
        seen.insert(readings.begin(), readings.end());
    }
}

// The names are checked before any item is made. One shared reader serves all entries, and the
// items with held rows keep it alive after this returns.
void Load::ReadPackage(Platform::ZipReader& zip, CRoot& root)
{
    RefuseTwinEntries(zip);
    const auto shared = std::make_shared<Platform::ZipReader>(zip);
    for (size_t entry = 0; entry < zip.EntryCount(); ++entry) {
        std::u16string name = Xml::Wide(zip.Entry(entry).name);
        // The same change CreateItem makes, so that the folders taken from this path and the
        // item's own name are split at the same slashes.
        std::replace(name.begin(), name.end(), u'\\', u'/');
        Utils::PutItem(name, root, CreateItem(shared, entry));
    }
}

// Only a failure to open the archive gives the message about the path; trouble with a single entry
// is reported by CreateItem under the entry's name.
void Load::ReadPackage(std::vector<uint8_t> bytes, const std::u16string& path, CRoot& root,
                       const Platform::ZipLimits& limits)
{
    std::optional<Platform::ZipReader> zip;
    try {
        zip.emplace(Platform::ZipReader::FromBytes(std::move(bytes), limits));
    } catch (const Platform::ZipError&) {
        throw Spreadsheet::Exception(u"File can't be opened: '" + path + u"'");
    }
    ReadPackage(*zip, root);
}

// ---------------------------------------------------------------- writing

namespace {

// Archives the files a walk of the tree meets. Data and relationships files arrive through the
// CXmlFile level, so two overrides cover every kind CreateItem makes. The using-declaration brings
// back the base's other Visit overloads, which the overrides would hide.
class CPackageWriter : public Visitors::CItem {
public:
    explicit CPackageWriter(Platform::ZipWriter& zip) : m_zip(zip) {}
    using Visitors::CItem::Visit;

    void Visit(const Xlsm::CXmlFile& file) override
    {
        if (!file.HasPieces()) {
            Add(file, file.Text());
            return;
        }
        // The name is claimed before anything is streamed; a file whose name is refused is left
        // out without an error.
        const std::string name = EntryName(file);
        if (name.empty())
            return;
        try {
            m_zip.AddPieces(name, [&file](const Platform::ZipWriter::PieceSink& sink) {
                file.WritePieces(sink);
            });
        } catch (const Platform::ZipError& error) {
            throw Spreadsheet::Exception(u"An error occurred while archiving '" + file.Name() + u"': " +
                                         Xml::Wide(error.what()));
        }
    }
    void Visit(const Xlsm::CBinaryFile& file) override
    {
        Add(file, std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    }

private:
    void Add(const Xlsm::CItem& item, std::string_view data)
    {
        // Tested before EntryName, so an empty item does not claim a name that a later item with
        // data could use.
        if (data.empty())
            return;
        const std::string name = EntryName(item);
        if (name.empty())
            return;
        try {
            m_zip.Add(name, data);
        } catch (const Platform::ZipError& error) {
            throw Spreadsheet::Exception(u"An error occurred while archiving '" + item.Name() + u"': " +
                                         Xml::Wide(error.what()));
        }
    }

    // The item's entry name with "." and ".." steps resolved and backslashes
    // taken for slashes, so that a name a hostile source package carried
    // ("xl/../../x") never reaches the file; empty for a nameless item, one
    // that climbs out of the package, or a name already written.
    std::string EntryName(const Xlsm::CItem& item)
    {
        if (item.Name().empty())
            return {};
        std::u16string path = item.Path();
        std::replace(path.begin(), path.end(), u'\\', u'/');
        std::string name = Xml::Narrow(ResolveTarget(u"", path));
        // The insertion both tests and records the name, so this must run once for each item: a
        // second call would take the item for a duplicate. Of two items with one name, the first
        // visited is written.
        if (name.empty() || !m_written.insert(name).second)
            return {};
        return name;
    }

    Platform::ZipWriter& m_zip;
    std::set<std::string> m_written;
};

} // namespace

std::vector<uint8_t> Save::PackageBytes(const CRoot& root)
{
    Platform::ZipWriter zip;
    CPackageWriter writer(zip);
    // The const walk leaves held rows in the archive and has them streamed; Finish may come only
    // after it, when the entries are all in.
    root.Accept(writer);
    return zip.Finish();
}

} // namespace Xlsm
