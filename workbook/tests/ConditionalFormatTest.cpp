#include "workbook/BookImpl.h"
#include "workbook/Clipboard.h"
#include "workbook/ConditionalFormatAreaIndex.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/FormulaOwners.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "workbook/Validation.h"
#include "workbook/extractors/Filter.h"

#include "foundation/Utf.h"
#include "model/Columns.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/Names.h"
#include "model/Rows.h"
#include "model/ValidationRules.h"
#include "platform/Clipboard.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace WorkbookTest {

namespace CF = Spreadsheet::ConditionalFormatting;
namespace CFR = Spreadsheet::ConditionalFormatting::Rules;
using CF::ValueObject;
using Spreadsheet::SharedPtr;

class ConditionalFormatFixture : public CWorkbookFixture {
protected:
    static constexpr std::uint16_t None = 0xFFFF;

    ConditionalFormatFixture()
        : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))), impl(*WbLib::CBookImpl::Of(book.Get()))
    {
    }

    void Set(int32_t row, int32_t column, const _st_variant& value)
    {
        sheet.GetCell(row, column, true)->SetValue(value);
    }
    void Column(int32_t column, std::initializer_list<double> values)
    {
        int32_t row = 0;
        for (double v : values)
            Set(row++, column, v);
    }
    std::uint16_t Overlay(int32_t row, int32_t column) const
    {
        // An empty position makes no cell: it shows what drawing it asks.
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? cell->IncrementalStyleIndex()
                    : WbLib::ConditionalFormatting::EmptyPositionOverlay(sheet, {row, column});
    }
    const Spreadsheet::IncrementalStyle& OverlayAt(int32_t row, int32_t column)
    {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        const Spreadsheet::IncrementalStyle* style =
            cell ? cell->Overlay() : book->IncrementalStyles().Item(Overlay(row, column));
        EXPECT_NE(style, nullptr);
        static const Spreadsheet::IncrementalStyle empty;
        return style ? *style : empty;
    }
    std::uint32_t FillAt(int32_t row, int32_t column)
    {
        const auto& style = OverlayAt(row, column);
        return style.fill ? style.fill->Foreground().Clr & 0xFFFFFF : 0xFFFFFFFFu;
    }
    Spreadsheet::Expression* Expr(const std::u16string& text)
    {
        const std::int32_t index = book->GetExpressions().Add();
        auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book->GetExpressions().Item(static_cast<unsigned>(index)));
        expression.SetSheet(sheet.SheetIndex());
        expression.SetFormula(text);
        return &expression;
    }
    CF::Item& NewItem(std::vector<_st_range> ranges)
    {
        auto item = SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
        item->Ranges() = std::move(ranges);
        sheet.GetConditionalFormats().Add(item);
        return *item;
    }
    template <class T>
    T& AddRule(CF::Item& item, T* created, std::uint16_t dxf, std::int32_t priority)
    {
        auto rule = SharedPtr<CFR::Rule>::Adopt(created);
        created->dxf = dxf;
        created->priority = priority;
        item.GetRules().Add(rule);
        return *created;
    }
    CFR::CellIs& AddCellIs(CF::Item& item, std::int32_t op, const std::u16string& formula, std::uint16_t dxf,
                           std::int32_t priority)
    {
        auto& rule = AddRule(item, app->GetFactory().CreateCellIs(), dxf, priority);
        rule.op = op;
        rule.SetFormula1(Expr(formula));
        return rule;
    }
    static void AddPoint(CFR::RuleVO& rule, std::uint16_t type, double value = 0, bool orEqual = false)
    {
        auto point = SharedPtr<ValueObject>::Adopt(new ValueObject);
        point->type = type;
        point->value = _st_variant(value);
        point->value32 = orEqual ? 1 : 0;
        rule.Values().Insert(point);
    }
    void ApplyAll(CF::Item& item) { WbLib::ConditionalFormatting::ApplyAll(item); }
    // A scale from blue at the lowest number to green at the highest.
    CFR::ColorScale& AddLowToHighScale(CF::Item& item, std::int32_t priority)
    {
        auto& colors = AddRule(item, app->GetFactory().CreateColorScale(), None, priority);
        AddPoint(colors, ValueObject::TypeMinimum);
        AddPoint(colors, ValueObject::TypeMaximum);
        colors.AddColor(Spreadsheet::Color::FromRgb(0x0000FF));
        colors.AddColor(Spreadsheet::Color::FromRgb(0x00FF00));
        return colors;
    }
    // No item, and the block from A1 empty, for the next case of a table.
    void StartOver(int32_t rows, int32_t columns)
    {
        while (sheet.GetConditionalFormats().Count() > 0)
            sheet.GetConditionalFormats().RemoveAt(0);
        // Formulas go too: one an earlier case moved would feed the next.
        ClipboardLib::ClearRange(sheet, _st_range({0, 0}, {rows - 1, columns - 1}), ClipboardLib::ClearContents);
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < columns; ++column)
                sheet.GetCell(row, column, true)->SetValue(_st_variant());
    }
    // What drawing the block from A1 shows: the format, else the made fill.
    using Shown = std::vector<std::tuple<int32_t, int32_t, std::uint16_t, std::uint32_t>>;
    Shown ReadBlock(int32_t rows, int32_t columns)
    {
        Shown shown;
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < columns; ++column) {
                const Spreadsheet::Cell* made = sheet.FindCell(row, column);
                const Spreadsheet::IncrementalStyle* look = made ? made->MadeLook() : nullptr;
                shown.emplace_back(row, column, Overlay(row, column),
                                   look && look->fill ? look->fill->Foreground().Clr & 0xFFFFFF : 0xFFFFFFFFu);
            }
        return shown;
    }
    // What the block shows now against what it shows after a refresh of
    // every item.
    void ExpectAsAfterAFullRefresh(int32_t rows, int32_t columns, const char* edit)
    {
        const Shown afterEdit = ReadBlock(rows, columns);
        impl.RefreshConditionalFormats();
        const Shown afterRefresh = ReadBlock(rows, columns);
        for (std::size_t k = 0; k < afterEdit.size(); ++k)
            EXPECT_EQ(afterEdit[k], afterRefresh[k])
                << edit << ": row " << std::get<0>(afterEdit[k]) + 1 << ", column " << std::get<1>(afterEdit[k]) + 1;
    }

    Spreadsheet::Datasheet& sheet;
    WbLib::CBookImpl& impl;
};

// ---- Cell rules.

TEST_F(ConditionalFormatFixture, LaterMatchingCellIsRuleWinsAndEarlierShowsWhenItStops)
{
    Set(0, 0, 7.0);
    CF::Item& item = NewItem({_st_range({0, 0}, {1, 0})});
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=1", 11, 2);  // earlier in the list
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=5", 12, 1);  // priority 1: last, wins
    ApplyAll(item);
    EXPECT_EQ(Overlay(0, 0), 12);
    EXPECT_EQ(Overlay(1, 0), None) << "an empty cell compares as 0";
    Set(0, 0, 3.0);
    ApplyAll(item);
    EXPECT_EQ(Overlay(0, 0), 11);
    Set(0, 0, 0.0);
    ApplyAll(item);
    EXPECT_EQ(Overlay(0, 0), None);
}

TEST_F(ConditionalFormatFixture, ACellIsBoundThatIsACellReferenceReadsTheCellsValue)
{
    Set(0, 4, 10.0); // E1
    Set(0, 0, 15.0);
    Set(1, 0, 5.0);
    CF::Item& item = NewItem({_st_range({0, 0}, {1, 0})});
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=$E$1", 11, 1);
    ApplyAll(item);
    EXPECT_EQ(Overlay(0, 0), 11);
    EXPECT_EQ(Overlay(1, 0), None);
}

// An item listing whole columns beside a long column of data marks the
// cells of its columns wherever they stand, rule by rule, and none beside.
TEST_F(ConditionalFormatFixture, WholeColumnRangesMarkTheirCellsDownTheSheet)
{
    const int32_t rows[] = {0, 700, 250000, _st_range::LastRow};
    double value = 1;
    for (int32_t row : rows)
        for (int32_t column = 0; column < 4; ++column)
            Set(row, column, value++);
    CF::Item& item = NewItem({_st_range::EntireColumns(1, 1), _st_range::EntireColumns(3, 3)});
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=6", 21, 2);
    auto& top = AddRule(item, app->GetFactory().CreateTop10(), 22, 1);
    top.rank = 2;
    top.bottom = 1;
    ApplyAll(item);
    for (int32_t row : rows)
        for (int32_t column = 0; column < 4; ++column) {
            const double v = sheet.FindCell(row, column)->Value().ToDouble();
            const std::uint16_t expected = column % 2 == 0 ? None : v <= 4 ? 22 : v > 6 ? 21 : None;
            EXPECT_EQ(Overlay(row, column), expected) << row << "," << column << " holds " << v;
        }
}

TEST_F(ConditionalFormatFixture, CellIsOperatorsErrorsAndEmptyCells)
{
    struct Case {
        std::int32_t op;
        std::u16string first;
        std::u16string second;
        _st_variant value;
        bool matches;
    };
    const Case cases[] = {
        {CFR::CellIs::Between, u"=1", u"=5", _st_variant(5.0), true},
        {CFR::CellIs::Between, u"=1", u"=5", _st_variant(6.0), false},
        {CFR::CellIs::NotBetween, u"=1", u"=5", _st_variant(0.5), true},
        {CFR::CellIs::Equal, u"=\"abc\"", u"", _st_variant(u"ABC"), true},
        {CFR::CellIs::LessThan, u"=1", u"", _st_variant(), true}, // empty is 0
        {CFR::CellIs::GreaterThanOrEqual, u"=0", u"", _st_variant(), true},
        {CFR::CellIs::NotEqual, u"=1/0", u"", _st_variant(3.0), false}, // error: nothing
        {CFR::CellIs::GreaterThan, u"=1", u"", _st_variant(u"text"), true}, // text after numbers
    };
    for (const Case& c : cases) {
        sheet.GetCell(0, 0, true)->SetValue(c.value);
        sheet.GetCell(0, 0, true)->SetIncrementalStyle(None);
        CF::Item& item = NewItem({_st_range({0, 0}, {0, 0})});
        auto& rule = AddCellIs(item, c.op, c.first, 3, 1);
        if (!c.second.empty())
            rule.SetFormula2(Expr(c.second));
        ApplyAll(item);
        EXPECT_EQ(Overlay(0, 0) == 3, c.matches) << "op " << c.op << " value " << Utils::ToUtf8(c.value.ToString());
        sheet.GetConditionalFormats().RemoveAt(sheet.GetConditionalFormats().Count() - 1);
    }
}

TEST_F(ConditionalFormatFixture, BlanksTextAndErrors)
{
    const _st_variant values[] = {_st_variant(u" "), _st_variant(u""), _st_variant(u"\t\n"),
                                  _st_variant(u"\u00A0"), _st_variant(u"ABCD"), _st_variant(u"XABC")};
    for (int32_t row = 0; row < 6; ++row)
        Set(row, 0, values[row]);
    Set(6, 0, _st_variant::Error(7));
    CF::Item& blanks = NewItem({_st_range({0, 0}, {7, 0})});
    AddRule(blanks, app->GetFactory().CreateContainsBlanks(), 1, 1);
    ApplyAll(blanks);
    const bool blank[] = {true, true, true, false, false, false, false, true};
    for (int32_t row = 0; row < 8; ++row)
        EXPECT_EQ(Overlay(row, 0) == 1, blank[row]) << "row " << row;

    CF::Item& notBlanks = NewItem({_st_range({0, 0}, {7, 0})});
    AddRule(notBlanks, app->GetFactory().CreateNotContainsBlanks(), 2, 1);
    ApplyAll(notBlanks);
    for (int32_t row = 0; row < 8; ++row)
        EXPECT_EQ(Overlay(row, 0) == 2, !blank[row]) << "row " << row;

    CF::Item& begins = NewItem({_st_range({0, 0}, {7, 0})});
    auto& text = AddRule(begins, app->GetFactory().CreateContainsText(), 4, 1);
    text.op = CFR::ContainsText::BeginsWith;
    text.text = u"abc";
    ApplyAll(begins);
    EXPECT_EQ(Overlay(4, 0), 4);
    EXPECT_NE(Overlay(5, 0), 4);
    EXPECT_NE(Overlay(6, 0), 4) << "an error matches no text rule";

    CF::Item& notContains = NewItem({_st_range({6, 0}, {6, 0})});
    auto& absent = AddRule(notContains, app->GetFactory().CreateContainsText(), 5, 1);
    absent.op = CFR::ContainsText::NotContains;
    absent.text = u"zzz";
    ApplyAll(notContains);
    EXPECT_NE(Overlay(6, 0), 5);
}

