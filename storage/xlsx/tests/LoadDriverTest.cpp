// The load driver and the workbook part: what a package gives the book, and
// how damaged packages fail.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/Loader.h"

#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "platform/CompoundFile.h"

#include <cstring>

namespace XlsxTest {

using Spreadsheet::CalculationProperties;

// Runs whole loads from hand-written workbook XML and relationships and checks both the book that
// results and the complaints. A load through the fixture gives back a book even when it fails: the
// failure goes into the messages list, while warnings about a book that did load go to its
// console. The list keeps growing within a test, so the expected counts depend on the order of the
// loads. The last test calls the loader itself, to pass it limits, and therefore catches the
// exception on its own.
class XlsxLoad : public CXlsxFixture {};

// Four files that can't be opened, for four different reasons. Each load adds one message, so the
// expected size rises from 1 to 4 and the index follows it.
TEST_F(XlsxLoad, UnreadablePackagesGiveTheOpenMessage)
{
    const std::u16string missing = PathOf("missing.xlsx");
    auto book = LoadFile(missing);
    ASSERT_EQ(messages->size(), 1u);
    // A search from the end limited to position 0 can match just at the start, so this is a prefix
    // test. What follows the first line of the message is left open.
    EXPECT_EQ(messages->at(0).rfind(u"Can't open file: '" + missing + u"'.\n", 0), 0u) << Utils::ToUtf8(messages->at(0));

    const std::string text = "not a package\n";
    const std::u16string textFile = WriteFile("text.xlsx", std::vector<uint8_t>(text.begin(), text.end()));
    LoadFile(textFile);
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ(messages->at(1).rfind(u"Can't open file: '" + textFile + u"'.\n", 0), 0u);

    // The record that ends a ZIP file takes 22 bytes when it has no comment. Cutting 30 removes it
    // and the tail of the directory before it, so the entries can't be listed although the file
    // still begins like a package.
    std::vector<uint8_t> truncated = MakePackage(BookEntries(WorkbookXml(""), RelsXml("")));
    truncated.resize(truncated.size() - 30);
    LoadFile(WriteFile("cut.xlsx", truncated));
    ASSERT_EQ(messages->size(), 3u);
    EXPECT_EQ(messages->at(2).rfind(u"Can't open file: '", 0), 0u);

    // A book saved with a password to open: the compound file that holds
    // the encrypted package says so, opened from its path.
    const Platform::CompoundFile encrypted = Platform::CompoundFile::Create();
    // Both streams hold the plain line of text from above, not encrypted data. The message
    // therefore has to come from recognising the container and its streams, without decrypting
    // anything.
    for (const char16_t* name : {u"EncryptionInfo", u"EncryptedPackage"})
        encrypted.Root().CreateStream(name).Write(text.data(), text.size());
    const std::u16string locked = WriteFile("locked.xlsx", encrypted.SaveToBytes());
    LoadFile(locked);
    ASSERT_EQ(messages->size(), 4u);
    // Compared in full, unlike the ones before: a locked file must not be reported with the
    // general message about opening.
    EXPECT_EQ(messages->at(3), u"The file '" + locked +
                                   u"' is password-protected; password-protected workbooks cannot be opened.");
}

TEST_F(XlsxLoad, DataThatDisagreesWithTheDirectoryIsNotLoaded)
{
    // The workbook part stored with a wrong CRC in both of its headers.
    std::vector<uint8_t> bytes = MakePackage({{"xl/workbook.xml", WorkbookXml("")}});
    // These are the signatures of a ZIP local header and of a directory entry, read as
    // little-endian numbers. The CRC stands 14 bytes into the first and 16 into the second. Both
    // copies get the same change, so the headers still agree with each other and only the data
    // contradicts them.
    for (uint32_t signature : {0x04034b50u, 0x02014b50u}) {
        // Written as a sum so that the bound can't wrap below zero, as size() - 4 would for a very
        // short vector. The package is made from one entry, so the first match is the header
        // wanted and the search stops there.
        for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
            uint32_t value;
            // Copied out because a header may begin at any byte, where reading through a cast
            // pointer would be misaligned.
            std::memcpy(&value, &bytes[i], 4);
            if (value == signature) {
                // Flipping bits with a nonzero mask changes the byte whatever it was, so the
                // stored CRC is sure to be wrong.
                bytes[i + (signature == 0x04034b50u ? 14 : 16)] ^= 0x55;
                break;
            }
        }
    }
    LoadFile(WriteFile("crc.xlsx", bytes));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ(messages->at(0), u"'xl/workbook.xml' data was not loaded.");
}

