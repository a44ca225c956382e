#pragma once
// Whole-file reads and writes and folders. Paths are UTF-8 and use '/'.

#include "platform/BulkMemory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The whole of a regular file. False when it cannot be opened or read, or
// is not a regular file (a folder, a pipe or a device never blocks the read).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// The same into one new buffer of the file's size, read straight into it:
// for a big file read once and parsed. The buffer is bulk memory, so that
// the read fills a few huge pages rather than a trap for every small one.
bool ReadWholeFile(const std::string& path, BulkBytes& bytes, size_t& size);

// A file's bytes in memory of their own, for a reader that parses them in
// place and can give back what it has read for the last time: a long text
// converted on its way into a book then does not sit in memory twice.
class FileBytes {
public:
    FileBytes() noexcept = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const uint8_t* Data() const noexcept { return m_data; }
    size_t Size() const noexcept { return m_size; }

    // Returns the memory of the whole pages inside [from, to) to the system;
    // their bytes read as zeros from then on. Bytes on a page only partly
    // inside stay, and a range outside these bytes changes nothing.
    void GiveBack(const void* from, const void* to) noexcept;

private:
    friend bool ReadWholeFile(const std::string& path, FileBytes& bytes);
    // Room for `capacity` bytes; throws std::bad_alloc when refused.
    explicit FileBytes(size_t capacity);

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
};

// The whole of a regular file into its own memory; false as above.
bool ReadWholeFile(const std::string& path, FileBytes& bytes);

// Creates or truncates the file and writes the bytes. False when any step
// fails, including the final flush to the file system.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Writes the bytes to a new file beside the target, flushes it to disk and
// renames it over the target, so readers see the old or the new file whole.
// The target keeps its permissions; a symbolic link stays a link to the new
// file. Returns 0, or the errno of the failure. A successful replace also
// removes the temporary files of that target that a killed save left,
// those older than this one's start.
int ReplaceFile(const std::string& path, const uint8_t* data, size_t size);
// The same replace with the new file's contents written by write into the
// open temporary file (its descriptor, at offset 0): a writer that makes the
// bytes as it goes writes them there with no copy in memory first. write
// answers 0 or an errno; a throw leaves no temporary file behind and goes on.
int ReplaceFileWith(const std::string& path, const std::function<int(int descriptor)>& write);

bool IsDirectory(const std::string& path);

// Creates one folder whose parent exists. True when it was created or a
// folder of that name exists already.
bool MakeDirectory(const std::string& path);

// The path with links and dots resolved as far as it exists, else unchanged.
std::string CanonicalPath(const std::string& path);
// A relative path put after the current folder, links and dots left as they
// are; an absolute path, or one when the current folder is unknown, unchanged.
std::string AbsolutePath(const std::string& path);

// Whether the path names the running program's own file, under any name a
// link, a hard link or a bind mount gives it.
bool IsRunningExecutable(const std::string& path);

// The user's folder for temporary files ($TMPDIR, else /tmp), ending in '/'.
std::string TempFolder();

} // namespace Platform
