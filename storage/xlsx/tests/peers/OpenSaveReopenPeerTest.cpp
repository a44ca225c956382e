// Books written by python3-openpyxl, opened as the program opens them: what
// the program then saves it opens again, and whatever the open left out of
// the book the user is told in one message at its end. The runs of rich
// text (a python3-xlsxwriter book) are saved with their cells' strings, as
// LibreOffice reads them.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/RichText.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"

#include <cstdlib>

namespace XlsxTest {

namespace {

bool ReopenPeerHasOpenpyxl()
{
    const std::string command = std::string(XLSX_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    return std::string(XLSX_PEER_PYTHON).size() > 0 && std::system(command.c_str()) == 0;
}

// One merge of four whole columns over a text.
const char* const kWriteWholeColumnMerge = R"(
import sys, openpyxl
from openpyxl.worksheet.cell_range import CellRange
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Merged'
ws['A1'] = 'OK'
# Added to the sheet's merges as merge_cells does, without the four million
# placeholder cells it makes first.
ws.merged_cells.add(CellRange('A1:D1048576'))
wb.save(sys.argv[1])
)";

// A book openpyxl writes, then given what a load cannot keep: two cells
// past the last row of the grid, and three sheet entries whose part the
// package does not hold.
const char* const kWriteBookWithLosses = R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Front'
ws['A1'] = 1
ws['B2'] = 'kept'
wb.create_sheet('Back')
wb.save(sys.argv[1] + '.tmp')
past = b'<row r="1048577"><c r="A1048577"><v>5</v></c><c r="B1048577"><v>6</v></c></row>'
extra = b''.join(b'<sheet name="Extra%d" sheetId="%d" r:id="rId99"/>' % (i, 10 + i) for i in range(1, 4))
with zipfile.ZipFile(sys.argv[1] + '.tmp') as source, zipfile.ZipFile(sys.argv[1], 'w') as target:
    for item in source.infolist():
        data = source.read(item.filename)
        if item.filename == 'xl/worksheets/sheet1.xml':
            data = data.replace(b'</sheetData>', past + b'</sheetData>')
        elif item.filename == 'xl/workbook.xml':
            data = data.replace(b'</sheets>', extra + b'</sheets>')
        target.writestr(item, data)
)";

// A1 and A2: runs of several looks; A3: A1's text, plain; A4: rich text
// whose text the test then changes.
const char* const kWriteRichStrings = R"(
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet('Runs')
bold_red = wb.add_format({'bold': True, 'font_color': '#FF0000'})
big = wb.add_format({'italic': True, 'font_size': 20, 'font_name': 'Times New Roman'})
twice = wb.add_format({'underline': 2, 'font_strikeout': True})
up = wb.add_format({'font_script': 1})
ws.write_rich_string('A1', 'plain ', bold_red, 'bold red', big, ' big')
ws.write_rich_string('A2', twice, 'twice', up, ' up')
ws.write('A3', 'plain bold red big')
ws.write_rich_string('A4', 'was ', bold_red, 'rich')
wb.close()
)";

// LibreOffice opens both books and writes them as .xls, whose runs xlrd
// reads: the text and the runs of A1:A4 with the looks of their fonts.
const char* const kReadRichStrings = R"(
import os, subprocess, sys, xlrd
folder = os.path.dirname(sys.argv[1])
subprocess.run(['soffice', '-env:UserInstallation=file://' + folder + '/lo', '--headless', '--convert-to', 'xls',
                '--outdir', folder + '/xls'] + sys.argv[1:], check=True, capture_output=True)
for path in sys.argv[1:]:
    name = os.path.splitext(os.path.basename(path))[0]
    book = xlrd.open_workbook(folder + '/xls/' + name + '.xls', formatting_info=True)
    sheet = book.sheet_by_index(0)
    print('==')
    for r in range(4):
        print(r, sheet.cell_value(r, 0))
        for at, index in sheet.rich_text_runlist_map.get((r, 0), []):
            f = book.font_list[index]
            print(' ', at, f.weight, f.italic, f.struck_out, f.underline_type, f.escapement, f.height,
                  book.colour_map.get(f.colour_index), f.name)
)";

class XlsxOpenSaveReopenPeers : public CXlsxFixture {
protected:
    XlsxOpenSaveReopenPeers() { XmlStorage::Register(*app); }

    std::u16string Written(const char* script, const std::string& name)
    {
        const std::string path = folder + "/" + name;
        return PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "reopen", script, path) ? Utils::DecodeUtf8(path)
                                                                                     : std::u16string();
    }
};

} // namespace

