// A committed book whose sheet holds every form control, a text box and a
// connector, read from the XML format and drawn through the program's
// factory at two zooms, against reference images.

#include "proxies/tests/ProxyTestSupport.h"

#include "controls/ControlPainter.h"
#include "foundation/Units.h"
#include "platform/GoldenImage.h"
#include "shapes/fuzz/ShapeFuzzRun.h"
#include "storage/xml/book/Storage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

std::filesystem::path FormDataFolder()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    return data ? data : "proxies/tests/data";
}

class FormSheetRender : public proxies_test::ProxyFixture {
protected:
    FormSheetRender()
    {
        XmlStorage::Register(*app);
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    }
    ~FormSheetRender() override { DrawingLib::CControlPainter::SetInstance(nullptr); }
};

TEST_F(FormSheetRender, FormControlsDrawAsTheirReferenceAtBothZooms)
{
    std::ifstream file(FormDataFolder() / "form_sheet.xml", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    auto loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded->LoadFromStream(stream, u".xml", u"Packed"));

    const int dpi = Utils::GetScreenDpi(true);
    const int width = 3700 * dpi / 1000;
    const int height = 2900 * dpi / 1000;
    const std::string folder = (FormDataFolder() / "golden").string();
    const Platform::ImageSurface full = shape_fuzz::PaintShapes(*loaded, 1.0, width, height);
    EXPECT_EQ(Platform::CompareWithGolden(full, folder, "form_sheet", {48, 0.02}), "");
    const Platform::ImageSurface smaller = shape_fuzz::PaintShapes(*loaded, 0.75, width * 3 / 4, height * 3 / 4);
    EXPECT_EQ(Platform::CompareWithGolden(smaller, folder, "form_sheet_075", {48, 0.02}), "");
}

} // namespace
