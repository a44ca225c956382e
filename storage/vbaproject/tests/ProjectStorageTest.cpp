// Loading and saving whole projects: dir records and module streams as
// written, the round trip through our writer, damaged storages and the
// project's own code page.

#include "VbaProjectTestSupport.h"
#include "foundation/CharCase.h"
#include "storage/vbaproject/Compression.h"
#include "storage/vbaproject/DirStream.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <algorithm>
#include <memory>

using namespace VbaProjectTesting;

namespace {

// The tests build a book, save it into a fresh storage and either look at the bytes of the streams
// or load them into a second book and compare the two. Damaged or foreign input is made by saving
// a good project first and then overwriting one stream or editing the decompressed dir, so
// everything around the damage stays valid. Two results of a load are kept apart: its return
// value, and the project's Incomplete flag, which can be set even when the load gives true.
class ProjectStorage : public ProjectStorageFixture {
protected:
    // The match may start at any offset, so a pattern has to carry a record's identifier and size
    // as well as its value; a bare value could turn up inside another record. An empty pattern
    // matches any non-empty stream.
    static bool Contains(const Bytes& bytes, const Bytes& pattern)
    {
        return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
    }

    // Saves into a storage of its own, so nothing from an earlier save can satisfy a search, and
    // decompresses the stream because record bytes can't be looked for in compressed form.
    static Bytes SavedDir(Book& book)
    {
        const ComUtils::Storage storage = NewStorage();
        VbStg::Save::Project(storage, book);
        return Decompressed(StreamBytes(storage, u"VBA/dir"));
    }

    // Applies an edit to the decompressed "dir" of a storage.
    template <class Edit>
    static void EditDir(const ComUtils::Storage& storage, Edit edit)
    {
        // The stream is compressed as a whole, so a record can only be changed by unpacking,
        // editing and packing again. The edit gets the vector by reference and may change its
        // length. The lambdas passed in return nothing, which the ASSERT macros need; a failed one
        // leaves the lambda alone, and the test goes on.
        Bytes dir = Decompressed(StreamBytes(storage, u"VBA/dir"));
        edit(dir);
        ReplaceStream(storage, u"VBA/dir", VbStg::Compression::Compress(dir));
    }

    // Copies names and values out of the shared pointers, so that comparing two lists compares
    // text and order and not the addresses of the attribute objects.
    static std::vector<std::pair<std::u16string, std::u16string>> AttributesOf(const Vba::Module& module)
    {
        std::vector<std::pair<std::u16string, std::u16string>> list;
        for (const SharedPtr<Vba::ModuleAttribute>& attribute : module.Attributes())
            list.emplace_back(attribute->Name(), attribute->Value());
        return list;
    }
};

// 16-bit identifier then a 32-bit zero, as the dir writes its markers.
Bytes Marker(std::uint8_t id) { return {id, 0, 0, 0, 0, 0}; }

// Joining records into one pattern makes a search prove that they follow each other directly;
// searching for each one alone would accept them in any order with other records between them.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// Checks the project twice: first field by field in the loaded model, which tells what was lost,
// then by saving that model and comparing all streams, which catches whatever the field checks
// leave out.
TEST_F(ProjectStorage, RoundTripKeepsEveryStreamAndModule)
{
    SharedPtr<Book> original = RichBook();
    const ComUtils::Storage first = NewStorage();
    VbStg::Save::Project(first, *original);

    // The target needs its sheets before the load, since document modules go into modules the book
    // already has; the equal module counts below depend on that.
    SharedPtr<Book> loaded = NewBook({u"Sheet1", u"Sheet2"});
    ASSERT_TRUE(VbStg::Load::Project(first, *loaded));
    EXPECT_FALSE(loaded->GetProject().Incomplete());
    // Load problems are written to the console, so empty text means that nothing was reported, not
    // even a problem the load could get past.
    EXPECT_EQ(loaded->GetConsole().Text(), u"");

    const Vba::Modules& modules = original->GetProject().Modules();
    ASSERT_EQ(loaded->GetProject().Modules().Count(), modules.Count());
    // Modules are looked up by name here, so this loop says nothing about their order; the
    // comparison of the streams at the end does.
    for (const SharedPtr<Vba::Module>& module : modules) {
        SCOPED_TRACE(Utils::ToUtf8(module->Name()));
        const Vba::Module* copy = FindModule(*loaded, module->Name());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Code(), module->Code());
        EXPECT_EQ(AttributesOf(*copy), AttributesOf(*module));
        EXPECT_EQ(copy->DocString(), module->DocString());
        EXPECT_EQ(copy->HelpContext(), module->HelpContext());
    }
    // The document modules were filled in place, not added again.
    EXPECT_EQ(loaded->Module()->Code(), original->Module()->Code());
    EXPECT_EQ(loaded->GetSheets().Item(std::uint32_t{1})->Module()->Code(),
              original->GetSheets().Item(std::uint32_t{1})->Module()->Code());
    // The kind of a module has to survive as well as its text: Module1 must come back as a code
    // module and Counter as an object module.
    EXPECT_NE(Spreadsheet::Cast::To<Vba::CodeModule>(FindModule(*loaded, u"Module1")), nullptr);
    EXPECT_NE(Spreadsheet::Cast::To<Vba::ObjectModule>(FindModule(*loaded, u"Counter")), nullptr);

