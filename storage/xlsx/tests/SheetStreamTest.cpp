// Worksheet rows read while the part is inflated: the part split around
// sheetData's content, books equal whatever size the pieces come in, and
// damaged parts failing with the message of a whole-part parse.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"

#include "storage/xlsx/Loader.h"
#include "storage/xlsx/SheetDataStream.h"
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/SerializationError.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/RichText.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "platform/tests/TestBound.h"
#include "workbook/LoadBudget.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <tuple>

namespace XlsxTest {

namespace {

class CXlsxTextPieces : public Xlsm::Load::CPartPieces {
public:
    CXlsxTextPieces(std::string_view text, size_t most) : m_text(text), m_most(most) {}
    size_t Read(char* into, size_t count) override
    {
        const size_t n = std::min({count, m_most, m_text.size() - m_at});
        m_text.copy(into, n, m_at);
        m_at += n;
        return n;
    }

private:
    std::string_view m_text;
    size_t m_most;
    size_t m_at = 0;
};

// sheetData's content with a first row of count cells past the grid and a
// second row of one cell, made as it is read and never held whole.
class CLongRowPieces : public Xlsm::Load::CPartPieces {
public:
    explicit CLongRowPieces(size_t count) : m_left(count) {}
    size_t Read(char* into, size_t count) override
    {
        size_t n = 0;
        while (n < count) {
            if (m_at == m_chunk.size()) {
                if (m_done)
                    break;
                m_chunk = m_left == 0 ? std::string("</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>")
                                      : std::string("<c r=\"XFE1\"><v>1</v></c>");
                m_done = m_left == 0;
                if (m_left != 0)
                    --m_left;
                m_at = 0;
            }
            const size_t step = std::min(count - n, m_chunk.size() - m_at);
            m_chunk.copy(into + n, step, m_at);
            m_at += step;
            n += step;
        }
        return n;
    }

private:
    size_t m_left;
    std::string m_chunk = "<row r=\"1\">";
    size_t m_at = 0;
    bool m_done = false;
};

const std::string kStreamPart = "sheet1.xml";

// Sheet1 of OneSheetBook with the whole worksheet part given.
Entries XlsxStreamBook(const std::string& part)
{
    Entries entries = OneSheetBook("<sheetData/>");
    for (auto& entry : entries)
        if (entry.first == "xl/worksheets/" + kStreamPart)
            entry.second = part;
    return entries;
}

const std::string kStreamWorksheet =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:o=\"urn:other\">"
    "<x:cols><x:col min=\"2\" max=\"3\" width=\"12\" customWidth=\"1\"/></x:cols>"
    "<x:sheetData>\n"
    "<x:row r=\"1\" ht=\"20\" customHeight=\"1\"><x:c r=\"A1\"><x:v>1.5</x:v></x:c>"
    "<x:c r=\"B1\" t=\"s\"><x:v>2</x:v></x:c>"
    "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>line</x:t></x:r>"
    "</x:is></x:c><x:c r=\"D1\"><x:f>A1*2</x:f><x:v>3</x:v></x:c></x:row>\n"
    "<!-- </x:sheetData> <x:row r=\"9\"> -->"
    "<x:row r=\"2\"><x:c r=\"A2\"><x:f t=\"shared\" ref=\"A2:A4\" si=\"0\">A1+1</x:f><x:v>2.5</x:v></x:c></x:row>"
    "<x:row r=\"3\"><x:c r=\"A3\"><x:f t=\"shared\" si=\"0\"/><x:v>3.5</x:v></x:c>"
    "<x:c r=\"B3\" t=\"str\"><x:v><![CDATA[a <b> & c]]></x:v></x:c></x:row>"
    "<x:row r=\"4\" hidden=\"1\"><x:c r=\"A4\"><x:f t=\"shared\" si=\"0\"/></x:c>"
    "<x:c r=\"C4\"><x:f t=\"array\" ref=\"C4:C5\">1+1</x:f></x:c></x:row>"
    // t in another namespace is not the formula's kind: a plain formula.
    "<x:row r=\"6\"><x:c r=\"A6\"><x:f o:t=\"array\" ref=\"A6:A7\">1+2</x:f></x:c></x:row>\n"
    // Text, comments and instructions between a row's cells, and an element
    // that is no cell, however the pieces cut them.
    "<x:row r=\"8\" spans=\"1:2\">text<!-- <x:c r=\"C8\"> --><x:c r=\"A8\"><x:v>8</x:v></x:c><?pi x?> more "
    "<x:c r=\"B8\"><x:v>9</x:v></x:c><x:extLst><x:ext uri=\"u\"><x:c r=\"D8\"/></x:ext></x:extLst></x:row><x:row r=\"9\"/>\n"
    "</x:sheetData><x:mergeCells count=\"1\"><x:mergeCell ref=\"E1:F2\"/></x:mergeCells>"
    "<x:pageMargins left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\" header=\"0.3\" footer=\"0.3\"/>"
    "</x:worksheet>";

} // namespace

class XlsxSheetStream : public CXlsxFixture {
protected:
    // The book, or the load's failure text.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadPieces(const Entries& entries, size_t pieceSize,
                                                         std::u16string* failure = nullptr)
    {
        auto book = NewBook();
        CXlsmStgLoader loader(*book, {});
        loader.partPieceSize = pieceSize;
        try {
            loader.Load(MakePackage(entries), u"memory");
        } catch (const Serialization::CException& error) {
            if (failure)
                *failure = error.Message();
            return {};
        }
        return book;
    }
};

