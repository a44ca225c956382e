// Defined names and external links of the globals substream, through the
// whole load.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Assert.h"
#include "model/Cell.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordSaver.h"

#include <gtest/gtest.h>

namespace {

using namespace XlsTesting;

Bytes Lbl(std::uint16_t grbit, std::uint16_t itab, const std::string& name, const Bytes& formula)
{
    Bytes body;
    PutU16(body, grbit);
    body.push_back(0);
    body.push_back(static_cast<std::uint8_t>(name.size()));
    PutU16(body, static_cast<std::uint16_t>(formula.size()));
    PutU16(body, 0);
    PutU16(body, itab);
    body.insert(body.end(), {0, 0, 0, 0, 0});
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), formula.begin(), formula.end());
    return Record(24, body);
}

Bytes SupBookSelf(std::uint16_t sheets)
{
    return Record(430, Words({sheets, 0x0401}));
}

Bytes SupBookPath(const std::u16string& path, const std::vector<std::string>& sheets)
{
    Bytes body = Words({static_cast<std::uint16_t>(sheets.size()), static_cast<std::uint16_t>(path.size())});
    body.push_back(0);
    for (const char16_t c : path)
        body.push_back(static_cast<std::uint8_t>(c));
    for (const std::string& sheet : sheets) {
        PutU16(body, static_cast<std::uint16_t>(sheet.size()));
        body.push_back(0);
        body.insert(body.end(), sheet.begin(), sheet.end());
    }
    return Record(430, body);
}

Bytes AddinName(const std::string& name)
{
    Bytes body = {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(name.size()), 0};
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), {0x02, 0x00, 0x1C, 0x17});
    return Record(35, body);
}

// A defined name of another workbook: of its sheet itab (from 1), or of
// the whole book for 0; its formula the #REF! error.
Bytes ExternDocName(std::uint16_t itab, const std::string& name)
{
    Bytes body = Words({0, itab, 0});
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.push_back(0);
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), {2, 0, 0x1C, 0x17});
    return Record(35, body);
}

Bytes ExternSheet(std::initializer_list<std::array<std::uint16_t, 3>> entries)
{
    Bytes body = Words({static_cast<std::uint16_t>(entries.size())});
    for (const auto& e : entries)
        for (const std::uint16_t v : e)
            PutU16(body, v);
    return Record(23, body);
}

class XlsNamesLinksLoad : public CXlsBookFixture {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadWith(const Bytes& afterSheets)
    {
        CBookParts parts;
        parts.sheets = Join({BoundSheet("Data"), BoundSheet("Macros", 1), BoundSheet("Data 1"), afterSheets});
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        const std::u16string failure = Load(parts.Globals(), book);
        EXPECT_EQ(failure, u"");
        return book;
    }
};