// ---- Whole-range rules.

TEST_F(ConditionalFormatFixture, AboveAndBelowAverage)
{
    Column(0, {1, 2, 3});
    CF::Item& above = NewItem({_st_range({0, 0}, {2, 0})});
    AddRule(above, app->GetFactory().CreateAboveAverage(), 7, 1);
    ApplyAll(above);
    EXPECT_EQ(Overlay(0, 0), None);
    EXPECT_EQ(Overlay(1, 0), None);
    EXPECT_EQ(Overlay(2, 0), 7);

    Column(1, {1, 2, 3});
    CF::Item& below = NewItem({_st_range({0, 1}, {2, 1})});
    AddRule(below, app->GetFactory().CreateAboveAverage(), 8, 1).above = 0;
    ApplyAll(below);
    EXPECT_EQ(Overlay(0, 1), 8);
    EXPECT_EQ(Overlay(1, 1), None);
    EXPECT_EQ(Overlay(2, 1), None);
}

// Ranges of one item that share cells count each cell once: no cell is a
// duplicate of itself, and an average weighs each value once.
TEST_F(ConditionalFormatFixture, RangesThatShareCellsCountEachCellOnce)
{
    Column(2, {0, 4, 4.5, 3.1}); // the average is 2.9; counted twice, 3.35
    const std::vector<_st_range> overlapping = {_st_range({0, 2}, {2, 2}), _st_range({1, 2}, {3, 2})};
    CF::Item& duplicates = NewItem(overlapping);
    AddRule(duplicates, app->GetFactory().CreateDuplicateValues(), 6, 1);
    ApplyAll(duplicates);
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(Overlay(row, 2), None) << row;
    CF::Item& above = NewItem(overlapping);
    AddRule(above, app->GetFactory().CreateAboveAverage(), 7, 1);
    ApplyAll(above);
    EXPECT_EQ(Overlay(0, 2), None);
    EXPECT_EQ(Overlay(1, 2), 7);
    EXPECT_EQ(Overlay(2, 2), 7);
    EXPECT_EQ(Overlay(3, 2), 7);
}

// However the shared cells lie (a corner, a cell inside another range, a
// range meeting the second of three), none is marked a duplicate of itself.
TEST_F(ConditionalFormatFixture, SharedCellsOfEveryLayoutAreNoDuplicates)
{
    for (int32_t row = 0; row < 12; ++row)
        for (int32_t column = 0; column < 8; ++column)
            Set(row, column, double(row * 10 + column));
    const auto area = [](const char* text) { return _st_range::FromText(text); };
    const std::vector<std::vector<_st_range>> layouts = {
        {area("A1:B2"), area("B2:C3")},                  // a corner
        {area("A1:A3"), area("A3:A4")},                  // one column, one row shared
        {area("A1:D4"), area("B2")},                     // inside
        {area("A1:A10"), area("C1:C10"), area("B5:D5")}, // across a gap into the second
        {area("E1:E2"), area("A5:H5"), area("H1:H12")},  // the last meets the second only
        {area("B1:B9"), area("A3:C3"), area("A1:A2"), area("F1:F2"), area("B9")},
    };
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        CF::Item& item = NewItem(layouts[k]);
        AddRule(item, app->GetFactory().CreateDuplicateValues(), static_cast<std::uint16_t>(10 + k), 1);
        ApplyAll(item);
        for (int32_t row = 0; row < 12; ++row)
            for (int32_t column = 0; column < 8; ++column)
                EXPECT_NE(Overlay(row, column), 10 + k) << "layout " << k << " at " << row << "," << column;
    }
}

// Ranges crossing as a grid of lines (every other column and every other
// row of a block) leave a hole at each crossing: the grid's cells count once
// and the holes not at all, however many pieces the grid falls into.
TEST_F(ConditionalFormatFixture, RangesCrossingAsAGridCountTheirCellsOnceAndNoHole)
{
    constexpr int32_t kSide = 120;
    for (int32_t row = 0; row < kSide; ++row)
        for (int32_t column = 0; column < kSide; ++column)
            Set(row, column, double(row * 1000 + column));
    // A value three times: twice on the grid, once in a hole.
    Set(0, 0, -1.0);
    Set(3, 4, -1.0);
    Set(1, 1, -1.0);
    std::vector<_st_range> grid;
    for (int32_t line = 0; line < kSide; line += 2) {
        grid.push_back(_st_range({0, line}, {kSide - 1, line}));
        grid.push_back(_st_range({line, 0}, {line, kSide - 1}));
    }
    CF::Item& item = NewItem(grid);
    AddRule(item, app->GetFactory().CreateDuplicateValues(), 9, 1);
    ApplyAll(item);
    std::vector<std::pair<int32_t, int32_t>> marked;
    for (int32_t row = 0; row < kSide; ++row)
        for (int32_t column = 0; column < kSide; ++column)
            if (Overlay(row, column) == 9)
                marked.emplace_back(row, column);
    EXPECT_EQ(marked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 4}}));
}

TEST_F(ConditionalFormatFixture, TopRanksShareEqualValues)
{
    Column(0, {5, 5, 4, 3});
    CF::Item& top = NewItem({_st_range({0, 0}, {3, 0})});
    AddRule(top, app->GetFactory().CreateTop10(), 9, 1).rank = 2;
    ApplyAll(top);
    EXPECT_EQ(Overlay(0, 0), 9);
    EXPECT_EQ(Overlay(1, 0), 9);
    EXPECT_EQ(Overlay(2, 0), 9);
    EXPECT_EQ(Overlay(3, 0), None);

    // Ten percent of five distinct values is half a value: still the first.
    Column(1, {1, 2, 3, 4, 5});
    CF::Item& percent = NewItem({_st_range({0, 1}, {4, 1})});
    auto& rule = AddRule(percent, app->GetFactory().CreateTop10(), 10, 1);
    rule.rank = 10;
    rule.percent = 1;
    rule.bottom = 1;
    ApplyAll(percent);
    EXPECT_EQ(Overlay(0, 1), 10);
    for (int32_t row = 1; row < 5; ++row)
        EXPECT_EQ(Overlay(row, 1), None);
}

TEST_F(ConditionalFormatFixture, DuplicatesMarkFirstOccurrenceAndSurviveCellRules)
{
    Set(0, 0, u"a");
    Set(1, 0, 2.0);
    Set(2, 0, u"A");
    Set(3, 0, 3.0);
    CF::Item& item = NewItem({_st_range({0, 0}, {4, 0})});
    AddRule(item, app->GetFactory().CreateDuplicateValues(), 6, 2);
    // A cell rule in the same item must not wipe the duplicates' results.
    AddCellIs(item, CFR::CellIs::Equal, u"=3", 5, 1);
    ApplyAll(item);
    EXPECT_EQ(Overlay(0, 0), 6);
    EXPECT_EQ(Overlay(1, 0), None);
    EXPECT_EQ(Overlay(2, 0), 6);
    EXPECT_EQ(Overlay(3, 0), 5);
    EXPECT_EQ(Overlay(4, 0), None);
}

// ---- Colour scales, icon sets, data bars.

TEST_F(ConditionalFormatFixture, TwoColourScaleMixesTowardFirstColour)
{
    Column(0, {0, 5, 10});
    Set(3, 0, u"text");
    CF::Item& item = NewItem({_st_range({0, 0}, {3, 0})});
    auto& scale = AddRule(item, app->GetFactory().CreateColorScale(), None, 1);
    AddPoint(scale, ValueObject::TypeMinimum);
    AddPoint(scale, ValueObject::TypeMaximum);
    scale.AddColor(Spreadsheet::Color::FromRgb(0x0000FF)); // red 255, green 0
    scale.AddColor(Spreadsheet::Color::FromRgb(0x00FF00)); // red 0, green 255
    ApplyAll(item);
    EXPECT_EQ(FillAt(0, 0), 0x0000FFu);
    EXPECT_EQ(FillAt(2, 0), 0x00FF00u);
    EXPECT_EQ(FillAt(1, 0), 0x007F80u); // green 127, red 128
    EXPECT_EQ(sheet.FindCell(3, 0)->Overlay(), nullptr);
    // A cell that stops holding a number loses its colour.
    Set(1, 0, u"now text");
    ApplyAll(item);
    EXPECT_EQ(sheet.FindCell(1, 0)->Overlay(), nullptr);
    // Computed colours are the cells' own looks, not entries of the file's
    // partial-format table, which a save writes.
    EXPECT_EQ(book->IncrementalStyles().Count(), 0u);
}

TEST_F(ConditionalFormatFixture, ThreeColourScaleSegmentsAndDegenerateRanges)
{
    Column(0, {0, 2.5, 10});
    CF::Item& item = NewItem({_st_range({0, 0}, {2, 0})});
    auto& scale = AddRule(item, app->GetFactory().CreateColorScale(), None, 1);
    AddPoint(scale, ValueObject::TypeMinimum);
    AddPoint(scale, ValueObject::TypePercentile, 50);
    AddPoint(scale, ValueObject::TypeMaximum);
    scale.AddColor(Spreadsheet::Color::FromRgb(0x000000));
    scale.AddColor(Spreadsheet::Color::FromRgb(0x0000C8));
    scale.AddColor(Spreadsheet::Color::FromRgb(0xFFFFFF));
    ApplyAll(item);
    // The middle point stands at the median of the numbers, 2.5 (not at
    // the middle of 0..10): 2.5 takes the middle colour.
    EXPECT_EQ(FillAt(1, 0), 0x0000C8u);

    // All equal: the last colour. No numbers at all: no overlay.
    Column(1, {4, 4});
    Set(0, 2, u"x");
    CF::Item& equal = NewItem({_st_range({0, 1}, {1, 1}), _st_range({0, 2}, {1, 2})});
    auto& flat = AddRule(equal, app->GetFactory().CreateColorScale(), None, 1);
    AddPoint(flat, ValueObject::TypeMinimum);
    AddPoint(flat, ValueObject::TypeMaximum);
    flat.AddColor(Spreadsheet::Color::FromRgb(0x111111));
    flat.AddColor(Spreadsheet::Color::FromRgb(0x222222));
    ApplyAll(equal);
    EXPECT_EQ(FillAt(0, 1), 0x222222u);
    EXPECT_EQ(FillAt(1, 1), 0x222222u);
    EXPECT_EQ(Overlay(0, 2), None);
}

TEST_F(ConditionalFormatFixture, ColourScaleWithNumberPointsFollowsItsSegments)
{
    Column(0, {0, 10, 15, 20});
    CF::Item& item = NewItem({_st_range({0, 0}, {3, 0})});
    auto& scale = AddRule(item, app->GetFactory().CreateColorScale(), None, 1);
    AddPoint(scale, ValueObject::TypeNumber, 10);
    AddPoint(scale, ValueObject::TypeNumber, 20);
    scale.AddColor(Spreadsheet::Color::FromRgb(0x000000));
    scale.AddColor(Spreadsheet::Color::FromRgb(0x0000FF));
    ApplyAll(item);
    EXPECT_EQ(FillAt(0, 0), 0x000000u) << "below the first point: first colour";
    EXPECT_EQ(FillAt(1, 0), 0x000000u);
    EXPECT_EQ(FillAt(2, 0), 0x00007Fu);
    EXPECT_EQ(FillAt(3, 0), 0x0000FFu);
}

