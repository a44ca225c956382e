// Books opened from .xls and .xlsx files in the started program, changed by
// VBA as a user's macro changes them. Every way the user has to save such a
// book in its own format (VBA, the menu commands, a data-file export) is
// refused where that way reports, and the file stays as it was; the file
// storages' saves, reached through the storage interface, write what the
// macros changed (print areas, rows moved) as xlrd and openpyxl read it.

#include "AppTestSupport.h"

#include "app/Application.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/MenuBars.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"
#include "model/Storage.h"
#include "model/vba/VbaError.h"
#include "model/PrintSources.h"
#include "model/ProtectionOptions.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/BarControls.h"
#include "platform/FileDialog.h"
#include "print/PreviewControl.h"
#include "print/PrintBar.h"
#include "print/Printer.h"
#include "platform/tests/PeerTool.h"
#include "vba/Engine.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace AppTest {
namespace {

std::string SavesBook(const std::string& code)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"app-test-0009\" serial=\"5A\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
           XmlEscaped(code) + "</Code></CodeModule></Modules></Project></Book>";
}

// The classic menu bar's control of the command, as a click runs it.
Spreadsheet::Menu::Command* SavesMenuCommand(const char16_t* tag)
{
    Spreadsheet::Menu::Command* command = nullptr;
    for (const auto& bar : Spreadsheet::Application::Instance().GetCommandBars())
        if (Spreadsheet::Menu::Control* found =
                bar && !command ? bar->FindControl(Spreadsheet::Menu::Control::None, Spreadsheet::Menu::Control::None,
                                                   tag, false, true)
                                : nullptr)
            command = Spreadsheet::Cast::To<Spreadsheet::Menu::Command>(found);
    return command;
}

std::string SavesFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// The books: an .xls and an .xlsx with the sheets Data and My Data (A1:E8
// filled), and an .xls whose sheet has empty rows xlwt gave records at
// heights a screen shows as the standard one. "read-areas" prints each
// print area as xlrd or openpyxl reads it; "read-rows" the heights xlrd's
// rowinfo_map has for rows 1 to 7 and 39 to 41 ("-" where no record).
const char* const kSavesScript = R"py(
import sys
kind, path = sys.argv[1], sys.argv[2]

def converted(path, form):
    # The book as LibreOffice converts it to that form, into a folder
    # beside it; None without LibreOffice.
    import os, shutil, subprocess
    soffice = shutil.which('soffice') or shutil.which('libreoffice')
    if not soffice:
        return None
    folder = os.path.dirname(path)
    subprocess.run([soffice, '--headless', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'),
                    '--convert-to', form, '--outdir', os.path.join(folder, 'converted'), path],
                   check=True, capture_output=True)
    return os.path.join(folder, 'converted', os.path.splitext(os.path.basename(path))[0] + '.' + form)

def salted(protection, algorithm, password, spin):
    # The newer password scheme: the salted UTF-16LE password hashed, then
    # rehashed spin times with each round's little-endian index.
    import base64, hashlib, os
    salt = os.urandom(16)
    digest = lambda data: hashlib.new(algorithm.replace('-', '').lower().replace('whirlpool', 'sha256'), data).digest()
    value = digest(salt + password.encode('utf-16-le'))
    for i in range(spin):
        value = digest(value + i.to_bytes(4, 'little'))
    got = (algorithm, base64.b64encode(value).decode(), base64.b64encode(salt).decode(), spin)
    if protection is not None:
        protection.sheet = True
        protection.algorithmName, protection.hashValue, protection.saltValue, protection.spinCount = got
    return got
if kind == 'write':
    import xlwt, openpyxl
    book = xlwt.Workbook()
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for title in ('Data', 'My Data'):
        sheet = book.add_sheet(title)
        ws = wb.create_sheet(title)
        for r in range(8):
            for c in range(5):
                sheet.write(r, c, r * 10 + c)
                ws.cell(row=r + 1, column=c + 1, value=r * 10 + c)
    book.save(path + '-binary.xls')
    wb.save(path + '-package.xlsx')
    book = xlwt.Workbook()
    sheet = book.add_sheet('Rows')
    sheet.write(0, 0, 'first')
    sheet.write(20, 0, 'twenty-first')
    for r, height in {1: 256, 2: 260, 5: 269, 40: 262}.items():
        sheet.row(r).height_mismatch = True
        sheet.row(r).height = height
    sheet = book.add_sheet('Sorted')
    for r, height in enumerate((256, 258, 260, 262)):
        sheet.write(r, 0, 4 - r)
        sheet.row(r).height_mismatch = True
        sheet.row(r).height = height
    book.save(path + '-rows.xls')
elif kind == 'write-xlsxwriter':
    # What xlsxwriter writes into a book: numbers, texts, formulas, formats,
    # two sheets, a defined name, a merged range and a chart.
    import xlsxwriter
    book = xlsxwriter.Workbook(path + '-written.xlsx')
    bold = book.add_format({'bold': True, 'num_format': '0.00', 'bg_color': '#FFFF00'})
    sheet = book.add_worksheet('Figures')
    sheet.write_row(0, 0, ['Item', 'Price'], bold)
    for r in range(1, 5):
        sheet.write(r, 0, 'item %d' % r)
        sheet.write_number(r, 1, r * 1.5, bold)
    sheet.write_formula(5, 1, '=SUM(B2:B5)', bold, 15)
    sheet.merge_range('D1:E2', 'merged')
    book.define_name('Prices', '=Figures!$B$2:$B$5')
    chart = book.add_chart({'type': 'column'})
    chart.add_series({'values': '=Figures!$B$2:$B$5'})
    sheet.insert_chart('G2', chart)
    book.add_worksheet('Notes').write(0, 0, 'second sheet')
    book.close()
elif kind == 'read-sorted':
    import xlrd
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(1)
    print(' '.join('%d:%d' % (sheet.cell_value(r, 0), sheet.rowinfo_map[r].height) for r in range(4)))
elif kind == 'read-areas' and path.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(path)
    for name in book.name_obj_list:
        if name.name not in ('Print_Area', 'Print_Titles'):
            continue
        # Absolute areas (one, or the union of several) read as oREF.
        result = name.result
        if result is None or result.kind != xlrd.oREF or not result.value:
            print(name.scope, 'unreadable')
            continue
        print(('titles ' if name.name == 'Print_Titles' else '') + book.sheet_by_index(name.scope).name,
              ' '.join('%s %d %d %d %d' % (
                  book.sheet_by_index(r.coords[0]).name, r.coords[2], r.coords[3], r.coords[4], r.coords[5])
                  for r in result.value))
elif kind == 'read-areas':
    import openpyxl
    for ws in openpyxl.load_workbook(path).worksheets:
        print(ws.title, ws.print_area)
        if ws.print_title_rows or ws.print_title_cols:
            print('titles', ws.title, ws.print_title_rows, ws.print_title_cols)
elif kind == 'read-areas-converted':
    # LibreOffice's reading: the .xls converted to .xlsx, read by openpyxl.
    import openpyxl
    xlsx = converted(path, 'xlsx')
    if not xlsx:
        print('no soffice')
        sys.exit(0)
    for ws in openpyxl.load_workbook(xlsx).worksheets:
        print(ws.title, ws.print_area)
        if ws.print_title_rows or ws.print_title_cols:
            print('titles', ws.title, ws.print_title_rows, ws.print_title_cols)
elif kind == 'read-setup' and path.endswith('.xls'):
    # Each sheet's print scale, orientation and paper (Setup) and fit flag
    # (WsBool), from the records themselves: xlrd reads neither.
    import struct, olefile
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, sheet, seen = 0, -1, {}
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        sheet += rid == 0x0809
        if sheet >= 1 and rid == 0x00A1:
            paper, scale, grbit = struct.unpack_from('<HH6xH', body)
            landscape = not grbit & 0x46  # neither fPortrait, fNoPls nor fNoOrient
            seen.setdefault(sheet, {}).update(scale=scale, paper=paper if not grbit & 0x4 else 1,
                                              orientation='landscape' if landscape else 'portrait')
        elif sheet >= 1 and rid == 0x0081:
            seen.setdefault(sheet, {})['fit'] = bool(struct.unpack_from('<H', body)[0] & 0x100)
    for sheet in sorted(seen):
        got = seen[sheet]
        print(sheet, got.get('scale'), got.get('fit'), got.get('orientation'), got.get('paper'))
elif kind == 'read-setup':
    import openpyxl
    for index, ws in enumerate(openpyxl.load_workbook(path).worksheets):
        fit = ws.sheet_properties.pageSetUpPr
        setup = ws.page_setup
        print(index + 1, setup.scale or 100, bool(fit and fit.fitToPage), setup.orientation or 'portrait',
              setup.paperSize or 1)
elif kind == 'write-chartsheets':
    # A worksheet and two chart sheets over it: Shown with no page setup,
    # Other on A4.
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.worksheet.page import PrintPageSetup
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for r in range(1, 5):
        ws.cell(row=r, column=1, value=r)
    for title in ('Shown', 'Other'):
        chart = BarChart()
        chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
        wb.create_chartsheet(title).add_chart(chart)
    wb['Other'].pageSetup = PrintPageSetup(paperSize=9)
    wb.save(path + '-charts.xlsx')
elif kind in ('read-charts', 'digest-charts') and path.endswith('.xls'):
    # Each chart sheet's orientation and paper as its Setup record reads;
    # or a digest of the last chart sheet's substream.
    import hashlib, struct, olefile
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, depth, names, charts = 0, 0, [], []
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        if rid == 0x0085:
            names.append((body[5], body[8:].decode('latin-1')))
        elif rid == 0x0809:
            depth += 1
            if depth == 1 and struct.unpack_from('<H', body, 2)[0] == 0x20:
                charts.append({'start': pos})
        elif rid == 0x000A:
            depth -= 1
            if depth == 0 and charts and 'end' not in charts[-1]:
                charts[-1]['end'] = pos + 4 + size
        elif rid == 0x00A1 and depth == 1 and charts and 'end' not in charts[-1]:
            paper, grbit = struct.unpack_from('<H8xH', body)
            charts[-1]['setup'] = ('landscape' if not grbit & 0x46 else 'portrait', paper if not grbit & 0x4 else 1)
        pos += 4 + size
    if kind == 'digest-charts':
        print(hashlib.md5(data[charts[-1]['start']:charts[-1]['end']]).hexdigest())
        sys.exit(0)
    for title, chart in zip([name for dt, name in names if dt == 2], charts):
        print(title, *chart.get('setup', ('none',)))
