#pragma once
// ZIP archives: a reader over a file or bytes in memory and a writer that
// builds a new archive in memory (deflate) and hands out its bytes or puts
// them in a file's place in one step.
//
// The reader walks the central directory once when it opens, so entries are
// reached by index or by name without rescanning. Entry data is inflated in
// pieces; the entry's CRC and length are checked against the directory when
// its last byte is read, and a mismatch fails that read. Limits on the size
// of one entry, the bytes inflated in all and the number of entries are
// checked before anything is allocated, so a hostile archive cannot make the
// reader claim memory its directory merely promises.
//
// Entry names are the archive's own bytes (UTF-8 in archives that say so);
// nothing here touches the file system with them.

#include "platform/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class ZipErrorCode {
    FileError = 1,  // the file could not be opened, read or written
    NotZip,         // the bytes are not a ZIP archive, or its directory is damaged
    Corrupt,        // an entry's data is damaged (bad deflate stream, CRC, length)
    Unsupported,    // an encrypted entry or an unknown compression method
    TooLarge,       // a limit on entry size, total bytes or entry count
    Usage,          // a call the archive's state does not allow
};

class ZipError : public Error {
public:
    ZipError(ZipErrorCode code, const std::string& message) : Error(message), m_code(code) {}
    ZipErrorCode Code() const { return m_code; }

private:
    ZipErrorCode m_code;
};

struct ZipLimits {
    // One entry's uncompressed size; larger entries are refused when opened.
    uint64_t maxEntrySize = uint64_t(256) << 20;
    // All entries opened through one reader, by their directory sizes.
    uint64_t maxTotalSize = uint64_t(2) << 30;
    // Entries in the central directory.
    uint64_t maxEntries = 100000;
};

struct ZipEntryInfo {
    // Up to its first NUL byte, as other readers cut it.
    std::string name;
    // The entry says its name is UTF-8; without the flag, other readers
    // take the name's bytes as code page 437.
    bool utf8Name = false;
    uint64_t size = 0;            // uncompressed, as the directory says
    uint64_t compressedSize = 0;
    uint32_t crc = 0;
    bool isDirectory = false;     // the name ends in '/'
};

namespace ZipDetail {
struct Archive;
}

class DigestedFile;

class ZipReader;

// One entry being inflated. Only the most recently opened entry of a reader
// can be read; opening another makes this one fail with Usage.
class ZipEntryStream {
public:
    uint64_t Size() const { return m_size; }
    uint64_t Position() const { return m_position; }
    // Up to count bytes; past the end gives the rest, then 0. The read that
    // reaches the end checks the CRC and throws Corrupt on a mismatch, as it
    // does when the data ends before the size the directory gives.
    size_t Read(void* buffer, size_t count);

private:
    friend class ZipReader;
    ZipEntryStream(std::shared_ptr<ZipDetail::Archive> archive, uint64_t generation, uint64_t size,
                   std::string name);
    void Finish();

    std::shared_ptr<ZipDetail::Archive> m_archive;
    uint64_t m_generation;
    uint64_t m_size;
    uint64_t m_position = 0;
    std::string m_name;
    bool m_done = false;
};

class ZipReader {
public:
    // Throws ZipError: FileError when the file cannot be read, NotZip when it
    // is no archive (a text file, a truncated archive), TooLarge over the
    // entry-count limit.
    static ZipReader OpenFile(const std::string& path, const ZipLimits& limits = {});
    static ZipReader FromBytes(const uint8_t* data, size_t size, const ZipLimits& limits = {});
    static ZipReader FromBytes(std::vector<uint8_t> bytes, const ZipLimits& limits = {});
    // Over a file read again as each entry is read, not held: only the
    // bytes the file's digest covers are taken, and a read that finds the
    // file written into since fails with FileError.
    static ZipReader FromFile(DigestedFile file, const ZipLimits& limits = {});

    size_t EntryCount() const;
    const ZipEntryInfo& Entry(size_t index) const;
    // The first entry with exactly this name.
    std::optional<size_t> Find(std::string_view name) const;
    // The first entry whose name matches ignoring ASCII letter case.
    std::optional<size_t> FindIgnoringCase(std::string_view name) const;

    // Throws TooLarge over a limit and Unsupported for encrypted entries.
    ZipEntryStream Open(size_t index);
    // The same for a reader that takes the entry in pieces and never holds
    // it whole: the entry-size limit does not apply, the total limit does.
    ZipEntryStream OpenInPieces(size_t index);
    // The whole entry, checked as Read checks it.
    std::vector<uint8_t> ReadAll(size_t index);
    const ZipLimits& Limits() const;
    // The bytes the limit on all entries opened still allows.
    uint64_t BytesLeft() const;

private:
    explicit ZipReader(std::shared_ptr<ZipDetail::Archive> archive) : m_archive(std::move(archive)) {}
    ZipEntryStream Open(size_t index, bool whole);
    std::shared_ptr<ZipDetail::Archive> m_archive;
};

// A new archive in memory. Entries are deflated; Finish closes the archive.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;

    // Adds one entry whole. Names are stored as given, flagged as UTF-8.
    void Add(std::string_view name, const uint8_t* data, size_t size);
    void Add(std::string_view name, std::string_view text)
    {
        Add(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    // Adds one entry whose data write hands over in pieces, each deflated as
    // it comes, so the whole entry is never held (entries under 4 GiB).
    using PieceSink = std::function<void(std::string_view piece)>;
    using PieceWriter = std::function<void(const PieceSink& sink)>;
    void AddPieces(std::string_view name, const PieceWriter& write);

    // Closes the archive and returns its bytes; the writer is spent.
    std::vector<uint8_t> Finish();
    // Closes the archive and puts it in the file's place in one step, so a
    // failed write leaves the old file as it was. Throws FileError.
    void FinishToFile(const std::string& path);

private:
    struct Impl;
    Impl& Live();
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
