// Copy, cut and paste through the application's clipboard and the system
// clipboard (kept in memory here).

#include "WorkbookTestSupport.h"

#include "workbook/Clipboard.h"
#include "workbook/extractors/Editing.h"

#include "foundation/EventReceiver.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/ClipboardEvents.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/NumberFormats.h"
#include "model/ProtectionOptions.h"
#include "model/Columns.h"
#include "model/Rows.h"
#include "model/RichText.h"
#include "model/Cell.h"
#include "model/Sheets.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Style.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace {

namespace CL = ClipboardLib;

class ClipboardChanges : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Clipboard_Changed)
            ++count;
    }
    int count = 0;
};

class ClipboardPasteTest : public WorkbookTest::CWorkbookFixture {
protected:
    ClipboardPasteTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
    {
        Platform::SetClipboard(&system);
    }
    ~ClipboardPasteTest() override
    {
        app->GetClipboard().Clear();
        Platform::SetClipboard(nullptr);
    }

    Spreadsheet::Cell& At(std::int32_t row, std::int32_t column) { return *sheet.GetCell(row, column, true); }
    std::u16string SystemText()
    {
        std::u16string text;
        system.GetText(text);
        return text;
    }
    void Paste(std::int32_t row, std::int32_t column, std::int32_t type = -4104)
    {
        CL::PasteRange(sheet, _st_range({row, column}, {row, column}), type);
    }

    Platform::InMemoryClipboard system;
    Spreadsheet::Datasheet& sheet;
};

TEST_F(ClipboardPasteTest, CopiedRangeIsOfferedAsTextOfItsValues)
{
    At(1, 1).SetValue(1.0);
    At(1, 2).SetValue(2.0);
    At(2, 1).SetValue(3.0);
    At(2, 2).SetFormula(u"=2*2");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    CL::CopyRange(sheet, _st_range({1, 1}, {2, 2}), _st_ref(), false);
    EXPECT_TRUE(system.IsOwner());
    EXPECT_EQ(SystemText(), u"1\t2\r\n3\t4");

    At(0, 5).SetValue(_st_variant(u"a"));
    At(2, 5).SetValue(_st_variant(u"c"));
    Spreadsheet::Style thousands;
    thousands.SetNumberFormat(book->GetNumberFormats().Add(u"#,##0.00"));
    At(3, 5).SetValue(1234.5);
    At(3, 5).SetStyle(book->Styles().FindOrAdd(thousands), false);
    CL::CopyRange(sheet, _st_range({0, 5}, {3, 5}), _st_ref(), false);
    EXPECT_EQ(SystemText(), u"a\r\n\r\nc\r\n1234.5");

    // On a sheet protected with bit 0x4 locked cells are left out, their places kept.
    Spreadsheet::Style unlocked;
    unlocked.SetLocked(false);
    At(2, 5).SetStyle(book->Styles().FindOrAdd(unlocked), false);
    sheet.GetProtection().SetFlag(Spreadsheet::Protection::On, true);
    EXPECT_EQ(SystemText(), u"\r\n\r\nc\r\n");
}

TEST_F(ClipboardPasteTest, TextSplitsAtTabsAndLineEndsOnly)
{
    struct Case {
        const char16_t* text;
        std::vector<std::tuple<std::int32_t, std::int32_t, _st_variant>> cells;
    };
    const Case cases[] = {
        {u"1\t2\r\n3\t4", {{0, 0, 1.0}, {0, 1, 2.0}, {1, 0, 3.0}, {1, 1, 4.0}}},
        {u"1,5", {{0, 0, _st_variant(u"1,5")}}},
        {u"a;b", {{0, 0, _st_variant(u"a;b")}}},
        {u"a\nb\n", {{0, 0, _st_variant(u"a")}, {1, 0, _st_variant(u"b")}}},
        {u"a\rbc", {{0, 0, _st_variant(u"a")}, {1, 0, _st_variant(u"bc")}}},
        {u"\tx\t\ty", {{0, 1, _st_variant(u"x")}, {0, 3, _st_variant(u"y")}}},
    };
    for (const Case& c : cases) {
        const CL::CGrid grid = CL::ParseText(c.text, 0);
        std::size_t count = 0;
        for (const auto& [row, cells] : grid.rows)
            count += cells.size();
        EXPECT_EQ(count, c.cells.size()) << Utils::ToUtf8(c.text);
        for (const auto& [row, column, value] : c.cells) {
            const auto r = grid.rows.find(row);
            ASSERT_NE(r, grid.rows.end()) << Utils::ToUtf8(c.text);
            const auto cell = r->second.find(column);
            ASSERT_NE(cell, r->second.end()) << Utils::ToUtf8(c.text);
            EXPECT_EQ(cell->second.value, value) << Utils::ToUtf8(c.text);
        }
    }

    for (std::int32_t type : {6, 8, 11, -4144, -4123, -4122})
        EXPECT_FALSE(CL::WritesValues(type)) << type;
    for (std::int32_t type : {-4104, -4163, 12, -4143})
        EXPECT_TRUE(CL::WritesValues(type)) << type;
    for (std::int32_t type : {-4163, 6, 8, -4144, -4123})
        EXPECT_FALSE(CL::WritesFormats(type)) << type;
    for (std::int32_t type : {-4104, -4122, 11, -4143})
        EXPECT_TRUE(CL::WritesFormats(type)) << type;

    system.SetText(u"1\t2\r\n3\t4");
    Paste(4, 1);
    EXPECT_EQ(At(4, 1).Value(), _st_variant(1.0));
    EXPECT_EQ(At(5, 2).Value(), _st_variant(4.0));
    system.SetText(u"9");
    Paste(4, 1, -4122); // formats only
    EXPECT_EQ(At(4, 1).Value(), _st_variant(1.0));

    // Empty fields between filled ones empty their cells; past the last
    // filled field nothing changes.
    system.SetText(u"7\t\t9\r\n\t8\t\t");
    Paste(4, 1);
    EXPECT_EQ(At(4, 1).Value(), _st_variant(7.0));
    EXPECT_TRUE(At(4, 2).Value().IsEmpty());
    EXPECT_EQ(At(4, 3).Value(), _st_variant(9.0));
    EXPECT_TRUE(At(5, 1).Value().IsEmpty());
    EXPECT_EQ(At(5, 2).Value(), _st_variant(8.0));
}

