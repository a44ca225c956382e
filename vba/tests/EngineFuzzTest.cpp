// Mutated corpus programs compiled, linked and run under a step budget:
// whatever the text, running it must end cleanly (no crash, hang or
// sanitizer report) and leave the engine's stacks empty.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace VbaEngineFuzzTest {

TEST(VbaEngineFuzz, MutatedProgramsRunToAnEnd)
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    std::vector<std::string> programs;
    for (const auto& group : std::filesystem::directory_iterator(std::filesystem::path(data) / ".." / "corpus"))
        for (const auto& entry : std::filesystem::directory_iterator(group.path()))
            if (entry.path().extension() == ".bas") {
                std::ifstream stream(entry.path(), std::ios::binary);
                std::stringstream text;
                text << stream.rdbuf();
                programs.push_back(text.str());
            }
    ASSERT_FALSE(programs.empty());
    std::mt19937 random(4242);
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    static const char pieces[][12] = {"(", ")", "\n", ":", "=", "-", "0", "1", ",", ".", "\"", " Mod ", " Then ",
                                      "Exit Sub", "GoTo Top", "Top:", "Resume", "ReDim a(", "Error 5", "Next", "End If"};
    for (int round = 0; round < 400; ++round) {
        std::string text = programs[below(programs.size())];
        for (int step = 1 + static_cast<int>(below(5)); step > 0; --step) {
            const std::size_t at = below(text.size() + 1);
            if (below(3) == 0 && at < text.size())
                text.erase(at, 1 + below(10));
            else
                text.insert(at, pieces[below(std::size(pieces))]);
        }
        VbaTest::CEngineFixture fixture(VbaTest::ModuleList{{"Module1", text}});
        fixture.Engine().SetStepBudget(2000);
        // Mutated file programs write files: keep them out of the folder the test runs in.
        fixture.PlaceBookInTemporaryFolder();
        fixture.Run("Main", true);
        ASSERT_EQ(fixture.Engine().CurrentContext(), nullptr) << text;
        ASSERT_TRUE(fixture.Engine().Functions().empty()) << text;
        ASSERT_EQ(fixture.Engine().OnErrorState().mode, 1) << text;
    }
}

} // namespace VbaEngineFuzzTest
