// The print bar and the choice of sheets: sources, pages, collation,
// orientation, printing and its failures.

#include "print/tests/PrintTestSupport.h"

#include "print/PrintBar.h"
#include "print/PreviewControl.h"
#include "print/SelectSheets.h"

#include "model/PrintSources.h"
#include "model/Rows.h"
#include "model/vba/BarControls.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "ribbon/Factory.h"
#include "platform/CodePage.h"

#include <filesystem>
#include <unistd.h>

namespace print_test {

namespace {

// Drives the print bar by command names, box texts and list indexes, then checks what reaches the
// model's source, the options, the sheets and the preview. The constructor opens a book of two
// sheets; a test fills cells and calls Show, which attaches a preview and hands it and the book to
// the bar. Messages land in the recording application instead of on screen. The last test puts the
// bar on a ribbon tab and works through the real controls.
class PrintBarTest : public ::testing::Test, public CBookFixture {
protected:
    PrintBarTest()
        : model(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>()),
          options(Spreadsheet::MakeShared<Spreadsheet::Print::Options>())
    {
        second = AddSheet(u"Second");
        book->Load(); // its window: the bar's sources come from the active one
        book->Open();
        model->SetOptions(options.Get());
        model->SetSize(12000, 14000);
    }
    void SetUp() override { Platform::UseFixedTextMetrics(true); }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    // The default list has one entry, printing to a file. Passing {} gives an empty list, not this
    // default.
    void Show(std::vector<PrintLib::CPrinterInfo> printers = {{PrintLib::kPrintToFile}})
    {
        auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet.Get());
        model->SetSource(source.Get());
        preview = std::make_unique<PrintLib::CPreviewControl>(
            model.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(std::move(printers))));
        preview->OnAttach();
        // The bar gets a raw pointer, so the preview has to exist first and outlive it.
        bar.SetPreview(preview.get());
        bar.SetBook(book.Get());
    }
    void ThreePages()
    {
        // Rows of half an inch, 19 to a Letter page: rows 1, 21 and 41 fall on the pages of rows 1
        // to 19, 20 to 38 and 39 to 57.
        sheet->GetRows().SetHeight(0, 100, 500);
        Put("A1", u"x");
        Put("A21", u"y");
        Put("A41", u"z");
    }

    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> second;
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::PrintPreview> model;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Options> options;
    std::unique_ptr<PrintLib::CPreviewControl> preview;
    // Declared after the preview, so it is destroyed before the preview it points to.
    PrintLib::PrintBar::CSite bar;
};

} // namespace

TEST_F(PrintBarTest, TheBookButtonTwiceKeepsTheFirstBookSource)
{
    Show();
    EXPECT_TRUE(bar.Control(u"Btn.Sheet").pushed);
    bar.Command(u"Btn.Book");
    Spreadsheet::Print::Source::Item* first = model->Source();
    ASSERT_NE(first, nullptr);
    bar.Command(u"Btn.Book");
    // Compares the pointers, not the kind of source: a second press must not replace the source
    // with a new one.
    EXPECT_EQ(model->Source(), first);
    EXPECT_TRUE(bar.Control(u"Btn.Book").pushed);
    EXPECT_FALSE(bar.Control(u"Btn.Sheet").pushed);

    bar.Command(u"Btn.Sheet");
    EXPECT_NE(model->Source(), first);
    EXPECT_TRUE(bar.Control(u"Btn.Sheet").pushed);
}

TEST_F(PrintBarTest, ThePageBoxShowsOnlyPagesThatExist)
{
    ThreePages();
    Show();
    EXPECT_EQ(bar.Control(PrintLib::PrintBar::kPageBox).text, u"1");
    EXPECT_EQ(bar.Control(PrintLib::PrintBar::kPageCount).text, u"3");
    EXPECT_FALSE(bar.Control(u"Btn.Prev").enabled);
    EXPECT_TRUE(bar.Control(u"Btn.Next").enabled);
    // Below the first page, past the last, not a number, and too large for 64 bits. The last must
    // not wrap round to a page that exists. Each leaves the first page showing.
    for (const char16_t* text : {u"0", u"4", u"x", u"99999999999999999999"}) {
        bar.OnTextChanged(PrintLib::PrintBar::kPageBox, text);
        EXPECT_EQ(preview->CurrentPage(), 0u);
    }
    // The box counts from 1 and the preview from 0, so 3 is index 2, the last page, and Next is
    // disabled.
    bar.OnTextChanged(PrintLib::PrintBar::kPageBox, u"3");
    EXPECT_EQ(preview->CurrentPage(), 2u);
    EXPECT_EQ(bar.Control(PrintLib::PrintBar::kPageBox).text, u"3");
    EXPECT_FALSE(bar.Control(u"Btn.Next").enabled);
    bar.Command(u"Btn.Prev");
    EXPECT_EQ(preview->CurrentPage(), 1u);
}

