// Lookups calculated by the engine: exact VLOOKUPs into an unsorted table
// keep their index between formulas of one pass and follow a changed key
// in the next pass; so do the conditional functions' criteria indexes.

#include "formula/tests/EngineTestBook.h"

#include "formula/functions/FunctionTable.h"
#include "formula/functions/LookupIndex.h"

#include "foundation/CharCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

// Exact MATCHes share the table lookups' index, yet keep their own
// equality: a date is no match for the same serial number (the index's
// first equal key), and the next pass follows a key changed before the
// first match.
TEST(Functions2Engine, ExactMatchesOverAnUnsortedColumn)
{
    CStampedBook book;
    book.loading = true;
    for (int32_t n = 0; n < 40; ++n)
        book.SetValue(0, n, 0, double((n * 17) % 40 + 100));
    book.SetValue(0, 5, 0, 43831.0);
    book.SetValue(0, 25, 0, _st_variant(43831.0, VariantType::Date));
    book.SetValue(0, 8, 0, 7.0);
    book.SetValue(0, 30, 0, 7.0);
    const char* formulas[] = {"=MATCH(C1,A1:A40,0)", "=MATCH(43831,A1:A40,0)", "=MATCH(7,A1:A40,0)",
                              "=VLOOKUP(C1,A1:A40,1,FALSE)"};
    book.SetValue(0, 0, 2, _st_variant(43831.0, VariantType::Date));
    for (int32_t k = 0; k < 4; ++k)
        ASSERT_TRUE(book.SetFormula(0, k, 3, formulas[k]));
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    EXPECT_EQ(book.Value(0, 0, 3), _st_variant(26.0));
    EXPECT_EQ(book.Value(0, 1, 3), _st_variant(6.0));
    EXPECT_EQ(book.Value(0, 2, 3), _st_variant(9.0));
    EXPECT_EQ(book.Value(0, 3, 3).ToDouble(), 43831.0);
    book.SetValue(0, 3, 0, 7.0);
    ++book.stamp;
    book.engine->Calculate();
    EXPECT_EQ(book.Value(0, 2, 3), _st_variant(4.0));
}

// Random lines of mixed keys (near numbers, dates, texts of both cases and
// of case pairs that do not fold letter by letter, numbers as text, blanks,
// Booleans, errors) searched down a column and along a row for values of
// the same pool and absent ones: every exact MATCH answers as the walk does,
// the first key of the same kind equal by the cell comparison.
TEST(Functions2Engine, ExactMatchesAnswerAsTheWalkOverRandomKeys)
{
    const std::u16string longText(300, u'q');
    const double next3 = std::nextafter(3.0, 4.0);
    const std::vector<_st_variant> pool = {
        1.0, 2.0, 1 + 1e-7, 1 + 5e-8, 1 - 1e-7, 1 + 2e-7, 3.0, next3, 1e-300, -1e-300, 0.1 + 0.2, 0.3,
        43831.0, _st_variant(43831.0, VariantType::Date), _st_variant(43831.0 + 1e-8, VariantType::Date), 1e11,
        std::nextafter(1e11, 2e11), 99999999999.99998, 1e15, -7.5, -7.5 + 9e-8, u"abc", u"ABC", u"abc ",
        u"Straße", u"STRASSE", u"straße", u"\u0130", u"i", u"\u0131", u"I", u"\u03a3", u"\u03c3", u"\u03c2", u"1",
        u"3", u"43831", longText, longText + u"Q", true, false, _st_variant(Spreadsheet::ErrorNA), _st_variant(),
        u"", -0.0};
    const std::vector<_st_variant> absent = {4.0, 1 + 3e-7, u"abd", u"STRAS", 5e11, -1e-6};
    const auto kind = [](const _st_variant& x) { return x.IsNumber() ? VariantType::Number : x.Type(); };
    std::mt19937 random(13);
    constexpr int32_t length = 40;
    for (int round = 0; round < 60; ++round) {
        CStampedBook book;
        book.loading = true;
        std::vector<_st_variant> keys(length);
        for (int32_t k = 0; k < length; ++k) {
            // Few distinct keys per line, so duplicates and near pairs meet.
            keys[k] = pool[random() % (round % 3 == 0 ? 8 : pool.size())];
            if (!keys[k].IsEmpty()) {
                book.SetValue(0, k, 0, keys[k]);
                book.SetValue(0, 60, k, keys[k]);
            }
        }
        std::vector<_st_variant> wanted;
        for (int32_t n = 0; n < 40; ++n) {
            const _st_variant& v = random() % 5 == 0 ? absent[random() % absent.size()] : pool[random() % pool.size()];
            if (v.IsEmpty() || v.IsError() || (v.IsString() && v.GetString().empty()))
                continue;
            const int32_t row = static_cast<int32_t>(wanted.size());
            wanted.push_back(v);
            book.SetValue(0, row, 2, v);
            ASSERT_TRUE(book.SetFormula(0, row, 3, "=MATCH(C" + std::to_string(row + 1) + ",A1:A40,0)"));
            ASSERT_TRUE(book.SetFormula(0, row, 4, "=MATCH(C" + std::to_string(row + 1) + ",A61:AN61,0)"));
        }
        book.loading = false;
        book.engine->Rebuild();
        book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        for (size_t n = 0; n < wanted.size(); ++n) {
            const _st_variant& v = wanted[n];
            _st_variant expected(Spreadsheet::ErrorNA);
            for (int32_t k = 0; k < length; ++k)
                if (kind(keys[k]) == kind(v) && keys[k] == v) {
                    expected = _st_variant(double(k + 1));
                    break;
                }
            const int32_t row = static_cast<int32_t>(n);
            EXPECT_EQ(book.Value(0, row, 3), expected) << "round " << round << ", down, " << n;
            EXPECT_EQ(book.Value(0, row, 4), expected) << "round " << round << ", along, " << n;
        }
    }
}

