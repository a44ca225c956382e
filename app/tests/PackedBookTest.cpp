// The packed workbook: finding the package in the program file, reading its
// entries and its image list, and start-up over good and damaged packages.
#include "AppTestSupport.h"

#include "app/ImageList.h"
#include "app/OpenPackedBook.h"
#include "app/PackedStorage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/CustomIcons.h"
#include "model/Storage.h"
#include "workbook/Factory.h"

#include <functional>

namespace AppTest {
namespace {

using Quillan::CFrames;

// The undamaged package the other cases start from: kBookXml is its only entry, so it is also
// entry 0.
Bytes GoodArchive() { return MakeArchive({{"book.xml", kBookXml}}); }

// One way to spoil a program file. The bytes come from a function, so each file is built only when
// its case runs, under that case's trace.
struct DamageCase {
    const char* name;
    std::function<Bytes()> program;
};

// Finds the central directory's record of the first entry.
std::size_t CentralRecord(const Bytes& archive)
{
    // Writing the bound as i + 4 keeps the four-byte read inside the archive and also holds for
    // one shorter than four bytes, where size() - 4 would wrap round.
    for (std::size_t i = 0; i + 4 <= archive.size(); ++i)
        if (GetLe(archive, i, 4) == 0x02014b50)
            return i;
    // With no record the result is the archive's size, which is no usable offset. Callers write at
    // record + 16 without checking, so they must pass an archive that has an entry.
    return archive.size();
}

// Apart from the last case, which has no section at all, each case goes through AddResources and
// spoils one thing, either in the package before it is added or in the finished file through
// resourcesHeader.
std::vector<DamageCase> DamageCases()
{
    return {
        {"trailer length 0",
         [] {
             ProgramFile file = AddResources(MinimalElf(), WithTrailer(GoodArchive()));
             // Section offset plus size gives the end of the package. WithTrailer puts two 4-byte
             // numbers there, so L lies at end - 8 and the closing 1 at end - 4; only L is
             // overwritten.
             const std::size_t end = GetLe(file.bytes, file.resourcesHeader + kSectionOffset, 8) +
                                     GetLe(file.bytes, file.resourcesHeader + kSectionSize, 8);
             PutLe(file.bytes, end - 8, 0, 4);
             return file.bytes;
         }},
        {"trailer length past the file",
         [] {
             ProgramFile file = AddResources(MinimalElf(), WithTrailer(GoodArchive()));
             const std::size_t end = GetLe(file.bytes, file.resourcesHeader + kSectionOffset, 8) +
                                     GetLe(file.bytes, file.resourcesHeader + kSectionSize, 8);
             // 0x7FFFFFF0 is far larger than the file yet still positive as a signed 32-bit
             // number, so the case does not turn into one about a negative length.
             PutLe(file.bytes, end - 8, 0x7FFFFFF0, 4);
             return file.bytes;
         }},
        {"section overlapping the name table",
         [] {
             ProgramFile file = AddResources(MinimalElf(), WithTrailer(GoodArchive()));
             const std::size_t size = GetLe(file.bytes, file.resourcesHeader + kSectionSize, 8);
             // AddResources puts the name table directly after the data, with no padding. Eight
             // more bytes therefore take in the first 8 of its 17 bytes, and the section's last 8
             // bytes are no longer the trailer.
             PutLe(file.bytes, file.resourcesHeader + kSectionSize, size + 8, 8);
             return file.bytes;
         }},
        {"section running past the file",
         [] {
             ProgramFile file = AddResources(MinimalElf(), WithTrailer(GoodArchive()));
             // The size alone equals the whole file's length. As the section starts at an offset
             // above zero, offset plus size must end past the file.
             PutLe(file.bytes, file.resourcesHeader + kSectionSize, file.bytes.size(), 8);
             return file.bytes;
         }},
        {"no ZIP archive",
         [] {
             const std::string text = "not an archive at all, only text";
             // The trailer is right for this text (L is 32), so the section and its length are in
             // order and just the archive itself is not there.
             return AddResources(MinimalElf(), WithTrailer(Bytes(text.begin(), text.end()))).bytes;
         }},
        {"no entry 0", [] { return AddResources(MinimalElf(), WithTrailer(MakeArchive({}))).bytes; }},
        {"bad CRC of the book",
         [] {
             Bytes archive = GoodArchive();
             const std::size_t record = CentralRecord(archive);
             // The CRC field is 16 bytes into a central directory record. XOR with a nonzero value
             // is sure to change it, whatever the right CRC is, while the entry's data stays as it
             // was.
             PutLe(archive, record + 16, GetLe(archive, record + 16, 4) ^ 0x5A5A5A5A, 4);
             return AddResources(MinimalElf(), WithTrailer(archive)).bytes;
         }},
        {"no .rsrc section", [] { return MinimalElf(); }},
    };
}

using PackedStartUp = CStartedProgram;

// The package is added to the running test's own executable, so the section is also looked for in
// a full-sized ELF file and not just in the tiny one from MinimalElf.
TEST_F(PackedStartUp, AGoodPackageOpensOneBookNamedAfterTheProgramFile)
{
    ASSERT_TRUE(StartOn(AddResources(OwnProgram(), WithTrailer(GoodArchive())).bytes));
    auto& books = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(books.Count(), 1u);
    // The book is named by the program file's path, not by the entry name book.xml.
    EXPECT_EQ(books.Item(0)->Name(), Utils::DecodeUtf8(programPath));
    EXPECT_EQ(books.Item(0)->GetSheets().Count(), 2u);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(CFrames::Count(), 1u);
}

// Each case gets its own program object, and the messages are cleared first so that the count of
// one belongs to this case alone. The checks are EXPECT, not ASSERT, so a failed one still reaches
// ExitInstance and the remaining cases.
TEST_F(PackedStartUp, EveryDamageLeavesNoBookAndSaysInvalidFileOnce)
{
    for (const DamageCase& damage : DamageCases()) {
        SCOPED_TRACE(damage.name);
        Quillan::CQuillanApp program;
        messages.clear();
        program.SetProgramPath(WriteProgram(damage.program()));
        EXPECT_FALSE(program.InitInstance());
        EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 0u);
        EXPECT_EQ(Count(u"Invalid file"), 1);
        EXPECT_EQ(CFrames::Count(), 0u);
        program.ExitInstance();
    }
    Stop();
}

// The list breaks off inside an attribute. Unlike damage to entry 0, this must not stop start-up:
// the book still opens.
TEST_F(PackedStartUp, AMalformedImageListIsEmptyAndTheBookLoads)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}, {"images/contents.xml", "<xml><Images><Image File="}})));
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u);
}

