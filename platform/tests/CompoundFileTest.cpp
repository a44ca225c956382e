#include "platform/BulkMemory.h"
#include "platform/CompoundFile.h"
#include "platform/tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
    return bytes;
}

void Put(const CompoundStorage& storage, std::u16string_view name, const std::vector<uint8_t>& bytes)
{
    CompoundStream stream = storage.CreateStream(name);
    stream.Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> Get(const CompoundStorage& storage, std::u16string_view name)
{
    CompoundStream stream = storage.OpenStream(name, CompoundAccess::Read);
    std::vector<uint8_t> bytes(stream.Size());
    EXPECT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

const Clsid kBookClsid = {0x20, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const Clsid kFormClsid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A book-like tree: big and short streams, an empty stream, an empty storage,
// nested storages with class identifiers, names with control characters.
CompoundFile MakeSample()
{
    CompoundFile file = CompoundFile::Create();
    CompoundStorage root = file.Root();
    root.SetClsid(kBookClsid);
    Put(root, u"Workbook", Pattern(70000, 1));
    Put(root, u"\x05SummaryInformation", Pattern(300, 2));
    Put(root, u"Empty", {});
    root.CreateStorage(u"Nothing");
    CompoundStorage vba = root.CreateStorage(u"_VBA_PROJECT_CUR");
    Put(vba, u"PROJECT", Pattern(4095, 3));
    Put(vba, u"PROJECTwm", Pattern(4096, 4));
    CompoundStorage inner = vba.CreateStorage(u"VBA");
    Put(inner, u"dir", Pattern(1, 5));
    Put(inner, u"Module\u00E91", Pattern(9000, 6));
    CompoundStorage form = vba.CreateStorage(u"UserForm1");
    form.SetClsid(kFormClsid);
    Put(form, u"\x01" u"CompObj", Pattern(64, 7));
    return file;
}

// Every storage and stream, with the sizes, bytes and class identifiers.
void ExpectSameTree(const CompoundStorage& a, const CompoundStorage& b)
{
    EXPECT_EQ(a.GetClsid(), b.GetClsid());
    const auto left = a.Elements();
    const auto right = b.Elements();
    ASSERT_EQ(left.size(), right.size());
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].name, right[i].name);
        ASSERT_EQ(left[i].isStorage, right[i].isStorage);
        EXPECT_EQ(left[i].size, right[i].size);
        if (left[i].isStorage)
            ExpectSameTree(a.OpenStorage(left[i].name, CompoundAccess::Read), b.OpenStorage(right[i].name, CompoundAccess::Read));
        else
            EXPECT_EQ(Get(a, left[i].name), Get(b, right[i].name));
    }
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = fs::temp_directory_path() / "brindle-compound-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    size_t FileCount() const { return std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()); }
    fs::path m_folder;
};

} // namespace

TEST(CompoundFile, TreeRoundTripsThroughBytes)
{
    const CompoundFile original = MakeSample();
    const std::vector<uint8_t> bytes = original.SaveToBytes();
    const CompoundFile copy = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
    ExpectSameTree(original.Root(), copy.Root());

    const auto names = copy.Root().Elements();
    ASSERT_EQ(names.size(), 5u);
    // The directory's order: shorter names first, then by upper-cased name.
    EXPECT_EQ(names[0].name, u"Empty");
    EXPECT_EQ(names[1].name, u"Nothing");
    EXPECT_EQ(names[2].name, u"Workbook");
    EXPECT_EQ(copy.Root().OpenStorage(u"_VBA_PROJECT_CUR", CompoundAccess::Read)
                  .OpenStorage(u"UserForm1", CompoundAccess::Read)
                  .GetClsid(),
              kFormClsid);

    // Nothing changed: writing again gives the same streams.
    const std::vector<uint8_t> again = copy.SaveToBytes();
    ExpectSameTree(copy.Root(), CompoundFile::FromBytes(again.data(), again.size(), CompoundAccess::Read).Root());
}

