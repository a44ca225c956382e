/*
 * Checks how icons and pictures are looked up, sized, placed, painted and decoded. The drawing
 * tests paint on small in-memory surfaces through a device context, then compare pixels, the box
 * of non-white pixels or a golden image. Device-context rectangles are in thousandths of an inch
 * with y falling below zero, so at 96 dpi 1000 units are 96 pixels and {0, 0, 417, -417} covers 40
 * by 40 pixels. Custom pictures need a current application and painter, which the fixture installs
 * for one test and then removes. The decoding tests build headers by hand or damage sample files
 * to see what is refused.
 */
#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/DrawingHelpers.h"
#include "drawing/Image.h"
#include "drawing/ScreenDefaults.h"

#include "DrawingTestSupport.h"
#include "model/Application.h"
#include "model/ColorConversion.h"
#include "platform/Canvas.h"
#include "platform/Picture.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

using DrawingLib::CDeviceContext;
using drawing_test::Rgb;
namespace Image = DrawingLib::Image;

namespace {

// A file that cannot be opened gives an empty vector and no error, so callers assert that the
// bytes are not empty before they decode them.
std::vector<std::uint8_t> ReadSample(const std::string& name)
{
    // Binary mode keeps line-end bytes from being translated on Windows, which would damage the
    // pictures.
    std::ifstream in(drawing_test::DataFolder() + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture of vertical stripes of the given colours (0x00RRGGBB), each
// `stripe` pixels wide, as PNG bytes.
std::vector<std::uint8_t> StripedPng(int stripe, int height, const std::vector<std::uint32_t>& colours)
{
    // The width follows from the list: four colours at 16 pixels give a 64-pixel picture.
    Platform::ImageSurface image(stripe * int(colours.size()), height);
    auto canvas = Platform::Canvas::ForImage(image);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t c = colours[i];
        // The canvas takes colours with red in the low byte, so red and blue change places:
        // 0xFF0000 becomes 0x0000FF, while green stays where it is.
        const std::uint32_t colorref = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        canvas->FillRect({int(i) * stripe, 0, int(i + 1) * stripe, height}, colorref);
    }
    return image.PngBytes();
}

// One black stripe as wide as the picture; black lets InkBox find its edges against the white
// surface.
std::vector<std::uint8_t> SolidPng(int width, int height) { return StripedPng(width, height, {0x000000}); }

// The smallest rectangle holding every non-white pixel: left, top, right, bottom.
Platform::IntRect InkBox(const Platform::ImageSurface& image)
{
    // The box starts inside out, so the first inked pixel sets all four sides. An image without
    // ink keeps right and bottom at 0, which the tests use as the sign that nothing was drawn.
    Platform::IntRect box{image.Width(), image.Height(), 0, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (Rgb(image, x, y) != 0xFFFFFF) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // Right and bottom lie one past the last inked pixel, so right minus left is the
                // width.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Walks the size of the first image only, so the second must be at least as large; the callers
// pass surfaces of equal size.
bool SamePixels(const Platform::ImageSurface& a, const Platform::ImageSurface& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

// The application with the given custom pictures, and the program's painter.
class CustomImagesFixture : public ::testing::Test {
protected:
    // Installs the shared state in the order the tests need it: the application, which owns the
    // list of custom pictures, then the painter, then an empty picture cache, so that nothing
    // cached under the same id by an earlier test is found.
    void SetUp() override
    {
        application = new Spreadsheet::Application();
        Spreadsheet::Application::SetInstance(application);
        // Gives up the reference held since creation. From here the installed instance keeps the
        // application alive, and the raw pointer is good until TearDown removes that instance.
        application->Release();
        Image::CPainter::SetInstance(std::make_shared<Image::CPainterGdiPlus>());
        Image::ClearCustomImages();
    }
    // Undoes SetUp in reverse, so the cached pictures go while the application they came from is
    // still installed.
    void TearDown() override
    {
        Image::ClearCustomImages();
        Image::CPainter::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }
    // Returns the id under which the picture can be drawn, measured or fetched. The bytes are not
    // decoded here, so a broken picture gets an id as well.
    std::uint32_t Add(const std::u16string& name, std::vector<std::uint8_t> bytes)
    {
        return application->GetCustomIcons().Add(name, std::make_shared<Image::CEncodedPicture>(std::move(bytes)));
    }
    Spreadsheet::Application* application = nullptr;
};

} // namespace

// A lookup without an icon still answers a usable entry of 16 by 16, so a caller can read the size
// without testing the icon first. Ids 174 and 175 are the gaps that the test of all bound ids
// skips.
TEST(ImageRegistry, UnboundIdsAnswerNoIconAtSixteen)
{
    Image::CRegistry& registry = Image::CRegistry::Instance();
    for (std::uint32_t id : {174u, 175u, 500u, 49999u}) {
        const Image::IconEntry& entry = registry.Lookup(id);
        EXPECT_EQ(entry.icon, nullptr) << id;
        EXPECT_EQ(entry.width, 16) << id;
        EXPECT_EQ(entry.height, 16) << id;
    }
}

TEST(ImageRegistry, LoadsEachSizeOnceAndKeepsFailures)
{
    std::map<std::pair<int, int>, int> loads;
    // A registry of its own with a counting loader, since the shared instance may already hold
    // these icons. Calls are counted per resource and size, before the loader decides whether to
    // fail.
    Image::CRegistry registry([&loads](int resource, int size) {
        ++loads[{resource, size}];
        return resource == 15017 ? nullptr : Platform::LoadIconResource(resource, size);
    });
    EXPECT_EQ(registry.Lookup(4).width, 16);
    EXPECT_EQ(registry.Lookup(5).width, 32);
    EXPECT_EQ(registry.Lookup(5).icon->Width(), 32);
    registry.Lookup(4);
    // Ids 4 and 5 share resource 15044 at 16 and 32 pixels. Each was looked up twice, yet each
    // size was loaded once.
    EXPECT_EQ(loads[std::make_pair(15044, 16)], 1);
    EXPECT_EQ(loads[std::make_pair(15044, 32)], 1);

    EXPECT_EQ(registry.Lookup(2).icon, nullptr); // resource 15017 fails here
    EXPECT_EQ(registry.Lookup(2).width, 16);
    registry.Lookup(2);
    // The failed load is remembered too: the second and third lookups of id 2 do not call the
    // loader again.
    EXPECT_EQ(loads[std::make_pair(15017, 16)], 1);
}

TEST(ImageRegistry, EveryBoundIdLoadsAnImageOfItsSize)
{
    Image::CRegistry& registry = Image::CRegistry::Instance();
    for (std::uint32_t id = 0; id < Image::kBuiltinImageCount; ++id) {
        if (id == 174 || id == 175)
            continue;
        const Image::IconEntry& entry = registry.Lookup(id);
        // Stops the test at a missing icon, because the lines below read through the pointer.
        ASSERT_NE(entry.icon, nullptr) << id;
        EXPECT_TRUE(entry.width == 16 || entry.width == 32) << id;
        EXPECT_EQ(entry.icon->Width(), entry.width) << id;
        EXPECT_EQ(entry.icon->Height(), entry.height) << id;
    }
    EXPECT_EQ(DrawingLib::GetImageSizeById(5), 32);
    EXPECT_EQ(DrawingLib::GetImageSizeById(35), 16);
}

TEST(ImageRegistry, RibbonImagesByResourceNumberAreItsThirtyTwoPixelIcons)
{
    Image::CRegistry& registry = Image::CRegistry::Instance();
    // The ribbon's buttons: Open, Save, Save disabled, About, Calculate, Find.
    for (std::uint32_t resource : {15090u, 15091u, 15110u, 15010u, 15011u, 15175u}) {
        const Image::IconEntry& entry = registry.Lookup(resource);
        ASSERT_NE(entry.icon, nullptr) << resource;
        EXPECT_EQ(entry.width, 32) << resource;
        EXPECT_EQ(entry.icon->Width(), 32) << resource;
        EXPECT_EQ(DrawingLib::GetImageSizeById(resource), 32) << resource;
    }
    // The same picture as the built-in id bound to that resource (OPEN.32).
    Platform::ImageSurface byResource(40, 40), byId(40, 40);
    auto first = Platform::Canvas::ForImage(byResource);
    CDeviceContext resourceDc(first.get(), 1.0);
    // Flags 0 put the icon at the top left in both images, so the two can be compared pixel by
    // pixel.
    DrawingLib::DrawImageById(15090, resourceDc, {0, 0, 417, -417}, 0);
    auto second = Platform::Canvas::ForImage(byId);
    CDeviceContext idDc(second.get(), 1.0);
    DrawingLib::DrawImageById(104, idDc, {0, 0, 417, -417}, 0);
    EXPECT_TRUE(SamePixels(byResource, byId));
    // Two blank images would also be equal; this shows that the icon was really painted.
    EXPECT_FALSE(SamePixels(byResource, Platform::ImageSurface(40, 40)));
    EXPECT_EQ(registry.Lookup(15177).icon, nullptr);
}

TEST(ImageIcons, FlagsPlaceTheIconInTheRectangle)
{
    constexpr std::uint32_t kCheck = 35; // 16 px
    const auto icon = Image::CRegistry::Instance().Lookup(kCheck).icon;
    ASSERT_NE(icon, nullptr);
    // The low hex digit of the flags places the icon across and the high one down: 2 centres, 4
    // moves to the far edge. A 16-pixel icon in the 20-pixel square leaves 4 pixels free, so 0x24
    // gives x = 2 + 4 = 6 and y = 2 + 2 = 4.
    struct Case {
        std::uint32_t flags;
        int x, y;
    };
    // A 20-pixel square at (2, 2): {21, -21, 229, -229} in units.
    for (const Case& c : std::vector<Case>{{0x22, 4, 4}, {0x12, 4, 2}, {0x44, 6, 6}, {0, 2, 2}, {0x24, 6, 4}}) {
        Platform::ImageSurface drawn(30, 30), expected(30, 30);
        auto canvas = Platform::Canvas::ForImage(drawn);
        CDeviceContext dc(canvas.get(), 1.0);
        dc.DrawIcon({21, -21, 229, -229}, kCheck, c.flags);
        // The expected image bypasses the device context and its unit conversion: the icon goes
        // straight onto the canvas at whole pixels.
        Platform::Canvas::ForImage(expected)->DrawPicture(icon, {double(c.x), double(c.y), 16, 16});
        EXPECT_TRUE(SamePixels(drawn, expected)) << std::hex << c.flags;
    }
    Platform::ImageSurface drawn(30, 30), expected(30, 30);
    auto canvas = Platform::Canvas::ForImage(drawn);
    CDeviceContext dc(canvas.get(), 1.0);
    dc.DrawIcon(CPoint{31, -31}, kCheck); // (3, 3) px
    Platform::Canvas::ForImage(expected)->DrawPicture(icon, {3, 3, 16, 16});
    EXPECT_TRUE(SamePixels(drawn, expected));
    // Draws onto the image that already matched, so a single changed pixel would break the
    // comparison below.
    dc.DrawIcon(CRect{0, 0, 200, -200}, 174, 0x22); // no icon: nothing
    EXPECT_TRUE(SamePixels(drawn, expected));
}

TEST(ImagePictureContexts, ZoomStretchAlignmentAndCrop)
{
    Image::CContext context; // 64 x 32 px: 667 x 333 units at 96 dpi
    // Mode 3 fits the picture into the rectangle and keeps its proportions, but does not enlarge
    // it: in 1000 by 1000 it stays 667 by 333.
    context.sizeMode = 3;
    auto place = [&context](CRect r) { return Image::PlacePicture(context, 64, 32, r); };
    auto big = place({0, 0, 1000, -1000});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 667);
    EXPECT_EQ(big->height, 333);
    auto small = place({0, 0, 300, -300});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 300);
    // The height is 149 and not 150 because the ratio comes from the rounded unit sizes: 300 * 333
    // / 667 is 149.8, and the fraction is dropped.
    EXPECT_EQ(small->height, 149);

    context.alignment = 3; // bottom-left sits on the bottom edge
    auto bottom = place({0, 0, 1000, -1000});
    // The result holds the top edge and a positive height, so the bottom is y minus height: -667 -
    // 333 = -1000.
    EXPECT_EQ(bottom->y - bottom->height, -1000);
    EXPECT_EQ(bottom->x, 0);

    // Mode 1 takes the whole rectangle, 500 by 300 here, which leaves no free space for the
    // alignment to share out.
    context.sizeMode = 1;
    for (int alignment = 0; alignment <= 5; ++alignment) {
        context.alignment = alignment;
        auto stretched = place({100, -100, 600, -400});
        EXPECT_EQ(stretched->x, 100) << alignment;
        EXPECT_EQ(stretched->y, -100) << alignment;
        EXPECT_EQ(stretched->width, 500) << alignment;
        EXPECT_EQ(stretched->height, 300) << alignment;
    }

    // Zoom into an empty rectangle draws nothing instead of dividing by zero.
    context.sizeMode = 3;
    EXPECT_FALSE(place({0, 0, 0, -300}));
    EXPECT_FALSE(place({0, 0, 300, 0}));

    context.sizeMode = 0;
    // Crop amounts are in thousandths of a percent, so 25000 takes a quarter off a side. From 64
    // pixels, 16 go on the left and 16 on the right, leaving a source that starts at 16 and is 32
    // wide and 32 high.
    context.crop = {0, 25000, 25000, 0};
    auto cropped = place({0, 0, 1000, -1000});
    ASSERT_TRUE(cropped && cropped->source);
    EXPECT_NEAR((*cropped->source)[0], 16.0, 0.1);
    EXPECT_NEAR((*cropped->source)[2], 32.0, 0.1);
    EXPECT_NEAR((*cropped->source)[3], 32.0, 0.1);
}

TEST_F(CustomImagesFixture, CroppedPicturePaintsTheMiddleHalf)
{
    // Four 16-px stripes: red, green, blue, black.
    const std::uint32_t id = Add(u"STRIPES", StripedPng(16, 32, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}));
    auto context = Image::GetCustomImage(id);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->GetWidth(), 64);
    context->crop = {0, 25000, 25000, 0};
    Platform::ImageSurface image(80, 40);
    auto canvas = Platform::Canvas::ForImage(image);
    CDeviceContext dc(canvas.get(), 1.0);
    // The 32 pixels left after the crop are spread over the picture's full 64, so green covers x 0
    // to 31 and blue 32 to 63. The rectangle is 96 pixels wide, but the picture is not stretched
    // to it.
    dc.DrawImage(context, {0, 0, 1000, -1000});
    EXPECT_EQ(Rgb(image, 8, 16), 0x00FF00u); // green fills the left half
    EXPECT_EQ(Rgb(image, 56, 16), 0x0000FFu); // blue the right half
    EXPECT_EQ(Rgb(image, 70, 16), 0xFFFFFFu); // drawn 64 px wide
}