// A storage that keeps what the loader handed it.
class CRecordingStorage : public Spreadsheet::Storage {
public:
    // Reads until Read returns 0, in pieces of 7 bytes, so that a longer entry takes several calls
    // and the stream has to keep its position. The book is left untouched, and any content counts
    // as loaded.
    bool LoadFromStream(Spreadsheet::ReadableStream& stream, Spreadsheet::Book&) override
    {
        char piece[7];
        while (std::size_t n = stream.Read(sizeof piece, piece))
            read.append(piece, n);
        return true;
    }
    std::string read;
};

// Sets up a bare model application without the program's start-up or frames, so OpenPackedBook can
// be called directly and its effects read from the application and the recording storage.
class PackedEntries : public ::testing::Test {
protected:
    PackedEntries()
    {
        auto* application = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(application);
        // The pointer is still used below, so the reference kept by SetInstance must hold the
        // object alive; releasing before that call would leave nothing to hold it.
        application->Release();
        application->SetFactory(Spreadsheet::SharedPtr<Spreadsheet::Factory>::Adopt(new WbLib::CFactory));
        storage = Spreadsheet::SharedPtr<CRecordingStorage>::Adopt(new CRecordingStorage);
        // The application gets a second pointer to the same object, so the tests can read through
        // the fixture's pointer what the loader passed in.
        application->GetStorages().Add(u".xml", u"Recording",
                                       Spreadsheet::SharedPtr<Spreadsheet::Storage>(storage.Get()));
    }
    // The instance is global, so it is cleared for the next test. This body runs before the
    // storage member is destroyed.
    ~PackedEntries() override { Spreadsheet::Application::SetInstance(nullptr); }

    Spreadsheet::SharedPtr<CRecordingStorage> storage;
};

