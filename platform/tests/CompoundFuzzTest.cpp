// Hostile input for the compound-file reader: hand-made corruptions of each
// structure, then thousands of deterministic random mutations. Every input
// must either load or fail with CompoundError; the sanitizers catch the rest.

#include "platform/CompoundFile.h"

#include <glib.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace Platform;

namespace {

// Covers both ways a stream can be stored. The 9,000-byte and 5,000-byte streams reach the
// 4,096-byte cutoff and get sectors of their own, while the 700-byte and 100-byte ones go into the
// shared short-stream container. With the root this makes eight directory entries, 0 to 7, and the
// corruption cases below rely on that count.
std::vector<uint8_t> Seed()
{
    CompoundFile file = CompoundFile::Create();
    CompoundStorage root = file.Root();
    const std::vector<uint8_t> big(9000, 0x5A), small(700, 0xA5);
    root.CreateStream(u"Workbook").Write(big.data(), big.size());
    root.CreateStream(u"Small").Write(small.data(), small.size());
    root.CreateStream(u"Empty");
    CompoundStorage sub = root.CreateStorage(u"Sub");
    sub.SetClsid({1, 2, 3});
    sub.CreateStream(u"Inner").Write(small.data(), 100);
    sub.CreateStorage(u"Deeper").CreateStream(u"Leaf").Write(big.data(), 5000);
    return file.SaveToBytes();
}

// Our writer makes 512-byte sectors; other writers use 4096-byte sectors
// (version 4), which the reader must take as well.
std::vector<uint8_t> LargeSectorSeed()
{
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new_full(sink, 4096, 64);
    const std::vector<uint8_t> bytes(6000, 0x3C);
    // Sizes fall on either side of the short-stream cutoff. Neither may exceed the 6,000 bytes in
    // the buffer, because each write reads from its start.
    for (const auto& [name, size] : {std::pair{"Big", 6000}, std::pair{"Small", 100}}) {
        GsfOutput* stream = gsf_outfile_new_child(root, name, FALSE);
        gsf_output_write(stream, size, bytes.data());
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    GsfOutput* storage = gsf_outfile_new_child(root, "Storage", TRUE);
    gsf_output_close(storage);
    g_object_unref(storage);
    // Children are closed before the root, and the root before the bytes are fetched, since
    // closing the root completes the file in the sink.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    // The data pointer belongs to the sink, so the bytes are copied before the sink is released.
    std::vector<uint8_t> file(data, data + gsf_output_size(sink));
    g_object_unref(sink);
    return file;
}

// Reads little-endian. The top byte is widened to unsigned first, because shifting a value of 0x80
// or more by 24 would overflow a signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Set32(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Sector 0 starts after the 512-byte header, so sector 2 is at byte 1,536. This and the two
// helpers below fit only files with 512-byte sectors, not those of LargeSectorSeed.
size_t SectorOffset(uint32_t sector) { return (sector + 1) * 512; }
// Takes the start sector of the directory from the header and counts on from there without
// following the chain. Four entries fill a sector, so index 4 and above is right only while the
// directory's sectors lie side by side.
size_t DirectoryEntry(const std::vector<uint8_t>& b, uint32_t index) { return SectorOffset(Get32(b, 0x30)) + 128 * index; }
// Looks only in the first allocation table sector, which has room for 128 entries; a higher sector
// number would need the next table sector.
size_t FatEntry(const std::vector<uint8_t>& b, uint32_t sector) { return SectorOffset(Get32(b, 0x4C)) + 4 * sector; }

// The library underneath reports what it dislikes in a file through the
// GLib log. Our own check must have refused every such file before.
std::vector<std::string> g_libraryComplaints;

void RecordComplaint(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    g_libraryComplaints.emplace_back(message);
}

// Loads the bytes and touches everything in them. True when they loaded.
bool LoadAndWalk(const std::vector<uint8_t>& bytes)
{
    // Static, so the handler is installed once, however many thousand times this function runs.
    static const guint handler = g_log_set_handler("libgsf:msole", G_LOG_LEVEL_MASK, RecordComplaint, nullptr);
    (void)handler;
    g_libraryComplaints.clear();
    // Declared before the try block, so its destructor runs on both return paths and after the
    // file has been closed; messages logged during closing count too. A complaint fails the test
    // even when the load ended in CompoundError.
    struct CheckQuiet {
        ~CheckQuiet()
        {
            for (const std::string& complaint : g_libraryComplaints)
                ADD_FAILURE() << "the reader complained about a file the check accepted: " << complaint;
        }
    } checkQuiet;
    try {
        const CompoundFile file = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
        // A std::function because the lambda has to call itself by name. A storage cycle that
        // slipped through the load would show up here as endless recursion.
        std::function<void(const CompoundStorage&)> walk = [&](const CompoundStorage& storage) {
            for (const CompoundElement& element : storage.Elements()) {
                if (element.isStorage) {
                    walk(storage.OpenStorage(element.name, CompoundAccess::Read));
                } else {
                    CompoundStream stream = storage.OpenStream(element.name, CompoundAccess::Read);
                    // The buffer is as large as the stream claims to be, so an unchecked size in
                    // the directory would become a huge allocation here. The resulting exception
                    // is not a CompoundError and would escape the catch.
                    std::vector<uint8_t> data(stream.Size());
                    EXPECT_EQ(stream.Read(data.data(), data.size()), data.size());
                }
            }
        };
        walk(file.Root());
        // Saving again is part of the check. A CompoundError from here or from the walk counts as
        // a refusal, just like one from the load.
        file.SaveToBytes();
        return true;
    } catch (const CompoundError& error) {
        EXPECT_EQ(error.Code(), CompoundErrorCode::Corrupt) << error.what();
        EXPECT_NE(std::strlen(error.what()), 0u);
        return false;
    }
}

} // namespace

TEST(CompoundFuzz, SeedsLoad)
{
    EXPECT_TRUE(LoadAndWalk(Seed()));
    const std::vector<uint8_t> large = LargeSectorSeed();
    // The sector size is stored as a power of two: 12 means 4,096 bytes. If the fixture had other
    // sectors, the rest would prove nothing about large ones.
    ASSERT_EQ(large[0x1E], 12);
    const CompoundFile file = CompoundFile::FromBytes(large.data(), large.size(), CompoundAccess::Read);
    // Written as "Big" and opened as "big", so this also checks that lookup ignores case.
    const CompoundStream big = file.Root().OpenStream(u"big", CompoundAccess::Read);
    EXPECT_EQ(big.Size(), 6000u);
    EXPECT_EQ(file.Root().OpenStream(u"Small", CompoundAccess::Read).Size(), 100u);
    EXPECT_TRUE(file.Root().HasElement(u"Storage"));
}

TEST(CompoundFuzz, EachStructureCorruptedGivesAClearError)
{
    const std::vector<uint8_t> seed = Seed();
    // Each edit works on a valid copy of the seed, using fixed header offsets or the helpers
    // above. The looping directory chain makes the first directory sector name itself as its
    // successor. The child case also turns entry 1 into a storage, so that its child link to the
    // root forms a cycle. The unterminated name claims all 64 bytes and fills them with 'A',
    // leaving no zero at the end.
    const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header cut", [](auto& b) { b.resize(300); }},
        {"cut to half", [](auto& b) { b.resize(b.size() / 2); }},
        {"signature", [](auto& b) { b[3] = 0; }},
        {"sector size", [](auto& b) { b[0x1E] = 20; }},
        {"short-stream cutoff", [](auto& b) { Set32(b, 0x38, 0x7FFFFFFF); }},
        {"table count", [](auto& b) { Set32(b, 0x2C, 0x00FFFFFF); }},
        {"table list count", [](auto& b) { Set32(b, 0x48, 3); }},
        {"table outside file", [](auto& b) { Set32(b, 0x4C, 0x10000); }},
        {"directory chain loops",
         [](auto& b) { Set32(b, FatEntry(b, Get32(b, 0x30)), Get32(b, 0x30)); }},
        {"root is not a root", [](auto& b) { b[DirectoryEntry(b, 0) + 0x42] = 1; }},
        {"child points at root", [](auto& b) { Set32(b, DirectoryEntry(b, 1) + 0x4C, 0); b[DirectoryEntry(b, 1) + 0x42] = 1; }},
        {"sibling points at itself", [](auto& b) { Set32(b, DirectoryEntry(b, 1) + 0x44, 1); }},
        {"link past the directory", [](auto& b) { Set32(b, DirectoryEntry(b, 1) + 0x48, 5000); }},
        {"name without terminator", [](auto& b) { b[DirectoryEntry(b, 1) + 0x40] = 64; std::memset(&b[DirectoryEntry(b, 1)], 'A', 64); }},
        {"odd name length", [](auto& b) { b[DirectoryEntry(b, 1) + 0x40] = 7; }},
        {"lone surrogate in name", [](auto& b) { b[DirectoryEntry(b, 1)] = 0x00; b[DirectoryEntry(b, 1) + 1] = 0xD8; }},
        {"stream larger than file", [](auto& b) {
             // Indexes 1 to 7 are the entries after the root in this seed. Only those of type 2,
             // the streams, get the oversized length.
             for (uint32_t i = 1; i < 8; ++i)
                 if (b[DirectoryEntry(b, i) + 0x42] == 2)
                     Set32(b, DirectoryEntry(b, i) + 0x78, 0x7FFFFFF0);
         }},
        {"unknown entry type", [](auto& b) {
             for (uint32_t i = 1; i < 8; ++i)
                 b[DirectoryEntry(b, i) + 0x42] = 7;
         }},
    };
    for (const auto& [name, corrupt] : cases) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = seed;
        corrupt(bytes);
        EXPECT_FALSE(LoadAndWalk(bytes));
    }
}

