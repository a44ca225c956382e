// The formula editor over arbitrary text: every committed seed and a fixed
// set of mutations of each go through the same run as the fuzz target.

#include "views/fuzz/FormulaEditRun.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace formula_edit_fuzz_test {

// Puts the formula editor through the files of a seed folder, as raw bytes, and through damaged
// copies of them. A seed goes through Run once unchanged and then 40 times after
// MutateFormulaText, which takes its own copy, so damage does not add up from one round to the
// next. The changes to whole units assume one leading byte followed by UTF-16 units, low byte
// first. The fixture has to stand before the first Run, and a folder that cannot be opened gives
// no seeds, which the test reports as a failure.
std::vector<std::vector<std::uint8_t>> FormulaEditSeeds()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const auto folder =
        std::filesystem::path(data ? data : "views/tests/data") / ".." / ".." / "fuzz" / "corpus" / "fuzz_formula_edit";
    std::vector<std::vector<std::uint8_t>> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Changed units, cut ends, repeated stretches, and one very long text.
std::vector<std::uint8_t> MutateFormulaText(std::vector<std::uint8_t> bytes, std::mt19937& random)
{
    // With at least two bytes, at(bytes.size() - 1) below gets 1 or more; at(0) would wrap round
    // to the largest size.
    if (bytes.size() < 2)
        return bytes;
    auto at = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    switch (random() % 4) {
    case 0:
        for (int i = 0; i < 3; ++i)
            bytes[at(bytes.size())] = static_cast<std::uint8_t>(random());
        break;
    case 1: bytes.resize(at(bytes.size())); break;
    case 2: {
        const std::size_t from = at(bytes.size());
        const std::size_t length = std::min<std::size_t>(at(40) + 1, bytes.size() - from);
        for (int n = 0; n < 8; ++n)
        {
            // The stretch is copied out first, because a vector may not insert a range of itself.
            // Eight insertions leave it standing nine times in a row.
            const std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from), piece.begin(), piece.end());
        }
        break;
    }
    default: {
        static const char16_t units[] = {0xD800, 0xDC00, u'\r', u'\n', u'"', u'{', u'}', u'(', u')', u'\'', u':', 0};
        // Rounds down to the first byte of a unit: with 7 bytes, a draw of 3 becomes 2 and i is 3,
        // so bytes 3 and 4 are replaced together.
        const std::size_t i = 1 + (at(bytes.size() - 1) & ~std::size_t(1));
        if (i + 1 < bytes.size()) {
            const char16_t u = units[random() % std::size(units)];
            bytes[i] = static_cast<std::uint8_t>(u);
            bytes[i + 1] = static_cast<std::uint8_t>(u >> 8);
        }
        break;
    }
    }
    return bytes;
}

TEST(FormulaEditFuzz, SeedsAndTheirMutationsLayOutWithLexemsInOrder)
{
    grid_test::CGridFixture fixture; // installs the application and the view factory
    const auto seeds = FormulaEditSeeds();
    ASSERT_FALSE(seeds.empty());
    std::mt19937 random(74);
    for (const auto& seed : seeds) {
        formula_edit_fuzz::Run(seed.data(), seed.size());
        for (int n = 0; n < 40; ++n) {
            const auto mutated = MutateFormulaText(seed, random);
            formula_edit_fuzz::Run(mutated.data(), mutated.size());
        }
    }
    // 100,000 characters of one lexem kind.
    std::vector<std::uint8_t> longText{200, '=', 0};
    // The braces above list three bytes: the leading 200 and '=' as one unit. The loop adds two
    // bytes a round, so the text runs =1+1+ and so on.
    for (int i = 0; i < 100000; ++i) {
        longText.push_back(i % 2 ? '+' : '1');
        longText.push_back(0);
    }
    formula_edit_fuzz::Run(longText.data(), longText.size());
}

} // namespace formula_edit_fuzz_test
