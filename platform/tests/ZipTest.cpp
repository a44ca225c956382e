// The ZIP layer: archives our writer makes read back entry by entry, in
// pieces, from memory and from a file; damaged archives and entries fail
// with the right code, and limits refuse entries before memory is claimed.

#include "platform/DigestedFile.h"
#include "platform/Zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

using namespace Platform;

namespace {

// The seed is fixed, so every call with the same size gives the same bytes. The tests rely on this
// to compare what they read with a fresh call instead of keeping a copy.
std::vector<uint8_t> ZipTestNoise(size_t size)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(random() % 16); // compressible, but not trivially
    return bytes;
}

// The tests address these entries by index: 0 is an 11-byte text, 1 is empty, 2 is 300000 bytes of
// noise and 3 is a folder, marked by the slash that ends its name. Reordering them or adding one
// changes what those tests check.
std::vector<uint8_t> ZipTestArchive()
{
    ZipWriter writer;
    writer.Add("xl/workbook.xml", "<workbook/>");
    writer.Add("empty.bin", nullptr, 0);
    const std::vector<uint8_t> noise = ZipTestNoise(300000);
    writer.Add("xl/media/noise.bin", noise.data(), noise.size());
    writer.Add("docProps/", nullptr, 0);
    return writer.Finish();
}

std::string ZipTestText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Offsets of every record with the given four-byte signature.
std::vector<size_t> ZipTestRecords(const std::vector<uint8_t>& bytes, uint32_t signature)
{
    std::vector<size_t> found;
    // Adding 4 on the left keeps a buffer shorter than four bytes out of the loop; subtracting it
    // from the unsigned size would wrap around.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        uint32_t value;
        // A record may start at any offset, so the value is copied out rather than read through a
        // cast pointer that might be misaligned.
        std::memcpy(&value, &bytes[i], 4);
        if (value == signature)
            found.push_back(i);
    }
    return found;
}

void ZipTestPut32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

uint32_t ZipTestGet32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// These are the bytes "PK" 3 4 and "PK" 1 2 read as little-endian numbers.
constexpr uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50;

// Rewrites a field of the first entry in both its local and its directory
// header (CRC at 14/16, uncompressed size at 22/24).
std::vector<uint8_t> ZipTestPatchFirst(std::vector<uint8_t> bytes, size_t localOffset, size_t centralOffset,
                                       uint32_t value)
{
    // Both headers get the same value, so they still agree with each other and only the entry's
    // data contradicts them. The archive was passed by value, so the caller's copy stays whole for
    // the next case.
    ZipTestPut32(bytes, ZipTestRecords(bytes, kLocalHeader).front() + localOffset, value);
    ZipTestPut32(bytes, ZipTestRecords(bytes, kCentralHeader).front() + centralOffset, value);
    return bytes;
}

// Gives the code of the ZipError the action throws, or 0 when it throws nothing. An exception of
// another type passes through and fails the calling test.
ZipErrorCode ZipTestCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ZipError& error) {
        return error.Code();
    }
    return ZipErrorCode(0);
}

} // namespace

TEST(ZipTest, EntriesReadBackByIndexAndName)
{
    ZipReader reader = ZipReader::FromBytes(ZipTestArchive());
    ASSERT_EQ(reader.EntryCount(), 4u);
    EXPECT_EQ(reader.Entry(0).name, "xl/workbook.xml");
    EXPECT_EQ(reader.Entry(0).size, 11u);
    EXPECT_FALSE(reader.Entry(0).isDirectory);
    EXPECT_TRUE(reader.Entry(3).isDirectory);
    EXPECT_LT(reader.Entry(2).compressedSize, reader.Entry(2).size);

    EXPECT_EQ(ZipTestText(reader.ReadAll(0)), "<workbook/>");
    EXPECT_TRUE(reader.ReadAll(1).empty());
    EXPECT_EQ(reader.ReadAll(2), ZipTestNoise(300000));

    EXPECT_EQ(reader.Find("xl/media/noise.bin"), 2u);
    // The lookups return an optional, so entry 0 counts as found, and a miss is an empty result
    // rather than a special index.
    EXPECT_FALSE(reader.Find("XL/Workbook.XML"));
    EXPECT_EQ(reader.FindIgnoringCase("XL/Workbook.XML"), 0u);
    // A name one letter short must not match: the whole name is compared, not a prefix.
    EXPECT_FALSE(reader.FindIgnoringCase("xl/workbook.xm"));
    EXPECT_EQ(ZipTestCodeOf([&] { reader.Entry(4); }), ZipErrorCode::Usage);
}

