/*
 * Gives callers storage and stream handles onto a tree of nodes held in memory. Each handle shares
 * ownership of the document and of one node and carries its own right to write, so handles to the
 * same node see each other's edits at once. An edit goes through WritableNode, which refuses
 * destroyed nodes and read-only handles and marks the document changed; Commit on the writable
 * root then writes the whole tree to the document's path. Streams may point into the source bytes
 * instead of holding copies, until they are written to or ReleaseTakenBytes is called. While
 * SaveToFileMaking runs, one stream bypasses its node and goes to an outlet in the file being
 * written.
 */
#include "platform/CompoundFile.h"

#include "platform/CodePage.h"
#include "platform/CompoundTree.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

using CompoundDetail::Document;
using CompoundDetail::Node;

namespace {

// The format keeps sizes in 32 bits.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFF;

std::string Utf8(std::u16string_view text) { return EncodeCodePage(text, kUtf8CodePage); }

[[noreturn]] void Fail(CompoundErrorCode code, const std::string& message) { throw CompoundError(code, message); }

void CheckNewName(std::u16string_view name)
{
    // At most 31 units, because the 64-byte name field also holds a terminator: (31 + 1) * 2 = 64.
    // The count of 5 takes in the literal's own terminating null, so a name with a null inside is
    // refused along with the four visible characters.
    if (name.empty() || name.size() > 31 || name.find_first_of(u"/\\:!", 0, 5) != std::u16string_view::npos)
        Fail(CompoundErrorCode::InvalidName, "'" + Utf8(name) + "' is not a valid element name");
}

std::shared_ptr<Node> FindChild(const Node& storage, std::u16string_view name)
{
    return CompoundDetail::FindChildNode(storage, name);
}

std::shared_ptr<Node> FindChild(const Node& storage, std::u16string_view name, bool isStorage)
{
    auto child = FindChild(storage, name);
    // An element of the other kind counts as missing, so asking for a stream by a storage's name
    // gives NotFound.
    if (!child || child->isStorage != isStorage)
        Fail(CompoundErrorCode::NotFound,
             std::string(isStorage ? "No storage" : "No stream") + " named '" + Utf8(name) + "'");
    return child;
}

std::shared_ptr<Node> AddChild(Node& storage, std::u16string_view name, bool isStorage)
{
    CheckNewName(name);
    // Storages and streams share one set of names, so the lookup ignores the kind. It must come
    // before the insertion, because CheckCompoundBytes rejects a file in which two elements of one
    // storage share a name.
    if (FindChild(storage, name))
        Fail(CompoundErrorCode::AlreadyExists, "An element named '" + Utf8(name) + "' exists already");
    auto child = CompoundDetail::NewNode(name, isStorage);
    CompoundDetail::InsertChildNode(storage, child);
    return child;
}

// Flags the whole subtree, since open handles keep their nodes alive after the tree has dropped
// them. Without the flag on the descendants, a handle deep inside a destroyed storage would go on
// editing nodes that are no longer saved.
void MarkRemoved(Node& node)
{
    node.removed = true;
    for (const auto& child : node.children)
        MarkRemoved(*child);
}

Node& LiveNode(Node& node)
{
    if (node.removed)
        Fail(CompoundErrorCode::Removed, "'" + Utf8(node.name) + "' was destroyed");
    return node;
}

// A stream that pointed into the document's bytes takes its own copy of
// them, up to keep bytes.
Node& WritableNode(Node& node, bool writable, Document& document, uint64_t keep = UINT64_MAX)
{
    LiveNode(node);
    if (!writable)
        Fail(CompoundErrorCode::AccessDenied, "'" + Utf8(node.name) + "' is open for reading only");
    if (node.lent) {
        // A stream cut to be written again from its start is likely to
        // grow back to about its old length: room for that is taken once.
        node.bytes.reserve(node.lentSize);
        // Copies before the pointer is cleared, and no more than the caller will keep: cutting a
        // lent stream of 10000 bytes to 100 reserves 10000 but copies 100.
        node.bytes.assign(node.lent, node.lent + std::min<uint64_t>(keep, node.lentSize));
        node.lent = nullptr;
        node.lentSize = 0;
    }
    // Set before the caller makes its edit, so an edit that then fails, such as creating an
    // element under a bad name, still leaves the document marked as changed.
    document.changed = true;
    return node;
}

void CheckSize(uint64_t size)
{
    if (size > kMaxStreamSize)
        Fail(CompoundErrorCode::TooLarge, "A stream cannot hold 4 GB or more");
}

} // namespace