TEST_F(XlsNamesLinksLoad, NamesTakeTheirScopeFlagsAndFormulas)
{
    const Bytes area3d = {0x3B, 1, 0, 0, 0, 9, 0, 0, 0, 3, 0};
    const Bytes ref3d = {0x3A, 0, 0, 0, 0, 0, 0};
    auto book = LoadWith(Join({
        SupBookSelf(3),
        ExternSheet({{0, 0, 0}, {0, 2, 2}}),
        Lbl(0x0020, 3, "\x06", area3d),      // 1: Print_Area of Data 1
        Lbl(0x0001, 0, "Secret", ref3d),     // 2: hidden, book-level
        Lbl(0x0000, 2, "OnMacros", ref3d),   // 3: a macro sheet's: dropped
        Record(2196, Bytes(20)),             // NameCmt
        Lbl(0x0000, 9, "Beyond", ref3d),     // 4: past the sheet list: dropped
        Lbl(0x0000, 0, "Empty", {}),         // 5: no formula
        Lbl(0x0000, 0, "Again", {0x23, 2, 0, 0, 0}), // 6: refers to name 2
    }));
    Spreadsheet::Sheet* data1 = book->GetSheets().Item(std::uint32_t{1});
    ASSERT_EQ(data1->Name(), u"Data 1");
    const Spreadsheet::DefinedName* printArea = data1->GetNames().Find(u"_xlnm.Print_Area");
    ASSERT_NE(printArea, nullptr);
    EXPECT_TRUE(printArea->builtIn);
    EXPECT_EQ(printArea->Identifier(), 1);
    EXPECT_EQ(book->NameFormulaText(*printArea), u"='Data 1'!$A$1:$D$10");
    const Spreadsheet::DefinedName* secret = book->GetNames().Find(u"Secret");
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->hidden);
    EXPECT_FALSE(secret->builtIn);
    EXPECT_EQ(secret->Identifier(), 2);
    EXPECT_EQ(book->NameFormulaText(*secret), u"=Data!$A$1");
    EXPECT_EQ(book->GetNames().Find(u"OnMacros"), nullptr);
    EXPECT_EQ(book->GetNames().Find(u"Beyond"), nullptr);
    const Spreadsheet::DefinedName* empty = book->GetNames().Find(u"Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Identifier(), 5);
    EXPECT_EQ(book->NameFormulaText(*empty), u"");
    const Spreadsheet::DefinedName* again = book->GetNames().Find(u"Again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Identifier(), 6);
    EXPECT_EQ(book->NameFormulaText(*again), u"=Secret");
}

TEST_F(XlsNamesLinksLoad, SupBooksBecomeLinks)
{
    auto own = LoadWith(SupBookSelf(3));
    EXPECT_EQ(own->GetExternalLinks().Count(), 0u);

    auto book = LoadWith(Join({
        SupBookSelf(3),
        SupBookPath(u"Excel\x03topic", {}),
        SupBookPath(u"\x01other.xls", {"S1", "S2"}),
        Record(430, Words({0, 0x3A01})),
        AddinName("MYFUNC"),
        AddinName("OTHER"),
        ExternSheet({{0, 0, 0}, {2, 1, 1}}),
    }));
    const Spreadsheet::ExternalLinks::Links& links = book->GetExternalLinks();
    ASSERT_EQ(links.Count(), 3u);
    const auto* dde = dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(0).Get());
    ASSERT_NE(dde, nullptr);
    EXPECT_EQ(dde->path, u"Excel\x03topic");
    EXPECT_TRUE(dde->sheetNames.empty());
    const auto* other = dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(1).Get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->path, u"\x01other.xls");
    EXPECT_EQ(other->sheetNames, (std::vector<std::u16string>{u"S1", u"S2"}));
    const auto* addin = dynamic_cast<const Spreadsheet::ExternalLinks::Addin*>(links.Item(2).Get());
    ASSERT_NE(addin, nullptr);
    EXPECT_EQ(addin->names, (std::vector<std::u16string>{u"MYFUNC", u"OTHER"}));
}

// Names of another workbook keep their scope (the file counts that book's
// sheets from 1, the link from 0); a name's formula that names one reads
// it through the link, as cell formulas do.
TEST_F(XlsNamesLinksLoad, NamesOfOtherWorkbooksReadThroughTheirLink)
{
    auto book = LoadWith(Join({
        SupBookSelf(3),
        SupBookPath(u"\x01Prices.xls", {"Rates", "Old"}),
        ExternDocName(0, "Other"),
        ExternDocName(2, "Local"),
        ExternDocName(0, "Rate"),
        ExternSheet({{0, 0, 0}, {1, 0xFFFE, 0xFFFE}}),
        Lbl(0x0000, 0, "Doubled", {0x39, 1, 0, 3, 0, 0, 0, 0x1E, 2, 0, 0x05}),
    }));
    const auto* link = dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(book->GetExternalLinks().Item(0).Get());
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->names.size(), 3u);
    const std::pair<std::u16string, std::uint32_t> names[] = {{u"Other", 0xFFFF}, {u"Local", 1}, {u"Rate", 0xFFFF}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::pair(link->names[i]->name, link->names[i]->sheetId), names[i]) << i;
    const Spreadsheet::DefinedName* doubled = book->GetNames().Find(u"Doubled");
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(book->NameFormulaText(*doubled), u"=[1]!Rate*2");
}

