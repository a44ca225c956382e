// Each element a book can repeat, loaded through the xlsx storage's load
// driver and the rest of the program's open at n, 2n and 4n: a fill-down written as one shared formula,
// rows each filled across as a shared formula of its own (past the 65,535 a sheet
// tells apart), also beside an array formula each,
// defined names, comments, shapes, one-row merges, a merge made again after
// many others, whole-column merges over a long sheet, colour scales with
// colours of their own, rules of the 2009 extensions with inline formats,
// rules over the whole sheet (over 10,000 and 100,000 numbers), ten rules
// over n numbers, one item of many rules, data bars, one rule over many
// ranges, data validations and one validation over many ranges,
// hyperlinks (also by Ids in another case or naming nothing), single-column tables, and single-column tables beside a long
// column. Beside the loads: what a drawn empty position under n rules costs,
// what an edit among n items costs, what one costs after n items left and
// what one costs when it meets an item on each of n sheets. The load of 4n
// should cost under six times the load of n (n log n or better); the
// "growth" counter of each run is its processor time against the smallest
// run's, and the fitted complexity closes each family.

#include "bench/Growth.h"
#include "bench/XlsxRepeatedBooks.h"

#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/Factory.h"
#include "workbook/FormulaOwners.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace xlsx_repeated_elements_bench {

using namespace BenchRepeatedBooks;

// n cellIs rules over the whole sheet, rows of ten numbers below them.
CPackageParts WholeSheetRules(int n, int rows)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(rows, 10);
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A1:XFD1048576\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"" + std::to_string(k + 1) + "\" operator=\"greaterThan\"><formula>" +
                                std::to_string(k) + "</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n of them over 100,000 numbers.
CPackageParts SheetRulesLong(int n) { return WholeSheetRules(n, 10000); }

// Ten cellIs rules over the whole sheet, with constant bounds, over n
// numbers (ten columns of n / 10 rows): the cost of each rule at each cell.
CPackageParts SheetRuleCells(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(n / 10, 10);
    for (int k = 0; k < 10; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A1:XFD1048576\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"" + std::to_string(k + 1) + "\" operator=\"between\"><formula>" +
                                std::to_string(k * 50) + "</formula><formula>$Z$1+" + std::to_string(k * 50 + 100) +
                                "</formula></cfRule></conditionalFormatting>";
    return parts;
}

// n list validations, each over its own block of a column.
CPackageParts ListValidations(int n)
{
    CPackageParts parts;
    parts.afterSheetData = "<dataValidations count=\"" + std::to_string(n) + "\">";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<dataValidation type=\"list\" sqref=\"A" + std::to_string(2 * k + 1) + ":B" +
                                std::to_string(2 * k + 2) + "\"><formula1>\"a,b,c\"</formula1></dataValidation>";
    parts.afterSheetData += "</dataValidations>";
    return parts;
}

// One whole-number validation whose range list names n single cells.
CPackageParts WholeNumberValidationRanges(int n)
{
    CPackageParts parts;
    std::string sqref;
    for (int k = 0; k < n; ++k)
        sqref += (k ? " A" : "A") + std::to_string(2 * k + 1);
    parts.afterSheetData = "<dataValidations count=\"1\"><dataValidation type=\"whole\" operator=\"between\" "
                           "sqref=\"" + sqref + "\"><formula1>1</formula1><formula2>9</formula2></dataValidation>"
                           "</dataValidations>";
    return parts;
}

// n data bars, each over its own number of a column.
CPackageParts DataBars(int n)
{
    CPackageParts parts;
    parts.sheetData = NumberRows(n, 1);
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) + "\"><cfRule type=\"dataBar\" "
                                "priority=\"" + std::to_string(k) + "\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/>"
                                "<color rgb=\"FF638EC6\"/></dataBar></cfRule></conditionalFormatting>";
    return parts;
}