// ---- CompoundStream --------------------------------------------------------

CompoundStream::CompoundStream(std::shared_ptr<Document> document, std::shared_ptr<Node> node, bool writable)
    : m_document(std::move(document)), m_node(std::move(node)), m_writable(writable)
{
}

Node& CompoundStream::Live() const { return LiveNode(*m_node); }
Node& CompoundStream::Writable() const { return WritableNode(*m_node, m_writable, *m_document); }

uint64_t CompoundStream::Size() const { return m_outlet ? m_outlet->Size() : Live().Length(); }

// The position is not held to the stream's length. Past the end, Read returns 0 and Write first
// fills the gap with zeros.
void CompoundStream::Seek(uint64_t position)
{
    Live();
    m_position = position;
}

size_t CompoundStream::Read(void* buffer, size_t count)
{
    if (m_outlet) {
        const size_t n = m_outlet->Read(m_position, static_cast<uint8_t*>(buffer), count);
        m_position += n;
        return n;
    }
    const Node& node = Live();
    if (m_position >= node.Length())
        return 0;
    // Tested after the end of the stream, so a reader that has released everything and reads once
    // more gets 0 and not an error.
    if (m_position < node.released)
        Fail(CompoundErrorCode::Removed, "The stream's bytes before " + std::to_string(node.released) +
                                             " were released by its reader");
    const size_t n = std::min<uint64_t>(count, node.Length() - m_position);
    std::memcpy(buffer, node.Data() + m_position, n);
    m_position += n;
    return n;
}

// Null means the caller has to use Read. A writable document gives no pointer, because a later
// write could move the bytes; an empty stream gives none either. A pointer into lent bytes ends
// with ReleaseTakenBytes or with the document.
const uint8_t* CompoundStream::ReadOnlyBytes() const
{
    const Node& node = Live();
    return m_document->writable || m_outlet || node.Length() == 0 ? nullptr : node.Data();
}

void CompoundStream::ReleaseBefore(uint64_t position)
{
    Node& node = Live();
    if (m_document->writable || m_outlet || !node.lent)
        return;
    position = std::min<uint64_t>(position, node.lentSize);
    // The released mark only moves forward, so repeating a position or going back does nothing.
    // Getting past this test also means lentSize is at least 1, which the tail computation needs.
    if (position <= node.released)
        return;
    // Whole pages only: the bytes around the stream's ends may be another's.
    // The file's bytes lie in bulk blocks that may be huge pages: between
    // the stream's first and last blocks, a block goes back whole, not split
    // into small pages.
    const auto small = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The masks below round by clearing low bits, which needs both sizes to be powers of two.
    const auto block = std::max<uintptr_t>(small, kBulkBlockBytes);
    const auto base = reinterpret_cast<uintptr_t>(node.lent);
    const uintptr_t firstBlock = (base + block - 1) & ~(block - 1);
    // The old mark is rounded down, so a block that was only partly read last time is included
    // now. Counted in blocks, take a stream from 0.5 to 3.5. Reading up to 2.75 gives first = 1
    // and last = 2, and the head from 0.5 to 1 goes too. Reading on to 3.3 gives first = 2 and
    // last = 3, and the tail goes from 3 to about 3.3.
    const uintptr_t first = std::max((base + node.released) & ~(block - 1), firstBlock);
    const uintptr_t last = (base + position) & ~(block - 1);
    const bool passesHead = base + node.released < firstBlock && firstBlock <= base + position;
    const uintptr_t before = (base + node.released) & ~(small - 1);
    // Moved only now, because first, passesHead and before are all worked out from the old mark.
    node.released = static_cast<size_t>(position);
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    // The blocks the stream starts and ends in also hold the file's header,
    // its tables or other streams. The first goes back in small pages once
    // the reader is past it; in the last, the small pages behind the reader
    // go back as it goes, so that the end of a big load does not hold a
    // block of bytes already read. The system splits those two huge pages.
    const uintptr_t headFirst = (base + small - 1) & ~(small - 1);
    // The start is rounded up to a page, so a page shared with whatever lies before the stream
    // stays. passesHead is true on just the one call that crosses firstBlock.
    if (passesHead && headFirst < firstBlock)
        madvise(reinterpret_cast<void*>(headFirst), firstBlock - headFirst, MADV_DONTNEED);
    const uintptr_t tailBlock = (base + node.lentSize - 1) & ~(block - 1);
    const uintptr_t tailFirst = std::max(tailBlock, before);
    const uintptr_t tailLast = (base + position) & ~(small - 1);
    // If the stream begins partway into its last block, firstBlock lies beyond tailBlock and this
    // step is skipped. tailLast is rounded down, so the page still being read stays, and the next
    // call starts from it through before.
    if (firstBlock <= tailBlock && tailFirst < tailLast)
        madvise(reinterpret_cast<void*>(tailFirst), tailLast - tailFirst, MADV_DONTNEED);
}

