// The arithmetic fast path against the interpreter on the same packed bytes:
// compiled formulas and thousands of mutations of them. Wherever the fast
// path gives a value, the interpreter must store exactly that number (sign
// of zero included); bytes the unpacker calls damaged must never get one.

#include "formula/PlainArithmetic.h"
#include "formula/tests/ByteMutator.h"
#include "formula/tests/EngineTestBook.h"

#include "foundation/ErrorCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using EngineTest::CTestBook;
using EngineTest::CTestFormula;

class PlainArithmeticBook {
public:
    PlainArithmeticBook()
    {
        book.loading = true;
        // A1:A6 1, -2.5, 0, "abc", TRUE, #N/A; B1:B3 4, 1E308, (blank);
        // Sheet2!A1 7.
        const _st_variant a[] = {1.0, -2.5, 0.0, u"abc", true, _st_variant::Error(Spreadsheet::ErrorNA)};
        for (int32_t r = 0; r < 6; ++r)
            book.SetValue(0, r, 0, a[r]);
        book.SetValue(0, 0, 1, 4.0);
        book.SetValue(0, 1, 1, 1e308);
        book.SetValue(1, 0, 0, 7.0);
        book.loading = false;
        formula.origin = _st_origin(0, kRow, kColumn);
        formula.slot = &result;
    }

    std::vector<uint8_t> Compiled(const std::string& text)
    {
        EXPECT_TRUE(book.SetFormula(0, kRow, kColumn, text)) << text;
        const CTestFormula* compiled = book.FormulaAt(0, kRow, kColumn);
        return compiled ? compiled->bytes : std::vector<uint8_t>();
    }

    // The fast path's answer, if it gives one.
    bool Fast(const std::vector<uint8_t>& bytes, double& value)
    {
        CCalculationEngine::CCallContext context(*book.engine);
        formula.bytes = bytes;
        context.Prepare(formula);
        const bool took = CalculationEngine::EvaluatePlainArithmetic(formula.PackedItems(), formula.Origin(),
                                                                     book.registry, true, context, value);
        // The engine's kept programs answer as the bytes read afresh do,
        // though one vector's room holds bytes after bytes here.
        double kept = 0;
        const bool keptTook =
            programs.Evaluate(formula.PackedItems(), formula.Origin(), book.registry, true, context, kept);
        EXPECT_EQ(keptTook, took);
        EXPECT_TRUE(!took || std::memcmp(&kept, &value, sizeof kept) == 0) << kept << " against " << value;
        return took;
    }

    // What the interpreter stores, and whether the bytes unpacked.
    _st_variant Interpreted(const std::vector<uint8_t>& bytes, bool& valid)
    {
        CCalculationEngine::CCallContext context(*book.engine);
        formula.bytes = bytes;
        context.Prepare(formula);
        const CalculationTree::CUnpacked unpacked =
            CalculationTree::Unpack(formula.PackedItems(), formula.Origin(), {&book.registry, 0xFFFFFFFF, nullptr});
        valid = unpacked.valid;
        CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, formula.Origin());
        const CalculationTree::CUnpackScope keep;
        result.Clear();
        book.engine->Interpret(formula, unpacked.items, unpacked.count, context);
        return result;
    }

    static constexpr int32_t kRow = 9, kColumn = 3;
    CTestBook book;
    _st_variant result;
    CTestFormula formula;
    CalculationEngine::CPlainPrograms programs;
};

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PlainArithmetic, AgreesWithTheInterpreterOnCompiledFormulas)
{
    PlainArithmeticBook book;
    const struct {
        const char* text;
        bool fast;  // whether the fast path takes it
    } cases[] = {
        {"=A1+B1*2-A2/B1", true},    {"=-A1*0", true},        {"=0*-A1", true},     {"=-1*B3", true},
        {"=A3*A2", true},            {"=$A$2*B$1-(-A1)", true}, {"=Sheet2!A1+A1", true}, {"=+B3", true},
        {"=B3", true},               {"=-B3", true},          {"=3", true},         {"=A1/A3", false},
        {"=B2*10", false},           {"=A4+1", false},        {"=A5+1", false},     {"=A6+1", false},
        {"=A1^2", false},            {"=A1%", false},         {"=SUM(A1)", false},  {"=A1:A2+1", false},
        {"=A1=1", false},            {"=\"1\"+A1", false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = book.Compiled(c.text);
        double fast = 0;
        const bool took = book.Fast(bytes, fast);
        EXPECT_EQ(took, c.fast) << c.text;
        bool valid = false;
        const _st_variant interpreted = book.Interpreted(bytes, valid);
        EXPECT_TRUE(valid) << c.text;
        if (took) {
            EXPECT_TRUE(interpreted.Type() == VariantType::Number && SameNumber(interpreted.ToDouble(), fast))
                << c.text << ": fast " << fast << ", interpreted " << interpreted.ToDouble();
        }
    }
}

TEST(PlainArithmetic, MutatedBytesNeverGetAValueTheInterpreterWouldNotGive)
{
    PlainArithmeticBook book;
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* text : {"=A1+B1*2-A2/B1", "=-A1*0", "=(A3-1)*Sheet2!A1", "=$A$2*B$1-(-B3)", "=A1/A3+B2"})
        seeds.push_back(book.Compiled(text));
    FormulaTest::CMutator mutator(11);
    size_t fast = 0;
    for (int i = 0; i < 40000; ++i) {
        const std::vector<uint8_t> bytes = mutator.Mutate(seeds[static_cast<size_t>(i) % seeds.size()], seeds);
        double value = 0;
        if (!book.Fast(bytes, value))
            continue;
        ++fast;
        bool valid = false;
        const _st_variant interpreted = book.Interpreted(bytes, valid);
        ASSERT_TRUE(valid) << "mutation " << i;
        ASSERT_TRUE(interpreted.Type() == VariantType::Number && SameNumber(interpreted.ToDouble(), value))
            << "mutation " << i << ": fast " << value;
    }
    EXPECT_GT(fast, 300u);  // the mutations still reach the evaluation
}

// A formula met again after others whose bytes stand at places sharing its
// set is still known: a pass going along a row of different formulas does
// not read each of them afresh at every row. A thousand other formulas,
// each at its own place, are met in turn with it: some share its set.
TEST(PlainArithmetic, KeptProgramsOutlastOthersSharingTheirSet)
{
    PlainArithmeticBook book;
    const std::vector<uint8_t> kept = book.Compiled("=A1*2+1");
    constexpr size_t kOthers = 1000;
    std::vector<std::vector<uint8_t>> others;
    for (size_t k = 0; k < kOthers; ++k)
        others.push_back(book.Compiled("=B1-A1+" + std::to_string(k)));
    CCalculationEngine::CCallContext context(*book.book.engine);
    context.Prepare(book.formula);
    const auto evaluate = [&](const std::vector<uint8_t>& bytes) {
        double value = -1;
        const Packed::CArray packed{bytes.data(), static_cast<uint32_t>(bytes.size())};
        EXPECT_TRUE(book.programs.Evaluate(packed, book.formula.Origin(), book.book.registry, true, context, value));
        return value;
    };
    EXPECT_EQ(evaluate(kept), 3);
    for (size_t k = 0; k < kOthers; ++k) {
        EXPECT_EQ(evaluate(others[k]), 3.0 + double(k));
        const size_t reads = book.programs.Reads();
        EXPECT_EQ(evaluate(kept), 3);
        ASSERT_EQ(book.programs.Reads(), reads) << "the kept formula was read again after other " << k;
    }
    EXPECT_EQ(book.programs.Reads(), kOthers + 1);
}

} // namespace
