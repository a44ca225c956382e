// The saved worksheet as bytes: the cell table's records, its Row and DBCell
// offsets, the Index record, merges and the code name, read back from a file
// written through the storage.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Console.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "workbook/FormulaOwners.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/WorksheetSave.h"
#include "platform/FileSystem.h"
#include "storage/xls/CellTableSave.h"
#include "storage/xls/WorksheetRecords.h"
#include "foundation/Units.h"

#include <filesystem>
#include <map>
#include <stdlib.h>

using namespace XlsTesting;

namespace {

struct CSavedRecord {
    std::uint32_t at = 0;
    std::uint16_t id = 0;
    Bytes body;
    std::uint16_t U16(std::size_t offset) const { return static_cast<std::uint16_t>(body[offset] | body[offset + 1] << 8); }
    std::uint32_t U32(std::size_t offset) const { return U16(offset) | static_cast<std::uint32_t>(U16(offset + 2)) << 16; }
};

class XlsWorksheetSave : public CXlsBookFixture {
protected:
    XlsWorksheetSave()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/xls-sheet-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~XlsWorksheetSave() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // two-sheets.xls loaded; edit is applied to its first sheet before the save.
    template <class Edit>
    std::vector<CSavedRecord> SaveFirstSheet(Edit edit)
    {
        book = NewBook();
        const std::u16string source = Utils::DecodeUtf8(FixturePath("two-sheets.xls"));
        Xls::CStorage().Load(source, *book);
        book->SetFullPath(source);
        edit(FirstSheet(*book));
        const std::string target = folder + "/saved.xls";
        Xls::CStorage().Save(Utils::DecodeUtf8(target), *book);
        const Platform::CompoundFile file = Platform::CompoundFile::Open(target, Platform::CompoundAccess::Read);
        Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
        Bytes bytes(stream.Size());
        stream.Read(bytes.data(), bytes.size());
        // The second BOF starts the first sheet; its EOF ends it.
        std::vector<CSavedRecord> records;
        int bofs = 0;
        for (std::size_t at = 0; at + 4 <= bytes.size();) {
            CSavedRecord record;
            record.at = static_cast<std::uint32_t>(at);
            record.id = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
            const std::size_t size = bytes[at + 2] | bytes[at + 3] << 8;
            record.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + size));
            at += 4 + size;
            if (record.id == 0x0809)
                ++bofs;
            if (bofs == 2)
                records.push_back(record);
            if (bofs == 2 && record.id == 0x000A)
                break;
        }
        return records;
    }

    static std::vector<const CSavedRecord*> All(const std::vector<CSavedRecord>& records, std::uint16_t id)
    {
        std::vector<const CSavedRecord*> found;
        for (const CSavedRecord& record : records)
            if (record.id == id)
                found.push_back(&record);
        return found;
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    std::string folder;
};

bool IsCellId(std::uint16_t id)
{
    return id == 0x0006 || id == 0x0201 || id == 0x00BE || id == 0x027E || id == 0x00BD || id == 0x0203 ||
           id == 0x00FD || id == 0x0205;
}