    const Vba::ProjectSettings& settings = loaded->GetProject().Settings();
    EXPECT_EQ(settings.docString, u"Sales book");
    EXPECT_EQ(settings.constants, u"DEBUG = 1");
    const Vba::ExternalReferences& references = loaded->GetProject().References();
    ASSERT_EQ(references.Count(), 3u);
    // References keep their saved order, so the fixed positions 2 and 1 are part of what is
    // tested. The dynamic_cast gives null when an entry came back as another kind.
    const auto* control = dynamic_cast<const Vba::References::Control*>(references.Item(2).Get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->name, u"MSForms");
    EXPECT_EQ(control->extendedName, u"MSForms");
    EXPECT_EQ(control->cookie, 0x12345678u);
    // The last of the 16 GUID bytes is checked because a read that starts too early or stops short
    // would get this one wrong.
    EXPECT_EQ(control->typeLibraryGuid[15], 0x1F);
    const auto* project = dynamic_cast<const Vba::References::Project*>(references.Item(1).Get());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->relativeLibraryId, u"*\\CTools.xlam");
    EXPECT_EQ(project->minorVersion, 7);

    const ComUtils::Storage second = NewStorage();
    VbStg::Save::Project(second, *loaded);
    // Equal streams need a save whose output depends on the project alone: a time or a random
    // value written into any stream would fail here even if every module came back intact.
    EXPECT_EQ(AllStreams(second), AllStreams(first));
}

TEST_F(ProjectStorage, SavingTwiceIntoOneStorageGivesTheSameContent)
{
    SharedPtr<Book> book = RichBook();
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    const auto once = AllStreams(storage);
    // A stream that belongs to no project is put in between the saves. It must be gone afterwards,
    // so a save has to clear the storage and not just overwrite the streams it writes itself.
    ComUtils::WriteStream(storage, u"Stale", Bytes{1, 2, 3});
    VbStg::Save::Project(storage, *book);
    EXPECT_EQ(AllStreams(storage), once);
}

// Pins the bytes themselves, which a round trip can't do: a reader and a writer that share the
// same mistake would still agree with each other.
TEST_F(ProjectStorage, DirRecordsAsWritten)
{
    SharedPtr<Book> book = NewBook({});
    Vba::Module& locked = AddModule(*book, true, u"Locked", u"Sub A()\r\nEnd Sub");
    locked.SetReadOnly(true);
    locked.SetPrivate(true);
    // The module's own cookie must not reach the file. The writer puts 0xFFFF in the record
    // instead, and the search for 0x34, 0x12, the little-endian form of 0x1234, must fail.
    locked.SetCookie(0x1234);
    const Bytes dir = SavedDir(*book);
    // The four markers have to stand side by side in this order: the type of a code module, the
    // read-only flag, the private flag and the end of the module's records.
    EXPECT_TRUE(Contains(dir, Concat({Marker(0x21), Marker(0x25), Marker(0x28), Marker(0x2B)})));
    EXPECT_TRUE(Contains(dir, Bytes{0x13, 0, 2, 0, 0, 0, 0xFF, 0xFF})); // project cookie
    EXPECT_TRUE(Contains(dir, Bytes{0x2C, 0, 2, 0, 0, 0, 0xFF, 0xFF})); // module cookie
    EXPECT_FALSE(Contains(dir, Bytes{0x2C, 0, 2, 0, 0, 0, 0x34, 0x12}));
    EXPECT_TRUE(Contains(dir, Marker(0x10)));
}