TEST_F(ConditionalFormatFixture, IconSetsPickTheLastThresholdReached)
{
    Column(0, {-1, 5, 6, 9, 10});
    CF::Item& item = NewItem({_st_range({0, 0}, {4, 0})});
    auto& icons = AddRule(item, app->GetFactory().CreateIconSet(), None, 1);
    icons.icons = 1;
    AddPoint(icons, ValueObject::TypeNumber, 0, true);
    AddPoint(icons, ValueObject::TypeNumber, 5, true);
    AddPoint(icons, ValueObject::TypeNumber, 8, true);
    ApplyAll(item);
    const unsigned slots[] = {0, 1, 1, 2, 2};
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(OverlayAt(row, 0).icon, WbLib::ConditionalFormatting::IconImage(1, slots[row])) << "row " << row;
    Set(4, 0, u"");
    ApplyAll(item);
    EXPECT_EQ(sheet.FindCell(4, 0)->Overlay(), nullptr);

    // A threshold given by a formula takes its value before the rules run.
    auto& computed = *icons.Values().Item(2);
    computed.formula = Expr(u"=2*5");
    ApplyAll(item);
    EXPECT_EQ(computed.value, _st_variant(10.0));
    EXPECT_EQ(OverlayAt(3, 0).icon, WbLib::ConditionalFormatting::IconImage(1, 1)) << "9 no longer reaches it";

    Column(1, {3, 3});
    CF::Item& flat = NewItem({_st_range({0, 1}, {1, 1})});
    auto& same = AddRule(flat, app->GetFactory().CreateIconSet(), None, 1);
    same.icons = 9;
    AddPoint(same, ValueObject::TypePercent, 0, true);
    AddPoint(same, ValueObject::TypePercent, 50, true);
    ApplyAll(flat);
    EXPECT_EQ(OverlayAt(0, 1).icon, WbLib::ConditionalFormatting::IconImage(9, 0));

    // A threshold that is not "or equal" (gte="0") leaves a value exactly
    // on it in the class below, by number and by percent alike.
    for (const std::uint16_t type : {ValueObject::TypeNumber, ValueObject::TypePercent}) {
        SCOPED_TRACE(type);
        const std::int32_t column = type == ValueObject::TypeNumber ? 2 : 3;
        Column(column, {0, 5, 6, 10});
        CF::Item& strict = NewItem({_st_range({0, column}, {3, column})});
        auto& above = AddRule(strict, app->GetFactory().CreateIconSet(), None, 1);
        above.icons = 1;
        AddPoint(above, type, 0, true);
        AddPoint(above, type, type == ValueObject::TypeNumber ? 5 : 50, false);
        ApplyAll(strict);
        const unsigned strictSlots[] = {0, 0, 1, 1};
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_EQ(OverlayAt(row, column).icon, WbLib::ConditionalFormatting::IconImage(1, strictSlots[row]))
                << "row " << row;
    }

    // A reversed set gives the lowest class the last icon and the highest
    // the first.
    Column(4, {-1, 5, 9});
    CF::Item& turned = NewItem({_st_range({0, 4}, {2, 4})});
    auto& reversed = AddRule(turned, app->GetFactory().CreateIconSet(), None, 1);
    reversed.icons = 1;
    reversed.reverse = true;
    AddPoint(reversed, ValueObject::TypeNumber, 0, true);
    AddPoint(reversed, ValueObject::TypeNumber, 5, true);
    AddPoint(reversed, ValueObject::TypeNumber, 8, true);
    ApplyAll(turned);
    const unsigned reversedSlots[] = {2, 1, 0};
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(OverlayAt(row, 4).icon, WbLib::ConditionalFormatting::IconImage(1, reversedSlots[row])) << "row " << row;
}

TEST(ConditionalFormatIcons, EachClassOfASetHasAnImageOfItsOwn)
{
    using WbLib::ConditionalFormatting::IconImage;
    // Three, four or five classes by the set's name, each with its own
    // image among the icon-set images; none past the last class.
    for (unsigned type = 1; type <= 17; ++type) {
        const unsigned classes = type <= 8 ? 3 : type <= 13 ? 4 : 5;
        std::set<std::int32_t> images;
        for (unsigned slot = 0; slot < classes; ++slot) {
            const std::int32_t image = IconImage(type, slot);
            EXPECT_GE(image, 176) << "type " << type << " slot " << slot;
            EXPECT_LE(image, 197) << "type " << type << " slot " << slot;
            images.insert(image);
        }
        EXPECT_EQ(images.size(), classes) << "type " << type;
        EXPECT_EQ(IconImage(type, classes), Spreadsheet::IncrementalStyle::NoIcon) << "type " << type;
    }
    EXPECT_EQ(IconImage(18, 0), Spreadsheet::IncrementalStyle::NoIcon);
    EXPECT_EQ(IconImage(0, 0), Spreadsheet::IncrementalStyle::NoIcon);
}

TEST_F(ConditionalFormatFixture, DataBarBoundsAndSideRecord)
{
    struct Case {
        double low, high, lower, upper;
    };
    const Case cases[] = {{3, 47, 0, 50}, {10, 50, 0, 50}, {0.25, 0.75, 0.2, 0.8}};
    int32_t column = 0;
    for (const Case& c : cases) {
        Set(0, column, c.low);
        Set(1, column, c.high);
        Set(2, column, u"t");
        CF::Item& item = NewItem({_st_range({0, column}, {2, column})});
        auto& bar = AddRule(item, app->GetFactory().CreateDataBar(), None, 1);
        ApplyAll(item);
        EXPECT_NEAR(bar.lowerBound, c.lower, 1e-12) << c.low;
        EXPECT_NEAR(bar.upperBound, c.upper, 1e-12) << c.high;
        EXPECT_NE(sheet.FindCell(0, column)->ConditionalBar(), 0);
        EXPECT_EQ(sheet.FindCell(2, column)->ConditionalBar(), 0) << "text gets no bar";
        EXPECT_FALSE(sheet.FindCell(2, column)->HasExtra());
        Set(0, column, u"t");
        ApplyAll(item);
        EXPECT_EQ(sheet.FindCell(0, column)->ConditionalBar(), 0) << "text loses its bar";
        ++column;
    }
    Column(column, {7, 7});
    CF::Item& flat = NewItem({_st_range({0, column}, {1, column})});
    auto& bar = AddRule(flat, app->GetFactory().CreateDataBar(), None, 1);
    ApplyAll(flat);
    EXPECT_TRUE(std::isfinite(bar.lowerBound) && std::isfinite(bar.upperBound));
    EXPECT_LT(bar.lowerBound, 7);
    EXPECT_GT(bar.upperBound, 7);
    // The side record names the item's place in the list, which follows
    // the list when an item before it leaves.
    using WbLib::ConditionalFormatting::DataBarSlot;
    EXPECT_EQ(sheet.FindCell(0, column)->ConditionalBar(), DataBarSlot(3, 0));
    sheet.GetConditionalFormats().RemoveAt(0);
    ApplyAll(flat);
    EXPECT_EQ(sheet.FindCell(0, column)->ConditionalBar(), DataBarSlot(2, 0));
}

// ---- Refreshing an item.

TEST_F(ConditionalFormatFixture, DataBarScalesComeFromTheItemsExtremes)
{
    struct Case {
        std::initializer_list<double> values;
        double lowest, highest, scaleMin, scaleMax;
    };
    const Case cases[] = {
        {{3, 47, 100}, 3, 100, 0, 100},
        {{0, 100}, 0, 100, -10, 100}, // 0 is a multiple already: one step lower
        {{10, 100}, 10, 100, 0, 100},
    };
    int32_t column = 0;
    for (const Case& c : cases) {
        Column(column, c.values);
        CF::Item& item = NewItem({_st_range::EntireColumns(column)});
        auto& bar = AddRule(item, app->GetFactory().CreateDataBar(), None, 1);
        auto& second = AddRule(item, app->GetFactory().CreateDataBar(), None, 2);
        ApplyAll(item);
        auto& layered = dynamic_cast<WbLib::ConditionalFormatting::CItem<CF::Item>&>(item);
        EXPECT_EQ(layered.Minimum(), c.lowest);
        EXPECT_EQ(layered.Maximum(), c.highest);
        EXPECT_EQ(bar.lowerBound, c.scaleMin) << c.lowest;
        EXPECT_EQ(bar.upperBound, c.scaleMax) << c.highest;
        EXPECT_EQ(second.lowerBound, c.scaleMin) << "bars of one item share its extremes";
        ++column;
    }
}

TEST_F(ConditionalFormatFixture, ExtremesCountNumbersAndDatesOnlyHiddenRowsIncluded)
{
    Set(0, 0, _st_variant(5.0, VariantType::Date));
    Set(1, 0, u"500");
    Set(2, 0, _st_variant(true));
    Set(3, 0, _st_variant::Error(7));
    Set(4, 0, 50.0);
    Set(5, 0, 20.0);
    sheet.GetRows().SetHidden(4, 4, true);
    CF::Item& item = NewItem({_st_range({0, 0}, {9, 0})});
    AddRule(item, app->GetFactory().CreateDataBar(), None, 1);
    auto& layered = dynamic_cast<WbLib::ConditionalFormatting::CItem<CF::Item>&>(item);
    ApplyAll(item);
    EXPECT_EQ(layered.Minimum(), 5);
    EXPECT_EQ(layered.Maximum(), 50);

    // Ranges without a number keep the last extremes.
    for (int32_t row : {0, 4, 5})
        Set(row, 0, u"gone");
    ApplyAll(item);
    EXPECT_EQ(layered.Minimum(), 5);
    EXPECT_EQ(layered.Maximum(), 50);

    CF::Item& fresh = NewItem({_st_range({0, 0}, {9, 0})});
    auto& bar = AddRule(fresh, app->GetFactory().CreateDataBar(), None, 1);
    ApplyAll(fresh);
    auto& newItem = dynamic_cast<WbLib::ConditionalFormatting::CItem<CF::Item>&>(fresh);
    EXPECT_EQ(newItem.Minimum(), 0);
    EXPECT_EQ(newItem.Maximum(), 0);
    EXPECT_TRUE(std::isfinite(bar.lowerBound) && std::isfinite(bar.upperBound));
}

TEST_F(ConditionalFormatFixture, AnItemWithoutRangesOnlyRescalesAndEvaluatesItsValueObjects)
{
    Set(0, 1, 4.0); // B1
    Column(3, {3, 47, 100});
    CF::Item& item = NewItem({_st_range({0, 3}, {2, 3})});
    auto& bar = AddRule(item, app->GetFactory().CreateDataBar(), None, 1);
    AddPoint(bar, ValueObject::TypeNumber);
    bar.Values().Item(0)->formula = Expr(u"=B1*2");
    ApplyAll(item);
    EXPECT_EQ(bar.Values().Item(0)->value, _st_variant(8.0)) << "written for $A$1, read from there";
    ASSERT_NE(sheet.FindCell(0, 3)->ConditionalBar(), 0);

    item.Ranges().clear();
    bar.lowerBound = bar.upperBound = 7;
    Set(0, 1, 5.0);
    sheet.FindCell(0, 3)->Extra().conditionalFormat = 0;
    ApplyAll(item);
    EXPECT_EQ(bar.lowerBound, 0) << "from the kept extremes";
    EXPECT_EQ(bar.upperBound, 100);
    EXPECT_EQ(bar.Values().Item(0)->value, _st_variant(10.0));
    EXPECT_EQ(sheet.FindCell(0, 3)->ConditionalBar(), 0) << "no walk";
}

TEST_F(ConditionalFormatFixture, StatisticsRulesAloneRunNoCellWalk)
{
    Set(0, 0, 1.0);
    Set(0, 2, 9.0); // B1 lies between: a walk would make it
    CF::Item& above = NewItem({_st_range({0, 0}, {0, 2})});
    AddRule(above, app->GetFactory().CreateAboveAverage(), 7, 1);
    ApplyAll(above);
    EXPECT_EQ(Overlay(0, 2), 7);
    EXPECT_EQ(sheet.FindCell(0, 1), nullptr);

    CF::Item& both = NewItem({_st_range({0, 0}, {0, 2})});
    AddRule(both, app->GetFactory().CreateContainsBlanks(), 8, 1);
    ApplyAll(both);
    EXPECT_EQ(Overlay(0, 1), 8);
}

// ---- Looks worked out where they are read.

