// The globals grammar on assembled substreams, and the rewrite walk.

#include "XlsTestSupport.h"
#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/SstRecords.h"

#include <algorithm>
#include <map>

using namespace XlsTesting;
using namespace Xls;

namespace {

// Four words and two double words: 4 * 2 + 2 * 4 = 16 bytes.
Bytes BofBody()
{
    Bytes bof;
    for (const std::uint16_t v : {0x0600, 0x0005, 0, 0})
        PutU16(bof, v);
    PutU32(bof, 0);
    PutU32(bof, 0);
    return bof;
}

// Six zero bytes, a length byte, a flag byte of 0 for one-byte characters, then the name. "Sheet1"
// gives 8 + 6 = 14 bytes. The length has a single byte, so a name must stay under 256 characters.
// The sheet position is left at zero, as these tests read the globals and never seek to a sheet.
Bytes SheetBody(const char* name)
{
    Bytes body{0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(std::string(name).size()), 0};
    for (const char* c = name; *c; ++c)
        body.push_back(static_cast<std::uint8_t>(*c));
    return body;
}

// Parts of a small globals substream; a test leaves one out or adds one.
struct CGlobalsParts {
    // The fields hold whole records, headers included, so clearing a field removes its records and
    // joining more bytes to it places them at that point of the substream.
    Bytes bof = Record(2057, BofBody());
    Bytes header = Join({Record(225, {0xB0, 0x04}), Record(193), Record(226), Record(66, {0xE4, 0x04})});
    Bytes window = Record(61, Bytes(18));
    Bytes bookBool = Record(218, {0, 0});
    Bytes fonts = Record(49, Bytes(16));
    Bytes formats = Record(1054, {0xA4, 0, 1, 0, 0, '0'});
    Bytes xfs = Record(224, Bytes(20));
    Bytes styles = Record(659, {0x10, 0x80, 0, 0xFF});
    Bytes beforeSheets = Join({Record(352, {1, 0}), Record(146, Bytes(2 + 4 * 56))});
    Bytes sheets = Record(133, SheetBody("Sheet1"));
    // The string table holds the single string "x". The 255 record has a two-byte bucket size and
    // one eight-byte bucket, 10 bytes in all. Record 10 ends the substream, so it has to stay
    // last.
    Bytes tail = Join({Record(140, {1, 0, 1, 0}), Record(252, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 'x'}),
                       Record(255, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Record(10)});

    // The order here is the order of the records in the substream. It must match the field order
    // that the expected id list and the item positions in the tests rely on.
    Bytes All() const
    {
        return Join({bof, header, window, bookBool, fonts, formats, xfs, styles, beforeSheets, sheets, tail});
    }
};

// The stream is gone when this returns, while the records live on in globals for the caller.
void ReadInto(const Bytes& bytes, CSubstream& globals)
{
    CMemoryStream stream(bytes);
    Load::ReadGlobals(stream.Wrapper(), globals);
}

std::vector<std::uint16_t> Ids(const CSubstream& substream)
{
    std::vector<std::uint16_t> ids;
    for (const Records::Ptr& record : substream.All())
        ids.push_back(record->id);
    return ids;
}

// Every old record is in the new substream once, in the old order, or was
// regenerated (its id is one the rewrite writes new).
void ExpectEachOldRecordOnce(const CSubstream& old, const CSubstream& out)
{
    // An old record with one of these ids may be missing from the output; the set permits that but
    // does not demand it. An id that is not listed must be carried over, so a record the rewrite
    // starts to regenerate has to be added here.
    static const std::set<std::uint16_t> regenerated{133, 317, 442, 211, 445, 146, 24, 2196, 2201, 2195,
                                                     430, 35,  89,  90,  23,  252, 255, 49, 1054, 224, 2172, 2173, 2189};
    // Records are matched by address, not content: the rewrite puts the old object itself into the
    // new substream. A rebuilt record with equal bytes therefore doesn't count as the old one.
    // emplace reports false when the same object turns up a second time.
    std::map<const Records::CRecord*, size_t> where;
    for (size_t i = 0; i < out.All().size(); ++i) {
        const bool fresh = where.emplace(out.All()[i].Get(), i).second;
        EXPECT_TRUE(fresh) << "record " << out.All()[i]->id << " written twice";
    }
    // The position in the output of the last old record found. Going through the old records in
    // order, these positions may not fall; regenerated records are skipped and leave it unchanged.
    size_t last = 0;
    for (const Records::Ptr& record : old.All()) {
        const auto found = where.find(record.Get());
        if (found == where.end()) {
            EXPECT_TRUE(regenerated.count(record->id) || record->id == 60) << "record " << record->id << " lost";
            continue;
        }
        EXPECT_GE(found->second, last) << "record " << record->id << " out of order";
        last = found->second;
    }
}

// Installs a fresh application before each test body and removes it afterwards, so books are built
// against an application that no other test has touched.
class CGlobalsRewriteFixture : public ::testing::Test {
protected:
    CGlobalsRewriteFixture()
    {
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // Drops the reference that came with new, leaving the installed instance as the holder.
        app->Release();
    }
    ~CGlobalsRewriteFixture() override { Spreadsheet::Application::SetInstance(nullptr); }

