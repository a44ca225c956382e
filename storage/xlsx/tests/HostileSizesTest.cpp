// Small packages that ask for huge amounts of work or memory, loaded through
// the book's own load: each finishes within a bound far below what the
// request would cost if it were granted, and the book stays usable.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "foundation/SerializationError.h"
#include "platform/tests/KilledSave.h"
#include "platform/tests/TestBound.h"
#include "storage/xlsx/Loader.h"
#include "workbook/LoadBudget.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace XlsxTest {

namespace {

// What a load took: seconds and bytes of resident memory gained.
struct XlsxHostileCost {
    double seconds = 0;
    size_t bytes = 0;
};

class XlsxHostileSizes : public CXlsxFixture {
protected:
    Spreadsheet::SharedPtr<Spreadsheet::Book> Measured(const Entries& entries, XlsxHostileCost& cost)
    {
        const std::u16string path = WriteFile("hostile.xlsx", MakePackage(entries));
        const size_t before = TestBound::Resident();
        const auto start = std::chrono::steady_clock::now();
        // Far past what the checks below allow, far below what a request
        // granted whole would cost: a lost refusal fails here, not by the
        // out-of-memory killer.
        const TestBound::CBound bound("loading hostile.xlsx", std::chrono::seconds(60), size_t{1} << 30);
        auto book = LoadFile(path);
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t after = TestBound::Resident();
        cost.bytes = after > before ? after - before : 0;
        return book;
    }

