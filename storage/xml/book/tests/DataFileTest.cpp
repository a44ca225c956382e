#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/book/DocumentCheck.h"

#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Chartsheet.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/ValidationRules.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/tests/TestBound.h"
#include "workbook/FormulaOwners.h"
#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Clipboard.h"
#include "workbook/LoadBudget.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/extractors/Editing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;

class XmlDataFile : public CXmlBookFixture {
protected:
    // The demo book as the program opens it, with a sheet added at run time.
    SharedPtr<Book> DemoWithAddedSheet()
    {
        auto book = LoadText(DemoBook);
        auto sheet = SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 3));
        sheet->SetName(u"Sheet3");
        book->GetSheets().Add(sheet.Get());
        book->SetModified(true, false);
        return book;
    }

    struct CState {
        uint32_t sheets;
        std::size_t names;
        bool modified;
        bool operator==(const CState&) const = default;
    };
    static CState StateOf(Book& book)
    {
        return {book.GetSheets().Count(), book.GetNames().Count(), book.IsModified()};
    }

    // A small order book whose formula =B3*2 was entered at C2 and moved by
    // cut and paste to G6, where D2 (=B2*G6) follows it; exported as a data
    // file. The text of the book before the edit goes to original.
    std::u16string ExportMovedFormula(std::string& original)
    {
        {
            auto book = LoadText(DemoBook);
            auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u));
            const double quantities[] = {12, 5, 8};
            const double prices[] = {0.45, 2.8, 1.25};
            for (int row = 1; row <= 3; ++row) {
                sheet.GetCell(row, 1, true)->SetValue(quantities[row - 1]);
                sheet.GetCell(row, 2, true)->SetValue(prices[row - 1]);
                const std::u16string r(1, static_cast<char16_t>(u'1' + row));
                sheet.GetCell(row, 3, true)->SetFormula(u"=B" + r + u"*C" + r);
            }
            sheet.GetCell(4, 1, true)->SetFormula(u"=SUM(B2:B4)");
            sheet.GetCell(4, 3, true)->SetFormula(u"=SUM(D2:D4)");
            sheet.GetCell(5, 3, true)->SetFormula(u"=D5*TaxRate");
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            original = SavedText(*book);
        }
        auto book = LoadText(original);
        auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u));
        sheet.GetCell(1, 2, true)->SetFormula(u"=B3*2");
        ClipboardLib::CopyRange(sheet, _st_range({1, 2}, {1, 2}), _st_ref(sheet.SheetIndex(), 5, 6), true);
        EXPECT_EQ(book->CellFormulaText(*sheet.FindCell(1, 3)), u"=B2*G6");
        EXPECT_EQ(sheet.FindCell(1, 3)->Value(), _st_variant(120.0));
        const std::u16string path = PathOf("moved.xml");
        EXPECT_TRUE(book->Export(path));
        return path;
    }
};