TEST_F(CustomImagesFixture, SizesByIdAndIdsBeyondTheList)
{
    const std::uint32_t low = Add(u"LOW", SolidPng(10, 16));
    const std::uint32_t high = Add(u"HIGH", SolidPng(10, 17));
    const std::uint32_t broken = Add(u"BROKEN", {1, 2, 3, 4});
    // The answer is a size class taken from the height: 16 pixels give 16 and 17 already give 32.
    // A listed picture that cannot be decoded counts as 16, while an id outside the list gives 0.
    EXPECT_EQ(DrawingLib::GetImageSizeById(low), 16);
    EXPECT_EQ(DrawingLib::GetImageSizeById(high), 32);
    EXPECT_EQ(DrawingLib::GetImageSizeById(broken), 16);
    // Beyond the application's list: no picture, nothing drawn, and no cache
    // grown to the id's size.
    EXPECT_EQ(DrawingLib::GetImageSizeById(high + 100000), 0);
    EXPECT_FALSE(Image::GetCustomImage(4000000000u));
    Platform::ImageSurface image(20, 20);
    auto canvas = Platform::Canvas::ForImage(image);
    CDeviceContext dc(canvas.get(), 1.0);
    DrawingLib::DrawImageById(high + 5, dc, {0, 0, 200, -200}, 0x22);
    EXPECT_EQ(InkBox(image).right, 0);
    // A custom image drawn by id is centred for flags 0x22.
    DrawingLib::DrawImageById(low, dc, {0, 0, 200, -200}, 0x22);
    // Pixels that are only partly covered count as ink, so the box is rounded outwards: 4.6 to
    // 14.6 becomes 4 to 15.
    EXPECT_EQ(InkBox(image), (Platform::IntRect{4, 1, 15, 18})); // 4.6..14.6 x 1.5..17.6 px
}

