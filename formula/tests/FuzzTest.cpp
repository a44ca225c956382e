// Randomised bad input for the parser and for unpacking: seeds plus a few
// thousand deterministic mutations. Nothing may crash, hang or read past a
// buffer (the sanitizers watch), and every refusal must be reported. The
// seeds are those the libFuzzer targets start from (tests/data/fuzz): the
// formulas of the tests and their packed forms.

#include "formula/EnumCommands.h"
#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"
#include "formula/Parser.h"
#include "TestBook.h"
#include "formula/tests/ByteMutator.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using FormulaTest::CMutator;

// The files of one seed folder, in name order.
template <typename Bytes>
std::vector<Bytes> ReadFuzzSeeds(const char* folder)
{
    std::vector<Bytes> seeds;
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    // There is no fallback path here: without the variable the list is empty, and the callers'
    // checks for more than 500 seeds fail.
    if (data == nullptr)
        return seeds;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(data) / "fuzz" / folder))
        paths.push_back(entry.path());
    // Directory order is unspecified. Sorting gives each seed the same index everywhere, so that
    // round i mutates the same seed on every machine.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        // Binary mode keeps line ends and other bytes as they are stored, which packed forms
        // depend on.
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Building from two iterators works for both types used here, a string and a vector of
        // bytes.
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    return seeds;
}

// The overridden hooks only count, so a parse goes through its callbacks without building anything
// from them.
class CCountingParser : public FormulaParser::CParser {
public:
    using CParser::CParser;
    uint64_t hooks = 0;

protected:
    void Constant(const FormulaParser::CLexem&, const _st_variant&) override { ++hooks; }
    void Reference(const FormulaParser::CLexem&, const _st_ref&) override { ++hooks; }
    void Function(const FormulaParser::CLexem&, uint16_t) override { ++hooks; }
    void BinaryOperator(const FormulaParser::CLexem&, uint16_t) override { ++hooks; }
};

// Each round mutates one seed, parses it, and checks that a refusal was written to the console.
TEST(Fuzz, ParserSurvivesMutatedFormulas)
{
    std::vector<std::string> seeds = {
        "=1+2*3-4/5^6&\"x\"",     "=SUM(A1:B2,,3)",         "=IF(A1>=2,\"a\"\"b\",#N/A)",
        "={1,2;-3,\"x\"}",        "='My Sheet'!A1:B2*50%",  "=Table1[[#This Row],[Col]]+R[1]C[-2]",
        "=(A1,B1) MyName",        "=-(--1)%%",              "=F(G(H(1,2),),#DIV/0!,1.5E-3,.5)",
    };
    const std::vector<std::string> committed = ReadFuzzSeeds<std::string>("parse");
    EXPECT_GT(committed.size(), 500u);
    seeds.insert(seeds.end(), committed.begin(), committed.end());
    CMutator mutator(20261212);
    size_t accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = mutator.Mutate(seeds[static_cast<size_t>(i) % seeds.size()], seeds);
        // A new book for each round, so that the console text checked below can only come from
        // this formula.
        FormulaTest::CTestBook book;
        CCountingParser parser(&book);
        const bool ok = parser.ProcessFormula(Utils::CStringRef(text), _st_origin(0, 1, 1));
        accepted += ok;
        // Blank means empty, a lone equals sign, or a zero byte as the first character after an
        // optional equals sign. Such input may be refused without a message.
        const bool blank = text.empty() || text == "=" || text[text[0] == '=' ? 1 : 0] == '\0';
        if (!ok && !blank) {
            // The prefix is nine characters long, hence the length given to substr.
            EXPECT_EQ(book.console.Text().substr(0, 9), u"Formula: ") << text;
        }
    }
    EXPECT_GT(accepted, 100u);  // the mutations still reach the deep paths
}