TEST_F(XmlDataFile, ExportWritesOnlyAddedSheetsAndImportCreatesThemOnce)
{
    auto book = DemoWithAddedSheet();
    const std::u16string path = PathOf("data.xml");
    ASSERT_TRUE(book->Export(path));
    const std::string text = ReadText(path);
    EXPECT_EQ(text.rfind("<?xml  version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"demo-book-0001\">"
                         "<Contents><Sheets><Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents>"
                         "<Sheets><Datasheet id=\"3\" codeName=\"Sheet3\" name=\"Sheet3\" visibility=",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("id=\"1\""), std::string::npos);
    EXPECT_EQ(text.find("<Names"), std::string::npos);

    auto fresh = LoadText(DemoBook);
    ASSERT_TRUE(fresh->Import(path));
    ASSERT_TRUE(fresh->Import(path));
    EXPECT_TRUE(app->messages.empty());
    ASSERT_EQ(fresh->GetSheets().Count(), 3u);
    EXPECT_EQ(fresh->GetSheets().Item(uint16_t{3})->Name(), u"Sheet3");
    EXPECT_TRUE(fresh->GetSheets().Item(uint16_t{3})->IsVisible());
    // Still marked as added, so the next data file lists it again.
    EXPECT_TRUE(fresh->GetSheets().Item(uint16_t{3})->IsNewObject());
}

TEST_F(XmlDataFile, RunTimeSheetsSurviveRunsOfImportEditExport)
{
    // The first run: a sheet added at run time with formulas over ranges, a
    // text box and a bar chart, saved as data.
    auto first = DemoWithAddedSheet();
    auto& added = dynamic_cast<Spreadsheet::Datasheet&>(*first->GetSheets().Item(uint16_t{3}));
    added.GetCell(0, 0, true)->SetValue(_st_variant(1.0));
    added.GetCell(1, 0, true)->SetValue(_st_variant(2.0));
    for (int32_t row = 0; row < 2; ++row)
        added.GetCell(row, 1, true);
    const uint16_t array = added.GetArrayFormulas().Add(_st_range({0, 1}, {1, 1}));
    added.GetArrayFormulas().Item(array)->SetFormula(u"=A1:A2*2");
    WbLib::SetSharedFormula(added, _st_range({0, 3}, {1, 3}), u"=A1+1");
    const std::string shapes =
        "<Shapes><Text id=\"1\" name=\"Note box\"><Text><Block><Div text=\"Hello\" /></Block></Text></Text>"
        "<ChartArea id=\"2\" name=\"Sales\"><Plot><Charts><Bar><Series><Serie index=\"0\" order=\"0\"><Values>"
        "<DataSetLit><Points><Pt>1.5</Pt><Pt>2.5</Pt></Points></DataSetLit></Values></Serie></Series></Bar>"
        "</Charts></Plot></ChartArea></Shapes>";
    std::string data = SavedText(*first, true);
    const std::string open = "<Sheets><Datasheet id=\"3\"";
    const std::size_t children = data.find('>', data.find(open, data.find("</Contents>")) + open.size()) + 1;
    data.insert(children, shapes);
    const std::u16string firstPath = PathOf("first-data.xml");
    WriteText(firstPath, data);

    // The second run imports it, changes one cell and saves data again.
    auto second = LoadText(DemoBook);
    ASSERT_TRUE(second->Import(firstPath));
    auto& imported = dynamic_cast<Spreadsheet::Datasheet&>(*second->GetSheets().Item(uint16_t{3}));
    ASSERT_EQ(imported.GetShapes().Count(), 2u);
    imported.GetCell(4, 2, true)->SetValue(_st_variant(u"edited"));
    const std::u16string secondPath = PathOf("second-data.xml");
    ASSERT_TRUE(second->Export(secondPath));
    const std::string written = ReadText(secondPath);
    const auto expectWhole = [](const std::string& text) {
        for (const char* part : {"<Text id=\"1\"", "name=\"Note box\"", "<Div text=\"Hello\"", "<ChartArea id=\"2\"",
                                 "<Bar", "<Pt>2.5</Pt>", "<ArrayFormulas><Formula c0=\"1\" c1=\"1\" r0=\"0\" r1=\"1\"",
                                 "<SharedFormulas><Formula l=\"3\" t=\"0\" r=\"3\" b=\"1\"", "<c c=\"1\" r=\"1\"",
                                 "<c c=\"3\" r=\"1\"", "<c c=\"0\" r=\"1\" v=\"2\"", "s=\"edited\""})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    };
    expectWhole(written);

    // The third run imports that file into a fresh open of the book and
    // gets the same sheet, also when it opens the file twice; from then on
    // every run saves the same data.
    auto third = LoadText(DemoBook);
    ASSERT_TRUE(third->Import(secondPath));
    ASSERT_TRUE(third->Import(secondPath));
    EXPECT_EQ(BookDifferences(*second, *third), std::vector<std::string>{});
    auto& again = dynamic_cast<Spreadsheet::Datasheet&>(*third->GetSheets().Item(uint16_t{3}));
    ASSERT_NE(again.FindCell(1, 1), nullptr);
    ASSERT_NE(again.FindCell(1, 3), nullptr);
    EXPECT_EQ(again.GetShapes().Count(), 2u);
    EXPECT_EQ(again.FindCell(1, 1)->FormulaText(), u"=A1:A2*2");
    EXPECT_EQ(again.FindCell(1, 3)->FormulaText(), u"=A2+1");
    EXPECT_EQ(again.FindCell(1, 3)->Value(), _st_variant(3.0));
    const std::string rewritten = SavedText(*third, true);
    expectWhole(rewritten);
    const std::u16string thirdPath = PathOf("third-data.xml");
    WriteText(thirdPath, rewritten);
    auto fourth = LoadText(DemoBook);
    ASSERT_TRUE(fourth->Import(thirdPath));
    EXPECT_EQ(SavedText(*fourth, true), rewritten);
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, OpeningTheSameDataTwiceGivesTheSameRunTimeSheet)
{
    const std::u16string path = PathOf("twice-data.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                    "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\" "
                    "name=\"Sheet3\"><Cells><c c=\"1\" r=\"1\" v=\"4\" /></Cells>"
                    "<MergedCells><Area ref=\"B10:C11\" /></MergedCells>"
                    "<Tables><Table displayName=\"Sales\" id=\"3\" name=\"Sales\" range=\"A1:C9\"><Columns>"
                    "<Column id=\"1\" name=\"Region\" /><Column id=\"2\" name=\"Amount\" /><Column id=\"3\" "
                    "name=\"Note\" /></Columns></Table></Tables>"
                    "<Rules><List ref=\"A2:A9\" allowBlank=\"1\" dataRange=\"&quot;a,b&quot;\" /></Rules>"
                    "<ConditionalFormatting><Item ref=\"A1:C9\"><Formula priority=\"1\" stopIfTrue=\"0\" "
                    "formula=\"MOD(ROW(),2)=0\" /></Item></ConditionalFormatting></Datasheet></Sheets></Book>");
    auto once = LoadText(DemoBook);
    ASSERT_TRUE(once->Import(path));
    auto twice = LoadText(DemoBook);
    ASSERT_TRUE(twice->Import(path));
    ASSERT_TRUE(twice->Import(path));
    EXPECT_EQ(BookDifferences(*once, *twice), std::vector<std::string>{});
    EXPECT_EQ(SavedText(*twice, true), SavedText(*once, true));
}

TEST_F(XmlDataFile, ValidationRulesOfDataOpenedAgainEachCoverTheirOwnCells)
{
    std::string rules = "<Rules>";
    for (int row = 1; row <= 60; ++row)
        rules += "<Number ref=\"C" + std::to_string(row) + "\" allowBlank=\"1\" operator=\"7\" formula1=\"" +
                 std::to_string(row) + "\" />";
    const std::u16string path = PathOf("rules-data.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                    "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\">" +
                        rules + "</Rules></Datasheet></Sheets></Book>");
    auto book = LoadText(DemoBook);
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(book->Import(path));
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
        const Spreadsheet::Validation::Rules& held = sheet.GetValidationRules();
        ASSERT_EQ(held.Count(), 60u) << "the sheet's rules are replaced, not added to";
        for (int32_t row = 0; row < 60; ++row)
            EXPECT_EQ(held.Find(_st_address(3, _st_point(row, 2))), held.Item(row).Get()) << row;
        EXPECT_EQ(held.Find(_st_address(3, _st_point(60, 2))), nullptr);
    }
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, CommentsOfDataOpenedAgainAreShownByTheirNewNotes)
{
    std::string notes = "<Shapes>", comments = "<Comments>";
    for (int row = 0; row < 40; ++row) {
        notes += "<Note id=\"" + std::to_string(row + 1) + "\" row=\"" + std::to_string(row) + "\" col=\"1\" />";
        comments += "<Comment ref=\"$B$" + std::to_string(row + 1) + "\" author=\"A\"><Text><Block><P text=\"n" +
                    std::to_string(row) + "\" /></Block></Text></Comment>";
    }
    const std::u16string path = PathOf("notes-data.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                    "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\">" + notes +
                        "</Shapes>" + comments + "</Comments></Datasheet></Sheets></Book>");
    auto book = LoadText(DemoBook);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(book->Import(path));
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
        ASSERT_EQ(sheet.GetShapes().Count(), 40u) << "each note takes the place of its copy";
        for (int32_t row = 0; row < 40; ++row) {
            const Spreadsheet::Comment* comment = sheet.FindComment(*sheet.FindCell(row, 1));
            ASSERT_NE(comment, nullptr) << row;
            const Spreadsheet::Shapes::Note* note = comment->GetNote();
            EXPECT_EQ(note, sheet.GetShapes().Item(static_cast<unsigned>(row)).Get()) << row;
            EXPECT_EQ(note ? note->ShownComments() : std::vector<Spreadsheet::Comment*>{},
                      std::vector<Spreadsheet::Comment*>{const_cast<Spreadsheet::Comment*>(comment)})
                << row;
        }
    }
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, ArrayFormulasOfDataTakeThePlaceOfOnlyThoseTheyMeet)
{
    // Data of a run-time sheet: a column of one-cell array formulas C1:C40
    // over A, and one two-cell array B1:B2.
    const auto exported = [&](const std::string& name, auto&& fill) {
        auto book = DemoWithAddedSheet();
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
        for (int32_t row = 0; row < 40; ++row)
            sheet.GetCell(row, 0, true)->SetValue(_st_variant(double(row + 1)));
        fill(sheet);
        const std::u16string path = PathOf(name);
        WriteText(path, SavedText(*book, true));
        return path;
    };
    const auto array = [](Spreadsheet::Datasheet& sheet, _st_range range, const std::u16string& formula) {
        for (int32_t row = range.first.row; row <= range.last.row; ++row)
            for (int32_t column = range.first.column; column <= range.last.column; ++column)
                sheet.GetCell(row, column, true);
        sheet.GetArrayFormulas().Item(sheet.GetArrayFormulas().Add(range))->SetFormula(formula);
    };
    const std::u16string first = exported("arrays-first.xml", [&](Spreadsheet::Datasheet& sheet) {
        array(sheet, _st_range({0, 1}, {1, 1}), u"=A1:A2*2");
        for (int32_t row = 0; row < 40; ++row)
            array(sheet, _st_range({row, 2}, {row, 2}), u"=A" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*3");
    });
    // Later data of that sheet: B2:B3 meets the old B1:B2, C5:C8 meets four
    // of the single cells, D1 meets none.
    const std::u16string second = exported("arrays-second.xml", [&](Spreadsheet::Datasheet& sheet) {
        array(sheet, _st_range({1, 1}, {2, 1}), u"=A2:A3*10");
        array(sheet, _st_range({4, 2}, {7, 2}), u"=A5:A8*100");
        array(sheet, _st_range({0, 3}, {0, 3}), u"=A1+1");
    });

    auto book = LoadText(DemoBook);
    ASSERT_TRUE(book->Import(first));
    ASSERT_TRUE(book->Import(first)) << "the same data again replaces each formula by its own copy";
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 41u);
    ASSERT_TRUE(book->Import(second));
    // 41 - B1:B2 - C5:C8's four + three new ones.
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 39u);
    struct Expected {
        int32_t row, column;
        const char16_t* formula;
        double value;
    };
    const Expected cells[] = {
        {1, 1, u"=A2:A3*10", 20},   {2, 1, u"=A2:A3*10", 30}, {4, 2, u"=A5:A8*100", 500}, {7, 2, u"=A5:A8*100", 800},
        {3, 2, u"=A4*3", 12},       {8, 2, u"=A9*3", 27},     {39, 2, u"=A40*3", 120},   {0, 3, u"=A1+1", 2},
    };
    for (const Expected& expected : cells) {
        const Spreadsheet::Cell* cell = sheet.FindCell(expected.row, expected.column);
        ASSERT_NE(cell, nullptr) << expected.row << "," << expected.column;
        EXPECT_EQ(cell->FormulaText(), expected.formula) << expected.row << "," << expected.column;
        EXPECT_EQ(cell->Value(), _st_variant(expected.value)) << expected.row << "," << expected.column;
    }
    ASSERT_NE(sheet.FindCell(0, 1), nullptr);
    EXPECT_FALSE(sheet.FindCell(0, 1)->HasFormula()) << "B1 was the old array's, which went";
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, PlainFormulasOfDataTakeThePlaceOfTheArrayTheyMeetAndTheArrayComesBack)
{
    // Data of a run-time sheet with an array B2:B3 over A, and later data
    // where the user typed plain formulas over B1:B3 instead.
    const auto exported = [&](const std::string& name, bool array) {
        auto book = DemoWithAddedSheet();
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
        for (int32_t row = 0; row < 3; ++row)
            sheet.GetCell(row, 0, true)->SetValue(_st_variant(double(row + 1)));
        if (array) {
            sheet.GetCell(1, 1, true);
            sheet.GetCell(2, 1, true);
            sheet.GetArrayFormulas().Item(sheet.GetArrayFormulas().Add(_st_range({1, 1}, {2, 1})))->SetFormula(u"=A2:A3*10");
        } else {
            for (int32_t row = 0; row < 3; ++row)
                WbLib::CCell::Of(sheet.GetCell(row, 1, true))
                    ->SetFormula(u"=A" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*2");
        }
        const std::u16string path = PathOf(name);
        WriteText(path, SavedText(*book, true));
        return path;
    };
    const std::u16string arrays = exported("array-data.xml", true), plain = exported("plain-data.xml", false);
    struct Expected {
        const char16_t* formula;
        double value;
    };
    const auto expect = [&](Spreadsheet::Book& book, unsigned count, const std::array<Expected, 3>& cells) {
        book.Calculate(true, Spreadsheet::Book::NoSheet);
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint16_t{3}));
        EXPECT_EQ(sheet.GetArrayFormulas().Count(), count);
        for (int32_t row = 0; row < 3; ++row) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, 1);
            ASSERT_NE(cell, nullptr) << row;
            EXPECT_EQ(cell->FormulaText(), cells[size_t(row)].formula) << row;
            EXPECT_EQ(cell->Value(), _st_variant(cells[size_t(row)].value)) << row;
        }
    };
    auto book = LoadText(DemoBook);
    ASSERT_TRUE(book->Import(arrays));
    ASSERT_TRUE(book->Import(plain));
    {
        SCOPED_TRACE("plain formulas over the array");
        expect(*book, 0, {{{u"=A1*2", 2}, {u"=A2*2", 4}, {u"=A3*2", 6}}});
    }
    ASSERT_TRUE(book->Import(arrays));
    {
        SCOPED_TRACE("the array again, once");
        expect(*book, 1, {{{u"=A1*2", 2}, {u"=A2:A3*10", 20}, {u"=A2:A3*10", 30}}});
    }

    // The same formulas filled down as one shared formula, which the data
    // makes after its cells.
    const std::string plainText = ReadText(plain);
    const std::size_t at = plainText.find(" f=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string packed = plainText.substr(at + 4, plainText.find('"', at + 4) - at - 4);
    std::string cells;
    for (int row = 0; row < 3; ++row)
        cells += "<c c=\"0\" r=\"" + std::to_string(row) + "\" v=\"" + std::to_string(row + 1) + "\" /><c c=\"1\" r=\"" +
                 std::to_string(row) + "\" v=\"0\" sf=\"0\" />";
    const std::u16string shared = PathOf("shared-data.xml");
    WriteText(shared, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets><Datasheet id=\"3\" "
                      "name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\"><Cells>" + cells +
                          "</Cells><SharedFormulas><Formula l=\"1\" t=\"0\" r=\"1\" b=\"2\" f=\"" + packed +
                          "\" /></SharedFormulas></Datasheet></Sheets></Book>");
    auto fresh = LoadText(DemoBook);
    ASSERT_TRUE(fresh->Import(arrays));
    ASSERT_TRUE(fresh->Import(shared));
    {
        SCOPED_TRACE("a shared formula over the array");
        expect(*fresh, 0, {{{u"=A1*2", 2}, {u"=A2*2", 4}, {u"=A3*2", 6}}});
    }
    ASSERT_TRUE(fresh->Import(arrays));
    {
        SCOPED_TRACE("the array over the shared formula");
        expect(*fresh, 1, {{{u"=A1*2", 2}, {u"=A2:A3*10", 20}, {u"=A2:A3*10", 30}}});
    }
}

