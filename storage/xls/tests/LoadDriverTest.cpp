// The load driver: sheets, book records and the messages of failed loads.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/LoadDriver.h"
#include "storage/xls/Substream.h"

#include "foundation/Utf.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "platform/tests/TestBound.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdlib.h>

using namespace XlsTesting;

namespace {

class XlsLoadDriver : public CXlsBookFixture {};

Bytes RRTabId(std::initializer_list<std::uint16_t> ids)
{
    return Record(317, Words(ids));
}

TEST_F(XlsLoadDriver, FailuresGiveTheStorageMessages)
{
    auto book = NewBook();
    Xls::CStorage storage;
    try {
        storage.Load(u"/nonexistent/dir/book.xls", *book);
        FAIL();
    } catch (const Serialization::CException& error) {
        EXPECT_EQ(error.Message(), u"File '/nonexistent/dir/book.xls' doesn't exist.");
    }

    CBookParts parts;
    const Bytes good = Join({parts.Globals(), Worksheet({})});
    book = NewBook();
    try {
        Bytes older = good;
        older[5] = 0x05;  // the BOF's version: BIFF5
        Xls::CStorage::LoadBytes(CompoundWith(older, u"Book"), u"old.xls", *book);
        FAIL();
    } catch (const Serialization::CException& error) {
        EXPECT_EQ(error.Message(), u"The book is in an older .xls format (BIFF5) that is not supported");
    }

    const Bytes cut(good.begin(), good.end() - 7);
    CBookParts noSst;
    noSst.sst = false;
    const Bytes labelSst = Record(0x00FD, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0});
    const struct {
        Bytes workbook;
        std::u16string message;
    } cases[] = {
        {cut, u"Unable to load file. Data has been ended at unexpected position."},
        {Join({BofRecord(5), Record(61, Bytes(18)), Record(1054, {0xA4, 0, 1, 0, 0, '0'})}),
         u"File doesn't contain BoundSheet record"},
        {Join({noSst.Globals(), Worksheet(labelSst)}), u"CCellLoader::Cell: Invalid Shared Strings record"},
    };
    for (const auto& c : cases) {
        Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
        EXPECT_EQ(Load(c.workbook, loaded), c.message) << Utils::ToUtf8(c.message);
    }
}

// Only a regular file is read: a pipe with no writer, a device that never
// ends and a folder are refused at once, as a file that cannot be read.
TEST_F(XlsLoadDriver, APathThatIsNoFileIsRefusedWithoutWaiting)
{
    std::string folder = std::filesystem::temp_directory_path().string() + "/xls-no-file-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string pipe = folder + "/pipe.xls";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero"), folder}) {
        const TestBound::CBound bound("loading " + path, std::chrono::seconds(60), std::size_t{64} << 20);
        auto book = NewBook();
        const std::u16string wide = Utils::DecodeUtf8(path);
        try {
            Xls::CStorage().Load(wide, *book);
            ADD_FAILURE() << path;
        } catch (const Serialization::CException& error) {
            EXPECT_EQ(error.Message(), u"Error when loading file '" + wide + u"'. Cannot read '" + wide + u"'")
                << path;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(XlsLoadDriver, SheetsTakeTheirIndexesFromRRTabIdAndSkipMacroSheets)
{
    CBookParts parts;
    parts.beforeWindow = RRTabId({3, 1, 2});
    parts.sheets = Join({BoundSheet("First"), BoundSheet("Macro", 1), BoundSheet("Third", 0, 1)});
    const Bytes number = Record(0x0203, Join({Words({0, 0, 15}), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}));
    const Bytes numberTwo = Record(0x0203, Join({Words({0, 0, 15}), Bytes{0, 0, 0, 0, 0, 0, 0, 0x40}}));
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    // The macro sheet's substream holds an embedded BOF ... EOF pair.
    const Bytes macro = Join({BofRecord(0x40), Record(0x1234, {1}), BofRecord(0x20), Record(10), Record(0x1234, {2}),
                              Record(10)});
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet(number), macro, Worksheet(numberTwo)}), book), u"");
    Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 2u);
    EXPECT_EQ(sheets.Item(std::uint32_t{0})->SheetIndex(), 3u);
    EXPECT_EQ(sheets.Item(std::uint32_t{0})->Name(), u"First");
    EXPECT_EQ(sheets.Item(std::uint32_t{1})->SheetIndex(), 2u);
    EXPECT_EQ(sheets.Item(std::uint32_t{1})->Visibility(), 1u);
    auto* third = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(std::uint32_t{1}));
    ASSERT_NE(third->FindCell(0, 0), nullptr);
    EXPECT_EQ(third->FindCell(0, 0)->Value(), _st_variant(2.0));
    EXPECT_EQ(FirstSheet(*book).FindCell(0, 0)->Value(), _st_variant(1.0));
}

