// Jobs written as PDF, read back with poppler's tools: page sizes per
// page, the text on them (fitted pages, manual breaks, the page order and
// page numbers), double borders in the rendered page, and failures that
// are reported.

#include "print/tests/PrintTestSupport.h"

#include "model/Columns.h"
#include "model/PrintSources.h"
#include "model/Rows.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"
#include "platform/tests/PeerTool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace print_test {

namespace {

std::string RunTool(const std::string& command) { return PeerTool::CommandOutput(command); }

// The shell's "command -v" prints something only for a command it can find, so empty output means
// the tool is absent.
bool HasTool(const char* name) { return !RunTool(std::string("command -v ") + name).empty(); }

// Each test has a job that knows just the printer for writing to a file, and a folder of its own
// that goes away with the fixture, whatever the test left in it.
class PdfTest : public ::testing::Test, public CBookFixture {
protected:
    PdfTest() : job(std::vector<PrintLib::CPrinterInfo>{{PrintLib::kPrintToFile}})
    {
        job.SetOptions(&options);
        // The process id and the test's name keep tests that run side by side from writing into
        // each other's folders.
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
    // Gives the path in bytes, as the tools and the targets take it; for the print options it has
    // to be decoded from UTF-8 first.
    std::string File(const char* name) const { return (folder / name).string(); }
    void Landscape(Spreadsheet::Sheet& on)
    {
        Spreadsheet::Print::PageSettings settings = on.GetPageSettings();
        // An orientation of 1 turns the paper on its side, so 8.5 by 11 inches prints as 11 by
        // 8.5.
        settings.orientation = 1;
        on.SetPageSettings(settings);
    }

    Spreadsheet::Print::Options options;
    PrintLib::CPrinter job;
    std::filesystem::path folder;
};

// The number of pages of a PDF file as pdfinfo reads it; -1 when it
// cannot.
int PdfPages(const std::string& file)
{
    const std::string info = RunTool("pdfinfo '" + file + "'");
    const std::size_t at = info.find("Pages:");
    // The six characters of "Pages:" are skipped, and atoi passes over the blanks before the
    // number.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfPageText(const std::string& file, int page)
{
    const std::string k = std::to_string(page);
    // The same first and last page limits the output to one page, and the final dash sends the
    // text to standard output instead of a file.
    return RunTool("pdftotext -f " + k + " -l " + k + " '" + file + "' -");
}

} // namespace

TEST_F(PdfTest, FittedOnePageWideEveryPageHoldsAllColumnsAndIsNumberedOfTheWhole)
{
    FillLedger(*sheet);
    sheet->GetPageSetup().SetRowBreaks({20, 50}); // fitting leaves them to the pages
    sheet->GetPageSetup().SetFitToPage(true);
    sheet->GetPageSetup().SetFitToPagesWide(1);
    // Zero leaves the number of pages down the sheet free, so the width alone decides the scale.
    sheet->GetPageSetup().SetFitToPagesTall(0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    const std::string file = File("fitted.pdf");
    options.fileName = Platform::DecodeCodePage(file, Platform::kUtf8CodePage);
    ASSERT_EQ(job.Print(PrintLib::kPrintToFile), u"");

    // Letter less the default margins prints 7100 x 9500: the largest whole
    // percent that puts twelve truncated column widths in 7100, and the
    // rows of that height a page holds.
    int percent = 100;
    // Each width is truncated before it is multiplied, as the columns are scaled one by one.
    // Twelve columns in 7100 may be at most 591 wide each, and the first percent that meets this
    // going down from 100 is the largest.
    while (kLedgerColumns * (kLedgerColumnWidth * percent / 100) > 7100)
        --percent;
    const int rowsPerPage = 9500 / (kLedgerRowHeight * percent / 100);
    // Rounds up, so that a last page only partly filled still counts: 40 rows at 16 a page would
    // give (40 + 15) / 16 = 3 pages.
    const int pages = (kLedgerRows + rowsPerPage - 1) / rowsPerPage;
    // Pins the worked-out scale, so that a change to the ledger's sizes shows up here and not as a
    // puzzling page count.
    ASSERT_EQ(percent, 59);
    ASSERT_EQ(PdfPages(file), pages);
    for (int k = 1; k <= pages; ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        const std::string text = PdfPageText(file, k);
        EXPECT_NE(text.find("Page " + std::to_string(k) + " of " + std::to_string(pages)), std::string::npos) << text;
        EXPECT_NE(text.find("Sheet1"), std::string::npos) << "the footer";
        // The first row on page k: at 16 rows a page, page 3 would begin with row 33. Finding all
        // twelve cells of that row shows that no column moved to another page.
        const int first = (k - 1) * rowsPerPage + 1;
        for (int c = 1; c <= kLedgerColumns; ++c)
            EXPECT_NE(text.find(LedgerCell(first, c)), std::string::npos) << LedgerCell(first, c);
        // Page 1 has no row before its first.
        if (k > 1)
            EXPECT_EQ(text.find(LedgerCell(first - 1, 1)), std::string::npos) << "the row before is on the page before";
    }
}

TEST_F(PdfTest, UnfittedAPageEndsAtEachManualBreakAndPagesGoDownBeforeAcross)
{
    // Thirty-eight rows a page and seven columns a page across: rows 1-20,
    // 21-50, then 38 at a time; columns A-G, then H-L.
    FillLedger(*sheet);
    sheet->GetPageSetup().SetRowBreaks({20, 50});
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    const std::string file = File("breaks.pdf");
    options.fileName = Platform::DecodeCodePage(file, Platform::kUtf8CodePage);
    ASSERT_EQ(job.Print(PrintLib::kPrintToFile), u"");

    // The breaks make two pages, rows 1-20 and 21-50, both shorter than the 38 rows that fit. The
    // rows after 50 are divided by 38 and rounded up. All of this is needed twice, once for
    // columns A-G and once for H-L.
    const int pageRows = 2 + (kLedgerRows - 50 + 37) / 38;
    ASSERT_EQ(PdfPages(file), 2 * pageRows);
    const std::string first = PdfPageText(file, 1);
    // G20 is the last cell of page 1. A21 is kept off by the break and H1 by the width of the
    // paper.
    EXPECT_NE(first.find(LedgerCell(20, 7)), std::string::npos);
    EXPECT_EQ(first.find(LedgerCell(21, 1)), std::string::npos) << "the break ends page 1";
    EXPECT_EQ(first.find(LedgerCell(1, 8)), std::string::npos);
    const std::string second = PdfPageText(file, 2);
    EXPECT_NE(second.find(LedgerCell(21, 1)), std::string::npos) << "page 2 goes down";
    EXPECT_NE(second.find(LedgerCell(50, 7)), std::string::npos);
    EXPECT_EQ(second.find(LedgerCell(51, 1)), std::string::npos) << "the second break ends page 2";
    EXPECT_NE(second.find("Page 2 of " + std::to_string(2 * pageRows)), std::string::npos) << second;
    EXPECT_NE(PdfPageText(file, 3).find(LedgerCell(51, 1)), std::string::npos);
    // The second group of columns starts right after the last page of the first group. It is cut
    // at the same manual break, so its first page holds H1 to L20 and not H21.
    const std::string across = PdfPageText(file, pageRows + 1);
    EXPECT_NE(across.find(LedgerCell(1, 8)), std::string::npos) << "across only once the rows are done";
    EXPECT_NE(across.find(LedgerCell(20, 12)), std::string::npos);
    EXPECT_EQ(across.find(LedgerCell(21, 8)), std::string::npos);
}

TEST_F(PdfTest, ADoubleBorderPrintsAsTwoLines)
{
    // Only this test renders a page, so the extra tool is asked for here and not in SetUp.
    if (!HasTool("pdftoppm"))
        BRINDLE_PEER_MISSING("poppler-utils");
    // A page of 1.5 x 1 inch with one bordered cell, rendered at 300 dpi,
    // where the lines of a double edge lie about six pixels apart.
    Spreadsheet::Print::PageSettings small = sheet->GetPageSettings();
    // With format 0 the custom width and height are used as the paper size, in thousandths of an
    // inch.
    small.format = 0;
    small.customWidth = 1500;
    small.customHeight = 1000;
    // Margins of 200 leave 1100 by 600, enough for the two columns of 500 and two rows of 250 to
    // stay on one page.
    small.margins.left = small.margins.right = small.margins.top = small.margins.bottom = 200;
    sheet->SetPageSettings(small);
    sheet->GetColumns().SetWidth(0, 1, 500);
    sheet->GetRows().SetHeight(0, 1, 250);
    // The bordered cells touch only at a corner. Each column then has one bordered cell, and a
    // line down its middle crosses only that cell's top and bottom edges.
    sheet->GetCell(1, 1, true)->SetStyle(BorderFormat(Spreadsheet::BorderElement::Double), false);
    sheet->GetCell(0, 0, true)->SetStyle(BorderFormat(Spreadsheet::BorderElement::Thin), false);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    const std::string file = File("double.pdf");
    options.fileName = Platform::DecodeCodePage(file, Platform::kUtf8CodePage);
    ASSERT_EQ(job.Print(PrintLib::kPrintToFile), u"");
    const std::string png = File("double");
    // With -singlefile the tool adds just ".png" to the name given, without a page number.
    ASSERT_EQ(std::system(("pdftoppm -r 300 -png -singlefile '" + file + "' '" + png + "'").c_str()), 0);
    std::optional<Platform::ImageSurface> page = Platform::ImageSurface::ReadPng(png + ".png");
    ASSERT_TRUE(page);
    // 1.5 inches at 300 dots an inch make 450 pixels. The positions computed below rely on this.
    ASSERT_EQ(page->Width(), 450);

    // Dark runs met going down through the middle of each cell: the thin
    // cell's top and bottom edges, then the double cell's two and two.
    auto runsDown = [&](int x) {
        int runs = 0;
        bool dark = false;
        for (int y = 0; y < page->Height(); ++y) {
            const bool now = (page->Pixel(x, y) & 0xFF) < 128;
            // Adds one only where a dark pixel follows a light one, so a line several pixels thick
            // counts once. Starting as light makes a dark pixel in the top row count as well.
            runs += now && !dark;
            dark = now;
        }
        return runs;
    };
    const int dpi = 300;
    // The middle of the first column is 200 of margin plus half of 500, which gives 450 * 300 /
    // 1000 = pixel 135. The second column's middle is at 950, pixel 285. Multiplying before
    // dividing keeps the integer result exact.
    EXPECT_EQ(runsDown((200 + 250) * dpi / 1000), 2) << "thin: one line each";
    EXPECT_EQ(runsDown((200 + 750) * dpi / 1000), 4) << "double: two lines each";

    // The variable names the data folder; without it the path is relative to the directory the
    // test is run from.
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "print/tests/data") + "/golden";
    // An empty result means the page matches the stored image.
    EXPECT_EQ(Platform::CompareWithGolden(*page, folder, "double_border", {8, 0.002}), "");
}

TEST_F(PdfTest, EachPageHasItsSheetsPaperAndText)
{
    Put("A1", u"Portrait page");
    auto second = AddSheet(u"Wide");
    Put(*second, "A1", u"Landscape page");
    // Only the second sheet is turned, so a job that used one paper size throughout would fail on
    // one of the two pages.
    Landscape(*second);
    Spreadsheet::Print::Source::Book source(book.Get());
    PrintLib::Utils::AddSource(job, &source);
    options.fileName = Platform::DecodeCodePage(File("book.pdf"), Platform::kUtf8CodePage);
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"");