// The arrays a cell of the data leaves are found by the number the cell
// holds, which stays while an earlier array of the sheet goes: here D1's
// array goes first, and B2:B3's, now first in the list, still goes.
TEST_F(XmlDataFile, PlainFormulasOfDataLeaveArraysAfterAnEarlierOneWent)
{
    const auto exported = [&](const std::string& name, bool array) {
        auto book = DemoWithAddedSheet();
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
        for (int32_t row = 0; row < 3; ++row)
            sheet.GetCell(row, 0, true)->SetValue(_st_variant(double(row + 1)));
        Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
        for (int32_t row = 0; row < 3; ++row)
            if (!array || row == 0)
                WbLib::CCell::Of(sheet.GetCell(row, array ? 3 : 1, true))
                    ->SetFormula(u"=A" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*2");
        if (array) {
            arrays.Item(arrays.Add(_st_range({0, 3}, {0, 3})))->SetFormula(u"=A1*100");
            arrays.Item(arrays.Add(_st_range({1, 1}, {2, 1})))->SetFormula(u"=A2:A3*10");
        } else {
            WbLib::CCell::Of(sheet.GetCell(0, 3, true))->SetFormula(u"=A1*3");
        }
        const std::u16string path = PathOf(name);
        WriteText(path, SavedText(*book, true));
        return path;
    };
    const std::u16string arrays = exported("two-arrays-data.xml", true), plain = exported("no-arrays-data.xml", false);
    auto book = LoadText(DemoBook);
    ASSERT_TRUE(book->Import(arrays));
    ASSERT_TRUE(book->Import(plain));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    EXPECT_EQ(sheet.GetArrayFormulas().Count(), 0u);
    for (const auto& [row, column, formula, value] : {std::tuple{0, 3, u"=A1*3", 3.0}, std::tuple{1, 1, u"=A2*2", 4.0},
                                                      std::tuple{2, 1, u"=A3*2", 6.0}}) {
        SCOPED_TRACE(std::to_string(row) + " " + std::to_string(column));
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->GetFlags() & Spreadsheet::Cell::ArrayMember);
        EXPECT_EQ(cell->FormulaText(), formula);
        EXPECT_EQ(cell->Value(), _st_variant(value));
    }
    EXPECT_TRUE(app->messages.empty());
}

// Two-cell arrays C:D over A, each read through its second cell (E) and as
// a range (F), taken out in no particular order (first, last, middle), then
// new ones entered in G:H: each array left keeps its own cells, the readers
// of a removed one follow its cells, and a save and a load keep it all.
TEST_F(XmlDataFile, ArraysTakenOutInAnyOrderLeaveTheRestWholeThroughASaveAndALoad)
{
    constexpr int32_t Rows = 40;
    auto book = DemoWithAddedSheet();
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
    const auto text = [](int32_t number) { return Utils::DecodeUtf8(std::to_string(number)); };
    for (int32_t row = 0; row < Rows; ++row) {
        const std::u16string at = text(row + 1);
        sheet.GetCell(row, 0, true)->SetValue(_st_variant(double(row + 1)));
        arrays.Item(arrays.Add(_st_range({row, 2}, {row, 3})))->SetFormula(u"=A" + at + u"*{1,2}");
        sheet.GetCell(row, 4, true)->SetFormula(u"=D" + at + u"+0");
        sheet.GetCell(row, 5, true)->SetFormula(u"=SUM(C" + at + u":D" + at + u")");
    }
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // Every row but each fourth goes: the last, the first, then from both ends.
    std::vector<int32_t> removed;
    for (int32_t low = 0, high = Rows - 1; low <= high; ++low, --high) {
        for (const int32_t row : {high, low})
            if (row % 4 != 0 && std::find(removed.begin(), removed.end(), row) == removed.end())
                removed.push_back(row);
    }
    for (const int32_t row : removed) {
        const Spreadsheet::Cell* member = sheet.FindCell(row, 3);
        ASSERT_NE(member, nullptr);
        arrays.Remove(arrays.OfCell(*member));
    }
    ASSERT_EQ(arrays.Count(), std::uint32_t{Rows / 4});
    for (int32_t row = 0; row < 6; ++row)
        arrays.Item(arrays.Add(_st_range({row, 6}, {row, 7})))->SetFormula(u"=A" + text(row + 1) + u"*{10,20}");
    const auto set = [&](int32_t row, int32_t column, double value) {
        ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), _st_point(row, column)), *book,
                                                       text(static_cast<int32_t>(value))));
    };
    // A removed array's second cell now holds a value its readers follow;
    // a kept array follows what it reads.
    set(1, 3, 1000);
    set(4, 0, 7);
    const auto isRemoved = [&](int32_t row) { return row % 4 != 0; };

    const auto check = [&](Spreadsheet::Book& checked, const char* when) {
        auto& data = dynamic_cast<Spreadsheet::Datasheet&>(*checked.GetSheets().Item(uint16_t{3}));
        const auto cellAt = [&](int32_t row, int32_t column) { return data.FindCell(row, column); };
        const auto value = [&](int32_t row, int32_t column) {
            const Spreadsheet::Cell* cell = cellAt(row, column);
            return cell ? cell->Value().ToDouble() : -1.0;
        };
        for (int32_t row = 0; row < Rows; ++row) {
            const double a = row == 4 ? 7 : row + 1;
            const double d = row == 1 ? 1000 : 2 * a;
            const Spreadsheet::Cell* second = cellAt(row, 3);
            ASSERT_NE(second, nullptr) << when << " row " << row;
            if (isRemoved(row)) {
                EXPECT_EQ(data.GetArrayFormulas().OfCell(*second), nullptr) << when << " row " << row;
                EXPECT_FALSE(second->HasFormula()) << when << " row " << row;
            } else {
                EXPECT_EQ(second->FormulaText(), u"=A" + text(row + 1) + u"*{1,2}") << when << " row " << row;
            }
            EXPECT_EQ(value(row, 2), a) << when << " row " << row;
            EXPECT_EQ(value(row, 3), d) << when << " row " << row;
            EXPECT_EQ(value(row, 4), d) << when << " row " << row;
            EXPECT_EQ(value(row, 5), a + d) << when << " row " << row;
        }
        for (int32_t row = 0; row < 6; ++row) {
            const Spreadsheet::Cell* added = cellAt(row, 7);
            ASSERT_NE(added, nullptr) << when << " row " << row;
            EXPECT_EQ(added->FormulaText(), u"=A" + text(row + 1) + u"*{10,20}") << when << " row " << row;
            EXPECT_EQ(value(row, 7), 20 * (row == 4 ? 7 : row + 1)) << when << " row " << row;
        }
        EXPECT_EQ(data.GetArrayFormulas().Count(), std::uint32_t{Rows / 4 + 6}) << when;
    };
    check(*book, "edited");
    auto reloaded = LoadText(SavedText(*book));
    reloaded->Calculate(true, Spreadsheet::Book::NoSheet);
    check(*reloaded, "reloaded");
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, ChangedBookSheetIsWrittenWithIdOnly)
{
    auto book = LoadText(DemoBook);
    book->GetSheets().Item(1u)->MarkModified(true);
    const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(*book, true);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<Contents><Sheets /></Contents><Sheets><Datasheet id=\"2\" defColWidth=\"667\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("id=\"1\""), std::string::npos) << text;
}

// A data file holds a changed cell whole: what the user removed from a cell
// of the book (its value, its formula) stays removed after the data file is
// opened over a fresh copy of the book, and a formula moved in stays one.
TEST_F(XmlDataFile, RemovedValuesAndFormulasOfBookCellsStayRemoved)
{
    std::string original;
    {
        auto book = LoadText(DemoBook);
        auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u));
        sheet.GetCell(1, 1, true)->SetValue(12.0);
        sheet.GetCell(1, 2, true)->SetFormula(u"=B2*2");
        sheet.GetCell(1, 3, true)->SetFormula(u"=C2+1");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        original = SavedText(*book);
    }
    auto book = LoadText(original);
    auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u));
    sheet.GetCell(1, 1, true)->SetValue(_st_variant());
    sheet.GetCell(1, 2, true)->SetFormula(u"");
    sheet.GetCell(1, 2, true)->SetValue(5.0);
    sheet.GetCell(4, 4, true)->SetFormula(u"=D2*10");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    const std::u16string path = PathOf("removed.xml");
    ASSERT_TRUE(book->Export(path));

    auto fresh = LoadText(original);
    ASSERT_TRUE(fresh->Import(path));
    fresh->Calculate(true, Spreadsheet::Book::NoSheet);
    auto& reopened = static_cast<Spreadsheet::Datasheet&>(*fresh->GetSheets().Item(1u));
    EXPECT_TRUE(reopened.FindCell(1, 1)->Value().IsEmpty());
    EXPECT_FALSE(reopened.FindCell(1, 2)->HasFormula());
    EXPECT_EQ(reopened.FindCell(1, 2)->Value(), _st_variant(5.0));
    EXPECT_EQ(fresh->CellFormulaText(*reopened.FindCell(1, 3)), u"=C2+1");
    EXPECT_EQ(reopened.FindCell(1, 3)->Value(), _st_variant(6.0));
    EXPECT_EQ(fresh->CellFormulaText(*reopened.FindCell(4, 4)), u"=D2*10");
    EXPECT_EQ(reopened.FindCell(4, 4)->Value(), _st_variant(60.0));
}

