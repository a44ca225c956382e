// Painting, checked in pixels of the headless window and against reviewed
// reference images.

#include "GridTestSupport.h"

#include "model/Border.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/DataView.h"
#include "model/Fill.h"
#include "model/IncrementalStyle.h"
#include "model/Style.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "platform/GoldenImage.h"
#include "platform/SystemColors.h"
#include "workbook/ConditionalFormatEval.h"

#include <cstdlib>
#include <functional>

using grid_test::CGridFixture;
using VirtualControls::CDatasheetView;

namespace {

// A colour of the view (0x00BBGGRR) as the image's 0xAARRGGBB.
std::uint32_t Argb(std::uint32_t colour)
{
    // The low and third bytes change places and alpha is set to FF, so 0x0000FF, red in the view's
    // order, becomes 0xFFFF0000. The exact comparisons in the tests take in the alpha byte too, so
    // it has to be there.
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Shift 0 gives blue, 8 green and 16 red of an image pixel. The result is signed so that Near can
// subtract two channels either way round.
int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 2)
{
    // Alpha is left out, and the tolerance holds for each channel by itself: with 2, a difference
    // of 2 still passes and 3 fails.
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

std::string Hex(std::uint32_t v)
{
    // Eight digits and the terminator fit. Failure messages print colours through this, as decimal
    // pixel values are hard to read.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Base of the painted tests. The order is the same throughout: fill the sheet and settings, call
// Show, call Paint, then read pixels. Geometry comes from the view in its own units and goes
// through At to become image pixels.
class GridPaint : public ::testing::Test, public CGridFixture {
protected:
    const Platform::ImageSurface& Paint() { return window.Paint(); }
    std::uint32_t PixelAt(CPoint p)
    {
        // Reads the image of the last paint and does not paint by itself. After a change of
        // selection or content the test has to call Paint again, or it checks the old picture.
        const Platform::IntPoint at = At(p);
        return window.LastPaint()->Pixel(at.x, at.y);
    }
    CPoint MiddleOf(const char* a1)
    {
        // In the view's units y grows upwards, so a rectangle's top is the larger number and
        // positions below the origin are negative. The average is right whichever way the axis
        // runs.
        const CRect r = view->RangeToRect(Cell(a1));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::uint16_t FillFormat(std::uint32_t colour)
    {
        // The fill goes into the book's own table first and the style refers to it by what
        // FindOrAdd returns. The resulting index therefore means something only in this book.
        Spreadsheet::Style format;
        format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(colour))));
        return book->Styles().FindOrAdd(format);
    }
    std::uint16_t BorderFormat(std::int32_t style)
    {
        Spreadsheet::Style format;
        format.SetBorder(book->Borders().FindOrAdd(Spreadsheet::Border(style, Spreadsheet::Color::FromRgb(0))));
        return book->Styles().FindOrAdd(format);
    }
    // Pixels of the cell's left border that are not white, along the row
    // through the cell's middle.
    int BorderWidth(const char* a1)
    {
        const CRect r = view->RangeToRect(Cell(a1));
        const Platform::IntPoint left = At({r.left, (r.top + r.bottom) / 2});
        int dark = 0;
        for (int x = left.x - 4; x <= left.x + 4; ++x)
            if (Channel(window.LastPaint()->Pixel(x, left.y), 0) < 0x80)
                ++dark;
        return dark;
    }
    void Settings(const std::function<void(Spreadsheet::DataView&)>& change)
    {
        // The change is made on a fresh settings object before the model sees it. Tests call this
        // before Show, so the view starts out with the settings in place.
        auto settings = Spreadsheet::MakeShared<Spreadsheet::DataView>();
        change(*settings);
        model->SetViewModel(settings.Get());
        kept.push_back(settings);
    }
    // The model is handed a plain pointer, so the fixture holds a reference here to keep each
    // settings object alive after Settings returns.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::DataView>> kept;
};

} // namespace

