// Jobs written as PDF, read back with poppler's tools: page sizes per
// page, the text on them, and failures that are reported.

#include "print/tests/PrintTestSupport.h"

#include "model/PrintSources.h"
#include "model/Rows.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/tests/PeerTool.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace print_test {

namespace {

std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool HasTool(const char* name) { return !RunTool(std::string("command -v ") + name).empty(); }

class PdfTest : public ::testing::Test, public CBookFixture {
protected:
    PdfTest() : job(std::vector<PrintLib::CPrinterInfo>{{PrintLib::kPrintToFile}})
    {
        job.SetOptions(&options);
        folder = std::filesystem::temp_directory_path() /
                 ("brindle-print-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~PdfTest() override { std::filesystem::remove_all(folder); }
    void SetUp() override
    {
        if (!HasTool("pdfinfo") || !HasTool("pdftotext"))
            BRINDLE_PEER_MISSING("poppler-utils");
    }
    std::string File(const char* name) const { return (folder / name).string(); }
    void Landscape(Spreadsheet::Sheet& on)
    {
        Spreadsheet::Print::PageSettings settings = on.GetPageSettings();
        settings.orientation = 1;
        on.SetPageSettings(settings);
    }

    Spreadsheet::Print::Options options;
    PrintLib::CPrinter job;
    std::filesystem::path folder;
};

} // namespace

TEST_F(PdfTest, EachPageHasItsSheetsPaperAndText)
{
    Put("A1", u"Portrait page");
    auto second = AddSheet(u"Wide");
    Put(*second, "A1", u"Landscape page");
    Landscape(*second);
    Spreadsheet::Print::Source::Book source(book.Get());
    PrintLib::Utils::AddSource(job, &source);
    options.fileName = Platform::DecodeCodePage(File("book.pdf"), Platform::kUtf8CodePage);
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"");

    const std::string info = RunTool("pdfinfo -f 1 -l 2 '" + File("book.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  792 x 612 pts"), std::string::npos) << info;
    const std::string first = RunTool("pdftotext -f 1 -l 1 '" + File("book.pdf") + "' -");
    const std::string last = RunTool("pdftotext -f 2 -l 2 '" + File("book.pdf") + "' -");
    EXPECT_NE(first.find("Portrait page"), std::string::npos) << first;
    EXPECT_NE(last.find("Landscape page"), std::string::npos) << last;
}

TEST_F(PdfTest, WithoutAFileNameTheSaveDialogAsks)
{
    Put("A1", 1.0);
    app->SetActiveBook(book.Get());
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"") << "cancelled: nothing to do";
    ASSERT_EQ(app->asked.size(), 1u);
    EXPECT_EQ(app->asked[0], u"Ledger.pdf PDF Document (*.pdf)|*.pdf||");
    app->saveAs = Platform::DecodeCodePage(File("chosen.pdf"), Platform::kUtf8CodePage);
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"");
    EXPECT_TRUE(std::filesystem::exists(File("chosen.pdf")));
}

TEST_F(PdfTest, AFileThatCannotBeWrittenIsReported)
{
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    options.fileName = Platform::DecodeCodePage(File("missing/folder/out.pdf"), Platform::kUtf8CodePage);
    const std::u16string failure = job.Print(PrintLib::kPrintToFile);
    EXPECT_EQ(failure.rfind(u"cannot write the file", 0), 0u);
}

TEST_F(PdfTest, APrintServerThatRefusesTheJobSaysWhy)
{
    // A queue that exists nowhere: the server (or its absence) refuses, and
    // no printer ever sees a page.
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    const std::string queue = "brindle-test-no-such-queue-" + std::to_string(::getpid());
    PrintLib::CServerTarget target(std::u16string(queue.begin(), queue.end()));
    ASSERT_FALSE(target.Path().empty());
    EXPECT_FALSE(job.Print(target).empty());
    const std::string temporary = target.Path();
    EXPECT_TRUE(std::filesystem::exists(temporary)) << "kept until the target goes";
}

TEST_F(PdfTest, ARefusedJobLeavesNoFileBehind)
{
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    class CRefusing : public PrintLib::CPdfTarget {
    public:
        using CPdfTarget::CPdfTarget;
        int StartPage(CSize) override { return -1; }
    } target(File("dropped.pdf"));
    EXPECT_FALSE(job.Print(target).empty());
    EXPECT_FALSE(std::filesystem::exists(File("dropped.pdf")));
}

} // namespace print_test
