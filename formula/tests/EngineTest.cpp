#include "formula/tests/EngineTestBook.h"

#include "formula/Arguments.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "foundation/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using EngineTest::CTestBook;

namespace {

double Number(const CTestBook& book, int32_t row, int32_t column, uint16_t sheet = 0)
{
    const _st_variant value = book.Value(sheet, row, column);
    EXPECT_TRUE(value.IsNumber()) << Utils::ToUtf8(value.ToString());
    return value.ToDouble();
}

uint32_t Error(const CTestBook& book, int32_t row, int32_t column)
{
    const _st_variant value = book.Value(0, row, column);
    EXPECT_TRUE(value.IsError()) << Utils::ToUtf8(value.ToString());
    return value.GetError();
}

// An ordered engine, as after a book has been opened.
struct EngineFixture : ::testing::Test {
    EngineFixture() { book.engine->Rebuild(); }
    CTestBook book;
};

} // namespace

TEST_F(EngineFixture, LearnsPrecedentsFirstOrder)
{
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=B1+1"));  // A1, added first
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=2"));     // B1
    EXPECT_EQ(book.engine->Formulas()[0], book.FormulaAt(0, 0, 0));

    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 0), 3);
    EXPECT_EQ(book.engine->ResolveCount(), 1u);
    EXPECT_EQ(book.engine->Formulas()[0], book.FormulaAt(0, 0, 1));
    EXPECT_EQ(book.engine->Formulas()[1], book.FormulaAt(0, 0, 0));
    EXPECT_EQ(book.FormulaAt(0, 0, 1)->rank, 0u);

    book.SetFormula(0, 0, 1, "=5");
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 0), 6);
    book.engine->Calculate();
    EXPECT_EQ(book.engine->ResolveCount(), 0u);
}

TEST_F(EngineFixture, RecalculatesOnlyWhatChanged)
{
    book.SetValue(0, 0, 0, 1.0);                    // A1
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=A1*2")); // B1
    ASSERT_TRUE(book.SetFormula(0, 1, 1, "=NOW()")); // B2
    ASSERT_TRUE(book.SetFormula(0, 2, 1, "=SUM(A1:A3)")); // B3
    ASSERT_TRUE(book.SetFormula(0, 3, 1, "=5"));    // B4
    book.engine->Calculate();
    const auto evaluations = [&](int32_t row) { return book.FormulaAt(0, row, 1)->evaluations; };
    const uint32_t before[] = {evaluations(0), evaluations(1), evaluations(2), evaluations(3)};

    book.engine->Calculate();
    EXPECT_EQ(evaluations(0), before[0]);
    EXPECT_EQ(evaluations(1), before[1] + 1);  // volatile: every pass
    EXPECT_EQ(evaluations(2), before[2]);

    book.SetValue(0, 2, 0, 10.0);  // A3 did not exist: found through the range index
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 2, 1), 11);
    EXPECT_EQ(evaluations(0), before[0]);
    EXPECT_EQ(evaluations(3), before[3]);

    book.SetValue(0, 0, 0, 4.0);
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 1), 8);
    EXPECT_EQ(Number(book, 2, 1), 14);
    EXPECT_EQ(evaluations(3), before[3]);

    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(evaluations(3), before[3] + 1);
}

TEST_F(EngineFixture, SheetFilterLeavesOtherSheetsAlone)
{
    book.SetValue(0, 0, 0, 1.0);
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=A1+1"));
    ASSERT_TRUE(book.SetFormula(1, 0, 1, "=Sheet1!A1+1"));
    book.engine->Calculate();
    book.SetValue(0, 0, 0, 5.0);
    book.engine->Calculate(0, 1);
    EXPECT_EQ(Number(book, 0, 1), 2);
    EXPECT_EQ(Number(book, 0, 1, 1), 6);
}

