// A sheet holding every kind of shape this library draws, written to the
// XML book format and read back, then drawn in a sheet view at zoom 1 and
// 0.5 and compared with reference pictures.

#include "shapes/tests/ShapesTestSupport.h"

#include "drawing/Image.h"
#include "platform/GoldenImage.h"
#include "storage/xml/book/Storage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace S = Spreadsheet::Shapes;
using shapes_test::Shape;

// The test goes through the helpers in order: BuildShowcase fills the fixture's sheet, ThroughXml
// writes and reloads the book, and only the reloaded copy is painted. A property lost in storage
// therefore shows up as a difference in the picture.
class ShapeSheetRender : public shapes_test::ShapeFixture {
protected:
    ShapeSheetRender()
    {
        // The XML storage has to be registered with the application before ThroughXml loads a book
        // by its .xml extension.
        XmlStorage::Register(*app);
        DrawingLib::Image::CPainter::SetInstance(std::make_shared<DrawingLib::Image::CPainterGdiPlus>());
    }

    template <class K>
    K* Place(int x, int y, int w, int h, std::int32_t geometry, std::uint32_t fill)
    {
        K* shape = AddShape<K>(x, y, w, h, geometry);
        // A unit is 1/1000 inch and the transformation counts 914400 to the inch, so the factor is
        // 914.4. Multiplying first keeps the fraction: 550 gives 502920, where a factor cut to 914
        // would give 502700.
        shape->GetTransformation().offsetX = x * 9144 / 10;
        shape->GetTransformation().offsetY = y * 9144 / 10;
        // 0xFFFFFFFF means no fill is set; it cannot clash with a colour, which uses only the
        // lower 24 bits.
        if (fill != 0xFFFFFFFF)
            SetSolidFill(*shape, fill);
        SetLine(*shape, 0x202020, 10);
        return shape;
    }

    // The blur is in the same unit as the transformation: 91440 is a tenth of an inch, and 0 gives
    // a shadow with a sharp edge.
    void AddShadow(Shape& shape, int blur)
    {
        auto shadow = Spreadsheet::MakeShared<S::Effects::OuterShadow>();
        shadow->blurRadius = blur;
        shadow->offsetDistance = 36576; // 0.04 inch
        shadow->direction = 45 * 60000;
        shadow->color = Spreadsheet::Color::FromRgb(0x808080);
        shape.GetEffects().Insert(shadow);
    }

