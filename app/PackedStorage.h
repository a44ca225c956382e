#pragma once
// The workbook the program carries in its own file: a ZIP package at the end
// of the file's ".rsrc" section (see platform/ProgramFile.h). Entry 0 is the
// XML book, whatever its name; "images/contents.xml", when present, lists
// extra images under "images/".
//
// The storage is local to one opening: the mapping, the archive and every
// entry stream live exactly as long as it.

#include "foundation/CstSharedPtr.h"
#include "foundation/Stream.h"
#include "platform/ProgramFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Platform {
class ZipReader;
class ZipEntryStream;
} // namespace Platform

namespace Quillan {

// One archive entry as the model's readable stream, named "PackedData".
// Reads deliver the entry's bytes in order; past the end the rest, then 0.
// A damaged entry (bad data, CRC or length) fails the read with
// Serialization::CException, so a loader never takes a damaged book.
class CPackedStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    // The archive is borrowed from the storage.
    CPackedStream(Platform::ZipReader* archive, std::size_t index, std::uint64_t length);
    ~CPackedStream() override;

    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    std::size_t Read(std::size_t size, void* buffer) override;

    std::uint64_t Length() const { return m_length; }
    std::uint64_t Position() const { return m_position; }

private:
    std::uint64_t m_position = 0;
    std::uint64_t m_length;
    Platform::ZipReader* m_archive;
    std::size_t m_index;
    std::unique_ptr<Platform::ZipEntryStream> m_entry; // opened on the first read
};

class CPackedStorage {
public:
    CPackedStorage();
    ~CPackedStorage();
    CPackedStorage(const CPackedStorage&) = delete;
    CPackedStorage& operator=(const CPackedStorage&) = delete;

    // Maps the file and opens the package it carries; false when the file
    // cannot be mapped, carries no package or the package is no archive.
    bool Open(const std::string& path);
    // The same over bytes the caller keeps alive (tests, the fuzz target).
    bool OpenBytes(std::span<const std::uint8_t> file);

    // Empty when the archive has no such entry.
    CstSharedPtr<CPackedStream> OpenEntry(std::size_t index);
    // The entry whose name is exactly this one (case-sensitive).
    CstSharedPtr<CPackedStream> OpenEntry(const std::string& name);
    // Reads an entry through once, in pieces, checking its data and CRC.
    bool VerifyEntry(std::size_t index);

    std::span<const std::uint8_t> Package() const { return m_package; }

private:
    Platform::MappedFile m_file;
    std::span<const std::uint8_t> m_package;
    std::unique_ptr<Platform::ZipReader> m_archive;
};

} // namespace Quillan
