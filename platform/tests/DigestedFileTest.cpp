// A file digested at opening and read again later: the digest is that of
// its bytes, later reads give those bytes back across the pieces they are
// checked in, and a file written into or cut short since fails the read
// and says it changed.

#include "platform/BytesDigest.h"
#include "platform/DigestedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace Platform;

namespace {

// Many pieces of any size up to 64 KiB, so reads cross piece edges and the
// last piece is a partial one; more than the opening reads at a time
// (256 KiB), so its digest and pieces join reads.
constexpr size_t kDigestedFileSize = 5 * 65536 + 1000;

std::vector<uint8_t> DigestedFileBytes()
{
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(kDigestedFileSize);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

std::string DigestedFileWrite(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = testing::TempDir() + "digested_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
}

} // namespace

TEST(DigestedFile, TheDigestIsOfTheBytesAndReadsGiveThemBack)
{
    const std::vector<uint8_t> bytes = DigestedFileBytes();
    const std::string path = DigestedFileWrite("whole", bytes);
    std::optional<DigestedFile> file = DigestedFile::Open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), bytes.size());
    EXPECT_EQ(file->Digest(), BytesDigest::Of(bytes.data(), bytes.size()));

    // Back and forth, across piece edges, to the last byte.
    const struct {
        size_t offset, size;
    } reads[] = {{65536 - 10, 20}, {0, 5}, {65536 * 3 - 1, 1001}, {100, 65536 * 2}, {bytes.size(), 0}};
    for (const auto& read : reads) {
        std::vector<uint8_t> got(read.size);
        ASSERT_TRUE(file->Read(read.offset, got.data(), got.size())) << read.offset;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(read.offset))) << read.offset;
    }
    uint8_t one = 0;
    EXPECT_FALSE(file->Read(bytes.size(), &one, 1));
    EXPECT_FALSE(file->Read(bytes.size() - 1, &one, 2));
    EXPECT_EQ(file->LastFailure(), DigestedFile::Failure::Ok);

    // Opened with its bytes handed out, and read again whole: the same bytes
    // and digests as the piece by piece route.
    BulkBytes first;
    size_t firstSize = 0;
    std::optional<DigestedFile> whole = DigestedFile::Open(path, first, firstSize);
    ASSERT_TRUE(whole);
    ASSERT_EQ(firstSize, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), first.get()));
    EXPECT_EQ(whole->Digest(), file->Digest());
    BulkBytes again;
    ASSERT_TRUE(whole->ReadWhole(again));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.get()));
    EXPECT_FALSE(whole->Read(0, &one, 1)) << "opened for whole reads";
    std::remove(path.c_str());
    ASSERT_TRUE(whole->ReadWhole(again)) << "the file held open outlives its name";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.get()));

    EXPECT_FALSE(DigestedFile::Open(path));
    EXPECT_FALSE(DigestedFile::Open(path, first, firstSize));
    EXPECT_FALSE(DigestedFile::Open(testing::TempDir()));
}

TEST(DigestedFile, AFileWrittenIntoOrCutShortSinceFailsTheReadThere)
{
    const std::vector<uint8_t> bytes = DigestedFileBytes();
    const struct {
        const char* name;
        size_t changedAt;  // a byte rewritten, or where the file is cut
        bool cut;
    } cases[] = {
        {"first piece", 70, false},
        {"partial last piece", kDigestedFileSize - 3, false},
        {"cut in the last piece", kDigestedFileSize - 500, true},
        {"cut at a piece edge", 65536 * 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DigestedFileWrite("changed", bytes);
        std::optional<DigestedFile> file = DigestedFile::Open(path);
        ASSERT_TRUE(file);
        BulkBytes first;
        size_t firstSize = 0;
        std::optional<DigestedFile> whole = DigestedFile::Open(path, first, firstSize);
        ASSERT_TRUE(whole);
        if (c.cut) {
            std::filesystem::resize_file(path, c.changedAt);
        } else {
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(std::streamoff(c.changedAt));
            out.put(char(bytes[c.changedAt] ^ 1));
        }
        // A piece the change missed reads as before.
        std::vector<uint8_t> got(100);
        const size_t away = c.changedAt < 65536 ? 65536 * 3 : 0;
        ASSERT_TRUE(file->Read(away, got.data(), got.size()));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(away)));
        EXPECT_EQ(file->LastFailure(), DigestedFile::Failure::Ok);

        uint8_t one = 0;
        EXPECT_FALSE(file->Read(c.changedAt - c.changedAt % 65536, &one, 1));
        // Cut short is a read the system could not complete, not an edit.
        EXPECT_EQ(file->LastFailure(), c.cut ? DigestedFile::Failure::Unreadable : DigestedFile::Failure::Changed);
        BulkBytes again;
        EXPECT_FALSE(whole->ReadWhole(again));
        // Read whole, a file cut short was written anew in place.
        EXPECT_EQ(whole->LastFailure(), DigestedFile::Failure::Changed);
        std::remove(path.c_str());
    }
}
