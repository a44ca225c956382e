// Formulas filled down a column as users write them, each over the same
// table of range(0) rows, built, opened and calculated in full: ranks,
// k-th values, percentiles, counts and sums by criteria, lookups exact and
// approximate (whole columns among them), ranges that grow with the row and
// running totals through OFFSET and INDIRECT, whole-column dedupe counts,
// wildcard and "<>" criteria, MAX, MIN, SUM, AVERAGE, COUNT and COUNTA
// over ranges that grow with the row, element-wise operators over whole
// columns. A pattern whose full calculation grows with the square of the
// rows shows here as a time that quadruples when the rows double.
//
// The table: A = (7919 n) mod 10007 (unsorted, duplicates past 10,007 rows),
// B = n, C = n / 7 (values with fractions), D = 2n (sorted keys), E = 3n,
// G = "key" followed by n mod 101 (texts, for the patterns that read them).

#include "bench/RealBook.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using BenchBooks::CRealBook;

struct CPattern {
    const char* name;
    // The formula of row n (1-based) of a table of rows rows.
    std::string (*formula)(const std::string& n, const std::string& rows);
    // Reads the texts of column G (filled for these patterns only).
    bool texts = false;
};

std::string Col(const char* column, const std::string& rows)
{
    return std::string(column) + "$1:" + column + "$" + rows;
}

