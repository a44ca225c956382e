// Packages where one file could read one way here and another way in other
// readers, made at test time by openpyxl and changed as other writers (or a
// hostile author) lay them out: what this program shows is compared with
// what openpyxl (or LibreOffice, where openpyxl does not read the file)
// shows, and a package whose parts other readers would show otherwise is
// refused, naming why. A missing tool skips its test, and
// fails it under CI.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Border.h"
#include "model/NumberFormats.h"
#include "model/RichText.h"
#include "model/Color.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/vba/Module.h"
#include "platform/tests/PeerTool.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

bool ReadersAgreeHave(const std::string& modules)
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() &&
           std::system((python + " -c 'import " + modules + "' > /dev/null 2>&1").c_str()) == 0;
}

// Every script may copy a package with some of its parts changed and some
// entries added (in order, after the package's own or, where first, before).
const char* const kReadersAgreeRewrite = R"py(
import zipfile
def rewrite(plain, target, change, added=(), first=()):
    with zipfile.ZipFile(plain) as z, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as out:
        for name, data in first:
            out.writestr(name, data)
        for name in z.namelist():
            out.writestr(name, change(name, z.read(name)))
        for name, data in added:
            out.writestr(name, data)
def parts(path):
    with zipfile.ZipFile(path) as z:
        return dict((n, z.read(n)) for n in z.namelist())
)py";

std::optional<std::string> ReadersAgreePython(const std::string& folder, const std::string& script,
                                              const std::string& arguments)
{
    return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "agree", kReadersAgreeRewrite + script, arguments);
}

Spreadsheet::Datasheet& ReadersAgreeSheet(Spreadsheet::Book& book, uint32_t index = 0)
{
    return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(index));
}

// openpyxl writes A1 = 1 and A2 = 'one' (a shared string); each case adds
// a second part or element that one content would show, or names the one
// part twice, and openpyxl's reading of A1, A2, A1's number format, the
// merges and the sheets' names follows, one line each ("error" where it does
// not open).
const char* const kReadersAgreeSecondParts = R"py(
import re, sys, warnings, zipfile, openpyxl
folder = sys.argv[1]
wb = openpyxl.Workbook()
wb.active['A1'] = 1
wb.active['A2'] = 'one'
wb.save(folder + '/plain.xlsx')
p = parts(folder + '/plain.xlsx')
# A2 from a shared-strings part, as most writers keep strings.
inline = re.search(rb'<c r="A2"[^>]*t="inlineStr"[^>]*><is><t>one</t></is></c>', p['xl/worksheets/sheet1.xml']).group(0)
p['xl/worksheets/sheet1.xml'] = p['xl/worksheets/sheet1.xml'].replace(inline, b'<c r="A2" t="s"><v>0</v></c>')
p['xl/sharedStrings.xml'] = (b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" '
                             b'uniqueCount="1"><si><t>one</t></si></sst>')
p['xl/_rels/workbook.xml.rels'] = p['xl/_rels/workbook.xml.rels'].replace(b'</Relationships>',
    b'<Relationship Id="rIdS1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
    b'Target="sharedStrings.xml"/></Relationships>')
p['[Content_Types].xml'] = p['[Content_Types].xml'].replace(b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" '
    b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
with zipfile.ZipFile(folder + '/plain.xlsx', 'w', zipfile.ZIP_DEFLATED) as out:
    for name, data in p.items():
        out.writestr(name, data)
sheet = p['xl/worksheets/sheet1.xml']
other = sheet.replace(b'<v>1</v>', b'<v>2</v>')
assert other != sheet
R = b'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
def related(kind, target, id):
    return b'<Relationship Id="' + id + b'" Type="' + R + kind + b'" Target="' + target + b'"/>'
def add_rel(rels, relation, before=False):
    if before:
        return rels.replace(b'<Relationship ', relation + b'<Relationship ', 1)
    return rels.replace(b'</Relationships>', relation + b'</Relationships>')
strings2 = p['xl/sharedStrings.xml'].replace(b'>one<', b'>two<')
assert strings2 != p['xl/sharedStrings.xml']
types = p['[Content_Types].xml']
book_ct = b'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml'
book2_rels = p['xl/_rels/workbook.xml.rels'].replace(b'worksheets/sheet1.xml', b'worksheets/sheet9.xml')
def only(name, data):
    return lambda n, d: data if n == name else d
same = lambda n, d: d
second_data = sheet.replace(b'</sheetData>', b'</sheetData><sheetData><row r="1"><c r="A1"><v>2</v></c></row></sheetData>')
cases = [  # name, change, added entries, entries before the package's own
    ('dot', same, [('xl/./worksheets/sheet1.xml', other)], []),
    ('dotdot', same, [('xl/worksheets/../worksheets/sheet1.xml', other)], []),
    ('strings-rel', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'sharedStrings', b'sharedStrings2.xml', b'rIdS'), True)),
     [('xl/sharedStrings2.xml', strings2)], []),
    ('styles-rel', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'styles', b'styles.xml', b'rIdY') + related(b'styles', b'styles2.xml', b'rIdZ'))),
     [('xl/styles2.xml', p['xl/styles.xml'])], []),
    ('theme-rel', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'theme', b'theme/theme2.xml', b'rIdT'))),
     [('xl/theme/theme2.xml', p['xl/theme/theme1.xml'])], []),
    ('workbook-rel', only('_rels/.rels', add_rel(p['_rels/.rels'], related(b'officeDocument', b'xl/workbook2.xml', b'rIdW'), True)),
     [('xl/workbook2.xml', p['xl/workbook.xml']), ('xl/_rels/workbook2.xml.rels', book2_rels), ('xl/worksheets/sheet9.xml', other)], []),
    ('workbook-type', only('[Content_Types].xml', types.replace(b'<Override ', b'<Override PartName="/xl/workbook2.xml" ContentType="' + book_ct + b'"/><Override ', 1)),
     [('xl/workbook2.xml', p['xl/workbook.xml']), ('xl/_rels/workbook2.xml.rels', book2_rels), ('xl/worksheets/sheet9.xml', other)], []),
    ('sheetdata', only('xl/worksheets/sheet1.xml', second_data), [], []),
    ('vba-rel', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'vbaProject', b'vbaProject.bin', b'rIdV1') + related(b'vbaProject', b'vbaProject2.bin', b'rIdV2'))),
     [('xl/vbaProject.bin', b'one'), ('xl/vbaProject2.bin', b'two')], []),
    ('styles-escaped', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'styles', b'%73tyles2.xml', b'rIdY'))),
     [('xl/styles2.xml', p['xl/styles.xml'])], []),
    ('cellxfs', only('xl/styles.xml', re.sub(rb'(<cellXfs.*?</cellXfs>)', lambda m: m.group(1) + m.group(1).replace(b'numFmtId="0"', b'numFmtId="10" applyNumberFormat="1"'), p['xl/styles.xml'], count=1, flags=re.S)), [], []),
    ('sheets', only('xl/workbook.xml', re.sub(rb'(<sheets>.*?</sheets>)', lambda m: m.group(1) + m.group(1).replace(b'name="Sheet"', b'name="Other"'), p['xl/workbook.xml'], count=1, flags=re.S)),
     [], []),
    ('merges', only('xl/worksheets/sheet1.xml', sheet.replace(b'</sheetData>', b'</sheetData><mergeCells count="1"><mergeCell ref="C1:D1"/></mergeCells><mergeCells count="1"><mergeCell ref="C3:D3"/></mergeCells>')), [], []),
    # One part named twice, in other spellings, or a part the package lacks.
    ('styles-spelt', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'styles', b'/xl/STYLES.xml', b'rIdY1') + related(b'styles', b'..\\xl\\styles.xml', b'rIdY2') + related(b'styles', b'%73tyles.xml', b'rIdY3'))), [], []),
    ('styles-missing', only('xl/_rels/workbook.xml.rels', add_rel(p['xl/_rels/workbook.xml.rels'], related(b'styles', b'styles9.xml', b'rIdY'))), [], []),
]
warnings.simplefilter('ignore')
for case, change, added, first in cases:
    path = folder + '/' + case + '.xlsx'
    rewrite(folder + '/plain.xlsx', path, change, added, first)
    try:
        wb = openpyxl.load_workbook(path)
        ws = wb.worksheets[0]
        print(case, ws['A1'].value, ws['A2'].value, ws['A1'].number_format, len(ws.merged_cells.ranges), ','.join(wb.sheetnames))
    except Exception as e:
        print(case, 'error')
)py";

// openpyxl writes A1 = 0.25 as "0.0%" and A2 = 'one' (moved to a shared
// string); each case puts before the relationship of a kind another of that
// kind whose part the package lacks (an Id sorting first too). "read"
// prints openpyxl's reading of A1, A2 and A1's number format.
const char* const kReadersAgreeDanglingFirst = R"py(
import re, sys, warnings, zipfile, openpyxl
warnings.simplefilter('ignore')
def show(path):
    ws = openpyxl.load_workbook(path).worksheets[0]
    print(ws['A1'].value, ws['A2'].value, ws['A1'].number_format)
if sys.argv[1] == 'read':
    for path in sys.argv[2:]:
        show(path)
    sys.exit(0)
folder = sys.argv[2]
wb = openpyxl.Workbook()
wb.active['A1'] = 0.25
wb.active['A1'].number_format = '0.0%'
wb.active['A2'] = 'one'
wb.save(folder + '/plain.xlsx')
p = parts(folder + '/plain.xlsx')
inline = re.search(rb'<c r="A2"[^>]*t="inlineStr"[^>]*><is><t>one</t></is></c>', p['xl/worksheets/sheet1.xml']).group(0)
p['xl/worksheets/sheet1.xml'] = p['xl/worksheets/sheet1.xml'].replace(inline, b'<c r="A2" t="s"><v>0</v></c>')
p['xl/sharedStrings.xml'] = (b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" '
                             b'uniqueCount="1"><si><t>one</t></si></sst>')
R = b'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
p['xl/_rels/workbook.xml.rels'] = p['xl/_rels/workbook.xml.rels'].replace(b'</Relationships>',
    b'<Relationship Id="rIdS1" Type="' + R + b'sharedStrings" Target="sharedStrings.xml"/></Relationships>')
p['[Content_Types].xml'] = p['[Content_Types].xml'].replace(b'</Types>', b'<Override PartName="/xl/sharedStrings.xml" '
    b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
with zipfile.ZipFile(folder + '/plain.xlsx', 'w', zipfile.ZIP_DEFLATED) as out:
    for name, data in p.items():
        out.writestr(name, data)
def dangling_first(rels_name, kind, target):
    relation = b'<Relationship Id="rId0" Type="' + R + kind + b'" Target="' + target + b'"/>'
    data = p[rels_name].replace(b'<Relationship ', relation + b'<Relationship ', 1)
    return lambda n, d: data if n == rels_name else d
cases = [
    ('strings', dangling_first('xl/_rels/workbook.xml.rels', b'sharedStrings', b'gone/sharedStrings.xml')),
    ('styles', dangling_first('xl/_rels/workbook.xml.rels', b'styles', b'gone/styles.xml')),
    ('workbook', dangling_first('_rels/.rels', b'officeDocument', b'gone/workbook.xml')),
]
# An external relationship of the kind before the part's, whose target is
# spelt as a part the package holds (the theme): it names no part.
workbook_rels = 'xl/_rels/workbook.xml.rels'
external = p[workbook_rels].replace(b'<Relationship ', b'<Relationship Id="rId0" Type="' + R + b'styles" '
                            b'Target="theme/theme1.xml" TargetMode="External"/><Relationship ', 1)
cases.append(('external', lambda n, d: external if n == workbook_rels else d))
for case, change in cases:
    rewrite(folder + '/plain.xlsx', folder + '/' + case + '.xlsx', change)
    print(case, end=' ')
    show(folder + '/' + case + '.xlsx')
)py";

// openpyxl writes four cells with a left edge and a diagonal line: up, down,
// both ways, and one whose diagonal draws neither way. "read" prints what
// openpyxl reads of each: the two flags, the diagonal's line and colour and
// the left edge.
const char* const kReadersAgreeDiagonals = R"py(
import sys, openpyxl
from openpyxl.styles import Border, Side
cells = ['A1', 'B1', 'C1', 'D1']
if sys.argv[1] == 'write':
    wb = openpyxl.Workbook()
    ws = wb.active
    looks = [(True, False, 'thin', 'FFFF0000'), (False, True, 'medium', 'FF0000FF'),
             (True, True, 'double', 'FF00FF00'), (False, False, 'thick', 'FF000000')]
    for ref, (up, down, style, colour) in zip(cells, looks):
        ws[ref] = ref
        ws[ref].border = Border(left=Side(style='thin'), diagonal=Side(style=style, color=colour),
                                diagonalUp=up, diagonalDown=down)
    wb.save(sys.argv[2])
else:
    ws = openpyxl.load_workbook(sys.argv[2]).active
    for ref in cells:
        b = ws[ref].border
        shown = b.diagonalUp or b.diagonalDown
        print(ref, bool(b.diagonalUp), bool(b.diagonalDown), b.diagonal.style if shown else '-',
              b.diagonal.color.rgb if shown else '-', b.left.style)
)py";

// openpyxl writes four cells in fonts of 10.5, 8.5, 11 and 72.5 points;
// "read" prints openpyxl's size of each.
const char* const kReadersAgreeFontSizes = R"py(
import sys, openpyxl
from openpyxl.styles import Font
cells = ['A1', 'B1', 'C1', 'D1']
if sys.argv[1] == 'write':
    wb = openpyxl.Workbook()
    ws = wb.active
    for ref, size in zip(cells, (10.5, 8.5, 11, 72.5)):
        ws[ref] = ref
        ws[ref].font = Font(name='Arial', size=size)
    wb.save(sys.argv[2])
else:
    ws = openpyxl.load_workbook(sys.argv[2]).active
    print(' '.join(str(float(ws[ref].font.sz)) for ref in cells))
)py";

// xlsxwriter writes a cell of three runs, at 10.5, 7.5 and 10.9 points.
const char* const kReadersAgreeRunSizes = R"py(
import sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
ws = book.add_worksheet()
formats = [book.add_format({'font_size': size}) for size in (10.5, 7.5, 10.9)]
ws.write_rich_string('A1', formats[0], 'half ', formats[1], 'small ', formats[2], 'most')
book.close()
)py";

// openpyxl writes a protected sheet whose cells each have a format of their
// own; the style part is then changed to the shapes other writers use: a
// protection flag without a protection element, spelled 0 or false, or
// with one. openpyxl's reading of each cell's lock follows.
const char* const kReadersAgreeProtection = R"py(
import re, sys, openpyxl
from openpyxl.styles import Font, Protection
plain, target = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws.protection.sheet = True
for column, size in zip('ABCD', (11, 12, 13, 14)):
    ws[column + '1'] = column
    ws[column + '1'].font = Font(size=size)
ws['D1'].protection = Protection(locked=False)
wb.save(plain)
def change(name, data):
    if name != 'xl/styles.xml':
        return data
    xfs = re.search(rb'<cellXfs[^>]*>(.*?)</cellXfs>', data, re.S)
    entries = re.findall(rb'<xf [^>]*?(?:/>|>.*?</xf>)', xfs.group(1), re.S)
    assert len(entries) == 5, entries
    def flagged(xf, flag):
        xf = re.sub(rb' applyProtection="[^"]*"', b'', xf)
        return xf.replace(b'<xf ', b'<xf applyProtection="' + flag + b'" ', 1)
    changed = [entries[0], flagged(entries[1], b'0'), flagged(entries[2], b'false'), flagged(entries[3], b'1'),
               flagged(entries[4], b'0')]
    assert b'<protection' in changed[4] and b'<protection' not in b''.join(changed[1:4])
    return data.replace(xfs.group(1), b''.join(changed))
rewrite(plain, target, change)
ws = openpyxl.load_workbook(target).active
print(' '.join(str(ws[c + '1'].protection.locked) for c in 'ABCD'))
)py";

// openpyxl writes cells each with a font, a fill, a border, a number
// format and an alignment of their own; the cell formats are then written as
// other writers write them, each apply flag 0, with the cell style's own entries (0) and
// in A2 the style's entries themselves. openpyxl's reading follows.
const char* const kReadersAgreeApplyFlags = R"py(
import re, sys, openpyxl
from openpyxl.styles import Alignment, Font, PatternFill, Border, Side
plain, target = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 1.5
ws['A1'].font = Font(bold=True)
ws['A1'].fill = PatternFill('solid', fgColor='FFFF0000')
ws['A1'].border = Border(left=Side(style='thick'))
ws['A1'].number_format = '0.000'
ws['A1'].alignment = Alignment(horizontal='center')
ws['A2'] = 2.5
wb.save(plain)
def change(name, data):
    if name != 'xl/styles.xml':
        return data
    xfs = re.search(rb'<cellXfs[^>]*>(.*?)</cellXfs>', data, re.S)
    def zeroed(xf):
        xf = re.sub(rb' apply(Font|Fill|Border|NumberFormat|Alignment)="[^"]*"', b'', xf)
        return xf.replace(b'<xf ', b'<xf applyFont="0" applyFill="0" applyBorder="0" applyNumberFormat="0" '
                          b'applyAlignment="0" ', 1)
    return data.replace(xfs.group(1), re.sub(rb'<xf [^>]*?/?>', lambda m: zeroed(m.group(0)), xfs.group(1)))
rewrite(plain, target, change)
ws = openpyxl.load_workbook(target).active
for name in ('A1', 'A2'):
    c = ws[name]
    print(name, c.font.b, c.fill.fgColor.rgb if c.fill.fill_type else None, c.border.left.style, c.number_format,
          c.alignment.horizontal)
)py";

// openpyxl writes a table whose header holds a line break (the table part
// names the column escaped, _x000a_) and a total of its column by a
// structured reference, given the value the file keeps. openpyxl's reading
// of the kept value follows.
const char* const kReadersAgreeEscapedColumn = R"py(
import sys, openpyxl
from openpyxl.worksheet.table import Table
plain, target = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['Item', 'Purchase\nprice'])
for row in (['a', 10], ['b', 20], ['c', 30]):
    ws.append(row)
ws['D1'] = '=SUBTOTAL(109,Table1[Purchase\nprice])'
ws.add_table(Table(displayName='Table1', ref='A1:B4'))
wb.save(plain)
def change(name, data):
    if name.startswith('xl/tables/'):
        assert b'name="Purchase_x000a_price"' in data, data
    if name == 'xl/worksheets/sheet1.xml':
        kept = data.replace(b'</f><v></v>', b'</f><v>60</v>').replace(b'</f><v/>', b'</f><v>60</v>')
        if kept == data:
            kept = data.replace(b'</f>', b'</f><v>60</v>')
        return kept
    return data
rewrite(plain, target, change)
print(openpyxl.load_workbook(target, data_only=True).active['D1'].value)
)py";

const char* const kReadersAgreeKeptValue = R"py(
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1], data_only=True).active['D1'].value)
)py";

// xlsxwriter writes a picture and a chart beside three numbers; every part
// is then respelled in the Strict namespaces. LibreOffice converts the
// Strict package back (openpyxl does not read Strict packages); the
// pictures and charts of its drawing, and A2, follow.
const char* const kReadersAgreeStrict = R"py(
import re, struct, subprocess, sys, zipfile, zlib, xlsxwriter
folder = sys.argv[1]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
with open(folder + '/dot.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\x00\xff\x00\x00')) + chunk(b'IEND', b''))
wb = xlsxwriter.Workbook(folder + '/plain.xlsx')
ws = wb.add_worksheet()
ws.write_column('A1', [1, 2, 3])
ws.insert_image('C1', folder + '/dot.png')
chart = wb.add_chart({'type': 'column'})
chart.add_series({'values': '=Sheet1!$A$1:$A$3'})
ws.insert_chart('C5', chart)
wb.close()
strict = [(b'schemas.openxmlformats.org/spreadsheetml/2006/main', b'purl.oclc.org/ooxml/spreadsheetml/main'),
          (b'schemas.openxmlformats.org/officeDocument/2006/relationships', b'purl.oclc.org/ooxml/officeDocument/relationships'),
          (b'schemas.openxmlformats.org/drawingml/2006/main', b'purl.oclc.org/ooxml/drawingml/main'),
          (b'schemas.openxmlformats.org/drawingml/2006/chart', b'purl.oclc.org/ooxml/drawingml/chart'),
          (b'schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing', b'purl.oclc.org/ooxml/drawingml/spreadsheetDrawing'),
          (b'schemas.openxmlformats.org/drawingml/2006/picture', b'purl.oclc.org/ooxml/drawingml/picture')]
def change(name, data):
    if not name.endswith(('.xml', '.rels')):
        return data
    for old, new in strict:
        data = re.sub(rb'http://' + re.escape(old) + rb'(?=["/])', b'http://' + new, data)
    return data
rewrite(folder + '/plain.xlsx', folder + '/strict.xlsx', change)
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                '--outdir', folder + '/lo-out', folder + '/strict.xlsx'], check=True, capture_output=True, timeout=240)
p = parts(folder + '/lo-out/strict.xlsx')
drawing = b''.join(d for n, d in p.items() if n.startswith('xl/drawings/drawing'))
import openpyxl
print(drawing.count(b'<xdr:pic>'), drawing.count(b'<xdr:graphicFrame'), openpyxl.load_workbook(folder + '/lo-out/strict.xlsx').active['A2'].value)
)py";

// openpyxl writes the sheets Data and Other, each naming itself in A1; the
// second is then named DATA in the workbook part. openpyxl's sheet names
// follow: it renames the second, as this program does in its own way.
const char* const kReadersAgreeCasedNames = R"py(
import sys, openpyxl
plain, target = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
wb.active.title = 'Data'
wb.active['A1'] = 'first'
wb.create_sheet('Other')['A1'] = 'second'
wb.save(plain)
def change(name, data):
    if name == 'xl/workbook.xml':
        assert b'name="Other"' in data
        return data.replace(b'name="Other"', b'name="DATA"')
    return data
rewrite(plain, target, change)
print(openpyxl.load_workbook(target).sheetnames)
)py";

// openpyxl writes a number, a text and a bold cell; the workbook and sheet
// parts are then written in UTF-16 with a byte-order mark (little-endian),
// the style part in UTF-16 big-endian without one. openpyxl's reading of
// the cells follows.
const char* const kReadersAgreeUtf16 = R"py(
import sys, openpyxl
from openpyxl.styles import Font
plain, target = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 42
ws['A2'] = 'caf\u00e9'
ws['A3'] = 'bold'
ws['A3'].font = Font(bold=True)
wb.save(plain)
def utf16(data, encoding, mark):
    text = data.decode('utf-8')
    if text.startswith('<?xml'):
        text = text.replace('UTF-8', 'UTF-16').replace('utf-8', 'UTF-16')
    else:
        text = '<?xml version="1.0" encoding="UTF-16"?>' + text
    return mark + text.encode(encoding)
def change(name, data):
    if name in ('xl/workbook.xml', 'xl/worksheets/sheet1.xml'):
        return utf16(data, 'utf-16-le', b'\xff\xfe')
    if name == 'xl/styles.xml':
        return utf16(data, 'utf-16-be', b'')
    return data
rewrite(plain, target, change)
ws = openpyxl.load_workbook(target).active
print(ws['A1'].value, ws['A2'].value, ws['A3'].font.b)
)py";

const char* const kReadersAgreeDescribeUtf16 = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws['A1'].value, ws['A2'].value, ws['A3'].font.b)
)py";

// openpyxl writes books of two sheets, each naming its tab in A1, whose
// code names other readers open though a module has them already: the same
// code name twice, in another case, the workbook's module's name by default,
// the workbook's own code name; and a sheet named as the workbook's module
// by default where the workbook has a code name of its own. No module holds
// code. openpyxl's reading of the sheets follows.
const char* const kReadersAgreeTakenCodeNames = R"py(
import sys, openpyxl
folder = sys.argv[1]
cases = [('twice', ['Data', 'Data'], None), ('cased', ['data', 'DATA'], None),
         ('book-default', ['ThisWorkbook', 'Other'], None), ('book-own', ['Code1', 'Code2'], 'Code2'),
         ('book-renamed', ['ThisWorkbook', 'Other'], 'Workbook1')]
for name, codes, book in cases:
    wb = openpyxl.Workbook()
    wb.active.title = 'First'
    wb.create_sheet('Second')
    for ws, code in zip(wb.worksheets, codes):
        ws['A1'] = ws.title
        ws.sheet_properties.codeName = code
    if book:
        wb.code_name = book
    wb.save(folder + '/' + name + '.xlsx')
    wb = openpyxl.load_workbook(folder + '/' + name + '.xlsx')
    print(name, ' '.join(ws['A1'].value + ':' + ws.sheet_properties.codeName for ws in wb.worksheets))
)py";

// xlsxwriter writes A1 and A3 on a sheet whose unused rows are hidden (its
// format hides the rows the part does not list), or on a plain sheet.
// LibreOffice converts the book given (openpyxl reads the flag but shows
// every row); which of rows 1 to 4, 100 and 1000001 it shows follows.
const char* const kReadersAgreeRowsHiddenByDefault = R"py(
import re, subprocess, sys, zipfile
folder, source = sys.argv[1], sys.argv[2]
if source in ('write', 'plain'):
    import xlsxwriter
    hide = source == 'write'
    source = folder + ('/unused-hidden.xlsx' if hide else '/plain.xlsx')
    wb = xlsxwriter.Workbook(source)
    ws = wb.add_worksheet()
    ws.write('A1', 1)
    ws.write('A3', 3)
    if hide:
        ws.set_default_row(hide_unused_rows=True)
    wb.close()
out = folder + '/lo-' + str(abs(hash(source)))
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xlsx',
                '--outdir', out, source], check=True, capture_output=True, timeout=240)
with zipfile.ZipFile(out + '/' + source.rsplit('/', 1)[1]) as z:
    sheet = z.read('xl/worksheets/sheet1.xml').decode()
hides = re.search(r'<sheetFormatPr[^>]*zeroHeight="(1|true)"', sheet) is not None
rows = dict((int(r), re.search(r'hidden="(1|true)"', a) is not None) for r, a in re.findall(r'<row r="(\d+)"([^>]*)>', sheet))
print(' '.join(str(r) for r in (1, 2, 3, 4, 100, 1000001) if not rows.get(r, hides)))
)py";

} // namespace

class XlsxReadersAgreePeers : public CXlsxFixture {};

TEST_F(XlsxReadersAgreePeers, RowsASheetHidesByDefaultAreHiddenAndStaySo)
{
    if (!ReadersAgreeHave("xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("libreoffice-calc");
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeRowsHiddenByDefault, folder + " write").value_or(""), "1 3\n");
    XmlStorage::Register(*app);
    auto book = LoadFile(PathOf("unused-hidden.xlsx"));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const auto shown = [](Spreadsheet::Book& opened) {
        std::string rows;
        for (const int32_t row : {0, 1, 2, 3, 99, Spreadsheet::Rows::LastRow})
            if (!ReadersAgreeSheet(opened).GetRows().IsHidden(row))
                rows += (rows.empty() ? "" : " ") + std::to_string(row + 1);
        return rows;
    };
    EXPECT_EQ(shown(*book), "1 3");
    // The user shows row 4, which holds nothing, and hides row 3. Saved as a
    // package, LibreOffice shows the same rows; saved as a book of the
    // program's own, it opens with them, and saved from there as a package
    // (the sheet's format made anew) LibreOffice shows them again.
    ReadersAgreeSheet(*book).GetRows().SetHidden(3, 3, false);
    ReadersAgreeSheet(*book).GetRows().SetHidden(2, 2, true);
    const auto libreOffice = [&](const std::u16string& path) {
        return ReadersAgreePython(folder, kReadersAgreeRowsHiddenByDefault, folder + " " + Utils::ToUtf8(path))
            .value_or("");
    };
    const std::u16string saved = PathOf("unused-hidden-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(libreOffice(saved), "1 4\n");
    const std::u16string own = PathOf("unused-hidden.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    EXPECT_EQ(shown(*again), "1 4");

    // A plain sheet whose rows from row 5 on the user hides: the save's
    // format says the rest is hidden, and LibreOffice shows rows 1 to 4.
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeRowsHiddenByDefault, folder + " plain").value_or(""),
              "1 2 3 4 100 1000001\n");
    auto plain = LoadFile(PathOf("plain.xlsx"));
    ReadersAgreeSheet(*plain).GetRows().SetHidden(4, Spreadsheet::Rows::LastRow, true);
    const std::u16string hidden = PathOf("plain-hidden.xlsx");
    ASSERT_EQ(Save(*plain, hidden), u"");
    EXPECT_EQ(libreOffice(hidden), "1 2 3 4\n");
    // Hiding rows from row 1000001 on, the save lists them hidden.
    ReadersAgreeSheet(*plain).GetRows().SetHidden(4, Spreadsheet::Rows::LastRow, false);
    ReadersAgreeSheet(*plain).GetRows().SetHidden(1000000, Spreadsheet::Rows::LastRow, true);
    ASSERT_EQ(Save(*plain, hidden), u"");
    EXPECT_EQ(libreOffice(hidden), "1 2 3 4 100\n");
    const std::string part = ReadPackageEntries(ReadFile(hidden)).at("xl/worksheets/sheet1.xml");
    size_t listed = 0;
    for (size_t at = part.find("<row "); at != std::string::npos; at = part.find("<row ", at + 1))
        ++listed;
    EXPECT_LE(listed, 48576u + 2u) << "the fewer rows are listed: the hidden ones, not the shown ones";
}

TEST_F(XlsxReadersAgreePeers, CodeNamesAModuleHasAlreadyOpenAsOtherReadersOpenThem)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeTakenCodeNames, folder).value_or(""),
              "twice First:Data Second:Data\ncased First:data Second:DATA\n"
              "book-default First:ThisWorkbook Second:Other\nbook-own First:Code1 Second:Code2\n"
              "book-renamed First:ThisWorkbook Second:Other\n");
    XmlStorage::Register(*app);
    const struct {
        const char* name;
        std::u16string book, first, second;  // the modules' names
        bool givenUp;                        // the open says a code name was given up
    } cases[] = {
        {"twice", u"ThisWorkbook", u"Data", u"Second", true},
        {"cased", u"ThisWorkbook", u"data", u"Second", true},
        {"book-default", u"ThisWorkbook", u"First", u"Other", true},
        {"book-own", u"Code2", u"Code1", u"Second", true},
        {"book-renamed", u"Workbook1", u"ThisWorkbook", u"Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        auto book = LoadFile(PathOf(std::string(c.name) + ".xlsx"));
        ASSERT_EQ(book->GetSheets().Count(), 2u);
        ASSERT_EQ(messages->size(), c.givenUp ? 1u : 0u);
        if (c.givenUp)
            EXPECT_NE(messages->front().find(u"Sheet code names another sheet or module has, given other names"),
                      std::u16string::npos)
                << Utils::ToUtf8(messages->front());
        const std::u16string path = PathOf(std::string(c.name) + ".xml");
        book->SetModified(true, false);
        ASSERT_TRUE(book->SaveAs(path)) << Utils::ToUtf8(messages->back());
        messages->clear();
        auto again = NewBook();
        ASSERT_TRUE(again->LoadFromPath(path));
        EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        for (Spreadsheet::Book* opened : {book.Get(), again.Get()}) {
            EXPECT_EQ(opened->Spreadsheet::Vba::ModuleOwner::Module()->Name(), c.book);
            EXPECT_EQ(opened->GetSheets().Item(0u)->Module()->Name(), c.first);
            EXPECT_EQ(opened->GetSheets().Item(1u)->Module()->Name(), c.second);
            EXPECT_EQ(ReadersAgreeSheet(*opened, 1).FindCell(0, 0)->Value(), _st_variant(u"Second"));
        }
    }
}

TEST_F(XlsxReadersAgreePeers, SecondPartsOtherReadersWouldShowAreRefused)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    // openpyxl shows the second content where it takes the workbook by its
    // content type and of two sheetData elements; a reader that resolves
    // names as paths, or takes the last relationship of a type, in others.
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeSecondParts, folder).value_or(""),
              "dot 1 one General 0 Sheet\ndotdot 1 one General 0 Sheet\nstrings-rel 1 one General 0 Sheet\n"
              "styles-rel 1 one General 0 Sheet\ntheme-rel 1 one General 0 Sheet\nworkbook-rel 1 one General 0 Sheet\n"
              "workbook-type 2 one General 0 Sheet\nsheetdata 2 one General 0 Sheet\nvba-rel 1 one General 0 Sheet\n"
              "styles-escaped 1 one General 0 Sheet\ncellxfs 1 one 0.00% 0 Sheet\nsheets 1 one General 0 Other\n"
              "merges 1 one General 1 Sheet\nstyles-spelt 1 one General 0 Sheet\nstyles-missing 1 one General 0 Sheet\n");
    const struct {
        const char* name;
        const char16_t* reason;
        bool beforeSheets;  // refused before any sheet is made
    } cases[] = {
        {"dot", u"two entries named", true},
        {"dotdot", u"two entries named", true},
        {"strings-rel", u"two shared strings parts", true},
        {"styles-rel", u"two styles parts", true},
        {"theme-rel", u"two theme parts", true},
        {"workbook-rel", u"two workbook parts", true},
        {"workbook-type", u"two workbook parts", true},
        {"sheetdata", u"two sheetData elements", false},
        {"vba-rel", u"two VBA project parts", true},
        {"styles-escaped", u"two styles parts", true},
        {"cellxfs", u"two cellXfs elements", false},
        {"sheets", u"two sheets elements", true},
        {"merges", u"two mergeCells elements", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        auto book = LoadFile(PathOf(std::string(c.name) + ".xlsx"));
        EXPECT_EQ(messages->size(), 1u);
        if (messages->empty())
            continue;
        EXPECT_NE(messages->front().find(c.reason), std::u16string::npos) << Utils::ToUtf8(messages->front());
        if (c.beforeSheets)
            EXPECT_EQ(book->GetSheets().Count(), 0u) << "refused before any sheet is made";
    }
    // The package as openpyxl wrote it opens, and so do packages naming
    // its styles part in other spellings or naming one it lacks beside it.
    for (const char* name : {"plain", "styles-spelt", "styles-missing"}) {
        SCOPED_TRACE(name);
        messages->clear();
        auto plain = LoadFile(PathOf(std::string(name) + ".xlsx"));
        EXPECT_TRUE(messages->empty()) << Utils::ToUtf8(messages->empty() ? u"" : messages->front());
        ASSERT_EQ(plain->GetSheets().Count(), 1u);
        EXPECT_EQ(ReadersAgreeSheet(*plain).FindCell(0, 0)->Value().ToDouble(), 1.0);
    }
}

// Of two relationships of a single part's kind, the first names a part the
// package lacks: the part of the second is read, as openpyxl reads it, and
// the save writes into that part rather than the missing one.
TEST_F(XlsxReadersAgreePeers, ARelationshipWhosePartIsMissingGivesWayToTheNextOfItsKind)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeDanglingFirst, "write " + folder).value_or(""),
              "strings 0.25 one 0.0%\nstyles 0.25 one 0.0%\nworkbook 0.25 one 0.0%\nexternal 0.25 one 0.0%\n");
    for (const char* name : {"strings", "styles", "workbook", "external"}) {
        SCOPED_TRACE(name);
        messages->clear();
        auto book = LoadFile(PathOf(std::string(name) + ".xlsx"));
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        ASSERT_EQ(book->GetSheets().Count(), 1u);
        const auto describe = [](Spreadsheet::Book& shown) {
            Spreadsheet::Datasheet& sheet = ReadersAgreeSheet(shown);
            const Spreadsheet::Cell* a1 = sheet.FindCell(0, 0);
            const Spreadsheet::Cell* a2 = sheet.FindCell(1, 0);
            const Spreadsheet::Style* style = a1 ? shown.Styles().Item(a1->StyleIndex()) : nullptr;
            return std::to_string(a1 ? a1->Value().ToDouble() : -1) + " " +
                   (a2 ? Utils::ToUtf8(a2->Value().ToString()) : "none") + " " +
                   (style ? Utils::ToUtf8(shown.GetNumberFormats().Text(style->numFmt)) : "General");
        };
        EXPECT_EQ(describe(*book), "0.250000 one 0.0%");
        const std::u16string saved = PathOf(std::string(name) + "-saved.xlsx");
        ASSERT_EQ(Save(*book, saved), u"");
        EXPECT_EQ(ReadersAgreePython(folder, kReadersAgreeDanglingFirst, "read " + Utils::ToUtf8(saved)).value_or(""),
                  "0.25 one 0.0%\n");
        messages->clear();
        auto again = LoadFile(saved);
        ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
        EXPECT_EQ(describe(*again), "0.250000 one 0.0%");
    }
}

// Diagonal lines open as openpyxl reads them (up, down, both, or drawn
// neither way), and the .xlsx save and the program's own format keep them.
TEST_F(XlsxReadersAgreePeers, DiagonalBordersOpenAndSaveAsOpenpyxlReadsThem)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/diagonals.xlsx";
    const std::string expected = "A1 True False thin FFFF0000 thin\nB1 False True medium FF0000FF thin\n"
                                 "C1 True True double FF00FF00 thin\nD1 False False - - thin\n";
    ASSERT_TRUE(ReadersAgreePython(folder, kReadersAgreeDiagonals, "write " + source));
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeDiagonals, "read " + source).value_or(""), expected);
    using Spreadsheet::BorderElement;
    const auto describe = [](Spreadsheet::Book& shown) {
        std::string text;
        for (int32_t column = 0; column < 4; ++column) {
            const Spreadsheet::Cell* cell = ReadersAgreeSheet(shown).FindCell(0, column);
            const Spreadsheet::Style* style = cell ? shown.Styles().Item(cell->StyleIndex()) : nullptr;
            const Spreadsheet::Border* border = style ? shown.Borders().Item(style->border) : nullptr;
            const auto edge = [](const Spreadsheet::Border::Edge& line) {
                if (!line || line->Style() == BorderElement::None)
                    return std::string("-");
                char colour[8];
                std::snprintf(colour, sizeof colour, "%06X",
                              static_cast<unsigned>(line->GetColor().Clr & 0xFFFFFF));
                return std::to_string(line->Style()) + ":" + colour;
            };
            text += border ? edge(border->DiagonalUp()) + " " + edge(border->DiagonalDown()) + "\n" : "none\n";
        }
        return text;
    };
    // Thin 1, medium 2, double 4; colours as the model holds them (blue
    // in the low byte).
    const std::string shown = "1:0000FF -\n- 2:FF0000\n4:00FF00 4:00FF00\n- -\n";
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(describe(*book), shown);

    const std::u16string saved = PathOf("diagonals-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(ReadersAgreePython(folder, kReadersAgreeDiagonals, "read " + Utils::ToUtf8(saved)).value_or(""),
              expected);
    const std::u16string own = PathOf("diagonals.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    EXPECT_EQ(describe(*again), shown);
}

// Half-point sizes open as openpyxl reads them, and the .xlsx save and the
// program's own format keep them (rounded, 10.5 became 10 and 8.5 became 8).
TEST_F(XlsxReadersAgreePeers, HalfPointFontSizesOpenAndSaveAsOpenpyxlReadsThem)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    XmlStorage::Register(*app);
    const std::string source = folder + "/sizes.xlsx";
    const std::string expected = "10.5 8.5 11.0 72.5\n";
    ASSERT_TRUE(ReadersAgreePython(folder, kReadersAgreeFontSizes, "write " + source));
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeFontSizes, "read " + source).value_or(""), expected);
    const auto sizes = [](Spreadsheet::Book& shown) {
        std::vector<double> found;
        for (int32_t column = 0; column < 4; ++column) {
            const Spreadsheet::Cell* cell = ReadersAgreeSheet(shown).FindCell(0, column);
            const Spreadsheet::Style* style = cell ? shown.Styles().Item(cell->StyleIndex()) : nullptr;
            const Spreadsheet::Font* font = style ? shown.Fonts().Item(style->font) : nullptr;
            found.push_back(font ? font->size : -1);
        }
        return found;
    };
    const std::vector<double> points{10.5, 8.5, 11, 72.5};
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(sizes(*book), points);

    const std::u16string saved = PathOf("sizes-saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    EXPECT_EQ(ReadersAgreePython(folder, kReadersAgreeFontSizes, "read " + Utils::ToUtf8(saved)).value_or(""),
              expected);
    const std::u16string own = PathOf("sizes.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    EXPECT_EQ(sizes(*again), points);
}

// The runs of a cell's rich text keep their sizes as the cell's font does,
// through the open and the program's own format (they were cut to whole
// points: 10, 7 and 10).
TEST_F(XlsxReadersAgreePeers, RichTextRunsKeepTheirHalfPointSizes)
{
    if (!ReadersAgreeHave("xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    XmlStorage::Register(*app);
    const std::string source = folder + "/runs.xlsx";
    ASSERT_TRUE(ReadersAgreePython(folder, kReadersAgreeRunSizes, source));
    const auto sizes = [](Spreadsheet::Book& shown) {
        std::vector<double> found;
        const Spreadsheet::Cell* cell = ReadersAgreeSheet(shown).FindCell(0, 0);
        const auto* extra = cell ? cell->ExtraIfAny() : nullptr;
        const auto* text = extra ? Spreadsheet::Cast::To<Spreadsheet::RichText::Text>(extra->richText.Get()) : nullptr;
        if (text && text->Count() > 0)
            for (const auto& item : *text->Item(0))
                if (item->GetStyle().mask & Spreadsheet::RichText::Style::MaskSize)
                    found.push_back(item->GetStyle().fontSize);
        return found;
    };
    const std::vector<double> points{10.5, 7.5, 10.9};
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    EXPECT_EQ(sizes(*book), points);

    const std::u16string own = PathOf("runs.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(own));
    auto again = NewBook();
    ASSERT_TRUE(again->LoadFromPath(own));
    EXPECT_EQ(sizes(*again), points);
}

TEST_F(XlsxReadersAgreePeers, AProtectionFlagAloneLeavesCellsAsLockedAsOtherReadersRead)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/flags.xlsx";
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeProtection, folder + "/plain.xlsx " + source).value_or(""),
              "True True True False\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const auto locked = [&](int32_t column) {
        const Spreadsheet::Style* style = book->Styles().Item(ReadersAgreeSheet(*book).FindCell(0, column)->StyleIndex());
        return !style || style->Locked();
    };
    EXPECT_TRUE(locked(0)) << "applyProtection=\"0\"";
    EXPECT_TRUE(locked(1)) << "applyProtection=\"false\"";
    EXPECT_TRUE(locked(2)) << "applyProtection=\"1\"";
    EXPECT_FALSE(locked(3)) << "a protection element of its own";
}

