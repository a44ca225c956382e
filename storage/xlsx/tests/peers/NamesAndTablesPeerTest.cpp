// Names, tables and sheets in books python3-openpyxl writes. The open of
// many sheets leaves their modules sorted. Names of one text on
// several sheets each give their own sheet's cell, also after a sheet or a
// name goes (a sheet that lost its own then reads the book's). Table names in formula text, with tables on several sheets: after a table is renamed, removed with its column, added
// on a new sheet, or gone with its sheet, a formula typed afterwards finds
// exactly the tables the book holds then. A table named like a cell ("AB12")
// is the table while it has that name and the cell once it is renamed.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Columns.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/tests/PeerTool.h"
#include "workbook/extractors/Editing.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace XlsxTest {

namespace {

bool TableNamesHaveOpenpyxl()
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() && std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) == 0;
}

// What the table books written by xlsxwriter, saved again by openpyxl and
// recalculated by LibreOffice need and is not installed; null when all is.
const char* MissingWritersOrRecalculation()
{
    const std::string python = XLSX_PEER_PYTHON;
    if (python.empty() || std::system((python + " -c 'import openpyxl, xlsxwriter' > /dev/null 2>&1").c_str()) != 0)
        return "python3-openpyxl and python3-xlsxwriter";
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        return "libreoffice-calc";
    return nullptr;
}

// Data: Stock over A1:B4 (Qty 1, 2, 3; Price 10, 20, 30); Other: Orders
// over A1:A3 (Qty 100, 200) and AB12 over C1:C2 (Qty 7); Sums: formulas over
// them, and 5 in AB12 of its own.
const char* const kTableNamesBook = R"(
import sys, openpyxl
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
data = wb.active
data.title = 'Data'
for row in [['Qty', 'Price'], [1, 10], [2, 20], [3, 30]]:
    data.append(row)
data.add_table(Table(displayName='Stock', ref='A1:B4'))
other = wb.create_sheet('Other')
for row in [['Qty', None, 'Qty'], [100, None, 7], [200]]:
    other.append(row)
other.add_table(Table(displayName='Orders', ref='A1:A3'))
other.add_table(Table(displayName='AB12', ref='C1:C2'))
sums = wb.create_sheet('Sums')
sums['A1'] = '=SUM(Stock[Qty])'
sums['A2'] = '=SUM(Orders[Qty])'
sums['A3'] = '=SUM(Stock[Price])'
sums['AB12'] = 5
wb.save(sys.argv[1])
)";

// The start of the scripts below: Sheet1 holds row * 100 + column over
// A1:H8; the script is given the book's path and a folder.
const char* const kGridBookStart = R"(
import sys, subprocess, openpyxl
from openpyxl.workbook.defined_name import DefinedName
source, folder = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
data = wb.active
data.title = 'Sheet1'
for r in range(1, 9):
    for c in range(1, 9):
        data.cell(r, c, value=r * 100 + c)
)";

// Their end: the book is saved, LibreOffice recalculates it, and done is
// its sheet Use as recalculated.
const char* const kRecalculatedUse = R"(
wb.save(source)
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Use']
)";

// Sheet1 holds row * 100 + column over A1:H8; the name Mixed is
// Sheet1!$A1:B$2, whose relative parts (row 1, column B) count from the
// cell that uses it; Use sums it in four cells. LibreOffice recalculates
// the book and its values are printed, cell by cell.
const std::string kMixedNameBook = std::string(kGridBookStart) + R"(
wb.defined_names.append(DefinedName('Mixed', attr_text='Sheet1!$A1:B$2'))
use = wb.create_sheet('Use')
cells = ['A1', 'C5', 'B3', 'A2']
for cell in cells:
    use[cell] = '=SUM(Mixed)'
)" + kRecalculatedUse + R"(
print(' '.join(str(done[cell].value) for cell in cells))
)";

// Sheet1 holds row * 100 + column over A1:H8; the names Rel (Sheet1!B2)
// and Pair (Sheet1!A1:B1) are relative in every part. Array formulas over
// several cells give them whole: {=Rel} over Use!C3:D4 and {=Pair} over
// Use!A7:B7. LibreOffice recalculates the book and its values are printed.
const std::string kRelativeNameArraysBook = std::string(kGridBookStart) + R"(
wb.defined_names.append(DefinedName('Rel', attr_text='Sheet1!B2'))
wb.defined_names.append(DefinedName('Pair', attr_text='Sheet1!A1:B1'))
use = wb.create_sheet('Use')
def array(first, extent, text):
    try:
        from openpyxl.worksheet.formula import ArrayFormula
        use[first] = ArrayFormula(extent, text)
    except ImportError:
        use[first] = text
        use.formula_attributes[first] = {'t': 'array', 'ref': extent}
array('C3', 'C3:D4', '=Rel')
array('A7', 'A7:B7', '=Pair')
)" + kRecalculatedUse + R"(
print(' '.join(str(done[cell].value) for cell in ['C3', 'D3', 'C4', 'D4', 'A7', 'B7']))
)";

// Sheet1 A1 holds 3, A2 =K1*2 with K1 2; Rate is Sheet1!$A$1 and Pair
// Sheet1!$A$1:$A$2. Array formulas over two cells each give them: {=Rate}
// C1:C2, {=Pair} D1:D2, {=Rate*2} E1:E2, {=SUM(Pair)} F1:F2,
// {=OFFSET(Rate,0,0,2,1)} G1:G2. A second book is the same with A1 and K1
// holding 10. LibreOffice recalculates both and prints each one's values, a
// line a book.
const char* const kNamedArraysBook = R"(
import sys, subprocess, openpyxl
from openpyxl.workbook.defined_name import DefinedName
source, edited, folder = sys.argv[1], sys.argv[2], sys.argv[3]
cells = ['C1', 'C2', 'D1', 'D2', 'E1', 'E2', 'F1', 'F2', 'G1', 'G2']
def make(path, first, k):
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = 'Sheet1'
    data['A1'] = first
    data['A2'] = '=K1*2'
    data['K1'] = k
    wb.defined_names.append(DefinedName('Rate', attr_text='Sheet1!$A$1'))
    wb.defined_names.append(DefinedName('Pair', attr_text='Sheet1!$A$1:$A$2'))
    def array(extent, text):
        first = extent.split(':')[0]
        try:
            from openpyxl.worksheet.formula import ArrayFormula
            data[first] = ArrayFormula(extent, text)
        except ImportError:
            data[first] = text
            data.formula_attributes[first] = {'t': 'array', 'ref': extent}
    array('C1:C2', '=Rate')
    array('D1:D2', '=Pair')
    array('E1:E2', '=Rate*2')
    array('F1:F2', '=SUM(Pair)')
    array('G1:G2', '=OFFSET(Rate,0,0,2,1)')
    wb.save(path)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                    '--outdir', folder + '/lo-out', path], check=True, capture_output=True, timeout=240)
    done = openpyxl.load_workbook(folder + '/lo-out/' + path.rsplit('/', 1)[1], data_only=True)['Sheet1']
    print(' '.join(str(done[cell].value) for cell in cells))
