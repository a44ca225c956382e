// The print preview: layout of the page zoomed to the window or at actual
// size with its scroll bars, the wheel, rebuilding on a new orientation,
// and the page image against goldens and against the printed PDF.

#include "print/tests/PrintTestSupport.h"

#include "print/PreviewControl.h"

#include "foundation/Invalid.h"
#include "model/Columns.h"
#include "model/PrintSources.h"
#include "model/vba/BarControls.h"
#include "model/vba/OtherControls.h"
#include "platform/CodePage.h"
#include "platform/GoldenImage.h"
#include "platform/tests/PeerTool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace print_test {

namespace {

// Checks the preview control against page arithmetic, stored images and the PDF printed from the
// same pages. A test fills the sheet, then calls Show, which sizes the model, gives it a sheet
// source and attaches a control. Later changes to the model's size, its scroll bars or the sheet
// reach the control without another Show. Lengths are thousandths of an inch, y falls towards the
// bottom of the page, and page indexes start at 0.
class PreviewTest : public ::testing::Test, public CBookFixture {
protected:
    PreviewTest()
        : model(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>()),
          options(Spreadsheet::MakeShared<Spreadsheet::Print::Options>())
    {
        model->SetOptions(options.Get());
    }
    // The switch is global to the process, so TearDown has to put it back or later tests would lay
    // out text with the fixed metrics too.
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    // A preview of the sheet in a control of the size.
    PrintLib::CPreviewControl& Show(int width, int height)
    {
        model->SetSize(width, height);
        // Kept in a member because the model is handed only a raw pointer.
        source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet.Get());
        model->SetSource(source.Get());
        preview = std::make_unique<PrintLib::CPreviewControl>(
            model.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(std::vector<PrintLib::CPrinterInfo>{})));
        // Attached last, once the size, options and source are all in the model. The returned
        // reference holds until the next Show replaces the control.
        preview->OnAttach();
        return *preview;
    }
    // Width and height of the view area: the control less its bars and
    // 40 units each side.
    int ViewWidth() const { return model->VerticalBar()->Left() - 80; }
    // The bar's top is negative because y falls downwards; negating it gives the height above the
    // bar.
    int ViewHeight() const { return -model->HorizontalBar()->Top() - 80; }
    void Turn(int orientation)
    {
        // Works on a copy and writes it back, so the change goes through SetPageSettings. 0 is
        // portrait, 1 is landscape.
        Spreadsheet::Print::PageSettings settings = sheet->GetPageSettings();
        settings.orientation = orientation;
        sheet->SetPageSettings(settings);
    }

    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview> model;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Options> options;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Sheet> source;
    std::unique_ptr<PrintLib::CPreviewControl> preview;
};

} // namespace

TEST_F(PreviewTest, ZoomedToALargerWindowThePageIsCentredAtFullSize)
{
    Put("A1", 1.0);
    auto& p = Show(12000, 14000);
    ASSERT_EQ(p.PageCount(), 1u);
    EXPECT_EQ(p.CurrentPage(), 0u);
    // The window is larger than a Letter page, yet the zoom stops at 1: fitting shrinks a page but
    // does not enlarge it.
    EXPECT_DOUBLE_EQ(p.Zoom(), 1.0);
    const CRect r = p.PageRect();
    // Half of the spare width goes on each side, after the 40 unit border: a view 9500 wide would
    // put the left edge at 40 + 500 = 540.
    EXPECT_EQ(r.left, 40 + (ViewWidth() - 8500) / 2);
    EXPECT_EQ(r.right - r.left, 8500);
    EXPECT_EQ(r.top, -40 - (ViewHeight() - 11000) / 2);
    EXPECT_EQ(r.top - r.bottom, 11000);
    EXPECT_FALSE(model->HorizontalBar()->Visible());
    EXPECT_FALSE(model->VerticalBar()->Visible());

    // A smaller window shrinks the page to fit.
    model->SetSize(5000, 14000);
    // 5000 units less the borders cannot hold a page 8500 wide, so the width now decides the zoom.
    EXPECT_LT(p.Zoom(), 1.0);
    // The scaled width is truncated, not rounded; the cast here has to do the same.
    EXPECT_EQ(p.PageRect().right - p.PageRect().left, static_cast<int>(p.Zoom() * 8500));
}

