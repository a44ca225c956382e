#include "formula/tests/EngineTestBook.h"

#include "formula/DependencyIndex.h"
#include "formula/PrecedentArray.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using EngineTest::CTestBook;

namespace {

std::set<uint32_t> Found(const CalculationEngine::CDependencyIndex& index, const _st_ref& ref)
{
    std::set<uint32_t> found;
    index.Find(ref, [&](uint32_t n) { found.insert(n); });
    return found;
}

std::set<std::u16string> RangeTexts(const CTestBook& book)
{
    std::set<std::u16string> texts;
    for (uint32_t i = 0; i < book.engine->Ranges().Size(); ++i)
        texts.insert(book.engine->Ranges().At(i).ToString());
    return texts;
}

} // namespace

TEST(DependencyTest, IndexFindsTheRangesHoldingACell)
{
    CalculationEngine::CDependencyIndex index;
    index.Register(_st_ref(0, 0, 9, 0, 2), 0);             // A1:C10
    index.Register(_st_ref(0, 5, 123456, 1, 1), 1);        // B6:B123457
    index.Register(_st_ref::EntireColumns(0, 3, 4), 2);    // D:E
    index.Register(_st_ref(1, 0, 9, 0, 2), 3);             // on the second sheet
    index.Register(_st_ref::MakeName(7), 4);
    index.Register(_st_ref(0, -1, 3, 0, 0), 5);            // negative: not registered

    EXPECT_EQ(Found(index, _st_ref(0, 4, 1)), (std::set<uint32_t>{0}));
    EXPECT_EQ(Found(index, _st_ref(0, 9, 1)), (std::set<uint32_t>{0, 1}));
    EXPECT_EQ(Found(index, _st_ref(0, 100000, 1)), (std::set<uint32_t>{1}));
    EXPECT_EQ(Found(index, _st_ref(0, 123457, 1)), (std::set<uint32_t>{}));
    EXPECT_EQ(Found(index, _st_ref(0, 1048575, 4)), (std::set<uint32_t>{2}));
    EXPECT_EQ(Found(index, _st_ref(0, 10, 0)), (std::set<uint32_t>{}));
    EXPECT_EQ(Found(index, _st_ref(1, 0, 0)), (std::set<uint32_t>{3}));
    EXPECT_EQ(Found(index, _st_ref::MakeName(7)), (std::set<uint32_t>{4}));
    EXPECT_EQ(Found(index, _st_ref(0, 0, 0)), (std::set<uint32_t>{0}));
    // Areas: everything that overlaps.
    EXPECT_EQ(Found(index, _st_ref(0, 8, 20, 2, 3)), (std::set<uint32_t>{0, 2}));
}

TEST(DependencyTest, PrecedentArrayStaysSortedAndGrowsInSteps)
{
    CalculationEngine::CPrecedentArray array;
    std::vector<uint16_t> capacities;
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(array.Insert(CalculationEngine::CPrecedent::Range(11 - i)));
        capacities.push_back(array.Capacity());
    }
    EXPECT_FALSE(array.Insert(CalculationEngine::CPrecedent::Range(3)));
    EXPECT_EQ(capacities[9], 10);
    EXPECT_EQ(capacities[10], 15);  // the eleventh element
    uint32_t expected = 0;
    for (const auto& p : array)
        EXPECT_EQ(p.range, expected++);
    const std::vector<std::pair<uint16_t, uint16_t>> steps = {{9, 10}, {19, 24}, {20, 30}, {50, 100}, {100, 200}};
    for (const auto& [from, to] : steps)
        EXPECT_EQ(CalculationEngine::CPrecedentArray::Grown(from), to);
}