// A formula moved by cut and paste, and its reader that followed it: opening
// the data file over a fresh copy of the book shows their values at once, as
// they were when saved.
TEST_F(XmlDataFile, AMovedFormulaAndItsReaderShowTheirValuesAfterTheImport)
{
    std::string original;
    const std::u16string path = ExportMovedFormula(original);

    auto fresh = LoadText(original);
    ASSERT_TRUE(fresh->Import(path));
    auto& reopened = static_cast<Spreadsheet::Datasheet&>(*fresh->GetSheets().Item(1u));
    EXPECT_TRUE(reopened.FindCell(1, 2)->Value().IsEmpty());
    EXPECT_EQ(fresh->CellFormulaText(*reopened.FindCell(5, 6)), u"=B3*2");
    EXPECT_EQ(reopened.FindCell(5, 6)->Value(), _st_variant(10.0));
    EXPECT_EQ(fresh->CellFormulaText(*reopened.FindCell(1, 3)), u"=B2*G6");
    EXPECT_EQ(reopened.FindCell(1, 3)->Value(), _st_variant(120.0));
    EXPECT_EQ(reopened.FindCell(4, 3)->Value(), _st_variant(120.0 + 14 + 10));
}

// The rank and the calculation state a data file keeps for a formula were
// the saving engine's: wherever they stand among the attributes, whatever
// they say, the importing book orders and calculates the formulas itself.
TEST_F(XmlDataFile, SavedRanksAndStatesOfFormulasDoNotSteerTheImportingBook)
{
    std::string original;
    const std::u16string path = ExportMovedFormula(original);
    const std::string written = ReadText(path);
    const std::regex rankLast(R"re((<c c="\d+" r="\d+")([^>]*) rnk="(\d+)")re");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"rank before the formula", std::regex_replace(written, rankLast, "$1 rnk=\"$3\"$2")},
        {"rank beyond the order", std::regex_replace(written, rankLast, "$1 rnk=\"4000000\"$2")},
    };
    for (const auto& edited : cases) {
        SCOPED_TRACE(edited.what);
        ASSERT_NE(edited.text, written);
        const std::u16string editedPath = PathOf("moved-edited.xml");
        WriteText(editedPath, edited.text);
        auto fresh = LoadText(original);
        if (!fresh->Import(editedPath)) {
            ADD_FAILURE() << "the import was refused";
            continue;
        }
        auto& reopened = static_cast<Spreadsheet::Datasheet&>(*fresh->GetSheets().Item(1u));
        EXPECT_EQ(reopened.FindCell(5, 6)->Value(), _st_variant(10.0));
        EXPECT_EQ(reopened.FindCell(1, 3)->Value(), _st_variant(120.0));
        EXPECT_EQ(reopened.FindCell(4, 3)->Value(), _st_variant(120.0 + 14 + 10));
        // The order holds after the import: an edit reaches the moved
        // formula and its readers, and the moved formula can leave again.
        reopened.GetCell(2, 1, true)->SetValue(7.0);
        fresh->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(reopened.FindCell(5, 6)->Value(), _st_variant(14.0));
        EXPECT_EQ(reopened.FindCell(1, 3)->Value(), _st_variant(12 * 14.0));
        EXPECT_EQ(reopened.FindCell(4, 3)->Value(), _st_variant(12 * 14.0 + 7 * 2.8 + 10));
        reopened.GetCell(5, 6, true)->SetFormula(u"");
        reopened.GetCell(5, 6, true)->SetValue(3.0);
        fresh->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(reopened.FindCell(1, 3)->Value(), _st_variant(36.0));
    }
}

// The note that a formula stands in a cycle belongs to the session that
// told it: the book saved with such a formula tells it again when opened.
TEST_F(XmlDataFile, ACycleToldBeforeTheSaveIsToldAgainAfterTheOpen)
{
    auto book = LoadText(DemoBook);
    auto& sheet = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u));
    sheet.GetCell(0, 7, true)->SetFormula(u"=H1+1");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    ASSERT_NE(book->GetConsole().Text().find(u"Circular reference"), std::u16string::npos);

    auto reopened = LoadText(SavedText(*book));
    const size_t before = reopened->GetConsole().Text().size();
    reopened->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_NE(reopened->GetConsole().Text().find(u"Circular reference", before), std::u16string::npos)
        << Utils::ToUtf8(reopened->GetConsole().Text());
}

// A data file that does not say which book wrote it could be anyone's.
TEST_F(XmlDataFile, DataFileWithoutDocIdLoadsIntoNoBook)
{
    const std::u16string path = PathOf("anonymous.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book><Contents><Sheets><Datasheet id=\"7\" name=\"Extra\" />"
                    "</Sheets></Contents></Book>");
    auto book = LoadText(DemoBook);
    EXPECT_FALSE(book->Import(path));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"This document was created by another application and could not be loaded.");
    EXPECT_EQ(book->GetSheets().Item(uint16_t{7}), nullptr);
}

// A book without an id takes a data file that names none, but not another
// program's document whose top element is a book (a manuscript's, say): it
// holds none of a data file's parts, would apply nothing, and its file
// would be written over as the book's data.
TEST_F(XmlDataFile, ABookElementWithNoneOfADataFilesPartsIsAnotherProgramsDocument)
{
    std::string anonymous = DemoBook;
    const std::string id = " docID=\"demo-book-0001\"";
    ASSERT_NE(anonymous.find(id), std::string::npos);
    anonymous.erase(anonymous.find(id), id.size());
    const std::u16string path = PathOf("book-like.xml");
    struct CCase {
        const char* text;
        bool taken;
    };
    for (const CCase& test : {
             CCase{"<?xml version=\"1.0\"?><book xmlns=\"http://docbook.org/ns/docbook\" version=\"5.0\">"
                   "<info><title>Notes</title></info><chapter><title>One</title><para>Text</para></chapter></book>",
                   false},
             CCase{"<?xml version=\"1.0\"?><Book />", false},
             CCase{"<?xml version=\"1.0\"?><BOOK title=\"x\"><sheet/><windowsx/></BOOK>", false},
             // A data file's parts, each alone, are its own.
             CCase{"<?xml version=\"1.0\"?><Book><Contents><Sheets /></Contents></Book>", true},
             CCase{"<?xml version=\"1.0\"?><Book><Sheets /></Book>", true},
             CCase{"<?xml version=\"1.0\"?><Book><Windows /></Book>", true},
         }) {
        SCOPED_TRACE(test.text);
        WriteText(path, test.text);
        auto book = LoadText(anonymous);
        ASSERT_TRUE(book->DocumentId().empty());
        app->messages.clear();
        EXPECT_EQ(book->Import(path), test.taken);
        if (test.taken) {
            EXPECT_TRUE(app->messages.empty());
            EXPECT_EQ(book->DataFilePath(), path);
        } else {
            ASSERT_EQ(app->messages.size(), 1u);
            EXPECT_EQ(app->messages[0], u"This document was created by another application and could not be loaded.");
            EXPECT_EQ(book->DataFilePath(), u"");
        }
    }
}

TEST_F(XmlDataFile, RefusedImportsLeaveTheBookAsItWas)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"demo-book-0001\">"
                             "<Contents><Sheets><Datasheet id=\"3\" name=\"Sheet3\" /><Datasheet id=\"4\" name=\"S4\" />"
                             "</Sheets></Contents>";
    struct Case {
        std::string body;
        std::u16string message;  // a prefix of the message when it ends in "*"
    };
    const std::u16string path = PathOf("refused.xml");
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?><Book docID=\"other\"><Contents><Sheets><Datasheet id=\"3\" name=\"X\" /></Sheets>"
         "</Contents></Book>",
         u"This document was created by another application and could not be loaded."},
        {head + "<Names><Name i=\"9\" n=\"Sneaky\">1</Name></Names></Book>", u"This data file holds 'Names', which data files do not carry."},
        {head + "<ExternalFunctions /></Book>", u"This data file holds 'ExternalFunctions', which data files do not carry."},
        {head + "<Options vbaErrorURL=\"x\" /></Book>", u"This data file holds 'Options', which data files do not carry."},
        {head + "<Product /></Book>", u"This data file holds 'Product', which data files do not carry."},
        // Data for a sheet neither the book nor the file's contents have
        // would apply nothing.
        {head + "<Sheets><Datasheet id=\"3\" /><Datasheet id=\"9\"><Cells><c c=\"0\" r=\"0\" v=\"5\" /></Cells>"
                "</Datasheet></Sheets></Book>",
         u"This data file holds data for sheet 9, which this book does not have."},
        {head + "<Theme /></Book>", u"This data file holds 'Theme', which data files do not carry."},
        {head + "<Stylesheet /></Book>", u"This data file holds 'Stylesheet', which data files do not carry."},
        {head + "<Project><Modules /></Project></Book>", u"This data file holds 'Project', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"1\"><Protection /></Datasheet></Sheets></Book>",
         u"This data file holds 'Protection', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"3\"><PageSetup /></Datasheet></Sheets></Book>",
         u"This data file holds 'PageSetup', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"3\"><BgPicture /><HeaderFooter /></Datasheet></Sheets></Book>",
         u"This data file holds 'BgPicture', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"3\" name=\"Sheet3\" /><Datasheet id=\"4\" name",
         u"Can't load file '" + path + u"': line 1, column *"},
        // The book's own sheets keep their names, code names and visibility.
        {head + "<Sheets><Datasheet id=\"1\" name=\"Renamed\" /></Sheets></Book>",
         u"This data file holds 'name', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"2\" codeName=\"Module1\" /></Sheets></Book>",
         u"This data file holds 'codeName', which data files do not carry."},
        {head + "<Sheets><Datasheet id=\"1\" visibility=\"521061C061D563\" /></Sheets></Book>",
         u"This data file holds 'visibility', which data files do not carry."},
        // A created sheet may not take a name the book or the file already has.
        {"<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets><Datasheet id=\"3\" name=\"DATA\" />"
         "</Sheets></Contents></Book>",
         u"Can't load file '" + path + u"': line 1, column *"},
        {"<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets><Datasheet id=\"3\" name=\"New\" />"
         "<Chartsheet id=\"4\" name=\"nEW\" /></Sheets></Contents></Book>",
         u"Can't load file '" + path + u"': line 1, column *"},
    };
    auto book = LoadText(DemoBook);
    book->SetModified(false, true);
    const CState before = StateOf(*book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        WriteText(path, c.body);
        app->messages.clear();
        EXPECT_FALSE(book->Import(path));
        ASSERT_EQ(app->messages.size(), 1u);
        if (c.message.ends_with(u'*'))
            EXPECT_TRUE(app->messages[0].starts_with(c.message.substr(0, c.message.size() - 1)))
                << Utils::ToUtf8(app->messages[0]);
        else
            EXPECT_EQ(app->messages[0], c.message);
        EXPECT_EQ(StateOf(*book), before);
        EXPECT_EQ(book->GetSheets().Item(uint16_t{3}), nullptr);
        EXPECT_EQ(book->FullPath(), u"");
    }
}

