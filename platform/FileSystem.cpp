#include "platform/FileSystem.h"

#include "platform/BytesDigest.h"
#include "platform/FileDescriptor.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

bool OpenRegularFile(const std::string& path, FileDescriptor& file, size_t& size)
{
    file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<size_t>(info.st_size);
    return true;
}

namespace {

// read(), again when a signal interrupted it.
ssize_t ReadSome(const FileDescriptor& file, uint8_t* into, size_t size)
{
    for (;;) {
        const ssize_t count = ::read(file.Get(), into, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// Reads into a buffer one byte larger than the file's size, to see the file
// end where its size says; the bytes read, or -1 on an error. More than the
// size means the file grew meanwhile.
std::int64_t ReadSized(const FileDescriptor& file, uint8_t* into, size_t expected)
{
    size_t got = 0;
    while (got <= expected) {
        const ssize_t count = ReadSome(file, into + got, expected + 1 - got);
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        got += static_cast<size_t>(count);
    }
    return static_cast<std::int64_t>(got);
}

// Reads a regular file whole into the buffer make(capacity) gives, sized
// from the file's size; a file that grows meanwhile is read again the
// general way. `at` gives a buffer's first byte.
template <class Buffer, class Make, class At>
bool ReadFileSized(const std::string& path, Buffer& buffer, size_t& got, Make make, At at)
{
    FileDescriptor file(-1);
    size_t expected = 0;
    if (!OpenRegularFile(path, file, expected))
        return false;
    buffer = make(expected + 1);
    const std::int64_t read = ReadSized(file, at(buffer), expected);
    if (read < 0)
        return false;
    got = static_cast<size_t>(read);
    if (got <= expected)
        return true;
    std::vector<uint8_t> grown;
    if (!ReadWholeFile(path, grown))
        return false;
    buffer = make(grown.size() + 1);
    std::copy(grown.begin(), grown.end(), at(buffer));
    got = grown.size();
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FileDescriptor file(-1);
    size_t size = 0;
    if (!OpenRegularFile(path, file, size))
        return false;

    std::vector<uint8_t> data;
    data.reserve(size);
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t count = ReadSome(file, buffer, sizeof buffer);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        data.insert(data.end(), buffer, buffer + count);
    }
    bytes = std::move(data);
    return true;
}

bool ReadWholeFile(const std::string& path, BulkBytes& bytes, size_t& size)
{
    BulkBytes data;
    size_t got = 0;
    if (!ReadFileSized(
            path, data, got,
            [](size_t capacity) {
                return BulkBytes(static_cast<uint8_t*>(AllocateBulk(capacity)), BulkDeleter{capacity});
            },
            [](BulkBytes& buffer) { return buffer.get(); }))
        return false;
    bytes = std::move(data);
    size = got;
    return true;
}

FileBytes::FileBytes(size_t capacity)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    m_mapped = (std::max<size_t>(capacity, 1) + page - 1) / page * page;
    // Anonymous and private, so pages given back read as zeros, never fault.
    void* memory = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(memory);
}

FileBytes::~FileBytes()
{
    if (m_data)
        ::munmap(m_data, m_mapped);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept
{
    if (this != &other) {
        FileBytes old(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void FileBytes::GiveBack(const void* from, const void* to) noexcept
{
    const auto begin = reinterpret_cast<uintptr_t>(from);
    const auto end = reinterpret_cast<uintptr_t>(to);
    const auto base = reinterpret_cast<uintptr_t>(m_data);
    if (!m_data || begin < base || end > base + m_size || begin >= end)
        return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = end / page * page;
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool ReadWholeFile(const std::string& path, FileBytes& bytes)
{
    FileBytes data;
    size_t got = 0;
    if (!ReadFileSized(
            path, data, got, [](size_t capacity) { return FileBytes(capacity); },
            [](FileBytes& buffer) { return buffer.m_data; }))
        return false;
    data.m_size = got;
    bytes = std::move(data);
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        return false;
    while (size > 0) {
        const ssize_t count = ::write(file.Get(), data, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += count;
        size -= static_cast<size_t>(count);
    }
    return file.Close();
}

namespace {

// A replace writes beside its target under the target's name, a marker and
// the six letters or digits mkstemp puts for "XXXXXX": the marker keeps a
// user's own "book.xlsx.backup" from ever reading as one of them.
constexpr std::string_view kReplaceTempMarker = ".saving-";

// The name a temporary of `target` starts with, before mkstemp's six: the
// target's whole name and the marker. A name so long that this would pass
// the longest name a folder takes is cut (at a character's start) and given a
// digest of the whole name, so two long names that begin alike still have
// temporaries of their own: a save of one never takes the other's (a save
// still at work) for its own stale one.
std::string ReplaceTempHead(std::string_view target)
{
    constexpr size_t digestChars = 16;
    if (target.size() + kReplaceTempMarker.size() + 6 <= NAME_MAX)
        return std::string(target) + std::string(kReplaceTempMarker);
    size_t cut = NAME_MAX - kReplaceTempMarker.size() - 6 - 1 - digestChars;
    while (cut > 0 && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80)
        --cut;
    std::uint64_t digest = BytesDigest::Of(reinterpret_cast<const std::uint8_t*>(target.data()), target.size());
    std::string head(target.substr(0, cut));
    head += '~';
    for (size_t i = 0; i < digestChars; ++i, digest >>= 4)
        head += "0123456789abcdef"[digest & 0xF];
    return head + std::string(kReplaceTempMarker);
}

bool IsReplaceTempName(std::string_view name, std::string_view head)
{
    if (name.size() != head.size() + 6 || !name.starts_with(head))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The access time a temporary carries while a save writes it, as proof that
// a save made it: a time no file takes by use (the first second of 1970)
// with nanoseconds drawn from the file's own device, number and name. A
// user's file of a temporary's name does not have it, nor does a copy of a
// temporary, nor one read since (a read stamps the time of the read).
struct timespec ReplaceTempMark(const struct stat& info, std::string_view name)
{
    std::uint64_t parts[2] = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    BytesDigest digest;
    digest.Add(reinterpret_cast<const std::uint8_t*>(parts), sizeof parts);
    digest.Add(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    struct timespec mark {};
    mark.tv_sec = 1;
    mark.tv_nsec = static_cast<long>(1 + digest.Finish() % 999999999u);
    return mark;
}

bool HasReplaceTempMark(const struct stat& info, std::string_view name)
{
    const struct timespec mark = ReplaceTempMark(info, name);
    return info.st_atim.tv_sec == mark.tv_sec && info.st_atim.tv_nsec == mark.tv_nsec;
}

// Whether the temporary at `full` (seen by lstat as `seen`) is a killed
// save's: a save holds a lock on its temporary from before it is marked
// until it is gone, and the system lets go of the lock when the save's
// process dies. The lock taken here shows no save is at work on it, however
// long ago it last wrote (another copy of the program writing a big book
// slowly); the file then opened must be the one seen, still marked.
bool IsKilledSavesTemp(const std::string& full, std::string_view name, const struct stat& seen)
{
    FileDescriptor file(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0 || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat info {};
    return ::fstat(file.Get(), &info) == 0 && info.st_dev == seen.st_dev && info.st_ino == seen.st_ino &&
           HasReplaceTempMark(info, name);
}

// A save killed between making its temporary file and renaming it leaves
// that file behind for good; the next save of the target removes those of
// its own name that are older than itself, carry the mark a save gives its
// temporary (a user's own file of such a name is left alone) and that no
// save holds any more. Newer ones may belong to a save still starting in
// another process.
void RemoveStaleReplaceTemps(const std::string& path, const struct timespec& start)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string head = ReplaceTempHead(slash == std::string::npos ? path : path.substr(slash + 1));
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsReplaceTempName(name, head))
            continue;
        struct stat info {};
        const std::string full = it->path().string();
        if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !HasReplaceTempMark(info, name))
            continue;
        const bool older = info.st_mtim.tv_sec < start.tv_sec ||
                           (info.st_mtim.tv_sec == start.tv_sec && info.st_mtim.tv_nsec < start.tv_nsec);
        if (older && IsKilledSavesTemp(full, name, info))
            ::unlink(full.c_str());
    }
}

// Where a save to `path` writes: through symbolic links, a link to nothing
// (its file not made yet, or deleted) included, as other programs write
// through them, so the link stays and names the new file. The path itself
// when it is no link. False for a loop of links (or a chain longer than the
// system follows): no file is at its end, and renaming onto the last link
// read would replace a link of the loop with the book.
bool LinkTarget(const std::string& path, std::string& at)
{
    at = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return true;
        target.resize(static_cast<size_t>(length));
        // A relative target is read from the link's own folder.
        const size_t slash = at.rfind('/');
        at = target.front() == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
    }
    return false;
}

} // namespace

int ReplaceFile(const std::string& path, const uint8_t* data, size_t size)
{
    return ReplaceFileWith(path, [data, size](int descriptor) mutable {
        while (size > 0) {
            const ssize_t count = ::write(descriptor, data, size);
            if (count < 0) {
                if (errno != EINTR)
                    return errno;
                continue;
            }
            data += count;
            size -= static_cast<size_t>(count);
        }
        return 0;
    });
}

int ReplaceFileWith(const std::string& givenPath, const std::function<int(int descriptor)>& write)
{
    // The coarse clock is the one file times are stamped with, so a file
    // made after this point never looks older than it.
    // "" is what the path gate gives a name no file can have: no temporary
    // file is made for it beside the current folder.
    if (givenPath.empty())
        return ENOENT;
    struct timespec start {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    // Through a symbolic link, replace the file it points to, not the link.
    std::string path;
    if (!LinkTarget(givenPath, path))
        return ELOOP;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string temp = path.substr(0, nameStart) + ReplaceTempHead(std::string_view(path).substr(nameStart)) + "XXXXXX";
    struct stat info {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &info) == 0) {
        // The new file goes in by rename, which the folder allows whatever
        // the file's own permission: a file its owner made read-only (or
        // one this user may not write) is refused as writing into it would be.
        if (S_ISREG(info.st_mode) && ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
            return EACCES;
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Close-on-exec: a program started while the save writes must not keep
    // the file, nor its lock after this process dies (the cleanup would then
    // never take a killed save's temporary).
    FileDescriptor file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.Get() < 0)
        return errno;
    int error = 0;
    // Held while this save is at work, before it is marked: another
    // process's cleanup never takes a marked temporary it cannot lock (on a
    // file system that refuses locks, then none).
    ::flock(file.Get(), LOCK_EX);
    // Marked as a save's own at once, so that if this process is killed
    // before the rename the next save may know it and remove it; the mark is
    // taken off before the file takes the target's place.
    struct stat made {};
    bool marked = false;
    if (::fstat(file.Get(), &made) == 0) {
        const struct timespec times[2] = {ReplaceTempMark(made, std::string_view(temp).substr(nameStart)),
                                          {0, UTIME_OMIT}};
        marked = ::futimens(file.Get(), times) == 0;
    }
    try {
        error = write(file.Get());
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // A file system that takes no times fails neither step: the save goes
    // on, and a mark left on is harmless once the file has the target's
    // name, which no cleanup looks at.
    const struct timespec unmarked[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    if (error == 0 && marked)
        ::futimens(file.Get(), unmarked);
    if (error == 0 && (::fchmod(file.Get(), mode) != 0 || ::fsync(file.Get()) != 0))
        error = errno;
    if (!file.Close() && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    else
        RemoveStaleReplaceTemps(path, start);
    return error;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && IsDirectory(path);
}

std::string TempFolder()
{
    std::string folder = "/tmp";
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/' && IsDirectory(tmpdir))
        folder = tmpdir;
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? path : resolved.string();
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? path : absolute.string();
}

bool IsRunningExecutable(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return false;
    std::error_code other;
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::path(path), other);
    if (other)
        return false;
    if (target == self)
        return true;
    return std::filesystem::equivalent(target, self, other) && !other;
}

} // namespace Platform