// The image list comes first here and book.xml second. The recording storage would accept either,
// so comparing the text shows that position decides and not the name.
TEST_F(PackedEntries, EntryZeroGoesToTheLoaderWhateverItsName)
{
    const std::string list = "<?xml version=\"1.0\"?><Images><Image File=\"a.png\" Name=\"A\"/></Images>";
    const ProgramFile file =
        AddResources(MinimalElf(), WithTrailer(MakeArchive({{"images/contents.xml", list}, {"book.xml", "x"}})));
    Quillan::OpenPackedBook(file.bytes, "/opt/demo/brindle");
    EXPECT_EQ(storage->read, list);
    ASSERT_EQ(Spreadsheet::Application::Instance().GetBooks().Count(), 1u);
    EXPECT_EQ(Spreadsheet::Application::Instance().GetBooks().Item(0)->Name(), u"/opt/demo/brindle");
}

// Covers three outcomes: logo.png has bytes and is added, gone.png has no entry, and empty.png has
// an entry of zero bytes. File names in the list are relative to images/, and the list starts with
// a UTF-8 byte order mark, which must not spoil the parse.
TEST_F(PackedEntries, ListedImagesJoinTheCustomImagesAndMissingOnesAreSkipped)
{
    const std::string list = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<Images><Image File=\"logo.png\" Name=\"Logo\"/>"
                             "<Image File=\"gone.png\" Name=\"Gone\"/><Image File=\"empty.png\" Name=\"Empty\"/>"
                             "</Images>";
    const ProgramFile file = AddResources(
        MinimalElf(), WithTrailer(MakeArchive({{"book.xml", "x"},
                                               {"images/contents.xml", list},
                                               {"images/logo.png", "PNG bytes"},
                                               {"images/empty.png", ""}})));
    Quillan::OpenPackedBook(file.bytes, "/opt/demo/brindle");
    auto& icons = Spreadsheet::Application::Instance().GetCustomIcons();
    EXPECT_GE(icons.Find(u"Logo"), Spreadsheet::CustomIcons::FirstCustomId);
    // Checked apart from the lower bound, so that None cannot pass merely because of where its
    // number lies.
    EXPECT_NE(icons.Find(u"Logo"), Spreadsheet::CustomIcons::None);
    EXPECT_EQ(icons.Find(u"Gone"), Spreadsheet::CustomIcons::None);
    EXPECT_EQ(icons.Find(u"Empty"), Spreadsheet::CustomIcons::None);
}

TEST_F(PackedEntries, OnlyTheExactlyNamedEntryIsTheImageList)
{
    const std::string list = "<?xml version=\"1.0\"?><Images><Image File=\"logo.png\" Name=\"Logo\"/></Images>";
    const ProgramFile file = AddResources(
        MinimalElf(), WithTrailer(MakeArchive({{"book.xml", "x"},
                                               {"Images/contents.xml", list},
                                               {"images/logo.png", "PNG bytes"}})));
    Quillan::OpenPackedBook(file.bytes, "/opt/demo/brindle");
    EXPECT_EQ(Spreadsheet::Application::Instance().GetCustomIcons().Find(u"Logo"), Spreadsheet::CustomIcons::None);
}

