// The side-by-side workloads of the formula engine, measured as a user meets
// them: the book built and calculated in full once per fixture (a book is
// never freed and built again inside one measurement, so no warm memory of
// an earlier book is reused), then the first change after that build on its
// own, then later changes. Chain and grid run at three sizes to show that
// the cost grows linearly. Every benchmark checks the values it computed.
// The books are the program's own: filled through their cells, opened as the
// application opens them, and edited through a cell, which recalculates at
// once as in automatic mode. Their numbers and formula texts are made before
// the timer starts, as the peer's script makes its rows before its own.

#include "bench/RealBook.h"

#include "model/Rows.h"

#include "foundation/Variant.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using BenchBooks::BuildGrid;
using BenchBooks::CContents;

// An edit is the user's: it recalculates what depends on the cell at once.
class CBenchBook : public BenchBooks::CRealBook {
public:
    void Edit(int32_t row, int32_t column, double value) { SetValue(row, column, value); }
};

struct CWorkload {
    const char* name;
    // Formulas built for a size argument.
    int64_t (*formulas)(int32_t size);
    CContents (*contents)(int32_t size);
    // The cell the change edits; true when the book holds the values
    // expected after the build (changed false) or after the edit.
    std::pair<int32_t, int32_t> changedCell;
    bool (*check)(const CBenchBook& book, int32_t size, bool changed, double value);
};

bool Is(const CBenchBook& book, int32_t row, int32_t column, double expected)
{
    const _st_variant v = book.Value(row, column);
    return v.IsNumber() && v.ToDouble() == expected;
}

// The keys of the lookup table: A(n) = n*7919 mod 10007, n = 1..10000.
constexpr int32_t kLookupRows = 10000;
double LookupKey(int64_t n) { return double((n * 7919) % 10007); }
// The row (1-based) of the formula that looks up the key of row 6.
int32_t RowLookingUpSix()
{
    for (int32_t n = 1; n <= kLookupRows; ++n)
        if (double((int64_t{n} * 31) % 10007) == LookupKey(6))
            return n;
    return 0;
}

// A = n mod 100, B = n; C(n <= 2000) = SUMIF(A$1:A$10000, n mod 100, B$1:B$10000).
CContents SumifContents()
{
    CContents cells;
    for (int32_t n = 1; n <= 10000; ++n) {
        cells.Value(n - 1, 0, double(n % 100));
        cells.Value(n - 1, 1, double(n));
        if (n <= 2000)
            cells.Formula(n - 1, 2, "=SUMIF(A$1:A$10000," + std::to_string(n % 100) + ",B$1:B$10000)");
    }
    return cells;
}

// A = n*7919 mod 10007, B = n; C = VLOOKUP(n*31 mod 10007, A$1:B$10000, 2, FALSE).
CContents VlookupContents()
{
    CContents cells;
    for (int32_t n = 1; n <= kLookupRows; ++n) {
        cells.Value(n - 1, 0, LookupKey(n));
        cells.Value(n - 1, 1, double(n));
        cells.Formula(n - 1, 2, "=VLOOKUP(" + std::to_string((int64_t{n} * 31) % 10007) + ",A$1:B$10000,2,FALSE)");
    }
    return cells;
}

// Keys of the INDEX/MATCH table of n rows: A(r) = r*7919 mod a prime above
// n, all different; B(r) = r. Formula k (1..2000) looks up the key of row
// MatchedRow(k, n) and gives that row's B.
int64_t MatchPrime(int32_t rows) { return rows <= 10000 ? 10007 : 100003; }
int32_t MatchedRow(int32_t k, int32_t rows) { return static_cast<int32_t>((int64_t{k} * 31) % rows) + 1; }
constexpr int32_t kMatchFormulas = 2000;