// What other readers open and ours can read safely opens: a header that
// counts one short allocation table sector with no chain, a root whose empty
// short-stream container names a stray start sector. A short stream is
// still refused when there is no container to hold it.
TEST(CompoundFuzz, HarmlessQuirksOfOtherWritersOpen)
{
    CompoundFile file = CompoundFile::Create();
    // Long enough to stay out of the short-stream container, so emptying that container below
    // cannot harm this stream.
    const std::vector<uint8_t> big(9000, 0x5A);
    file.Root().CreateStream(u"Workbook").Write(big.data(), big.size());
    const std::vector<uint8_t> seed = file.SaveToBytes();
    const auto countWithoutChain = [](std::vector<uint8_t>& b) {
        // 0xFFFFFFFE is the end-of-chain mark, so the chain is empty although the count beside it
        // says one sector.
        Set32(b, 0x3C, 0xFFFFFFFE);
        Set32(b, 0x40, 1);
    };
    const auto strayRootStart = [](std::vector<uint8_t>& b) {
        Set32(b, DirectoryEntry(b, 0) + 0x74, 0);
        Set32(b, DirectoryEntry(b, 0) + 0x78, 0);
    };
    const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> quirks[] = {
        {"count without chain", countWithoutChain},
        {"stray root start", strayRootStart},
        {"both", [&](auto& b) { countWithoutChain(b); strayRootStart(b); }},
    };
    for (const auto& [name, quirk] : quirks) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = seed;
        quirk(bytes);
        // Must stop here on failure, as opening the same bytes again below would throw.
        ASSERT_TRUE(LoadAndWalk(bytes));
        const CompoundFile opened = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
        CompoundStream stream = opened.Root().OpenStream(u"Workbook", CompoundAccess::Read);
        std::vector<uint8_t> read(stream.Size());
        stream.Read(read.data(), read.size());
        EXPECT_EQ(read, big);
    }
    // This seed does hold short streams, and setting the root's size to zero takes away the space
    // they live in.
    std::vector<uint8_t> withShort = Seed();
    strayRootStart(withShort);
    EXPECT_FALSE(LoadAndWalk(withShort));
}