elif kind in ('read-charts', 'digest-charts'):
    # Each chart sheet's orientation and paper as openpyxl reads them, and
    # the elements of its part in order; or a digest of the last one's part.
    import hashlib, re, zipfile, openpyxl
    if kind == 'digest-charts':
        part = sorted(n for n in zipfile.ZipFile(path).namelist() if n.startswith('xl/chartsheets/sheet'))[-1]
        print(hashlib.md5(zipfile.ZipFile(path).read(part)).hexdigest())
        sys.exit(0)
    for index, sheet in enumerate(openpyxl.load_workbook(path).chartsheets):
        setup = sheet.pageSetup
        text = zipfile.ZipFile(path).read('xl/chartsheets/sheet%d.xml' % (index + 1)).decode()
        print(sheet.title, (setup and setup.orientation) or 'portrait', (setup and setup.paperSize) or 1,
              ' '.join(re.findall(r'<(?:\w+:)?(\w+)[ />]', text)[1:]))
elif kind == 'read-series':
    # Each chart sheet's series references (BRAI records' first token), by
    # the name of the sheet their ExternSheet entry gives, in tab order;
    # the active tab and the tabs whose window says selected.
    import struct, olefile
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, depth, names, xtis, charts, active, selected = 0, 0, [], [], [], None, []
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        if rid == 0x0085:
            names.append((body[5], body[8:].decode('latin-1')))
        elif rid == 0x0017:
            xtis = [struct.unpack_from('<HhH', body, 2 + 6 * i) for i in range(struct.unpack_from('<H', body)[0])]
        elif rid == 0x003D and active is None:
            active = struct.unpack_from('<H', body, 10)[0]
        elif rid == 0x0809:
            depth += 1
            if depth == 1 and struct.unpack_from('<H', body, 2)[0] != 0x0005:
                charts.append([])
        elif rid == 0x000A:
            depth -= 1
        elif rid == 0x023E and depth == 1 and struct.unpack_from('<H', body)[0] & 0x0200:
            selected.append(len(charts) - 1)
        elif rid == 0x1051 and depth == 1 and body[1] == 2 and size > 9:
            ptg = body[8] & 0x1F | 0x20
            if ptg in (0x3A, 0x3B):
                itab = xtis[struct.unpack_from('<H', body, 9)[0]][1]
                charts[-1].append(names[itab][1] if 0 <= itab < len(names) else '?')
            else:
                charts[-1].append('#REF!')
        pos += 4 + size
    for (dt, title), refs in zip(names, charts):
        if dt == 2:
            print(title, ', '.join(refs))
    print('active', active, 'selected', *selected)
elif kind == 'write-calc-xls':
    # Both worksheets' CalcMode manual, as xlwt writes it.
    import xlwt
    book = xlwt.Workbook()
    for title in ('Data', 'Other'):
        sheet = book.add_sheet(title)
        sheet.calc_mode = 0
        sheet.write(0, 0, 1)
    book.save(path + '-manual.xls')
elif kind == 'read-calc-xls':
    # Each worksheet's CalcMode value, from the records themselves (xlrd
    # reads none): 0 manual, 1 automatic, 65535 automatic except tables.
    import struct, olefile
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, sheet, modes = 0, -1, []
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        sheet += rid == 0x0809
        if sheet >= 1 and rid == 0x000D:
            modes.append(str(struct.unpack_from('<H', data, pos + 4)[0]))
        pos += 4 + size
    print(' '.join(modes))
elif kind == 'read-calc':
    import openpyxl
    print(openpyxl.load_workbook(path).calculation.calcMode)
elif kind == 'write-calc-spelled':
    # The book's calcPr with its calcMode spelled `CALCMODE-SPELLING` says.
    import re, zipfile
    source, spelling = path.split('|')
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(source + '-' + spelling.split('=')[0] + '.xlsx', 'w') as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == 'xl/workbook.xml':
                data = re.sub(rb'<calcPr ', b'<calcPr ' + spelling.encode() + b' ', data)
            zout.writestr(item, data)
elif kind == 'read-calc-attributes':
    import re, zipfile
    print(' '.join(re.findall(r'calcMode="[^"]*"', zipfile.ZipFile(path).read('xl/workbook.xml').decode(), re.I)))
elif kind == 'read-states' and path.endswith('.xls'):
    import xlrd
    for sheet in xlrd.open_workbook(path, on_demand=True).sheets():
        print(sheet.name, ('visible', 'hidden', 'veryHidden')[sheet.visibility])
elif kind == 'read-states':
    import openpyxl
    for sheet in openpyxl.load_workbook(path).worksheets:
        print(sheet.title, sheet.sheet_state)
elif kind == 'write-guarded':
    # Sheets protected (with and without a password) and printed at a zoom
    # and page order of their own.
    import xlwt, openpyxl
    book = xlwt.Workbook()
    sheet = book.add_sheet('Locked')
    sheet.write(0, 0, 1)
    sheet.protect = True
    sheet.password = 'secret'
    sheet.print_scaling = 55
    book.add_sheet('Open').write(0, 0, 2)
    book.save(path + '-guarded.xls')
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Locked'
    ws['A1'] = 1
    ws.protection.sheet = True
    ws.protection.password = 'secret'
    ws.page_setup.scale = 55
    ws.page_setup.pageOrder = 'overThenDown'
    ws2 = wb.create_sheet('Open')
    ws2['A1'] = 2
    ws2.protection.sheet = True
    ws2.page_setup.fitToHeight = 2
    ws2.sheet_properties.pageSetUpPr.fitToPage = True
    wb.save(path + '-guarded.xlsx')
elif kind == 'write-hashed':
    # Protected by the newer scheme alone (no legacy password): Hashed with
    # SHA-512 and the password secret, Sha1 with SHA-1 and the password
    # other, Unknown with an algorithm no reader knows; the book's structure
    # locked the same way.
    import openpyxl
    from openpyxl.workbook.protection import WorkbookProtection
    wb = openpyxl.Workbook()
    wb.active.title = 'Hashed'
    salted(wb.active.protection, 'SHA-512', 'secret', 100000)
    salted(wb.create_sheet('Sha1').protection, 'SHA-1', 'other', 10)
    salted(wb.create_sheet('Unknown').protection, 'WHIRLPOOL', 'secret', 10)
    wb.security = WorkbookProtection(lockStructure=True)
    for name, value in zip(('workbookAlgorithmName', 'workbookHashValue', 'workbookSaltValue', 'workbookSpinCount'),
                           salted(None, 'SHA-512', 'book', 100000)):
        setattr(wb.security, name, value)
    wb.save(path + '-hashed.xlsx')
elif kind == 'read-hashed':
    # Each sheet's protection as openpyxl reads it, and the book's.
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        p = ws.protection
        print(ws.title, p.sheet, p.password, p.algorithmName, bool(p.hashValue))
    print('book', wb.security.lockStructure, wb.security.workbookAlgorithmName, bool(wb.security.workbookHashValue))
elif kind == 'write-protected':
    # Guarded: protected with a password (and a newer-scheme hash beside
    # it), formatting cells allowed; Plain: not protected; Kept: protected
    # with a password, left alone by the macros.
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Guarded'
    ws.protection.sheet = True
    ws.protection.password = 'secret'
    ws.protection.formatCells = False
    salted(ws.protection, 'SHA-512', 'secret', 1000)
    wb.create_sheet('Plain')['A1'] = 1
    kept = wb.create_sheet('Kept')
    kept.protection.sheet = True
    kept.protection.password = 'kept'
    kept.protection.insertRows = False
    wb.save(path + '-protected.xlsx')
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet('Guarded')
    sheet.protect = True
    sheet.password = 'secret'
    book.add_sheet('Plain').write(0, 0, 1)
    sheet = book.add_sheet('Kept')
    sheet.protect = True
    sheet.password = 'kept'
    book.save(path + '-protected.xls')
elif kind == 'read-protection' and path.endswith('.xls'):
    # Each worksheet's Protect, Password (as the text whose verifier it is),
    # ObjProtect and ScenarioProtect records, from the records themselves
    # (xlrd reads none); then each sheet's protection records as written.
    import struct, olefile
    from openpyxl.utils.protection import hash_password
    words = {int(hash_password(w), 16): w for w in ('secret', 'newpass', 'kept')}
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, sheet, names, seen = 0, -1, [], {}
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0085:
            names.append(body[8:].decode('latin-1'))
        sheet += rid == 0x0809
        if sheet >= 1 and rid in (0x0012, 0x0013, 0x0063, 0x00DD, 0x0867):
            got = seen.setdefault(sheet, {'raw': ''})
            if rid == 0x0867 and struct.unpack_from('<H', body, 12)[0] == 2:
                got[rid] = '%#x' % struct.unpack_from('<I', body, 19)[0]
            elif rid != 0x0867:
                got[rid] = struct.unpack_from('<H', body)[0]
            got['raw'] += '%04x:%s ' % (rid, body.hex())
    for sheet in range(1, len(names) + 1):
        got = seen.get(sheet, {'raw': ''})
        print(names[sheet - 1], bool(got.get(0x0012)), words.get(got.get(0x0013, 0)), bool(got.get(0x0063)),
              bool(got.get(0x00DD)), got.get(0x0867))
    for sheet in range(1, len(names) + 1):
        print('xl/', names[sheet - 1], seen.get(sheet, {'raw': ''})['raw'])
elif kind == 'convert-xls':
    # The .xlsx as LibreOffice writes it into an .xls.
    print(converted(path, 'xls') or 'no soffice')
elif kind == 'read-protection-converted':
    # LibreOffice's reading of the .xls: converted to .xlsx, each sheet's
    # protection as openpyxl reads it.
    import openpyxl
    xlsx = converted(path, 'xlsx')
    if not xlsx:
        print('no soffice')
        sys.exit(0)
    for ws in openpyxl.load_workbook(xlsx).worksheets:
        p = ws.protection
        print(ws.title, p.sheet, p.formatCells, p.insertRows, p.autoFilter, p.objects, p.scenarios)
elif kind == 'read-protection':
    # Each sheet's protection as openpyxl reads it (the password checked
    # against the legacy verifiers of the texts the macros use), then each
    # part's sheetProtection element as written.
    import re, zipfile, openpyxl
    from openpyxl.utils.protection import hash_password
    words = {hash_password(w): w for w in ('secret', 'newpass', 'kept')}
    for ws in openpyxl.load_workbook(path).worksheets:
        p = ws.protection
        print(ws.title, p.sheet, words.get(p.password, p.password), p.formatCells, p.insertRows, p.hashValue,
              p.autoFilter)
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.startswith('xl/worksheets/sheet')):
            print(name, ''.join(re.findall(r'<sheetProtection[^>]*>', z.read(name).decode())))
