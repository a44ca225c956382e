#pragma once
// The side-by-side workloads, built in the stand-in workbook layer: a chain
// where each formula reads the one above, and a grid of three formulas per
// row over one constant column.

#include "formula/tests/EngineTestBook.h"

#include <string>

namespace EngineTest {

inline constexpr int32_t WorkloadRows = 100000;

// A1 = 1, A(n) = A(n-1)+1.
inline void BuildChain(CTestBook& book, int32_t rows = WorkloadRows)
{
    book.loading = true;
    book.SetValue(0, 0, 0, 1.0);
    for (int32_t row = 1; row < rows; ++row)
        book.SetFormula(0, row, 0, "=A" + std::to_string(row) + "+1");
    book.loading = false;
}

// A = n, B = A*2+1, C = B+A, D = C*B-A.
inline void BuildGrid(CTestBook& book, int32_t rows = WorkloadRows)
{
    book.loading = true;
    for (int32_t row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row + 1);
        book.SetValue(0, row, 0, double(row + 1));
        book.SetFormula(0, row, 1, "=A" + n + "*2+1");
        book.SetFormula(0, row, 2, "=B" + n + "+A" + n);
        book.SetFormula(0, row, 3, "=C" + n + "*B" + n + "-A" + n);
    }
    book.loading = false;
}

// What opening a book does: order the formulas, then calculate them all.
inline void OpenAndCalculate(CTestBook& book)
{
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
}

} // namespace EngineTest
