// The shape views over damaged books: every committed seed and a fixed set
// of mutations of it go through the same run as the fuzz target.

#include "shapes/fuzz/ShapeFuzzRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The default path is relative to the working directory. The two steps up lead from
// shapes/tests/data to shapes/fuzz/corpus/fuzz_shapes.
std::filesystem::path ShapeSeedFolder()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    return std::filesystem::path(data ? data : "shapes/tests/data") / ".." / ".." / "fuzz" / "corpus" / "fuzz_shapes";
}

std::vector<std::uint8_t> ReadSeed(const std::string& name)
{
    // A file that cannot be opened gives an empty vector and no exception, so callers must check
    // for that.
    std::ifstream in(ShapeSeedFolder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Damage of the kinds a broken file shows, leaning on numbers: a changed
// byte, a cut end, or a number replaced by an extreme one.
std::vector<std::uint8_t> MutateShapeBook(std::vector<std::uint8_t> bytes, std::mt19937& random)
{
    // With a size of 0 the upper bound n - 1 below would wrap around to the largest size_t.
    if (bytes.empty())
        return bytes;
    auto at = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Values 2 and 3 both reach the default branch, so half of the mutations replace numbers.
    switch (random() % 4) {
    case 0:
        for (int i = 0; i < 4; ++i)
            bytes[at(bytes.size())] = static_cast<std::uint8_t>(random());
        break;
    // The new length is at most size - 1, so at least one byte goes, and possibly all of them.
    case 1: bytes.resize(at(bytes.size())); break;
    default: {
        static const char* numbers[] = {"-1", "0", "2147483647", "-2147483648", "99999999999", "nan", "-0.5"};
        // Six attempts, each going from a random place to the next digit and changing nothing if
        // none follows. A start inside a number replaces only its rest: 12345 entered at the 3 can
        // become 12-1.
        for (int n = 0; n < 6; ++n)
            for (std::size_t i = at(bytes.size()); i < bytes.size(); ++i)
                if (bytes[i] >= '0' && bytes[i] <= '9') {
                    std::size_t end = i;
                    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
                        ++end;
                    const std::string number = numbers[random() % std::size(numbers)];
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                bytes.begin() + static_cast<std::ptrdiff_t>(end));
                    // The iterators are computed again because erase has invalidated the old ones.
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(i), number.begin(), number.end());
                    break;
                }
        break;
    }
    }
    return bytes;
}

class ShapeFuzz : public ::testing::TestWithParam<const char*> {
protected:
    ShapeFuzz() { shape_fuzz::InstallApplication(); }
    ~ShapeFuzz() override
    {
        // These are process-wide instances, cleared so that they do not outlive the test.
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }
};

TEST_P(ShapeFuzz, SeedAndItsMutationsLayOutAndPaint)
{
    const std::vector<std::uint8_t> seed = ReadSeed(GetParam());
    ASSERT_FALSE(seed.empty()) << ShapeSeedFolder();
    EXPECT_TRUE(shape_fuzz::Run(seed.data(), seed.size())) << "the seed reads";
    std::mt19937 random(20261213);
    for (int i = 0; i < 4; ++i) {
        // The result of the run is ignored, since a damaged book may be refused; the test is that
        // the run comes back at all. The fixed generator seed makes a failure repeatable with the
        // same standard library.
        const auto damaged = MutateShapeBook(seed, random);
        shape_fuzz::Run(damaged.data(), damaged.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShapeFuzz,
                         ::testing::Values("showcase.xml", "zero_extents.xml", "huge_values.xml", "guides.xml",
                                           "form_controls.xml"));

} // namespace