// Pasted text reads as typed text does: in a book of the 1904 date system a
// date takes that system's serial, and a day before 1904 stays text.
TEST_F(ClipboardPasteTest, PastedDatesTakeTheSerialsOfA1904Book)
{
    book->SetDate1904(true);
    system.SetText(u"3/15/2020\t12/31/1903\t7");
    Paste(0, 0);
    EXPECT_EQ(At(0, 0).Value().ToDouble(), 43905.0 - 1462);
    EXPECT_EQ(At(0, 1).Value(), _st_variant(u"12/31/1903"));
    EXPECT_EQ(At(0, 2).Value(), _st_variant(7.0));
}

TEST_F(ClipboardPasteTest, CutThenPasteMovesAndEndsTheSource)
{
    At(0, 0).SetValue(3.0);
    At(0, 1).SetFormula(u"=A1");
    At(0, 2).SetFormula(u"=B1");
    // Calculated, as an opened book is.
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    CL::CopyRange(sheet, _st_range({0, 1}, {0, 1}), _st_ref(), true);
    Paste(4, 1);
    // A moved formula reads what it read, and its reader follows it.
    EXPECT_EQ(book->CellFormulaText(At(4, 1)), u"=A1");
    EXPECT_EQ(book->CellFormulaText(At(0, 2)), u"=B5");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(At(0, 2).Value(), _st_variant(3.0));
    EXPECT_FALSE(At(0, 1).HasFormula());
    EXPECT_TRUE(At(0, 1).Value().IsEmpty());
    EXPECT_FALSE(app->GetClipboard().HasSource());

    system.SetText(u"other");
    Paste(7, 0);
    EXPECT_EQ(At(7, 0).Value(), _st_variant(u"other"));
}

// The runs of a cell's rich text go with its text, copied or cut.
TEST_F(ClipboardPasteTest, RichTextGoesWithTheCellsTextWhenCopiedOrCut)
{
    const auto richOf = [this](std::int32_t row, std::int32_t column) -> const Spreadsheet::Object* {
        const Spreadsheet::Cell::ExtraData* extra = At(row, column).ExtraIfAny();
        return extra ? extra->richText.Get() : nullptr;
    };
    auto rich = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
    auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
    block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"12"));
    block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"3"));
    rich->Insert(block);
    At(0, 0).SetValue(_st_variant(u"123"));
    At(0, 0).Extra().richText = rich;

    CL::CopyRange(sheet, _st_range({0, 0}, {0, 0}), _st_ref(), false);
    Paste(2, 2);
    EXPECT_EQ(richOf(2, 2), rich.Get());
    EXPECT_EQ(richOf(0, 0), rich.Get());
    CL::CopyRange(sheet, _st_range({0, 0}, {0, 0}), _st_ref(), true);
    Paste(4, 1);
    EXPECT_EQ(At(4, 1).Value(), _st_variant(u"123"));
    EXPECT_EQ(richOf(4, 1), rich.Get());
    EXPECT_EQ(richOf(0, 0), nullptr);
}

