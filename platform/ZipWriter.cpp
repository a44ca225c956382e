// Writing ZIP archives through minizip into memory. Every entry is deflated
// and carries the same fixed time stamp, so saving the same content twice
// gives the same bytes.

#include "platform/FileSystem.h"
#include "platform/Zip.h"
#include "platform/ZipMemoryIo.h"

#include <climits>
#include <cstring>
#include <zip.h>

namespace Platform {

// Builds a ZIP archive in a byte vector, one entry at a time, and hands the bytes over or puts
// them in a file. Impl holds the vector, the memory file minizip writes through and the open
// handle; it lives on the heap, so the pointer from memory to bytes survives a move of the writer.
// Each entry is opened, written and closed before the next. Finish ends the writer's use: later
// calls throw a Usage error.
struct ZipWriter::Impl {
    std::vector<uint8_t> bytes;
    ZipDetail::MemoryFile memory;
    zipFile handle = nullptr;

    ~Impl()
    {
        if (handle)
            zipClose(handle, nullptr);
    }
};

namespace {

// General-purpose flag bit 11: the entry name is UTF-8.
constexpr uLong kUtf8Names = 1 << 11;
// A faster level than zlib's default: on sheet XML the package comes out about
// a sixth larger, and saving a large book takes three quarters of the time.
constexpr int kDeflateLevel = 3;

} // namespace

// A finished or moved-from writer has no Impl, and one whose Finish failed has a null handle; both
// are refused here.
ZipWriter::Impl& ZipWriter::Live()
{
    if (!m_impl || !m_impl->handle)
        throw ZipError(ZipErrorCode::Usage, "the archive is already closed");
    return *m_impl;
}

ZipWriter::ZipWriter() : m_impl(std::make_unique<Impl>())
{
    m_impl->memory.writeData = &m_impl->bytes;
    zlib_filefunc64_def functions = ZipDetail::MemoryFileFunctions(m_impl->memory);
    m_impl->handle = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_impl->handle)
        throw ZipError(ZipErrorCode::FileError, "a new archive cannot be started");
}

ZipWriter::~ZipWriter() = default;
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

namespace {

void ZipOpenEntry(zipFile handle, const std::string& name, bool zip64)
{
    // c_str() would cut the name at a NUL, and ZIP stores the name's length in 16 bits.
    if (name.empty() || name.find('\0') != std::string::npos || name.size() > 0xFFFF)
        throw ZipError(ZipErrorCode::Usage, "an entry name must be 1 to 65535 bytes without NUL");
    zip_fileinfo info{};
    // The month stays 0, which minizip reads as January: the stamp is 1 January 1980, the first
    // day a ZIP date can hold.
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip4_64(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                kDeflateLevel, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                kUtf8Names, zip64 ? 1 : 0) != ZIP_OK)
        throw ZipError(ZipErrorCode::FileError, "entry '" + name + "' cannot be added");
}

void ZipWriteEntry(zipFile handle, const std::string& name, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // minizip takes the length as an unsigned, so large data goes in pieces of at most
        // 1073741823 bytes: 3 GiB takes three of them and a fourth of 3 bytes.
        const unsigned piece = unsigned(std::min<size_t>(size - done, INT_MAX / 2));
        if (zipWriteInFileInZip(handle, data + done, piece) != ZIP_OK) {
            zipCloseFileInZip(handle);
            throw ZipError(ZipErrorCode::FileError, "entry '" + name + "' cannot be written");
        }
        done += piece;
    }
}

void ZipCloseEntry(zipFile handle, const std::string& name)
{
    if (zipCloseFileInZip(handle) != ZIP_OK)
        throw ZipError(ZipErrorCode::FileError, "entry '" + name + "' cannot be completed");
}

} // namespace

void ZipWriter::Add(std::string_view name, const uint8_t* data, size_t size)
{
    Impl& impl = Live();
    const std::string terminated(name);
    ZipOpenEntry(impl.handle, terminated, size >= 0xFFFFFFFFu);
    ZipWriteEntry(impl.handle, terminated, data, size);
    ZipCloseEntry(impl.handle, terminated);
}

void ZipWriter::AddPieces(std::string_view name, const PieceWriter& write)
{
    Impl& impl = Live();
    const std::string terminated(name);
    ZipOpenEntry(impl.handle, terminated, false);
    uint64_t total = 0;
    try {
        write([&](std::string_view piece) {
            total += piece.size();
            // The entry was opened without Zip64, and 0xFFFFFFFF in a 32-bit size field is the
            // Zip64 marker. The total is checked before the piece is written: 0xFFFFFFFE still
            // passes.
            if (total >= 0xFFFFFFFFu)
                throw ZipError(ZipErrorCode::TooLarge, "entry '" + terminated + "' is too large");
            ZipWriteEntry(impl.handle, terminated, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        });
    } catch (...) {
        // The archive stays usable for its other entries.
        zipCloseFileInZip(impl.handle);
        throw;
    }
    ZipCloseEntry(impl.handle, terminated);
}

std::vector<uint8_t> ZipWriter::Finish()
{
    Impl& impl = Live();
    const int result = zipClose(impl.handle, nullptr);
    // Cleared before the result is checked: zipClose frees the handle even when it fails, and
    // ~Impl would close it again.
    impl.handle = nullptr;
    if (result != ZIP_OK)
        throw ZipError(ZipErrorCode::FileError, "the archive cannot be completed");
    std::vector<uint8_t> bytes = std::move(impl.bytes);
    m_impl.reset();
    return bytes;
}

void ZipWriter::FinishToFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = Finish();
    // The writer is already finished here, so a failed write cannot be retried with it.
    if (const int error = ReplaceFile(path, bytes.data(), bytes.size()))
        throw ZipError(ZipErrorCode::FileError, std::string("the file cannot be written: ") + std::strerror(error));
}

} // namespace Platform