TEST(CompoundFile, NamesAreFoundIgnoringCase)
{
    const CompoundFile file = MakeSample();
    const CompoundStorage root = file.Root();
    EXPECT_TRUE(root.HasElement(u"WORKBOOK"));
    EXPECT_TRUE(root.HasElement(u"_vba_project_cur"));
    EXPECT_FALSE(root.HasElement(u"Workbook2"));
    EXPECT_EQ(Get(root, u"workBOOK"), Pattern(70000, 1));
    CompoundStorage vba = root.OpenStorage(u"_Vba_Project_Cur", CompoundAccess::ReadWrite);
    EXPECT_EQ(Get(vba.OpenStorage(u"vba", CompoundAccess::Read), u"MODULE\u00C91"), Pattern(9000, 6));

    try {
        vba.CreateStream(u"project");
        FAIL() << "a name that differs only in case was taken";
    } catch (const CompoundError& error) {
        EXPECT_EQ(error.Code(), CompoundErrorCode::AlreadyExists);
    }
}

TEST(CompoundFile, StreamIsTruncatedAndRewritten)
{
    CompoundFile file = MakeSample();
    CompoundStream stream = file.Root().OpenStream(u"Workbook", CompoundAccess::ReadWrite);
    stream.SetSize(10);
    EXPECT_EQ(stream.Size(), 10u);
    stream.Seek(5);
    const uint8_t tail[] = {9, 9, 9, 9, 9, 9, 9, 9};
    stream.Write(tail, sizeof tail);
    EXPECT_EQ(stream.Position(), 13u);
    stream.Seek(20); // writing past the end fills the gap with zeros
    stream.Write(tail, 1);

    std::vector<uint8_t> expected = Pattern(10, 1);
    expected.resize(21);
    std::fill(expected.begin() + 5, expected.begin() + 13, 9);
    expected[20] = 9;

    const std::vector<uint8_t> bytes = file.SaveToBytes();
    const CompoundFile copy = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
    EXPECT_EQ(Get(copy.Root(), u"Workbook"), expected);
    // The other streams are untouched.
    EXPECT_EQ(Get(copy.Root(), u"\x05SummaryInformation"), Pattern(300, 2));

    uint8_t buffer[4];
    stream.Seek(100);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

TEST(CompoundFile, TakenBytesServeStreamsUntilWritten)
{
    // A document over bytes it takes over: streams read from them, a stream
    // cut and written anew keeps what it kept, the others save as read,
    // and a stream of megabytes grows in place.
    CompoundFile made = MakeSample();
    Put(made.Root(), u"Big", Pattern(size_t{3} << 20, 9));
    const std::vector<uint8_t> source = made.SaveToBytes();
    struct Cut {
        uint64_t size;
        size_t written;  // bytes written from the cut on
    };
    const Cut cuts[] = {{0, 0}, {0, 5000}, {7, 3}, {70000, 0}, {70000, 4}, {70010, 1}, {0, size_t{5} << 20}};
    // Released once the stream is cut, the taken bytes are gone and every
    // stream still reads and saves from copies of its own.
    for (const bool release : {false, true})
    for (const Cut& cut : cuts) {
        BulkBytes taken(static_cast<uint8_t*>(AllocateBulk(source.size())), BulkDeleter{source.size()});
        std::copy(source.begin(), source.end(), taken.get());
        const CompoundFile file = CompoundFile::FromBytes(std::move(taken), source.size(), CompoundAccess::ReadWrite);
        EXPECT_EQ(Get(file.Root(), u"Workbook"), Pattern(70000, 1));
        CompoundStream stream = file.Root().OpenStream(u"Workbook", CompoundAccess::ReadWrite);
        stream.SetSize(cut.size);
        if (release) {
            file.ReleaseTakenBytes();
            EXPECT_EQ(Get(file.Root(), u"Big"), Pattern(size_t{3} << 20, 9));
        }
        stream.Seek(cut.size);
        const std::vector<uint8_t> added = Pattern(cut.written, 11);
        stream.Write(added.data(), added.size());

        std::vector<uint8_t> expected = Pattern(70000, 1);
        expected.resize(cut.size);
        expected.insert(expected.end(), added.begin(), added.end());
        const std::vector<uint8_t> saved = file.SaveToBytes();
        const CompoundFile copy = CompoundFile::FromBytes(saved.data(), saved.size(), CompoundAccess::Read);
        EXPECT_EQ(Get(copy.Root(), u"Workbook"), expected) << cut.size << " " << cut.written << " " << release;
        EXPECT_EQ(Get(copy.Root(), u"Big"), Pattern(size_t{3} << 20, 9));
        EXPECT_EQ(Get(copy.Root().OpenStorage(u"_VBA_PROJECT_CUR", CompoundAccess::Read), u"PROJECT"),
                  Pattern(4095, 3));
    }
}

TEST(CompoundFile, DestroyAndAccessRules)
{
    const std::vector<uint8_t> bytes = MakeSample().SaveToBytes();
    const CompoundFile readOnly = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
    const auto expectCode = [](CompoundErrorCode code, auto&& action) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const CompoundError& error) {
            EXPECT_EQ(error.Code(), code) << error.what();
        }
    };
    const CompoundStorage root = readOnly.Root();
    expectCode(CompoundErrorCode::AccessDenied, [&] { root.CreateStream(u"New"); });
    expectCode(CompoundErrorCode::AccessDenied, [&] { root.OpenStream(u"Workbook", CompoundAccess::ReadWrite); });
    expectCode(CompoundErrorCode::AccessDenied, [&] {
        const uint8_t b = 1;
        root.OpenStream(u"Workbook", CompoundAccess::Read).Write(&b, 1);
    });
    expectCode(CompoundErrorCode::NotFound, [&] { root.OpenStream(u"Missing", CompoundAccess::Read); });
    expectCode(CompoundErrorCode::NotFound, [&] { root.OpenStream(u"Nothing", CompoundAccess::Read); }); // a storage
    expectCode(CompoundErrorCode::NotFound, [&] { root.OpenStorage(u"Workbook", CompoundAccess::Read); }); // a stream

    const CompoundFile writable = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::ReadWrite);
    const CompoundStorage vba = writable.Root().OpenStorage(u"_VBA_PROJECT_CUR", CompoundAccess::ReadWrite);
    const CompoundStream module = vba.OpenStorage(u"VBA", CompoundAccess::Read).OpenStream(u"dir", CompoundAccess::Read);
    for (const char16_t* name : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"})
        expectCode(CompoundErrorCode::InvalidName, [&] { vba.CreateStorage(name); });
    EXPECT_NO_THROW(vba.CreateStream(u"1234567890123456789012345678901")); // 31 characters

    writable.Root().DestroyElement(u"_vba_project_cur");
    EXPECT_FALSE(writable.Root().HasElement(u"_VBA_PROJECT_CUR"));
    expectCode(CompoundErrorCode::Removed, [&] { module.Size(); });
    expectCode(CompoundErrorCode::Removed, [&] { vba.Elements(); });
    expectCode(CompoundErrorCode::NotFound, [&] { writable.Root().DestroyElement(u"_VBA_PROJECT_CUR"); });

    const std::vector<uint8_t> saved = writable.SaveToBytes();
    const auto left = CompoundFile::FromBytes(saved.data(), saved.size(), CompoundAccess::Read).Root().Elements();
    EXPECT_EQ(left.size(), 4u);
}