// A cut within the book whose block would reach past the sheet's last row
// or column there moves nothing, with a destination or through the
// clipboard: no cell is pushed off the sheet and none is lost, neither
// those it would have left nor those it would have landed on itself.
TEST_F(ClipboardPasteTest, ACutThatWouldLeaveTheSheetMovesNothing)
{
    const std::int32_t lastRow = _st_range::LastRow, lastColumn = _st_range::LastColumn;
    const struct {
        const char* what;
        _st_point first; // of the three cells, down or across to the edge
        _st_point step;
        _st_point to;
        bool clipboard;
    } cases[] = {
        {"down past the last row", {lastRow - 2, 0}, {1, 0}, {lastRow - 1, 0}, false},
        {"right past the last column", {0, lastColumn - 2}, {0, 1}, {0, lastColumn}, false},
        {"down past the last row, pasted", {lastRow - 2, 0}, {1, 0}, {lastRow - 1, 0}, true},
        {"right past the last column, pasted", {0, lastColumn - 2}, {0, 1}, {0, lastColumn}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<_st_point> cells;
        for (std::int32_t i = 0; i < 3; ++i)
            cells.emplace_back(c.first.row + c.step.row * i, c.first.column + c.step.column * i);
        for (std::size_t i = 0; i < cells.size(); ++i)
            At(cells[i].row, cells[i].column).SetValue(static_cast<double>(i + 1));
        const _st_range block(cells.front(), cells.back());
        if (c.clipboard) {
            EXPECT_TRUE(CL::CopyRange(sheet, block, _st_ref(), true));
            Paste(c.to.row, c.to.column);
        } else {
            EXPECT_FALSE(CL::CopyRange(sheet, block, _st_ref(sheet.SheetIndex(), c.to.row, c.to.column), true));
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Spreadsheet::Cell* cell = sheet.FindCell(cells[i].row, cells[i].column);
            ASSERT_NE(cell, nullptr) << i;
            EXPECT_EQ(cell->Value(), _st_variant(static_cast<double>(i + 1))) << i;
        }
        app->GetClipboard().Clear();
    }
}

// Cut and paste moves: formulas keep reading the same cells, references
// wholly inside the cut block follow it (a range reaching out of it stays),
// and a block moved over itself, down, up, right or left, arrives whole.
// Copy and paste keeps its relative adjustment. Every cell the paste writes
// is marked changed, which is what the data file keeps.
TEST_F(ClipboardPasteTest, CutAndPasteMovesCellsAndTheReferencesToThem)
{
    struct CCase {
        const char* what;
        _st_range source;
        std::int32_t row, column; // where it is pasted
        bool cut;
        // Cells (row, column) and the formula text or value each holds after.
        std::vector<std::tuple<std::int32_t, std::int32_t, std::u16string>> after;
        // Readers outside the block whose formulas followed it.
        std::vector<std::pair<std::int32_t, std::int32_t>> followed;
    };
    const std::vector<CCase> cases = {
        {"one formula down", {{0, 1}, {0, 1}}, 4, 1, true,
         {{4, 1, u"=A1*2"}, {0, 2, u"=SUM(B1:B2)"}, {0, 3, u"=$B$5+1"}, {0, 4, u"=B5+A2"}, {0, 1, u""}},
         {{0, 3}, {0, 4}}},
        {"a block one row down over itself", {{0, 0}, {1, 1}}, 1, 0, true,
         {{1, 0, u"3"}, {2, 0, u"4"}, {1, 1, u"=A2*2"}, {2, 1, u"=A3"}, {0, 2, u"=SUM(B2:B3)"},
          {0, 3, u"=$B$2+1"}, {0, 4, u"=B2+A3"}, {0, 0, u""}, {0, 1, u""}},
         {{0, 2}, {0, 3}, {0, 4}}},
        {"a row one row up over the first", {{1, 0}, {1, 1}}, 0, 0, true,
         {{0, 0, u"4"}, {0, 1, u"=A1"}, {0, 2, u"=SUM(B1:B2)"}, {0, 4, u"=B1+A1"}, {1, 0, u""}, {1, 1, u""}},
         {{0, 4}}},
        // Sideways over itself, each cell read before it is written: B1
        // and B2 arrive in C1 and C2 as they were, not as A1 and A2.
        {"a block one column right over itself", {{0, 0}, {1, 1}}, 0, 1, true,
         {{0, 1, u"3"}, {1, 1, u"4"}, {0, 2, u"=B1*2"}, {1, 2, u"=B2"}, {0, 3, u"=$C$1+1"}, {0, 4, u"=C1+B2"},
          {0, 0, u""}, {1, 0, u""}},
         {{0, 3}, {0, 4}}},
        {"a row of two one column left over the first", {{0, 3}, {0, 4}}, 0, 2, true,
         {{0, 2, u"=$B$1+1"}, {0, 3, u"=B1+A2"}, {0, 4, u""}},
         {}},
        {"copy keeps relative references", {{0, 1}, {0, 1}}, 4, 1, false,
         {{4, 1, u"=A5*2"}, {0, 1, u"=A1*2"}, {0, 3, u"=$B$1+1"}},
         {}},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        CL::ClearRange(sheet, _st_range({0, 0}, {9, 9}), CL::ClearAll);
        At(0, 0).SetValue(3.0);
        At(1, 0).SetValue(4.0);
        At(0, 1).SetFormula(u"=A1*2");
        At(1, 1).SetFormula(u"=A2");
        At(0, 2).SetFormula(u"=SUM(B1:B2)");
        At(0, 3).SetFormula(u"=$B$1+1");
        At(0, 4).SetFormula(u"=B1+A2");
        for (std::int32_t row = 0; row < 8; ++row)
            for (std::int32_t column = 0; column < 6; ++column)
                if (Spreadsheet::Cell* cell = sheet.FindCell(row, column))
                    cell->SetModified(false);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        CL::CopyRange(sheet, test.source, _st_ref(), test.cut);
        Paste(test.row, test.column);
        for (const auto& [row, column, expected] : test.after) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
            const std::u16string held = !cell                ? u""
                                        : cell->HasFormula() ? book->CellFormulaText(*cell)
                                                             : cell->Value().ToString();
            EXPECT_EQ(Utils::ToUtf8(held), Utils::ToUtf8(expected)) << "row " << row << ", column " << column;
        }
        for (std::int32_t row = test.row; row <= test.row + test.source.last.row - test.source.first.row; ++row)
            for (std::int32_t column = test.column;
                 column <= test.column + test.source.last.column - test.source.first.column; ++column)
                if (const Spreadsheet::Cell* cell = sheet.FindCell(row, column); cell && cell->HasFormula())
                    EXPECT_TRUE(cell->IsModified()) << "row " << row << ", column " << column;
        for (const auto& [row, column] : test.followed)
            EXPECT_TRUE(sheet.FindCell(row, column)->IsModified()) << "reader at row " << row << ", column " << column;
    }
}