TEST_F(PreviewTest, AtActualSizeTheScrollBarsMoveThePage)
{
    Put("A1", 1.0);
    // Narrower than the page but taller than it, so just the horizontal bar is needed.
    auto& p = Show(6000, 14000);
    p.SetZoomToWindow(false);
    auto* bar = model->HorizontalBar();
    ASSERT_TRUE(bar->Visible());
    EXPECT_TRUE(bar->Enabled());
    EXPECT_EQ(bar->Min(), 0u);
    // The range is the whole page width, not the width less the view. At the far end the left edge
    // is 40 - 8500 = -8460 and the right edge is at 40.
    EXPECT_EQ(bar->Max(), 8500u);
    EXPECT_EQ(bar->LargeChange(), ViewWidth());
    EXPECT_EQ(bar->SmallChange(), ViewWidth() / 20);
    EXPECT_FALSE(model->VerticalBar()->Visible()) << "the page is not taller than the view";
    EXPECT_EQ(p.PageRect().left, 40);
    bar->SetScrollValue(1000);
    EXPECT_EQ(p.PageRect().left, 40 - 1000);
    EXPECT_EQ(p.PageRect().right - p.PageRect().left, 8500);
}

TEST_F(PreviewTest, TheWheelStopsAtTheEndsOfTheVerticalBar)
{
    Put("A1", 1.0);
    auto& p = Show(12000, 5000);
    p.SetZoomToWindow(false);
    auto* bar = model->VerticalBar();
    ASSERT_TRUE(bar->Enabled());
    // 120 is one wheel notch up. The scroll value is unsigned, so going below 0 would wrap to a
    // huge number instead of staying at the start.
    p.OnMouseWheel(0, 120, {});
    EXPECT_EQ(bar->ScrollValue(), 0u);
    p.OnMouseWheel(0, -120, {});
    EXPECT_EQ(bar->ScrollValue(), static_cast<std::uint32_t>(3 * bar->SmallChange()));
    bar->SetScrollValue(bar->Max());
    // Fifty notches down from the end: the value must stay at Max.
    p.OnMouseWheel(0, -120 * 50, {});
    EXPECT_EQ(bar->ScrollValue(), bar->Max());
    // Scrolling down moves the page up, which raises its top from -40 by the scroll value: a
    // scroll of 1000 gives 960.
    EXPECT_EQ(p.PageRect().top, static_cast<int>(bar->Max()) - 40);
}

TEST_F(PreviewTest, ANewOrientationKeepsThePageShownOrShowsTheLast)
{
    sheet->GetColumns().SetWidth(0, 30, 1000);
    Put("A1", u"one");
    Put("H1", u"two");
    Put("O1", u"three");
    auto& p = Show(12000, 14000);
    ASSERT_EQ(p.PageCount(), 3u);
    p.SetPage(1);
    Turn(1); // nine columns a page: two pages
    EXPECT_EQ(p.PageCount(), 2u);
    EXPECT_EQ(p.CurrentPage(), 1u);
    Turn(0);
    // Index 2 no longer exists after the turn to two pages, so the preview falls back to index 1.
    p.SetPage(2);
    Turn(1);
    EXPECT_EQ(p.CurrentPage(), 1u) << "the last page";

    p.SetPage(5);
    EXPECT_EQ(p.CurrentPage(), 1u) << "no such page";
}

TEST_F(PreviewTest, WithoutPagesNothingIsShown)
{
    auto& p = Show(12000, 14000);
    EXPECT_EQ(p.PageCount(), 0u);
    // With no page the index is the invalid marker, not 0, so callers must test it before using it
    // to fetch a page.
    EXPECT_EQ(p.CurrentPage(), ::Utils::Invalid<std::size_t>);
    EXPECT_EQ(p.PageRect(), CRect{});
}

TEST_F(PreviewTest, ThePageImageMatchesItsGoldenWithAndWithoutMargins)
{
    Spreadsheet::Print::PageSettings small = sheet->GetPageSettings();
    // Format 0 means the custom width and height apply. The margins leave 2400 units across,
    // exactly the four columns of 600 set below.
    small.format = 0;
    small.customWidth = 3000;
    small.customHeight = 2000;
    small.margins.left = small.margins.right = small.margins.top = small.margins.bottom = 300;
    sheet->SetPageSettings(small);
    sheet->GetColumns().SetWidth(0, 3, 600);
    Put("A1", u"Total").SetStyle(FillFormat(0x99CCFF), false);
    Put("B2", 42.0);
    Put("C3", u"End");
    auto& p = Show(12000, 14000);
    // Without the variable the path is relative, so the test then has to run from the source root.
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "print/tests/data") + "/golden";
    // An empty string means the images match.
    EXPECT_EQ(Platform::CompareWithGolden(*p.RenderPage(0), folder, "preview_page", Platform::RenderTolerance()), "");
    p.SetShowMargins(true);
    EXPECT_EQ(Platform::CompareWithGolden(*p.RenderPage(0), folder, "preview_page_margins", Platform::RenderTolerance()), "");
}

