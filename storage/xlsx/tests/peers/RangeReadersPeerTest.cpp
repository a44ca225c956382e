// A book python3-openpyxl writes of 20,000 rows whose formulas read ranges
// of formulas, one per row: B = A*2, C counts the Bs greater than its own
// over the whole column (the counted range holds rows after it), D is the
// running total SUM($B$1:Bn) of the first 2,000 rows (each a range one row
// longer than the one above) and E sums an area of C and D around its row.
// Opened through the program's load, every formula shows what the script
// works out for it alone.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

// Writes the book and, one row a line, the values of B to E.
const char* const kWriteRangeReaders = R"PY(
import sys, bisect, openpyxl
rows = 20000
totals = 2000
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Readers"
a = [(n * 7919) % 1000 for n in range(rows)]
b = [2 * v for v in a]
ordered = sorted(b)
c = [rows - bisect.bisect_right(ordered, v) for v in b]
d = []
total = 0
for n in range(rows):
    total += b[n]
    d.append(total if n < totals else 0)
e = [sum(c[k] + d[k] for k in range(max(0, n - 2), min(rows, n + 3))) for n in range(rows)]
for n in range(rows):
    r = n + 1
    ws.cell(r, 1, a[n])
    ws.cell(r, 2, "=A%d*2" % r)
    ws.cell(r, 3, '=COUNTIF(B$1:B$%d,">"&B%d)' % (rows, r))
    if n < totals:
        ws.cell(r, 4, "=SUM($B$1:B%d)" % r)
    ws.cell(r, 5, "=SUM(C%d:D%d)" % (max(1, r - 2), min(rows, r + 2)))
wb.save(sys.argv[1])
with open(sys.argv[2], "w") as out:
    for n in range(rows):
        out.write("%d %d %d %d\n" % (b[n], c[n], d[n], e[n]))
)PY";

} // namespace

class XlsxRangeReadersPeers : public CXlsxFixture {};

TEST_F(XlsxRangeReadersPeers, FormulasReadingRangesOfFormulasOpenWithTheirValues)
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/readers.xlsx", values = folder + "/readers.txt";
    ASSERT_TRUE(PeerTool::RunPython(python, folder, "readers", kWriteRangeReaders, source + " " + values));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    std::ifstream expected(values);
    int32_t row = 0;
    int mismatches = 0;
    for (double b, c, d, e; expected >> b >> c >> d >> e && mismatches < 10; ++row) {
        const double want[] = {b, c, d, e};
        for (int32_t column = 1; column <= 4; ++column) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
            const _st_variant shown = cell ? cell->Value() : _st_variant();
            if (shown.IsNumber() ? shown.ToDouble() == want[column - 1] : shown.IsEmpty() && column == 3 && row >= 2000)
                continue;
            ++mismatches;
            ADD_FAILURE() << "row " << row + 1 << ", column " << column + 1 << " shows "
                          << Utils::ToUtf8(shown.ToString()) << ", the script " << want[column - 1];
        }
    }
    EXPECT_EQ(row, 20000);
}

} // namespace XlsxTest