TEST(XlsCellTable, RkEncodings)
{
    const struct {
        double value;
        bool fits;
        std::uint32_t rk;
    } cases[] = {
        {1.0, true, 0x3FF00000},
        {-1.0, true, 0xBFF00000},
        {123456789.0, true, (123456789u << 2) | 2},
        {12345.67, true, (1234567u << 2) | 3},
        {-536870912.0, true, 0xC1C00000}, // an exact double: its high word
        {0.123, false, 0},
        {1.0 / 3, false, 0},
        {536870912.5, false, 0},
        // x * 100 overflows to an infinity, whose bits would pass as a
        // 32-bit float pattern.
        {1.7976931348623157e308, false, 0},
        {-2e306, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t rk = 0;
        EXPECT_EQ(Xls::Save::RkEncode(c.value, rk), c.fits) << c.value;
        if (c.fits) {
            EXPECT_EQ(rk, c.rk) << c.value;
            EXPECT_EQ(Xls::Records::DecodeRk(rk), c.value);
        }
    }
}

TEST(XlsCellTable, RowHeightsGoThroughScreenPixels)
{
    const int dpi = Utils::GetScreenDpi(false);
    EXPECT_EQ(Xls::Save::HeightToTwips(208), Utils::MulDiv(208, dpi, 1000) * 1440 / dpi);
    if (dpi == 96) {
        EXPECT_EQ(Xls::Save::HeightToTwips(208), 300);
    }
}

TEST_F(XlsWorksheetSave, CellRecordsAndTheirOffsets)
{
    const auto records = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) {
        // 70 rows of numbers (three blocks), a run of blanks, cached results.
        for (int r = 10; r < 80; ++r)
            sheet.GetCell(r, 5, true)->SetValue(_st_variant(r + 0.5));
        for (int c = 0; c < 3; ++c)
            sheet.GetCell(8, c, true)->SetStyle(0, false);
        sheet.GetCell(9, 0, true)->SetFormula(u"\"\"");
        sheet.GetCell(9, 1, true)->SetFormula(u"1>0");
        sheet.GetCell(9, 2, true)->SetValue(_st_variant(1.0 / 3));
        sheet.GetCell(9, 3, true)->SetValue(_st_variant(5.0));
        sheet.GetCell(9, 4, true)->SetValue(_st_variant(6.0));
        sheet.GetBook()->Calculate(true, 0xFFFF);
    });
    // The three formatted blanks: one MulBlank over columns 0-2.
    const auto mulBlanks = All(records, 0x00BE);
    ASSERT_FALSE(mulBlanks.empty());
    bool found = false;
    for (const CSavedRecord* record : mulBlanks)
        found = found || (record->U16(0) == 8 && record->U16(2) == 0 && record->U16(record->body.size() - 2) == 2);
    EXPECT_TRUE(found);
    // Cached results: an empty string (3) with its String record, TRUE (1, 0xFFFF).
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CSavedRecord& record = records[i];
        if (record.id != 0x0006 || record.U16(0) != 9)
            continue;
        if (record.U16(2) == 0) {
            EXPECT_EQ(record.body[6], 3);
            EXPECT_EQ(record.U16(12), 0xFFFF);
            ASSERT_LT(i + 1, records.size());
            EXPECT_EQ(records[i + 1].id, 0x0207);
            EXPECT_EQ(records[i + 1].U16(0), 0); // ""
        } else if (record.U16(2) == 1) {
            EXPECT_EQ(record.body[6], 1);
            EXPECT_EQ(record.body[8], 1);
            EXPECT_EQ(record.U16(12), 0xFFFF);
        }
    }
    // 1/3 is a Number, 5 and 6 one MulRk.
    bool number = false, mulRk = false;
    for (const CSavedRecord& record : records) {
        number = number || (record.id == 0x0203 && record.U16(0) == 9 && record.U16(2) == 2);
        mulRk = mulRk || (record.id == 0x00BD && record.U16(0) == 9 && record.U16(2) == 3);
    }
    EXPECT_TRUE(number);
    EXPECT_TRUE(mulRk);

    // Index: ibXF names DefColWidth, rgibRw the DBCells.
    const auto indexes = All(records, 0x020B);
    ASSERT_EQ(indexes.size(), 1u);
    const CSavedRecord& index = *indexes[0];
    const auto defColWidth = All(records, 0x0055);
    ASSERT_EQ(defColWidth.size(), 1u);
    EXPECT_EQ(index.U32(12), defColWidth[0]->at);
    const auto dbCells = All(records, 0x00D7);
    ASSERT_GE(dbCells.size(), 3u);
    ASSERT_EQ(index.body.size(), 16 + 4 * dbCells.size());
    for (std::size_t k = 0; k < dbCells.size(); ++k)
        EXPECT_EQ(index.U32(16 + 4 * k), dbCells[k]->at);

    // Each DBCell leads back to its block's first Row; its offsets land on
    // the first cell record of each row.
    std::size_t blockStart = 0;
    for (const CSavedRecord* dbCell : dbCells) {
        std::size_t i = blockStart;
        while (records[i].id != 0x0208)
            ++i;
        const std::uint32_t firstRow = records[i].at;
        EXPECT_EQ(dbCell->at - dbCell->U32(0), firstRow);
        std::vector<std::uint32_t> firstCells;
        std::int32_t lastRow = -1;
        for (; records[i].at < dbCell->at; ++i)
            if (IsCellId(records[i].id) && records[i].U16(0) != lastRow) {
                lastRow = records[i].U16(0);
                firstCells.push_back(records[i].at);
            }
        ASSERT_EQ((dbCell->body.size() - 4) / 2, firstCells.size());
        std::uint32_t position = firstRow + 20;
        for (std::size_t k = 0; k < firstCells.size(); ++k) {
            position = static_cast<std::uint16_t>(position + dbCell->U16(4 + 2 * k));
            EXPECT_EQ(position, firstCells[k] & 0xFFFF);
        }
        while (records[i].id != 0x00D7)
            ++i;
        blockStart = i + 1;
    }
}

