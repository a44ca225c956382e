// A committed book with a captioned button and a filled text box, printed
// through the print areas with the program's view factory: the views that
// draw the shapes on paper must lay out and draw their texts as the grid
// does.

#include "views/tests/GridTestSupport.h"

#include "charts/ChartFactory.h"
#include "foundation/Utf.h"
#include "print/Area.h"
#include "print/Printer.h"
#include "print/tests/PrintTestSupport.h"
#include "proxies/ControlProxyFactory.h"
#include "views/CellLinkFactory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class CShapePrintFixture : public grid_test::CGridFixture {
public:
    CShapePrintFixture()
    {
        app->SetFactory(
            Spreadsheet::MakeShared<ChartLib::CFactory<SpreadsheetControls::CFactory<WbLib::CFactory>>>());
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    }
    ~CShapePrintFixture() override { loaded = nullptr; }

    Spreadsheet::Datasheet* Load(const char* name)
    {
        const char* data = std::getenv("BRINDLE_TEST_DATA");
        const std::filesystem::path folder = data ? data : "proxies/tests/data";
        std::ifstream file(folder / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return nullptr;
        loaded = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Spreadsheet::BytesStream stream(bytes.data(), bytes.size());
        if (!loaded->LoadFromStream(stream, u".xml", u"Packed"))
            return nullptr;
        loaded->Open();
        return dynamic_cast<Spreadsheet::Datasheet*>(loaded->GetSheets().Item(u"Sheet1"));
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> loaded;
};

// Every text the job's pages draw, joined in drawing order (a laid-out
// text may come in runs).
std::u16string PrintedText(PrintLib::CPrinter& job)
{
    std::u16string all;
    for (std::size_t page = 0; page < job.PageCount(); ++page)
        all += print_test::PageText(job, page) + u"|";
    return all;
}

TEST(ShapePrint, AButtonsCaptionAndATextBoxsTextArePrintedAtEveryScale)
{
    CShapePrintFixture f;
    Spreadsheet::Datasheet* sheet = f.Load("printed_shapes.xml");
    ASSERT_NE(sheet, nullptr);
    // Shown on the grid first, as in the program: the shapes' sizes are
    // then already those of their printed rectangles at 100 %.
    f.Show(sheet);
    f.window.Paint();

    // 100 % and a reduced printout: the views lay their texts out for the
    // paper's rectangles either way.
    for (const int scale : {100, 60}) {
        SCOPED_TRACE(scale);
        sheet->GetPageSetup().scale = scale;
        PrintLib::CPrinter job(std::vector<PrintLib::CPrinterInfo>{});
        job.AddSource(CstSharedPtr<PrintLib::CPrintSource>(new PrintLib::CPrintSourceSheet(sheet)));
        ASSERT_GT(job.PageCount(), 0u);
        const std::u16string text = PrintedText(job);
        for (const std::u16string expected : {u"Label", u"Press me", u"Boxed words"})
            EXPECT_NE(text.find(expected), std::u16string::npos) << Utils::ToUtf8(expected);
    }
}

} // namespace