// Approximate MATCHes and LOOKUPs (of vectors and of tables, whole columns
// among them) over lines of keys of every kind (near numbers, dates, texts
// in both cases, Booleans, blanks, errors), sorted ascending or descending,
// sorted but for one swap, or in no order, with a result column that has
// blanks of its own: a book that bisects sorted
// lines answers every search as a book without the lookup stamp does,
// which walks them.
TEST(Functions2Engine, ApproximateSearchesAnswerAsTheWalk)
{
    const std::vector<_st_variant> pool = {
        1.0, 2.0, 1 + 1e-7, 1 + 5e-8, 1 - 1e-7, 3.0, -7.5, 0.0, 1e11, 43831.0,
        _st_variant(43831.0, VariantType::Date), u"abc", u"ABC", u"abd", u"b", u"", true, false,
        _st_variant(Spreadsheet::ErrorNA), _st_variant()};
    const std::vector<_st_variant> wanted = {0.5, 1.0, 1 + 4e-8, 2.5, 1e12, -8.0, 43831.0, u"abc", u"abcd", u"a",
                                             u"zz", true, false, 0.0, u""};
    // Numbers and Booleans by number, then texts; others last.
    const auto rank = [](const _st_variant& x) -> std::pair<int, double> {
        if (x.IsNumber())
            return {0, x.ToDouble()};
        if (x.Type() == VariantType::Boolean)
            return {0, x.ToBool() ? 1.0 : 0.0};
        return {x.IsString() ? 1 : 2, 0.0};
    };
    std::mt19937 random(29);
    constexpr int32_t length = 40;
    for (int round = 0; round < 90; ++round) {
        std::vector<_st_variant> keys(length);
        for (auto& key : keys)
            key = pool[random() % (round % 2 == 0 ? 10 : pool.size())];
        if (round % 3 != 2) {
            std::stable_sort(keys.begin(), keys.end(), [&](const _st_variant& a, const _st_variant& b) {
                const auto x = rank(a), y = rank(b);
                if (x.first != y.first || x.first != 1)
                    return x < y;
                return Utils::CompareNoCase(a.GetString(), b.GetString()) < 0;
            });
            if ((round / 3) % 2 == 1)
                std::reverse(keys.begin(), keys.end());
            if (round % 3 == 1)
                std::swap(keys[random() % length], keys[random() % length]);
        }
        // A blank among sorted keys or after them, or an error among them:
        // the table's search walks each as a key.
        if (round % 5 == 0)
            keys[length - 1] = _st_variant();
        if (round % 5 == 1)
            keys[random() % length] = _st_variant();
        if (round % 5 == 2)
            keys[random() % length] = _st_variant(Spreadsheet::ErrorNA);
        CStampedBook bisecting;
        EngineTest::CTestBook walking;
        for (EngineTest::CTestBook* book : {static_cast<EngineTest::CTestBook*>(&bisecting), &walking}) {
            book->loading = true;
            for (int32_t k = 0; k < length; ++k) {
                if (!keys[k].IsEmpty())
                    book->SetValue(0, k, 0, keys[k]);
                if (k % 7 != 3)
                    book->SetValue(0, k, 1, double(k + 1));
            }
            for (size_t n = 0; n < wanted.size(); ++n) {
                const auto row = static_cast<int32_t>(n);
                book->SetValue(0, row, 2, wanted[n]);
                const std::string c = "C" + std::to_string(row + 1);
                ASSERT_TRUE(book->SetFormula(0, row, 3, "=MATCH(" + c + ",A1:A40)"));
                ASSERT_TRUE(book->SetFormula(0, row, 4, "=LOOKUP(" + c + ",A1:A40,B1:B40)"));
                ASSERT_TRUE(book->SetFormula(0, row, 5, "=LOOKUP(" + c + ",A1:A40,B1:B20)"));
                ASSERT_TRUE(book->SetFormula(0, row, 6, "=MATCH(" + c + ",A1:A40,-1)"));
                ASSERT_TRUE(book->SetFormula(0, row, 7, "=LOOKUP(" + c + ",A1:B40)"));
                // Tables reaching past the last key: blanks after it.
                ASSERT_TRUE(book->SetFormula(0, row, 8, "=LOOKUP(" + c + ",A1:B60)"));
                ASSERT_TRUE(book->SetFormula(0, row, 9, "=LOOKUP(" + c + ",A:B)"));
            }
            book->loading = false;
            book->engine->Rebuild();
            book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        }
        for (size_t n = 0; n < wanted.size(); ++n)
            for (int32_t column = 3; column <= 9; ++column) {
                const auto row = static_cast<int32_t>(n);
                EXPECT_EQ(bisecting.Value(0, row, column), walking.Value(0, row, column))
                    << "round " << round << ", row " << row + 1 << ", column " << column + 1;
            }
    }
}

