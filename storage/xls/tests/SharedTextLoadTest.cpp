// The shared strings as a load reads them: each shape of string, and the
// data running on into CONTINUE records, gives its cells the text it holds,
// and the next string is read from where the last one ended. Formatting
// runs give the cells rich text, over the fonts the runs name that exist.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "model/Cell.h"
#include "model/RichText.h"

#include <optional>
#include <string>
#include <vector>

namespace XlsTesting {

namespace {

Bytes SstCounts(std::uint32_t total, std::uint32_t unique)
{
    Bytes bytes;
    PutU32(bytes, total);
    PutU32(bytes, unique);
    return bytes;
}

Bytes Narrow(const std::string& text)
{
    Bytes bytes = Words({static_cast<std::uint16_t>(text.size())});
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

Bytes Wide(const std::u16string& text)
{
    Bytes bytes = Words({static_cast<std::uint16_t>(text.size())});
    bytes.push_back(1);
    for (const char16_t unit : text)
        PutU16(bytes, unit);
    return bytes;
}

// Two formatting runs after the characters.
Bytes Rich(const std::string& text)
{
    Bytes bytes = Words({static_cast<std::uint16_t>(text.size())});
    bytes.push_back(0x08);
    PutU16(bytes, 2);
    bytes.insert(bytes.end(), text.begin(), text.end());
    for (const std::uint16_t v : {0, 5, 1, 6})
        PutU16(bytes, v);
    return bytes;
}

// A phonetic block whose size covers padding after its fields.
Bytes Phonetic(const std::string& text)
{
    Bytes bytes = Words({static_cast<std::uint16_t>(text.size())});
    bytes.push_back(0x04);
    PutU32(bytes, 20);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // reserved, size, font, type, runs, characters, text count, text, padding
    for (const std::uint16_t v : {1, 16, 0, 0, 0, 1, 1, 0x30A2, 0, 0})
        PutU16(bytes, v);
    return bytes;
}

struct CSstShape {
    const char* name;
    Bytes records; // the SST and its CONTINUE records
    std::vector<std::optional<std::u16string>> texts; // by index; nullopt: no value
};

std::vector<CSstShape> SstShapes()
{
    const Bytes empty{0, 0, 0};
    return {
        {"narrow, wide and empty",
         Record(252, Join({SstCounts(3, 3), Narrow("hello"), Wide(u"\u03a9\u00e9"), empty})),
         {u"hello", u"\u03a9\u00e9", u""}},
        {"runs, then the next string", Record(252, Join({SstCounts(2, 2), Rich("abc"), Narrow("next")})),
         {u"abc", u"next"}},
        {"a phonetic block, then the next string",
         Record(252, Join({SstCounts(2, 2), Phonetic("abc"), Narrow("next")})),
         {u"abc", u"next"}},
        // The continuation starts with a width byte that widens the rest.
        {"characters running on wider",
         Join({Record(252, Join({SstCounts(2, 2), Words({4}), Bytes{0, 'a', 'b'}})),
               Record(60, Join({Bytes{1}, Words({0x03A9, 'd'}), Narrow("z")}))}),
         {u"ab\u03a9d", u"z"}},
        {"characters wholly in the continuation",
         Join({Record(252, Join({SstCounts(2, 2), Words({2}), Bytes{0}})),
               Record(60, Join({Bytes{0, 'o', 'k'}, Narrow("z")}))}),
         {u"ok", u"z"}},
        // Runs are plain data: no width byte where they are cut.
        {"runs cut by the record's end",
         Join({Record(252, Join({SstCounts(2, 2), Words({2}), Bytes{0x08}, Words({1}), Bytes{'x', 'y', 0, 0}})),
               Record(60, Join({Bytes{3, 0}, Narrow("after")}))}),
         {u"xy", u"after"}},
        {"counts left 0 by the writer", Record(252, Join({SstCounts(0, 0), Narrow("one"), Narrow("two")})),
         {u"one", u"two"}},
        // Readers take the strings that are there.
        {"more strings counted than the data holds", Record(252, Join({SstCounts(3, 3), Narrow("one")})),
         {u"one"}},
        // Some writers leave the phonetic block's reserved field out: its
        // 12 bytes are passed over whole.
        {"a phonetic block without its reserved field, then the next string",
         Record(252, Join({SstCounts(2, 2), Words({3}), Bytes{0x04}, Words({12, 0}), Bytes{'a', 'b', 'c'},
                           Words({12, 8, 0x37, 0, 0, 0}), Narrow("next")})),
         {u"abc", u"next"}},
    };
}

// One LabelSst cell per string, row i holding string i.
Bytes CellsOfStrings(std::size_t count)
{
    Bytes cells;
    for (std::uint16_t i = 0; i < count; ++i)
        cells = Join({cells, Record(0x00FD, Join({Words({i, 0, 15}), Words({i, 0})}))});
    return cells;
}

class XlsSharedTextLoad : public CXlsBookFixture {
protected:
    std::u16string LoadWithSst(const Bytes& sst, std::size_t cells, Spreadsheet::SharedPtr<Spreadsheet::Book>& book)
    {
        CBookParts parts;
        parts.sstBytes = sst;
        return Load(Join({parts.Globals(), Worksheet(CellsOfStrings(cells))}), book);
    }
};

} // namespace

TEST_F(XlsSharedTextLoad, EachShapeGivesItsCellsTheText)
{
    for (const CSstShape& shape : SstShapes()) {
        SCOPED_TRACE(shape.name);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        ASSERT_EQ(LoadWithSst(shape.records, shape.texts.size() + 1, book), u"");
        Spreadsheet::Datasheet& sheet = FirstSheet(*book);
        for (std::size_t i = 0; i < shape.texts.size(); ++i) {
            const Spreadsheet::Cell* cell = sheet.GetCell(static_cast<std::int32_t>(i), 0, false);
            ASSERT_NE(cell, nullptr) << "row " << i;
            if (shape.texts[i]) {
                EXPECT_TRUE(cell->Value().IsString()) << "row " << i;
                EXPECT_EQ(cell->Value().GetString(), *shape.texts[i]) << "row " << i;
            } else {
                EXPECT_TRUE(cell->Value().IsEmpty()) << "row " << i;
            }
        }
        // An index past the table leaves its cell without a value.
        const Spreadsheet::Cell* past = sheet.GetCell(static_cast<std::int32_t>(shape.texts.size()), 0, false);
        ASSERT_NE(past, nullptr);
        EXPECT_TRUE(past->Value().IsEmpty());
    }
}

// Data that claims more bytes than the records hold fails the load with a
// message; nothing is read past the records.
TEST_F(XlsSharedTextLoad, StringsRunningPastTheRecordsFailTheLoad)
{
    const struct {
        const char* name;
        Bytes records;
    } cases[] = {
        {"characters", Record(252, Join({SstCounts(1, 1), Words({40}), Bytes{0, 'a', 'b'}}))},
        {"runs", Record(252, Join({SstCounts(1, 1), Words({1}), Bytes{0x08}, Words({500}), Bytes{'a', 0, 0}}))},
        {"a phonetic block", Record(252, Join({SstCounts(1, 1), Words({1}), Bytes{0x04, 0xFF, 0x7F, 0, 0, 'a'}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_NE(LoadWithSst(c.records, 1, book), u"");
    }
}

// Fonts of 10 to 15 points, at file numbers 0-3, 5 and 6: no record has
// number 4.
Bytes SixFonts()
{
    Bytes fonts;
    for (std::uint16_t points = 10; points <= 15; ++points)
        fonts = Join({fonts, Record(49, Join({Words({static_cast<std::uint16_t>(points * 20), 0, 0x7FFF, 400, 0}),
                                              Bytes(6)}))});
    return fonts;
}

TEST_F(XlsSharedTextLoad, RunsNameFontsThatExistAndFollowEachOtherWithinTheText)
{
    // Runs: at 1 font 1 (11 pt), at 2 font 4 (no record), at 3 font 5
    // (14 pt), at 4 a font past the table, at 5 font 3 (13 pt), at 2 again
    // (backwards), at 6 font 6 (15 pt), at 20 (past the text).
    Bytes hostile = Join({Words({8}), Bytes{0x08}, Words({8}), Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}});
    for (const std::uint16_t v : {1, 1, 2, 4, 3, 5, 4, 0xFFFF, 5, 3, 2, 6, 6, 6, 20, 2})
        PutU16(hostile, v);
    // "abcd" with two runs: its characters turn wide at a CONTINUE record
    // and the second run is cut by the next one.
    const Bytes crossing = Join({Record(252, Join({SstCounts(2, 2), hostile, Words({4}), Bytes{0x08}, Words({2}),
                                                   Bytes{'a', 'b'}})),
                                 Record(60, Join({Bytes{1}, Words({'c', 'd', 1, 1}), Bytes{3}})),
                                 Record(60, Bytes{0, 5, 0})});
    const struct {
        int row;
        std::vector<std::pair<std::u16string, double>> pieces; // text, size (0: the cell's font)
    } cases[] = {
        {0, {{u"a", 0}, {u"bc", 11}, {u"de", 14}, {u"f", 13}, {u"gh", 15}}},
        {1, {{u"a", 0}, {u"bc", 11}, {u"d", 14}}},
    };
    CBookParts parts;
    parts.formatting = Join({SixFonts(), Record(1054, {0xA4, 0, 1, 0, 0, '0'}), Record(224, Bytes(20)),
                             Record(659, {0x10, 0x80, 0, 0xFF})});
    parts.sstBytes = crossing;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet(CellsOfStrings(2))}), book), u"");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row);
        const Spreadsheet::Cell* cell = FirstSheet(*book).GetCell(c.row, 0, false);
        ASSERT_NE(cell, nullptr);
        const Spreadsheet::Cell::ExtraData* extra = cell->ExtraIfAny();
        const auto* rich = extra ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get()) : nullptr;
        ASSERT_TRUE(rich && rich->Count() == 1);
        const Spreadsheet::RichText::Block& block = *rich->Item(0);
        ASSERT_EQ(block.Count(), c.pieces.size());
        for (unsigned i = 0; i < block.Count(); ++i) {
            EXPECT_EQ(block.Item(i)->StoredText(), c.pieces[i].first) << "piece " << i;
            EXPECT_EQ(block.Item(i)->GetStyle().fontSize, c.pieces[i].second) << "piece " << i;
        }
    }
}

// Only the strings that have runs give their cells rich text, wherever
// they stand among plain ones.
TEST_F(XlsSharedTextLoad, OnlyStringsWithRunsGiveRichText)
{
    CBookParts parts;
    parts.formatting = Join({SixFonts(), Record(1054, {0xA4, 0, 1, 0, 0, '0'}), Record(224, Bytes(20)),
                             Record(659, {0x10, 0x80, 0, 0xFF})});
    parts.sstBytes = Record(252, Join({SstCounts(5, 5), Narrow("plain"), Rich("abc"), Narrow("next"),
                                       Narrow("more"), Rich("xyz")}));
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    ASSERT_EQ(Load(Join({parts.Globals(), Worksheet(CellsOfStrings(5))}), book), u"");
    for (int row = 0; row < 5; ++row) {
        const Spreadsheet::Cell* cell = FirstSheet(*book).GetCell(row, 0, false);
        ASSERT_NE(cell, nullptr) << "row " << row;
        const Spreadsheet::Cell::ExtraData* extra = cell->ExtraIfAny();
        const bool rich = extra && extra->richText;
        EXPECT_EQ(rich, row == 1 || row == 4) << "row " << row;
    }
}

} // namespace XlsTesting
