// Headers and footers: page numbers of the job, the choice of header per
// page, and the layout of the sections.

#include "print/tests/PrintTestSupport.h"

#include "drawing/TextFont.h"
#include "model/PrintHeaders.h"
#include "model/PrintSources.h"
#include "model/Rows.h"

namespace print_test {

namespace {

namespace H = Spreadsheet::Print::Header;

// Each list fills one section and keeps its order, which is the order the items are laid out in. A
// list left out gives an empty section. The items are held by shared pointers, so one header may
// be put in two places, as the page number test does.
Spreadsheet::SheetHeaders::HeaderPtr MakeHeader(std::vector<Spreadsheet::SharedPtr<H::Item>> left,
                                                std::vector<Spreadsheet::SharedPtr<H::Item>> centre = {},
                                                std::vector<Spreadsheet::SharedPtr<H::Item>> right = {})
{
    auto header = Spreadsheet::MakeShared<H::Header>();
    for (auto& item : left)
        header->Left().Insert(item);
    for (auto& item : centre)
        header->Centre().Insert(item);
    for (auto& item : right)
        header->Right().Insert(item);
    return header;
}

Spreadsheet::SharedPtr<H::Item> Text(const char16_t* text) { return Spreadsheet::MakeShared<H::Text>(text); }

// The three cells lie on three pages: at nineteen rows a page, A1 falls in rows 1-19, A21 in rows
// 20-38 and A41 in rows 39-57. Texts must be measured with fixed metrics, or the positions
// expected below would depend on the fonts of the machine.
class HeaderTest : public ::testing::Test, public CBookFixture {
protected:
    HeaderTest() : job(std::vector<PrintLib::CPrinterInfo>{}) {}
    void SetUp() override
    {
        Platform::UseFixedTextMetrics(true);
        sheet->GetRows().SetHeight(0, 100, 500); // nineteen rows a page
        Put("A1", u"x");
        Put("A21", u"y");
        Put("A41", u"z");
    }
    void TearDown() override { Platform::UseFixedTextMetrics(false); }
    std::size_t Build()
    {
        // A test may build again after changing the headers, so the pages of the earlier build go
        // first. The source stays in a member because AddSource is given only a raw pointer to it,
        // and the tests read the job after this returns.
        job.Clear();
        source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet.Get());
        PrintLib::Utils::AddSource(job, source.Get());
        return job.PageCount();
    }
    // The recorded texts of job page k that do not come from cells.
    std::vector<const PrintLib::Commands::CText*> HeaderTexts(std::size_t k)
    {
        std::vector<const PrintLib::Commands::CText*> texts;
        // The page list maps a page of the job to an area and to a page within that area.
        auto [a, p] = job.PageList()[k];
        for (const auto& command : job.Areas()[a]->GetPage(p).commands->Items())
            if (command->GetKind() == PrintLib::Commands::TextKind) {
                const auto& text = static_cast<const PrintLib::Commands::CText&>(*command);
                // Cell texts are told apart by their value alone, so a header item reading exactly
                // x, y or z would be dropped here too.
                if (text.text != u"x" && text.text != u"y" && text.text != u"z")
                    texts.push_back(&text);
            }
        return texts;
    }
    // The texts are joined in the order they were recorded, with nothing between them, so spaces
    // have to be part of the items. A page without headers or footers gives an empty string.
    std::u16string Joined(std::size_t k)
    {
        std::u16string all;
        for (const auto* text : HeaderTexts(k))
            all += text->text;
        return all;
    }

    PrintLib::CPrinter job;
    Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Sheet> source;
};

} // namespace

TEST_F(HeaderTest, PageNumbersCountTheWholeJob)
{
    sheet->GetHeaders().oddHeader = MakeHeader(
        {}, {Text(u"Page "), Spreadsheet::MakeShared<H::CurrentPage>(), Text(u" of "), Spreadsheet::MakeShared<H::TotalPages>()});
    // Page 2 is even, so the same header is set for both kinds of page.
    sheet->GetHeaders().evenHeader = sheet->GetHeaders().oddHeader;
    ASSERT_EQ(Build(), 3u);
    EXPECT_EQ(Joined(0), u"Page 1 of 3");
    EXPECT_EQ(Joined(1), u"Page 2 of 3");
    EXPECT_EQ(Joined(2), u"Page 3 of 3");
}