void CompoundStream::Write(const void* data, size_t count)
{
    // An empty write has no effect at all: it neither extends the stream to the position nor
    // copies lent bytes nor marks the document changed.
    if (count == 0)
        return;
    // Compares by subtraction because m_position + count could wrap around. The call to CheckSize
    // is there to throw, as its argument is one over the limit.
    if (m_position > kMaxStreamSize || count > kMaxStreamSize - m_position)
        CheckSize(kMaxStreamSize + 1);
    if (m_outlet) {
        m_outlet->Write(m_position, static_cast<const uint8_t*>(data), count);
        m_position += count;
        return;
    }
    auto& bytes = Writable().bytes;
    // A write past the end appends without clearing the new bytes first:
    // a stream written anew from its start runs to megabytes.
    if (bytes.size() < m_position)
        bytes.resize(m_position);
    const auto* from = static_cast<const uint8_t*>(data);
    // The size is at least m_position by now, so the subtraction cannot wrap. With 10 bytes held,
    // position 8 and count 5, two bytes are overwritten and three appended, giving 13.
    const size_t over = std::min<uint64_t>(count, bytes.size() - m_position);
    if (over != 0)
        std::memcpy(bytes.data() + m_position, from, over);
    bytes.insert(bytes.end(), from + over, from + count);
    m_position += count;
}

void CompoundStream::SetSize(uint64_t size)
{
    CheckSize(size);
    if (m_outlet) {
        // Bytes already in the file cannot be taken back.
        if (size < m_outlet->Size())
            Fail(CompoundErrorCode::AccessDenied, "A stream written as its file is written cannot be cut");
        if (size > m_outlet->Size())
            m_outlet->Write(size, nullptr, 0);
        return;
    }
    // Passing size as the limit avoids copying lent bytes that the resize would drop at once.
    // Growth is filled with zeros, and the position stays where it was even if it is now past the
    // end.
    WritableNode(*m_node, m_writable, *m_document, size).bytes.resize(size);
}

// Checks only that the stream still exists. Its bytes reach the file when the root storage is
// committed.
void CompoundStream::Commit() { Live(); }

// ---- CompoundStorage -------------------------------------------------------

CompoundStorage::CompoundStorage(std::shared_ptr<Document> document, std::shared_ptr<Node> node, bool writable)
    : m_document(std::move(document)), m_node(std::move(node)), m_writable(writable)
{
}

Node& CompoundStorage::Live() const { return LiveNode(*m_node); }
Node& CompoundStorage::Writable() const { return WritableNode(*m_node, m_writable, *m_document); }

// Does not go through Live, so the name can still be read after the element was destroyed.
std::u16string CompoundStorage::Name() const { return m_node->name; }

std::vector<CompoundElement> CompoundStorage::Elements() const
{
    std::vector<CompoundElement> elements;
    for (const auto& child : Live().children)
        elements.push_back({child->name, child->isStorage, child->isStorage ? 0 : child->Length()});
    return elements;
}