// Assigning a formula's precedents at once gives what inserting them one by
// one gives: sorted by kind, position and object, each held once, also when
// the array's room is taken again for more or fewer.
TEST(DependencyTest, AssignedPrecedentsMatchInsertedOnes)
{
    using CalculationEngine::CPrecedent;
    std::vector<EngineTest::CTestCell> cells(6);
    std::mt19937 random(11);
    const auto pick = [&](unsigned n) { return random() % n; };
    CalculationEngine::CPrecedentArray assigned;
    for (int round = 0; round < 200; ++round) {
        std::vector<CPrecedent> made;
        for (unsigned n = pick(round < 100 ? 6 : 40); n > 0; --n) {
            if (pick(3) == 0) {
                made.push_back(CPrecedent::Range(pick(5)));
            } else {
                // Few places and cells: repeats, and two cells at one place.
                const int32_t row = static_cast<int32_t>(pick(3));
                made.push_back(CPrecedent::Cell(cells[pick(6)], {static_cast<uint16_t>(pick(2)), {row, 1}}));
            }
        }
        CalculationEngine::CPrecedentArray inserted;
        for (const CPrecedent& p : made)
            inserted.Insert(p);
        assigned.Assign(made.data(), made.size());
        ASSERT_EQ(assigned.Count(), inserted.Count()) << "round " << round;
        EXPECT_TRUE(std::equal(assigned.begin(), assigned.end(), inserted.begin())) << "round " << round;
        EXPECT_TRUE(std::is_sorted(assigned.begin(), assigned.end())) << "round " << round;
        EXPECT_EQ(std::adjacent_find(assigned.begin(), assigned.end()), assigned.end()) << "round " << round;
    }
}

TEST(DependencyTest, PackedPositionsKeepTheGridOrder)
{
    using CalculationEngine::CPrecedent;
    // Ascending by sheet, then row, then column (or name index), from the
    // "none" position up to the grid's last cell.
    const _st_origin ascending[] = {{0, -1, -1},     {0, -1, 0},     {0, 0, -1},      {0, 0, 0},
                                    {0, 0, 16383},   {0, 0, 65535},  {0, 1, 0},       {0, 1048575, 16383},
                                    {1, -1, -1},     {1, 0, 0},      {0xFFFE, 0, 0},  {0xFFFF, 1048575, 65535}};
    for (size_t k = 1; k < std::size(ascending); ++k) {
        const _st_origin& a = ascending[k - 1];
        const _st_origin& b = ascending[k];
        EXPECT_LT(CPrecedent::Position(a.sheet, a.row, a.column), CPrecedent::Position(b.sheet, b.row, b.column))
            << k;
    }
    // Beyond the grid the key saturates without passing the next sheet.
    EXPECT_LT(CPrecedent::Position(0, 1 << 30, 1 << 30), CPrecedent::Position(1, -1, -1));
    EXPECT_EQ(CPrecedent::Position(0, -5, 0), CPrecedent::Position(0, -1, 0));
}

TEST(DependencyTest, LookupTablesCountOnlyByTheirKeyColumn)
{
    CTestBook book;
    book.registry.Register("VLOOKUP", [](FunctionFactory::CCallContext& c) -> uint8_t {
        *c.result = 1.0;
        return 0;
    }, 114);
    book.engine->Rebuild();
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 3; ++column)
            book.SetValue(0, row, column, double(row * 3 + column));
    ASSERT_TRUE(book.SetFormula(0, 0, 4, "=VLOOKUP(1,A1:C10,2)"));
    ASSERT_TRUE(book.SetFormula(0, 1, 4, "=ROWS(A1:A10)+COLUMNS(B1:B2)"));
    book.engine->Calculate();
    EXPECT_EQ(RangeTexts(book), (std::set<std::u16string>{u"A1:A10"}));

    auto& lookup = *book.FormulaAt(0, 0, 4);
    const uint32_t before = lookup.evaluations;
    book.SetValue(0, 4, 2, 99.0);  // C5: not the key column
    book.SetValue(0, 40, 8, 1.0);  // I41: unrelated
    book.engine->Calculate();
    EXPECT_EQ(lookup.evaluations, before);
    EXPECT_EQ(book.FormulaAt(0, 1, 4)->evaluations, 1u);
    book.SetValue(0, 4, 0, 99.0);  // A5: the key column
    book.engine->Calculate();
    EXPECT_EQ(lookup.evaluations, before + 1);
}

