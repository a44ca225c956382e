#include "platform/Canvas.h"
#include "platform/CanvasImpl.h"
#include "platform/Font.h"
#include "platform/GoldenImage.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace {

// Shapes the whole string with pango in a context set up as screen text is,
// and answers its logical size in pixels.
class WholeStringShaper {
public:
    WholeStringShaper() : m_context(Platform::NewScreenTextContext(Platform::CanvasFontMap())) {}
    ~WholeStringShaper() { g_object_unref(m_context); }
    WholeStringShaper(const WholeStringShaper&) = delete;
    WholeStringShaper& operator=(const WholeStringShaper&) = delete;

    Platform::IntSize operator()(const Platform::Font& font, const std::u16string& ascii) const
    {
        PangoLayout* layout = Layout(font, ascii);
        Platform::IntSize size{};
        pango_layout_get_pixel_size(layout, &size.cx, &size.cy);
        g_object_unref(layout);
        return size;
    }

    // The layout drawn in black with its top-left corner at (x, y).
    void Draw(Platform::ImageSurface& image, const Platform::Font& font, const std::u16string& ascii, int x,
              int y) const
    {
        cairo_t* cr = cairo_create(image.Internals().surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x, y);
        PangoLayout* layout = Layout(font, ascii);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_flush(image.Internals().surface);
    }

private:
    PangoLayout* Layout(const Platform::Font& font, const std::u16string& ascii) const
    {
        const std::string text(ascii.begin(), ascii.end());
        PangoLayout* layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, Platform::SizedDescription(font));
        pango_layout_set_attributes(layout, font.Internals().attributes);
        pango_layout_set_text(layout, text.data(), int(text.size()));
        return layout;
    }

    PangoContext* m_context;
};

} // namespace

// Screen text of plain ASCII is measured from per-character advances and
// drawn as its characters' glyphs without shaping; each size and each
// picture must be what shaping the whole string gives, whatever the face,
// size, weight, slant, decoration or spacing.
TEST(CanvasText, PlainTextMeasuresAndDrawsAsTheShapedString)
{
    std::vector<std::u16string> texts = {u"Item 1234",    u"599940.39",    u"-1.25E+07",
                                         u"  padded  ",   u"###########",  u"AVAWAY To Wa fi fl ffi",
                                         u"{=SUM($A$1:B2)*2}", u"a\\b|c~d`e^f", u"x"};
    std::u16string every;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        every.push_back(c);
    texts.push_back(every);

    struct FaceCase {
        const char16_t* face;
        int height;
        int weight;
        bool italic;
        bool underline;
    };
    const FaceCase faces[] = {{u"Calibri", 15, 400, false, false},        {u"Arial", 13, 700, false, true},
                              {u"Times New Roman", 22, 400, true, false}, {u"Courier New", -9, 400, false, false},
                              {u"Cambria", 41, 700, true, false},         {u"No Such Face", 17, 400, false, false}};
    const WholeStringShaper shaped;
    Platform::ImageSurface image(4, 4);
    auto canvas = Platform::Canvas::ForImage(image);
    for (const FaceCase& f : faces) {
        Platform::FontSpec wanted{f.face, double(f.height)};
        wanted.weight = f.weight;
        wanted.italic = f.italic;
        wanted.underline = f.underline;
        Platform::Font font(wanted);
        canvas->SelectFont(&font);
        for (const std::u16string& text : texts) {
            const Platform::IntSize measured = canvas->TextExtent(text), expected = shaped(font, text);
            EXPECT_EQ(measured.cx, expected.cx) << std::string(text.begin(), text.end()) << " / " << f.height;
            EXPECT_EQ(measured.cy, expected.cy) << std::string(text.begin(), text.end()) << " / " << f.height;

            // Drawn, the same pixels as the whole string's layout.
            Platform::ImageSurface drawn(expected.cx + 8, expected.cy + 6), reference(expected.cx + 8, expected.cy + 6);
            drawn.Fill(0xFFFFFFFF);
            reference.Fill(0xFFFFFFFF);
            auto onImage = Platform::Canvas::ForImage(drawn);
            onImage->SelectFont(&font);
            onImage->SetBkMode(Platform::kTransparentBackground);
            onImage->SetTextColor(0);
            onImage->DrawText({3, 2}, text);
            onImage->SelectFont(nullptr);
            onImage.reset();
            shaped.Draw(reference, font, text, 3, 2);
            int differing = 0;
            for (int y = 0; y < drawn.Height(); ++y)
                for (int x = 0; x < drawn.Width(); ++x)
                    differing += drawn.Pixel(x, y) != reference.Pixel(x, y);
            EXPECT_EQ(differing, 0) << std::string(text.begin(), text.end()) << " / " << f.height;
        }
        canvas->SelectFont(nullptr);
    }
}