TEST(PackedStream, ReadsContinueAndPastTheEndGiveTheRestThenNothing)
{
    const ProgramFile file = AddResources(MinimalElf(), WithTrailer(MakeArchive({{"book.xml", "0123456789"}})));
    Quillan::CPackedStorage storage;
    ASSERT_TRUE(storage.OpenBytes(file.bytes));
    CstSharedPtr<Quillan::CPackedStream> stream = storage.OpenEntry(0);
    ASSERT_TRUE(stream);
    // The stream has a fixed name, whichever entry it reads.
    EXPECT_EQ(stream->Name(), u"PackedData");
    EXPECT_NE(stream->Cast(Spreadsheet::ReadableStream::TypeId()), nullptr);
    char buffer[16] = {};
    EXPECT_EQ(stream->Read(4, buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are gone, so a request for 16 returns the 6 that are left, and the
    // next returns 0 without an error.
    EXPECT_EQ(stream->Read(16, buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(stream->Read(16, buffer), 0u);
    // The archive has one entry, so index 1 gives an empty pointer, as does a name that differs in
    // case.
    EXPECT_FALSE(storage.OpenEntry(1));
    EXPECT_FALSE(storage.OpenEntry("BOOK.XML"));
    EXPECT_TRUE(storage.OpenEntry("book.xml"));
}

// One flipped CRC bit does not stop the archive or the entry from being opened; it shows in
// VerifyEntry and when the data is read. The 6000-byte buffer exceeds the 5000-byte entry, so a
// single read covers it all. After the exception the stream gives 0 bytes.
TEST(PackedStream, ADamagedEntryFailsTheRead)
{
    Bytes archive = MakeArchive({{"book.xml", std::string(5000, 'a')}});
    const std::size_t record = CentralRecord(archive);
    PutLe(archive, record + 16, GetLe(archive, record + 16, 4) ^ 1, 4);
    const ProgramFile file = AddResources(MinimalElf(), WithTrailer(archive));
    Quillan::CPackedStorage storage;
    ASSERT_TRUE(storage.OpenBytes(file.bytes));
    EXPECT_FALSE(storage.VerifyEntry(0));
    CstSharedPtr<Quillan::CPackedStream> stream = storage.OpenEntry(0);
    std::vector<char> buffer(6000);
    EXPECT_THROW(stream->Read(buffer.size(), buffer.data()), Serialization::CException);
    EXPECT_EQ(stream->Read(buffer.size(), buffer.data()), 0u);
}

// The fuzz target's seeds, made by scripts/pack_book.py --elf, are what they
// say they are.
TEST(PackedSeeds, TheSeedsCarryTheirPackages)
{
    const std::string folder = BRINDLE_PACKED_SEEDS;
    Quillan::CPackedStorage storage;
    const Bytes withImages = ReadBytes(folder + "/book-with-images.elf");
    ASSERT_TRUE(storage.OpenBytes(withImages));
    EXPECT_TRUE(storage.VerifyEntry(0));
    EXPECT_TRUE(storage.OpenEntry("images/contents.xml"));
    EXPECT_TRUE(storage.OpenEntry("images/dot.png"));
    const Bytes lengthZero = ReadBytes(folder + "/length-zero.elf");
    // A fresh storage is used, so the package opened above has no part in the result.
    EXPECT_FALSE(Quillan::CPackedStorage().OpenBytes(lengthZero));
}

// The images are the expected file and name pairs in document order; an empty list means that
// nothing in the XML counts.
struct ListCase {
    const char* name;
    std::string xml;
    std::vector<std::pair<std::string, std::u16string>> images;
};

TEST(ImageList, OnlyImagesInsideImagesWithFileAndNameCount)
{
    // Images counts as the root or directly under an xml wrapper, but not inside Other. Extra
    // attributes and child elements are ignored. The malformed case holds one complete Image
    // before the break and still expects none, so a list is taken whole or not at all.
    const std::vector<ListCase> cases = {
        {"declaration", "<?xml version=\"1.0\"?><Images><Image File=\"a.png\" Name=\"A\" Other=\"x\"/></Images>",
         {{"a.png", u"A"}}},
        {"wrapper", "<xml><Images><Image File=\"a.png\" Name=\"A\"><Child a=\"1\"/></Image></Images></xml>",
         {{"a.png", u"A"}}},
        {"empty name or file",
         "<?xml version=\"1.0\"?><Images><Image File=\"\" Name=\"A\"/><Image File=\"b.png\" Name=\"\"/>"
         "<Image File=\"c.png\"/></Images>",
         {}},
        {"outside Images",
         "<?xml version=\"1.0\"?><Image File=\"a.png\" Name=\"A\"/>"
         "<Other><Images><Image File=\"b.png\" Name=\"B\"/></Images></Other>",
         {}},
        {"two lists", "<xml><Images><Image File=\"a.png\" Name=\"A\"/></Images><Images>"
                      "<Image File=\"b.png\" Name=\"B\"/></Images></xml>",
         {{"a.png", u"A"}, {"b.png", u"B"}}},
        {"malformed", "<?xml version=\"1.0\"?><Images><Image File=\"a.png\" Name=\"A\"/><Image", {}},
        {"no XML at all", "just text", {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto images =
            Quillan::ParseImageList({reinterpret_cast<const std::uint8_t*>(c.xml.data()), c.xml.size()});
        // Must be an ASSERT: the loop below indexes both lists by the same i and would run past
        // the shorter one.
        ASSERT_EQ(images.size(), c.images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].file, c.images[i].first);
            EXPECT_EQ(images[i].name, c.images[i].second);
        }
    }
}

} // namespace
} // namespace AppTest