TEST_F(XlsxLoad, MissingPartsAreSkippedSilently)
{
    // The relationship names a worksheet part, but only the workbook and its relationships are put
    // in. The sheet listed in the workbook is still made, and nothing is reported.
    auto book = LoadEntries(BookEntries(WorkbookXml("<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"),
                                        RelsXml(WorksheetRel(1, "rId1"))));
    EXPECT_TRUE(messages->empty());
    EXPECT_EQ(book->GetSheets().Count(), 1u);

    // Without a workbook part there is no book: the load says what is missing.
    auto empty = LoadEntries({{"docProps/app.xml", "<Properties/>"}});
    // The first load added nothing to the list, so this one message belongs to the second.
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"The package has no workbook part: 'xl/workbook.xml' is missing."),
              std::u16string::npos);
    // The failed load still hands back a book, with no sheets in it.
    EXPECT_EQ(empty->GetSheets().Count(), 0u);
}

TEST_F(XlsxLoad, DamagedXmlNamesThePartAndOffset)
{
    // The sheet tag is never closed before the next tag begins. The number after "offset" is not
    // checked, because it depends on the text WorkbookXml puts in front.
    LoadEntries(BookEntries(WorkbookXml("<sheets><sheet name=\"A\"</sheets>"), RelsXml("")));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ(messages->at(0).rfind(u"'xl/workbook.xml' is not well-formed XML at offset ", 0), 0u)
        << Utils::ToUtf8(messages->at(0));
}

TEST_F(XlsxLoad, SheetsTakeTheirIdsStatesAndTypes)
{
    // The first three lead to worksheets; rId4 has the type of a dialog sheet, which the load is
    // to leave out.
    const std::string rels =
        RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2") + WorksheetRel(3, "rId3") +
                "<Relationship Id=\"rId4\" Type=\"http://schemas.microsoft.com/office/2006/relationships/dialogsheet\" "
                "Target=\"dialogsheets/sheet1.xml\"/>");
    // The order of the list, the sheetId values and the relationship ids all differ on purpose, so
    // using one in place of another shows. "RID2" and "VeryHidden" also check that letter case
    // doesn't matter in ids and states.
    auto book = LoadEntries(BookEntries(
        WorkbookXml("<sheets><sheet name=\"Seven\" sheetId=\"7\" r:id=\"rId1\"/>"
                    "<sheet name=\"Deep\" sheetId=\"2\" state=\"VeryHidden\" r:id=\"RID2\"/>"
                    "<sheet name=\"Dialog1\" sheetId=\"3\" r:id=\"rId4\"/>"
                    "<sheet name=\"Shy\" sheetId=\"4\" state=\"hidden\" r:id=\"rId3\"/></sheets>"),
        rels));
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 3u);
    // Item with a 16-bit value finds a sheet by its sheetId, with a 32-bit value by its position.
    // "Seven" is thus 7 in one call and 0 in the next.
    EXPECT_EQ(sheets.Item(uint16_t{7})->Name(), u"Seven");
    EXPECT_EQ(sheets.Item(uint32_t{0})->SheetIndex(), 7);
    // Visibility is 0 for a visible sheet, 1 for a hidden one and 2 for one that is very hidden; a
    // sheet without the state attribute is visible.
    EXPECT_EQ(sheets.Item(uint16_t{2})->Visibility(), 2);
    EXPECT_EQ(sheets.Item(uint16_t{4})->Visibility(), 1);
    EXPECT_EQ(sheets.Item(uint16_t{7})->Visibility(), 0);
    // The dialog sheet is skipped with a warning, and the sheet listed after it still loads.
    EXPECT_NE(ConsoleOf(*book).find(u"Unsupported sheet type: dialogsheet name='Dialog1'"), std::u16string::npos);
}

TEST_F(XlsxLoad, UnusableSheetIdsTakeTheNextFreeIndex)
{
    const std::string rels = RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2") + WorksheetRel(3, "rId3") +
                                     WorksheetRel(4, "rId4"));
    // A takes 2 as it asks. B gives no id and gets 1, the lowest free. C asks for 2, which is
    // taken, and gets 3. D's 70000 is beyond the 65,535 of a 16-bit index and gets 4; cut to 16
    // bits it would have become 4464.
    auto book = LoadEntries(BookEntries(WorkbookXml("<sheets><sheet name=\"A\" sheetId=\"2\" r:id=\"rId1\"/>"
                                                    "<sheet name=\"B\" r:id=\"rId2\"/>"
                                                    "<sheet name=\"C\" sheetId=\"2\" r:id=\"rId3\"/>"
                                                    "<sheet name=\"D\" sheetId=\"70000\" r:id=\"rId4\"/></sheets>"),
                                        rels));
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 4u);
    EXPECT_EQ(sheets.Item(uint32_t{0})->SheetIndex(), 2);
    EXPECT_EQ(sheets.Item(uint32_t{1})->SheetIndex(), 1);
    EXPECT_EQ(sheets.Item(uint32_t{2})->SheetIndex(), 3);
    EXPECT_EQ(sheets.Item(uint32_t{3})->SheetIndex(), 4);
    EXPECT_NE(ConsoleOf(*book).find(u"Sheet 'C' has the sheetId '2'"), std::u16string::npos);
}