// Ranks, picks and modes over one fixed area filled down (RANK both ways,
// LARGE, SMALL, MEDIAN, PERCENTILE, PERCENTRANK, MODE, FREQUENCY): a book that works
// the area out once per pass answers every formula as a book without the
// lookup stamp does, which works it out in each formula; after a key changes too. Keys repeat and
// include both zeros, texts, Booleans, blanks and, in some rounds, an error.
TEST(Functions2Engine, RanksAndPicksOverOneAreaAnswerAsSortingEach)
{
    const std::vector<_st_variant> pool = {1.0, 2.0, -0.0, 0.0, 3.5, -7.25, 1e300, 2.0 + 1e-15,
                                           _st_variant(43831.0, VariantType::Date), 0.1 + 0.2, 0.3, 12.0,
                                           u"9", true, _st_variant()};
    std::mt19937 random(41);
    constexpr int32_t length = 80;
    const std::string area = "A$1:A$" + std::to_string(length);
    for (int round = 0; round < 12; ++round) {
        CStampedBook sorting;
        EngineTest::CTestBook each;
        std::vector<_st_variant> keys(length);
        for (auto& key : keys)
            key = pool[random() % (round % 2 == 0 ? 8 : pool.size())];
        if (round % 4 == 3)
            keys[random() % length] = _st_variant(Spreadsheet::ErrorNA);
        for (EngineTest::CTestBook* book : {static_cast<EngineTest::CTestBook*>(&sorting), &each}) {
            book->loading = true;
            for (int32_t k = 0; k < length; ++k) {
                const std::string n = std::to_string(k + 1);
                if (!keys[k].IsEmpty())
                    book->SetValue(0, k, 0, keys[k]);
                // A number looked up that the area may lack.
                book->SetValue(0, k, 1, k % 3 == 0 ? 2.5 : keys[(k * 7) % length].IsNumber() ? keys[(k * 7) % length] : 1.0);
                const std::string formulas[] = {
                    "=RANK(A" + n + "," + area + ")",       "=RANK(B" + n + "," + area + ",1)",
                    "=LARGE(" + area + ",ROW())",           "=SMALL(" + area + ",ROW()/2)",
                    "=MEDIAN(" + area + ")",                "=PERCENTILE(" + area + ",ROW()/" + std::to_string(length) + ")",
                    "=PERCENTRANK(" + area + ",B" + n + ")", "=RANK(B" + n + "," + area + ")",
                    "=MODE(" + area + ")",
                    // FREQUENCY passes the area's errors over where the others fail.
                    "=INDEX(FREQUENCY(" + area + ",B" + n + "),1)",
                    "=INDEX(FREQUENCY(" + area + ",B$1:B$4),MOD(ROW(),5)+1)"};
                for (int32_t f = 0; f < static_cast<int32_t>(std::size(formulas)); ++f)
                    ASSERT_TRUE(book->SetFormula(0, k, 3 + f, formulas[f]));
            }
            book->loading = false;
            book->engine->Rebuild();
            book->engine->Calculate(CCalculationEngine::OptionFullRecalculation);
        }
        // RANK worked out here: one more than the numbers above (below) x.
        const auto rank = [&](const _st_variant& x, bool ascending) -> _st_variant {
            bool found = false;
            double before = 0;
            for (const _st_variant& key : keys) {
                if (key.IsError())
                    return key;
                if (!key.IsNumber())
                    continue;
                found = found || key.ToDouble() == x.ToDouble();
                before += (ascending ? key.ToDouble() < x.ToDouble() : key.ToDouble() > x.ToDouble()) ? 1 : 0;
            }
            return found ? _st_variant(before + 1) : _st_variant(Spreadsheet::ErrorNA);
        };
        // FREQUENCY's first bin counted here: the numbers not above it.
        const auto atMost = [&](const _st_variant& bin) {
            double count = 0;
            for (const _st_variant& key : keys)
                count += key.IsNumber() && key.ToDouble() <= bin.ToDouble() ? 1 : 0;
            return _st_variant(count);
        };
        const auto compare = [&](const char* step) {
            for (int32_t k = 0; k < length; ++k) {
                for (int32_t column = 3; column <= 13; ++column)
                    EXPECT_EQ(sorting.Value(0, k, column), each.Value(0, k, column))
                        << step << ", round " << round << ", row " << k + 1 << ", column " << column + 1;
                if (keys[k].IsNumber())
                    EXPECT_EQ(sorting.Value(0, k, 3), rank(keys[k], false)) << step << ", round " << round << ", row " << k + 1;
                EXPECT_EQ(sorting.Value(0, k, 4), rank(sorting.Value(0, k, 1), true)) << step << ", round " << round;
                EXPECT_EQ(sorting.Value(0, k, 10), rank(sorting.Value(0, k, 1), false)) << step << ", round " << round;
                EXPECT_EQ(sorting.Value(0, k, 12), atMost(sorting.Value(0, k, 1))) << step << ", round " << round;
            }
        };
        compare("calculated");
        // A key becomes the largest number: every rank below it moves.
        keys[4] = 1e301;
        for (EngineTest::CTestBook* book : {static_cast<EngineTest::CTestBook*>(&sorting), &each})
            book->SetValue(0, 4, 0, keys[4]);
        ++sorting.stamp;
        for (EngineTest::CTestBook* book : {static_cast<EngineTest::CTestBook*>(&sorting), &each})
            book->engine->Calculate();
        compare("a key changed");
    }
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

// Conditional formulas that share a criteria index over keys that are
// formulas made after them: the index holds the keys' calculated values,
// and the next pass's index those of the changed keys. The sums and counts
// are worked out here, apart from the worksheet functions.
constexpr int32_t kKeyRows = 60;
constexpr int32_t kFormulaRows = 20;

// Key of row n: (E(n) mod 7), E(n) = 3n + shift; B(n) = n + 1.
double SumOfKey(int32_t key, int32_t shift)
{
    double sum = 0;
    for (int32_t n = 0; n < kKeyRows; ++n)
        sum += (3 * n + shift) % 7 == key ? n + 1 : 0;
    return sum;
}

double CountOfKey(int32_t key, int32_t shift)
{
    double count = 0;
    for (int32_t n = 0; n < kKeyRows; ++n)
        count += (3 * n + shift) % 7 == key ? 1 : 0;
    return count;
}

TEST(Functions2Engine, CriteriaKeysCalculatedAfterTheFormulasReadingThem)
{
    CStampedBook book;
    book.loading = true;
    // The conditional formulas first, so that the keys stand behind them.
    for (int32_t n = 0; n < kFormulaRows; ++n) {
        const std::string key = std::to_string(n % 7);
        ASSERT_TRUE(book.SetFormula(0, n, 2, "=SUMIF(A$1:A$60," + key + ",B$1:B$60)"));
        ASSERT_TRUE(book.SetFormula(0, n, 3, "=COUNTIF(A$1:A$60," + key + ")"));
    }
    for (int32_t n = 0; n < kKeyRows; ++n) {
        book.SetValue(0, n, 4, double(3 * n));
        book.SetValue(0, n, 1, double(n + 1));
        ASSERT_TRUE(book.SetFormula(0, n, 0, "=MOD(E" + std::to_string(n + 1) + ",7)"));
    }
    book.loading = false;
    book.engine->Rebuild();
    book.engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    const auto expect = [&](int32_t shift, const char* when) {
        for (int32_t n = 0; n < kFormulaRows; ++n) {
            EXPECT_EQ(book.Value(0, n, 2), _st_variant(SumOfKey(n % 7, shift))) << when << " row " << n + 1;
            EXPECT_EQ(book.Value(0, n, 3), _st_variant(CountOfKey(n % 7, shift))) << when << " row " << n + 1;
        }
    };
    expect(0, "first calculation");
    // Every key moves on by one.
    for (int32_t n = 0; n < kKeyRows; ++n)
        book.SetValue(0, n, 4, double(3 * n + 1));
    ++book.stamp;
    book.engine->Calculate();
    expect(1, "after the keys' precedents changed");
}

} // namespace
