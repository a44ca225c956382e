// Books whose formulas read ranges of formulas, one per row: running
// totals, criteria over a column of formulas, chains, ranges overlapping or
// holding one another, INDIRECT. Each random book, its formulas added in a
// shuffled order or row by row, is ordered and calculated by the engine and
// checked against what the test works out alone: every value (by plain
// sweeps until nothing changes), and for books whose reads are all written
// out, the order itself: each formula after every formula it reads, its
// level one above the highest of theirs (0 when it reads none).

#include "formula/tests/EngineTestBook.h"

#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using EngineTest::CTestBook;

constexpr int32_t kRows = 24;

struct CArea {
    int32_t firstRow, firstColumn, lastRow, lastColumn;
};

// A formula with the areas it reads and its value from the grid of values.
struct CPlacedFormula {
    int32_t row, column;
    std::string text;
    std::vector<CArea> reads;
    std::function<double(const std::vector<std::vector<double>>&)> value;
};

std::string Cell(int32_t row, int32_t column, bool absoluteRow = false)
{
    return std::string(1, char('A' + column)) + (absoluteRow ? "$" : "") + std::to_string(row + 1);
}

double SumOf(const std::vector<std::vector<double>>& grid, const CArea& a)
{
    double sum = 0;
    for (int32_t r = a.firstRow; r <= a.lastRow; ++r)
        for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c)
            sum += grid[r][c];
    return sum;
}

// Values in A; B a chain or a multiple of A; C and D read ranges of B, C
// and D above, around or over the whole column.
std::vector<CPlacedFormula> RandomFormulas(std::mt19937& random, bool withIndirect)
{
    const auto next = [&](unsigned n) { return unsigned(random() % n); };
    std::vector<CPlacedFormula> placed;
    for (int32_t r = 0; r < kRows; ++r) {
        if (r > 0 && next(3) == 0)
            placed.push_back({r, 1, "=" + Cell(r - 1, 1) + "+" + Cell(r, 0), {{r - 1, 1, r - 1, 1}, {r, 0, r, 0}},
                              [r](const auto& g) { return g[r - 1][1] + g[r][0]; }});
        else
            placed.push_back({r, 1, "=" + Cell(r, 0) + "*2", {{r, 0, r, 0}}, [r](const auto& g) { return g[r][0] * 2; }});
        switch (next(withIndirect ? 5 : 4)) {
        case 0:  // running total
            placed.push_back({r, 2, "=SUM($B$1:" + Cell(r, 1) + ")", {{0, 1, r, 1}},
                              [r](const auto& g) { return SumOf(g, {0, 1, r, 1}); }});
            break;
        case 1:  // criteria over the whole column of formulas, this one's below
            placed.push_back({r, 2, "=COUNTIF(B$1:B$" + std::to_string(kRows) + ",\">\"&" + Cell(r, 1) + ")",
                              {{0, 1, kRows - 1, 1}, {r, 1, r, 1}}, [r](const auto& g) {
                                  double count = 0;
                                  for (int32_t k = 0; k < kRows; ++k)
                                      count += g[k][1] > g[r][1] ? 1 : 0;
                                  return count;
                              }});
            break;
        case 2: {  // an area of B and C above, overlapping its neighbours'
            const int32_t top = r > 3 ? r - 1 - int32_t(next(4)) : 0;
            const CArea area{top, 1, std::max(top, r - 1), r > 0 ? 2 : 1};
            placed.push_back({r, 2, "=SUM(" + Cell(area.firstRow, 1) + ":" + Cell(area.lastRow, area.lastColumn) + ")",
                              {area}, [area](const auto& g) { return SumOf(g, area); }});
            break;
        }
        case 3:  // a running total of running totals
            placed.push_back({r, 2, "=" + Cell(r, 1) + "+SUM($C$1:" + Cell(std::max(r - 1, 0), 2) + ")",
                              {{r, 1, r, 1}, {0, 2, std::max(r - 1, 0), 2}}, [r](const auto& g) {
                                  return g[r][1] + (r > 0 ? SumOf(g, {0, 2, r - 1, 2}) : 0);
                              }});
            if (r == 0)
                placed.back() = {r, 2, "=" + Cell(r, 1), {{r, 1, r, 1}}, [r](const auto& g) { return g[r][1]; }};
            break;
        default:  // a range only the calculation finds
            placed.push_back({r, 2, "=SUM(INDIRECT(\"B1:B\"&ROW()))", {{0, 1, r, 1}},
                              [r](const auto& g) { return SumOf(g, {0, 1, r, 1}); }});
            break;
        }
        // D reads the whole of B:C below it too, or the cells above it.
        if (next(2) == 0) {
            const CArea area{0, 1, kRows - 1, 2};
            placed.push_back({r, 3, "=MAX($B$1:$C$" + std::to_string(kRows) + ")-" + Cell(r, 2), {area, {r, 2, r, 2}},
                              [r](const auto& g) {
                                  double highest = g[0][1];
                                  for (int32_t k = 0; k < kRows; ++k)
                                      highest = std::max({highest, g[k][1], g[k][2]});
                                  return highest - g[r][2];
                              }});
        } else if (r > 0) {
            const CArea area{0, 2, r - 1, 3};
            placed.push_back({r, 3, "=SUM($C$1:" + Cell(r - 1, 3) + ")", {area},
                              [area](const auto& g) { return SumOf(g, area); }});
        }
    }
    return placed;
}