TEST_F(GridPaint, TheSelectionIsShadedExceptTheActiveCellAndFillsShowThroughIt)
{
    // Both colours are in the view's order: C3 is red and B2 green. Both cells lie in the range
    // selected below, but only C3 is shaded, since B2 is the active cell. D4 stays empty to show
    // the plain shade.
    Put("C3", 1.0).SetStyle(FillFormat(0x0000FF), false);
    Put("B2", 2.0).SetStyle(FillFormat(0x00FF00), false);
    Show();
    view->Select(Cell("B2"), Cell("D4"), 0);
    Paint();
    EXPECT_EQ(PixelAt(MiddleOf("D4")), Argb(0xE6E6E6));
    EXPECT_EQ(PixelAt(MiddleOf("B2")), Argb(0x00FF00)) << "the active cell keeps its fill at full strength";
    // Red at transparency 0x32 over the selection grey.
    const std::uint32_t blended = 0xFF000000u | (((255 * 205 + 230 * 50) / 255) << 16) | ((230 * 50 / 255) << 8) |
                                  (230 * 50 / 255);
    // Transparency 0x32 is 50 of 255, so the fill counts 205 parts and the grey 230 counts 50. Red
    // gives (52275 + 11500) / 255 = 250, green and blue 11500 / 255 = 45, hence 0xFFFA2D2D. The
    // tolerance takes up differences in rounding.
    EXPECT_TRUE(Near(PixelAt(MiddleOf("C3")), blended)) << Hex(PixelAt(MiddleOf("C3")));
    view->Select(Cell("F6"), Cell("F6"), 0);
    // The new selection needs a paint of its own, since PixelAt would otherwise read the image
    // made for B2:D4.
    Paint();
    EXPECT_EQ(PixelAt(MiddleOf("E5")), Argb(0xFFFFFF)) << "an empty active cell shows the background";
}

// A fill in one of the book's system colours is painted in the colour the
// desktop gives that role, as every other user of the colour resolves it,
// not only the window and its text.
TEST_F(GridPaint, SystemColourFillsArePaintedInTheDesktopsColours)
{
    // Pairs a system colour index as the book stores it with the desktop role it must resolve to.
    // The two numberings are separate, so the table spells out each pair.
    const struct {
        const char* cell;
        std::uint32_t system;
        int role;
    } cases[] = {
        {"B2", 1, Platform::kColorInfoBackground}, {"B3", 3, Platform::kColorButtonFace},
        {"B4", 4, Platform::kColorWindowFrame},    {"B5", 6, Platform::kColorHighlight},
        {"B6", 8, Platform::kColorWindow},         {"B7", 9, Platform::kColorWindowText},
    };
    for (const auto& c : cases) {
        Spreadsheet::Style format;
        // The colour is stored as a reference to a system index and not as red, green and blue.
        // What is tested is that painting resolves it.
        const Spreadsheet::Color colour(Spreadsheet::Color::System, c.system);
        format.SetFill(book->Fills().FindOrAdd(Spreadsheet::Fill(colour)));
        Put(c.cell, 1.0).SetStyle(book->Styles().FindOrAdd(format), false);
    }
    Show();
    // Moves the selection away from column B, so that neither its shade nor its frame touches the
    // sampled cells.
    view->Select(Cell("H9"), Cell("H9"), 0);
    Paint();
    // The expected colour is asked of the platform at run time, so the test holds under any
    // desktop colours. The numbers in the cells stand at the right, which leaves the middle pixel
    // to the fill.
    for (const auto& c : cases)
        EXPECT_EQ(Hex(PixelAt(MiddleOf(c.cell))), Hex(Argb(Platform::GetSystemColor(c.role))))
            << "system colour " << c.system;
}

TEST_F(GridPaint, NoGridLineCrossesAMergedCell)
{
    sheet->Merge(Cell("B2:D2"));
    auto& grid = Show();
    Paint();
    const CRect b2 = grid.RangeToRect(Cell("B2"));
    const CRect b5 = grid.RangeToRect(Cell("B5"));
    // The control: in an unmerged row the line right of column B must be found at this spot.
    // Without it, white in row 2 could just mean that the sample missed the line.
    EXPECT_EQ(PixelAt({b5.right, (b5.top + b5.bottom) / 2}), Argb(0xDDDCDA));
    // The same edge in row 2 lies inside B2:D2, so the plain background has to show there.
    EXPECT_EQ(PixelAt({b2.right, (b2.top + b2.bottom) / 2}), Argb(0xFFFFFF));
}