    // Given a page range, pdfinfo lists the size of each page separately.
    const std::string info = RunTool("pdfinfo -f 1 -l 2 '" + File("book.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // A point is 1/72 inch, so 8.5 by 11 inches are 612 by 792. The blanks in the text sought are
    // those pdfinfo pads its columns with.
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
    // No answer has been set for the dialog yet, so it counts as cancelled, and that is not an
    // error.
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"") << "cancelled: nothing to do";
    ASSERT_EQ(app->asked.size(), 1u);
    // The name suggested is that of the active book with .pdf added, followed by the dialog's file
    // filter.
    EXPECT_EQ(app->asked[0], u"Ledger.pdf PDF Document (*.pdf)|*.pdf||");
    // The options still hold no file name, so printing the same job again takes the path from the
    // dialog's answer.
    app->saveAs = Platform::DecodeCodePage(File("chosen.pdf"), Platform::kUtf8CodePage);
    EXPECT_EQ(job.Print(PrintLib::kPrintToFile), u"");
    EXPECT_TRUE(std::filesystem::exists(File("chosen.pdf")));
}

TEST_F(PdfTest, AFileThatCannotBeWrittenIsReported)
{
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    // The folders in this path were not created, so the file cannot be opened for writing.
    options.fileName = Platform::DecodeCodePage(File("missing/folder/out.pdf"), Platform::kUtf8CodePage);
    const std::u16string failure = job.Print(PrintLib::kPrintToFile);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(failure.rfind(u"cannot write the file", 0), 0u);
}

TEST_F(PdfTest, APrintServerThatRefusesTheJobSaysWhy)
{
    // A queue that exists nowhere: the server (or its absence) refuses, and
    // no printer ever sees a page.
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    // The process id makes it most unlikely that a real queue has this name.
    const std::string queue = "brindle-test-no-such-queue-" + std::to_string(::getpid());
    PrintLib::CServerTarget target(std::u16string(queue.begin(), queue.end()));
    ASSERT_FALSE(target.Path().empty());
    EXPECT_FALSE(job.Print(target).empty());
    const std::string temporary = target.Path();
    // The target is still in scope here, so its temporary file is there even though the job
    // failed.
    EXPECT_TRUE(std::filesystem::exists(temporary)) << "kept until the target goes";
}

TEST_F(PdfTest, ARefusedJobLeavesNoFileBehind)
{
    Put("A1", 1.0);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    // Behaves as a PDF target in everything but starting a page, which it refuses from the first
    // one on.
    class CRefusing : public PrintLib::CPdfTarget {
    public:
        using CPdfTarget::CPdfTarget;
        int StartPage(CSize) override { return -1; }
    } target(File("dropped.pdf"));
    EXPECT_FALSE(job.Print(target).empty());
    // The target has not been destroyed yet, so the file must already be gone when the failed job
    // returns, not only once the target is.
    EXPECT_FALSE(std::filesystem::exists(File("dropped.pdf")));
}

} // namespace print_test