// The values of the formulas, swept in the order given until none changes.
std::vector<std::vector<double>> SweptValues(const std::vector<CPlacedFormula>& placed, const std::vector<double>& inputs)
{
    std::vector<std::vector<double>> grid(kRows, std::vector<double>(4, 0));
    for (int32_t r = 0; r < kRows; ++r)
        grid[r][0] = inputs[r];
    for (bool changed = true; changed;) {
        changed = false;
        for (const CPlacedFormula& p : placed) {
            const double value = p.value(grid);
            changed = changed || value != grid[p.row][p.column];
            grid[p.row][p.column] = value;
        }
    }
    return grid;
}

std::string Name(const CPlacedFormula& p) { return Cell(p.row, p.column) + " " + p.text; }

} // namespace

TEST(RangeOrderTest, RandomBooksOfRangeReadersCalculateAndOrderAsWorkedOut)
{
    for (unsigned seed = 0; seed < 60; ++seed) {
        std::mt19937 random(seed);
        const bool withIndirect = seed % 4 == 3;
        std::vector<CPlacedFormula> placed = RandomFormulas(random, withIndirect);
        std::vector<double> inputs;
        for (int32_t r = 0; r < kRows; ++r)
            inputs.push_back(double(random() % 9));
        std::vector<CPlacedFormula> added = placed;
        if (seed % 2 == 0)
            std::shuffle(added.begin(), added.end(), random);
        CTestBook book;
        book.loading = true;
        for (int32_t r = 0; r < kRows; ++r)
            book.SetValue(0, r, 0, inputs[r]);
        for (const CPlacedFormula& p : added)
            ASSERT_TRUE(book.SetFormula(0, p.row, p.column, p.text)) << p.text;
        book.loading = false;
        book.engine->Rebuild();

        const std::string where = "seed " + std::to_string(seed);
        if (!withIndirect) {
            // The order just built, before any calculation moves a formula.
            for (const CPlacedFormula& p : placed) {
                const CFormula& formula = *book.FormulaAt(0, p.row, p.column);
                uint32_t above = 0;
                for (const CArea& a : p.reads)
                    for (int32_t r = a.firstRow; r <= a.lastRow; ++r)
                        for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c) {
                            const CFormula* read = book.FormulaAt(0, r, c);
                            if (read == nullptr)
                                continue;
                            EXPECT_LT(read->rank, formula.rank) << where << ": " << Name(p) << " reads " << Cell(r, c);
                            above = std::max(above, read->level + 1);
                        }
                EXPECT_EQ(formula.level, above) << where << ": " << Name(p);
            }
        }
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        if (!withIndirect)
            EXPECT_EQ(book.engine->ResolveCount(), 0u) << where;
        const std::vector<std::vector<double>> expected = SweptValues(placed, inputs);
        for (const CPlacedFormula& p : placed) {
            const _st_variant shown = book.Value(0, p.row, p.column);
            ASSERT_TRUE(shown.IsNumber()) << where << ": " << Name(p);
            EXPECT_EQ(shown.ToDouble(), expected[p.row][p.column]) << where << ": " << Name(p);
        }

        // An edit of a value the first row's formulas read, then a rebuild
        // of the ordered engine: values follow, the order still holds.
        book.SetValue(0, 0, 0, inputs[0] + 5);
        book.engine->Rebuild();
        book.engine->Calculate();
        inputs[0] += 5;
        const std::vector<std::vector<double>> edited = SweptValues(placed, inputs);
        for (const CPlacedFormula& p : placed)
            EXPECT_EQ(book.Value(0, p.row, p.column).ToDouble(), edited[p.row][p.column]) << where << ", edited: " << Name(p);
    }
}