TEST(GridPaintZoom, AThickBorderIsOnePixelZoomedOutAndThreeAtFullSize)
{
    const struct {
        double zoom;
        int pixels;
    } cases[] = {{0.85, 1}, {1.0, 3}};
    for (const auto& c : cases) {
        // Each zoom gets its own book and window, so nothing laid out or painted for one case
        // carries over to the next.
        CGridFixture f;
        Spreadsheet::Style format;
        // Both cases use the same border style 3 in black, so only the zoom can account for the
        // different widths.
        format.SetBorder(f.book->Borders().FindOrAdd(Spreadsheet::Border(3, Spreadsheet::Color::FromRgb(0))));
        f.Put("C3", 1.0).SetStyle(f.book->Styles().FindOrAdd(format), false);
        auto settings = Spreadsheet::MakeShared<Spreadsheet::DataView>();
        settings->SetZoom(c.zoom);
        // The zoom is given to the model before Show, and the rectangle below is asked of the view
        // after it, so the position already allows for the zoom.
        f.model->SetViewModel(settings.Get());
        auto& grid = f.Show();
        f.window.Paint();
        const CRect r = grid.RangeToRect(CGridFixture::Cell("C3"));
        const Platform::IntPoint left = CGridFixture::At({r.left, (r.top + r.bottom) / 2});
        int dark = 0;
        // Looks at nine pixels, from four left of the cell's edge to four right of it, and counts
        // the dark ones. Black has blue 0 and counts; a grid line, with blue 0xDD, and the white
        // background do not. The cell's number stands at the right and stays out of the span.
        for (int x = left.x - 4; x <= left.x + 4; ++x)
            if (Channel(f.window.LastPaint()->Pixel(x, left.y), 0) < 0x80)
                ++dark;
        EXPECT_EQ(dark, c.pixels) << c.zoom;
    }
}

// A diagonal crosses its cell the way it says: dark along the line from
// the bottom left up (or the top left down) and not along the other.
TEST_F(GridPaint, DiagonalBordersCrossTheirCellsTheWayTheySay)
{
    // Makes a style whose border has just one thin black diagonal. The argument picks the
    // direction, and the four outer edges are not set, so the dark pixels found below can come
    // only from the diagonal.
    const auto diagonal = [&](bool up) {
        Spreadsheet::Border border;
        const Spreadsheet::Border::Edge line =
            Spreadsheet::MakeShared<Spreadsheet::BorderElement>(Spreadsheet::BorderElement::Thin,
                                                                Spreadsheet::Color::FromRgb(0));
        up ? border.SetDiagonalUp(line) : border.SetDiagonalDown(line);
        Spreadsheet::Style format;
        format.SetBorder(book->Borders().FindOrAdd(border));
        return book->Styles().FindOrAdd(format);
    };
    Put("B2", 1.0).SetStyle(diagonal(true), false);
    Put("D2", 1.0).SetStyle(diagonal(false), false);
    auto& grid = Show();
    Paint();
    // Dark within a pixel of the point a quarter of the way across the cell
    // on the line up (or down).
    const auto darkAt = [&](const char* a1, bool up) {
        const CRect r = grid.RangeToRect(Cell(a1));
        // A quarter of the way across and not the middle, because both diagonals pass through the
        // middle and could not be told apart there.
        const int x = r.left + (r.right - r.left) / 4;
        // Positive, as top is larger than bottom. In a cell from top 0 to bottom -300 the rise is
        // 75: the line going up is sampled at -225 and the line going down at -75, both at the
        // same x.
        const int rise = (r.top - r.bottom) / 4;
        const Platform::IntPoint at = At({x, up ? r.bottom + rise : r.top - rise});
        // The line is thin and the point is rounded to a pixel, so one dark pixel among the nine
        // around it is enough.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Channel(window.LastPaint()->Pixel(at.x + dx, at.y + dy), 0) < 0x80)
                    return true;
        return false;
    };
    // Each cell is checked along both lines. The negative checks would catch a cell that draws
    // both diagonals or mixes the two up.
    EXPECT_TRUE(darkAt("B2", true));
    EXPECT_FALSE(darkAt("B2", false));
    EXPECT_TRUE(darkAt("D2", false));
    EXPECT_FALSE(darkAt("D2", true));
}