TEST_F(PrintBarTest, CollationCopiesAndRangeGoToTheOptions)
{
    Show();
    // The list has collated at 0 and uncollated at 1, the reverse of the flag's own values.
    bar.OnSelectionChanged(u"Combo.Collated", 1);
    EXPECT_FALSE(options->collate);
    bar.OnSelectionChanged(u"Combo.Collated", 0);
    EXPECT_TRUE(options->collate);
    bar.OnSpinChanged(3);
    EXPECT_EQ(options->copies, 3);
    EXPECT_EQ(bar.Control(PrintLib::PrintBar::kCopies).text, u"3");
    // The range is stored as typed; the options hold text, not page numbers.
    bar.OnTextChanged(PrintLib::PrintBar::kPageRange, u"2-4");
    EXPECT_EQ(options->pages, u"2-4");
}

TEST_F(PrintBarTest, LandscapeTurnsEverySheetOfAChosenSource)
{
    Put("A1", 1.0);
    Put(*second, "A1", 2.0);
    Show();
    // Set directly on the model after Show, so the bar has to read its button states from the
    // current source and not from the last command.
    auto chosen = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheets>();
    chosen->sheets = {sheet.Get(), second.Get()};
    model->SetSource(chosen.Get());
    EXPECT_TRUE(bar.Control(u"Btn.SelectedSheets").pushed);
    EXPECT_TRUE(bar.Control(u"Btn.Portrait").pushed);
    // The command has to reach both sheets of the source, not just the active one.
    bar.Command(u"Btn.Landscape");
    EXPECT_EQ(sheet->GetPageSettings().orientation, 1);
    EXPECT_EQ(second->GetPageSettings().orientation, 1);
    EXPECT_TRUE(bar.Control(u"Btn.Landscape").pushed);
    EXPECT_FALSE(bar.Control(u"Btn.Portrait").pushed);
    // Width and height are swapped from 8500 by 11000. The extra parentheses keep the comma in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(preview->Job().PaperSize(0), (CSize{11000, 8500})) << "the preview follows";

    // The list index is not the format number: entry 3 stores format 9, and that format has to
    // lead back to entry 3.
    bar.OnSelectionChanged(u"Combo.Paper", 3); // A4
    EXPECT_EQ(sheet->GetPageSettings().format, 9);
    EXPECT_EQ(second->GetPageSettings().format, 9);
    EXPECT_EQ(bar.Control(u"Combo.Paper").selected, 3u);
}

TEST_F(PrintBarTest, WithoutAPrinterTheBarSaysSo)
{
    Put("A1", 1.0);
    Show({});
    bar.Command(u"Btn.Print");
    // An assertion, because the next line reads the first message and would run off an empty list.
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], u"Please, install a Printer on your PC");
}

TEST_F(PrintBarTest, PrintingToAFileWritesItOrSaysWhyNot)
{
    Put("A1", 1.0);
    Show();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brindle-bar-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The options hold UTF-16 names while the path is narrow, so it is decoded as UTF-8.
    options->fileName = Platform::DecodeCodePage((folder / "out.pdf").string(), Platform::kUtf8CodePage);
    bar.Command(u"Btn.Print");
    EXPECT_TRUE(std::filesystem::exists(folder / "out.pdf"));
    EXPECT_TRUE(app->messages.empty());

    // The folders "no/such" are never created, so the file cannot be opened for writing.
    options->fileName = Platform::DecodeCodePage((folder / "no/such/out.pdf").string(), Platform::kUtf8CodePage);
    bar.Command(u"Btn.Print");
    ASSERT_EQ(app->messages.size(), 1u);
    // Tests for a prefix: rfind from position 0 can only match at the start. The reason that
    // follows is left open.
    EXPECT_EQ(app->messages[0].rfind(u"Printing failed: ", 0), 0u);
    std::filesystem::remove_all(folder);
}