make(source, 3, 2)
make(edited, 10, 10)
)";

// Sheet1 holds row * 100 + column over A1:D4; the names Calc
// (Sheet1!$A1*2) and Across (SUM(Sheet1!A1:B1)) are formulas with relative
// parts, used on Use: A1 =Calc, A3 =Calc+1, B2 =Across, C4 =Across*2.
// Area (Sheet1!$A1:$A2), Off (OFFSET(Sheet1!$A1,1,0)) and Idx
// (INDEX(Sheet1!$A1:$B2,2,2)) give references with relative parts, used
// from F2 on. Via (Left+1) and Twice (Via*2) reach the lone relative area
// Left (Sheet1!$A1) through names, used at J3 and J4. LibreOffice
// recalculates the book and its values are printed.
const char* const kRelativeExpressionNamesBook = R"(
import sys, subprocess, openpyxl
from openpyxl.workbook.defined_name import DefinedName
source, folder = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
data = wb.active
data.title = 'Sheet1'
for r in range(1, 7):
    for c in range(1, 5):
        data.cell(r, c, value=r * 100 + c)
wb.defined_names.append(DefinedName('Calc', attr_text='Sheet1!$A1*2'))
wb.defined_names.append(DefinedName('Across', attr_text='SUM(Sheet1!A1:B1)'))
wb.defined_names.append(DefinedName('Area', attr_text='Sheet1!$A1:$A2'))
wb.defined_names.append(DefinedName('Off', attr_text='OFFSET(Sheet1!$A1,1,0)'))
wb.defined_names.append(DefinedName('Idx', attr_text='INDEX(Sheet1!$A1:$B2,2,2)'))
wb.defined_names.append(DefinedName('Left', attr_text='Sheet1!$A1'))
wb.defined_names.append(DefinedName('Via', attr_text='Left+1'))
wb.defined_names.append(DefinedName('Twice', attr_text='Via*2'))
use = wb.create_sheet('Use')
cells = {'A1': '=Calc', 'A3': '=Calc+1', 'B2': '=Across', 'C4': '=Across*2',
         'G2': '=Area+1', 'H3': '=Area*2', 'F2': '=Off', 'G3': '=Off+0', 'H2': '=Idx', 'I3': '=Idx*1',
         'F4': '=SUM(Off)', 'G5': '=ROWS(Off)', 'J3': '=Via', 'J4': '=Twice'}
for cell, text in cells.items():
    use[cell] = text
wb.save(source)
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Use']
print(' '.join(str(done[cell].value) for cell in cells))
)";

// Names with relative parts read by cells with cached values: Calc (twice
// the user's row of column A) by B1, Step (the user's row of column D plus
// 20) by D1 itself, a loop; C1 is a plain formula beside them. Every cached
// value is 7. The calculation mode and iteration come from the arguments.
const char* const kCachedRelativeNamesBook = R"(
import sys, re, zipfile, openpyxl
from openpyxl.workbook.defined_name import DefinedName
source, mode = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
use = wb.active
use.title = 'Use'
use['A1'] = 10
wb.defined_names.append(DefinedName('Calc', attr_text='Use!$A1*2'))
wb.defined_names.append(DefinedName('Step', attr_text='Use!$D1+20'))
use['B1'] = '=Calc'
use['C1'] = '=A1*2'
use['D1'] = '=Step'
wb.calculation.calcMode = mode
wb.calculation.fullCalcOnLoad = True
wb.calculation.iterate = True
wb.calculation.iterateCount = 5
wb.save(source)
with zipfile.ZipFile(source) as z:
    parts = {n: z.read(n) for n in z.namelist()}
sheet = parts['xl/worksheets/sheet1.xml'].decode()
sheet = re.sub(r'(<f>[^<]*</f>)(<v\s*/>|<v></v>)?', r'\1<v>7</v>', sheet)
parts['xl/worksheets/sheet1.xml'] = sheet.encode()
with zipfile.ZipFile(source, 'w') as z:
    for n, b in parts.items():
        z.writestr(n, b)
)";

// xlsxwriter writes Front, then Data holding the table Sales over B2:D6
// (Qty, Unit Price, and Cost = Qty * Unit Price, with a totals row); Front's
// formulas name the table of the later sheet. openpyxl saves the book again
// without the cached values, LibreOffice recalculates it and Front's values
// are printed; then each formula as the book holds it.
const char* const kLaterTableBook = R"(
import sys, subprocess, xlsxwriter, openpyxl
source, folder = sys.argv[1], sys.argv[2]
forms = ['SUM(Sales[Qty])', 'Sales[[#Headers],[Unit Price]]', 'SUM(Sales[Unit Price])*2', 'MAX(Sales[[#Data],[Qty]])',
         'SUM(Sales[[#Data],[Unit Price]])-SUM(Sales[Qty])']
book = xlsxwriter.Workbook(source)
front = book.add_worksheet('Front')
for row, form in enumerate(forms):
    front.write_formula(row, 0, '=' + form, None, 0)
data = book.add_worksheet('Data')
data.add_table('B2:D6', {'name': 'Sales', 'total_row': True, 'data': [[2, 10], [3, 100], [5, 1000]], 'columns': [
    {'header': 'Qty', 'total_function': 'sum'},
    {'header': 'Unit Price', 'total_function': 'max'},
    {'header': 'Cost', 'formula': '=[@Qty]*[@[Unit Price]]', 'total_function': 'sum'}]})
book.close()
openpyxl.load_workbook(source).save(source)
if len(sys.argv) > 3:
    subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                    '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
    done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Front']
    print(' '.join(str(done.cell(row + 1, 1).value) for row in range(len(forms))))
)";