TEST_F(GridPaint, DataBarsRunFromNothingAtTheMinimumToTheCellLessTwoPixelsAndNeverBeyond)
{
    Put("B2", 10.0);
    Put("B3", 20.0);
    Put("B4", 35.0);
    namespace CF = Spreadsheet::ConditionalFormatting;
    // The factory returns a plain pointer, which the shared pointer takes over. The same is done
    // for the rule below.
    auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
    item->Ranges() = {Cell("B2:B4")};
    sheet->GetConditionalFormats().Add(item);
    // The plain pointer stays usable after the item has taken the rule, which is how the bounds
    // are set further down.
    auto* created = app->GetFactory().CreateDataBar();
    created->color = Spreadsheet::Color::FromRgb(0x00A000);
    item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(created));
    WbLib::ConditionalFormatting::ApplyAll(*item);
    // Set after ApplyAll, so these are the bounds the view paints with. B2 gives (10 - 10) / 10 =
    // 0 and has no bar, B3 gives 1 and fills its cell, and B4 gives (35 - 10) / 10 = 2.5, which
    // has to be held at 1.
    created->lowerBound = 10;
    created->upperBound = 20;
    auto& grid = Show();
    Paint();
    const int two = CDatasheetView::TwoPixels();
    for (const char* a1 : {"B2", "B3", "B4"}) {
        const CRect r = grid.RangeToRect(Cell(a1));
        const int y = (r.top + r.bottom) / 2;
        const bool minimum = std::string(a1) == "B2";
        // Just inside the bar's left end and just past its right end.
        EXPECT_EQ(PixelAt({r.left + two + 15, y}) != Argb(0xFFFFFF), !minimum) << a1;
        // Still inside the cell but past the bar's right end. For B4 this is where a bar that was
        // not cut off would show.
        EXPECT_EQ(PixelAt({r.right - two + 15, y}), Argb(0xFFFFFF)) << a1 << ": the bar stops two pixels short";
        if (!minimum) {
            // Together with the check above this pins the right end to within 15 units of two
            // pixels short of the edge. B2 is left out, as it has no bar.
            EXPECT_NE(PixelAt({r.right - two - 15, y}), Argb(0xFFFFFF)) << a1;
        }
    }
    // The rectangle is that of C4, the right neighbour of B4, whose value lies beyond the upper
    // bound and is the one that could run over.
    const CRect c3 = grid.RangeToRect(Cell("C4"));
    EXPECT_EQ(PixelAt({c3.left + 60, (c3.top + c3.bottom) / 2}), Argb(0xFFFFFF)) << "no bar over the neighbour";
}

