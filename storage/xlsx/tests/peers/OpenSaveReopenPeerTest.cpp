// Books written by python3-openpyxl, opened as the program opens them: what
// the program then saves it opens again, and whatever the open left out of
// the book the user is told in one message at its end.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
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

} // namespace XlsxTest
