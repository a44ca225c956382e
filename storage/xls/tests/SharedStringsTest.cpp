// The shared-string table: reading across CONTINUE records, and the table
// and its bucket index written from the book's strings.

#include "XlsTestSupport.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/SharedStrings.h"
#include "storage/xls/SstRecords.h"
#include "model/Cell.h"

#include <memory>

using namespace XlsTesting;
using namespace Xls;

namespace {

struct CSstRead {
    explicit CSstRead(const Bytes& bytes) : stream(bytes), reader(substream, stream.Wrapper()) {}
    CMemoryStream stream;
    CSubstream substream{u"Globals"};
    Load::CReader reader;
};

Bytes Counts(std::uint32_t total, std::uint32_t unique)
{
    Bytes bytes;
    PutU32(bytes, total);
    PutU32(bytes, unique);
    return bytes;
}

// A book whose first sheet holds the texts, one per row.
class CSstBookFixture : public ::testing::Test {
protected:
    CSstBookFixture()
    {
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
    }
    ~CSstBookFixture() override { Spreadsheet::Application::SetInstance(nullptr); }

    static Spreadsheet::SharedPtr<Spreadsheet::Book> BookWith(const std::vector<std::u16string>& texts)
    {
        using namespace Spreadsheet;
        Factory& factory = Factory::Current();
        auto book = SharedPtr<Book>::Adopt(factory.CreateBook());
        auto sheet = SharedPtr<Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), 1));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        for (size_t i = 0; i < texts.size(); ++i)
            sheet->GetCell(static_cast<int32_t>(i), 0, true)->SetValue(_st_variant(std::u16string_view(texts[i])));
        return book;
    }

    // The SST and ExtSST built from the book and written; the SST as its
    // bytes read back, the ExtSST as the write filled it.
    struct Written {
        Bytes bytes;
        const Records::CSST* sst = nullptr;
        Records::CExtSST* ext = nullptr;
        CSubstream globals{u"Globals"};
        std::unique_ptr<CSstRead> read;
    };
    static void Write(const std::vector<std::u16string>& texts, Written& written)
    {
        Save::CStringTable strings;
        auto book = BookWith(texts);
        strings.Collect(book.Get());
        Save::BuildSst(strings, written.globals);
        written.ext = Records::Cast<Records::CExtSST>(written.globals.Item(1));
        CMemoryStream out;
        Save::WriteRecord(out.Wrapper(), *written.globals.Item(0));
        Save::WriteRecord(out.Wrapper(), *written.ext);
        written.bytes = out.Contents();
        written.read = std::make_unique<CSstRead>(written.bytes);
        written.sst = written.read->reader.TakeTyped<Records::CSST>(252);
        ASSERT_NE(written.sst, nullptr);
    }
};

} // namespace

TEST(XlsSst, FirstStringInAContinueRecordLoads)
{
    const Bytes bytes = Join({Record(252, Counts(2, 2)), Record(60, {2, 0, 0, 'h', 'i', 1, 0, 1, 0xA9, 0x03}),
                              Record(255, {8, 0, 12, 0, 0, 0, 12, 0, 0, 0}), Record(10)});
    CSstRead read(bytes);
    auto* sst = read.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(sst, nullptr);
    ASSERT_EQ(sst->strings.size(), 2u);
    EXPECT_EQ(sst->strings[0].Text(), u"hi");
    EXPECT_EQ(sst->strings[1].Text(), u"\u03a9");
    EXPECT_EQ(read.reader.Repeat(60, {0, -1}), 0u);
    auto* ext = read.reader.TakeTyped<Records::CExtSST>(255, true);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->buckets.size(), 1u);
}

