#pragma once
// The two byte sources of the streaming reader: a C file and the program's
// own readable stream. Both deliver nothing once their handle is missing.

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace Platform {
class FileBytes;
}

namespace Spreadsheet {
class ReadableStream;
class Stream;
} // namespace Spreadsheet

namespace XmlLib::Stream {

namespace Read {

// A C file opened "rb" by the caller, who also closes it; may be null.
class CFile {
public:
    explicit CFile(std::FILE* file) noexcept : m_file(file) {}
    size_t Read(void* buffer, size_t size);

private:
    std::FILE* m_file;
};

// Bytes held in memory by the caller, who keeps them alive meanwhile. A
// document read in memory can be read twice: once to check it whole, once
// to apply it.
class CMemory {
public:
    CMemory(const void* data, size_t size) noexcept : m_data(static_cast<const char*>(data)), m_size(size) {}
    // The file's own bytes, read for the last time: the reader may give back
    // what it will not look at again.
    explicit CMemory(Platform::FileBytes& lastReading) noexcept;
    size_t Read(void* buffer, size_t size);
    // All of the bytes: the reader parses them in place.
    std::string_view Whole() const noexcept { return {m_data, m_size}; }
    // Lets the memory of whole pages inside [from, to) go, when these bytes
    // are a file's read for the last time; otherwise nothing.
    void GiveBack(const char* from, const char* to) noexcept;

private:
    const char* m_data;
    size_t m_size;
    size_t m_position = 0;
    Platform::FileBytes* m_lastReading = nullptr;
};

} // namespace Read

// A stream found through its read part; a stream without one reads as empty.
class CWrapper {
public:
    explicit CWrapper(Spreadsheet::Stream* stream) noexcept;
    size_t Read(void* buffer, size_t size);

private:
    Spreadsheet::ReadableStream* m_readable;
};

} // namespace XmlLib::Stream
