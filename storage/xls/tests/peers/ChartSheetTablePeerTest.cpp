// A chart whose series read another sheet, and a validation list read from
// it, in a book LibreOffice headless converts from one python3-openpyxl
// writes: LibreOffice's sheet table holds only the entries formulas use, so
// their one entry (the sheet Data, second in the book) comes first. Our
// save keeps the chart's and the validation's records but makes its own
// table, the book's sheets in order: written back unchanged, they would
// read the first sheet's cells.

#include "storage/xls/Storage.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "platform/tests/PeerTool.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// make <folder> <soffice>: the sheets Front (the chart, over Data's
// column B with column A as categories; A1 takes a value of Data's column A),
// Data and Other, converted to book.xls; prints the book's sheet table.
// describe <soffice> <book>...: for each book, the ranges of its chart and
// its validations' conditions as LibreOffice reads them (one run of it for
// all the books).
const char* const kChartScript = R"py(
import os, re, struct, subprocess, sys

def convert(soffice, folder, kind, paths):
    subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                    '--convert-to', kind, '--outdir', folder] + paths, check=True, capture_output=True)

if sys.argv[1] == 'make':
    import olefile, openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.worksheet.datavalidation import DataValidation
    folder, soffice = sys.argv[2:4]
    book = openpyxl.Workbook()
    front = book.active
    front.title = 'Front'
    front['A1'] = 'front'
    data = book.create_sheet('Data')
    other = book.create_sheet('Other')
    for r in range(1, 5):
        data.cell(r, 1, 'k%d' % r)
        data.cell(r, 2, r * 10)
        other.cell(r, 2, r * 100)
    chart = BarChart()
    chart.add_data(Reference(data, min_col=2, min_row=1, max_row=4))
    chart.set_categories(Reference(data, min_col=1, min_row=1, max_row=4))
    front.add_chart(chart, 'C3')
    listed = DataValidation(type='list', formula1='Data!$A$1:$A$4')
    front.add_data_validation(listed)
    listed.add('A1')
    book.save(os.path.join(folder, 'book.xlsx'))
    convert(soffice, folder, 'xls', [os.path.join(folder, 'book.xlsx')])
    stream = olefile.OleFileIO(os.path.join(folder, 'book.xls')).openstream('Workbook').read()
    at = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        if rid == 0x0017:
            print('table', [struct.unpack_from('<3H', stream, at + 6 + 6 * k) for k in range(stream[at + 4])])
        at += 4 + size
else:
    soffice, paths = sys.argv[2], sys.argv[3:]
    folder = os.path.join(os.path.dirname(paths[0]), 'described')
    convert(soffice, folder, 'fods', paths)
    for path in paths:
        with open(os.path.join(folder, os.path.basename(path)[:-3] + 'fods')) as f:
            content = f.read()
        ranges = re.findall(r'(?:chart:values-cell-range-address|table:cell-range-address)="([^"]*)"', content)
        print(os.path.basename(path), sorted(set(ranges)), re.findall(r'table:condition="([^"]*)"', content))
)py";

class XlsChartSheetTablePeers : public ::testing::Test {
protected:
    XlsChartSheetTablePeers()
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsChartSheetTablePeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    Spreadsheet::Application* app;
    const PeerTool::CRunFolder made{"brindle-xls-chart-table"};
    const std::string folder = made.path();
};

TEST_F(XlsChartSheetTablePeers, AChartAndAValidationReadTheSameSheetAfterTheSave)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl, olefile' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0 ||
        std::string(XLS_PEER_SOFFICE).empty())
        BRINDLE_PEER_MISSING("python3-openpyxl, python3-olefile and libreoffice");
    const auto table =
        PeerTool::RunPython(XLS_PEER_PYTHON, folder, "make", kChartScript, "make " + folder + " " + XLS_PEER_SOFFICE);
    // The one entry: the book's own sheets (SupBook 0) from Data to Data.
    ASSERT_EQ(table.value_or("no output"), "table [(0, 1, 1)]\n");
    const std::string source = folder + "/book.xls", saved = folder + "/ours.xls";
    auto book = XlsPeers::LoadCalculated(*app, source);
    ASSERT_TRUE(book);
    try {
        Xls::CStorage().Save(Utils::DecodeUtf8(saved), *book);
    } catch (const Serialization::CException& error) {
        FAIL() << Utils::ToUtf8(error.Message());
    }
    const std::string ranges = "['Data.A1:Data.A4', 'Data.A1:Data.B4', 'Data.B1:Data.B4'] "
                               "['of:cell-content-is-in-list([$Data.$A$1:.$A$4])']\n";
    EXPECT_EQ(PeerTool::RunPython(XLS_PEER_PYTHON, folder, "describe", kChartScript,
                                  std::string("describe ") + XLS_PEER_SOFFICE + " " + source + " " + saved)
                  .value_or("no output"),
              "book.xls " + ranges + "ours.xls " + ranges);
}

} // namespace