TEST(XlsSst, RunsAndPhoneticBlockAreRead)
{
    Bytes item{3, 0, 0x0C};
    PutU16(item, 1); // one run
    PutU32(item, 18);
    for (const char c : {'a', 'b', 'c'})
        item.push_back(static_cast<std::uint8_t>(c));
    PutU16(item, 1); // run: first character 1, font 5
    PutU16(item, 5);
    for (const std::uint16_t v : {1, 14, 0, 0, 0, 1, 1, 0x30A2})
        PutU16(item, v); // reserved, size, font, type, runs, chars, text count, text
    for (const std::uint16_t v : {0, 0})
        PutU16(item, v); // padding the size still covers
    CSstRead read(Join({Record(252, Join({Counts(1, 1), item})), Record(10)}));
    auto* sst = read.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(sst, nullptr);
    const Records::CSharedString& s = sst->strings.at(0);
    EXPECT_EQ(s.Text(), u"abc");
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.runs[0].font, 5);
    EXPECT_EQ(s.phonetic.text, std::vector<char16_t>{0x30A2});
    EXPECT_TRUE(read.reader.Peek(10));
}

TEST(XlsSst, CountsBeyondTheBytesReadTheStringsThatAreThere)
{
    // 0xFFFFFFFF strings claimed in a 20-byte body: the four empty strings
    // of its 12 bytes are read, nothing is allocated for the rest.
    CSstRead huge(Join({Record(252, Join({Counts(0xFFFFFFFF, 0xFFFFFFFF), Bytes(12)})), Record(10)}));
    auto* sst = huge.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(sst, nullptr);
    EXPECT_EQ(sst->strings.size(), 4u);
    EXPECT_EQ(sst->cstUnique, 4u);
    EXPECT_TRUE(huge.reader.Peek(10));
    // Strings that run past the body with no CONTINUE after it.
    CSstRead missing(Join({Record(252, Join({Counts(1, 1), Bytes{9, 0, 0, 'a'}})), Record(10)}));
    EXPECT_THROW(missing.reader.TakeTyped(252), Exceptions::CMissedContinueRecord);
}

TEST(XlsSst, ExtSstKeepsTheBucketsItsBodyHolds)
{
    // 3 strings at one per bucket call for 3 entries; the body holds one.
    CSstRead read(Join({Record(252, Join({Counts(3, 3), Bytes{1, 0, 0, 'a', 1, 0, 0, 'b', 1, 0, 0, 'c'}})),
                        Record(255, {1, 0, 12, 0, 0, 0, 12, 0, 0, 0}), Record(10)}));
    read.reader.TakeTyped(252);
    auto* ext = read.reader.TakeTyped<Records::CExtSST>(255);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->buckets.size(), 1u);
    EXPECT_TRUE(read.reader.Peek(10));
}

TEST(XlsSst, ExtSstWithoutStringsPerBucketReadsNoBuckets)
{
    CSstRead read(Join({Record(252, Join({Counts(1, 1), Bytes{1, 0, 0, 'a'}})), Record(255, {0, 0, 1, 2, 3, 4})}));
    read.reader.TakeTyped(252);
    auto* ext = read.reader.TakeTyped<Records::CExtSST>(255);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->dsst, 0);
    EXPECT_TRUE(ext->buckets.empty());
}

