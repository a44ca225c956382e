#pragma once
// Program files for the packed-book tests: a ZIP package with its trailer,
// added as a ".rsrc" section to the bytes of an ELF file the way objcopy
// adds one (section data, then a new section-name table and header table at
// the end, the file header pointed at them).

#include "platform/Zip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace AppTest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint64_t GetLe(const Bytes& b, std::size_t at, int width)
{
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= std::uint64_t{b[at + i]} << (8 * i);
    return v;
}

inline void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void AppendLe(Bytes& b, std::uint64_t v, int width)
{
    b.resize(b.size() + width);
    PutLe(b, b.size() - width, v, width);
}

// The package as the packer writes it: the archive, L, then 1.
inline Bytes WithTrailer(const Bytes& archive)
{
    Bytes section = archive;
    AppendLe(section, archive.size(), 4);
    AppendLe(section, 1, 4);
    return section;
}

inline Bytes MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Platform::ZipWriter writer;
    for (const auto& [name, text] : entries)
        writer.Add(name, text);
    return writer.Finish();
}

// A 64-bit ELF file with nothing but its section-name table.
inline Bytes MinimalElf()
{
    Bytes b(64, 0);
    std::memcpy(b.data(), "\x7F" "ELF\x02\x01\x01", 7);
    PutLe(b, 16, 2, 2);  // executable
    PutLe(b, 18, 62, 2); // x86-64
    PutLe(b, 20, 1, 4);
    PutLe(b, 52, 64, 2);
    const std::string names = std::string("\0.shstrtab\0", 11);
    const std::size_t namesAt = b.size();
    b.insert(b.end(), names.begin(), names.end());
    while (b.size() % 8)
        b.push_back(0);
    const std::size_t table = b.size();
    b.resize(table + 2 * 64, 0);
    PutLe(b, table + 64 + 0, 1, 4); // ".shstrtab"
    PutLe(b, table + 64 + 4, 3, 4); // string table
    PutLe(b, table + 64 + 24, namesAt, 8);
    PutLe(b, table + 64 + 32, names.size(), 8);
    PutLe(b, 40, table, 8);
    PutLe(b, 58, 64, 2);
    PutLe(b, 60, 2, 2);
    PutLe(b, 62, 1, 2);
    return b;
}

struct ProgramFile {
    Bytes bytes;
    std::size_t resourcesHeader = 0; // where the ".rsrc" section header lies
};

// The ELF file with a ".rsrc" section holding the data.
inline ProgramFile AddResources(Bytes elf, const Bytes& data)
{
    const std::size_t oldTable = GetLe(elf, 40, 8);
    const std::size_t count = GetLe(elf, 60, 2);
    const std::size_t namesIndex = GetLe(elf, 62, 2);
    const std::size_t entry = 64;
    Bytes headers(elf.begin() + oldTable, elf.begin() + oldTable + count * entry);
    const std::size_t namesHeader = namesIndex * entry;
    const std::size_t oldNamesAt = GetLe(headers, namesHeader + 24, 8);
    const std::size_t oldNamesSize = GetLe(headers, namesHeader + 32, 8);
    Bytes names(elf.begin() + oldNamesAt, elf.begin() + oldNamesAt + oldNamesSize);
    const std::size_t resourcesName = names.size();
    for (char c : std::string(".rsrc"))
        names.push_back(static_cast<std::uint8_t>(c));
    names.push_back(0);

    ProgramFile file;
    file.bytes = std::move(elf);
    Bytes& b = file.bytes;
    while (b.size() % 16)
        b.push_back(0);
    const std::size_t dataAt = b.size();
    b.insert(b.end(), data.begin(), data.end());
    const std::size_t namesAt = b.size();
    b.insert(b.end(), names.begin(), names.end());
    while (b.size() % 8)
        b.push_back(0);
    PutLe(headers, namesHeader + 24, namesAt, 8);
    PutLe(headers, namesHeader + 32, names.size(), 8);
    Bytes resources(entry, 0);
    PutLe(resources, 0, resourcesName, 4);
    PutLe(resources, 4, 1, 4);   // program data
    PutLe(resources, 8, 0x2, 8); // allocated, read-only
    PutLe(resources, 24, dataAt, 8);
    PutLe(resources, 32, data.size(), 8);
    PutLe(resources, 48, 1, 8);
    headers.insert(headers.end(), resources.begin(), resources.end());
    const std::size_t table = b.size();
    b.insert(b.end(), headers.begin(), headers.end());
    PutLe(b, 40, table, 8);
    PutLe(b, 60, count + 1, 2);
    file.resourcesHeader = table + count * entry;
    return file;
}

// In blocks: the test program itself is over a hundred megabytes, which a
// character-at-a-time read in an unoptimised test build takes half a minute on.
inline Bytes ReadBytes(const std::string& path)
{
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::ifstream in(path, std::ios::binary);
    Bytes bytes;
    while (in) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kBlock);
        in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(kBlock));
        bytes.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

inline Bytes OwnProgram() { return ReadBytes("/proc/self/exe"); }

// Offsets of a ".rsrc" header's fields.
inline constexpr std::size_t kSectionOffset = 24;
inline constexpr std::size_t kSectionSize = 32;

} // namespace AppTest
