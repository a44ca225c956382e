// Formulas in reference cycles, in books python3-openpyxl writes: a book that
// does not ask for iteration gives every formula of a cycle 0, keeps it
// through recalculations, a row insert and a save and reopen, and tells the
// user once which cell closes the cycle, in the open's message or, for a
// cycle made later, on screen; a book that asks for iteration iterates.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "workbook/CycleBox.h"
#include "platform/tests/PeerTool.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace XlsxTest {

namespace {

bool CyclePeerHasOpenpyxl()
{
    const std::string python = XLSX_PEER_PYTHON;
    return !python.empty() && std::system((python + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) == 0;
}

// The script that writes a book of one sheet, Loops, filled by the lines
// given; the second argument, when given, is the iteration count the book
// asks for.
std::string CycleBookScript(const char* cells)
{
    return std::string(R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.workbook.properties import CalcProperties
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Loops'
)") + cells + R"(
if len(sys.argv) > 2:
    wb.calculation = CalcProperties(iterate=True, iterateCount=int(sys.argv[2]), iterateDelta=0.0)
wb.save(sys.argv[1])
)";
}

// G7 reads itself, the name Loop refers to itself, A1 and B1 read each
// other, C1 reads the cycle of A1 and B1; K1 and K2 read themselves in the
// condition of an IF inside a call that evaluates only the argument it needs;
// L1 and L2 read each other and L1 reads D1 too.
const char* const kCycleCells = R"(
ws['G7'] = '=G7+1'
ws['H1'] = '=Loop'
ws['A1'] = '=B1+1'
ws['B1'] = '=A1*2'
ws['C1'] = '=B1+5'
ws['D1'] = 4
wb.defined_names.append(DefinedName('Loop', attr_text='Loop+1'))
wb.defined_names.append(DefinedName('PairA', attr_text='PairB+1'))
wb.defined_names.append(DefinedName('PairB', attr_text='PairA+1'))
wb.defined_names.append(DefinedName('Around', attr_text='Loops!$J$1+1'))
ws['I1'] = '=PairA'
ws['J1'] = '=Around' 
ws['K1'] = '=CHOOSE(1,IF(K1,10,20),30)'
ws['K2'] = '=IFERROR(1/0,IF(K2,10,20))'
ws['L1'] = '=L2+D1'
ws['L2'] = '=SUM(L1:L1)'
)";

double CycleNumber(Spreadsheet::Book& book, const char* cell)
{
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint32_t{0}));
    const Spreadsheet::Cell* found = sheet.FindCell(std::atoi(cell + 1) - 1, cell[0] - 'A');
    const bool number = found && found->Value().IsNumber();
    EXPECT_TRUE(number) << cell;
    return number ? found->Value().ToDouble() : -1;
}

size_t CycleNotes(const std::u16string& console)
{
    size_t count = 0;
    for (size_t at = console.find(u"Circular reference"); at != std::u16string::npos;
         at = console.find(u"Circular reference", at + 1))
        ++count;
    return count;
}

// The cycle notes of a message the user sees.
size_t CycleScreenNotes(const std::u16string& message)
{
    return message.find(u"Formulas that read themselves") != std::u16string::npos ? 1 : 0;
}

} // namespace

class XlsxCyclesPeers : public CXlsxFixture {};

TEST_F(XlsxCyclesPeers, CycleGetsZeroThatStaysAndIsToldOnce)
{
    if (!CyclePeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/loops.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "loops", CycleBookScript(kCycleCells), source));

    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    // The open calculated the book (openpyxl asks for that) and its message
    // tells the user which cell or name closes each of the eight cycles.
    const auto screenNotes = [&] {
        size_t count = 0;
        for (const std::u16string& message : *messages)
            count += CycleScreenNotes(message);
        return count;
    };
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->front().find(u"Formulas that read themselves (a circular reference), given 0: the cycle "
                                     u"closes at (8): Loop, Loops!K1, Loops!K2"),
              std::u16string::npos)
        << Utils::ToUtf8(messages->front());
    const auto expectSettled = [&](const char* self, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(CycleNumber(*book, self), 0);
        EXPECT_EQ(CycleNumber(*book, "H1"), 0);
        EXPECT_EQ(CycleNumber(*book, "I1"), 0);
        EXPECT_EQ(CycleNumber(*book, "J1"), 0);
        EXPECT_EQ(CycleNumber(*book, "A1"), 0);
        EXPECT_EQ(CycleNumber(*book, "B1"), 0);
        EXPECT_EQ(CycleNumber(*book, "C1"), 5);
        EXPECT_EQ(CycleNumber(*book, "K1"), 0);
        EXPECT_EQ(CycleNumber(*book, "K2"), 0);
        EXPECT_EQ(CycleNumber(*book, "L1"), 0);
        EXPECT_EQ(CycleNumber(*book, "L2"), 0);
    };
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    expectSettled("G7", "loaded");
    const std::u16string told = ConsoleOf(*book);
    EXPECT_NE(told.find(u"Circular reference: Loops!"), std::u16string::npos) << Utils::ToUtf8(told);

    for (int k = 0; k < 3; ++k)
        book->Calculate(k == 0, Spreadsheet::Book::NoSheet);
    expectSettled("G7", "recalculated");

    // An edit of a cell the cycle reads calculates only what follows from
    // it: the cycle still holds 0, whatever order the last pass left.
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    for (const double input : {6.0, 8.0}) {
        sheet.FindCell(0, 3)->SetValue(_st_variant(input));
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        expectSettled("G7", "input edited");
    }

    sheet.GetRows().InsertRange(1, 1);
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*book, "G8"), 0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*book, "G8"), 0);
    // Each cycle is told of once, however often it is calculated.
    EXPECT_EQ(CycleNotes(ConsoleOf(*book)), CycleNotes(told)) << Utils::ToUtf8(ConsoleOf(*book));
    EXPECT_EQ(screenNotes(), 1u);

    // A cycle made after the open is told on screen when it is calculated.
    // The box waits for the program's loop to be idle: none opens inside
    // the calculation, and the cycles two calculations meet meanwhile are
    // told in one.
    std::vector<std::function<void()>> idle;
    auto box = std::make_optional<WbLib::CCycleBox>(
        [&](std::function<void()> callback) { idle.push_back(std::move(callback)); });
    sheet.GetCell(20, 0, true)->SetFormula(u"=A21*3");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    sheet.GetCell(21, 0, true)->SetFormula(u"=A22*3");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(screenNotes(), 1u);
    ASSERT_EQ(idle.size(), 1u);
    idle.front()();
    ASSERT_EQ(screenNotes(), 2u);
    EXPECT_NE(messages->back().find(u"the cycle closes at: Loops!A21, Loops!A22"), std::u16string::npos)
        << Utils::ToUtf8(messages->back());
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(screenNotes(), 2u);

    // The cells waiting are their box's owner's: an owner that goes before
    // its loop was idle takes them along, and the next owner's first cycle
    // asks for its own box, which tells only its own cells.
    sheet.GetCell(22, 0, true)->SetFormula(u"=A23*3");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    ASSERT_EQ(idle.size(), 2u);
    box.reset();
    idle.back()();
    EXPECT_EQ(screenNotes(), 2u);
    box.emplace([&](std::function<void()> callback) { idle.push_back(std::move(callback)); });
    sheet.GetCell(23, 0, true)->SetFormula(u"=A24*3");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    ASSERT_EQ(idle.size(), 3u);
    idle.back()();
    ASSERT_EQ(screenNotes(), 3u);
    EXPECT_NE(messages->back().find(u"the cycle closes at: Loops!A24"), std::u16string::npos)
        << Utils::ToUtf8(messages->back());
    EXPECT_EQ(messages->back().find(u"A23"), std::u16string::npos) << Utils::ToUtf8(messages->back());
    box.reset();

    const std::u16string saved = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    auto reopened = LoadFile(saved);
    reopened->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*reopened, "G8"), 0);
    EXPECT_EQ(CycleNumber(*reopened, "H1"), 0);
}

TEST_F(XlsxCyclesPeers, BookThatAsksForIterationIterates)
{
    if (!CyclePeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/iterating.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "iterating", CycleBookScript(kCycleCells), source + " 10"));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    // Each calculation runs ten rounds of G7+1, and no note is given: the
    // book asked for it.
    const double loaded = CycleNumber(*book, "G7");
    EXPECT_EQ(std::fmod(loaded, 10), 0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*book, "G7"), loaded + 10);
    EXPECT_EQ(CycleNotes(ConsoleOf(*book)), 0u);
}

