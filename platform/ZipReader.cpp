// Reading ZIP archives through minizip. The central directory is walked once
// on opening; each entry keeps its directory position so it can be reached
// again without a scan.

#include "platform/DigestedFile.h"
#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "platform/ZipMemoryIo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <sys/stat.h>
#include <unzip.h>

namespace Platform {
namespace ZipDetail {

// The state of one open archive, shared by the reader and its streams, so a stream may outlive its
// reader. The vectors entries, positions, encrypted and methods run in parallel: one index means
// the same entry in each. For an archive not read by path, minizip keeps a pointer to memory,
// which in turn points to bytes or file, so the object must stay at one address while the handle
// is open.
struct Archive {
    std::vector<uint8_t> bytes;
    std::optional<DigestedFile> file;  // read again in place of bytes
    MemoryFile memory;
    unzFile handle = nullptr;
    ZipLimits limits;
    std::vector<ZipEntryInfo> entries;
    std::vector<unz64_file_pos> positions;
    std::vector<bool> encrypted;
    std::vector<int> methods;
    // Grows by an entry's full directory size at each successful opening, however little is then
    // read; opening the same entry twice counts it twice.
    uint64_t totalOpened = 0;
    // Which opened entry may read; older streams see a different number.
    uint64_t generation = 0;
    bool entryOpen = false;
    // Each name with A to Z lowered, to its first entry: made at the first
    // lookup, so that a package of thousands of parts finds each in one step.
    std::unordered_map<std::string, size_t> lowered;

    // The current entry is closed before the archive. Both happen while bytes, file and memory
    // still exist, because members are destroyed only after this body. The handle is null for an
    // archive without entries.
    ~Archive()
    {
        if (entryOpen)
            unzCloseCurrentFile(handle);
        if (handle)
            unzClose(handle);
    }

    // Drops the current entry, if there is one, without looking at the result of the close: the
    // CRC verdict matters only for an entry read to its end, which Finish handles.
    void CloseEntry()
    {
        if (entryOpen) {
            entryOpen = false;
            unzCloseCurrentFile(handle);
        }
    }
};

} // namespace ZipDetail

namespace {

using ZipDetail::Archive;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// minizip fails alike on damage and on bytes the file no longer gives as
// digested; the second is the file's failure (unreadable or changed), not
// damage.
[[noreturn]] void Fail(const Archive& archive, ZipErrorCode code, const std::string& message)
{
    // Only FromFile sets archive.file; for the other readers the caller's code and message stand.
    if (archive.file && archive.file->LastFailure() != DigestedFile::Failure::Ok)
        throw ZipError(ZipErrorCode::FileError, archive.file->FailureText());
    throw ZipError(code, message);
}

// Fills the four parallel vectors in directory order, one element each per record, so they must be
// extended together. A throw here abandons the opening, and the Archive closes its handle as it is
// destroyed.
void WalkDirectory(Archive& archive)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.handle, &global) != UNZ_OK)
        Fail(archive, ZipErrorCode::NotZip, "the archive's directory cannot be read");
    // The stated count is tested before the walk, so an archive that admits to too many entries
    // costs no memory for them.
    if (global.number_entry > archive.limits.maxEntries)
        throw ZipError(ZipErrorCode::TooLarge, "the archive holds " + std::to_string(global.number_entry) +
                                                   " entries, more than the limit of " +
                                                   std::to_string(archive.limits.maxEntries));
    if (global.number_entry == 0)
        return;
    int result = unzGoToFirstFile(archive.handle);
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive.handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            Fail(archive, ZipErrorCode::NotZip, "the archive's directory is damaged");
        // The first call gave only the name's length; the second fills the buffer made to that
        // size.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(archive.handle, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            Fail(archive, ZipErrorCode::NotZip, "the archive's directory is damaged");
        unz64_file_pos position{};
        unzGetFilePos64(archive.handle, &position);
        // A name stored with a NUL byte in it ends there for every other
        // reader, so it does here: a twin "name\0x" is then seen as one.
        if (const size_t nul = name.find('\0'); nul != std::string::npos)
            name.resize(nul);
        ZipEntryInfo entry;
        entry.utf8Name = (info.flag & 0x800) != 0;
        // Has to come after the cut at the NUL and before the name is moved away.
        entry.isDirectory = !name.empty() && name.back() == '/';
        entry.name = std::move(name);
        entry.size = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.crc = uint32_t(info.crc);
        archive.entries.push_back(std::move(entry));
        archive.positions.push_back(position);
        archive.encrypted.push_back((info.flag & 1) != 0);
        archive.methods.push_back(int(info.compression_method));
        // The walk can run past the stated count, so the limit is tested again against what was
        // really found.
        if (archive.entries.size() > archive.limits.maxEntries)
            throw ZipError(ZipErrorCode::TooLarge, "the archive holds more entries than the limit of " +
                                                       std::to_string(archive.limits.maxEntries));
        result = unzGoToNextFile(archive.handle);
    }
    // An archive of exactly 65535 entries (or a ZIP64 one) has no count to
    // stop at; the walk ends when the next directory record is not there.
    if (result != UNZ_END_OF_LIST_OF_FILE && archive.entries.size() < global.number_entry)
        Fail(archive, ZipErrorCode::NotZip, "the archive's directory is damaged");
}