// A refresh walks no cell: each cell's look is worked out when it is read
// (drawn, printed, asked for), once per refresh of its items; whole-range
// statistics are made again after each refresh.
TEST_F(ConditionalFormatFixture, ARefreshWorksOutACellsLookOnlyWhenTheCellIsRead)
{
    Column(0, {10, 1, 10});
    CF::Item& item = NewItem({_st_range({0, 0}, {2, 0})});
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=5", 1, 1);
    Column(1, {1, 2, 3});
    CF::Item& top = NewItem({_st_range({0, 1}, {2, 1})});
    AddRule(top, app->GetFactory().CreateTop10(), 2, 1).rank = 1;
    impl.RefreshConditionalFormats();
    for (int32_t row : {0, 1, 2})
        EXPECT_EQ(sheet.FindCell(row, 0)->StoredIncrementalStyleIndex(), None) << "no walk at the refresh";
    EXPECT_EQ(Overlay(0, 0), 1);
    EXPECT_EQ(sheet.FindCell(2, 0)->StoredIncrementalStyleIndex(), None) << "A3 is not read yet";
    EXPECT_EQ(Overlay(1, 0), None);
    EXPECT_EQ(Overlay(2, 0), 1);

    EXPECT_EQ(Overlay(2, 1), 2);
    EXPECT_EQ(Overlay(0, 1), None);
    Set(0, 1, 9.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 0, 1));
    EXPECT_EQ(Overlay(0, 1), 2) << "the new highest";
    EXPECT_EQ(Overlay(2, 1), None) << "ranked again after the edit";
}

// Rules that read another sheet, or read what their text or an offset names
// (which no index holds): an edit of what they read shows at the next read.
TEST_F(ConditionalFormatFixture, RulesReadingOtherSheetsOrByTextFollowAnEditOfWhatTheyRead)
{
    auto& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Other"));
    struct Case {
        const char16_t* formula;
        bool readsOther; // Other!A1, else B1 of the rule's sheet
    };
    const Case cases[] = {
        {u"=Other!$A$1>0", true},
        {u"=INDIRECT(\"Other!A1\")>0", true},
        {u"=INDIRECT(\"B1\")>0", false},
        {u"=OFFSET($A$10,-9,1)>0", false},
    };
    other.GetCell(0, 0, true)->SetValue(_st_variant(0.0));
    Set(0, 1, 0.0);
    int32_t column = 3;
    for (const Case& c : cases) {
        Set(0, column, u"x");
        CF::Item& item = NewItem({_st_range({0, column}, {0, column})});
        AddRule(item, app->GetFactory().CreateFormula(), 1, 1).SetFormula(Expr(c.formula));
        ++column;
    }
    impl.RefreshConditionalFormats();
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Overlay(0, 3 + k), None) << Utils::EncodeUtf8(cases[k].formula);
    other.GetCell(0, 0, true)->SetValue(_st_variant(1.0));
    impl.RangeChanged(_st_ref(other.SheetIndex(), 0, 0));
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Overlay(0, 3 + k), cases[k].readsOther ? 1 : None) << Utils::EncodeUtf8(cases[k].formula);
    Set(0, 1, 1.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 0, 1));
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Overlay(0, 3 + k), 1) << Utils::EncodeUtf8(cases[k].formula);
}

// Edits that move cells (rows removed or inserted inside an item's range, a
// sort, in a book that does not calculate by itself): each cell is judged
// again where it stands, by a rank over the range or by its own position.
TEST_F(ConditionalFormatFixture, EditsThatMoveCellsJudgeThemAgainWhereTheyStand)
{
    book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual);
    struct Case {
        const char* edit;
        std::function<void()> run;
        std::vector<std::uint16_t> column0, column1; // rows 1 to 3 after the edit
    };
    // A: the top one of the range; B: the first row of the sheet.
    const auto prepare = [&] {
        while (sheet.GetConditionalFormats().Count() > 0)
            sheet.GetConditionalFormats().RemoveAt(0);
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 2; ++column)
                sheet.GetCell(row, column, true)->SetValue(_st_variant());
        Column(0, {1, 5, 3});
        Column(1, {30, 10, 20});
        CF::Item& top = NewItem({_st_range({0, 0}, {2, 0})});
        AddRule(top, app->GetFactory().CreateTop10(), 1, 1).rank = 1;
        CF::Item& first = NewItem({_st_range({0, 1}, {2, 1})});
        AddRule(first, app->GetFactory().CreateFormula(), 2, 1).SetFormula(Expr(u"=ROW()=1"));
        impl.RefreshConditionalFormats();
        ASSERT_EQ(Overlay(1, 0), 1);
        ASSERT_EQ(Overlay(0, 1), 2);
        for (int32_t row : {0, 2}) {
            ASSERT_EQ(Overlay(row, 0), None);
            ASSERT_EQ(Overlay(row + 1, 1), None);
        }
    };
    const Case cases[] = {
        {"the row of the top value removed", [&] { sheet.GetRows().RemoveRange(1, 1); }, {None, 1}, {2, None}},
        {"a row inserted at the top", [&] { sheet.GetRows().InsertRange(0, 1); }, {None, None, 1}, {None, None, None}},
        {"a sort of the rows by column B",
         [&] { SpreadsheetExtractors::Sort::SortRange({1}, sheet, SpreadsheetExtractors::Sort::CSortRange{true, 0, 2}, {}); },
         {1, None, None}, {2, None, None}},
    };
    for (const Case& c : cases) {
        prepare();
        c.run();
        for (std::size_t row = 0; row < c.column0.size(); ++row) {
            EXPECT_EQ(Overlay(int32_t(row), 0), c.column0[row]) << c.edit << ": A" << row + 1;
            EXPECT_EQ(Overlay(int32_t(row), 1), c.column1[row]) << c.edit << ": B" << row + 1;
        }
    }
}

// A clear of several cells, whose changes are announced together once the
// edit ends, ranks the cells left again.
TEST_F(ConditionalFormatFixture, AClearOfSeveralCellsRanksTheCellsLeftAgain)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    Column(0, {1, 5, 3, 2});
    CF::Item& top = NewItem({_st_range({0, 0}, {3, 0})});
    AddRule(top, app->GetFactory().CreateTop10(), 1, 1).rank = 1;
    impl.RefreshConditionalFormats();
    ASSERT_EQ(Overlay(1, 0), 1);
    ASSERT_EQ(Overlay(2, 0), None);
    ClipboardLib::ClearRange(sheet, _st_range({0, 0}, {1, 0}), ClipboardLib::ClearContents);
    EXPECT_EQ(Overlay(2, 0), 1) << "the highest left";
    EXPECT_EQ(Overlay(3, 0), None);
}

// After each kind of edit, every cell read shows what a refresh of every
// item would show: an item later in the list that the edit did not meet
// still shows over an earlier one that it did (ranks, averages, duplicates,
// a relative formula and a colour scale over overlapping ranges).
TEST_F(ConditionalFormatFixture, AfterAnEditACellReadShowsWhatARefreshOfEveryItemShows)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    namespace CL = ClipboardLib;
    namespace Sort = SpreadsheetExtractors::Sort;
    constexpr int32_t Rows = 12, Columns = 6;
    const auto prepare = [&] {
        StartOver(Rows, Columns);
        const double a[] = {1, 5, 3, 5, 9, 2, 7, 4};
        for (int32_t row = 0; row < 8; ++row) {
            Set(row, 0, a[row]);
            Set(row, 1, a[7 - row] * 2);
            Set(row, 2, a[(row + 3) % 8]);
        }
        CF::Item& top = NewItem({_st_range({0, 0}, {7, 2})});
        AddRule(top, app->GetFactory().CreateTop10(), 1, 1).rank = 2;
        CF::Item& over4 = NewItem({_st_range({0, 0}, {9, 1})});
        AddCellIs(over4, CFR::CellIs::GreaterThan, u"=4", 2, 2);
        CF::Item& duplicates = NewItem({_st_range({2, 0}, {9, 2})});
        AddRule(duplicates, app->GetFactory().CreateDuplicateValues(), 3, 3);
        CF::Item& average = NewItem({_st_range({0, 1}, {9, 2})});
        AddRule(average, app->GetFactory().CreateAboveAverage(), 4, 4).above = true;
        CF::Item& relative = NewItem({_st_range({0, 0}, {9, 3})});
        AddRule(relative, app->GetFactory().CreateFormula(), 5, 5).SetFormula(Expr(u"=A1>$B1"));
        CF::Item& scale = NewItem({_st_range({0, 2}, {9, 3})});
        AddLowToHighScale(scale, 6);
        impl.RefreshConditionalFormats();
    };
    const auto readAll = [&] { return ReadBlock(Rows, Columns); };
    const auto inManual = [&](const std::function<void()>& edit) {
        auto& calculation = book->GetCalculationProperties();
        calculation.SetCalculation(Spreadsheet::CalculationProperties::Manual);
        edit();
        readAll();
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        calculation.SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    };
    const auto at = [&](int32_t row, int32_t column) { return _st_ref(sheet.SheetIndex(), row, column); };
    // Through the application's clipboard, as Edit > Paste and Paste Special.
    Platform::InMemoryClipboard system;
    Platform::SetClipboard(&system);
    const auto copyPaste = [&](bool cut, std::int32_t pasteType) {
        CL::CopyRange(sheet, _st_range({0, 0}, {3, 0}), _st_ref(), cut);
        CL::PasteRange(sheet, _st_range({4, 1}, {4, 1}), pasteType);
        app->GetClipboard().Clear();
    };
    struct Case {
        const char* edit;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a value typed", [&] { sheet.GetCell(1, 0, true)->SetValue(_st_variant(100.0)); }},
        {"a formula typed", [&] { sheet.GetCell(9, 0, true)->SetFormula(u"=A1*10"); }},
        {"a value typed that a formula reads",
         [&] {
             sheet.GetCell(9, 0, true)->SetFormula(u"=A1*10");
             readAll();
             Set(0, 0, 30.0);
         }},
        {"A1:A4 copied to B5", [&] { CL::CopyRange(sheet, _st_range({0, 0}, {3, 0}), at(4, 1), false); }},
        {"A1:A4 cut to B5", [&] { CL::CopyRange(sheet, _st_range({0, 0}, {3, 0}), at(4, 1), true); }},
        {"A1:A4 copied and pasted at B5", [&] { copyPaste(false, -4104); }},
        {"A1:A4 cut and pasted at B5", [&] { copyPaste(true, -4104); }},
        {"the values of A1:A4 pasted at B5", [&] { copyPaste(false, -4163); }},
        {"A1:A4 cut out of every range", [&] { CL::CopyRange(sheet, _st_range({0, 0}, {3, 0}), at(0, 4), true); }},
        {"E1:E4 cut into A1",
         [&] {
             Set(0, 4, 50.0);
             Set(1, 4, -3.0);
             readAll();
             CL::CopyRange(sheet, _st_range({0, 4}, {3, 4}), at(0, 0), true);
         }},
        {"A1:B3 cleared", [&] { CL::ClearRange(sheet, _st_range({0, 0}, {2, 1}), CL::ClearContents); }},
        {"rows 2:3 removed", [&] { sheet.GetRows().RemoveRange(1, 2); }},
        {"two rows inserted at 2", [&] { sheet.GetRows().InsertRange(1, 2); }},
        {"a row inserted above every range", [&] { sheet.GetRows().InsertRange(0, 1); }},
        {"rows 8:11 removed across the ranges' ends", [&] { sheet.GetRows().RemoveRange(7, 4); }},
        {"columns C:E removed across the ranges' ends", [&] { sheet.GetColumns().RemoveRange(2, 3); }},
        {"column A removed", [&] { sheet.GetColumns().RemoveRange(0, 1); }},
        {"a column inserted at B", [&] { sheet.GetColumns().InsertRange(1, 1); }},
        {"rows 1:8 sorted by A", [&] { Sort::SortRange({0}, sheet, Sort::CSortRange{true, 0, 7}, {}); }},
        {"rows 2:8 sorted by B under a header", [&] { Sort::SortRange({1}, sheet, Sort::CSortRange{true, 1, 7}, {}); }},
        {"a value typed in manual calculation, then a calculation",
         [&] {
             inManual([&] {
                 sheet.GetCell(9, 1, true)->SetFormula(u"=A1*10");
                 readAll();
                 Set(0, 0, 30.0);
             });
         }},
    };
    for (const Case& c : cases) {
        prepare();
        readAll();
        c.run();
        ExpectAsAfterAFullRefresh(Rows, Columns, c.edit);
    }
    Platform::SetClipboard(nullptr);
}

