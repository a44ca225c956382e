#pragma once
// Compound files: a tree of storages (each with a class identifier) and byte
// streams, kept whole in memory. A document is read from a file or from bytes,
// changed through storage and stream handles, and written out whole, to bytes
// or to its file, which is replaced only once the new copy is complete.
// Element names are compared ignoring letter case. Streams that nothing
// changed are written back with the same bytes.

#include "platform/BulkMemory.h"
#include "platform/Error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

using Clsid = std::array<uint8_t, 16>;

enum class CompoundErrorCode {
    NotFound = 1,      // no element of that name, or the wrong kind
    AlreadyExists,     // an element of that name exists
    AccessDenied,      // a change through a read-only handle
    InvalidName,       // empty, longer than 31 characters, or with \ / : !
    Corrupt,           // the bytes are not a sound compound file
    Removed,           // the element was destroyed while a handle was open
    FileError,         // the file could not be read or written
    TooLarge,          // a stream would reach 4 GB, beyond what the format holds
};

class CompoundError : public Error {
public:
    CompoundError(CompoundErrorCode code, const std::string& message) : Error(message), m_code(code) {}
    CompoundErrorCode Code() const { return m_code; }

private:
    CompoundErrorCode m_code;
};

namespace CompoundDetail {
struct Document;
struct Node;
class StreamOutlet;
} // namespace CompoundDetail

enum class CompoundAccess { Read, ReadWrite };

// A handle to an open stream: its own position over the stream's bytes.
class CompoundStream {
public:
    uint64_t Size() const;
    uint64_t Position() const { return m_position; }
    bool IsWritable() const { return m_writable; }
    // Any position is allowed; reads past the end give nothing, and a write
    // there first fills the gap with zeros.
    void Seek(uint64_t position);
    // Reads up to count bytes at the position; returns how many were read.
    size_t Read(void* buffer, size_t count);
    // The stream's bytes in place, for a document opened for reading only:
    // nothing can change them while the handle lives. Null for a document
    // that may change, or an empty stream.
    const uint8_t* ReadOnlyBytes() const;
    // For a stream whose ReadOnlyBytes lie in the file's bytes the document
    // keeps: the reader is done with the bytes before position, and the
    // memory blocks wholly among them go back to the system (in the blocks
    // the stream starts and ends in, its pages), so that reading a large
    // stream once does not hold all of it. Reading those bytes
    // afterwards fails (Read throws; ReadOnlyBytes must not be read there).
    // Does nothing for any other stream.
    void ReleaseBefore(uint64_t position);
    void Write(const void* data, size_t count);
    // Cuts the stream or extends it with zeros.
    void SetSize(uint64_t size);
    // Changes reach the document at once; this only checks the stream is live.
    void Commit();

private:
    friend class CompoundStorage;
    friend class CompoundFile;
    CompoundStream(std::shared_ptr<CompoundDetail::Document> document,
                   std::shared_ptr<CompoundDetail::Node> node, bool writable);
    CompoundDetail::Node& Live() const;
    CompoundDetail::Node& Writable() const;

    std::shared_ptr<CompoundDetail::Document> m_document;
    std::shared_ptr<CompoundDetail::Node> m_node;
    // For the stream a save makes as it writes the file: its bytes go
    // there, not to the node.
    CompoundDetail::StreamOutlet* m_outlet = nullptr;
    uint64_t m_position = 0;
    bool m_writable;
};

struct CompoundElement {
    std::u16string name;
    bool isStorage;
    uint64_t size; // bytes of a stream, 0 for a storage
};

// A handle to a storage of a document.
class CompoundStorage {
public:
    bool IsWritable() const { return m_writable; }
    std::u16string Name() const;

    // The elements in the order of the file's directory (by name length,
    // then by upper-cased name).
    std::vector<CompoundElement> Elements() const;
    bool HasElement(std::u16string_view name) const;

    // Opening for writing needs a writable handle.
    CompoundStorage OpenStorage(std::u16string_view name, CompoundAccess access) const;
    CompoundStream OpenStream(std::u16string_view name, CompoundAccess access) const;
    // New empty elements; fail when the name is taken.
    CompoundStorage CreateStorage(std::u16string_view name) const;
    CompoundStream CreateStream(std::u16string_view name) const;
    // Removes an element and, for a storage, everything in it.
    void DestroyElement(std::u16string_view name) const;

    Clsid GetClsid() const;
    void SetClsid(const Clsid& clsid) const;

    // On the root of a document bound to a file, writes the document to that
    // file when it changed since it was read or last written; elsewhere the
    // changes are in the document already.
    void Commit() const;

private:
    friend class CompoundFile;
    CompoundStorage(std::shared_ptr<CompoundDetail::Document> document,
                    std::shared_ptr<CompoundDetail::Node> node, bool writable);
    CompoundDetail::Node& Live() const;
    CompoundDetail::Node& Writable() const;

    std::shared_ptr<CompoundDetail::Document> m_document;
    std::shared_ptr<CompoundDetail::Node> m_node;
    bool m_writable;
};

// One document. Copies share it.
class CompoundFile {
public:
    // An empty document in memory.
    static CompoundFile Create();
    // An empty document that its root's Commit writes to the file.
    static CompoundFile CreateFile(const std::string& path);
    // Reads the whole file; with ReadWrite, the root's Commit writes it back.
    static CompoundFile Open(const std::string& path, CompoundAccess access);
    static CompoundFile FromBytes(const uint8_t* data, size_t size, CompoundAccess access);
    // The same over bytes the document takes over: its streams point into
    // them until one is written, and a stream cut shorter first (a rewrite
    // from its start) copies only what it keeps.
    static CompoundFile FromBytes(BulkBytes bytes, size_t size, CompoundAccess access);
    // Whether the bytes begin as a compound file does, which tells one from
    // other formats before any reading.
    static bool HasSignature(const uint8_t* data, size_t size);

    CompoundStorage Root() const;

    // For a document over bytes it took over: each stream that still points
    // into them takes a copy of its own, and the bytes go back to the system
    // at once. A save that has read what it needs from the old file then
    // writes the new one into memory just given back instead of fresh
    // memory (cut the rewritten stream first, so that it is not copied).
    // Pointers ReadOnlyBytes gave before are no longer valid.
    void ReleaseTakenBytes() const;

    std::vector<uint8_t> SaveToBytes() const;
    // Writes a complete new file beside the target and then puts it in the
    // target's place, so a failed save leaves the old file as it was.
    void SaveToFile(const std::string& path) const;
    // The same, with the bytes of the root's stream `name` made by make as
    // the file is written: make writes them through the handle it is given
    // (valid while make runs), which puts them in the file as they come
    // (bytes written before may be written again or read back; the stream
    // cannot be cut), so that a stream of megabytes is never held whole in
    // memory. The stream must exist; the document keeps its old bytes. A
    // throw from make fails the save and leaves the target alone.
    void SaveToFileMaking(const std::string& path, std::u16string_view name,
                          const std::function<void(CompoundStream&)>& make) const;

private:
    friend class CompoundStorage;
    explicit CompoundFile(std::shared_ptr<CompoundDetail::Document> document);
    std::shared_ptr<CompoundDetail::Document> m_document;
};

} // namespace Platform