TEST_F(TempFolder, CommitWritesTheFileAndReplacesItWhole)
{
    const std::string path = Path("book.xls");
    const CompoundFile created = CompoundFile::CreateFile(path);
    Put(created.Root(), u"Workbook", Pattern(5000, 8));
    created.Root().Commit();
    ASSERT_TRUE(fs::exists(path));

    const CompoundFile opened = CompoundFile::Open(path, CompoundAccess::ReadWrite);
    EXPECT_EQ(Get(opened.Root(), u"Workbook"), Pattern(5000, 8));
    Put(opened.Root(), u"Second", Pattern(10, 9));
    opened.Root().Commit();

    const CompoundFile reread = CompoundFile::Open(path, CompoundAccess::Read);
    EXPECT_EQ(Get(reread.Root(), u"Workbook"), Pattern(5000, 8));
    EXPECT_EQ(Get(reread.Root(), u"Second"), Pattern(10, 9));
    EXPECT_EQ(FileCount(), 1u); // no temporary copy left behind
}

TEST_F(TempFolder, SaveKeepsPermissionsAndLinks)
{
    const std::string path = Path("book.xls");
    MakeSample().SaveToFile(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path, Path("link.xls"));

    const CompoundFile file = CompoundFile::Open(Path("link.xls"), CompoundAccess::ReadWrite);
    Put(file.Root(), u"Added", Pattern(3, 1));
    file.Root().Commit();

    EXPECT_TRUE(fs::is_symlink(Path("link.xls")));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(CompoundFile::Open(path, CompoundAccess::Read).Root().HasElement(u"Added"));
    EXPECT_EQ(FileCount(), 2u);
}