TEST_F(XmlDataFile, ACodeNameAnotherModuleHasIsRefusedBeforeTheImportChangesAnything)
{
    auto book = LoadText(DemoBook);
    auto module = SharedPtr<Spreadsheet::Vba::CodeModule>::Adopt(app->GetFactory().CreateCodeModule());
    book->GetProject().Modules().Insert(module);
    module->SetName(u"Module1");
    book->SetModified(false, true);
    const CState before = StateOf(*book);
    const std::u16string path = PathOf("clash.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                    "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents>"
                    "<Sheets><Datasheet id=\"3\" codeName=\"MODULE1\" name=\"Sheet3\" /></Sheets></Book>");
    app->messages.clear();
    EXPECT_FALSE(book->Import(path));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].find(u"another module is already named MODULE1"), std::u16string::npos)
        << Utils::ToUtf8(app->messages[0]);
    EXPECT_EQ(StateOf(*book), before);
    EXPECT_EQ(book->GetSheets().Item(uint16_t{3}), nullptr);
    EXPECT_EQ(module->Name(), u"Module1");
}

TEST_F(XmlDataFile, NamesTheModelWouldRefuseHalfWayRefuseTheImportFirst)
{
    const std::string head = "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                             "<Datasheet id=\"3\" name=\"Sheet3\" /><Datasheet id=\"4\" name=\"S4\" />";
    struct Case {
        std::string rest;
        std::u16string reason;
    };
    const std::vector<Case> cases = {
        {"</Sheets></Contents><Sheets><Datasheet id=\"3\" name=\"s4\" /></Sheets></Book>",
         u"another sheet is already named s4"},
        {"</Sheets></Contents><Sheets><Datasheet id=\"4\" name=\"DATA\" /></Sheets></Book>",
         u"another sheet is already named DATA"},
        // Renamed in turn: the second rename meets the first one's new name.
        {"</Sheets></Contents><Sheets><Datasheet id=\"3\" name=\"Totals\" /><Datasheet id=\"4\" name=\"totals\" />"
         "</Sheets></Book>",
         u"another sheet is already named totals"},
        {"</Sheets></Contents><Sheets><Datasheet id=\"4\" name=\"[2]Sheet\" /></Sheets></Book>",
         u"a sheet name cannot begin with '[': [2]Sheet"},
        {"<Datasheet id=\"5\" name=\"[x\" /></Sheets></Contents></Book>", u"a sheet name cannot begin with '[': [x"},
    };
    const std::u16string path = PathOf("renames.xml");
    auto book = LoadText(DemoBook);
    book->SetModified(false, true);
    const CState before = StateOf(*book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        WriteText(path, head + c.rest);
        app->messages.clear();
        EXPECT_FALSE(book->Import(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].find(c.reason), std::u16string::npos) << Utils::ToUtf8(app->messages[0]);
        EXPECT_EQ(StateOf(*book), before);
    }
    // A swap through a third name, and a rename back to the sheet's own
    // name in another case, are fine.
    WriteText(path, head + "</Sheets></Contents><Sheets><Datasheet id=\"3\" name=\"Tmp\" /><Datasheet id=\"4\" "
                           "name=\"Sheet3\" /><Datasheet id=\"3\" name=\"s4\" /></Sheets></Book>");
    app->messages.clear();
    ASSERT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    EXPECT_EQ(book->GetSheets().Item(uint16_t{3})->Name(), u"s4");
    EXPECT_EQ(book->GetSheets().Item(uint16_t{4})->Name(), u"Sheet3");

    // Over the sheets the book now has: a name the book's sheet still holds
    // is refused, one the file renamed it away from is free.
    const std::string again = "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Sheets>";
    WriteText(path, again + "<Datasheet id=\"3\" name=\"SHEET3\" /></Sheets></Book>");
    app->messages.clear();
    EXPECT_FALSE(book->Import(path));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].find(u"another sheet is already named SHEET3"), std::u16string::npos);
    WriteText(path, again + "<Datasheet id=\"4\" name=\"Other\" /><Datasheet id=\"3\" name=\"SHEET3\" /></Sheets></Book>");
    app->messages.clear();
    ASSERT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    EXPECT_EQ(book->GetSheets().Item(uint16_t{3})->Name(), u"SHEET3");
    EXPECT_EQ(book->GetSheets().Item(uint16_t{4})->Name(), u"Other");
}

// The table of compiled formulas is shared and never shrinks, so each step
// runs in a child process of its own; a child reports what went wrong on
// stderr and by its exit code.
TEST_F(XmlDataFile, AFileWithMoreNewFormulasThanTheTableHoldsIsRefusedBeforeAnyOfItApplies)
{
    const std::u16string path = PathOf("formulas.xml");
    // Written in a child, so that this process never compiles its formulas.
    const auto exportData = [&] {
        auto book = DemoWithAddedSheet();
        dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{1}))
            .GetCell(0, 0, true)
            ->SetValue(_st_variant(42.0));
        auto* added = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{3}));
        for (int row = 0; row < 3; ++row)
            added->GetCell(row, 1, true)->SetFormula(u"=A1*" + Utils::DecodeUtf8(std::to_string(7001 + row)));
        std::exit(book->Export(path) ? 0 : 1);
    };
    EXPECT_EXIT(exportData(), ::testing::ExitedWithCode(0), "");
    // Imported with room for 2 and for 3 new formulas: the first is refused
    // whole, the second applies.
    const auto importWithRoom = [&](std::uint32_t room) {
        auto book = LoadText(DemoBook);
        book->SetModified(false, true);
        const CState before = StateOf(*book);
        // The table's limit lowered to leave that room: the book's own is
        // out of reach of any test.
        auto& table = WbLib::CBookImpl::Of(book.Get())->FormulaTable();
        const std::uint32_t limit = table.Count() + room;
        table.SetLimit(limit);
        app->messages.clear();
        const bool imported = book->Import(path);
        const Spreadsheet::Cell* cell =
            dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{1})).GetCell(0, 0, false);
        const _st_variant a1 = cell ? cell->Value() : _st_variant();
        std::string wrong;
        if (room == 2) {
            if (imported || app->messages.size() != 1 ||
                app->messages[0] != u"This data file adds 3 different formulas, and the book has room for 2 "
                                    u"more: the limit is " +
                                        Utils::DecodeUtf8(std::to_string(limit)) + u" different formulas.")
                wrong += "not refused with the reason: " +
                         (app->messages.empty() ? std::string("no message") : Utils::ToUtf8(app->messages[0]));
            if (!(StateOf(*book) == before) || book->GetSheets().Item(uint16_t{3}) || a1 == _st_variant(42.0))
                wrong += "; the book changed";
        } else if (!imported || !book->GetSheets().Item(uint16_t{3}) || !(a1 == _st_variant(42.0)) ||
                   table.Count() != limit) {
            wrong += "the import that fits did not apply";
        }
        std::fputs(wrong.c_str(), stderr);
        std::exit(wrong.empty() ? 0 : 1);
    };
    EXPECT_EXIT(importWithRoom(2), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(importWithRoom(3), ::testing::ExitedWithCode(0), "");
}

TEST_F(XmlDataFile, SheetNamesTakenTwiceAreRefusedWithTheName)
{
    const std::u16string path = PathOf("twice.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book><Contents><Sheets><Datasheet id=\"1\" name=\"Sales\" />"
                    "<Datasheet id=\"2\" name=\"SALES\" /></Sheets></Contents></Book>");
    auto book = NewBook();
    EXPECT_FALSE(book->LoadFromPath(path));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].find(u"another sheet is already named SALES"), std::u16string::npos)
        << Utils::ToUtf8(app->messages[0]);

    // A sheet's own element may not rename it to another sheet's name.
    WriteText(path, "<?xml version=\"1.0\"?><Book><Contents><Sheets><Datasheet id=\"1\" name=\"Sales\" />"
                    "<Datasheet id=\"2\" name=\"Costs\" /></Sheets></Contents>"
                    "<Sheets><Datasheet id=\"2\" name=\"sales\" /></Sheets></Book>");
    app->messages.clear();
    auto second = NewBook();
    EXPECT_FALSE(second->LoadFromPath(path));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].find(u"Another sheet is already named sales"), std::u16string::npos)
        << Utils::ToUtf8(app->messages[0]);
}