// A root entry sized to the bytes of its last short stream rather than to
// the short sectors that stream fills (1,286 bytes in 21 short sectors, as
// one writer leaves it) opens with the stream whole; a root too small for
// the stream's bytes, or larger than its container's sectors, is refused.
TEST(CompoundFuzz, ARootSizedToItsShortStreamOpens)
{
    CompoundFile file = CompoundFile::Create();
    std::vector<uint8_t> data(1286);
    // Neighbouring 64-byte short sectors get different contents, so sectors read in the wrong
    // order would show in the comparison; a constant fill would hide that.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    file.Root().CreateStream(u"Workbook").Write(data.data(), data.size());
    const std::vector<uint8_t> seed = file.SaveToBytes();
    const size_t rootSize = DirectoryEntry(seed, 0) + 0x78;
    // 1,286 bytes need 21 short sectors of 64 bytes, and 21 * 64 = 1,344.
    ASSERT_EQ(Get32(seed, rootSize), 1344u);
    const struct {
        uint32_t size;
        bool opens;
    } cases[] = {{1286, true}, {1285, false}, {1281, false}, {1344, true}, {1536, true}, {1537, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes = seed;
        Set32(bytes, rootSize, c.size);
        ASSERT_EQ(LoadAndWalk(bytes), c.opens);
        if (!c.opens)
            continue;
        const CompoundFile opened = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
        CompoundStream stream = opened.Root().OpenStream(u"Workbook", CompoundAccess::Read);
        std::vector<uint8_t> read(stream.Size());
        stream.Read(read.data(), read.size());
        EXPECT_EQ(read, data);
    }
}

static void Mutate(const std::vector<uint8_t>& seed, size_t structureSpan, unsigned randomSeed)
{
    // The standard fixes the output of mt19937, so a given seed repeats the same mutations on each
    // run and a failure can be reproduced.
    std::mt19937 random(randomSeed);
    const uint32_t interesting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFA, 0xFFFFFFFC,
                                    0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF};
    size_t loaded = 0;
    constexpr int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Choices 0 to 3 aim at the structure span and 4 to 7 at the whole file, though the
            // cut of choice 3 can fall anywhere. Values below 64 make believable sector or entry
            // numbers in a small file, which yields loops and shared chains that wild values would
            // not.
            const uint32_t choice = random() % 8;
            // Most edits land on the header, the tables and the directory,
            // which sit in the first sectors of a small file.
            const size_t span = choice < 4 ? std::min(bytes.size(), structureSpan) : bytes.size();
            // An earlier cut in the same round can leave almost nothing, even zero bytes; the
            // modulo below needs a span above 4.
            if (span < 8)
                break;
            // Rounded down to a multiple of four to hit whole fields. With a span of 512 the
            // remainder is at most 507, so the offset is at most 504 and a four-byte write stays
            // inside.
            const size_t at = random() % (span - 4) & ~size_t{3};
            if (choice == 0 || choice == 4)
                bytes[at + random() % 4] ^= static_cast<uint8_t>(1u << (random() % 8));
            else if (choice == 1 || choice == 5)
                Set32(bytes, at, interesting[random() % std::size(interesting)]);
            else if (choice == 2 || choice == 6)
                Set32(bytes, at, random() % 64);
            else if (choice == 3)
                bytes.resize(random() % bytes.size());
            else
                bytes.insert(bytes.begin() + static_cast<long>(at), 512, static_cast<uint8_t>(random()));
        }
        // Either result is fine for a single round; what must hold is checked inside LoadAndWalk.
        // The count only shows that the mutations were neither all fatal nor all harmless.
        if (LoadAndWalk(bytes))
            ++loaded;
    }
    // Some mutations hit only stream contents and must still load.
    EXPECT_GT(loaded, 0u);
    EXPECT_LT(loaded, static_cast<size_t>(kRounds));
}

TEST(CompoundFuzz, RandomMutationsNeverCrashOrHang)
{
    // The second argument covers the first eight 512-byte blocks here, and the first four
    // 4,096-byte blocks for the large-sector file.
    Mutate(Seed(), 4096, 20261212);
    Mutate(LargeSectorSeed(), 4 * 4096, 1212);
}
