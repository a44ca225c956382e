// Copying cells, rows, ranges and formats within and between books.

#include "WorkbookTestSupport.h"

#include "workbook/extractors/Copy.h"

#include "foundation/Assert.h"
#include "model/Book.h"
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