TEST_F(EngineFixture, IfTakesOneTruthRule)
{
    // C1 = IF(A1, 1, 2) for each A1.
    ASSERT_TRUE(book.SetFormula(0, 0, 2, "=IF(A1,1,2)"));
    ASSERT_TRUE(book.SetFormula(0, 1, 2, "=IF(A1,1)"));
    const std::vector<std::pair<_st_variant, double>> cases = {
        {_st_variant(), 2}, {0.0, 2}, {false, 2}, {5.0, 1}, {-0.5, 1}, {true, 1},
        {u"TRUE", 1}, {u"false", 2}, {u"True", 1},
    };
    for (const auto& [condition, expected] : cases) {
        book.SetValue(0, 0, 0, condition);
        book.engine->Calculate();
        EXPECT_EQ(Number(book, 0, 2), expected) << Utils::ToUtf8(condition.ToString());
    }
    book.SetValue(0, 0, 0, 0.0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 1, 2).Type(), VariantType::Boolean);  // IF without else gives FALSE
    for (const _st_variant& bad : {_st_variant(u"abc"), _st_variant(u""), _st_variant(Spreadsheet::ErrorNA)}) {
        book.SetValue(0, 0, 0, bad);
        book.engine->Calculate();
        EXPECT_EQ(Error(book, 0, 2), bad.IsError() ? bad.GetError() : uint32_t(Spreadsheet::ErrorValue));
    }
    // The branch not taken is not evaluated.
    ASSERT_TRUE(book.SetFormula(0, 2, 2, "=IF(TRUE,1,1/0)"));
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 2, 2), 1);
}

TEST_F(EngineFixture, ZeroShortCircuitNeverHidesAnError)
{
    book.SetValue(0, 0, 0, _st_variant(Spreadsheet::ErrorNA));  // A1
    book.SetValue(0, 0, 1, 0.0);                                // B1
    const std::vector<std::pair<std::string, uint32_t>> errors = {
        {"=0/0", Spreadsheet::ErrorDiv0}, {"=B1/B1", Spreadsheet::ErrorDiv0}, {"=0*A1", Spreadsheet::ErrorNA},
        {"=A1*0", Spreadsheet::ErrorNA}, {"=B1*A1", Spreadsheet::ErrorNA}, {"=0*\"x\"", Spreadsheet::ErrorValue},
    };
    int32_t row = 1;
    for (const auto& [text, code] : errors) {
        ASSERT_TRUE(book.SetFormula(0, row, 2, text)) << text;
        book.engine->Calculate();
        EXPECT_EQ(Error(book, row, 2), code) << text;
        ++row;
    }
    ASSERT_TRUE(book.SetFormula(0, row, 2, "=5*B1"));
    book.engine->Calculate();
    EXPECT_EQ(Number(book, row, 2), 0);
}

TEST_F(EngineFixture, EveryCallWritesItsResult)
{
    static bool writes = true;
    book.registry.Register("SOMETIMES", [](FunctionFactory::CCallContext& c) -> uint8_t {
        if (writes)
            *c.result = 7.0;
        return 0;
    });
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=SOMETIMES()+1"));
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Number(book, 0, 0), 8);
    writes = false;
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Number(book, 0, 0), 1);  // nothing written: an empty operand, not the old 7
    writes = true;
}

TEST_F(EngineFixture, CircularReferencesTerminate)
{
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=B1+1"));  // A1
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=A1+1"));  // B1
    ASSERT_TRUE(book.SetFormula(0, 0, 2, "=B1*2+1")); // C1 depends on the cycle
    ASSERT_TRUE(book.SetFormula(0, 0, 3, "=D1+1"));  // D1 on itself
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Number(book, 0, 0), 0);
    EXPECT_EQ(Number(book, 0, 1), 0);
    EXPECT_EQ(Number(book, 0, 2), 1);
    EXPECT_EQ(Number(book, 0, 3), 0);
    EXPECT_NE(book.console.Text().find(u"Circular reference: Sheet1!"), std::u16string::npos);
    EXPECT_NE(book.console.Text().find(u"Circular reference: Sheet1!D1"), std::u16string::npos)
        << Utils::ToUtf8(book.console.Text());
}

TEST(EngineTest, LongCycleNeedsNoRecursion)
{
    // A(n) = A(n+1) + 1 and the last back to A1: 50,000 formulas in one cycle.
    CTestBook book;
    book.engine->Rebuild();
    const int32_t n = 50000;
    for (int32_t row = 0; row < n; ++row)
        ASSERT_TRUE(book.SetFormula(0, row, 0, row + 1 < n ? "=A" + std::to_string(row + 2) + "+1" : "=A1+1"));
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Number(book, 0, 0), 0);
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_TRUE(book.Value(0, n - 1, 0).IsNumber());
}