TEST_F(XmlDataFile, WhatADocumentMakesIsBoundedOverTheWholeDocument)
{
    const TestBound::CBound bound("documents past the budget", std::chrono::seconds(60), std::size_t{512} << 20);
    // Four array formulas, each within the bound of one area, and a thousand
    // series whose one data point opens the last slot of its list.
    std::string arrays = "<ArrayFormulas>";
    for (int area = 0; area < 4; ++area)
        arrays += "<Formula c0=\"0\" c1=\"999\" r0=\"" + std::to_string(area * 4000) + "\" r1=\"" +
                  std::to_string(area * 4000 + 3999) + "\" />";
    arrays += "</ArrayFormulas>";
    std::string series = "<Shapes><ChartArea id=\"1\"><Plot><Charts><Bar><Series>";
    for (int serie = 0; serie < 1000; ++serie)
        series += "<Serie index=\"" + std::to_string(serie) + "\"><DataPoints><Pt index=\"65535\" /></DataPoints></Serie>";
    series += "</Series></Bar></Charts></Plot></ChartArea></Shapes>";
    ASSERT_LT(DemoWithSheet1(arrays).size(), 1000u);
    const char16_t* const refusal = u"the document makes more than 8000000 cells, chart points and point slots";
    for (const std::string& children : {arrays, series}) {
        const std::u16string path = PathOf("large.xml");
        WriteText(path, DemoWithSheet1(children));
        app->messages.clear();
        EXPECT_FALSE(NewBook()->LoadFromPath(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].find(refusal), std::u16string::npos) << Utils::ToUtf8(app->messages[0]);
    }

    // The budget counts cells, points and slots together, in imports too;
    // a refused import leaves the book as it was.
    const std::string head = "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                             "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\">";
    const std::string cells = "<Cells><c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" /></Cells>";
    const std::string points = "<Shapes><ChartArea id=\"1\"><Plot><Charts><Bar><Series><Serie index=\"0\">"
                               "<DataPoints><Pt index=\"2\" /><Pt index=\"1\" /></DataPoints><Values><DataSetLit>"
                               "<Points><Pt>1</Pt></Points></DataSetLit></Values></Serie></Series></Bar></Charts>"
                               "</Plot></ChartArea></Shapes>";
    const std::string area = "<MergedCells><Area ref=\"B1:C2\" /></MergedCells>";
    // Two conditional formats of three rules in all.
    const std::string formats = "<ConditionalFormatting><Item ref=\"A1:A2\"><Formula formula=\"A1&gt;0\" />"
                                "<Formula formula=\"A1&lt;0\" /></Item><Item ref=\"B1\"><Formula formula=\"B1=1\" />"
                                "</Item></ConditionalFormatting>";
    struct Case {
        std::string children;
        std::uint64_t spent;  // two cells; three slots and three points; a merge, one; a format and a rule, one each
    };
    const std::vector<Case> cases = {{cells, 2},         {points, 6}, {cells + area, 3}, {points + cells + area, 9},
                                     {formats, 5}, {cells + formats, 7}};
    const std::u16string path = PathOf("budget.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        WriteText(path, head + c.children + "</Datasheet></Sheets></Book>");
        auto book = LoadText(DemoBook);
        WbLib::SetLoadLimits(*book, {.items = c.spent - 1});
        app->messages.clear();
        EXPECT_FALSE(book->Import(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].find(u"the document makes more than"), std::u16string::npos);
        EXPECT_EQ(book->GetSheets().Item(uint16_t{3}), nullptr);
        EXPECT_FALSE(book->IsModified());
        WbLib::SetLoadLimits(*book, {.items = c.spent});
        EXPECT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    }
}

// Everything a document makes weighs on one budget in bytes, as a
// package's load weighs it: links, comments and validation rules too, which
// count no items; an import past the budget names the kind that passed it
// and leaves the book as it was, and one within it goes in.
TEST_F(XmlDataFile, ADocumentsItemsWeighOnOneBudgetInBytes)
{
    const TestBound::CBound bound("documents past the byte budget", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::string head = "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                             "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\">";
    const auto repeated = [](const std::string& element, const std::string& attribute) {
        std::string text;
        for (int row = 1; row <= 10; ++row)
            text += "<" + element + " " + attribute + "=\"A" + std::to_string(row) + "\" />";
        return text;
    };
    const struct {
        std::string children;
        WbLib::LoadKind kind;
    } cases[] = {
        {"<Hyperlinks>" + repeated("Link", "cell") + "</Hyperlinks>", WbLib::LoadKind::Hyperlinks},
        {"<Comments>" + repeated("Comment", "ref") + "</Comments>", WbLib::LoadKind::Comments},
        {"<Rules>" + repeated("List allowBlank=\"1\"", "ref") + "</Rules>", WbLib::LoadKind::Validations},
        {"<ConditionalFormatting><Item ref=\"A1\"><Formula formula=\"A1&gt;0\" /></Item><Item ref=\"A2\">"
         "<Formula formula=\"A2&gt;0\" /></Item><Item ref=\"A3\"><Formula formula=\"A3&gt;0\" /></Item>"
         "</ConditionalFormatting>",
         WbLib::LoadKind::ConditionalFormats},
    };
    const std::u16string path = PathOf("weights.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        WriteText(path, head + c.children + "</Datasheet></Sheets></Book>");
        auto book = LoadText(DemoBook);
        // Room for four of the kind: the ten links, comments or rules, and
        // the three formats of one rule each (six), pass it.
        WbLib::SetLoadLimits(*book, {.bytes = 4 * WbLib::LoadWeight(c.kind)});
        app->messages.clear();
        EXPECT_FALSE(book->Import(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].find(u"the document needs more than " +
                                        Utils::DecodeUtf8(std::to_string(4 * WbLib::LoadWeight(c.kind))) +
                                        u" bytes of memory: its " + std::u16string(WbLib::LoadKindName(c.kind)) +
                                        u" take too much"),
                  std::u16string::npos)
            << Utils::ToUtf8(app->messages[0]);
        EXPECT_EQ(book->GetSheets().Item(uint16_t{3}), nullptr);
        WbLib::SetLoadLimits(*book, {});
        EXPECT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    }
}

// The texts of links, comments and validation prompts weigh by their bytes
// on the book's budget, beside the objects that hold them: one long text
// passes a budget the object alone fits, the import is refused naming the
// texts, and under the default budget the same import goes in whole.
TEST_F(XmlDataFile, LongTextsOfLinksCommentsAndPromptsWeighByTheirBytes)
{
    const TestBound::CBound bound("importing long texts", std::chrono::seconds(60), std::size_t{256} << 20);
    const std::string head = "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                             "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\">";
    const std::string text(100000, 'x');  // 200,000 bytes as the book holds it
    const struct {
        std::string children;
        WbLib::LoadKind kind;
    } cases[] = {
        {"<Hyperlinks><Link cell=\"A1\" displayText=\"site\" target=\"" + text + "\" type=\"1\" /></Hyperlinks>",
         WbLib::LoadKind::LinkTexts},
        {"<Comments><Comment author=\"Ann\" ref=\"$A$1\"><Text><Block><P text=\"" + text +
             "\" /></Block></Text></Comment></Comments>",
         WbLib::LoadKind::CommentTexts},
        {"<Rules><List ref=\"A1\" allowBlank=\"1\" dataRange=\"&quot;a,b&quot;\"><Prompt enabled=\"1\" "
         "title=\"Pick\" text=\"" + text + "\" /></List></Rules>",
         WbLib::LoadKind::PromptTexts},
    };
    const std::u16string path = PathOf("texts.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(std::u16string(WbLib::LoadKindName(c.kind))));
        WriteText(path, head + "<Cells><c c=\"0\" r=\"0\" v=\"1\" /></Cells>" + c.children +
                            "</Datasheet></Sheets></Book>");
        auto book = LoadText(DemoBook);
        WbLib::SetLoadLimits(*book, {.bytes = 100000});
        app->messages.clear();
        EXPECT_FALSE(book->Import(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].find(u"the document needs more than 100000 bytes of memory: its " +
                                        std::u16string(WbLib::LoadKindName(c.kind)) + u" take too much"),
                  std::u16string::npos)
            << Utils::ToUtf8(app->messages[0]);
        EXPECT_EQ(book->GetSheets().Item(uint16_t{3}), nullptr);
        WbLib::SetLoadLimits(*book, {});
        ASSERT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{3}));
        ASSERT_NE(sheet, nullptr);
        const Spreadsheet::Cell* a1 = sheet->FindCell(0, 0);
        ASSERT_NE(a1, nullptr);
        switch (c.kind) {
        case WbLib::LoadKind::LinkTexts:
            ASSERT_NE(sheet->GetHyperlinks().Item(a1), nullptr);
            EXPECT_EQ(sheet->GetHyperlinks().Item(a1)->address.size(), text.size());
            break;
        case WbLib::LoadKind::CommentTexts:
            EXPECT_NE(sheet->FindComment(*a1), nullptr);
            break;
        default:
            ASSERT_EQ(sheet->GetValidationRules().Count(), 1u);
            EXPECT_EQ(sheet->GetValidationRules().Item(0)->GetPrompt().text.size(), text.size());
        }
    }
}