elif kind == 'write-columns':
    # Cols, whose columns and rows the macros change (B wide, C hidden, D
    # narrow, row 5 tall, row 6 hidden), and Kept, with a wide A and a
    # hidden E they leave alone.
    import xlwt, openpyxl
    book = xlwt.Workbook()
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for title in ('Cols', 'Kept'):
        sheet = book.add_sheet(title)
        ws = wb.create_sheet(title)
        for r in range(6):
            for c in range(6):
                sheet.write(r, c, r * 10 + c)
                ws.cell(row=r + 1, column=c + 1, value=r * 10 + c)
    for sheet, ws, sizes, hidden in ((book.get_sheet(0), wb['Cols'], {1: 5000, 3: 1800}, 2),
                                     (book.get_sheet(1), wb['Kept'], {0: 4000}, 4)):
        for c, width in sizes.items():
            sheet.col(c).width = width
            ws.column_dimensions['ABCDEF'[c]].width = width / 256
        sheet.col(hidden).hidden = True
        ws.column_dimensions['ABCDEF'[hidden]].hidden = True
    cols = book.get_sheet(0)
    cols.row(4).height_mismatch = True
    cols.row(4).height = 500
    cols.row(5).hidden = True
    wb['Cols'].row_dimensions[5].height = 25
    wb['Cols'].row_dimensions[6].hidden = True
    book.save(path + '-columns.xls')
    wb.save(path + '-columns.xlsx')
elif kind == 'write-late-columns':
    # A sheet as some writers lay it out: its ColInfo records (B wide, C
    # hidden) after the cells, no Dimensions and no Row records.
    import struct, xlwt, xlwt.CompoundDoc
    book = xlwt.Workbook()
    sheet = book.add_sheet('Late')
    for r in range(4):
        for c in range(4):
            sheet.write(r, c, 'x%d' % (r * 10 + c))
    sheet.col(1).width = 5000
    sheet.col(2).hidden = True
    data, records, pos = book.get_biff_data(), [], 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        records.append((rid, data[pos:pos + 4 + size]))
        pos += 4 + size
    columns = [r for r in records if r[0] == 0x007D]
    rest = [r for r in records if r[0] not in (0x007D, 0x0200, 0x0208)]
    at = [i for i, r in enumerate(rest) if r[0] == 0x023E][0]
    xlwt.CompoundDoc.XlsDoc().save(path + '-late.xls', b''.join(r[1] for r in rest[:at] + columns + rest[at:]))
elif kind == 'read-columns' and path.endswith('.xls'):
    # Each sheet's columns A to G (width in whole characters, "h" before a
    # hidden one, "-" without a record) and rows 1 to 7 (height in points,
    # "h" before a hidden one) as xlrd reads them; then the bodies of each
    # sheet's ColInfo records as the file holds them.
    import struct, olefile, xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        cols, rows = sheet.colinfo_map, sheet.rowinfo_map
        print(sheet.name, ' '.join(('h' if cols[c].hidden else '') + str(round(cols[c].width / 256))
                                   if c in cols else '-' for c in range(7)),
              '|', ' '.join(('h' if rows[r].hidden else '') + str(round(rows[r].height / 20))
                            if r in rows else '-' for r in range(7)))
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    pos, sheet, bodies = 0, -1, {}
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        sheet += rid == 0x0809
        if rid == 0x007D:
            bodies.setdefault(sheet, []).append(data[pos + 4:pos + 4 + size].hex())
        pos += 4 + size
    for sheet in sorted(bodies):
        print(sheet, ' '.join(bodies[sheet]))
elif kind == 'read-columns':
    import openpyxl
    for ws in openpyxl.load_workbook(path).worksheets:
        cols = {}
        for dim in ws.column_dimensions.values():
            for c in range(dim.min - 1, dim.max):
                cols[c] = dim
        rows = ws.row_dimensions
        print(ws.title, ' '.join(('h' if cols[c].hidden else '') + str(round(cols[c].width or 0))
                                 if c in cols else '-' for c in range(7)),
              '|', ' '.join(('h' if rows[r + 1].hidden else '') + str(round(rows[r + 1].height or 15))
                            for r in range(7)))
elif kind == 'read-view' and path.endswith('.xls'):
    # Each sheet's zoom (Scl and Window2's), gridlines and headings.
    import xlrd
    for sheet in xlrd.open_workbook(path, formatting_info=True).sheets():
        print(sheet.name, sheet.scl_mag_factor, sheet.cooked_normal_view_mag_factor, sheet.show_grid_lines,
              sheet.show_sheet_headers)
elif kind == 'read-view':
    import openpyxl
    for ws in openpyxl.load_workbook(path).worksheets:
        view = ws.sheet_view
        print(ws.title, view.zoomScale, view.showGridLines, view.showRowColHeaders)
else:
    import xlrd
    rows = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0).rowinfo_map
    print(' '.join(str(rows[r].height) if r in rows else '-' for r in list(range(1, 8)) + [39, 40, 41]))
)py";

class XlsXlsxSaves : public CStartedProgram {
protected:
    void SetUp() override
    {
        CStartedProgram::SetUp();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        Platform::SetFileDialogScript({});
        CStartedProgram::TearDown();
        std::filesystem::remove_all(folder);
    }
    bool MakeBooks()
    {
        const std::string python = APP_TEST_PYTHON;
        if (python.empty() ||
            std::system((python + " -c 'import xlrd, xlwt, openpyxl' > /dev/null 2>&1").c_str()) != 0)
            return false;
        return PeerTool::RunPython(python, folder, "saves", kSavesScript, "write '" + folder + "/book'").has_value();
    }
    std::string Read(const std::string& what, const std::string& path)
    {
        return PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, what + " '" + path + "'")
            .value_or("(failed)");
    }
    // Starts the program with the macros and opens the files through VBA,
    // in order; answers the opened books.
    std::vector<Spreadsheet::Book*> StartAndOpen(const std::vector<std::string>& files, const std::string& macros)
    {
        std::string code = "Sub OpenThem()\r\n";
        for (const std::string& file : files)
            code += "    Workbooks.Open \"" + file + "\"\r\n";
        code += "End Sub\r\n" + macros;
        if (!Start(MakeArchive({{"book.xml", SavesBook(code)}})))
            return {};
        Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
        own = books.Item(0).Get();
        auto* application = dynamic_cast<Quillan::CApplication*>(&Spreadsheet::Application::Instance());
        if (!application)
            return {};
        application->showErrorReport = [this](const Spreadsheet::Vba::Error& error) {
            messages.push_back(u"error " + Utils::DecodeUtf8(std::to_string(error.number)) + u" " + error.message);
        };
        Run(u"OpenThem");
        if (books.Count() != files.size() + 1)
            return {};
        messages.clear();
        std::vector<Spreadsheet::Book*> opened;
        for (std::size_t i = 1; i < books.Count(); ++i)
            opened.push_back(books.Item(static_cast<unsigned>(i)).Get());
        return opened;
    }
    void Run(const char16_t* procedure) { VBE::CEngine::Instance().RunMacro(procedure, own, false); }
    // Opens the rows book, runs the lines as a macro over it and saves it
    // through the .xls storage; answers what the reader reads of the copy
    // (or what went wrong).
    std::string EditRowsBook(const std::string& lines, const std::string& reader)
    {
        const std::string saved = folder + "/rows-saved.xls";
        const std::vector<Spreadsheet::Book*> books =
            StartAndOpen({folder + "/book-rows.xls"}, "Sub Edit()\r\n" + lines + "End Sub\r\n");
        if (books.size() != 1)
            return "(not opened)";
        Run(u"Edit");
        if (!messages.empty())
            return Utils::ToUtf8(messages.front());
        if (!StorageSave(u".xls", saved, *books[0]))
            return "(not saved)";
        return Read(reader, saved);
    }
    // Opens the .xls and the .xlsx book, runs the lines over each (BOOK
    // standing for the book), expects the messages they show for each, and
    // saves each through its storage to "<stem>-binary.xls" and
    // "<stem>-package.xlsx", whose print areas xlrd and openpyxl read.
    void ExpectAreasSaved(const std::string& lines, const std::vector<std::u16string>& shown, const std::string& stem,
                          const std::array<const char*, 2>& expected, const std::string& reader = "read-areas")
    {
        const std::array<const char*, 2> stems{"binary.xls", "package.xlsx"};
        const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
        std::vector<std::string> files;
        std::vector<std::u16string> messagesExpected;
        std::string macros = "Sub SetAreas()\r\n";
        for (const char* name : stems) {
            files.push_back(folder + "/book-" + name);
            std::string book = "Workbooks(\"book-" + std::string(name) + "\")", code = lines;
            for (std::size_t at = code.find("BOOK"); at != std::string::npos; at = code.find("BOOK", at + book.size()))
                code.replace(at, 4, book);
            macros += code;
            messagesExpected.insert(messagesExpected.end(), shown.begin(), shown.end());
        }
        macros += "End Sub\r\n";
        const std::vector<Spreadsheet::Book*> books = StartAndOpen(files, macros);
        ASSERT_EQ(books.size(), stems.size());
        Run(u"SetAreas");
        EXPECT_EQ(messages, messagesExpected);
        for (std::size_t i = 0; i < stems.size(); ++i) {
            SCOPED_TRACE(stems[i]);
            const std::string saved = folder + "/" + stem + "-" + stems[i];
            ASSERT_TRUE(StorageSave(storages[i], saved, *books[i]));
            EXPECT_EQ(Read(reader, saved), expected[i]);
        }
    }
    // The print preview of the book's sheet at that tab, with its bar, on
    // which press clicks.
    static void OnPreviewBar(Spreadsheet::Book& book, std::uint32_t tab,
                             const std::function<void(PrintLib::PrintBar::CSite&)>& press)
    {
        auto model = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>();
        auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>();
        model->SetOptions(options.Get());
        model->SetSize(12000, 14000);
        auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(book.GetSheets().Item(tab));
        model->SetSource(source.Get());
        PrintLib::CPreviewControl preview(
            model.Get(), CstSharedPtr<PrintLib::CPrinter>(new PrintLib::CPrinter(std::vector<PrintLib::CPrinterInfo>{{PrintLib::kPrintToFile}})));
        preview.OnAttach();
        PrintLib::PrintBar::CSite bar;
        bar.SetPreview(&preview);
        bar.SetBook(&book);
        press(bar);
        bar.SetPreview(nullptr);
    }
    static bool StorageSave(const char16_t* extension, const std::string& path, Spreadsheet::Book& book)
    {
        Spreadsheet::Storage* storage = Spreadsheet::Application::Instance().GetStorages().Find(extension);
        return storage && storage->Save(Utils::DecodeUtf8(path), book);
    }

    std::string folder =
        (std::filesystem::temp_directory_path() / ("brindle-xls-saves-" + std::to_string(getpid()))).string();
    Spreadsheet::Book* own = nullptr;
};