const CPattern kPatterns[] = {
    {"Rank", [](const std::string& n, const std::string& r) { return "RANK(A" + n + "," + Col("A", r) + ")"; }},
    {"Large", [](const std::string&, const std::string& r) { return "LARGE(" + Col("A", r) + ",ROW())"; }},
    {"Small", [](const std::string&, const std::string& r) { return "SMALL(" + Col("A", r) + ",ROW())"; }},
    {"Percentile",
     [](const std::string&, const std::string& r) { return "PERCENTILE(" + Col("A", r) + ",ROW()/" + r + ")"; }},
    {"PercentRank",
     [](const std::string& n, const std::string& r) { return "PERCENTRANK(" + Col("A", r) + ",A" + n + ")"; }},
    {"Median", [](const std::string&, const std::string& r) { return "MEDIAN(" + Col("A", r) + ")"; }},
    {"Mode", [](const std::string&, const std::string& r) { return "MODE(" + Col("A", r) + ")"; }},
    {"CountIf", [](const std::string& n, const std::string& r) { return "COUNTIF(" + Col("A", r) + ",A" + n + ")"; }},
    {"CountIfsTwoPairs",
     [](const std::string& n, const std::string& r) {
         return "COUNTIFS(" + Col("A", r) + ",\">\"&A" + n + "," + Col("B", r) + ",\"<\"&B" + n + ")";
     }},
    {"SumIfsThreePairs",
     [](const std::string& n, const std::string& r) {
         return "SUMIFS(" + Col("B", r) + "," + Col("A", r) + ",\">=\"&A" + n + "," + Col("B", r) + ",\">\"&B" + n +
                "," + Col("D", r) + ",\"<>7\")";
     }},
    {"SumIfFractionsGreater",
     [](const std::string& n, const std::string& r) {
         return "SUMIF(" + Col("A", r) + ",\">\"&A" + n + "," + Col("C", r) + ")";
     }},
    {"SumProductEquals",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT((" + Col("A", r) + "=A" + n + ")*" + Col("B", r) + ")";
     }},
    {"SumProductCountEquals",
     [](const std::string& n, const std::string& r) { return "SUMPRODUCT(--(" + Col("A", r) + "=A" + n + "))"; }},
    {"SumProductTwoConditions",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT((" + Col("A", r) + ">A" + n + ")*(" + Col("C", r) + "<C" + n + "))";
     }},
    {"SumProductTexts",
     [](const std::string& n, const std::string& r) { return "SUMPRODUCT((" + Col("G", r) + "=G" + n + ")*B$1:B$" + r + ")"; },
     true},
    // IF, COUNT and MAX over element-wise arrays, evaluated in array mode
    // as SUMPRODUCT's argument (the way an array formula evaluates them).
    {"SumProductIfEquals",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT(IF(" + Col("A", r) + "=A" + n + "," + Col("B", r) + ",0))";
     }},
    {"SumProductCountIf",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT(COUNT(IF(" + Col("A", r) + ">A" + n + "," + Col("B", r) + ")))";
     }},
    {"SumProductMaxIf",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT(MAX(IF(" + Col("A", r) + "<A" + n + "," + Col("C", r) + ")))";
     }},
    {"SumProductShrinking",
     [](const std::string& n, const std::string& r) {
         return "SUMPRODUCT(A" + n + ":A$" + r + ",B" + n + ":B$" + r + ")";
     }},
    {"VlookupExact",
     [](const std::string& n, const std::string& r) { return "VLOOKUP(A" + n + ",A$1:B$" + r + ",2,FALSE)"; }},
    {"VlookupSortedWhole", [](const std::string& n, const std::string&) { return "VLOOKUP(" + n + "*3+1,D:E,2)"; }},
    {"MatchExactWhole", [](const std::string& n, const std::string&) { return "MATCH(A" + n + ",A:A,0)"; }},
    {"IndexMatchWhole", [](const std::string& n, const std::string&) { return "INDEX(B:B,MATCH(A" + n + ",A:A,0))"; }},
    {"MatchSortedWhole", [](const std::string& n, const std::string&) { return "MATCH(" + n + "*3+1,D:D)"; }},
    {"LookupTableWhole", [](const std::string& n, const std::string&) { return "LOOKUP(" + n + "*3+1,D:E)"; }},
    {"LookupVectorWhole", [](const std::string& n, const std::string&) { return "LOOKUP(" + n + "*3+1,D:D,E:E)"; }},
    {"SumIfGrowing",
     [](const std::string& n, const std::string&) { return "SUMIF(A$1:A" + n + ",A" + n + ",B$1:B" + n + ")"; }},
    {"CountIfGrowing", [](const std::string& n, const std::string&) { return "COUNTIF(A$1:A" + n + ",A" + n + ")"; }},
    {"OffsetRunningSum", [](const std::string&, const std::string&) -> std::string { return "SUM(OFFSET(B$1,0,0,ROW(),1))"; }},
    {"IndirectRunningSum", [](const std::string&, const std::string&) -> std::string { return "SUM(INDIRECT(\"B1:B\"&ROW()))"; }},
    {"StdevGrowing", [](const std::string& n, const std::string&) { return "STDEV(A$1:A" + n + ")"; }},
    {"MedianGrowing", [](const std::string& n, const std::string&) { return "MEDIAN(A$1:A" + n + ")"; }},
    {"Frequency",
     [](const std::string& n, const std::string& r) { return "INDEX(FREQUENCY(" + Col("A", r) + ",A" + n + "),1)"; }},
    {"CountIfWholeDedupe", [](const std::string& n, const std::string&) { return "COUNTIF(A:A,A" + n + ")"; }},
    {"SumIfWhole", [](const std::string& n, const std::string&) { return "SUMIF(A:A,A" + n + ",B:B)"; }},
    {"AverageIfsTwoPairs",
     [](const std::string& n, const std::string& r) {
         return "AVERAGEIFS(" + Col("B", r) + "," + Col("A", r) + ",\">\"&A" + n + "," + Col("D", r) + ",\"<\"&D" + n + ")";
     }},
    {"AverageIfGrowing",
     [](const std::string& n, const std::string&) { return "AVERAGEIF(A$1:A" + n + ",\"<\"&A" + n + ",B$1:B" + n + ")"; }},
    {"CountIfWildcard",
     [](const std::string& n, const std::string& r) { return "COUNTIF(" + Col("A", r) + ",\"*\"&MOD(A" + n + ",10))"; }},
    {"CountIfNotEqual",
     [](const std::string& n, const std::string& r) { return "COUNTIF(" + Col("A", r) + ",\"<>\"&A" + n + ")"; }},
    {"SumIfsNotEqual",
     [](const std::string& n, const std::string& r) {
         return "SUMIFS(" + Col("B", r) + "," + Col("A", r) + ",\"<>\"&A" + n + ")";
     }},
    {"MatchExact", [](const std::string& n, const std::string& r) { return "MATCH(A" + n + "," + Col("A", r) + ",0)"; }},
    {"VlookupApprox",
     [](const std::string& n, const std::string& r) { return "VLOOKUP(" + n + "*3+1,D$1:E$" + r + ",2)"; }},
    {"MaxGrowing", [](const std::string& n, const std::string&) { return "MAX(A$1:A" + n + ")"; }},
    {"CountAGrowing", [](const std::string& n, const std::string&) { return "COUNTA(A$1:A" + n + ")"; }},
    {"RankWhole", [](const std::string& n, const std::string&) { return "RANK(A" + n + ",A:A)"; }},
    // Element-wise operators and IF over whole columns: a million rows each,
    // all but the table's blank.
    {"SumProductEqualsWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT((A:A=A" + n + ")*B:B)"; }},
    {"SumProductTextsWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT(--(G:G=G" + n + "),B:B)"; }, true},
    {"SumProductIfWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT(IF(A:A>A" + n + ",B:B,0))"; }},
    {"SumProductCountIfWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT(COUNT(IF(A:A=A" + n + ",1)))"; }},
    {"SumProductMaxIfWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT(MAX(IF(A:A<A" + n + ",C:C)))"; }},
    // The blank rows compare equal to "": a sum over them that is not zero.
    {"SumProductBlanksWhole",
     [](const std::string& n, const std::string&) { return "SUMPRODUCT((A:A=A" + n + ")+(A:A=\"\"))"; }},
    {"CountIfWildcardTexts",
     [](const std::string& n, const std::string& r) { return "COUNTIF(" + Col("G", r) + ",\"*\"&MOD(A" + n + ",10)&\"*\")"; },
     true},
    {"CountIfWildcardOneUnit",
     [](const std::string& n, const std::string& r) { return "COUNTIF(" + Col("G", r) + ",\"?ey\"&MOD(A" + n + ",101))"; },
     true},
    {"CountIfsWildcardEscaped",
     [](const std::string& n, const std::string& r) { return "COUNTIFS(" + Col("G", r) + ",\"<>*~**\"&MOD(A" + n + ",7))"; },
     true},
    {"SumIfNotEqualFractions",
     [](const std::string& n, const std::string& r) {
         return "SUMIF(" + Col("A", r) + ",\"<>\"&A" + n + "," + Col("C", r) + ")";
     }},
    {"AverageIfsNotEqual",
     [](const std::string& n, const std::string& r) {
         return "AVERAGEIFS(" + Col("B", r) + "," + Col("A", r) + ",\"<>\"&A" + n + ")";
     }},
    {"CountIfsNotEqual",
     [](const std::string& n, const std::string& r) { return "COUNTIFS(" + Col("A", r) + ",\"<>\"&A" + n + ")"; }},
    {"MinGrowing", [](const std::string& n, const std::string&) { return "MIN(C$1:C" + n + ")"; }},
    {"SumGrowing", [](const std::string& n, const std::string&) { return "SUM(C$1:C" + n + ")"; }},
    {"AverageGrowing", [](const std::string& n, const std::string&) { return "AVERAGE(A$1:A" + n + ")"; }},
    {"CountGrowing", [](const std::string& n, const std::string&) { return "COUNT(G$1:G" + n + ")"; }, true},
    // A moving window: every formula reads its own first row, so no run is
    // ever shared.
    {"AverageSliding",
     [](const std::string& n, const std::string&) { return "AVERAGE(C" + n + ":C" + std::to_string(std::stoi(n) + 19) + ")"; }},
};

