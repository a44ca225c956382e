// The advanced filter by criteria ranges and the row sort.

#include "WorkbookTestSupport.h"

#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Filter.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/ArrayFormulas.h"
#include "model/Exception.h"
#include "model/Rows.h"
#include "model/SharedFormulas.h"
#include "model/SortSettings.h"
#include "model/Style.h"

#include <gtest/gtest.h>

namespace {

namespace SE = SpreadsheetExtractors;

class FilterSortTest : public WorkbookTest::CWorkbookFixture {
protected:
    FilterSortTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))) {}

    void Put(std::int32_t row, std::int32_t column, const _st_variant& value)
    {
        sheet.GetCell(row, column, true)->SetValue(value);
    }
    const _st_variant& Get(std::int32_t row, std::int32_t column)
    {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? cell->Value() : _st_variant::Empty();
    }
    // A1:B6: Name, Size; rows of data below.
    void List()
    {
        Put(0, 0, u"Name");
        Put(0, 1, u"Size");
        const std::pair<const char16_t*, double> rows[] = {{u"AB", 5}, {u"abc", 7}, {u"Abacus", 5}, {u"b", 5}};
        for (std::int32_t i = 0; i < 4; ++i) {
            Put(i + 1, 0, rows[i].first);
            Put(i + 1, 1, rows[i].second);
        }
        Put(5, 1, 5.0); // no name
    }
    _st_ref Ref(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2) const
    {
        return _st_ref(sheet.SheetIndex(), _st_range({r1, c1}, {r2, c2}));
    }
    std::vector<bool> Hidden()
    {
        std::vector<bool> out;
        for (std::int32_t row = 1; row <= 5; ++row)
            out.push_back(sheet.GetRows().IsHidden(row));
        return out;
    }

    Spreadsheet::Datasheet& sheet;
};

TEST_F(FilterSortTest, ValuesMatchByEqualityPrefixAndNumberText)
{
    struct Case {
        _st_variant criterion, value;
        bool match;
    };
    const Case cases[] = {
        {u"ab", u"AB", true},      {u"ab", u"abc", true},  {u"ab", u"Abacus", true}, {u"ab", u"b", false},
        {u"5", 5.0, true},         {5.0, u"5", true},      {u"5", 5.5, false},       {u"x", 0.0, false},
        {_st_variant(), _st_variant(), true}, {_st_variant(), u"a", false}, {true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SE::ValuesMatch(c.criterion, c.value), c.match)
            << Utils::ToUtf8(c.criterion.ToString()) << " / " << Utils::ToUtf8(c.value.ToString());
}

TEST_F(FilterSortTest, FilterInPlaceByAlternativesAndTogether)
{
    List();
    // Criteria in D1:E3: Name ab or b, and Size 5.
    Put(0, 3, u"name");
    Put(1, 3, u"ab");
    Put(2, 3, u"b");
    SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterInPlace, Ref(0, 3, 2, 3), _st_ref());
    EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, false, false, true}));

    Put(0, 4, u"Size");
    Put(1, 4, 5.0);
    SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterInPlace, Ref(0, 3, 2, 4), _st_ref());
    EXPECT_EQ(Hidden(), (std::vector<bool>{false, true, false, false, true}));
    EXPECT_FALSE(sheet.GetRows().IsHidden(0));

    // An empty criterion under Name selects the row without a name.
    Put(3, 3, _st_variant(u""));
    sheet.GetCell(3, 3, true)->SetValue(_st_variant());
    SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterInPlace, Ref(0, 3, 3, 3), _st_ref());
    EXPECT_FALSE(sheet.GetRows().IsHidden(5));

    // No criteria column names a list column: everything shows.
    SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterInPlace, Ref(0, 6, 1, 6), _st_ref());
    EXPECT_EQ(Hidden(), (std::vector<bool>(5, false)));
}

TEST_F(FilterSortTest, FilterCopyClearsTheOldRegionThenWritesHeaderAndRows)
{
    List();
    Put(0, 3, u"Size");
    Put(1, 3, 7.0);
    for (std::int32_t row = 10; row < 14; ++row)
        Put(row, 0, u"old");
    SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterCopy, Ref(0, 3, 1, 3), Ref(10, 0, 10, 0));
    EXPECT_EQ(Get(10, 0), _st_variant(u"Name"));
    EXPECT_EQ(Get(10, 1), _st_variant(u"Size"));
    EXPECT_EQ(Get(11, 0), _st_variant(u"abc"));
    EXPECT_EQ(Get(11, 1), _st_variant(7.0));
    EXPECT_TRUE(Get(12, 0).IsEmpty());
    EXPECT_TRUE(Get(13, 0).IsEmpty());

    try {
        SE::AdvancedFilter(Ref(0, 0, 5, 1), *book, SE::FilterCopy, Ref(0, 3, 1, 3), _st_ref());
        FAIL() << "copied without a place to copy to";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"AdvancedFilter: Invalid worksheet");
    }
}