    static Spreadsheet::Datasheet* Data(Spreadsheet::Book& book, unsigned index)
    {
        return dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
    }
};

// One merged range over nearly the whole grid, in a package of a few
// kilobytes: granted cell by cell it would make seventeen billion cells.
TEST_F(XlsxHostileSizes, AMergeOverTheWholeSheetCostsItsCellsNotItsArea)
{
    const std::string merged = "B2:XFD1048575";
    XlsxHostileCost cost;
    auto book = Measured(OneSheetBook("<sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
                                      "<row r=\"9\"><c r=\"D9\"><v>4</v></c></row></sheetData>"
                                      "<mergeCells count=\"1\"><mergeCell ref=\"" + merged + "\"/></mergeCells>"),
                         cost);
    EXPECT_LT(cost.seconds, 10.0);
    EXPECT_LT(cost.bytes, size_t{256} << 20);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    Spreadsheet::Datasheet* sheet = Data(*book, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_LE(sheet->CellCount(), 4u);
    const _st_range whole({1, 1}, {Spreadsheet::Datasheet::LastRow - 1, Spreadsheet::Datasheet::LastColumn});
    ASSERT_EQ(sheet->MergedRanges().size(), 1u);
    EXPECT_EQ(sheet->MergedRanges()[0].second, whole);
    ASSERT_NE(sheet->MergedRangeAt(700000, 12000), nullptr);
    EXPECT_EQ(sheet->FindCell(8, 3)->MergeArea().range, whole);
    EXPECT_EQ(sheet->FindCell(1, 1)->Value().ToString(), u"one");

    // Saved, the range is written as it came, and it loads back.
    const std::u16string copy = PathOf("copy.xlsx");
    ASSERT_EQ(Save(*book, copy), u"");
    const std::string part = ReadPackageEntries(ReadFile(copy))["xl/worksheets/sheet1.xml"];
    EXPECT_NE(part.find("<mergeCell ref=\"" + merged + "\"/>"), std::string::npos);
    auto again = LoadFile(copy);
    ASSERT_NE(Data(*again, 0), nullptr);
    ASSERT_EQ(Data(*again, 0)->MergedRanges().size(), 1u);
    EXPECT_EQ(Data(*again, 0)->MergedRanges()[0].second, whole);

    // Unmerged from a corner without cells, the whole range goes.
    sheet->Unmerge(_st_range({900000, 16000}, {900000, 16000}));
    EXPECT_TRUE(sheet->MergedRanges().empty());
    EXPECT_FALSE(sheet->FindCell(8, 3)->IsMerged());
    EXPECT_EQ(sheet->MergedRangeAt(700000, 12000), nullptr);
}

// Parts of a few kilobytes whose ranges name (nearly) the whole sheet: a
// conditional format, array formulas, and thousands of whole columns merged
// one by one. Each loads in a bounded time and size, making only the cells
// it holds, or is refused by the load budget's message.
TEST_F(XlsxHostileSizes, WholeSheetRangesLoadBoundedOrAreRefusedByTheBudget)
{
    std::string columns;
    for (int column = 1; column <= 2000; ++column) {
        std::string name;
        for (int rest = column; rest > 0; rest = (rest - 1) / 26)
            name.insert(name.begin(), char('A' + (rest - 1) % 26));
        columns += "<mergeCell ref=\"" + name + "1:" + name + "1048576\"/>";
    }
    const std::string one = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
    const std::string array = "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"";
    const std::string refused = "The book makes more than 8000000 cells and shared strings; it was not loaded.";
    const struct {
        const char* shape;
        std::string worksheet;
        std::string refusal;  // empty: the load succeeds
        uint32_t cellsAtMost;
    } cases[] = {
        {"conditional format over A1:XFC1048575",
         one + "<conditionalFormatting sqref=\"A1:XFC1048575\"><cfRule type=\"cellIs\" priority=\"1\" "
               "operator=\"greaterThan\"><formula>-1</formula></cfRule></conditionalFormatting>",
         "", 1},
        {"array over the whole sheet", array + "A1:XFD1048576\">1</f><v>1</v></c></row></sheetData>", refused, 0},
        {"array of ten million cells", array + "A1:J1000000\">1</f><v>1</v></c></row></sheetData>", refused, 0},
        {"array of ten thousand cells", array + "A1:J1000\">1</f><v>1</v></c></row></sheetData>", "", 10000},
        {"2,000 whole columns merged", one + "<mergeCells>" + columns + "</mergeCells>", "", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        messages->clear();
        XlsxHostileCost cost;
        auto book = Measured(OneSheetBook(c.worksheet), cost);
        EXPECT_LT(cost.seconds, 10.0);
        EXPECT_LT(cost.bytes, size_t{256} << 20);
        if (!c.refusal.empty()) {
            ASSERT_EQ(messages->size(), 1u);
            EXPECT_NE(Utils::ToUtf8(messages->front()).find(c.refusal), std::string::npos)
                << Utils::ToUtf8(messages->front());
            continue;
        }
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        Spreadsheet::Datasheet* sheet = Data(*book, 0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_LE(sheet->CellCount(), c.cellsAtMost);
        if (std::string(c.shape).starts_with("array"))
            EXPECT_NE(sheet->FindCell(999, 9), nullptr) << "the array's last cell";
    }
}

// Ten cells and five shared strings (38 bytes of text): a budget one short
// of either refuses the load and names the budget.
// A cell's own text (an inline string, a formula's text result) spends from
// the same budget for texts as the shared strings, before it is made.
TEST_F(XlsxHostileSizes, CellsOwnTextsCountAgainstTheTextBudget)
{
    const TestBound::CBound bound("loading past the budget", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::string text(1000, 'x');
    const struct {
        const char* shape;
        std::string cell;
    } shapes[] = {
        {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>"},
        {"inline string of runs", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>" + text.substr(500) + "</t></r><r><t>" +
                                      text.substr(500) + "</t></r></is></c>"},
        {"formula text", "<c r=\"A1\" t=\"str\"><f>REPT(\"x\",1000)</f><v>" + text + "</v></c>"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        std::string rows;
        for (int row = 1; row <= 5; ++row) {
            std::string cell = shape.cell;
            cell.replace(cell.find("A1"), 2, "A" + std::to_string(row));
            rows += "<row r=\"" + std::to_string(row) + "\">" + cell + "</row>";
        }
        const Entries entries = OneSheetBook("<sheetData>" + rows + "</sheetData>");
        // The book's five shared strings take 38 bytes; five texts of a
        // thousand characters, 10,000 more.
        for (const uint64_t budget : {uint64_t{12000}, uint64_t{8000}}) {
            loadLimits.textBytes = budget;
            messages->clear();
            auto book = LoadEntries(entries);
            if (budget == 12000) {
                EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
                ASSERT_NE(Data(*book, 0), nullptr);
                EXPECT_EQ(Data(*book, 0)->FindCell(4, 0)->Value().ToString().size(), 1000u);
            } else {
                ASSERT_EQ(messages->size(), 1u);
                EXPECT_NE(messages->front().find(u"texts (shared strings and cells' own texts) take more than 8000"),
                          std::u16string::npos)
                    << Utils::ToUtf8(messages->front());
            }
        }
    }
}

TEST_F(XlsxHostileSizes, CellsAndSharedStringsPastTheBudgetAreRefusedByName)
{
    const TestBound::CBound bound("loading past the budget", std::chrono::seconds(60), std::size_t{256} << 20);
    std::string row;
    for (char column = 'A'; column <= 'J'; ++column)
        row += std::string("<c r=\"") + column + "1\" t=\"s\"><v>" + std::to_string((column - 'A') % 5) + "</v></c>";
    const Entries entries = OneSheetBook("<sheetData><row r=\"1\">" + row + "</row></sheetData>");
    const struct {
        uint64_t items, text;
        std::string refusal;  // empty: the load succeeds
    } cases[] = {
        {15, 38, ""},
        {14, 38, "The book makes more than 14 cells and shared strings; it was not loaded."},
        {4, 38, "The book makes more than 4 cells and shared strings; it was not loaded."},
        {15, 37, "The book's texts (shared strings and cells' own texts) take more than 37 bytes; it was not loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        loadLimits.items = c.items;
        loadLimits.textBytes = c.text;
        messages->clear();
        auto book = LoadEntries(entries);
        if (c.refusal.empty()) {
            EXPECT_TRUE(messages->empty());
            ASSERT_NE(Data(*book, 0), nullptr);
            EXPECT_EQ(Data(*book, 0)->CellCount(), 10u);
            EXPECT_EQ(Data(*book, 0)->FindCell(0, 9)->Value().ToString(), u"four");
        } else {
            ASSERT_EQ(messages->size(), 1u);
            EXPECT_NE(Utils::ToUtf8(messages->front()).find(c.refusal), std::string::npos)
                << Utils::ToUtf8(messages->front());
        }
    }
}

// Hyperlinks, validations, conditional formats and their rules (x14 ones
// too) and comments count against the load's budget as cells do: four
// cells, the five shared strings of the book and six objects fit a budget
// of fifteen, a seventh is refused with a message that names them.
TEST_F(XlsxHostileSizes, HyperlinksValidationsAndCommentsCountAgainstTheBudget)
{
    const TestBound::CBound bound("loading past the budget", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::string cells = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
                              "<c r=\"C1\"><v>3</v></c><c r=\"D1\"><v>4</v></c></row></sheetData>";
    const auto repeated = [](int count, const std::string& head, const std::string& tail) {
        std::string text;
        for (int row = 1; row <= count; ++row)
            text += head + "F" + std::to_string(row) + tail;
        return text;
    };
    const auto links = [&](int count, const std::string& aside = "") {
        return OneSheetBook(cells + "<hyperlinks>" + aside +
                            repeated(count, "<hyperlink ref=\"", "\" location=\"A1\"/>") + aside + "</hyperlinks>");
    };
    // Links before the rows are out of the schema's order, but read.
    const auto linksFirst = [&](int count) {
        return OneSheetBook("<hyperlinks>" + repeated(count, "<hyperlink ref=\"", "\" location=\"A1\"/>") +
                            "</hyperlinks>" + cells);
    };
    // Links commented out or in a CDATA section are none.
    const std::string asideLinks = "<!-- <hyperlink ref=\"G1\" location=\"A1\"/><x:hyperlink ref=\"G2\"/> -->"
                                   "<![CDATA[<hyperlink ref=\"G3\" location=\"A1\"/>]]>";
    // A hyperlink element of another vocabulary, in an extension, is
    // counted as the part streams by and is no link of the list: the list
    // spends nothing more.
    const std::string otherLink = "<extLst><ext uri=\"{00000000-0000-0000-0000-000000000000}\" "
                                  "xmlns:y=\"urn:other\"><y:hyperlink ref=\"G9\"/></ext></extLst>";
    const auto validations = [&](int count) {
        return OneSheetBook(cells + "<dataValidations>" +
                            repeated(count, "<dataValidation type=\"whole\" sqref=\"",
                                     "\"><formula1>1</formula1></dataValidation>") +
                            "</dataValidations>");
    };
    const auto x14Validations = [&](int count) {
        return OneSheetBook(cells + "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
                                    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                                    "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
                                    "<x14:dataValidations>" +
                            repeated(count, "<x14:dataValidation type=\"whole\"><xm:sqref>",
                                     "</xm:sqref></x14:dataValidation>") +
                            "</x14:dataValidations></ext></extLst>");
    };
    const auto comments = [&](int count) {
        Entries entries = OneSheetBook(
            cells, "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/comments\" Target=\"../comments1.xml\"/>");
        entries.push_back({"xl/comments1.xml", "<comments" + kSheetNs + "><authors><author>A</author></authors>"
                                               "<commentList>" +
                                                   repeated(count, "<comment ref=\"", "\" authorId=\"0\"/>") +
                                                   "</commentList></comments>"});
        return entries;
    };
    const auto formats = [&](int count, int rules) {
        std::string list;
        for (int n = 0; n < count; ++n) {
            list += "<conditionalFormatting sqref=\"F" + std::to_string(n + 1) + "\">";
            for (int rule = 0; rule < rules; ++rule)
                list += "<cfRule type=\"expression\" priority=\"" + std::to_string(n * rules + rule + 1) +
                        "\"><formula>A1&gt;" + std::to_string(rule) + "</formula></cfRule>";
            list += "</conditionalFormatting>";
        }
        return OneSheetBook(cells + list);
    };
    const auto x14Formats = [&](int count) {
        return OneSheetBook(cells + "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
                                    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                                    "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
                                    "<x14:conditionalFormattings>" +
                            repeated(count, "<x14:conditionalFormatting><x14:cfRule type=\"expression\">"
                                            "<xm:f>A1&gt;1</xm:f></x14:cfRule><xm:sqref>",
                                     "</xm:sqref></x14:conditionalFormatting>") +
                            "</x14:conditionalFormattings></ext></extLst>");
    };
    const std::string refused = "The book makes more than 15 cells, shared strings, hyperlinks, comments, shapes, "
                                "validations and conditional formats; it was not loaded.";
    const struct {
        const char* shape;
        Entries entries;
        bool loads;
    } cases[] = {
        {"six hyperlinks", links(6), true},         {"seven hyperlinks", links(7), false},
        {"six hyperlinks beside commented ones", links(6, asideLinks), true},
        {"seven hyperlinks beside commented ones", links(7, asideLinks), false},
        {"six hyperlinks before the rows", linksFirst(6), true},
        {"seven hyperlinks before the rows", linksFirst(7), false},
        {"five hyperlinks beside one of another vocabulary",
         OneSheetBook(cells + "<hyperlinks>" + repeated(5, "<hyperlink ref=\"", "\" location=\"A1\"/>") +
                      "</hyperlinks>" + otherLink),
         true},
        {"six validations", validations(6), true},  {"seven validations", validations(7), false},
        {"six comments", comments(6), true},        {"seven comments", comments(7), false},
        {"six x14 validations", x14Validations(6), true}, {"seven x14 validations", x14Validations(7), false},
        // A format and each of its rules count one each.
        {"three formats of one rule", formats(3, 1), true}, {"two formats of three rules", formats(2, 3), false},
        {"three x14 formats of one rule", x14Formats(3), true}, {"four x14 formats", x14Formats(4), false},
    };
    loadLimits.items = 15;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        messages->clear();
        auto book = LoadEntries(c.entries);
        if (c.loads) {
            EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
            continue;
        }
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(Utils::ToUtf8(messages->front()).find(refused), std::string::npos) << Utils::ToUtf8(messages->front());
    }
}

// A worksheet part read in pieces is never held whole, so the limit on one
// entry's size does not refuse it; the cells count against the budget.
TEST_F(XlsxHostileSizes, AWorksheetPartPastTheEntryLimitLoadsInPieces)
{
    const TestBound::CBound bound("loading past the budget", std::chrono::seconds(60), std::size_t{256} << 20);
    std::string rows;
    for (int r = 1; r <= 4000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c></row>";
    const std::vector<uint8_t> package = MakePackage(OneSheetBook("<sheetData>" + rows + "</sheetData>"));
    Platform::ZipLimits limits;
    limits.maxEntrySize = 64 << 10;
    auto book = NewBook();
    CXlsmStgLoader loader(*book, limits);
    ASSERT_NO_THROW(loader.Load(package, u"pieces.xlsx"));
    ASSERT_NE(Data(*book, 0), nullptr);
    EXPECT_EQ(Data(*book, 0)->CellCount(), 4000u);
    EXPECT_EQ(Data(*book, 0)->FindCell(3999, 0)->Value().ToDouble(), 4000.0);

    loadLimits.items = 3000;
    auto refused = NewBook();
    CXlsmStgLoader budgeted(*refused, limits);
    try {
        budgeted.Load(package, u"pieces.xlsx");
        ADD_FAILURE() << "loaded past the budget";
    } catch (const Serialization::CException& error) {
        EXPECT_EQ(error.Message(), u"The book makes more than 3000 cells and shared strings; it was not loaded.");
    }
}

// A worksheet part is unpacked twice (its rows found, then read): one that
// two passes would take past the limit on the bytes unpacked from the
// package is refused before it is read, by its size and the limit.
TEST_F(XlsxHostileSizes, APartPastThePackageLimitIsRefusedByItsSize)
{
    std::string rows;
    for (int r = 1; r <= 4000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c></row>";
    const Entries entries = OneSheetBook("<sheetData>" + rows + "</sheetData>");
    size_t partSize = 0;
    for (const auto& [name, content] : entries)
        if (name == "xl/worksheets/sheet1.xml")
            partSize = content.size();
    ASSERT_GT(partSize, size_t{64} << 10);
    const std::vector<uint8_t> package = MakePackage(entries);
    const struct {
        uint64_t total;
        std::string refusal;  // empty: the load succeeds
    } cases[] = {
        {2 * partSize + (uint64_t{16} << 10), ""},
        {partSize * 3 / 2, "'xl/worksheets/sheet1.xml' is " + std::to_string(partSize) +
                               " bytes, too large to load: reading it takes more than the limit of " +
                               std::to_string(partSize * 3 / 2) + " bytes unpacked from one package. The book was "
                                                                  "not loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        Platform::ZipLimits limits;
        limits.maxEntrySize = 64 << 10;
        limits.maxTotalSize = c.total;
        auto book = NewBook();
        CXlsmStgLoader loader(*book, limits);
        try {
            loader.Load(package, u"limited.xlsx");
            EXPECT_TRUE(c.refusal.empty()) << "loaded past the limit";
            ASSERT_NE(Data(*book, 0), nullptr);
            EXPECT_EQ(Data(*book, 0)->CellCount(), 4000u);
        } catch (const Serialization::CException& error) {
            EXPECT_EQ(Utils::ToUtf8(error.Message()), c.refusal);
        }
    }
}

// Rows past the last row of the grid, and cells past its last column, have no
// place: the load says how many cells it left out.
TEST_F(XlsxHostileSizes, CellsPastTheGridAreCountedInANote)
{
    const TestBound::CBound bound("loading cells off the grid", std::chrono::seconds(60), std::size_t{256} << 20);
    auto book = LoadEntries(OneSheetBook(
        "<sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c r=\"XFE1\"><v>2</v></c></row>"
        "<row r=\"1048576\"><c r=\"A1048576\"><v>3</v></c></row>"
        "<row r=\"1048577\"><c r=\"A1048577\"><v>4</v></c><c r=\"B1048577\"><v>5</v></c></row>"
        "<row r=\"2000000\"><c><v>6</v></c></row></sheetData>"));
    ASSERT_NE(Data(*book, 0), nullptr);
    EXPECT_EQ(Data(*book, 0)->CellCount(), 2u);
    EXPECT_NE(Utils::ToUtf8(ConsoleOf(*book))
                  .find("Sheet 'Sheet1': 4 cells past the last row or column of the grid were left out."),
              std::string::npos)
        << Utils::ToUtf8(ConsoleOf(*book));
    EXPECT_EQ(Utils::ToUtf8(ConsoleOf(*book)).find("Sheet 'Sheet2'"), std::string::npos);
}

// Rows shown one by one on a sheet whose rows are hidden by default, and
// rows hidden one by one after the last row of the grid was hidden: each
// change touches one row, not every row after it, so tens of thousands of
// them load from a part under a megabyte (a pass over the grid per
// row would take hours).
TEST_F(XlsxHostileSizes, RowsShownOrHiddenOneByOneCostTheirRowsNotTheGrid)
{
    constexpr int32_t kRows = 30000;
    std::string shown = "<sheetFormatPr defaultRowHeight=\"15\" zeroHeight=\"1\"/><sheetData>";
    std::string hidden = "<sheetData><row r=\"1048576\" hidden=\"1\"/>";
    for (int32_t k = 0; k < kRows; ++k) {
        // Rows 2, 4, 6... shown on the first sheet; rows 1, 3, 5... hidden
        // on the second.
        shown += "<row r=\"" + std::to_string(2 * k + 2) + "\"/>";
        hidden += "<row r=\"" + std::to_string(2 * k + 1) + "\" hidden=\"1\"/>";
    }
    shown += "</sheetData>";
    hidden += "</sheetData>";
    const TestBound::CBound bound("loading rows shown one by one", std::chrono::seconds(60), std::size_t{512} << 20);
    auto book = LoadEntries(OneSheetBook(shown, "", hidden));
    Spreadsheet::Datasheet* first = Data(*book, 0);
    Spreadsheet::Datasheet* second = Data(*book, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    constexpr int32_t kLast = Spreadsheet::Datasheet::LastRow;
    const auto& shownMap = first->VisibleRows();
    EXPECT_EQ(shownMap.HiddenCount(), kLast + 1 - kRows);
    EXPECT_EQ(shownMap.Position(0), -1);
    for (const int32_t k : {0, 1, kRows / 2, kRows - 1}) {
        EXPECT_EQ(shownMap.Item(k), 2 * k + 1) << k;
        EXPECT_EQ(shownMap.Position(2 * k + 1), k) << k;
        EXPECT_EQ(shownMap.Position(2 * k + 2), k) << k;
    }
    EXPECT_EQ(shownMap.Item(kRows), -1);
    EXPECT_EQ(shownMap.Position(kLast), kRows - 1);

    const auto& hiddenMap = second->VisibleRows();
    EXPECT_EQ(hiddenMap.HiddenCount(), kRows + 1);
    for (const int32_t k : {0, 1, kRows / 2, kRows - 1}) {
        EXPECT_EQ(hiddenMap.Item(k), 2 * k + 1) << k;
        EXPECT_EQ(hiddenMap.Position(2 * k + 1), k) << k;
    }
    EXPECT_EQ(hiddenMap.Item(kRows), 2 * kRows);
    EXPECT_EQ(hiddenMap.Item(kLast - kRows - 1), kLast - 1);
    EXPECT_EQ(hiddenMap.Item(kLast - kRows), -1);
    EXPECT_EQ(hiddenMap.Position(kLast), kLast - kRows - 1);
}

// Cells off the grid are left out as their row is read, and only they: the
// row's cells on the grid load with their values, a cell without a reference
// after one off the grid is off it too, and the load notes say how many
// were left out.
TEST_F(XlsxHostileSizes, CellsOffTheGridAreLeftOutAndTheRowsOtherCellsLoad)
{
    const TestBound::CBound bound("loading cells off the grid", std::chrono::seconds(60), std::size_t{256} << 20);
    // Cells past the last column, as many as the grid has columns and more.
    const auto past = [](int count) {
        std::string cells;
        for (int i = 0; i < count; ++i)
            cells += "<c r=\"XFE1\"><v>9</v></c>";
        return cells;
    };
    const struct {
        const char* shape;
        std::string rows;
        std::vector<std::pair<std::string, std::string>> cells;  // reference, value
        uint64_t leftOut;
    } cases[] = {
        {"cells past the last column among cells on the grid",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFE1\"><f>1+1</f><v>9</v></c>"
         "<c r=\"B1\" t=\"inlineStr\"><is><t>two</t></is></c><c r=\"XFD1\"><v>3</v></c><c><v>9</v></c>"
         "<c t=\"s\"><v>0</v></c><c r=\"C1\"><f>A1+1</f><v>2</v></c><c><v>4</v></c></row>",
         {{"A1", "1"}, {"B1", "two"}, {"XFD1", "3"}, {"C1", "2"}, {"D1", "4"}},
         3},
        {"references in lower case, without letters or empty",
         "<row r=\"2\"><c r=\"xfe2\"><v>9</v></c><c r=\"2\"><v>9</v></c><c r=\"\"><v>9</v></c>"
         "<c r=\"$E2\"><v>5</v></c></row>",
         {{"E2", "5"}},
         3},
        {"rows past the last row, with and without r",
         "<row r=\"1048576\"><c r=\"A1048576\"><v>6</v></c></row><row><c r=\"A1\"><v>9</v></c><c><v>9</v></c></row>"
         "<row r=\"1048577\"><c r=\"A1\"><v>9</v></c></row><row r=\"3\"><c r=\"A3\"><v>7</v></c></row>",
         {{"A1048576", "6"}, {"A3", "7"}},
         3},
        {"16,384 cells past the last column, then cells with and without references",
         "<row r=\"1\">" + past(16384) + "<c><v>9</v></c><c r=\"B1\"><v>2</v></c><c><v>3</v></c></row>",
         {{"B1", "2"}, {"C1", "3"}},
         16385},
        {"20,000 cells past the last column, then cells with and without references",
         "<row r=\"1\">" + past(20000) + "<c><v>9</v></c><c r=\"B1\"><v>2</v></c><c><v>3</v></c></row>",
         {{"B1", "2"}, {"C1", "3"}},
         20001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        messages->clear();
        auto book = LoadEntries(OneSheetBook("<sheetData>" + c.rows + "</sheetData>"));
        // The load's one message is its notes.
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(Utils::ToUtf8(messages->front())
                      .find("Cells past the last row or column of the grid, left out (" + std::to_string(c.leftOut) +
                            "): Sheet1"),
                  std::string::npos)
            << Utils::ToUtf8(messages->front());
        Spreadsheet::Datasheet* sheet = Data(*book, 0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->CellCount(), c.cells.size());
        for (const auto& [reference, value] : c.cells) {
            const _st_range at = _st_range::FromText(reference);
            const Spreadsheet::Cell* cell = sheet->FindCell(at.first.row, at.first.column);
            ASSERT_NE(cell, nullptr) << reference;
            EXPECT_EQ(Utils::ToUtf8(cell->Value().ToString()), value) << reference;
        }
    }
}

// A book of a thousand sheets of one cell each: a sheet's own tables grow
// with its cells, so each costs about ten kilobytes of heap, where row and
// column tables with nodes of their own made up front cost four times that.
TEST_F(XlsxHostileSizes, ASheetOfOneCellCostsLittleHeap)
{
    constexpr int kSheets = 1000;
    std::string sheets, relationships;
    for (int n = 1; n <= kSheets; ++n) {
        const std::string id = "rId" + std::to_string(n);
        sheets += "<sheet name=\"Sheet" + std::to_string(n) + "\" sheetId=\"" + std::to_string(n) + "\" r:id=\"" + id +
                  "\"/>";
        relationships += WorksheetRel(n, id);
    }
    Entries entries = BookEntries(WorkbookXml("<sheets>" + sheets + "</sheets>"), RelsXml(relationships));
    int filled = 0;
    for (auto& [name, content] : entries)
        if (name.starts_with("xl/worksheets/sheet")) {
            content = "<worksheet" + kSheetNs + "><sheetData><row r=\"3\"><c r=\"C3\"><v>" + std::to_string(++filled) +
                      "</v></c></row></sheetData></worksheet>";
        }
    ASSERT_EQ(filled, kSheets);
    const std::u16string path = WriteFile("sheets.xlsx", MakePackage(entries));

    const size_t before = TestBound::HeapInUse();
    auto book = LoadFile(path);
    const size_t after = TestBound::HeapInUse();
    ASSERT_EQ(book->GetSheets().Count(), unsigned{kSheets});
    EXPECT_EQ(Data(*book, kSheets - 1)->FindCell(2, 2)->Value().ToDouble(), double(kSheets));
    const size_t perSheet = (after > before ? after - before : 0) / kSheets;
    EXPECT_LT(perSheet, size_t{16} << 10) << perSheet << " bytes a sheet";
}

// A save killed between writing its temporary file and renaming it leaves
// the file beside the target; the next save of the target removes those
// older than itself, and nothing else: not a user's file of a temporary's
// name.
TEST_F(XlsxHostileSizes, ASaveRemovesTheTemporaryFilesKilledSavesLeft)
{
    auto book = LoadEntries(OneSheetBook("<sheetData/>"), "kept.xlsx");
    const std::string target = folder + "/kept.xlsx";
    const auto touch = [&](const std::string& name, int secondsFromNow) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "partial";
        const auto when = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow);
        std::filesystem::last_write_time(path, when);
        return path;
    };
    const std::string stale = PlatformTesting::LeaveKilledSaveTemporary(target, -3600);
    // Another save, still at work.
    const std::string running = PlatformTesting::LeaveKilledSaveTemporary(target, 3600);
    ASSERT_FALSE(stale.empty());
    ASSERT_FALSE(running.empty());
    // The user's own files, one named exactly as a temporary is.
    const std::string unlike[] = {touch("kept.xlsx.backup", -3600), touch("kept.xlsx.saving-a1B2c", -3600),
                                  touch("other.xlsx.saving-a1B2c3", -3600), touch("kept.xlsx.saving-a1-2c3", -3600),
                                  touch("kept.xlsx.a1B2c3", -3600), touch("kept.xlsx.saving-a1B2c3", -3600)};
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    for (const std::string& path : unlike)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(target));
}

} // namespace

} // namespace XlsxTest
