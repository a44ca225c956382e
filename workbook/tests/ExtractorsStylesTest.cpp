// Cell styles, effective formats and the range operations of the extraction
// helpers, through the layered book.

#include "WorkbookTestSupport.h"

#include "workbook/extractors/Styles.h"

#include "foundation/Assert.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Style.h"

#include <gtest/gtest.h>

namespace {

namespace SE = SpreadsheetExtractors;
using Spreadsheet::Color;
using Spreadsheet::MakeColorRef;
using Spreadsheet::Style;

// Checks how the extraction helpers work out what a cell shows: its font, lock state, alignment,
// blankness, number format and named style. Each test writes formats into the book's shared
// tables, puts the returned indexes on cells, rows or columns, and then asks a helper for the
// effective result. The fixture's book starts with an empty format table and no Normal style, so
// tests that rely on the fallback to Normal call BuildBuiltinStyles first. The sheet and book
// belong to one test, and several tests build on the state their earlier steps left.
class ExtractorsStylesTest : public WorkbookTest::CWorkbookFixture {
protected:
    ExtractorsStylesTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))) {}

    // Returns an index into the book's format table, which is what cells, rows and columns store
    // in place of the format itself.
    std::uint16_t AddFormat(const Style& format) { return book->Styles().FindOrAdd(format); }
    // Creates the row and cell when they are missing, so the returned reference can be used at
    // once. FindCell, used for reading back, can give null.
    Spreadsheet::Cell& Put(std::int32_t row, std::int32_t column, const _st_variant& value)
    {
        Spreadsheet::Cell* cell = sheet.GetCell(row, column, true);
        cell->SetValue(value);
        return *cell;
    }

    Spreadsheet::Datasheet& sheet;
};

TEST_F(ExtractorsStylesTest, NewBookGetsTheTwelveBuiltinStylesOnce)
{
    // What the application does for every book its factory makes.
    auto created = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    created->OnCreated();
    const auto& styles = created->CellStyles();
    // The order is part of the check, since entries are compared by position. It does not follow
    // the numbers: 24 stands before 23, and 11 before 10.
    const std::vector<std::pair<std::int32_t, std::u16string>> expected = {
        {0, u"Normal"},       {26, u"Good"},       {27, u"Bad"},          {28, u"Neutral"},
        {20, u"Input"},       {21, u"Output"},     {22, u"Calculation"},  {24, u"Linked Cell"},
        {23, u"Check Cell"},  {11, u"Warning Text"}, {10, u"Note"},       {53, u"Explanatory Text"}};
    ASSERT_EQ(styles.Count(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(styles.Item(i)->bid, expected[i].first);
        EXPECT_EQ(styles.Item(i)->name, expected[i].second);
        // Only the entry at position 0, Normal, is marked defined; the other eleven are merely on
        // offer.
        EXPECT_EQ(styles.Item(i)->defined, i == 0) << i;
    }
    // Adding the built-in styles must not make a new book count as changed.
    EXPECT_FALSE(created->IsModified());

    // OnCreated has already built the styles, so a second run must find them and leave the count
    // at twelve.
    SE::BuildBuiltinStyles(*created);
    EXPECT_EQ(styles.Count(), expected.size());

    const Style* normal = SE::NormalStyle(created.Get());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->mask, 0xFu);
    const Spreadsheet::Font* font = SE::Font(created.Get(), normal->font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, u"Calibri");
    EXPECT_EQ(font->size, 10);
    EXPECT_EQ(font->fam, 2);
    EXPECT_EQ(font->sch, 2);
    EXPECT_EQ(font->clr, Color(Color::ThemeColor, 1));
    ASSERT_NE(SE::Fill(created.Get(), normal->fill), nullptr);
    EXPECT_EQ(SE::Fill(created.Get(), normal->fill)->GetPattern(), Spreadsheet::Fill::PatternNone);

    // The name is matched without regard to case: "GOOD" finds the style stored as "Good".
    const Style* good = SE::CellStyleFormat(created.Get(), u"GOOD");
    ASSERT_NE(good, nullptr);
    // Only the low four mask bits are compared. Good supplies a fill and a font and leaves the
    // other two parts of those four unset, whereas Normal has all four.
    EXPECT_EQ(good->mask & 0xF, static_cast<std::uint32_t>(Style::MaskFill | Style::MaskFont));
    EXPECT_EQ(SE::Font(created.Get(), good->font)->clr, Color::FromRgb(MakeColorRef(0, 97, 0)));
    const Spreadsheet::Fill* fill = SE::Fill(created.Get(), good->fill);
    EXPECT_EQ(fill->GetPattern(), Spreadsheet::Fill::PatternSolid);
    EXPECT_EQ(fill->Foreground(), Color::FromRgb(MakeColorRef(198, 239, 206)));

    const Style* linked = SE::CellStyleFormat(created.Get(), u"Linked Cell");
    const Spreadsheet::Border* border = SE::Border(created.Get(), linked->border);
    ASSERT_NE(border, nullptr);
    EXPECT_TRUE(border->Bottom() && !border->Top() && !border->Left() && !border->Right());
    EXPECT_EQ(border->Bottom()->Style(), 4);
    const Style* explanatory = SE::CellStyleFormat(created.Get(), u"Explanatory Text");
    EXPECT_EQ(explanatory->mask & 0xF, static_cast<std::uint32_t>(Style::MaskFont));
    EXPECT_TRUE(SE::Font(created.Get(), explanatory->font)->i);
}

