// An .xls book in the 1904 date system, written by python3-xlwt: its dates
// and date functions show as gnumeric's ssconvert shows the same book, and
// our save keeps the date system and serials python3-xlrd reads.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Column A holds two dates, which xlwt turns into serials counted from 1904 because dates_1904 is
// set before they are written. Column B holds formulas over them: YEAR(A1) is 2020, WEEKDAY(A2) is
// 5 (a Thursday) and A1+31 is 2020-02-15. xlwt computes no formula results, so whoever reads the
// book must calculate it first.
const char* const kXlwt1904Book = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook()
wb.dates_1904 = True
ws = wb.add_sheet('Dates')
iso = xlwt.easyxf(num_format_str='yyyy-mm-dd')
long = xlwt.easyxf(num_format_str='dddd d mmmm yyyy')
ws.write(0, 0, datetime.datetime(2020, 1, 15), iso)
ws.write(1, 0, datetime.datetime(2024, 2, 29), long)
ws.write(0, 1, xlwt.Formula('YEAR(A1)'))
ws.write(1, 1, xlwt.Formula('DATE(2021,3,4)'), iso)
ws.write(2, 1, xlwt.Formula('WEEKDAY(A2)'))
ws.write(3, 1, xlwt.Formula('A1+31'), iso)
wb.save(sys.argv[1])
)";

// Turns the serials of column A back into dates by the book's own datemode, so a flag and serials
// that disagree show up: 2020-01-15 is 42383 in the 1904 system and 43845 in the 1900 one, 1462
// days apart.
const char* const kXlrdDates = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
print('datemode', book.datemode)
for r in range(2):
    print(xlrd.xldate_as_tuple(sheet.cell_value(r, 0), book.datemode))
)";

class XlsDateSystemPeers : public ::testing::Test {
protected:
    XlsDateSystemPeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        // Load makes its books through this factory, so it must be set before the first Load.
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        // Under a folder of this run alone, so that runs side by side never
        // read each other's files.
        static const PeerTool::CRunFolder run("xls-dates");
        EXPECT_FALSE(run.path().empty()) << "no temporary folder could be made";
        // The run's folder is static and shared by the tests of this process; the test's name
        // keeps their files apart within it.
        folder = run.path() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
    }
    ~XlsDateSystemPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    std::optional<std::string> Python(const std::string& script, const std::string& arguments) const
    {
        return PeerTool::RunPython(XLS_PEER_PYTHON, folder, "dates", script, arguments);
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
    {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        book->SetFullPath(Utils::DecodeUtf8(path));
        // The shown texts depend on this calculation, as the formulas come from the file without
        // usable results.
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        return book;
    }

    // Each row's two shown texts, quoted where gnumeric's CSV quotes them.
    static std::string ShownTexts(Spreadsheet::Book& book)
    {
        std::string csv;
        const std::uint16_t sheet = book.GetSheets().Item(std::uint32_t{0})->SheetIndex();
        // Empty cells count too: A3 and A4 hold nothing, so the third line is ",5", as in a CSV of
        // the whole range.
        for (std::int32_t row = 0; row < 4; ++row) {
            for (std::int32_t column = 0; column < 2; ++column) {
                std::u16string text;
                book.CellDisplayText(_st_address(sheet, _st_point(row, column)), text);
                std::string cell = Utils::ToUtf8(text);
                // A space is the sole trigger for quotes here, which is enough for this book: only
                // the long date in A2 has spaces, and no text holds a comma or a quote.
                if (cell.find(' ') != std::string::npos)
                    cell = '"' + cell + '"';
                csv += (column ? "," : "") + cell;
            }
            csv += "\n";
        }
        return csv;
    }

    Spreadsheet::Application* app;
    std::string folder;
};

} // namespace

TEST_F(XlsDateSystemPeers, DatesShowAsGnumericShowsThemAndOurSaveKeepsTheSystem)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt, xlrd' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0 ||
        std::string(XLS_PEER_SSCONVERT).empty())
        BRINDLE_PEER_MISSING("python3-xlwt, python3-xlrd and gnumeric");
    const std::string source = folder + "/mac.xls";
    ASSERT_TRUE(Python(kXlwt1904Book, source));
    const std::string csv = folder + "/mac.csv";
    // The preserve format makes the CSV carry each cell's text as formatted, not its bare serial,
    // and --recalc fills in the formulas' results.
    ASSERT_EQ(std::system((std::string(XLS_PEER_SSCONVERT) +
                           " --recalc -T Gnumeric_stf:stf_assistant -O 'format=preserve' " + source + " " + csv +
                           " > /dev/null 2>&1")
                              .c_str()),
              0);
    std::stringstream expected;
    expected << std::ifstream(csv).rdbuf();
    // Checks the reference itself before anything is compared with it; an empty or unreadable CSV
    // also stops the test here.
    ASSERT_EQ(expected.str().substr(0, 16), "2020-01-15,2020\n");

    auto book = Load(source);
    ASSERT_TRUE(book->UsesDate1904());
    EXPECT_EQ(ShownTexts(*book), expected.str());

    const auto before = Python(kXlrdDates, source);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->substr(0, 11), "datemode 1\n");
    const std::string saved = folder + "/ours.xls";
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    // The first two rows of column A and the datemode are all this script reads; the reload below
    // covers the formulas and formats of the saved copy.
    EXPECT_EQ(Python(kXlrdDates, saved), before);
    EXPECT_EQ(ShownTexts(*Load(saved)), expected.str());
}
