// The reader underneath trusts much of what a file says: a loop in an
// allocation chain or in the directory tree, a directory entry reached twice,
// a short-stream chain longer than its buffer or a name without terminator
// make it hang or overrun memory. Every file passes this check first, which
// follows each structure once with bounds and loop detection.

#include "platform/CompoundTree.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace Platform::CompoundDetail {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFirstSpecial = 0xFFFFFFFC; // DIFAT, FAT, end of chain, free
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kEntrySize = 128;
constexpr size_t kMiniSectorSize = 64;
constexpr uint32_t kMiniCutoff = 4096;
constexpr size_t kHeaderFatEntries = 109;
// Depth counts storage nesting only: siblings of one storage form a tree
// that writers often leave as a long list, which says nothing about nesting.
constexpr size_t kMaxEntries = kMaxElements;
constexpr size_t kMaxDepth = kMaxNesting;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

class Checker {
public:
    Checker(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    void Run()
    {
        CheckHeader();
        ReadFat();
        const std::vector<uint32_t> directory = Chain(m_fat, m_sectorCount, U32(m_data + 0x30), m_used, "directory");
        if (directory.empty())
            ThrowCorrupt("the directory is empty");
        m_directory = directory;
        m_entryCount = directory.size() * (m_sectorSize / kEntrySize);
        ReadMiniFat();
        CheckRoot();
        CheckTree();
    }

private:
    const uint8_t* Sector(uint32_t sector) const { return m_data + ((static_cast<size_t>(sector) + 1) << m_shift); }

    void CheckHeader()
    {
        if (m_size < kHeaderSize)
            ThrowCorrupt("shorter than its header");
        if (std::memcmp(m_data, kSignature, sizeof kSignature) != 0)
            ThrowCorrupt("no compound-file signature");
        if (U16(m_data + 0x1C) != 0xFFFE)
            ThrowCorrupt("wrong byte order mark");
        // Version 3 files have 512-byte sectors, version 4 files 4096-byte
        // sectors; the reader places sectors by the version.
        const uint16_t version = U16(m_data + 0x1A);
        m_shift = U16(m_data + 0x1E);
        if (!(version == 3 && m_shift == 9) && !(version == 4 && m_shift == 12))
            ThrowCorrupt("unsupported version or sector size");
        if (U16(m_data + 0x20) != 6 || U32(m_data + 0x38) != kMiniCutoff)
            ThrowCorrupt("unsupported short-stream layout");
        m_sectorSize = size_t{1} << m_shift;
        const size_t sectors = m_size >= m_sectorSize ? m_size / m_sectorSize - 1 : 0;
        m_sectorCount = static_cast<uint32_t>(std::min<size_t>(sectors, kFirstSpecial - 1));
        m_used.assign(m_sectorCount, false);
    }

    void UseSector(uint32_t sector, const char* what)
    {
        if (sector >= m_sectorCount)
            ThrowCorrupt(std::string(what) + " sector outside the file");
        if (m_used[sector])
            ThrowCorrupt(std::string(what) + " sector used twice");
        m_used[sector] = true;
    }

    void ReadFat()
    {
        const uint32_t fatSectors = U32(m_data + 0x2C);
        uint32_t difatSectors = U32(m_data + 0x48);
        if (fatSectors == 0 || fatSectors > m_sectorCount)
            ThrowCorrupt("impossible allocation table size");
        // The reader fills its table for as many list sectors as the header
        // names, so the count must be exactly what the table needs.
        const size_t perDifat = m_sectorSize / 4 - 1;
        const size_t needed = fatSectors > kHeaderFatEntries ? (fatSectors - kHeaderFatEntries + perDifat - 1) / perDifat : 0;
        if (difatSectors != needed)
            ThrowCorrupt("allocation table list of the wrong length");

        std::vector<uint32_t> fatList;
        for (size_t i = 0; i < kHeaderFatEntries && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(m_data + 0x4C + 4 * i));
        uint32_t difat = U32(m_data + 0x44);
        while (fatList.size() < fatSectors) {
            if (difatSectors-- == 0)
                ThrowCorrupt("allocation table list too short");
            UseSector(difat, "table list");
            const uint8_t* p = Sector(difat);
            for (size_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(U32(p + 4 * i));
            difat = U32(p + 4 * perDifat);
        }

        const size_t perSector = m_sectorSize / 4;
        m_fat.reserve(fatList.size() * perSector);
        for (uint32_t sector : fatList) {
            UseSector(sector, "allocation table");
            const uint8_t* p = Sector(sector);
            for (size_t i = 0; i < perSector; ++i)
                m_fat.push_back(U32(p + 4 * i));
        }
        CheckLinks(m_fat, "allocation table");
    }

    static void CheckLinks(const std::vector<uint32_t>& table, const char* what)
    {
        for (uint32_t next : table)
            if (next >= table.size() && next < kFirstSpecial)
                ThrowCorrupt(std::string(what) + " links outside itself");
    }

    // Follows a chain from start; every sector must lie within limit and be
    // on no other chain (which also catches loops).
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& table, uint32_t limit, uint32_t start,
                                std::vector<bool>& used, const char* what) const
    {
        std::vector<uint32_t> chain;
        for (uint32_t sector = start; sector != kEndOfChain; sector = table[sector]) {
            if (sector >= table.size() || sector >= limit)
                ThrowCorrupt(std::string("chain of ") + what + " leaves the file");
            if (used[sector])
                ThrowCorrupt(std::string("chain of ") + what + " loops or crosses another");
            used[sector] = true;
            chain.push_back(sector);
        }
        return chain;
    }

    void ReadMiniFat()
    {
        const uint32_t start = U32(m_data + 0x3C);
        const bool none = start == kEndOfChain || start == kFreeSector;
        // Writers leave a count of one with no chain: there is no table then,
        // and no short stream can be read (every one is refused below).
        if (none)
            return;
        if (U32(m_data + 0x40) == 0)
            ThrowCorrupt("short allocation table count does not match its chain");
        const std::vector<uint32_t> chain = Chain(m_fat, m_sectorCount, start, m_used, "short allocation table");
        for (uint32_t sector : chain) {
            const uint8_t* p = Sector(sector);
            for (size_t i = 0; i < m_sectorSize / 4; ++i)
                m_miniFat.push_back(U32(p + 4 * i));
        }
        CheckLinks(m_miniFat, "short allocation table");
        m_miniUsed.assign(m_miniFat.size(), false);
    }

    const uint8_t* Entry(uint32_t index) const
    {
        const size_t perSector = m_sectorSize / kEntrySize;
        return Sector(m_directory[index / perSector]) + (index % perSector) * kEntrySize;
    }

    uint64_t EntrySize(const uint8_t* entry) const
    {
        const uint32_t high = U32(entry + 0x7C);
        // Old writers leave garbage in the high half; only large-sector files
        // may use it, and sizes beyond the file are refused below anyway.
        if (m_shift == 9 || high == 0)
            return U32(entry + 0x78);
        ThrowCorrupt("stream larger than the file");
    }

    void CheckRoot()
    {
        const uint8_t* root = Entry(0);
        if (root[0x42] != 5)
            ThrowCorrupt("no root entry");
        if (U32(root + 0x44) != kNoEntry || U32(root + 0x48) != kNoEntry)
            ThrowCorrupt("the root entry has siblings");
        m_miniStreamSize = EntrySize(root);
        if (m_miniStreamSize > m_size)
            ThrowCorrupt("short-stream container larger than the file");
        const uint32_t start = U32(root + 0x74);
        // An empty container whatever its start sector says (writers leave
        // a stray one): nothing is read from it, and every short stream,
        // which would lie in it, is refused below.
        if (m_miniStreamSize == 0)
            return;
        const auto chain = Chain(m_fat, m_sectorCount, start, m_used, "short-stream container");
        if (chain.size() * m_sectorSize < m_miniStreamSize)
            ThrowCorrupt("short-stream container shorter than its size");
    }

    void CheckName(const uint8_t* entry, uint32_t parent, std::set<std::pair<uint32_t, std::u16string>>& names)
    {
        const uint16_t bytes = U16(entry + 0x40);
        if (bytes < 2 || bytes > 64 || bytes % 2 != 0)
            ThrowCorrupt("bad name length");
        const size_t units = bytes / 2 - 1;
        std::u16string name(units, u'\0');
        for (size_t i = 0; i < units; ++i)
            name[i] = static_cast<char16_t>(U16(entry + 2 * i));
        if (U16(entry + 2 * units) != 0 || name.find(u'\0') != std::u16string::npos)
            ThrowCorrupt("name not terminated where its length says");
        for (size_t i = 0; i < units; ++i) {
            const char16_t c = name[i];
            const bool high = c >= 0xD800 && c <= 0xDBFF;
            const bool low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < units && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF)
                ++i;
            else if (high || low)
                ThrowCorrupt("name is not valid text");
        }
        if (!names.emplace(parent, UpperName(name)).second)
            ThrowCorrupt("two elements of one storage share a name");
    }