TEST_F(HeaderTest, TheFirstPageOddAndEvenPagesChooseTheirOwnHeaders)
{
    auto& headers = sheet->GetHeaders();
    headers.differentFirst = true;
    headers.firstHeader = MakeHeader({Text(u"first")});
    headers.oddHeader = MakeHeader({Text(u"odd")});
    headers.evenHeader = MakeHeader({Text(u"even")});
    ASSERT_EQ(Build(), 3u);
    EXPECT_EQ(Joined(0), u"first");
    EXPECT_EQ(Joined(1), u"even");
    EXPECT_EQ(Joined(2), u"odd");

    headers.evenHeader = nullptr;
    Build();
    EXPECT_EQ(Joined(1), u"odd") << "no even header: the odd one";

    // A first-page footer needs no first-page header.
    headers.firstHeader = nullptr;
    headers.oddHeader = nullptr;
    // differentFirst is still on, so only page 1 takes this footer. Page 2 now has no header or
    // footer at all and must come out empty.
    headers.firstFooter = MakeHeader({Text(u"foot")});
    Build();
    EXPECT_EQ(Joined(0), u"foot");
    EXPECT_EQ(Joined(1), u"");
}

TEST_F(HeaderTest, SectionsLieInTheirThirdsHeadersAtTheTopFootersAtTheBottom)
{
    auto& headers = sheet->GetHeaders();
    headers.oddHeader = MakeHeader({Text(u"L")}, {Text(u"CC")}, {Text(u"RRR")});
    headers.oddFooter = MakeHeader({Spreadsheet::MakeShared<H::SheetName>(), Spreadsheet::MakeShared<H::FileName>()});
    book->SetFullPath(u"/data/books/ledger-2026.xlsx");
    Build();
    const auto texts = HeaderTexts(0);
    // Three texts of the header come first, left to right, then the two items of the footer's left
    // section.
    ASSERT_EQ(texts.size(), 5u);
    // Letter, default margins: the box is 7100 wide, from 450 above the
    // printable area down to 450 below it.
    const int third = 7100 / 3;
    PrintLib::CCmdRecordingDC measure(*job.Areas()[0]);
    auto width = [&](const PrintLib::Commands::CText* t) {
        Platform::FontSpec logFont = t->font;
        std::unique_ptr<Platform::Font> font = TextDrawingUtils::CreateFont(logFont, measure);
        // The selector is declared after the font, so it is destroyed before the font it selected.
        DrawingLib::CFontSelector selected(measure, font.get());
        return measure.GetTextExtent(t->text);
    };
    EXPECT_EQ(texts[0]->text, u"L");
    EXPECT_EQ(texts[0]->at, (CPoint{0, 450}));
    // A third is 2366 after truncation. A text 200 wide would start at 2366 + (2366 - 200) / 2 =
    // 3449.
    EXPECT_EQ(texts[1]->at.x, third + (third - width(texts[1]).cx) / 2);
    EXPECT_EQ(texts[2]->at.x + width(texts[2]).cx, 7100);
    EXPECT_EQ(texts[3]->text, u"Sheet1");
    EXPECT_EQ(texts[4]->text, u"ledger-2026.xlsx") << "the book's name, not a default one";
    // Heights are negative going down the page. The box ends 450 below the 9500 of the printable
    // area, at -9950, and the text's top lies its own height above that.
    EXPECT_EQ(texts[3]->at.y, -(11000 - 300 - 750) + width(texts[3]).cy);
    EXPECT_EQ(texts[4]->at.x, width(texts[3]).cx);
    EXPECT_GT(texts[0]->font.height, 0);
}

} // namespace print_test