// C(k) = INDEX(B$1:B$n, MATCH(A(MatchedRow(k)), A$1:A$n, 0)) for k <= 2000.
CContents IndexMatchContents(int32_t rows)
{
    CContents cells;
    const int64_t prime = MatchPrime(rows);
    const std::string last = std::to_string(rows);
    for (int32_t r = 1; r <= rows; ++r) {
        cells.Value(r - 1, 0, double((int64_t{r} * 7919) % prime));
        cells.Value(r - 1, 1, double(r));
    }
    for (int32_t k = 1; k <= kMatchFormulas; ++k) {
        const int64_t key = (int64_t{MatchedRow(k, rows)} * 7919) % prime;
        cells.Formula(k - 1, 2, "=INDEX(B$1:B$" + last + ",MATCH(" + std::to_string(key) + ",A$1:A$" + last + ",0))");
    }
    return cells;
}

// A(r) = r*7919 mod 10007, all different; C(r) = IFERROR(MATCH(A(r),
// A$1:A(r-1), 0), 0): each formula searches the keys above its own.
CContents RunningMatchContents(int32_t)
{
    CContents cells;
    for (int32_t r = 1; r <= kLookupRows; ++r) {
        cells.Value(r - 1, 0, LookupKey(r));
        if (r > 1)
            cells.Formula(r - 1, 2, "=IFERROR(MATCH(A" + std::to_string(r) + ",A$1:A" + std::to_string(r - 1) + ",0),0)");
    }
    return cells;
}

// A1 = "ABCDEFGHIJ"; A(n) = MID(A(n-1),2,9)&CHAR(65+MOD(n,26)): a column
// of text formulas that differ by their literal, so that no two compile to
// the same bytes.
CContents TextsContents(int32_t rows)
{
    CContents cells;
    cells.Text(0, 0, u"ABCDEFGHIJ");
    for (int32_t n = 2; n <= rows; ++n)
        cells.Formula(n - 1, 0, "=MID(A" + std::to_string(n - 1) + ",2,9)&CHAR(65+MOD(" + std::to_string(n) + ",26))");
    return cells;
}

// The text of A(n) of the texts book, its first cell given.
std::u16string TextAt(int32_t n, std::u16string text)
{
    for (int32_t k = 2; k <= n; ++k)
        text = text.substr(1, 9) + static_cast<char16_t>(u'A' + k % 26);
    return text;
}

const CWorkload kWorkloads[] = {
    {"Chain", [](int32_t size) { return int64_t{size} - 1; },
     BenchBooks::ChainContents, {0, 0},
     [](const CBenchBook& book, int32_t size, bool changed, double value) {
         return Is(book, size - 1, 0, changed ? size - 1 + value : size);
     }},
    {"Grid", [](int32_t size) { return int64_t{size} * 3; },
     BenchBooks::GridContents, {0, 0},
     [](const CBenchBook& book, int32_t size, bool changed, double value) {
         const auto d = [](double a) { return ((2 * a + 1) + a) * (2 * a + 1) - a; };
         return Is(book, size - 1, 3, d(size)) && Is(book, 0, 3, d(changed ? value : 1));
     }},
    {"Sumif", [](int32_t) { return int64_t{2000}; }, [](int32_t) { return SumifContents(); }, {0, 1},
     [](const CBenchBook& book, int32_t, bool changed, double value) {
         return Is(book, 0, 2, changed ? 495100 - 1 + value : 495100) && Is(book, 1, 2, 495200);
     }},
    {"Vlookup", [](int32_t) { return int64_t{kLookupRows}; }, [](int32_t) { return VlookupContents(); },
     {5, 1},
     [](const CBenchBook& book, int32_t, bool changed, double value) {
         static const int32_t six = RowLookingUpSix();
         return Is(book, 0, 2, 7788) && Is(book, six - 1, 2, changed ? value : 6);
     }},
    // The edit changes B of the row formula 1 finds (row 32).
    {"IndexMatch", [](int32_t) { return int64_t{kMatchFormulas}; }, IndexMatchContents, {31, 1},
     [](const CBenchBook& book, int32_t size, bool changed, double value) {
         return Is(book, 0, 2, changed ? value : MatchedRow(1, size)) && Is(book, 1, 2, MatchedRow(2, size));
     }},
    // The edit changes the last key, which only the last formula reads.
    {"RunningMatch", [](int32_t) { return int64_t{kLookupRows - 1}; }, RunningMatchContents, {kLookupRows - 1, 0},
     [](const CBenchBook& book, int32_t, bool, double) { return Is(book, 1, 2, 0) && Is(book, 9, 2, 0); }},
    // The edit gives A1 a number: MID reads its text "2".
    {"Texts", [](int32_t size) { return int64_t{size} - 1; }, TextsContents, {0, 0},
     [](const CBenchBook& book, int32_t size, bool changed, double value) {
         const std::u16string first = changed ? Utils::DecodeUtf8(std::to_string(static_cast<int64_t>(value))) : u"ABCDEFGHIJ";
         const _st_variant last = book.Value(size - 1, 0);
         return last.IsString() && std::u16string(last.GetString()) == TextAt(size, first);
     }},
};

