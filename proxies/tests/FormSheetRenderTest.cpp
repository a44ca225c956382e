// A committed book whose sheet holds a chart, a picture, a group, a
// connector, a text box and every form control, read from the XML format
// and shown by the worksheet grid through the program's factory at two
// zooms, against reference images.

#include "views/tests/GridTestSupport.h"

#include "charts/ChartFactory.h"
#include "controls/ControlPainter.h"
#include "platform/GoldenImage.h"
#include "proxies/ControlProxyFactory.h"
#include "views/CellLinkFactory.h"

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

class CFormSheetGrid : public grid_test::CGridFixture {
public:
    CFormSheetGrid() : CGridFixture(680, 340)
    {
        // The program's model layers less VBA: charts read their cells and
        // form controls their linked cells.
        app->SetFactory(
            Spreadsheet::MakeShared<ChartLib::CFactory<SpreadsheetControls::CFactory<WbLib::CFactory>>>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    }
    ~CFormSheetGrid() override
    {
        form.Detach();
        model = nullptr;
        loaded = nullptr;
        DrawingLib::CControlPainter::SetInstance(nullptr);
    }
    bool Load()
    {
        std::ifstream file(FormDataFolder() / "form_sheet.xml", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return false;
        loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
        if (!loaded->LoadFromStream(stream, u".xml", u"Packed"))
            return false;
        loaded->Open();
        return true;
    }
    Spreadsheet::Datasheet* LoadedSheet()
    {
        return dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(u"Sheet1"));
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
};

TEST(FormSheetRender, TheGridDrawsEveryKindOfShapeAsItsReferenceAtBothZooms)
{
    CFormSheetGrid f;
    ASSERT_TRUE(f.Load());
    Spreadsheet::Datasheet* sheet = f.LoadedSheet();
    ASSERT_NE(sheet, nullptr);
    f.Show(sheet);
    const std::string folder = (FormDataFolder() / "golden").string();

    f.window.Paint();
    ASSERT_NE(f.window.LastPaint(), nullptr);
    EXPECT_EQ(Platform::CompareWithGolden(*f.window.LastPaint(), folder, "form_sheet", Platform::RenderTolerance()), "");

    f.model->SetZoom(0.75);
    f.window.Paint();
    EXPECT_EQ(Platform::CompareWithGolden(*f.window.LastPaint(), folder, "form_sheet_075", Platform::RenderTolerance()), "");
}

} // namespace