TEST_F(ExtractorsStylesTest, FontNeedsTheMaskBitButBuildFontMergesTheFormatsFont)
{
    SE::BuildBuiltinStyles(*book);
    Spreadsheet::Font red;
    red.clr = Color::FromRgb(MakeColorRef(255, 0, 0));
    red.b = true;
    Style format;
    format.font = book->Fonts().FindOrAdd(red); // index without the mask bit
    Spreadsheet::Cell& cell = Put(0, 0, 1.0);
    cell.SetStyle(AddFormat(format), false);

    const Spreadsheet::Font* normalFont = SE::Font(book.Get(), SE::NormalStyle(book.Get())->font);
    // The format names the red font, but its font bit is clear, so the lookup passes over it and
    // returns the very font object Normal uses.
    EXPECT_EQ(SE::Font(&cell), normalFont);
    Spreadsheet::Font built;
    // Unlike the lookup above, this reads the format's font even without the mask bit: red and
    // bold come from the format, while Calibri is filled in from Normal.
    SE::BuildFont(&cell, built);
    EXPECT_EQ(built.clr, red.clr);
    EXPECT_TRUE(built.b);
    EXPECT_EQ(built.name, u"Calibri");
    // No cell was ever put at row 5, column 5; an address without a cell still gets Normal's font.
    EXPECT_EQ(SE::Font(book.Get(), _st_address(sheet.SheetIndex(), {5, 5})), normalFont);
    // The cast picks the overload that takes a cell. A null cell yields a null font, not Normal's.
    EXPECT_EQ(SE::Font(static_cast<const Spreadsheet::Cell*>(nullptr)), nullptr);
}

TEST_F(ExtractorsStylesTest, MergeFontSwitchesOnNeverOffAndSkipsAutomaticColour)
{
    Spreadsheet::Font target;
    target.b = true;
    target.clr = Color::FromRgb(MakeColorRef(1, 2, 3));
    target.name = u"Arial";
    target.size = 12;
    Spreadsheet::Font source; // not bold, automatic colour, no face, no height
    source.i = true;
    // Only the italic flag carries over. The source's unset bold, automatic colour, empty name and
    // missing size each leave the target's value alone.
    SE::MergeFont(target, &source);
    EXPECT_TRUE(target.b);
    EXPECT_TRUE(target.i);
    EXPECT_EQ(target.clr, Color::FromRgb(MakeColorRef(1, 2, 3)));
    EXPECT_EQ(target.name, u"Arial");
    EXPECT_EQ(target.size, 12);
    SE::MergeFont(target, nullptr);
    EXPECT_EQ(target.name, u"Arial");
}

TEST_F(ExtractorsStylesTest, IsLockedFollowsCellRowAndColumnFormats)
{
    // Fills index 0 with a plain format, which the column check further down relies on; the
    // assertion also proves the table was empty.
    ASSERT_EQ(AddFormat(Style()), 0);
    Style unlocked;
    unlocked.SetLocked(false);
    // Taken before entry 0 is unlocked below; a later search for an equal format could match entry
    // 0, which a column treats as no format.
    const std::uint16_t unlockedIndex = AddFormat(unlocked);
    Put(9, 9, 1.0); // used range

    // No cell, no normal style, no row or column format: locked.
    EXPECT_TRUE(SE::IsLocked(sheet, 2, 2));
    // A column format index of 0 counts as none, even when format 0 is unlocked.
    book->Styles().Item(0)->SetLocked(false);
    sheet.GetColumns().SetStyleIndex(3, 3, 0);
    EXPECT_TRUE(SE::IsLocked(sheet, 2, 3));
    sheet.GetColumns().SetStyleIndex(4, 4, unlockedIndex);
    EXPECT_FALSE(SE::IsLocked(sheet, 2, 4));
    // The row's format comes before the column's.
    Style locked;
    locked.SetLocked(true);
    // Column 4 is still unlocked, so a locked answer here can only come from the row.
    sheet.GetRow(2, true)->SetStyleIndex(AddFormat(locked));
    EXPECT_TRUE(SE::IsLocked(sheet, 2, 4));
    // A cell's own format decides first.
    Put(2, 4, 2.0).SetStyle(unlockedIndex, false);
    EXPECT_FALSE(SE::IsLocked(sheet, 2, 4));
}

