#pragma once
// Inside the compound-file layer: the in-memory tree and the functions that
// read and write it. Not for use outside platform/.

#include "platform/BulkMemory.h"
#include "platform/CompoundFile.h"

#include <functional>

namespace Platform::CompoundDetail {

struct Node {
    std::u16string name;
    std::u16string key; // the upper-cased name: children sort and are found by it
    bool isStorage = false;
    Clsid clsid{};
    std::vector<uint8_t, BulkAllocator<uint8_t>> bytes; // a stream's contents, unless lent:
    // a stream of a document read from a file for reading only may point
    // into the file's bytes, which the document keeps.
    const uint8_t* lent = nullptr;
    size_t lentSize = 0;
    // The bytes at the start of a lent stream its reader gave back: reads
    // there fail.
    size_t released = 0;
    const uint8_t* Data() const { return lent ? lent : bytes.data(); }
    size_t Length() const { return lent ? lentSize : bytes.size(); }
    std::vector<std::shared_ptr<Node>> children; // a storage's, in directory order
    bool removed = false;
};

struct Document {
    BulkBytes source; // the file's bytes its streams may point into
    std::shared_ptr<Node> root;
    std::string path; // the file the root's Commit writes; "" for none
    bool writable = false;
    bool changed = false;
};

// Names: the directory orders them by length, then by their upper-cased
// characters, and tells apart only names that differ beyond letter case.
std::u16string UpperName(std::u16string_view name);
bool NameLess(std::u16string_view a, std::u16string_view b);
bool SameName(std::u16string_view a, std::u16string_view b);

// A new element named so; its key is computed once here.
std::shared_ptr<Node> NewNode(std::u16string_view name, bool isStorage);
// The child of that name (ignoring letter case), found by binary search over
// the children kept in directory order; null when there is none.
std::shared_ptr<Node> FindChildNode(const Node& storage, std::u16string_view name);
// Puts the child in its place in directory order.
void InsertChildNode(Node& storage, std::shared_ptr<Node> child);
// Sorts children gathered in any order into directory order.
void SortChildren(Node& storage);

// What the reader accepts, and so what a save may write: the reader walks
// the directory recursively, so a huge directory or deeply nested storages
// could exhaust the stack. Elements count the root; nesting counts storages
// only (an element in a storage of the root is at 1).
constexpr size_t kMaxElements = 16384;
constexpr size_t kMaxNesting = 1024;

// Throws CompoundError(TooLarge) when the tree holds more elements or
// deeper storages than the reader accepts.
void CheckTreeLimits(const Node& root);

// Throws CompoundError(Corrupt) unless the bytes are a compound file whose
// header, allocation tables, directory and chains are all consistent.
void CheckCompoundBytes(const uint8_t* data, size_t size);

// Checks the bytes, then reads the whole tree. With lend, streams stored in
// adjacent sectors point into the bytes, which must outlive the tree.
std::shared_ptr<Node> ReadCompoundBytes(const uint8_t* data, size_t size, bool lend = false);
std::vector<uint8_t> WriteCompoundBytes(const Node& root);
// The same bytes handed to take while the writer still holds them, for a
// caller that writes them on without a copy.
void WriteCompound(const Node& root, const std::function<void(const uint8_t*, size_t)>& take);
// Where the bytes of a stream made while the file is written go: appended
// to the file as they come; a write over bytes written before goes to their
// place, and a read takes them back. Throws CompoundError when a write fails.
class StreamOutlet {
public:
    virtual ~StreamOutlet() = default;
    virtual uint64_t Size() const = 0;
    virtual void Write(uint64_t position, const uint8_t* data, size_t count) = 0;
    virtual size_t Read(uint64_t position, uint8_t* buffer, size_t count) = 0;
};

// The compound file written straight into an open file from its start, with
// no copy of the whole in memory. The stream made, when given, is a stream of
// the tree whose bytes make writes to the outlet it is given instead of
// coming from the tree. Throws CompoundError when a write fails.
void WriteCompoundTo(const Node& root, int descriptor, const Node* made = nullptr,
                     const std::function<void(StreamOutlet&)>& make = {});

[[noreturn]] void ThrowCorrupt(const std::string& what);

} // namespace Platform::CompoundDetail
