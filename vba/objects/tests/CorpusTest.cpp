// Our small VBA programs over a small book, with their expected output: each
// group folder holds book.xml (the cells of Sheet1) and <name>.bas /
// <name>.out pairs, each program run on a freshly loaded book. A group with
// user forms adds forms.xml (the book's Forms element) and modules.xml (the
// forms' module elements).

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
        const bool hasForms = std::filesystem::exists(folder / "forms.xml");
        const std::string forms = hasForms ? corpus_detail::ReadText(folder / "forms.xml") : std::string();
        // Form and class modules, when the group has them.
        const bool hasModules = std::filesystem::exists(folder / "modules.xml");
        const std::string modules = hasModules ? corpus_detail::ReadText(folder / "modules.xml") : std::string();
        std::size_t programs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".bas")
                continue;
            ++programs;
            std::filesystem::path expected = entry.path();
            expected.replace_extension(".out");
            std::string xml = BookXml(corpus_detail::ReadText(entry.path()), cells, "", modules);
            xml.insert(xml.find("<Modules>"), forms);
            LoadXml(xml);
            VBE::CEngine::Instance().SetStepBudget(100000);
            EXPECT_EQ(Utils::ToUtf8(book->GetConsole().Text()), "") << entry.path().filename();
            // A message box the run showed (an internal failure ending it
            // among them) follows the output, so no stop passes unseen.
            app->messages.clear();
            std::string out = Run("Main");
            for (const auto& message : app->messages)
                out += "? " + Utils::ToUtf8(message) + "\n";
            EXPECT_EQ(out, corpus_detail::ReadText(expected)) << entry.path().filename();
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
TEST_F(VbaObjectsCorpus, Classes) { RunGroup("classes"); }
TEST_F(VbaObjectsCorpus, Shapes) { RunGroup("shapes"); }
TEST_F(VbaObjectsCorpus, Protection) { RunGroup("protection"); }
TEST_F(VbaObjectsCorpus, Forms) { RunGroup("forms"); }
TEST_F(VbaObjectsCorpus, Lists) { RunGroup("lists"); }
TEST_F(VbaObjectsCorpus, Modules) { RunGroup("modules"); }
TEST_F(VbaObjectsCorpus, Bars)
{
    Spreadsheet::Menu::BuildClassicBar(app->GetCommandBars(), app->GetFactory());
    RunGroup("bars");
}

} // namespace VbaObjectsTest