// xlrd's sample of names (a file another program wrote): its relative
// names, offsets back and forth from their user, read from a cell as the
// offsets reach from it. From Z40 RelativeNeg (R[-32]C[-13]:R[-23]C[12]) is
// M8:AL17; RelativePos (RC:R[9]C[25]) Z40:AY49; A1Z10 (R1C1:R[-17]C26)
// A1:Z23. Each is read from Z40 of one of the three sheets.
TEST_F(XlsNamesLinksLoad, RelativeNamesOfAPublicBookReadFromTheirUser)
{
    auto book = NewBook();
    try {
        Xls::CStorage().Load(Utils::DecodeUtf8(FixturePath("namesdemo.xls")), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    const struct {
        const char* name;
        const char* text;
        const char* place;  // row, column, rows and columns from Z40
    } names[] = {
        {"RelativeNeg", "=Sheet1!M1048545:XER1048554", "8 13 10 26"},
        {"RelativePos", "=Sheet1!A1:Z10", "40 26 10 26"},
        {"A1Z10", "=Sheet3!$A$1:$Z1048560", "1 1 23 26"},
    };
    for (std::uint32_t i = 0; i < std::size(names); ++i) {
        const std::string name = names[i].name;
        const Spreadsheet::DefinedName* defined = book->GetNames().Find(Utils::DecodeUtf8(name));
        ASSERT_NE(defined, nullptr) << name;
        EXPECT_EQ(Utils::ToUtf8(book->NameFormulaText(*defined)), names[i].text);
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(i));
        ASSERT_NE(sheet, nullptr);
        sheet->GetCell(39, 25, true)->SetFormula(Utils::DecodeUtf8(
            "=ROW(" + name + ")&\" \"&COLUMN(" + name + ")&\" \"&ROWS(" + name + ")&\" \"&COLUMNS(" + name + ")"));
    }
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (std::uint32_t i = 0; i < std::size(names); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(i));
        EXPECT_EQ(Utils::ToUtf8(sheet->FindCell(39, 25)->Value().ToString()), names[i].place) << names[i].name;
    }
}

// SupBook, ExternName (add-in and document names, one with a formula this
// reader does not take), ExternSheet and Lbl records write back as read.
TEST_F(XlsNamesLinksLoad, LinkAndNameRecordsWriteBackTheBytesRead)
{
    Bytes docName = {0, 0, 1, 0, 0, 0, 3, 0, 'A', 'b', 'c'};
    PutU16(docName, 9);
    docName.insert(docName.end(), {0x3A, 0, 0, 1, 0, 2, 0, 3, 0});
    Bytes otherToken = {0, 0, 0, 0, 0, 0, 1, 0, 'X', 3, 0, 0x1E, 1, 0, 0xAA};
    CBookParts parts;
    parts.sheets = Join({BoundSheet("Data"), SupBookSelf(1), SupBookPath(u"\x01other.xls", {"S1", "S2"}),
                         Record(35, docName), Record(35, otherToken), Record(430, Words({0, 0x3A01})),
                         AddinName("MYFUNC"), ExternSheet({{0, 0, 0}, {1, 1, 1}}),
                         Lbl(0x0020, 1, "\x06", {0x3B, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0}),
                         Lbl(0x0000, 0, "Cut", {0x1E, 1, 0, 0x2E, 0x03})});
    const Bytes globals = parts.Globals();
    CMemoryStream in(globals);
    Xls::CSubstream substream(u"Globals");
    Xls::Load::ReadGlobals(in.Wrapper(), substream);
    CMemoryStream out;
    std::size_t typed = 0;
    for (const Xls::Records::Ptr& record : substream.All()) {
        Xls::Save::WriteRecord(out.Wrapper(), *record);
        typed += Xls::Records::Cast<Xls::Records::CUnknown>(record.Get()) == nullptr;
    }
    EXPECT_EQ(out.Contents(), globals);
    EXPECT_GE(typed, 9u);
}