TEST_F(XlsxOpenSaveReopenPeers, AWholeColumnMergeSavedAsABookAndAsDataOpensAgain)
{
    if (!ReopenPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::u16string source = Written(kWriteWholeColumnMerge, "merged.xlsx");
    ASSERT_FALSE(source.empty());
    auto book = LoadFile(source);
    ASSERT_TRUE(messages->empty()) << Utils::ToUtf8(messages->front());
    const _st_range columns({0, 0}, {Spreadsheet::Datasheet::LastRow, 3});

    const std::u16string whole = PathOf("merged.xml"), data = PathOf("merged-data.xml");
    book->SetModified(true, false);
    ASSERT_TRUE(book->Export(data)) << Utils::ToUtf8(messages->front());
    book->SetModified(true, false);
    ASSERT_TRUE(book->SaveAs(whole)) << Utils::ToUtf8(messages->front());

    // The book opens again from its own file, and the data goes into the
    // book opened again from the package.
    auto reopened = NewBook();
    ASSERT_TRUE(reopened->LoadFromPath(whole)) << Utils::ToUtf8(messages->front());
    auto imported = LoadFile(source);
    ASSERT_TRUE(imported->Import(data)) << Utils::ToUtf8(messages->back());
    for (Spreadsheet::Book* opened : {reopened.Get(), imported.Get()}) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(opened->GetSheets().Item(uint32_t{0}));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->MergedRanges().size(), 1u);
        EXPECT_EQ(sheet->MergedRanges()[0].second, columns);
        EXPECT_EQ(sheet->FindCell(0, 0)->Value().ToString(), u"OK");
    }
    EXPECT_TRUE(messages->empty());
}

TEST_F(XlsxOpenSaveReopenPeers, WhatTheOpenLeftOutIsListedInOneMessage)
{
    if (!ReopenPeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::u16string source = Written(kWriteBookWithLosses, "losses.xlsx");
    ASSERT_FALSE(source.empty());
    auto book = LoadFile(source);
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ(messages->front(), u"Not everything in this file could be opened:\n"
                                 u"- Sheets of a kind this program does not open, left out (3): Extra1, Extra2, "
                                 u"Extra3\n"
                                 u"- Cells past the last row or column of the grid, left out (2): Front");

    // The next open of a book without losses says nothing.
    messages->clear();
    auto again = LoadFile(Written(kWriteWholeColumnMerge, "clean.xlsx"));
    EXPECT_TRUE(messages->empty());
}

TEST_F(XlsxOpenSaveReopenPeers, RunsOfRichTextAreSavedWithTheirStringsAsLibreOfficeReadsTheSource)
{
    if (std::system((std::string(XLSX_PEER_PYTHON) + " -c 'import xlsxwriter, xlrd' > /dev/null 2>&1").c_str()) != 0 ||
        std::system("command -v soffice > /dev/null 2>&1") != 0)
        BRINDLE_PEER_MISSING("python3-xlsxwriter, python3-xlrd and soffice");
    const std::u16string source = Written(kWriteRichStrings, "runs.xlsx");
    ASSERT_FALSE(source.empty());
    auto book = LoadFile(source);
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    // A changed text keeps no runs.
    sheet->GetCell(3, 0, true)->SetValue(_st_variant(u"now plain"));
    const std::string saved = folder + "/saved.xlsx";
    ASSERT_EQ(Save(*book, Utils::DecodeUtf8(saved)), u"");

    const auto read = PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "read", kReadRichStrings,
                                          "'" + Utils::ToUtf8(source) + "' '" + saved + "'");
    ASSERT_TRUE(read);
    const size_t second = read->find("==", 2);
    ASSERT_NE(second, std::string::npos) << *read;
    std::string expected = read->substr(0, second), written = read->substr(second);
    // The source's A4 with its runs, as the changed cell must not be.
    const size_t a4 = expected.find("\n3 was rich\n");
    ASSERT_NE(a4, std::string::npos) << expected;
    EXPECT_NE(expected.find("\n  6 700 0 0 0 0 220 (255, 0, 0) Calibri\n  14 400 1 0 0 0 400 (0, 0, 0) Times New Roman\n"),
              std::string::npos)
        << expected;
    expected = expected.substr(0, a4) + "\n3 now plain\n";
    EXPECT_EQ(written, expected);
}

} // namespace XlsxTest