// Each formula of Front as openpyxl reads it.
const char* const kFrontFormulas = R"(
import sys, openpyxl
front = openpyxl.load_workbook(sys.argv[1])['Front']
print(' '.join(str(front.cell(row + 1, 1).value) for row in range(5)))
)";

// Front, then Data holding the table Sales over B2:D5 (Qty 2 3 5, Unit
// Price 10 100 1000, Cost); Front's formulas name the table of the later
// sheet: the array formulas {=SUM(Sales[Qty]*Sales[Unit Price])} in A1 and
// {=Sales[Qty]*2} over B1:B3, and the shared formula SUM(Sales[Qty])+B1 over
// C1:C3, which openpyxl writes as it saves the book again without the
// cached values. Given a folder, LibreOffice recalculates the book and
// Front's values are printed; else each array's text and range and the
// shared formula's texts as openpyxl reads them.
const char* const kLaterTableArraysBook = R"(
import sys, subprocess, xlsxwriter, openpyxl
source = sys.argv[1]
cells = ['A1', 'B1', 'B2', 'B3', 'C1', 'C2', 'C3']
if len(sys.argv) > 2:
    folder = sys.argv[2]
    book = xlsxwriter.Workbook(source)
    front = book.add_worksheet('Front')
    front.write_array_formula('A1:A1', '{=SUM(Sales[Qty]*Sales[Unit Price])}', None, 0)
    front.write_array_formula('B1:B3', '{=Sales[Qty]*2}', None, 0)
    data = book.add_worksheet('Data')
    data.add_table('B2:D5', {'name': 'Sales', 'data': [[2, 10, 1], [3, 100, 2], [5, 1000, 3]],
                             'columns': [{'header': 'Qty'}, {'header': 'Unit Price'}, {'header': 'Cost'}]})
    book.close()
    wb = openpyxl.load_workbook(source)
    front = wb['Front']
    front['C1'] = '=SUM(Sales[Qty])+B1'
    front.formula_attributes['C1'] = {'t': 'shared', 'ref': 'C1:C3', 'si': '0'}
    for cell in ['C2', 'C3']:
        front[cell] = '='
        front[cell].data_type = 'f'
        front.formula_attributes[cell] = {'t': 'shared', 'si': '0'}
    wb.save(source)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                    '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
    done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Front']
    print(' '.join(str(done[cell].value) for cell in cells))
else:
    front = openpyxl.load_workbook(source)['Front']
    def array(cell):
        value = front[cell].value
        if hasattr(value, 'text'):
            return value.text + '@' + value.ref
        return str(value) + '@' + front.formula_attributes.get(cell, {}).get('ref', '-')
    print(' '.join([array(cell) for cell in ['A1', 'B1']] + [str(front[cell].value) for cell in ['C1', 'C2', 'C3']]))
)";

Spreadsheet::Datasheet& TableNamesSheet(Spreadsheet::Book& book, const char16_t* name)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::u16string_view(name)));
    EXPECT_NE(sheet, nullptr) << Utils::ToUtf8(name);
    return *sheet;
}

// The values of the cells (row, column) of the sheet Use as the peer scripts
// print LibreOffice's: separated by spaces, "none" for a cell not there.
std::string UseValues(Spreadsheet::Book& book, const std::vector<std::pair<int, int>>& cells)
{
    Spreadsheet::Datasheet& use = TableNamesSheet(book, u"Use");
    std::string out;
    for (const auto& [row, column] : cells) {
        const Spreadsheet::Cell* cell = use.FindCell(row, column);
        out += (out.empty() ? "" : " ") + (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
    }
    return out + "\n";
}

Spreadsheet::Tables::Table* TableNamed(Spreadsheet::Datasheet& sheet, const char16_t* name)
{
    for (const auto& table : sheet.GetTables())
        if (table && table->Name() == name)
            return table.Get();
    return nullptr;
}

// The value a formula typed into Sums!D1 now gives, as text: a number
// as %g, an error as its code.
std::string TableNamesTyped(Spreadsheet::Book& book, const std::u16string& formula)
{
    Spreadsheet::Cell* cell = TableNamesSheet(book, u"Sums").GetCell(0, 3, true);
    cell->SetFormula(formula);
    book.Calculate(false, Spreadsheet::Book::NoSheet);
    const _st_variant& value = cell->Value();
    if (value.IsNumber()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value.ToDouble());
        return text;
    }
    return value.IsError() ? "error" : "other";
}

// Sheets S1..S4, each with Rate over its own A1 (10, 20, 30, 40) and
// B1 = Rate*2; the book's Rate is 1000 and Front!A1 = Rate.
const char* const kLocalNamesBook = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
front = wb.active
front.title = 'Front'
front['A1'] = '=Rate'
wb.defined_names.append(DefinedName('Rate', attr_text='1000'))
for k in range(1, 5):
    ws = wb.create_sheet('S%d' % k)
    ws['A1'] = 10 * k
    ws['B1'] = '=Rate*2'
    wb.defined_names.append(DefinedName('Rate', localSheetId=k, attr_text="'S%d'!$A$1" % k))
wb.save(sys.argv[1])
)";

// Sheets added out of the order of their names.
const char* const kUnsortedSheetsBook = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = 'Zeta'
for title in ['alpha', 'Mid', 'Beta']:
    wb.create_sheet(title)
wb.save(sys.argv[1])
)";

// Front (first by tab) holds two tables the file names alike: the first by
// place over C1:C2 (Qty 1), the second over A1:A2 (Qty 10); Back holds a
// third over A1:A2 (Qty 100). openpyxl refuses a repeated name, so the
// table parts are edited after the save.
const char* const kOneNameTablesBook = R"(
import sys, re, zipfile, openpyxl
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
front = wb.active
front.title = 'Front'
back = wb.create_sheet('Back')
for sheet, cells in [(front, {'A': 10, 'C': 1}), (back, {'A': 100})]:
    for column, value in cells.items():
        sheet[column + '1'] = 'Qty'
        sheet[column + '2'] = value
front.add_table(Table(displayName='D1', ref='C1:C2'))
front.add_table(Table(displayName='D2', ref='A1:A2'))
back.add_table(Table(displayName='D3', ref='A1:A2'))
wb.save(sys.argv[1] + '.tmp')
with zipfile.ZipFile(sys.argv[1] + '.tmp') as source, zipfile.ZipFile(sys.argv[1], 'w') as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename.startswith('xl/tables/'):
            data = re.sub(rb'(name|displayName)="D[0-9]"', rb'\1="Dup"', data)
        target.writestr(item, data)
)";