TEST(DependencyTest, IfBranchesAreDynamicPrecedents)
{
    CTestBook book;
    book.engine->Rebuild();
    book.SetValue(0, 0, 0, true);  // A1
    book.SetValue(0, 0, 1, 10.0);  // B1
    book.SetValue(0, 0, 2, 20.0);  // C1
    ASSERT_TRUE(book.SetFormula(0, 1, 0, "=IF(A1,B1,C1)"));
    CFormula& formula = *book.FormulaAt(0, 1, 0);
    EXPECT_EQ(formula.staticPrecedents.Count(), 1u);  // A1 only
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 0).ToDouble(), 10);
    const CalculationEngine::CPrecedentArray& dynamic = book.engine->DynamicPrecedents(formula);
    ASSERT_EQ(dynamic.Count(), 1u);
    EXPECT_EQ(dynamic.begin()->position, CalculationEngine::CPrecedent::Position(0, 0, 1));  // B1
    book.SetValue(0, 0, 1, 11.0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 0).ToDouble(), 11);
    const uint32_t before = static_cast<EngineTest::CTestFormula&>(formula).evaluations;
    book.SetValue(0, 0, 2, 21.0);  // the branch not taken
    book.engine->Calculate();
    EXPECT_EQ(static_cast<EngineTest::CTestFormula&>(formula).evaluations, before);
}

// A formula that leaves the engine gives up the precedents its calculation
// found; the next formula that finds some holds its own only.
TEST(DependencyTest, DynamicPrecedentsLeaveWithTheirFormula)
{
    CTestBook book;
    book.engine->Rebuild();
    book.SetValue(0, 0, 0, true);   // A1
    book.SetValue(0, 0, 1, 10.0);   // B1
    book.SetValue(0, 0, 2, 20.0);   // C1
    book.SetValue(0, 0, 3, false);  // D1
    ASSERT_TRUE(book.SetFormula(0, 1, 0, "=IF(A1,B1,C1)"));
    CFormula& gone = *book.FormulaAt(0, 1, 0);
    book.engine->Calculate();
    ASSERT_EQ(book.engine->DynamicPrecedents(gone).Count(), 1u);  // B1

    ASSERT_TRUE(book.SetFormula(0, 1, 0, "=1+1"));
    ASSERT_TRUE(book.SetFormula(0, 2, 0, "=IF(D1,B1,C1)"));
    auto& next = *book.FormulaAt(0, 2, 0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 2, 0).ToDouble(), 20);
    EXPECT_TRUE(book.engine->DynamicPrecedents(gone).IsEmpty());
    const CalculationEngine::CPrecedentArray& found = book.engine->DynamicPrecedents(next);
    ASSERT_EQ(found.Count(), 1u);
    EXPECT_EQ(found.begin()->position, CalculationEngine::CPrecedent::Position(0, 0, 2));  // C1

    const uint32_t before = next.evaluations;
    book.SetValue(0, 0, 1, 12.0);  // B1: read by the formula that left only
    book.engine->Calculate();
    EXPECT_EQ(next.evaluations, before);
    book.SetValue(0, 0, 2, 25.0);  // C1
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 2, 0).ToDouble(), 25);
    EXPECT_EQ(book.Value(0, 1, 0).ToDouble(), 2);
}

// SUMIF and AVERAGEIF read their sum range from its top-left cell in the
// shape of the criteria range: a change in the part beyond the range as
// written reaches the formula as a change inside it does.
TEST(DependencyTest, ASumRangeNarrowerThanItsCriteriaFollowsEveryCellRead)
{
    struct Case {
        const char* formula;
        int32_t row, column;  // the cell changed, outside the written sum range
        double before, after;
    };
    // A1:B4 = 1..8 row by row; C1:E4 = 10, 20, ... 120 row by row.
    const Case cases[] = {
        {"=SUMIF(A1:A4,\">1\",C1)", 2, 2, 40 + 70 + 100, 40 + 300 + 100},
        {"=AVERAGEIF(A1:A4,\">4\",C1:C2)", 3, 2, (70 + 100) / 2.0, (70 + 300) / 2.0},
        {"=SUMIF(A1:B2,\">0\",D1)", 1, 4, 20 + 30 + 50 + 60, 20 + 30 + 50 + 300},
        {"=SUMIF($A$1:$A$4,\">6\",$C$1)", 3, 2, 100, 300},
        {"=SUMIF(A1:A4,\">1\",C1)+AVERAGEIF(B1:B4,\"<5\",D1)", 1, 3, 210 + (20 + 50) / 2.0,
         210 + (20 + 300) / 2.0},
        // A criteria range whose shape only the calculation knows: a name,
        // a function's result.
        {"=AVERAGEIF(crit,\">4\",C1)", 3, 2, (70 + 100) / 2.0, (70 + 300) / 2.0},
        {"=SUMIF(CHOOSE(1,A1:A4),\">1\",C1)", 2, 2, 210, 440},
    };
    for (const Case& test : cases) {
        CTestBook book;
        ASSERT_TRUE(book.SetNameFormula(u"crit", "=Sheet1!$A$1:$A$4"));
        book.engine->Rebuild();
        for (int32_t row = 0; row < 4; ++row) {
            for (int32_t column = 0; column < 2; ++column)
                book.SetValue(0, row, column, double(row * 2 + column + 1));
            for (int32_t column = 2; column < 5; ++column)
                book.SetValue(0, row, column, double(10 * (row * 3 + column - 1)));
        }
        ASSERT_TRUE(book.SetFormula(0, 0, 7, test.formula)) << test.formula;
        book.engine->Calculate();
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 0, 7).ToDouble(), test.before) << test.formula;
        book.SetValue(0, test.row, test.column, 300.0);
        book.engine->Calculate();
        EXPECT_EQ(book.Value(0, 0, 7).ToDouble(), test.after) << test.formula;
    }
}