TEST_F(EngineFixture, IterationSettlesACycle)
{
    book.iteration = {true, 100, 1e-9};
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=A1/2+1"));  // converges to 2
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_NEAR(Number(book, 0, 0), 2, 1e-6);
    book.iteration = {true, 3, 0};
    ASSERT_TRUE(book.SetFormula(0, 1, 0, "=A2+1"));  // never settles: stops at the count
    EXPECT_EQ(Number(book, 1, 0), 3);                 // three rounds when entered
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(Number(book, 1, 0), 6);                 // and three at each calculation
    EXPECT_EQ(book.console.Text().find(u"Circular"), std::u16string::npos);
}

TEST_F(EngineFixture, DefinedNamesAreFormulasToo)
{
    ASSERT_TRUE(book.SetNameFormula(u"Rate", "=Sheet1!$A$1*2"));
    book.SetValue(0, 0, 0, 3.0);
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=Rate+1"));
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 1), 7);
    book.SetValue(0, 0, 0, 4.0);
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 1), 9);
}

TEST_F(EngineFixture, CollectedReferencesAreBounded)
{
    book.registry.Register("MANYREFS", [](FunctionFactory::CCallContext& c) -> uint8_t {
        for (int32_t k = 0; k < 1200; ++k)
            c.AddReference(_st_ref(0, k * 2, 5), {});
        *c.result = 1.0;
        return 0;
    });
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=MANYREFS()"));
    EXPECT_TRUE(book.FormulaAt(0, 0, 0)->HasFlag(CFormula::Volatile));
}

TEST(EngineTest, RemoveFormulaChecksItsRank)
{
    CTestBook book;
    book.engine->Rebuild();
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=1"));
    ASSERT_TRUE(book.SetFormula(0, 1, 0, "=2"));
    CFormula& first = *book.FormulaAt(0, 0, 0);
    first.rank = 1;
    EXPECT_THROW(book.engine->RemoveFormula(first), CAssertException);
    first.rank = 0;
    book.engine->RemoveFormula(first);
    EXPECT_EQ(book.engine->Formulas().size(), 1u);
    EXPECT_EQ(book.FormulaAt(0, 1, 0)->rank, 0u);
}