// Scales, icons and bars rank a cell between its item's extremes. After an
// edit those are kept from the cells the edit changed where that is exact:
// each read, and each item's extremes and bar bounds, equal what a refresh
// of every item gives, through edits that move, remove or tie the extremes,
// over several edits in a row.
TEST_F(ConditionalFormatFixture, ExtremesKeptThroughEditsEqualAFullRefresh)
{
    auto storage = Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    namespace CL = ClipboardLib;
    namespace Sort = SpreadsheetExtractors::Sort;
    using Layered = WbLib::ConditionalFormatting::CItem<CF::Item>;
    constexpr int32_t Rows = 10, Columns = 5;
    CF::Item* scaled = nullptr;
    CFR::DataBar* bar = nullptr;
    const auto prepare = [&] {
        StartOver(Rows, Columns);
        // The scale's extremes: 0 in C4 alone, 12 in A2 alone; the bars'
        // highest 12 is held by A2, B1 and B2.
        Column(0, {4, 12, 2, 9, 6, 1, 7, 3});
        Column(1, {12, 12, 5});
        Column(2, {5, 8, 5, 0});
        Set(0, 4, 3.0);
        Set(1, 4, 500.0);
        sheet.GetCell(8, 0, true)->SetFormula(u"=E1*2");
        Set(9, 0, u"x");
        CF::Item& scale = NewItem({_st_range({0, 0}, {7, 0}), _st_range({0, 2}, {3, 2})});
        AddLowToHighScale(scale, 1);
        CF::Item& icons = NewItem({_st_range({0, 0}, {9, 0})});
        auto& set = AddRule(icons, app->GetFactory().CreateIconSet(), None, 2);
        set.icons = 1;
        AddPoint(set, ValueObject::TypePercent, 0, true);
        AddPoint(set, ValueObject::TypePercent, 33, true);
        AddPoint(set, ValueObject::TypePercent, 67, true);
        CF::Item& bars = NewItem({_st_range({0, 0}, {7, 2}), _st_range({0, 0}, {3, 0})});
        bar = &AddRule(bars, app->GetFactory().CreateDataBar(), None, 3);
        scaled = &scale;
        impl.RefreshConditionalFormats();
    };
    using Looks = std::vector<std::tuple<std::string, double, double>>;
    const auto readAll = [&] {
        Looks shown;
        for (int32_t row = 0; row < Rows; ++row)
            for (int32_t column = 0; column < Columns; ++column) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                const Spreadsheet::IncrementalStyle* look = cell ? cell->MadeLook() : nullptr;
                const double fill = look && look->fill ? double(look->fill->Foreground().Clr & 0xFFFFFF) : -1;
                const std::string name = std::to_string(row + 1) + "," + std::to_string(column + 1);
                shown.emplace_back("fill and icon at " + name, fill, look ? double(look->icon) : -1);
                shown.emplace_back("bar at " + name, cell ? double(cell->ConditionalBar()) : 0, 0);
            }
        auto& items = sheet.GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k) {
            const auto& layered = dynamic_cast<const Layered&>(*items.Item(k));
            shown.emplace_back("extremes of item " + std::to_string(k + 1), layered.Minimum(), layered.Maximum());
        }
        shown.emplace_back("bar bounds", bar->lowerBound, bar->upperBound);
        return shown;
    };
    const auto at = [&](int32_t row, int32_t column) { return _st_ref(sheet.SheetIndex(), row, column); };
    const auto value = [&](int32_t row, int32_t column, const _st_variant& v) {
        return [=, this] { Set(row, column, v); };
    };
    struct Case {
        const char* edits;
        std::vector<std::function<void()>> steps;
        // A step of the model alone (ranges set) leaves the refresh to the
        // step after it.
        bool checkBetweenSteps = true;
    };
    const Case cases[] = {
        {"a number typed above the highest", {value(4, 0, 50.0)}},
        {"the only highest lowered", {value(1, 0, 3.0)}},
        {"the only lowest raised, then another cell typed", {value(3, 2, 7.0), value(0, 0, 5.0)}},
        {"a tie for the highest broken one holder at a time", {value(0, 1, 1.0), value(1, 1, 1.0), value(1, 0, 1.0)}},
        {"the highest replaced by text", {value(1, 0, u"twelve")}},
        {"the lowest and the highest typed over each other", {value(3, 2, 12.0), value(1, 0, 0.0)}},
        {"every number cleared, then one typed",
         {[&] { CL::ClearRange(sheet, _st_range({0, 2}, {3, 2}), CL::ClearContents); },
          [&] { CL::ClearRange(sheet, _st_range({0, 0}, {9, 1}), CL::ClearContents); }, value(2, 0, 5.0)}},
        {"a formula's result raised, then lowered, by the cell it reads", {value(0, 4, 100.0), value(0, 4, -1.0)}},
        {"the same in manual calculation, then a calculation",
         {[&] { book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual); },
          value(0, 4, 100.0), value(0, 4, -1.0),
          [&] {
              book->Calculate(false, Spreadsheet::Book::NoSheet);
              book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
          }}},
        {"rows 2:3 removed, then a cell typed", {[&] { sheet.GetRows().RemoveRange(1, 2); }, value(0, 0, 5.0)}},
        {"a row inserted at 2, then a cell typed", {[&] { sheet.GetRows().InsertRange(1, 1); }, value(0, 0, 5.0)}},
        {"rows 1:8 sorted by A, then a cell typed",
         {[&] { Sort::SortRange({0}, sheet, Sort::CSortRange{true, 0, 7}, {}); }, value(7, 0, 5.0)}},
        {"the highest cut out of the ranges, then a cell typed",
         {[&] { CL::CopyRange(sheet, _st_range({1, 0}, {1, 0}), at(4, 4), true); }, value(0, 0, 5.0)}},
        {"a higher number cut into the ranges", {[&] { CL::CopyRange(sheet, _st_range({1, 4}, {1, 4}), at(3, 0), true); }}},
        {"the lowest cut onto the highest",
         {[&] { CL::CopyRange(sheet, _st_range({3, 2}, {3, 2}), at(1, 0), true); }}},
        {"a number written by a function during a calculation, then a cell typed",
         {[&] {
              vba.enabled = true;
              vba.procedures = {u"MYFUNC"};
              vba.onCall = [&] {
                  if (impl.Engine().IsBusy())
                      Set(4, 0, 50.0);
              };
              sheet.GetCell(9, 4, true)->SetFormula(u"=MYFUNC(E3)");
              Set(2, 4, 1.0);
              vba.onCall = nullptr;
              sheet.GetCell(9, 4, true)->SetValue(_st_variant());
          },
          value(0, 0, 5.0)}},
        {"a random number in the ranges, then cells typed",
         {[&] { sheet.GetCell(5, 0, true)->SetFormula(u"=RAND()*100-50"); }, value(0, 0, 5.0), value(0, 3, 1.0)}},
        {"a data file read into the book, then a cell typed",
         {[&] {
              storage->action = [&](Spreadsheet::Book&) {
                  Set(0, 4, 40.0);
                  Set(6, 0, -20.0);
              };
              book->Import(u"/data/more.xml");
              storage->action = nullptr;
          },
          value(0, 0, 5.0)}},
        {"in manual calculation the highest typed over with a formula, a cell typed, then a calculation",
         {[&] { book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Manual); },
          [&] { sheet.GetCell(1, 0, true)->SetFormula(u"=E1+1"); }, value(0, 0, 5.0),
          [&] {
              book->Calculate(false, Spreadsheet::Book::NoSheet);
              book->GetCalculationProperties().SetCalculation(Spreadsheet::CalculationProperties::Automatic);
          },
          value(0, 2, 6.0)}},
        {"numbers typed and cleared while events are off, then a cell typed",
         {[&] {
              app->SetEnableEvents(false);
              Set(4, 0, 50.0);
              Set(3, 2, 6.0);
              CL::ClearRange(sheet, _st_range({1, 0}, {1, 1}), CL::ClearContents);
              app->SetEnableEvents(true);
          },
          value(0, 0, 5.0)}},
        {"a scale's lowest point read from a cell, then that cell typed",
         {[&] {
              auto& point = *dynamic_cast<CFR::RuleVO&>(*scaled->GetRules().Item(0)).Values().Item(0);
              point.type = ValueObject::TypeNumber;
              point.formula = Expr(u"=$E$4");
              Set(3, 4, 2.0);
              impl.RefreshConditionalFormats();
          },
          value(3, 4, 8.0)}},
        {"the sheet a formula in the ranges reads removed, then a cell typed",
         {[&] {
              auto& other = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Other"));
              other.GetCell(0, 0, true)->SetValue(_st_variant(90.0));
              sheet.GetCell(6, 0, true)->SetFormula(u"=Other!A1");
          },
          [&] { book->GetSheets().Remove(book->GetSheets().Item(1u)); }, value(0, 0, 5.0)}},
        {"the highest typed over with a formula, then a cell typed",
         {[&] { sheet.GetCell(1, 0, true)->SetFormula(u"=E1+1"); }, value(0, 0, 5.0)}},
        {"a formula's precedent cleared to text and back",
         {value(0, 4, u"t"), value(0, 0, 5.0), value(0, 4, 30.0), value(0, 0, 6.0)}},
        {"the values of E1:E2 pasted over A1:A2, then a cell typed",
         {[&] {
              Platform::InMemoryClipboard system;
              Platform::SetClipboard(&system);
              CL::CopyRange(sheet, _st_range({0, 4}, {1, 4}), _st_ref(), false);
              CL::PasteRange(sheet, _st_range({0, 0}, {0, 0}), -4163);
              app->GetClipboard().Clear();
              Platform::SetClipboard(nullptr);
          },
          value(2, 0, 5.0)}},
        {"A1:C4 copied over A5, then a cell typed",
         {[&] { CL::CopyRange(sheet, _st_range({0, 0}, {3, 2}), at(4, 0), false); }, value(0, 0, 5.0)}},
        {"a scale's ranges grown over a higher number, then a cell typed",
         {[&] {
              scaled->Ranges().push_back(_st_range({0, 4}, {1, 4}));
              scaled->OnRangesChanged();
          },
          value(0, 0, 5.0)},
         false},
    };
    for (const Case& c : cases) {
        prepare();
        readAll();
        for (const auto& step : c.steps) {
            step();
            readAll();
            // Between the steps too, each item's extremes are its numbers'.
            auto& items = sheet.GetConditionalFormats();
            for (unsigned k = 0; c.checkBetweenSteps && k < items.Count(); ++k) {
                const auto& layered = dynamic_cast<const Layered&>(*items.Item(k));
                const WbLib::ConditionalFormatting::CStatistics numbers =
                    WbLib::ConditionalFormatting::Collect(layered);
                if (numbers.any)
                    EXPECT_EQ(std::make_pair(layered.Minimum(), layered.Maximum()),
                              std::make_pair(numbers.lowest, numbers.highest))
                        << c.edits << ": item " << k + 1;
            }
        }
        const Looks afterEdits = readAll();
        impl.RefreshConditionalFormats();
        const Looks afterRefresh = readAll();
        for (std::size_t k = 0; k < afterEdits.size(); ++k)
            EXPECT_EQ(afterEdits[k], afterRefresh[k]) << c.edits << ": " << std::get<0>(afterEdits[k]);
    }
}

