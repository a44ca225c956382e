/*
 * Checks the device context that takes drawing calls in thousandths of an inch, with y growing
 * upwards, and passes them to a canvas that counts in pixels or, for a PDF page, in those units
 * already. Most tests draw through the context on a small image and read pixels back; others
 * compare converted points, font heights and text extents. At 96 dpi a unit is 0.096 pixel, which
 * is where coordinates such as 105 for pixel 10 come from. Font and object selections nest:
 * selecting null goes back to the previous one, so each selection needs its matching null before
 * the font dies.
 */
#include "drawing/DeviceContext.h"
#include "foundation/Units.h"

#include "DrawingTestSupport.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using DrawingLib::CDeviceContext;
using drawing_test::Rgb;

namespace {

// An image canvas at the headless 96 dpi and its device context.
struct PixelTarget {
    // The order of these members matters: the canvas draws on the image and the context draws on
    // the canvas, so they are built in this order and destroyed in reverse.
    Platform::ImageSurface image;
    std::unique_ptr<Platform::Canvas> canvas;
    CDeviceContext dc;
    PixelTarget(int width, int height, double zoom = 1.0)
        : image(width, height), canvas(Platform::Canvas::ForImage(image)), dc(canvas.get(), zoom)
    {
    }
};

// A PDF page: a canvas that already counts in thousandths of an inch.
struct PaperTarget {
    // Declared first because the document is opened with it, and the document in turn must exist
    // before the context can be given its page.
    std::string path;
    Platform::PdfDocument document;
    CDeviceContext dc;
    explicit PaperTarget(const std::string& name)
        : path((std::filesystem::temp_directory_path() / name).string()), document(path, 2.0, 2.0),
          dc(&document.Page(), 1.0)
    {
    }
    ~PaperTarget() { std::filesystem::remove(path); }
};

// Pixels of the image differing from white.
int InkedPixels(const Platform::ImageSurface& image)
{
    int inked = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            inked += Rgb(image, x, y) != 0xFFFFFF;
    return inked;
}

// Compares sizes first, so that no pixel is read outside the smaller image, and then whole pixel
// values.
bool SameImage(const Platform::ImageSurface& a, const Platform::ImageSurface& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST(DeviceContextConversion, PointsBecomePixelsUnlessTheCanvasCountsInUnits)
{
    PixelTarget screen(10, 10);
    // 1000 units are 96 pixels at 96 dpi, and y changes sign because pixels count downwards. On
    // paper the point comes back unchanged, sign included.
    EXPECT_EQ(screen.dc.ConvertPoint({1000, -1000}), (CPoint{96, 96}));
    EXPECT_FALSE(screen.dc.InDeviceUnits());

    PaperTarget paper("brindle-dc-points.pdf");
    EXPECT_TRUE(paper.dc.InDeviceUnits());
    EXPECT_EQ(paper.dc.ConvertPoint({1000, -1000}), (CPoint{1000, -1000}));
    EXPECT_EQ(paper.dc.ConvertRectGrow({4, 0, 16, -10}), (CRect{4, 0, 16, -10}));
}

TEST(DeviceContextConversion, GrowAndExactRulesAt96Dpi)
{
    PixelTarget screen(10, 10);
    struct Case {
        CRect units, grow, exact;
    };
    // In the first row the edges 4 and 16 fall at 0.384 and 1.536 pixels. Growing takes in every
    // pixel touched, 0 to 2. The exact rule keeps the size instead: 12 units are 1.152 pixels, so
    // the result is one pixel wide. The last row falls on whole pixels, where both agree.
    const std::vector<Case> cases = {
        {{4, 0, 16, -10}, {0, 0, 2, 1}, {0, 0, 1, 1}},
        {{0, 0, 10, -10}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {{1000, -1000, 2000, -3000}, {96, 96, 192, 288}, {96, 96, 192, 288}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen.dc.ConvertRectGrow(c.units), c.grow) << c.units.left << "," << c.units.right;
        EXPECT_EQ(screen.dc.ConvertRectExact(c.units), c.exact) << c.units.left << "," << c.units.right;
    }
}

TEST(DeviceContextConversion, OriginMovesDrawingAndWindowOriginAnswersInUnits)
{
    PixelTarget screen(40, 40);
    screen.dc.SetOrigin({1000 / 96 * 10, 0}); // 100 units: 10 pixels
    // 105 units are 10.08 pixels, so the square covers ten pixels each way and begins at column 10
    // because of the origin.
    screen.dc.FillRect({0, 0, 105, -105}, 0x000000);
    EXPECT_EQ(Rgb(screen.image, 9, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(screen.image, 10, 5), 0x000000u);

    // Returns the previous window origin, still zero although SetOrigin was called: the two are
    // separate. 1000 and 500 units are whole pixels, 96 and 48, so reading them back loses
    // nothing.
    EXPECT_EQ(screen.dc.SetWindowOrg({1000, -500}), (CPoint{0, 0}));
    EXPECT_EQ(screen.dc.GetWindowOrg(), (CPoint{1000, -500}));
    EXPECT_EQ(screen.dc.SetWindowOrg({0, 0}), (CPoint{1000, -500}));
}

TEST(DeviceContextConversion, StyledLinesIgnoreTheOriginAndAddTheBase)
{
    PixelTarget screen(40, 40);
    // 2000 units are 192 pixels, far off this 40 x 40 image: were the origin applied, nothing
    // would land on it.
    screen.dc.SetOrigin({2000, -2000});
    // Base (10, 10) px, line 0..10 px to the right: 1 px wide, square caps.
    screen.dc.DrawStyledLine({105, -105}, {0, 0}, {105, 0}, 10, 0x0000FF, 0);
    EXPECT_EQ(Rgb(screen.image, 15, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(screen.image, 15, 11), 0xFFFFFFu);
    EXPECT_EQ(InkedPixels(screen.image), 11); // 10 pixels long, half a pixel of cap at each end
}

TEST(DeviceContextFonts, FontHeightFollowsResolutionAndZoom)
{
    struct Case {
        double zoom;
        int expected;
    };
    // Ten points are 13.33 pixels, and the fraction is dropped at each zoom: 6.67 gives -6 and
    // 26.67 gives -26. At zoom 0.01 the height would vanish to 0, and 1 is returned instead; only
    // a size of 0 gives 0.
    for (const Case& c : std::vector<Case>{{1.0, -13}, {0.5, -6}, {0.01, 1}, {2.0, -26}}) {
        PixelTarget screen(1, 1, c.zoom);
        EXPECT_EQ(screen.dc.GetFontHeight(10), c.expected) << c.zoom;
    }
    PixelTarget screen(1, 1, 0.5);
    EXPECT_EQ(screen.dc.GetFontHeight(0), 0);
    // A file's size of 2^31 - 1 points is held to a hundred inches.
    PixelTarget plain(1, 1);
    const int inches100 = 100 * Utils::GetScreenDpi(false);
    EXPECT_EQ(plain.dc.GetFontHeight(2147483647), -inches100);
    // Written as a subtraction because 2147483648 does not fit an int. A negative size gives a
    // positive height, held to the same limit.
    EXPECT_EQ(plain.dc.GetFontHeight(-2147483647 - 1), inches100);
    PaperTarget paper("brindle-dc-font.pdf");
    // Ten points are 138.9 thousandths of an inch, rounded here to 139.
    EXPECT_EQ(paper.dc.GetFontHeight(10), -139);
}

TEST(DeviceContextFills, TransparencyByteBlendsAndZeroIsOpaque)
{
    PixelTarget screen(20, 10);
    // The top byte is transparency, not opacity, above a 0x00BBGGRR colour: blue at 0x80 has an
    // opacity of 0x7F. Over white that leaves red and green at about 128 and blue at full.
    screen.dc.FillRect({0, 0, 105, -105}, 0x80FF0000);
    const std::uint32_t blended = Rgb(screen.image, 5, 5);
    EXPECT_NEAR(int((blended >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(blended & 0xFF, 0xFFu);
    screen.dc.FillRect({105, 0, 208, -105}, 0x00FF0000);
    EXPECT_EQ(Rgb(screen.image, 15, 5), 0x0000FFu);
    // Both conversions in one value: 255 - 0x80 = 0x7F becomes the alpha, and red and blue change
    // places.
    EXPECT_EQ(DrawingLib::ToArgb(0x80FF0000), 0x7F0000FFu);
}

TEST(DeviceContextFills, FocusRectangleInvertsTwiceBackOrDrawsInItsColour)
{
    PixelTarget screen(30, 20);
    screen.dc.FillRect({0, 0, 156, -208}, 0x000000); // left half black
    Platform::ImageSurface before(30, 20);
    // The expected picture is painted by the canvas directly, in pixels, so it does not depend on
    // the unit conversion under test.
    Platform::Canvas::ForImage(before)->FillRect({0, 0, 15, 20}, 0x000000);
    ASSERT_TRUE(SameImage(screen.image, before));

    const CRect frame{52, -52, 260, -156}; // pixels 5..25 x 5..15
    // Colour 0 does not mean black here but inverting what is underneath, which is why a second
    // identical call takes the frame away again.
    screen.dc.DrawFocusRect(frame, 0);
    EXPECT_EQ(Rgb(screen.image, 5, 5), 0xFFFFFFu);  // on black: turned white
    EXPECT_EQ(Rgb(screen.image, 6, 5), 0x000000u);  // the dotted gap
    EXPECT_EQ(Rgb(screen.image, 23, 5), 0x000000u); // on white: turned black
    EXPECT_EQ(Rgb(screen.image, 10, 10), 0x000000u); // inside untouched
    screen.dc.DrawFocusRect(frame, 0);
    EXPECT_TRUE(SameImage(screen.image, before));

    PixelTarget red(30, 20);
    red.dc.DrawFocusRect(frame, 0x0000FF);
    EXPECT_EQ(Rgb(red.image, 23, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(red.image, 24, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(red.image, 5, 13), 0xFF0000u);
    EXPECT_EQ(Rgb(red.image, 25, 6), 0xFFFFFFu); // nothing beyond the right edge
    // The outline has 2 * (20 + 10) - 4 = 56 pixels, the corners counted once, and half of them
    // are drawn.
    EXPECT_EQ(InkedPixels(red.image), 28); // every other pixel of a 20 x 10 outline
}

TEST(DeviceContextFills, HatchesLeaveTheBackgroundShowing)
{
    PixelTarget screen(16, 16);
    // 167 units are 16 pixels, so the fill covers 2 x 2 pattern cells: 4 cells of 8 rows with one
    // pixel each make 32. The dark pattern below inks half of the 256 pixels.
    screen.dc.FillRectBackwardDiagonal({0, 0, 167, -167}, 0x000000);
    EXPECT_EQ(InkedPixels(screen.image), 32); // one pixel in each row of each 8 x 8 cell
    EXPECT_EQ(Rgb(screen.image, 7, 0), 0u);
    EXPECT_EQ(Rgb(screen.image, 0, 7), 0u);
    PixelTarget dark(16, 16);
    dark.dc.FillRectDarkUpwardDiagonal({0, 0, 167, -167}, 0x000000);
    EXPECT_EQ(InkedPixels(dark.image), 128);
}

namespace {

// Overrides one sibling of each pair; the other must reach it.
class OverridingContext : public CDeviceContext {
public:
    using CDeviceContext::CDeviceContext;
    // Records what reaches the overridden call and draws nothing. Overriding one overload hides
    // the others of that name in C++, so the using declarations bring them back.
    std::vector<std::u16string> texts;
    int fontSelections = 0;
    bool TextOut(int, int, const char16_t* chars, int length) override
    {
        texts.emplace_back(chars, length);
        return true;
    }
    using CDeviceContext::TextOut;
    // Counts the call and passes it on, so that the font really gets selected.
    void SelectFont(Platform::Font* font) override
    {
        ++fontSelections;
        CDeviceContext::SelectFont(font);
    }
    using CDeviceContext::SelectFont;
};

} // namespace

TEST(DeviceContextSelection, StacksNestAndNullOnEmptyChangesNothing)
{
    PixelTarget screen(4, 4);
    Platform::Canvas& canvas = *screen.canvas;
    Platform::Font* initial = canvas.SelectedFont();
    Platform::Font a({u"Arial", -13}), b({u"Calibri", -13});

    screen.dc.SelectFont(nullptr);
    EXPECT_EQ(canvas.SelectedFont(), initial);
    screen.dc.SelectFont(&a);
    screen.dc.SelectObject(b); // fonts reach the object stack too
    EXPECT_EQ(canvas.SelectedFont(), &b);
    screen.dc.SelectObject(nullptr);
    EXPECT_EQ(canvas.SelectedFont(), &a);
    // The font stack is now a, b, a from the bottom up. Three nulls step back through b and a to
    // the initial font, and the one after that finds the stack empty and changes nothing.
    screen.dc.SelectFont(&b);
    screen.dc.SelectFont(&a);
    screen.dc.SelectFont(nullptr);
    EXPECT_EQ(canvas.SelectedFont(), &b);
    screen.dc.SelectFont(nullptr);
    screen.dc.SelectFont(nullptr);
    EXPECT_EQ(canvas.SelectedFont(), initial);
    screen.dc.SelectFont(nullptr);
    EXPECT_EQ(canvas.SelectedFont(), initial);

    // Deeper than a handful: each level still comes back in order.
    std::vector<std::unique_ptr<Platform::Font>> fonts;
    for (int i = 0; i < 9; ++i) {
        fonts.push_back(std::make_unique<Platform::Font>(Platform::FontSpec{u"Arial", -10.0 - i}));
        screen.dc.SelectFont(fonts.back().get());
    }
    // Looks before it pops: at i = 8 the last font is still selected, and each null uncovers the
    // one before it.
    for (int i = 8; i >= 0; --i) {
        EXPECT_EQ(canvas.SelectedFont(), fonts[static_cast<std::size_t>(i)].get()) << i;
        screen.dc.SelectFont(nullptr);
    }
    EXPECT_EQ(canvas.SelectedFont(), initial);
}

TEST(DeviceContextSelection, SiblingOperationsGoThroughTheOverridableOnes)
{
    Platform::ImageSurface image(4, 4);
    auto canvas = Platform::Canvas::ForImage(image);
    OverridingContext dc(canvas.get(), 1.0);
    DrawingLib::IDeviceContext& base = dc;
    // Called through the interface with a string and no length. The record shows that it arrives
    // at the overridden call with its length filled in, since a length of 0 would have been stored
    // as an empty text.
    base.TextOut(0, 0, std::u16string(u"wide string"));
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0], u"wide string");
    Platform::Font font({u"Arial", -13});
    // Takes the font by reference and must end up in the override that takes a pointer.
    base.SelectFont(font);
    EXPECT_EQ(dc.fontSelections, 1);
    EXPECT_EQ(canvas->SelectedFont(), &font);
    base.SelectFont(nullptr);
}

TEST(DeviceContextText, LengthZeroMeansTheWholeTextAndNarrowTextIs1252)
{
    auto render = [](auto draw) {
        // Kept on the heap so that the image and canvas stay at the addresses the canvas and
        // context hold when the target is returned.
        auto target = std::make_unique<PixelTarget>(60, 20);
        Platform::Font font({u"Arial", -13});
        target->dc.SelectFont(&font);
        draw(target->dc);
        target->dc.SelectFont(nullptr);
        return target;
    };
    auto whole = render([](CDeviceContext& dc) { dc.TextOut(10, -10, u"Caf\u00e9", 4); });
    auto zero = render([](CDeviceContext& dc) { dc.TextOut(10, -10, u"Caf\u00e9", 0); });
    // Byte 0xE9 is the same accented e in code page 1252 as U+00E9, so the narrow text must give
    // identical pixels.
    auto narrow = render([](CDeviceContext& dc) { dc.TextOut(10, -10, "Caf\xe9", 0); });
    // Stops before the accented letter and must look different, which shows that the comparisons
    // above are able to fail.
    auto prefix = render([](CDeviceContext& dc) { dc.TextOut(10, -10, u"Caf\u00e9", 3); });
    EXPECT_GT(InkedPixels(whole->image), 0);
    EXPECT_TRUE(SameImage(whole->image, zero->image));
    EXPECT_TRUE(SameImage(whole->image, narrow->image));
    EXPECT_FALSE(SameImage(whole->image, prefix->image));
}

TEST(DeviceContextText, FacesMapToTheirMetricTwinsWithoutKerning)
{
    EXPECT_EQ(Platform::Font({u"Calibri", -13}).ResolvedFamily(), "Carlito");
    EXPECT_EQ(Platform::Font({u"Arial", -13}).ResolvedFamily(), "Liberation Sans");
    EXPECT_EQ(Platform::Font({u"Times New Roman", -13}).ResolvedFamily(), "Liberation Serif");
    EXPECT_EQ(Platform::Font({u"Cambria", -13}).ResolvedFamily(), "Caladea");

    PixelTarget screen(4, 4);
    for (const char16_t* face : {u"Arial", u"Calibri"}) {
        Platform::Font font({face, double(screen.dc.GetFontHeight(11))});
        screen.dc.SelectFont(&font);
        // "AV" is a pair that kerning would draw closer together, so its width equals the sum of
        // both letters only when kerning is off.
        const CSize av = screen.dc.GetTextExtent(u"AV"), a = screen.dc.GetTextExtent(u"A"),
                    v = screen.dc.GetTextExtent(u"V");
        screen.dc.SelectFont(nullptr);
        EXPECT_GT(a.cx, 0);
        EXPECT_NEAR(av.cx, a.cx + v.cx, 1);
        // In pixels, before the conversion back to units rounds.
        Platform::Canvas& canvas = *screen.canvas;
        canvas.SelectFont(&font);
        EXPECT_EQ(canvas.TextExtent(u"AV").cx, canvas.TextExtent(u"A").cx + canvas.TextExtent(u"V").cx);
        EXPECT_EQ(canvas.TextExtent(u"AV").cy, canvas.TextExtent(u"A").cy);
    }
}

TEST(DeviceContextText, FixedMetricsGiveExactExtents)
{
    PixelTarget screen(4, 4);
    // The switch is not tied to this target, so it is turned off again at the end for the tests
    // that measure real fonts.
    Platform::UseFixedTextMetrics(true);
    Platform::Font ten({u"Calibri", double(screen.dc.GetFontHeight(10))}), eight({u"Calibri", double(screen.dc.GetFontHeight(8))});
    screen.canvas->SelectFont(&ten);
    // Three characters of 7 pixels at ten points; at eight points they are 6 pixels each, 18
    // together.
    EXPECT_EQ(screen.canvas->TextExtent(u"abc"), (Platform::IntSize{21, 16}));
    screen.canvas->SelectFont(&eight);
    EXPECT_EQ(screen.canvas->TextExtent(u"abc"), (Platform::IntSize{18, 14}));
    Platform::UseFixedTextMetrics(false);
}

TEST(DeviceContextText, CellHeightsAndEscapement)
{
    PixelTarget screen(80, 80);
    Platform::Canvas& canvas = *screen.canvas;
    // A positive height is the cell height: ascent plus descent.
    for (int cell : {14, 20, 33}) {
        Platform::Font font({u"Arial", double(cell)});
        canvas.SelectFont(&font);
        EXPECT_NEAR(canvas.TextExtent(u"Hg").cy, cell, 1) << cell;
    }
    // 90 degrees counter-clockwise: the line runs upwards from its origin.
    Platform::FontSpec wanted{u"Arial", -16};
    // Counted in tenths of a degree.
    wanted.escapement = 900;
    Platform::Font rotated(wanted);
    screen.dc.SelectFont(&rotated);
    // An opaque background could ink the whole text box; the bounds below are meant to come from
    // the glyphs alone.
    screen.dc.SetBkMode(Platform::kTransparentBackground);
    screen.dc.TextOut(208, -729, u"HHHHH"); // origin (20, 70) px
    screen.dc.SelectFont(nullptr);
    // Start the wrong way round, so that the first inked pixel sets all four bounds.
    int top = 80, bottom = 0, left = 80, right = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (Rgb(screen.image, x, y) != 0xFFFFFF) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // A line running upwards is much taller than it is wide. It stays above its origin at y = 70
    // and, since the top of the letters now faces left, to the right of x = 20.
    EXPECT_GT(bottom - top, 2 * (right - left));
    EXPECT_LE(bottom, 70);
    EXPECT_GE(left, 20);
}
