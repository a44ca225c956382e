// Print jobs: page ranges, copies and collation, the sheets of a book job,
// and a target that refuses a page.

#include "print/tests/PrintTestSupport.h"

#include "model/Chartsheet.h"
#include "model/PrintSources.h"
#include "print/PageFilter.h"

namespace print_test {

namespace {

// Keeps, per printed page, its texts joined.
class CKeepingTarget : public PrintLib::CPrintTarget {
public:
    bool StartDoc(const std::u16string& t) override
    {
        title = t;
        return true;
    }
    int StartPage(CSize paper) override
    {
        // The count is of finished pages, so a value of 1 lets the first page through and refuses
        // the second. The negative result is what tells the job of the refusal.
        if (refuseAt == pages.size())
            return -1;
        papers.push_back(paper);
        // A fresh context for each page keeps the texts of one page out of the next.
        current = std::make_unique<CKeepingContext>();
        return 1;
    }
    // There is a context only once StartPage has accepted a page; before that the pointer is null.
    DrawingLib::IDeviceContext& PageContext() override { return *current; }
    void EndPage() override
    {
        std::u16string all;
        for (const auto& t : current->texts)
            all += t.text;
        // A page is kept only when it ends, while its paper is kept when it starts. Pages add up
        // over several jobs, so a test that prints twice must replace the target or clear the
        // pages in between.
        pages.push_back(all);
    }
    void AbortDoc() override { aborted = true; }
    bool EndDoc() override
    {
        ended = true;
        return true;
    }

    std::u16string title;
    std::vector<std::u16string> pages;
    std::vector<CSize> papers;
    std::size_t refuseAt = 1000;
    // These two tell how the job was closed: given up, or ended in the normal way.
    bool aborted = false;
    bool ended = false;

private:
    std::unique_ptr<CKeepingContext> current;
};

class JobTest : public ::testing::Test, public CBookFixture {
protected:
    // The job keeps a pointer to the options, so a test can change them after this and still have
    // them used. They are declared before the job and so outlive it.
    JobTest() : job(std::vector<PrintLib::CPrinterInfo>{}) { job.SetOptions(&options); }
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    // Pages "p1", "p2", ... down column A of the sheet.
    void MakePages(Spreadsheet::Datasheet& on, int count)
    {
        // Twenty rows for each page cover all the rows written below: for three pages the last
        // text is in row 39 of the sixty.
        on.GetRows().SetHeight(0, 20 * count, 500);
        for (int i = 0; i < count; ++i) {
            // At nineteen rows a page the texts go to A1, A20, A39 and so on, the first row of
            // each page.
            const std::string a1 = "A" + std::to_string(1 + 19 * i);
            const std::string text = "p" + std::to_string(i + 1);
            Put(on, a1.c_str(), std::u16string(text.begin(), text.end()));
        }
    }
    // Tests may pass a temporary source, which lives until this call returns and so through the
    // whole printing. The job is emptied first, so only this source is printed. The error stays
    // empty when the job succeeds.
    void Print(const Spreadsheet::Print::Source::Item& item)
    {
        job.Clear();
        PrintLib::Utils::AddSource(job, &item);
        error = job.Print(target);
    }
    std::vector<std::u16string> Pages(std::initializer_list<const char16_t*> list)
    {
        return std::vector<std::u16string>(list.begin(), list.end());
    }