// One item of n cellIs rules over a column of 100 numbers.
CPackageParts ItemRules(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(100, 1);
    parts.afterSheetData = "<conditionalFormatting sqref=\"A1:A100\">";
    for (int k = 0; k < n; ++k)
        parts.afterSheetData += "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k + 1) +
                                "\" operator=\"equal\"><formula>" + std::to_string(k) + "</formula></cfRule>";
    parts.afterSheetData += "</conditionalFormatting>";
    return parts;
}


// n rows, each a formula filled across A:B that the file writes as a shared
// formula of its own, with or without a two-cell array formula beside each
// in D:E: joining each group must not look at every array formula of the
// sheet, and past 65,535 groups the cells take their own formulas.
CPackageParts SharedRowsOf(int n, bool arrays)
{
    CPackageParts parts;
    for (int row = 1; row <= n; ++row) {
        const std::string r = std::to_string(row), si = std::to_string(row - 1), value = std::to_string(row * 2);
        parts.sheetData += "<row r=\"" + r + "\">" +
                           Cell("A" + r, "<f t=\"shared\" ref=\"A" + r + ":B" + r + "\" si=\"" + si + "\">ROW()*2</f><v>" +
                                             value + "</v>") +
                           Cell("B" + r, "<f t=\"shared\" si=\"" + si + "\"/><v>" + value + "</v>");
        if (arrays)
            parts.sheetData += Cell("D" + r, "<f t=\"array\" ref=\"D" + r + ":E" + r + "\">ROW()</f><v>" + r + "</v>") +
                               Cell("E" + r, "<v>" + r + "</v>");
        parts.sheetData += "</row>";
    }
    return parts;
}

CPackageParts SharedRows(int n) { return SharedRowsOf(n, false); }
CPackageParts SharedRowsBesideArrays(int n) { return SharedRowsOf(n, true); }


void LoadRepeated(benchmark::State& state, const std::string& family, CPackageParts (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakePackage(make(n)), family + std::to_string(n));
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        auto book = Load(path);
        benchmark::DoNotOptimize(book.Get());
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    std::remove(path.c_str());
    BenchGrowth::Record(state, family, seconds, n);
}

// n rules, each over one row of A:Z, on a sheet with no cells.
CPackageParts RowRules(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) + ":Z" + std::to_string(k) +
                                "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k) +
                                "\" operator=\"lessThan\"><formula>1</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One rule whose range list names n rows of A:Z, on a sheet with no cells.