TEST_F(XlsxLoad, ProducersMayBindTheirOwnPrefixes)
{
    // Elements are known by their namespace, so x:sheet must be read as sheet and rel:id as the
    // relationship id.
    const std::string workbook =
        "<?xml version=\"1.0\"?><x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<x:sheets><x:sheet name=\"P\" sheetId=\"1\" rel:id=\"rId1\"/></x:sheets>"
        "<x:calcPr calcMode=\"manual\"/></x:workbook>";
    // The relationships part has a prefix of its own too, and its target begins with a slash,
    // which counts from the root of the package instead of from the workbook's folder.
    const std::string rels = "<p:Relationships xmlns:p=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<p:Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/></p:Relationships>";
    auto book = LoadEntries(BookEntries(workbook, rels));
    ASSERT_EQ(book->GetSheets().Count(), 1u);
    EXPECT_EQ(book->GetSheets().Item(uint16_t{1})->Name(), u"P");
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), CalculationProperties::Manual);

    // An element of another namespace is not the workbook's.
    auto other = LoadEntries(BookEntries(
        "<workbook xmlns=\"urn:other\"><sheets><sheet name=\"Q\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        RelsXml(WorksheetRel(1, "rId1"))));
    EXPECT_EQ(other->GetSheets().Count(), 0u);
}

TEST_F(XlsxLoad, NamesGoToTheirScopeAndResolveLaterSheets)
{
    const std::string rels = RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2"));
    // localSheetId is a position from zero and not a sheetId: 1 is Data, whose sheetId is 2. The
    // last two names, one with an empty name and one without a formula, are there to be dropped.
    auto book = LoadEntries(BookEntries(
        WorkbookXml("<sheets><sheet name=\"Main\" sheetId=\"1\" r:id=\"rId1\"/>"
                    "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                    "<definedNames><definedName name=\"Rate\">Data!$B$1</definedName>"
                    "<definedName name=\"Local\" localSheetId=\"1\">Data!$A$1:$A$3</definedName>"
                    "<definedName name=\"Print_Area\" localSheetId=\"0\">Main!#REF!</definedName>"
                    "<definedName name=\"\">Data!$A$1</definedName><definedName name=\"Empty\"/></definedNames>"),
        rels));
    Spreadsheet::DefinedName* rate = book->GetNames().Find(u"Rate");
    ASSERT_NE(rate, nullptr);
    // The file stores the formula without an equals sign; the book's text has one.
    EXPECT_EQ(book->NameFormulaText(*rate), u"=Data!$B$1");
    // Only Rate is the book's own. The names with a scope are held by their sheets, and the two
    // unusable ones were not made.
    EXPECT_EQ(book->GetNames().Count(), 1u);
    Spreadsheet::DefinedName* local = book->GetSheets().Item(uint32_t{1})->GetNames().Find(u"Local");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(book->NameFormulaText(*local), u"=Data!$A$1:$A$3");
    // A deleted reference is kept, so a save does not lose the name.
    EXPECT_NE(book->GetSheets().Item(uint32_t{0})->GetNames().Find(u"Print_Area"), nullptr);
    // Keeping the name doesn't silence the warning about its reference.
    EXPECT_NE(ConsoleOf(*book).find(u"Name 'Print_Area' with invalid reference 'Main!#REF!'"), std::u16string::npos);
}

// A long list of names: each present after the load in its scope, a
// sheet's name before the book's of the same text, and formulas reading
// names from both ends of the list calculate.
TEST_F(XlsxLoad, LongNameListsLoadWhole)
{
    constexpr int Count = 3000;
    std::string names = "<definedNames>";
    // The names refer to A1, A2 and A3 in turn: Item0 to A1, Item1 to A2, Item2 to A3, Item3 to A1
    // again.
    for (int k = 0; k < Count; ++k)
        names += "<definedName name=\"Item" + std::to_string(k) + "\">Sheet1!$A$" + std::to_string(k % 3 + 1) +
                 "</definedName>";
    // The book's Item5 refers to A3, since 5 % 3 + 1 is 3, and the sheet's to A2. The value in B2
    // tells them apart: 10 for the sheet's name, 100 for the book's.
    names += "<definedName name=\"Item5\" localSheetId=\"0\">Sheet1!$A$2</definedName></definedNames>";
    auto book = LoadEntries(OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                         "<c r=\"B1\"><f>Item0+Item2998+Item2999</f></c></row>"
                                         "<row r=\"2\"><c r=\"A2\"><v>10</v></c><c r=\"B2\"><f>Item5</f></c></row>"
                                         "<row r=\"3\"><c r=\"A3\"><v>100</v></c></row></sheetData>",
                                         "", "<sheetData/>", names));
    ASSERT_TRUE(book);
    // The sheet's Item5 is not counted here, nor does it replace the book's name of the same text.
    EXPECT_EQ(book->GetNames().Count(), size_t{Count});
    // A step of 7 shares no factor with 3, so the sample meets all three target cells. The
    // capitals in the lookup check that names are found whatever their letter case.
    for (int k = 0; k < Count; k += 7) {
        const std::u16string text = u"ITEM" + Utils::DecodeUtf8(std::to_string(k));
        const Spreadsheet::DefinedName* name = book->GetNames().Find(text);
        ASSERT_NE(name, nullptr) << k;
        EXPECT_EQ(book->NameFormulaText(*name), u"=Sheet1!$A$" + Utils::DecodeUtf8(std::to_string(k % 3 + 1)));
    }
    const Spreadsheet::Sheet& first = *book->GetSheets().Item(uint32_t{0});
    ASSERT_NE(first.GetNames().Find(u"item5"), nullptr);
    const auto& cells = *Spreadsheet::Datasheet::Of(book->GetSheets().Item(uint32_t{0}));
    // Item0 reads A1, Item2998 reads A2 because 2998 % 3 is 1, and Item2999 reads A3: 1 + 10 +
    // 100. The powers of ten show in the sum which name went astray.
    EXPECT_EQ(cells.FindCell(0, 1)->Value(), _st_variant(111.0));
    EXPECT_EQ(cells.FindCell(1, 1)->Value(), _st_variant(10.0));
}