// Rules that judge a cell against the whole of their range: an edit of one
// cell, out of sight, changes what cells of the range in sight show, and the
// view draws them again.
TEST_F(GridPaint, AnEditOutOfSightRedrawsTheCellsInSightAWholeRangeRuleJudges)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    // One partial format, a fill and nothing else, serves all three rules. A cell that a rule
    // picks out is thus known by its background alone.
    Spreadsheet::IncrementalStyle marked;
    marked.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(Spreadsheet::Color::FromRgb(0x00FFFF));
    const std::uint16_t dxf = book->IncrementalStyles().FindOrAdd(marked);
    // One rule in a column of its own, so the rules cannot affect each other. The two lists of
    // flags say, for rows 2 to 6 in order, which cells carry the fill before and after row 100
    // changes from far to edited.
    struct Case {
        const char* name;
        char column;
        std::function<CF::Rules::Rule*()> make;
        std::vector<double> values; // rows 2 to 6, in sight
        double far, edited;         // row 100, out of sight
        std::vector<bool> before, after;
    };
    auto& factory = app->GetFactory();
    // The average starts at (1 + 2 + 3 + 4 + 10 + 4) / 6 = 4, so only 10 is above it and the 4 in
    // sight is not, being equal. With -20 in place of the far 4 the sum is 0 and all five are
    // above. For the duplicates, the far 5 makes the 5 in row 6 one of a pair.
    const std::vector<Case> cases = {
        {"the top 20 percent of six values: the two highest", 'B',
         [&] {
             auto* top = factory.CreateTop10();
             // With percent on, rank is a share: 20 percent of six values is 1.2, and the expected
             // cells show that two are taken. First these are 4 and 5; once the far value is 9,
             // they are 9 and 5, so 4 loses its fill.
             top->percent = 1;
             top->rank = 20;
             return top;
         },
         {1, 2, 3, 4, 5}, 0, 9, {false, false, false, true, true}, {false, false, false, false, true}},
        {"above the average, which the edit lowers", 'C', [&] { return factory.CreateAboveAverage(); },
         {1, 2, 3, 4, 10}, 4, -20, {false, false, false, false, true}, {true, true, true, true, true}},
        {"duplicates: the edit repeats a value in sight", 'D', [&] { return factory.CreateDuplicateValues(); },
         {1, 2, 3, 4, 5}, 0, 5, {false, false, false, false, false}, {false, false, false, false, true}},
    };
    // Builds an address from a column letter and a row counted from 1: 'B' and 100 give "B100".
    const auto at = [](char column, int row) { return std::string(1, column) + std::to_string(row); };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < c.values.size(); ++k)
            Put(at(c.column, int(k) + 2).c_str(), c.values[k]);
        Put(at(c.column, 100).c_str(), c.far);
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(factory.CreateItem());
        // The range runs from row 2 to row 100 with only six cells filled. The expected flags hold
        // only if the blank rows between do not count as values.
        item->Ranges() = {Cell((at(c.column, 2) + ":" + at(c.column, 100)).c_str())};
        sheet->GetConditionalFormats().Add(item);
        CF::Rules::Rule* rule = c.make();
        rule->dxf = dxf;
        item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(rule));
        WbLib::ConditionalFormatting::ApplyAll(*item);
    }
    auto& grid = Show();
    const auto expect = [&](const Case& c, const std::vector<bool>& filled, const char* when) {
        for (std::size_t k = 0; k < filled.size(); ++k) {
            const std::string a1 = at(c.column, int(k) + 2);
            const CRect r = grid.RangeToRect(Cell(a1.c_str()));
            // Near the left edge: numbers stand at the right.
            const bool shown = Near(PixelAt({r.left + 60, (r.top + r.bottom) / 2}), Argb(0x00FFFF));
            // An element of a vector of bool is a proxy, so it is turned into a plain bool for the
            // comparison and the message.
            EXPECT_EQ(shown, bool(filled[k])) << c.name << ", " << when << ": " << a1;
        }
    };
    Paint();
    // The test rests on this: were row 100 in sight, the edited cell's own redraw could hide a
    // missing redraw of the others.
    ASSERT_FALSE(grid.IsRangeVisible(Cell("B100")));
    for (const Case& c : cases)
        expect(c, c.before, "before the edit");
    // Only the far cells are written, and ApplyAll is not called again. The edit itself has to
    // bring the rules up to date and get rows 2 to 6 drawn again.
    for (const Case& c : cases)
        Put(at(c.column, 100).c_str(), c.edited);
    Paint();
    for (const Case& c : cases)
        expect(c, c.after, "after the edit");
}

