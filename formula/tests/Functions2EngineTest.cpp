// Lookups calculated by the engine: exact VLOOKUPs into an unsorted table
// keep their index between formulas of one pass and follow a changed key
// in the next pass.

#include "formula/tests/EngineTestBook.h"

#include "formula/functions/FunctionTable.h"
#include "formula/functions/LookupIndex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class CStampedBook : public EngineTest::CTestBook, public FunctionFactory::ILookupStamp {
public:
    uint64_t LookupStamp() const override { return stamp; }
    uint64_t stamp = 1;
};

TEST(Functions2Engine, ExactLookupsOverAnUnsortedTable)
{
    constexpr int32_t rows = 500, prime = 503;
    CStampedBook book;
    book.loading = true;
    for (int32_t n = 1; n <= rows; ++n) {
        book.SetValue(0, n - 1, 0, double((n * 37) % prime));
        book.SetValue(0, n - 1, 1, double(n));
        ASSERT_TRUE(book.SetFormula(0, n - 1, 2, "=VLOOKUP(" + std::to_string((n * 11) % prime) + ",A$1:B$500,2,FALSE)"));
    }
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    auto expected = [&](int32_t n) -> double {
        for (int32_t m = 1; m <= rows; ++m)
            if ((m * 37) % prime == (n * 11) % prime)
                return m;
        return -1;
    };
    for (int32_t n = 1; n <= rows; ++n) {
        const _st_variant v = book.Value(0, n - 1, 2);
        if (expected(n) < 0)
            EXPECT_TRUE(v.IsError()) << n;
        else
            EXPECT_EQ(v.ToDouble(), expected(n)) << n;
    }
    // The key of row 1 (37) becomes 11, which formula 1 looks for.
    const double before = book.Value(0, 0, 2).ToDouble();
    book.SetValue(0, 0, 0, 11.0);
    ++book.stamp;
    book.engine->Calculate();
    EXPECT_NE(before, 1);
    EXPECT_EQ(book.Value(0, 0, 2).ToDouble(), 1);
}

// A book opened where a closed one lay, with the same stamp, finds none of
// the closed book's indexes: they went with it.
TEST(Functions2Engine, LookupIndexesBelongToTheirBook)
{
    std::optional<CStampedBook> book;
    for (const double key : {10.0, 20.0}) {
        book.emplace();
        book->loading = true;
        for (int32_t n = 0; n < 40; ++n) {
            book->SetValue(0, n, 0, double(n) + (n == 30 ? key : 1000.0));
            book->SetValue(0, n, 1, double(n));
        }
        ASSERT_TRUE(book->SetFormula(0, 0, 2, "=VLOOKUP(" + std::to_string(30 + key) + ",A1:B40,2,FALSE)"));
        book->loading = false;
        book->engine->Rebuild();
        book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        EXPECT_EQ(book->Value(0, 0, 2).ToDouble(), 30) << key;
    }
}

} // namespace