// Formulas reading an area that holds their own cell: written whole rows and
// columns, a part of a row, a criteria range, a name, INDIRECT. Each reads
// itself as =A1+1 in A1 does; a formula naming its cell for its place only
// (ROW, COLUMN, AREAS) or reading a neighbour's area does not.
const char* const kOwnAreaCells = R"(
ws['B1'] = 5; ws['A1'] = '=SUM(1:1)'
ws['B2'] = 7; ws['A2'] = '=SUM(A2:Z2)'
ws['C1'] = 3; ws['C5'] = '=SUM(C:C)'
ws['B3'] = 2; ws['A3'] = '=SUMIF(3:3,">0")'
ws['B4'] = 4; ws['A4'] = '=SUM(FourthRow)'
wb.defined_names.append(DefinedName('FourthRow', attr_text='Loops!$4:$4'))
ws['B6'] = 6; ws['A6'] = '=SUM(B6:B6)'
ws['A7'] = '=ROW(7:7)+COLUMNS(A7:C7)+COLUMN(A:A)+AREAS(7:7)'
ws['B8'] = 8; ws['A8'] = '=MAX(A8:B8)'
ws['B9'] = 9; ws['A9'] = '=SUM(INDIRECT("9:9"))'
ws['D10'] = '=A6*2'
ws['E10'] = '=A1+1'
)";

TEST_F(XlsxCyclesPeers, AnAreaHoldingTheFormulasOwnCellIsACycle)
{
    if (!CyclePeerHasOpenpyxl())
        BRINDLE_PEER_MISSING("python3-openpyxl");
    const std::string source = folder + "/own_area.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "own_area", CycleBookScript(kOwnAreaCells), source));
    auto book = LoadFile(Utils::DecodeUtf8(source));
    ASSERT_TRUE(Failures().empty()) << Utils::ToUtf8(Failures().front());
    const struct {
        const char* cell;
        double value;  // what it holds; a cycle holds 0 and is told
        bool cycle;
    } cells[] = {
        {"A1", 0, true},  {"A2", 0, true},   {"C5", 0, true},   {"A3", 0, true},  {"A4", 0, true},
        {"A8", 0, true},  {"A9", 0, true},   {"A6", 6, false},  {"A7", 12, false}, {"D10", 12, false},
        {"E10", 1, false},
    };
    for (const bool full : {true, false, true}) {
        book->Calculate(full, Spreadsheet::Book::NoSheet);
        const std::u16string console = ConsoleOf(*book);
        for (const auto& c : cells) {
            SCOPED_TRACE(c.cell);
            EXPECT_EQ(CycleNumber(*book, c.cell), c.value);
            EXPECT_EQ(console.find(u"Circular reference: Loops!" + Utils::DecodeUtf8(c.cell)) != std::u16string::npos,
                      c.cycle)
                << Utils::ToUtf8(console);
        }
    }
    // An edit of an input in the area keeps the cycle's 0.
    auto& sheet = dynamic_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{0}));
    sheet.FindCell(0, 1)->SetValue(_st_variant(50.0));
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*book, "A1"), 0);
    EXPECT_EQ(CycleNumber(*book, "E10"), 1);
    // Whole lines over many cells, entered after the open.
    for (int32_t column = 0; column < 3000; ++column)
        sheet.GetCell(19, column, true)->SetValue(_st_variant(1.0));
    for (int32_t row = 30; row < 5000; ++row)
        sheet.GetCell(row, 6, true)->SetValue(_st_variant(1.0));
    sheet.GetCell(19, 1500, true)->SetFormula(u"=SUM(20:20)");
    sheet.GetCell(19, 1501, true)->SetFormula(u"=A20+1");
    sheet.GetCell(2500, 6, true)->SetFormula(u"=SUM(G:G)");
    sheet.GetCell(2501, 6, true)->SetFormula(u"=SUMIF(G:G,\">0\")");
    for (const bool full : {false, true}) {
        book->Calculate(full, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(sheet.FindCell(19, 1500)->Value().ToDouble(), 0);
        EXPECT_EQ(sheet.FindCell(19, 1501)->Value().ToDouble(), 2);
        EXPECT_EQ(sheet.FindCell(2500, 6)->Value().ToDouble(), 0);
        EXPECT_EQ(sheet.FindCell(2501, 6)->Value().ToDouble(), 0);
    }

    // A book that asks for iteration iterates them: ten rounds of
    // A1 = A1 + B1 + C1 at each calculation, and no note.
    const std::string iterating = folder + "/own_area_iterating.xlsx";
    ASSERT_TRUE(PeerTool::RunPython(XLSX_PEER_PYTHON, folder, "own_area_iterating", CycleBookScript(kOwnAreaCells),
                                    iterating + " 10"));
    auto iterated = LoadFile(Utils::DecodeUtf8(iterating));
    const double loaded = CycleNumber(*iterated, "A1");
    iterated->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(CycleNumber(*iterated, "A1"), loaded + 80);
    EXPECT_EQ(CycleNumber(*iterated, "A6"), 6);
    EXPECT_EQ(CycleNotes(ConsoleOf(*iterated)), 0u);
}

} // namespace XlsxTest