TEST(ImagePictureBytes, FitModeNeverEnlargesAndCropShowsTheMiddle)
{
    // The tighter side sets the scale: 100 / 400 across against 100 / 200 down gives a quarter,
    // hence 100 by 50. A picture that already fits keeps its size; an empty target or mode 2 gives
    // 0 by 0.
    EXPECT_EQ(DrawingLib::PictureDrawnSize(400, 200, 100, 100, 3), (CSize{100, 50}));
    EXPECT_EQ(DrawingLib::PictureDrawnSize(50, 20, 100, 100, 3), (CSize{50, 20}));
    EXPECT_EQ(DrawingLib::PictureDrawnSize(50, 20, 0, 100, 3), (CSize{0, 0}));
    EXPECT_EQ(DrawingLib::PictureDrawnSize(50, 20, 100, 100, 2), (CSize{0, 0}));

    auto render = [](const std::vector<std::uint8_t>& bytes, int mode, Image::Crop crop) {
        Platform::ImageSurface image(120, 120);
        auto canvas = Platform::Canvas::ForImage(image);
        CDeviceContext dc(canvas.get(), 1.0);
        dc.DrawPicture({104, -104, 1146, -1146}, bytes, mode, crop); // 100 px square at (10, 10)
        return image;
    };
    // The fitted picture sits at the top left of the square and is not centred: 100 by 50 pixels
    // from (10, 10) ends at (110, 60).
    EXPECT_EQ(InkBox(render(SolidPng(400, 200), 3, {})), (Platform::IntRect{10, 10, 110, 60}));
    EXPECT_EQ(InkBox(render(SolidPng(50, 20), 3, {})), (Platform::IntRect{10, 10, 60, 30}));

    // The picture is 40 by 40 and mode 0 keeps that size, so the two stripes left after the crop
    // are 20 pixels wide each: green from x = 10, blue from x = 30. Row 49 is the last one
    // painted.
    const auto stripes = StripedPng(10, 40, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
    const auto cropped = render(stripes, 0, {0, 25000, 25000, 0});
    EXPECT_EQ(Rgb(cropped, 15, 30), 0x00FF00u);
    EXPECT_EQ(Rgb(cropped, 44, 30), 0x0000FFu);
    EXPECT_EQ(Rgb(cropped, 15, 49), 0x00FF00u); // full height
}

TEST(ImagePictureBytes, MissingOrUndecodablePicturesShowThePlaceholder)
{
    const std::vector<std::uint8_t> metafile = {0x01, 0x00, 0x00, 0x00, 0x6C, 0x00, 0x00, 0x00,
                                                0x20, 0x45, 0x4D, 0x46, 0x00, 0x00, 0x01, 0x00};
    // No bytes at all and bytes that do not decode must give the same picture, so both are held
    // against one golden image. The size in the message, 0 or 16, tells which one failed.
    for (const auto& bytes : {std::vector<std::uint8_t>{}, metafile}) {
        Platform::ImageSurface image(40, 30);
        auto canvas = Platform::Canvas::ForImage(image);
        CDeviceContext dc(canvas.get(), 1.0);
        dc.DrawPicture({52, -52, 365, -260}, bytes, 3, {});
        EXPECT_EQ(drawing_test::CompareGolden(image, "picture_placeholder"), "") << bytes.size();
    }
}

TEST(ImageHelpers, ShadeColorTintsTowardsBlackAndWhite)
{
    const std::uint32_t colours[] = {0x0000FF, 0x336699, 0xD77800, 0x808080};
    // Black stays black whatever the tint, even at 1.0, where the other colours become white.
    for (double tint : {-0.5, 0.0, 0.4, 1.0})
        EXPECT_EQ(DrawingLib::ShadeColor(0, tint), 0u);
    for (std::uint32_t c : colours) {
        EXPECT_EQ(Spreadsheet::RgbToHls(DrawingLib::ShadeColor(c, -1)).luminance, 0) << c;
        EXPECT_EQ(Spreadsheet::RgbToHls(DrawingLib::ShadeColor(c, 1)).luminance, 240) << c;
        // A tint of 0 still passes through hue, luminance and saturation, whose rounding can shift
        // a colour slightly, so the expected value makes the same round trip instead of being the
        // colour itself.
        EXPECT_EQ(DrawingLib::ShadeColor(c, 0), Spreadsheet::HlsToRgb(Spreadsheet::RgbToHls(c))) << c;
        const int l = Spreadsheet::RgbToHls(c).luminance;
        EXPECT_LT(Spreadsheet::RgbToHls(DrawingLib::ShadeColor(c, -0.5)).luminance, l);
        EXPECT_GT(Spreadsheet::RgbToHls(DrawingLib::ShadeColor(c, 0.5)).luminance, l);
    }
}

TEST(ImageHelpers, EmptyRectanglesAndDefaultFonts)
{
    EXPECT_TRUE(DrawingLib::IsEmptyRect({0, 0, 0, -10}));
    EXPECT_TRUE(DrawingLib::IsEmptyRect({0, 0, 1, 0}));
    EXPECT_FALSE(DrawingLib::IsEmptyRect({0, 0, 1, -1}));

    // Fills in the default fonts, so it has to run before they are read.
    TextDrawingUtils::InitDefaultFonts();
    EXPECT_EQ(TextDrawingUtils::UiFont().face, u"Segoe UI");
    EXPECT_EQ(TextDrawingUtils::UiFont().height, 8);
    EXPECT_EQ(TextDrawingUtils::TextFont().face, u"Calibri");
    EXPECT_EQ(TextDrawingUtils::TextFont().height, 10);
}

TEST(ImageDecoding, EachFormatDecodesToItsPixelSize)
{
    struct Case {
        const char* file;
        int width, height;
    };
    // Width and height differ in all samples but the icon, so a decoder that swapped them would be
    // noticed.
    for (const Case& c : std::vector<Case>{{"sample.png", 12, 7},
                                           {"sample.jpg", 12, 7},
                                           {"sample.gif", 12, 7},
                                           {"sample.bmp", 12, 7},
                                           {"sample.tif", 12, 7},
                                           {"sample.ico", 16, 16}}) {
        const auto bytes = ReadSample(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        const auto picture = Platform::Picture::Decode(bytes);
        ASSERT_NE(picture, nullptr) << c.file;
        EXPECT_EQ(picture->Width(), c.width) << c.file;
        EXPECT_EQ(picture->Height(), c.height) << c.file;
    }
}

namespace {

// The CRC-32 that PNG chunks carry: bits are taken lowest first, the register starts as all ones
// and is inverted at the end.
std::uint32_t PngCrc(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // When the low bit is 1, 0u - 1u wraps to all ones and lets the polynomial through; when
        // it is 0 the mask is 0 and the step is a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Highest byte first, as PNG stores its numbers: 20000, or 0x4E20, is written as 00 00 4E 20.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

} // namespace

TEST(ImageDecoding, RefusesPicturesOfMoreThanAHundredMegapixels)
{
    // A valid PNG header of 20000 x 6000 pixels, without the pixels.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr = {'I', 'H', 'D', 'R'};
    // 20000 * 6000 is 120 million pixels, just over the limit, although neither side is large by
    // itself.
    PutBigEndian(ihdr, 20000);
    PutBigEndian(ihdr, 6000);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    // The length counts the chunk's data without its four-letter type: 4 + 4 + 5 = 13 bytes.
    PutBigEndian(png, 13);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    // The checksum covers the type as well as the data. It is correct, so the header cannot be
    // turned away as damaged.
    PutBigEndian(png, PngCrc(ihdr.data(), ihdr.size()));
    EXPECT_EQ(Platform::Picture::Decode(png), nullptr);
}

// Headers claiming far more pixels than their files hold are refused before
// a decoder allocates the image: a 26-byte bitmap, uncompressed rows that
// are not there, run-length data too short for its size.
TEST(ImageDecoding, RefusesHeadersTheFileCannotHold)
{
    // Writes the lowest byte first, as bitmaps do, and fills any gap before the offset with zeros,
    // so fields that are skipped read as 0.
    auto put = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
        if (out.size() < at + std::size_t(bytes))
            out.resize(at + std::size_t(bytes));
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    // A 14-byte file header and a 12-byte core header fill the 26 bytes, and the pixels are said
    // to start at 26, where the file ends. 9000 by 9000 is 81 million pixels, below the
    // hundred-megapixel limit, so only the length of the file gives the claim away.
    std::vector<std::uint8_t> core = {'B', 'M'};
    put(core, 2, 26, 4);
    put(core, 10, 26, 4);
    put(core, 14, 12, 4);
    put(core, 18, 9000, 2);
    put(core, 20, 9000, 2);
    put(core, 22, 1, 2);
    put(core, 24, 24, 2);
    ASSERT_EQ(core.size(), 26u);
    EXPECT_EQ(Platform::Picture::Decode(core), nullptr);

    // Compression 0 is plain 24-bit rows, which would need 27000 * 9000 = 243 million bytes; 1 is
    // run-length coding, which goes with 8 bits a pixel. In both cases only 10 bytes follow the 54
    // bytes of headers.
    for (const std::uint32_t compression : {0u, 1u}) {
        std::vector<std::uint8_t> info = {'B', 'M'};
        put(info, 10, 54, 4);
        put(info, 14, 40, 4);
        put(info, 18, 9000, 4);
        put(info, 22, 9000, 4);
        put(info, 26, 1, 2);
        put(info, 28, compression == 1 ? 8 : 24, 2);
        put(info, 30, compression, 4);
        info.resize(64, 0);
        // Written after the resize, so that the header states the file's true length.
        put(info, 2, std::uint32_t(info.size()), 4);
        EXPECT_EQ(Platform::Picture::Decode(info), nullptr) << compression;
    }
}

// Sides near the 32-bit limit are refused without their product being
// computed.
TEST(ImageDecoding, RefusesHeadersWithHugeSides)
{
    // The sides are 0xF0FFFFFF and 0xDC000000. Their product, about 1.5e19, does not fit a signed
    // 64-bit integer either, so widening before the multiplication would not be enough.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0xF0, 0xFF, 0xFF, 0xFF, 0xDC, 0x00, 0x00, 0x00, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Platform::Picture::Decode(png), nullptr);
}

TEST(ImageDecoding, DamagedInputDecodesOrIsRefusedNeverCrashes)
{
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated. Adding a
    // sample or a draw changes all the damage that comes after it.
    std::mt19937 random(20261212);
    int decoded = 0, refused = 0;
    auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        const auto picture = Platform::Picture::Decode(bytes);
        if (picture) {
            ++decoded;
            EXPECT_GT(picture->Width(), 0);
            // Widened before multiplying, so the check itself cannot overflow.
            EXPECT_LE(std::int64_t(picture->Width()) * picture->Height(), Platform::Picture::kMaxPixels);
        } else {
            ++refused;
        }
    };
    for (const char* file : {"sample.png", "sample.jpg", "sample.gif", "sample.bmp", "sample.tif", "sample.ico"}) {
        const auto sample = ReadSample(file);
        ASSERT_FALSE(sample.empty()) << file;
        // Tries at most 40 cut-off lengths per file, from 0 up to just short of the whole; a
        // 400-byte sample is cut every 11 bytes.
        for (std::size_t length = 0; length < sample.size(); length += 1 + sample.size() / 40)
            attempt({sample.begin(), sample.begin() + std::ptrdiff_t(length)});
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> mutated = sample;
            const int edits = 1 + int(random() % 8);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % mutated.size();
                // Each edit replaces a byte with a random one, flips a single bit, or sets the
                // byte to 0xFF or 0x00, extremes that tend to upset lengths and counts.
                switch (random() % 3) {
                case 0: mutated[at] = std::uint8_t(random()); break;
                case 1: mutated[at] ^= std::uint8_t(1u << (random() % 8)); break;
                default: mutated[at] = (random() % 2) ? 0xFF : 0x00; break;
                }
            }
            attempt(mutated);
        }
    }
    // Both outcomes must occur; otherwise the damage was too heavy or too light to exercise both
    // paths.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

TEST(ImageScreenDefaults, PixelsAndPictureSizesGoThroughTheDisplay)
{
    DrawingLib::InstallScreenDefaults();
    const auto& defaults = Spreadsheet::Defaults::UserInterface::Instance();
    EXPECT_EQ(defaults.PixelsToHiEnglishX(96), 1000);
    EXPECT_EQ(defaults.PixelsToHiEnglishY(48), 500);
    int width = 0, height = 0;
    const auto png = SolidPng(30, 12);
    defaults.PictureSize(png, width, height);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 12);
    const std::vector<std::uint8_t> garbage = {'B', 'M', 1, 2};
    // Reuses the variables that still hold 30 and 12, so the zeros below show that a failed decode
    // overwrites them.
    defaults.PictureSize(garbage, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Comes last because the reference above is to the installed instance; removing it keeps the
    // screen defaults out of later tests.
    Spreadsheet::Defaults::UserInterface::SetInstance(nullptr);
}

TEST_F(CustomImagesFixture, PicturesAndIconsReplayFromARecording)
{
    const std::uint32_t id = Add(u"STRIPES", StripedPng(8, 20, {0xFF0000, 0x00FF00, 0x0000FF}));
    const auto bytes = StripedPng(5, 10, {0x000000, 0xFF00FF});
    // One set of calls serves both targets, so a difference can only come from recording and
    // replaying. It mixes a 32-pixel icon in a 30-pixel square, an icon at a point, a picture from
    // bytes and a custom image by id.
    auto draw = [&](CDeviceContext& dc) {
        dc.DrawIcon(CRect{0, 0, 313, -313}, 5, 0x22);
        dc.DrawIcon(CPoint{400, -50}, 35);
        dc.DrawPicture({52, -417, 417, -625}, bytes, 1, {});
        DrawingLib::DrawImageById(id, dc, {500, -300, 900, -700}, 0x22);
    };
    Platform::ImageSurface direct(100, 80), replayed(100, 80);
    auto directCanvas = Platform::Canvas::ForImage(direct);
    CDeviceContext directDc(directCanvas.get(), 1.0);
    draw(directDc);
    Platform::Recording recording;
    {
        // The inner block ends the recording device context before the replay starts.
        CDeviceContext recordingDc(&recording.GetCanvas(), 1.0);
        draw(recordingDc);
    }
    recording.ReplayOnto(*Platform::Canvas::ForImage(replayed));
    // Guards against two blank images passing as equal.
    EXPECT_GT(InkBox(direct).right, 0);
    EXPECT_TRUE(SamePixels(direct, replayed));
}
