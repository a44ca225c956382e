/*
 * Serves the entries of a ZIP package found inside a program file as sequential streams. Opening a
 * storage finds the package and builds an archive reader over it; each stream borrows that reader,
 * so it must not be read once the storage is gone or reopened. Archive errors during a read
 * surface as Serialization::CException, which VerifyEntry turns into false.
 */
#include "app/PackedStorage.h"

#include "foundation/SerializationError.h"
#include "platform/Zip.h"

#include <algorithm>
#include <vector>

namespace Quillan {

CPackedStream::CPackedStream(Platform::ZipReader* archive, std::size_t index, std::uint64_t length)
    : Spreadsheet::Stream(u"PackedData"), m_length(length), m_archive(archive), m_index(index)
{
}

CPackedStream::~CPackedStream() = default;

// A void pointer carries no type, so the ReadableStream base must be selected before the
// conversion; the two bases can lie at different addresses within the object.
const void* CPackedStream::Cast(unsigned typeId) const
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<const Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

void* CPackedStream::Cast(unsigned typeId)
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

std::size_t CPackedStream::Read(std::size_t size, void* buffer)
{
    if (!m_archive || m_position >= m_length || size == 0)
        return 0;
    // Capped at what is left: at position 90 of 100, a request for 64 bytes wants 10.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_length - m_position));
    try {
        if (!m_entry)
            m_entry = std::make_unique<Platform::ZipEntryStream>(m_archive->Open(m_index));
        std::size_t delivered = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (delivered < wanted) {
            const std::size_t got = m_entry->Read(out + delivered, wanted - delivered);
            if (got == 0)
                break;
            delivered += got;
        }
        // The archive's directory promised more than the data holds.
        if (delivered < wanted)
            throw Serialization::CException(u"Invalid file");
        // Moves only after a full delivery, so a failed read leaves the position short of the
        // length.
        m_position += delivered;
        return delivered;
    } catch (const Platform::ZipError&) {
        m_archive = nullptr; // a damaged entry reads as nothing from now on
        throw Serialization::CException(u"Invalid file");
    }
}

CPackedStorage::CPackedStorage() = default;
// Defined here because unique_ptr needs the complete ZipReader to delete it. Members go in reverse
// order, the archive before the mapping under it.
CPackedStorage::~CPackedStorage() = default;

bool CPackedStorage::Open(const std::string& path)
{
    if (!m_file.Open(path))
        return false;
    return OpenBytes(m_file.Bytes());
}

bool CPackedStorage::OpenBytes(std::span<const std::uint8_t> file)
{
    // Dropped first, so that after a failure below OpenEntry finds no archive and returns empty.
    m_archive.reset();
    m_package = Platform::FindPackage(file);
    if (m_package.empty())
        return false;
    try {
        m_archive = std::make_unique<Platform::ZipReader>(
            Platform::ZipReader::FromBytes(m_package.data(), m_package.size()));
    } catch (const Platform::ZipError&) {
        m_package = {};
        return false;
    }
    return true;
}

CstSharedPtr<CPackedStream> CPackedStorage::OpenEntry(std::size_t index)
{
    if (!m_archive || index >= m_archive->EntryCount())
        return {};
    return CstSharedPtr<CPackedStream>(new CPackedStream(m_archive.get(), index, m_archive->Entry(index).size));
}

CstSharedPtr<CPackedStream> CPackedStorage::OpenEntry(const std::string& name)
{
    if (!m_archive)
        return {};
    const std::optional<std::size_t> index = m_archive->Find(name);
    return index ? OpenEntry(*index) : CstSharedPtr<CPackedStream>();
}

bool CPackedStorage::VerifyEntry(std::size_t index)
{
    // A separate stream leaves the position of one the caller already holds untouched. An entry of
    // 150000 bytes takes reads of 65536, 65536 and 18928, then 0 ends the loop.
    CstSharedPtr<CPackedStream> stream = OpenEntry(index);
    if (!stream)
        return false;
    std::vector<std::uint8_t> piece(64 * 1024);
    try {
        while (stream->Read(piece.size(), piece.data()) > 0) {
        }
    } catch (const Serialization::CException&) {
        return false;
    }
    return stream->Position() == stream->Length();
}

} // namespace Quillan