// Array formulas whose result is smaller than their extent, or one row or
// one column of it: references and constant arrays over wider, taller and
// narrower extents. LibreOffice recalculates the book; each array's extent
// (first row, first column, last row, last column, from 0) is printed with
// its values row by row.
const char* const kSpreadArraysBook = R"(
import sys, subprocess, openpyxl
from openpyxl.utils import range_boundaries
source, folder = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Sheet1'
for cell, value in {'A1': 1, 'A2': 2, 'A3': 3, 'B1': 5, 'B2': 6, 'A5': 10, 'B5': 20}.items():
    ws[cell] = value
arrays = [('F1:F3', '=A1:A2'), ('G1:H3', '=A1:A2'), ('I1:K3', '=A5:B5'), ('L1:M3', '=A1:B2'),
          ('N1:N3', '={1,2}'), ('O1:P3', '={1;2}'), ('Q1:S2', '={1,2}'), ('T1:T3', '=A1:A1'),
          ('U1:V1', '=A1:A3'), ('W1:X1', '={1;2}'), ('Y1:Z3', '={1,2;3,4}'), ('AA1:AA3', '=A1:A2*2'),
          ('AB1:AC1', '=A1:A2+B5:B5')]
for extent, text in arrays:
    first = extent.split(':')[0]
    try:
        from openpyxl.worksheet.formula import ArrayFormula
        ws[first] = ArrayFormula(extent, text)
    except ImportError:
        ws[first] = text
        ws.formula_attributes[first] = {'t': 'array', 'ref': extent}
wb.save(source)
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Sheet1']
for extent, text in arrays:
    c1, r1, c2, r2 = range_boundaries(extent)
    rows = [' '.join(str(done.cell(r, c).value) for c in range(c1, c2 + 1)) for r in range(r1, r2 + 1)]
    print(r1 - 1, c1 - 1, r2 - 1, c2 - 1, '|', ' / '.join(rows))
)";

// Sales over Data!B2:D6: headers, data rows (2 10 20, 3 100 300, 5 1000
// 5000) and totals (10 1000 5320), on a sheet before or after ("before",
// "after") the formulas naming it bare, with empty brackets and with items;
// "read" only prints the formulas. Given a folder, LibreOffice's
// recalculation is printed first.
const char* const kBareTableBook = R"(
import sys, subprocess, xlsxwriter, openpyxl
source, order = sys.argv[1], sys.argv[2]
forms = ['SUM(Sales[])', 'ROWS(Sales[])', 'SUM(Sales[[#All]])', 'ROWS(Sales[[#Data]])', 'SUM(Sales)', 'ROWS(Sales)',
         'COUNT(Sales)']
if order != 'read':
    book = xlsxwriter.Workbook(source)
    if order == 'after':
        book.add_worksheet('Front')
    data = book.add_worksheet('Data')
    data.add_table('B2:D6', {'name': 'Sales', 'total_row': True, 'data': [[2, 10, 20], [3, 100, 300], [5, 1000, 5000]],
                             'columns': [{'header': 'Qty'}, {'header': 'Unit Price'}, {'header': 'Cost'}]})
    data.write_row('B6', [10, 1000, 5320])
    front = book.get_worksheet_by_name('Front') or book.add_worksheet('Front')
    for row, form in enumerate(forms):
        front.write_formula(row, 0, '=' + form, None, 0)
    book.close()
    openpyxl.load_workbook(source).save(source)
if len(sys.argv) > 3:
    folder = sys.argv[3]
    subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                    '--outdir', folder + '/lo-out', source], check=True, capture_output=True, timeout=240)
    done = openpyxl.load_workbook(folder + '/lo-out/' + source.rsplit('/', 1)[1], data_only=True)['Front']
    print(' '.join(str(done.cell(row + 1, 1).value) for row in range(len(forms))))
front = openpyxl.load_workbook(source)['Front']
print(' '.join(str(front.cell(row + 1, 1).value) for row in range(len(forms))))
)";

} // namespace

class XlsxNamesAndTablesPeers : public CXlsxFixture {
protected:
    // Writes <stem>.xlsx with the script (given the book, the further
    // arguments and the folder), keeps what the script prints of
    // LibreOffice's recalculation of it, and opens the book here. Skips when
    // a peer is missing; the caller returns on IsSkipped() or a fatal failure.
    void OpenWithPeersRecalculation(const std::string& stem, const std::string& script,
                                    const std::string& arguments = "")
    {
        if (!TableNamesHaveOpenpyxl())
            BRINDLE_PEER_MISSING("python3-openpyxl");
        if (std::system("command -v soffice > /dev/null 2>&1") != 0)
            BRINDLE_PEER_MISSING("libreoffice-calc");
        const std::string source = folder + "/" + stem + ".xlsx";
        const std::optional<std::string> printed = PeerTool::RunPython(
            XLSX_PEER_PYTHON, folder, stem, script, source + " " + (arguments.empty() ? "" : arguments + " ") + folder);
        ASSERT_TRUE(printed.has_value());
        recalculated = *printed;
        book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    }

