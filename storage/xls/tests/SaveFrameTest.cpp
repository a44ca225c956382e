// The save's frame: what it reads, what it refuses, and that a failed save
// leaves the target as it was.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "platform/FileSystem.h"
#include "platform/tests/FileSizeLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdlib.h>

using namespace XlsTesting;

namespace {

class XlsSaveFrame : public CXlsBookFixture {
protected:
    XlsSaveFrame()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/xls-save-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~XlsSaveFrame() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::u16string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(Platform::WriteWholeFile(path, bytes.data(), bytes.size()));
        return Utils::DecodeUtf8(path);
    }
    // The "Workbook" stream of a saved file.
    static Bytes WorkbookStreamOf(const std::u16string& path)
    {
        const Platform::CompoundFile file = Platform::CompoundFile::Open(Utils::ToUtf8(path), Platform::CompoundAccess::Read);
        Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
        Bytes bytes(stream.Size());
        stream.Read(bytes.data(), bytes.size());
        return bytes;
    }
    Bytes Read(const std::u16string& path)
    {
        Bytes bytes;
        Platform::ReadWholeFile(Utils::ToUtf8(path), bytes);
        return bytes;
    }
    std::u16string Save(Spreadsheet::Book& book, const std::u16string& target)
    {
        try {
            Xls::CStorage().Save(target, book);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return {};
    }
    // The two-sheet fixture loaded from a file, with numbers in the given
    // count of rows of its first sheet: tens of kilobytes of cells to save.
    Spreadsheet::SharedPtr<Spreadsheet::Book> FilledTwoSheets(std::int32_t rows)
    {
        const std::u16string sourcePath = Write("two-sheets.xls", CompoundWith(FixtureWorkbook("two-sheets.xls")));
        auto book = NewBook();
        Xls::CStorage().Load(sourcePath, *book);
        book->SetFullPath(sourcePath);
        Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        for (std::int32_t r = 100; r < 100 + rows; ++r)
            sheet.GetCell(r, 2, true)->SetValue(_st_variant(r * 0.1 + 1e-9));
        return book;
    }
    std::string folder;
};

TEST_F(XlsSaveFrame, ABookWithoutSourceFailsAndWritesNothing)
{
    auto book = NewBook();
    const std::u16string target = Utils::DecodeUtf8(folder + "/none.xls");
    EXPECT_EQ(Save(*book, target), u"The book was not opened from a file: only a book opened from an .xls file can be "
                                   u"saved in this format.");
    EXPECT_FALSE(std::filesystem::exists(Utils::ToUtf8(target)));
}

TEST_F(XlsSaveFrame, ASourceThatIsNoCompoundFileLeavesTheTarget)
{
    auto book = NewBook();
    const std::string text = "not a compound file";
    const std::u16string source = Write("source.xlsx", Bytes(text.begin(), text.end()));
    book->SetFullPath(source);
    const Bytes old = {'o', 'l', 'd'};
    const std::u16string target = Write("target.xls", old);
    // Not a damaged file: a file of another format.
    EXPECT_EQ(Save(*book, target), u"The book was opened from '" + source +
                                       u"', which is not an .xls file: only a book opened from an .xls file can be "
                                       u"saved in this format.");
    EXPECT_EQ(Read(target), old);
}

TEST_F(XlsSaveFrame, AMissingSourceIsNotAccessible)
{
    auto book = NewBook();
    book->SetFullPath(Utils::DecodeUtf8(folder + "/gone.xls"));
    const std::u16string target = Utils::DecodeUtf8(folder + "/target.xls");
    EXPECT_EQ(Save(*book, target), u"File '" + target + u"' is not accessible");
}

// The storage itself, reached without the book's refusal in front of it: a
// name no file can have (a NUL, an unpaired surrogate, U+FFFD for bytes
// that were not UTF-8) neither loads nor is written over the file its UTF-8
// would name.
TEST_F(XlsSaveFrame, ANameNoFileCanHaveReachesNoOtherFile)
{
    using namespace std::string_literals;
    const struct {
        std::u16string name;
        const char* other;  // the file it must not reach
    } cases[] = {
        {u"/kept.xls\0.bak"s, "kept.xls"},
        {u"/kept\xD800.xls"s, "kept\xEF\xBF\xBD.xls"},
        {u"/kept\xFFFD.xls"s, "kept\xEF\xBF\xBD.xls"},
    };
    auto book = FilledTwoSheets(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        const Bytes kept = CompoundWith(FixtureWorkbook("two-sheets.xls"));
        const std::u16string other = Write(c.other, kept);
        const std::u16string bad = Utils::DecodeUtf8(folder) + c.name;
        auto loaded = NewBook();
        EXPECT_THROW(Xls::CStorage().Load(bad, *loaded), Serialization::CException);
        EXPECT_EQ(loaded->GetSheets().Count(), 0u);
        EXPECT_NE(Save(*book, bad), u"");
        EXPECT_EQ(Read(other), kept);
        std::filesystem::remove(Utils::ToUtf8(other));
    }
    // Nothing was made beside them, nor in the current folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "two-sheets.xls alone";
}

TEST_F(XlsSaveFrame, ALoadedBookSavesAFileThatLoadsAlike)
{
    const Bytes source = CompoundWith(FixtureWorkbook("two-sheets.xls"));
    const std::u16string sourcePath = Write("two-sheets.xls", source);
    auto book = NewBook();
    Xls::CStorage().Load(sourcePath, *book);
    book->SetFullPath(sourcePath);
    const std::u16string target = Utils::DecodeUtf8(folder + "/copy.xls");
    ASSERT_EQ(Save(*book, target), u"");
    auto again = NewBook();
    Xls::CStorage().Load(target, *again);
    ASSERT_EQ(again->GetSheets().Count(), book->GetSheets().Count());
    EXPECT_EQ(again->GetSheets().Item(std::uint32_t{0})->Name(), book->GetSheets().Item(std::uint32_t{0})->Name());
    EXPECT_EQ(Read(sourcePath), source); // the source is untouched
}

// The workbook stream goes into the new file as it is made: a sheet the
// format cannot save (one added since the open), met after tens of
// kilobytes are in the file, still fails the save with its reason, and the
// target and its folder are left as they were.
TEST_F(XlsSaveFrame, ASheetTheFileCannotHoldFailsTheSaveMidWay)
{
    auto book = FilledTwoSheets(3000);
    auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
    added->SetName(u"Added");
    book->GetSheets().Add(added.Get());
    const Bytes old = {'o', 'l', 'd'};
    const std::u16string target = Write("target.xls", old);

    EXPECT_EQ(Save(*book, target), u"The sheet 'Added' was added after the file was opened; this file format "
                                   u"cannot save it.");
    EXPECT_EQ(Read(target), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"target.xls", "two-sheets.xls"}));
}

