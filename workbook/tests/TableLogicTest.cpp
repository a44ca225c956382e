// Table styles by name and the table rebuild: filters, banding, totals.

#include "WorkbookTestSupport.h"

#include "workbook/BookImpl.h"
#include "workbook/Tables.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/IncrementalStyle.h"
#include "model/Rows.h"
#include "model/Table.h"
#include "model/TableStyle.h"

#include <gtest/gtest.h>

namespace {

using Spreadsheet::IncrementalStyle;
using TableType = TablesLib::CTable<Spreadsheet::Tables::Table>;

class TableLogicTest : public WorkbookTest::CWorkbookFixture {
protected:
    TableLogicTest() : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
    {
        table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
        table->SetOwner(&sheet);
        sheet.GetTables().Insert(table);
    }

    TableType& Table() { return dynamic_cast<TableType&>(*table); }
    const IncrementalStyle* Element(std::int32_t kind)
    {
        auto element = table->GetStyle().Element(kind);
        return element ? static_cast<const IncrementalStyle*>(element->Cast(IncrementalStyle::TypeId())) : nullptr;
    }
    const IncrementalStyle* CellFormat(std::int32_t row, std::int32_t column)
    {
        return book->IncrementalStyles().Item(sheet.FindCell(row, column)->IncrementalStyleIndex());
    }
    void AddColumns(int count)
    {
        for (int i = 0; i < count; ++i)
            table->GetColumns().Add(Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(
                app->GetFactory().CreateTableColumn()));
    }
    // Whether the data cell of the row's second column carries the row
    // stripe of TableStyleMedium2.
    bool Striped(std::int32_t row)
    {
        const IncrementalStyle* format = CellFormat(row, 1);
        const auto stripe = Spreadsheet::Color::FromTheme(4, 0.7999816888943144);
        return format && format->fill && format->fill->Foreground() == stripe;
    }
    void Select(unsigned column, std::initializer_list<_st_variant> values)
    {
        auto criteria = Spreadsheet::MakeShared<TablesLib::CSelectedValues>();
        criteria->values.assign(values.begin(), values.end());
        table->GetColumns().Item(column)->GetFilter().SetCriteria(criteria);
    }

    Spreadsheet::Datasheet& sheet;
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Table> table;
};

TEST_F(TableLogicTest, BuiltInStyleFillsItsElements)
{
    table->GetStyle().SetName(u"tablestylemedium2");
    const IncrementalStyle* header = Element(2);
    ASSERT_TRUE(header && header->fill && header->font);
    EXPECT_EQ(header->fill->Foreground(), Spreadsheet::Color::FromTheme(4, 0.0));
    EXPECT_TRUE(header->font->b);
    EXPECT_EQ(header->font->clr, Spreadsheet::Color::FromTheme(0, 0.0));
    for (std::int32_t stripe : {4, 5}) {
        ASSERT_TRUE(Element(stripe) && Element(stripe)->fill);
        EXPECT_EQ(Element(stripe)->fill->Foreground(), Spreadsheet::Color::FromTheme(4, 0.7999816888943144));
    }
    ASSERT_TRUE(Element(1) && Element(1)->border && Element(1)->border->Left());
    EXPECT_EQ(Element(1)->border->Left()->GetColor(), Spreadsheet::Color::FromTheme(4, 0.3999755851924192));
}

TEST_F(TableLogicTest, BookStylesByNameAndUnknownNames)
{
    table->GetStyle().SetName(u"TableStyleLight1");
    auto descriptor = Spreadsheet::MakeShared<Spreadsheet::Tables::StyleDescriptor>();
    descriptor->name = u"Mine";
    IncrementalStyle mine;
    mine.font = Spreadsheet::MakeShared<Spreadsheet::Font>();
    mine.font->i = true;
    descriptor->elements[2] = book->IncrementalStyles().FindOrAdd(mine);
    book->TableStyleDescriptors().Insert(descriptor);

    table->GetStyle().SetName(u"mine"); // not flagged for tables: elements stay
    EXPECT_NE(Element(4), nullptr);
    table->GetStyle().SetName(u"Other");
    EXPECT_NE(Element(4), nullptr);

    descriptor->table = 1;
    table->GetStyle().SetName(u"MINE");
    EXPECT_EQ(Element(4), nullptr);
    ASSERT_TRUE(Element(2) && Element(2)->font);
    EXPECT_TRUE(Element(2)->font->i);

    book->TableStyleDescriptors().Insert(nullptr);
    EXPECT_THROW(table->GetStyle().SetName(u"Third"), CAssertException);
}

TEST_F(TableLogicTest, RebuildFiltersBandsAndWritesTotals)
{
    // A1:B7: header, five data rows, totals.
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"Kind"));
    sheet.GetCell(0, 1, true)->SetValue(_st_variant(u"Count"));
    const char16_t* kinds[] = {u"x", u"y", u"x", nullptr, u"x"};
    for (std::int32_t i = 0; i < 5; ++i) {
        if (kinds[i])
            sheet.GetCell(i + 1, 0, true)->SetValue(_st_variant(kinds[i]));
        sheet.GetCell(i + 1, 1, true)->SetValue(static_cast<double>(i));
    }
    table->totalsRowCount = 1;
    AddColumns(2);
    table->GetColumns().Item(1)->SetTotalsRowLabel(u"Sum");
    table->GetStyle().SetName(u"TableStyleMedium2");
    table->GetStyle().showRowStripes = 1;
    Select(0, {_st_variant(u"X")});
    table->SetRange(u"A1:B7");
    Table().OnRebuild(TablesLib::TableRows::Filter); // as a change of a filter rebuilds it

    EXPECT_EQ(Table().ResolvedRange().range, _st_range({0, 0}, {6, 1}));
    EXPECT_EQ(Table().ResolvedRange().sheet, sheet.SheetIndex());
    const Spreadsheet::Rows& rows = sheet.GetRows();
    EXPECT_FALSE(rows.IsHidden(1));
    EXPECT_TRUE(rows.IsHidden(2)); // "y"
    EXPECT_FALSE(rows.IsHidden(4)); // no cell in the filtered column
    // Banding counts visible rows: 2, 4, 5, 6 show; the first and third carry the stripe.
    EXPECT_TRUE(Striped(1));
    EXPECT_FALSE(Striped(3));
    EXPECT_TRUE(Striped(4));
    EXPECT_FALSE(Striped(5));
    const IncrementalStyle* header = CellFormat(0, 0);
    ASSERT_TRUE(header && header->font);
    EXPECT_TRUE(header->font->b);
    EXPECT_EQ(sheet.FindCell(6, 1)->Value(), _st_variant(u"Sum"));

    sheet.GetCell(6, 1, true)->SetValue(_st_variant(u"typed over"));
    Select(0, {});
    Table().OnRebuild(TablesLib::TableRows::Filter);
    EXPECT_FALSE(rows.IsHidden(2));
    EXPECT_EQ(sheet.FindCell(6, 1)->Value(), _st_variant(u"Sum"));

    table->GetColumns().Insert(nullptr);
    try {
        Table().OnRebuild(TablesLib::TableRows::Filter);
        FAIL() << "a missing column was passed over";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"OnRebuild: Invalid column");
    }
}

