#pragma once
// Helpers over the storages and streams of compound files. Every failure
// throws ComUtils::CError, whose text GetErrorText gives.

#include "platform/CompoundFile.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace ComUtils {

class CError : public std::exception {
public:
    // code: a Platform::CompoundErrorCode value; description may be empty.
    CError(int code, std::u16string description);
    int Code() const { return m_code; }
    const std::u16string& Description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    int m_code;
    std::u16string m_description;
    std::string m_utf8;
};

namespace Exceptions {
// A read found no more bytes in the stream.
class CStreamCompleted : public std::exception {
public:
    const char* what() const noexcept override { return "Stream completed"; }
};
} // namespace Exceptions

// The error's description when it has one, else the standard text of its
// code, else "Unknown error: " and the code.
std::u16string GetErrorText(const CError& error);

using Storage = Platform::CompoundStorage;

// Opens a sub-storage for reading.
Storage OpenStorage(const Storage& parent, std::u16string_view name);
// Opens a sub-storage for reading and writing, or creates it.
Storage OpenOrCreateStorage(const Storage& parent, std::u16string_view name);
void DestroyElement(const Storage& storage, std::u16string_view name);
// Destroys every element of the storage.
void ClearStorage(const Storage& storage);
// Whether an element of that name exists, ignoring letter case.
bool HasElement(const Storage& storage, std::u16string_view name);
void Commit(const Storage& storage);

// A path's parts are separated by "\" (or "/"): every part but the last
// names a sub-storage, the last the stream.
Platform::CompoundStream OpenStream(const Storage& storage, std::u16string_view path);
// As OpenStream, but opens for writing and creates what is missing.
Platform::CompoundStream OpenOrCreateStream(const Storage& storage, std::u16string_view path);
// Replaces the stream's contents with the bytes (creating the stream and its
// storages when missing).
void WriteStream(const Storage& storage, std::u16string_view path, const std::vector<uint8_t>& bytes);

namespace Stream {

// One open stream for sequential reading or writing. When anything was
// written, finishing cuts the stream at the current position; the destructor
// finishes a stream that was not finished explicitly.
class CImpl {
public:
    explicit CImpl(Platform::CompoundStream stream);
    ~CImpl();
    CImpl(const CImpl&) = delete;
    CImpl& operator=(const CImpl&) = delete;

    // Reads count bytes. Throws CStreamCompleted when none are left; when
    // fewer are left, the rest of the buffer is zeroed.
    void Read(void* buffer, size_t count);
    void Write(const void* data, size_t count);
    // The position's low 32 bits.
    uint32_t GetPosition() const;
    void Seek(uint64_t position);
    void Finish();

private:
    Platform::CompoundStream m_stream;
    bool m_written = false;
    bool m_finished = false;
};

} // namespace Stream

} // namespace ComUtils