// Formulas leave the engine one by one (cells given values, cells given
// new formulas) in any order, before the first calculation or after: every
// formula left keeps a place of its own, the order stays whole and the
// chain through the column calculates as a book would.
TEST(EngineTest, FormulasLeavingOneByOneKeepTheOrderWhole)
{
    constexpr int32_t Rows = 60;
    struct Case {
        const char* name;
        bool orderedFirst;
        int32_t first, step;  // the rows edited: first, first + step, ...
        bool newFormula;      // else a value
    };
    const Case cases[] = {
        {"values downwards, before any order", false, 1, 3, false},
        {"values upwards, ordered", true, Rows - 1, -2, false},
        {"new formulas downwards, ordered", true, 0, 1, true},
        {"new formulas upwards, before any order", false, Rows - 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBook book;
        if (c.orderedFirst)
            book.engine->Rebuild();
        // A1 = 1, A(k+1) = A(k) + 1.
        ASSERT_TRUE(book.SetFormula(0, 0, 0, "=1"));
        for (int32_t row = 1; row < Rows; ++row)
            ASSERT_TRUE(book.SetFormula(0, row, 0, "=A" + std::to_string(row) + "+1"));
        if (c.orderedFirst)
            book.engine->Calculate();
        std::vector<double> expected(Rows);
        std::vector<bool> value(Rows, false);
        for (int32_t row = c.first; row >= 0 && row < Rows; row += c.step) {
            if (c.newFormula) {
                ASSERT_TRUE(book.SetFormula(0, row, 0, row == 0 ? "=5" : "=A" + std::to_string(row) + "+2"));
            } else {
                book.SetValue(0, row, 0, 100.0 * row);
                value[row] = true;
            }
        }
        // A book not calculated before calculates in full, as a loaded one.
        book.engine->Calculate(c.orderedFirst ? 0 : CCalculationEngine::OptionFullRecalculation);
        for (int32_t row = 0; row < Rows; ++row) {
            if (value[row])
                expected[row] = 100.0 * row;
            else if (c.newFormula)
                expected[row] = row == 0 ? 5 : expected[row - 1] + 2;
            else
                expected[row] = row == 0 ? 1 : expected[row - 1] + 1;
            EXPECT_EQ(Number(book, row, 0), expected[row]) << "row " << row + 1;
        }
        const auto& held = book.engine->Formulas();
        const size_t formulas = static_cast<size_t>(std::count(value.begin(), value.end(), false));
        ASSERT_EQ(held.size(), formulas);
        for (uint32_t k = 0; k < held.size(); ++k) {
            ASSERT_NE(held[k], nullptr) << k;
            EXPECT_EQ(held[k]->rank, k);
        }
        // A change after the edits reaches the end of the chain.
        book.SetValue(0, 0, 1, 1.0);
        ASSERT_TRUE(book.SetFormula(0, 0, 0, "=B1+9"));
        book.engine->Calculate();
        int32_t last = 0;
        const double delta = 10 - expected[0];
        for (int32_t row = 1; row < Rows && !value[row]; ++row)
            last = row;
        if (!value[0])
            EXPECT_EQ(Number(book, last, 0), expected[last] + delta);
    }
}

TEST_F(EngineFixture, RangeReaderBeforeAChangingFormulaIsNotLeftStale)
{
    book.SetValue(0, 0, 2, 1.0);                                  // C1
    ASSERT_TRUE(book.SetFormula(1, 0, 1, "=SUM(Sheet1!A1:A10)")); // Sheet2!B1, first in the order
    book.engine->Calculate();
    ASSERT_TRUE(book.SetFormula(0, 4, 0, "=C1*2"));  // A5, after it
    book.engine->Calculate(0, 0);                    // the first sheet only: B1 keeps its value
    EXPECT_EQ(Number(book, 0, 1, 1), 0);

    // A5 changes after B1 was passed: B1 must still see it.
    book.SetValue(0, 0, 2, 4.0);
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 4, 0), 8);
    EXPECT_EQ(Number(book, 0, 1, 1), 8);
    // Learnt: the next change needs no resolving.
    book.SetValue(0, 0, 2, 5.0);
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 1, 1), 10);
    EXPECT_EQ(book.engine->ResolveCount(), 0u);
}

TEST(EngineTest, FormulasWithoutItemsAreRefused)
{
    CTestBook book;
    book.engine->Rebuild();
    EngineTest::CTestFormula empty;
    empty.origin = {0, 2, 1};
    _st_variant slot;
    empty.slot = &slot;
    book.engine->AddFormula(empty);  // ignored: nothing to calculate
    EXPECT_TRUE(book.engine->Formulas().empty());
    try {
        book.engine->CollectPrecedents(empty);
        FAIL() << "no assertion";
    } catch (const CAssertException& e) {
        EXPECT_EQ(Utils::ToUtf8(e.Message()), "CollectArguments: Invalid formula object\nFormula: Sheet1!B3");
    }
}

TEST_F(EngineFixture, RemoveFormulasDropsThoseInsideTheArea)
{
    for (int32_t row = 0; row < 4; ++row)
        ASSERT_TRUE(book.SetFormula(0, row, 0, "=" + std::to_string(row)));
    ASSERT_TRUE(book.SetFormula(1, 1, 0, "=9"));
    book.engine->RemoveFormulas(_st_ref(0, 1, 2, 0, 0));  // A2:A3 of the first sheet
    ASSERT_EQ(book.engine->Formulas().size(), 3u);
    EXPECT_EQ(book.FormulaAt(0, 1, 0)->rank, Utils::Invalid<uint32_t>);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(book.engine->Formulas()[k]->rank, k);
}

TEST_F(EngineFixture, EvaluatesAFormulaForAnotherCellOfItsExtent)
{
    book.SetValue(0, 0, 0, 1.0);  // A1
    book.SetValue(0, 1, 0, 2.0);  // A2
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=A1*10"));  // B1, relative to its cell
    CFormula& formula = *book.FormulaAt(0, 0, 1);
    EXPECT_TRUE(book.engine->EvaluateOffset(formula, 1, 0));  // as if in B2: A2*10
    EXPECT_EQ(Number(book, 0, 1), 20);
    EXPECT_FALSE(book.engine->EvaluateAt(formula, _st_ref(0, 1, 1)));
}

