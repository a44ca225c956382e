/*
 * Works on compound files through the platform's storages and streams. The storage functions run
 * inside Guard, so a platform error reaches the caller as a CError with the same code. Stream
 * paths are split into parts and walked one storage at a time. CImpl wraps one open stream and
 * remembers whether it was written to, which decides if finishing cuts and commits it.
 */
#include "foundation/ComUtils.h"

#include "foundation/Utf.h"

#include <cstring>

namespace ComUtils {
namespace {

using Platform::CompoundAccess;
using Platform::CompoundError;
using Platform::CompoundErrorCode;

// Runs a storage operation, turning the platform's error into ours, with the
// operation's name in front of its description.
template <typename Operation>
auto Guard(const char16_t* name, Operation&& operation) -> decltype(operation())
{
    // Returning a void call is legal, so one template serves operations with and without a result.
    // Exceptions other than CompoundError pass unchanged.
    try {
        return operation();
    } catch (const CompoundError& error) {
        throw CError(static_cast<int>(error.Code()), std::u16string(name) + u": " + Utils::DecodeUtf8(error.what()));
    }
}

std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // The loop runs one step past the end to push the last part: "a\b" gives "a" and "b". An empty
    // path gives one empty part, so callers can rely on parts.back(). The parts are views into
    // path and must not outlive it.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool IsNotFound(const CompoundError& error) { return error.Code() == CompoundErrorCode::NotFound; }

Storage OpenOrCreate(const Storage& parent, std::u16string_view name)
{
    try {
        return parent.OpenStorage(name, CompoundAccess::ReadWrite);
    } catch (const CompoundError& error) {
        // Only a missing element leads to creation; any other failure, such as denied access, goes
        // to the caller.
        if (!IsNotFound(error))
            throw;
    }
    Storage created = parent.CreateStorage(name);
    // The parent is committed at once, before anything is put into the new storage.
    parent.Commit();
    return created;
}

} // namespace

// GetErrorText reads the code and description of this half-built object, so m_utf8 must stay
// declared after both: members are initialised in order of declaration.
CError::CError(int code, std::u16string description)
    : m_code(code), m_description(std::move(description)), m_utf8(Utils::ToUtf8(GetErrorText(*this)))
{
}

std::u16string GetErrorText(const CError& error)
{
    if (!error.Description().empty())
        return error.Description();
    // There is no default: a code that matches no case drops out to the text with its number.
    switch (static_cast<CompoundErrorCode>(error.Code())) {
    case CompoundErrorCode::NotFound: return u"The element was not found.";
    case CompoundErrorCode::AlreadyExists: return u"An element of that name exists already.";
    case CompoundErrorCode::AccessDenied: return u"Access denied.";
    case CompoundErrorCode::InvalidName: return u"The name is not valid.";
    case CompoundErrorCode::Corrupt: return u"The file is not a valid compound file.";
    case CompoundErrorCode::Removed: return u"The element was removed.";
    case CompoundErrorCode::FileError: return u"The file could not be read or written.";
    case CompoundErrorCode::TooLarge: return u"The stream is too large.";
    }
    return u"Unknown error: " + Utils::DecodeUtf8(std::to_string(error.Code()));
}

Storage OpenStorage(const Storage& parent, std::u16string_view name)
{
    return Guard(u"OpenStorage", [&] { return parent.OpenStorage(name, CompoundAccess::Read); });
}

Storage OpenOrCreateStorage(const Storage& parent, std::u16string_view name)
{
    return Guard(u"OpenOrCreateStorage", [&] { return OpenOrCreate(parent, name); });
}

void DestroyElement(const Storage& storage, std::u16string_view name)
{
    Guard(u"DestroyElement", [&] { storage.DestroyElement(name); });
}

void ClearStorage(const Storage& storage)
{
    // The first failure ends the loop, leaving the elements after it in place.
    Guard(u"ClearStorage", [&] {
        // All names first: destroying changes the list.
        for (const auto& element : storage.Elements())
            storage.DestroyElement(element.name);
    });
}

bool HasElement(const Storage& storage, std::u16string_view name)
{
    return Guard(u"HasElement", [&] { return storage.HasElement(name); });
}

void Commit(const Storage& storage)
{
    Guard(u"Commit", [&] { storage.Commit(); });
}

Platform::CompoundStream OpenStream(const Storage& storage, std::u16string_view path)
{
    return Guard(u"OpenStream", [&] {
        const auto parts = SplitPath(path);
        // For "a\b\c" this steps into a, then b, and opens stream c there; a path of one part
        // skips the loop.
        Storage current = storage;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            current = current.OpenStorage(parts[i], CompoundAccess::Read);
        return current.OpenStream(parts.back(), CompoundAccess::Read);
    });
}

Platform::CompoundStream OpenOrCreateStream(const Storage& storage, std::u16string_view path)
{
    return Guard(u"OpenOrCreateStream", [&] {
        const auto parts = SplitPath(path);
        Storage current = storage;
        // Uses the unguarded helper, so that an error text names OpenOrCreateStream. Storages
        // created before a later failure stay.
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            current = OpenOrCreate(current, parts[i]);
        try {
            return current.OpenStream(parts.back(), CompoundAccess::ReadWrite);
        } catch (const CompoundError& error) {
            if (!IsNotFound(error))
                throw;
        }
        Platform::CompoundStream created = current.CreateStream(parts.back());
        current.Commit();
        return created;
    });
}

void WriteStream(const Storage& storage, std::u16string_view path, const std::vector<uint8_t>& bytes)
{
    Platform::CompoundStream stream = OpenOrCreateStream(storage, path);
    Guard(u"WriteStream", [&] {
        // Old contents are overwritten from the start, then cut to the new size: 10 bytes written
        // over 50 would otherwise leave 40 old ones behind.
        stream.Seek(0);
        stream.Write(bytes.data(), bytes.size());
        stream.SetSize(bytes.size());
        stream.Commit();
    });
}

namespace Stream {

CImpl::CImpl(Platform::CompoundStream stream) : m_stream(std::move(stream)) {}

CImpl::~CImpl()
{
    if (m_finished)
        return;
    try {
        Finish();
    } catch (const CError&) {
        // A destructor cannot report it; callers that need to know call Finish.
    }
}

void CImpl::Read(void* buffer, size_t count)
{
    // Must come first, as a read of zero bytes would look like the end of the stream.
    if (count == 0)
        return;
    const size_t read = Guard(u"Read", [&] { return m_stream.Read(buffer, count); });
    if (read == 0)
        throw Exceptions::CStreamCompleted();
    // A short read is not reported: when 5 of 8 bytes were left, the last 3 become zero.
    std::memset(static_cast<uint8_t*>(buffer) + read, 0, count - read);
}

void CImpl::Write(const void* data, size_t count)
{
    Guard(u"Write", [&] { m_stream.Write(data, count); });
    // Reached only when the write succeeded, so a failed write does not by itself make Finish cut
    // the stream.
    m_written = true;
}

uint32_t CImpl::GetPosition() const { return static_cast<uint32_t>(m_stream.Position()); }

void CImpl::Seek(uint64_t position)
{
    Guard(u"Seek", [&] { m_stream.Seek(position); });
}

void CImpl::Finish()
{
    // Set before the work, so that the destructor does not try again after Finish has thrown.
    m_finished = true;
    if (!m_written)
        return;
    Guard(u"Finish", [&] {
        // The cut is at the current position, not at the furthest byte written: after writing 100
        // bytes and seeking to 40, only 40 remain. Seek back to the end before finishing.
        m_stream.SetSize(m_stream.Position());
        m_stream.Commit();
    });
}

} // namespace Stream

} // namespace ComUtils