// Tables cut within an entry, with no CONTINUE record after them: the
// entries read stand and the records after them are read as records.
TEST_F(XlsNamesLinksLoad, TablesCutWithinAnEntryKeepTheEntriesRead)
{
    // Three sheet-table entries promised, one and a half written; a sheet
    // list of three identifiers and a stray byte.
    Bytes externSheet = Words({3, 0, 0, 0});
    externSheet.insert(externSheet.end(), {0, 0, 1});
    Bytes tabIds = Words({1, 2, 3});
    tabIds.push_back(9);
    auto book = LoadWith(Join({
        Record(317, tabIds),
        SupBookSelf(3),
        Record(23, externSheet),
        Lbl(0x0000, 0, "First", {0x3A, 0, 0, 0, 0, 0, 0}),
    }));
    ASSERT_TRUE(book);
    const Spreadsheet::DefinedName* first = book->GetNames().Find(u"First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(book->NameFormulaText(*first), u"=Data!$A$1");
}

// A sheet table whose count ends before the CONTINUE record it runs on
// into does: the rest of that record is passed over, and the name after it
// is read from its own record, not from the stray entry's bytes.
TEST_F(XlsNamesLinksLoad, ASheetTableCountEndingWithinItsContinueRecordLeavesTheNextRecordWhole)
{
    auto book = LoadWith(Join({
        Record(317, Words({1, 2, 3})),
        SupBookSelf(3),
        Record(23, Words({2, 0, 0, 0})),
        Record(60, Words({0, 0, 0, 0, 0, 0})), // the second entry and one more the count leaves out
        Lbl(0x0000, 0, "First", {0x3A, 0, 0, 0, 0, 0, 0}),
    }));
    ASSERT_TRUE(book);
    const Spreadsheet::DefinedName* first = book->GetNames().Find(u"First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(book->NameFormulaText(*first), u"=Data!$A$1");
}

TEST_F(XlsNamesLinksLoad, ExternNameBeforeAnySupBookNamesNothing)
{
    Bytes bytes = AddinName("MYFUNC");
    CMemoryStream memory(bytes);
    Xls::CSubstream substream(u"Globals");
    Xls::Load::CReader reader(substream, memory.Wrapper());
    ASSERT_NE(reader.TakeTyped(35), nullptr);
    EXPECT_EQ(memory.Wrapper().Tell(), bytes.size());
}

// The save's records for links and names.
class XlsNamesLinksSave : public XlsNamesLinksLoad {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadThree(const Bytes& afterSheets)
    {
        CBookParts parts;
        parts.sheets = Join({BoundSheet("One"), BoundSheet("Two"), BoundSheet("Three"), afterSheets});
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(parts.Globals(), book), u"");
        return book;
    }
    // The records appended, and each one's bytes as written.
    void Save(Spreadsheet::Book& book, void (*append)(Xls::Save::CContext&, Xls::CSubstream&))
    {
        context.book = &book;
        auto* rrTabId = new Xls::Records::CRRTabId;
        rrTabId->sheetIds = {1, 2, 3};
        context.rrTabId = Xls::Records::Ptr(rrTabId);
        append(context, out);
        for (const Xls::Records::Ptr& record : out.All()) {
            CMemoryStream memory;
            Xls::Save::WriteRecord(memory.Wrapper(), *record);
            written.push_back(memory.Contents());
        }
    }
    Xls::Save::CContext context;
    Xls::CSubstream out{u"Globals"};
    std::vector<Bytes> written;
};

TEST_F(XlsNamesLinksSave, LinksBecomeSupBooksExternNamesAndTheXtiTable)
{
    auto book = LoadThree(Join({SupBookSelf(3), SupBookPath(u"\x01other.xls", {"S1", "S2"}), ExternSheet({{0, 0, 0}})}));
    Save(*book, Xls::Save::AppendExternalReferences);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], Record(430, Words({3, 0x0401})));
    EXPECT_EQ(written[1], SupBookPath(u"\x01other.xls", {"S1", "S2"}));
    // The book's sheets, the other workbook, then each of its sheets.
    EXPECT_EQ(written[2], ExternSheet({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0xFFFE, 0xFFFE}, {1, 0, 0}, {1, 1, 1}}));

    auto addinBook = LoadThree(Join({SupBookSelf(3), Record(430, Words({0, 0x3A01})), AddinName("MYFUNC"),
                                     AddinName("OTHER"), ExternSheet({{0, 0, 0}})}));
    written.clear();
    out = Xls::CSubstream(u"Globals");
    context = {};
    Save(*addinBook, Xls::Save::AppendExternalReferences);
    ASSERT_EQ(written.size(), 5u);
    // An add-in SupBook has one sheet, as the format requires.
    EXPECT_EQ(written[1], Record(430, Words({1, 0x3A01})));
    const Bytes myfunc = {0, 0, 0, 0, 0, 0, 6, 0, 'M', 'Y', 'F', 'U', 'N', 'C', 0, 0};
    EXPECT_EQ(written[2], Record(35, myfunc));
    EXPECT_EQ(written[4], ExternSheet({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0xFFFE, 0xFFFE}}));
}