// minizip never looks for the end record at offset 0, so an archive without
// entries (only that record, perhaps with a comment) fails to open there.
bool IsEmptyArchive(const std::vector<uint8_t>& bytes)
{
    // The signature, followed by 16 zero bytes from the initializer: an end record with no disks,
    // entries or directory to speak of.
    static const uint8_t kEmptyEnd[20] = {'P', 'K', 5, 6};
    if (bytes.size() < 22 || std::memcmp(bytes.data(), kEmptyEnd, 20) != 0)
        return false;
    // The last two bytes of the record give the comment's length, low byte first, and the comment
    // must fill the rest exactly: bytes 5 and 1 mean 5 + 256 = 261, so the whole must be 283 bytes
    // long.
    return bytes[20] + (size_t(bytes[21]) << 8) == bytes.size() - 22;
}

// Opens the handle and reads the directory. startOfFile is the whole content when it is short
// enough to be an archive without entries, otherwise it is empty and that case is ruled out.
void OpenArchive(Archive& archive, const void* path, zlib_filefunc64_def* functions,
                 const std::vector<uint8_t>& startOfFile)
{
    archive.handle = unzOpen2_64(path, functions);
    if (!archive.handle) {
        // The handle stays null here. That holds because entries is empty too, so Entry throws for
        // any index before minizip is called.
        if (IsEmptyArchive(startOfFile))
            return;
        Fail(archive, ZipErrorCode::NotZip, "the file is not a ZIP archive or it is damaged");
    }
    WalkDirectory(archive);
}

} // namespace

ZipReader ZipReader::OpenFile(const std::string& path, const ZipLimits& limits)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        throw ZipError(ZipErrorCode::FileError, std::string("the file cannot be opened: ") + std::strerror(errno));
    // A directory or device is reported as a FileError here, not later as a damaged archive.
    if (!S_ISREG(info.st_mode))
        throw ZipError(ZipErrorCode::FileError, "the path is not a regular file");
    auto archive = std::make_shared<Archive>();
    archive->limits = limits;
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    std::vector<uint8_t> small;
    // An archive without entries is at most its 22-byte end record and a 65535-byte comment, 65557
    // bytes in all, so only files up to that size are loaded for the check.
    if (info.st_size <= 22 + 0xFFFF)
        ReadWholeFile(path, small);
    OpenArchive(*archive, path.c_str(), &functions, small);
    return ZipReader(archive);
}

ZipReader ZipReader::FromBytes(const uint8_t* data, size_t size, const ZipLimits& limits)
{
    // The bytes are copied, so the caller's buffer need not outlast this call.
    return FromBytes(std::vector<uint8_t>(data, data + size), limits);
}

ZipReader ZipReader::FromBytes(std::vector<uint8_t> bytes, const ZipLimits& limits)
{
    auto archive = std::make_shared<Archive>();
    archive->limits = limits;
    archive->bytes = std::move(bytes);
    // Taken after the move, from the vector that stays in the Archive; bytes must not be resized
    // from here on.
    archive->memory.readData = archive->bytes.data();
    archive->memory.readSize = archive->bytes.size();
    zlib_filefunc64_def functions = ZipDetail::MemoryFileFunctions(archive->memory);
    OpenArchive(*archive, "", &functions, archive->bytes);
    return ZipReader(archive);
}