// No route a user has writes an opened .xls or .xlsx book back in its own
// format: VBA's workbook has no SaveAs, SaveCopyAs or Save (run-time error
// 95, no file), and the menu's Save and Save As and the data-file export
// say in a message box that the format cannot be saved, leaving the files
// as they were. The notes such a save would give (cells left out, formulas
// written as values) therefore never have a user to reach.
TEST_F(XlsXlsxSaves, NoUserRouteSavesAnOpenedBookInItsOwnFormat)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    // Stems of their own: a book is found by its name without extension.
    const std::vector<std::string> stems{"binary.xls", "package.xlsx"};
    std::vector<std::string> files, copies, before;
    std::string macros;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        files.push_back(folder + "/book-" + stems[i]);
        copies.push_back(folder + "/copy-" + stems[i]);
        before.push_back(SavesFileBytes(files[i]));
        const std::string book = "Workbooks(\"book-" + stems[i] + "\")", copy = "\"" + copies[i] + "\"";
        macros += "Sub TrySaves" + std::to_string(i) + "()\r\n"
                  "    " + book + ".Sheets(1).Range(\"A1\").Value = \"changed\"\r\n"
                  "    On Error Resume Next\r\n"
                  "    " + book + ".SaveAs " + copy + "\r\n"
                  "    MsgBox \"SaveAs \" & Err.Number & \" \" & Err.Description: Err.Clear\r\n"
                  "    " + book + ".SaveAs Filename:=" + copy + ", FileFormat:=56\r\n"
                  "    MsgBox \"SaveAs FileFormat \" & Err.Number: Err.Clear\r\n"
                  "    " + book + ".SaveCopyAs " + copy + "\r\n"
                  "    MsgBox \"SaveCopyAs \" & Err.Number: Err.Clear\r\n"
                  "    " + book + ".Save\r\n"
                  "    MsgBox \"Save \" & Err.Number: Err.Clear\r\n"
                  "End Sub\r\n";
    }
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(files, macros);
    ASSERT_EQ(books.size(), stems.size()) << (messages.empty() ? "" : Utils::ToUtf8(messages.back()));
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        messages.clear();
        Run(Utils::DecodeUtf8("TrySaves" + std::to_string(i)).c_str());
        EXPECT_EQ(messages, (std::vector<std::u16string>{u"SaveAs 95 Member 'SAVEAS' not found.", u"SaveAs FileFormat 95",
                                                          u"SaveCopyAs 95", u"Save 95"}));
        EXPECT_FALSE(std::filesystem::exists(copies[i]));

        // The menu's Save As (the name typed in the dialog), Save, and the
        // data-file export to that name.
        messages.clear();
        books[i]->Activate();
        books[i]->SetModified(true, false);
        const std::u16string copy = Utils::DecodeUtf8(copies[i]), file = Utils::DecodeUtf8(files[i]);
        Platform::SetFileDialogScript([&](const Platform::FileDialogRequest&) { return std::optional(copy); });
        for (const char16_t* command : {u"qvrCmd.File.SaveAs", u"qvrCmd.File.Save", u"qvrCmd.File.ExportAs"}) {
            Spreadsheet::Menu::Command* control = SavesMenuCommand(command);
            ASSERT_NE(control, nullptr);
            control->Execute();
        }
        EXPECT_EQ(messages, (std::vector<std::u16string>{u"Can't save file in this format:'" + copy + u"'",
                                                          u"Can't save file in this format:'" + file + u"'",
                                                          u"Can't export file to this format:'" + copy + u"'"}));
        EXPECT_FALSE(std::filesystem::exists(copies[i]));
        EXPECT_EQ(SavesFileBytes(files[i]), before[i]);
    }
}

// A book opened from an .xlsx package (openpyxl's, and xlsxwriter's with
// formats, formulas, a name, a merged range and a chart) has no .xls file
// whose records the .xls save could write anew, and one opened from an .xls
// file (xlwt's) no package whose parts the .xlsx save could edit: each save
// is refused with a message saying why, not as a file that cannot be opened,
// and neither the target nor the book's file is written.
TEST_F(XlsXlsxSaves, EachFileSaveOfABookOpenedFromTheOtherFormatSaysWhatItTakes)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    if (!PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-xlsxwriter '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlsxwriter");
    struct Case {
        std::string file;
        const char16_t* storage;
        const char16_t* format;
    };
    const std::vector<Case> cases{{folder + "/book-package.xlsx", u".xls", u"an .xls file"},
                                  {folder + "/book-written.xlsx", u".xls", u"an .xls file"},
                                  {folder + "/book-binary.xls", u".xlsx", u"an .xlsx or .xlsm package"}};
    std::vector<std::string> files;
    for (const Case& each : cases)
        files.push_back(each.file);
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(files, "");
    ASSERT_EQ(books.size(), files.size()) << (messages.empty() ? "" : Utils::ToUtf8(messages.back()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        Spreadsheet::Storage* storage = Spreadsheet::Application::Instance().GetStorages().Find(cases[i].storage);
        ASSERT_NE(storage, nullptr);
        const std::string before = SavesFileBytes(cases[i].file);
        const std::string target = folder + "/refused" + Utils::ToUtf8(cases[i].storage);
        std::u16string refusal;
        try {
            storage->Save(Utils::DecodeUtf8(target), *books[i]);
        } catch (const Serialization::CException& error) {
            refusal = error.Message();
        }
        EXPECT_EQ(refusal, u"The book was opened from '" + Utils::DecodeUtf8(cases[i].file) + u"', which is not " +
                               cases[i].format + u": only a book opened from " + cases[i].format +
                               u" can be saved in this format.");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(SavesFileBytes(cases[i].file), before);
    }
}

// A print area VBA sets is a name with its reference: the .xls and .xlsx
// saves write it, on its sheet, as xlrd and openpyxl read it (a sheet name
// that needs quotes included, an area list as every one of its areas), and
// VBA reads it back.
TEST_F(XlsXlsxSaves, APrintAreaSetByVbaIsSavedWithItsReference)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    ExpectAreasSaved("    BOOK.Sheets(1).PageSetup.PrintArea = \"$A$1:$C$5,E7:E8\"\r\n"
                     "    BOOK.Sheets(2).PageSetup.PrintArea = \"B2:D4\"\r\n"
                     "    MsgBox BOOK.Sheets(1).PageSetup.PrintArea\r\n"
                     "    MsgBox BOOK.Sheets(2).PageSetup.PrintArea\r\n",
                     {u"A1:C5,E7:E8", u"B2:D4"}, "areas",
                     {"Data Data 0 5 0 3 Data 6 8 4 5\nMy Data My Data 1 4 1 4\n",
                      "Data ['$A$1:$C$5', '$E$7:$E$8']\nMy Data ['$B$2:$D$4']\n"});
}

// The print scale and the fit flag VBA's PageSetup sets are saved into
// both formats, as each file's own records and elements read them; the
// sheet VBA left alone keeps the file's. Each sheet starts at 100 percent,
// not fitted.
TEST_F(XlsXlsxSaves, APageZoomAndFitSetByVbaAreSaved)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    if (Read("read-setup", folder + "/book-binary.xls") == "(failed)")
        BRINDLE_PEER_MISSING("python3-olefile");
    ExpectAreasSaved("    BOOK.Sheets(1).PageSetup.Zoom = 65\r\n"
                     "    BOOK.Sheets(2).PageSetup.FitToPage = True\r\n"
                     "    MsgBox BOOK.Sheets(1).PageSetup.Zoom & \" \" & BOOK.Sheets(2).PageSetup.FitToPage\r\n",
                     {u"65 True"}, "setup",
                     {"1 65 False portrait 9\n2 100 True portrait 9\n", "1 65 False portrait 1\n2 100 True portrait 1\n"},
                     "read-setup");
}

// The print preview's bar turns its sheet landscape, puts it on Legal paper
// and fits it to the page; both saves write the three, and the sheet the
// bar did not show keeps the file's own (A4 in xlwt's book, none given in
// openpyxl's, which reads as Letter).
TEST_F(XlsXlsxSaves, TheOrientationPaperAndFitThePreviewBarSetAreSaved)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    if (Read("read-setup", folder + "/book-binary.xls") == "(failed)")
        BRINDLE_PEER_MISSING("python3-olefile");
    const std::array<const char*, 2> stems{"binary.xls", "package.xlsx"};
    const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-binary.xls", folder + "/book-package.xlsx"}, "");
    ASSERT_EQ(books.size(), stems.size());
    const std::array<const char*, 2> expected{"1 100 True landscape 5\n2 100 False portrait 9\n",
                                              "1 100 True landscape 5\n2 100 False portrait 1\n"};
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        OnPreviewBar(*books[i], 0, [](PrintLib::PrintBar::CSite& bar) {
            bar.Command(u"Btn.Landscape");
            bar.OnSelectionChanged(u"Combo.Paper", 1); // Legal
            bar.Command(u"Btn.FitToPage");
            EXPECT_TRUE(bar.Control(u"Btn.FitToPage").pushed);
        });
        const std::string saved = folder + "/bar-" + stems[i];
        ASSERT_TRUE(StorageSave(storages[i], saved, *books[i]));
        EXPECT_EQ(Read("read-setup", saved), expected[i]);
    }
}

// The print preview's bar turns a chart sheet landscape and puts it on
// Legal paper: both saves write the two into the chart sheet's own page
// setup (openpyxl's part had none: a pageSetup before the drawing; the
// .xls substream's Setup said its paper and orientation were not to be
// used), and the saved books opened again read them. The chart sheet the
// bar did not show keeps its part and substream byte for byte.
TEST_F(XlsXlsxSaves, TheOrientationAndPaperThePreviewBarSetOnAChartSheetAreSaved)
{
    if (!MakeBooks() || !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript,
                                             "write-chartsheets '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    std::filesystem::copy_file(std::string(data ? data : ".") +
                                   "/../../../storage/xls/tests/data/chart-sheets/two-chart-sheets.xls",
                               folder + "/book-charts.xls");
    if (Read("read-charts", folder + "/book-charts.xls") == "(failed)")
        BRINDLE_PEER_MISSING("python3-olefile");
    struct Case {
        const char* stem;
        const char16_t* storage;
        const char* expected;
    };
    const Case cases[] = {
        {"charts.xls", u".xls", "Graph1 landscape 5\nGraph2 portrait 1\n"},
        {"charts.xlsx", u".xlsx",
         "Shown landscape 5 sheetViews sheetView pageSetup drawing\nOther portrait 9 sheetViews sheetView pageSetup "
         "drawing\n"},
    };
    std::string reopen = "Sub Reopen()\r\n";
    for (const Case& c : cases)
        reopen += "    Workbooks.Open \"" + folder + "/bar-" + c.stem + "\"\r\n";
    reopen += "End Sub\r\n";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-charts.xls", folder + "/book-charts.xlsx"}, reopen);
    ASSERT_EQ(books.size(), std::size(cases));
    for (std::size_t i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(cases[i].stem);
        OnPreviewBar(*books[i], 1, [](PrintLib::PrintBar::CSite& bar) {
            bar.Command(u"Btn.Landscape");
            bar.OnSelectionChanged(u"Combo.Paper", 1); // Legal
        });
        const std::string original = folder + "/book-" + cases[i].stem, saved = folder + "/bar-" + cases[i].stem;
        ASSERT_TRUE(StorageSave(cases[i].storage, saved, *books[i]));
        EXPECT_EQ(Read("read-charts", saved), cases[i].expected);
        EXPECT_EQ(Read("digest-charts", saved), Read("digest-charts", original));
    }
    Run(u"Reopen");
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 1 + 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stem);
        const Spreadsheet::Print::PageSettings& settings =
            open.Item(static_cast<unsigned>(3 + i))->GetSheets().Item(1u)->GetPageSettings();
        EXPECT_EQ(settings.orientation, 1);
        EXPECT_EQ(settings.format, 5);
    }
}