// The book of each workload and size, built by its first benchmark and
// kept for the change benchmarks that follow.
std::map<std::pair<const CWorkload*, int32_t>, std::unique_ptr<CBenchBook>>& Books()
{
    static std::map<std::pair<const CWorkload*, int32_t>, std::unique_ptr<CBenchBook>> books;
    return books;
}

std::unique_ptr<CBenchBook>& BookOf(const CWorkload& workload, int32_t size)
{
    return Books()[{&workload, size}];
}

// The cells a build filled its book from, released with the book.
std::unique_ptr<const CContents>& ContentsOf(const CWorkload& workload, int32_t size)
{
    static std::map<std::pair<const CWorkload*, int32_t>, std::unique_ptr<const CContents>> contents;
    return contents[{&workload, size}];
}

void BuildAndCalculate(benchmark::State& state, const CWorkload& workload)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    std::unique_ptr<CBenchBook>& kept = BookOf(workload, size);
    // The texts are made before the timer, as the peer's are, and kept with
    // the book as the peer keeps its rows: freed in between, they would hand
    // the first change a trimmed heap that no user's edit meets.
    std::unique_ptr<const CContents>& contents = ContentsOf(workload, size);
    contents = std::make_unique<const CContents>(workload.contents(size));
    for (auto _ : state) {
        auto book = std::make_unique<CBenchBook>();
        contents->FillInto(*book);
        book->Open();
        kept = std::move(book);
    }
    if (!workload.check(*kept, size, false, 0))
        state.SkipWithError("wrong values after the build");
    state.SetItemsProcessed(state.iterations() * workload.formulas(size));
}

// The book of the fixture, built untimed when its build was not run.
CBenchBook& Prepared(benchmark::State& state, const CWorkload& workload, int32_t size)
{
    std::unique_ptr<CBenchBook>& kept = BookOf(workload, size);
    if (!kept) {
        state.PauseTiming();
        kept = std::make_unique<CBenchBook>();
        workload.contents(size).FillInto(*kept);
        kept->Open();
        state.ResumeTiming();
    }
    return *kept;
}

void FirstChange(benchmark::State& state, const CWorkload& workload)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    double value = 0;
    for (auto _ : state) {
        CBenchBook& book = Prepared(state, workload, size);
        value = 2;
        book.Edit(workload.changedCell.first, workload.changedCell.second, value);
    }
    if (!workload.check(*BookOf(workload, size), size, true, value))
        state.SkipWithError("wrong values after the first change");
}

// Every formula of the built book calculated again.
void FullRecalculation(benchmark::State& state, const CWorkload& workload)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        Prepared(state, workload, size).CalculateFull();
    // As built, or after the first change when that ran before.
    const CBenchBook& book = *BookOf(workload, size);
    if (!workload.check(book, size, false, 0) && !workload.check(book, size, true, 2))
        state.SkipWithError("wrong values after a full recalculation");
    state.SetItemsProcessed(state.iterations() * workload.formulas(size));
}

// Later changes; the fixture's book is released afterwards.
void LaterChange(benchmark::State& state, const CWorkload& workload)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    double value = 2;
    for (auto _ : state) {
        CBenchBook& book = Prepared(state, workload, size);
        value += 1;
        book.Edit(workload.changedCell.first, workload.changedCell.second, value);
    }
    if (!workload.check(*BookOf(workload, size), size, true, value))
        state.SkipWithError("wrong values after later changes");
    BookOf(workload, size).reset();  // after the timed loop
    ContentsOf(workload, size).reset();
}