// A face name holding a NUL names the face before the NUL, for the font and
// for what plain text keeps of that font's characters alike: text measured
// in the face the name would read as with the NUL left out (another font)
// does not lend its widths, and a name starting with a NUL takes the
// default face, not an empty family.
TEST(CanvasText, AFaceNameEndsAtANulForTheFontAndWhatTextKeepsOfIt)
{
    using namespace std::string_literals;
    const struct {
        std::u16string face;        // with the NUL
        std::u16string cut;         // what it names
        std::u16string withoutNul;  // another font, measured first
    } cases[] = {
        {u"DejaVu Sans\0 Mono"s, u"DejaVu Sans", u"DejaVu Sans Mono"},
        {u"\0DejaVu Serif"s, u"Sans", u"DejaVu Serif"},
        {u"Liberation\0 Mono"s, u"Liberation", u"Liberation Mono"},
        {u"DejaVu Serif\0"s, u"DejaVu Serif", u"DejaVu Serif"},
    };
    const std::u16string text = u"Wide iii MMM 0123";
    const WholeStringShaper shaped;
    Platform::ImageSurface image(4, 4);
    auto canvas = Platform::Canvas::ForImage(image);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.withoutNul.begin(), c.withoutNul.end()));
        Platform::Font other(Platform::FontSpec{c.withoutNul, -24});
        canvas->SelectFont(&other);
        EXPECT_EQ(canvas->TextExtent(text).cx, shaped(other, text).cx);
        Platform::Font font(Platform::FontSpec{c.face, -24});
        canvas->SelectFont(&font);
        EXPECT_EQ(canvas->TextExtent(text).cx, shaped(font, text).cx);
        EXPECT_EQ(font.ResolvedFamily(), Platform::Font(Platform::FontSpec{c.cut, -24}).ResolvedFamily());
        canvas->SelectFont(nullptr);
    }
}

namespace {

// A configuration that gives the family "Stand-in Face" the font named.
std::string StandInConfiguration(const std::string& font)
{
    return R"(<?xml version="1.0"?><fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include>)"
           R"(<match target="pattern"><test qual="any" name="family"><string>Stand-in Face</string></test>)"
           R"(<edit name="family" mode="assign" binding="strong"><string>)" +
           font + "</string></edit></match></fontconfig>";
}

Platform::ImageSurface DrawnText(const char16_t* face, const std::u16string& text)
{
    Platform::ImageSurface image(160, 40);
    image.Fill(0xFFFFFFFF);
    Platform::Font font(Platform::FontSpec{face, -24});
    auto canvas = Platform::Canvas::ForImage(image);
    canvas->SelectFont(&font);
    canvas->SetBkMode(Platform::kTransparentBackground);
    canvas->DrawText({4, 4}, text);
    canvas->SelectFont(nullptr);
    return image;
}

} // namespace

// Plain text keeps what it learnt of a font's characters; a new font
// configuration may give the same face another font, and text drawn after
// it shows the new font, characters drawn before included.
TEST(CanvasTextFontConfiguration, ANewConfigurationReplacesWhatPlainTextKept)
{
    ASSERT_TRUE(Platform::LoadFontConfigurationText(StandInConfiguration("Liberation Sans")));
    const Platform::ImageSurface sans = DrawnText(u"Stand-in Face", u"Hamburg");
    ASSERT_TRUE(Platform::LoadFontConfigurationText(StandInConfiguration("Liberation Serif")));
    const Platform::ImageSurface after = DrawnText(u"Stand-in Face", u"Hamburg");
    const Platform::ImageSurface serif = DrawnText(u"Liberation Serif", u"Hamburg");
    EXPECT_GT(Platform::DifferingPixels(sans, serif), 0);
    EXPECT_EQ(Platform::DifferingPixels(after, serif), 0);
    // The system's configuration (with the stand-in) stays for what runs next.
    EXPECT_TRUE(Platform::LoadFontConfigurationText(StandInConfiguration("Liberation Sans")));
}