TEST_F(TempFolder, FailedSaveLeavesTheTargetAlone)
{
    const CompoundFile file = MakeSample();
    try {
        file.SaveToFile(Path("missing/book.xls"));
        FAIL() << "saved into a missing folder";
    } catch (const CompoundError& error) {
        EXPECT_EQ(error.Code(), CompoundErrorCode::FileError);
    }

    // A target that cannot be replaced (a folder with contents) stays as it
    // was, and no temporary copy is left beside it.
    fs::create_directories(m_folder / "taken" / "inner");
    EXPECT_THROW(file.SaveToFile(Path("taken")), CompoundError);
    EXPECT_TRUE(fs::is_directory(m_folder / "taken" / "inner"));
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_NO_THROW(file.SaveToBytes()); // the document is still whole
}

// The sectors go straight into the new file: a write failing part way (the
// file-size limit here, as a full disk would) fails the save, the old file
// stays whole and no partial copy is left beside it.
TEST_F(TempFolder, AWriteFailingPartWayFailsTheSave)
{
    const std::string path = Path("book.xls");
    MakeSample().SaveToFile(path);
    const std::uintmax_t before = fs::file_size(path);
    CompoundFile file = CompoundFile::Create();
    Put(file.Root(), u"Workbook", Pattern(1u << 20, 3));
    bool failed = false;
    {
        const PlatformTesting::CFileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Set());
        try {
            file.SaveToFile(path);
        } catch (const CompoundError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(fs::file_size(path), before);
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_TRUE(CompoundFile::Open(path, CompoundAccess::Read).Root().HasElement(u"Workbook"));
}

TEST_F(TempFolder, UnreadableOrForeignFilesGiveClearErrors)
{
    const auto expectCode = [](CompoundErrorCode code, const std::string& path) {
        try {
            CompoundFile::Open(path, CompoundAccess::Read);
            ADD_FAILURE() << "opened " << path;
        } catch (const CompoundError& error) {
            EXPECT_EQ(error.Code(), code) << error.what();
        }
    };
    expectCode(CompoundErrorCode::FileError, Path("missing.xls"));
    std::ofstream(Path("text.xls")) << "just some text, long enough to be more than nothing";
    expectCode(CompoundErrorCode::Corrupt, Path("text.xls"));
}

// Streams past the reader's piece size (1 MB) come back whole from a file,
// whether read into copies or pointing into the file's bytes.
TEST_F(TempFolder, AStreamMadeAsTheFileIsWrittenReadsBackWhole)
{
    // Sizes around the small-stream limit and past the allocation sectors
    // the file's header lists (109 of 128 sectors each).
    const size_t sizes[] = {0, 300, 4095, 4096, 5000, 70000, 7'400'000};
    for (const size_t size : sizes) {
        const CompoundFile file = MakeSample();
        std::vector<uint8_t> expected = Pattern(size, 40);
        file.SaveToFileMaking(Path("made.xls"), u"Workbook", [&](CompoundStream& out) {
            // Appended in pieces of uneven sizes, as a record writer does.
            for (size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 7 % 70001 + 1)
                out.Write(expected.data() + at, std::min(piece, size - at));
            EXPECT_EQ(out.Size(), size);
            // Bytes written before are read back and written again in place:
            // a record's length, a position learnt later.
            for (const size_t at : {size_t{0}, size / 2, size - 1}) {
                if (at >= size)
                    continue;
                uint8_t byte = 0;
                out.Seek(at);
                ASSERT_EQ(out.Read(&byte, 1), 1u);
                EXPECT_EQ(byte, expected[at]) << size << " " << at;
                expected[at] = static_cast<uint8_t>(~byte);
                out.Seek(at);
                out.Write(&expected[at], 1);
            }
            // A write past the end fills the gap with zeros.
            const uint8_t last = 0x5A;
            out.Seek(size + 10);
            out.Write(&last, 1);
            expected.resize(size + 10);
            expected.push_back(last);
            std::vector<uint8_t> whole(expected.size() + 5);
            out.Seek(0);
            EXPECT_EQ(out.Read(whole.data(), whole.size()), expected.size());
            whole.resize(expected.size());
            EXPECT_TRUE(whole == expected) << size;
            EXPECT_THROW(out.SetSize(1), CompoundError);
        });
        const CompoundFile saved = CompoundFile::Open(Path("made.xls"), CompoundAccess::Read);
        EXPECT_TRUE(Get(saved.Root(), u"Workbook") == expected) << size;
        const CompoundStorage vba = saved.Root().OpenStorage(u"_VBA_PROJECT_CUR", CompoundAccess::Read);
        EXPECT_EQ(Get(saved.Root(), u"\x05SummaryInformation"), Pattern(300, 2));
        EXPECT_EQ(Get(vba, u"PROJECTwm"), Pattern(4096, 4));
        EXPECT_EQ(Get(vba.OpenStorage(u"VBA", CompoundAccess::Read), u"Module\u00E91"), Pattern(9000, 6));
        // The document keeps the stream it had.
        EXPECT_EQ(Get(file.Root(), u"Workbook"), Pattern(70000, 1));
    }

    // A maker that fails leaves the target as it was and no copy behind.
    const std::vector<uint8_t> before = [&] {
        std::ifstream in(Path("made.xls"), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_THROW(MakeSample().SaveToFileMaking(Path("made.xls"), u"Workbook",
                                               [](CompoundStream& out) {
                                                   const std::vector<uint8_t> some = Pattern(100000, 1);
                                                   out.Write(some.data(), some.size());
                                                   throw std::runtime_error("the maker failed");
                                               }),
                 std::runtime_error);
    std::ifstream after(Path("made.xls"), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(after), {}), before);
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_THROW(MakeSample().SaveToFileMaking(Path("other.xls"), u"Missing", [](CompoundStream&) {}), CompoundError);
}

TEST_F(TempFolder, BigStreamsReadBackWhole)
{
    CompoundFile file = CompoundFile::Create();
    const std::vector<uint8_t> big = Pattern((5u << 19) + 3, 9);
    Put(file.Root(), u"Workbook", big);
    Put(file.Root(), u"Small", Pattern(5000, 8));
    const std::string path = Path("big.xls");
    file.SaveToFile(path);
    const CompoundFile reread = CompoundFile::Open(path, CompoundAccess::Read);
    EXPECT_EQ(Get(reread.Root(), u"Workbook"), big);
    EXPECT_EQ(Get(reread.Root(), u"Small"), Pattern(5000, 8));

    // Only a document that cannot change lends its bytes in place.
    const CompoundStream stream = reread.Root().OpenStream(u"Workbook", CompoundAccess::Read);
    ASSERT_NE(stream.ReadOnlyBytes(), nullptr);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), stream.ReadOnlyBytes()));
    const CompoundFile writable = CompoundFile::Open(path, CompoundAccess::ReadWrite);
    EXPECT_EQ(writable.Root().OpenStream(u"Workbook", CompoundAccess::Read).ReadOnlyBytes(), nullptr);
    EXPECT_EQ(file.Root().OpenStream(u"Workbook", CompoundAccess::Read).ReadOnlyBytes(), nullptr);
    // A document whose streams point into the file's bytes writes them out alike.
    const std::vector<uint8_t> again = reread.SaveToBytes();
    ExpectSameTree(file.Root(), CompoundFile::FromBytes(again.data(), again.size(), CompoundAccess::Read).Root());
}