    Spreadsheet::Print::Options options;
    PrintLib::CPrinter job;
    CKeepingTarget target;
    std::u16string error;
};

} // namespace

TEST(PageFilter, RangesAreReadAsTheyAreWritten)
{
    using R = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    constexpr std::uint32_t open = PrintLib::CPageFilter::kNoEnd;
    // A single number is a range of one page, and a dash with nothing after it leaves the range
    // open. A leading dash is passed over, so "-5" is page 5 and not pages 1-5. Zero names no page
    // and adds no range. A number too large for 32 bits becomes 0xFFFFFFFE, whether it stands
    // alone or ends a range.
    struct Case {
        const char16_t* text;
        R ranges;
    } cases[] = {
        {u"1-5,8,11-15", {{1, 5}, {8, 8}, {11, 15}}},
        {u"11-", {{11, open}}},
        {u"-5", {{5, 5}}},
        {u"0", {}},
        {u"2, 4", {{2, 2}, {4, 4}}},
        {u"", {}},
        {u"99999999999", {{0xFFFFFFFEu, 0xFFFFFFFEu}}},
        {u"3-99999999999999999999", {{3, 0xFFFFFFFEu}}},
    };
    for (const Case& c : cases) {
        PrintLib::CPageFilter filter(c.text);
        R got;
        for (const auto& r : filter.Ranges())
            got.emplace_back(r.first, r.last);
        EXPECT_EQ(got, c.ranges) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    // Ranges are written from one but Accepts counts from zero: Accepts(4) asks for page 5, the
    // last of 1-5, and Accepts(5) for page 6, which is in no range. Accepts(100000) passes through
    // the open range from 11.
    PrintLib::CPageFilter pages(u"1-5,8,11-");
    EXPECT_TRUE(pages.Accepts(0));
    EXPECT_TRUE(pages.Accepts(4));
    EXPECT_FALSE(pages.Accepts(5));
    EXPECT_TRUE(pages.Accepts(7));
    EXPECT_FALSE(pages.Accepts(9));
    EXPECT_TRUE(pages.Accepts(100000));
    // A text that yields no range does not shut pages out: here page 4 is still accepted.
    EXPECT_TRUE(PrintLib::CPageFilter(u"0").Accepts(3));
}

TEST_F(JobTest, CopiesAreCollatedOrNotAndTheRangeChoosesPages)
{
    // The third page is there to be left out by the range 1-2.
    MakePages(*sheet, 3);
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    options.copies = 3;
    options.pages = u"1-2";
    options.collate = true;
    Print(source);
    EXPECT_EQ(error, u"");
    // Collated copies repeat the whole chosen set, so p2 comes before the second p1.
    EXPECT_EQ(target.pages, Pages({u"p1", u"p2", u"p1", u"p2", u"p1", u"p2"}));

    target = CKeepingTarget();
    options.collate = false;
    Print(source);
    // Uncollated, all copies of a page come out before the next page starts.
    EXPECT_EQ(target.pages, Pages({u"p1", u"p1", u"p1", u"p2", u"p2", u"p2"}));
    EXPECT_TRUE(target.ended);
    // The target is told the size of the whole sheet of paper, 8.5 by 11 inches in thousandths,
    // without the margins taken off.
    EXPECT_EQ(target.papers.front(), (CSize{8500, 11000}));
}

TEST_F(JobTest, TheJobIsTitledWithTheActiveBook)
{
    MakePages(*sheet, 1);
    // The source is only a sheet; the title is expected from the book made active here.
    app->SetActiveBook(book.Get());
    Print(Spreadsheet::Print::Source::Sheet(sheet.Get()));
    EXPECT_EQ(target.title, u"Ledger");
}

TEST_F(JobTest, AHiddenSheetIsLeftOutOfTheBookButPrintsAlone)
{
    MakePages(*sheet, 1);
    auto hidden = AddSheet(u"Hidden");
    Put(*hidden, "A1", u"secret");
    // A visibility of 1 hides the sheet from a book job, but not from a job that names the sheet
    // itself.
    hidden->SetVisibility(1);
    Print(Spreadsheet::Print::Source::Book(book.Get()));
    EXPECT_EQ(target.pages, Pages({u"p1"}));

    target = CKeepingTarget();
    Print(Spreadsheet::Print::Source::Sheet(hidden.Get()));
    EXPECT_EQ(target.pages, Pages({u"secret"}));

    target = CKeepingTarget();
    Spreadsheet::Print::Source::Sheets chosen;
    // Sheets print in the order of this list, not in their order in the book, and a hidden one
    // that is listed is printed.
    chosen.sheets = {hidden.Get(), sheet.Get()};
    Print(chosen);
    EXPECT_EQ(target.pages, Pages({u"secret", u"p1"}));
}

TEST_F(JobTest, AChartSheetSecondPrintsAfterTheWorksheet)
{
    CShapeViews views;
    // The index given is the present number of sheets, which puts the chart sheet after the
    // worksheet.
    auto chart = Spreadsheet::SharedPtr<Spreadsheet::Chartsheet>::Adopt(
        app->GetFactory().CreateChartsheet(book.Get(), book->GetSheets().Count()));
    chart->SetName(u"Chart1");
    book->GetSheets().Add(chart.Get());
    auto shape = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(new Spreadsheet::Shapes::Text);
    shape->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(100, 100, 5000, 3000));
    chart->GetShapes().Add(shape);
    MakePages(*sheet, 2);

    job.Clear();
    Spreadsheet::Print::Source::Book source(book.Get());
    PrintLib::Utils::AddSource(job, &source);
    ASSERT_EQ(job.PageCount(), 3u);
    EXPECT_EQ(PageText(job, 0), u"p1");
    EXPECT_EQ(PageText(job, 1), u"p2");
    CKeepingContext dc;
    // Two worksheet pages come first, so the chart sheet is page index 2. It is drawn straight to
    // a context, without a target.
    job.DrawPage(dc, 2);
    ASSERT_EQ(dc.fills.size(), 1u);
    // The shape sits at 100, 100 and is 5000 by 3000, so it reaches 5100 across and, with heights
    // negative going down, from -100 to -3100.
    EXPECT_EQ(dc.fills[0].first, (CRect{100, -100, 5100, -3100}));
    EXPECT_EQ(dc.fills[0].second, CFilledShapeView::kColour);
}

// Margins that leave no room on the paper (from a file, VBA or the page
// setup) shrink until a quarter of the paper is left to print on: the job
// prints the sheet's text on a few pages, not thousands of blank ones, and
// every page is drawn inside the paper.
TEST_F(JobTest, MarginsWiderThanThePaperLeaveAQuarterOfItToPrintOn)
{
    Put(*sheet, "A1", u"first");
    // The two texts stand at opposite ends of the used cells. Joined over all pages they show that
    // nothing was lost, repeated or put out of order, however many pages there are.
    Put(*sheet, "C30", u"last");
    struct CMargins {
        const char* what;
        std::int32_t left, right, top, bottom;
    };
    // In the second case each margin alone fits the paper of 8500 by 11000, but the pairs add up
    // to 12000 and 16000. A check of single margins would miss it.
    for (const CMargins& m : {CMargins{"each wider than the paper", 100000, 100000, 200000, 200000},
                              CMargins{"together just wider", 6000, 6000, 8000, 8000},
                              CMargins{"negative", -5000, -5000, -5000, -5000}}) {
        SCOPED_TRACE(m.what);
        Spreadsheet::Print::PageSettings settings = sheet->GetPageSettings();
        settings.margins.left = m.left;
        settings.margins.right = m.right;
        settings.margins.top = m.top;
        settings.margins.bottom = m.bottom;
        sheet->SetPageSettings(settings);
        target.pages.clear();
        Print(Spreadsheet::Print::Source::Sheet(sheet.Get()));
        ASSERT_FALSE(target.pages.empty());
        EXPECT_LE(target.pages.size(), 16u);
        std::u16string all;
        for (const std::u16string& page : target.pages)
            all += page;
        EXPECT_EQ(all, u"firstlast");
        const Spreadsheet::Print::Margins used = job.PageMargins(0);
        const CSize paper = job.PaperSize(0);
        EXPECT_GE(used.left, 0);
        EXPECT_GE(used.top, 0);
        // A quarter of 8500 is 2125 and of 11000 is 2750. The one unit of slack allows for
        // rounding when the margins are shrunk.
        EXPECT_GE(paper.cx - used.left - used.right, paper.cx / 4 - 1);
        EXPECT_GE(paper.cy - used.top - used.bottom, paper.cy / 4 - 1);
    }
}

// A page setup's scale outside what printing takes (a file may hold any
// number there) prints as the nearest scale it takes: a cell enlarged
// without bound would fill thousands of pages, or overflow its size.
TEST_F(JobTest, AScaleOutsideTheRangePrintsAsTheNearestItTakes)
{
    Put(*sheet, "A1", u"first");
    Put(*sheet, "C30", u"last");
    // Prints the sheet at one scale and gives the number of pages, checking on the way that both
    // texts still come out once. The pages are cleared because the target keeps adding to them.
    const auto pagesAt = [&](std::int32_t scale) {
        sheet->GetPageSetup().SetScale(scale);
        target.pages.clear();
        Print(Spreadsheet::Print::Source::Sheet(sheet.Get()));
        std::u16string all;
        for (const std::u16string& page : target.pages)
            all += page;
        EXPECT_EQ(all, u"firstlast") << "at " << scale << "%";
        return target.pages.size();
    };
    const std::size_t largest = pagesAt(400);
    const std::size_t smallest = pagesAt(10);
    // If both ends of the range gave the same number of pages, the comparisons below would pass
    // without showing which scale was used.
    ASSERT_GT(largest, smallest);
    // The largest value is the top of a signed 32-bit number, where multiplying a size by the
    // scale before any limit would overflow.
    for (const auto& [scale, expected] : {std::pair{401, largest}, {40000, largest}, {2147483647, largest},
                                          std::pair{9, smallest}, {1, smallest}})
        EXPECT_EQ(pagesAt(scale), expected) << "at " << scale << "%";
}

TEST_F(JobTest, ARefusedPageEndsTheJob)
{
    MakePages(*sheet, 3);
    // Page 1 is finished and the start of page 2 is refused. The job must then abort the document
    // instead of ending it, print nothing further and return an error.
    target.refuseAt = 1;
    Print(Spreadsheet::Print::Source::Sheet(sheet.Get()));
    EXPECT_EQ(target.pages, Pages({u"p1"}));
    EXPECT_TRUE(target.aborted);
    EXPECT_FALSE(target.ended);
    EXPECT_FALSE(error.empty());
}

TEST_F(JobTest, NothingPrintsWithoutPagesOrPrinter)
{
    Print(Spreadsheet::Print::Source::Sheet(sheet.Get()));
    EXPECT_TRUE(target.title.empty() && target.pages.empty()) << "an empty sheet has no pages";
    EXPECT_EQ(error, u"there is nothing to print") << "said, not silent";
    MakePages(*sheet, 1);
    job.Clear();
    Spreadsheet::Print::Source::Sheet source(sheet.Get());
    PrintLib::Utils::AddSource(job, &source);
    // Cancelling the save dialog also returns an empty error, so only the count of questions shows
    // that the dialog was reached.
    EXPECT_EQ(job.Print(u"Print to File (PDF)"), u"") << "no file chosen: nothing to do";
    EXPECT_EQ(app->asked.size(), 1u);
}

} // namespace print_test