// The names of another workbook are written back with their scope, and a
// defined name's formula naming one is its PtgNameX again; one naming a
// cell of its sheet Old is a 3-D reference through that sheet's entry.
TEST_F(XlsNamesLinksSave, NamesOfOtherWorkbooksWriteBackTheirRecords)
{
    // The name's operand of "*" is written in value class.
    const Bytes doubled = {0x59, 3, 0, 3, 0, 0, 0, 0x1E, 2, 0, 0x05};
    auto book = LoadThree(Join({SupBookSelf(3), SupBookPath(u"\x01Prices.xls", {"Rates", "Old"}),
                                ExternDocName(0, "Other"), ExternDocName(2, "Local"), ExternDocName(0, "Rate"),
                                ExternSheet({{0, 0, 0}, {1, 0xFFFE, 0xFFFE}, {1, 1, 1}}),
                                Lbl(0x0000, 0, "Doubled", {0x39, 1, 0, 3, 0, 0, 0, 0x1E, 2, 0, 0x05}),
                                Lbl(0x0000, 0, "OldB3", {0x3A, 2, 0, 2, 0, 1, 0})}));
    Save(*book, [](Xls::Save::CContext& c, Xls::CSubstream& o) {
        Xls::Save::AppendExternalReferences(c, o);
        Xls::Save::AppendNames(c, o);
    });
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written[7], Lbl(0x0000, 0, "OldB3", {0x3A, 5, 0, 2, 0, 1, 0}));
    EXPECT_EQ(written[1], SupBookPath(u"\x01Prices.xls", {"Rates", "Old"}));
    EXPECT_EQ(written[2], ExternDocName(0, "Other"));
    EXPECT_EQ(written[3], ExternDocName(2, "Local"));
    EXPECT_EQ(written[4], ExternDocName(0, "Rate"));
    EXPECT_EQ(written[5], ExternSheet({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0xFFFE, 0xFFFE}, {1, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(written[6], Lbl(0x0000, 0, "Doubled", doubled));
}

// The sheet table's count is 16 bits; 250 linked books of 270 sheets each
// would want 67,500 entries. The links' sheets stop where the table must
// still take the ranges of several sheets that kept formulas name; with
// more such ranges than the count holds, the links' sheets get none and the
// ranges stop at the count too. The count written is the entries written:
// one that wrapped would leave a table no reader can follow.
TEST_F(XlsNamesLinksSave, TheSheetTableStopsAtItsCount)
{
    std::vector<std::string> sheets;
    for (int s = 0; s < 270; ++s)
        sheets.push_back("S" + std::to_string(s));
    Bytes globals = SupBookSelf(3);
    for (char16_t b = 0; b < 250; ++b)
        globals = Join({globals, SupBookPath(std::u16string(u"\x01") + static_cast<char16_t>(u'A' + b % 26) +
                                                 static_cast<char16_t>(u'a' + b / 26) + u".xls",
                                             sheets)});
    auto book = LoadThree(Join({globals, ExternSheet({{0, 0, 0}})}));
    ASSERT_TRUE(book);
    for (const std::size_t ranges : {std::size_t{0}, std::size_t{70000}}) {
        SCOPED_TRACE(ranges);
        written.clear();
        out = Xls::CSubstream(u"Globals");
        context = {};
        for (std::uint16_t link = 1, first = 0, last = 1; context.linkSheetRanges.size() < ranges;) {
            context.linkSheetRanges.emplace_hint(context.linkSheetRanges.end(), link, first, last);
            if (++last == sheets.size() && ++first == sheets.size() - 1)
                ++link, first = 0;
            if (last == sheets.size())
                last = static_cast<std::uint16_t>(first + 1);
        }
        Save(*book, Xls::Save::AppendExternalReferences);
        const Bytes& table = written.back();
        ASSERT_GE(table.size(), 6u);
        std::size_t bytes = 0;
        for (std::size_t at = 0; at + 4 <= table.size(); at += 4 + (table[at + 2] | table[at + 3] << 8))
            bytes += table[at + 2] | table[at + 3] << 8;
        const std::size_t count = table[4] | table[5] << 8;
        EXPECT_EQ(count, (bytes - 2) / 6);
        // All but the one left for the whole book's entry.
        EXPECT_EQ(count, 0xFFFEu);
        EXPECT_EQ(context.xtiByExternalSheet.count({1, 0}), ranges == 0 ? 1u : 0u);
        EXPECT_EQ(context.xtiByExternalSheet.count({250, 269}), 0u);
    }
}

TEST_F(XlsNamesLinksSave, NamesBecomeLblRecordsInIdentifierOrder)
{
    const Bytes ref3d = {0x3A, 0, 0, 0, 0, 0, 0};
    auto book = LoadThree(Join({
        SupBookSelf(3),
        ExternSheet({{0, 0, 0}, {0, 1, 1}}),
        Lbl(0x0001, 0, "Secret", ref3d),
        Lbl(0x0020, 2, "\x06", {0x3B, 1, 0, 0, 0, 9, 0, 0, 0, 3, 0}),
        Lbl(0x0000, 0, "Alpha", ref3d),
    }));
    // The XTI table first, as the globals rewrite does: the names' formulas
    // are compiled against it and come back as they were read.
    Save(*book, [](Xls::Save::CContext& c, Xls::CSubstream& o) {
        Xls::Save::AppendExternalReferences(c, o);
        Xls::Save::AppendNames(c, o);
    });
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[2], Lbl(0x0001, 0, "Secret", ref3d));
    EXPECT_EQ(written[3], Lbl(0x0020, 2, "\x06", {0x3B, 1, 0, 0, 0, 9, 0, 0, 0, 3, 0}));
    EXPECT_EQ(written[4], Lbl(0x0000, 0, "Alpha", ref3d));
}

// A relative part of a name is an offset from the cell that uses the name,
// stored around the file's 65,536 rows and 256 columns: 0xFFFF is the row
// above, 0xFF the column to the left. Each name reads from each user what
// its offsets reach, around the sheet's edges from the first row and
// column, and is written back with the offsets it was read with.
TEST_F(XlsNamesLinksSave, RelativeNamePartsAreOffsetsAroundTheSheetsEdges)
{
    const std::uint16_t rel = 0xC000;
    const auto ref3d = [](std::uint16_t row, std::uint16_t column) {
        return Join({{0x3A, 0, 0}, Words({row, column})});
    };
    const auto area3d = [](std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2) {
        return Join({{0x3B, 0, 0}, Words({r1, r2, c1, c2})});
    };
    const struct {
        const char* name;
        Bytes tokens;
        std::u16string text;
        Bytes saved = {};  // when the save writes other tokens of the same meaning
    } names[] = {
        {"Above", ref3d(0xFFFF, rel), u"=One!A1048576"},
        {"Ahead", ref3d(2, rel | 1), u"=One!B3"},
        {"Left", ref3d(0, rel | 0xFF), u"=One!XFD1"},
        // The book holds offsets back after those forward; the save writes
        // them in the file's order.
        {"Box", area3d(0xFFFE, 0, rel | 0xFE, rel), u"=One!A1:XFC1048575"},
        // Rows 0 to 0xFFFF are the whole column, as the file writes one;
        // saved so, with the rows absolute.
        {"Column", area3d(0, 0xFFFF, rel, rel), u"=One!A:A", area3d(0, 0xFFFF, 0x4000, 0x4000)},
        {"Fixed", area3d(0xFFE0, 3, 0x80F3, 0x4002), u"=One!C$4:$IJ1048545", area3d(3, 0xFFE0, 0x4002, 0x80F3)},
    };
    Bytes records = Join({SupBookSelf(3), ExternSheet({{0, 0, 0}})});
    for (const auto& n : names)
        records = Join({records, Lbl(0x0000, 0, n.name, n.tokens)});
    auto book = LoadThree(records);
    for (const auto& n : names) {
        const Spreadsheet::DefinedName* name = book->GetNames().Find(Utils::DecodeUtf8(n.name));
        ASSERT_NE(name, nullptr) << n.name;
        EXPECT_EQ(Utils::ToUtf8(book->NameFormulaText(*name)), Utils::ToUtf8(n.text)) << n.name;
    }

    auto& one = *dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    auto& two = *dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{1}));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            one.GetCell(r, c, true)->SetValue(_st_variant(double((r + 1) * 100 + c + 1)));
    one.GetCell(1048575, 2, true)->SetValue(_st_variant(7.0));  // C1048576
    one.GetCell(2, 16383, true)->SetValue(_st_variant(5.0));    // XFD3
    const struct {
        int row, column;
        const char16_t* formula;
        double value;
    } uses[] = {
        {4, 2, u"=SUM(Above)", 403}, {0, 2, u"=SUM(Above)", 7},  {1, 1, u"=SUM(Ahead)", 403},
        {2, 3, u"=SUM(Left)", 303},  {2, 0, u"=SUM(Left)", 5},   {4, 3, u"=SUM(Box)", 3627},
        // From A1 its corners go round to the far edges: the box between
        // them is all but the last row and column.
        {0, 0, u"=SUM(Box)", 29088}, {5, 1, u"=SUM(Column)", 3616},
        // From E5: rows 4 to 32 above E5 (row 1048549), columns G to $IJ.
        {4, 4, u"=SUM(Fixed)", 6075},
    };
    for (const auto& use : uses)
        two.GetCell(use.row, use.column, true)->SetFormula(use.formula);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (const auto& use : uses) {
        const Spreadsheet::Cell* cell = two.FindCell(use.row, use.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value().ToString(), _st_variant(use.value).ToString())
            << Utils::ToUtf8(use.formula) << " at " << use.row << "," << use.column;
    }

    Save(*book, [](Xls::Save::CContext& c, Xls::CSubstream& o) {
        Xls::Save::AppendExternalReferences(c, o);
        Xls::Save::AppendNames(c, o);
    });
    ASSERT_EQ(written.size(), 2 + std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(written[2 + i], Lbl(0x0000, 0, names[i].name, names[i].saved.empty() ? names[i].tokens : names[i].saved))
            << names[i].name;
}

} // namespace