TEST_F(CSstBookFixture, BucketsFollowTheNumberOfStrings)
{
    struct Case {
        size_t strings;
        std::uint16_t dsst;
        size_t buckets;
    };
    for (const Case& c : {Case{8, 8, 1}, Case{2000, 16, 125}}) {
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < c.strings; ++i)
            texts.push_back(u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                            std::u16string(i / 26 + 1, u'x'));
        Written written;
        Write(texts, written);
        EXPECT_EQ(written.ext->dsst, c.dsst);
        ASSERT_EQ(written.ext->buckets.size(), c.buckets);
        // Every bucket points at the count of its first string.
        const Records::CSST& sst = *written.sst;
        for (size_t b = 0; b < c.buckets; ++b) {
            const Records::CExtSST::Bucket& bucket = written.ext->buckets[b];
            const Records::CSharedString& first = sst.strings[b * c.dsst];
            ASSERT_LT(bucket.ib + 3, written.bytes.size());
            EXPECT_EQ(written.bytes[bucket.ib] | (written.bytes[bucket.ib + 1] << 8), first.count);
            const std::uint32_t recordStart = bucket.ib - bucket.cbOffset;
            const std::uint16_t id = static_cast<std::uint16_t>(written.bytes[recordStart] | (written.bytes[recordStart + 1] << 8));
            EXPECT_TRUE(id == 252 || id == 60);
        }
        // The table reads back.
        CSstRead read(written.bytes);
        auto* back = read.reader.TakeTyped<Records::CSST>(252);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->strings.size(), c.strings);
        for (size_t i = 0; i < c.strings; ++i)
            EXPECT_EQ(back->strings[i].Text(), sst.strings[i].Text());
    }
}

// Each distinct text is numbered once, in the order of the cells; a
// formula's string result is no shared string.
TEST_F(CSstBookFixture, StringTableNumbersTextsInCellOrder)
{
    auto book = BookWith({u"b", u"a", u"b", u"c", u"a"});
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    sheet->GetCell(5, 0, true)->SetFormula(u"\"d\"");
    book->Calculate(true, 0xFFFF);
    Save::CStringTable strings;
    strings.Collect(book.Get());
    EXPECT_EQ(strings.Texts(), (std::vector<std::u16string_view>{u"b", u"a", u"c"}));
    EXPECT_EQ(strings.TotalCount(), 5u);
    EXPECT_EQ(strings.UniqueCount(), 3u);
    for (const auto& [row, number] : std::vector<std::pair<int, std::uint32_t>>{{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 1}})
        EXPECT_EQ(strings.Index(*sheet->FindCell(row, 0)), number) << row;
    EXPECT_EQ(strings.Index(*sheet->FindCell(5, 0)), Save::CStringTable::NoIndex);
    EXPECT_EQ(strings.Index(*sheet->FindCell(2, 0)), 0u) << "asked again, out of order";
}

