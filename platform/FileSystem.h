#pragma once
// Whole-file reads and writes and folders. Paths are UTF-8 and use '/'.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The whole of a regular file. False when it cannot be opened or read, or
// is not a regular file (a folder, a pipe or a device never blocks the read).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// The same into one new buffer of the file's size, read straight into it
// and not cleared first: for a big file read once and parsed.
bool ReadWholeFile(const std::string& path, std::unique_ptr<uint8_t[]>& bytes, size_t& size);

// Creates or truncates the file and writes the bytes. False when any step
// fails, including the final flush to the file system.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Writes the bytes to a new file beside the target, flushes it to disk and
// renames it over the target, so readers see the old or the new file whole.
// The target keeps its permissions; a symbolic link stays a link to the new
// file. Returns 0, or the errno of the failure.
int ReplaceFile(const std::string& path, const uint8_t* data, size_t size);

bool IsDirectory(const std::string& path);

// Creates one folder whose parent exists. True when it was created or a
// folder of that name exists already.
bool MakeDirectory(const std::string& path);

// The path with links and dots resolved as far as it exists, else unchanged.
std::string CanonicalPath(const std::string& path);

// Whether the path names the running program's own file, under any name a
// link, a hard link or a bind mount gives it.
bool IsRunningExecutable(const std::string& path);

// The user's folder for temporary files ($TMPDIR, else /tmp), ending in '/'.
std::string TempFolder();

} // namespace Platform
