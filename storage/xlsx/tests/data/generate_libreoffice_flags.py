# Writes libreoffice_flags.xlsx: a small book with hidden rows and columns,
# wrapped text, a locked and an unlocked cell on a protected sheet, written
# by python3-openpyxl and saved again by LibreOffice headless, which writes
# its Booleans as true/false. Run from this folder:
#   python3 generate_libreoffice_flags.py
# The .xlsx peer tests write the same book with write_book.
import os, shutil, subprocess, tempfile
import openpyxl
from openpyxl.styles import Alignment, Font, Protection


def write_book(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Flags'
    ws['A1'] = 'locked'
    ws['A1'].protection = Protection(locked=True, hidden=False)
    ws['B1'] = 'unlocked'
    ws['B1'].protection = Protection(locked=False)
    ws['C1'] = 'a long text that wraps in its cell'
    ws['C1'].alignment = Alignment(wrap_text=True)
    ws['A2'] = 'hidden row'
    ws['A3'] = 'bold heading'
    ws['A3'].font = Font(bold=True)
    ws['D1'] = 'hidden column'
    ws.row_dimensions[2].hidden = True
    ws.column_dimensions['D'].hidden = True
    ws.protection.sheet = True
    wb.save(path)


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    work = tempfile.mkdtemp()
    source = os.path.join(work, 'source.xlsx')
    write_book(source)
    subprocess.run(['libreoffice', '--headless', '-env:UserInstallation=file://' + work + '/profile',
                    '--convert-to', 'xlsx', '--outdir', os.path.join(work, 'out'), source],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, 'out', 'source.xlsx'), os.path.join(here, 'libreoffice_flags.xlsx'))
    shutil.rmtree(work)