TEST_F(TableLogicTest, TheOpenKeepsTheRowsAsTheFileHidThem)
{
    // A1:B6: header and five data rows; the file hid rows 3 and 5, one by
    // hand and one by a filter the load keeps only as its list.
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"Kind"));
    sheet.GetCell(0, 1, true)->SetValue(_st_variant(u"Count"));
    for (std::int32_t i = 1; i <= 5; ++i) {
        sheet.GetCell(i, 0, true)->SetValue(_st_variant(i == 4 ? u"y" : u"x"));
        sheet.GetCell(i, 1, true)->SetValue(static_cast<double>(i));
    }
    AddColumns(2);
    table->GetColumns().Item(0)->GetFilter().SetValues({_st_variant(u"x")});
    table->GetStyle().SetName(u"TableStyleMedium2");
    table->GetStyle().showRowStripes = 1;
    table->SetRange(u"A1:B6");
    sheet.GetRows().SetHidden(std::vector<std::int32_t>{2, 4}, true);
    WbLib::CBookImpl::Of(book.Get())->CompleteLoad();

    const Spreadsheet::Rows& rows = sheet.GetRows();
    for (std::int32_t row = 0; row <= 5; ++row)
        EXPECT_EQ(rows.IsHidden(row), row == 2 || row == 4) << row;
    // Banding counts the rows shown: 2, 4 and 6; the first and third carry the stripe.
    EXPECT_TRUE(Striped(1));
    EXPECT_FALSE(Striped(3));
    EXPECT_TRUE(Striped(5));
}

// Row stripes follow the rows' places among the visible rows, so a row
// without cells still takes its band; a filtered row gives up its band.
// Each of several one-column tables side by side is banded on its own.
TEST_F(TableLogicTest, RowStripesFollowPlacesNotTheRowsThatExist)
{
    AddColumns(1);
    table->GetStyle().SetName(u"TableStyleMedium2");
    table->GetStyle().showRowStripes = 1;
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"Head"));
    // Row 4 (index 3) holds nothing; row 6 (index 5) is filtered out.
    for (std::int32_t row : {1, 2, 4, 5, 6, 7})
        sheet.GetCell(row, 0, true)->SetValue(_st_variant(row == 5 ? u"out" : u"in"));
    Select(0, {_st_variant(u"in")});
    table->SetRange(u"A1:A8");
    Table().OnRebuild(TablesLib::TableRows::Filter);
    const auto stripe = Spreadsheet::Color::FromTheme(4, 0.7999816888943144);
    const struct {
        std::int32_t row;
        bool striped;
    } cases[] = {{1, true}, {2, false}, {4, false}, {6, true}, {7, false}};
    for (const auto& c : cases) {
        const IncrementalStyle* format = CellFormat(c.row, 0);
        EXPECT_EQ(format && format->fill && format->fill->Foreground() == stripe, c.striped) << "row " << c.row;
    }
    EXPECT_TRUE(sheet.GetRows().IsHidden(5));
}