// A paste makes the target equal to the source, its empty cells included:
// a cell the target had where the source has none is emptied, and a cut
// block moved over itself leaves nothing of itself behind in its gaps.
TEST_F(ClipboardPasteTest, PastedEmptyCellsEmptyTheTarget)
{
    struct CCase {
        const char* what;
        bool cut;
        std::vector<double> source; // column K of a fresh sheet, rows 0 to 9; 0: no cell
        std::int32_t first, last;   // the rows of K cut or copied
        bool toOther;               // pasted onto a fresh sheet whose K is all 9
        std::int32_t row;           // pasted at this row of K
        std::vector<double> after;  // K of the sheet pasted onto; 0: empty
    };
    const std::vector<double> gap = {1, 0, 3, 9, 9, 9, 9, 9, 9, 9};
    const std::vector<CCase> cases = {
        {"cut one row down over itself", true, gap, 0, 2, false, 1, {0, 1, 0, 3, 9, 9, 9, 9, 9, 9}},
        {"cut two rows down over itself", true, gap, 0, 2, false, 2, {0, 0, 1, 0, 3, 9, 9, 9, 9, 9}},
        {"cut one row up over itself", true, {9, 1, 0, 3, 9, 9, 9, 9, 9, 9}, 1, 3, false, 0,
         {1, 0, 3, 0, 9, 9, 9, 9, 9, 9}},
        {"copy over filled cells", false, gap, 0, 2, false, 5, {1, 0, 3, 9, 9, 1, 0, 3, 9, 9}},
        {"copy of a block whose first rows are empty", false, {0, 0, 1, 0, 3, 0, 0, 0, 0, 0}, 0, 6, true, 2,
         {9, 9, 0, 0, 1, 0, 3, 0, 0, 9}},
        {"cut to another sheet", true, gap, 0, 2, true, 4, {9, 9, 9, 9, 1, 0, 3, 9, 9, 9}},
    };
    int made = 0;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        ++made;
        auto& from = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"From" + Utils::DecodeUtf8(std::to_string(made))));
        auto& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Onto" + Utils::DecodeUtf8(std::to_string(made))));
        for (std::int32_t row = 0; row < 10; ++row) {
            if (const double value = test.source[static_cast<std::size_t>(row)])
                from.GetCell(row, 10, true)->SetValue(value);
            other.GetCell(row, 10, true)->SetValue(9.0);
        }
        Spreadsheet::Datasheet& onto = test.toOther ? other : from;
        CL::CopyRange(from, _st_range({test.first, 10}, {test.last, 10}), _st_ref(), test.cut);
        CL::PasteRange(onto, _st_range({test.row, 10}, {test.row, 10}), -4104);
        for (std::int32_t row = 0; row < 10; ++row) {
            const Spreadsheet::Cell* cell = onto.FindCell(row, 10);
            const double held = cell && cell->Value().IsNumber() ? cell->Value().ToDouble() : 0;
            EXPECT_EQ(held, test.after[static_cast<std::size_t>(row)]) << "row " << row;
        }
        app->GetClipboard().Clear();
    }
}

// The marked source of a cut follows the rows and columns inserted and
// removed before the paste, so the paste moves the cells that were cut;
// when the change takes the whole source away (or its sheet), nothing is
// left to paste.
TEST_F(ClipboardPasteTest, ACutSourceFollowsRowsAndColumnsChangedBeforeThePaste)
{
    struct CCase {
        const char* what;
        std::function<void(Spreadsheet::Datasheet&)> change;
        std::vector<double> pasted; // M1 down after the paste at M1; 0: empty
        std::vector<double> left;   // what stays of K1:K6 after; 0: empty
    };
    const std::vector<CCase> cases = {
        {"a row removed above", [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(0, 1); },
         {12, 13, 0}, {11, 0, 0, 14, 15, 0}},
        {"rows inserted above", [](Spreadsheet::Datasheet& s) { s.GetRows().InsertRange(1, 2); },
         {12, 13, 0}, {10, 0, 0, 11, 0, 0}},
        {"a row removed inside", [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(3, 1); },
         {12, 0, 0}, {10, 11, 0, 14, 15, 0}},
        {"a column removed before", [](Spreadsheet::Datasheet& s) { s.GetColumns().RemoveRange(0, 1); },
         {12, 13, 0}, {0, 0, 0, 0, 0, 0}},
        {"rows below changed", [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(5, 1); },
         {12, 13, 0}, {10, 11, 0, 0, 14, 0}},
        {"the whole source removed", [](Spreadsheet::Datasheet& s) { s.GetRows().RemoveRange(1, 4); },
         {0, 0, 0}, {10, 15, 0, 0, 0, 0}},
    };
    int made = 0;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        auto& cut = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Cut" + Utils::DecodeUtf8(std::to_string(++made))));
        for (std::int32_t row = 0; row < 6; ++row)
            cut.GetCell(row, 10, true)->SetValue(10.0 + row);
        system.SetText(u"");
        CL::CopyRange(cut, _st_range({2, 10}, {3, 10}), _st_ref(), true);
        test.change(cut);
        CL::PasteRange(cut, _st_range({0, 12}, {0, 12}), -4104);
        const auto held = [&](std::int32_t row, std::int32_t column) {
            const Spreadsheet::Cell* cell = cut.FindCell(row, column);
            return cell && cell->Value().IsNumber() ? cell->Value().ToDouble() : 0.0;
        };
        // A column removed before K moved the source to J and the paste
        // column to L.
        const std::int32_t source = test.what == std::string("a column removed before") ? 9 : 10;
        for (std::size_t row = 0; row < test.pasted.size(); ++row)
            EXPECT_EQ(held(static_cast<std::int32_t>(row), 12), test.pasted[row]) << "pasted row " << row;
        for (std::size_t row = 0; row < test.left.size(); ++row)
            if (source == 10)
                EXPECT_EQ(held(static_cast<std::int32_t>(row), 10), test.left[row]) << "source row " << row;
        app->GetClipboard().Clear();
    }

    // A sheet removed with the cut source on it ends the cut.
    auto& gone = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Gone"));
    gone.GetCell(0, 0, true)->SetValue(1.0);
    CL::CopyRange(gone, _st_range({0, 0}, {0, 0}), _st_ref(), true);
    book->GetSheets().Remove(&gone);
    EXPECT_FALSE(app->GetClipboard().HasSource());
}