// An import renews what the book's lists filled from ranges may take, as a
// load does: the rest of the book's budget once the data is in, after what
// the book's own load made too (the lists may not take the budget again on
// top of the book), and a second import of the data takes the first one's
// place rather than adding to it.
TEST_F(XmlDataFile, AnImportLeavesTheRestOfTheBudgetToTheBooksLists)
{
    constexpr std::uint64_t kBudget = 1 << 20, kItems = 10000;
    const std::u16string path = PathOf("rows.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book docID=\"demo-book-0001\"><Contents><Sheets>"
                    "<Datasheet id=\"3\" name=\"Sheet3\" /></Sheets></Contents><Sheets><Datasheet id=\"3\"><Cells>"
                    "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" /></Cells></Datasheet></Sheets></Book>");
    // The book itself: three hundred cells, far more than the import's two.
    std::string cells;
    for (int row = 0; row < 300; ++row)
        cells += "<c c=\"0\" r=\"" + std::to_string(row) + "\" v=\"" + std::to_string(row) + "\" />";
    std::string text = DemoBook;
    const std::string sheet = "<Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" />";
    ASSERT_NE(text.find(sheet), std::string::npos);
    text.replace(text.find(sheet), sheet.size(), sheet.substr(0, sheet.size() - 3) + "><Cells>" + cells + "</Cells></Datasheet>");
    auto book = LoadText(text.c_str());
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_NE(impl, nullptr);
    const std::uint64_t bookBytes = WbLib::DefaultLoadByteBudget - impl->ListBytesLeft();
    const std::uint64_t bookItems = WbLib::DefaultLoadItemBudget - impl->ListItemsLeft();
    ASSERT_GE(bookBytes, 300 * WbLib::LoadWeight(WbLib::LoadKind::Cells));
    ASSERT_GE(bookItems, 300u);
    WbLib::SetLoadLimits(*book, {.items = kItems, .bytes = kBudget});
    ASSERT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    const std::uint64_t left = impl->ListBytesLeft();
    EXPECT_LT(left, kBudget - bookBytes);
    EXPECT_GT(left, kBudget - bookBytes - 4096);
    // The import's two cells come off the items too, after the book's.
    const std::uint64_t itemsLeft = impl->ListItemsLeft();
    EXPECT_LE(itemsLeft, kItems - bookItems - 2);
    EXPECT_GT(itemsLeft, kItems - bookItems - 16);
    ASSERT_TRUE(book->Import(path)) << Utils::ToUtf8(app->messages.back());
    EXPECT_EQ(impl->ListBytesLeft(), left);
    EXPECT_EQ(impl->ListItemsLeft(), itemsLeft);
}

TEST_F(XmlDataFile, LoadFailuresAreReportedWithPathLineAndColumn)
{
    const std::u16string missing = PathOf("nowhere.xml");
    auto book = NewBook();
    EXPECT_FALSE(book->LoadFromPath(missing));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"Can't open file '" + missing + u"'");

    const std::u16string malformed = PathOf("malformed.xml");
    WriteText(malformed, "<?xml version=\"1.0\"?>\n<Book docID=\"x\">\n<Contents x>\n</Book>");
    app->messages.clear();
    EXPECT_FALSE(NewBook()->LoadFromPath(malformed));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_TRUE(app->messages[0].starts_with(u"Can't load file '" + malformed + u"': line 3, column 12: "))
        << Utils::ToUtf8(app->messages[0]);

    XmlBookTest::CTextStream cut("<?xml version=\"1.0\"?><Book><Contents>");
    app->messages.clear();
    EXPECT_FALSE(NewBook()->LoadFromStream(cut, u".xml", u"Cut"));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_TRUE(app->messages[0].starts_with(u"Can't load the book: line 1, column ")) << Utils::ToUtf8(app->messages[0]);
}

// Takes the first bytes of a save and then fails, as a full disk would.
class CFailingFiles : public XmlStorage::CFileLayer {
public:
    int Replace(const std::string&, const std::uint8_t*, std::size_t size) override
    {
        offered = size;
        return ENOSPC;
    }
    std::size_t offered = 0;
};

TEST_F(XmlDataFile, FailedSavesLeaveTheOldFileAndTheBookModified)
{
    const std::u16string path = PathOf("book.xml");
    WriteText(path, DemoBook);
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    book->SetModified(true, false);

    const std::u16string intoMissing = PathOf("no-such-folder/book.xml");
    EXPECT_FALSE(book->SaveAs(intoMissing));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_TRUE(app->messages[0].starts_with(u"Can't save file '" + intoMissing + u"': ")) << Utils::ToUtf8(app->messages[0]);

    auto failing = std::make_shared<CFailingFiles>();
    app->GetStorages().Add(u".xmlf", u"Failing", Spreadsheet::MakeShared<XmlStorage::CStorage>(failing));
    const std::u16string failingPath = PathOf("book.xmlf");
    WriteText(failingPath, "old bytes");
    EXPECT_FALSE(book->SaveAs(failingPath));
    EXPECT_GT(failing->offered, 0u);
    EXPECT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(ReadText(failingPath), "old bytes");
    EXPECT_EQ(ReadText(path), DemoBook);
    EXPECT_TRUE(book->IsModified());
    EXPECT_EQ(book->FullPath(), path);
}

// A file-size limit makes the system's own write fail part way, as a full
// disk does, below the storage's file layer.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
};

TEST_F(XmlDataFile, WritesTheSystemCutShortFailTheSaveAndLeaveTheOldFile)
{
    const std::u16string path = PathOf("book.xml");
    WriteText(path, DemoBook);
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u)).GetCell(0, 0, true)->SetValue(_st_variant(1.0));
    const std::u16string data = PathOf("data.xml");
    WriteText(data, "old data");
    {
        const CFileSizeLimit limit(64);
        EXPECT_FALSE(book->Save());
        EXPECT_FALSE(book->Export(data));
    }
    ASSERT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(app->messages[0], u"Can't save file '" + path + u"': File too large");
    EXPECT_EQ(app->messages[1], u"Can't save file '" + data + u"': File too large");
    EXPECT_EQ(ReadText(path), DemoBook);
    EXPECT_EQ(ReadText(data), "old data");
    EXPECT_TRUE(book->IsModified());
    // Nothing of the cut writes is left beside the files.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);
    EXPECT_TRUE(book->Save());
    EXPECT_NE(ReadText(path), DemoBook);
}

// Two copies of the program on one file: each save over it refuses a file
// the other wrote there since this book last read or wrote it, leaving that
// file and this book's changes for a save elsewhere; a file deleted since,
// or one this book wrote itself, is saved over.
TEST_F(XmlDataFile, ASaveOverAFileAnotherCopyWroteSinceIsRefused)
{
    const auto edit = [](Book& book, double value) {
        dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(1u)).GetCell(4, 4, true)->SetValue(_st_variant(value));
    };
    struct Case {
        const char* route;
        bool dataFile;
        // Opened through a symbolic link, and saved by the file's own name.
        bool throughLink;
    };
    for (const Case& c : {Case{"data file", true, false}, Case{"book file", false, false},
                          Case{"book file opened through a link", false, true}}) {
        SCOPED_TRACE(c.route);
        app->messages.clear();
        const std::u16string path =
            PathOf(c.dataFile ? "shared-data.xml" : c.throughLink ? "linked-book.xml" : "shared-book.xml");
        const std::u16string elsewhere = PathOf(c.dataFile ? "other-data.xml" : "other-book.xml");
        if (c.dataFile) {
            auto maker = LoadText(DemoBook);
            edit(*maker, 1);
            ASSERT_TRUE(maker->Export(path));
        } else {
            WriteText(path, DemoBook);
        }
        const std::u16string link = path + u".link.xml";
        if (c.throughLink)
            std::filesystem::create_symlink(Utils::ToUtf8(path), Utils::ToUtf8(link));
        const auto open = [&] {
            auto book = c.dataFile ? LoadText(DemoBook) : NewBook();
            const std::u16string& from = c.throughLink ? link : path;
            EXPECT_TRUE(c.dataFile ? book->Import(from) : book->LoadFromPath(from));
            return book;
        };
        const auto save = [&](Book& book, const std::u16string& target) {
            return c.dataFile ? book.Export(target) : book.SaveAs(target);
        };
        auto first = open();
        auto second = open();
        edit(*first, 11);
        ASSERT_TRUE(save(*first, path));
        const std::string firstSaved = ReadText(path);
        edit(*first, 12);
        ASSERT_TRUE(save(*first, path)) << "its own save is no other program's";
        const std::string firstSavedAgain = ReadText(path);
        EXPECT_NE(firstSavedAgain, firstSaved);

        edit(*second, 22);
        EXPECT_FALSE(save(*second, path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_EQ(app->messages[0],
                  u"The file '" + path +
                      (c.dataFile ? u"' was changed by another program after this book last imported or exported "
                                    u"it; exporting the data over it would lose that program's file. The data was "
                                    u"not exported."
                                  : u"' was changed by another program after the book was opened; saving the "
                                    u"book over it would lose that program's file. The book was not saved."));
        EXPECT_EQ(ReadText(path), firstSavedAgain);
        EXPECT_TRUE(second->IsModified());
        // Saved elsewhere, the changes are kept; the file deleted, the path
        // takes them too.
        EXPECT_TRUE(save(*second, elsewhere));
        EXPECT_NE(ReadText(elsewhere).find("v=\"22\""), std::string::npos);
        edit(*first, 13);
        std::filesystem::remove(path);
        EXPECT_TRUE(save(*first, path));
        EXPECT_NE(ReadText(path).find("v=\"13\""), std::string::npos);
        EXPECT_EQ(app->messages.size(), 1u);
    }
}

// What stands at the path is not a file the save may replace: a file made
// read-only (which a rename into its place would pass over), a folder. The
// save says so, leaves it as it was and nothing beside it, and the book
// stays changed.
TEST_F(XmlDataFile, ASaveOverWhatItMayNotReplaceLeavesItAndSaysSo)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::u16string says;
    };
    const Case cases[] = {
        {"read-only file",
         [](const std::string& path) {
             std::ofstream(path) << "kept";
             fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
         },
         u": Permission denied"},
        {"folder", [](const std::string& path) { fs::create_directory(path); }, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder + "/case");
        fs::create_directory(folder + "/case");
        const std::u16string path = PathOf("case/target.xml");
        c.make(Utils::ToUtf8(path));
        auto book = LoadText(DemoBook);
        dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u)).GetCell(4, 4, true)->SetValue(_st_variant(5.0));
        app->messages.clear();
        EXPECT_FALSE(book->Export(path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_TRUE(app->messages[0].starts_with(u"Can't save file '" + path + u"'") &&
                    app->messages[0].ends_with(c.says))
            << Utils::ToUtf8(app->messages[0]);
        EXPECT_TRUE(book->IsModified());
        if (fs::is_regular_file(Utils::ToUtf8(path)))
            EXPECT_EQ(ReadText(path), "kept");
        else
            EXPECT_TRUE(fs::is_directory(Utils::ToUtf8(path)));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/case"), fs::directory_iterator()), 1);
    }
}