// A package carried at the end of other bytes (as in a program file) opens
// from the whole buffer: offsets count from the archive's own start.
TEST(ZipTest, ArchiveAfterOtherBytesOpens)
{
    // With these bytes in front, every offset stored in the archive is 5000 less than its place in
    // the buffer.
    std::vector<uint8_t> bytes(5000, 0x90);
    const std::vector<uint8_t> archive = ZipTestArchive();
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    ZipReader reader = ZipReader::FromBytes(bytes);
    ASSERT_EQ(reader.EntryCount(), 4u);
    EXPECT_EQ(ZipTestText(reader.ReadAll(0)), "<workbook/>");
    EXPECT_EQ(reader.ReadAll(2), ZipTestNoise(300000));
}

TEST(ZipTest, PiecesThenTheRestThenNothing)
{
    ZipReader reader = ZipReader::FromBytes(ZipTestArchive());
    ZipEntryStream stream = reader.Open(2);
    std::vector<uint8_t> all;
    // The size does not divide the entry evenly: 73 full pieces make 298789 bytes and the last
    // read returns the remaining 1211.
    uint8_t piece[4093];
    while (size_t n = stream.Read(piece, sizeof piece))
        all.insert(all.end(), piece, piece + n);
    EXPECT_EQ(all, ZipTestNoise(300000));
    EXPECT_EQ(stream.Read(piece, sizeof piece), 0u);

    ZipEntryStream small = reader.Open(0);
    char text[64];
    EXPECT_EQ(small.Read(text, 4), 4u);
    // Asks for 60 bytes and gets the 7 that are left of 11; a short count is not an error.
    EXPECT_EQ(small.Read(text + 4, sizeof text - 4), 7u);
    EXPECT_EQ(std::string(text, 11), "<workbook/>");
    EXPECT_EQ(small.Read(text, sizeof text), 0u);
}

TEST(ZipTest, OpeningAnotherEntryRetiresTheFirstStream)
{
    ZipReader reader = ZipReader::FromBytes(ZipTestArchive());
    ZipEntryStream first = reader.Open(2);
    uint8_t buffer[16];
    first.Read(buffer, sizeof buffer);
    ZipEntryStream second = reader.Open(0);
    // The retired stream must throw, not return bytes of the entry opened after it. The failed
    // read must also leave the second stream at its start, which the next line checks.
    EXPECT_EQ(ZipTestCodeOf([&] { first.Read(buffer, sizeof buffer); }), ZipErrorCode::Usage);
    EXPECT_EQ(second.Read(buffer, sizeof buffer), 11u);
}

TEST(ZipTest, FileRoundTripAndFileErrors)
{
    // The process id keeps test runs going on at the same time from sharing the file.
    const std::string path = testing::TempDir() + "zip_test_" + std::to_string(getpid()) + ".zip";
    ZipWriter writer;
    writer.Add("a.txt", "alpha");
    writer.FinishToFile(path);
    ZipReader reader = ZipReader::OpenFile(path);
    ASSERT_EQ(reader.EntryCount(), 1u);
    EXPECT_EQ(ZipTestText(reader.ReadAll(0)), "alpha");

    EXPECT_EQ(ZipTestCodeOf([&] { ZipReader::OpenFile(path + ".missing"); }), ZipErrorCode::FileError);
    // A folder exists but cannot be read as a file, so it is a file error, not a file that is no
    // archive.
    EXPECT_EQ(ZipTestCodeOf([&] { ZipReader::OpenFile(testing::TempDir()); }), ZipErrorCode::FileError);
    std::ofstream(path) << "just some text, not an archive\n";
    EXPECT_EQ(ZipTestCodeOf([&] { ZipReader::OpenFile(path); }), ZipErrorCode::NotZip);
    std::remove(path.c_str());

    ZipWriter toMissingFolder;
    toMissingFolder.Add("a", "b");
    EXPECT_EQ(ZipTestCodeOf([&] { toMissingFolder.FinishToFile(path + ".no/such/dir.zip"); }),
              ZipErrorCode::FileError);
}

// The descriptor a digested file reads through: the one open on path.
int ZipTestDescriptorOf(const std::string& path)
{
    // The links under /proc show resolved paths, so a temporary folder reached through a symbolic
    // link would not match without this.
    const std::string canonical = std::filesystem::canonical(path).string();
    char target[4096];
    for (int fd = 3; fd < 1024; ++fd) {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink writes no terminating null, so the text is built from the returned length.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == canonical)
            return fd;
    }
    return -1;
}