// Rows and columns inserted or removed refresh the items at the change's
// line only: items wholly past it moved with their cells and with what
// their rules read. Each read after the change equals a refresh of every
// item, for rules relative to the item's first cell, reading the row,
// reading a fixed cell, ranking the cells and scaling them.
TEST_F(ConditionalFormatFixture, ItemsWhollyPastARowOrColumnChangeShowWhatARefreshShows)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    constexpr int32_t Rows = 16, Columns = 7;
    const auto prepare = [&] {
        StartOver(Rows, Columns);
        // B6:D12, beside E8's bound.
        const double values[] = {3, 8, 1, 9, 4, 7, 2};
        for (int32_t k = 0; k < 7; ++k) {
            Set(5 + k, 1, values[k]);
            Set(5 + k, 2, values[(k + 2) % 7]);
            Set(5 + k, 3, values[(k + 5) % 7] * 2);
        }
        Set(7, 4, 5.0);
        const _st_range block({5, 1}, {11, 3});
        CF::Item& relative = NewItem({_st_range({5, 1}, {11, 1})});
        AddRule(relative, app->GetFactory().CreateFormula(), 1, 1).SetFormula(Expr(u"=B6>C6"));
        CF::Item& top = NewItem({_st_range({5, 2}, {11, 3})});
        AddRule(top, app->GetFactory().CreateTop10(), 2, 1).rank = 2;
        CF::Item& banding = NewItem({_st_range({5, 3}, {11, 3})});
        AddRule(banding, app->GetFactory().CreateFormula(), 3, 1).SetFormula(Expr(u"=MOD(ROW(),2)=0"));
        CF::Item& fixed = NewItem({block});
        AddCellIs(fixed, CFR::CellIs::LessThan, u"=$E$8", 4, 1);
        AddLowToHighScale(NewItem({block}), 1);
        // Rules reading above their cells from afar, a count over a range a
        // line may enlarge, a reference made from text, a whole column.
        AddRule(NewItem({_st_range({9, 5}, {11, 5})}), app->GetFactory().CreateFormula(), 5, 1)
            .SetFormula(Expr(u"=B6>5"));
        AddRule(NewItem({_st_range({12, 6}, {13, 6})}), app->GetFactory().CreateFormula(), 6, 1)
            .SetFormula(Expr(u"=COUNTBLANK($G$1:$G$12)=12"));
        AddRule(NewItem({_st_range({13, 5}, {14, 5})}), app->GetFactory().CreateFormula(), 7, 1)
            .SetFormula(Expr(u"=INDIRECT(\"E8\")>3"));
        Set(13, 0, 1.0);
        Set(14, 0, 3.0);
        AddCellIs(NewItem({_st_range({0, 0}, {_st_range::LastRow, 0})}), CFR::CellIs::GreaterThan, u"=2", 8, 1);
        impl.RefreshConditionalFormats();
    };
    const auto readAll = [&] { return ReadBlock(Rows, Columns); };
    struct Case {
        const char* edit;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"two rows inserted at 1", [&] { sheet.GetRows().InsertRange(0, 2); }},
        {"one row inserted at 3", [&] { sheet.GetRows().InsertRange(2, 1); }},
        {"rows 1:2 removed", [&] { sheet.GetRows().RemoveRange(0, 2); }},
        {"rows 2:3 removed twice",
         [&] {
             sheet.GetRows().RemoveRange(1, 2);
             readAll();
             sheet.GetRows().RemoveRange(1, 2);
         }},
        {"a row inserted just above the ranges", [&] { sheet.GetRows().InsertRange(5, 1); }},
        {"a row inserted at 1, then a value typed",
         [&] {
             sheet.GetRows().InsertRange(0, 1);
             readAll();
             Set(7, 2, 20.0);
         }},
        {"a column inserted at A", [&] { sheet.GetColumns().InsertRange(0, 1); }},
        {"column A removed", [&] { sheet.GetColumns().RemoveRange(0, 1); }},
    };
    for (const Case& c : cases) {
        prepare();
        readAll();
        c.run();
        ExpectAsAfterAFullRefresh(Rows, Columns, c.edit);
    }
}

// Between a refresh and the read of a cell the item's rules or its place in
// the list may change: the read follows the rules and the place as they
// stand, never one removed since.
TEST_F(ConditionalFormatFixture, ACellReadAfterItsItemChangedFollowsTheItemAsItStands)
{
    Column(0, {1, 5, 3});
    CF::Item& first = NewItem({_st_range({0, 1}, {0, 1})});
    AddCellIs(first, CFR::CellIs::GreaterThan, u"=0", 7, 1);
    CF::Item& item = NewItem({_st_range({0, 0}, {2, 0})});
    auto& colors = AddRule(item, app->GetFactory().CreateColorScale(), None, 3);
    AddPoint(colors, ValueObject::TypeMinimum);
    AddPoint(colors, ValueObject::TypeMaximum);
    colors.AddColor(Spreadsheet::Color::FromRgb(0x0000FF));
    colors.AddColor(Spreadsheet::Color::FromRgb(0x00FF00));
    AddRule(item, app->GetFactory().CreateDataBar(), None, 2);
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=2", 1, 1);
    impl.RefreshConditionalFormats();
    using WbLib::ConditionalFormatting::DataBarSlot;
    ASSERT_EQ(sheet.FindCell(0, 0)->ConditionalBar(), DataBarSlot(1, 1));
    // The item leaves the second place: A2's bar names the first.
    sheet.GetConditionalFormats().RemoveAt(0);
    EXPECT_EQ(sheet.FindCell(1, 0)->ConditionalBar(), DataBarSlot(0, 1));
    // The scale goes: A3 shows the rules left.
    item.GetRules().RemoveAt(0);
    EXPECT_EQ(Overlay(2, 0), 1);
    EXPECT_EQ(sheet.FindCell(2, 0)->MadeLook(), nullptr);
}

// Reading more cells than are kept (a print of a large sheet) keeps at most
// the bound, and the cells let go show what they showed when read again,
// and what an edit since gives them.
TEST_F(ConditionalFormatFixture, ReadingManyCellsKeepsABoundedRecordAndTheirLooks)
{
    using Engine = WbLib::CConditionFormattingEngine;
    constexpr int32_t Columns = 4;
    const int32_t rows = static_cast<int32_t>(Engine::MaxCellsKept / Columns) + 100;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < Columns; ++column)
            Set(row, column, double(row));
    CF::Item& top = NewItem({_st_range({0, 0}, {rows - 1, Columns - 1})});
    AddRule(top, app->GetFactory().CreateTop10(), 1, 1).rank = 1;
    AddCellIs(top, CFR::CellIs::LessThan, u"=1", 2, 2);
    impl.RefreshConditionalFormats();
    const auto shown = [&](int32_t row) { return row == rows - 1 ? 1 : row == 0 ? 2 : None; };
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < Columns; ++column)
            ASSERT_EQ(Overlay(row, column), shown(row)) << row << "," << column;
    EXPECT_LE(impl.ConditionFormats().CellsKept(), Engine::MaxCellsKept);
    for (int32_t row : {0, 1, rows - 1})
        EXPECT_EQ(Overlay(row, 0), shown(row)) << "read again: row " << row + 1;
    Set(0, 0, double(rows));
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 0, 0));
    EXPECT_EQ(Overlay(0, 0), 1) << "the new highest";
    EXPECT_EQ(Overlay(rows - 1, 3), None) << "no longer the highest";
    EXPECT_EQ(Overlay(0, 1), 2);
}

// ---- The book's engine.

TEST(ConditionalFormatAreaIndex, FindsExactlyTheAreasAQueryMeets)
{
    int a = 0, b = 0, c = 0, d = 0;
    WbLib::ConditionalFormatting::CAreaIndex<int> index;
    index.Store(_st_range({3, 2}, {17, 4}), &a);
    index.Store(_st_range({123456, 0}, {123456, 0}), &b); // grows the root
    index.Store(_st_range::EntireColumns(7), &c);
    index.Store(_st_range({-1, 0}, {5, 5}), &d);            // not stored
    struct Case {
        _st_range query;
        std::set<int*> expected;
    };
    const Case cases[] = {
        {_st_range({3, 2}, {3, 2}), {&a}},
        {_st_range({17, 4}, {17, 4}), {&a}},
        {_st_range({18, 4}, {18, 4}), {}},
        {_st_range({2, 0}, {2, 9}), {&c}},
        {_st_range({0, 0}, {_st_range::LastRow, 1}), {&b}},
        {_st_range({10, 3}, {200000, 7}), {&a, &c}},
        {_st_range({999999, 7}, {999999, 7}), {&c}},
    };
    for (const Case& test : cases) {
        std::set<int*> found;
        index.Query(test.query, found);
        EXPECT_EQ(found, test.expected) << Utils::ToUtf8(test.query.ToString());
    }
    // Removing an item takes it from every area it was stored in, and only it.
    index.Store(_st_range({500, 7}, {600, 9}), &a);
    index.Remove(&a);
    index.Remove(&a);
    std::set<int*> found;
    index.Query(_st_range({3, 2}, {3, 2}), found);
    EXPECT_TRUE(found.empty());
    index.Query(_st_range({550, 7}, {550, 7}), found);
    EXPECT_EQ(found, std::set<int*>{&c});
    index.Store(_st_range({3, 2}, {3, 2}), &a);
    found.clear();
    index.Query(_st_range({0, 0}, {600, 9}), found);
    EXPECT_EQ(found, (std::set<int*>{&a, &c}));
}

TEST_F(ConditionalFormatFixture, NotifyReappliesOnlyItemsTheChangeMeets)
{
    // Cells that exist keep what their last refresh gave them.
    for (int32_t row = 0; row <= 2; ++row) {
        Set(row, 0, u"a");
        Set(row, 3, u"d");
    }
    CF::Item& reader = NewItem({_st_range({0, 0}, {2, 0})});
    AddRule(reader, app->GetFactory().CreateFormula(), 1, 1).SetFormula(Expr(u"=$B$5>0"));
    CF::Item& other = NewItem({_st_range({0, 3}, {2, 3})});
    AddRule(other, app->GetFactory().CreateFormula(), 2, 1).SetFormula(Expr(u"=$C$1>0"));
    CF::Item& wholeColumn = NewItem({_st_range::EntireColumns(1)});
    AddRule(wholeColumn, app->GetFactory().CreateNotContainsBlanks(), 3, 1);
    impl.RefreshConditionalFormats();
    EXPECT_EQ(Overlay(0, 0), None);
    EXPECT_EQ(Overlay(0, 3), None) << "read once, as drawn after the refresh";

    Set(4, 1, 1.0);
    Set(0, 2, 1.0);
    auto& engine = impl.ConditionFormats();
    const _st_ref b5(sheet.SheetIndex(), 4, 1);
    const std::set<CF::Item*> met = engine.ItemsMeeting(b5);
    EXPECT_TRUE(met.count(&reader));
    EXPECT_FALSE(met.count(&other));
    impl.RangeChanged(b5);
    EXPECT_EQ(Overlay(0, 0), 1);
    EXPECT_EQ(Overlay(2, 0), 1);
    EXPECT_EQ(Overlay(0, 3), None) << "C1 changed but nobody said so";

    EXPECT_TRUE(engine.ItemsMeeting(_st_ref(sheet.SheetIndex(), 999999, 1)).count(&wholeColumn));
    EXPECT_FALSE(engine.ItemsMeeting(_st_ref(sheet.SheetIndex(), 999999, 4)).count(&wholeColumn));
}

TEST_F(ConditionalFormatFixture, NothingIsNotifiedWhileTheBookCalculates)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    Set(0, 0, u"kept");
    CF::Item& item = NewItem({_st_range({0, 0}, {0, 0})});
    AddRule(item, app->GetFactory().CreateFormula(), 1, 1).SetFormula(Expr(u"=$B$5>0"));
    impl.RefreshConditionalFormats();
    vba.enabled = true;
    vba.procedures = {u"MYFUNC"};
    bool called = false;
    std::uint16_t during = 0;
    vba.onCall = [&] {
        // A formula joining the engine is evaluated at once, outside a pass.
        if (!impl.Engine().IsBusy())
            return;
        called = true;
        Set(4, 1, 1.0);
        impl.RangeChanged(_st_ref(sheet.SheetIndex(), 4, 1));
        during = Overlay(0, 0);
    };
    sheet.GetCell(0, 3, true)->SetFormula(u"=MYFUNC()");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    ASSERT_TRUE(called);
    EXPECT_EQ(during, None);
    vba.onCall = nullptr;
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 4, 1));
    EXPECT_EQ(Overlay(0, 0), 1);
}