TEST_F(FilterSortTest, SortMovesWholeRowsStablyAroundHiddenOnes)
{
    // Rows 2..10 (1-based), key column B; C marks the original row.
    const _st_variant keys[] = {3.0, _st_variant(), 1.0, 2.0, u"b", 1.0, 9.0, true, 2.0};
    for (std::int32_t i = 0; i < 9; ++i) {
        if (!keys[i].IsEmpty())
            Put(i + 1, 1, keys[i]);
        Put(i + 1, 2, static_cast<double>(i + 2));
    }
    sheet.GetRows().SetHidden(7, 7, true); // row 8 (key 9) stays
    sheet.GetRows().SetHeight(3, 3, 900);  // row 4 (key 1) keeps its height
    Spreadsheet::Style bold;
    bold.SetFont(0);
    sheet.GetRow(3, true)->SetStyleIndex(book->Styles().FindOrAdd(bold));
    SE::Sort::SortRange({1}, sheet, {true, 1, 9});
    std::vector<double> order;
    for (std::int32_t row = 1; row <= 9; ++row)
        order.push_back(Get(row, 2).ToDouble());
    // Numbers (equal keys keep their order), then the text, TRUE, the empty key last.
    EXPECT_EQ(order, (std::vector<double>{4, 7, 5, 10, 2, 6, 8, 9, 3}));
    EXPECT_EQ(sheet.GetRows().Height(1), 900);
    EXPECT_EQ(sheet.FindRow(1)->StyleIndex(), book->Styles().FindOrAdd(bold));

    SE::Sort::SortRange({1}, sheet, {false, 1, 9});
    EXPECT_TRUE(Get(1, 1).IsEmpty()); // descending: the empty key first
    EXPECT_EQ(Get(7, 2), _st_variant(8.0));
}

TEST_F(FilterSortTest, EqualKeysKeepTheirOrderPastSixteenRows)
{
    // 40 rows of keys 2, 1, 2, 1, ...; C numbers them in their first order.
    for (std::int32_t row = 1; row <= 40; ++row) {
        Put(row, 1, row % 2 == 0 ? 1.0 : 2.0);
        Put(row, 2, static_cast<double>(row));
    }
    SE::Sort::SortRange({1}, sheet, {true, 1, 40});
    std::vector<double> order, expected;
    for (std::int32_t row = 1; row <= 40; ++row)
        order.push_back(Get(row, 2).ToDouble());
    for (int first : {2, 1})
        for (int row = first; row <= 40; row += 2)
            expected.push_back(row);
    EXPECT_EQ(order, expected);
}

TEST_F(FilterSortTest, SortedFormulasReadTheirOwnRows)
{
    const double keys[] = {3, 1, 2};
    for (std::int32_t row = 1; row <= 3; ++row) {
        Put(row, 1, keys[row - 1]);
        sheet.GetCell(row, 2, true)->SetFormula(u"=B" + std::u16string(1, static_cast<char16_t>(u'1' + row)) + u"*2");
    }
    sheet.GetCell(0, 5, true)->SetFormula(u"=B3");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Get(0, 5), _st_variant(1.0));
    SE::Sort::SortRange({1}, sheet, {true, 1, 3});
    EXPECT_EQ(book->CellFormulaText(*sheet.FindCell(1, 2)), u"=B2*2");
    EXPECT_EQ(Get(1, 2), _st_variant(2.0));
    EXPECT_EQ(Get(3, 2), _st_variant(6.0));
    EXPECT_EQ(Get(0, 5), _st_variant(2.0)); // the reader outside shows the new B3
}

