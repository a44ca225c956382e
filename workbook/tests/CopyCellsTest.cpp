// Copying cells, rows, ranges and formats within and between books.

#include "WorkbookTestSupport.h"

#include "workbook/extractors/Copy.h"

#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace SE = SpreadsheetExtractors;

class CopyCellsTest : public WorkbookTest::CWorkbookFixture {
protected:
    CopyCellsTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))) {}

    Spreadsheet::Cell* At(std::int32_t row, std::int32_t column) { return sheet.GetCell(row, column, true); }
    std::u16string Formula(std::int32_t row, std::int32_t column) { return book->CellFormulaText(*At(row, column)); }
    std::uint16_t StyleWith(Spreadsheet::Book& target, std::uint32_t fillColour, std::uint16_t numberFormat)
    {
        Spreadsheet::Style style;
        style.SetFill(target.Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(fillColour))));
        Spreadsheet::Font font;
        font.b = true;
        style.SetFont(target.Fonts().FindOrAdd(font));
        style.SetBorder(Spreadsheet::Style::None);
        style.SetNumberFormat(numberFormat);
        return target.Styles().FindOrAdd(style);
    }

    Spreadsheet::Datasheet& sheet;
};

TEST_F(CopyCellsTest, CellOntoItselfAndRelativeFormulas)
{
    At(0, 2)->SetFormula(u"=A1+$B$1");
    SE::Copy::Cell(At(0, 2), At(0, 2));
    EXPECT_EQ(Formula(0, 2), u"=A1+$B$1");

    // The copied formula's relative references follow the target.
    struct Case {
        _st_point to;
        const char16_t* text;
    };
    for (const Case& c : {Case{{2, 2}, u"=A3+$B$1"}, Case{{0, 3}, u"=B1+$B$1"}, Case{{4, 5}, u"=D5+$B$1"}}) {
        SE::Copy::Cell(At(c.to.row, c.to.column), At(0, 2));
        EXPECT_EQ(Formula(c.to.row, c.to.column), c.text);
    }
    At(2, 0)->SetValue(4.0);
    At(0, 1)->SetValue(10.0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(At(2, 2)->Value(), _st_variant(14.0));

    At(5, 0)->SetValue(_st_variant(u"plain"));
    SE::Copy::Cell(At(2, 2), At(5, 0)); // a value replaces the formula
    EXPECT_FALSE(At(2, 2)->HasFormula());
    EXPECT_EQ(At(2, 2)->Value(), _st_variant(u"plain"));

    EXPECT_THROW(SE::Copy::Cell(nullptr, At(0, 0)), CAssertException);
    EXPECT_THROW(SE::Copy::Cell(At(0, 0), nullptr), CAssertException);
}

TEST_F(CopyCellsTest, ArrayMemberMakesAnArrayOfItsSizeAndClearsOnlyTheTarget)
{
    auto& arrays = sheet.GetArrayFormulas();
    arrays.Item(arrays.Add(_st_range({0, 0}, {2, 0})))->SetFormula(u"=7");
    At(5, 2)->SetValue(1.0);
    At(6, 2)->SetValue(2.0);
    SE::Copy::Cell(At(5, 2), At(1, 0));
    ASSERT_EQ(arrays.Count(), 2u);
    EXPECT_EQ(arrays.Item(1)->Range(), _st_range({5, 2}, {7, 2}));
    EXPECT_EQ(book->ArrayFormulaText(*arrays.Item(1)), u"=7");
    EXPECT_EQ(At(6, 2)->Value(), _st_variant(2.0)); // not cleared; the array takes it over
}

// Writing onto any member of an array empties that array's own cells and
// no others: from its middle or last member, the cells below and right of
// it belong to someone else.
TEST_F(CopyCellsTest, CopyOntoAnArrayMemberEmptiesOnlyThatArray)
{
    for (const std::int32_t member : {0, 1, 2}) {
        SCOPED_TRACE(member);
        auto& arrays = sheet.GetArrayFormulas();
        while (arrays.Count() > 0)
            arrays.Remove(arrays.Item(0));
        for (std::int32_t row = 0; row < 6; ++row)
            At(row, 0)->SetValue(_st_variant());
        arrays.Item(arrays.Add(_st_range({0, 0}, {2, 0})))->SetFormula(u"=7");
        At(3, 0)->SetValue(30.0);
        At(4, 0)->SetValue(40.0);
        At(9, 9)->SetValue(5.0);
        SE::Copy::Cell(At(member, 0), At(9, 9));
        EXPECT_EQ(arrays.Count(), 0u);
        EXPECT_EQ(At(member, 0)->Value(), _st_variant(5.0));
        EXPECT_EQ(At(3, 0)->Value(), _st_variant(30.0));
        EXPECT_EQ(At(4, 0)->Value(), _st_variant(40.0));
    }
}

TEST_F(CopyCellsTest, StyleWithinOneBookFindsItselfAndBetweenBooksCarriesItsParts)
{
    const std::uint16_t custom = book->GetNumberFormats().Add(u"0.000\" kg\"");
    const std::uint16_t index = StyleWith(*book, 0x00FF00, custom);
    EXPECT_EQ(SE::Copy::Style(*book, *book, index), index);

    Spreadsheet::Style partial; // lacks the border, fill and font bits
    partial.SetNumberFormat(2);
    const std::uint16_t lacking = book->Styles().FindOrAdd(partial);
    const std::uint16_t completed = SE::Copy::Style(*book, *book, lacking);
    EXPECT_NE(completed, lacking);
    EXPECT_EQ(book->Styles().Item(completed)->mask & 0x7u, 0x7u);

    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    other->GetNumberFormats().Add(u"#,##0.0");
    other->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(0x0000FF)));
    const std::uint16_t there = SE::Copy::Style(*book, *other, index);
    const Spreadsheet::Style& copied = *other->Styles().Item(there);
    EXPECT_EQ(*other->Fills().Item(copied.fill), *book->Fills().Item(book->Styles().Item(index)->fill));
    EXPECT_TRUE(other->Fonts().Item(copied.font)->b);
    EXPECT_EQ(other->GetNumberFormats().Text(copied.numFmt), u"0.000\" kg\"");

    EXPECT_THROW(SE::Copy::Style(*book, *other, 0xFFFE), CAssertException);
}