TEST_F(ExtractorsStylesTest, GeneralAlignmentFollowsTheValueKind)
{
    struct Case {
        _st_variant value;
        std::uint32_t expected;
    };
    const Case cases[] = {{_st_variant(1.5), 0x244}, {_st_variant(true), 0x242}, {_st_variant(u"x"), 0x241}};
    // Runs on past the loop: the three cases fill rows 0 to 2, and the centred cell then takes row
    // 3.
    std::int32_t row = 0;
    for (const Case& c : cases)
        EXPECT_EQ(SE::HorizontalAlignment(&Put(row++, 0, c.value)), c.expected);
    // An explicit code stays as it is.
    Style centred;
    centred.SetHorizontalAlignment(Spreadsheet::Alignment::Center);
    Spreadsheet::Cell& cell = Put(row, 0, 3.0);
    cell.SetStyle(AddFormat(centred), false);
    // Only the horizontal part of the returned code is compared, so its other bits are free to
    // differ.
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(SE::HorizontalAlignment(&cell)), Spreadsheet::Alignment::Center);
    // 576 is 0x240, the three codes above with their last hex digit cleared: without a cell, no
    // value kind adds its part.
    EXPECT_EQ(SE::HorizontalAlignment(nullptr), 576u);
}

TEST_F(ExtractorsStylesTest, BlankValuesAndCells)
{
    EXPECT_TRUE(SE::IsBlankValue(_st_variant()));
    EXPECT_TRUE(SE::IsBlankValue(_st_variant(u"")));
    EXPECT_TRUE(SE::IsBlankValue(_st_variant(u"   ")));
    EXPECT_FALSE(SE::IsBlankValue(_st_variant(u" a ")));
    // Zero is a value, so it is not blank, unlike an empty or all-space text.
    EXPECT_FALSE(SE::IsBlankValue(_st_variant(0.0)));

    EXPECT_TRUE(SE::IsBlankCell(nullptr));
    Spreadsheet::Cell& spaced = Put(0, 0, _st_variant(u"  "));
    EXPECT_TRUE(SE::IsBlankCell(&spaced));
    Style filled;
    filled.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Color::FromRgb(MakeColorRef(9, 9, 9)))));
    spaced.SetStyle(AddFormat(filled), false);
    // The text is still only spaces; the fill alone makes the cell count as not blank.
    EXPECT_FALSE(SE::IsBlankCell(&spaced));
}

TEST_F(ExtractorsStylesTest, NumberFormatOnWholeRowsTouchesOnlyThoseRows)
{
    for (std::int32_t r = 0; r < 4; ++r)
        Put(r, 0, 1.0 * r);
    // Rows are counted from 0 and both ends are included, so rows 1 and 2 change while 0 and 3
    // keep 0xFFFF, the answer for a cell given no number format.
    SE::ApplyNumberFormat(_st_range::EntireRows(1, 2), sheet, 14);
    EXPECT_EQ(SE::NumberFormatId(sheet.FindCell(0, 0)), 0xFFFF);
    EXPECT_EQ(SE::NumberFormatId(sheet.FindCell(1, 0)), 14);
    EXPECT_EQ(SE::NumberFormatId(sheet.FindCell(2, 0)), 14);
    EXPECT_EQ(SE::NumberFormatId(sheet.FindCell(3, 0)), 0xFFFF);
    // The format is stored on the row as well as on its existing cells.
    EXPECT_EQ(book->Styles().Item(sheet.FindRow(2)->StyleIndex())->numFmt, 14);

    // The first row already shows 14: nothing changes, not even the rows below.
    Style other;
    other.SetNumberFormat(3);
    sheet.GetRow(2, true)->SetStyleIndex(AddFormat(other));
    sheet.FindCell(2, 0)->SetStyle(AddFormat(other), false);
    // Counted after the format with 3 was added, so any growth would come from the call below.
    const unsigned formats = book->Styles().Count();
    SE::ApplyNumberFormat(_st_range::EntireRows(1, 2), sheet, 14);
    EXPECT_EQ(SE::NumberFormatId(sheet.FindCell(2, 0)), 3);
    EXPECT_EQ(book->Styles().Count(), formats);
}

TEST_F(ExtractorsStylesTest, CellStyleByNameOrBuiltinNormal)
{
    SE::BuildBuiltinStyles(*book);
    Spreadsheet::Cell& cell = Put(0, 0, 1.0);
    SE::ApplyCellStyle(_st_range({0, 0}), sheet, u"good");
    EXPECT_EQ(SE::CellStyleName(&cell), u"Good");
    EXPECT_EQ(SE::Font(&cell)->clr, Color::FromRgb(MakeColorRef(0, 97, 0)));

    // An unknown name does not fail or keep the old style: the cell goes from Good back to Normal.
    SE::ApplyCellStyle(_st_range({0, 0}), sheet, u"No such style");
    EXPECT_EQ(SE::CellStyleName(&cell), u"Normal");
    EXPECT_EQ(SE::CellStyleName(nullptr), u"Normal");
}

TEST_F(ExtractorsStylesTest, MissingBookRaisesTheCheck)
{
    // A missing book raises an assertion, whereas a missing cell, as in the tests above, gets a
    // default answer.
    EXPECT_THROW(SE::Style(nullptr, 0), CAssertException);
    // The typed zero selects the overload that takes a font index.
    EXPECT_THROW(SE::Font(nullptr, std::uint16_t(0)), CAssertException);
}

} // namespace