namespace {

// Books over two sheets: each formula sums areas of B:D on either sheet,
// whole columns among them, some entered as one-cell array formulas. In an
// acyclic book a formula reads only cells placed before its own (by sheet,
// column, row); otherwise it may read anything, its own cell too.
constexpr int32_t kMixedRows = 12;

struct CMixedArea {
    uint16_t sheet;
    int32_t firstRow, lastRow, firstColumn, lastColumn;  // lastRow -1: far past the formulas
};

struct CMixed {
    uint16_t sheet;
    int32_t row, column;
    std::vector<CMixedArea> reads;
    int constant;
    bool array;
};

using CMixedGrid = std::vector<std::vector<std::vector<double>>>;

int32_t LastRow(const CMixedArea& a) { return a.lastRow < 0 ? kMixedRows + 3 : a.lastRow; }

bool Before(const CMixedArea& a, const CMixed& reader)
{
    const auto key = [](uint16_t s, int32_t c, int32_t r) { return (int64_t(s) << 40) | (int64_t(c) << 20) | r; };
    return key(a.sheet, a.lastColumn, LastRow(a)) < key(reader.sheet, reader.column, reader.row) ||
           a.lastColumn == 0;
}

std::string Text(const CMixed& m)
{
    std::string text = m.array ? "{=" : "=";
    for (const CMixedArea& a : m.reads) {
        const std::string sheet = a.sheet == m.sheet ? "" : std::string(a.sheet == 0 ? "Sheet1!" : "Sheet2!");
        const std::string first(1, char('A' + a.firstColumn)), last(1, char('A' + a.lastColumn));
        // The test book reads no A:A: a column far past the formulas.
        text += "SUM(" + sheet + first + std::to_string(a.firstRow + 1) + ":" + last +
                (a.lastRow < 0 ? "200" : std::to_string(a.lastRow + 1)) +
                (m.array ? "*1" : "") + ")+";
    }
    return text + std::to_string(m.constant) + (m.array ? "}" : "");
}

CMixed RandomMixed(std::mt19937& random, uint16_t sheet, int32_t row, int32_t column, bool acyclic)
{
    const auto next = [&](unsigned n) { return int32_t(random() % n); };
    CMixed m{sheet, row, column, {}, next(5), next(4) == 0};
    const int32_t count = 1 + next(2);
    while (int32_t(m.reads.size()) < count) {
        CMixedArea a{uint16_t(next(2)), 0, -1, 0, 0};
        a.firstColumn = next(4);
        a.lastColumn = std::min(3, a.firstColumn + next(2));
        if (next(4) != 0) {
            a.firstRow = next(kMixedRows);
            a.lastRow = std::min(kMixedRows - 1, a.firstRow + next(kMixedRows));
        }
        if (!acyclic || Before(a, m))
            m.reads.push_back(a);
    }
    return m;
}

double MixedValue(const CMixed& m, const CMixedGrid& grid)
{
    double value = m.constant;
    for (const CMixedArea& a : m.reads)
        for (int32_t r = a.firstRow; r <= std::min(LastRow(a), kMixedRows - 1); ++r)
            for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c)
                value += grid[a.sheet][r][c];
    return value;
}

// The engine's own rule for levels, worked out by visiting every cell:
// one above the highest level among the formulas read that come earlier.
void ExpectLevelsByTheRule(const CTestBook& book, const std::vector<CMixed>& formulas, const std::string& where)
{
    for (const CMixed& m : formulas) {
        const CFormula* formula = book.FormulaAt(m.sheet, m.row, m.column);
        ASSERT_NE(formula, nullptr) << where;
        uint32_t level = 0;
        for (const CMixedArea& a : m.reads)
            for (int32_t r = a.firstRow; r <= LastRow(a); ++r)
                for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c) {
                    const CFormula* read = book.FormulaAt(a.sheet, r, c);
                    if (read != nullptr && read != formula && read->rank < formula->rank)
                        level = std::max(level, read->level + 1);
                }
        EXPECT_EQ(formula->level, level) << where << ": " << Text(m) << " in sheet " << m.sheet << " row " << m.row
                                         << " column " << m.column;
    }
}

} // namespace

