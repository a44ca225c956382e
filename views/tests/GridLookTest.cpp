// What the grid shows a user, in pixels of the headless window: every side
// of a border, the selection frame, the frozen-pane line, number formats,
// merged text after scrolling and row labels after hidden rows. Where a
// picture is compared, it is with the same thing drawn another way.

#include "GridTestSupport.h"

#include "model/Border.h"
#include "model/Cell.h"
#include "model/DataView.h"
#include "model/NumberFormats.h"
#include "model/Rows.h"
#include "model/Style.h"

#include <algorithm>
#include <vector>

using grid_test::CGridFixture;

namespace GridLookTest {

struct Block {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Block&) const = default;
};

// Pixels of the window inside a rectangle of the view (units, y up).
Block PixelsIn(const Platform::ImageSurface& image, const CRect& r)
{
    const Platform::IntPoint a = CGridFixture::At({r.left, r.top});
    const Platform::IntPoint b = CGridFixture::At({r.right, r.bottom});
    Block block{b.x - a.x, b.y - a.y, {}};
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            block.pixels.push_back(image.Pixel(x, y) & 0xFFFFFF);
    return block;
}

int Brightness(std::uint32_t argb);

// The ink of a cell: its dark pixels within their bounding box, the cell's
// edges (grid lines) left out, so that two cells whose rectangles round to
// pixels a little differently still compare by what they show.
Block InkOf(const Block& cell)
{
    int left = cell.width, top = cell.height, right = -1, bottom = -1;
    const auto at = [&cell](int x, int y) { return cell.pixels[std::size_t(y) * std::size_t(cell.width) + std::size_t(x)]; };
    for (int y = 2; y + 2 < cell.height; ++y)
        for (int x = 2; x + 2 < cell.width; ++x)
            if (Brightness(at(x, y)) < 3 * 0xC0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Block ink;
    if (right < 0)
        return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.pixels.push_back(at(x, y));
    return ink;
}

int Brightness(std::uint32_t argb) { return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF); }

// The darkest pixel within two pixels of a point of the view.
int DarkestNear(const Platform::ImageSurface& image, CPoint p)
{
    const Platform::IntPoint at = CGridFixture::At(p);
    int darkest = 3 * 255;
    for (int y = at.y - 2; y <= at.y + 2; ++y)
        for (int x = at.x - 2; x <= at.x + 2; ++x)
            darkest = std::min(darkest, Brightness(image.Pixel(x, y)));
    return darkest;
}

class GridLook : public ::testing::Test, public CGridFixture {
protected:
    GridLook() : CGridFixture(480, 300) {}
    std::uint16_t Format(const std::function<void(Spreadsheet::Style&)>& change)
    {
        Spreadsheet::Style format;
        change(format);
        return book->Styles().FindOrAdd(format);
    }
    const Platform::ImageSurface& Paint() { return window.Paint(); }
};

TEST_F(GridLook, EverySideOfABorderIsDrawn)
{
    Put("C4", 1.0).SetStyle(Format([&](Spreadsheet::Style& s) {
        s.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(1, Spreadsheet::Color::FromRgb(0))));
    }), false);
    Show();
    const Platform::ImageSurface& image = Paint();
    const CRect r = view->RangeToRect(Cell("C4"));
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    const struct {
        const char* side;
        CPoint at;
    } sides[] = {{"left", {r.left, midY}}, {"right", {r.right, midY}}, {"top", {midX, r.top}}, {"bottom", {midX, r.bottom}}};
    for (const auto& side : sides)
        EXPECT_LT(DarkestNear(image, side.at), 3 * 0x40) << side.side << " side of the border";
}

TEST_F(GridLook, TheSelectionFrameIsDrawnAroundTheSelectedRange)
{
    Show();
    view->Select(Cell("H10"), Cell("H10"), 0);
    const int before = [&] {
        const CRect r = view->RangeToRect(Cell("B2:C3"));
        return DarkestNear(Paint(), {r.left, (r.top + r.bottom) / 2});
    }();
    view->Select(Cell("B2"), Cell("C3"), 0);
    const CRect r = view->RangeToRect(Cell("B2:C3"));
    const Platform::ImageSurface& image = Paint();
    for (CPoint edge : {CPoint{r.left, (r.top + r.bottom) / 2}, CPoint{r.right, (r.top + r.bottom) / 2},
                        CPoint{(r.left + r.right) / 2, r.top}, CPoint{(r.left + r.right) / 2, r.bottom}})
        EXPECT_LT(DarkestNear(image, edge), before - 3 * 0x40) << "a side of the selection frame";
}