// A sheet's links are spent from the budget as its text is read, wherever
// the pieces end: in a tag's name, in a comment's or CDATA section's opener
// or end. Links commented out are none; a prefixed one counts. Before the
// rows, after them or without them, the budget of the book's own items
// loads it and one less refuses it, naming the links.
TEST_F(XlsxSheetStream, LinksAreSpentAlikeWhereverThePiecesEnd)
{
    const TestBound::CBound bound("links in pieces", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::string cells = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
                              "<c r=\"C1\"><v>3</v></c><c r=\"D1\"><v>4</v></c></row></sheetData>";
    const std::string aside = "<!-- <hyperlink ref=\"G1\"/> <x:hyperlink ref=\"G2\"/> --><![CDATA[<hyperlink ref=\"G3\"/>]]>";
    const std::string links = "<hyperlinks xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                              aside + "<hyperlink ref=\"F1\" location=\"A1\"/>" + aside +
                              "<x:hyperlink ref=\"F2\" location=\"A1\"/><hyperlink ref=\"F3\" location=\"A1\"/>" +
                              aside + "</hyperlinks>";
    // Four cells, the book's five shared strings and three links.
    const struct {
        const char* layout;
        std::string worksheet;
        uint64_t items;
    } layouts[] = {
        {"after the rows", cells + links, 12},
        {"before the rows", links + cells, 12},
        {"without rows", links, 8},
        {"beside empty rows", "<sheetData/>" + links, 8},
    };
    for (const auto& layout : layouts) {
        const Entries entries = OneSheetBook(layout.worksheet);
        for (size_t pieceSize = 1; pieceSize <= 24; ++pieceSize) {
            SCOPED_TRACE(std::string(layout.layout) + ", pieces of " + std::to_string(pieceSize));
            loadLimits.items = layout.items;
            auto book = LoadPieces(entries, pieceSize);
            ASSERT_TRUE(book);
            const auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
            EXPECT_EQ(sheet.GetHyperlinks().Count(), 3u);
            loadLimits.items = layout.items - 1;
            std::u16string failure;
            EXPECT_FALSE(LoadPieces(entries, pieceSize, &failure));
            EXPECT_NE(failure.find(u"cells, shared strings, hyperlinks"), std::u16string::npos) << Utils::ToUtf8(failure);
        }
    }
}

TEST_F(XlsxSheetStream, SplitKeepsEverythingButTheRows)
{
    const std::string part = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<cols/><sheetData a=\"1\"><row r=\"1\"/><!-- x --></sheetData><pageSetup/></worksheet>";
    const size_t start = part.find("<row");
    const size_t end = part.find("</sheetData>");
    for (const size_t most : {size_t{1}, size_t{5}, size_t{4096}}) {
        CXlsxTextPieces pieces(part, most);
        const auto split = Xlsm::Load::SplitAroundSheetData(pieces, most);
        ASSERT_TRUE(split) << most;
        EXPECT_EQ(split->contentStart, start);
        EXPECT_EQ(split->contentEnd, end);
        EXPECT_EQ(split->outside->Document()->RawText(), part.substr(0, start) + part.substr(end));
        EXPECT_EQ(split->outside->Document()->EntryName(split->dataEntry), "sheetData");
    }
    // Parts read whole: the name in a comment first, a sheetData of another
    // namespace, an empty one, none, a NUL, a structure error.
    const std::string ns = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    for (const std::string& whole : {
             "<worksheet" + ns + "><!-- <sheetData> --><sheetData><row/></sheetData></worksheet>",
             "<worksheet" + ns + " xmlns:o=\"urn:o\"><o:sheetData><row/></o:sheetData><sheetData/></worksheet>",
             "<worksheet" + ns + "><sheetData/></worksheet>",
             "<worksheet" + ns + "><cols/></worksheet>",
             "<worksheet" + ns + "><sheetData><row>" + std::string(1, '\0') + "</row></sheetData></worksheet>",
             "<worksheet" + ns + "><sheetData><row></sheetData></worksheet>",
         }) {
        CXlsxTextPieces pieces(whole, 3);
        EXPECT_FALSE(Xlsm::Load::SplitAroundSheetData(pieces, 3)) << whole;
    }
}

TEST_F(XlsxSheetStream, BooksAreTheSameWhateverThePieceSize)
{
    // The second part is read whole (the name in a comment before it).
    std::string whole = kStreamWorksheet;
    whole.insert(whole.find("<x:cols>"), "<!-- <x:sheetData> -->");
    auto reference = LoadPieces(XlsxStreamBook(kStreamWorksheet), 1);
    ASSERT_TRUE(reference);
    const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*reference->GetSheets().Item(uint32_t{0}));
    EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(1.5));
    EXPECT_EQ(sheet.FindCell(0, 1)->Value(), _st_variant(std::u16string(u"two")));
    const Spreadsheet::Cell* inlineCell = sheet.FindCell(0, 2);
    EXPECT_EQ(inlineCell->Value(), _st_variant(std::u16string(u"inline")));
    EXPECT_TRUE(inlineCell->ExtraIfAny() && inlineCell->ExtraIfAny()->richText);
    EXPECT_TRUE(sheet.FindCell(0, 3)->HasFormula());
    EXPECT_NE(sheet.FindCell(3, 0)->SharedFormulaIndex(), Spreadsheet::Cell::NoIndex);
    EXPECT_EQ(sheet.FindCell(2, 1)->Value(), _st_variant(std::u16string(u"a <b> & c")));
    EXPECT_TRUE(sheet.FindCell(4, 2)->GetFlags() & Spreadsheet::Cell::ArrayMember);
    EXPECT_TRUE(sheet.FindCell(5, 0)->HasFormula());
    EXPECT_EQ(sheet.FindCell(6, 0), nullptr);
    EXPECT_EQ(sheet.FindCell(8, 0), nullptr);
    EXPECT_EQ(sheet.FindCell(7, 1)->Value(), _st_variant(9.0));
    EXPECT_EQ(sheet.FindCell(7, 2), nullptr);
    EXPECT_EQ(sheet.FindCell(7, 3), nullptr);
    EXPECT_TRUE(const_cast<Spreadsheet::Datasheet&>(sheet).GetRows().IsHidden(3));
    for (const std::string& part : {kStreamWorksheet, whole})
        for (const size_t pieceSize : {size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{64} << 10}) {
            auto book = LoadPieces(XlsxStreamBook(part), pieceSize);
            ASSERT_TRUE(book) << pieceSize;
            // Books differ by nature only in the serial each is given.
            std::vector<std::string> differences = XmlBookTest::BookDifferences(*reference, *book);
            std::erase(differences, "serial differs");
            EXPECT_TRUE(differences.empty()) << pieceSize << ": " << ::testing::PrintToString(differences);
        }
}