TEST_F(GridPaint, ReferenceHighlightsAreTintedFramedAndHandled)
{
    auto& grid = Show();
    // The colour is in the view's order, so this is red, while the pixels below are compared in
    // the image's order.
    grid.SetReferenceHighlight(1, Cell("C3:D5"), 0x0000FF);
    Paint();
    const CRect r = grid.RangeToRect(Cell("C3:D5"));
    // C4 is inside the range and away from its frame. Red stays at 255, while white shows through
    // green and blue at 255 * 229 / 255 = 229, so about 0xFFFFE5E5 is expected.
    const std::uint32_t inside = PixelAt(MiddleOf("C4"));
    // 0xE5 transparency: a faint red over white.
    EXPECT_TRUE(Near(inside, 0xFF000000u | (255 << 16) | ((255 * 229 / 255) << 8) | (255 * 229 / 255), 3))
        << Hex(inside);
    // A little right of and below the top left corner, as y falls downwards. The handle is solid
    // red, unlike the faint tint, and the mask drops alpha.
    EXPECT_EQ(PixelAt({r.left + 25, r.top - 25}) & 0xFFFFFF, 0xFF0000u) << "corner handle";
    // The first argument of SetReferenceHighlight is a position in this list: setting position 1
    // leaves two entries, 0 and 1.
    EXPECT_EQ(grid.referenceHighlights.size(), 2u);
}

TEST_F(GridPaint, TheSheetPictureIsTiledBehindTheCells)
{
    Platform::ImageSurface tile(30, 20);
    // Already in the image's order, so it does not go through Argb, here or in the comparison
    // below.
    tile.Fill(0xFF3366CC);
    const std::vector<std::uint8_t> png = tile.PngBytes();
    sheet->SetBackgroundPicture(png);
    // A grid line over a sample point would spoil the comparison, as the points are fixed image
    // pixels and not worked out from cells.
    Settings([](Spreadsheet::DataView& v) { v.SetDisplayGridlines(false); });
    Show();
    const Platform::ImageSurface& image = Paint();
    // Both points lie further from the image's corner than the 30 by 20 tile reaches, so a picture
    // drawn once in that corner would not cover them.
    for (const Platform::IntPoint p : {Platform::IntPoint{100, 100}, Platform::IntPoint{500, 300}})
        EXPECT_TRUE(Near(image.Pixel(p.x, p.y), 0xFF3366CC)) << Hex(image.Pixel(p.x, p.y));
}

TEST(GridPaintPicture, BytesThatDoNotDecodeLeaveThePlainBackground)
{
    CGridFixture damaged;
    // Four bytes are shorter than the signature of a PNG alone, so there is no image to be had
    // from them.
    damaged.sheet->SetBackgroundPicture({1, 2, 3, 4});
    damaged.Show();
    EXPECT_EQ(damaged.window.Paint().Pixel(300, 200), Argb(0xFFFFFF));
}

TEST_F(GridPaint, HeadersOffDrawNoHeaderFrames)
{
    Settings([](Spreadsheet::DataView& v) { v.SetDisplayHeadings(false); });
    auto& grid = Show();
    grid.Select(Cell("A1"), Cell("A1"), 0);
    Paint();
    // Without headers the top-left pixel is the selection frame, not a band.
    EXPECT_NE(PixelAt({2, -2}), Argb(0xF0F0F0));
    // Without the band of row headers, column A starts at the very edge of the window.
    EXPECT_EQ(grid.RangeToRect(Cell("A1")).left, 0);
}

