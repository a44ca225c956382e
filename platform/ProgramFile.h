#pragma once
// The program's own file, read-only: where the running program lives, its
// bytes mapped into memory, and the package the build appended to its
// ".rsrc" section. The section's last eight bytes are a trailer: the
// package length L and a word the packer writes as 1; the package is the L
// bytes before the trailer. Every offset and length comes from the file and
// is checked against it before it is used.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Platform {

// The absolute path of the running program (/proc/self/exe resolved);
// empty when it cannot be read.
std::string RunningProgramPath();

// A whole file mapped read-only; unmapped when destroyed.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened, is not a regular file, is
    // empty or cannot be mapped.
    bool Open(const std::string& path);
    void Close();
    std::span<const std::uint8_t> Bytes() const { return {m_data, m_size}; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// The package inside the bytes of an ELF file, or an empty span when the
// file is no ELF file, has no ".rsrc" section, its headers point outside the
// file, the section overlaps another one, or the trailer's length is 0 or
// more than the section holds before the trailer.
std::span<const std::uint8_t> FindPackage(std::span<const std::uint8_t> file);

// The trailer's size at the end of the section.
inline constexpr std::size_t kPackageTrailerSize = 8;

} // namespace Platform
