// Our small VBA programs with their expected output, run through the real
// compiler and engine: each group is one table-driven test over the
// <name>.bas / <name>.out pairs of its folder.

#include "EngineFixture.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VbaCorpusTest {

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are stored, since the text is compared byte for byte. A
    // file that cannot be opened gives an empty string.
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

void RunGroup(const std::string& group)
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    // A failed ASSERT leaves only this function, so it must come before the path is built from the
    // pointer.
    ASSERT_NE(data, nullptr);
    const std::filesystem::path folder = std::filesystem::path(data) / ".." / "corpus" / group;
    std::size_t programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".bas")
            continue;
        ++programs;
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".out");
        // Each program gets a fixture of its own, so output and module state do not carry over to
        // the next.
        VbaTest::CEngineFixture fixture({{"Module1", ReadText(entry.path())}});
        // The budget and the folder must be set before Run: the first bounds a program that loops,
        // the second catches files it writes under relative names.
        fixture.Engine().SetStepBudget(100000);
        fixture.PlaceBookInTemporaryFolder();
        fixture.Run("Main");
        EXPECT_EQ(fixture.Console(), "") << entry.path().filename();
        EXPECT_EQ(fixture.Output(), ReadText(expected)) << entry.path().filename();
    }
    // Without this count, a folder holding no .bas files would pass with nothing run.
    EXPECT_GT(programs, 0u);
}

TEST(VbaCorpus, Calls) { RunGroup("calls"); }
TEST(VbaCorpus, Errors) { RunGroup("errors"); }
TEST(VbaCorpus, Scopes) { RunGroup("scopes"); }
TEST(VbaCorpus, Operators) { RunGroup("operators"); }
TEST(VbaCorpus, Conversions) { RunGroup("conversions"); }
TEST(VbaCorpus, Flow) { RunGroup("flow"); }
TEST(VbaCorpus, Resume) { RunGroup("resume"); }
TEST(VbaCorpus, Recursion) { RunGroup("recursion"); }
TEST(VbaCorpus, Text) { RunGroup("text"); }
TEST(VbaCorpus, Arrays) { RunGroup("arrays"); }
TEST(VbaCorpus, Math) { RunGroup("math"); }
TEST(VbaCorpus, Dates) { RunGroup("dates"); }
TEST(VbaCorpus, Files) { RunGroup("files"); }
TEST(VbaCorpus, Dll) { RunGroup("dll"); }

} // namespace VbaCorpusTest
