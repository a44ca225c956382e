// Our small VBA programs over a small book, with their expected output: each
// group folder holds book.xml (the cells of Sheet1) and <name>.bas /
// <name>.out pairs, each program run on a freshly loaded book.

#include "ObjectsFixture.h"

#include "foundation/Utf.h"
#include "model/ClipboardModel.h"
#include "model/DefaultCommandBars.h"
#include "model/Factory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace VbaObjectsTest {

namespace corpus_detail {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace corpus_detail

class VbaObjectsCorpus : public CObjectsFixture {
protected:
    void RunGroup(const std::string& group)
    {
        const std::filesystem::path folder = std::filesystem::path(BRINDLE_VBA_CORPUS) / group;
        const std::string cells = corpus_detail::ReadText(folder / "book.xml");
        std::size_t programs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".bas")
                continue;
            ++programs;
            std::filesystem::path expected = entry.path();
            expected.replace_extension(".out");
            Load(corpus_detail::ReadText(entry.path()), cells);
            VBE::CEngine::Instance().SetStepBudget(100000);
            EXPECT_EQ(Utils::ToUtf8(book->GetConsole().Text()), "") << entry.path().filename();
            EXPECT_EQ(Run("Main"), corpus_detail::ReadText(expected)) << entry.path().filename();
            VBE::ResetProject(book->GetProject());
            app->GetClipboard().Clear();
        }
        EXPECT_GT(programs, 0u);
    }
};

TEST_F(VbaObjectsCorpus, Range) { RunGroup("range"); }
TEST_F(VbaObjectsCorpus, Cells) { RunGroup("cells"); }
TEST_F(VbaObjectsCorpus, Books) { RunGroup("books"); }
TEST_F(VbaObjectsCorpus, Sheets) { RunGroup("sheets"); }
TEST_F(VbaObjectsCorpus, Events) { RunGroup("events"); }
TEST_F(VbaObjectsCorpus, Names) { RunGroup("names"); }
TEST_F(VbaObjectsCorpus, Collection) { RunGroup("collection"); }
TEST_F(VbaObjectsCorpus, ErrObject) { RunGroup("errobject"); }
TEST_F(VbaObjectsCorpus, Sort) { RunGroup("sort"); }
TEST_F(VbaObjectsCorpus, Bars)
{
    Spreadsheet::Menu::BuildClassicBar(app->GetCommandBars(), app->GetFactory());
    RunGroup("bars");
}

} // namespace VbaObjectsTest