TEST_F(ClipboardPasteTest, CutAndPasteToAnotherSheetTakesTheReadersAlong)
{
    auto& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    At(0, 0).SetValue(3.0);
    At(0, 1).SetFormula(u"=A1*2");
    At(0, 3).SetFormula(u"=$B$1+1");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    CL::CopyRange(sheet, _st_range({0, 1}, {0, 1}), _st_ref(), true);
    CL::PasteRange(other, _st_range({2, 2}, {2, 2}), -4104);
    EXPECT_EQ(book->CellFormulaText(*other.FindCell(2, 2)), u"=Sheet1!A1*2");
    EXPECT_EQ(book->CellFormulaText(At(0, 3)), u"=Sheet2!$C$3+1");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(At(0, 3).Value(), _st_variant(7.0));
    EXPECT_FALSE(At(0, 1).HasFormula());
}

TEST_F(ClipboardPasteTest, AnotherProgramTakingTheClipboardEndsTheCopy)
{
    ClipboardChanges changes;
    changes.Subscribe(&app->GetClipboard());
    At(0, 0).SetValue(1.0);
    CL::CopyRange(sheet, _st_range({0, 0}, {0, 0}), _st_ref(), false);
    CL::CopyRange(sheet, _st_range({0, 0}, {1, 0}), _st_ref(), false); // our own second offer keeps the source
    EXPECT_TRUE(app->GetClipboard().HasSource());
    const int before = changes.count;
    system.SetText(u"taken");
    EXPECT_FALSE(app->GetClipboard().HasSource());
    EXPECT_EQ(changes.count, before + 1);
    EXPECT_TRUE(app->GetClipboard().CanPaste());
    EXPECT_EQ(SystemText(), u"taken");
}

TEST_F(ClipboardPasteTest, CopyToADestinationAndDelete)
{
    At(0, 0).SetValue(1.0);
    At(1, 0).SetValue(2.0);
    At(3, 0).SetValue(4.0);
    CL::CopyRange(sheet, _st_range({0, 0}, {1, 0}), _st_ref(sheet.SheetIndex(), 0, 2), true);
    EXPECT_EQ(At(1, 2).Value(), _st_variant(2.0));
    EXPECT_TRUE(At(0, 0).Value().IsEmpty());
    EXPECT_FALSE(app->GetClipboard().HasSource());

    CL::DeleteRange(sheet, _st_range::EntireRows(0, 1));
    EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(4.0));
}

TEST_F(ClipboardPasteTest, ClearingCanKeepFormulasAndResetOnlyTheFillOrTheBorder)
{
    Spreadsheet::Style format;
    format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(0x00FF00))));
    format.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(1, Spreadsheet::Color::FromRgb(0))));
    const std::uint16_t both = book->Styles().FindOrAdd(format);
    At(0, 0).SetValue(5.0);
    At(1, 0).SetFormula(u"=A1*2");
    for (std::int32_t row = 2; row <= 3; ++row) {
        At(row, 0).SetValue(1.0);
        At(row, 0).SetStyle(both, false);
    }

    CL::ClearRange(sheet, _st_range({0, 0}, {1, 0}), CL::ClearKeepFormulas | 0x1);
    EXPECT_TRUE(At(0, 0).Value().IsEmpty());
    EXPECT_TRUE(At(1, 0).HasFormula()) << "the sign bit leaves formula cells";
    CL::ClearRange(sheet, _st_range({1, 0}, {1, 0}), 0x1);
    EXPECT_FALSE(At(1, 0).HasFormula());

    CL::ClearRange(sheet, _st_range({2, 0}, {2, 0}), 0x2);
    const Spreadsheet::Style* fillCleared = book->Styles().Item(At(2, 0).StyleIndex());
    ASSERT_NE(fillCleared, nullptr);
    EXPECT_EQ(fillCleared->fill, Spreadsheet::Style::None);
    EXPECT_NE(fillCleared->border, Spreadsheet::Style::None) << "2 leaves the border";
    EXPECT_EQ(At(2, 0).Value(), _st_variant(1.0));

    CL::ClearRange(sheet, _st_range({3, 0}, {3, 0}), 0x4);
    const Spreadsheet::Style* borderCleared = book->Styles().Item(At(3, 0).StyleIndex());
    ASSERT_NE(borderCleared, nullptr);
    EXPECT_EQ(borderCleared->border, Spreadsheet::Style::None);
    EXPECT_NE(borderCleared->fill, Spreadsheet::Style::None) << "4 leaves the fill";
}