    // Builds a book with one datasheet per name, in the order given. The next free index is asked
    // for after the previous sheet was added, so three names get indexes 1, 2 and 3. Adopt takes
    // over the reference the factory hands out.
    static Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook(std::initializer_list<std::u16string> names)
    {
        using namespace Spreadsheet;
        Factory& factory = Factory::Current();
        auto book = SharedPtr<Book>::Adopt(factory.CreateBook());
        for (const std::u16string& name : names) {
            auto sheet = SharedPtr<Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
            sheet->SetName(name);
            book->GetSheets().Add(sheet.Get());
        }
        return book;
    }

    // Prepares the context in the order a rewrite needs: the book and the VBA flag are set and the
    // book's strings are collected before Globals runs. The old substream is const, yet its
    // records may end up in out as shared objects.
    static void Rewrite(Spreadsheet::Book& book, const CSubstream& old, CSubstream& out, bool vba = false)
    {
        Save::CContext context;
        context.book = &book;
        context.hasVbaProject = vba;
        context.strings.Collect(&book);
        Save::Globals(context, old, out);
    }
};

} // namespace

TEST(XlsGlobalsGrammar, ReadsTheRecordsInFileOrder)
{
    CGlobalsParts parts;
    CSubstream globals(u"Globals");
    ReadInto(parts.All(), globals);
    // The positions used below count along this list from 0: 61 is item 5, 133 is item 13, 252 is
    // item 15 and 255 is item 16.
    const std::vector<std::uint16_t> expected{2057, 225, 193, 226, 66, 61, 218, 49, 1054, 224, 659,
                                              352,  146, 133, 140, 252, 255, 10};
    EXPECT_EQ(Ids(globals), expected);
    // Cast gives null for a record of another class, so these checks show that the reader built
    // the typed record and did not just keep an id and raw bytes.
    EXPECT_NE(Records::Cast<Records::CBof>(globals.Item(0)), nullptr);
    EXPECT_NE(Records::Cast<Records::CWindow1>(globals.Item(5)), nullptr);
    EXPECT_NE(Records::Cast<Records::CBoundSheet8>(globals.Item(13)), nullptr);
    EXPECT_EQ(Records::Cast<Records::CSST>(globals.Item(15))->strings.at(0).Text(), u"x");
    EXPECT_EQ(Records::Cast<Records::CExtSST>(globals.Item(16))->buckets.size(), 1u);
}