// A reader done with the start of a big stream lent in place gives it back:
// what follows still reads as written, the given-back bytes are refused, and
// the other streams are untouched. Documents that may change keep every byte.
TEST_F(TempFolder, ReleasedStartOfALentStreamIsRefusedAndTheRestReads)
{
    CompoundFile file = CompoundFile::Create();
    const std::vector<uint8_t> big = Pattern((5u << 20) + 3, 9);
    Put(file.Root(), u"Workbook", big);
    Put(file.Root(), u"Small", Pattern(5000, 8));
    const std::string path = Path("released.xls");
    file.SaveToFile(path);
    const CompoundFile reread = CompoundFile::Open(path, CompoundAccess::Read);
    CompoundStream stream = reread.Root().OpenStream(u"Workbook", CompoundAccess::Read);
    ASSERT_NE(stream.ReadOnlyBytes(), nullptr);
    // Cuts inside pages: the first gives back no whole block of the file's
    // bytes yet, the second the blocks before it.
    for (const size_t cut : {(size_t{1} << 20) + 77, (size_t{4} << 20) + 4095}) {
        stream.ReleaseBefore(cut);
        EXPECT_TRUE(std::equal(big.begin() + static_cast<std::ptrdiff_t>(cut), big.end(), stream.ReadOnlyBytes() + cut));
        std::vector<uint8_t> tail(big.size() - cut);
        stream.Seek(cut);
        ASSERT_EQ(stream.Read(tail.data(), tail.size()), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), big.begin() + static_cast<std::ptrdiff_t>(cut)));
        uint8_t one = 0;
        stream.Seek(cut - 1);
        EXPECT_THROW(stream.Read(&one, 1), CompoundError);
    }
    EXPECT_EQ(Get(reread.Root(), u"Small"), Pattern(5000, 8));

    for (const CompoundFile& other : {CompoundFile::Open(path, CompoundAccess::ReadWrite), file}) {
        CompoundStream kept = other.Root().OpenStream(u"Workbook", CompoundAccess::Read);
        kept.ReleaseBefore(big.size());
        EXPECT_EQ(Get(other.Root(), u"Workbook"), big);
    }
}