// A disk that fills up part way through the save (the file-size limit here,
// which fails the writes as a full disk would): the refusal says why in the
// system's words, not by a code.
TEST_F(XlsSaveFrame, AWriteThatFailsPartWaySaysWhy)
{
    auto book = FilledTwoSheets(20000);
    const std::u16string target = Utils::DecodeUtf8(folder + "/full.xls");
    std::u16string message;
    {
        const PlatformTesting::CFileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Set());
        message = Save(*book, target);
    }
    EXPECT_EQ(message.rfind(u"Error when saving file '" + target + u"'. ", 0), 0u) << Utils::ToUtf8(message);
    EXPECT_NE(message.find(Utils::DecodeUtf8(std::strerror(EFBIG))), std::u16string::npos) << Utils::ToUtf8(message);
    EXPECT_EQ(message.find(u"Code:"), std::u16string::npos) << Utils::ToUtf8(message);
    EXPECT_FALSE(std::filesystem::exists(Utils::ToUtf8(target)));
}

// A record of a whole "Workbook" stream, with its place.
struct CStreamRecordAt {
    std::size_t at = 0;
    std::uint16_t id = 0;
    Bytes body;
};

std::vector<CStreamRecordAt> StreamRecordsOf(const Bytes& stream)
{
    std::vector<CStreamRecordAt> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::size_t size = stream[at + 2] | stream[at + 3] << 8;
        if (at + 4 + size > stream.size())
            break;
        records.push_back({at, static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8),
                           Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + size))});
        at += 4 + size;
    }
    return records;
}

