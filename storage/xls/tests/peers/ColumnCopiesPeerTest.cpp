// Columns of formulas copied row by row, as python3-xlwt writes them (each
// cell its own Formula record, no shared formula): the load attaches one
// compiled formula to the whole column, and each cell must still read from
// its own row of its own sheet, at the load and after edits.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/PeerTool.h"
#include "storage/xls/tests/peers/XlsPeerBooks.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One holds 1..6 in A, Two holds 100..105 in A: a formula reading the
// wrong sheet or row gives another number. Two's B, C and D are copies
// down their columns; D also reads One.
const char* const kColumnCopiesBook = R"(
import sys, xlwt
book = xlwt.Workbook()
one = book.add_sheet('One')
two = book.add_sheet('Two')
for r in range(6):
    one.write(r, 0, r + 1)
    one.write(r, 1, xlwt.Formula('A%d*3' % (r + 1)))
    two.write(r, 0, 100 + r)
    two.write(r, 1, xlwt.Formula('A%d*2' % (r + 1)))
    two.write(r, 2, xlwt.Formula('SUM(A%d:B%d)' % (r + 1, r + 1)))
    two.write(r, 3, xlwt.Formula('One!A%d+A%d' % (r + 1, r + 1)))
book.save(sys.argv[1])
)";

class XlsColumnCopyPeers : public ::testing::Test {
protected:
    XlsColumnCopyPeers() : run("xls-column-copies")
    {
        app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    }
    ~XlsColumnCopyPeers() override { Spreadsheet::Application::SetInstance(nullptr); }

    static Spreadsheet::Datasheet& Sheet(Spreadsheet::Book& book, std::uint32_t index)
    {
        return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(index));
    }
    static double At(Spreadsheet::Book& book, std::uint32_t sheet, std::int32_t row, std::int32_t column)
    {
        const Spreadsheet::Cell* cell = Sheet(book, sheet).FindCell(row, column);
        return cell && cell->Value().IsNumber() ? cell->Value().ToDouble() : -1;
    }

    Spreadsheet::Application* app;
    PeerTool::CRunFolder run;
};

} // namespace

TEST_F(XlsColumnCopyPeers, EachCopyReadsItsOwnRowOfItsOwnSheetAtTheLoadAndAfterEdits)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import xlwt' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-xlwt");
    const std::string path = run.path() + "/copies.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, run.path(), "copies", kColumnCopiesBook, path));

    const auto book = XlsPeers::LoadCalculated(*app, path);
    ASSERT_TRUE(book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    for (std::int32_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        const double one = r + 1, two = 100 + r;
        EXPECT_EQ(At(*book, 0, r, 1), one * 3);
        EXPECT_EQ(At(*book, 1, r, 1), two * 2);
        EXPECT_EQ(At(*book, 1, r, 2), two * 3);
        EXPECT_EQ(At(*book, 1, r, 3), one + two);
        EXPECT_EQ(Sheet(*book, 1).FindCell(r, 2)->FormulaText(),
                  u"=SUM(A" + Utils::DecodeUtf8(std::to_string(r + 1)) + u":B" +
                      Utils::DecodeUtf8(std::to_string(r + 1)) + u")");
    }

    // An edit reaches the copies of its own row only.
    Sheet(*book, 1).FindCell(3, 0)->SetValue(_st_variant(1000.0));
    Sheet(*book, 0).FindCell(4, 0)->SetValue(_st_variant(50.0));
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(At(*book, 1, 3, 1), 2000);
    EXPECT_EQ(At(*book, 1, 3, 2), 3000);
    EXPECT_EQ(At(*book, 1, 3, 3), 1004);
    EXPECT_EQ(At(*book, 1, 4, 3), 154);
    EXPECT_EQ(At(*book, 0, 4, 1), 150);
    EXPECT_EQ(At(*book, 1, 2, 1), 204);
    EXPECT_EQ(At(*book, 1, 5, 3), 111);
}

