/*
 * Finds the running program's file, maps it into memory and locates the package stored at the end
 * of its ".rsrc" section. A caller takes the path, opens a MappedFile on it and hands the bytes to
 * FindPackage, which reads the ELF section table through ReadSections. The answer is a view into
 * the bytes passed in, not a copy, so the mapping must stay open as long as the package is used.
 */
#include "platform/ProgramFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace Platform {

namespace program_file_detail {

// Little-endian reads at an offset the caller has checked.
std::uint64_t ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width)
{
    // The first byte is the lowest: 34 12 in the file reads as 0x1234.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t{bytes[offset + i]} << (8 * i);
    return value;
}

// [offset, offset + size) lies inside a file of the given length.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t length)
{
    // Written as a subtraction because offset + size could wrap around for a huge size and seem to
    // fit; the first test keeps the subtraction from going below zero.
    return offset <= length && size <= length - offset;
}

struct Section {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

constexpr std::uint32_t kNoBits = 8; // a section with no bytes in the file
constexpr std::uint16_t kExtendedIndex = 0xFFFF;

// The section headers of a little-endian ELF file, every one inside the
// file; nothing when the file is not one or its table is out of bounds.
std::optional<std::vector<Section>> ReadSections(std::span<const std::uint8_t> file, std::uint32_t& namesIndex)
{
    // 52 bytes is the whole 32-bit ELF header, so its fixed offsets can be read after this test.
    // Byte 5 holds the byte order, 1 for little-endian.
    if (file.size() < 52 || std::memcmp(file.data(), "\x7F" "ELF", 4) != 0 || file[5] != 1)
        return std::nullopt;
    // Byte 4 is the file class: 2 for 64-bit, 1 for 32-bit. The two layouts put the same fields at
    // different offsets.
    const bool wide = file[4] == 2;
    if (!wide && file[4] != 1)
        return std::nullopt;
    if (wide && file.size() < 64)
        return std::nullopt;
    const std::uint64_t tableOffset = wide ? ReadLe(file, 40, 8) : ReadLe(file, 32, 4);
    const std::uint64_t entrySize = ReadLe(file, wide ? 58 : 46, 2);
    std::uint64_t count = ReadLe(file, wide ? 60 : 48, 2);
    namesIndex = static_cast<std::uint32_t>(ReadLe(file, wide ? 62 : 50, 2));
    const std::uint64_t minimumEntry = wide ? 64 : 40;
    // Entry 0 must be inside the file before the count is known, since extended numbering reads
    // the count from it.
    if (tableOffset == 0 || entrySize < minimumEntry || !Inside(tableOffset, entrySize, file.size()))
        return std::nullopt;
    auto read = [&](std::uint64_t at) {
        Section section;
        section.name = static_cast<std::uint32_t>(ReadLe(file, at, 4));
        section.type = static_cast<std::uint32_t>(ReadLe(file, at + 4, 4));
        section.offset = wide ? ReadLe(file, at + 24, 8) : ReadLe(file, at + 16, 4);
        section.size = wide ? ReadLe(file, at + 32, 8) : ReadLe(file, at + 20, 4);
        return section;
    };
    // Extended numbering keeps the real count and names index in entry 0.
    if (count == 0)
        count = read(tableOffset).size;
    if (namesIndex == kExtendedIndex)
        namesIndex = static_cast<std::uint32_t>(ReadLe(file, tableOffset + (wide ? 40 : 24), 4));
    // The division comes first so that count * entrySize cannot overflow: a 1000 byte file with 64
    // byte entries allows at most 15.
    if (count == 0 || count > file.size() / entrySize || !Inside(tableOffset, count * entrySize, file.size()))
        return std::nullopt;
    std::vector<Section> sections;
    sections.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Section section = read(tableOffset + i * entrySize);
        if (section.type != kNoBits && !Inside(section.offset, section.size, file.size()))
            return std::nullopt;
        sections.push_back(section);
    }
    return sections;
}

bool Overlap(const Section& a, const Section& b)
{
    // The ends are exclusive, so sections at 0 to 16 and 16 to 32 do not overlap. The sums cannot
    // wrap for sections that ReadSections has checked against the file.
    return a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

} // namespace program_file_detail

std::string RunningProgramPath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink neither ends the text with a null nor reports that it was cut short, so a
    // completely filled buffer counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() - 1)
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path)
{
    // Drops an earlier mapping, also when the new file then fails to open.
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    void* view = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        view = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd); // the mapping keeps the file
    if (view == MAP_FAILED)
        return false;
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = static_cast<std::size_t>(info.st_size);
    return true;
}

void MappedFile::Close()
{
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

std::span<const std::uint8_t> FindPackage(std::span<const std::uint8_t> file)
{
    using namespace program_file_detail;
    std::uint32_t namesIndex = 0;
    const std::optional<std::vector<Section>> sections = ReadSections(file, namesIndex);
    if (!sections || namesIndex >= sections->size())
        return {};
    const Section& names = (*sections)[namesIndex];
    if (names.type == kNoBits)
        return {};
    const std::string_view table(reinterpret_cast<const char*>(file.data() + names.offset), names.size);
    const Section* resources = nullptr;
    std::size_t resourcesIndex = 0;
    for (std::size_t i = 0; i < sections->size() && !resources; ++i) {
        const Section& section = (*sections)[i];
        if (section.name >= table.size())
            continue;
        const std::string_view rest = table.substr(section.name);
        // The name runs up to its null, or to the end of the table when there is none. The first
        // section of this name is taken.
        if (rest.substr(0, rest.find('\0')) == ".rsrc") {
            resources = &section;
            resourcesIndex = i;
        }
    }
    if (!resources || resources->type == kNoBits || resources->size < kPackageTrailerSize)
        return {};
    for (std::size_t i = 0; i < sections->size(); ++i) {
        const Section& other = (*sections)[i];
        if (i != resourcesIndex && other.type != kNoBits && other.size > 0 && Overlap(*resources, other))
            return {};
    }
    const std::uint64_t end = resources->offset + resources->size;
    // With the section at 1000 and 100 bytes long, the end is 1100 and the trailer starts at 1092;
    // a length of 60 gives the package at 1032 to 1092.
    const std::uint64_t length = ReadLe(file, end - kPackageTrailerSize, 4);
    if (length == 0 || length > resources->size - kPackageTrailerSize)
        return {};
    return file.subspan(end - kPackageTrailerSize - length, length);
}

} // namespace Platform