TEST_F(PreviewTest, ThePrintedPdfLooksLikeThePreview)
{
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("poppler-utils");
    // Has to come before Show, so that the preview is laid out with the same metrics as the PDF.
    Platform::UseFixedTextMetrics(false); // the PDF has real glyphs
    sheet->GetColumns().SetWidth(0, 5, 1200);
    for (const char* a1 : {"A1", "C4", "E9", "B20"})
        Put(a1, u"Block").SetStyle(FillFormat(0x3366CC), false);
    auto& p = Show(12000, 14000);
    std::unique_ptr<Platform::ImageSurface> shown = p.RenderPage(0);
    ASSERT_TRUE(shown);
    // 8.5 inches at 96 dpi is 816 pixels. pdftoppm is run at the same resolution, or the pixels
    // could not be compared one to one.
    ASSERT_EQ(shown->Width(), 816) << "the screen is taken at 96 dpi";

    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brindle-preview-pdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / "page.pdf").string();
    PrintLib::CPdfTarget target(pdf);
    EXPECT_EQ(p.Job().Print(target), u"");
    // With -singlefile the output is page.png, without a page number in its name; that is the name
    // read back below.
    const std::string command = "pdftoppm -r 96 -f 1 -l 1 -png -singlefile '" + pdf + "' '" + (folder / "page").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::optional<Platform::ImageSurface> printed = Platform::ImageSurface::ReadPng((folder / "page.png").string());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->Width(), shown->Width());
    ASSERT_EQ(printed->Height(), shown->Height());
    // Fills match to the pixel row; glyphs and anti-aliased edges differ.
    int differing = 0;
    for (int y = 0; y < shown->Height(); ++y)
        for (int x = 0; x < shown->Width(); ++x) {
            const std::uint32_t a = shown->Pixel(x, y);
            const std::uint32_t b = printed->Pixel(x, y);
            // Compares the three colour bytes and leaves out the top one. A fill missing on one
            // side shows up: 0x33 against white's 0xFF differs by 204, well over 64. The break
            // counts a pixel once even if several channels differ.
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 64) {
                    ++differing;
                    break;
                }
        }
    // At 816 by 1056 pixels the limit is 8616, about one percent.
    EXPECT_LT(differing, shown->Width() * shown->Height() / 100) << differing << " pixels differ";
}

TEST_F(PreviewTest, ThePreviewShowsThePagesTheJobPrints)
{
    if (std::system("command -v pdftotext > /dev/null 2>&1 && command -v pdfinfo > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("poppler-utils");
    FillLedger(*sheet);
    auto& p = Show(12000, 14000);
    // Set after Show on purpose, so the page counts below also prove that the preview followed the
    // change.
    sheet->GetPageSetup().SetRowBreaks({20, 50}); // the preview rebuilds
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brindle-preview-job-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto run = PeerTool::CommandOutput;
    // With the breaks, then fitted one page wide.
    for (const bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted" : "with breaks");
        if (fitted) {
            sheet->GetPageSetup().SetFitToPagesWide(1);
            // 0 leaves the number of pages down the sheet free, so the fitted job still has
            // several pages.
            sheet->GetPageSetup().SetFitToPagesTall(0);
            sheet->GetPageSetup().SetFitToPage(true);
        }
        const std::string pdf = (folder / (fitted ? "fitted.pdf" : "breaks.pdf")).string();
        // A separate job built from the sheet, not the preview's own, so agreement is not just the
        // preview compared with itself.
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
        Spreadsheet::Print::Source::Sheet printed(sheet.Get());
        PrintLib::Utils::AddSource(job, &printed);
        PrintLib::CPdfTarget target(pdf);
        ASSERT_EQ(job.Print(target), u"");
        const std::string info = run("pdfinfo '" + pdf + "'");
        ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
        // Skips the six characters of "Pages:"; strtoul passes over the blanks before the number.
        const std::size_t pages = std::strtoul(info.c_str() + info.find("Pages:") + 6, nullptr, 10);
        ASSERT_EQ(p.PageCount(), pages);
        ASSERT_GT(pages, 1u);
        for (std::size_t k = 0; k < pages; ++k) {
            p.SetPage(k);
            // Replays the page into a context that keeps its texts, to learn what is drawn first.
            CKeepingContext shown;
            p.Job().DrawPage(shown, p.CurrentPage());
            ASSERT_FALSE(shown.texts.empty());
            const std::string firstCell(shown.texts.front().text.begin(), shown.texts.front().text.end());
            const std::string page = std::to_string(k + 1);
            // pdftotext counts pages from 1, hence k + 1. Ledger texts end in a full stop, so
            // "R1C1." is not found inside "R1C10.".
            EXPECT_NE(run("pdftotext -f " + page + " -l " + page + " '" + pdf + "' -").find(firstCell), std::string::npos)
                << "page " << page << " begins with " << firstCell;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace print_test