TEST_F(GridLook, FrozenPanesAreMarkedByALineUnlikeTheGridLines)
{
    auto settings = Spreadsheet::MakeShared<Spreadsheet::DataView>();
    model->SetViewModel(settings.Get());
    Show();
    const CRect unfrozen = view->RangeToRect(Cell("D3"));
    const int gridLine = DarkestNear(Paint(), {(unfrozen.left + unfrozen.right) / 2, unfrozen.top});
    settings->SetFrozenRows(2);
    settings->SetFrozenColumns(2);
    form.Detach();
    form.roots.clear();
    Show();
    const CRect frozen = view->RangeToRect(Cell("D3"));
    const CRect column = view->RangeToRect(Cell("C5"));
    const Platform::ImageSurface& image = Paint();
    EXPECT_LT(DarkestNear(image, {(frozen.left + frozen.right) / 2, frozen.top}), gridLine - 3 * 0x20)
        << "the line below the frozen rows";
    EXPECT_LT(DarkestNear(image, {column.left, (column.top + column.bottom) / 2}), gridLine - 3 * 0x20)
        << "the line right of the frozen columns";
    form.Detach();
    model->SetViewModel(nullptr);
}

TEST_F(GridLook, ANumberIsShownInItsFormat)
{
    // 0.5 as a percentage and 50 with a literal percent sign both read
    // "50%", so they look alike only when each format is applied; 0.5 under
    // General reads otherwise.
    const std::uint16_t percent = book->GetNumberFormats().Add(u"0%");
    const std::uint16_t literal = book->GetNumberFormats().Add(u"0\"%\"");
    Put("B2", 0.5).SetStyle(Format([&](Spreadsheet::Style& s) { s.SetNumberFormat(percent); }), false);
    Put("B4", 50.0).SetStyle(Format([&](Spreadsheet::Style& s) { s.SetNumberFormat(literal); }), false);
    Put("B6", 0.5);
    Show();
    const Platform::ImageSurface& image = Paint();
    const Block formatted = InkOf(PixelsIn(image, view->RangeToRect(Cell("B2"))));
    ASSERT_GT(formatted.width, 0);
    EXPECT_EQ(formatted, InkOf(PixelsIn(image, view->RangeToRect(Cell("B4")))));
    EXPECT_NE(formatted, InkOf(PixelsIn(image, view->RangeToRect(Cell("B6")))));
}

TEST_F(GridLook, MergedTextLooksTheSameAfterScrolling)
{
    Put("B6", u"Merged heading");
    sheet->Merge(Cell("B6:D7"));
    auto& grid = Show();
    const Block before = PixelsIn(Paint(), grid.RangeToRect(Cell("B6:D7")));
    grid.OnVerticalScroll(2);
    ASSERT_EQ(grid.topRow, 2);
    EXPECT_EQ(PixelsIn(Paint(), grid.RangeToRect(Cell("B6:D7"))), before);
    // Its first row scrolled out above the pane: the lower row, where the
    // bottom-aligned text stands, still shows the same text in the same
    // place (the header's edge now borders it, so the ink is compared).
    grid.OnVerticalScroll(0);
    const Block lower = InkOf(PixelsIn(Paint(), grid.RangeToRect(Cell("B7:D7"))));
    ASSERT_GT(lower.width, 0) << "the merged text is drawn";
    grid.OnVerticalScroll(6);
    ASSERT_EQ(grid.topRow, 6);
    EXPECT_EQ(InkOf(PixelsIn(Paint(), grid.RangeToRect(Cell("B7:D7")))), lower);
}

TEST(GridLookRows, RowLabelsNameTheRowsShownAfterHiddenRows)
{
    // The header of row 6 looks the same whether or not rows above it are
    // hidden: it still reads "6".
    const auto label = [](bool hideAbove) {
        CGridFixture f(480, 300);
        if (hideAbove)
            f.sheet->GetRows().SetHidden(2, 3, true);
        f.Show();
        const Platform::ImageSurface& image = f.window.Paint();
        const CRect cell = f.view->RangeToRect(CGridFixture::Cell("A6"));
        Block header = PixelsIn(image, {0, cell.top, cell.left, cell.bottom});
        f.form.Detach();
        return header;
    };
    const Block shown = label(false);
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(label(true), shown);
}

} // namespace GridLookTest