// A calculation applies again the items its new values meet (over their
// cells or through their rules) and leaves the others as they stand.
TEST_F(ConditionalFormatFixture, ACalculationAppliesOnlyTheItemsItsValuesMeet)
{
    Register(u".xml");
    book->LoadFromPath(u"/data/Book.xml");
    Set(0, 1, 1.0);                                   // B1
    sheet.GetCell(0, 0, true)->SetFormula(u"=B1*2");  // A1
    Set(0, 3, 10.0);                                  // D1
    Set(0, 4, u"e");                                  // E1
    CF::Item& over = NewItem({_st_range({0, 0}, {0, 0})});
    AddCellIs(over, CFR::CellIs::GreaterThan, u"=5", 1, 1);
    CF::Item& elsewhere = NewItem({_st_range({0, 3}, {0, 3})});
    AddCellIs(elsewhere, CFR::CellIs::GreaterThan, u"=5", 2, 1);
    CF::Item& reader = NewItem({_st_range({0, 4}, {0, 4})});
    AddRule(reader, app->GetFactory().CreateFormula(), 3, 1).SetFormula(Expr(u"=$A$1>5"));
    impl.RefreshConditionalFormats();
    ASSERT_EQ(Overlay(0, 0), None);
    ASSERT_EQ(Overlay(0, 3), 2);
    // A witness: applied again, D1 would take its format back.
    sheet.FindCell(0, 3)->SetIncrementalStyle(None);

    sheet.GetCell(0, 1, true)->SetValue(_st_variant(3.0));  // A1 becomes 6
    ASSERT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(6.0));
    EXPECT_EQ(Overlay(0, 0), 1) << "the item over the changed formula";
    EXPECT_EQ(Overlay(0, 4), 3) << "the item whose rule reads it";
    EXPECT_EQ(Overlay(0, 3), None) << "an item the change does not meet is left alone";
}

TEST_F(ConditionalFormatFixture, RelativeRuleReferencesCoverTheWholeRange)
{
    // =C1>0 at A1 reads C1..C10 across A1:A10.
    CF::Item& item = NewItem({_st_range({0, 0}, {9, 0})});
    AddRule(item, app->GetFactory().CreateFormula(), 1, 1).SetFormula(Expr(u"=C1>0"));
    impl.RefreshConditionalFormats();
    Set(9, 2, 5.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 9, 2));
    EXPECT_EQ(Overlay(9, 0), 1);
    EXPECT_EQ(Overlay(8, 0), None);
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(_st_ref(sheet.SheetIndex(), 9, 2)).count(&item));
    EXPECT_FALSE(impl.ConditionFormats().ItemsMeeting(_st_ref(sheet.SheetIndex(), 10, 2)).count(&item));
}

TEST_F(ConditionalFormatFixture, RuleAddedLaterAndRemovedItemsFollowTheEngine)
{
    CF::Item& item = NewItem({_st_range({0, 0}, {0, 0})});
    impl.RefreshConditionalFormats();
    const _st_ref e9(sheet.SheetIndex(), 8, 4);
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(e9).empty());
    auto rule = SharedPtr<CFR::Rule>::Adopt(app->GetFactory().CreateFormula());
    rule->dxf = 1;
    static_cast<CFR::Formula&>(*rule).SetFormula(Expr(u"=$E$9=1"));
    item.GetRules().Add(rule);
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(e9).count(&item)) << "a new rule registers its references";
    Set(8, 4, 1.0);
    impl.RangeChanged(e9);
    EXPECT_EQ(Overlay(0, 0), 1);

    sheet.GetConditionalFormats().RemoveAt(0);
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(e9).empty()) << "a removed item is never applied";
    impl.RangeChanged(e9);
}

// Inserted and removed rows move items and the cells their rules read;
// the engine finds them where they are now, and nowhere else.
TEST_F(ConditionalFormatFixture, ItemsAndTheCellsTheirRulesReadFollowRowChanges)
{
    auto& data = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Data"));
    CF::Item& absolute = NewItem({_st_range({2, 0}, {3, 0})}); // A3:A4
    auto& absoluteRule = AddRule(absolute, app->GetFactory().CreateFormula(), 1, 1);
    absoluteRule.SetFormula(Expr(u"=$E$1>0"));
    CF::Item& relative = NewItem({_st_range({4, 2}, {5, 2})}); // C5:C6
    AddRule(relative, app->GetFactory().CreateFormula(), 2, 1).SetFormula(Expr(u"=D5>0"));
    CF::Item& above = NewItem({_st_range({0, 1}, {1, 1})}); // B1:B2
    auto& aboveRule = AddRule(above, app->GetFactory().CreateFormula(), 3, 1);
    aboveRule.SetFormula(Expr(u"=$E$10>0"));
    CF::Item& elsewhere = NewItem({_st_range({0, 6}, {0, 6})}); // G1
    auto& elsewhereRule = AddRule(elsewhere, app->GetFactory().CreateFormula(), 4, 1);
    elsewhereRule.SetFormula(Expr(u"=Data!$A$1>0"));
    impl.RefreshConditionalFormats();
    auto& engine = impl.ConditionFormats();
    const auto meets = [&](int32_t row, int32_t column, const CF::Item& item, std::uint16_t on = None) {
        return engine.ItemsMeeting(_st_ref(on == None ? sheet.SheetIndex() : on, row, column)).count(
                   const_cast<CF::Item*>(&item)) != 0;
    };

    sheet.GetRows().InsertRange(2, 2);
    EXPECT_EQ(absolute.Ranges(), std::vector<_st_range>{_st_range({4, 0}, {5, 0})});
    EXPECT_TRUE(meets(4, 0, absolute));
    EXPECT_FALSE(meets(2, 0, absolute)) << "the rows it left";
    EXPECT_TRUE(meets(0, 4, absolute));
    EXPECT_TRUE(meets(6, 2, relative)); // stored again: its rule reads relative to its cells
    EXPECT_FALSE(meets(4, 2, relative));
    EXPECT_EQ(aboveRule.GetFormula()->FormulaText(), u"=$E$12>0");
    EXPECT_TRUE(meets(11, 4, above));
    EXPECT_FALSE(meets(9, 4, above));

    // A row inserted inside an item widens it.
    sheet.GetRows().InsertRange(5, 1);
    EXPECT_TRUE(meets(5, 0, absolute));
    EXPECT_TRUE(meets(6, 0, absolute));
    // A removal above shrinks nothing but moves everything up.
    sheet.GetRows().RemoveRange(1, 1);
    EXPECT_EQ(absolute.Ranges(), std::vector<_st_range>{_st_range({3, 0}, {5, 0})});
    EXPECT_FALSE(meets(6, 0, absolute));
    EXPECT_EQ(above.Ranges(), std::vector<_st_range>{_st_range({0, 1}, {0, 1})});

    // The rules read the cells they name now.
    Set(0, 4, 1.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 0, 4));
    EXPECT_EQ(Overlay(3, 0), 1);
    EXPECT_EQ(Overlay(5, 0), 1);

    // Another sheet's rows move the cells a rule reads there.
    data.GetRows().InsertRange(0, 1);
    EXPECT_EQ(elsewhereRule.GetFormula()->FormulaText(), u"=Data!$A$2>0");
    EXPECT_TRUE(meets(1, 0, elsewhere, data.SheetIndex()));
    data.GetCell(1, 0, true)->SetValue(_st_variant(1.0));
    impl.RangeChanged(_st_ref(data.SheetIndex(), 1, 0));
    EXPECT_EQ(Overlay(0, 6), 4);

    // Many changes later the index is built afresh and still finds them.
    constexpr int kInserts = 600;
    for (int i = 0; i < kInserts; ++i)
        sheet.GetRows().InsertRange(0, 1);
    EXPECT_TRUE(meets(kInserts + 3, 0, absolute));
    EXPECT_FALSE(meets(kInserts + 2, 0, absolute));
    EXPECT_TRUE(meets(kInserts, 4, absolute));
    EXPECT_FALSE(meets(kInserts - 1, 4, absolute));
    EXPECT_EQ(absoluteRule.GetFormula()->FormulaText(), u"=$E$601>0");
}

// Only the workbook layer's expressions compile; a plain model expression
// beside them (as another factory makes them) keeps its text alone, moved
// with the rows, and is never taken for a compiled one.
TEST_F(ConditionalFormatFixture, PlainModelExpressionsFollowRowChangesUncompiled)
{
    using Compiled = WbLib::CExpression<Spreadsheet::Expression>;
    auto plain = SharedPtr<Spreadsheet::Expression>::Adopt(new Spreadsheet::Expression);
    plain->SetFormula(u"=$E$3>0");
    Spreadsheet::Expression* layered = Expr(u"=$E$3>0");
    EXPECT_EQ(Compiled::Of(plain.Get()), nullptr);
    EXPECT_EQ(Compiled::Of(static_cast<const Spreadsheet::Expression*>(plain.Get())), nullptr);
    EXPECT_EQ(Compiled::Of(layered), static_cast<Compiled*>(layered));
    EXPECT_EQ(Compiled::Of(static_cast<Spreadsheet::Expression*>(nullptr)), nullptr);

    CF::Item& item = NewItem({_st_range({0, 0}, {1, 0})}); // A1:A2
    AddRule(item, app->GetFactory().CreateFormula(), 1, 1).SetFormula(layered);
    AddRule(item, app->GetFactory().CreateFormula(), 2, 2).SetFormula(plain.Get());
    impl.RefreshConditionalFormats();
    sheet.GetRows().InsertRange(0, 1);
    EXPECT_EQ(layered->FormulaText(), u"=$E$4>0");
    EXPECT_EQ(plain->FormulaText(), u"=$E$4>0");
    EXPECT_EQ(plain->FormulaIndex(), Spreadsheet::Expression::NoFormula);
    Set(3, 4, 1.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 3, 4));
    EXPECT_EQ(Overlay(1, 0), 1);
    EXPECT_EQ(Overlay(2, 0), 1);
}

// A rule's text names cells as the first cell of its range reads them
// (files store it so): "=D5>0" on C5:C6 asks about the cell to the right of
// each cell. Rows and columns inserted or removed around the item keep the
// rule reading the same cells, in formats and in validation alike.
TEST_F(ConditionalFormatFixture, RulesReadFromTheirAnchorAcrossRowAndColumnChanges)
{
    struct CCase {
        const char* change;
        bool rows;
        bool insert;
        int32_t first;
        int32_t count;
        _st_range range; // C5:C6 after the change
        _st_point data;  // where D5 went
    };
    const CCase cases[] = {
        {"insert above", true, true, 1, 3, _st_range({7, 2}, {8, 2}), {7, 3}},
        {"insert inside", true, true, 5, 1, _st_range({4, 2}, {6, 2}), {4, 3}},
        {"remove above", true, false, 1, 2, _st_range({2, 2}, {3, 2}), {2, 3}},
        {"insert columns left", false, true, 0, 2, _st_range({4, 4}, {5, 4}), {4, 5}},
    };
    struct CReading {
        const char16_t* text;
        bool relativeRow;
    };
    const CReading readings[] = {{u"D5", true}, {u"$D$5", false}, {u"$D5", true}};
    int sheets = 0;
    for (const CCase& c : cases)
        for (const CReading& reading : readings) {
            SCOPED_TRACE(std::string(c.change) + " " + Utils::ToUtf8(reading.text));
            auto& fresh = static_cast<Spreadsheet::Datasheet&>(
                AddSheet(u"Moved" + Utils::DecodeUtf8(std::to_string(++sheets))));
            const auto exprOn = [&](const std::u16string& text) {
                const std::int32_t index = book->GetExpressions().Add();
                auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
                    *book->GetExpressions().Item(static_cast<unsigned>(index)));
                expression.SetSheet(fresh.SheetIndex());
                expression.SetFormula(text);
                return &expression;
            };
            const auto put = [&](int32_t row, int32_t column, double v) {
                fresh.GetCell(row, column, true)->SetValue(_st_variant(v));
            };
            // Column D reads -1 everywhere but D5: a rule reading a wrong
            // row or column finds no positive value.
            for (int32_t row = 0; row < 30; ++row)
                for (int32_t column = 0; column < 8; ++column)
                    if (column != 2)
                        put(row, column, row == 4 && column == 3 ? 1.0 : -1.0);
            const _st_range range({4, 2}, {5, 2});
            auto item = SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
            item->Ranges() = {range};
            fresh.GetConditionalFormats().Add(item);
            auto& rule = AddRule(*item, app->GetFactory().CreateFormula(), 7, 1);
            rule.SetFormula(exprOn(u"=" + std::u16string(reading.text) + u">0"));
            auto validation = SharedPtr<Spreadsheet::Validation::Rule>::Adopt(
                app->GetFactory().CreateValidationRule(Spreadsheet::Validation::Rule::KindNumber));
            validation->SetSheetIndex(fresh.SheetIndex());
            validation->SetRanges({range});
            auto& bound = dynamic_cast<Spreadsheet::Validation::RuleNumber&>(*validation);
            bound.SetOperator(5); // less than: 0 passes where the cell read is positive
            bound.SetFormula1(exprOn(u"=" + std::u16string(reading.text)));
            fresh.GetValidationRules().Add(validation);
            impl.RefreshConditionalFormats();

            if (c.rows && c.insert)
                fresh.GetRows().InsertRange(c.first, c.count);
            else if (c.rows)
                fresh.GetRows().RemoveRange(c.first, c.count);
            else
                fresh.GetColumns().InsertRange(c.first, c.count);
            ASSERT_EQ(item->Ranges(), std::vector<_st_range>{c.range});
            ASSERT_EQ(validation->Ranges(), std::vector<_st_range>{c.range});
            ApplyAll(*item);
            const auto expectAt = [&](int32_t row, bool marked) {
                const int32_t column = c.range.first.column;
                const Spreadsheet::Cell* cell = fresh.FindCell(row, column);
                EXPECT_EQ(cell ? cell->IncrementalStyleIndex()
                               : WbLib::ConditionalFormatting::EmptyPositionOverlay(fresh, {row, column}),
                          marked ? 7 : None)
                    << "format, row " << row;
                const _st_address at(fresh.SheetIndex(), _st_point(row, column));
                EXPECT_EQ(WbLib::Validation::RuleAt(fresh, at)->Test(at, _st_variant(0.0)), marked)
                    << "validation, row " << row;
            };
            for (int32_t row = c.range.first.row; row <= c.range.last.row; ++row)
                expectAt(row, !reading.relativeRow || row == c.data.row);

            // The cells the rule reads now are the ones that re-apply it.
            const int32_t last = c.range.last.row;
            const _st_point right = reading.relativeRow ? _st_point(last, c.data.column) : c.data;
            put(right.row, right.column, reading.relativeRow ? 2.0 : -2.0);
            impl.RangeChanged(_st_ref(fresh.SheetIndex(), right.row, right.column));
            expectAt(last, reading.relativeRow);
        }
}