// The series of a chart sheet whose substream the .xls save copies reach
// their data through the book's sheet table: they follow their sheet
// renamed, and show it deleted as an error reference rather than another
// sheet's cells. The book's window keeps its active chart sheet, now a
// tab nearer the front.
TEST_F(XlsXlsxSaves, AnXlsChartSheetsSeriesAndWindowFollowTheirSheetsRenamedAndDeleted)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    std::filesystem::copy_file(std::string(data ? data : ".") +
                                   "/../../../storage/xls/tests/data/chart-sheets/two-chart-sheets.xls",
                               folder + "/charts.xls");
    const std::string source = Read("read-series", folder + "/charts.xls");
    if (source == "(failed)")
        BRINDLE_PEER_MISSING("python3-olefile");
    ASSERT_EQ(source, "Graph1 auto_1, auto_1, auto_1\nGraph2 auto_1, auto_1, auto_1, auto_1\nactive 2 selected 2\n");
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/charts.xls"},
                     "Sub RenameData()\r\n    Workbooks(\"charts.xls\").Sheets(\"auto_1\").Name = \"Data\"\r\nEnd Sub\r\n"
                     "Sub DeleteData()\r\n    Application.DisplayAlerts = False\r\n"
                     "    Workbooks(\"charts.xls\").Sheets(\"Data\").Delete\r\nEnd Sub\r\n");
    ASSERT_EQ(books.size(), 1u);
    Run(u"RenameData");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    ASSERT_TRUE(StorageSave(u".xls", folder + "/renamed.xls", *books[0]));
    EXPECT_EQ(Read("read-series", folder + "/renamed.xls"), "Graph1 Data, Data, Data\nGraph2 Data, Data, Data, Data\nactive 2 selected 2\n");
    Run(u"DeleteData");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    ASSERT_TRUE(StorageSave(u".xls", folder + "/deleted.xls", *books[0]));
    EXPECT_EQ(Read("read-series", folder + "/deleted.xls"), "Graph1 #REF!, #REF!, #REF!\nGraph2 #REF!, #REF!, #REF!, #REF!\nactive 1 selected 1\n");
}

// A sheet VBA makes very hidden is saved so into both formats, and the
// sheet left alone stays visible; the saved copies opened and the sheet
// shown again, it is saved visible.
TEST_F(XlsXlsxSaves, ASheetHiddenAndShownByVbaIsSavedSo)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::array<const char*, 2> stems{"binary.xls", "package.xlsx"};
    const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
    std::string macros = "Sub Hide()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks(\"book-" + std::string(stem) + "\").Sheets(2).Visible = 2\r\n";
    macros += "End Sub\r\nSub Show()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks.Open \"" + folder + "/hidden-" + stem + "\"\r\n    Workbooks(\"hidden-" + stem +
                  "\").Sheets(2).Visible = True\r\n";
    macros += "End Sub\r\n";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-binary.xls", folder + "/book-package.xlsx"}, macros);
    ASSERT_EQ(books.size(), stems.size());
    Run(u"Hide");
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        const std::string saved = folder + "/hidden-" + stems[i];
        ASSERT_TRUE(StorageSave(storages[i], saved, *books[i]));
        EXPECT_EQ(Read("read-states", saved), "Data visible\nMy Data veryHidden\n");
    }
    Run(u"Show");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 1 + 2 * stems.size());
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        const std::string saved = folder + "/shown-" + stems[i];
        ASSERT_TRUE(StorageSave(storages[i], saved, *open.Item(static_cast<unsigned>(3 + i))));
        EXPECT_EQ(Read("read-states", saved), "Data visible\nMy Data visible\n");
    }
}

// A sheet VBA protects (with a password and formatting cells allowed) and
// one it unprotects are saved so into both formats, read back by the peers
// and by our own load (whose Unprotect takes the new password and refuses
// another); the unprotected sheet keeps none of its passwords, and the sheet
// left alone keeps its element (its records) as the source wrote it.
TEST_F(XlsXlsxSaves, ASheetProtectedAndUnprotectedByVbaIsSavedSo)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-protected '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    struct Case {
        const char* extension;
        const char16_t* storage;
        const char* expected;  // each sheet's protection as the peer reads it
        const char* kept;      // where the peer's text of the sheet left alone starts
        std::uint32_t heldBits;  // the option bits the format holds
    };
    const Case cases[] = {
        {"xlsx", u".xlsx",
         "Guarded False None False True None True\n"
         "Plain True newpass False True None False\n"
         "Kept True kept True False None True\n",
         "xl/worksheets/sheet3.xml", 0x3FFEE},
        {"xls", u".xls",
         "Guarded False None False False None\n"
         "Plain True newpass True True 0x5404\n"
         "Kept True kept False False None\n",
         "xl/ Kept", 0x3FFEE},
    };
    std::vector<std::string> sources;
    std::string macros = "Sub Guard()\r\n";
    for (const Case& c : cases) {
        const std::string book = "Workbooks(\"book-protected." + std::string(c.extension) + "\")";
        sources.push_back(folder + "/book-protected." + c.extension);
        macros += "    " + book +
                  ".Sheets(\"Plain\").Protect Password:=\"newpass\", AllowFormattingCells:=True, "
                  "AllowFiltering:=True\r\n"
                  "    " + book + ".Sheets(\"Guarded\").Unprotect \"secret\"\r\n";
    }
    macros += "End Sub\r\nSub Reopen()\r\n";
    for (const Case& c : cases)
        macros += "    Workbooks.Open \"" + folder + "/protected." + c.extension + "\"\r\n";
    macros += "End Sub\r\n";
    for (const Case& c : cases)
        for (const char* word : {"Wrong", "Right"})
            macros += "Sub " + std::string(word) + c.extension + "()\r\n    Workbooks(\"protected." + c.extension +
                      "\").Sheets(\"Plain\").Unprotect \"" + (word[0] == 'W' ? "secret" : "newpass") +
                      "\"\r\nEnd Sub\r\n";
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(sources, macros);
    ASSERT_EQ(books.size(), std::size(cases));
    // The file's formatCells, insertRows… say what is locked; the options
    // hold what is allowed: Guarded allows formatting cells, Kept inserting
    // rows, and neither allows the other.
    const auto allows = [&](unsigned sheet, std::uint32_t bit) {
        return books[0]->GetSheets().Item(sheet)->GetProtection().HasFlag(bit);
    };
    EXPECT_TRUE(allows(0u, 0x20));
    EXPECT_FALSE(allows(0u, 0x200));
    EXPECT_TRUE(allows(2u, 0x200));
    EXPECT_FALSE(allows(2u, 0x20));
    std::vector<std::string> before;
    for (const std::string& source : sources)
        before.push_back(Read("read-protection", source));
    Run(u"Guard");
    ASSERT_EQ(messages, std::vector<std::u16string>{});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].extension);
        const std::string saved = folder + "/protected." + cases[i].extension;
        ASSERT_TRUE(StorageSave(cases[i].storage, saved, *books[i]));
        const std::string after = Read("read-protection", saved);
        EXPECT_EQ(after.substr(0, after.find("xl/")), cases[i].expected);
        // The sheet left alone, byte for byte.
        const auto kept = [&](const std::string& text) { return text.substr(std::min(text.find(cases[i].kept), text.size())); };
        EXPECT_EQ(kept(after), kept(before[i]));
        EXPECT_EQ(after.find("hashValue"), std::string::npos) << after;
    }
    // LibreOffice reads the allowed actions the .xls save wrote, and Plain's
    // objects and scenarios locked (it takes them from the feature header's
    // bits over the ObjProtect and ScenarioProtect records).
    const std::string converted = Read("read-protection-converted", folder + "/protected.xls");
    if (converted != "no soffice\n")
        EXPECT_EQ(converted, "Guarded False True True True False False\nPlain True False True False True True\n"
                             "Kept True True True True True True\n");

    Run(u"Reopen");
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 1 + 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].extension);
        const Case& c = cases[i];
        Spreadsheet::Book& copy = *open.Item(static_cast<unsigned>(1 + std::size(cases) + i));
        const Spreadsheet::Protection::Options& plain = books[i]->GetSheets().Item(1u)->GetProtection();
        // The bits the file holds read back as the macro set them.
        EXPECT_EQ(copy.GetSheets().Item(1u)->GetProtection().Flags() & c.heldBits, plain.Flags() & c.heldBits);
        EXPECT_FALSE(copy.GetSheets().Item(0u)->GetProtection().HasFlag(Spreadsheet::Protection::On));
        EXPECT_TRUE(copy.GetSheets().Item(2u)->GetProtection().HasFlag(Spreadsheet::Protection::On));
        messages.clear();
        Run(Utils::DecodeUtf8(std::string("Wrong") + c.extension).c_str());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(u"Unprotect method failed"), std::u16string::npos) << Utils::ToUtf8(messages[0]);
        EXPECT_TRUE(copy.GetSheets().Item(1u)->GetProtection().HasFlag(Spreadsheet::Protection::On));
        messages.clear();
        Run(Utils::DecodeUtf8(std::string("Right") + c.extension).c_str());
        EXPECT_EQ(messages, std::vector<std::u16string>{});
        EXPECT_FALSE(copy.GetSheets().Item(1u)->GetProtection().HasFlag(Spreadsheet::Protection::On));
    }
}