// A block holding an array formula pasted over itself in every direction
// arrives whole: the target holds what the source held (values, formula
// texts, the array over the same cells of the block), and a cut leaves
// nothing in the source cells the target does not cover. Writing one cell
// of an array empties all of it, so the source has to be read through
// before the first write.
TEST_F(ClipboardPasteTest, ArraysPastedOverThemselvesArriveWhole)
{
    // What a cell holds, its array told by where that lies from the block.
    auto content = [&](std::int32_t row, std::int32_t column, _st_point block) -> std::string {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        if (!cell)
            return "";
        if (cell->GetFlags() & Spreadsheet::Cell::ArrayMember) {
            const Spreadsheet::ArrayFormula* array = sheet.GetArrayFormulas().OfCell(*cell);
            if (!array)
                return "lost array";
            const _st_range& range = array->Range();
            return "{" + Utils::ToUtf8(book->ArrayFormulaText(*array)) + "} " +
                   std::to_string(range.first.row - block.row) + "," + std::to_string(range.first.column - block.column) +
                   ":" + std::to_string(range.last.row - block.row) + "," +
                   std::to_string(range.last.column - block.column) + " = " + Utils::ToUtf8(cell->Value().ToString());
        }
        if (cell->HasFormula())
            return Utils::ToUtf8(book->CellFormulaText(*cell)) + " = " + Utils::ToUtf8(cell->Value().ToString());
        return Utils::ToUtf8(cell->Value().ToString());
    };
    struct CCase {
        const char* what;
        _st_range source;
        std::int32_t rows, columns; // the paste's offset from the source
        bool cut;
    };
    // E6:E8 plain (one a formula, one empty), F6:F8 an array, G6:G7 a
    // second array two wide reaching out of the narrower blocks.
    const _st_range block({5, 4}, {7, 5});
    const _st_range wide({5, 4}, {7, 7});
    const _st_range plain({5, 4}, {7, 4});
    const _st_range arrayOnly({5, 5}, {7, 5});
    const std::vector<CCase> cases = {
        {"cut diagonally up and right", block, -1, 1, true},
        {"cut diagonally down and left", block, 1, -1, true},
        {"cut diagonally up and left", block, -1, -1, true},
        {"cut diagonally down and right", block, 1, 1, true},
        {"cut right", block, 0, 1, true},
        {"cut left", block, 0, -1, true},
        {"cut up", block, -1, 0, true},
        {"cut down", block, 2, 0, true},
        {"cut both arrays right", wide, 0, 1, true},
        {"cut an array alone down", arrayOnly, 1, 0, true},
        {"cut plain cells onto an array", plain, 0, 1, true},
        {"copy right", block, 0, 1, false},
        {"copy left", block, 0, -1, false},
        {"copy up", block, -1, 0, false},
        {"copy down", block, 1, 0, false},
        {"copy diagonally up and right", block, -1, 1, false},
        {"copy diagonally down and left", block, 2, -1, false},
        {"copy both arrays left", wide, 0, -2, false},
        {"copy an array alone right", arrayOnly, 0, 1, false},
        {"copy plain cells onto an array", plain, 1, 1, false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Clearing leaves arrays standing: they go first.
        while (sheet.GetArrayFormulas().Count() > 0)
            sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0));
        CL::ClearRange(sheet, _st_range({0, 0}, {20, 20}), CL::ClearAll);
        At(5, 4).SetValue(1.0);
        At(6, 4).SetFormula(u"=2+3");
        SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), arrayOnly), *book, u"=6*7");
        SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({5, 6}, {6, 7})), *book, u"=8*9");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        const _st_range& from = test.source;
        const _st_point to(from.first.row + test.rows, from.first.column + test.columns);
        const _st_range landing(to, {from.last.row + test.rows, from.last.column + test.columns});
        // Arrays reaching out of the source do not travel as arrays; the
        // cases keep the source's arrays whole or leave them out.
        std::vector<std::string> expected;
        for (std::int32_t row = from.first.row; row <= from.last.row; ++row)
            for (std::int32_t column = from.first.column; column <= from.last.column; ++column)
                expected.push_back(content(row, column, from.first));
        CL::CopyRange(sheet, from, _st_ref(), test.cut);
        Paste(to.row, to.column);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        std::size_t index = 0;
        for (std::int32_t row = landing.first.row; row <= landing.last.row; ++row)
            for (std::int32_t column = landing.first.column; column <= landing.last.column; ++column)
                EXPECT_EQ(content(row, column, to), expected[index++]) << "target row " << row << ", column " << column;
        if (test.cut)
            for (std::int32_t row = from.first.row; row <= from.last.row; ++row)
                for (std::int32_t column = from.first.column; column <= from.last.column; ++column)
                    if (!landing.Contains({row, column}))
                        EXPECT_EQ(content(row, column, to), "") << "source row " << row << ", column " << column;
    }
}

} // namespace

namespace {

// A sheet holding as many array formulas as its cells can tell apart
// refuses a further one, entered or pasted, before it changes anything;
// one that takes the place of arrays it removes is made.
// Text pasted from another program over an array formula: a block that
// holds the array whole replaces it, and its readers follow; one over part
// of it is refused before any cell changes (B2 beside the array included).
TEST_F(ClipboardPasteTest, TextPastedOverAWholeArrayReplacesItAndOverAPartIsRefused)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    struct Case {
        const char16_t* text;
        std::int32_t column; // pasted at row 2 of this column
        bool refused;
        const char* shown;   // B2 C2 D2 C3 D3 E1 after, "-" empty
    };
    const Case cases[] = {
        {u"1\t2\r\n3\t4", 2, false, "8 1 2 3 4 10"},
        {u"1\t2\t9\r\n3\t4\t9\r\n9", 2, false, "8 1 2 3 4 10"},
        {u"0\t1\t2\r\n\t3\t4", 1, false, "0 1 2 3 4 10"},
        {u"1\t\r\n\t4", 2, false, "8 1 - - 4 5"},
        {u"5", 2, true, "8 7 7 7 7 28"},
        {u"5\t6", 2, true, "8 7 7 7 7 28"},
        {u"0\t5", 1, true, "8 7 7 7 7 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.text));
        while (sheet.GetArrayFormulas().Count() > 0)
            sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0));
        SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), _st_range({1, 2}, {2, 3})), *book, u"=7");
        At(1, 1).SetValue(8.0);
        At(0, 4).SetFormula(u"=SUM(C2:D3)");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        system.SetText(c.text);
        app->GetClipboard().Clear();
        bool refused = false;
        try {
            Paste(1, c.column);
        } catch (const Spreadsheet::Exception& refusal) {
            refused = true;
            EXPECT_EQ(refusal.Message(), u"Can't change part of the array: Sheet1!C2:D3");
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(sheet.GetArrayFormulas().Count(), c.refused ? 1u : 0u);
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        const auto shown = [&] {
            std::string text;
            for (const _st_point at : {_st_point(1, 1), _st_point(1, 2), _st_point(1, 3), _st_point(2, 2), _st_point(2, 3),
                                       _st_point(0, 4)}) {
                const _st_variant& value = At(at.row, at.column).Value();
                text += (value.IsEmpty() ? std::string("-") : Utils::ToUtf8(value.ToString())) + " ";
            }
            text.pop_back();
            return text;
        };
        EXPECT_EQ(shown(), c.shown);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(shown(), c.shown) << "after a full recalculation";
    }
}