TEST_F(XlsxReadersAgreePeers, AFormatsOwnEntriesShowWhateverItsApplyFlagsSay)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/apply.xlsx";
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeApplyFlags, folder + "/plain.xlsx " + source).value_or(""),
              "A1 True FFFF0000 thick 0.000 center\nA2 False None None General None\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    Spreadsheet::Datasheet& sheet = ReadersAgreeSheet(*book);
    const Spreadsheet::Style* format = book->Styles().Item(sheet.FindCell(0, 0)->StyleIndex());
    ASSERT_NE(format, nullptr) << "A1 shows a format of its own";
    const Spreadsheet::Style& own = *format;
    using Spreadsheet::Style;
    ASSERT_EQ(own.mask & (Style::MaskFont | Style::MaskFill | Style::MaskBorder),
              Style::MaskFont | Style::MaskFill | Style::MaskBorder);
    EXPECT_TRUE(book->Fonts().Item(own.font)->b);
    EXPECT_EQ(book->Fills().Item(own.fill)->Foreground(), Spreadsheet::Color::FromRgb(Spreadsheet::MakeColorRef(0xFF, 0, 0)));
    EXPECT_EQ(book->Borders().Item(own.border)->Left()->Style(), Spreadsheet::BorderElement::Thick);
    EXPECT_EQ(book->GetNumberFormats().Text(own.numFmt), u"0.000");
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(own.EffectiveAlignment()), Spreadsheet::Alignment::Center);
    // A2's entries are its style's: nothing of its own shows.
    const Spreadsheet::Style* plain = book->Styles().Item(sheet.FindCell(1, 0)->StyleIndex());
    EXPECT_TRUE(!plain || (plain->mask & (Style::MaskFont | Style::MaskFill | Style::MaskBorder)) == 0);
}

TEST_F(XlsxReadersAgreePeers, EscapedTableColumnNamesMeetTheirStructuredReferences)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/escaped.xlsx";
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeEscapedColumn, folder + "/plain.xlsx " + source).value_or(""),
              "60\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    Spreadsheet::Datasheet& sheet = ReadersAgreeSheet(*book);
    EXPECT_EQ(sheet.FindCell(0, 3)->Value(), _st_variant(60.0));
    sheet.GetCell(1, 1, true)->SetValue(_st_variant(15.0));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sheet.FindCell(0, 3)->Value(), _st_variant(65.0)) << "the reference is calculated, not kept";
    const std::u16string target = PathOf("escaped-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(ReadersAgreePython(folder, kReadersAgreeKeptValue, Utils::ToUtf8(target)).value_or(""), "65\n");
}

TEST_F(XlsxReadersAgreePeers, StrictPackagesShowTheirPicturesAndChartsAsLibreOfficeDoes)
{
    if (!ReadersAgreeHave("openpyxl, xlsxwriter"))
        BRINDLE_PEER_MISSING("python3-openpyxl and python3-xlsxwriter");
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("libreoffice-calc");
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeStrict, folder).value_or(""), "1 1 2\n");
    auto book = LoadFile(PathOf("strict.xlsx"));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    Spreadsheet::Datasheet& sheet = ReadersAgreeSheet(*book);
    EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(2.0));
    EXPECT_EQ(sheet.GetShapes().Count(), 2u) << "the picture and the chart";
}

TEST_F(XlsxReadersAgreePeers, SheetNamesDifferingOnlyInCaseOpenWithTheSecondRenamed)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/cased.xlsx";
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeCasedNames, folder + "/plain.xlsx " + source).value_or(""),
              "['Data', 'DATA1']\n");
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    EXPECT_EQ(book->GetSheets().Item(0u)->Name(), u"Data");
    EXPECT_EQ(book->GetSheets().Item(1u)->Name(), u"DATA (2)");
    EXPECT_EQ(ReadersAgreeSheet(*book, 1).FindCell(0, 0)->Value(), _st_variant(u"second"));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"Sheets renamed"), std::u16string::npos) << Utils::ToUtf8(messages->front());
}

TEST_F(XlsxReadersAgreePeers, PartsInUtf16ReadAsOtherReadersReadThem)
{
    if (!ReadersAgreeHave("openpyxl"))
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/utf16.xlsx";
    const std::string expected = "42 caf\u00e9 True\n";
    ASSERT_EQ(ReadersAgreePython(folder, kReadersAgreeUtf16, folder + "/plain.xlsx " + source).value_or(""), expected);
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    Spreadsheet::Datasheet& sheet = ReadersAgreeSheet(*book);
    EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(42.0));
    EXPECT_EQ(sheet.FindCell(1, 0)->Value(), _st_variant(u"caf\u00e9"));
    const Spreadsheet::Style* bold = book->Styles().Item(sheet.FindCell(2, 0)->StyleIndex());
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(book->Fonts().Item(bold->font)->b);
    const std::u16string target = PathOf("utf16-saved.xlsx");
    ASSERT_EQ(Save(*book, target), u"");
    EXPECT_EQ(ReadersAgreePython(folder, kReadersAgreeDescribeUtf16, Utils::ToUtf8(target)).value_or(""), expected);
}

} // namespace XlsxTest