// Copies of one formula read their cells through the shape they share: each
// copy's precedents are still every cell it reads once, cells before
// formulas and each kind by position, wherever the copy stands and however
// its cells are anchored.
TEST(DependencyTest, CopiesOfOneFormulaHoldTheirCellsInOrder)
{
    using CalculationEngine::CPrecedent;
    struct Read {
        int kind;
        uint16_t sheet;
        const char* cell;
    };
    struct Case {
        const char* what;
        // Filled down rows 1 to 12 of its column, {r} the row.
        const char* column;
        const char* text;
        int32_t row;
        std::vector<Read> expected;
    };
    const int cell = CPrecedent::KindCell, formula = CPrecedent::KindFormula, range = CPrecedent::KindRange;
    const std::vector<Case> cases = {
        {"formulas read before a cell", "D", "=C{r}*B{r}-A{r}", 3, {{cell, 0, "A3"}, {formula, 0, "B3"}, {formula, 0, "C3"}}},
        {"fixed cell above the moving one", "E", "=$A$5+A{r}", 2, {{cell, 0, "A2"}, {cell, 0, "A5"}}},
        {"fixed cell below the moving one", "E", "=$A$5+A{r}", 10, {{cell, 0, "A5"}, {cell, 0, "A10"}}},
        {"one cell written two ways", "E", "=$A{r}+A{r}", 4, {{cell, 0, "A4"}}},
        {"one cell written twice", "E", "=A{r}*A{r}", 4, {{cell, 0, "A4"}}},
        {"a cell that is none yet", "E", "=Z{r}+A{r}", 6, {{cell, 0, "A6"}, {range, 0, "Z6"}}},
        {"another sheet's cell", "E", "=Sheet2!A{r}+A{r}", 7, {{cell, 0, "A7"}, {cell, 1, "A7"}}},
        {"another row's formula", "E", "=B{r}+C1+A{r}", 8, {{cell, 0, "A8"}, {formula, 0, "C1"}, {formula, 0, "B8"}}},
    };
    const auto at = [](const std::string& text) { return _st_range::FromText(text).first; };
    const auto filled = [](std::string text, int32_t row) {
        for (size_t k; (k = text.find("{r}")) != std::string::npos;)
            text.replace(k, 3, std::to_string(row));
        return text;
    };
    for (const Case& c : cases) {
        EngineTest::CTestBook book;
        book.loading = true;
        for (int32_t row = 1; row <= 12; ++row) {
            book.SetValue(0, row - 1, 0, double(row));
            book.SetValue(1, row - 1, 0, double(-row));
            ASSERT_TRUE(book.SetFormula(0, row - 1, 1, filled("=A{r}*2+1", row)));
            ASSERT_TRUE(book.SetFormula(0, row - 1, 2, filled("=B{r}+A{r}", row)));
            ASSERT_TRUE(book.SetFormula(0, row - 1, at(std::string(c.column) + "1").column, filled(c.text, row)));
        }
        book.Open();
        const _st_point home = at(c.column + std::to_string(c.row));
        const CalculationEngine::CPrecedentArray& held = book.FormulaAt(0, home.row, home.column)->staticPrecedents;
        std::vector<std::pair<int, uint64_t>> got;
        for (const CPrecedent& p : held)
            got.emplace_back(p.kind, p.kind == range ? 0 : uint64_t{p.position});
        std::vector<std::pair<int, uint64_t>> expected;
        for (const Read& read : c.expected) {
            const _st_point p = at(read.cell);
            expected.emplace_back(read.kind, read.kind == range ? 0 : CPrecedent::Position(read.sheet, p.row, p.column));
        }
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_TRUE(std::adjacent_find(held.begin(), held.end(), [](const CPrecedent& a, const CPrecedent& b) {
                        return !(a < b);
                    }) == held.end())
            << c.what;
        // Precedents kept in order are found by a binary search.
        for (const CPrecedent& p : held)
            EXPECT_TRUE(held.Contains(p)) << c.what;
        // Each cell read changed: what the change recalculates is what a
        // full calculation gives.
        for (const Read& read : c.expected) {
            const _st_point p = at(read.cell);
            if (read.kind == formula)
                continue;
            book.SetValue(read.sheet, p.row, p.column, 1000.0 + p.row);
            book.engine->Calculate();
            const _st_variant marked = book.Value(0, home.row, home.column);
            book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
            EXPECT_EQ(marked.ToDouble(), book.Value(0, home.row, home.column).ToDouble()) << c.what << " after " << read.cell;
        }
    }
}