TEST_F(ClipboardPasteTest, AnArrayRefusedOnAFullSheetChangesNothing)
{
    auto& source = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    SpreadsheetExtractors::SetArrayFormula(_st_ref(source.SheetIndex(), _st_range({0, 0}, {1, 0})), *book, u"=6*7");
    Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
    struct CCase {
        const char* what;
        bool paste;
        std::int32_t column; // the column it lands in: A holds values, K one-cell arrays
        bool refused;
    };
    const CCase cases[] = {
        {"entered over values", false, 0, true},
        {"pasted over values", true, 0, true},
        {"entered over two arrays", false, 10, false},
        {"pasted over two arrays", true, 10, false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        while (arrays.Count() < 65535)
            arrays.Add(_st_range({static_cast<std::int32_t>(arrays.Count()), 10}, {static_cast<std::int32_t>(arrays.Count()), 10}));
        At(0, 0).SetValue(5.0);
        At(1, 0).SetValue(6.0);
        const _st_range area({0, test.column}, {1, test.column});
        const auto act = [&] {
            if (test.paste) {
                CL::CopyRange(source, _st_range({0, 0}, {1, 0}), _st_ref(), false);
                CL::PasteRange(sheet, _st_range(area.first), -4104);
            } else {
                SpreadsheetExtractors::SetArrayFormula(_st_ref(sheet.SheetIndex(), area), *book, u"=6*7");
            }
        };
        if (test.refused) {
            EXPECT_THROW(act(), Spreadsheet::Exception);
            EXPECT_EQ(At(0, 0).Value(), _st_variant(5.0));
            EXPECT_EQ(At(1, 0).Value(), _st_variant(6.0));
            EXPECT_EQ(arrays.Count(), 65535u);
            continue;
        }
        act();
        EXPECT_EQ(arrays.Count(), 65534u);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        for (std::int32_t row = 0; row < 2; ++row) {
            EXPECT_EQ(At(row, test.column).FormulaText(), u"=6*7");
            EXPECT_EQ(At(row, test.column).Value(), _st_variant(42.0));
        }
        // The one-cell arrays of K1:K2 come back for the next case.
        arrays.Remove(arrays.OfCell(At(0, test.column)));
        arrays.Add(_st_range({0, 10}, {0, 10}));
        arrays.Add(_st_range({1, 10}, {1, 10}));
    }
}

} // namespace