// A lent stream's first and last blocks of the file's bytes also hold the
// file's header and the streams stored before and after it. Past the first
// block the stream's own pages there go back, and in the last block the
// pages behind the reader, but never the bytes beside the stream.
TEST_F(TempFolder, ALentStreamGivesBackOnlyItsOwnPagesAtItsEnds)
{
    CompoundFile file = CompoundFile::Create();
    const std::vector<uint8_t> big = Pattern((3u << 20) + 5, 7);
    Put(file.Root(), u"Before", Pattern(70000, 3));
    Put(file.Root(), u"Workbook", big);
    Put(file.Root(), u"After", Pattern(70000, 4));
    const std::string path = Path("ends.xls");
    file.SaveToFile(path);
    const CompoundFile reread = CompoundFile::Open(path, CompoundAccess::Read);
    CompoundStream stream = reread.Root().OpenStream(u"Workbook", CompoundAccess::Read);
    const uint8_t* bytes = stream.ReadOnlyBytes();
    ASSERT_NE(bytes, nullptr);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t block = kBulkBlockBytes;
    const uintptr_t headEnd = (base + block - 1) & ~(block - 1);
    const uintptr_t tailBlock = (base + big.size() - 1) & ~(block - 1);
    const uintptr_t ownFirst = (base + page - 1) & ~(page - 1);
    ASSERT_LT(ownFirst, headEnd) << "the stream starts on a block boundary";
    ASSERT_EQ(headEnd, tailBlock) << "the stream is meant to span two blocks";

    // Past the first block, then near the end, inside the last one.
    for (const size_t cut : {size_t(headEnd - base + 1), big.size() - 5000}) {
        stream.ReleaseBefore(cut);
        // mincore tells which pages are resident: none of the stream's own
        // before the cut.
        const uintptr_t ownLast = (base + cut) & ~(page - 1);
        std::vector<unsigned char> resident((ownLast - ownFirst) / page);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(ownFirst), ownLast - ownFirst, resident.data()), 0);
        EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char p) { return p & 1; }), 0) << cut;
        EXPECT_TRUE(std::equal(big.begin() + static_cast<std::ptrdiff_t>(cut), big.end(), bytes + cut)) << cut;
        EXPECT_EQ(Get(reread.Root(), u"Before"), Pattern(70000, 3));
        EXPECT_EQ(Get(reread.Root(), u"After"), Pattern(70000, 4));
    }
}