// The .xls LibreOffice writes gives every sheet a protection feature
// header: a protected sheet's says what it allows (Guarded formatting
// cells, Kept inserting rows), an unprotected one's has all flags clear,
// which prevents nothing on a sheet that is not protected. A sheet VBA
// protects anew gets its header rewritten, its objects and scenarios bits
// (set: editable) cleared as its records now lock them; the others keep
// their bytes.
TEST_F(XlsXlsxSaves, TheActionsAProtectedXlsSheetAllowsAreReadAndSaved)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-protected '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::string source = Read("convert-xls", folder + "/book-protected.xlsx");
    if (source == "no soffice\n" || source == "(failed)")
        BRINDLE_PEER_MISSING("LibreOffice");
    const std::string converted = source.substr(0, source.size() - 1);
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(
        {converted}, "Sub Guard()\r\n    Workbooks(\"book-protected.xls\").Sheets(\"Guarded\").Protect "
                     "Password:=\"secret\", AllowInsertingRows:=True\r\nEnd Sub\r\n"
                     "Sub Scenarios()\r\n    Workbooks(\"book-protected.xls\").Sheets(\"Kept\").Protect "
                     "Password:=\"kept\", AllowInsertingRows:=True, Scenarios:=False\r\nEnd Sub\r\n");
    ASSERT_EQ(books.size(), 1u);
    namespace P = Spreadsheet::Protection;
    struct Case {
        unsigned sheet;
        bool on;
        std::uint32_t allowed;  // of formatting cells, inserting rows and the selection bits
    };
    for (const Case& c : {Case{0, true, P::FormattingCells}, Case{1, false, 0}, Case{2, true, P::InsertingRows}}) {
        SCOPED_TRACE(c.sheet);
        const P::Options& options = books[0]->GetSheets().Item(c.sheet)->GetProtection();
        EXPECT_EQ(options.HasFlag(P::On), c.on);
        EXPECT_EQ(options.Flags() & (P::FormattingCells | P::InsertingRows | P::SelectingLockedCells |
                                     P::SelectingUnlockedCells),
                  c.allowed);
    }
    Run(u"Guard");
    ASSERT_EQ(messages, std::vector<std::u16string>{});
    const std::string saved = folder + "/guarded-again.xls";
    ASSERT_TRUE(StorageSave(u".xls", saved, *books[0]));
    const std::string before = Read("read-protection", converted), after = Read("read-protection", saved);
    EXPECT_EQ(after.substr(0, after.find("xl/")), "Guarded True secret True True 0x4440\n"
                                                   "Plain False None False False 0x0\n"
                                                   "Kept True kept True True 0x4443\n");
    EXPECT_EQ(after.substr(after.find("xl/ Plain")), before.substr(before.find("xl/ Plain")));

    // The same actions allowed, but scenarios no longer locked: the header's
    // scenarios bit follows the rewritten records.
    Run(u"Scenarios");
    ASSERT_EQ(messages, std::vector<std::u16string>{});
    ASSERT_TRUE(StorageSave(u".xls", saved, *books[0]));
    const std::string scenarios = Read("read-protection", saved);
    EXPECT_EQ(scenarios.substr(scenarios.find("Kept"), scenarios.find("xl/") - scenarios.find("Kept")),
              "Kept True kept True False 0x4442\n");
}

// Sheets protected by the newer password scheme alone, as openpyxl writes
// them, have no legacy verifier: VBA's Unprotect without their password or
// with a wrong one fails as a wrong legacy password does, one whose
// algorithm is unknown refuses even its password, and the right one
// unprotects. The save writes so; the book's own structure lock, which no
// route takes off, stays as the file had it.
TEST_F(XlsXlsxSaves, ASheetProtectedByTheNewerPasswordSchemeAloneNeedsItsPassword)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-hashed '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    struct Attempt {
        unsigned sheet;
        const char* argument;
        bool opens;
    };
    const Attempt attempts[] = {
        {0, "", false},           {0, " \"\"", false},      {0, " \"Secret\"", false}, {0, " \"secret\"", true},
        {1, " \"secret\"", false}, {1, " \"other\"", true}, {2, "", false},            {2, " \"secret\"", false},
    };
    const std::string book = "Workbooks(\"book-hashed.xlsx\")";
    std::string macros = "Sub BookUnprotect()\r\n    " + book + ".Unprotect \"book\"\r\nEnd Sub\r\n";
    for (std::size_t i = 0; i < std::size(attempts); ++i)
        macros += "Sub Attempt" + std::to_string(i) + "()\r\n    " + book + ".Sheets(" +
                  std::to_string(attempts[i].sheet + 1) + ").Unprotect" + attempts[i].argument + "\r\nEnd Sub\r\n";
    const std::vector<Spreadsheet::Book*> books = StartAndOpen({folder + "/book-hashed.xlsx"}, macros);
    ASSERT_EQ(books.size(), 1u);
    for (std::size_t i = 0; i < std::size(attempts); ++i) {
        const Attempt& attempt = attempts[i];
        SCOPED_TRACE(std::to_string(attempt.sheet) + attempt.argument);
        messages.clear();
        Run(Utils::DecodeUtf8("Attempt" + std::to_string(i)).c_str());
        if (attempt.opens) {
            EXPECT_EQ(messages, std::vector<std::u16string>{});
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(u"Unprotect method failed."), std::u16string::npos) << Utils::ToUtf8(messages[0]);
        }
        EXPECT_EQ(books[0]->GetSheets().Item(attempt.sheet)->GetProtection().HasFlag(Spreadsheet::Protection::On),
                  !attempt.opens);
    }
    Run(u"BookUnprotect");
    const std::string saved = folder + "/hashed.xlsx";
    ASSERT_TRUE(StorageSave(u".xlsx", saved, *books[0]));
    EXPECT_EQ(Read("read-hashed", saved), "Hashed False None None False\n"
                                          "Sha1 False None None False\n"
                                          "Unknown True None WHIRLPOOL True\n"
                                          "book True SHA-512 True\n");
}

// Saved into the program's own book format (the menu's Save As to .xml), a
// sheet protected by the newer scheme alone keeps its password: the copy
// refuses Unprotect without it and opens with it.
TEST_F(XlsXlsxSaves, ASheetProtectedByTheNewerSchemeKeepsItsPasswordInTheBookFormat)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-hashed '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::string copy = folder + "/hashed.xml";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-hashed.xlsx"},
                     "Sub Reopen()\r\n    Workbooks.Open \"" + copy + "\"\r\nEnd Sub\r\n"
                     "Sub Bare()\r\n    Workbooks(\"hashed.xml\").Sheets(1).Unprotect\r\nEnd Sub\r\n"
                     "Sub Right()\r\n    Workbooks(\"hashed.xml\").Sheets(1).Unprotect \"secret\"\r\nEnd Sub\r\n");
    ASSERT_EQ(books.size(), 1u);
    ASSERT_TRUE(StorageSave(u".xml", copy, *books[0]));
    Run(u"Reopen");
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 3u);
    const Spreadsheet::Sheet& sheet = *open.Item(2u)->GetSheets().Item(0u);
    ASSERT_TRUE(sheet.GetProtection().HasFlag(Spreadsheet::Protection::On));
    messages.clear();
    Run(u"Bare");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(u"Unprotect method failed."), std::u16string::npos) << Utils::ToUtf8(messages[0]);
    EXPECT_TRUE(sheet.GetProtection().HasFlag(Spreadsheet::Protection::On));
    messages.clear();
    Run(u"Right");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    EXPECT_FALSE(sheet.GetProtection().HasFlag(Spreadsheet::Protection::On));
}

// The calculation mode VBA sets is saved into an .xlsx book (openpyxl's
// has no calcMode, which reads as automatic): manual; the saved copy
// opened and set back to automatic, saved so.
TEST_F(XlsXlsxSaves, TheCalculationModeSetByVbaIsSavedIntoAnXlsxBook)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::string manual = folder + "/manual.xlsx", automatic = folder + "/automatic.xlsx";
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(
        {folder + "/book-package.xlsx"},
        "Sub Manual()\r\n    Application.Calculation = xlCalculationManual\r\nEnd Sub\r\n"
        "Sub Automatic()\r\n    Workbooks.Open \"" + manual +
            "\"\r\n    Application.Calculation = xlCalculationAutomatic\r\nEnd Sub\r\n");
    ASSERT_EQ(books.size(), 1u);
    ASSERT_EQ(Read("read-calc", folder + "/book-package.xlsx"), "None\n");
    Run(u"Manual");
    ASSERT_TRUE(StorageSave(u".xlsx", manual, *books[0]));
    EXPECT_EQ(Read("read-calc", manual), "manual\n");
    Run(u"Automatic");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 3u);
    ASSERT_TRUE(StorageSave(u".xlsx", automatic, *open.Item(2u)));
    EXPECT_EQ(Read("read-calc", automatic), "auto\n");
}

// The calculation mode of an .xls book is in each worksheet's CalcMode
// record: a book xlwt wrote manual opens manual and saves so untouched; the
// mode VBA sets goes into every worksheet's record, and the copy opens so,
// but for automatic except tables, which opens automatic (the program's
// semi-automatic mode would not recalculate the book at all).
TEST_F(XlsXlsxSaves, TheCalculationModeOfAnXlsBookIsReadAndSaved)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-calc-xls '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    using Mode = Spreadsheet::CalculationProperties;
    struct Case {
        const char* name;
        const char* value;  // as VBA gives it
        std::int32_t mode;
        const char* records;
    };
    const Case cases[] = {{"Automatic", "xlCalculationAutomatic", Mode::Automatic, "1 1\n"},
                          {"Semiautomatic", "2", Mode::Automatic, "65535 65535\n"},
                          {"Manual", "xlCalculationManual", Mode::Manual, "0 0\n"}};
    std::string macros;
    for (const Case& c : cases)
        macros += "Sub Set" + std::string(c.name) + "()\r\n    Application.Calculation = " + c.value +
                  "\r\nEnd Sub\r\nSub Open" + c.name + "()\r\n    Workbooks.Open \"" + folder + "/" + c.name +
                  ".xls\"\r\nEnd Sub\r\n";
    const std::string source = folder + "/book-manual.xls";
    const std::vector<Spreadsheet::Book*> books = StartAndOpen({source}, macros);
    ASSERT_EQ(books.size(), 1u);
    ASSERT_EQ(Read("read-calc-xls", source), "0 0\n");
    EXPECT_EQ(books[0]->GetCalculationProperties().Calculation(), Mode::Manual);
    const std::string kept = folder + "/kept.xls";
    ASSERT_TRUE(StorageSave(u".xls", kept, *books[0]));
    EXPECT_EQ(Read("read-calc-xls", kept), "0 0\n");
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(Utils::DecodeUtf8(std::string("Set") + c.name).c_str());
        const std::string saved = folder + "/" + c.name + ".xls";
        ASSERT_TRUE(StorageSave(u".xls", saved, *books[0]));
        EXPECT_EQ(Read("read-calc-xls", saved), c.records);
        const unsigned count = open.Count();
        Run(Utils::DecodeUtf8(std::string("Open") + c.name).c_str());
        ASSERT_EQ(open.Count(), count + 1);
        EXPECT_EQ(open.Item(count)->GetCalculationProperties().Calculation(), c.mode);
    }
    EXPECT_EQ(messages, std::vector<std::u16string>{});
}