bool CompoundStorage::HasElement(std::u16string_view name) const { return FindChild(Live(), name) != nullptr; }

CompoundStorage CompoundStorage::OpenStorage(std::u16string_view name, CompoundAccess access) const
{
    const bool write = access == CompoundAccess::ReadWrite;
    // A handle can pass on no more than it has: write access needs a writable parent handle, while
    // a read-only handle can be had from either kind.
    if (write && !m_writable)
        Fail(CompoundErrorCode::AccessDenied, "'" + Utf8(m_node->name) + "' is open for reading only");
    return CompoundStorage(m_document, FindChild(Live(), name, true), write);
}

CompoundStream CompoundStorage::OpenStream(std::u16string_view name, CompoundAccess access) const
{
    const bool write = access == CompoundAccess::ReadWrite;
    if (write && !m_writable)
        Fail(CompoundErrorCode::AccessDenied, "'" + Utf8(m_node->name) + "' is open for reading only");
    return CompoundStream(m_document, FindChild(Live(), name, false), write);
}

CompoundStorage CompoundStorage::CreateStorage(std::u16string_view name) const
{
    // Writable throws for a read-only or destroyed parent before the name is looked at. The new
    // node joins the tree at once, without waiting for a Commit.
    return CompoundStorage(m_document, AddChild(Writable(), name, true), true);
}

CompoundStream CompoundStorage::CreateStream(std::u16string_view name) const
{
    return CompoundStream(m_document, AddChild(Writable(), name, false), true);
}

void CompoundStorage::DestroyElement(std::u16string_view name) const
{
    auto& children = Writable().children;
    // Held by value, so the node outlives its removal from the list. Writable has already shown
    // that m_node is live.
    const auto child = FindChild(*m_node, name);
    if (!child)
        Fail(CompoundErrorCode::NotFound, "No element named '" + Utf8(name) + "'");
    MarkRemoved(*child);
    children.erase(std::find(children.begin(), children.end(), child));
}

Clsid CompoundStorage::GetClsid() const { return Live().clsid; }

void CompoundStorage::SetClsid(const Clsid& clsid) const { Writable().clsid = clsid; }

void CompoundStorage::Commit() const
{
    Live();
    Document& document = *m_document;
    // Returns quietly unless this is the document's writable root, there is a path to write to and
    // something has changed. Commit on an inner storage therefore saves nothing, nor does it on a
    // document made by Create or FromBytes, which has no path.
    if (m_node != document.root || !m_writable || document.path.empty() || !document.changed)
        return;
    CompoundFile(m_document).SaveToFile(document.path);
    // Reached only if the save did not throw, so a failed Commit can be tried again.
    document.changed = false;
}

// ---- CompoundFile ----------------------------------------------------------

CompoundFile::CompoundFile(std::shared_ptr<Document> document) : m_document(std::move(document)) {}

// Without a path the document lives in memory, and its content gets out through SaveToBytes,
// SaveToFile or SaveToFileMaking.
CompoundFile CompoundFile::Create()
{
    auto document = std::make_shared<Document>();
    document->root = CompoundDetail::NewNode(u"Root Entry", true);
    document->writable = true;
    return CompoundFile(std::move(document));
}

CompoundFile CompoundFile::CreateFile(const std::string& path)
{
    CompoundFile file = Create();
    file.m_document->path = path;
    file.m_document->changed = true; // the first Commit writes the file
    return file;
}

CompoundFile CompoundFile::Open(const std::string& path, CompoundAccess access)
{
    BulkBytes bytes;
    size_t size = 0;
    if (!ReadWholeFile(path, bytes, size))
        Fail(CompoundErrorCode::FileError, "Cannot read '" + path + "'");
    // Read for reading only, the document keeps the file's bytes and its
    // streams point into them instead of holding copies.
    const bool lend = access == CompoundAccess::Read;
    auto document = std::make_shared<Document>();
    document->root = CompoundDetail::ReadCompoundBytes(bytes.get(), size, lend);
    document->root->name = u"Root Entry";
    // The key is derived from the name, so it has to be made again whenever the name is replaced.
    document->root->key = CompoundDetail::UpperName(document->root->name);
    document->writable = !lend;
    if (lend)
        document->source = std::move(bytes);
    CompoundFile file(std::move(document));
    file.m_document->path = path;
    return file;
}