// A formula text the book could not read has no tokens: the cell is saved
// with the value the file gave it, and the console names the cell.
TEST_F(XlsWorksheetSave, UnreadFormulasSaveTheirValues)
{
    const auto records = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) {
        Spreadsheet::Cell& cell = *sheet.GetCell(20, 3, true);
        cell.SetValue(_st_variant(42.0));
        cell.SetUnreadFormula(u"SUM(1,");
    });
    bool number = false;
    for (const CSavedRecord& record : records) {
        EXPECT_FALSE(record.id == 0x0006 && record.U16(0) == 20 && record.U16(2) == 3) << "no Formula record";
        number = number || (record.id == 0x027E && record.U16(0) == 20 && record.U16(2) == 3);
    }
    EXPECT_TRUE(number) << "the value as an RK record";
    EXPECT_NE(book->GetConsole().Text().find(u"The formula of cell $D$21 could not be read and is saved as its value: =SUM(1,"),
              std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
}

// A formula this format cannot hold (a text constant past 255 characters):
// a cell's is saved as its value, a name goes without it, and the console
// says so of each; the rest of the book is saved. Neither leaks.
TEST_F(XlsWorksheetSave, FormulasThisFormatCannotHoldSaveTheirValueOrGoWithout)
{
    const std::u16string longText(300, u'a');
    const auto records = SaveFirstSheet([&](Spreadsheet::Datasheet& sheet) {
        sheet.GetCell(20, 3, true)->SetFormula(u"=LEN(\"" + longText + u"\")");
        sheet.GetBook()->Calculate(true, 0xFFFF);
    });
    bool saved = false;
    for (const CSavedRecord& record : records)
        if (record.id == 0x0006 && record.U16(0) == 20 && record.U16(2) == 3) {
            double value = 0;
            std::memcpy(&value, record.body.data() + 6, 8);
            EXPECT_EQ(value, 300.0);
            EXPECT_EQ(record.body.at(22), 0x1F) << "the value as the formula's one constant";
            saved = true;
        }
    EXPECT_TRUE(saved);
    EXPECT_NE(book->GetConsole().Text().find(u"The formula of cell $D$21 cannot be written in this format and is saved "
                                             u"as its value"),
              std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());

    SaveFirstSheet([&](Spreadsheet::Datasheet& sheet) {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(900));
        name->SetName(u"Long");
        sheet.GetBook()->GetNames().Add(name);
        name->SetFormula(u"=\"" + longText + u"\"");
    });
    EXPECT_NE(book->GetConsole().Text().find(u"The formula of the name 'Long' cannot be written in this format and is "
                                             u"saved without it"),
              std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
}

// A cell formula calling a fixed function with another count than the
// file's one (MID of one argument beside a range ending in a call): saved
// as its value, the console says why, and a sound call beside it keeps its
// formula; the saved book loads back with both.
TEST_F(XlsWorksheetSave, FixedFunctionsWithOtherCountsSaveTheirValue)
{
    const std::u16string bad = u"=CHOOSE(2,A1:OFFSET(A1,1,1),IF(B1,MID(B1:B3)))";
    _st_variant before;
    SaveFirstSheet([&](Spreadsheet::Datasheet& sheet) {
        sheet.GetCell(20, 3, true)->SetFormula(bad);
        sheet.GetCell(21, 3, true)->SetFormula(u"=MID(\"abc\",2,1)");
        sheet.GetBook()->Calculate(true, 0xFFFF);
        before = sheet.GetCell(20, 3, true)->Value();
    });
    EXPECT_NE(book->GetConsole().Text().find(u"The formula of cell $D$21 cannot be written in this format and is saved "
                                             u"as its value: The function MID is given 1 argument(s)"),
              std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());

    auto loaded = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(folder + "/saved.xls"), *loaded);
    Spreadsheet::Datasheet& sheet = FirstSheet(*loaded);
    const Spreadsheet::Cell* kept = sheet.GetCell(20, 3, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Value(), before);
    EXPECT_EQ(kept->FormulaText().find(u"MID"), std::u16string::npos) << Utils::ToUtf8(kept->FormulaText());
    const Spreadsheet::Cell* sound = sheet.GetCell(21, 3, false);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->FormulaText(), u"=MID(\"abc\",2,1)");
    EXPECT_EQ(sound->Value(), _st_variant(u"b"));
}