// Runs once without and once with an extended name. The empty case matters because the optional
// name records must then be absent altogether, not written with size zero.
TEST_F(ProjectStorage, ControlReferenceWritesItsExtendedNameOnlyWhenItHasOne)
{
    for (const std::u16string extended : {u"", u"Ext"}) {
        SharedPtr<Book> book = NewBook({});
        auto control = MakeShared<Vba::References::Control>();
        control->name = u"Ctl";
        control->twiddledLibraryId = u"T";
        control->extendedName = extended;
        control->extendedLibraryId = u"E";
        book->GetProject().References().Insert(control);
        const Bytes dir = SavedDir(*book);
        // Twiddled record: size 11, the text "T", six reserved zero bytes.
        const Bytes twiddled{0x2F, 0, 11, 0, 0, 0, 1, 0, 0, 0, 'T', 0, 0, 0, 0, 0, 0};
        // Size 31 is the 4-byte text length, 1 byte for "E", 6 reserved bytes, the 16-byte GUID
        // and the 4-byte cookie. The pattern stops after the text, so the bytes behind it are not
        // compared.
        const Bytes extendedStart{0x30, 0, 31, 0, 0, 0, 1, 0, 0, 0, 'E'};
        // The name is stored twice: 3 bytes in the project's code page, then 6 bytes of UTF-16.
        // With no extended name this part is empty, and the pattern then demands that the 0x30
        // record directly follows the twiddled one.
        const Bytes name = extended.empty() ? Bytes{}
                                            : Bytes{0x16, 0, 3, 0, 0, 0, 'E', 'x', 't', 0x3E, 0, 6, 0, 0, 0, 'E', 0, 'x', 0, 't', 0};
        EXPECT_TRUE(Contains(dir, Concat({twiddled, name, extendedStart}))) << extended.size();

        // The reader has to cope with both layouts, and the extended name must not replace the
        // reference's own name: in the second pass "Ctl" and "Ext" have to come back separately.
        SharedPtr<Book> loaded = NewBook({});
        const ComUtils::Storage storage = NewStorage();
        VbStg::Save::Project(storage, *book);
        ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
        const auto* back = dynamic_cast<const Vba::References::Control*>(loaded->GetProject().References().Item(0).Get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name, u"Ctl");
        EXPECT_EQ(back->extendedName, extended);
        EXPECT_EQ(back->extendedLibraryId, u"E");
    }
}

// The three lines cover a plain attribute, one with a lower-case keyword and extra blanks, and one
// without a value. The last becomes no attribute, yet it doesn't stay in the code either.
TEST_F(ProjectStorage, AttributeLinesBecomeAttributesWithTheirQuotes)
{
    SharedPtr<Book> book = NewBook({});
    const std::string source = "Attribute VB_Name = \"Module1\"\r\n"
                               "attribute   VB_Description =   \"Totals\"  \r\n"
                               "Attribute NoValue\r\n"
                               "Sub Total()\r\nEnd Sub\r\n";
    // The module is saved with dummy text only to get its dir records and its stream; the stream
    // is then replaced by the hand-written source. The writer records a text offset of 0, so the
    // new stream is read from its first byte.
    AddModule(*book, true, u"Module1", u"x");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    ReplaceStream(storage, u"VBA/Module1",
                  VbStg::Compression::Compress(std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size())));

    SharedPtr<Book> loaded = NewBook({});
    ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
    const Vba::Module* module = FindModule(*loaded, u"Module1");
    ASSERT_NE(module, nullptr);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"VB_Name", u"\"Module1\""}, {u"VB_Description", u"\"Totals\""}};
    EXPECT_EQ(AttributesOf(*module), expected);
    EXPECT_EQ(module->Code(), u"Sub Total()\r\nEnd Sub\r\n");
}