TEST_F(ConditionalFormatFixture, NameInRuleRegistersItsItem)
{
    auto name = SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Limit");
    book->GetNames().Add(name);
    name->SetFormula(u"=5");
    CF::Item& item = NewItem({_st_range({0, 0}, {0, 0})});
    auto& rule = AddRule(item, app->GetFactory().CreateFormula(), 1, 1);
    rule.SetFormula(Expr(u"=A1>Limit"));
    impl.RefreshConditionalFormats();
    _st_ref byName;
    byName.flags = _st_ref::KindName;
    byName.sheet = name->Identifier();
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(byName).count(&item));
    // Once no rule reads the name, the item is off it.
    AddRule(item, app->GetFactory().CreateFormula(), 2, 2).SetFormula(Expr(u"=A1>5"));
    item.GetRules().RemoveAt(item.GetRules().Item(0).Get() == &rule ? 0 : 1);
    EXPECT_FALSE(impl.ConditionFormats().ItemsMeeting(byName).count(&item));
}

TEST_F(ConditionalFormatFixture, BlanksOverWholeColumnStayInsideUsedRange)
{
    Set(0, 0, 1.0);
    Set(2, 2, 1.0); // used range A1:C3
    CF::Item& whole = NewItem({_st_range::EntireColumns(1)});
    AddRule(whole, app->GetFactory().CreateContainsBlanks(), 4, 1);
    ApplyAll(whole);
    EXPECT_EQ(Overlay(1, 1), 4);
    EXPECT_EQ(sheet.FindCell(3, 1), nullptr);
    EXPECT_EQ(sheet.FindCell(_st_range::LastRow, 1), nullptr);

    CF::Item& bounded = NewItem({_st_range({0, 3}, {4999, 3})});
    AddRule(bounded, app->GetFactory().CreateContainsBlanks(), 5, 1);
    ApplyAll(bounded);
    EXPECT_EQ(Overlay(4999, 3), 5);
    EXPECT_EQ(Overlay(2500, 3), 5);
}

// An item that leaves its list is no longer met by edits; listed again, it
// is met again.
TEST_F(ConditionalFormatFixture, AnItemListedAgainIsMetAgain)
{
    Set(0, 0, 5.0);
    auto item = SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
    item->Ranges() = {_st_range({0, 0}, {0, 0})};
    AddCellIs(*item, CFR::CellIs::GreaterThan, u"$B$1", 1, 1);
    auto& items = sheet.GetConditionalFormats();
    items.Add(item);
    impl.RefreshConditionalFormats();
    const _st_ref a1(sheet.SheetIndex(), 0, 0), b1(sheet.SheetIndex(), 0, 1);
    EXPECT_EQ(Overlay(0, 0), 1);
    items.RemoveAt(0);
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(a1).empty());
    EXPECT_TRUE(impl.ConditionFormats().ItemsMeeting(b1).empty());
    items.Add(item);
    EXPECT_EQ(impl.ConditionFormats().ItemsMeeting(a1), std::set<CF::Item*>{item.Get()});
    Set(0, 1, 9.0); // B1: A1 no longer greater
    impl.RangeChanged(b1);
    EXPECT_EQ(Overlay(0, 0), None);
}

// An item that left its sheet's list (and was freed) while rows moved is
// never looked at again: an edit where it stood finds only what is listed.
TEST_F(ConditionalFormatFixture, AnItemThatLeftIsNotLookedAtAfterRowsMoved)
{
    Set(4, 0, 5.0);
    CF::Item& gone = NewItem({_st_range({4, 0}, {6, 0})});
    AddCellIs(gone, CFR::CellIs::GreaterThan, u"0", 1, 1);
    CF::Item& kept = NewItem({_st_range({4, 0}, {4, 0})});
    AddCellIs(kept, CFR::CellIs::GreaterThan, u"0", 2, 1);
    impl.RefreshConditionalFormats();
    sheet.GetConditionalFormats().RemoveAt(0);
    sheet.GetRows().InsertRange(0, 1);
    Set(5, 0, 6.0);
    const auto met = impl.ConditionFormats().ItemsMeeting(_st_ref(sheet.SheetIndex(), 5, 0));
    EXPECT_EQ(met, std::set<CF::Item*>{&kept});
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 5, 0));
    EXPECT_EQ(Overlay(5, 0), 2);
}

// An edit re-applies the items it meets in list order, as a full refresh
// does: where two items cover a cell, the one later in the list shows,
// whichever was made first.
TEST_F(ConditionalFormatFixture, AnEditReappliesTheItemsItMeetsInListOrder)
{
    Set(0, 0, 5.0);
    CF::Item& made = NewItem({_st_range({0, 0}, {0, 0})});
    AddCellIs(made, CFR::CellIs::GreaterThan, u"0", 1, 1);
    auto before = SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
    before->Ranges() = {_st_range({0, 0}, {0, 0})};
    AddCellIs(*before, CFR::CellIs::GreaterThan, u"0", 2, 1);
    sheet.GetConditionalFormats().Add(before, 0); // made later, listed first
    impl.RefreshConditionalFormats();
    EXPECT_EQ(Overlay(0, 0), 1);
    Set(0, 0, 6.0);
    impl.RangeChanged(_st_ref(sheet.SheetIndex(), 0, 0));
    EXPECT_EQ(Overlay(0, 0), 1) << "an edit";
    impl.RefreshConditionalFormatsMeeting({_st_ref(sheet.SheetIndex(), 0, 0)});
    EXPECT_EQ(Overlay(0, 0), 1) << "a calculation's changes";
}

// A drawn empty position finds the items covering it through an index of
// the sheet's list: it follows items added (anywhere in the list) and
// removed, rows inserted and ranges changed after the positions were drawn,
// and the item last in the list shows where several cover a position.
TEST_F(ConditionalFormatFixture, EmptyPositionsFollowTheListAndItsRangesAfterTheyWereDrawn)
{
    const auto blanks = [&](std::vector<_st_range> ranges, std::uint16_t dxf, unsigned place = Utils::Invalid<unsigned>) {
        auto item = SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
        item->Ranges() = std::move(ranges);
        AddRule(*item, app->GetFactory().CreateContainsBlanks(), dxf, 1);
        sheet.GetConditionalFormats().Add(item, place);
        return item.Get();
    };
    blanks({_st_range({0, 0}, {9, 0})}, 1); // A1:A10
    EXPECT_EQ(Overlay(5, 0), 1);
    EXPECT_EQ(Overlay(5, 1), None);

    CF::Item* second = blanks({_st_range({0, 1}, {9, 1})}, 2); // B1:B10
    EXPECT_EQ(Overlay(5, 1), 2) << "an item added after the draw";
    sheet.GetConditionalFormats().RemoveAt(0);
    EXPECT_EQ(Overlay(5, 0), None) << "an item removed";
    EXPECT_EQ(Overlay(5, 1), 2) << "an item that moved up the list";

    sheet.GetRows().InsertRange(0, 2);
    EXPECT_EQ(Overlay(11, 1), 2) << "rows inserted above";
    EXPECT_EQ(Overlay(0, 1), None);

    second->Ranges() = {_st_range({0, 2}, {2, 2})}; // C1:C3
    second->OnRangesChanged();
    EXPECT_EQ(Overlay(1, 2), 2) << "ranges changed";
    EXPECT_EQ(Overlay(5, 1), None);

    blanks({_st_range({0, 3}, {4, 3})}, 3); // D1:D5, after C1:C3's item
    blanks({_st_range({2, 3}, {2, 3}), _st_range({0, 3}, {9, 3})}, 4); // D3 and D1:D10, last
    blanks({_st_range({0, 3}, {4, 3})}, 5, 0); // first in the list
    EXPECT_EQ(Overlay(2, 3), 4);
    EXPECT_EQ(Overlay(7, 3), 4);
    sheet.GetConditionalFormats().RemoveAt(sheet.GetConditionalFormats().Count() - 1);
    EXPECT_EQ(Overlay(2, 3), 3);
    EXPECT_EQ(Overlay(7, 3), None);
}

// Empty positions drawn one after another share their formats' plans: a
// read after the item moved, was refreshed with a rule changed, or gained
// or lost a rule follows the item as it stands.
TEST_F(ConditionalFormatFixture, EmptyPositionsReadAfterTheirItemChangedFollowIt)
{
    Set(2, 1, 5.0); // B3
    CF::Item& item = NewItem({_st_range({0, 0}, {9, 0})}); // A1:A10
    auto& positive = AddRule(item, app->GetFactory().CreateFormula(), 1, 1);
    positive.SetFormula(Expr(u"=B1>0"));
    impl.RefreshConditionalFormats();
    EXPECT_EQ(Overlay(2, 0), 1);
    EXPECT_EQ(Overlay(3, 0), None);

    sheet.GetRows().InsertRange(0, 1);
    EXPECT_EQ(Overlay(3, 0), 1) << "a row inserted above moves the item and what it reads";
    EXPECT_EQ(Overlay(2, 0), None);

    positive.dxf = 6;
    ApplyAll(item);
    EXPECT_EQ(Overlay(3, 0), 6) << "a rule changed, then its item refreshed";

    AddRule(item, app->GetFactory().CreateContainsBlanks(), 7, 0); // after the first
    EXPECT_EQ(Overlay(4, 0), 7) << "a rule added";
    EXPECT_EQ(Overlay(3, 0), 7);
    item.GetRules().RemoveAt(1);
    EXPECT_EQ(Overlay(4, 0), None) << "a rule removed";
    EXPECT_EQ(Overlay(3, 0), 6);

    // Rows inserted between an item and the cells its rule reads far above
    // it move the item alone: its positions read from its new first cell.
    Set(1, 3, 5.0); // D2
    CF::Item& far = NewItem({_st_range({9, 2}, {11, 2})}); // C10:C12 reads D1:D3
    AddRule(far, app->GetFactory().CreateFormula(), 2, 1).SetFormula(Expr(u"=D1>0"));
    impl.RefreshConditionalFormats();
    EXPECT_EQ(Overlay(10, 2), 2);
    EXPECT_EQ(Overlay(11, 2), None);
    sheet.GetRows().InsertRange(5, 1);
    EXPECT_EQ(Overlay(10, 2), None) << "a row inserted between the item and what it reads";
    EXPECT_EQ(Overlay(11, 2), 2);
    EXPECT_EQ(Overlay(12, 2), None);
}

} // namespace WorkbookTest