void FillDown(benchmark::State& state, const CPattern& pattern)
{
    const int32_t rows = static_cast<int32_t>(state.range(0));
    const std::string r = std::to_string(rows);
    for (auto _ : state) {
        auto book = std::make_unique<CRealBook>();
        for (int32_t n = 1; n <= rows; ++n) {
            book->SetValue(n - 1, 0, double((int64_t{n} * 7919) % 10007));
            book->SetValue(n - 1, 1, double(n));
            book->SetValue(n - 1, 2, n / 7.0);
            book->SetValue(n - 1, 3, double(2 * n));
            book->SetValue(n - 1, 4, double(3 * n));
            if (pattern.texts)
                book->SetValue(n - 1, 6, _st_variant(u"key" + Utils::DecodeUtf8(std::to_string(n % 101))));
            const std::string text = "=" + pattern.formula(std::to_string(n), r);
            if (!book->SetFormula(n - 1, 5, text))
                return state.SkipWithError("formula did not compile");
        }
        book->Open();
        // MODE of keys without duplicates is #N/A: a value of any kind will do.
        if (book->Value(rows - 1, 5).IsEmpty())
            state.SkipWithError("the last formula has no value");
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
}

const bool kRegistered = [] {
    for (const CPattern& pattern : kPatterns)
        benchmark::RegisterBenchmark((std::string("BM_FillDown") + pattern.name).c_str(),
                                     [&pattern](benchmark::State& state) { FillDown(state, pattern); })
            ->Arg(2000)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace
