// Books as other writers write them, loaded and saved through the real
// storages and read back by python3-openpyxl: Booleans spelled true/false
// (as LibreOffice writes them; one book it saved is committed beside the
// script that made it), style sheets, array formulas and code names of
// other producers, and packages no reader should take. A missing tool skips
// its test, and fails it under CI.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Names.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/tests/PeerTool.h"
#include "platform/tests/TestBound.h"
#include "workbook/CodeNames.h"
#include "workbook/LoadBudget.h"
#include "workbook/LoadNotes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace XlsxTest {

namespace {

bool OtherWritersHave(const std::string& modules)
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() &&
           std::system((python + " -c 'import " + modules + "' > /dev/null 2>&1").c_str()) == 0;
}

// Every script may copy a package with some of its parts changed, as
// producers other than the two tools lay them out.
const char* const kOtherWritersRewrite = R"py(
import zipfile
def rewrite(plain, source, change):
    with zipfile.ZipFile(plain) as z, zipfile.ZipFile(source, 'w', zipfile.ZIP_DEFLATED) as out:
        for name in z.namelist():
            out.writestr(name, change(name, z.read(name)))
)py";

std::optional<std::string> OtherWritersPython(const std::string& folder, const std::string& script,
                                              const std::string& arguments)
{
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "writers", kOtherWritersRewrite + script, arguments);
}

Spreadsheet::Datasheet& OtherWritersSheet(Spreadsheet::Book& book, uint32_t index = 0)
{
    return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(index));
}

// openpyxl writes the book the committed LibreOffice reference was made
// from (its script is beside it), with its Booleans 1/0; the sheet and
// style parts are then spelled as LibreOffice spells them, true/false,
// attribute by attribute.
const char* const kOtherWritersTrueFalseFlags = R"py(
import re, sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[3])
import generate_libreoffice_flags
plain, source = sys.argv[1], sys.argv[2]
generate_libreoffice_flags.write_book(plain)
flag = re.compile(rb'\b(hidden|locked|wrapText|customWidth|customHeight|apply[A-Za-z]+|sheet|val)="([01])"')
spelled = lambda m: m.group(1) + (b'="true"' if m.group(2) == b'1' else b'="false"')
def change(name, data):
    if name not in ('xl/styles.xml', 'xl/worksheets/sheet1.xml'):
        return data
    data = flag.sub(spelled, data)
    assert b'"true"' in data, name
    return data
rewrite(plain, source, change)
)py";

// What openpyxl reads of the flags of the book above.
const char* const kOtherWritersDescribeFlags = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print('row 2 hidden', ws.row_dimensions[2].hidden)
print('column D hidden', ws.column_dimensions['D'].hidden)
print('C1 wrap', ws['C1'].alignment.wrap_text)
print('A1 locked', ws['A1'].protection.locked)
print('B1 locked', ws['B1'].protection.locked)
print('A3 bold', ws['A3'].font.b)
print('protected', ws.protection.sheet)
)py";

// openpyxl writes the book; each case then adds a twin of the sheet part
// with another value in A1, or of a relationship or a defined name, as a
// hostile package would. Names Python's zipfile cannot write (a NUL byte in
// it, code page 437 without the UTF-8 flag) are written as placeholders of
// their length and put in place in the archive's bytes (the code page 437
// twin once after the part it doubles, once before). openpyxl's reading
// of each case follows, one line each.
const char* const kOtherWritersTwins = R"py(
import sys, warnings, zipfile, openpyxl
folder = sys.argv[1]
wb = openpyxl.Workbook()
wb.active['A1'] = 1
wb.save(folder + '/plain.xlsx')
with zipfile.ZipFile(folder + '/plain.xlsx') as z:
    parts = dict((n, z.read(n)) for n in z.namelist())
sheet = parts['xl/worksheets/sheet1.xml']
other = sheet.replace(b'<v>1</v>', b'<v>2</v>')
assert other != sheet
rels = parts['xl/_rels/workbook.xml.rels']
types = parts['[Content_Types].xml']
override = b'<Override PartName="/xl/worksheets/sheet9.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
def relation(id):
    return (b'<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
            b'Target="/xl/worksheets/sheet9.xml" Id="' + id + b'"/>')
def renamed(old, new):
    return dict((new if n == old else n, d.replace(old[3:].encode(), new[3:].encode()) if n.endswith(('.rels', '.xml')) else d)
                for n, d in parts.items())
later_rel = {'xl/_rels/workbook.xml.rels': rels.replace(b'</Relationships>', relation(b'rId1') + b'</Relationships>'),
             '[Content_Types].xml': types.replace(b'</Types>', override + b'</Types>'), 'xl/worksheets/sheet9.xml': other}
cased_rel = dict(later_rel, **{'xl/_rels/workbook.xml.rels': rels.replace(b'</Relationships>', relation(b'RID1') + b'</Relationships>')})
names = parts['xl/workbook.xml'].replace(b'<definedNames/>', b'<definedNames><definedName name="Pick">1</definedName>'
                                         b'<definedName name="Pick">2</definedName></definedNames>')
accented = 'xl/worksheets/sh\u00e9et1.xml'
cases = [  # name, parts, twin entry name, bytes that take the placeholder's place
    ('same', parts, 'xl/worksheets/sheet1.xml', None),
    ('capitals', parts, 'XL/Worksheets/Sheet1.xml', None),
    ('backslash', parts, 'xl\\worksheets\\sheet1.xml', None),
    ('nul', parts, 'xl/worksheets/sheet1.xmlZ', b'xl/worksheets/sheet1.xml\0'),
    ('cp437', renamed('xl/worksheets/sheet1.xml', accented), 'xl/worksheets/shXet1.xml', accented.encode('cp437')),
    ('cp437-first', renamed('xl/worksheets/sheet1.xml', accented), 'xl/worksheets/shXet1.xml', accented.encode('cp437')),
    ('later-id', dict(parts, **later_rel), None, None),
    ('cased-id', dict(parts, **cased_rel), None, None),
    ('later-name', dict(parts, **{'xl/workbook.xml': names}), None, None),
]
warnings.simplefilter('ignore')
for case, files, twin, placed in cases:
    path = folder + '/' + case + '.xlsx'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        if twin and case.endswith('-first'):
            out.writestr(twin, other)
        for n, data in files.items():
            out.writestr(n, data)
        if twin and not case.endswith('-first'):
            out.writestr(twin, other)
    if placed:
        data = open(path, 'rb').read()
        assert data.count(twin.encode()) == 2
        open(path, 'wb').write(data.replace(twin.encode(), placed))
    book = openpyxl.load_workbook(path)
    pick = book.defined_names.get('Pick')
    print(case, book.active['A1'].value, pick.attr_text if pick else '')
)py";

// xlsxwriter writes a number in a bold cell, a shared string, a Boolean,
// a formula with its value and a row height; each copy pads every value
// and numeric attribute of the sheet part with one spelling of white space,
// which XML Schema collapses (a shared string index included).
const char* const kOtherWritersPaddedValues = R"py(
import datetime, re, sys, xlsxwriter
plain, folder = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet()
ws.write_number('A1', 42, book.add_format({'bold': True}))
ws.write_string('A2', 'text')
ws.write_boolean('A3', True)
ws.write_formula('A4', '=A1+1', None, 43)
ws.set_row(0, 30)
book.close()
for case, pad in (('blank', b' '), ('tab', b'\n\t'), ('crlf', b'\r\n  ')):
    def change(name, data):
        if name != 'xl/worksheets/sheet1.xml':
            return data
        data, values = re.subn(rb'<v>([^<]*)</v>', lambda m: b'<v>' + pad + m.group(1) + pad + b'</v>', data)
        data, attributes = re.subn(rb' (s|ht)="([^"]*)"', lambda m: b' ' + m.group(1) + b'="' + pad + m.group(2) + pad + b'"', data)
        assert values == 4 and attributes >= 2, (values, attributes)
        return data
    rewrite(plain, folder + '/' + case + '.xlsx', change)
# A date as ISO text (t="d"), as writers that keep dates as text write
# it, padded: openpyxl reads no padded date, so xlsxwriter's own cell of
# that date (a serial under a date format) in B1 of the plain book is what
# it should read as.
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet()
ws.write_datetime('B1', datetime.datetime(2023, 3, 15, 6), book.add_format({'num_format': 'yyyy-mm-dd hh:mm'}))
book.close()
def iso(name, data):
    if name != 'xl/worksheets/sheet1.xml':
        return data
    data, cells = re.subn(rb'<c r="B1" s="1"><v>[^<]*</v>', b'<c r="B1" s="1" t="d"><v>\r\n 2023-03-15T06:00:00 </v>', data)
    assert cells == 1, data
    return data
rewrite(plain, folder + '/iso.xlsx', iso)
)py";

// The cells of the first sheet as openpyxl reads them, with the values
// the file keeps; the row height to the point (heights are held in
// thousandths of an inch).
const char* const kOtherWritersDescribePadded = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print([ws[name].value for name in ('A1', 'A2', 'A3', 'A4')], ws['A1'].font.b, round(ws.row_dimensions[1].height or 0))
)py";

// openpyxl writes a first row of count numbers (1, 2, ...) and a text in
// A2; the copy leaves out the places of row 1's cells, as writers that
// give a cell's place by its order write them, so a row longer than the
// text read at a time places its cells by their count alone.
const char* const kOtherWritersLongRow = R"py(
import re, sys, openpyxl
plain, source, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
wb = openpyxl.Workbook()
wb.active.append(list(range(1, count + 1)))
wb.active['A2'] = 'end'
wb.save(plain)
def change(name, data):
    if name != 'xl/worksheets/sheet1.xml':
        return data
    data, cells = re.subn(rb'<c r="[A-Z]+1" ', b'<c ', data)
    assert cells == count, cells
    return data
rewrite(plain, source, change)
)py";

// Row 1 as openpyxl reads it: how many cells, the first and the last
// value, and whether each holds its place's number; then A2.
const char* const kOtherWritersDescribeLongRow = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
row = [cell.value for cell in next(ws.iter_rows(min_row=1, max_row=1))]
print(len(row), row[0], row[-1], all(value == at + 1 for at, value in enumerate(row)), ws['A2'].value)
)py";

// openpyxl writes cells filled with gradients: one along 90 degrees from
// orange to blue, one from the centre out of three stops, green, white and
// red. The stops of each cell's gradient as openpyxl reads them follow.
const char* const kOtherWritersGradients = R"py(
import sys, openpyxl
from openpyxl.styles import GradientFill
source = sys.argv[1]
if len(sys.argv) > 2:
    wb = openpyxl.Workbook()
    wb.active['A1'].fill = GradientFill(degree=90, stop=('FFC000', '4472C4'))
    wb.active['A2'].fill = GradientFill(type='path', stop=('00B050', 'FFFFFF', 'FF0000'))
    wb.save(source)
ws = openpyxl.load_workbook(source).active
for name in ('A1', 'A2'):
    fill = ws[name].fill
    print(name, fill.type, [stop.color.rgb[-6:] for stop in fill.stop])
)py";

// B1 of the first sheet as openpyxl reads it.
const char* const kOtherWritersDescribeDate = R"py(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1]).active['B1'].value)
)py";

// xlsxwriter writes references across several sheets in each spelling
// (quoted as a name with a blank needs, quoted without need, plain, names
// that read like months and like cells), with values of its own choosing
// that no calculation gives, a name over such a range, and a formula using
// them beside one the book calculates.
const char* const kOtherWritersAcrossSheets = R"py(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
for name in ('First', 'North Side', 'Jan', 'Mar', 'South Side', 'Q1', 'Q3', 'Last'):
    book.add_worksheet(name).write_number('B1', 1)
ws = book.add_worksheet('Sum')
for row, (formula, value) in enumerate((("SUM('North Side:South Side'!B1)", 101), ("SUM('First:Last'!B1)", 102),
                                        ('SUM(First:Last!B1)', 103), ('SUM(Jan:Mar!B1)', 104),
                                        ("SUM('Q1:Q3'!B1)", 105), ('COUNT(First:Last!B1)', 106),
                                        ('COUNTA(First:Last!$B$1:$B$2)', 107), ('First!B1*2', 2))):
    ws.write_formula(row, 0, '=' + formula, None, value)
ws.write_array_formula('B1:B1', '{=SUM(Jan:Mar!B1)}', None, 108)
book.define_name('Total', '=SUM(First:Last!$B$1)')
book.close()
)py";

// Every formula of the Sum sheet with its value, and the defined names.
const char* const kOtherWritersDescribeAcross = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True)['Sum']
for row in wb['Sum'].iter_rows():
    for cell in row:
        text = cell.value.text if hasattr(cell.value, 'text') else cell.value
        print(cell.coordinate, text, values[cell.coordinate].value)
names = wb.defined_names
for name in (names.definedName if hasattr(names, 'definedName') else names.values()):
    print(name.name, name.attr_text)
)py";

// xlsxwriter writes a table of five rows with a total by SUBTOTAL(109)
// over them, one row hidden by hand; the table's filter is then set to the
// names a and b, and the row it fails (c) hidden, as a filtering writer
// leaves it. The total the file keeps is that of the rows shown.
const char* const kOtherWritersFilteredTable = R"py(
import re, sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet()
rows = [['a', 1], ['b', 10], ['a', 100], ['b', 1000], ['c', 10000]]
ws.add_table('A1:B6', {'data': rows, 'columns': [{'header': 'Name'}, {'header': 'Amount'}]})
ws.set_row(2, None, None, {'hidden': True})
ws.set_row(5, None, None, {'hidden': True})
ws.write_formula('D1', '=SUBTOTAL(109,B2:B6)', None, 1101)
book.close()
def change(name, data):
    if name == 'xl/tables/table1.xml':
        data, count = re.subn(rb'<autoFilter ref="A1:B6"/>', b'<autoFilter ref="A1:B6"><filterColumn colId="0"><filters>'
                              b'<filter val="a"/><filter val="b"/></filters></filterColumn></autoFilter>', data)
        assert count == 1, data
    return data
rewrite(plain, source, change)
)py";

// The hidden rows and the total as openpyxl reads them.
const char* const kOtherWritersDescribeFiltered = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print([row for row in range(1, 7) if ws.row_dimensions[row].hidden], ws['D1'].value)
)py";

// xlsxwriter writes a table's row formulas and its total row's SUBTOTALs
// without the table's name ("[[#This Row],Qty]", "SUBTOTAL(109,[Cost])"),
// caching 0 for each; E1 uses the short form outside any table and caches 7.
const char* const kOtherWritersShortTableRefs = R"py(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet()
ws.add_table('A1:C5', {'total_row': True, 'data': [[2, 10], [3, 100], [5, 1000]], 'columns': [
    {'header': 'Qty', 'total_function': 'sum'},
    {'header': 'Price', 'total_function': 'average'},
    {'header': 'Cost', 'formula': '=[@Qty]*[@Price]', 'total_function': 'sum'}]})
ws.write_formula('E1', '=SUM([Price])', None, 7)
book.close()
)py";

// Every formula with its value as openpyxl reads them.
const char* const kOtherWritersDescribeFormulas = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True).active
for row in wb.active.iter_rows():
    for cell in row:
        if isinstance(cell.value, str) and cell.value.startswith('='):
            print(cell.coordinate, cell.value, values[cell.coordinate].value)
)py";

// openpyxl writes a cell of a named style with a bold red font, a
// border, a fill and a 0.0 % format; each copy drops the cell format's own
// font, fill, border and number-format ids (a reader that takes them as
// set reads the plain look, as openpyxl does) and marks them as not
// applied (its look is its style's), in one spelling of false.
const char* const kOtherWritersStyleLook = R"py(
import sys, openpyxl
from openpyxl.styles import Border, Font, NamedStyle, PatternFill, Side
plain, folder = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
look = NamedStyle(name='Look', font=Font(bold=True, color='FFFF0000'), border=Border(left=Side('thin')),
                  fill=PatternFill('solid', fgColor='FFFFFF00'), number_format='0.0%')
wb.active['B1'] = 0.25
wb.active['B1'].style = look
wb.save(plain)
own = b'<xf numFmtId="164" fontId="1" fillId="2" borderId="1" pivotButton="0" quotePrefix="0" xfId="1"/>'
bare = b'<xf pivotButton="0" quotePrefix="0" xfId="1"/>'
for case, false in (('false', b'false'), ('zero', b'0')):
    def change(name, data):
        if name == 'xl/styles.xml':
            cells = data.index(b'<cellXfs')
            assert data.index(own, cells)
            data = data[:cells] + data[cells:].replace(own, bare[:-2] + b''.join(
                b' apply%s="%s"' % (part, false) for part in (b'Font', b'Border', b'Fill', b'NumberFormat')) + b'/>')
        return data
    rewrite(plain, folder + '/' + case + '.xlsx', change)
)py";

// The look of B1 as openpyxl reads it.
const char* const kOtherWritersDescribeLook = R"py(
import sys, openpyxl
cell = openpyxl.load_workbook(sys.argv[1]).active['B1']
print(cell.value, cell.font.b, cell.font.color.rgb, cell.border.left.style, cell.fill.fill_type,
      cell.fill.fgColor.rgb, cell.number_format)
)py";

// xlsxwriter writes two sheets of shared strings, the second first; the
// second is then made an Excel 4 macro sheet (its part's root, its
// relationship and content type), as the program that writes them lays it
// out, its texts still indexing the shared table.
const char* const kOtherWritersMacroSheet = R"py(
import re, sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
data = book.add_worksheet('Data')
macro = book.add_worksheet('Macro1')
macro.write_string('A1', 'gamma')
macro.write_string('A2', 'alpha')
data.write_string('A1', 'alpha')
data.write_string('A2', 'beta')
book.close()
def change(name, data):
    if name == 'xl/worksheets/sheet2.xml':
        data, count = re.subn(rb'<worksheet ([^>]*)>', rb'<xm:macrosheet \1 xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">', data)
        assert count == 1 and data.endswith(b'</worksheet>')
        return data[:-len(b'</worksheet>')] + b'</xm:macrosheet>'
    if name == 'xl/_rels/workbook.xml.rels':
        sheet = b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"'
        assert sheet in data, data
        return data.replace(sheet, b'Type="http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet" '
                                   b'Target="worksheets/sheet2.xml"')
    if name == '[Content_Types].xml':
        data, count = re.subn(rb'(PartName="/xl/worksheets/sheet2.xml" ContentType=")[^"]*', rb'\1application/vnd.ms-excel.macrosheet+xml', data)
        assert count == 1
    return data
rewrite(plain, source, change)
)py";

// The texts of the macro sheet's cells, each string cell read through the
// shared table as any reader resolves it, and the sheets openpyxl opens.
const char* const kOtherWritersDescribeMacroSheet = R"py(
import re, sys, zipfile, openpyxl
z = zipfile.ZipFile(sys.argv[1])
rels = z.read('xl/_rels/workbook.xml.rels').decode()
assert 'xlMacrosheet' in rels, rels
names = z.namelist()
table = z.read('xl/sharedStrings.xml').decode() if 'xl/sharedStrings.xml' in names else ''
strings = [re.sub(r'<[^>]+>', '', si) for si in re.findall(r'<si>(.*?)</si>', table, re.S)]
texts = []
for attributes, body in re.findall(r'<c ([^>]*)>(.*?)</c>', z.read('xl/worksheets/sheet2.xml').decode(), re.S):
    if 't="s"' in attributes:
        index = int(re.search(r'<v>(.*?)</v>', body).group(1))
        texts.append(strings[index] if index < len(strings) else 'past the table')
    elif 't="inlineStr"' in attributes:
        texts.append(re.sub(r'<[^>]+>', '', body))
print(texts, openpyxl.load_workbook(sys.argv[1]).sheetnames)
)py";

// xlsxwriter writes three columns of formulas with their values: one the
// compiler refuses (a LAMBDA called in place), one across several sheets
// and one it takes; each column is then made one shared formula, the text
// at its first cell, as other writers write copied formulas.
const char* const kOtherWritersRefusedShared = R"py(
import re, sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet('Data')
for name in ('Jan', 'Mar'):
    book.add_worksheet(name)
for row in range(3):
    n = row + 1
    ws.write_number(row, 1, n)
    ws.write_formula(row, 0, '=_xlfn.LAMBDA(_xlpm.x,_xlpm.x+$B$1)(B%d:B%d)' % (n, n), None, n + 1)
    ws.write_formula(row, 2, '=SUM(Jan:Mar!B%d,$B$1:B%d)' % (n, n), None, 10 + n)
    ws.write_formula(row, 3, '=B%d*2' % n, None, 2 * n)
book.close()
def change(name, data):
    if name != 'xl/worksheets/sheet1.xml':
        return data
    for si, column in enumerate('ACD'):
        data, first = re.subn(rb'<c r="%s1"[^>]*><f[^>]*>' % column.encode(),
                              rb'<c r="%s1"><f t="shared" ref="%s1:%s3" si="%d">' % ((column.encode(),) * 3 + (si,)), data)
        data, rest = re.subn(rb'<c r="(%s[23])"[^>]*><f[^>]*>[^<]*</f>' % column.encode(), rb'<c r="\1"><f t="shared" si="%d"/>' % si, data)
        assert first == 1 and rest == 2, (column, first, rest)
    return data
rewrite(plain, source, change)
)py";

// Each formula of the Data sheet as openpyxl reads it (copies of a shared
// formula moved to their cells), with the value the file keeps.
const char* const kOtherWritersDescribeShared = R"py(
import sys, openpyxl
values = openpyxl.load_workbook(sys.argv[1], data_only=True)['Data']
ws = openpyxl.load_workbook(sys.argv[1])['Data']
for row in ws.iter_rows(min_col=1, max_col=4):
    for cell in row:
        if cell.data_type == 'f':
            print(cell.coordinate, cell.value, values[cell.coordinate].value)
)py";

// openpyxl writes a sheet with one formula; its rows are then replaced by
// one shared formula per row over A:B, as a producer writes a formula filled
// across: ROW()*2, ROW()*3 and ROW()*4 in turn, so that a cell taking
// another row's formula shows another value.
const char* const kOtherWritersSharedRows = R"py(
import re, sys, openpyxl
plain, source, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
wb = openpyxl.Workbook()
wb.active['A1'] = '=ROW()'
wb.save(plain)
def rows(name, data):
    if name != 'xl/worksheets/sheet1.xml':
        return data
    made = b''.join(b'<row r="%d"><c r="A%d"><f t="shared" ref="A%d:B%d" si="%d">ROW()*%d</f></c>'
                    b'<c r="B%d"><f t="shared" si="%d"/></c></row>' % (r, r, r, r, r - 1, (r - 1) % 3 + 2, r, r - 1)
                    for r in range(1, count + 1))
    data, changed = re.subn(rb'<sheetData>.*</sheetData>', lambda m: b'<sheetData>' + made + b'</sheetData>', data,
                            flags=re.S)
    data = re.sub(rb'<dimension ref="[^"]*"/>', b'<dimension ref="A1:B%d"/>' % count, data)
    assert changed == 1, data[:400]
    return data
rewrite(plain, source, rows)
)py";

// Every formula cell of the first sheet whose formula or value is not
// ROW()*k of its row, k = 2, 3, 4 in turn: the count of formulas, then the
// first few wrong cells.
const char* const kOtherWritersCheckSharedRows = R"py(
import sys, openpyxl
values = openpyxl.load_workbook(sys.argv[1], data_only=True, read_only=True).worksheets[0]
formulas = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
count, wrong = 0, []
for texts, numbers in zip(formulas.iter_rows(), values.iter_rows()):
    for text, number in zip(texts, numbers):
        if text.value is None:
            continue
        count += 1
        k = (text.row - 1) % 3 + 2
        if text.value != '=ROW()*%d' % k or number.value != text.row * k:
            wrong.append('%s %s %s' % (text.coordinate, text.value, number.value))
print(count, *wrong[:5])
)py";

// xlsxwriter writes a column chart, which the program draws, and charts of
// four kinds it does not draw; the workbook's structure is then protected
// as openpyxl and other writers protect it.
const char* const kOtherWritersUndrawnCharts = R"py(
import re, sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet()
for row in range(4):
    ws.write_row(row, 0, [row + 1, row + 2, row + 0.5, row + 1.5])
for at, kind in enumerate(('column', 'area', 'doughnut', 'radar', 'stock')):
    chart = book.add_chart({'type': kind})
    for column in ('B', 'C', 'D') if kind == 'stock' else ('A',):
        chart.add_series({'values': '=Sheet1!$%s$1:$%s$4' % (column, column), 'categories': '=Sheet1!$A$1:$A$4'})
    ws.insert_chart(at * 16, 6, chart)
book.close()
def change(name, data):
    if name == 'xl/workbook.xml':
        data, count = re.subn(rb'(<workbookPr[^>]*/>)', rb'\1<workbookProtection lockStructure="1"/>', data)
        assert count == 1
    return data
rewrite(plain, source, change)
)py";

// openpyxl writes a bold cell and a plain one; the style sheet then holds
// 65,540 cell formats (copies of the bold one), more than a 16-bit index
// reaches, and the plain cell uses the last.
const char* const kOtherWritersManyFormats = R"py(
import re, sys, openpyxl
from openpyxl.styles import Font
plain, source = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
wb.active['A1'] = 'bold'
wb.active['A1'].font = Font(bold=True)
wb.active['B1'] = 'last'
wb.save(plain)
def change(name, data):
    if name == 'xl/styles.xml':
        formats = re.search(rb'<cellXfs count="2">(<xf [^>]*/>)(<xf [^>]*/>)</cellXfs>', data)
        assert formats, data
        data = data.replace(formats.group(0), b'<cellXfs count="65540">' + formats.group(1) +
                            formats.group(2) * 65539 + b'</cellXfs>')
    if name == 'xl/worksheets/sheet1.xml':
        data, count = re.subn(rb'<c r="B1"', b'<c r="B1" s="65539"', data)
        assert count == 1, data
    return data
rewrite(plain, source, change)
ws = openpyxl.load_workbook(source).active
print(ws['A1'].font.b, ws['B1'].value)
)py";

// An openpyxl book of one internal link, its link copied over a million
// cells, and the same book with its rows taken out (a sheet read whole),
// with the links moved before the rows, and with no rows element at all.
const char* const kOtherWritersManyLinks = R"py(
import re, sys, openpyxl
from openpyxl.worksheet.hyperlink import Hyperlink
plain, source, bare, first, dataless, count = sys.argv[1:6] + [int(sys.argv[6])]
wb = openpyxl.Workbook()
wb.active['A1'] = 'to B1'
wb.active['A1'].hyperlink = Hyperlink(ref='A1', location='Sheet!B1', display='to B1')
wb.save(plain)
def links(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        link = re.search(rb'<hyperlink [^>]*/>', data)
        assert link, data
        data = data.replace(link.group(0), b''.join(link.group(0).replace(b'"A1"', b'"A%d"' % row)
                                                     for row in range(1, count + 1)))
    return data
rewrite(plain, source, links)
def rowless(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        data, changed = re.subn(rb'<sheetData>.*</sheetData>', b'<sheetData/>', data, flags=re.S)
        assert changed == 1, data
    return data
rewrite(source, bare, rowless)
def linksfirst(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        data = re.sub(rb'(<sheetData>.*</sheetData>)(<hyperlinks>.*</hyperlinks>)', lambda m: m.group(2) + m.group(1),
                      data, flags=re.S)
        assert data.find(b'<hyperlinks>') < data.find(b'<sheetData>'), data[:400]
    return data
rewrite(source, first, linksfirst)
def nodata(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        data, changed = re.subn(rb'<sheetData>.*</sheetData>', b'', data, flags=re.S)
        assert changed == 1 and b'sheetData' not in data, data
    return data
rewrite(source, dataless, nodata)
for book in (bare, first, dataless):
    with zipfile.ZipFile(book) as z:
        print(z.read('xl/worksheets/sheet1.xml').count(b'<hyperlink '))
)py";

// xlsxwriter writes a text with a control character (which it escapes as
// _x0001_) and one that reads like an escape (which it escapes as
// _x005F_x000D_); a third text then holds a CR written _x000D_, as the
// program that wrote the format writes line ends in cells.
const char* const kOtherWritersEscapedTexts = R"py(
import sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
ws = book.add_worksheet()
ws.write_string('A1', 'a\x01b')
ws.write_string('A2', 'literal _x000D_ text')
ws.write_string('A3', 'line1_CR_line2')
book.close()
def change(name, data):
    if name == 'xl/sharedStrings.xml':
        assert b'a_x0001_b' in data and b'_x005F_x000D_' in data
        data = data.replace(b'_CR_', b'_x000D_')
    return data
rewrite(plain, source, change)
)py";

// The texts as openpyxl reads them (it leaves control characters escaped).
const char* const kOtherWritersDescribeEscapes = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([ws[name].value for name in ('A1', 'A2')])
)py";

// xlsxwriter writes a macro book of one sheet, Data, with the project of
// sys.argv[2]; every code name is then taken out of the parts, as
// LibreOffice writes a book whose project it keeps.
const char* const kOtherWritersNoCodeNames = R"py(
import re, sys, zipfile, xlsxwriter
plain, project, source = sys.argv[1], sys.argv[2], sys.argv[3]
book = xlsxwriter.Workbook(plain)
sheet = book.add_worksheet('Data')
sheet.write('A1', 1)
with zipfile.ZipFile(project) as z:
    open(plain + '.bin', 'wb').write(z.read('xl/vbaProject.bin'))
book.add_vba_project(plain + '.bin')
book.set_vba_name()
sheet.set_vba_name()
book.close()
def change(name, data):
    if name in ('xl/workbook.xml', 'xl/worksheets/sheet1.xml'):
        data, count = re.subn(rb' codeName="[^"]*"', b'', data)
        assert count >= 1, name
    return data
rewrite(plain, source, change)
)py";

// openpyxl writes three rows of a number and a bold text; the second row's
// attributes (its number, its cells' references, a style index) are then
// written with character references, which XML reads as the characters.
const char* const kOtherWritersCharacterReferences = R"py(
import re, sys, openpyxl
from openpyxl.styles import Font
plain, source = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
for row in range(1, 4):
    wb.active.cell(row, 1, row * 10)
    wb.active.cell(row, 2, 'text %d' % row).font = Font(bold=True)
wb.save(plain)
def change(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        data, count = re.subn(rb'<row r="2"', b'<row r="&#50;"', data)
        data, cells = re.subn(rb'<c r="([AB])2"', lambda m: b'<c r="&#%d;&#50;"' % m.group(1)[0], data)
        data, styles = re.subn(rb'(<c r="&#66;&#50;"[^>]*) s="([0-9])"', lambda m: m.group(1) + b' s="&#%d;"' % m.group(2)[0], data)
        assert count == 1 and cells == 2 and styles == 1, data
    return data
rewrite(plain, source, change)
)py";

// The cells of the first sheet and whether each text is bold, as openpyxl
// reads them.
const char* const kOtherWritersDescribeReferenced = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([(c.coordinate, c.value, c.font.b) for row in ws.iter_rows() for c in row if c.value is not None])
)py";

// xlsxwriter writes array formulas the compiler refuses (a LAMBDA called
// in place) over one cell and over two, with their values, beside one it
// takes.
const char* const kOtherWritersRefusedArrays = R"py(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet('Arrays')
ws.write_array_formula('A1:A1', '{=_xlfn.LAMBDA(_xlpm.x, _xlpm.x+1)(5)}', None, 6)
ws.write_array_formula('B1:B2', '{=_xlfn.LAMBDA(_xlpm.x, _xlpm.x*2)(C1:C2)}', None, 8)
ws.write_number('C1', 4)
ws.write_number('C2', 5)
ws.write_array_formula('D1:D2', '{=C1:C2*3}', None, 12)
book.close()
)py";

// Each formula cell as openpyxl reads it: array formulas with their range
// and text, and the values the file keeps.
const char* const kOtherWritersDescribeArrays = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True)
for ws in wb.worksheets:
    arrays = getattr(ws, 'formula_attributes', {})
    for row in ws.iter_rows():
        for cell in row:
            value = cell.value
            if hasattr(value, 'ref') and hasattr(value, 'text'):
                value = 'array %s %s' % (value.ref, value.text)
            elif cell.coordinate in arrays and arrays[cell.coordinate].get('t') == 'array':
                value = 'array %s %s' % (arrays[cell.coordinate]['ref'], value.lstrip('='))
            if value is not None:
                print(cell.coordinate, value, values[ws.title][cell.coordinate].value)
)py";

// openpyxl writes a conditional format whose differential format names
// General by its id 0, as several producers do, and a named cell style.
const char* const kOtherWritersGeneralFormat = R"py(
import re, sys, openpyxl
from openpyxl.formatting.rule import Rule
from openpyxl.styles import Font, NamedStyle
from openpyxl.styles.differential import DifferentialStyle
from openpyxl.styles.numbers import NumberFormat
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 5
ws['B1'] = 0.25
ws['B1'].number_format = '0.0%'
ws['C1'] = 'styled'
ws['C1'].style = NamedStyle(name='Heading', font=Font(bold=True))
general = DifferentialStyle(font=Font(bold=True), numFmt=NumberFormat(numFmtId=0, formatCode='General'))
ws.conditional_formatting.add('A1', Rule(type='cellIs', operator='greaterThan', formula=['1'], dxf=general))
wb.save(sys.argv[1])
# A copy whose named style lacks its format index, as hand-made parts do.
def change(name, data):
    if name == 'xl/styles.xml':
        data, count = re.subn(rb'(<cellStyle name="Heading"[^>]*?) xfId="[0-9]+"', rb'\1', data)
        assert count == 1
    return data
rewrite(sys.argv[1], sys.argv[2], change)
)py";

// The style sheet's number formats and cell styles as openpyxl reads them,
// and the cells' formats: openpyxl refuses a numFmt without its id.
const char* const kOtherWritersDescribeFormats = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
for name in ('A1', 'B1', 'C1'):
    print(name, ws[name].value, ws[name].number_format, ws[name].font.b)
for cf in ws.conditional_formatting:
    for rule in cf.rules:
        print('rule', rule.dxf.font.b, rule.dxf.numFmt.numFmtId if rule.dxf.numFmt else None)
print('styles', sorted(wb.named_styles))
)py";

// xlsxwriter writes a macro book whose code name is the workbook module's
// localized name, with a project made from a book the test renamed so:
// sys.argv[2] holds the project; without it, a plain book.
const char* const kOtherWritersCodeName = R"py(
import sys, zipfile, xlsxwriter
target = sys.argv[1]
book = xlsxwriter.Workbook(target)
sheet = book.add_worksheet('Data')
sheet.write('A1', 1)
if len(sys.argv) > 2:
    sheet.set_vba_name('Data')
    with zipfile.ZipFile(sys.argv[2]) as z:
        open(target + '.bin', 'wb').write(z.read('xl/vbaProject.bin'))
    book.add_vba_project(target + '.bin')
    book.set_vba_name('DieseArbeitsmappe')
book.close()
)py";

// xlsxwriter writes the tabs Summary and Data; with a project, its
// modules go into the book and every codeName attribute is then taken out
// of the parts, as producers that name no code names write them.
const char* const kOtherWritersTwoTabsNoCodeNames = R"py(
import re, sys, zipfile, xlsxwriter
plain = sys.argv[1]
book = xlsxwriter.Workbook(plain)
for name in ('Summary', 'Data'):
    book.add_worksheet(name).write('A1', name)
if len(sys.argv) > 2:
    project, source = sys.argv[2], sys.argv[3]
    with zipfile.ZipFile(project) as z:
        open(plain + '.bin', 'wb').write(z.read('xl/vbaProject.bin'))
    book.add_vba_project(plain + '.bin')
    book.set_vba_name()
    for sheet in book.worksheets():
        sheet.set_vba_name()
book.close()
if len(sys.argv) > 2:
    def change(name, data):
        if name.startswith(('xl/workbook.xml', 'xl/worksheets/sheet')):
            data, count = re.subn(rb' codeName="[^"]*"', b'', data)
            assert count >= 1, name
        return data
    rewrite(plain, source, change)
)py";

// The book's code name as openpyxl reads it and the module lines of the
// saved project's PROJECT stream as olefile reads them.
const char* const kOtherWritersDescribeCodeName = R"py(
import io, sys, zipfile, olefile, openpyxl
print('code name', openpyxl.load_workbook(sys.argv[1], keep_vba=True).code_name)
ole = olefile.OleFileIO(io.BytesIO(zipfile.ZipFile(sys.argv[1]).read('xl/vbaProject.bin')))
for line in ole.openstream('PROJECT').read().decode('latin-1').split('\r\n'):
    if line.split('=')[0] in ('Document', 'Module', 'Class'):
        print(line)
)py";

// openpyxl writes a bold heading whose fill has a colour but no pattern
// (an empty fill), and the format is marked as applying it.
const char* const kOtherWritersEmptyFill = R"py(
import re, sys, openpyxl
from openpyxl.styles import Font, PatternFill
plain, source = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 'Heading'
ws['A1'].font = Font(bold=True)
ws['A1'].fill = PatternFill(fill_type=None, start_color='FFFF00')
ws['A2'] = 'plain'
wb.save(plain)
def change(name, data):
    if name == 'xl/styles.xml':
        data, count = re.subn(rb'<xf numFmtId="0" fontId="1" fillId="2"', rb'\g<0> applyFont="1" applyFill="1"', data)
        assert count == 1
    return data
rewrite(plain, source, change)
ws = openpyxl.load_workbook(source).active
print(ws['A1'].font.b, ws['A1'].fill.fill_type, ws['A2'].font.b)
)py";

// openpyxl writes three texts; the sheet part then holds two of them with
// raw line ends, as some writers leave them (CR LF, and a CR alone), beside
// openpyxl's own CR written "&#13;", which is a CR that stays.
const char* const kOtherWritersLineEnds = R"py(
import sys, openpyxl
plain, source = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 'one\r\ntwo'
ws['A2'] = 'crlf'
ws['A3'] = 'cr'
wb.save(plain)
def change(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        assert b'one&#13;' in data
        data = data.replace(b'>crlf<', b'>three\r\nfour<').replace(b'>cr<', b'>five\rsix<')
    return data
rewrite(plain, source, change)
)py";

const char* const kOtherWritersDescribeTexts = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    for cell in row:
        print(cell.coordinate, repr(cell.value))
)py";

// xlsxwriter writes the book; its parts are then put in the main namespace
// of the 2006 drafts, as books of the pre-standard format have it.
const char* const kOtherWritersDraftNamespace = R"py(
import sys, xlsxwriter
plain, source = sys.argv[1], sys.argv[2]
book = xlsxwriter.Workbook(plain)
book.add_worksheet('Data').write('A1', 'draft')
book.close()
main = b'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rewrite(plain, source, lambda name, data: data.replace(main, b'http://schemas.openxmlformats.org/spreadsheetml/2006/5/main'))
)py";

} // namespace

// openpyxl writes a plain book; its first row is then replaced by
// formulas of a function the program does not have, over the values the
// writer cached: a plain one, and array formulas whose other cells carry
// empty formula elements, as a writer of spilled results leaves them.
const char* const kOtherWritersUnknownFunctions = R"py(
import re, sys, openpyxl
plain, source = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
wb.active['A1'] = 0
wb.save(plain)
cells = (b'<row r="1"><c r="A1"><f>_xlfn.NOSUCH(1)</f><v>7</v></c>'
         b'<c r="B1" t="str"><f t="array" ref="B1:D1" ca="1">_xlfn.NOSUCH(2)</f><v>Fri</v></c>'
         b'<c r="C1"><f ca="1"/><v>46227</v></c><c r="D1" t="b"><f ca="1"/><v>1</v></c>'
         b'<c r="E1" t="str"><f t="array" ref="E1:E1">_xlfn.NOSUCH(3)</f><v></v></c></row>')
def change(name, data):
    if name == 'xl/worksheets/sheet1.xml':
        data, count = re.subn(rb'<sheetData>.*</sheetData>', b'<sheetData>' + cells + b'</sheetData>', data, flags=re.S)
        assert count == 1
    return data
rewrite(plain, source, change)
)py";

const char* const kOtherWritersDescribeValues = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print([ws.cell(1, column).value for column in range(1, 6)])
)py";

class XlsxOtherWritersPeers : public CXlsxFixture {};

TEST_F(XlsxOtherWritersPeers, TrueFalseFlagsHideLockAndWrapAsOnesAndZerosDo)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string spelled = folder + "/spelled.xlsx";
    const std::string data = XLSX_OTHER_WRITERS_DATA;
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersTrueFalseFlags, folder + "/plain.xlsx " + spelled + " " + data));
    const std::string expected = "row 2 hidden True\ncolumn D hidden True\nC1 wrap True\nA1 locked True\n"
                                 "B1 locked False\nA3 bold True\nprotected True\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFlags, spelled).value_or(""), expected);

    for (const std::string& source : {spelled, data + "/libreoffice_flags.xlsx"}) {
        SCOPED_TRACE(source);
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        auto& sheet = OtherWritersSheet(*book);
        EXPECT_TRUE(sheet.GetRows().IsHidden(1));
        EXPECT_FALSE(sheet.GetRows().IsHidden(2));
        EXPECT_TRUE(sheet.GetColumns().IsHidden(3));
        EXPECT_FALSE(sheet.GetColumns().IsHidden(2));
        // A cell without a format of its own is locked and does not wrap.
        const auto flags = [&](int32_t row, int32_t column) {
            const Spreadsheet::Style* style = book->Styles().Item(sheet.FindCell(row, column)->StyleIndex());
            return std::string(!style || style->Locked() ? "locked" : "unlocked") + (style && style->wrap ? " wrap" : "");
        };
        EXPECT_EQ(flags(0, 0), "locked");
        EXPECT_EQ(flags(0, 1), "unlocked");
        EXPECT_EQ(flags(0, 2), "locked wrap");

        const std::u16string target = PathOf("saved.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFlags, Utils::ToUtf8(target)).value_or(""), expected);
    }
}


TEST_F(XlsxOtherWritersPeers, TwinEntriesIdsAndNamesAreRefusedOrReadAsOtherReadersReadThem)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // openpyxl shows the twin entry where its zipfile takes the names as
    // one; of twin Ids and names it takes the first.
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersTwins, folder).value_or(""),
              "same 2 \ncapitals 1 \nbackslash 1 \nnul 2 \ncp437 2 \ncp437-first 1 \nlater-id 1 \ncased-id 1 \nlater-name 1 1\n");
    for (const char* name : {"same", "capitals", "backslash", "nul", "cp437", "cp437-first"}) {
        SCOPED_TRACE(name);
        messages->clear();
        auto book = LoadFile(PathOf(std::string(name) + ".xlsx"));
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(messages->front().find(u"two entries named"), std::u16string::npos) << Utils::ToUtf8(messages->front());
        EXPECT_NE(messages->front().find(u"et1.xml'"), std::u16string::npos);
        EXPECT_EQ(book->GetSheets().Count(), 0u);
    }
    for (const char* name : {"later-id", "cased-id", "later-name"}) {
        SCOPED_TRACE(name);
        messages->clear();
        auto book = LoadFile(PathOf(std::string(name) + ".xlsx"));
        EXPECT_EQ(OtherWritersSheet(*book).FindCell(0, 0)->Value().ToDouble(), 1.0);
        if (std::string(name) != "later-name") {
            EXPECT_TRUE(messages->empty());
            continue;
        }
        const Spreadsheet::DefinedName* pick = book->GetNames().Find(u"pick");
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(book->NameFormulaText(*pick), u"=1");
        EXPECT_EQ(book->GetNames().Count(), 1u);
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(messages->front().find(u"Names defined twice"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    }
}

TEST_F(XlsxOtherWritersPeers, ValuesPaddedWithWhiteSpaceReadAsTheirValues)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersPaddedValues, folder + "/plain.xlsx " + folder));
    const std::string expected = "[42, 'text', True, 43] True 30\n";
    for (const char* name : {"blank", "tab", "crlf"}) {
        SCOPED_TRACE(name);
        const std::string source = folder + "/" + name + ".xlsx";
        ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribePadded, source).value_or(""), expected);
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        auto& sheet = OtherWritersSheet(*book);
        EXPECT_EQ(sheet.FindCell(0, 0)->Value().ToDouble(), 42.0);
        EXPECT_EQ(sheet.FindCell(3, 0)->Value().ToDouble(), 43.0);
        const std::u16string target = PathOf(std::string(name) + "-saved.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribePadded, Utils::ToUtf8(target)).value_or(""), expected);
    }
    // The padded ISO date reads as the date xlsxwriter wrote as a serial.
    const auto date = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "date", kOtherWritersDescribeDate, folder + "/plain.xlsx");
    ASSERT_EQ(date.value_or(""), "2023-03-15 06:00:00\n");
    messages->clear();
    auto book = LoadFile(PathOf("iso.xlsx"));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    ASSERT_NE(OtherWritersSheet(*book).FindCell(0, 1), nullptr);
    EXPECT_EQ(OtherWritersSheet(*book).FindCell(0, 1)->Value().ToDouble(), 45000.25);
    const std::u16string target = PathOf("iso-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "date", kOtherWritersDescribeDate, Utils::ToUtf8(target)), date);
}

// A row of 12,000 cells without their places is read in several pieces:
// each piece goes on from the column the last one reached.
TEST_F(XlsxOtherWritersPeers, ALongRowOfCellsWithoutPlacesGoesOnAcrossThePiecesItIsReadIn)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    constexpr int32_t count = 12000;
    const std::string source = folder + "/long.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersLongRow,
                                   folder + "/plain.xlsx " + source + " " + std::to_string(count)));
    const std::string expected = "12000 1 12000 True end\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeLongRow, source).value_or(""), expected);
    const TestBound::CBound bound("a row of 12,000 cells", std::chrono::seconds(120), size_t{1} << 30);
    auto book = LoadFile(Utils::DecodeUtf8(source));
    EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    int32_t misplaced = 0;
    for (int32_t column = 0; column < count; ++column) {
        const Spreadsheet::Cell* cell = sheet.FindCell(0, column);
        misplaced += !cell || cell->Value().ToDouble() != column + 1.0;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(sheet.FindCell(0, count), nullptr);
    const std::u16string target = PathOf("long-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeLongRow, Utils::ToUtf8(target)).value_or(""), expected);
}

// A gradient shows from its first stop's colour to its last one's: each
// a colour of its own, neither the white a fill without stops shows.
TEST_F(XlsxOtherWritersPeers, GradientFillsRunFromTheirFirstStopToTheirLast)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/gradients.xlsx";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersGradients, source + " write").value_or(""),
              "A1 linear ['FFC000', '4472C4']\nA2 path ['00B050', 'FFFFFF', 'FF0000']\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    const struct {
        int32_t row;
        uint32_t first, last;
    } cells[] = {{0, 0xFFC000, 0x4472C4}, {1, 0x00B050, 0xFF0000}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.row);
        ASSERT_NE(sheet.FindCell(cell.row, 0), nullptr);
        const Spreadsheet::Style* style = book->Styles().Item(sheet.FindCell(cell.row, 0)->StyleIndex());
        ASSERT_NE(style, nullptr);
        const Spreadsheet::Fill* fill = book->Fills().Item(style->fill);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->Background().Clr & 0xFFFFFF, Spreadsheet::ColorRefFromHex(cell.first));
        EXPECT_EQ(fill->Foreground().Clr & 0xFFFFFF, Spreadsheet::ColorRefFromHex(cell.last));
    }
    const std::u16string target = PathOf("gradients-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersGradients, Utils::ToUtf8(target)).value_or(""),
              "A1 linear ['FFC000', '4472C4']\nA2 path ['00B050', 'FF0000']\n");
}

TEST_F(XlsxOtherWritersPeers, ReferencesAcrossSheetsKeepTheFilesValuesAndTexts)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/across.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersAcrossSheets, source));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeAcross, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("A1 =SUM('North Side:South Side'!B1) 101\n"), std::string::npos) << *before;
    ASSERT_NE(before->find("Total SUM(First:Last!$B$1)"), std::string::npos) << *before;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"cannot calculate"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    EXPECT_NE(messages->front().find(u"several sheets"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book, 8);
    for (int32_t row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet.FindCell(row, 0)->Value().ToDouble(), 101.0 + row);
        EXPECT_FALSE(sheet.FindCell(row, 0)->HasFormula());
    }
    EXPECT_EQ(sheet.FindCell(7, 0)->FormulaText(), u"=First!B1*2");
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().ToDouble(), 108.0);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeAcross, Utils::ToUtf8(target)).value_or(""), *before);
}

TEST_F(XlsxOtherWritersPeers, TableRowsHiddenByHandOrFilterStayHidden)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/filtered.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersFilteredTable, folder + "/plain.xlsx " + source));
    const std::string expected = "[3, 6] 1101\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFiltered, source).value_or(""), expected);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sheet.FindCell(0, 3)->Value().ToDouble(), 1101.0);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFiltered, Utils::ToUtf8(target)).value_or(""), expected);
}

TEST_F(XlsxOtherWritersPeers, TableReferencesWithoutTheTableNameMeanTheTableOfTheirCell)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/short.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersShortTableRefs, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    // Only E1, outside the table, is refused and named in the open's note.
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"E1"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sheet.FindCell(0, 4)->Value().ToDouble(), 7.0);
    // Row formulas, then the totals: SUM of Qty, AVERAGE of Price, SUM of Cost.
    const struct {
        int row, column;
        double value;
    } computed[] = {{1, 2, 20}, {2, 2, 300}, {3, 2, 5000}, {4, 0, 10}, {4, 1, 370}, {4, 2, 5320}};
    for (const auto& cell : computed) {
        SCOPED_TRACE(testing::Message() << "row " << cell.row << " column " << cell.column);
        ASSERT_NE(sheet.FindCell(cell.row, cell.column), nullptr);
        EXPECT_EQ(sheet.FindCell(cell.row, cell.column)->Value().ToDouble(), cell.value);
    }
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFormulas, Utils::ToUtf8(target)).value_or(""),
              "E1 =SUM([Price]) 7\n"
              "C2 =Table1[[#This Row],[Qty]]*Table1[[#This Row],[Price]] 20\n"
              "C3 =Table1[[#This Row],[Qty]]*Table1[[#This Row],[Price]] 300\n"
              "C4 =Table1[[#This Row],[Qty]]*Table1[[#This Row],[Price]] 5000\n"
              "A5 =SUBTOTAL(109,Table1[Qty]) 10\n"
              "B5 =SUBTOTAL(101,Table1[Price]) 370\n"
              "C5 =SUBTOTAL(109,Table1[Cost]) 5320\n");
}

TEST_F(XlsxOtherWritersPeers, FormatsThatLeaveTheirLookToTheirStyleShowTheStyles)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersStyleLook, folder + "/plain.xlsx " + folder));
    const std::string expected = "0.25 True FFFF0000 thin solid FFFFFF00 0.0%\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeLook, folder + "/plain.xlsx").value_or(""), expected);
    for (const char* name : {"false", "zero"}) {
        SCOPED_TRACE(name);
        const std::string source = folder + "/" + name + ".xlsx";
        // The cell format's own entries, all unset, are not the style's.
        const auto own = OtherWritersPython(folder, kOtherWritersDescribeLook, source);
        ASSERT_TRUE(own.has_value());
        ASSERT_NE(*own, expected);
        ASSERT_NE(own->find(" General\n"), std::string::npos) << *own;
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(source));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        auto& sheet = OtherWritersSheet(*book);
        std::u16string shown;
        ASSERT_TRUE(book->CellDisplayText(_st_address(sheet.SheetIndex(), _st_point(0, 1)), shown));
        EXPECT_EQ(shown, u"25.0%");
        const std::u16string target = PathOf(std::string(name) + "-saved.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeLook, Utils::ToUtf8(target)).value_or(""), expected);
    }
}

TEST_F(XlsxOtherWritersPeers, MacroSheetTextsSurviveTheRewrittenStringTable)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/macro.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersMacroSheet, folder + "/plain.xlsx " + source));
    const std::string expected = "['gamma', 'alpha'] ['Data', 'Macro1']\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeMacroSheet, source).value_or(""), expected);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(book->GetSheets().Count(), 1u);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeMacroSheet, Utils::ToUtf8(target)).value_or(""), expected);
}

TEST_F(XlsxOtherWritersPeers, CopiesOfARefusedSharedFormulaKeepTheirFormulas)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/shared.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersRefusedShared, folder + "/plain.xlsx " + source));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeShared, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("A3 =_xlfn.LAMBDA(_xlpm.x,_xlpm.x+$B$1)(B3:B3) 4\n"), std::string::npos) << *before;
    ASSERT_NE(before->find("C2 =SUM(Jan:Mar!B2,$B$1:B2) 12\n"), std::string::npos) << *before;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    // Every cell kept is counted, not only the first of each formula.
    EXPECT_NE(messages->front().find(std::u16string(WbLib::UncompiledFormulaNote) + u" (6)"), std::u16string::npos)
        << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (int32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(sheet.FindCell(row, 0)->Value().ToDouble(), row + 2.0);
        EXPECT_EQ(sheet.FindCell(row, 2)->Value().ToDouble(), row + 11.0);
        EXPECT_TRUE(sheet.FindCell(row, 3)->HasFormula());
    }
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeShared, Utils::ToUtf8(target)).value_or(""), *before);
}

// A sheet tells its shared formulas apart by 16 bits: a book of more groups
// than that on one sheet keeps every cell's formula and value, the groups
// past the limit as formulas of their own cells, and saves them all.
TEST_F(XlsxOtherWritersPeers, SharedFormulasPastTheSheetsIndexesKeepEveryCellsFormula)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    constexpr int32_t groups = 65540;
    const std::string source = folder + "/rows.xlsx";
    ASSERT_TRUE(
        OtherWritersPython(folder, kOtherWritersSharedRows, folder + "/plain.xlsx " + source + " " + std::to_string(groups)));
    const TestBound::CBound bound("a sheet of 65,540 shared formulas", std::chrono::seconds(240), size_t{2} << 30);
    auto book = LoadFile(Utils::DecodeUtf8(source));
    EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto& sheet = OtherWritersSheet(*book);
    int32_t wrong = 0;
    for (int32_t row = 0; row < groups; ++row)
        for (int32_t column = 0; column < 2; ++column) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
            const int32_t k = row % 3 + 2;
            const bool right = cell && cell->FormulaText() == u"=ROW()*" + Utils::DecodeUtf8(std::to_string(k)) &&
                               cell->Value().ToDouble() == double(row + 1) * k;
            if (!right && ++wrong <= 5)
                ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << ": "
                              << (cell ? Utils::ToUtf8(cell->FormulaText()) + " " + Utils::ToUtf8(cell->Value().ToString())
                                       : std::string("no cell"));
        }
    EXPECT_EQ(wrong, 0);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersCheckSharedRows, Utils::ToUtf8(target)).value_or(""),
              std::to_string(2 * groups) + "\n");
}

TEST_F(XlsxOtherWritersPeers, ChartsNotDrawnAndBookProtectionAreListedInTheOpensMessage)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/charts.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersUndrawnCharts, folder + "/plain.xlsx " + source));
    const char* const kLocked = "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).security.lockStructure)\n";
    ASSERT_EQ(OtherWritersPython(folder, kLocked, source).value_or(""), "True\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    const std::u16string& message = messages->front();
    EXPECT_NE(message.find(u"Charts of kinds this program does not draw, shown without them (4): area, doughnut, radar"),
              std::u16string::npos)
        << Utils::ToUtf8(message);
    EXPECT_NE(message.find(u"Workbook protection this program does not apply (a save keeps it) (1): structure"),
              std::u16string::npos)
        << Utils::ToUtf8(message);
    EXPECT_EQ(message.find(u"bar"), std::u16string::npos);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kLocked, Utils::ToUtf8(target)).value_or(""), "True\n");
}

TEST_F(XlsxOtherWritersPeers, FormatsPastASixteenBitIndexAreLeftOutNotTheBook)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/formats.xlsx";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersManyFormats, folder + "/plain.xlsx " + source).value_or(""),
              "True last\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"Style entries past the last the program holds, left out: what uses them looks "
                                     u"plain (261): cellXfs"),
              std::u16string::npos)
        << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    const Spreadsheet::Cell* bold = sheet.FindCell(0, 0);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(book->Fonts().Item(book->Styles().Item(bold->StyleIndex())->font)->b);
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().GetString(), u"last");
}

TEST_F(XlsxOtherWritersPeers, EscapedCharactersInTextsAreReadAndWrittenBack)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/texts.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersEscapedTexts, folder + "/plain.xlsx " + source));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeEscapes, source);
    ASSERT_EQ(before.value_or(""), "['a_x0001_b', 'literal _x000D_ text']\n");

    const std::u16string expected[] = {u"a\u0001b", u"literal _x000D_ text", u"line1\rline2"};
    const std::u16string target = PathOf("saved.xlsx");
    for (const std::u16string& path : {Utils::DecodeUtf8(source), target}) {
        SCOPED_TRACE(Utils::ToUtf8(path));
        auto book = LoadFile(path);
        ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
        auto& sheet = OtherWritersSheet(*book);
        for (int32_t row = 0; row < 3; ++row)
            EXPECT_EQ(sheet.FindCell(row, 0)->Value().GetString(), expected[row]) << row;
        if (path != target)
            ASSERT_EQ(Save(*book, target), u"");
    }
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeEscapes, Utils::ToUtf8(target)), before);
}

TEST_F(XlsxOtherWritersPeers, CharacterReferencesInCellAttributesReadAsTheirCharacters)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/referenced.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersCharacterReferences, folder + "/plain.xlsx " + source));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeReferenced, source);
    ASSERT_NE(before.value_or("").find("('A2', 20, False), ('B2', 'text 2', True)"), std::string::npos) << *before;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(OtherWritersSheet(*book).FindCell(1, 0)->Value().ToDouble(), 20.0);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeReferenced, Utils::ToUtf8(target)), before);
}

TEST_F(XlsxOtherWritersPeers, RefusedArrayFormulasAreKeptAsPlainRefusedFormulasAre)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const std::string source = folder + "/arrays.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersRefusedArrays, source));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeArrays, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("A1 array A1 _xlfn.LAMBDA(_xlpm.x, _xlpm.x+1)(5) 6"), std::string::npos) << *before;

    auto book = LoadFile(Utils::DecodeUtf8(source));
    // Calls of a function the program does not have are named as kept.
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"cannot calculate: their cells keep the file's values (2): Arrays!A1, Arrays!B1"),
              std::u16string::npos)
        << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    EXPECT_EQ(sheet.FindCell(0, 0)->Value().ToDouble(), 6.0);
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().ToDouble(), 8.0);
    EXPECT_EQ(sheet.FindCell(0, 3)->FormulaText(), u"=C1:C2*3");
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    // The array the book takes is calculated; xlsxwriter wrote 0 for D2.
    std::string expected = *before;
    expected.replace(expected.find("D2 0 0"), 6, "D2 15 15");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeArrays, Utils::ToUtf8(target)).value_or(""), expected);
}

// Array formulas taken out of the middle of a sheet's list, saved before
// any calculation and after one: the members of each array left name it,
// not the one now at its place in the list, and the cells of those taken
// out keep their last values.
TEST_F(XlsxOtherWritersPeers, ArraysTakenOutOfTheMiddleLeaveTheRestWholeInTheSave)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    const char* const kWrite = R"py(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet('Arrays')
ws.write_number('A1', 1)
ws.write_number('A2', 2)
for k, column in enumerate('BCDEF'):
    ws.write_array_formula(column + '1:' + column + '2', '{=A1:A2*%d}' % (k + 2), None, 0)
book.close()
)py";
    const std::string source = folder + "/five-arrays.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kWrite, source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    auto& sheet = OtherWritersSheet(*book);
    Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
    for (const int32_t column : {2, 1})
        arrays.Remove(arrays.OfCell(*sheet.FindCell(0, column)));
    // Row by row, as openpyxl lists them.
    const auto described = [](int first) {
        std::string rows[2] = {"A1 " + std::to_string(first) + " " + std::to_string(first) + "\nB1 2 2\nC1 3 3\n",
                               "A2 2 2\nB2 4 4\nC2 6 6\n"};
        for (int k = 4; k <= 6; ++k) {
            const std::string column(1, char('A' + k - 1));
            rows[0] += column + "1 array " + column + "1:" + column + "2 A1:A2*" + std::to_string(k) + " " +
                       std::to_string(first * k) + "\n";
            rows[1] += column + "2 " + std::to_string(2 * k) + " " + std::to_string(2 * k) + "\n";
        }
        return rows[0] + rows[1];
    };
    for (const bool calculated : {false, true}) {
        SCOPED_TRACE(calculated ? "after a change and a calculation" : "before any calculation");
        if (calculated) {
            sheet.FindCell(0, 0)->SetValue(_st_variant(10.0));
            book->Calculate(true, Spreadsheet::Book::NoSheet);
        }
        const std::u16string target = PathOf("saved.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeArrays, Utils::ToUtf8(target)).value_or(""),
                  described(calculated ? 10 : 1));
    }
}

TEST_F(XlsxOtherWritersPeers, SavedStyleSheetWritesEveryRequiredAttribute)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/general.xlsx", unnamed = folder + "/unnamed.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersGeneralFormat, source + " " + unnamed));
    const auto before = OtherWritersPython(folder, kOtherWritersDescribeFormats, source);
    ASSERT_TRUE(before);
    ASSERT_NE(before->find("rule True 0"), std::string::npos) << *before;

    for (const std::string& book : {source, unnamed}) {
        SCOPED_TRACE(book);
        auto loaded = LoadFile(Utils::DecodeUtf8(book));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        const std::u16string target = PathOf("saved.xlsx");
        ASSERT_EQ(Save(*loaded, target), u"");
        EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeFormats, Utils::ToUtf8(target)).value_or(""), *before);
    }
}

TEST_F(XlsxOtherWritersPeers, WorkbookCodeNameNamesTheBooksDocumentModule)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter, olefile"))
        BRINDLE_PEER_MISSING("python3-openpyxl, python3-xlsxwriter and python3-olefile");
    // The project: a book whose workbook module is renamed, with its event.
    const std::string plain = folder + "/plain.xlsx", project = folder + "/project.xlsm";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersCodeName, plain));
    {
        auto book = LoadFile(Utils::DecodeUtf8(plain));
        book->SetCodeName(u"DieseArbeitsmappe");
        book->Module()->SetCode(u"Private Sub Workbook_Open()\r\nEnd Sub\r\n");
        ASSERT_EQ(Save(*book, Utils::DecodeUtf8(project)), u"");
    }
    const std::string source = folder + "/localized.xlsm";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersCodeName, source + " " + project));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(book->CodeName(), u"DieseArbeitsmappe");
    ASSERT_NE(book->Module(), nullptr);
    EXPECT_EQ(book->Module()->Name(), u"DieseArbeitsmappe");
    EXPECT_NE(book->Module()->Code().find(u"Workbook_Open"), std::u16string::npos);
    EXPECT_EQ(book->GetProject().Modules().Named(u"ThisWorkbook"), nullptr);

    const std::u16string target = PathOf("saved.xlsm");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeCodeName, Utils::ToUtf8(target)).value_or(""),
              "code name DieseArbeitsmappe\nDocument=DieseArbeitsmappe/&H00000000\nDocument=Data/&H00000000\n");
}

TEST_F(XlsxOtherWritersPeers, DocumentModulesAreTheProjectsWhereThePartsNameNoCodeNames)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter, olefile"))
        BRINDLE_PEER_MISSING("python3-openpyxl, python3-xlsxwriter and python3-olefile");
    // The project: the workbook's and the sheet's modules under names of
    // their own, each with its code.
    const std::string plain = folder + "/plain.xlsx", project = folder + "/project.xlsm";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersCodeName, plain));
    {
        auto book = LoadFile(Utils::DecodeUtf8(plain));
        book->SetCodeName(u"DieseArbeitsmappe");
        book->Module()->SetCode(u"Private Sub Workbook_Open()\r\nEnd Sub\r\n");
        Spreadsheet::Sheet& sheet = OtherWritersSheet(*book);
        sheet.SetCodeName(u"Tabelle1");
        sheet.Module()->SetCode(u"Private Sub Worksheet_Activate()\r\nEnd Sub\r\n");
        ASSERT_EQ(Save(*book, Utils::DecodeUtf8(project)), u"");
    }
    const std::string source = folder + "/unnamed.xlsm";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersNoCodeNames, folder + "/bare.xlsm " + project + " " + source));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(book->CodeName(), u"DieseArbeitsmappe");
    ASSERT_NE(book->Module(), nullptr);
    EXPECT_NE(book->Module()->Code().find(u"Workbook_Open"), std::u16string::npos);
    Spreadsheet::Sheet& sheet = OtherWritersSheet(*book);
    EXPECT_EQ(sheet.CodeName(), u"Tabelle1");
    ASSERT_NE(sheet.Module(), nullptr);
    EXPECT_NE(sheet.Module()->Code().find(u"Worksheet_Activate"), std::u16string::npos);
    EXPECT_EQ(book->GetProject().Modules().Named(u"ThisWorkbook"), nullptr);
    EXPECT_EQ(book->GetProject().Modules().Named(u"Data"), nullptr);

    // The parts still name no code names, as the source's did; the project
    // lists both modules as documents, no class among them.
    const std::u16string target = PathOf("saved.xlsm");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeCodeName, Utils::ToUtf8(target)).value_or(""),
              "code name None\nDocument=DieseArbeitsmappe/&H00000000\nDocument=Tabelle1/&H00000000\n");
}

TEST_F(XlsxOtherWritersPeers, SheetModulesArePairedByWhatTheProjectSaysOrKeptAsClasses)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter, olefile"))
        BRINDLE_PEER_MISSING("python3-openpyxl, python3-xlsxwriter and python3-olefile");
    struct Case {
        const char* name;
        std::u16string summary, data;  // the tabs' code names in the project
        bool paired;                   // the project's names say which is whose
    };
    for (const Case& c : {Case{"numbered", u"Sheet2", u"Sheet1", false}, Case{"named", u"Summary", u"Data", true}}) {
        SCOPED_TRACE(c.name);
        const std::string plain = folder + "/plain.xlsx", project = folder + "/" + c.name + "-project.xlsm";
        ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersTwoTabsNoCodeNames, plain));
        {
            auto book = LoadFile(Utils::DecodeUtf8(plain));
            Spreadsheet::Sheet& summary = *book->GetSheets().Item(0u);
            Spreadsheet::Sheet& data = *book->GetSheets().Item(1u);
            WbLib::ApplyCodeNames({{&summary, c.summary}, {&data, c.data}});
            summary.Module()->SetCode(u"' of Summary\r\n");
            data.Module()->SetCode(u"' of Data\r\n");
            ASSERT_EQ(Save(*book, Utils::DecodeUtf8(project)), u"");
        }
        const std::string source = folder + "/" + c.name + ".xlsm";
        ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersTwoTabsNoCodeNames, folder + "/bare.xlsm " + project + " " + source));
        messages->clear();
        auto book = LoadFile(Utils::DecodeUtf8(source));
        const Spreadsheet::Sheet& summary = *book->GetSheets().Item(0u);
        const Spreadsheet::Sheet& data = *book->GetSheets().Item(1u);
        const Spreadsheet::Vba::Module* summaryModule = book->GetProject().Modules().Named(c.summary);
        const Spreadsheet::Vba::Module* dataModule = book->GetProject().Modules().Named(c.data);
        ASSERT_NE(summaryModule, nullptr);
        ASSERT_NE(dataModule, nullptr);
        EXPECT_NE(summaryModule->Code().find(u"' of Summary"), std::u16string::npos);
        EXPECT_NE(dataModule->Code().find(u"' of Data"), std::u16string::npos);
        if (c.paired) {
            EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
            EXPECT_EQ(summary.Module(), summaryModule);
            EXPECT_EQ(data.Module(), dataModule);
            continue;
        }
        // Nothing links a numbered module to a tab: neither is bound to a
        // guessed sheet, and the open says so.
        EXPECT_NE(summary.Module(), summaryModule);
        EXPECT_NE(summary.Module(), dataModule);
        EXPECT_NE(data.Module(), summaryModule);
        EXPECT_NE(data.Module(), dataModule);
        ASSERT_EQ(Failures().size(), 0u);
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(messages->front().find(u"Sheet modules the file links to no sheet, kept as classes"), std::u16string::npos)
            << Utils::ToUtf8(messages->front());
        EXPECT_NE(messages->front().find(u"Sheet2"), std::u16string::npos);
    }
}

TEST_F(XlsxOtherWritersPeers, FormatWithAnEmptyFillKeepsItsFont)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/fill.xlsx";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersEmptyFill, folder + "/plain.xlsx " + source).value_or(""),
              "True None False\n");

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const Spreadsheet::Style* heading = book->Styles().Item(OtherWritersSheet(*book).FindCell(0, 0)->StyleIndex());
    const Spreadsheet::Font* font = heading ? book->Fonts().Item(heading->font) : nullptr;
    EXPECT_TRUE(font && font->b);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws['A1'].value, ws['A1'].font.b, ws['A2'].value, ws['A2'].font.b)
)py", Utils::ToUtf8(target)).value_or(""), "Heading True plain False\n");
}

TEST_F(XlsxOtherWritersPeers, BookLoadedFromABareFileNameSaves)
{
    if (!OtherWritersHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersCodeName, folder + "/bare.xlsx"));
    // Opened by its name alone from the folder it is in, as from a shell.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto book = LoadFile(u"bare.xlsx");
    std::filesystem::current_path(before);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(book->Name(), u"bare.xlsx");
    OtherWritersSheet(*book).FindCell(0, 0)->SetValue(_st_variant(2.0));
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.title, ws['A1'].value)
)py", Utils::ToUtf8(target)).value_or(""), "Data 2\n");
}

TEST_F(XlsxOtherWritersPeers, RawLineEndsReadAsXmlReadsThem)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/lines.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersLineEnds, folder + "/plain.xlsx " + source));
    const std::string expected = "A1 'one\\r\\ntwo'\nA2 'three\\nfour'\nA3 'five\\nsix'\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeTexts, source).value_or(""), expected);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    EXPECT_EQ(sheet.FindCell(0, 0)->Value().GetString(), u"one\r\ntwo");
    EXPECT_EQ(sheet.FindCell(1, 0)->Value().GetString(), u"three\nfour");
    EXPECT_EQ(sheet.FindCell(2, 0)->Value().GetString(), u"five\nsix");
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeTexts, Utils::ToUtf8(target)).value_or(""), expected);
}

TEST_F(XlsxOtherWritersPeers, PreStandardBookIsRefusedNamingItsFormat)
{
    if (!OtherWritersHave("xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    const std::string source = folder + "/draft.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersDraftNamespace, folder + "/plain.xlsx " + source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"pre-standard 2006 format"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    EXPECT_NE(messages->front().find(u"spreadsheetml/2006/5/main"), std::u16string::npos);
}

TEST_F(XlsxOtherWritersPeers, FormulasOfUnknownFunctionsKeepTheFilesValues)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/unknown.xlsx";
    ASSERT_TRUE(OtherWritersPython(folder, kOtherWritersUnknownFunctions, folder + "/plain.xlsx " + source));
    const std::string expected = "[7, 'Fri', 46227, True, None]\n";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersDescribeValues, source).value_or(""), expected);

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"cannot calculate"), std::u16string::npos) << Utils::ToUtf8(messages->front());
    auto& sheet = OtherWritersSheet(*book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sheet.FindCell(0, 0)->Value().ToDouble(), 7.0);
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().ToString(), u"Fri");
    EXPECT_EQ(sheet.FindCell(0, 2)->Value().ToDouble(), 46227.0);
    const std::u16string target = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(OtherWritersPython(folder, kOtherWritersDescribeValues, Utils::ToUtf8(target)).value_or(""), expected);
}

// A million links against a budget of a thousand items are refused at the
// piece of the sheet that passes the budget, with or without rows before
// them, before the rows or in a sheet without a rows element: the rest is
// neither read whole nor parsed, so the refusal costs little memory. A lost
// refusal fails the bound, not the machine.
TEST_F(XlsxOtherWritersPeers, LinksPastTheBudgetAreRefusedBeforeTheRestIsRead)
{
    if (!OtherWritersHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string links = folder + "/links.xlsx", bare = folder + "/bare.xlsx", first = folder + "/first.xlsx",
                      dataless = folder + "/dataless.xlsx";
    ASSERT_EQ(OtherWritersPython(folder, kOtherWritersManyLinks,
                                 folder + "/plain.xlsx " + links + " " + bare + " " + first + " " + dataless +
                                     " 1000000")
                  .value_or(""),
              "1000000\n1000000\n1000000\n");
    loadLimits.items = 1000;
    for (const std::string& path : {links, bare, first, dataless}) {
        SCOPED_TRACE(path);
        messages->clear();
        {
            const TestBound::CBound bound("loading a million links", std::chrono::seconds(60), size_t{16} << 20);
            LoadFile(Utils::DecodeUtf8(path));
        }
        ASSERT_EQ(messages->size(), 1u);
        EXPECT_NE(messages->front().find(u"The book makes more than 1000 cells, shared strings, hyperlinks"),
                  std::u16string::npos)
            << Utils::ToUtf8(messages->front());
    }
}

} // namespace XlsxTest