TEST_F(PrintBarTest, SelectSheetsTakesTheTickedSheetsAndRefusesNone)
{
    auto hidden = AddSheet(u"Hidden");
    // Any sheet whose visibility is 1 should be missing from the dialog's list, which is then two
    // entries long.
    hidden->SetVisibility(1);
    Show();
    int runs = 0;
    // Stands in for showing the dialog: the bar calls it with the dialog it built and takes the
    // returned result as the answer. OnButtonClick returns true when the dialog may close.
    bar.runSelectSheets = [&](PrintLib::CSelectSheetsDlg& dialog) {
        ++runs;
        auto& items = dialog.Items();
        EXPECT_EQ(items.size(), 2u) << "hidden sheets are not offered";
        EXPECT_TRUE(items[0].ticked) << "the source's sheet";
        EXPECT_FALSE(items[1].ticked);
        // The second run cancels. The checks above apply to both runs, so the source must be the
        // first sheet again by then.
        if (runs == 2)
            return dialog.OnButtonClick(u"Btn.Cancel") ? dialog.Result() : 0;
        items[0].ticked = false;
        EXPECT_FALSE(dialog.OnButtonClick(u"Btn.OK")) << "nothing ticked: the dialog stays";
        EXPECT_EQ(app->messages.back(), u"Please, select at least one worksheet to be printed.");
        // Ticked in reverse, yet the chosen sheets are expected in book order.
        items[1].ticked = true;
        items[0].ticked = true;
        EXPECT_TRUE(dialog.OnButtonClick(u"Btn.OK"));
        return dialog.Result();
    };
    bar.Command(u"Btn.SelectedSheets");
    auto* chosen = dynamic_cast<Spreadsheet::Print::Source::Sheets*>(model->Source());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->sheets, (std::vector<Spreadsheet::Sheet*>{sheet.Get(), second.Get()}));
    EXPECT_TRUE(bar.Control(u"Btn.SelectedSheets").pushed);

    // Back to the single sheet, so the second dialog starts with the same ticks and an unwanted
    // change of source would show.
    bar.Command(u"Btn.Sheet");
    Spreadsheet::Print::Source::Item* before = model->Source();
    bar.Command(u"Btn.SelectedSheets");
    // Without this check the next one would also pass if the dialog had never been run.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(model->Source(), before) << "cancelled";
}

TEST_F(PrintBarTest, OnARibbonTabTheControlsReportToTheBarAndShowItsStates)
{
    namespace M = Spreadsheet::Vba::Controls;
    ThreePages();
    Show();
    auto tab = Ribbon::CFactory::Instance().CreateTab();
    // Comes after Show, so the controls start out with the states of the preview and its three
    // pages.
    bar.Setup(*tab);
    EXPECT_EQ(tab->Count(), 15u) << "eight groups, seven separators";

    auto* print = dynamic_cast<M::Button*>(bar.Model(u"Btn.Print"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->ControlTipText(), u"Print Document");
    auto* count = dynamic_cast<M::TextBox*>(bar.Model(PrintLib::PrintBar::kPageCount));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Text(), u"3");
    // The count is for display only and cannot be typed into.
    EXPECT_FALSE(count->Enabled());

    auto* book = dynamic_cast<M::Button*>(bar.Model(u"Btn.Book"));
    ASSERT_NE(book, nullptr);
    // Goes through the control's own click, which has to arrive at the bar as the Btn.Book command
    // and come back as button states.
    book->OnClick();
    EXPECT_TRUE(book->Pushed());
    EXPECT_FALSE(dynamic_cast<M::Button*>(bar.Model(u"Btn.Sheet"))->Pushed());
    EXPECT_NE(dynamic_cast<Spreadsheet::Print::Source::Book*>(model->Source()), nullptr);

    // The source is now the whole book, whose first sheet alone has three pages, so page 3 exists
    // and becomes index 2.
    dynamic_cast<M::TextBox*>(bar.Model(PrintLib::PrintBar::kPageBox))->SetText(u"3");
    EXPECT_EQ(preview->CurrentPage(), 2u);

    auto* collated = dynamic_cast<M::ComboBox*>(bar.Model(u"Combo.Collated"));
    ASSERT_NE(collated, nullptr);
    ASSERT_EQ(collated->Rows()->Count(), 2u);
    EXPECT_EQ(collated->Rows()->ListIndex(), 0u);
    // Choosing a row in the control's list has to reach the options just as a direct
    // OnSelectionChanged does.
    collated->Rows()->SetListIndex(1);
    EXPECT_FALSE(options->collate);

    auto* printers = dynamic_cast<M::ComboBox*>(bar.Model(u"Combo.Printer"));
    ASSERT_NE(printers, nullptr);
    // The single row is the entry from Show's default printer list.
    ASSERT_EQ(printers->Rows()->Count(), 1u);
    EXPECT_EQ(printers->Rows()->Item(0u)->Value(0).GetString(), std::u16string_view(PrintLib::kPrintToFile));
}

} // namespace print_test