namespace {

// Columns of copies that name defined names, each cell its own Formula
// record as gnumeric writes them: One!B names Rate (3) in rows 1-3 and
// Other (5) in rows 4-6, the same tokens but for the name; One!C and Two!C
// name Local, which each sheet defines for itself (One: 5, Two: 7). A copy
// given another row's or another sheet's compiled formula reads the wrong
// name and gives another number.
const char* const kNamedCopiesBook = R"(
import sys, subprocess, openpyxl
from openpyxl.workbook.defined_name import DefinedName
xlsx, xls, ssconvert = sys.argv[1:4]
book = openpyxl.Workbook()
one = book.active
one.title = 'One'
two = book.create_sheet('Two')
one['D1'] = 3
one['D2'] = 5
two['D1'] = 7
for r in range(1, 7):
    one.cell(r, 1, r)
    two.cell(r, 1, 100 + r)
    one.cell(r, 2, '=A%d*%s' % (r, 'Rate' if r <= 3 else 'Other'))
    one.cell(r, 3, '=A%d+Local' % r)
    two.cell(r, 3, '=A%d+Local' % r)
book.defined_names.append(DefinedName('Rate', attr_text='One!$D$1'))
book.defined_names.append(DefinedName('Other', attr_text='One!$D$2'))
book.defined_names.append(DefinedName('Local', attr_text='One!$D$2', localSheetId=0))
book.defined_names.append(DefinedName('Local', attr_text='Two!$D$1', localSheetId=1))
book.save(xlsx)
subprocess.run([ssconvert, '--export-type=Gnumeric_Excel:excel_biff8', xlsx, xls], check=True, capture_output=True)
# A name respelled in its Lbl record, as a file may spell it: OLD=NEW, of
# one length, the old spelling met once in the file.
data = open(xls, 'rb').read()
for pair in sys.argv[4:]:
    old, new = (part.encode() for part in pair.split('='))
    assert len(old) == len(new) and data.count(old) == 1
    data = data.replace(old, new)
open(xls, 'wb').write(data)
)";

} // namespace

TEST_F(XlsColumnCopyPeers, CopiesNamingNamesReadTheirOwnNameAtTheLoadAndAfterEdits)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::string(XLS_PEER_SSCONVERT).empty() ||
        std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl and gnumeric");
    const std::string path = run.path() + "/named.xls";
    ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, run.path(), "named", kNamedCopiesBook,
                                    run.path() + "/named.xlsx " + path + " " + XLS_PEER_SSCONVERT));

    const auto book = XlsPeers::LoadCalculated(*app, path);
    ASSERT_TRUE(book);
    const auto check = [&](double rate, double other, double oneLocal, double twoLocal) {
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        for (std::int32_t r = 0; r < 6; ++r) {
            SCOPED_TRACE(r);
            const std::u16string row = Utils::DecodeUtf8(std::to_string(r + 1));
            EXPECT_EQ(Sheet(*book, 0).FindCell(r, 1)->FormulaText(), u"=A" + row + (r < 3 ? u"*Rate" : u"*Other"));
            EXPECT_EQ(At(*book, 0, r, 1), (r + 1) * (r < 3 ? rate : other));
            EXPECT_EQ(At(*book, 0, r, 2), r + 1 + oneLocal);
            EXPECT_EQ(At(*book, 1, r, 2), 101 + r + twoLocal);
        }
    };
    check(3, 5, 5, 7);
    // A name's cell changed reaches the copies naming it, and no other.
    Sheet(*book, 0).FindCell(0, 3)->SetValue(_st_variant(10.0));
    Sheet(*book, 1).FindCell(0, 3)->SetValue(_st_variant(20.0));
    check(10, 5, 5, 20);
}

// A name spelled as no name could be ("C1+D1", which the formula's text
// reads as references) or as a cell ("TAX1", which the book reads as the
// name): each copy must read what its own tokens give, as the text of that
// one cell does, not the compiled form of the copy above it moved to its
// row.
TEST_F(XlsColumnCopyPeers, CopiesNamingNamesSpelledAsCellsReadTheNameAtEachRow)
{
    const std::string probe = std::string(XLS_PEER_PYTHON) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (std::string(XLS_PEER_PYTHON).empty() || std::string(XLS_PEER_SSCONVERT).empty() ||
        std::system(probe.c_str()) != 0)
        BRINDLE_PEER_MISSING("python3-openpyxl and gnumeric");
    struct Case {
        const char* patch;
        const char16_t* rate;
        const char16_t* other;
        double rows[6];
    };
    // One!C1 is A1+Local = 6, One!D1 is 3 (Rate), D2 is 5 (Other).
    const Case cases[] = {
        {"Other=C1+D1", u"Rate", u"C1+D1", {3, 6, 9, 4 * 6 + 3, 5 * 6 + 3, 6 * 6 + 3}},
        {"Rate=TAX1", u"TAX1", u"Other", {3, 6, 9, 20, 25, 30}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        const std::string path = run.path() + "/respelled" + std::to_string(++n) + ".xls";
        ASSERT_TRUE(PeerTool::RunPython(XLS_PEER_PYTHON, run.path(), "respelled", kNamedCopiesBook,
                                        run.path() + "/named.xlsx " + path + " " + XLS_PEER_SSCONVERT + " " +
                                            c.patch));
        const auto book = XlsPeers::LoadCalculated(*app, path);
        ASSERT_TRUE(book);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        for (std::int32_t r = 0; r < 6; ++r) {
            SCOPED_TRACE(r);
            const std::u16string row = Utils::DecodeUtf8(std::to_string(r + 1));
            EXPECT_EQ(Sheet(*book, 0).FindCell(r, 1)->FormulaText(), u"=A" + row + u"*" + (r < 3 ? c.rate : c.other));
            EXPECT_EQ(At(*book, 0, r, 1), c.rows[r]);
        }
    }
}
