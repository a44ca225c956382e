// The shared-string table a save writes: each distinct text once, however
// many cells show it, in work that grows with the texts and not with their
// square. The save runs in a child process under an alarm: a table appended
// entry by entry through the part's document, or a long text converted and
// hashed again for every cell that shows it, runs for many minutes at these
// sizes and is stopped by the alarm instead; under the sanitizers the
// linear save takes seconds.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

#include <cstdlib>
#include <unistd.h>

namespace XlsxTest {

namespace {

struct StringTableCase {
    const char* name;
    int rows;
    int columns;
    // 0: every cell its own short text; else one text of this length,
    // shared by every cell as the cells of one loaded table entry are.
    size_t sharedLength;
};

const StringTableCase kStringTableCases[] = {
    {"100,000 distinct texts", 10'000, 10, 0},
    {"one 1,000,000-character text in 30,000 cells", 3'000, 10, 1'000'000},
};

std::u16string StringTableText(int row, int column) { return u"r" + Utils::DecodeUtf8(std::to_string(row)) + u" c" + Utils::DecodeUtf8(std::to_string(column)) + u" & <x>"; }

// A long text with the characters a save must escape or keep.
std::u16string StringTableLongText(size_t length)
{
    std::u16string text;
    text.reserve(length);
    for (size_t i = 0; text.size() < length; ++i)
        text += i % 97 == 0 ? u'&' : i % 89 == 0 ? u'<' : static_cast<char16_t>(u'a' + i % 26);
    return text;
}

size_t StringTableCount(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

} // namespace

class XlsxStringTableSave : public CXlsxFixture {};

TEST_F(XlsxStringTableSave, EachTextIsWrittenOnceInLinearWork)
{
    for (const StringTableCase& test : kStringTableCases) {
        SCOPED_TRACE(test.name);
        const std::u16string target = PathOf("strings.xlsx");
        const std::u16string longText = test.sharedLength ? StringTableLongText(test.sharedLength) : u"";
        const auto save = [&] {
            alarm(90);
            bool saved = false;
            {
                auto book = LoadEntries(OneSheetBook("<sheetData/>"));
                auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
                const _st_variant shared(longText);
                for (int row = 0; row < test.rows; ++row)
                    for (int column = 0; column < test.columns; ++column)
                        sheet.GetCell(row, column, true)
                            ->SetValue(test.sharedLength ? shared : _st_variant(StringTableText(row, column)));
                saved = Save(*book, target).empty();
            }
            std::exit(saved ? 0 : 1);
        };
        ASSERT_EXIT(save(), ::testing::ExitedWithCode(0), "");

        const auto entries = ReadPackageEntries(ReadFile(target));
        const std::string& table = entries.at("xl/sharedStrings.xml");
        const size_t cells = size_t(test.rows) * test.columns;
        const size_t unique = test.sharedLength ? 1 : cells;
        EXPECT_EQ(StringTableCount(table, "<si>"), unique);
        EXPECT_NE(table.find("count=\"" + std::to_string(cells) + "\" uniqueCount=\"" + std::to_string(unique) + "\""),
                  std::string::npos)
            << table.substr(0, 300);
        if (test.sharedLength) {
            // The text is in the table once; the cells only name it.
            EXPECT_LT(table.size(), test.sharedLength * 2);
            EXPECT_LT(entries.at("xl/worksheets/sheet1.xml").size(), cells * 64);
        }

        auto loaded = LoadFile(target);
        ASSERT_TRUE(loaded);
        const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*loaded->GetSheets().Item(uint32_t{0}));
        for (int row = 0; row < test.rows; ++row)
            for (int column = 0; column < test.columns; ++column) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                ASSERT_TRUE(cell && cell->Value().IsString()) << row << "," << column;
                const std::u16string_view text = cell->Value().GetString();
                if (!test.sharedLength)
                    ASSERT_EQ(text, StringTableText(row, column));
                else if (row == 0 || row == test.rows - 1)
                    ASSERT_EQ(text, longText);
                else
                    ASSERT_EQ(text.size(), longText.size());
            }
    }
}

// A table laid out with line breaks and indents, as some producers write
// it: the white space before the first entry is the root's own text, and
// the new entries follow it.
TEST_F(XlsxStringTableSave, LaidOutTableTakesTheNewEntries)
{
    Entries entries = OneSheetBook("<sheetData/>");
    for (auto& [name, text] : entries)
        if (name == "xl/sharedStrings.xml")
            text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/"
                   "spreadsheetml/2006/main\" count=\"1\" uniqueCount=\"1\">\n  <si>\n    <t>old</t>\n  </si>\n</sst>\n";
    auto book = LoadEntries(entries);
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"new"));
    sheet.GetCell(1, 0, true)->SetValue(_st_variant(u" spaced "));
    const std::u16string target = PathOf("laid-out.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const std::string table = ReadPackageEntries(ReadFile(target)).at("xl/sharedStrings.xml");
    EXPECT_NE(table.find("count=\"2\" uniqueCount=\"2\">\n  <si><t xml:space=\"preserve\"> spaced </t></si>"
                         "<si><t>new</t></si></sst>"),
              std::string::npos)
        << table;
    auto loaded = LoadFile(target);
    const auto& again = dynamic_cast<const Spreadsheet::Datasheet&>(*loaded->GetSheets().Item(uint32_t{0}));
    EXPECT_EQ(again.FindCell(0, 0)->Value().GetString(), u"new");
    EXPECT_EQ(again.FindCell(1, 0)->Value().GetString(), u" spaced ");
}

// Each entry's text in UTF-8 with the characters markup needs escaped:
// characters past U+FFFF from their surrogate pairs, an unpaired surrogate
// as U+FFFD, control characters XML cannot hold written _xHHHH_, and a text
// that reads like such an escape with its underscore escaped.
TEST_F(XlsxStringTableSave, EntriesAreEscapedUtf8)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {std::u16string(u"a") + char16_t(0xD800) + u"b", "a\xEF\xBF\xBD" "b"},
        {std::u16string(u"z") + char16_t(0xDC00), "z\xEF\xBF\xBD"},
        {u"\x01x\x1f", "_x0001_x_x001F_"},
        {u"\uFFFE\uFFFF", "_xFFFE__xFFFF_"},
        {u"a_x0041_b_x12_", "a_x005F_x0041_b_x12_"},
        {u"a\rb", "a&#13;b"},
        {u"q\"<&>'", "q&quot;&lt;&amp;&gt;'"},
    };
    auto book = LoadEntries(OneSheetBook("<sheetData/>"));
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    int row = 0;
    for (const auto& test : cases)
        sheet.GetCell(row++, 0, true)->SetValue(_st_variant(test.first));
    const std::u16string target = PathOf("escaped.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    const std::string table = ReadPackageEntries(ReadFile(target)).at("xl/sharedStrings.xml");
    for (const auto& test : cases)
        EXPECT_NE(table.find("<si><t>" + test.second + "</t></si>"), std::string::npos) << test.second << "\n" << table;
}

} // namespace XlsxTest