// A rebuild of an ordered engine keeps its order and takes the levels on the
// way; a rank found off its place makes it take every level again, since a
// level taken before counted a formula that only seemed to come earlier.
TEST_F(EngineFixture, RebuildKeepsTheOrderAndMendsRanksOffTheirPlace)
{
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=1"));     // B1
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=C1+1"));  // A1, reading one added after it
    ASSERT_TRUE(book.SetFormula(0, 0, 2, "=2"));     // C1
    book.engine->Rebuild();
    const std::vector<CFormula*> order(book.engine->Formulas().begin(), book.engine->Formulas().end());
    ASSERT_EQ(order, (std::vector<CFormula*>{book.FormulaAt(0, 0, 1), book.FormulaAt(0, 0, 0), book.FormulaAt(0, 0, 2)}));
    order[0]->rank = 2;
    order[2]->rank = 0;
    book.engine->Rebuild();
    EXPECT_EQ(std::vector<CFormula*>(book.engine->Formulas().begin(), book.engine->Formulas().end()), order);
    for (uint32_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(order[k]->rank, k);
        EXPECT_EQ(order[k]->level, 0u);
    }
    book.engine->Calculate();
    EXPECT_EQ(Number(book, 0, 0), 3);
}

// The first build of the order: formulas that came after what they read
// keep their order and take their levels on the way; one that reads a
// formula after it has the order built by a walk. Either way the order
// ends sorted by level, precedents first.
TEST(EngineOrderTest, FirstBuildOrdersByLevelWithPrecedentsFirst)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> formulas;  // column in row 1, text; in the order added
        std::vector<int32_t> order;                            // columns, as ordered
        std::vector<uint32_t> levels;                          // of the ordered formulas
    };
    const Case cases[] = {
        {"each after what it reads", {{1, "=1"}, {2, "=B1+1"}, {3, "=2"}}, {1, 3, 2}, {0, 0, 1}},
        {"one reads a formula after it", {{0, "=C1+1"}, {2, "=2"}, {1, "=7"}}, {2, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        CTestBook book;
        for (const auto& [column, text] : c.formulas)
            ASSERT_TRUE(book.SetFormula(0, 0, column, text)) << c.name;
        ASSERT_FALSE(book.engine->IsOrdered()) << c.name;
        book.engine->Rebuild();
        std::vector<CFormula*> expected;
        for (int32_t column : c.order)
            expected.push_back(book.FormulaAt(0, 0, column));
        EXPECT_EQ(std::vector<CFormula*>(book.engine->Formulas().begin(), book.engine->Formulas().end()), expected)
            << c.name;
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(expected[k]->rank, k) << c.name;
            EXPECT_EQ(expected[k]->level, c.levels[k]) << c.name << ", formula " << k;
        }
        book.engine->Calculate();
        EXPECT_EQ(book.engine->ResolveCount(), 0u) << c.name;
    }
}

// A held formula given new items that name no name any more (a rewritten
// formula joins again) is no reader of the name it named before, whether
// or not it is the only formula filed under names.
TEST_F(EngineFixture, AFormulaRejoiningWithoutANameIsNoLongerItsReader)
{
    ASSERT_TRUE(book.SetNameFormula(u"Rate", "=0.5"));
    const uint16_t rate = book.DefineUnknownName(u"Rate");
    ASSERT_TRUE(book.SetFormula(0, 0, 2, "=A1*Rate"));  // C1
    ASSERT_TRUE(book.SetFormula(0, 0, 3, "=A1*2"));     // D1, whose items C1 takes
    CTestFormula& reader = *book.FormulaAt(0, 0, 2);
    ASSERT_EQ(book.engine->NameReaders(rate), std::vector<CFormula*>{&reader});
    reader.bytes = book.FormulaAt(0, 0, 3)->bytes;
    book.engine->AddFormula(reader);
    EXPECT_TRUE(book.engine->NameReaders(rate).empty());
}