// Projects saved on other platforms end their lines in LF or CR alone: the
// attributes still come off the code, and a save keeps the code as it was.
TEST_F(ProjectStorage, AttributesEndingInLfOrCrAloneComeOffTheCode)
{
    // The same line end is used for the attributes and the code, so a reader that splits at CR LF
    // only would find a single long line and no attributes at the right place.
    for (const std::string lineEnd : {"\n", "\r"}) {
        SharedPtr<Book> book = NewBook({});
        const std::string code = "Sub Total()" + lineEnd + "End Sub" + lineEnd;
        const std::string source = "Attribute VB_Name = \"Module1\"" + lineEnd +
                                   "Attribute VB_Description = \"Totals\"" + lineEnd + code;
        AddModule(*book, true, u"Module1", u"x");
        const ComUtils::Storage storage = NewStorage();
        VbStg::Save::Project(storage, *book);
        ReplaceStream(storage, u"VBA/Module1",
                      VbStg::Compression::Compress(
                          std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size())));

        SharedPtr<Book> loaded = NewBook({});
        ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
        const Vba::Module* module = FindModule(*loaded, u"Module1");
        ASSERT_NE(module, nullptr);
        const std::vector<std::pair<std::u16string, std::u16string>> expected = {
            {u"VB_Name", u"\"Module1\""}, {u"VB_Description", u"\"Totals\""}};
        EXPECT_EQ(AttributesOf(*module), expected);
        EXPECT_EQ(Utils::ToUtf8(module->Code()), code);

        // The second trip goes through our own writer, which puts the attributes in front of code
        // that still has its bare LF or CR. They must come off again without taking any code along
        // or changing its line ends.
        const ComUtils::Storage saved = NewStorage();
        VbStg::Save::Project(saved, *loaded);
        SharedPtr<Book> reloaded = NewBook({});
        ASSERT_TRUE(VbStg::Load::Project(saved, *reloaded));
        ASSERT_NE(FindModule(*reloaded, u"Module1"), nullptr);
        EXPECT_EQ(Utils::ToUtf8(FindModule(*reloaded, u"Module1")->Code()), code);
        EXPECT_EQ(AttributesOf(*FindModule(*reloaded, u"Module1")), expected);
    }
}

TEST_F(ProjectStorage, TextOffsetAtTheStreamEndMeansNoCode)
{
    SharedPtr<Book> book = NewBook({});
    AddModule(*book, true, u"Cached", u"Sub A()\r\nEnd Sub");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    // A stream of 12 bytes of compiled code and no source; the dir's text
    // offset (record 0x0031 of the last module) points at its end.
    ReplaceStream(storage, u"VBA/Cached", Bytes(12, 0xAB));
    // The record is 2 bytes of identifier, 4 of size and 4 of value, so index 6 is the low byte of
    // the offset. Changing it from 0 to 12 leaves 12 - 12 = 0 bytes of source. find_end takes the
    // last match because the module added last is the one wanted.
    EditDir(storage, [](Bytes& dir) {
        const Bytes offsetRecord{0x31, 0, 4, 0, 0, 0, 0, 0, 0, 0};
        auto at = std::find_end(dir.begin(), dir.end(), offsetRecord.begin(), offsetRecord.end());
        ASSERT_NE(at, dir.end());
        at[6] = 12;
    });
    SharedPtr<Book> loaded = NewBook({});
    ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
    const Vba::Module* module = FindModule(*loaded, u"Cached");
    ASSERT_NE(module, nullptr);
    // The 0xAB bytes are no compressed data, as that starts with 0x01, so reading the stream from
    // any earlier position would be reported as damage. An offset equal to the stream size is
    // valid and means empty code.
    EXPECT_EQ(module->Code(), u"");
    EXPECT_FALSE(loaded->GetProject().Incomplete()) << Utils::ToUtf8(loaded->GetConsole().Text());
}

TEST_F(ProjectStorage, DocumentModuleFillsTheSheetModuleWhatEverItsCase)
{
    SharedPtr<Book> source = NewBook({u"Sheet1"});
    // The file says "sheet1" and the target book "Sheet1". The load has to match them without
    // regard to case; an exact comparison would add a second module and leave the sheet's own one
    // empty.
    source->GetSheets().Item(std::uint32_t{0})->SetCodeName(u"sheet1");
    source->GetSheets().Item(std::uint32_t{0})->Module()->SetCode(u"' from the file");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *source);

    SharedPtr<Book> target = NewBook({u"Sheet1"});
    const unsigned before = target->GetProject().Modules().Count();
    ASSERT_TRUE(VbStg::Load::Project(storage, *target));
    EXPECT_EQ(target->GetProject().Modules().Count(), before);
    Vba::ObjectModule* sheetModule = target->GetSheets().Item(std::uint32_t{0})->Module();
    // Only the code is taken over; the name keeps the spelling of the book being loaded into.
    EXPECT_EQ(sheetModule->Name(), u"Sheet1");
    EXPECT_EQ(sheetModule->Code(), u"' from the file");
}

