// Every worksheet function with whole-sheet, whole-column and whole-row
// areas in each argument position, calculated by the engine: each must walk
// the few stored cells, not the positions of the area, whether or not the
// book tells its used range. A read budget far above the stored cells
// catches a walk over positions at once instead of letting it run for
// minutes; the test harness bounds the time besides.

#include "formula/tests/EngineTestBook.h"

#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct CReadBudgetSpent {};

class CHugeAreaBook : public EngineTest::CTestBook {
public:
    CHugeAreaBook()
    {
        // Stored cells at the corners of the sheet, so that a used range
        // spans all of it.
        for (const auto& [row, column, value] : std::vector<std::tuple<int32_t, int32_t, _st_variant>>{
                 {0, 0, 5.0}, {1, 1, _st_variant(u"ab")}, {1048575, 0, 3.0}, {0, 16383, true},
                 {1048575, 16383, 7.0}, {99, 2, 99.0}, {100, 2, _st_variant(u"found")}})
            SetValue(0, row, column, value);
        engine->Rebuild();
        reads = 0;
    }

    CalculationEngine::ICell* CellAt(uint16_t sheet, int32_t row, int32_t column) const override
    {
        Spend();
        return CTestBook::CellAt(sheet, row, column);
    }
    const _st_variant* CellValueAt(const _st_address& address) const override
    {
        Spend();
        return CTestBook::CellValueAt(address);
    }

    mutable uint64_t reads = 0;
    static constexpr uint64_t kBudget = 200000;

private:
    void Spend() const
    {
        if (++reads > kBudget)
            throw CReadBudgetSpent{};
    }
};

// Tells its used range, and lets exact lookups keep an index.
class CUsedRangeBook : public CHugeAreaBook, public FunctionFactory::ISheetCells, public FunctionFactory::ILookupStamp {
public:
    uint64_t LookupStamp() const override { return 1; }
    _st_range UsedRange(uint16_t sheet) const override
    {
        return sheet == 0 ? _st_range(_st_point(0, 0), _st_point(1048575, 16383)) : _st_range(_st_point(5, 5));
    }
    bool IsRowHidden(uint16_t, int32_t) const override { return false; }
    bool IsColumnHidden(uint16_t, int32_t) const override { return false; }
    bool CallsSubtotal(const _st_address&) const override { return false; }
};

std::vector<std::string> FunctionNames()
{
    const FunctionFactory::CRegistry registry;
    std::vector<std::string> names;
    for (uint32_t id = 100; id < 0xFFFF; ++id) {
        const std::string_view name = registry.NameById(static_cast<uint16_t>(id));
        if (!name.empty() && name.substr(0, 1) != "_")
            names.emplace_back(name);
    }
    return names;
}

// Calculates the formula in the book, a fresh one when the last
// calculation ran out of its budget; the text of the failure, if any.
// Formulas of one function share a book: each replaces the one before, as
// an edit of the cell does, and building a book per formula would cost more
// than the calculations themselves.
template <class Book>
std::string Calculate(std::unique_ptr<Book>& book, const std::string& formula)
{
    if (!book)
        book = std::make_unique<Book>();
    book->reads = 0;
    try {
        if (!book->SetFormula(1, 5, 5, formula))
            return {};  // not a formula the parser takes
        book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    } catch (const CReadBudgetSpent&) {
        book.reset();
        return formula + " read more than " + std::to_string(Book::kBudget) + " cells";
    }
    return {};
}

// The functions fall in shards, each a test suite of its own (the test run
// starts a process per suite), so that the sweep spreads over the cores.
constexpr size_t kHugeAreaShards = 8;