// Formulas put in, taken out and replaced between rebuilds of an ordered
// engine, over two sheets, whole columns, array formulas and cycles through
// ranges: every rebuild's levels follow the rule, and acyclic books
// calculate what plain sweeps work out.
TEST(RangeOrderTest, EditedBooksOverSheetsKeepTheLevelRuleAndTheirValues)
{
    for (unsigned seed = 0; seed < 40; ++seed) {
        std::mt19937 random(seed + 1000);
        const bool acyclic = seed % 3 != 2;
        CTestBook book;
        book.loading = true;
        std::vector<double> inputs;
        for (uint16_t s = 0; s < 2; ++s)
            for (int32_t r = 0; r < kMixedRows; ++r) {
                inputs.push_back(double(random() % 7));
                book.SetValue(s, r, 0, inputs.back());
            }
        std::vector<CMixed> formulas;
        for (uint16_t s = 0; s < 2; ++s)
            for (int32_t c = 1; c <= 3; ++c)
                for (int32_t r = 0; r < kMixedRows; ++r)
                    if (random() % 3 != 0)
                        formulas.push_back(RandomMixed(random, s, r, c, acyclic));
        std::vector<CMixed> added = formulas;
        if (seed % 2 == 0)
            std::shuffle(added.begin(), added.end(), random);
        for (const CMixed& m : added)
            ASSERT_TRUE(book.SetFormula(m.sheet, m.row, m.column, Text(m))) << Text(m);
        book.loading = false;

        for (int round = 0; round < 4; ++round) {
            const std::string where = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
            book.engine->Rebuild();
            ExpectLevelsByTheRule(book, formulas, where);
            book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
            if (acyclic) {
                CMixedGrid grid(2, std::vector<std::vector<double>>(kMixedRows, std::vector<double>(4, 0)));
                for (uint16_t s = 0; s < 2; ++s)
                    for (int32_t r = 0; r < kMixedRows; ++r)
                        grid[s][r][0] = inputs[s * kMixedRows + r];
                for (bool changed = true; changed;) {
                    changed = false;
                    for (const CMixed& m : formulas) {
                        const double value = MixedValue(m, grid);
                        changed = changed || value != grid[m.sheet][m.row][m.column];
                        grid[m.sheet][m.row][m.column] = value;
                    }
                }
                for (const CMixed& m : formulas) {
                    const _st_variant shown = book.Value(m.sheet, m.row, m.column);
                    EXPECT_TRUE(shown.IsNumber() && shown.ToDouble() == grid[m.sheet][m.row][m.column])
                        << where << ": " << Text(m) << " in sheet " << m.sheet << " row " << m.row << " gives "
                        << Utils::ToUtf8(shown.ToString()) << ", not " << grid[m.sheet][m.row][m.column];
                }
            }
            // Some formulas go, some are replaced, some new ones come in
            // cells that held none: the ordered engine's ranks are off.
            for (size_t k = 0; k < formulas.size();) {
                if (random() % 6 == 0) {
                    book.SetValue(formulas[k].sheet, formulas[k].row, formulas[k].column, _st_variant());
                    formulas.erase(formulas.begin() + k);
                    continue;
                }
                if (random() % 6 == 0) {
                    formulas[k] = RandomMixed(random, formulas[k].sheet, formulas[k].row, formulas[k].column, acyclic);
                    ASSERT_TRUE(book.SetFormula(formulas[k].sheet, formulas[k].row, formulas[k].column,
                                                Text(formulas[k])));
                }
                ++k;
            }
            for (uint16_t s = 0; s < 2; ++s)
                for (int32_t c = 1; c <= 3; ++c)
                    for (int32_t r = 0; r < kMixedRows; ++r)
                        if (book.FormulaAt(s, r, c) == nullptr && random() % 5 == 0) {
                            formulas.push_back(RandomMixed(random, s, r, c, acyclic));
                            ASSERT_TRUE(book.SetFormula(s, r, c, Text(formulas.back())));
                        }
        }
    }
}
