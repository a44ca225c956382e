// Hostile formulas: the fuzz target's seeds, truncated and mutated, through
// the same body the fuzzer runs (read, text, write back).

#include "storage/xls/fuzz/FormulaFuzzBody.h"
#include "storage/xls/tests/XlsLoadSupport.h"
#include "storage/xls/VirtualPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace XlsTesting;

// Feeds damaged formula bytes to XlsFormulaFuzz::Run and checks how VirtualPath reads encoded link
// paths. FormulaSeeds loads the corpus files, and the mutation test passes every prefix of each
// seed and then 300 altered copies to Run, sharing one CWorld. That test compares no results
// itself, so a failure shows as a crash, an abort or an escaping exception.
class XlsFormulaHostile : public CXlsBookFixture {};

std::vector<Bytes> FormulaSeeds()
{
    // The corpus is found from the test data folder: storage/xls/tests/data/../../fuzz is
    // storage/xls/fuzz. The fallback is relative, so it depends on the working directory.
    const char* root = std::getenv("BRINDLE_TEST_DATA");
    const std::filesystem::path folder =
        std::filesystem::path(root ? root : "storage/xls/tests/data") / "../../fuzz/corpus/xls_formula_fuzz";
    std::vector<Bytes> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST_F(XlsFormulaHostile, MutatedFormulasGiveTextNoTextOrAnError)
{
    XlsFormulaFuzz::CWorld world;
    const std::vector<Bytes> seeds = FormulaSeeds();
    // Without this minimum an empty corpus folder would let the loops pass without running
    // anything.
    ASSERT_GE(seeds.size(), 5u);
    std::mt19937 random(98);
    for (const Bytes& seed : seeds) {
        // The bound is inclusive: cut 0 passes no bytes and the last cut passes the whole seed
        // unaltered.
        for (std::size_t cut = 0; cut <= seed.size(); ++cut)
            XlsFormulaFuzz::Run(world, seed.data(), cut);
        for (int round = 0; round < 300; ++round) {
            Bytes bytes = seed;
            for (unsigned edits = 1 + random() % 4; edits > 0; --edits) {
                // The modulo needs a seed of at least one byte.
                const std::size_t at = random() % bytes.size();
                // Half of the edits set a random byte, the others flip the top bit, turning 0x44
                // into 0xC4.
                bytes[at] = (random() % 2) ? static_cast<std::uint8_t>(random()) : bytes[at] ^ 0x80;
            }
            XlsFormulaFuzz::Run(world, bytes.data(), bytes.size());
        }
    }
}

TEST(XlsVirtualPath, EncodedPathsDecodeToPosixPaths)
{
    using Xls::VirtualPath::Decode;
    // The literals are split because C and d are hex digits and would otherwise be taken into the
    // escape before them. The drive letter is dropped and \x03 becomes a slash.
    EXPECT_EQ(Decode(u"\x01\x01" u"Cdata\x03other.xls", u"/home/u/book.xls"), u"/data/other.xls");
    EXPECT_EQ(Decode(u"\x01\x02" u"data\x03other.xls", u"/home/u/book.xls"), u"/data/other.xls");
    EXPECT_EQ(Decode(u"\x01other.xls", u"/home/u/book.xls"), u"/home/u/other.xls");
    // \x04 becomes "..", which stays in the result unresolved.
    EXPECT_EQ(Decode(u"\x01\x04sub\x03other.xls", u"/home/u/book.xls"), u"/home/u/../sub/other.xls");
    EXPECT_EQ(Decode(u"ab", u"/home/u/book.xls"), u"");
    EXPECT_EQ(Decode(u"other.xls", u"/home/u/book.xls"), u"other.xls");
    // \x03 without a leading \x01 separates a DDE or OLE source from its topic.
    EXPECT_TRUE(Xls::VirtualPath::IsDdeOrOle(u"Excel\x03topic"));
    EXPECT_FALSE(Xls::VirtualPath::IsDdeOrOle(u"\x01" u"dir\x03other.xls"));
    EXPECT_TRUE(Xls::VirtualPath::IsVolume(u"\x01other.xls"));
}

} // namespace