template <class Book>
void CheckEveryFunction(size_t shard)
{
    const char* const areas[] = {"Sheet1!A1:XFD1048576", "Sheet1!C1:C1048576", "Sheet1!A100:XFD100"};
    std::vector<std::string> failures;
    const std::vector<std::string> names = FunctionNames();
    for (size_t n = shard; n < names.size(); n += kHugeAreaShards) {
        const std::string& name = names[n];
        std::unique_ptr<Book> book;
        for (size_t count = 1; count <= 4; ++count)
            for (size_t position = 0; position < count; ++position)
                for (const char* area : areas) {
                    std::string formula = "=" + name + "(";
                    for (size_t k = 0; k < count; ++k)
                        formula += std::string(k > 0 ? "," : "") + (k == position ? area : "2");
                    const std::string failure = Calculate(book, formula + ")");
                    if (!failure.empty())
                        failures.push_back(failure);
                }
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

// The answers of the walks over stored cells are those of a walk over every
// position: positions between stored cells count as empty ones.
template <class Book>
void CheckAnswers()
{
    const std::pair<const char*, const char*> cases[] = {
        {"=MATCH(99,Sheet1!C1:C1048576,0)", "100"},
        {"=MATCH(99,Sheet1!A1:XFD1048576,0)", "1622019"},  // row 100, column C
        {"=MATCH(7,Sheet1!A1:XFD1048576,0)", "17179869184"},
        {"=MATCH(100,Sheet1!C1:C1048576)", "100"},
        {"=MATCH(Sheet1!D5,Sheet1!A1:A1048576,0)", "2"},  // an empty value: the first empty position
        {"=MATCH(\"x\",Sheet1!A1:XFD1048576,0)", "#N/A"},
        {"=COUNTBLANK(Sheet1!A1:A1048576)", "1048574"},
        {"=COUNTBLANK(Sheet1!A1:XFD1048576)", "17179869177"},
        {"=LOOKUP(99,Sheet1!C1:C1048576)", "99"},
        {"=LOOKUP(99,Sheet1!A100:XFD101)", "found"},
        {"=LOOKUP(-1,Sheet1!C1:C1048576)", "#N/A"},
        {"=VLOOKUP(99,Sheet1!C1:D1048576,1,FALSE)", "99"},
        {"=HLOOKUP(99,Sheet1!A100:XFD101,2,FALSE)", "found"},
        {"=ISBLANK(VLOOKUP(0,Sheet1!C100:D1048576,2,FALSE))", "TRUE"},  // zero equals an empty key
        {"=COUNTIF(Sheet1!A1:XFD1048576,\"*b\")", "1"},
        {"=INDEX(TRANSPOSE(Sheet1!A100:XFD101),3,1)", "99"},
        {"=SEARCH(\"*b\",REPT(\"a\",32767))", "#VALUE!"},
        {"=COMBIN(1E10,5E9)", "#NUM!"},
        {"=COMBIN(1E300,1E299)", "#NUM!"},
        {"=COMBIN(1030,1029)", "1030"},
    };
    for (const auto& [formula, expected] : cases) {
        Book book;
        try {
            ASSERT_TRUE(book.SetFormula(1, 5, 5, formula)) << formula;
        } catch (const CReadBudgetSpent&) {
            ADD_FAILURE() << formula << " read more than " << Book::kBudget << " cells";
            continue;
        }
        EXPECT_EQ(Utils::ToUtf8(book.Value(1, 5, 5).ToString()), expected) << formula;
    }
}

TEST(HugeAreas, StoredCellWalksGiveThePositionalAnswers)
{
    CheckAnswers<CHugeAreaBook>();
    CheckAnswers<CUsedRangeBook>();
}

class HugeAreaSweep : public testing::TestWithParam<size_t> {};

TEST_P(HugeAreaSweep, EveryFunctionWalksStoredCells) { CheckEveryFunction<CHugeAreaBook>(GetParam()); }

TEST_P(HugeAreaSweep, EveryFunctionWalksStoredCellsWithAUsedRange) { CheckEveryFunction<CUsedRangeBook>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(HugeAreas0, HugeAreaSweep, testing::Values(size_t{0}));
INSTANTIATE_TEST_SUITE_P(HugeAreas1, HugeAreaSweep, testing::Values(size_t{1}));
INSTANTIATE_TEST_SUITE_P(HugeAreas2, HugeAreaSweep, testing::Values(size_t{2}));
INSTANTIATE_TEST_SUITE_P(HugeAreas3, HugeAreaSweep, testing::Values(size_t{3}));
INSTANTIATE_TEST_SUITE_P(HugeAreas4, HugeAreaSweep, testing::Values(size_t{4}));
INSTANTIATE_TEST_SUITE_P(HugeAreas5, HugeAreaSweep, testing::Values(size_t{5}));
INSTANTIATE_TEST_SUITE_P(HugeAreas6, HugeAreaSweep, testing::Values(size_t{6}));
INSTANTIATE_TEST_SUITE_P(HugeAreas7, HugeAreaSweep, testing::Values(size_t{7}));
static_assert(kHugeAreaShards == 8, "one instantiation per shard");

} // namespace