// Writers order the book's records their own ways; each record is taken
// where it stands, and the rewrite writes the formatting block once.
TEST_F(CGlobalsRewriteFixture, OtherWritersOrdersAreTakenAndRewrittenOnce)
{
    CGlobalsParts noWindow;
    noWindow.window.clear();
    CGlobalsParts noFormat;
    noFormat.formats.clear();
    CGlobalsParts paletteAmongFonts;
    // Moves the palette in among the fonts. It is taken out of beforeSheets as well, so the
    // substream still has just one.
    paletteAmongFonts.fonts = Join({paletteAmongFonts.fonts, Record(146, Bytes(2 + 4 * 56))});
    paletteAmongFonts.beforeSheets = Record(352, {1, 0});
    CGlobalsParts unknownRecord;
    // An id outside the regenerated set, so ExpectEachOldRecordOnce reports it as lost unless the
    // rewrite carries this very record over.
    unknownRecord.bookBool = Join({unknownRecord.bookBool, Record(0x1234, {1})});
    CGlobalsParts noFont;
    noFont.fonts.clear();
    for (const CGlobalsParts* parts : {&noWindow, &noFormat, &paletteAmongFonts, &unknownRecord, &noFont}) {
        CSubstream old(u"Globals");
        ASSERT_NO_THROW(ReadInto(parts->All(), old));
        // Ending with record 10 shows that the reader got past the missing or misplaced record
        // instead of stopping at it.
        EXPECT_EQ(old.Item(old.Size() - 1)->id, 10);
        auto book = NewBook({u"Sheet1"});
        CSubstream out(u"Globals");
        Rewrite(*book, old, out);
        ExpectEachOldRecordOnce(old, out);
        // The cell styles before the sheet list, EOF last; no old Font,
        // Format, XF or Palette copied, wherever it stood.
        EXPECT_LT(out.Find(659), out.Find(133));
        EXPECT_EQ(out.Item(out.Size() - 1)->id, 10);
        // Stricter than ExpectEachOldRecordOnce, which would accept an old record of these kinds
        // in the output. New ones with the same ids are fine, as addresses are compared.
        for (const Records::Ptr& record : old.All())
            if (record->id == 49 || record->id == 1054 || record->id == 224 || record->id == 146)
                for (const Records::Ptr& written : out.All())
                    EXPECT_NE(written.Get(), record.Get()) << "old record " << record->id << " copied";
    }
}

TEST(XlsGlobalsGrammar, RevisionProtectionWithoutWinProtect)
{
    CGlobalsParts parts;
    // Both records follow the header directly, with no window protection record ahead of them, and
    // must still be kept.
    parts.header = Join({parts.header, Record(431, {0, 0}), Record(444, {0, 0})});
    CSubstream globals(u"Globals");
    ReadInto(parts.All(), globals);
    EXPECT_NE(globals.Find(431), CSubstream::None);
    EXPECT_NE(globals.Find(444), CSubstream::None);
}

TEST(XlsGlobalsGrammar, RecordsBeforeTheSheetListAreTakenAndTyped)
{
    CGlobalsParts parts;
    // Replaces the usual records before the sheet list, so 0x00D5 comes right after the styles and
    // 317 stands two places behind it.
    parts.beforeSheets = Join({Record(0x00D5, {1, 2}), Record(352, {1, 0}), Record(317, {1, 0})});
    CSubstream globals(u"Globals");
    ReadInto(parts.All(), globals);
    const std::uint32_t at = globals.Find(0x00D5);
    ASSERT_NE(at, CSubstream::None);
    EXPECT_EQ(globals.Item(at + 1)->id, 352);
    // A record with a class of its own is read into it even out of place.
    EXPECT_NE(Records::Cast<Records::CRRTabId>(globals.Item(at + 2)), nullptr);
}