    std::string recalculated;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

// Opens the book as OpenWithPeersRecalculation does, leaving the test when
// it was skipped or failed.
#define OPEN_WITH_PEERS_RECALCULATION(...)            \
    do {                                              \
        OpenWithPeersRecalculation(__VA_ARGS__);      \
        if (IsSkipped() || HasFatalFailure())         \
            return;                                   \
    } while (0)

// The open lets the modules stand as they come while it adds the sheets:
// at its end they stand sorted, sheets' modules first by name.
TEST_F(XlsxNamesAndTablesPeers, ModulesStandSortedAfterTheOpen)
{
    if (!TableNamesHaveOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/unsorted.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "unsorted", kUnsortedSheetsBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    const Spreadsheet::Vba::Modules& modules = book->GetProject().Modules();
    std::string order;
    for (const auto& module : modules)
        order += (module ? Utils::ToUtf8(module->Name()) : std::string("-")) + " ";
    EXPECT_EQ(order, "alpha Beta Mid Zeta ThisWorkbook ");
    // A sheet added after the open takes its place at once (its module is
    // named by its code name, Sheet5).
    auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
    added->SetName(u"Gamma");
    book->GetSheets().Add(added.Get());
    order.clear();
    for (const auto& module : modules)
        order += (module ? Utils::ToUtf8(module->Name()) : std::string("-")) + " ";
    EXPECT_EQ(order, "alpha Beta Mid Sheet5 Zeta ThisWorkbook ");
}

TEST_F(XlsxNamesAndTablesPeers, EachSheetsNameGivesItsOwnCellAfterSheetsAndNamesGo)
{
    if (!TableNamesHaveOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/local.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "local", kLocalNamesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    const auto valueOf = [&](const char16_t* sheet, int32_t column) -> std::string {
        const Spreadsheet::Cell* cell = TableNamesSheet(*book, sheet).FindCell(0, column);
        if (!cell || !cell->Value().IsNumber())
            return cell && cell->Value().IsError() ? "error" : "other";
        return std::to_string(static_cast<int>(cell->Value().ToDouble()));
    };
    bool renamed = false;
    const auto expectDoubles = [&](std::initializer_list<int> sheets, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(valueOf(u"Front", 0), "1000");
        for (const int k : sheets) {
            const std::u16string name = k == 1 && renamed ? u"First" : u"S" + Utils::DecodeUtf8(std::to_string(k));
            EXPECT_EQ(valueOf(name.c_str(), 1), std::to_string(20 * k)) << k;
        }
    };
    expectDoubles({1, 2, 3, 4}, "loaded");
    // A sheet's own name is written bare on its sheet, with its sheet
    // elsewhere.
    EXPECT_EQ(TableNamesSheet(*book, u"S3").FindCell(0, 1)->FormulaText(), u"=Rate*2");
    Spreadsheet::Cell* other = TableNamesSheet(*book, u"Front").GetCell(0, 1, true);
    other->SetFormula(u"=S3!Rate+Rate");
    EXPECT_EQ(other->FormulaText(), u"='S3'!Rate+Rate");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueOf(u"Front", 1), "1030");
    // A renamed sheet is found by its new name only.
    TableNamesSheet(*book, u"S1").SetName(u"First");
    renamed = true;
    other->SetFormula(u"=First!A1");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueOf(u"Front", 1), "10");
    other->SetFormula(u"=S1!A1");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueOf(u"Front", 1), "error");

    book->GetSheets().Remove(&TableNamesSheet(*book, u"S2"));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    expectDoubles({1, 3, 4}, "S2 deleted");

    // S3's own name goes: its formula's Rate is the book's now.
    Spreadsheet::Names& names = TableNamesSheet(*book, u"S3").GetNames();
    ASSERT_EQ(names.Items().size(), 1u);
    const std::uint16_t freed = names.Items().begin()->first;
    names.Remove(freed);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueOf(u"S3", 1), "2000");
    expectDoubles({1, 4}, "S3's name removed");

    // The identifier it freed, given to a name of a later sheet, is that
    // name's alone.
    auto tax = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Factory::Current().CreateDefinedName(freed));
    tax->SetName(u"Tax");
    Spreadsheet::Datasheet& last = TableNamesSheet(*book, u"S4");
    last.GetNames().Add(tax);
    tax->SetFormula(u"=S4!$A$1+1");
    last.GetCell(0, 2, true)->SetFormula(u"=Tax*3");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueOf(u"S4", 2), "123");
    expectDoubles({1, 4}, "a name with a freed identifier added");
}

TEST_F(XlsxNamesAndTablesPeers, FormulasFindTheTablesTheBookHoldsAfterEachChange)
{
    if (!TableNamesHaveOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/tables.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "tables", kTableNamesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    Spreadsheet::Datasheet& sums = TableNamesSheet(*book, u"Sums");
    const auto valueAt = [&](int32_t row) {
        const Spreadsheet::Cell* cell = sums.FindCell(row, 0);
        return cell && cell->Value().IsNumber() ? cell->Value().ToDouble() : -1.0;
    };
    EXPECT_EQ(valueAt(0), 6);
    EXPECT_EQ(valueAt(1), 300);
    EXPECT_EQ(valueAt(2), 60);
    // Spelled in any case; the cell-like name is the table while it has it.
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(stock[qty])"), "6");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(AB12)"), "7");

    // Renamed (as ListObject.Name renames it): the new name finds it, the
    // old one nothing; formulas already made keep their table.
    Spreadsheet::Tables::Table* stock = TableNamed(TableNamesSheet(*book, u"Data"), u"Stock");
    ASSERT_NE(stock, nullptr);
    stock->SetName(u"Goods");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Goods[Price])"), "60");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Stock[Price])"), "error");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueAt(0), 6);
    Spreadsheet::Tables::Table* cellLike = TableNamed(TableNamesSheet(*book, u"Other"), u"AB12");
    ASSERT_NE(cellLike, nullptr);
    cellLike->SetName(u"Extra");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(AB12)"), "5");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Extra[Qty])"), "7");

    // The column holding Orders goes, and the table with it.
    Spreadsheet::Datasheet& other = TableNamesSheet(*book, u"Other");
    other.GetColumns().RemoveRange(0, 1);
    ASSERT_EQ(TableNamed(other, u"Orders"), nullptr);
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Orders[Qty])"), "error");

    // A table added on a new sheet, as a load adds it.
    auto added = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
    added->SetName(u"New");
    book->GetSheets().Add(added.Get());
    added->GetCell(0, 0, true)->SetValue(_st_variant(u"Qty"));
    added->GetCell(1, 0, true)->SetValue(_st_variant(40.0));
    auto fresh = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(Spreadsheet::Factory::Current().CreateTable());
    fresh->SetOwner(added.Get());
    fresh->id = 90;
    fresh->SetRange(u"A1:B2");
    added->GetCell(0, 1, true)->SetValue(_st_variant(u"Twice"));
    for (const char16_t* header : {u"Qty", u"Twice"}) {
        auto column = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(
            Spreadsheet::Factory::Current().CreateTableColumn());
        column->SetName(header);
        fresh->GetColumns().Add(column);
    }
    added->GetTables().Insert(fresh);
    fresh->SetName(u"Fresh");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Fresh[Qty])"), "40");
    // A row inserted inside it: a row formula naming no table, typed in
    // the row the table grew by, reads the table that now holds that row.
    added->GetRows().InsertRange(1, 1);
    ASSERT_EQ(fresh->Range(), u"A1:B3");
    Spreadsheet::Cell* row = added->GetCell(2, 1, true);
    row->SetFormula(u"=[@Qty]*2");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(row->Value(), _st_variant(80.0));
    // Its columns, once read by name, renamed and moved: each name finds
    // the column that has it now.
    fresh->GetColumns().Item(0u)->SetName(u"Count");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Fresh[Count])"), "40");
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Fresh[Qty])"), "error");
    added->GetColumns().InsertRange(1, 1);
    ASSERT_EQ(fresh->GetColumns().Count(), 3u);
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Fresh[Twice])"), "80");
    EXPECT_EQ(TableNamesTyped(*book, u"=COUNTA(Fresh[Column1])"), "0");
    fresh->GetColumns().Item(0u)->SetName(u"Qty");

    // Data deleted with Goods on it.
    book->GetSheets().Remove(&TableNamesSheet(*book, u"Data"));
    stock = nullptr;
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Goods[Qty])"), "error");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(valueAt(0), -1) << "the sum of a table gone is no number";
    EXPECT_EQ(TableNamesTyped(*book, u"=SUM(Fresh[Qty])+SUM(Extra[Qty])"), "47");
}