// A row longer than the text read at a time is handed on in pieces, its
// start tag with each: its cells are never held all at once, however many.
TEST_F(XlsxSheetStream, ALongRowIsHandedOnInPiecesOfBoundedSize)
{
    constexpr size_t cells = 100000;
    constexpr size_t pieceSize = 4096;
    CLongRowPieces pieces(cells);
    Xlsm::Load::CSheetDataScanner scanner(pieces, 0, pieceSize);
    std::vector<std::string> heads;
    size_t seen = 0, longest = 0, handed = 0, lasts = 0;
    ASSERT_TRUE(scanner.Run([&](const Xlsm::Load::SheetDataChild& piece) {
        ++handed;
        if (piece.first)
            heads.emplace_back(piece.head);
        EXPECT_EQ(piece.head, heads.back());
        lasts += piece.last;
        longest = std::max(longest, piece.text.size());
        for (const auto& tag : piece.tags)
            seen += tag.depth == 1 && piece.text.substr(tag.offset, 1) == "c";
    }));
    EXPECT_EQ(heads, (std::vector<std::string>{"<row r=\"1\">", "<row r=\"2\">"}));
    EXPECT_EQ(lasts, 2u);
    EXPECT_EQ(seen, cells + 1);
    EXPECT_GT(handed, cells * 25 / (2 * pieceSize));
    EXPECT_LE(longest, 2 * pieceSize);
}