// Copies of random cell-only formulas, anchored every way, filled down and
// across: each copy holds exactly the cells it reads, each once (a cell that
// is none yet as a range), in the order a search expects; then random edits
// (values changed, cleared, turned into formulas and back) recalculate as a
// full calculation does.
TEST(DependencyTest, RandomCopiesHoldExactlyTheCellsTheyRead)
{
    using CalculationEngine::CPrecedent;
    constexpr int32_t Rows = 12, Columns = 4, Copies = 12;
    const auto name = [](int32_t row, int32_t column) { return std::string(1, char('A' + column)) + std::to_string(row + 1); };
    for (unsigned seed = 0; seed < 150; ++seed) {
        std::mt19937 random(seed);
        const auto next = [&](unsigned bound) { return static_cast<int32_t>(random() % bound); };
        CTestBook book;
        book.loading = true;
        // Values in A:D of both sheets with gaps; on the first sheet some
        // of them formulas reading only the second sheet's column D, which
        // holds values throughout.
        for (uint16_t sheet = 0; sheet < 2; ++sheet)
            for (int32_t row = 0; row < Rows + Copies; ++row)
                for (int32_t column = 0; column < Columns; ++column) {
                    const int32_t pick = sheet == 1 && column == 3 ? 1 : next(6);
                    if (pick == 0)
                        continue;
                    if (sheet == 0 && pick == 5)
                        ASSERT_TRUE(book.SetFormula(0, row, column, "=Sheet2!D" + std::to_string(row + 1) + "*2"));
                    else
                        book.SetValue(sheet, row, column, double(next(9)));
                }
        // One shape per column of F:H filled down, one per row 40 to 42
        // filled across F:Q; a part moves with the copy unless anchored.
        struct Part {
            uint16_t sheet;
            int32_t row, column;
            bool rowFixed, columnFixed;
        };
        struct Copy {
            int32_t row, column;
        };
        std::vector<std::pair<std::vector<Part>, std::vector<Copy>>> shapes;
        for (int shape = 0; shape < 6; ++shape) {
            std::vector<Part> parts(static_cast<size_t>(1 + next(7)));
            for (Part& p : parts)
                p = {uint16_t(next(4) == 0 ? 1 : 0), next(Rows), next(Columns), next(2) == 0, next(2) == 0};
            std::vector<Copy> copies;
            for (int32_t k = 0; k < Copies; ++k)
                copies.push_back(shape < 3 ? Copy{k, 5 + shape} : Copy{40 + shape - 3, 5 + k});
            shapes.emplace_back(parts, copies);
        }
        const auto where = [](const Part& p, const Copy& copy, const Copy& first) {
            return std::pair{p.row + (p.rowFixed ? 0 : copy.row - first.row),
                             p.column + (p.columnFixed ? 0 : copy.column - first.column)};
        };
        for (const auto& [parts, copies] : shapes)
            for (const Copy& copy : copies) {
                std::string text = "=";
                for (const Part& p : parts) {
                    const auto [row, column] = where(p, copy, copies.front());
                    text += std::string(text.size() > 1 ? "+" : "") + (p.sheet == 1 ? "Sheet2!" : "") +
                            (p.columnFixed ? "$" : "") + std::string(1, char('A' + column)) + (p.rowFixed ? "$" : "") +
                            std::to_string(row + 1);
                }
                ASSERT_TRUE(book.SetFormula(0, copy.row, copy.column, text)) << text;
            }
        book.Open();
        std::string shown;
        for (const auto& [parts, copies] : shapes)
            for (const Copy& copy : copies) {
                const CFormula* formula = book.FormulaAt(0, copy.row, copy.column);
                ASSERT_NE(formula, nullptr);
                std::set<std::tuple<uint16_t, int32_t, int32_t>> read;
                for (const Part& p : parts) {
                    const auto [row, column] = where(p, copy, copies.front());
                    read.insert({p.sheet, row, column});
                }
                // A cell that is none yet is a range, one per anchoring it
                // is written with: compared as the set of cells they hold.
                std::vector<std::pair<int, uint64_t>> expected, got;
                std::set<std::tuple<uint16_t, int32_t, int32_t>> noneYet, ranges;
                for (const auto& [sheet, row, column] : read) {
                    CalculationEngine::ICell* cell = book.CellAt(sheet, row, column);
                    if (cell == nullptr) {
                        noneYet.insert({sheet, row, column});
                    } else if (CFormula* owner = book.CellFormula(*cell)) {
                        const _st_origin o = owner->Origin();
                        expected.emplace_back(CPrecedent::KindFormula, CPrecedent::Position(o.sheet, o.row, o.column));
                    } else {
                        expected.emplace_back(CPrecedent::KindCell, CPrecedent::Position(sheet, row, column));
                    }
                }
                std::sort(expected.begin(), expected.end());
                for (const CPrecedent& p : formula->staticPrecedents) {
                    if (p.kind != CPrecedent::KindRange) {
                        got.emplace_back(p.kind, uint64_t{p.position});
                        continue;
                    }
                    const _st_ref& range = book.engine->Ranges().At(p.range);
                    EXPECT_TRUE(range.range.IsSingleCell());
                    ranges.insert({range.sheet, range.range.first.row, range.range.first.column});
                }
                const std::string what = "seed " + std::to_string(seed) + " " + Utils::ToUtf8(book.FormulaText(0, copy.row, copy.column)) +
                                         " at " + name(copy.row, copy.column);
                ASSERT_EQ(got, expected) << what;
                ASSERT_EQ(ranges, noneYet) << what;
                const CalculationEngine::CPrecedentArray& held = formula->staticPrecedents;
                ASSERT_TRUE(std::adjacent_find(held.begin(), held.end(), [](const CPrecedent& a, const CPrecedent& b) {
                                return !(a < b);
                            }) == held.end())
                    << what;
                for (const CPrecedent& p : held)
                    ASSERT_TRUE(held.Contains(p)) << what;
            }
        const auto values = [&] {
            std::vector<double> shown;
            for (const auto& [parts, copies] : shapes)
                for (const Copy& copy : copies)
                    shown.push_back(book.Value(0, copy.row, copy.column).ToDouble());
            return shown;
        };
        std::string log;
        for (int edit = 0; edit < 12; ++edit) {
            const uint16_t sheet = uint16_t(next(4) == 0 ? 1 : 0);
            const int32_t row = next(Rows + Copies), column = next(sheet == 1 ? Columns - 1 : Columns);
            const int32_t kind = next(4);
            if (kind == 0)
                book.SetValue(sheet, row, column, _st_variant());
            else if (kind == 1 && sheet == 0)
                ASSERT_TRUE(book.SetFormula(0, row, column, "=Sheet2!D" + std::to_string(row + 1) + "+1"));
            else
                book.SetValue(sheet, row, column, double(next(9)));
            log += " " + std::to_string(sheet) + "!" + name(row, column) + ":" + std::to_string(kind);
            book.engine->Calculate();
            const std::vector<double> marked = values();
            book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
            ASSERT_EQ(marked, values()) << "seed " << seed << " edits" << log;
        }
    }
}