// The substream that starts at a BOF: its bytes up to its own EOF.
Bytes SubstreamAt(const Bytes& stream, std::size_t start)
{
    int depth = 0;
    for (std::size_t at = start; at + 4 <= stream.size();) {
        const std::uint16_t id = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
        at += 4 + (stream[at + 2] | stream[at + 3] << 8);
        depth += id == 0x0809 ? 1 : 0;
        if (id == 0x000A && --depth == 0)
            return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(start),
                         stream.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return {};
}

// Each BoundSheet8 of the globals as "name:hsState:dt", with the substream
// its position leads to (keyed by name).
std::vector<std::string> SheetListOf(const Bytes& stream, std::map<std::string, Bytes>* substreams = nullptr)
{
    std::vector<std::string> list;
    for (const CStreamRecordAt& record : StreamRecordsOf(stream)) {
        if (record.id == 0x000A)
            break;
        if (record.id != 0x0085)
            continue;
        const std::uint32_t position = record.body[0] | record.body[1] << 8 | record.body[2] << 16 |
                                       static_cast<std::uint32_t>(record.body[3]) << 24;
        const std::string name(record.body.begin() + 8, record.body.begin() + 8 + record.body[6]);
        list.push_back(name + ":" + std::to_string(record.body[4]) + ":" + std::to_string(record.body[5]));
        if (substreams)
            (*substreams)[name] = SubstreamAt(stream, position);
    }
    return list;
}

std::size_t RRTabIdCountOf(const Bytes& stream)
{
    for (const CStreamRecordAt& record : StreamRecordsOf(stream))
        if (record.id == 0x013D)
            return record.body.size() / 2;
    return 0;
}

// A macro sheet (hidden, between the two worksheets) and a dialog sheet
// (last) that the book does not show as its own: both keep their place,
// their BoundSheet8 and their bytes; the RRTabId names every sheet.
TEST_F(XlsSaveFrame, MacroAndDialogSheetsSurviveTheSave)
{
    struct Case {
        const char* what;
        const char* removed;
        std::vector<std::string> sheets;
        std::vector<std::u16string> loaded;
    };
    const Case cases[] = {
        {"unchanged", nullptr, {"Data:0:0", "Macro1:1:1", "Other:0:0", "Dialog1:0:0"}, {u"Data", u"Other", u"Dialog1"}},
        {"first sheet removed", "Data", {"Macro1:1:1", "Other:0:0", "Dialog1:0:0"}, {u"Other", u"Dialog1"}},
    };
    const Bytes sourceStream = FixtureWorkbook("macro-sheet.xls");
    std::map<std::string, Bytes> sourceSubstreams;
    ASSERT_EQ(SheetListOf(sourceStream, &sourceSubstreams),
              (std::vector<std::string>{"Data:0:0", "Macro1:1:1", "Other:0:0", "Dialog1:0:0"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string sourcePath = Write("macro-sheet.xls", CompoundWith(sourceStream));
        auto book = NewBook();
        Xls::CStorage().Load(sourcePath, *book);
        book->SetFullPath(sourcePath);
        if (c.removed)
            book->GetSheets().Remove(book->GetSheets().Item(Utils::DecodeUtf8(c.removed)));
        const std::u16string target = Utils::DecodeUtf8(folder + "/saved.xls");
        ASSERT_EQ(Save(*book, target), u"");

        const Bytes saved = WorkbookStreamOf(target);
        std::map<std::string, Bytes> savedSubstreams;
        EXPECT_EQ(SheetListOf(saved, &savedSubstreams), c.sheets);
        EXPECT_EQ(RRTabIdCountOf(saved), c.sheets.size());
        EXPECT_EQ(savedSubstreams["Macro1"], sourceSubstreams["Macro1"]);
        for (const auto& [name, bytes] : savedSubstreams)
            EXPECT_FALSE(bytes.empty()) << name << " does not lead to a substream";

        auto again = NewBook();
        Xls::CStorage().Load(target, *again);
        std::vector<std::u16string> names;
        for (std::uint32_t i = 0; i < again->GetSheets().Count(); ++i)
            names.push_back(again->GetSheets().Item(i)->Name());
        EXPECT_EQ(names, c.loaded);
    }
}

// Calls of a function that no name or link holds get an add-in external
// name, so that they read back as calls of that function; a second save
// finds the name on the add-in link the load made and adds none.
TEST_F(XlsSaveFrame, UnknownFunctionsSaveAsAddinNames)
{
    const std::u16string sourcePath = Write("two-sheets.xls", CompoundWith(FixtureWorkbook("two-sheets.xls")));
    auto book = NewBook();
    Xls::CStorage().Load(sourcePath, *book);
    book->SetFullPath(sourcePath);
    Spreadsheet::Datasheet& sheet = FirstSheet(*book);
    sheet.GetCell(20, 0, true)->SetFormula(u"MYFUNC(1)+MyFunc(A1,\"NOTCALLED(\")");
    sheet.GetCell(21, 0, true)->SetFormula(u"SUM(A1)+Other.Fn()");

    // The add-in SupBook (cch 0x3A01) and the names of its ExternName records.
    const auto addinNames = [](const Bytes& stream) {
        std::vector<std::string> names;
        int addins = 0;
        bool inAddin = false;
        for (const CStreamRecordAt& record : StreamRecordsOf(stream)) {
            if (record.id == 0x000A)
                break;
            if (record.id == 430) {
                inAddin = record.body.size() >= 4 && record.body[2] == 0x01 && record.body[3] == 0x3A;
                addins += inAddin ? 1 : 0;
            } else if (record.id == 35 && inAddin) {
                names.emplace_back(record.body.begin() + 8, record.body.begin() + 8 + record.body[6]);
            }
        }
        names.insert(names.begin(), std::to_string(addins));
        return names;
    };
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        const std::u16string target = Utils::DecodeUtf8(folder + "/" + round + ".xls");
        ASSERT_EQ(Save(*book, target), u"");
        const Bytes saved = WorkbookStreamOf(target);
        EXPECT_EQ(addinNames(saved), (std::vector<std::string>{"1", "MYFUNC", "Other.Fn"}));

        book = NewBook();
        Xls::CStorage().Load(target, *book);
        book->SetFullPath(target);
        Spreadsheet::Datasheet& loaded = FirstSheet(*book);
        EXPECT_EQ(loaded.FindCell(20, 0)->FormulaText(), u"=MYFUNC(1)+MYFUNC(A1,\"NOTCALLED(\")");
        EXPECT_EQ(loaded.FindCell(21, 0)->FormulaText(), u"=SUM(A1)+Other.Fn()");
    }
}

// The records a sheet keeps as they were name sheets and the book's names
// through the sheet table and the name list, which the save makes anew: the
// file's table lists Data, then the whole book; ours lists the sheets in
// order first. A check box's macro (the name Go, of the whole book) and
// linked cell, and validation lists of Data's cells and of Go, must still
// name them; with Data removed since the open, its references become #REF!
// (the same sizes), never a reference to whatever the old index now names;
// with the name Old before Go removed, Go's new place is named. A
// validation calling a function of an add-in (ISEVEN) names it through the
// add-in's new entry.
TEST_F(XlsSaveFrame, KeptValidationsAndObjectsNameTheSameSheetsAfterTheSave)
{
    const auto validation = [](const Bytes& tokens) {
        Bytes dv;
        PutU32(dv, 0x00000103); // a list
        for (int k = 0; k < 4; ++k)
            dv.insert(dv.end(), {1, 0, 0, 0}); // a text of one NUL character
        dv.insert(dv.end(), {static_cast<std::uint8_t>(tokens.size()), 0, 0, 0});
        dv.insert(dv.end(), tokens.begin(), tokens.end());
        dv.insert(dv.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // no second formula; A1
        return Record(0x01BE, dv);
    };
    const Bytes listed = {0x3B, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}; // Data!$A$1:$A$4 through entry 0
    const Bytes named = {0x23, 2, 0, 0, 0};                   // Go, the second name
    const Bytes macro = {0x39, 1, 0, 2, 0, 0, 0};             // Go through entry 1, the whole book
    const Bytes linked = {0x3A, 0, 0, 1, 0, 1, 0};            // Data!B2 through entry 0
    const Bytes called = {0x39, 2, 0, 1, 0, 0, 0};            // ISEVEN through entry 2, the add-in
    Bytes obj = Join({Words({0x15, 0x12, 0x0B, 1, 0x6011}), Bytes(12)});
    for (const auto& [kind, tokens] : {std::pair{std::uint16_t{0x04}, macro}, std::pair{std::uint16_t{0x14}, linked}})
        obj = Join({obj, Words({kind, 14, static_cast<std::uint16_t>(tokens.size()), 0, 0}), tokens, Bytes(1)});
    obj = Join({obj, Words({0, 0})});
    const auto name = [](const std::string& text) {
        return Record(24, Join({Words({0, static_cast<std::uint16_t>(text.size() << 8), 3, 0, 0, 0, 0}), Bytes(1),
                                Bytes(text.begin(), text.end()), {0x1E, 1, 0}}));
    };
    CBookParts parts;
    const Bytes isEven = {0, 0, 0, 0, 0, 0, 6, 0, 'I', 'S', 'E', 'V', 'E', 'N', 2, 0, 0x1C, 0x17};
    parts.sheets = Join({BoundSheet("Front"), BoundSheet("Data"), Record(430, Words({2, 0x0401})),
                         Record(430, Words({1, 0x3A01})), Record(35, isEven),
                         Record(23, Words({3, 0, 1, 1, 0, 0xFFFE, 0xFFFE, 1, 0xFFFE, 0xFFFE})), name("Old"), name("Go")});
    const Bytes dVal = Record(0x01B2, Join({Bytes(10), Words({0xFFFF, 0xFFFF, 3, 0})}));
    const Bytes source = Join({parts.Globals(),
                               Worksheet(Record(0x005D, obj), {}, Join({dVal, validation(listed), validation(named), validation(called)})),
                               Worksheet({})});
    // The first token of each formula of the saved Obj and DV records: its
    // kind, the entry it names (book, first and last sheet), and the
    // position of a name.
    const auto references = [](const Bytes& stream) {
        std::vector<std::array<std::uint16_t, 3>> table;
        std::vector<std::string> found;
        const auto u16 = [](const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); };
        const auto describe = [&](const Bytes& body, std::size_t at) {
            std::string line = std::to_string(body[at]) + " ";
            if (body[at] == 0x23) {
                found.push_back(line + std::to_string(u16(body, at + 1)));
                return;
            }
            const std::uint16_t ixti = u16(body, at + 1);
            for (const std::uint16_t v : ixti < table.size() ? table[ixti] : std::array<std::uint16_t, 3>{9, 9, 9})
                line += std::to_string(v) + ",";
            found.push_back(line + (body[at] == 0x39 ? std::to_string(u16(body, at + 3)) : ""));
        };
        for (const CStreamRecordAt& record : StreamRecordsOf(stream)) {
            if (record.id == 23)
                for (std::size_t k = 0; k < u16(record.body, 0); ++k)
                    table.push_back({u16(record.body, 2 + 6 * k), u16(record.body, 4 + 6 * k), u16(record.body, 6 + 6 * k)});
            if (record.id == 0x01BE)
                describe(record.body, 4 + 4 * 4 + 4);
            if (record.id == 0x005D) {
                describe(record.body, 22 + 4 + 6);
                describe(record.body, 22 + 18 + 4 + 6);
            }
        }
        return found;
    };
    // The Ptg kinds: 0x39 (57) a name of another book or the whole book,
    // 0x3A (58) a cell, 0x3B (59) a range, 0x23 (35) a name; 60 and 61 the
    // #REF! forms of a cell and a range.
    const std::vector<std::string> file = {"57 0,65534,65534,2", "58 0,1,1,", "59 0,1,1,", "35 2", "57 1,65534,65534,1"};
    ASSERT_EQ(references(source), file);
    struct Case {
        const char* sheetRemoved;
        const char16_t* nameRemoved;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {nullptr, nullptr, file},
        {"Data", nullptr, {"57 0,65534,65534,2", "60 0,0,0,", "61 0,0,0,", "35 2", "57 1,65534,65534,1"}},
        {nullptr, u"Old", {"57 0,65534,65534,1", "58 0,1,1,", "59 0,1,1,", "35 1", "57 1,65534,65534,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetRemoved ? c.sheetRemoved : c.nameRemoved ? "Old" : "unchanged");
        const std::u16string sourcePath = Write("kept.xls", CompoundWith(source));
        auto book = NewBook();
        Xls::CStorage().Load(sourcePath, *book);
        book->SetFullPath(sourcePath);
        if (c.sheetRemoved)
            book->GetSheets().Remove(book->GetSheets().Item(Utils::DecodeUtf8(c.sheetRemoved)));
        if (c.nameRemoved) {
            const Spreadsheet::DefinedName* removed = book->GetNames().Find(c.nameRemoved);
            ASSERT_NE(removed, nullptr);
            book->GetNames().Remove(removed->Identifier());
        }
        const std::u16string target = Utils::DecodeUtf8(folder + "/saved.xls");
        ASSERT_EQ(Save(*book, target), u"");
        const Bytes saved = WorkbookStreamOf(target);
        EXPECT_EQ(references(saved), c.saved);
    }
}

} // namespace