// A raw '>' of element text reads whatever the pieces cut, while the '>'
// of markup (a comment, character data, an attribute value) stays as it is.
TEST_F(XlsxSheetStream, RawGreaterThanInTextReadsInAnyPieces)
{
    const std::string part =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><!-- a > b --><row r=\"1\"><c r=\"A1\"><v>5</v></c>"
        "<c r=\"B1\" t=\"str\"><f>IF(A1>3,\"&gt;\",\"&lt;\"&amp;\"x\")</f><v>&gt;</v></c>"
        "<c r=\"C1\" t=\"str\"><v><![CDATA[c > d]]>></v></c></row>"
        "<?keep a > b?><row r=\"2\" o=\"x > y\"><c r=\"A2\" t=\"inlineStr\"><is><t>>></t></is></c></row>"
        "</sheetData><headerFooter><oddHeader>a > b</oddHeader></headerFooter></worksheet>";
    for (const size_t pieceSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64} << 10}) {
        std::u16string failure;
        auto book = LoadPieces(XlsxStreamBook(part), pieceSize, &failure);
        ASSERT_TRUE(book) << pieceSize << ": " << Utils::ToUtf8(failure);
        const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        ASSERT_NE(sheet.FindCell(0, 1), nullptr) << pieceSize;
        EXPECT_EQ(sheet.FindCell(0, 1)->FormulaText(), u"=IF(A1>3,\">\",\"<\"&\"x\")") << pieceSize;
        EXPECT_EQ(sheet.FindCell(0, 2)->Value(), _st_variant(std::u16string(u"c > d>"))) << pieceSize;
        ASSERT_NE(sheet.FindCell(1, 0), nullptr) << pieceSize;
        EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(std::u16string(u">>"))) << pieceSize;
    }
}