TEST_F(GridPaint, TheCopyMarqueeStandsInForTheFrameAndMovesEveryTick)
{
    Put("B2", 1.0);
    auto& grid = Show();
    // The selection is made with a click through the window, where other tests call Select, so the
    // frame is checked as it looks in a window being used.
    window.LButtonDown(Middle(Cell("B2")));
    window.LButtonUp(Middle(Cell("B2")));
    // Inside the fill handle at the frame's bottom-right corner.
    const CRect b2 = grid.RangeToRect(Cell("B2"));
    // Adding to bottom moves up, so the point is inside the corner on both axes.
    const CPoint handle{b2.right - 30, b2.bottom + 30};
    Paint();
    EXPECT_EQ(PixelAt(handle), Argb(0xBF6408)) << "the focused frame's handle";
    // Key 67 is C; with the first flag set it starts a copy, as the next check confirms.
    window.KeyDown(67, {true, false});
    ASSERT_TRUE(grid.CopyMarqueeOn());
    // The offset each paint draws with.
    std::vector<int> offsets{grid.MarqueeDashOffset()};
    Paint();
    EXPECT_EQ(PixelAt(handle), Argb(0xFFFFFF)) << "the marquee stands in for the frame";
    // Only a paint lies between the first two readings, yet they are 0 and 30, so it is painting
    // that moves the offset on. The tick's part is to ask for the repaint.
    for (int tick = 0; tick < 7; ++tick) {
        offsets.push_back(grid.MarqueeDashOffset());
        // Emptied first, so that whatever is found after the clock moves was asked for by the
        // tick.
        window.ClearInvalidations();
        clock.Advance(200);
        EXPECT_FALSE(window.Invalidations().empty()) << "the tick repaints";
        Paint();
    }
    // The offset goes up by 30 a paint and starts again after 180, seven steps in all. The eighth
    // reading is therefore 0 again.
    EXPECT_EQ(offsets, (std::vector<int>{0, 30, 60, 90, 120, 150, 180, 0}));
    // Key 27 is Escape. The last paint had moved the offset on from 0, so the 0 below shows that
    // ending the marquee resets it.
    window.KeyDown(27);
    EXPECT_FALSE(grid.CopyMarqueeOn());
    EXPECT_EQ(grid.MarqueeDashOffset(), 0);
}