// Formulas a paste or a move brings read one another as formulas typed one
// by one do: right after the paste, after a full calculation and after an
// edit of what they read. The chain K10 =1, K11 =K10+1, K12 =K11+1 and a
// price list (D2:D4 =B*C, D5 =SUM(D2:D4), D6 =D5*TaxRate, the name a
// constant) go sideways, up, down, over themselves and to another sheet,
// through the clipboard and with a destination.
TEST_F(ClipboardPasteTest, PastedFormulasReadOneAnotherInTheirNewPlaces)
{
    struct CCell {
        std::int32_t row, column;
        double value;
    };
    struct CCase {
        const char* what;
        bool prices;        // the price list on A1:D6, else the chain on K10:K12
        _st_range source;
        std::int32_t row, column; // where the block goes
        bool cut;
        bool toOther;       // onto a fresh sheet
        std::vector<CCell> after;   // on the sheet pasted onto
        std::vector<CCell> edited;  // after the edit of the block's first input
    };
    constexpr std::int32_t K = 10;
    const std::vector<CCase> cases = {
        {"chain copied sideways", false, {{9, K}, {11, K}}, 9, 13, false, false,
         {{9, 13, 1}, {10, 13, 2}, {11, 13, 3}}, {{9, 13, 5}, {10, 13, 6}, {11, 13, 7}}},
        {"chain cut up and sideways", false, {{9, K}, {11, K}}, 0, 12, true, false,
         {{0, 12, 1}, {1, 12, 2}, {2, 12, 3}}, {{0, 12, 5}, {1, 12, 6}, {2, 12, 7}}},
        {"chain cut down over itself", false, {{9, K}, {11, K}}, 10, K, true, false,
         {{10, K, 1}, {11, K, 2}, {12, K, 3}}, {{10, K, 5}, {11, K, 6}, {12, K, 7}}},
        {"chain copied up over itself", false, {{9, K}, {11, K}}, 8, K, false, false,
         {{8, K, 1}, {9, K, 2}, {10, K, 3}, {11, K, 4}}, {{8, K, 5}, {9, K, 6}, {10, K, 7}, {11, K, 8}}},
        {"chain cut to another sheet", false, {{9, K}, {11, K}}, 0, 0, true, true,
         {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}, {{0, 0, 5}, {1, 0, 6}, {2, 0, 7}}},
        {"chain copied to another sheet", false, {{9, K}, {11, K}}, 4, 2, false, true,
         {{4, 2, 1}, {5, 2, 2}, {6, 2, 3}}, {{4, 2, 5}, {5, 2, 6}, {6, 2, 7}}},
        {"totals cut sideways", true, {{0, 3}, {5, 3}}, 0, 7, true, false,
         {{1, 7, 5.4}, {4, 7, 29.4}, {5, 7, 5.88}}, {{1, 7, 9.9}, {4, 7, 33.9}, {5, 7, 6.78}}},
        {"totals cut down over themselves", true, {{0, 3}, {5, 3}}, 2, 3, true, false,
         {{3, 3, 5.4}, {6, 3, 29.4}, {7, 3, 5.88}}, {{3, 3, 9.9}, {6, 3, 33.9}, {7, 3, 6.78}}},
        {"the whole totals column cut one column right", true, _st_range::EntireColumns(3, 3), 0, 4, true, false,
         {{1, 4, 5.4}, {4, 4, 29.4}, {5, 4, 5.88}}, {{1, 4, 9.9}, {4, 4, 33.9}, {5, 4, 6.78}}},
        {"the whole totals column cut two columns right", true, _st_range::EntireColumns(3, 3), 0, 5, true, false,
         {{1, 5, 5.4}, {4, 5, 29.4}, {5, 5, 5.88}}, {{1, 5, 9.9}, {4, 5, 33.9}, {5, 5, 6.78}}},
        {"the price list copied sideways", true, {{0, 0}, {5, 3}}, 0, 5, false, false,
         {{1, 8, 5.4}, {4, 8, 29.4}, {5, 8, 5.88}, {5, 3, 5.88}}, {{1, 8, 9.9}, {4, 8, 33.9}, {5, 8, 6.78}}},
        {"the price list cut to another sheet", true, {{0, 0}, {5, 3}}, 2, 1, true, true,
         {{3, 4, 5.4}, {6, 4, 29.4}, {7, 4, 5.88}}, {{3, 4, 9.9}, {6, 4, 33.9}, {7, 4, 6.78}}},
    };
    auto taxRate = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    taxRate->SetName(u"TaxRate");
    book->GetNames().Add(taxRate);
    taxRate->SetValue(_st_variant(0.2));
    book->StartEmpty();
    int made = 0;
    for (const bool throughClipboard : {true, false})
        for (const CCase& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (throughClipboard ? ", through the clipboard" : ", to a destination"));
            ++made;
            auto& from = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"From" + Utils::DecodeUtf8(std::to_string(made))));
            auto& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Onto" + Utils::DecodeUtf8(std::to_string(made))));
            if (test.prices) {
                const double quantities[] = {12, 5, 8};
                const double prices[] = {0.45, 2.8, 1.25};
                from.GetCell(0, 3, true)->SetValue(_st_variant(u"Total"));
                for (std::int32_t row = 1; row <= 3; ++row) {
                    const std::u16string r = Utils::DecodeUtf8(std::to_string(row + 1));
                    from.GetCell(row, 1, true)->SetValue(quantities[row - 1]);
                    from.GetCell(row, 2, true)->SetValue(prices[row - 1]);
                    from.GetCell(row, 3, true)->SetFormula(u"=B" + r + u"*C" + r);
                }
                from.GetCell(4, 1, true)->SetFormula(u"=SUM(B2:B4)");
                from.GetCell(4, 3, true)->SetFormula(u"=SUM(D2:D4)");
                from.GetCell(5, 3, true)->SetFormula(u"=D5*TaxRate");
            } else {
                from.GetCell(9, K, true)->SetFormula(u"=1");
                from.GetCell(10, K, true)->SetFormula(u"=K10+1");
                from.GetCell(11, K, true)->SetFormula(u"=K11+1");
            }
            Spreadsheet::Datasheet& onto = test.toOther ? other : from;
            const _st_ref target(onto.SheetIndex(), test.row, test.column);
            if (throughClipboard) {
                CL::CopyRange(from, test.source, _st_ref(), test.cut);
                CL::PasteRange(onto, _st_range({test.row, test.column}, {test.row, test.column}), -4104);
            } else {
                CL::CopyRange(from, test.source, target, test.cut);
            }
            const auto expect = [&](const std::vector<CCell>& cells, const char* when) {
                for (const CCell& c : cells) {
                    const Spreadsheet::Cell* cell = onto.FindCell(c.row, c.column);
                    ASSERT_TRUE(cell && cell->Value().IsNumber()) << when << ": row " << c.row << ", column " << c.column;
                    EXPECT_NEAR(cell->Value().ToDouble(), c.value, 1e-9) << when << ": row " << c.row << ", column " << c.column;
                }
            };
            expect(test.after, "after the paste");
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            expect(test.after, "after a full calculation");
            if (test.prices) {
                // B2 of the list, or of its copy, wherever it is now.
                const bool carried = test.source.Contains(_st_point(1, 1));
                const std::int32_t down = test.row - test.source.first.row;
                const std::int32_t right = test.column - test.source.first.column;
                (carried ? onto : from).GetCell(carried ? 1 + down : 1, carried ? 1 + right : 1, true)->SetValue(22.0);
            } else {
                onto.GetCell(test.row, test.column, true)->SetFormula(u"=5");
            }
            expect(test.edited, "after an edit of what the block reads");
            app->GetClipboard().Clear();
        }
}