// A cell's own text reads its escapes, entities and every plane's
// characters whichever way it is decoded, and cut into any pieces.
TEST_F(XlsxSheetStream, CellTextsReadTheirEscapesAndCharacters)
{
    const struct {
        std::string written;
        std::u16string read;
    } cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u00E9\u4E2D\U0001F600"},
        {"a_x0041_b", u"aAb"},
        {"_x0001_x_x001F_", u"\x01x\x1F"},
        {"a_x005F_x0041_", u"a_x0041_"},
        {"a_xyz_x12_", u"a_xyz_x12_"},
        {"&lt;_x0042_&amp;", u"<B&"},
    };
    std::string cells;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string row = std::to_string(i + 1);
        cells += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"str\"><f>\"x\"</f><v>" + cases[i].written +
                 "</v></c></row>";
    }
    const std::string part = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>" +
                             cells + "</sheetData></worksheet>";
    for (const size_t pieceSize : {size_t{1}, size_t{5}, size_t{64} << 10}) {
        std::u16string failure;
        auto book = LoadPieces(XlsxStreamBook(part), pieceSize, &failure);
        ASSERT_TRUE(book) << pieceSize << ": " << Utils::ToUtf8(failure);
        const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Spreadsheet::Cell* cell = sheet.FindCell(static_cast<int32_t>(i), 0);
            ASSERT_NE(cell, nullptr) << cases[i].written;
            EXPECT_EQ(cell->Value(), _st_variant(cases[i].read)) << cases[i].written << " in pieces of " << pieceSize;
        }
    }
}

TEST_F(XlsxSheetStream, DamagedPartsFailAsTheWholeParseSays)
{
    const std::string open = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    const std::string cases[] = {
        "<sheetData><row r=\"1\"><c><v>1</v></c></row><!-- open </sheetData></worksheet>",
        "<sheetData><row><c r=\"A1\"><v>1</v></c>",
        "<sheetData><row></row</sheetData></worksheet>",
        "<sheetData><row><!DOCTYPE x></row></sheetData></worksheet>",
        "<sheetData><row><c r=\"A1><v>1</v></c></row></sheetData></worksheet>",
        // Nesting sound, a tag broken: only a scan of each tag finds it.
        "<sheetData><row r=\"1\"><c r=\"A1\" t><v>1</v></c></row></sheetData></worksheet>",
        "<sheetData><row>" + std::string(1, '\0') + "<c/></row></sheetData></worksheet>",
        "<sheetData><row/></sheetData><pageMargins left=\"0.7\" </worksheet>",
        "<cols><col min=\"1\" max></cols><sheetData><row/></sheetData></worksheet>",
        "<sheetData><row/></sheetData></worksheet><extra/>",
    };
    for (const std::string& tail : cases) {
        const std::string part = open + tail;
        std::u16string expected;
        try {
            CXlsmStgLoader::ParsePart(u"xl/worksheets/sheet1.xml", part);
        } catch (const Serialization::CException& error) {
            expected = error.Message();
        }
        ASSERT_FALSE(expected.empty()) << tail;
        for (const size_t pieceSize : {size_t{3}, size_t{64} << 10}) {
            std::u16string failure;
            EXPECT_FALSE(LoadPieces(XlsxStreamBook(part), pieceSize, &failure)) << tail;
            EXPECT_EQ(failure, expected) << tail;
        }
    }
}

TEST_F(XlsxSheetStream, DamagedEntryDataFailsAsAWholeReadDoes)
{
    // The worksheet stored with a wrong CRC in both of its headers: the
    // pieces fail where the whole read failed, naming the part.
    std::vector<uint8_t> bytes = MakePackage(XlsxStreamBook(kStreamWorksheet));
    const std::string name = "xl/worksheets/" + kStreamPart;
    for (const auto& [signature, nameAt, crcAt] : {std::tuple{0x04034b50u, 30, 14}, std::tuple{0x02014b50u, 46, 16}})
        for (size_t i = 0; i + nameAt + name.size() <= bytes.size(); ++i) {
            uint32_t value;
            std::memcpy(&value, &bytes[i], 4);
            if (value == signature && std::equal(name.begin(), name.end(), bytes.begin() + i + nameAt)) {
                bytes[i + crcAt] ^= 0x55;
                break;
            }
        }
    auto book = NewBook();
    CXlsmStgLoader loader(*book, {});
    loader.partPieceSize = 5;
    try {
        loader.Load(bytes, u"memory");
        FAIL();
    } catch (const Serialization::CException& error) {
        EXPECT_EQ(error.Message(), u"'xl/worksheets/sheet1.xml' data was not loaded.");
    }
}

} // namespace XlsxTest