ZipReader ZipReader::FromFile(DigestedFile file, const ZipLimits& limits)
{
    auto archive = std::make_shared<Archive>();
    archive->limits = limits;
    archive->file.emplace(std::move(file));
    // Points to the DigestedFile in its final place, so the emplace has to come first.
    archive->memory.readFile = &*archive->file;
    std::vector<uint8_t> small;
    if (archive->file->Size() <= 22 + 0xFFFF) {
        small.resize(size_t(archive->file->Size()));
        if (!archive->file->Read(0, small.data(), small.size()))
            Fail(*archive, ZipErrorCode::FileError, "the file cannot be read");
    }
    zlib_filefunc64_def functions = ZipDetail::MemoryFileFunctions(archive->memory);
    OpenArchive(*archive, "", &functions, small);
    return ZipReader(archive);
}

size_t ZipReader::EntryCount() const { return m_archive->entries.size(); }

const ZipEntryInfo& ZipReader::Entry(size_t index) const
{
    if (index >= m_archive->entries.size())
        throw ZipError(ZipErrorCode::Usage, "no entry " + std::to_string(index) + " in the archive");
    return m_archive->entries[index];
}

// Compares names one by one in directory order, so among duplicates the lowest index wins.
std::optional<size_t> ZipReader::Find(std::string_view name) const
{
    const auto& entries = m_archive->entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return i;
    return std::nullopt;
}