// Names given a constant rather than a formula (as the object model gives
// RefersTo:=4) are saved as that constant and read back with its value.
TEST_F(XlsWorksheetSave, NamesHoldingConstantsKeepThem)
{
    const struct {
        const char16_t* name;
        _st_variant value;
    } cases[] = {
        {u"Rate", _st_variant(0.1 + 0.2)},
        {u"Label", _st_variant(u"say \"hi\"")},
        {u"Flag", _st_variant(true)},
        {u"Missing", _st_variant::Error(Spreadsheet::ErrorNA)},
    };
    SaveFirstSheet([&](Spreadsheet::Datasheet& sheet) {
        std::uint16_t id = 900;
        for (const auto& c : cases) {
            auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id++));
            name->SetName(c.name);
            sheet.GetBook()->GetNames().Add(name);
            name->SetValue(c.value);
        }
    });
    auto loaded = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(folder + "/saved.xls"), *loaded);
    loaded->Calculate(true, 0xFFFF);
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.name));
        const Spreadsheet::DefinedName* read = loaded->GetNames().Find(c.name);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Value(), c.value);
    }
}

TEST_F(XlsWorksheetSave, MergesAndCodeName)
{
    const auto merged = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) {
        for (const auto& [slot, range] : sheet.MergedRanges())
            sheet.Unmerge(range);
        for (int k = 0; k < 1027; ++k)
            sheet.Merge(_st_range({100 + 2 * (k / 100), 2 * (k % 100)}, {100 + 2 * (k / 100), 2 * (k % 100) + 1}));
        sheet.SetCodeName(u"Feuille1");
    });
    const auto merges = All(merged, 0x00E5);
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(merges[0]->U16(0), 1026);
    EXPECT_EQ(merges[1]->U16(0), 1);
    ASSERT_EQ(All(merged, 0x01BA).size(), 1u);
    // Merges after the window records, the code name after the merges.
    std::size_t window = 0, merge = 0, codeName = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (merged[i].id == 0x023E)
            window = i;
        if (merged[i].id == 0x00E5 && merge == 0)
            merge = i;
        if (merged[i].id == 0x01BA)
            codeName = i;
    }
    EXPECT_LT(window, merge);
    EXPECT_LT(merge, codeName);

    // A code name that differs from the tab name in case only is not written.
    const auto sameName = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) { sheet.SetCodeName(u"DONNéES"); });
    EXPECT_TRUE(All(sameName, 0x01BA).empty());
}

// A shared formula over 300 cells: its anchor's Formula with fShrFmla and
// PtgExp, then ShrFmla with RefN tokens and a use count kept in 8 bits.
TEST_F(XlsWorksheetSave, SharedFormulasCountTheirUses)
{
    const auto records = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) {
        WbLib::SetSharedFormula(sheet, _st_range({20, 7}, {319, 7}), u"=G21*2");
    });
    std::size_t anchor = records.size();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id == 0x0006 && records[i].U16(0) == 20 && records[i].U16(2) == 7)
            anchor = i;
    ASSERT_LT(anchor + 1, records.size());
    const CSavedRecord& formula = records[anchor];
    EXPECT_EQ(formula.U16(14) & 0x0008, 0x0008);
    EXPECT_EQ(Bytes(formula.body.begin() + 20, formula.body.end()), (Bytes{5, 0, 0x01, 20, 0, 7, 0}));
    const CSavedRecord& shared = records[anchor + 1];
    ASSERT_EQ(shared.id, 0x04BC);
    EXPECT_EQ(shared.U16(0), 20);
    EXPECT_EQ(shared.U16(2), 319);
    EXPECT_EQ(shared.body[7], 300 % 256);
    // G21 from H21: same row, one column left, in value class; then * 2.
    EXPECT_EQ(Bytes(shared.body.begin() + 8, shared.body.end()),
              (Bytes{9, 0, 0x4C, 0, 0, 0xFF, 0xC0, 0x1E, 2, 0, 0x05}));
}