// A sort of the rows a sheet's Sort settings name moves whole rows: an array
// formula whose rows all land one below another in their order moves with
// them and reads its new rows; one the sort would part, within the sorted
// rows or across their edge, refuses the sort before any row moves.
TEST_F(FilterSortTest, ArrayFormulasMoveWholeWithTheirRowsOrRefuseTheSort)
{
    struct CCase {
        const char* name;
        double keys[4];
        _st_range array;
        std::int32_t lastRow;
        bool refused;
        _st_range after;
    };
    const CCase cases[] = {
        {"two rows the sort parts", {4, 3, 2, 1}, _st_range({0, 3}, {1, 3}), 3, true, _st_range({0, 3}, {1, 3})},
        {"cut by the sorted rows' edge", {3, 2, 1, 0}, _st_range({2, 3}, {3, 3}), 2, true, _st_range({2, 3}, {3, 3})},
        {"one row, which moves", {4, 3, 2, 1}, _st_range({1, 3}, {1, 4}), 3, false, _st_range({2, 3}, {2, 4})},
        {"rows the sort leaves", {2, 1, 3, 4}, _st_range({2, 3}, {3, 3}), 3, false, _st_range({2, 3}, {3, 3})},
    };
    const auto rowText = [](std::int32_t row) { return Utils::DecodeUtf8(std::to_string(row + 1)); };
    // C of the range's rows, times 2: each member reads its own row.
    const auto formulaOver = [&](const _st_range& range) {
        return u"=C" + rowText(range.first.row) +
               (range.last.row != range.first.row ? u":C" + rowText(range.last.row) : std::u16string()) + u"*2";
    };
    std::uint32_t number = 0;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto& data = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Rows" + rowText(number++)));
        // B holds the keys, C numbers the rows in their first order.
        for (std::int32_t row = 0; row < 4; ++row) {
            data.GetCell(row, 1, true)->SetValue(_st_variant(c.keys[row]));
            data.GetCell(row, 2, true)->SetValue(_st_variant(10.0 * (row + 1)));
        }
        const std::uint16_t index = data.GetArrayFormulas().Add(c.array);
        data.GetArrayFormulas().Item(index)->SetFormula(formulaOver(c.array));
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        auto field = Spreadsheet::MakeShared<Spreadsheet::Sort::Field>();
        field->key = _st_ref(data.SheetIndex(), _st_range({0, 1}, {0, 1}));
        data.GetSort().GetFields().Insert(field);
        data.GetSort().range = _st_range({0, 0}, {c.lastRow, 4});
        if (c.refused) {
            try {
                SE::Sort::ApplySortSettings(data.GetSort());
                ADD_FAILURE() << "the sort was not refused";
            } catch (const Spreadsheet::Exception& refused) {
                EXPECT_EQ(refused.Message().rfind(u"Can't change part of the array ", 0), 0u)
                    << Utils::ToUtf8(refused.Message());
            }
            for (std::int32_t row = 0; row < 4; ++row)
                EXPECT_EQ(data.FindCell(row, 2)->Value(), _st_variant(10.0 * (row + 1)));
        } else {
            SE::Sort::ApplySortSettings(data.GetSort());
        }
        const Spreadsheet::ArrayFormula& array = *data.GetArrayFormulas().Item(index);
        EXPECT_EQ(array.Range(), c.after);
        EXPECT_EQ(array.FormulaText(), formulaOver(c.after));
        for (std::int32_t row = 0; row < 4; ++row)
            for (std::int32_t column = 3; column <= 4; ++column) {
                const Spreadsheet::Cell* cell = data.FindCell(row, column);
                const bool member = c.after.Contains({row, column});
                EXPECT_EQ(cell && (cell->GetFlags() & Spreadsheet::Cell::ArrayMember), member) << row << " " << column;
                if (member)
                    EXPECT_EQ(cell->Value().ToDouble(), data.FindCell(row, 2)->Value().ToDouble() * 2) << row;
            }
    }
}

// A shared formula is the cells' formula stored once, over its range: a
// member the sort moves elsewhere keeps its formula as its own, so that
// every member a save writes lies in its formula's range.
TEST_F(FilterSortTest, MovedMembersOfASharedFormulaKeepTheirFormulasAsTheirOwn)
{
    const double keys[] = {1, 5, 2, 3};
    for (std::int32_t row = 0; row < 4; ++row)
        Put(row, 1, keys[row]);
    WbLib::SetSharedFormula(sheet, _st_range({0, 2}, {2, 2}), u"=B1*2");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // Rows 2 to 4 only: the first member stays, the second goes to row 4.
    SE::Sort::SortRange({1}, sheet, {true, 1, 3});
    const double sorted[] = {1, 2, 3, 5};
    for (std::int32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Get(row, 1).ToDouble(), sorted[row]);
        const Spreadsheet::Cell* cell = sheet.FindCell(row, 2);
        if (row == 2) {
            EXPECT_FALSE(cell && cell->HasFormula());
            continue;
        }
        ASSERT_TRUE(cell && cell->HasFormula());
        EXPECT_EQ(cell->FormulaText(), u"=B" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*2");
        EXPECT_EQ(cell->Value().ToDouble(), sorted[row] * 2);
        if (const std::uint16_t shared = cell->SharedFormulaIndex(); shared != Spreadsheet::Cell::NoIndex)
            EXPECT_TRUE(sheet.GetSharedFormulas().Item(shared)->Range().Contains({row, 2}));
    }
}

} // namespace