// A sheet's name reads the names of its own sheet before the book's, as a
// formula on that sheet does, whichever the file lists first; a sheet
// without its own reads the book's.
TEST_F(XlsxLoad, ASheetsNameReadsItsSheetsNamesFirst)
{
    // On the first sheet Ext stands before the Later it must use, so Later can't be settled for
    // good while the list is being read. The second sheet has an Ext but no Later.
    const std::string names = "<definedNames><definedName name=\"Later\">1</definedName>"
                              "<definedName name=\"Ext\" localSheetId=\"0\">Later*2</definedName>"
                              "<definedName name=\"Later\" localSheetId=\"0\">5</definedName>"
                              "<definedName name=\"Ext\" localSheetId=\"1\">Later*2</definedName></definedNames>";
    const std::string cells = "<sheetData><row r=\"1\"><c r=\"A1\"><f>Ext</f></c></row></sheetData>";
    // Both sheets get the same single formula, so a difference in value can come only from the
    // names.
    auto book = LoadEntries(OneSheetBook(cells, "", cells, names));
    ASSERT_TRUE(book);
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    const Spreadsheet::DefinedName* own = sheets.Item(uint32_t{0})->GetNames().Find(u"Ext");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(book->NameFormulaText(*own), u"=Later*2");
    // 5 * 2 on the first sheet, from its own Later; 1 * 2 on the second, from the book's.
    EXPECT_EQ(Spreadsheet::Datasheet::Of(sheets.Item(uint32_t{0}))->FindCell(0, 0)->Value(), _st_variant(10.0));
    EXPECT_EQ(Spreadsheet::Datasheet::Of(sheets.Item(uint32_t{1}))->FindCell(0, 0)->Value(), _st_variant(2.0));
}