// A table wider than a row's quick walk and taller than its rows: only the
// rows and cells there are visited, each cell by its column wherever the
// grid keeps it, and the banding counts the rows that show.
TEST_F(TableLogicTest, WideTallTableStylesAndFiltersTheCellsThere)
{
    constexpr std::int32_t Width = 70;
    const std::int32_t dataRows[] = {1, 2, 3, 500000};
    for (std::int32_t row : dataRows)
        for (std::int32_t column : {0, 40, Width - 1})
            sheet.GetCell(row, column, true)->SetValue(_st_variant(row == 2 ? u"out" : u"in"));
    // Columns made before the cells to their left: the grid's order is not theirs.
    sheet.GetColumns().InsertRange(0, 1);
    for (std::int32_t row : dataRows)
        sheet.GetCell(row, 0, true)->SetValue(_st_variant(1.0));
    sheet.GetCell(0, 0, true)->SetValue(_st_variant(u"Head"));
    AddColumns(Width + 1);
    table->GetStyle().SetName(u"TableStyleMedium2");
    table->GetStyle().showRowStripes = 1;
    Select(41, {_st_variant(u"in")});
    table->SetRange(u"A1:BS" + Utils::DecodeUtf8(std::to_string(_st_range::LastRow + 1)));
    Table().OnRebuild(TablesLib::TableRows::Filter);

    const Spreadsheet::Rows& rows = sheet.GetRows();
    EXPECT_TRUE(rows.IsHidden(2));
    // The hidden row's cells left of its filtered column took their format
    // before the filter hid it, the leftmost made last included.
    EXPECT_NE(CellFormat(2, 0), nullptr);
    EXPECT_EQ(CellFormat(2, Width), nullptr);
    for (std::int32_t row : {1, 3, 500000})
        EXPECT_FALSE(rows.IsHidden(row)) << row;
    const auto stripe = Spreadsheet::Color::FromTheme(4, 0.7999816888943144);
    auto striped = [&](std::int32_t row, std::int32_t column) {
        const IncrementalStyle* format = CellFormat(row, column);
        return format && format->fill && format->fill->Foreground() == stripe;
    };
    // Rows 2, 4 and 500001 show: the first and third carry the stripe, in
    // every column with a cell, the last one included.
    for (std::int32_t column : {0, 1, 41, Width}) {
        EXPECT_TRUE(striped(1, column)) << column;
        EXPECT_FALSE(striped(3, column)) << column;
        EXPECT_TRUE(striped(500000, column)) << column;
    }
}

// Columns with data, header and totals formats of their own beside columns
// without: each cell takes its own column's overlay, under the stripes.
TEST_F(TableLogicTest, EachColumnsOwnFormatsReachItsCells)
{
    constexpr std::int32_t Width = 6;
    for (std::int32_t column = 0; column < Width; ++column)
        for (std::int32_t row = 0; row <= 4; ++row)
            sheet.GetCell(row, column, true)->SetValue(_st_variant(row == 0 ? u"Head" : u"x"));
    AddColumns(Width);
    auto formatWith = [&](std::uint16_t numberFormat) {
        IncrementalStyle format;
        format.numFmt = numberFormat;
        return book->IncrementalStyles().FindOrAdd(format);
    };
    auto& columns = table->GetColumns();
    columns.Item(1)->GetStyleSet().data = formatWith(10);
    columns.Item(4)->GetStyleSet().data = formatWith(11);
    columns.Item(2)->GetStyleSet().header = formatWith(12);
    columns.Item(5)->GetStyleSet().totalRow = formatWith(13);
    table->totalsRowCount = 1;
    table->GetStyle().SetName(u"TableStyleMedium2");
    table->GetStyle().showRowStripes = 1;
    table->SetRange(u"A1:F5");
    Table().OnRebuild(TablesLib::TableRows::Filter);

    auto numberFormat = [&](std::int32_t row, std::int32_t column) {
        const IncrementalStyle* format = CellFormat(row, column);
        return format ? format->numFmt : Utils::Invalid<std::uint16_t>;
    };
    const std::uint16_t none = Utils::Invalid<std::uint16_t>;
    for (std::int32_t row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ((std::vector<std::uint16_t>{numberFormat(row, 0), numberFormat(row, 1), numberFormat(row, 4)}),
                  (std::vector<std::uint16_t>{none, 10, 11}));
        EXPECT_EQ(Striped(row), row % 2 == 1) << "the stripe stays under a column's own format";
    }
    EXPECT_EQ(numberFormat(0, 2), 12);
    EXPECT_EQ(numberFormat(0, 1), none);
    EXPECT_EQ(numberFormat(4, 5), 13);
    EXPECT_EQ(numberFormat(4, 4), none);
}

} // namespace