// A calcMode spelled in another letter case is the one the load reads: a
// book left alone keeps it as it was, and the mode VBA sets replaces its
// value rather than going into a second attribute the load would not read.
TEST_F(XlsXlsxSaves, TheCalculationModeIsSavedIntoTheSourcesCalcModeAsSpelled)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    struct Case {
        const char* spelling;
        const char* kept;
        const char* changed;
    };
    const std::array<Case, 2> cases = {Case{"CalcMode=\"manual\"", "CalcMode=\"manual\"", "CalcMode=\"auto\""},
                                       Case{"calcMode=\"MANUAL\"", "calcMode=\"MANUAL\"", "calcMode=\"auto\""}};
    std::vector<std::string> sources;
    for (const Case& c : cases) {
        const std::string package = folder + "/book-package.xlsx";
        ASSERT_NE(Read("write-calc-spelled", package + "|" + c.spelling), "(failed)");
        sources.push_back(package + "-" + std::string(c.spelling).substr(0, 8) + ".xlsx");
    }
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(
        sources, "Sub Automatic()\r\n    Application.Calculation = xlCalculationAutomatic\r\nEnd Sub\r\n");
    ASSERT_EQ(books.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].spelling);
        EXPECT_EQ(books[i]->GetCalculationProperties().Calculation(), Spreadsheet::CalculationProperties::Manual);
        const std::string kept = folder + "/kept" + std::to_string(i) + ".xlsx";
        ASSERT_TRUE(StorageSave(u".xlsx", kept, *books[i]));
        EXPECT_EQ(Read("read-calc-attributes", kept), std::string(cases[i].kept) + "\n");
    }
    Run(u"Automatic");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].spelling);
        const std::string changed = folder + "/changed" + std::to_string(i) + ".xlsx";
        ASSERT_TRUE(StorageSave(u".xlsx", changed, *books[i]));
        EXPECT_EQ(Read("read-calc-attributes", changed), std::string(cases[i].changed) + "\n");
    }
}

// Whole rows and columns as print areas and titles, and print areas added
// as names to the book (which gives them to the sheet their reference
// names): the .xls save writes whole lines with absolute columns or rows,
// as xlrd reads a print area; the .xlsx save writes the names as the
// built-in print areas and titles openpyxl reads; LibreOffice reads the
// .xls save's areas and titles as openpyxl reads the .xlsx save's.
TEST_F(XlsXlsxSaves, PrintAreasOfWholeLinesAndOfNamesAddedByVbaAreTheSheetsPrintAreas)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const char* const xlsx = "Data ['$2:$3']\ntitles Data $1:$1 $A:$B\nMy Data ['$B:$C']\n";
    ExpectAreasSaved("    BOOK.Sheets(1).PageSetup.PrintArea = \"$2:$3\"\r\n"
                     "    BOOK.Names.Add \"Print_Area\", \"='My Data'!$B:$C\"\r\n"
                     "    BOOK.Names.Add \"Print_Titles\", \"=Data!$1:$1,Data!$A:$B\"\r\n"
                     "    MsgBox BOOK.Sheets(1).PageSetup.PrintArea\r\n"
                     "    MsgBox BOOK.Sheets(2).PageSetup.PrintArea\r\n",
                     {u"2:3", u"B:C"}, "lines",
                     {"Data Data 1 3 0 256\nMy Data My Data 0 65536 1 3\ntitles Data Data 0 1 0 256 Data 0 65536 0 2\n",
                      xlsx});
    const std::string converted = Read("read-areas-converted", folder + "/lines-binary.xls");
    if (converted == "no soffice\n")
        BRINDLE_PEER_MISSING("libreoffice-calc");
    EXPECT_EQ(converted, xlsx);
}

// A print area cleared is left out of both saves (xlrd would read an empty
// one); one added to a sheet's names by a text in other letter case is the
// sheet's print area.
TEST_F(XlsXlsxSaves, APrintAreaClearedByVbaIsLeftOutOfTheSaves)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    ExpectAreasSaved("    BOOK.Sheets(1).PageSetup.PrintArea = \"B2:C3\"\r\n"
                     "    BOOK.Sheets(1).PageSetup.PrintArea = \"\"\r\n"
                     "    BOOK.Sheets(2).Names.Add \"print_area\", \"='My Data'!$A$1:$B$2\"\r\n"
                     "    MsgBox \"[\" & BOOK.Sheets(1).PageSetup.PrintArea & \"]\"\r\n"
                     "    MsgBox BOOK.Sheets(2).PageSetup.PrintArea\r\n",
                     {u"[]", u"A1:B2"}, "cleared", {"My Data My Data 0 2 0 2\n", "Data None\nMy Data ['$A$1:$B$2']\n"});
}

// Print areas of sheets renamed and deleted after they were set: the one
// left is saved on its sheet under the sheet's new name, and the deleted
// sheet's goes with it. The .xlsx save keeps the file's sheet list, the
// deleted sheet's part included, so the area is written at its sheet's
// place there, not at its tab, which would put it on the deleted sheet.
TEST_F(XlsXlsxSaves, PrintAreasFollowTheirSheetsRenamedAndDeleted)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    ExpectAreasSaved("    BOOK.Sheets(1).PageSetup.PrintArea = \"A1:B2\"\r\n"
                     "    BOOK.Sheets(2).PageSetup.PrintArea = \"C3:D4\"\r\n"
                     "    BOOK.Sheets(2).Name = \"Renamed\"\r\n"
                     "    BOOK.Sheets(1).Delete\r\n"
                     "    MsgBox BOOK.Sheets(1).Name & \" \" & BOOK.Sheets(1).PageSetup.PrintArea\r\n",
                     {u"Renamed C3:D4"}, "moved", {"Renamed Renamed 2 4 2 4\n", "Data None\nRenamed ['$C$3:$D$4']\n"});
}

// A sort moves the rows' file records with them: each row's record is
// written where the row now stands, as xlrd reads the copy (the heights all
// show as one on the screen, so only the records tell them apart).
TEST_F(XlsXlsxSaves, RowRecordsFollowRowsSortedByVba)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    ASSERT_EQ(Read("read-sorted", folder + "/book-rows.xls"), "4:256 3:258 2:260 1:262\n");
    EXPECT_EQ(EditRowsBook("    With Workbooks(\"book-rows.xls\").Sheets(2)\r\n"
                           "        Set s = .Sort\r\n"
                           "        s.SortFields.Add Key:=.Range(\"A1\")\r\n"
                           "        Set s.Rng = .Range(\"A1:A4\")\r\n"
                           "        s.Header = 2\r\n"
                           "        s.Apply\r\n"
                           "    End With\r\n",
                           "read-sorted"),
              "1:262 2:260 3:258 4:256\n");
}

// Rows VBA deletes and inserts move the empty rows' file records with them:
// the record of a deleted row goes, an inserted row has none, and each other
// one is written at the row it stands at now, as xlrd reads the copy.
TEST_F(XlsXlsxSaves, EmptyRowRecordsFollowRowsDeletedAndInsertedByVba)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    // Rows 1 to 7, 39, 40 and 41 (0-based) as xlwt wrote them.
    ASSERT_EQ(Read("read-rows", folder + "/book-rows.xls"), "256 260 - - 269 - - - 262 -\n");
    // The 256 row is gone; 260 went up one and down one; 269 and 262 went
    // up one and down two.
    EXPECT_EQ(EditRowsBook("    With Workbooks(\"book-rows.xls\").Sheets(1)\r\n"
                           "        .Rows(2).Delete\r\n"
                           "        .Rows(3).Insert\r\n"
                           "        .Rows(2).Insert\r\n"
                           "    End With\r\n",
                           "read-rows"),
              "- 260 - - - 269 - - - 262\n");
}

// What our load makes of each datasheet's columns A to G and rows 1 to 7:
// width and hidden flag of each.
std::string LinesOfColumnsAndRows(Spreadsheet::Book& book)
{
    std::string text;
    for (std::uint32_t i = 0; i < book.GetSheets().Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(i));
        if (!sheet)
            continue;
        text += Utils::ToUtf8(sheet->Name());
        for (std::int32_t c = 0; c < 7; ++c)
            text += (sheet->GetColumns().IsHidden(c) ? " h" : " ") + std::to_string(sheet->GetColumns().Width(c));
        text += " |";
        for (std::int32_t r = 0; r < 7; ++r)
            text += (sheet->GetRows().IsHidden(r) ? " h" : " ") + std::to_string(sheet->GetRows().Height(r));
        text += "\n";
    }
    return text;
}

// Columns and rows a macro hides, shows and resizes are saved so into both
// formats, as xlrd and openpyxl read the copies and as our load reopens
// them; the .xls sheet the macro leaves alone keeps its column records
// byte for byte.
TEST_F(XlsXlsxSaves, ColumnsAndRowsAMacroHidesShowsAndResizesAreSaved)
{
    if (!MakeBooks() ||
        !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript, "write-columns '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt, python3-olefile and python3-openpyxl");
    const std::array<const char*, 2> stems{"columns.xls", "columns.xlsx"};
    const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
    std::string macros = "Sub Change()\r\n";
    for (const char* stem : stems)
        macros += "    With Workbooks(\"book-" + std::string(stem) + "\").Sheets(\"Cols\")\r\n"
                  "        .Columns(2).Hidden = True\r\n"
                  "        .Columns(3).Hidden = False\r\n"
                  "        .Rows(3).Hidden = True\r\n"
                  "        .Rows(6).Hidden = False\r\n"
                  "    End With\r\n";
    macros += "End Sub\r\nSub Reopen()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks.Open \"" + folder + "/saved-" + stem + "\"\r\n";
    macros += "End Sub\r\n";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-columns.xls", folder + "/book-columns.xlsx"}, macros);
    ASSERT_EQ(books.size(), stems.size());
    // The peers' lines, and the line of a sheet's ColInfo bodies (by its
    // substream's number) in an .xls reading.
    const auto peers = [](const std::string& read) {
        const std::size_t at = read.find("\n1 ");
        return at == std::string::npos ? read : read.substr(0, at + 1);
    };
    const auto bodies = [](const std::string& read, const char* number) {
        const std::size_t at = read.find("\n" + std::string(number) + " ");
        return at == std::string::npos ? std::string() : read.substr(at + 1, read.find('\n', at + 1) - at - 1);
    };
    const std::string source = Read("read-columns", folder + "/book-columns.xls");
    ASSERT_EQ(peers(source),
              "Cols - 20 h12 7 - - - | 13 13 13 13 25 h13 -\nKept 16 - - - h12 - - | 13 13 13 13 13 13 -\n");
    Run(u"Change");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    // Widths and heights VBA has no member for, as the user drags them on
    // the grid's headers: D wider, F narrower, row 5 taller.
    for (Spreadsheet::Book* book : books) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(std::uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        sheet->GetColumns().SetWidth(3, 3, 1500);
        sheet->GetColumns().SetWidth(5, 5, 250);
        sheet->GetRows().SetHeight(4, 4, 417);
    }
    const std::array<std::string, 2> expected{
        "Cols - h20 12 21 - 3 - | 13 13 h13 13 30 13 -\nKept 16 - - - h12 - - | 13 13 13 13 13 13 -\n",
        "Cols - h20 13 21 - 3 - | 15 15 h15 15 30 15 15\nKept 16 - - - h13 - - | 15 15 15 15 15 15 15\n"};
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        const std::string saved = folder + "/saved-" + stems[i];
        ASSERT_TRUE(StorageSave(storages[i], saved, *books[i]));
        const std::string read = Read("read-columns", saved);
        EXPECT_EQ(peers(read), expected[i]);
        if (i == 0) {
            EXPECT_NE(bodies(read, "1"), bodies(source, "1"));
            EXPECT_EQ(bodies(read, "2"), bodies(source, "2"));
            EXPECT_NE(bodies(source, "2"), "");
        }
    }
    Run(u"Reopen");
    Spreadsheet::Books& open = Spreadsheet::Application::Instance().GetBooks();
    ASSERT_EQ(open.Count(), 1 + 2 * stems.size());
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        EXPECT_EQ(LinesOfColumnsAndRows(*open.Item(static_cast<unsigned>(3 + i))), LinesOfColumnsAndRows(*books[i]));
    }
}