TEST_F(ProjectStorage, MissingStreamsGiveFalse)
{
    SharedPtr<Book> book = NewBook({});
    // Nothing at all: no project, nothing to protect.
    EXPECT_FALSE(VbStg::Load::Project(NewStorage(), *book));
    // A new book without sheets already has one module, so a count of 1 means that the load added
    // nothing.
    EXPECT_EQ(book->GetProject().Modules().Count(), 1u);
    // A missing project is not a damaged one. Setting the flag here would block later saves of a
    // book that never had anything to lose.
    EXPECT_FALSE(book->GetProject().Incomplete());

    // PROJECT without VBA: its properties are kept.
    const ComUtils::Storage onlyInfo = NewStorage();
    const std::string info = "ID=\"{ABC}\"\r\nDescription=\"Kept\"\r\n";
    ComUtils::WriteStream(onlyInfo, u"PROJECT", Bytes(info.begin(), info.end()));
    // False doesn't mean that the book is unchanged: the properties read from PROJECT stay, with
    // the quotes around their values removed.
    EXPECT_FALSE(VbStg::Load::Project(onlyInfo, *book));
    EXPECT_EQ(book->GetProject().Settings().description, u"Kept");
    EXPECT_EQ(book->GetProject().Settings().projectId, u"{ABC}");

    // VBA without PROJECT: nothing is read.
    SharedPtr<Book> other = NewBook({});
    const ComUtils::Storage noInfo = NewStorage();
    VbStg::Save::Project(noInfo, *RichBook());
    // The rich project has several modules and references in its VBA storage, so finding just the
    // book's own module and no reference shows that the dir was not read without PROJECT.
    ComUtils::DestroyElement(noInfo, u"PROJECT");
    EXPECT_FALSE(VbStg::Load::Project(noInfo, *other));
    EXPECT_EQ(other->GetProject().Modules().Count(), 1u);
    EXPECT_TRUE(other->GetProject().References().Empty());
}

TEST_F(ProjectStorage, FailedLoadIsReportedAndBlocksTheSave)
{
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *RichBook());
    // The dir ends in the middle of the module records.
    EditDir(storage, [](Bytes& dir) { dir.resize(dir.size() - 40); });
    // The snapshot is taken after the cut, because the refused save has to leave the damaged
    // streams exactly as they are.
    const auto before = AllStreams(storage);

    SharedPtr<Book> book = NewBook({u"Sheet1", u"Sheet2"});
    EXPECT_FALSE(VbStg::Load::Project(storage, *book));
    EXPECT_TRUE(book->GetProject().Incomplete());
    EXPECT_NE(book->GetConsole().Text().find(u"\"VBA/dir\""), std::u16string::npos) << Utils::ToUtf8(book->GetConsole().Text());
    // The modules before the cut are there.
    ASSERT_NE(FindModule(*book, u"Module1"), nullptr);

    // Saves into the very storage the load failed on. An incomplete project must not replace it,
    // or the modules behind the cut would be lost for good; the save returns without throwing and
    // tells the user through the console.
    VbStg::Save::Project(storage, *book);
    EXPECT_EQ(AllStreams(storage), before);
    EXPECT_NE(book->GetConsole().Text().find(u"VBA project not saved"), std::u16string::npos);
}

// Damage in one module stream is milder than damage in the dir: the load gives true and the other
// modules have their code, but the project still counts as incomplete. The damaged module stays in
// the list with empty code.
TEST_F(ProjectStorage, DamagedModuleStreamIsNamedAndTheRestLoads)
{
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *RichBook());
    // Compressed data has to start with 0x01, so a first byte of 0x07 makes the stream unreadable
    // from the start.
    ReplaceStream(storage, u"VBA/Helpers", Bytes{0x07, 0x01, 0x02});
    SharedPtr<Book> book = NewBook({u"Sheet1", u"Sheet2"});
    EXPECT_TRUE(VbStg::Load::Project(storage, *book));
    EXPECT_TRUE(book->GetProject().Incomplete());
    EXPECT_NE(book->GetConsole().Text().find(u"\"VBA/Helpers\""), std::u16string::npos);
    ASSERT_NE(FindModule(*book, u"Helpers"), nullptr);
    EXPECT_EQ(FindModule(*book, u"Helpers")->Code(), u"");
    ASSERT_NE(FindModule(*book, u"Module1"), nullptr);
    EXPECT_NE(FindModule(*book, u"Module1")->Code(), u"");
}

