// Valid BIFF8 books as their writers leave them: sheet code names in any
// order, sheet lists without usable identifiers, short BOF records and
// string tables that do not count their strings all load; books this load
// does not read say what they are.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Utf.h"
#include "model/vba/Module.h"

using namespace XlsTesting;

namespace {

class XlsRealBooks : public CXlsBookFixture {};

// A CodeName record of a worksheet (XLUnicodeString, 8-bit characters).
Bytes SheetCodeName(const std::string& name)
{
    Bytes body{static_cast<std::uint8_t>(name.size()), 0, 0};
    body.insert(body.end(), name.begin(), name.end());
    return Record(442, body);
}

TEST_F(XlsRealBooks, CodeNamesInAnyOrderOpen)
{
    // Sheets renamed after one another: each code name is another sheet's
    // tab name; the third sheet has none and its tab name is a code name.
    CBookParts parts;
    parts.sheets = Join({BoundSheet("Sheet1"), BoundSheet("Sheet2"), BoundSheet("Sheet3")});
    const Bytes workbook = Join({parts.Globals(), Worksheet({}, {}, SheetCodeName("Sheet2")),
                                 Worksheet({}, {}, SheetCodeName("Sheet3")), Worksheet({})});
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(workbook, book), u"");
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 3u);
    const char16_t* const codeNames[] = {u"Sheet2", u"Sheet3", u"Sheet1"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(sheets.Item(i)->Module(), nullptr);
        EXPECT_EQ(sheets.Item(i)->Module()->Name(), codeNames[i]) << i;
    }
    EXPECT_EQ(sheets.Item(std::uint32_t{0})->CodeName(), u"Sheet2");
    EXPECT_EQ(sheets.Item(std::uint32_t{1})->CodeName(), u"Sheet3");
}

// An RRTabId that gives no usable identifier for each sheet (empty, a
// zero, one twice, more than there are sheets) numbers the sheets in order.
TEST_F(XlsRealBooks, UnusableSheetIdentifiersNumberTheSheets)
{
    const Bytes number = Record(0x0203, Join({Words({0, 0, 15}), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}));
    const Bytes lists[] = {Record(317), Record(317, Words({0, 2})), Record(317, Words({2, 2})),
                           Record(317, Words({1, 2, 3}))};
    for (const Bytes& list : lists) {
        CBookParts parts;
        parts.beforeWindow = list;
        parts.sheets = Join({BoundSheet("First"), BoundSheet("Second")});
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        ASSERT_EQ(Load(Join({parts.Globals(), Worksheet({}), Worksheet(number)}), book), u"") << list.size();
        ASSERT_EQ(book->GetSheets().Count(), 2u) << list.size();
        const auto* second = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{1}));
        EXPECT_EQ(second->SheetIndex(), 2u);
        ASSERT_NE(second->FindCell(0, 0), nullptr) << list.size();
        EXPECT_EQ(second->FindCell(0, 0)->Value(), _st_variant(1.0));
    }
}

// Some writers end BOF after the build year (8 bytes), and leave the string
// table's counts 0 with the strings written all the same.
TEST_F(XlsRealBooks, ShortBofAndUncountedStringsLoad)
{
    const auto shortBof = [](std::uint16_t dt) { return Record(2057, Words({0x0600, dt, 0, 0})); };
    CBookParts parts;
    parts.sst = false;
    Bytes globals = parts.Globals();
    // The long BOF (20 bytes with its header) becomes the short one, and an
    // uncounted SST with "hi" and "there" goes before EOF.
    globals.erase(globals.begin(), globals.begin() + 20);
    const Bytes sst = Record(252, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 'h', 'i', 5, 0, 0, 't', 'h', 'e', 'r', 'e'});
    globals.insert(globals.end() - 4, sst.begin(), sst.end());
    const Bytes bofGlobals = shortBof(5);
    globals.insert(globals.begin(), bofGlobals.begin(), bofGlobals.end());
    Bytes sheet = Worksheet(Record(0x00FD, Join({Words({0, 0, 15}), Bytes{1, 0, 0, 0}})));
    sheet.erase(sheet.begin(), sheet.begin() + 20);
    const Bytes bofSheet = shortBof(0x10);
    sheet.insert(sheet.begin(), bofSheet.begin(), bofSheet.end());
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({globals, sheet}), book), u"");
    ASSERT_NE(FirstSheet(*book).FindCell(0, 0), nullptr);
    EXPECT_EQ(FirstSheet(*book).FindCell(0, 0)->Value(), _st_variant(u"there"));
}

// Books this load does not read say what they are, and a damaged compound
// file says why.
TEST_F(XlsRealBooks, RefusalsSayWhatTheFileIs)
{
    CBookParts parts;
    const Bytes good = Join({parts.Globals(), Worksheet({})});
    const Platform::CompoundFile encrypted = Platform::CompoundFile::Create();
    for (const char16_t* name : {u"EncryptionInfo", u"EncryptedPackage"})
        encrypted.Root().CreateStream(name).Write(good.data(), 8);
    const Bytes biff4 = Join({Record(0x0409, Words({0, 0x10, 0})), Record(10)});
    Bytes damaged = CompoundWith(good);
    damaged.resize(700);
    const struct {
        Bytes file;
        std::u16string message;
    } cases[] = {
        {encrypted.SaveToBytes(), u"The book is protected by a password"},
        {biff4, u"The book is in an older .xls format (BIFF4) that is not supported"},
        {damaged, u"Error when loading file 'book.xls'. The file is damaged: "},
    };
    for (const auto& c : cases) {
        auto book = NewBook();
        std::u16string message;
        try {
            Xls::CStorage::LoadBytes(c.file, u"book.xls", *book);
        } catch (const Serialization::CException& error) {
            message = error.Message();
        }
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << Utils::ToUtf8(message);
    }
}

} // namespace