TEST_F(CopyCellsTest, RangeClosesHiddenRowsButKeepsMissingCells)
{
    for (std::int32_t row = 0; row < 4; ++row)
        At(row, 0)->SetValue(static_cast<double>(row + 1));
    At(0, 2)->SetValue(_st_variant(u"c"));
    sheet.GetRows().SetHidden(1, 1, true);
    auto& target = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    SE::Copy::Range(_st_ref(target.SheetIndex(), 10, 0), *book, *book, _st_ref(sheet.SheetIndex(), 0, 3, 0, 2));
    EXPECT_EQ(target.FindCell(10, 0)->Value(), _st_variant(1.0));
    EXPECT_EQ(target.FindCell(11, 0)->Value(), _st_variant(3.0)); // row 2 took the hidden row's place
    EXPECT_EQ(target.FindCell(12, 0)->Value(), _st_variant(4.0));
    EXPECT_EQ(target.FindCell(10, 1), nullptr); // the missing B1 leaves a gap
    EXPECT_EQ(target.FindCell(10, 2)->Value(), _st_variant(u"c"));

    SE::CopyRow(_st_range({0, 0}, {3, 2}), sheet, 3, target, _st_range({20, 4}, {20, 4}), 1);
    EXPECT_EQ(target.FindCell(21, 4)->Value(), _st_variant(4.0));
}

// Whole columns copied close up their hidden rows, counted run by run: each
// visible cell lands as far up as the hidden rows above it in the area, a
// cell in a hidden row stays behind, and the landing keeps no cell the
// source has no cell for.
TEST_F(CopyCellsTest, WholeColumnsCloseUpTheirHiddenRuns)
{
    const struct {
        std::int32_t row;   // of A in the source
        std::int32_t lands; // the row of D it lands in; -1: hidden, left behind
    } cells[] = {{0, 0}, {1, -1}, {2, 1}, {3, -1}, {5, 2}, {9, 6}, {200000, 199987}, {_st_range::LastRow, 1048562}};
    for (const auto& cell : cells)
        At(cell.row, 0)->SetValue(static_cast<double>(cell.row + 1));
    // Hidden: row 1, rows 3-4, and rows 1000-1009.
    sheet.GetRows().SetHidden(1, 1, true);
    sheet.GetRows().SetHidden(3, 4, true);
    sheet.GetRows().SetHidden(1000, 1009, true);
    At(7, 3)->SetValue(_st_variant(u"stale")); // no source cell lands on D8
    SE::Copy::Range(_st_ref(sheet.SheetIndex(), 0, 3), *book, *book,
                    _st_ref(sheet.SheetIndex(), _st_range::EntireColumns(0, 0)));
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.row);
        if (cell.lands < 0)
            continue;
        const Spreadsheet::Cell* landed = sheet.FindCell(cell.lands, 3);
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(landed->Value(), _st_variant(static_cast<double>(cell.row + 1)));
    }
    const Spreadsheet::Cell* stale = sheet.FindCell(7, 3);
    EXPECT_TRUE(!stale || stale->Value().IsEmpty());
}