// The sheets' substreams are found by passing over their records; the
// list names them in another order than the stream's. A long substream's
// records lie beyond the bytes read at a time (64 KB) and cross their edge,
// and there it holds nothing but embedded BOF ... EOF pairs: shifted three
// ways, the record across the edge is a BOF, read the slow way, for one of
// them at least. Each pass ends at its own EOF.
TEST_F(XlsLoadDriver, SubstreamsAreFoundPastEmbeddedPairsAcrossTheReadEdge)
{
    const Bytes filler = Record(0x1234, Bytes(37, 0x0A));
    const Bytes pair = Join({BofRecord(0x20), Record(10)});
    for (const std::size_t shift : {0, 8, 16}) {
        Bytes longSheet = BofRecord(0x40);
        const auto add = [&longSheet](const Bytes& record, int times) {
            for (int i = 0; i < times; ++i)
                longSheet.insert(longSheet.end(), record.begin(), record.end());
        };
        add(Record(0x1234, Bytes(shift, 0x0B)), 1);
        add(filler, 1400);
        add(pair, 1000);
        add(filler, 600);
        add(Record(10), 1);
        const Bytes shortSheet = Worksheet({});
        const auto sheetAt = [](const char* name, std::uint32_t position) {
            Bytes record = BoundSheet(name);
            for (int i = 0; i < 4; ++i)
                record[4 + i] = static_cast<std::uint8_t>(position >> (8 * i));
            return record;
        };
        CBookParts parts;
        parts.sheets = Join({sheetAt("Short", 0), sheetAt("Long", 0)});
        const auto longAt = static_cast<std::uint32_t>(parts.Globals().size());
        const auto shortAt = static_cast<std::uint32_t>(longAt + longSheet.size());
        parts.sheets = Join({sheetAt("Short", shortAt), sheetAt("Long", longAt)});
        const Bytes globals = parts.Globals();
        ASSERT_EQ(globals.size(), longAt);

        CMemoryStream stream(Join({globals, longSheet, shortSheet}));
        Xls::CSubstream read(u"Globals");
        Xls::Load::ReadGlobals(stream.Wrapper(), read);
        ASSERT_EQ(stream.Wrapper().Tell(), longAt);
        EXPECT_EQ(Xls::Load::SubstreamStarts(stream.Wrapper(), read), (std::vector<std::uint32_t>{shortAt, longAt}))
            << shift;
        EXPECT_EQ(stream.Wrapper().Tell(), longAt);
    }
}

TEST_F(XlsLoadDriver, WithoutRRTabIdEverySheetLoads)
{
    CBookParts parts;
    parts.sheets = Join({BoundSheet("A"), BoundSheet("M", 1), BoundSheet("B")});
    const Bytes blank = Record(0x0201, Words({1, 1, 15}));
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet({}), Worksheet({}), Worksheet(blank)}), book), u"");
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    EXPECT_EQ(book->GetSheets().Item(std::uint32_t{1})->SheetIndex(), 3u);
    auto* b = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{1}));
    EXPECT_NE(b->FindCell(1, 1), nullptr);
}

TEST_F(XlsLoadDriver, BookRecordsReachTheBook)
{
    CBookParts parts;
    // CodeName "Book7" (XLUnicodeString), a hidden window with tabs.
    parts.beforeWindow = Record(442, {5, 0, 0, 'B', 'o', 'o', 'k', '7'});
    parts.windowGrbit = 0x0021;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet({})}), book), u"");
    EXPECT_EQ(book->CodeName(), u"Book7");
    EXPECT_TRUE(book->IsModified());
    ASSERT_EQ(book->GetWindows().Count(), 1u);
    const Spreadsheet::Window& window = *book->GetWindows().Item(0);
    EXPECT_FALSE(window.Visible());
    EXPECT_TRUE(window.DisplayWorkbookTabs());
}

// The password and the older format are told before any body is read:
// after FilePass the bodies are noise, and an older book's records have
// other layouts.
TEST_F(XlsLoadDriver, EncryptedAndOlderBooksSaySoFirst)
{
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    CBookParts encrypted;
    const Bytes globals = encrypted.Globals();
    Bytes withFilePass(globals.begin(), globals.begin() + 20);
    const Bytes filePass = Record(47, {1, 0, 1, 0, 1, 0});
    withFilePass.insert(withFilePass.end(), filePass.begin(), filePass.end());
    Bytes noise(globals.begin() + 20, globals.end());
    // Encrypted bodies: every byte after each header scrambled.
    for (std::size_t at = 0; at + 4 <= noise.size();) {
        const std::size_t size = noise[at + 2] | noise[at + 3] << 8;
        for (std::size_t k = 0; k < size; ++k)
            noise[at + 4 + k] = static_cast<std::uint8_t>(0xA5 ^ (k * 37));
        at += 4 + size;
    }
    withFilePass.insert(withFilePass.end(), noise.begin(), noise.end());
    EXPECT_EQ(Load(Join({withFilePass, Worksheet({})}), book), u"The book is protected by a password");

    // A BIFF5 book: its BoundSheet names are byte strings without the
    // flags byte, read wrongly as BIFF8.
    CBookParts older;
    older.sheets = Record(133, {0, 0, 0, 0, 0, 0, 6, 'S', 'h', 'e', 'e', 't', '1'});
    Bytes biff5 = Join({older.Globals(), Worksheet({})});
    biff5[5] = 0x05;
    book = NewBook();
    try {
        Xls::CStorage::LoadBytes(CompoundWith(biff5, u"Book"), u"old.xls", *book);
        ADD_FAILURE() << "loaded";
    } catch (const Serialization::CException& error) {
        EXPECT_EQ(error.Message(), u"The book is in an older .xls format (BIFF5) that is not supported");
    }
}

} // namespace