std::optional<size_t> ZipReader::FindIgnoringCase(std::string_view name) const
{
    const auto lower = [](std::string_view text) {
        std::string folded(text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    };
    // The index lives in the shared Archive, so this const method can still fill it on first use.
    auto& lowered = m_archive->lowered;
    const auto& entries = m_archive->entries;
    if (lowered.empty() && !entries.empty())
        for (size_t i = 0; i < entries.size(); ++i)
            lowered.emplace(lower(entries[i].name), i);
    // emplace left an existing key alone, so of names differing only in case the first entry is
    // found.
    auto found = lowered.find(lower(name));
    if (found == lowered.end()) {
        // Some writers separate folders with backslashes.
        std::string slashed(name);
        // Tried only when the name as given finds nothing: Docs/A.xml then looks for docs\a.xml.
        std::replace(slashed.begin(), slashed.end(), '/', '\\');
        found = lowered.find(lower(slashed));
    }
    if (found == lowered.end())
        return std::nullopt;
    return found->second;
}

ZipEntryStream ZipReader::Open(size_t index) { return Open(index, true); }

ZipEntryStream ZipReader::OpenInPieces(size_t index) { return Open(index, false); }

// Every check against the directory comes before any state changes, so a refused entry leaves the
// current stream readable and the total untouched.
ZipEntryStream ZipReader::Open(size_t index, bool whole)
{
    Archive& archive = *m_archive;
    const ZipEntryInfo& entry = Entry(index);
    const std::string& name = entry.name;
    if (archive.encrypted[index])
        throw ZipError(ZipErrorCode::Unsupported, "entry " + Quoted(name) + " is encrypted");
    if (archive.methods[index] != 0 && archive.methods[index] != Z_DEFLATED)
        throw ZipError(ZipErrorCode::Unsupported, "entry " + Quoted(name) + " uses compression method " +
                                                      std::to_string(archive.methods[index]));
    if (whole && entry.size > archive.limits.maxEntrySize)
        throw ZipError(ZipErrorCode::TooLarge, "entry " + Quoted(name) + " is " + std::to_string(entry.size) +
                                                   " bytes, more than the limit of " +
                                                   std::to_string(archive.limits.maxEntrySize));
    // Comparing with what is left avoids a sum that could overflow: with a limit of 100 and 70
    // already opened, 30 bytes pass and 31 are refused.
    if (entry.size > archive.limits.maxTotalSize - std::min(archive.totalOpened, archive.limits.maxTotalSize))
        throw ZipError(ZipErrorCode::TooLarge, "entry " + Quoted(name) +
                                                   " is " + std::to_string(entry.size) + " bytes, more than the " +
                                                   std::to_string(archive.limits.maxTotalSize - std::min(archive.totalOpened, archive.limits.maxTotalSize)) +
                                                   " bytes left of the limit of " +
                                                   std::to_string(archive.limits.maxTotalSize) +
                                                   " bytes unpacked from one archive");
    // From here the earlier stream is retired, even if opening the new entry fails: minizip has
    // one current entry, and the new generation makes the old stream's reads throw.
    archive.CloseEntry();
    ++archive.generation;
    unz64_file_pos position = archive.positions[index];
    if (unzGoToFilePos64(archive.handle, &position) != UNZ_OK || unzOpenCurrentFile(archive.handle) != UNZ_OK)
        Fail(archive, ZipErrorCode::Corrupt, "entry " + Quoted(name) + " cannot be opened: its header is damaged");
    archive.entryOpen = true;
    // Counted only once the entry is open, so a damaged header uses up none of the allowance.
    archive.totalOpened += entry.size;
    return ZipEntryStream(m_archive, archive.generation, entry.size, name);
}

const ZipLimits& ZipReader::Limits() const { return m_archive->limits; }

uint64_t ZipReader::BytesLeft() const
{
    return m_archive->limits.maxTotalSize - std::min(m_archive->totalOpened, m_archive->limits.maxTotalSize);
}

std::vector<uint8_t> ZipReader::ReadAll(size_t index)
{
    // The size limits are applied in Open, before the vector below is allocated.
    ZipEntryStream stream = Open(index);
    std::vector<uint8_t> data(size_t(stream.Size()));
    size_t done = 0;
    // The body runs at least once so that an empty entry also gets a Read, which is what closes it
    // and checks its CRC.
    do
        done += stream.Read(data.data() + done, data.size() - done);
    while (done < data.size());
    return data;
}

ZipEntryStream::ZipEntryStream(std::shared_ptr<ZipDetail::Archive> archive, uint64_t generation, uint64_t size,
                               std::string name)
    : m_archive(std::move(archive)), m_generation(generation), m_size(size), m_name(std::move(name))
{
}

// Called once, when the last byte has been delivered. minizip compares the CRC as it closes a
// fully read entry, so the result of the close is the verdict.
void ZipEntryStream::Finish()
{
    m_done = true;
    Archive& archive = *m_archive;
    // Cleared before the close so that neither the destructor nor the next Open closes the entry
    // again, even when this throws.
    archive.entryOpen = false;
    if (unzCloseCurrentFile(archive.handle) != UNZ_OK)
        Fail(archive, ZipErrorCode::Corrupt, "entry " + Quoted(m_name) + " fails its CRC check");
}

size_t ZipEntryStream::Read(void* buffer, size_t count)
{
    Archive& archive = *m_archive;
    // Tested first, since minizip would otherwise hand this stream bytes of the entry opened after
    // it.
    if (m_generation != archive.generation)
        throw ZipError(ZipErrorCode::Usage, "entry " + Quoted(m_name) + " is no longer open");
    if (m_done)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // Keeps m_position from passing m_size: at position 8 of 10, a request for 5 becomes 2.
    count = size_t(std::min<uint64_t>(count, m_size - m_position));
    while (done < count) {
        // minizip returns the number of bytes as an int, so a piece must stay within that range.
        const unsigned piece = unsigned(std::min<size_t>(count - done, INT_MAX / 2));
        const int read = unzReadCurrentFile(archive.handle, out + done, piece);
        if (read < 0) {
            m_done = true;
            archive.CloseEntry();
            Fail(archive, ZipErrorCode::Corrupt, "entry " + Quoted(m_name) + " holds damaged data");
        }
        // No bytes while some are still due means the data is shorter than the directory says.
        if (read == 0) {
            m_done = true;
            archive.CloseEntry();
            Fail(archive, ZipErrorCode::Corrupt, "entry " + Quoted(m_name) + " ends before the " +
                                                      std::to_string(m_size) + " bytes its directory gives");
        }
        done += size_t(read);
    }
    // Reached only when every piece arrived; after a throw the position stays where it was and
    // m_done makes later reads return 0.
    m_position += done;
    if (m_position == m_size)
        Finish();
    return done;
}

} // namespace Platform