// Each module alone within the limit of one stream's source, the three
// together past it: the modules read once the limit is spent are named as
// not read, as a module past the limit on its own is.
TEST_F(ProjectStorage, ModulesTogetherDecompressWithinOneStreamsLimit)
{
    SharedPtr<Book> written = NewBook({u"Sheet1"});
    for (const char16_t* name : {u"First", u"Second", u"Third"})
        AddModule(*written, true, name, u"' " + std::u16string(3000, u'x') + u"\r\n");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *written);
    const std::size_t saved = VbStg::Compression::StreamLimit();
    // The limit is shared by the whole process, so it has to be put back even when an ASSERT
    // leaves the test early. The deleter does that, reading the old value from saved, which is
    // declared first and therefore outlives the pointer.
    const std::unique_ptr<const std::size_t, void (*)(const std::size_t*)> restore(
        &saved, [](const std::size_t* limit) { VbStg::Compression::SetStreamLimit(*limit); });
    // Each module has 2 + 3000 + 2 = 3004 characters of code. Two take 6008 bytes and fit in 8000
    // with their attributes; a third brings the total to at least 9012 and is refused.
    VbStg::Compression::SetStreamLimit(8000);
    SharedPtr<Book> book = NewBook({u"Sheet1"});
    VbStg::Load::Project(storage, *book);
    EXPECT_TRUE(book->GetProject().Incomplete());
    EXPECT_NE(book->GetConsole().Text().find(u"\"VBA/Third\""), std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
    for (const char16_t* name : {u"First", u"Second"}) {
        ASSERT_NE(FindModule(*book, name), nullptr);
        EXPECT_EQ(FindModule(*book, name)->Code().size(), 3004u);
    }
}

TEST_F(ProjectStorage, UnknownAndNewerRecordsAreSkippedBySize)
{
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *RichBook());
    EditDir(storage, [](Bytes& dir) {
        // PROJECTCOMPATVERSION after PROJECTSYSKIND, as newer producers
        // write it, and an unknown record before the first module.
        const Bytes compat{0x4A, 0, 4, 0, 0, 0, 2, 0, 0, 0};
        // The first record takes 2 + 4 + 4 = 10 bytes, so offset 10 is the boundary right behind
        // it; any other offset could split a record.
        dir.insert(dir.begin() + 10, compat.begin(), compat.end());
        const Bytes moduleStart{0x19, 0};
        // Searched after the first insert, which invalidates earlier iterators. The first 0x19,
        // 0x00 pair is taken for the start of the modules, so the rich project must not contain
        // one earlier, for instance as the size of a text of 25 bytes.
        auto at = std::search(dir.begin(), dir.end(), moduleStart.begin(), moduleStart.end());
        // The header gives 3 bytes of data, so the reader has to move on by 2 + 4 + 3 = 9 bytes. A
        // wrong step would lose the module records behind it, which the count of 6 would show.
        const Bytes unknown{0x77, 0x01, 3, 0, 0, 0, 'a', 'b', 'c'};
        dir.insert(at, unknown.begin(), unknown.end());
    });
    SharedPtr<Book> book = NewBook({u"Sheet1", u"Sheet2"});
    EXPECT_TRUE(VbStg::Load::Project(storage, *book));
    EXPECT_FALSE(book->GetProject().Incomplete());
    EXPECT_EQ(book->GetProject().Modules().Count(), 6u);
    EXPECT_EQ(book->GetProject().References().Count(), 3u);
}