// An archive read again from its file, after something happened to the file
// since it was opened: another program's edit is named as a change, the
// system failing the read (cut short, a descriptor that refuses reads) as a
// file that can't be read; damage would fail as Corrupt.
TEST(ZipTest, AnArchiveReadAgainFromItsFileNamesAChangeOrAReadFailureNotDamage)
{
    const std::vector<uint8_t> whole = ZipTestArchive();
    const std::string path = testing::TempDir() + "zip_digested_" + std::to_string(getpid()) + ".zip";
    const size_t noise = ZipTestRecords(whole, kLocalHeader)[2];
    // A local header has 30 fixed bytes followed by the name, here 18 bytes long. The noise
    // carries four random bits per byte and so cannot shrink much below 150000 bytes, which puts
    // the offset of 100000 used below well inside the compressed data.
    const size_t noiseData = noise + 30 + ZipReader::FromBytes(whole).Entry(2).name.size();
    const struct {
        const char* what;
        std::function<void()> meddle;
        const char* message;
    } cases[] = {
        {"a byte rewritten",
         [&] {
             // Opening for both reading and writing keeps the contents; opening for writing alone
             // would empty the file.
             std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(std::streamoff(noiseData + 100000));
             out.put('\x55');
         },
         "the file was changed by another program while it was read"},
        {"cut short", [&] { ASSERT_EQ(truncate(path.c_str(), off_t(noiseData + 100000)), 0); },
         "the file cannot be read: it ended before the size it had when opened"},
        {"reads refused",
         [&] {
             const int fd = ZipTestDescriptorOf(path);
             ASSERT_GE(fd, 0);
             const int writeOnly = open("/dev/null", O_WRONLY);
             ASSERT_GE(writeOnly, 0);
             // The reader's descriptor keeps its number but now refers to a file open only for
             // writing, so the next read fails with EBADF, whose text the expected message ends
             // with.
             ASSERT_EQ(dup2(writeOnly, fd), fd);
             close(writeOnly);
         },
         "the file cannot be read: Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils the file, so it is written afresh. The temporary stream closes at the
        // end of the statement, so all bytes are in the file before it is opened.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                                    std::streamsize(whole.size()));
        std::optional<DigestedFile> file = DigestedFile::Open(path);
        ASSERT_TRUE(file);
        ZipReader reader = ZipReader::FromFile(std::move(*file));
        ZipReader fromBytes = ZipReader::FromBytes(whole);
        ASSERT_EQ(reader.EntryCount(), 4u);
        // Reading the first two entries shows the file was good before the meddling. Entry 2 is
        // left alone until afterwards, so its data must come from the changed file.
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(reader.ReadAll(i), fromBytes.ReadAll(i)) << i;
        c.meddle();
        // The message is compared as well as the code, since all three cases share FileError and
        // only the text tells them apart.
        try {
            reader.ReadAll(2);
            ADD_FAILURE() << "the entry was read";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Code(), ZipErrorCode::FileError);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    std::remove(path.c_str());
}

TEST(ZipTest, TruncatedArchivesAreRefusedWhenOpened)
{
    const std::vector<uint8_t> whole = ZipTestArchive();
    // An archive without a comment ends with a 22-byte end record, so the last length removes just
    // that record and keeps all entries and the directory. Without it the bytes do not count as a
    // ZIP at all, hence NotZip rather than Corrupt.
    for (size_t keep : {size_t(0), size_t(3), size_t(30), whole.size() / 2, whole.size() - 22}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(ZipTestCodeOf([&] { ZipReader::FromBytes(whole.data(), keep); }), ZipErrorCode::NotZip);
    }
}

TEST(ZipTest, DataThatDisagreesWithTheDirectoryFailsTheRead)
{
    const std::vector<uint8_t> whole = ZipTestArchive();
    // Flipping one bit of the true checksum, as done below, is certain to give a wrong one,
    // whatever the writer computed. The wrong sizes, 12 and 10, lie on either side of the real 11.
    const uint32_t crc = ZipTestGet32(whole, ZipTestRecords(whole, kCentralHeader).front() + 16);
    struct Case {
        const char* what;
        size_t local, central;
        uint32_t value;
    } cases[] = {
        {"CRC", 14, 16, crc ^ 1},
        {"longer size", 22, 24, 12},
        {"shorter size", 22, 24, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipReader reader = ZipReader::FromBytes(ZipTestPatchFirst(whole, c.local, c.central, c.value));
        EXPECT_EQ(ZipTestCodeOf([&] { reader.ReadAll(0); }), ZipErrorCode::Corrupt);
        // The other entries are unharmed.
        EXPECT_EQ(reader.ReadAll(2).size(), 300000u);
    }
    // Read in pieces, the failure comes with the last piece.
    ZipReader reader = ZipReader::FromBytes(ZipTestPatchFirst(whole, 14, 16, crc ^ 1));
    ZipEntryStream stream = reader.Open(0);
    char text[8];
    // The checksum can only be judged once all 11 bytes are out, so the first 8 are delivered
    // before the error; a caller reading in pieces must not rely on them until the end is reached.
    EXPECT_EQ(stream.Read(text, 8), 8u);
    EXPECT_EQ(ZipTestCodeOf([&] { stream.Read(text, 8); }), ZipErrorCode::Corrupt);
}

TEST(ZipTest, LimitsRefuseBeforeAllocating)
{
    // A directory that promises 300 MB for an eleven-byte entry.
    const std::vector<uint8_t> huge = ZipTestPatchFirst(ZipTestArchive(), 22, 24, 300u << 20);
    // Opening succeeds, since the false size matters only when the entry is read. The default
    // limits must stay below 300 MB for the refusal to come as TooLarge.
    ZipReader reader = ZipReader::FromBytes(huge);
    try {
        reader.ReadAll(0);
        FAIL();
    } catch (const ZipError& error) {
        EXPECT_EQ(error.Code(), ZipErrorCode::TooLarge);
        EXPECT_NE(std::string(error.what()).find("'xl/workbook.xml'"), std::string::npos);
    }

    ZipLimits limits;
    limits.maxEntrySize = 1000;
    // The 300000-byte entry does not stop the archive from opening or its small entries from being
    // read; it is refused when it is opened itself.
    ZipReader small = ZipReader::FromBytes(ZipTestArchive(), limits);
    EXPECT_EQ(small.ReadAll(0).size(), 11u);
    EXPECT_EQ(ZipTestCodeOf([&] { small.Open(2); }), ZipErrorCode::TooLarge);

    limits = {};
    limits.maxTotalSize = 20;
    ZipReader total = ZipReader::FromBytes(ZipTestArchive(), limits);
    // The total counts what is read, repeats included: one read makes 11 of the 20 allowed, and a
    // second would make 22.
    total.ReadAll(0);
    EXPECT_EQ(ZipTestCodeOf([&] { total.ReadAll(0); }), ZipErrorCode::TooLarge);

    limits = {};
    limits.maxEntries = 3;
    EXPECT_EQ(ZipTestCodeOf([&] { ZipReader::FromBytes(ZipTestArchive(), limits); }), ZipErrorCode::TooLarge);
}

TEST(ZipTest, WriterRefusesBadNamesAndUseAfterFinish)
{
    ZipWriter writer;
    EXPECT_EQ(ZipTestCodeOf([&] { writer.Add("", "x"); }), ZipErrorCode::Usage);
    // The explicit length keeps the null byte inside the name; from the plain literal the view
    // would end at "a".
    EXPECT_EQ(ZipTestCodeOf([&] { writer.Add(std::string_view("a\0b", 3), "x"); }), ZipErrorCode::Usage);
    writer.Add("same.xml", "<a/>");
    const std::vector<uint8_t> first = writer.Finish();
    EXPECT_EQ(ZipTestCodeOf([&] { writer.Add("late", "x"); }), ZipErrorCode::Usage);

    ZipWriter again;
    again.Add("same.xml", "<a/>");
    // The first writer had also refused two names, so equal bytes show that a refused entry leaves
    // no trace, and that nothing varying from run to run, such as the current time, gets in.
    EXPECT_EQ(again.Finish(), first) << "the same content gives the same bytes";
    EXPECT_EQ(ZipReader::FromBytes(ZipWriter().Finish()).EntryCount(), 0u);
}

TEST(ZipTest, EntriesWrittenInPiecesEqualWholeOnes)
{
    const std::vector<uint8_t> noise = ZipTestNoise(200000);
    const std::string text = ZipTestText(noise);
    ZipWriter whole;
    whole.Add("part.xml", text);
    ZipWriter pieces;
    pieces.AddPieces("part.xml", [&](const ZipWriter::PieceSink& sink) {
        // The last piece is shorter: 25 full ones make 194425 bytes and substr cuts the final one
        // to 5575.
        for (size_t at = 0; at < text.size(); at += 7777)
            sink(std::string_view(text).substr(at, 7777));
        // An empty piece must add nothing and must not upset the entry.
        sink({});
    });
    // Equal archives mean the compressed bytes do not depend on where the pieces were cut.
    EXPECT_EQ(pieces.Finish(), whole.Finish());

    // A writer that fails leaves the archive open for the other entries.
    ZipWriter failing;
    EXPECT_THROW(failing.AddPieces("bad.xml",
                                   [](const ZipWriter::PieceSink& sink) {
                                       // Some content is handed over before the throw, so the
                                       // writer has a half-made entry to deal with when the
                                       // exception passes through it.
                                       sink("<a>");
                                       throw std::runtime_error("rows cannot be made");
                                   }),
                 std::runtime_error);
    failing.Add("good.xml", "<b/>");
    ZipReader reader = ZipReader::FromBytes(failing.Finish());
    // The entry is looked up by name, so the test does not depend on whether the failed one takes
    // up an index.
    const std::optional<size_t> good = reader.Find("good.xml");
    ASSERT_TRUE(good);
    EXPECT_EQ(ZipTestText(reader.ReadAll(*good)), "<b/>");
}