// A cached string result longer than one record body: String carries the
// first 8224 bytes, Continue records the rest, each opening with the width
// of its characters (a 16-bit character never split); the copy reads back
// the whole text.
TEST_F(XlsWorksheetSave, LongStringResultsRunIntoContinueRecords)
{
    const std::u16string narrow(10000, u'a');
    const std::u16string wide(6000, u'\u20AC');
    const auto records = SaveFirstSheet([](Spreadsheet::Datasheet& sheet) {
        sheet.GetCell(30, 0, true)->SetFormula(u"REPT(\"a\",10000)");
        sheet.GetCell(31, 0, true)->SetFormula(u"REPT(\"\u20AC\",6000)");
        sheet.GetBook()->Calculate(true, 0xFFFF);
    });
    struct Expected {
        std::uint16_t row;
        std::uint8_t width;
        std::size_t bytes;
    };
    for (const Expected& expected : {Expected{30, 0, 10000}, Expected{31, 1, 12000}}) {
        SCOPED_TRACE(expected.row);
        std::size_t i = 0;
        while (i < records.size() && !(records[i].id == 0x0006 && records[i].U16(0) == expected.row))
            ++i;
        ASSERT_LT(i + 2, records.size());
        const CSavedRecord& string = records[i + 1];
        ASSERT_EQ(string.id, 0x0207);
        EXPECT_EQ(string.U16(0), expected.bytes / (expected.width + 1u));
        EXPECT_EQ(string.body[2], expected.width);
        EXPECT_GE(string.body.size(), 8223u);
        EXPECT_LE(string.body.size(), 8224u);
        std::size_t characterBytes = string.body.size() - 3;
        for (std::size_t k = i + 2; k < records.size() && records[k].id == 0x003C; ++k) {
            ASSERT_FALSE(records[k].body.empty());
            EXPECT_EQ(records[k].body[0], expected.width);
            EXPECT_LE(records[k].body.size(), 8224u);
            characterBytes += records[k].body.size() - 1;
        }
        EXPECT_EQ(characterBytes, expected.bytes);
    }
    auto copy = NewBook();
    Xls::CStorage().Load(Utils::DecodeUtf8(folder + "/saved.xls"), *copy);
    Spreadsheet::Datasheet& sheet = FirstSheet(*copy);
    EXPECT_EQ(sheet.GetCell(30, 0, false)->Value().GetString(), narrow);
    EXPECT_EQ(sheet.GetCell(31, 0, false)->Value().GetString(), wide);
    EXPECT_TRUE(sheet.GetCell(31, 0, false)->HasFormula());
}

// A sheet without cells, from a substream without Index (as some producers
// write): Dimensions of zeros, no cell table, a new Index without DBCells.
TEST_F(XlsWorksheetSave, AnEmptySheetGetsZeroDimensionsAndAnIndex)
{
    book = NewBook();
    auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), 1));
    sheet->SetName(u"Empty");
    book->GetSheets().Add(sheet.Get());
    CMemoryStream source(Worksheet(Record(0x0203, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));
    Xls::CSubstream old(u"Worksheet");
    Xls::Load::ReadWorksheet(source.Wrapper(), old);
    CMemoryStream written;
    Xls::Save::CContext context;
    context.book = book.Get();
    context.stream = &written.Wrapper();
    Xls::CSubstream out(u"Worksheet");
    Xls::Save::Worksheet(context, out, old, 1);
    std::vector<std::uint16_t> ids;
    for (std::uint32_t i = 0; i < out.Size(); ++i)
        ids.push_back(out.Item(i)->id);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x0809, 0x020B, 0x0225, 0x0055, 0x0200, 0x023E, 0x01BA, 0x000A}))
        << "the new sheet's code name differs from its tab name";
    const Bytes bytes = written.Contents();
    // Index at 20 + 4: no rows, DefColWidth's position, no DBCell.
    const Bytes index = {0x0B, 0x02, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 36), index) << "then ibXF";
    EXPECT_EQ(bytes[36] | bytes[37] << 8, 20 + 20 + 8); // after DefaultRowHeight
    const Bytes dimensions = {0x00, 0x02, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + 72), dimensions);
}

} // namespace