// Formulas are packed into seeds, the seeds' bytes are mutated, and whatever still unpacks as
// valid is resolved, walked and packed again.
TEST(Fuzz, UnpackingSurvivesMutatedBytes)
{
    using namespace CalculationTree;
    FunctionFactory::CRegistry registry;
    // Packing, unpacking and resolving must share this origin, since the stored forms are relative
    // to it.
    const _st_origin home(0, 4, 2);
    // Seeds: packed forms of a few compiled formulas.
    auto item = [](uint8_t kind, _st_variant value, uint16_t id = 0, uint16_t count = 0) {
        CItem i;
        i.kindAndFlags = static_cast<uint8_t>(kind | FlagNew);
        i.value = std::move(value);
        i.id = id;
        i.count = count;
        return i;
    };
    _st_variant array;
    array.SetArray(1, 2);
    // The ids of the condition and jump items match zero-based positions in their own list. In the
    // second formula the 5 of ItemIfJump is the closing ItemCall, and the 4 of ItemIfBranch is
    // that jump.
    const std::vector<std::vector<CItem>> formulas = {
        {item(ItemOperand, 5.0), item(ItemOperand, -300.0), item(ItemCall, {}, 1, 2)},
        {item(ItemOperand, _st_ref(0, 1, 1)), item(ItemIfCondition, {}, 5), item(ItemIfBranch, {}, 4),
         item(ItemOperand, u"x"), item(ItemIfJump, {}, 5), item(ItemCall, {}, 600, 2)},
        {item(ItemOperand, _st_ref(2, 0, 9, 0, 3)), item(ItemOperand, _st_ref::MakeName(4)),
         item(ItemEmptyArgument, {}), item(ItemUserCall, {}, 0, 3)},
        {item(ItemOperand, 2.5), item(ItemZeroShortCircuit, {}, 3, 0), item(ItemOperand, true), item(ItemCall, {}, 3, 2)},
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& formula : formulas) {
        std::vector<uint8_t> bytes;
        // A seed that does not pack stops the test, as mutating its bytes would exercise nothing
        // useful.
        ASSERT_TRUE(Pack(formula.data(), formula.size(), _st_ref(home), bytes));
        seeds.push_back(bytes);
    }
    // The committed packed forms were compiled at the same home: every one
    // still unpacks, so stored formulas stay readable.
    const auto committed = ReadFuzzSeeds<std::vector<uint8_t>>("unpack");
    EXPECT_GT(committed.size(), 500u);
    for (const auto& bytes : committed) {
        Spreadsheet::Console console;
        EXPECT_TRUE(Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, home, {&registry, 0xFFFFFFFF, &console})
                        .valid)
            << Utils::ToUtf8(console.Text());
        seeds.push_back(bytes);
    }
    struct CWalker : EnumCommands::CVisitor {
        size_t visits = 0;
        void VisitOperand(uint16_t, const CItem&, const CItem*, uint16_t) override { ++visits; }
    };
    CMutator mutator(7);
    size_t valid = 0;
    for (int i = 0; i < 6000; ++i) {
        // The rounds cycle through the seeds: the hand-built ones come first, then the committed
        // ones, then the first again.
        std::vector<uint8_t> bytes = mutator.Mutate(seeds[static_cast<size_t>(i) % seeds.size()], seeds);
        Spreadsheet::Console console;
        const CUnpacked unpacked = Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, home,
                                          {&registry, 1, &console});
        if (!unpacked.valid) {
            // A refused form still reports one item rather than none, and it must have left a
            // message.
            EXPECT_EQ(unpacked.count, 1);
            EXPECT_FALSE(console.Text().empty());
            continue;
        }
        ++valid;
        // This works on the unpacked items in place and comes first, so the walk and the repacking
        // below see the resolved references.
        ResolveRelativeReferences(unpacked.items, unpacked.count, home);
        CWalker walker;
        EnumCommands::Enumerate(unpacked.items, unpacked.count, walker);
        std::vector<uint8_t> again;
        // Neither the answer nor the bytes are compared; the call is there to run the packer over
        // items that came from mutated input.
        Pack(unpacked.items, unpacked.count, _st_ref(home), again);
    }
    // If nearly every mutation were refused, the steps after the refusal check would go almost
    // untested.
    EXPECT_GT(valid, 50u);
}

} // namespace