    // Every preset kind in rows of eight, then the other cases below.
    void BuildShowcase()
    {
        const std::uint32_t fills[] = {0x4080F0, 0x40C060, 0xE0A040, 0xC060C0};
        for (int kind = 1; kind <= 40; ++kind) {
            const int i = kind - 1;
            // Columns are 450 apart and rows 400. Kind 40 has i = 39, so it stands at (3250, 1700)
            // and ends at 2000, above the next row at 2150. More kinds would need a sixth row and
            // move everything below. Kinds that have no geometry of their own are placed as well.
            Place<S::Text>(100 + i % 8 * 450, 100 + i / 8 * 400, 400, 300, kind, fills[i % 4]);
        }
        const int row = 2150;
        S::Text* arrow = Place<S::Text>(100, row, 400, 200, 13, 0x3030C0);
        arrow->GetTransformation().rotation = 30 * 60000;

        S::Text* custom = Place<S::Text>(550, row, 400, 300, 12, 0x60E0E0);
        auto geometry = Spreadsheet::MakeShared<S::CustomGeometry>();
        auto path = Spreadsheet::MakeShared<S::Path::Path>();
        // The path has its own space of 100 by 100 with y growing downward, stretched over the 400
        // by 300 shape. It starts at the bottom left, goes straight to the top middle at (50, 0),
        // curves to the bottom right and closes along the bottom.
        path->width = 100;
        path->height = 100;
        auto move = Spreadsheet::MakeShared<S::Path::MoveTo>();
        move->point = {0, 100};
        path->Insert(move);
        auto line = Spreadsheet::MakeShared<S::Path::LineTo>();
        line->point = {50, 0};
        path->Insert(line);
        auto curve = Spreadsheet::MakeShared<S::Path::CubicBezier>();
        // Points 0 and 1 are the control points, point 2 is where the curve ends.
        curve->SetPoint(0, {80, 0});
        curve->SetPoint(1, {100, 60});
        curve->SetPoint(2, {100, 100});
        path->Insert(curve);
        path->Insert(Spreadsheet::MakeShared<S::Path::Close>());
        geometry->Paths().Insert(path);
        custom->SetCustomGeometry(geometry);

        AddShadow(*Place<S::Text>(1000, row, 400, 300, 12, 0xF0F0A0), 91440);
        AddShadow(*Place<S::Text>(1450, row, 400, 300, 14, 0xA0F0F0), 0);

        S::Text* text = Place<S::Text>(1900, row, 800, 450, 12, 0xFFFFFF);
        text->SetText(u"A text box whose words wrap at its inset width over several lines.");

        auto group = Spreadsheet::SharedPtr<S::Group>::Adopt(new S::Group);
        group->SetAnchor(Spreadsheet::MakeShared<Spreadsheet::Anchors::Absolute>(2800, row, 800, 300));
        auto& g = group->GetTransformation();
        // 731520 by 274320 is 800 by 300 units, the same as the anchor. The child space has the
        // same extent, so members are not scaled.
        g.extentWidth = 731520;
        g.extentHeight = 274320;
        g.childExtentWidth = 731520;
        g.childExtentHeight = 274320;
        sheet->GetShapes().Add(group);
        for (int i = 0; i < 2; ++i) {
            auto member = Spreadsheet::SharedPtr<S::Text>::Adopt(new S::Text);
            member->GetStyle().SetGeometry(i == 0 ? 8 : 18);
            SetSolidFill(*member, i == 0 ? 0x80C0FF : 0xFF80C0);
            SetLine(*member, 0x202020, 10);
            auto& t = member->GetTransformation();
            // 365760 is 400 units, half the group, so the two members stand side by side.
            t.offsetX = i * 365760;
            t.extentWidth = 365760;
            t.extentHeight = 274320;
            group->Members().Add(member);
        }

        const int lines = 2750;
        for (int type = 1; type <= 5; ++type) {
            S::Text* end = Place<S::Text>(100 + (type - 1) * 450, lines, 400, 200, 11, 0xFFFFFFFF);
            // Replaces the line that Place has set. It comes before the ends because they are
            // stored in the line.
            SetLine(*end, 0xC03030, 15);
            end->GetStyle().GetLine()->head = {1, 1, type};
            // Heads run from type 1 to 5 and tails from 5 to 1, so each type appears at both ends
            // and in two size classes.
            end->GetStyle().GetLine()->tail = {0, 2, 6 - type};
        }
        auto* connector = Place<S::Connector>(2400, lines + 100, 500, 1, 11, 0xFFFFFFFF);
        SetLine(*connector, 0x30A030, 20);
        connector->GetStyle().GetLine()->head = {1, 1, 1};

        auto* picture = Place<S::Image>(3000, lines, 400, 300, 12, 0xFFFFFFFF);
        Platform::ImageSurface checker(8, 8);
        checker.Fill(0xFF2050A0);
        {
            // The inner scope ends the drawing context and then the canvas before the surface is
            // encoded as PNG below.
            std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(checker);
            DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
            // The context takes logical units, so 4 pixels are converted first. The two rectangles
            // cover the upper left and lower right quarters of the 8 by 8 picture, which makes a
            // flipped or shifted picture visible.
            const int half = Utils::PixelsToHiEnglishX(4);
            dc.FillRect({0, 0, half, -half}, 0x40D0F0);
            dc.FillRect({half, -half, 2 * half, -2 * half}, 0x40D0F0);
        }
        picture->SetPictureData(checker.PngBytes());
        picture->SetSizeMode(1); // stretched over the shape
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> ThroughXml()
    {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
        const char* update = std::getenv("BRINDLE_UPDATE_GOLDENS");
        // Only an explicit "1" outside CI rewrites the seed. The same file is the first seed of
        // the fuzz test, so a changed showcase also changes what that test mutates.
        if (update && std::string(update) == "1" && !std::getenv("CI")) {
            std::ofstream seed(SeedFolder() / "showcase.xml", std::ios::binary);
            seed.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        auto loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
        // EXPECT is used because an ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(loaded->LoadFromStream(stream, u".xml", u"Packed"));
        return loaded;
    }

    static std::filesystem::path DataFolder()
    {
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        return data ? data : "shapes/tests/data";
    }
    static std::filesystem::path SeedFolder()
    {
        return DataFolder() / ".." / ".." / "fuzz" / "corpus" / "fuzz_shapes";
    }
};

TEST_F(ShapeSheetRender, EveryKindDrawsAsItsReferenceAtBothZooms)
{
    BuildShowcase();
    auto loaded = ThroughXml();
    auto* shown = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(loaded->GetSheets().Item(0u));
    ASSERT_NE(shown, nullptr);
    // Stops before painting if shapes were lost, which says more than a picture that differs. The
    // group counts as one shape.
    ASSERT_EQ(shown->GetShapes().Count(), sheet->GetShapes().Count());

    const int dpi = Utils::GetScreenDpi(true);
    // The area of 3700 by 3200 units leaves a margin around the showcase, whose right edge is at
    // 3650. At 96 dpi it is 355 by 307 pixels.
    const int width = 3700 * dpi / 1000;
    const int height = 3200 * dpi / 1000;
    const std::string folder = (DataFolder() / "golden").string();
    const Platform::ImageSurface full = shape_fuzz::PaintShapes(*loaded, 1.0, width, height);
    // An empty string means the picture matches within the tolerance; otherwise the text appears
    // in the test output.
    EXPECT_EQ(Platform::CompareWithGolden(full, folder, "shape_sheet", Platform::RenderTolerance()), "");
    // Half the zoom on half the pixels shows the same part of the sheet, compared with a reference
    // of its own.
    const Platform::ImageSurface half = shape_fuzz::PaintShapes(*loaded, 0.5, width / 2, height / 2);
    EXPECT_EQ(Platform::CompareWithGolden(half, folder, "shape_sheet_half", Platform::RenderTolerance()), "");
}

} // namespace