TEST_F(XlsxLoad, CalculationSettingsAndWindows)
{
    // One attribute string and one check for each row. The lambdas capture nothing, which is what
    // lets them convert to plain function pointers. The modes are compared as numbers: -4135 is
    // manual and -4105 automatic, which semiAutomatic gives as well. Modes and booleans are
    // accepted in any of the letter cases tried.
    const struct {
        const char* attributes;
        void (*check)(const CalculationProperties&);
    } cases[] = {
        {"calcMode=\"manual\"", [](const CalculationProperties& c) { EXPECT_EQ(c.Calculation(), -4135); }},
        {"calcMode=\"AUTO\"", [](const CalculationProperties& c) { EXPECT_EQ(c.Calculation(), -4105); }},
        {"calcMode=\"semiAutomatic\"", [](const CalculationProperties& c) { EXPECT_EQ(c.Calculation(), -4105); }},
        {"iterate=\"1\"", [](const CalculationProperties& c) { EXPECT_EQ(c.iterate, 1); }},
        {"iterate=\"true\"", [](const CalculationProperties& c) { EXPECT_EQ(c.iterate, 1); }},
        {"iterate=\"FALSE\"", [](const CalculationProperties& c) { EXPECT_EQ(c.iterate, 0); }},
        {"iterateDelta=\"0.0001\"", [](const CalculationProperties& c) { EXPECT_EQ(c.iterateDelta, 0.0001); }},
        {"iterateCount=\"250\" calcId=\"191029\"",
         [](const CalculationProperties& c) {
             EXPECT_EQ(c.iterateCount, 250u);
             EXPECT_EQ(c.calcId, 191029u);
         }},
        {"refMode=\"R1C1\"", [](const CalculationProperties& c) { EXPECT_EQ(c.refMode, 1); }},
        {"refMode=\"A1\"", [](const CalculationProperties& c) { EXPECT_EQ(c.refMode, 0); }},
        {"fullCalcOnLoad=\"1\" calcOnSave=\"0\"",
         [](const CalculationProperties& c) {
             EXPECT_EQ(c.fullCalcOnLoad, 1);
             EXPECT_EQ(c.calcOnSave, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A new book for each row, so a setting left by an earlier one can't make a later check
        // pass.
        auto book = LoadEntries(BookEntries(WorkbookXml(std::string("<calcPr ") + c.attributes + "/>"), RelsXml("")));
        c.check(book->GetCalculationProperties());
    }

    const std::string rels = RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2") + WorksheetRel(3, "rId3"));
    // The views stand before the sheets in the XML, so activeTab can be turned into a sheet only
    // once the sheets are known. It counts from zero: 2 is C, and 5 lies past the three sheets and
    // falls back to the first.
    auto book = LoadEntries(BookEntries(
        WorkbookXml("<bookViews><workbookView activeTab=\"5\" showSheetTabs=\"0\"/>"
                    "<workbookView activeTab=\"2\" showVerticalScroll=\"false\"/></bookViews>"
                    "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
                    "<sheet name=\"C\" sheetId=\"3\" r:id=\"rId3\"/></sheets>"),
        rels));
    ASSERT_EQ(book->GetWindows().Count(), 2u);
    EXPECT_EQ(book->GetWindows().Item(0)->ActiveSheet()->Name(), u"A");
    EXPECT_FALSE(book->GetWindows().Item(0)->DisplayWorkbookTabs());
    EXPECT_EQ(book->GetWindows().Item(1)->ActiveSheet()->Name(), u"C");
    EXPECT_FALSE(book->GetWindows().Item(1)->DisplayVerticalScrollBar());
    // The second view turns off the vertical bar alone; the attribute it leaves out keeps the bar
    // shown.
    EXPECT_TRUE(book->GetWindows().Item(1)->DisplayHorizontalScrollBar());
}

TEST_F(XlsxLoad, LimitsAreCheckedBeforeAllocating)
{
    auto book = NewBook();
    Platform::ZipLimits limits;
    // The package's relationships fit; the workbook part does not.
    limits.maxEntrySize = 400;
    // These limits go to the loader itself, unlike the byte budget, which is set on the book.
    CXlsmStgLoader loader(*book, limits);
    try {
        // The 600 spaces alone take the workbook part past 400 bytes, whatever WorkbookXml puts
        // around them.
        loader.Load(MakePackage(BookEntries(WorkbookXml(std::string(600, ' ')), RelsXml(""))), u"memory");
        // Reached only if the load succeeds; without it a limit that was ignored would let the
        // test pass.
        FAIL();
    } catch (const Serialization::CException& error) {
        // The first line names the part that failed and a later one gives the reason. The size it
        // states is not checked, so the test doesn't depend on the length of the wrapper text.
        EXPECT_EQ(error.Message().rfind(u"'xl/workbook.xml' data was not loaded.\n", 0), 0u);
        EXPECT_NE(error.Message().find(u"'xl/workbook.xml' is "), std::u16string::npos);
    }
}

} // namespace XlsxTest