// A storage wider than any nesting limit: the sibling tree of its elements is
// no measure of depth, and each of them is found by name.
TEST(CompoundFile, LastSectorCutShortReadsAsPadded)
{
    const std::vector<uint8_t> bytes = MakeSample().SaveToBytes();
    ASSERT_EQ(bytes.size() % 512, 0u);
    // The writer ends the file with unused allocation-table entries; a copy
    // cut inside them reads as the same tree.
    size_t unused = 0;
    while (unused < 511 && bytes[bytes.size() - 1 - unused] == 0xFF)
        ++unused;
    ASSERT_GE(unused, 8u);
    for (size_t cut : {size_t{4}, unused / 4 * 4}) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut));
        const CompoundFile copy = CompoundFile::FromBytes(shorter.data(), shorter.size(), CompoundAccess::Read);
        ExpectSameTree(CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read).Root(), copy.Root());
    }
}

// Whatever a save writes, the reader opens again: a tree at the reader's
// limits round-trips, one element or one storage level more is refused by
// the save itself, with a message, instead of making a file nobody can open.
TEST(CompoundFile, SaveRefusesWhatTheReaderWouldRefuse)
{
    auto expectTooLarge = [](const CompoundFile& file) {
        try {
            file.SaveToBytes();
            ADD_FAILURE() << "saved a tree the reader refuses";
        } catch (const CompoundError& error) {
            EXPECT_EQ(error.Code(), CompoundErrorCode::TooLarge);
            EXPECT_NE(std::string(error.what()).find("could not be opened again"), std::string::npos);
        }
    };

    // The widest tree, its streams each a byte of their own, opens again
    // equal, found by names of any case. Saving this many streams is costly,
    // so the one tree serves both the round trip and the limit.
    CompoundFile wide = CompoundFile::Create();
    CompoundStorage folder = wide.Root().CreateStorage(u"Wide");
    constexpr int kStreams = 16384 - 2;  // with the root and the storage: the limit
    for (int i = 0; i < kStreams; ++i) {
        const std::string name = "s" + std::to_string(i);
        const uint8_t byte = static_cast<uint8_t>(i);
        folder.CreateStream(std::u16string(name.begin(), name.end())).Write(&byte, 1);
    }
    const std::vector<uint8_t> bytes = wide.SaveToBytes();
    const CompoundFile copy = CompoundFile::FromBytes(bytes.data(), bytes.size(), CompoundAccess::Read);
    const CompoundStorage wideCopy = copy.Root().OpenStorage(u"WIDE", CompoundAccess::Read);
    ASSERT_EQ(wideCopy.Elements().size(), static_cast<size_t>(kStreams));
    for (int i = 0; i < kStreams; ++i) {
        const std::string name = "S" + std::to_string(i);
        ASSERT_EQ(Get(wideCopy, std::u16string(name.begin(), name.end())), std::vector<uint8_t>{static_cast<uint8_t>(i)})
            << name;
    }
    folder.CreateStream(u"one more");
    expectTooLarge(wide);

    CompoundFile deep = CompoundFile::Create();
    CompoundStorage level = deep.Root();
    for (int depth = 1; depth <= 1024; ++depth)
        level = level.CreateStorage(u"d");
    const std::vector<uint8_t> deepBytes = deep.SaveToBytes();
    CompoundFile deepCopy = CompoundFile::FromBytes(deepBytes.data(), deepBytes.size(), CompoundAccess::Read);
    CompoundStorage reread = deepCopy.Root();
    for (int depth = 1; depth <= 1024; ++depth)
        reread = reread.OpenStorage(u"d", CompoundAccess::Read);
    level.CreateStorage(u"d");
    expectTooLarge(deep);
}