CompoundFile CompoundFile::FromBytes(const uint8_t* data, size_t size, CompoundAccess access)
{
    auto document = std::make_shared<Document>();
    document->root = CompoundDetail::ReadCompoundBytes(data, size);
    document->root->name = u"Root Entry";
    document->root->key = CompoundDetail::UpperName(document->root->name);
    document->writable = access == CompoundAccess::ReadWrite;
    return CompoundFile(std::move(document));
}

// Lends even when opened for writing: a stream takes its own copy on its first write, and
// untouched streams never need one. The document must own the bytes for as long as any node points
// into them.
CompoundFile CompoundFile::FromBytes(BulkBytes bytes, size_t size, CompoundAccess access)
{
    auto document = std::make_shared<Document>();
    document->root = CompoundDetail::ReadCompoundBytes(bytes.get(), size, true);
    document->root->name = u"Root Entry";
    document->root->key = CompoundDetail::UpperName(document->root->name);
    document->writable = access == CompoundAccess::ReadWrite;
    document->source = std::move(bytes);
    return CompoundFile(std::move(document));
}

void CompoundFile::ReleaseTakenBytes() const
{
    Document& document = *m_document;
    if (!document.source)
        return;
    // Walks the tree with an explicit list and gives each lent stream its own copy. The released
    // marks stay, so reads before them are still refused.
    std::vector<Node*> pending{document.root.get()};
    while (!pending.empty()) {
        Node& node = *pending.back();
        pending.pop_back();
        for (const auto& child : node.children)
            pending.push_back(child.get());
        if (node.lent) {
            node.bytes.assign(node.lent, node.lent + node.lentSize);
            node.lent = nullptr;
            node.lentSize = 0;
        }
    }
    // Must come after the walk, since until then the nodes point into these bytes.
    document.source.reset();
}

CompoundStorage CompoundFile::Root() const { return CompoundStorage(m_document, m_document->root, m_document->writable); }

std::vector<uint8_t> CompoundFile::SaveToBytes() const { return CompoundDetail::WriteCompoundBytes(*m_document->root); }

void CompoundFile::SaveToFileMaking(const std::string& path, std::u16string_view name,
                                    const std::function<void(CompoundStream&)>& make) const
{
    // Looks only among the root's direct children, and the stream must already exist there.
    const auto node = CompoundDetail::FindChildNode(*m_document->root, name);
    if (!node || node->isStorage)
        Fail(CompoundErrorCode::NotFound, "No stream named '" + Utf8(name) + "'");
    const int error = ReplaceFileWith(path, [&](int descriptor) {
        CompoundDetail::WriteCompoundTo(*m_document->root, descriptor, node.get(),
                                        [&](CompoundDetail::StreamOutlet& outlet) {
                                            // Writable even in a read-only document, because with
                                            // the outlet set its writes and size changes go to the
                                            // new file and leave the node alone. The outlet is
                                            // only borrowed for this call, so make must not keep a
                                            // copy of the stream.
                                            CompoundStream stream(m_document, node, true);
                                            stream.m_outlet = &outlet;
                                            make(stream);
                                        });
        return 0;
    });
    if (error)
        Fail(CompoundErrorCode::FileError, "Cannot write '" + path + "': " + std::strerror(error));
}

void CompoundFile::SaveToFile(const std::string& path) const
{
    // The sectors go from the tree to the new file as they are laid out.
    const int error = ReplaceFileWith(path, [this](int descriptor) {
        CompoundDetail::WriteCompoundTo(*m_document->root, descriptor);
        return 0;
    });
    // A result other than zero is an errno value, which strerror turns into text. Neither the
    // document's path nor its changed flag is touched here, so saving a copy elsewhere does not
    // stop a later Commit from writing.
    if (error)
        Fail(CompoundErrorCode::FileError, "Cannot write '" + path + "': " + std::strerror(error));
}

} // namespace Platform