TEST_F(ProjectStorage, TextUsesTheProjectCodePage)
{
    SharedPtr<Book> book = NewBook({});
    // Set before saving, because the writer encodes the 8-bit texts with it. The loaded book isn't
    // told the code page and has to learn it from the storage.
    book->GetProject().Settings().codePage = 1251;
    book->GetProject().Settings().description = u"Отчёт";
    // The dir's 8-bit texts too.
    book->GetProject().Settings().name = u"Проект";
    book->GetProject().Settings().constants = u"Выпуск = 1";
    book->GetProject().Settings().helpFile = u"Справка.chm";
    AddModule(*book, true, u"Модуль1", u"' Привет\r\nSub Итог()\r\nEnd Sub");
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *book);
    // "М" is 0xCC in code page 1251.
    const Bytes source = Decompressed(StreamBytes(storage, u"VBA/Модуль1"));
    // In UTF-8 the same letter would be 0xD0, 0x9C, so finding 0xCC shows that the source was
    // written in the project's code page.
    EXPECT_NE(std::find(source.begin(), source.end(), 0xCC), source.end());

    SharedPtr<Book> loaded = NewBook({});
    ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));
    EXPECT_EQ(loaded->GetProject().Settings().codePage, 1251);
    EXPECT_EQ(loaded->GetProject().Settings().description, u"Отчёт");
    EXPECT_EQ(loaded->GetProject().Settings().name, u"Проект");
    EXPECT_EQ(loaded->GetProject().Settings().constants, u"Выпуск = 1");
    EXPECT_EQ(loaded->GetProject().Settings().helpFile, u"Справка.chm");
    const Vba::Module* module = FindModule(*loaded, u"Модуль1");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Code(), u"' Привет\r\nSub Итог()\r\nEnd Sub");
    EXPECT_EQ(module->Attributes().Item(0)->Value(), u"\"Модуль1\"");
}

// Many class and code modules, and a sheet module the book names in other
// letter case: every module is read once with its own code and kind, the
// sheet's is filled in place, and the project lists them as saved.
TEST_F(ProjectStorage, ManyModulesLoadInPlaceAndInOrder)
{
    SharedPtr<Book> original = NewBook({u"Sheet1"});
    original->GetSheets().Item(std::uint32_t{0})->Module()->SetCode(u"' the sheet\r\n");
    // Counting down gives an order that sorting by name would not keep. Every third module is a
    // code module and the rest are classes: Class120 is code, Class119 and Class118 are not.
    for (int i = 120; i > 0; --i) {
        const std::u16string name = u"Class" + Utils::DecodeUtf8(std::to_string(i));
        AddModule(*original, i % 3 == 0, name, u"Public Const Tag = " + Utils::DecodeUtf8(std::to_string(i)) + u"\r\n");
    }
    const ComUtils::Storage storage = NewStorage();
    VbStg::Save::Project(storage, *original);

    SharedPtr<Book> loaded = NewBook({u"Sheet1"});
    // The reference is taken before the load and read after it, so the code must arrive in this
    // very object; a module swapped for a new one would not pass.
    Vba::Module& sheetModule = *loaded->GetSheets().Item(std::uint32_t{0})->Module();
    // The book now has the name in capitals while the file keeps the original spelling, so the
    // names in the loop below are compared without regard to case.
    sheetModule.SetName(Utils::ToUpper(original->GetSheets().Item(std::uint32_t{0})->Module()->Name()));
    ASSERT_TRUE(VbStg::Load::Project(storage, *loaded));

    EXPECT_EQ(sheetModule.Code(), u"' the sheet\r\n");
    const Vba::Modules& modules = loaded->GetProject().Modules();
    ASSERT_EQ(modules.Count(), original->GetProject().Modules().Count());
    // Compares by position and not by name, so a module that is missing, doubled or out of place
    // shifts the ones after it and fails.
    for (unsigned i = 0; i < modules.Count(); ++i) {
        const SharedPtr<Vba::Module> module = modules.Item(i);
        SCOPED_TRACE(Utils::ToUtf8(module->Name()));
        const SharedPtr<Vba::Module> saved = original->GetProject().Modules().Item(i);
        EXPECT_TRUE(Utils::EqualsNoCase(module->Name(), saved->Name()));
        EXPECT_EQ(module->Code(), saved->Code());
        // Both sides are turned into "is a code module" before comparing, since the pointers
        // themselves belong to different books and would never be equal.
        EXPECT_EQ(Spreadsheet::Cast::To<Vba::CodeModule>(module.Get()) != nullptr,
                  Spreadsheet::Cast::To<Vba::CodeModule>(saved.Get()) != nullptr);
    }
}