// A name the file gave several tables means the first by tab, then by
// place on its sheet; as each goes, the next in that order.
TEST_F(XlsxNamesAndTablesPeers, ANameGivenToSeveralTablesMeansTheFirstByTabThenPlace)
{
    if (!TableNamesHaveOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/onename.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "onename", kOneNameTablesBook, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    Spreadsheet::Datasheet& front = TableNamesSheet(*book, u"Front");
    ASSERT_EQ(front.GetTables().Count(), 2u);
    ASSERT_EQ(front.GetTables().Item(0u)->Range(), u"C1:C2");
    Spreadsheet::Cell* typed = TableNamesSheet(*book, u"Back").GetCell(0, 3, true);
    const auto sumTyped = [&] {
        typed->SetFormula(u"=SUM(dup[Qty])");
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        return typed->Value().IsNumber() ? typed->Value().ToDouble() : -1.0;
    };
    EXPECT_EQ(sumTyped(), 1);
    front.GetColumns().RemoveRange(2, 1);  // the first by place goes with its column
    EXPECT_EQ(sumTyped(), 10);
    front.GetColumns().RemoveRange(0, 1);
    EXPECT_EQ(sumTyped(), 100);
}


// A defined name whose reference has relative parts reads, in each cell that
// uses it, the cells its relative parts reach from that cell, as
// LibreOffice's recalculation of the same book reads them; a calculation
// after a change of a cell the name reaches from one user only changes
// that user.
TEST_F(XlsxNamesAndTablesPeers, ANamesRelativePartsCountFromTheCellThatUsesIt)
{
    OPEN_WITH_PEERS_RECALCULATION("mixed", kMixedNameBook);
    // Sheet1 A1:B2, A2:D5, A2:C3 and A2:B2: four sums apart.
    ASSERT_EQ(recalculated, "606 5640 1512 403\n");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    Spreadsheet::Datasheet& use = TableNamesSheet(*book, u"Use");
    const auto sums = [&] {
        std::string out;
        for (const auto& [row, column] : {std::pair{0, 0}, {4, 2}, {2, 1}, {1, 0}}) {
            const Spreadsheet::Cell* cell = use.FindCell(row, column);
            out += (out.empty() ? "" : " ") +
                   (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
        }
        return out + "\n";
    };
    EXPECT_EQ(sums(), recalculated);
    // Sheet1!D5 is reached from Use!C5 alone.
    TableNamesSheet(*book, u"Sheet1").FindCell(4, 3)->SetValue(_st_variant(1005.0));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sums(), "606 6141 1512 403\n");
}

// An array formula over several cells that gives a name with relative parts
// reads them from its first cell, as LibreOffice's recalculation does: Rel
// from Use!C3 is Sheet1!D4 in all four cells, Pair from Use!A7 is
// Sheet1!A7:B7 spread over the two.
TEST_F(XlsxNamesAndTablesPeers, AnArrayFormulaReadsANamesRelativePartsFromItsFirstCell)
{
    OPEN_WITH_PEERS_RECALCULATION("arrays", kRelativeNameArraysBook);
    ASSERT_EQ(recalculated, "404 404 404 404 701 702\n");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    Spreadsheet::Datasheet& use = TableNamesSheet(*book, u"Use");
    const auto values = [&] {
        std::string out;
        for (const auto& [row, column] : {std::pair{2, 2}, {2, 3}, {3, 2}, {3, 3}, {6, 0}, {6, 1}}) {
            const Spreadsheet::Cell* cell = use.FindCell(row, column);
            out += (out.empty() ? "" : " ") + (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
        }
        return out + "\n";
    };
    EXPECT_EQ(values(), recalculated);
}

// Array formulas over several cells that give a name (or a reference made
// from one) follow the cells the name stands for, a value and a formula
// among them: edited as a user types them, the arrays show what
// LibreOffice's recalculation of the book holding the edited values shows.
TEST_F(XlsxNamesAndTablesPeers, AnArrayFormulaGivingANameFollowsTheNamesCells)
{
    OPEN_WITH_PEERS_RECALCULATION("named-arrays", kNamedArraysBook, folder + "/edited.xlsx");
    ASSERT_EQ(recalculated, "3 3 3 4 6 6 7 7 3 4\n10 10 10 20 20 20 30 30 10 20\n");
    Spreadsheet::Datasheet& sheet = TableNamesSheet(*book, u"Sheet1");
    const auto values = [&] {
        std::string out;
        for (int32_t column = 2; column <= 6; ++column)
            for (int32_t row = 0; row <= 1; ++row) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                out += (out.empty() ? "" : " ") +
                       (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
            }
        return out + "\n";
    };
    const std::string first = recalculated.substr(0, recalculated.find('\n') + 1);
    EXPECT_EQ(values(), first);
    SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), _st_point(0, 0)), *book, u"10");
    SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), _st_point(0, 10)), *book, u"10");
    EXPECT_EQ(values(), recalculated.substr(first.size()));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(values(), recalculated.substr(first.size()));
}