// A small book through the XML format: frozen panes, merges, borders,
// fills, a data bar, icons, comments, wrapped and rotated text and two
// selected ranges.
TEST(GridGolden, ASmallBookMatchesItsReferenceImage)
{
    CGridFixture f(480, 260);
    Spreadsheet::Book& source = *f.book;
    Spreadsheet::Datasheet& s = *f.sheet;
    auto put = [&](const char* a1, const _st_variant& v) -> Spreadsheet::Cell& { return f.Put(a1, v); };
    // Hands a fresh style to the given change and returns its index in the source book, so each
    // cell's format can be written where the cell is filled.
    auto format = [&](auto change) {
        Spreadsheet::Style style;
        change(style);
        return source.Styles().FindOrAdd(style);
    };
    put("A1", u"Region").SetStyle(format([&](Spreadsheet::Style& st) {
        st.SetFill(source.Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Color::FromRgb(0xF2D9C4))));
    }), false);
    put("B1", u"Sales");
    put("C1", u"Merged heading");
    s.Merge(CGridFixture::Cell("C1:D1"));
    put("A2", u"North");
    put("B2", 120.0);
    put("A3", u"South");
    put("B3", 80.0);
    put("A4", u"East");
    put("B4", 40.0).SetStyle(format([&](Spreadsheet::Style& st) {
        st.SetBorder(source.Borders().FindOrAdd(Spreadsheet::Border(2, Spreadsheet::Color::FromRgb(0x000000))));
    }), false);
    put("C3", u"Wrapped text in a cell").SetStyle(format([](Spreadsheet::Style& st) { st.SetWrap(true); }), false);
    put("D3", u"Turned").SetStyle(format([](Spreadsheet::Style& st) { st.SetRotation(45); }), false);
    // Rows count from 0 here, so this is row 3, which needs the height for its wrapped and turned
    // text.
    s.GetRows().SetHeight(2, 2, 600);
    put("E2", u"Note");
    namespace CF = Spreadsheet::ConditionalFormatting;
    auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(f.app->GetFactory().CreateItem());
    item->Ranges() = {CGridFixture::Cell("B2:B4")};
    s.GetConditionalFormats().Add(item);
    auto* bar = f.app->GetFactory().CreateDataBar();
    bar->color = Spreadsheet::Color::FromRgb(0xC08040);
    item->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(bar));
    put("E3", 1.0);
    put("E4", 5.0);
    put("E5", 9.0);
    auto icons = Spreadsheet::SharedPtr<CF::Item>::Adopt(f.app->GetFactory().CreateItem());
    icons->Ranges() = {CGridFixture::Cell("E3:E5")};
    s.GetConditionalFormats().Add(icons);
    auto* set = f.app->GetFactory().CreateIconSet();
    set->icons = 1;
    // The thresholds 0, 4 and 8 part the values 1, 5 and 9, so E3, E4 and E5 each fall in a band
    // of their own.
    for (double threshold : {0.0, 4.0, 8.0}) {
        auto point = Spreadsheet::SharedPtr<CF::ValueObject>::Adopt(new CF::ValueObject);
        point->type = CF::ValueObject::TypeNumber;
        point->value = _st_variant(threshold);
        point->value32 = 1;
        set->Values().Insert(point);
    }
    icons->GetRules().Add(Spreadsheet::SharedPtr<CF::Rules::Rule>::Adopt(set));
    // Row 1 and column 4 counted from 0 are E2, the cell that holds "Note".
    s.AttachComment(*s.GetCell(1, 4, true), Spreadsheet::MakeShared<Spreadsheet::Comment>());
    // View settings are reached through a window of the book, one view for a sheet, so the book
    // needs a window before panes can be frozen or ranges selected.
    source.GetWindows().Add(f.app->GetFactory().CreateWindow(source));
    auto* settings = Spreadsheet::Cast::To<Spreadsheet::DataView>(source.GetWindows().Item(0u)->View(&s));
    ASSERT_NE(settings, nullptr);
    settings->SetFrozenRows(1);
    settings->SetFrozenColumns(1);
    auto* pane = Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(settings->ActivePane().Get());
    ASSERT_NE(pane, nullptr);
    Spreadsheet::Vba::Controls::RangeList selection;
    selection.ranges = {CGridFixture::Cell("A2:B3"), CGridFixture::Cell("D4:E5")};
    // The active and focus cells are the two corners of the first selected range, A2:B3.
    pane->activeCell = CGridFixture::Cell("A2");
    pane->focusCell = CGridFixture::Cell("B3");
    pane->SetSelection(selection);

    // From here on the copy read back from XML is used. Whatever the format loses is missing from
    // the picture, so the reference image checks writing and reading as well as painting.
    auto loaded = grid_test::ThroughXml(*f.app, source);
    auto* shown = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(loaded->GetSheets().Item(0u));
    ASSERT_NE(shown, nullptr);
    auto* loadedSettings = Spreadsheet::Cast::To<Spreadsheet::DataView>(loaded->GetWindows().Item(0u)->View(shown));
    ASSERT_NE(loadedSettings, nullptr);
    EXPECT_EQ(loadedSettings->FrozenRows(), 1);
    // Settings and layout both come from the loaded book and are in the model before Show, which
    // then takes the loaded sheet in place of the fixture's own.
    f.model->SetViewModel(loadedSettings);
    auto* loadedPane =
        Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::DatasheetLayout>(loadedSettings->ActivePane().Get());
    ASSERT_NE(loadedPane, nullptr);
    f.model->SetLayout(loadedPane);
    auto& grid = f.Show(shown);
    // Both selected ranges have come through the file and reached the view.
    EXPECT_EQ(grid.Layout()->Selection().ranges.size(), 2u);
    const Platform::ImageSurface& image = f.window.Paint();
    // The variable names the data folder. Without it the path is relative, and the test has to be
    // run from the directory that contains views.
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    const std::string folder = std::string(data ? data : "views/tests/data") + "/golden";
    // The comparison returns a text that is empty when the images agree within the tolerance, so a
    // mismatch shows up in the failure message.
    EXPECT_EQ(Platform::CompareWithGolden(image, folder, "grid_book", Platform::RenderTolerance()), "");
    // The loaded book is declared after the fixture and so is destroyed before it. The form is
    // detached and the model lets go of the sheet and settings first, or it would be left pointing
    // into a book that is gone.
    f.app->GetClipboard().Clear();
    f.form.Detach();
    f.model->SetSheet(nullptr);
    f.model->SetViewModel(nullptr);
}
