// Files written by another program: the globals read and written back, and
// the rewrite walk over them.

#include "WorkbookCopy.h"
#include "XlsTestSupport.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/SstRecords.h"

#include <algorithm>
#include <set>

using namespace XlsTesting;
using namespace Xls;

namespace {

// Reads the globals of the fixtures with CopyWorkbook, which fills a CSubstream with records and
// returns the rewritten bytes together with the old and new end of the globals. The first tests
// compare a plain copy with its source, look up sheets and strings by record type, and put a
// re-encoded copy through a second read. The last one hands the records to Save::Globals beside a
// newly built book and follows record pointers from the old substream into the new one. The
// fixture class keeps an Application installed while each test runs.
const char* const kFixtures[] = {"simple.xls", "two-sheets.xls", "many-strings.xls", "lo-simple.xls", "lo-two-sheets.xls"};

class CXlsFixtureFiles : public ::testing::Test {
protected:
    CXlsFixtureFiles()
    {
        // SetInstance comes before Release, so the object is still held here while it is being
        // installed; the pointer is not used after that.
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
    }
    // Each test gets its own fixture object, so clearing the instance here keeps one test's
    // application from reaching the next.
    ~CXlsFixtureFiles() override { Spreadsheet::Application::SetInstance(nullptr); }
};

} // namespace

TEST_F(CXlsFixtureFiles, GlobalsWriteBackUnchanged)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureWorkbook(name);
        CSubstream globals(u"Globals");
        const CWorkbookCopy copy = CopyWorkbook(original, globals);
        // These writers leave no bytes after a typed record's fields and no
        // reserved bits set, so nothing is dropped.
        EXPECT_EQ(copy.newGlobalsEnd, copy.oldGlobalsEnd);
        // With both end iterators given, std::equal compares lengths too, so a copy one byte
        // longer or shorter fails instead of being read past its end.
        EXPECT_TRUE(std::equal(original.begin(), original.end(), copy.bytes.begin(), copy.bytes.end()));
        // Record 10 is EOF: the read has to stop at the end of the globals and keep the closing
        // record.
        EXPECT_EQ(globals.Item(globals.Size() - 1)->id, 10);
    }
}

TEST_F(CXlsFixtureFiles, GlobalsCarryTheSheetsAndStrings)
{
    const Bytes original = FixtureWorkbook("two-sheets.xls");
    CSubstream globals(u"Globals");
    CopyWorkbook(original, globals);
    // Gathered and compared in record order; hsState 0 is a visible sheet and 1 a hidden one.
    std::vector<std::pair<std::u16string, int>> sheets;
    for (const Records::Ptr& record : globals.All())
        if (const auto* sheet = Records::Cast<Records::CBoundSheet8>(record.Get()))
            sheets.emplace_back(sheet->stName.Text(), sheet->hsState);
    EXPECT_EQ(sheets, (std::vector<std::pair<std::u16string, int>>{{u"Donn\u00e9es", 0}, {u"Hidden", 1}}));
    const auto* sst = Records::Cast<Records::CSST>(globals.Item(globals.Find(252)));
    ASSERT_NE(sst, nullptr);
    // A set, because only the presence of a text matters here, not its index in the table.
    std::set<std::u16string> texts;
    for (const Records::CSharedString& s : sst->strings)
        texts.insert(s.Text());
    for (const std::u16string text : {u"Caf\u00e9 cr\u00e8me", u"\u03a9mega \u20ac", u"secret"})
        EXPECT_TRUE(texts.count(text)) << std::string(text.begin(), text.end());

    const Bytes many = FixtureWorkbook("many-strings.xls");
    CSubstream manyGlobals(u"Globals");
    CopyWorkbook(many, manyGlobals);
    const auto* table = Records::Cast<Records::CSST>(manyGlobals.Item(manyGlobals.Find(252)));
    ASSERT_NE(table, nullptr);
    // The count and the last entry together show that reading reached the end of a long table.
    // Only the 14 characters of "string number " are compared, so the number after them is left
    // open.
    EXPECT_EQ(table->strings.size(), 602u);
    EXPECT_EQ(table->strings.back().Text().substr(0, 14), u"string number ");
}

