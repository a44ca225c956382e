// Cycles in .xls books python3-xlwt writes: a book whose sheets ask for
// iteration (ITERATION, CALCCOUNT, DELTA) iterates its cycles the count it
// asks for, before and after our save; one that does not gives them 0.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "workbook/Factory.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// G7 reads itself; the second argument, when given, is the iteration count
// the sheet asks for.
const char* const kXlwtIterationBook = R"(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Loops')
if len(sys.argv) > 2:
    ws.iterations_on = True
    ws.calc_count = int(sys.argv[2])
    ws.delta = 0.0
ws.write(6, 6, xlwt.Formula('G7+1'))
wb.save(sys.argv[1])
)";

// Loads books whose G7 holds G7+1 and measures how far each calculation moves it. Every pass adds
// 1, so the growth of G7 is the number of passes made. Load hands over a book without calculating
// it, G7 reads the number, and the test calls Calculate between readings. Both need the
// application that the constructor installs.
class XlsIterationPeers : public ::testing::Test {
protected:
    XlsIterationPeers() : run("xls-iteration")
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        folder = run.path();
    }
    ~XlsIterationPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(const std::string& path)
    {
        // The factory comes from the application, so it has to be set before any load. An
        // exception from the load is not caught here and fails the test.
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        Xls::CStorage().Load(Utils::DecodeUtf8(path), *book);
        book->SetFullPath(Utils::DecodeUtf8(path));
        return book;
    }

    static double G7(Spreadsheet::Book& book)
    {
        // The reference cast throws if the first sheet is no Datasheet, rather than giving null.
        auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(std::uint32_t{0}));
        const Spreadsheet::Cell* cell = sheet.FindCell(6, 6);
        const bool number = cell != nullptr && cell->Value().IsNumber();
        // Records the failure without stopping, as a function that returns a value cannot use
        // ASSERT; -1 then stands in for the number.
        EXPECT_TRUE(number);
        return number ? cell->Value().ToDouble() : -1;
    }

    Spreadsheet::Application* app;
    // Removed with everything in it when the test ends.
    PeerTool::CRunFolder run;
    std::string folder;
};

} // namespace

TEST_F(XlsIterationPeers, BookThatAsksForIterationIteratesItsCount)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt");
    const std::string asking = folder + "/iterating.xls";
    const std::string plain = folder + "/plain.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "iterating", kXlwtIterationBook, asking + " 10"));
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "plain", kXlwtIterationBook, plain));

    auto book = Load(asking);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    const double first = G7(*book);
    EXPECT_GT(first, 0);
    // The start is not pinned to 10, only to a positive multiple of it; the check above is needed
    // because 0 would pass this one.
    EXPECT_EQ(std::fmod(first, 10), 0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // The second run continues from the first: from 10, ten passes give 20.
    EXPECT_EQ(G7(*book), first + 10);

    const std::string saved = folder + "/saved.xls";
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    auto reopened = Load(saved);
    // Read before calculating, so the step below is measured from whatever value the saved file
    // brought.
    const double loaded = G7(*reopened);
    reopened->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(G7(*reopened), loaded + 10);

    auto settled = Load(plain);
    // Two rounds show that the cycle does not count up from one calculation to the next.
    for (int k = 0; k < 2; ++k) {
        settled->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(G7(*settled), 0);
    }
}