CPackageParts RowRanges(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    std::string sqref;
    for (int k = 1; k <= n; ++k)
        sqref += (k > 1 ? " A" : "A") + std::to_string(k) + ":Z" + std::to_string(k);
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"lessThan\">"
                           "<formula>1</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One rule whose range list names n blocks of ten columns that overlap,
// each 5,000 rows from its own row down, over 10,000 rows of ten numbers:
// the blocks are merged before any cell is walked.
CPackageParts OverlappingRanges(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(10000, 10);
    std::string sqref;
    for (int k = 1; k <= n; ++k)
        sqref += (k > 1 ? " A" : "A") + std::to_string(k) + ":J" + std::to_string(k + 5000);
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\">"
                           "<formula>500</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One rule whose range list repeats A1:J10000 n times over 10,000 rows of
// ten numbers.
CPackageParts RepeatedRange(int n)
{
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(10000, 10);
    std::string sqref;
    for (int k = 1; k <= n; ++k)
        sqref += k > 1 ? " A1:J10000" : "A1:J10000";
    parts.afterSheetData = "<conditionalFormatting sqref=\"" + sqref +
                           "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\">"
                           "<formula>500</formula></cfRule></conditionalFormatting>";
    return parts;
}

// One shared formula of 8,000 characters over n cells of a column: the
// copies share its text and compiled items.
CPackageParts LongSharedFormula(int n)
{
    CPackageParts parts;
    std::string formula = "A1";
    while (formula.size() < 8000)
        formula += "+A1";
    parts.sheetData = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B" +
                      std::to_string(n) + "\" si=\"0\">" + formula + "</f></c></row>";
    for (int row = 2; row <= n; ++row)
        parts.sheetData += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) +
                           "\"><v>1</v></c><c r=\"B" + std::to_string(row) + "\"><f t=\"shared\" si=\"0\"/></c></row>";
    return parts;
}

// What drawing asks of each empty position a rule may cover: 100,000
// positions of the loaded sheet (the load itself not counted).
void DrawnPositions(benchmark::State& state, const std::string& family, CPackageParts (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = WriteTemp(MakePackage(make(n)), family + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
    if (!sheet)
        std::abort();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        unsigned shown = 0;
        for (int k = 0; k < 100000; ++k)
            shown += WbLib::ConditionalFormatting::EmptyPositionOverlay(*sheet, {k % n, k % 30}) == 0;
        benchmark::DoNotOptimize(shown);
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, family, seconds, n);
}

// What each edit of a cell under a rule costs once the book is open: the
// items it meets found and applied again, 20,000 edits (the load itself
// not counted) among n items of one cell each.
void BM_EditsAmongItems(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.ruleFormat = true;
    parts.sheetData = NumberRows(n, 1);
    for (int k = 1; k <= n; ++k)
        parts.afterSheetData += "<conditionalFormatting sqref=\"A" + std::to_string(k) +
                                "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(k) +
                                "\" operator=\"lessThan\"><formula>500</formula></cfRule></conditionalFormatting>";
    const std::string path = WriteTemp(MakePackage(parts), "EditsAmongItems" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    const std::uint16_t sheet = book->GetSheets().Item(std::uint32_t{0})->SheetIndex();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 20000; ++k)
            impl->RangeChanged(_st_ref(sheet, k % n, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAmongItems", seconds, n);
}
BENCH_GROWTH(BM_EditsAmongItems, 1000);

// n items made over A1 and removed again (as a macro that adds and deletes
// a format would), then 20,000 edits of A1: what each edit costs once the
// items are gone.
void BM_EditsAfterItemsLeft(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.sheetData = NumberRows(1, 1);
    const std::string path = WriteTemp(MakePackage(parts), "EditsAfterItemsLeft" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(std::uint32_t{0}));
    // Held here, as a macro's objects may hold them: each is an item of its own.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>> held;
    for (int k = 0; k < n; ++k) {
        auto item = Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Item>::Adopt(App().GetFactory().CreateItem());
        item->Ranges() = {_st_range(_st_point(0, 0))};
        sheet.GetConditionalFormats().Add(item);
        sheet.GetConditionalFormats().RemoveAt(0);
        held.push_back(item);
    }
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 20000; ++k)
            impl->RangeChanged(_st_ref(sheet.SheetIndex(), 0, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAfterItemsLeft", seconds, n);
}
BENCH_GROWTH(BM_EditsAfterItemsLeft, 1000);

// n sheets added to the loaded book, each with one item over its A1 whose
// rule reads the first sheet's $A$1, then 200 edits of that cell: each
// edit meets every item, so it costs the n items, not n items times the n
// sheets.
void BM_EditsAcrossSheets(benchmark::State& state)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    const int n = static_cast<int>(state.range(0));
    CPackageParts parts;
    parts.sheetData = NumberRows(1, 1);
    const std::string path = WriteTemp(MakePackage(parts), "EditsAcrossSheets" + std::to_string(n));
    auto book = Load(path);
    std::remove(path.c_str());
    Spreadsheet::Sheets& sheets = book->GetSheets();
    const std::uint16_t first = sheets.Item(std::uint32_t{0})->SheetIndex();
    std::uint32_t free = 0;
    for (int k = 1; k <= n; ++k) {
        while (sheets.Item(static_cast<std::uint16_t>(free)))
            ++free;
        auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
            App().GetFactory().CreateDatasheet(book.Get(), free));
        const std::string number = std::to_string(k);
        sheet->SetName(u"S" + std::u16string(number.begin(), number.end()));
        sheets.Add(sheet.Get());
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(App().GetFactory().CreateItem());
        item->Ranges() = {_st_range(_st_point(0, 0))};
        sheet->GetConditionalFormats().Add(item);
        auto* rule = App().GetFactory().CreateCellIs();
        rule->op = CF::Rules::CellIs::GreaterThan;
        rule->dxf = 0;
        const std::int32_t index = book->GetExpressions().Add();
        auto& bound = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book->GetExpressions().Item(static_cast<unsigned>(index)));
        bound.SetSheet(sheet->SheetIndex());
        bound.SetFormula(u"=Sheet1!$A$1");
        rule->SetFormula1(&bound);
        item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(rule));
    }
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    impl->RefreshConditionalFormats();
    double seconds = 0;
    for (auto _ : state) {
        const double start = BenchGrowth::ProcessSeconds();
        for (int k = 0; k < 200; ++k)
            impl->RangeChanged(_st_ref(first, 0, 0));
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "EditsAcrossSheets", seconds, n);
}
BENCH_GROWTH(BM_EditsAcrossSheets, 500);

void BM_DrawnRowRules(benchmark::State& state) { DrawnPositions(state, "DrawnRowRules", RowRules); }
BENCH_GROWTH(BM_DrawnRowRules, 1000);
void BM_DrawnRowRanges(benchmark::State& state) { DrawnPositions(state, "DrawnRowRanges", RowRanges); }
BENCH_GROWTH(BM_DrawnRowRanges, 1000);

#define REPEATED_LOAD(name, make, n)                                                 \
    void BM_Load##name(benchmark::State& state) { LoadRepeated(state, #name, make); } \
    BENCH_GROWTH(BM_Load##name, n)

REPEATED_LOAD(FillDown, FillDown, 20000);
REPEATED_LOAD(SharedRows, SharedRows, 20000);
REPEATED_LOAD(SharedRowsBesideArrays, SharedRowsBesideArrays, 10000);
REPEATED_LOAD(Names, Names, 10000);
REPEATED_LOAD(Comments, Comments, 10000);
REPEATED_LOAD(Shapes, Shapes, 5000);
REPEATED_LOAD(RowMerges, RowMerges, 20000);
REPEATED_LOAD(MergeMadeAgain, MergeMadeAgain, 20000);
REPEATED_LOAD(ColumnMerges, ColumnMerges, 1000);
REPEATED_LOAD(ColourScales, ColourScales, 75);
REPEATED_LOAD(ExtensionRules, ExtensionRules, 2500);
REPEATED_LOAD(SheetRules, SheetRules, 25);
REPEATED_LOAD(RuleRanges, RuleRanges, 5000);
REPEATED_LOAD(OverlappingRanges, OverlappingRanges, 250);
REPEATED_LOAD(RepeatedRange, RepeatedRange, 2500);
REPEATED_LOAD(LongSharedFormula, LongSharedFormula, 5000);
REPEATED_LOAD(SheetRuleCells, SheetRuleCells, 100000);
REPEATED_LOAD(SheetRulesLong, SheetRulesLong, 10);
REPEATED_LOAD(DataBars, DataBars, 8000);
REPEATED_LOAD(ItemRules, ItemRules, 1000);
REPEATED_LOAD(ListValidations, ListValidations, 10000);
REPEATED_LOAD(WholeNumberValidationRanges, WholeNumberValidationRanges, 10000);
REPEATED_LOAD(Hyperlinks, Hyperlinks, 25000);
REPEATED_LOAD(HyperlinkIdsInOtherCase, HyperlinkIdsInOtherCase, 10000);
REPEATED_LOAD(HyperlinkIdsNamingNothing, HyperlinkIdsNamingNothing, 10000);
REPEATED_LOAD(Tables, Tables, 250);
REPEATED_LOAD(LongTables, LongTables, 100);

} // namespace xlsx_repeated_elements_bench