// An array formula whose result is smaller than its extent shows #N/A
// past the result, and a result of one row or one column repeats down or
// across the extent, as LibreOffice's recalculation of the same book shows.
TEST_F(XlsxNamesAndTablesPeers, AnArrayFormulaSpreadsItsResultOverItsExtentAsThePeerDoes)
{
    OPEN_WITH_PEERS_RECALCULATION("spread-arrays", kSpreadArraysBook);
    Spreadsheet::Datasheet& sheet = TableNamesSheet(*book, u"Sheet1");
    const auto shown = [&](int r1, int c1, int r2, int c2) {
        std::string out;
        for (int32_t row = r1; row <= r2; ++row) {
            out += row == r1 ? "" : " / ";
            for (int32_t column = c1; column <= c2; ++column) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                out += (column == c1 ? "" : " ") +
                       (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
            }
        }
        return out;
    };
    std::size_t lines = 0;
    for (std::size_t at = 0; at < recalculated.size();) {
        const std::size_t end = recalculated.find('\n', at);
        const std::string line = recalculated.substr(at, end - at);
        at = end == std::string::npos ? recalculated.size() : end + 1;
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d |", &r1, &c1, &r2, &c2), 4) << line;
        const std::string peer = line.substr(line.find('|') + 2);
        SCOPED_TRACE(line);
        EXPECT_EQ(shown(r1, c1, r2, c2), peer);
        ++lines;
    }
    EXPECT_EQ(lines, 13u);
    // A source cell edited: the arrays reading it spread the new values by
    // the same rule.
    SpreadsheetExtractors::SetCellText(_st_address(sheet.SheetIndex(), _st_point(1, 0)), *book, u"7");
    EXPECT_EQ(shown(0, 5, 2, 7), "1 1 1 / 7 7 7 / #N/A #N/A #N/A");
    EXPECT_EQ(shown(0, 26, 2, 26), "2 / 14 / #N/A");
}

// A name whose formula is an expression with relative parts is worked out
// at each cell that uses it, as LibreOffice's recalculation of the same book
// works it out: a relative area in arithmetic takes the cell of the user's
// row, OFFSET and INDEX count from the user. An edit of a cell it reaches
// from one user changes that user alone.
TEST_F(XlsxNamesAndTablesPeers, ANamesExpressionWithRelativePartsIsWorkedOutAtEachUser)
{
    OPEN_WITH_PEERS_RECALCULATION("expressions", kRelativeExpressionNamesBook);
    // Sheet1 A1, A3, B2:C2 and C4:D4 apart; then A2, A3, A3, A4, B3, B4, A5;
    // then A3 and A4 through names.
    ASSERT_EQ(recalculated, "202 603 405 1614 202 602 301 401 302 402 501 1 302 804\n");
    const std::vector<std::pair<int, int>> expressions{{0, 0}, {2, 0}, {1, 1}, {3, 2}};
    const std::vector<std::pair<int, int>> references{{1, 6}, {2, 7}, {1, 5}, {2, 6},
                                                      {1, 7}, {2, 8}, {3, 5}, {4, 6}};
    const std::vector<std::pair<int, int>> throughNames{{2, 9}, {3, 9}};
    std::vector<std::pair<int, int>> all = expressions;
    all.insert(all.end(), references.begin(), references.end());
    all.insert(all.end(), throughNames.begin(), throughNames.end());
    EXPECT_EQ(UseValues(*book, all), recalculated);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(UseValues(*book, all), recalculated);
    Spreadsheet::Datasheet& data = TableNamesSheet(*book, u"Sheet1");
    SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), _st_point(2, 0)), *book, u"1000");
    SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), _st_point(1, 2)), *book, u"0");
    EXPECT_EQ(UseValues(*book, expressions), "202 2001 202 1614\n");
    SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), _st_point(3, 0)), *book, u"7");
    SpreadsheetExtractors::SetCellText(_st_address(data.SheetIndex(), _st_point(2, 1)), *book, u"8");
    EXPECT_EQ(UseValues(*book, references), "202 2000 1000 7 8 402 501 1\n");
    EXPECT_EQ(UseValues(*book, throughNames), "1001 16\n");
}

// A load keeps the cached values of cells that use names with relative
// parts in manual calculation, as it keeps a plain formula's, and a load
// that calculates goes round a loop through such a name as many times as
// iteration allows, once: 7 + 5 * 20.
TEST_F(XlsxNamesAndTablesPeers, ALoadCalculatesUsersOfRelativeNamesAsOtherCells)
{
    if (!TableNamesHaveOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::vector<std::pair<int, int>> cells{{0, 1}, {0, 2}, {0, 3}};
    const struct {
        const char* mode;
        const char* shown;
        const char* recalculated;
        const char* full;
    } cases[] = {{"manual", "7 7 7\n", "7 7 107\n", "20 20 207\n"},
                 {"auto", "20 20 107\n", "20 20 107\n", "20 20 207\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string source = folder + "/cached-" + c.mode + ".xlsx";
        ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, std::string("cached-") + c.mode,
                                        kCachedRelativeNamesBook, source + " " + c.mode)
                        .has_value());
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
        EXPECT_EQ(UseValues(*book, cells), c.shown);
        // The kept values never outlive a calculation: F9 and a full one
        // show what the formulas give (the loop goes round once more each).
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(UseValues(*book, cells), c.recalculated);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(UseValues(*book, cells), c.full);
    }
}


// Sheet1 holds row * 100 + column over A1:H8; the name Two is the union
// Sheet1!$A$1:$B$2,Sheet1!$D$1:$E$2. Use column A gives INDEX over the name,
// column B the same formulas over the union written out: INDEX picks an
// area by its fourth argument (the first without one), a row or column 0
// gives the whole column or row of that area, and an area number past the
// union is #REF!. LibreOffice recalculates the book (its INDEX over such a
// name gives #VALUE!, so only the written union is its answer) and prints
// column B.
const std::string kUnionNameBook = std::string(kGridBookStart) + R"(
union = 'Sheet1!$A$1:$B$2,Sheet1!$D$1:$E$2'
wb.defined_names.append(DefinedName('Two', attr_text=union))
use = wb.create_sheet('Use')
formulas = ['=INDEX(Two,1,1,2)', '=INDEX(Two,2,2,2)', '=INDEX(Two,2,2,1)', '=INDEX(Two,2,2)',
            '=SUM(INDEX(Two,0,1,2))', '=SUM(INDEX(Two,1,0,2))', '=SUM(INDEX(Two,0,0,2))', '=SUM(INDEX(Two,,,2))',
            '=INDEX(Two,1,1,3)', '=SUM(Two)', '=ROWS(INDEX(Two,0,2,2))', '=COLUMN(INDEX(Two,1,2,2))']
