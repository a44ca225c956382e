/*
 * Runs the chain and grid workloads through the calculation engine and checks the last cells,
 * which are right only if everything before them was calculated in order. Counters then show how
 * much work a change caused.
 */
#include "formula/tests/Workloads.h"

#include "foundation/Variant.h"

#include <gtest/gtest.h>

using namespace EngineTest;

TEST(WorkloadTest, ChainCalculatesAndFollowsAChange)
{
    CTestBook book;
    BuildChain(book);
    OpenAndCalculate(book);
    // A(n) equals n, so the last value is the row count; raising A1 by 1 raises it by 1.
    EXPECT_EQ(book.Value(0, WorkloadRows - 1, 0).ToDouble(), WorkloadRows);
    EXPECT_EQ(book.engine->ResolveCount(), 0u);  // the initial order already holds

    book.SetValue(0, 0, 0, 2.0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, WorkloadRows - 1, 0).ToDouble(), WorkloadRows + 1);
    EXPECT_EQ(book.engine->ResolveCount(), 0u);
}

TEST(WorkloadTest, ChainInReverseOrderIsLearnt)
{
    // Formulas added bottom-up after the book is open: every one is pending
    // for the one above it until the order is learnt.
    CTestBook book;
    book.engine->Rebuild();
    const int32_t rows = 20000;
    book.SetValue(0, 0, 0, 1.0);
    // Row indexes start at 0 and A1 texts at 1, so "A" + row names the cell above.
    for (int32_t row = rows - 1; row >= 1; --row)
        book.SetFormula(0, row, 0, "=A" + std::to_string(row) + "+1");
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(book.Value(0, rows - 1, 0).ToDouble(), rows);
    book.SetValue(0, 0, 0, 5.0);
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, rows - 1, 0).ToDouble(), rows + 4);
    EXPECT_EQ(book.engine->ResolveCount(), 0u);
}

TEST(WorkloadTest, GridCalculatesAndRecalculatesOnlyOneRow)
{
    CTestBook book;
    BuildGrid(book);
    OpenAndCalculate(book);
    const double n = WorkloadRows;
    EXPECT_EQ(book.Value(0, WorkloadRows - 1, 3).ToDouble(), ((2 * n + 1) + n) * (2 * n + 1) - n);

    // The second row reads nothing from A1, so its count must stay put.
    const uint32_t before = book.FormulaAt(0, 1, 3)->evaluations;
    book.SetValue(0, 0, 0, 5.0);
    book.engine->Calculate();
    // With A1 = 5, B is 11 and C is 16, so D is 16 * 11 - 5 = 171.
    EXPECT_EQ(book.Value(0, 0, 3).ToDouble(), (11.0 + 5) * 11 - 5);
    EXPECT_EQ(book.FormulaAt(0, 1, 3)->evaluations, before);
}
