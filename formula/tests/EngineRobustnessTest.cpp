// The engine under hostile or unlucky use: a user function that evaluates
// another formula while the first runs, and damaged packed formulas met on
// every path that reads them.

#include "formula/tests/EngineTestBook.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

using EngineTest::CTestBook;

namespace {

// A user function that evaluates a second formula, as a macro function
// calling back into the book would.
class CNestingEngine : public CCalculationEngine {
public:
    using CCalculationEngine::CCalculationEngine;

    void CallUserFunction(const CalculationTree::CItem&, FunctionFactory::CCallContext& context) override
    {
        ++calls;
        EvaluateAt(*inner, innerCell);
        *context.result = inner->CurrentValue();
    }

    CFormula* inner = nullptr;
    _st_ref innerCell;
    int calls = 0;
};

TEST(EngineRobustness, UserFunctionMayEvaluateAnotherFormula)
{
    CTestBook book;
    auto engine = std::make_unique<CNestingEngine>(book);
    CNestingEngine& nesting = *engine;
    book.engine = std::move(engine);
    book.engine->SetRegistry(&book.registry);
    // The inner formula has more items than the outer and other kinds in
    // the places the outer's pending operands stand.
    ASSERT_TRUE(book.SetFormula(0, 0, 25, "=100*(20+30)-SUM(5,6,7)/2+IF(1,8,9)-(1+1)"));
    nesting.inner = book.FormulaAt(0, 0, 25);
    nesting.innerCell = _st_ref(0, 0, 25);
    ASSERT_TRUE(book.SetFormula(0, 0, 0, "=1+2*(3+Inner())-4*IF(1,1,0)"));
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_GT(nesting.calls, 0);
    EXPECT_EQ(book.Value(0, 0, 25).ToDouble(), 4997);
    EXPECT_EQ(book.Value(0, 0, 0).ToDouble(), 1 + 2 * (3 + 4997) - 4);
}

TEST(EngineRobustness, DamagedFormulaIsReportedOnEveryPath)
{
    CTestBook book;
    book.SetValue(0, 0, 0, 2.0);
    ASSERT_TRUE(book.SetFormula(0, 0, 1, "=A1*3"));
    // A call item cut off after its header byte.
    book.FormulaAt(0, 0, 1)->bytes.push_back(0x02);

    size_t seen = book.console.Text().size();
    const auto reported = [&] {
        const bool found = book.console.Text().find(u"Damaged formula data", seen) != std::u16string::npos;
        seen = book.console.Text().size();
        return found;
    };
    book.engine->Rebuild();  // collects precedents
    EXPECT_TRUE(reported());
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_TRUE(reported());
    EXPECT_EQ(book.Value(0, 0, 1).GetError(), Spreadsheet::ErrorValue);
    EXPECT_EQ(book.FormulaText(0, 0, 1), u"");
    EXPECT_TRUE(reported());
}

} // namespace