// A block whose last rows or columns are hidden lands as high and as wide as
// its visible lines: the cells just past the landing keep what they hold.
TEST_F(CopyCellsTest, HiddenLastLinesTakeNoRoomWhereTheBlockLands)
{
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "last rows hidden" : "last columns hidden");
        // A1:C3 copied to E5; row 3 or column C hidden.
        for (std::int32_t r = 0; r < 3; ++r)
            for (std::int32_t c = 0; c < 3; ++c)
                At(r, c)->SetValue(static_cast<double>(10 * r + c + 1));
        sheet.GetRows().SetHidden(2, 2, rows);
        sheet.GetColumns().SetHidden(2, 2, !rows);
        // Just below and just right of a 2x3 or 3x2 landing.
        At(rows ? 6 : 4, rows ? 4 : 6)->SetValue(_st_variant(u"kept"));
        At(rows ? 6 : 5, rows ? 5 : 6)->SetValue(_st_variant(u"kept"));
        SE::Copy::Range(_st_ref(sheet.SheetIndex(), 4, 4), *book, *book,
                        _st_ref(sheet.SheetIndex(), _st_range({0, 0}, {2, 2})));
        EXPECT_EQ(sheet.FindCell(5, 5)->Value(), _st_variant(12.0));
        EXPECT_EQ(sheet.FindCell(rows ? 6 : 4, rows ? 4 : 6)->Value(), _st_variant(u"kept"));
        EXPECT_EQ(sheet.FindCell(rows ? 6 : 5, rows ? 5 : 6)->Value(), _st_variant(u"kept"));
        sheet.GetRows().SetHidden(2, 2, false);
        sheet.GetColumns().SetHidden(2, 2, false);
        for (std::int32_t r = 0; r < 8; ++r)
            for (std::int32_t c = 0; c < 8; ++c)
                if (Spreadsheet::Cell* cell = sheet.FindCell(r, c))
                    cell->SetValue(_st_variant());
    }
}

// A block with hidden rows or columns copied over itself on its sheet: the
// hidden lines close up, so the cells do not all move by one step, and some
// land above or left of where they stood while others land below or right.
// Each landing cell holds what its source cell held before the copy.
TEST_F(CopyCellsTest, ABlockClosingUpItsHiddenLinesOverItselfLandsWhatItHeld)
{
    const struct {
        const char* what;
        _st_range source;
        _st_point to;
        bool hideRows; // rows 2-3 (else columns B-C) hidden
    } cases[] = {
        {"down a row", _st_range({0, 0}, {5, 1}), {1, 0}, true},
        {"right a column, rows hidden", _st_range({0, 0}, {5, 1}), {0, 1}, true},
        {"down and right", _st_range({0, 0}, {5, 1}), {1, 1}, true},
        {"right a column", _st_range({0, 0}, {1, 5}), {0, 1}, false},
        {"down a row, columns hidden", _st_range({0, 0}, {1, 5}), {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::int32_t row = 0; row < 8; ++row)
            for (std::int32_t column = 0; column < 8; ++column)
                At(row, column)->SetValue(static_cast<double>(row * 10 + column));
        sheet.GetRows().SetHidden(0, 7, false);
        sheet.GetColumns().SetHidden(0, 7, false);
        if (c.hideRows)
            sheet.GetRows().SetHidden(1, 2, true);
        else
            sheet.GetColumns().SetHidden(1, 2, true);
        // Where each visible source line lands: the visible ones in turn.
        std::vector<std::int32_t> rows, columns;
        for (std::int32_t row = c.source.first.row; row <= c.source.last.row; ++row)
            if (!c.hideRows || row < 1 || row > 2)
                rows.push_back(row);
        for (std::int32_t column = c.source.first.column; column <= c.source.last.column; ++column)
            if (c.hideRows || column < 1 || column > 2)
                columns.push_back(column);
        SE::Copy::Range(_st_ref(sheet.SheetIndex(), c.to.row, c.to.column), *book, *book,
                        _st_ref(sheet.SheetIndex(), c.source));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Spreadsheet::Cell* landed =
                    sheet.FindCell(c.to.row + static_cast<std::int32_t>(r), c.to.column + static_cast<std::int32_t>(k));
                ASSERT_NE(landed, nullptr);
                EXPECT_EQ(landed->Value(), _st_variant(static_cast<double>(rows[r] * 10 + columns[k])))
                    << "at row " << c.to.row + r << ", column " << c.to.column + k;
            }
    }
}

// A block copied over itself, one cell away in each of the eight
// directions, arrives whole: every cell is read before it is written.
TEST_F(CopyCellsTest, ABlockCopiedOverItselfArrivesWholeInEveryDirection)
{
    for (const auto& [rows, columns] : std::initializer_list<std::pair<std::int32_t, std::int32_t>>{
             {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(rows) + "," + std::to_string(columns));
        for (std::int32_t row = 0; row < 5; ++row)
            for (std::int32_t column = 0; column < 5; ++column)
                At(row, column)->SetValue(_st_variant());
        // B2:D4 holds 11 to 33, each cell its row and column.
        for (std::int32_t row = 1; row <= 3; ++row)
            for (std::int32_t column = 1; column <= 3; ++column)
                At(row, column)->SetValue(static_cast<double>(row * 10 + column));
        SE::Copy::Range(_st_ref(sheet.SheetIndex(), 1 + rows, 1 + columns), *book, *book,
                        _st_ref(sheet.SheetIndex(), 1, 3, 1, 3));
        for (std::int32_t row = 1; row <= 3; ++row)
            for (std::int32_t column = 1; column <= 3; ++column)
                EXPECT_EQ(At(row + rows, column + columns)->Value(), _st_variant(static_cast<double>(row * 10 + column)))
                    << "from row " << row << ", column " << column;
    }
}

} // namespace