TEST_F(CXlsFixtureFiles, ReencodedGlobalsReadBack)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        CSubstream globals(u"Globals");
        // Encoding the records again may change their length, so the check below is on texts and
        // not on bytes.
        const CWorkbookCopy copy = CopyWorkbook(FixtureWorkbook(name), globals, true);
        CSubstream again(u"Globals");
        const CWorkbookCopy second = CopyWorkbook(copy.bytes, again);
        // Flattens sheet names and shared strings into one list in record order, so a lost, added
        // or reordered text makes the two lists differ.
        const auto texts = [](const CSubstream& substream) {
            std::vector<std::u16string> all;
            for (const Records::Ptr& record : substream.All()) {
                if (const auto* sheet = Records::Cast<Records::CBoundSheet8>(record.Get()))
                    all.push_back(sheet->stName.Text());
                if (const auto* sst = Records::Cast<Records::CSST>(record.Get()))
                    for (const Records::CSharedString& s : sst->strings)
                        all.push_back(s.Text());
            }
            return all;
        };
        EXPECT_EQ(texts(again), texts(globals));
        // The sheet substreams moved with the globals.
        EXPECT_EQ(second.oldGlobalsEnd, copy.newGlobalsEnd);
    }
}

TEST_F(CXlsFixtureFiles, RewriteWalkKeepsEachRecordOnce)
{
    using namespace Spreadsheet;
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        CSubstream old(u"Globals");
        CopyWorkbook(FixtureWorkbook(name), old);
        // A book with the file's sheets, the last one first in tab order.
        Factory& factory = Factory::Current();
        auto book = SharedPtr<Book>::Adopt(factory.CreateBook());
        // Keeps the sheets in file order, while the book receives them reversed; the checks at the
        // end need both orders.
        std::vector<SharedPtr<Datasheet>> made;
        for (const Records::Ptr& record : old.All())
            if (const auto* sheet = Records::Cast<Records::CBoundSheet8>(record.Get())) {
                // The size is read before the push, so the sheets are numbered 1, 2, 3 in file
                // order.
                made.push_back(SharedPtr<Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), static_cast<std::uint32_t>(made.size() + 1))));
                made.back()->SetName(sheet->stName.Text());
            }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            book->GetSheets().Add(it->Get());

        // The book and its collected strings have to be in the context before Save::Globals runs.
        Save::CContext context;
        context.book = book.Get();
        context.strings.Collect(book.Get());
        CSubstream out(u"Globals");
        Save::Globals(context, old, out);

        // Keyed by address, since a kept record is the same object in both substreams. A failed
        // emplace means that one object was put out twice.
        std::map<const Records::CRecord*, size_t> where;
        for (size_t i = 0; i < out.All().size(); ++i)
            EXPECT_TRUE(where.emplace(out.All()[i].Get(), i).second);
        // Position in the output of the last kept record. Kept records at 0, 3 and 7 pass; at 0, 7
        // and 3 the third fails, because the old order must hold among them.
        size_t last = 0;
        std::multiset<std::uint16_t> dropped;
        for (const Records::Ptr& record : old.All()) {
            // An old record counts as dropped when its object is absent, even if a new record with
            // the same id takes its place, as happens with 133.
            const auto found = where.find(record.Get());
            if (found == where.end()) {
                dropped.insert(record->id);
                continue;
            }
            EXPECT_GE(found->second, last);
            last = found->second;
        }
        // Dropped: the sheet list, the formatting block, names, references
        // and the table, all of which are written new.
        for (const std::uint16_t id : dropped)
            EXPECT_TRUE((std::set<std::uint16_t>{133, 317, 442, 211, 445, 146, 24, 430, 35, 23, 252, 255, 60, 49,
                                                 1054, 224, 2172, 2173, 2189})
                            .count(id))
                << "record " << id;
        // ssconvert writes UsesELFs and Palette after the Style records.
        EXPECT_NE(out.Find(352), CSubstream::None);
        std::vector<std::uint16_t> ids;
        for (const Records::Ptr& record : out.All())
            ids.push_back(record->id);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 133), static_cast<long>(made.size()));
        // The book's own SupBook and the ExternSheet are written new.
        for (const std::uint16_t once : {252, 255, 317, 430, 23})
            EXPECT_EQ(std::count(ids.begin(), ids.end(), once), 1);
        // These ids are among the permitted drops above, and the book was given nothing but named
        // sheets, so no new record may replace them either.
        for (const std::uint16_t none : {24, 442, 146})
            EXPECT_EQ(std::count(ids.begin(), ids.end(), none), 0);
        // Walks the sheets in the order they were added to the book, so record 317 must follow the
        // book's tabs and not the file's.
        std::vector<std::uint16_t> tabIds;
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            tabIds.push_back((*it)->SheetIndex());
        EXPECT_EQ(Records::Cast<Records::CRRTabId>(out.Item(out.Find(317)))->sheetIds, tabIds);
    }
}