for k, text in enumerate(formulas):
    use.cell(k + 1, 1, value=text)
    use.cell(k + 1, 2, value=text.replace('Two', '(' + union + ')'))
)" + kRecalculatedUse + R"(
print(' '.join(str(done.cell(k + 1, 2).value) for k in range(len(formulas))))
)";

TEST_F(XlsxNamesAndTablesPeers, IndexPicksAnAreaOfANamedUnion)
{
    OPEN_WITH_PEERS_RECALCULATION("union", kUnionNameBook);
    ASSERT_EQ(recalculated, "104 205 202 202 308 209 618 618 #REF! 1224 2 5\n");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    Spreadsheet::Datasheet& use = TableNamesSheet(*book, u"Use");
    for (const int32_t column : {0, 1}) {
        std::string values;
        for (int32_t row = 0; row < 12; ++row) {
            const Spreadsheet::Cell* cell = use.FindCell(row, column);
            values += (row ? " " : "") + (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
        }
        EXPECT_EQ(values + "\n", recalculated) << (column == 0 ? "over the name" : "over the union written out");
    }
}

// A formula naming a table of a later sheet (the tables of each sheet are
// read with it) gives the table's cells, as LibreOffice's recalculation
// reads them, not #NAME?, and is saved as the file wrote it.
TEST_F(XlsxNamesAndTablesPeers, FormulasNamingATableOfALaterSheetGiveItsCells)
{
    if (const char* missing = MissingWritersOrRecalculation())
        BRINDLE_PEER_MISSING(missing);
    const std::string source = folder + "/later.xlsx";
    const std::optional<std::string> recalculated =
        PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "later", kLaterTableBook, source + " " + folder + " recalculate");
    ASSERT_TRUE(recalculated.has_value());
    ASSERT_EQ(*recalculated, "10 Unit Price 2220 5 1100\n");
    const std::optional<std::string> written = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "front", kFrontFormulas, source);
    ASSERT_TRUE(written.has_value());
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    std::string values;
    for (int row = 0; row < 5; ++row) {
        const Spreadsheet::Cell* cell = TableNamesSheet(*book, u"Front").FindCell(row, 0);
        ASSERT_TRUE(cell && cell->HasFormula()) << "row " << row;
        values += (row ? " " : "") + Utils::ToUtf8(cell->Value().ToString());
    }
    EXPECT_EQ(values + "\n", *recalculated);
    const std::u16string target = Utils::DecodeUtf8(folder + "/later-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "front", kFrontFormulas, Utils::ToUtf8(target)), written);
}

// A table's bare name and its empty brackets are its data body, as the
// file format has them: not its headers and totals. The save writes the bare
// name back as it was and the brackets as [[#Data]], which the peer reads as
// the data body too.
TEST_F(XlsxNamesAndTablesPeers, ATablesBareNameAndEmptyBracketsAreItsDataBody)
{
    if (const char* missing = MissingWritersOrRecalculation())
        BRINDLE_PEER_MISSING(missing);
    // The table read before the formulas, and after them: there a bare name
    // met first must not hide the table from the bracketed forms, whose items
    // the save would lose.
    for (const std::string order : {"before", "after"}) {
        SCOPED_TRACE(order);
        const std::string source = folder + "/bare-" + order + ".xlsx";
        const bool before = order == "before";
        const std::optional<std::string> made = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "bare", kBareTableBook,
                                                                    source + " " + order + (before ? " " + folder : ""));
        ASSERT_TRUE(made.has_value());
        // The peer agrees on the bracketed forms; it takes the bare name for
        // the whole table (12770 5 12), which the file format does not.
        if (before)
            ASSERT_EQ(made->substr(0, made->find('\n')), "6440 3 12770 3 12770 5 12");
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        std::string values;
        for (int row = 0; row < 7; ++row) {
            const Spreadsheet::Cell* cell = TableNamesSheet(*book, u"Front").FindCell(row, 0);
            ASSERT_TRUE(cell && cell->HasFormula()) << "row " << row;
            values += (row ? " " : "") + Utils::ToUtf8(cell->Value().ToString());
        }
        EXPECT_EQ(values, "6440 3 12770 3 6440 3 9");
        const std::string target = folder + "/bare-" + order + "-saved.xlsx";
        ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
        EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "bare", kBareTableBook, target + " read"),
                  "=SUM(Sales[[#Data]]) =ROWS(Sales[[#Data]]) =SUM(Sales[[#All]]) =ROWS(Sales[[#Data]]) =SUM(Sales) "
                  "=ROWS(Sales) =COUNT(Sales)\n");
    }
}

// Array and shared formulas naming a table of a later sheet give the
// table's cells, as LibreOffice's recalculation reads them, not #NAME?, and
// are saved as the file wrote them.
TEST_F(XlsxNamesAndTablesPeers, ArrayAndSharedFormulasNamingATableOfALaterSheetGiveItsCells)
{
    if (const char* missing = MissingWritersOrRecalculation())
        BRINDLE_PEER_MISSING(missing);
    const std::string source = folder + "/later-arrays.xlsx";
    const std::optional<std::string> recalculated =
        PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "arrays", kLaterTableArraysBook, source + " " + folder);
    ASSERT_TRUE(recalculated.has_value());
    ASSERT_EQ(*recalculated, "5320 4 6 10 14 16 20\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    std::string values;
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}) {
        const Spreadsheet::Cell* cell = TableNamesSheet(*book, u"Front").FindCell(row, column);
        values += (values.empty() ? "" : " ") + (cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string("none"));
    }
    EXPECT_EQ(values + "\n", *recalculated);
    const std::string target = folder + "/later-arrays-saved.xlsx";
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(target)), u"");
    EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "arrays", kLaterTableArraysBook, target),
              "=SUM(Sales[Qty]*Sales[Unit Price])@A1 =Sales[Qty]*2@B1:B3 =SUM(Sales[Qty])+B1 =SUM(Sales[Qty])+B2 "
              "=SUM(Sales[Qty])+B3\n");
}

} // namespace XlsxTest