TEST_F(CGlobalsRewriteFixture, WalkCopiesSkipsOrReplacesEachRecordOnce)
{
    // The old substream has two sheets and the book three, so the counts below show whether a
    // record came from the file or from the book.
    CGlobalsParts parts;
    // Old identity records, a stray record after the styles and one in the
    // metadata's place.
    parts.header = Join({parts.header, Record(317, {1, 0}), Record(211), Record(445), Record(442, {3, 0, 0, 'a', 'b', 'c'}),
                         Record(24, Bytes(15))});
    parts.beforeSheets = Join({Record(0x00D5, {1, 2}), parts.beforeSheets});
    parts.sheets = Join({parts.sheets, Record(133, SheetBody("Old2"))});
    // The second record 24 stands after the sheet list, the first one in the header, so both
    // places must be checked for leftovers.
    parts.tail = Join({Record(0x0896, Bytes(16)), Record(430, {1, 0, 1, 4}), Record(24, Bytes(15)), parts.tail});
    CSubstream old(u"Globals");
    ReadInto(parts.All(), old);

    auto book = NewBook({u"One", u"Two", u"Three"});
    CSubstream out(u"Globals");
    Rewrite(*book, old, out);
    ExpectEachOldRecordOnce(old, out);
    const std::vector<std::uint16_t> ids = Ids(out);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 133), 3);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 252), 1);
    // Both old ones are gone, and the new book has no names that would write any.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 24), 0);
    // The old SupBook is dropped; the book's own one is written new.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 430), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 442), 0); // "ThisWorkbook" writes none
    // Rewrite was called without a VBA project, so record 211 is dropped.
    // ObProjStaysWithTheVbaProject covers the opposite case.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 211), 0);
    EXPECT_EQ(ids.front(), 2057);
    EXPECT_EQ(ids.back(), 10);

    const auto* tabs = Records::Cast<Records::CRRTabId>(out.Item(out.Find(317)));
    ASSERT_NE(tabs, nullptr);
    // The old list held one id; the new one is made from the book's three sheets.
    EXPECT_EQ(tabs->sheetIds, (std::vector<std::uint16_t>{1, 2, 3}));
    // Find gives the first sheet record, and the sheet records stand together, so the next item is
    // the second sheet, "Two".
    const auto* second = Records::Cast<Records::CBoundSheet8>(out.Item(out.Find(133) + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->stName.Text(), u"Two");
    // The new SST sits where the old one was, before the records after it.
    EXPECT_LT(out.Find(252), out.Find(10));
    EXPECT_GT(out.Find(252), out.Find(133));
}

TEST_F(CGlobalsRewriteFixture, ObProjStaysWithTheVbaProject)
{
    CGlobalsParts parts;
    parts.header = Join({parts.header, Record(211), Record(445)});
    CSubstream old(u"Globals");
    ReadInto(parts.All(), old);
    auto book = NewBook({u"One"});
    CSubstream out(u"Globals");
    Rewrite(*book, old, out, true);
    // Compares the objects, so 211 must be the old record itself and not a new one with the same
    // id. Record 445, right behind it in the file, is dropped even with a VBA project.
    EXPECT_EQ(out.Item(out.Find(211)), old.Item(old.Find(211)));
    EXPECT_EQ(out.Find(445), CSubstream::None);
    ExpectEachOldRecordOnce(old, out);
}

TEST(XlsGlobalsRewrite, CodeNameIsWrittenUnlessTheDefault)
{
    // An empty name counts as the default, and the comparison ignores case, so "thisworkbook"
    // writes no record either.
    EXPECT_FALSE(Save::WritesCodeName(u""));
    EXPECT_FALSE(Save::WritesCodeName(u"thisworkbook"));
    EXPECT_FALSE(Save::WritesCodeName(u"ThisWorkbook"));
    EXPECT_TRUE(Save::WritesCodeName(u"MyBook"));
}

// A context without a book must end in an assertion exception, even when the old substream is
// empty and there is nothing to copy.
TEST(XlsGlobalsRewrite, NeedsABook)
{
    Save::CContext context;
    CSubstream old(u"Globals"), out(u"Globals");
    EXPECT_THROW(Save::Globals(context, old, out), CAssertException);
}