    void CheckStream(const uint8_t* entry)
    {
        const uint64_t size = EntrySize(entry);
        if (size > m_size)
            ThrowCorrupt("stream larger than the file");
        const uint32_t start = U32(entry + 0x74);
        if (size == 0 && start == kEndOfChain)
            return;
        // Writers size the root entry to the bytes of its last short stream,
        // not to the short sectors that stream fills: a short sector may
        // start inside the container and end past its size, when the bytes
        // its stream takes from it lie inside (the reader reads those).
        const uint32_t miniLimit =
            static_cast<uint32_t>(std::min<uint64_t>((m_miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize,
                                                     kFirstSpecial - 1));
        const size_t miniMaxLength = kMiniCutoff / kMiniSectorSize; // the reader's buffer
        if (size == 0) {
            // Empty streams often carry a stray start sector that the reader
            // still follows: it must end soon, wherever it leads.
            size_t length = 0;
            for (uint32_t sector = start; sector != kEndOfChain; sector = m_miniFat[sector])
                if (sector >= m_miniFat.size() || sector >= miniLimit || ++length > miniMaxLength)
                    ThrowCorrupt("chain of an empty stream leaves the file or loops");
        } else if (size < kMiniCutoff) {
            const auto chain = Chain(m_miniFat, miniLimit, start, m_miniUsed, "short stream");
            if (chain.size() * kMiniSectorSize < size || chain.size() > miniMaxLength)
                ThrowCorrupt("short-stream chain does not match its size");
            for (size_t k = 0; k < chain.size(); ++k) {
                const uint64_t offset = k * kMiniSectorSize;
                const uint64_t taken =
                    offset < size ? std::min<uint64_t>(kMiniSectorSize, size - offset) : kMiniSectorSize;
                if (uint64_t{chain[k]} * kMiniSectorSize + taken > m_miniStreamSize)
                    ThrowCorrupt("short stream outside its container");
            }
        } else {
            const auto chain = Chain(m_fat, m_sectorCount, start, m_used, "stream");
            if (chain.size() * m_sectorSize < size)
                ThrowCorrupt("stream chain shorter than its size");
        }
    }

    void CheckTree()
    {
        struct Pending {
            uint32_t index;
            uint32_t parent;
            size_t depth;
        };
        std::vector<bool> visited(m_entryCount, false);
        visited[0] = true;
        std::set<std::pair<uint32_t, std::u16string>> names;
        std::vector<Pending> pending;
        const uint32_t rootChild = U32(Entry(0) + 0x4C);
        if (rootChild != kNoEntry)
            pending.push_back({rootChild, 0, 1});
        size_t count = 1;
        while (!pending.empty()) {
            const Pending item = pending.back();
            pending.pop_back();
            if (item.index >= m_entryCount)
                ThrowCorrupt("directory link outside the directory");
            if (visited[item.index])
                ThrowCorrupt("directory entry reached twice");
            visited[item.index] = true;
            if (++count > kMaxEntries || item.depth > kMaxDepth)
                ThrowCorrupt("directory too large or too deep");

            const uint8_t* entry = Entry(item.index);
            const uint8_t type = entry[0x42];
            if (type != 1 && type != 2)
                ThrowCorrupt("unknown directory entry");
            CheckName(entry, item.parent, names);
            for (uint32_t sibling : {U32(entry + 0x44), U32(entry + 0x48)})
                if (sibling != kNoEntry)
                    pending.push_back({sibling, item.parent, item.depth});
            const uint32_t child = U32(entry + 0x4C);
            if (type == 1 && child != kNoEntry)
                pending.push_back({child, item.index, item.depth + 1});
            if (type == 2 && child != kNoEntry)
                ThrowCorrupt("a stream has children");
            if (type == 2)
                CheckStream(entry);
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    unsigned m_shift = 9;
    size_t m_sectorSize = 512;
    uint32_t m_sectorCount = 0;
    std::vector<uint32_t> m_fat;
    std::vector<bool> m_used;
    std::vector<uint32_t> m_directory;
    size_t m_entryCount = 0;
    std::vector<uint32_t> m_miniFat;
    std::vector<bool> m_miniUsed;
    uint64_t m_miniStreamSize = 0;
};

} // namespace

void CheckCompoundBytes(const uint8_t* data, size_t size) { Checker(data, size).Run(); }

} // namespace Platform::CompoundDetail

bool Platform::CompoundFile::HasSignature(const uint8_t* data, size_t size)
{
    using CompoundDetail::kSignature;
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}