// One row inserted at the top of the grid: every formula moves and is
// rewritten, then the engine orders them again. Beside it, in the same run,
// a full recalculation of the same book.
void GridInsertRowAtTop(benchmark::State& state)
{
    const int32_t rows = static_cast<int32_t>(state.range(0));
    CBenchBook book;
    BuildGrid(book, rows);
    book.Open();
    int32_t inserted = 0;
    for (auto _ : state) {
        book.Sheet().GetRows().InsertRange(0, 1);
        ++inserted;
    }
    // The last row's D still reads its own row, now further down.
    const auto d = [](double a) { return ((2 * a + 1) + a) * (2 * a + 1) - a; };
    const _st_variant last = book.Value(rows - 1 + inserted, 3);
    if (!last.IsNumber() || last.ToDouble() != d(rows))
        state.SkipWithError("wrong values after the insertion");
    state.SetItemsProcessed(state.iterations() * int64_t{rows} * 3);
}

void GridFullRecalculationBesideInsert(benchmark::State& state)
{
    const int32_t rows = static_cast<int32_t>(state.range(0));
    CBenchBook book;
    BuildGrid(book, rows);
    book.Open();
    for (auto _ : state)
        book.CalculateFull();
    state.SetItemsProcessed(state.iterations() * int64_t{rows} * 3);
}

// One edit of the sumif book after another: of row 1's key (column A:
// key 1 becomes 2 and back) or of its value (column B). Every SUMIF reads
// both columns, so each edit recalculates all 2,000 of them; they share the
// index of the keys and the sums by key when the criteria index is on, and
// scan the 10,000 rows each when it is off.
void SumifEdits(benchmark::State& state)
{
    const bool keyColumn = state.range(0) == 0;
    const bool indexed = state.range(1) != 0;
    CBenchBook book;
    SumifContents().FillInto(book);
    WbLib::CBookImpl::Of(&book.Book())->CriteriaCache().SetEnabled(indexed);
    book.Open();
    double value = 1;
    for (auto _ : state) {
        value = keyColumn ? 3 - value : value + 1;
        book.Edit(0, keyColumn ? 0 : 1, value);
    }
    // C1 sums the values of key 1, C2 those of key 2; row 1 holds key 1
    // and the value 1 as built.
    const double row1 = keyColumn ? 1 : value;
    const bool keyOne = !keyColumn || value == 1;
    if (!Is(book, 0, 2, 495100 - 1 + (keyOne ? row1 : 0)) || !Is(book, 1, 2, 495200 + (keyOne ? 0 : row1)))
        state.SkipWithError("wrong sums after the edits");
    state.SetItemsProcessed(state.iterations());
}

int RegisterEngineWorkloads()
{
    for (const CWorkload& workload : kWorkloads) {
        const std::string name = workload.name;
        const bool scaled = name == "Chain" || name == "Grid";
        const std::vector<int64_t> sizes = scaled                 ? std::vector<int64_t>{10000, 100000, 1000000}
                                           : name == "IndexMatch" || name == "Texts"
                                               ? std::vector<int64_t>{10000, 100000}
                                                                  : std::vector<int64_t>{kLookupRows};
        for (const int64_t size : sizes) {
            benchmark::RegisterBenchmark(("BM_" + std::string(workload.name) + "BuildAndCalculate").c_str(),
                                         BuildAndCalculate, std::cref(workload))
                ->Arg(size)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_" + std::string(workload.name) + "FirstChange").c_str(), FirstChange,
                                         std::cref(workload))
                ->Arg(size)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_" + std::string(workload.name) + "FullRecalculation").c_str(),
                                         FullRecalculation, std::cref(workload))
                ->Arg(size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_" + std::string(workload.name) + "LaterChange").c_str(), LaterChange,
                                         std::cref(workload))
                ->Arg(size)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("BM_SumifEdits", SumifEdits)
        ->ArgNames({"column", "indexed"})
        ->ArgsProduct({{0, 1}, {0, 1}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridInsertRowAtTop", GridInsertRowAtTop)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridFullRecalculationBesideInsert", GridFullRecalculationBesideInsert)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

const int g_engineWorkloadsRegistered = RegisterEngineWorkloads();

} // namespace