// A load gives every cell of one shared string the same characters; a text
// typed again has its own. Both copies are one string, and a cell asked out
// of the collected order still gets its own text's number.
TEST_F(CSstBookFixture, StringTableNumbersSharedAndSeparateCopiesAlike)
{
    auto book = BookWith({});
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    const _st_variant shared(std::u16string_view(u"same"));
    constexpr int Rows = 300;
    const auto numbered = [](int n) {
        const std::string digits = "t" + std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    for (int r = 0; r < Rows; ++r) {
        sheet->GetCell(r, 0, true)->SetValue(shared);
        sheet->GetCell(r, 1, true)->SetValue(_st_variant(std::u16string_view(u"same")));
        const std::u16string distinct = numbered(r % 100);
        sheet->GetCell(r, 2, true)->SetValue(_st_variant(std::u16string_view(distinct)));
    }
    Save::CStringTable strings;
    strings.Collect(book.Get());
    ASSERT_EQ(strings.UniqueCount(), 101u);
    EXPECT_EQ(strings.TotalCount(), 3u * Rows);
    const auto expected = [](int column, int row) { return column < 2 ? 0u : 1u + static_cast<std::uint32_t>(row % 100); };
    // Out of order first (the last row's cells, then the first row's), then
    // in the order collected.
    for (const int row : {Rows - 1, 0})
        for (int c = 2; c >= 0; --c)
            EXPECT_EQ(strings.Index(*sheet->FindCell(row, c)), expected(c, row)) << row << "," << c;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(strings.Index(*sheet->FindCell(r, c)), expected(c, r)) << r << "," << c;
    for (std::uint32_t n = 1; n <= 100; ++n)
        EXPECT_EQ(strings.Texts()[n], numbered(static_cast<int>(n) - 1));
}

TEST_F(CSstBookFixture, StringStartsWhereItsCountFits)
{
    // 8 body bytes of counts, then strings of 8-bit text: the first string
    // fills the record up to 2 bytes short of the limit, so the second
    // starts in the CONTINUE record.
    const std::u16string first(8224 - 8 - 3 - 2, u'a');
    Written written;
    Write({first, u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"}, written);
    ASSERT_EQ(written.sst->strings.size(), 9u);
    EXPECT_EQ(written.bytes[2] | (written.bytes[3] << 8), 8222);
    // The second bucket starts at string 8; the first at string 0.
    const std::uint32_t continueAt = 4 + 8222;
    EXPECT_EQ(written.bytes[continueAt], 60);
    CSstRead read(written.bytes);
    auto* back = read.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->strings[1].Text(), u"b");
    EXPECT_EQ(written.ext->buckets.at(1).ib, continueAt + 4 + 7 * 4);
    EXPECT_EQ(written.ext->buckets.at(1).cbOffset, 4 + 7 * 4);
}

TEST_F(CSstBookFixture, EmptyAndRichStringsSaveAsPlainText)
{
    Written written;
    Write({u"", u"\u00e9t\u00e9"}, written);
    const Records::CSharedString& empty = written.sst->strings.at(0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.flags, 0);
    EXPECT_TRUE(empty.characters.empty());
    EXPECT_EQ(written.sst->strings.at(1).flags, 0);
    EXPECT_EQ(written.sst->strings.at(1).characters.size(), 3u);

    // A string read with runs and a phonetic block reaches the book as its
    // text, and the table built from the book holds only that text.
    Bytes item{3, 0, 0x0C, 1, 0, 14, 0, 0, 0, 'a', 'b', 'c', 1, 0, 5, 0};
    for (const std::uint16_t v : {1, 10, 0, 0, 0, 1, 1, 0x30A2})
        PutU16(item, v);
    CSstRead read(Join({Record(252, Join({Counts(1, 1), item})), Record(10)}));
    const auto* loaded = read.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->strings.at(0).runs.size(), 1u);
    Written rich;
    Write({loaded->strings.at(0).Text()}, rich);
    const Records::CSharedString& plain = rich.sst->strings.at(0);
    EXPECT_EQ(plain.flags, 0);
    EXPECT_TRUE(plain.runs.empty());
    EXPECT_EQ(plain.characters, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(rich.bytes.size(), 4u + 8 + 3 + 3 + 4 + 2 + 8);
}

TEST(XlsSst, RichStringHeaderStaysInOneRecord)
{
    // The first string leaves 5 bytes: too few for the 9-byte header of a
    // string with runs and a phonetic block, which starts a CONTINUE record.
    Records::CSST sst;
    Records::CSharedString filler;
    filler.count = 8224 - 8 - 3 - 5;
    filler.characters.assign(filler.count, 'a');
    Records::CSharedString rich;
    rich.count = 2;
    rich.flags = Records::CSharedString::RunsFlag | Records::CSharedString::PhoneticFlag;
    rich.characters = {'x', 'y'};
    rich.runs = {{1, 6}};
    rich.phonetic.size = 12;
    rich.phonetic.text = {0x30A2};
    rich.phoneticSize = 4 + 12;
    sst.strings = {filler, rich};
    sst.cstTotal = sst.cstUnique = 2;
    CMemoryStream out;
    Save::WriteRecord(out.Wrapper(), sst);
    const Bytes bytes = out.Contents();
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 8224 - 5);

    CSstRead read(bytes);
    auto* back = read.reader.TakeTyped<Records::CSST>(252);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->strings.at(1).Text(), u"xy");
    ASSERT_EQ(back->strings.at(1).runs.size(), 1u);
    EXPECT_EQ(back->strings.at(1).runs[0].font, 6);
    EXPECT_EQ(back->strings.at(1).phonetic.text, std::vector<char16_t>{0x30A2});
}