// ColInfo records after the cells (no Dimensions, no Row records, as some
// writers lay a sheet out) give the opened sheet its columns, and a save
// keeps them: untouched, the records go out as they were; after a macro
// hides column D, B keeps its width and C stays hidden.
TEST_F(XlsXlsxSaves, ColumnRecordsAfterTheCellsAreLoadedAndKeptBySaves)
{
    if (!MakeBooks() || !PeerTool::RunPython(APP_TEST_PYTHON, folder, "saves", kSavesScript,
                                             "write-late-columns '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt, python3-olefile and python3-openpyxl");
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(
        {folder + "/book-late.xls"}, "Sub HideD()\r\n    Workbooks(\"book-late.xls\").Sheets(1).Columns(4).Hidden = True\r\n"
                                     "End Sub\r\n");
    ASSERT_EQ(books.size(), 1u);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(books[0]->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->GetColumns().Width(1), sheet->StandardWidth());
    EXPECT_TRUE(sheet->GetColumns().IsHidden(2));
    // The columns as xlrd reads them, and the ColInfo bodies; the rows are
    // left out (the save writes Row records for the cells).
    const auto columns = [this](const std::string& file) {
        const std::string read = Read("read-columns", folder + "/" + file);
        const std::size_t bar = read.find('|'), end = read.find('\n');
        return bar == std::string::npos || end == std::string::npos ? read : read.substr(0, bar) + read.substr(end);
    };
    const std::string source = columns("book-late.xls");
    ASSERT_EQ(source, "Late - 20 h12 - - - - \n1 0100010088130f0000000000 02000200920b0f0001000000\n");
    ASSERT_TRUE(StorageSave(u".xls", folder + "/late-kept.xls", *books[0]));
    EXPECT_EQ(columns("late-kept.xls"), source);
    Run(u"HideD");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    ASSERT_TRUE(StorageSave(u".xls", folder + "/late-hidden.xls", *books[0]));
    const std::string hidden = columns("late-hidden.xls");
    EXPECT_EQ(hidden.substr(0, hidden.find('\n')), "Late - 20 h12 h9 - - - ");
}

// A sheet a macro adds has no place in the file the book was opened from:
// both saves refuse the book with the sheet's name and write nothing,
// rather than leave the sheet out of a file said to be saved.
TEST_F(XlsXlsxSaves, ASheetAddedByAMacroIsRefusedByBothSaves)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::array<const char*, 2> stems{"binary.xls", "package.xlsx"};
    const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
    std::string macros = "Sub AddOne()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks(\"book-" + std::string(stem) + "\").Sheets.Add.Range(\"A1\").Value = 7\r\n";
    macros += "End Sub\r\n";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-binary.xls", folder + "/book-package.xlsx"}, macros);
    ASSERT_EQ(books.size(), stems.size());
    Run(u"AddOne");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        ASSERT_EQ(books[i]->GetSheets().Count(), 3u);
        const std::string saved = folder + "/added-" + stems[i];
        std::string refusal;
        try {
            StorageSave(storages[i], saved, *books[i]);
        } catch (const std::exception& error) {
            refusal = error.what();
        }
        EXPECT_EQ(refusal, "The sheet '" + Utils::ToUtf8(books[i]->GetSheets().Item(std::uint32_t{2})->Name()) +
                               "' was added after the file was opened; this file format cannot save it.");
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// The zoom, gridlines and headings a macro sets on a sheet's window are
// saved into both formats, as xlrd and openpyxl read the copies and as the
// reopened copies show them; the sheet left alone keeps its view.
TEST_F(XlsXlsxSaves, TheZoomGridlinesAndHeadingsAMacroSetsAreSaved)
{
    if (!MakeBooks())
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    const std::array<const char*, 2> stems{"binary.xls", "package.xlsx"};
    const std::array<const char16_t*, 2> storages{u".xls", u".xlsx"};
    std::string macros = "Sub Change()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks(\"book-" + std::string(stem) + "\").Activate\r\n"
                  "    ActiveWorkbook.Sheets(2).Activate\r\n"
                  "    ActiveWindow.Zoom = 150\r\n"
                  "    ActiveWindow.DisplayGridlines = False\r\n"
                  "    ActiveWindow.DisplayHeadings = False\r\n";
    macros += "End Sub\r\nSub Reopen()\r\n";
    for (const char* stem : stems)
        macros += "    Workbooks.Open \"" + folder + "/view-" + stem + "\"\r\n"
                  "    For Each s In ActiveWorkbook.Sheets\r\n"
                  "        s.Activate\r\n"
                  "        MsgBox s.Name & \" \" & ActiveWindow.Zoom & \" \" & ActiveWindow.DisplayGridlines & \" \" & "
                  "ActiveWindow.DisplayHeadings\r\n"
                  "    Next\r\n";
    macros += "End Sub\r\n";
    const std::vector<Spreadsheet::Book*> books =
        StartAndOpen({folder + "/book-binary.xls", folder + "/book-package.xlsx"}, macros);
    ASSERT_EQ(books.size(), stems.size());
    const std::array<std::string, 2> before{"Data None 100 1 1\nMy Data None 100 1 1\n",
                                            "Data None None None\nMy Data None None None\n"};
    const std::array<std::string, 2> after{"Data None 100 1 1\nMy Data 150 150 0 0\n",
                                           "Data None None None\nMy Data 150 False False\n"};
    for (std::size_t i = 0; i < stems.size(); ++i)
        ASSERT_EQ(Read("read-view", folder + "/book-" + stems[i]), before[i]) << stems[i];
    Run(u"Change");
    EXPECT_EQ(messages, std::vector<std::u16string>{});
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        const std::string saved = folder + "/view-" + stems[i];
        ASSERT_TRUE(StorageSave(storages[i], saved, *books[i]));
        EXPECT_EQ(Read("read-view", saved), after[i]);
    }
    Run(u"Reopen");
    const std::vector<std::u16string> shown{u"Data 100 True True", u"My Data 150 False False"};
    EXPECT_EQ(messages, (std::vector<std::u16string>{shown[0], shown[1], shown[0], shown[1]}));
}

} // namespace
} // namespace AppTest

namespace AppTest {
namespace {

// Books with protected sheets, a page zoom, a page order and fitting,
// opened and each sheet looked at, ask for no save: reading what the file
// holds is no change. A change does mark them, and VBA's Saved = True takes
// the mark off again.
TEST_F(XlsXlsxSaves, ABookOpenedWithProtectionAndZoomIsSavedUntilChanged)
{
    const std::string python = APP_TEST_PYTHON;
    if (!MakeBooks() ||
        !PeerTool::RunPython(python, folder, "saves", kSavesScript, "write-guarded '" + folder + "/book'"))
        BRINDLE_PEER_MISSING("python3-xlrd, python3-xlwt and python3-openpyxl");
    std::vector<std::string> files = {folder + "/book-guarded.xls", folder + "/book-guarded.xlsx"};
    if (const char* more = std::getenv("BRINDLE_GUARDED_BOOKS"))
        for (std::string list = more; !list.empty();) {
            const std::size_t colon = list.find(':');
            files.push_back(list.substr(0, colon));
            list = colon == std::string::npos ? std::string() : list.substr(colon + 1);
        }
    const std::vector<Spreadsheet::Book*> books = StartAndOpen(
        files, "Sub LookAtEach()\r\n"
               "    For Each b In Workbooks\r\n"
               "        If b.Name <> ThisWorkbook.Name Then\r\n"
               "            b.Activate\r\n"
               "            For Each s In b.Sheets\r\n"
               "                s.Activate\r\n"
               "                x = s.PageSetup.Zoom & s.EnableSelection\r\n"
               "            Next\r\n"
               "        End If\r\n"
               "    Next\r\n"
               "End Sub\r\n"
               "Sub ChangeEach()\r\n"
               "    For Each b In Workbooks\r\n"
               "        If b.Name <> ThisWorkbook.Name Then b.Sheets(1).PageSetup.Zoom = 77\r\n"
               "    Next\r\n"
               "End Sub\r\n"
               "Sub SaveEach()\r\n"
               "    For Each b In Workbooks\r\n"
               "        If b.Name <> ThisWorkbook.Name Then b.Saved = True\r\n"
               "    Next\r\n"
               "End Sub\r\n");
    ASSERT_EQ(books.size(), files.size());
    for (std::size_t i = 0; i < books.size(); ++i)
        EXPECT_FALSE(books[i]->IsModified()) << files[i] << " opened";
    Run(u"LookAtEach");
    EXPECT_TRUE(messages.empty()) << Utils::ToUtf8(messages.front());
    for (std::size_t i = 0; i < books.size(); ++i)
        EXPECT_FALSE(books[i]->IsModified()) << files[i] << " looked at";
    Run(u"ChangeEach");
    for (std::size_t i = 0; i < books.size(); ++i)
        EXPECT_TRUE(books[i]->IsModified()) << files[i] << " changed";
    Run(u"SaveEach");
    for (std::size_t i = 0; i < books.size(); ++i)
        EXPECT_FALSE(books[i]->IsModified()) << files[i] << " Saved = True";
}

} // namespace
} // namespace AppTest