// A name the folder takes is saved under, however long: the temporary the
// save writes beside it first takes a cut of the name, never past the
// longest name (and never inside a character), and is gone after the save.
TEST_F(XmlDataFile, TheLongestNamesAFolderTakesAreSavedUnder)
{
    const std::string accented = "\xC3\xA9";  // two bytes, so a cut may fall inside it
    for (const std::string& name :
         {std::string(251, 'n') + ".xml", std::string(239, 'n') + accented + std::string(10, 'n') + ".xml"}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const std::u16string path = PathOf(name);
        auto book = LoadText(DemoBook);
        dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(1u)).GetCell(4, 4, true)->SetValue(_st_variant(5.0));
        app->messages.clear();
        EXPECT_TRUE(book->Export(path)) << (app->messages.empty() ? "" : Utils::ToUtf8(app->messages[0]));
        EXPECT_NE(ReadText(path).find("<Book"), std::string::npos);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u);
        std::filesystem::remove(Utils::ToUtf8(path));
    }
}

TEST_F(XmlDataFile, SheetElementsOfTheOtherKindTouchNoSheet)
{
    // Contents make a chart sheet 2 and a worksheet 3; the sheet elements
    // name them with the other kind.
    const std::u16string path = PathOf("kinds.xml");
    WriteText(path, "<?xml version=\"1.0\"?><Book><Contents><Sheets><Datasheet id=\"1\" name=\"Data\" />"
                    "<Chartsheet id=\"2\" name=\"Chart\" /><Datasheet id=\"3\" name=\"More\" /></Sheets></Contents>"
                    "<Sheets><Datasheet id=\"1\" name=\"Data\" visibility=\"\" /><Datasheet id=\"2\" name=\"Renamed\">"
                    "<Cells><c c=\"0\" r=\"0\" v=\"5\" /></Cells></Datasheet><Chartsheet id=\"3\" name=\"Other\" />"
                    "</Sheets></Book>");
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
    ASSERT_EQ(book->GetSheets().Count(), 3u);
    auto* chart = dynamic_cast<Spreadsheet::Chartsheet*>(book->GetSheets().Item(uint16_t{2}));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Name(), u"Chart");
    auto* more = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{3}));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Name(), u"More");
    EXPECT_EQ(more->FindCell(0, 0), nullptr);
    // Saved, each sheet is written by its own kind.
    const std::string saved = SavedText(*book);
    EXPECT_NE(saved.find("<Chartsheet id=\"2\" codeName=\"Sheet2\" name=\"Chart\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Datasheet id=\"3\" codeName=\"Sheet3\" name=\"More\""), std::string::npos) << saved;
}

TEST_F(XmlDataFile, SuccessfulSaveReplacesTheFileKeepingItsPermissions)
{
    const std::u16string path = PathOf("kept.xml");
    WriteText(path, DemoBook);
    const std::string narrow = Utils::ToUtf8(path);
    ASSERT_EQ(::chmod(narrow.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(narrow.c_str(), &before), 0);
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    book->SetModified(true, false);
    ASSERT_TRUE(book->Save());
    struct stat after {};
    ASSERT_EQ(::stat(narrow.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place
    EXPECT_FALSE(book->IsModified());
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlDataFile, LoadSaveLoadGivesEqualBooksAndIdenticalBytes)
{
    const std::u16string first = PathOf("first.xml");
    const std::u16string second = PathOf("second.xml");
    WriteText(first, DemoBook);
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(first));
    book->RegisterFunctionName(u"EXTERNAL");
    book->GetSheets().Item(1u)->SetVisibility(2);
    ASSERT_TRUE(book->SaveAs(second));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(second));
    EXPECT_EQ(BookDifferences(*book, *again), std::vector<std::string>{});
    EXPECT_EQ(XmlStorage::CStorage::Write(*again, false), XmlStorage::CStorage::Write(*book, false));
    EXPECT_TRUE(app->messages.empty());
}

} // namespace XmlBookTest

namespace XmlBookTest {

// A save writes nothing the load would refuse: what the book holds past a
// limit of the load refuses the save with a message and leaves the file as
// it was; merges, which make no cells, reopen whatever they cover.
class XmlSaveReopens : public XmlDataFile {};

// A sheet without cells whose rows are hidden from row 4 on (as a sheet
// whose format hides the rows its file does not list opens) and whose
// second row is taller keeps both.
TEST_F(XmlSaveReopens, RowsOfASheetWithoutCellsKeepTheirHidingAndHeights)
{
    auto book = DemoWithAddedSheet();
    auto& added = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    added.GetRows().SetHidden(3, Spreadsheet::Rows::LastRow, true);
    const int32_t standard = added.StandardHeight(), taller = standard + 300;
    added.GetRows().SetHeight(1, 1, taller);
    const std::u16string path = PathOf("rows.xml");
    ASSERT_TRUE(book->SaveAs(path)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(path));
    auto& loaded = dynamic_cast<Spreadsheet::Datasheet&>(*again->GetSheets().Item(uint16_t{3}));
    EXPECT_FALSE(loaded.GetRows().IsHidden(2));
    EXPECT_TRUE(loaded.GetRows().IsHidden(3));
    EXPECT_TRUE(loaded.GetRows().IsHidden(Spreadsheet::Rows::LastRow));
    EXPECT_EQ(loaded.GetRows().Height(0), standard);
    EXPECT_EQ(loaded.GetRows().Height(1), taller);
}

TEST_F(XmlSaveReopens, MergesOfWholeColumnsSaveAndOpenAgain)
{
    auto book = DemoWithAddedSheet();
    auto& added = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    added.GetCell(0, 0, true)->SetValue(_st_variant(u"OK"));
    const _st_range columns({0, 0}, {Spreadsheet::Datasheet::LastRow, 3});
    added.Merge(columns);
    auto& first = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{1}));
    first.Merge(_st_range({0, 0}, {Spreadsheet::Datasheet::LastRow, 25}));
    const std::u16string data = PathOf("data.xml"), whole = PathOf("whole.xml");
    ASSERT_TRUE(book->Export(data));
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(whole));
    ASSERT_TRUE(app->messages.empty()) << Utils::ToUtf8(app->messages.front());

    auto reopened = NewBook();
    ASSERT_TRUE(reopened->LoadFromPath(whole)) << Utils::ToUtf8(app->messages.front());
    auto fresh = LoadText(DemoBook);
    ASSERT_TRUE(fresh->Import(data)) << Utils::ToUtf8(app->messages.front());
    for (Book* opened : {reopened.Get(), fresh.Get()}) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(opened->GetSheets().Item(uint16_t{3}));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->MergedRanges().size(), 1u);
        EXPECT_EQ(sheet->MergedRanges()[0].second, columns);
        EXPECT_EQ(sheet->FindCell(0, 0)->Value().ToString(), u"OK");
    }
}

TEST_F(XmlSaveReopens, ABookPastTheLoadsBudgetIsNotSaved)
{
    auto book = DemoWithAddedSheet();
    auto& added = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint16_t{3}));
    for (int32_t row = 0; row < 3; ++row)
        added.GetCell(row, 0, true)->SetValue(_st_variant(double(row)));
    const std::u16string data = PathOf("data.xml"), whole = PathOf("whole.xml");
    WriteText(data, "old data");
    WriteText(whole, "old book");
    WbLib::SetLoadLimits(*book, {.items = 2});
    struct Case {
        std::u16string path;
        bool dataFile;
    };
    for (const Case& c : {Case{data, true}, Case{whole, false}}) {
        app->messages.clear();
        EXPECT_FALSE(c.dataFile ? book->Export(c.path) : book->SaveAs(c.path));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_EQ(app->messages[0], u"Can't save file '" + c.path +
                                        u"': it could not be opened again: the document makes more than 2 cells, "
                                        u"chart points and point slots, conditional formats and their rules");
        EXPECT_TRUE(book->IsModified());
    }
    EXPECT_EQ(ReadText(data), "old data");
    EXPECT_EQ(ReadText(whole), "old book");
    EXPECT_EQ(book->FullPath(), u"");

    // Within the budget the same book saves and opens again.
    WbLib::SetLoadLimits(*book, {.items = 3});
    app->messages.clear();
    ASSERT_TRUE(book->SaveAs(whole));
    ASSERT_TRUE(NewBook()->LoadFromPath(whole));
    EXPECT_TRUE(app->messages.empty());
}

// A sheet whose module has the name the workbook's module has by default,
// the workbook's being renamed: the document names the sheets' modules
// before the project names the workbook's. The save opens again with each
// module where it was, and the data of the same book saves.
TEST_F(XmlSaveReopens, ASheetModuleNamedAsTheBooksByDefaultSavesAndOpensAgain)
{
    auto book = LoadText(DemoBook);
    book->SetCodeName(u"Workbook1");
    book->GetSheets().Item(0u)->SetCodeName(u"ThisWorkbook");
    book->Spreadsheet::Vba::ModuleOwner::Module()->SetCode(u"' the book's");
    book->GetSheets().Item(0u)->Module()->SetCode(u"' the sheet's");
    dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(0u)).GetCell(0, 0, true)->SetValue(_st_variant(7.0));
    const std::u16string whole = PathOf("whole.xml"), data = PathOf("data.xml");
    WriteText(whole, "old book");
    app->messages.clear();
    ASSERT_TRUE(book->SaveAs(whole)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(whole));
    EXPECT_TRUE(app->messages.empty()) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
    EXPECT_EQ(again->Spreadsheet::Vba::ModuleOwner::Module()->Name(), u"Workbook1");
    EXPECT_EQ(again->Spreadsheet::Vba::ModuleOwner::Module()->Code(), u"' the book's");
    EXPECT_EQ(again->GetSheets().Item(0u)->Module()->Name(), u"ThisWorkbook");
    EXPECT_EQ(again->GetSheets().Item(0u)->Module()->Code(), u"' the sheet's");
    app->messages.clear();
    book->SetModified(true, false);
    EXPECT_TRUE(book->Export(data)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
}

} // namespace XmlBookTest
