#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/FormulaObjectSlots.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Editing.h"
#include "workbook/PackedFormulaTable.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Columns.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "foundation/ChunkSource.h"
#include "foundation/ErrorCode.h"
#include "foundation/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Arrays of the size set here are refused once, as when memory runs out:
// the cells' side words are made with new[] of a size nothing else asks.
namespace {
std::size_t g_refusedArrayBytes = 0;
}

void* operator new[](std::size_t bytes)
{
    if (bytes != 0 && bytes == g_refusedArrayBytes) {
        g_refusedArrayBytes = 0;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(bytes ? bytes : 1))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return std::malloc(bytes ? bytes : 1);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace WorkbookTest {

using WbLib::CPackedFormulaTable;

class FormulaOwners : public CWorkbookFixture {
protected:
    FormulaOwners()
        : sheet(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1"))), impl(*WbLib::CBookImpl::Of(book.Get()))
    {
        // An opened book: the engine has its order, so a formula that joins
        // it is calculated at once.
        Register(u".xml");
        book->LoadFromPath(u"/data/Book.xml");
    }

    Spreadsheet::Cell& CellAt(int32_t row, int32_t column) { return *sheet.GetCell(row, column, true); }
    _st_variant ValueAt(int32_t row, int32_t column)
    {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? cell->Value() : _st_variant();
    }
    WbLib::CArrayFormula<Spreadsheet::ArrayFormula>& ArrayOver(const _st_range& range)
    {
        const std::uint16_t index = sheet.GetArrayFormulas().Add(range);
        return dynamic_cast<WbLib::CArrayFormula<Spreadsheet::ArrayFormula>&>(*sheet.GetArrayFormulas().Item(index));
    }
    WbLib::CName<Spreadsheet::DefinedName>& AddName(const std::u16string& text)
    {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            app->GetFactory().CreateDefinedName(book->NewNameId()));
        name->SetName(text);
        book->GetNames().Add(name);
        return dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>&>(*name);
    }
    bool InEngine(const CFormula& formula) const
    {
        const auto& formulas = impl.Engine().Formulas();
        return std::find(formulas.begin(), formulas.end(), &formula) != formulas.end();
    }
    void Calculate() { book->Calculate(false, Spreadsheet::Book::NoSheet); }

    Spreadsheet::Datasheet& sheet;
    WbLib::CBookImpl& impl;
};


TEST(PackedFormulaTable, EqualBytesShareOneIdentifier)
{
    CPackedFormulaTable table;
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {1, 2, 4};
    const std::uint32_t first = table.Intern(a, 3);
    EXPECT_EQ(table.Intern(b, 3), first + 1);
    EXPECT_EQ(table.Intern(a, 3), first);
    EXPECT_EQ(table.Intern(a, 2), first + 2); // a prefix is another formula
    const Packed::CArray entry = table.Lookup(first);
    ASSERT_EQ(entry.length, 3u);
    EXPECT_EQ(std::memcmp(entry.data, a, 3), 0);
    EXPECT_EQ(table.Lookup(3).length, 0u);
    EXPECT_EQ(table.Lookup(CPackedFormulaTable::NoFormula).data, nullptr);
}

// Identifiers go on past 16 bits: a book of more than 65,535 different
// formulas keeps each of them.
TEST(PackedFormulaTable, IdentifiersGoPastSixteenBits)
{
    CPackedFormulaTable table;
    constexpr std::uint32_t count = 70000;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &n, 4);
        ASSERT_EQ(table.Intern(bytes, 4), n);
    }
    EXPECT_FALSE(table.Full());
    for (const std::uint32_t n : {0xFFFEu, 0xFFFFu, 0x10000u, count - 1}) {
        const Packed::CArray entry = table.Lookup(n);
        ASSERT_EQ(entry.length, 4u) << n;
        std::uint32_t stored = 0;
        std::memcpy(&stored, entry.data, 4);
        EXPECT_EQ(stored, n);
    }
    table.Release(0x10000);
    EXPECT_EQ(table.Lookup(0x10000).data, nullptr);
    const std::uint8_t more[] = {0xAB};
    EXPECT_EQ(table.Intern(more, 1), 0x10000u);
}

// A table holds at most its limit of distinct formulas (a test lowers it
// from the 32-bit capacity): the next new formula is refused and the table
// stays as it was.
TEST(PackedFormulaTable, AFullTableRefusesANewFormula)
{
    CPackedFormulaTable table;
    constexpr std::uint32_t limit = 1000;
    table.SetLimit(limit);
    for (std::uint32_t n = 0; n < limit; ++n) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &n, 4);
        ASSERT_EQ(table.Intern(bytes, 4), n);
    }
    EXPECT_TRUE(table.Full());
    const std::uint8_t more[] = {0xAB, 0xCD, 0xEF, 0x01, 0x02};
    EXPECT_THROW(table.Intern(more, 5), Spreadsheet::Exception);
    EXPECT_EQ(table.Count(), limit);
    const std::uint32_t old = 77;
    std::uint8_t known[4];
    std::memcpy(known, &old, 4);
    EXPECT_EQ(table.Intern(known, 4), 77u);
    EXPECT_EQ(table.Lookup(limit - 1).length, 4u);
}

// Each user holds one use; the last to let go frees the entry, and the next
// new formula takes its identifier. A full table takes a new formula again
// once an entry is freed.
TEST(PackedFormulaTable, TheLastUserFreesAnEntryForTheNextFormula)
{
    CPackedFormulaTable table;
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {4, 5};
    const std::uint32_t first = table.Intern(a, 3);
    ASSERT_EQ(table.Intern(a, 3), first);
    const std::uint32_t second = table.Intern(b, 2);
    const std::uint32_t generation = table.Generation(first);
    table.Release(first);
    EXPECT_EQ(table.Lookup(first).length, 3u); // one user left
    table.Release(first);
    EXPECT_EQ(table.Lookup(first).data, nullptr);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_NE(table.Generation(first), generation);
    table.Release(first); // a stale release changes nothing
    table.Retain(first);
    EXPECT_EQ(table.Users(first), 0u);

    const std::uint8_t c[] = {6};
    ASSERT_EQ(table.Intern(c, 1), first);
    EXPECT_EQ(table.Lookup(first).data[0], 6);
    EXPECT_EQ(table.Lookup(second).length, 2u);
    EXPECT_NE(table.Intern(a, 3), first); // the old bytes are a new formula now

    CPackedFormulaTable full;
    full.SetLimit(2000);
    for (std::uint32_t n = 0; n < full.Limit(); ++n) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &n, 4);
        full.Intern(bytes, 4);
    }
    EXPECT_THROW(full.Intern(c, 1), Spreadsheet::Exception);
    full.Release(1234);
    EXPECT_EQ(full.Intern(c, 1), 1234);
}

TEST_F(FormulaOwners, RelativeFormulasShareOneIdentifier)
{
    CellAt(0, 0).SetFormula(u"=A2");
    CellAt(0, 1).SetFormula(u"=B2");
    CellAt(0, 2).SetFormula(u"=$A$2");
    EXPECT_NE(CellAt(0, 0).FormulaIndex(), Spreadsheet::Cell::NoIndex);
    EXPECT_EQ(CellAt(0, 0).FormulaIndex(), CellAt(0, 1).FormulaIndex());
    EXPECT_NE(CellAt(0, 0).FormulaIndex(), CellAt(0, 2).FormulaIndex());
}

TEST_F(FormulaOwners, AnIdentifierBeyondTheTableActsAsNoFormula)
{
    auto& name = AddName(u"Lost");
    name.SetFormulaIndex(0xFFFE);
    EXPECT_EQ(name.PackedItems().length, 0u);
    EXPECT_EQ(book->NameFormulaText(name), u"");
}

TEST_F(FormulaOwners, ConditionCriteria)
{
    const struct {
        std::u16string_view criterion;
        _st_variant value;
        bool met;
    } cases[] = {
        {u">=10", 10.0, true},   {u">=10", 11.0, true},   {u">=10", 9.0, false}, {u"=10", 10.0, true},
        {u"=10", 11.0, false},   {u"<>10", 11.0, true},   {u"<10", 9.0, true},   {u">10", 10.0, false},
        {u"TRUE", 1.0, true},    {u"TRUE", u"text", true}, {u"5", 5.0, false},   {u"SUM(", 1.0, false},
        {u">=SUM(", 10.0, false},
    };
    for (const auto& c : cases) {
        auto condition = Spreadsheet::SharedPtr<Spreadsheet::Condition>::Adopt(app->GetFactory().CreateCondition());
        condition->formula = std::u16string(c.criterion);
        EXPECT_EQ(impl.EvaluateCondition(*condition, c.value), c.met) << Utils::ToUtf8(c.criterion);
        // A second evaluation uses the compiled criterion.
        EXPECT_EQ(impl.EvaluateCondition(*condition, c.value), c.met) << Utils::ToUtf8(c.criterion);
    }
}

TEST_F(FormulaOwners, ArrayResultsSpreadOverTheRange)
{
    auto& square = ArrayOver(_st_range({0, 0}, {1, 1}));
    square.SetFormula(u"={1,2;3,4}");
    Calculate();
    EXPECT_EQ(ValueAt(0, 0), _st_variant(1.0));
    EXPECT_EQ(ValueAt(0, 1), _st_variant(2.0));
    EXPECT_EQ(ValueAt(1, 0), _st_variant(3.0));
    EXPECT_EQ(ValueAt(1, 1), _st_variant(4.0));

    square.SetFormula(u"=7");
    Calculate();
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column)
            EXPECT_EQ(ValueAt(row, column), _st_variant(7.0));

    auto& column = ArrayOver(_st_range({0, 4}, {2, 4}));
    column.SetFormula(u"={5;6;7}");
    Calculate();
    EXPECT_EQ(ValueAt(0, 4), _st_variant(5.0));
    EXPECT_EQ(ValueAt(1, 4), _st_variant(6.0));
    EXPECT_EQ(ValueAt(2, 4), _st_variant(7.0));
    // A row over a column repeats its first value down, as the peers show.
    column.SetFormula(u"={5,6,7}");
    Calculate();
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(ValueAt(row, 4), _st_variant(5.0));
}

TEST_F(FormulaOwners, AnArrayOfAReferenceCopiesTheSourceAndItsDependentsFollow)
{
    CellAt(0, 2).SetValue(10.0); // C1
    CellAt(1, 2).SetValue(20.0); // C2
    CellAt(0, 3).SetFormula(u"=B1*3"); // D1 reads a member of the array
    auto& array = ArrayOver(_st_range({0, 0}, {1, 1}));
    array.SetFormula(u"=C1:C2");
    Calculate();
    EXPECT_EQ(ValueAt(0, 0), _st_variant(10.0));
    EXPECT_EQ(ValueAt(0, 1), _st_variant(10.0));
    EXPECT_EQ(ValueAt(1, 0), _st_variant(20.0));
    EXPECT_EQ(ValueAt(1, 1), _st_variant(20.0));
    EXPECT_EQ(ValueAt(0, 3), _st_variant(30.0));

    CellAt(0, 2).SetValue(11.0);
    impl.Engine().MarkReferenceChanged(_st_ref(sheet.SheetIndex(), 0, 2));
    Calculate();
    EXPECT_EQ(ValueAt(0, 1), _st_variant(11.0));
    EXPECT_EQ(ValueAt(0, 3), _st_variant(33.0));
}

// Arrays that give a reference known only as they run (a name, INDEX,
// OFFSET) spread the cells it reaches after those cells' formulas are
// calculated: entered before the formulas, they came first in the order and
// copied the values of the edit before.
TEST_F(FormulaOwners, AnArrayGivingAReferenceMadeAsItRunsWaitsForTheFormulasItCopies)
{
    namespace SE = SpreadsheetExtractors;
    const std::uint16_t at = sheet.SheetIndex();
    const char16_t* const arrays[] = {u"=Pair", u"=INDEX(A1:A2,0,1)", u"=OFFSET(A1,0,0,2,1)", u"=Rate"};
    for (std::int32_t k = 0; k < 4; ++k)
        SE::SetArrayFormula(_st_ref(at, _st_range({0, 2 + k}, {1, 2 + k})), *book, arrays[k]);
    AddName(u"Rate").SetFormula(u"=Sheet1!$A$1");
    AddName(u"Pair").SetFormula(u"=Sheet1!$A$1:$A$2");
    SE::SetCellText(_st_address(at, _st_point(0, 10)), *book, u"1");
    SE::SetCellText(_st_address(at, _st_point(0, 0)), *book, u"=K1*1");
    SE::SetCellText(_st_address(at, _st_point(1, 0)), *book, u"=K1*2");
    const auto shown = [&] {
        std::string text;
        for (std::int32_t column = 2; column <= 5; ++column)
            for (std::int32_t row = 0; row <= 1; ++row)
                text += (text.empty() ? "" : " ") + Utils::ToUtf8(ValueAt(row, column).ToString());
        return text;
    };
    EXPECT_EQ(shown(), "1 2 1 2 1 2 1 1");
    SE::SetCellText(_st_address(at, _st_point(0, 10)), *book, u"5");
    EXPECT_EQ(shown(), "5 10 5 10 5 10 5 5");
    Calculate();
    EXPECT_EQ(shown(), "5 10 5 10 5 10 5 5");
}

// Every kind of reader of an array formula's cells follows the cells once
// the array is gone, whichever way it goes, as a full recalculation shows
// them: right after the removal and after the cells it left are written.
// The readers are found through the engine's reader lists (or, with lists
// not at hand, among every formula): one missed keeps reading the array's
// origin cell, or the freed array itself.
TEST_F(FormulaOwners, ReadersOfARemovedArrayFollowItsCellsAsAFullRecalculationShows)
{
    namespace SE = SpreadsheetExtractors;
    const std::uint16_t at = sheet.SheetIndex();
    const _st_ref arrayArea(at, _st_range({1, 2}, {1, 3})); // C2:D2
    struct Case {
        const char* name;
        std::function<void()> remove;
    };
    const std::vector<Case> cases = {
        {"removed", [&] { sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0)); }},
        {"cleared", [&] { SE::ClearBlock(CellAt(1, 2), 1, 2); }},
        {"another array entered over it", [&] { SE::SetArrayFormula(arrayArea, *book, u"=A1*{5,6}"); }},
        {"its row deleted", [&] { sheet.GetRows().RemoveRange(1, 1); }},
        {"removed with the reader lists rebuilt before",
         [&] {
             impl.Engine().Rebuild();
             sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0));
         }},
        {"removed while a reader left and came back",
         [&] {
             sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0));
             SE::SetCellText(_st_address(at, _st_point(5, 5)), *book, u"=D2*10");
         }},
    };
    // Readers in F2:F12: the array's first cell, its second, the two as a
    // range, the second through INDIRECT, a name, an IF branch, OFFSET, a
    // reader of a reader, and one the case above may write again.
    const char16_t* const readers[] = {u"=C2",         u"=D2",          u"=SUM(C2:D2)", u"=INDIRECT(\"D2\")",
                                       u"=Far*1",      u"=IF(A1>0,D2,0)", u"=SUM(OFFSET(C2,0,0,1,2))",
                                       u"=F3+1",       u"=D2*100"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int32_t row = 0; row < 20; ++row)
            for (std::int32_t column = 0; column < 8; ++column)
                if (sheet.FindCell(row, column))
                    SE::ClearBlock(CellAt(row, column), 1, 1);
        while (sheet.GetArrayFormulas().Count() != 0)
            sheet.GetArrayFormulas().Remove(sheet.GetArrayFormulas().Item(0));
        if (!book->GetNames().Find(u"Far"))
            AddName(u"Far");
        dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>&>(*book->GetNames().Find(u"Far"))
            .SetFormula(u"=Sheet1!$D$2");
        SE::SetCellText(_st_address(at, _st_point(0, 0)), *book, u"3");
        SE::SetArrayFormula(arrayArea, *book, u"=A1*{1,2}");
        for (std::int32_t k = 0; k < std::int32_t(std::size(readers)); ++k)
            SE::SetCellText(_st_address(at, _st_point(1 + k, 5)), *book, readers[k]);
        Calculate();
        ASSERT_EQ(ValueAt(2, 5), _st_variant(6.0)); // =D2
        const auto shown = [&] {
            std::string text;
            for (std::int32_t row = 0; row < 12; ++row)
                for (std::int32_t column : {2, 3, 5})
                    text += Utils::ToUtf8(ValueAt(row, column).ToString()) + (column == 5 ? "\n" : " ");
            return text;
        };
        const auto matchesAFullRecalculation = [&](const char* step) {
            SCOPED_TRACE(step);
            const std::string seen = shown();
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            EXPECT_EQ(seen, shown());
        };
        c.remove();
        Calculate();
        matchesAFullRecalculation("after the removal");
        // The cells the array left are written as any cells (a new array
        // over them keeps them its own).
        for (const char16_t* text : {u"7", u"=A1+100", u"9"}) {
            if (sheet.GetArrayFormulas().Count() != 0)
                break;
            SE::SetCellText(_st_address(at, _st_point(1, 3)), *book, text);
            SE::SetCellText(_st_address(at, _st_point(1, 2)), *book, text);
            Calculate();
            matchesAFullRecalculation("after D2 and C2 are written");
        }
        SE::SetCellText(_st_address(at, _st_point(0, 0)), *book, u"4");
        Calculate();
        matchesAFullRecalculation("after A1 is written");
    }
}

// Formulas that read a sheet's plain cell and an array formula's cell
// through INDIRECT held those cells as they ran: once the sheet is deleted
// they show #REF! at once, as a full recalculation does, and the next
// calculation reads nothing of the freed sheet.
TEST_F(FormulaOwners, IndirectReadersOfADeletedSheetShowRefAndHoldNothingOfIt)
{
    namespace SE = SpreadsheetExtractors;
    auto& gone = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Gone"));
    const std::uint16_t at = sheet.SheetIndex();
    SE::SetCellText(_st_address(gone.SheetIndex(), _st_point(1, 3)), *book, u"30");
    SE::SetArrayFormula(_st_ref(gone.SheetIndex(), _st_range({2, 2}, {2, 3})), *book, u"={1,2}");
    SE::SetCellText(_st_address(at, _st_point(0, 1)), *book, u"1");
    SE::SetCellText(_st_address(at, _st_point(0, 0)), *book, u"=INDIRECT(\"Gone!D2\")+B1");
    SE::SetCellText(_st_address(at, _st_point(0, 2)), *book, u"=INDIRECT(\"Gone!D3\")+B1");
    Calculate();
    const auto shown = [&] { return Utils::ToUtf8(ValueAt(0, 0).ToString() + u" " + ValueAt(0, 2).ToString()); };
    ASSERT_EQ(shown(), "31 3");
    book->GetSheets().Remove(&gone);
    Calculate();
    EXPECT_EQ(shown(), "#REF! #REF!");
    SE::SetCellText(_st_address(at, _st_point(0, 1)), *book, u"2");
    Calculate();
    EXPECT_EQ(shown(), "#REF! #REF!");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(shown(), "#REF! #REF!");
}

// Formulas reading a cell through INDIRECT, OFFSET or a name giving OFFSET
// held the cell as they ran; deleting its row or column (past every
// formula, so that no formula moves) destroys it and its slot serves the
// next new cell. The readers let
// go of it and are calculated afresh: what comes to the place shows, with
// or without new cells made after, as a full recalculation shows it.
TEST_F(FormulaOwners, ReadersOfCellsInDeletedRowsOrColumnsMatchAFullRecalculation)
{
    namespace SE = SpreadsheetExtractors;
    struct Case {
        const char* name;
        bool rows;
        int32_t writes;
    };
    const Case cases[] = {{"row", true, 0}, {"column", false, 0}, {"row, new cells", true, 20}, {"column, new cells", false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& own = static_cast<Spreadsheet::Datasheet&>(AddSheet(Utils::DecodeUtf8(c.name)));
        const std::uint16_t at = own.SheetIndex();
        // T20 is read; U20 (or T21) comes to its place.
        SE::SetCellText(_st_address(at, _st_point(19, 19)), *book, u"7");
        SE::SetCellText(_st_address(at, c.rows ? _st_point(20, 19) : _st_point(19, 20)), *book, u"5");
        SE::SetCellText(_st_address(at, _st_point(0, 0)), *book, u"=INDIRECT(\"T20\")+1");
        SE::SetCellText(_st_address(at, _st_point(0, 1)), *book, u"=OFFSET(A1,19,19)*2");
        // A name whose reference is made as it runs.
        const std::u16string name = c.rows ? (c.writes ? u"R2" : u"R1") : (c.writes ? u"C2" : u"C1");
        AddName(u"Via" + name).SetFormula(u"=OFFSET('" + Utils::DecodeUtf8(c.name) + u"'!$A$1,19,19)");
        SE::SetCellText(_st_address(at, _st_point(0, 2)), *book, u"=Via" + name + u"*3");
        Calculate();
        const auto shown = [&] {
            std::string text;
            for (int32_t column = 0; column < 3; ++column)
                text += Utils::ToUtf8(own.FindCell(0, column)->Value().ToString()) + " ";
            return text;
        };
        ASSERT_EQ(shown(), "8 14 21 ");
        if (c.rows)
            own.GetRows().RemoveRange(19, 1);
        else
            own.GetColumns().RemoveRange(19, 1);
        for (int32_t row = 30; row < 30 + c.writes; ++row)
            SE::SetCellText(_st_address(at, _st_point(row, 2)), *book, u"100");
        Calculate();
        EXPECT_EQ(shown(), "6 10 15 ");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(shown(), "6 10 15 ");
    }
}

TEST_F(FormulaOwners, NamesJoinAndLeaveTheEngine)
{
    auto& name = AddName(u"Rate");
    name.SetFormula(u"=2*3");
    EXPECT_TRUE(InEngine(name));
    Calculate();
    EXPECT_EQ(name.Value(), _st_variant(6.0));
    EXPECT_EQ(book->NameFormulaText(name), u"=2*3");
    CellAt(0, 0).SetFormula(u"=Rate+1");
    Calculate();
    EXPECT_EQ(ValueAt(0, 0), _st_variant(7.0));

    name.SetFormula(u"");
    EXPECT_FALSE(InEngine(name));
    EXPECT_EQ(name.FormulaIndex(), Spreadsheet::DefinedName::NoFormula);
}

// A name whose formula is emptied holds no value: its readers stop showing
// the old one at once, as a full recalculation shows them.
TEST_F(FormulaOwners, ReadersOfANameWhoseFormulaIsEmptiedMatchAFullRecalculation)
{
    for (const char16_t* emptied : {u"", u"="}) {
        SCOPED_TRACE(Utils::ToUtf8(emptied));
        auto& name = AddName(emptied[0] ? u"Eq" : u"Empty");
        name.SetFormula(u"=2*3");
        CellAt(0, 0).SetFormula(u"=" + name.Name() + u"+1");
        Calculate();
        ASSERT_EQ(ValueAt(0, 0), _st_variant(7.0));
        name.SetFormula(emptied);
        Calculate();
        const std::u16string incremental = ValueAt(0, 0).ToString();
        EXPECT_NE(incremental, u"7");
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(Utils::ToUtf8(incremental), Utils::ToUtf8(ValueAt(0, 0).ToString()));
    }
}

// The table tells the engine which bytes name nothing, so that copies are
// not searched for names: an identifier a formula naming nothing let go of,
// taken by one that names a name, must be searched again, or the name
// emptied never reaches the cell.
TEST_F(FormulaOwners, AFreedIdentifierTakenByAFormulaNamingANameFollowsTheName)
{
    auto& name = AddName(u"Rate");
    name.SetFormula(u"=2");
    CellAt(0, 0).SetFormula(u"=B1*5+1");
    const std::uint32_t freed = WbLib::CCell::Of(&CellAt(0, 0))->OwnFormulaIndex();
    CellAt(0, 0).SetFormula(u"");
    CellAt(0, 0).SetFormula(u"=Rate*5+1");
    ASSERT_EQ(WbLib::CCell::Of(&CellAt(0, 0))->OwnFormulaIndex(), freed);
    Calculate();
    ASSERT_EQ(ValueAt(0, 0), _st_variant(11.0));
    // Emptied, the name no longer gives the cell 2: only its filed
    // readers learn of that.
    name.SetFormula(u"");
    Calculate();
    const std::u16string incremental = ValueAt(0, 0).ToString();
    EXPECT_NE(Utils::ToUtf8(incremental), "11");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(Utils::ToUtf8(incremental), Utils::ToUtf8(ValueAt(0, 0).ToString()));
}

TEST_F(FormulaOwners, AnUnknownIdentifierGetsAPlaceholderName)
{
    CellAt(0, 0).SetFormula(u"=Missing+1");
    const Spreadsheet::DefinedName* found = book->GetNames().Find(u"Missing");
    ASSERT_NE(found, nullptr);
    const auto& placeholder = dynamic_cast<const WbLib::CName<Spreadsheet::DefinedName>&>(*found);
    EXPECT_TRUE(placeholder.IsPlaceholder());
    EXPECT_EQ(placeholder.Value(), _st_variant(Spreadsheet::ErrorName));
    EXPECT_EQ(placeholder.state, 0x200);
    Calculate();
    EXPECT_EQ(ValueAt(0, 0), _st_variant(Spreadsheet::ErrorName));
    // The same identifier again finds the same name.
    CellAt(1, 0).SetFormula(u"=Missing*2");
    EXPECT_EQ(book->GetNames().Count(), 1u);

    // A word of letters that could be read as a column is a name in a
    // formula, not a cell of row 1.
    CellAt(0, 10).SetValue(5.0); // K1
    CellAt(2, 0).SetFormula(u"=K*2");
    EXPECT_NE(book->GetNames().Find(u"K"), nullptr);
    EXPECT_EQ(ValueAt(2, 0), _st_variant(Spreadsheet::ErrorName));
    CellAt(3, 0).SetFormula(u"=SUM(K:K)");
    EXPECT_EQ(ValueAt(3, 0), _st_variant(5.0));
}

TEST_F(FormulaOwners, ExpressionsEvaluateAtAPosition)
{
    CellAt(0, 0).SetValue(4.0);
    CellAt(1, 0).SetValue(9.0);
    const std::int32_t index = book->GetExpressions().Add();
    auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
        *book->GetExpressions().Item(static_cast<unsigned>(index)));
    expression.SetSheet(sheet.SheetIndex());
    expression.SetFormula(u"=A1*2");
    expression.Compile();
    EXPECT_EQ(expression.Evaluate({sheet.SheetIndex(), {0, 0}}, {0, 0}, 0), _st_variant(8.0));
    EXPECT_EQ(expression.Evaluate({sheet.SheetIndex(), {1, 0}}, {0, 0}, 0), _st_variant(18.0));
    EXPECT_EQ(expression.Evaluate({sheet.SheetIndex(), {0, 0}}, {1, 0}, 0), _st_variant(18.0));
    EXPECT_FALSE(InEngine(expression));
}

TEST_F(FormulaOwners, ExpressionsAtAnOffsetMoveEveryRelativeBound)
{
    // A1 1, A2 2, A3 4, B1 8, B2 16.
    const double values[][2] = {{1, 8}, {2, 16}, {4, 0}};
    for (std::int32_t row = 0; row < 3; ++row)
        for (std::int32_t column = 0; column < 2; ++column)
            CellAt(row, column).SetValue(values[row][column]);
    struct Case {
        const char16_t* formula;
        _st_point offset;
        double expected;
    };
    const Case cases[] = {
        {u"=A1*1", {1, 1}, 16},       // B2
        {u"=$A1*1", {1, 1}, 2},       // $A2
        {u"=A1*1", {0, 0}, 1},        // nothing moves
        {u"=A$1*1", {0, 1}, 8},       // B$1
        {u"=SUM(A1:A2)", {1, 0}, 6},  // A2:A3
        {u"=$A$1*1", {2, 1}, 1},
    };
    for (const Case& c : cases) {
        const std::int32_t index = book->GetExpressions().Add();
        auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book->GetExpressions().Item(static_cast<unsigned>(index)));
        expression.SetSheet(sheet.SheetIndex());
        expression.SetFormula(c.formula);
        expression.Compile();
        EXPECT_EQ(expression.Evaluate({sheet.SheetIndex(), {0, 0}}, c.offset, 0), _st_variant(c.expected))
            << Utils::ToUtf8(c.formula);
    }
}

TEST_F(FormulaOwners, TextsEvaluateOnASheetWithoutJoiningTheBook)
{
    CellAt(0, 0).SetValue(4.0);
    CellAt(1, 0).SetValue(9.0);
    const std::size_t names = book->GetNames().Count();
    const std::size_t expressions = book->GetExpressions().Count();
    const std::size_t formulas = impl.Engine().Formulas().size();

    const struct {
        const char16_t* text;
        _st_variant value;
    } cases[] = {
        {u"1+2", _st_variant(3.0)},
        {u"sum(a1:a2)", _st_variant(13.0)},
        {u"A2*2", _st_variant(18.0)},
        {u"Missing+1", _st_variant(Spreadsheet::ErrorName)},
    };
    for (const auto& c : cases) {
        _st_variant result;
        ASSERT_TRUE(impl.EvaluateText(c.text, sheet.SheetIndex(), result)) << Utils::ToUtf8(c.text);
        EXPECT_EQ(result, c.value) << Utils::ToUtf8(c.text);
    }

    _st_variant result;
    ASSERT_TRUE(impl.EvaluateText(u"b2:c3", sheet.SheetIndex(), result));
    const _st_ref* reference = result.GetRef();
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->IsArea());
    EXPECT_EQ(reference->range, _st_range({1, 1}, {2, 2}));

    EXPECT_FALSE(impl.EvaluateText(u"1+", sheet.SheetIndex(), result));
    EXPECT_FALSE(impl.EvaluateText(u"sum(", sheet.SheetIndex(), result));

    // Nothing joined the book: no placeholder name, expression or engine formula.
    EXPECT_EQ(book->GetNames().Count(), names);
    EXPECT_EQ(book->GetNames().Find(u"Missing"), nullptr);
    EXPECT_EQ(book->GetExpressions().Count(), expressions);
    EXPECT_EQ(impl.Engine().Formulas().size(), formulas);
    // A cell formula still gets its placeholder name afterwards.
    CellAt(2, 0).SetFormula(u"=Missing+1");
    EXPECT_NE(book->GetNames().Find(u"Missing"), nullptr);
}

// A name given whole to evaluate reads as it would in a formula at the first
// cell: its value, or the area it stands for, relative parts counted from A1
// of the sheet (or of no sheet), as in any other text.
TEST_F(FormulaOwners, ANameGivenWholeToEvaluateReadsAsAFormulaAtTheFirstCell)
{
    CellAt(0, 0).SetValue(4.0);
    CellAt(1, 0).SetValue(9.0);
    CellAt(2, 0).SetValue(25.0);
    const struct {
        const char16_t* name;
        const char16_t* formula;
        _st_variant value;
        _st_range area;
    } named[] = {
        {u"Fixed", u"=Sheet1!$A$2", {}, _st_range({1, 0})},
        {u"Twice", u"=Sheet1!$A1*2", _st_variant(8.0), {}},
        {u"TwiceAgain", u"=Twice", _st_variant(8.0), {}},
        {u"Konst", u"=5", _st_variant(5.0), {}},
        {u"Pair", u"=Sheet1!$A$2:$A$3", {}, _st_range({1, 0}, {2, 0})},
        {u"Moving", u"=Sheet1!$A1:$A2", {}, _st_range({0, 0}, {1, 0})},
        {u"Below", u"=OFFSET(Sheet1!$A1,2,0)", {}, _st_range({2, 0})},
    };
    for (const auto& c : named)
        AddName(c.name).SetFormula(c.formula);
    _st_variant result;
    for (const std::uint16_t at : {sheet.SheetIndex(), std::uint16_t{_st_ref::NoSheet}})
        for (const auto& c : named) {
            ASSERT_TRUE(impl.EvaluateText(c.name, at, result)) << Utils::ToUtf8(c.name);
            const _st_ref* area = result.GetRef();
            if (!c.area.IsValid()) {
                EXPECT_EQ(result, c.value) << Utils::ToUtf8(c.name) << " " << at;
                continue;
            }
            ASSERT_TRUE(area && area->IsArea()) << Utils::ToUtf8(c.name) << " " << at;
            EXPECT_EQ(area->range, c.area) << Utils::ToUtf8(c.name) << " " << at;
            EXPECT_EQ(area->sheet, sheet.SheetIndex()) << Utils::ToUtf8(c.name) << " " << at;
        }
}


namespace {

// Fills a book's table to its limit, lowered to a thousand more than it
// holds, with made-up formulas, each held by the filler.
void FillFormulaTable(WbLib::CBookImpl& book)
{
    CPackedFormulaTable& table = book.FormulaTable();
    table.SetLimit(table.Count() + 1000);
    for (std::uint32_t n = 0; table.Count() < table.Limit(); ++n) {
        const std::uint8_t bytes[] = {0xEE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                      static_cast<std::uint8_t>(n >> 16)};
        table.Intern(bytes, sizeof bytes);
    }
}

} // namespace

// A book that holds as many formulas as its table takes refuses the next
// one; another book is not touched by it.
TEST_F(FormulaOwners, ABookWithAFullTableDoesNotRefuseAnotherBooksFormulas)
{
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    auto otherSheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        app->GetFactory().CreateDatasheet(other.Get(), 0));
    otherSheet->SetName(u"Sheet1");
    other->GetSheets().Add(otherSheet.Get());
    other->StartEmpty();

    FillFormulaTable(impl);
    EXPECT_THROW(CellAt(0, 0).SetFormula(u"=6*7"), Spreadsheet::Exception);
    EXPECT_FALSE(CellAt(0, 0).HasFormula());

    Spreadsheet::Cell& there = *otherSheet->GetCell(0, 0, true);
    there.SetFormula(u"=6*7");
    other->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(there.Value(), _st_variant(42.0));
    EXPECT_EQ(WbLib::CBookImpl::Of(other.Get())->FormulaTable().Count(), 1u);
}

// Formulas written and cleared one after another free their entries: far
// more distinct formulas than the table holds pass through one book.
TEST_F(FormulaOwners, WritingAndClearingFormulasNeverFillsTheTable)
{
    const std::uint32_t before = impl.FormulaTable().Count();
    Spreadsheet::Cell& cell = CellAt(0, 0);
    for (int n = 0; n < 70000; ++n) {
        const std::u16string text = u"=" + Utils::DecodeUtf8(std::to_string(n)) + u"+1";
        cell.SetFormula(text);
        if (n % 2)
            cell.SetFormula(u"");
    }
    EXPECT_EQ(impl.FormulaTable().Count(), before);
    cell.SetFormula(u"=2*3");
    Calculate();
    EXPECT_EQ(cell.Value(), _st_variant(6.0));
}

// Past 65,534 different formulas a cell's identifier no longer fits the
// cell's 16-bit word: a formula typed, shared and unshared, moved by an
// inserted row, replaced and cleared works alike on both sides of that
// line, and so do names and array formulas.
TEST_F(FormulaOwners, FormulasPastSixteenBitIdentifiersCalculateMoveAndGo)
{
    CPackedFormulaTable& table = impl.FormulaTable();
    // Made-up formulas up to just below the word's bound, each held, so
    // that the cells' formulas take 0xFFFC to 0x10001: the word's escape
    // and its "none" among them.
    for (std::uint32_t n = 0; table.Count() < WbLib::CCell::WideFormula - 2; ++n) {
        const std::uint8_t bytes[] = {0xEE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0xEE};
        table.Intern(bytes, sizeof bytes);
    }
    const auto formulaText = [](int32_t row) {
        return u"=B" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*" + Utils::DecodeUtf8(std::to_string(row + 10));
    };
    for (int32_t row = 0; row < 6; ++row) {
        CellAt(row, 1).SetValue(static_cast<double>(row + 1));
        CellAt(row, 0).SetFormula(formulaText(row));
    }
    std::vector<std::uint32_t> identifiers;
    for (int32_t row = 0; row < 6; ++row)
        identifiers.push_back(WbLib::CCell::Of(&CellAt(row, 0))->OwnFormulaIndex());
    ASSERT_EQ(identifiers, (std::vector<std::uint32_t>{0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x10001}));
    auto& name = AddName(u"Wide");
    name.SetFormula(u"=Sheet1!$B$6*1000");
    auto& array = ArrayOver(_st_range({0, 4}, {1, 4}));
    array.SetFormula(u"=B5:B6*7");
    EXPECT_GT(name.FormulaIndex(), 0xFFFFu);
    EXPECT_GT(array.FormulaIndex(), 0xFFFFu);
    CellAt(0, 3).SetFormula(u"=Wide+1");
    Calculate();
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(CellAt(row, 0).FormulaText(), formulaText(row)) << row;
        EXPECT_EQ(ValueAt(row, 0), _st_variant(static_cast<double>((row + 1) * (row + 10)))) << row;
    }
    EXPECT_EQ(ValueAt(0, 3), _st_variant(6001.0));
    EXPECT_EQ(ValueAt(1, 4), _st_variant(42.0));
    // A changed input reaches the formulas that read it.
    CellAt(5, 1).SetValue(2.0);
    EXPECT_EQ(ValueAt(5, 0), _st_variant(30.0));
    EXPECT_EQ(ValueAt(0, 3), _st_variant(2001.0));
    EXPECT_EQ(ValueAt(1, 4), _st_variant(14.0));

    // A shared formula of a wide identifier; a member let go keeps it.
    WbLib::SetSharedFormula(sheet, _st_range({10, 0}, {12, 0}), u"=$B$6*3+ROW()");
    sheet.FindCell(11, 0)->SetSharedFormula(Spreadsheet::Cell::NoIndex);
    EXPECT_GT(WbLib::CCell::Of(&CellAt(11, 0))->OwnFormulaIndex(), 0xFFFFu);
    Calculate();
    for (int32_t row = 10; row <= 12; ++row) {
        EXPECT_EQ(CellAt(row, 0).FormulaText(), u"=$B$6*3+ROW()");
        EXPECT_EQ(ValueAt(row, 0), _st_variant(6.0 + row + 1)) << row;
    }

    // A row inserted above rewrites every formula, each into a new entry.
    sheet.GetRows().InsertRange(0, 1);
    Calculate();
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(CellAt(row + 1, 0).FormulaText(),
                  u"=B" + Utils::DecodeUtf8(std::to_string(row + 2)) + u"*" + Utils::DecodeUtf8(std::to_string(row + 10)));
        EXPECT_EQ(ValueAt(row + 1, 0), _st_variant(static_cast<double>((row == 5 ? 2 : row + 1) * (row + 10)))) << row;
    }
    EXPECT_EQ(CellAt(12, 0).FormulaText(), u"=$B$7*3+ROW()");
    EXPECT_EQ(ValueAt(12, 0), _st_variant(19.0));

    // Replaced and cleared formulas give their entries back.
    const std::uint32_t held = table.Count();
    CellAt(6, 0).SetFormula(u"=B7*100");
    EXPECT_EQ(table.Count(), held);
    Calculate();
    EXPECT_EQ(ValueAt(6, 0), _st_variant(200.0));
    for (int32_t row = 1; row <= 6; ++row)
        CellAt(row, 0).SetFormula(u"");
    EXPECT_EQ(table.Count(), held - 6);
    for (int32_t row = 1; row <= 6; ++row)
        EXPECT_FALSE(CellAt(row, 0).HasFormula()) << row;
}

// Memory running out while a cell makes room for an identifier past its
// 16-bit word leaves the cell its formula and the table its count. The room
// is made once a block of cells: cells are made until one stands in a
// block that has none yet.
TEST_F(FormulaOwners, MemoryRunningOutForAWideIdentifierLeavesTheCellAsItWas)
{
    CPackedFormulaTable& table = impl.FormulaTable();
    // The cells' own formula keeps an identifier of 16 bits.
    CellAt(0, 2).SetFormula(u"=1");
    for (std::uint32_t n = 0; table.Count() < WbLib::CCell::WideFormula + 1u; ++n) {
        const std::uint8_t bytes[] = {0xEE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0xEE};
        table.Intern(bytes, sizeof bytes);
    }
    constexpr std::size_t wordsBytes =
        Utils::CChunkSource::kChunkBytes / WbLib::CFormulaObjectSlots::kSlotBytes * sizeof(std::uint32_t);
    CellAt(0, 1).SetValue(2.0);
    Spreadsheet::Cell* refused = nullptr;
    for (int32_t row = 0; !refused && row + 5000 <= Spreadsheet::Rows::LastRow; row += 5000) {
        for (int32_t r = row; r < row + 5000; ++r)
            CellAt(r, 0).SetFormula(u"=1");
        Spreadsheet::Cell& cell = CellAt(row + 4999, 0);
        const std::uint32_t before = table.Count();
        g_refusedArrayBytes = wordsBytes;
        try {
            cell.SetFormula(u"=B1*" + Utils::DecodeUtf8(std::to_string(row + 7)));
        } catch (const std::bad_alloc&) {
            refused = &cell;
        }
        g_refusedArrayBytes = 0;
        if (!refused) {
            cell.SetFormula(u"=1");
            continue;
        }
        EXPECT_EQ(table.Count(), before);
    }
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->FormulaText(), u"=1");
    Calculate();
    EXPECT_EQ(refused->Value(), _st_variant(1.0));
    refused->SetFormula(u"=B1*3");
    Calculate();
    EXPECT_EQ(refused->Value(), _st_variant(6.0));
    EXPECT_GE(WbLib::CCell::Of(refused)->OwnFormulaIndex(), WbLib::CCell::WideFormula);
}

// Memory running out while a row insert stores one cell's adjusted formula
// under a wide identifier: that cell keeps its formula, the insert goes on
// and the engine learns of every formula moved, so a changed input still
// reaches the others.
TEST_F(FormulaOwners, MemoryRunningOutInARowInsertLeavesTheOtherFormulasLive)
{
    CPackedFormulaTable& table = impl.FormulaTable();
    // The cells' formulas have identifiers of 16 bits; E4's readers, after
    // the insert, come past them.
    std::vector<std::pair<std::int32_t, std::int32_t>> readers = {{0, 2}};
    CellAt(0, 2).SetFormula(u"=$E$3");
    CellAt(0, 3).SetFormula(u"=1");
    for (std::uint32_t n = 0; table.Count() < WbLib::CCell::WideFormula + 1u; ++n) {
        const std::uint8_t bytes[] = {0xEE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0xEE};
        table.Intern(bytes, sizeof bytes);
    }
    // A reader at the end of each block of cells: the first reader whose
    // block has no side words yet is refused their room.
    for (int32_t row = 10; row + 5000 <= 100000; row += 5000) {
        for (int32_t r = row; r < row + 4999; ++r)
            CellAt(r, 0).SetFormula(u"=1");
        CellAt(row + 4999, 0).SetFormula(u"=$E$3");
        readers.emplace_back(row + 4999 + 1, 0);
    }
    g_refusedArrayBytes =
        Utils::CChunkSource::kChunkBytes / WbLib::CFormulaObjectSlots::kSlotBytes * sizeof(std::uint32_t);
    EXPECT_NO_THROW(sheet.GetRows().InsertRange(1, 1));
    ASSERT_EQ(g_refusedArrayBytes, 0u);
    std::size_t refused = 0;
    for (const double input : {7.0, 9.0}) {
        CellAt(3, 4).SetValue(input);
        Calculate();
        refused = 0;
        for (const auto& [row, column] : readers) {
            SCOPED_TRACE(testing::Message() << row << "," << column);
            if (CellAt(row, column).FormulaText() == u"=$E$3") {
                ++refused;
                continue;
            }
            EXPECT_EQ(CellAt(row, column).FormulaText(), u"=$E$4");
            EXPECT_EQ(ValueAt(row, column), _st_variant(input));
        }
    }
    EXPECT_EQ(refused, 1u);
}

// An entry freed and handed to a new formula: formulas that shared the
// freed bytes' entry keep theirs, and a formula of the freed shape, which
// the compiler remembers, is compiled afresh rather than read from the
// identifier that now names other bytes.
TEST_F(FormulaOwners, AReusedIdentifierLeavesOtherFormulasAlone)
{
    for (int32_t row = 0; row < 8; ++row)
        CellAt(row, 1).SetValue(static_cast<double>(row + 1) * 10);
    auto& a1 = *WbLib::CCell::Of(&CellAt(0, 0));
    auto& a2 = *WbLib::CCell::Of(&CellAt(1, 0));
    a1.SetFormula(u"=B1*2");
    a2.SetFormula(u"=B2*2"); // the same items as A1's
    ASSERT_EQ(a1.OwnFormulaIndex(), a2.OwnFormulaIndex());
    const std::uint32_t shared = a2.OwnFormulaIndex();
    a1.SetFormula(u"");
    auto& c1 = *WbLib::CCell::Of(&CellAt(0, 2));
    c1.SetFormula(u"=B1+100");
    EXPECT_NE(c1.OwnFormulaIndex(), shared);

    auto& a3 = *WbLib::CCell::Of(&CellAt(2, 0));
    a3.SetFormula(u"=B3-3");
    const std::uint32_t freed = a3.OwnFormulaIndex();
    a3.SetFormula(u"");
    auto& c2 = *WbLib::CCell::Of(&CellAt(1, 2));
    c2.SetFormula(u"=B2/4+0.5");
    ASSERT_EQ(c2.OwnFormulaIndex(), freed);
    auto& a7 = *WbLib::CCell::Of(&CellAt(6, 0));
    a7.SetFormula(u"=B7-3");
    Calculate();

    EXPECT_EQ(impl.CellEditText(a2), u"=B2*2");
    EXPECT_EQ(a2.Value(), _st_variant(40.0));
    EXPECT_EQ(c1.Value(), _st_variant(110.0));
    EXPECT_EQ(c2.Value(), _st_variant(5.5));
    EXPECT_EQ(impl.CellEditText(a7), u"=B7-3");
    EXPECT_EQ(a7.Value(), _st_variant(67.0));
    CellAt(1, 1).SetValue(1.0);
    Calculate();
    EXPECT_EQ(a2.Value(), _st_variant(2.0));
    EXPECT_EQ(c2.Value(), _st_variant(0.75));
}

// Copies of one arithmetic formula share one program, and each read tries
// the precedent where the copy before found its cell. Whether A and B hold
// values or formulas orders a copy's precedents differently (values first),
// so the guess is wrong on the next row; an empty cell, text, an error and
// a formula reading the other sheet stand among the copies. Each row's B
// differs from its A, and B is read once and A twice: a read given the
// wrong precedent gives another number. After the build, then a full
// calculation, then an edit of every value cell that is no formula.
TEST_F(FormulaOwners, CopiesOfOneArithmeticFormulaReadTheirOwnCells)
{
    auto& second = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    second.GetCell(0, 0, true)->SetValue(100.0);
    const struct {
        _st_variant a;  // a value, or a formula's text
        _st_variant b;
        const char* expected;  // B - A*A, or the error
    } rows[] = {
        {2.0, 10.0, "6"},
        {u"=1+2", 20.0, "11"},
        {4.0, u"=30+0", "14"},
        {{}, 5.0, "5"},
        {u"x", 1.0, "#VALUE!"},
        {_st_variant::Error(Spreadsheet::ErrorNA), 1.0, "#N/A"},
        {3.0, u"=Sheet2!A1", "91"},
        {u"=7", u"=2", "-47"},
        {6.0, {}, "-36"},
    };
    const auto put = [&](int32_t row, int32_t column, const _st_variant& v) {
        if (v.Type() == VariantType::String && v.ToString().starts_with(u"="))
            CellAt(row, column).SetFormula(v.ToString());
        else if (!v.IsEmpty())
            CellAt(row, column).SetValue(v);
    };
    const int32_t count = static_cast<int32_t>(std::size(rows));
    for (int32_t row = 0; row < count; ++row) {
        put(row, 0, rows[row].a);
        put(row, 1, rows[row].b);
    }
    for (int32_t row = 0; row < count; ++row) {
        const std::u16string n = Utils::DecodeUtf8(std::to_string(row + 1));
        CellAt(row, 2).SetFormula(u"=B" + n + u"-A" + n + u"*A" + n);
    }
    ASSERT_EQ(CellAt(0, 2).FormulaIndex(), CellAt(count - 1, 2).FormulaIndex());
    const auto check = [&](const char* when, double shift) {
        for (int32_t row = 0; row < count; ++row) {
            const _st_variant value = ValueAt(row, 2);
            const std::string expected = rows[row].expected;
            if (expected.starts_with("#")) {
                EXPECT_TRUE(value.IsError()) << when << ", row " << row + 1;
                continue;
            }
            // A shift added to every value cell of B moves the result by it.
            const bool bShifts = rows[row].b.Type() == VariantType::Number;
            const double want = std::stod(expected) + (bShifts ? shift : 0);
            EXPECT_EQ(value, _st_variant(want)) << when << ", row " << row + 1;
        }
    };
    Calculate();
    check("built", 0);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    check("fully calculated", 0);
    for (int32_t row = 0; row < count; ++row)
        if (rows[row].b.Type() == VariantType::Number)
            CellAt(row, 1).SetValue(rows[row].b.ToDouble() + 1000);
    Calculate();
    check("after edits", 1000);
    EXPECT_EQ(ValueAt(4, 2).GetError(), Spreadsheet::ErrorValue);
    EXPECT_EQ(ValueAt(5, 2).GetError(), Spreadsheet::ErrorNA);
}

// Copies of a few arithmetic formulas over cells that change kind at
// random (numbers, empty, text, an error, a formula), with rows inserted and
// deleted between them (each moved formula gets new bytes), the formulas
// replaced and cleared: after every edit each formula holds what its cells
// give, worked out here apart from the engine.
TEST_F(FormulaOwners, ArithmeticCopiesFollowRandomEditsOfTheirCells)
{
    namespace SE = SpreadsheetExtractors;
    auto& second = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    for (int32_t row = 0; row < 60; ++row)
        second.GetCell(row, 0, true)->SetValue(100.0);
    // An input: a number, empty, text, an error, or a formula giving a number.
    struct CInput {
        int kind = 1;
        double number = 0;
    };
    struct CRow {
        CInput a, b;
        int c = -1;  // the form of C, -1 none
        bool d = false;  // D = C - B
    };
    static const char16_t* const forms[] = {u"=B#-A#*A#", u"=A#+B#", u"=A#*B#-B#", u"=Sheet2!A#+A#*B#", u"=B#*B#"};
    const auto text = [](const char16_t* form, int32_t row) {
        std::u16string out;
        for (const char16_t* p = form; *p; ++p)
            out += *p == u'#' ? Utils::DecodeUtf8(std::to_string(row + 1)) : std::u16string(1, *p);
        return out;
    };
    // NaN stands for an error.
    const double error = std::nan("");
    const auto number = [&](const CInput& in) {
        switch (in.kind) {
        case 0: case 4: return in.number;
        case 1: return 0.0;
        default: return error;
        }
    };
    const auto valueOfC = [&](const CRow& r) {
        const double a = number(r.a), b = number(r.b);
        switch (r.c) {
        case 0: return b - a * a;
        case 1: return a + b;
        case 2: return a * b - b;
        case 3: return 100 + a * b;
        default: return b * b;
        }
    };
    std::mt19937 random(7);
    const auto next = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<CRow> rows(12);
    const std::uint16_t at = sheet.SheetIndex();
    const auto set = [&](int32_t row, int32_t column, const std::u16string& t) {
        SE::SetCellText(_st_address(at, _st_point(row, column)), *book, t);
    };
    for (int step = 0; step < 3000; ++step) {
        const int32_t row = next(static_cast<int>(rows.size()));
        std::string what;
        switch (const int pick = next(20); pick) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
            CInput in{next(5), static_cast<double>(next(9) - 4)};
            const std::u16string n = Utils::DecodeUtf8(std::to_string(static_cast<int>(in.number)));
            const std::u16string t = in.kind == 0 ? n : in.kind == 1 ? u"" : in.kind == 2 ? u"x" : in.kind == 3 ? u"#N/A" : u"=" + n + u"+0";
            const int32_t column = next(2);
            set(row, column, t);
            (column == 0 ? rows[row].a : rows[row].b) = in;
            what = "input";
            break;
        }
        case 8: case 9: case 10: case 11: case 12: {
            const int form = next(6) - 1;
            set(row, 2, form < 0 ? u"" : text(forms[form], row));
            rows[row].c = form;
            what = "C";
            break;
        }
        case 13: case 14:
            rows[row].d = !rows[row].d;
            set(row, 3, rows[row].d ? text(u"=C#-B#", row) : u"");
            what = "D";
            break;
        case 15: case 16:
            if (rows.size() < 20) {
                sheet.GetRows().InsertRange(row, 1);
                rows.insert(rows.begin() + row, CRow{});
                what = "insert";
            }
            break;
        case 17: case 18:
            if (rows.size() > 2) {
                sheet.GetRows().RemoveRange(row, 1);
                rows.erase(rows.begin() + row);
                what = "remove";
            }
            break;
        default:
            book->Calculate(true, Spreadsheet::Book::NoSheet);
            what = "full";
            break;
        }
        Calculate();
        for (int32_t r = 0; r < static_cast<int32_t>(rows.size()); ++r) {
            if (rows[r].c < 0)
                continue;
            const double c = valueOfC(rows[r]);
            const _st_variant got = ValueAt(r, 2);
            if (std::isnan(c))
                ASSERT_TRUE(got.IsError()) << "step " << step << " " << what << " row " << r + 1;
            else
                ASSERT_EQ(got, _st_variant(c)) << "step " << step << " " << what << " row " << r + 1;
            if (!rows[r].d)
                continue;
            const double d = c - number(rows[r].b);
            const _st_variant dGot = ValueAt(r, 3);
            if (std::isnan(d))
                ASSERT_TRUE(dGot.IsError()) << "step " << step << " " << what << " D row " << r + 1;
            else
                ASSERT_EQ(dGot, _st_variant(d)) << "step " << step << " " << what << " D row " << r + 1;
        }
    }
}

// Every kind of owner gives its entry back when it goes: names, array and
// shared formulas, rule expressions, cells of removed rows and the formulas
// of a deleted sheet.
TEST_F(FormulaOwners, OwnersGiveTheirEntriesBackWhenTheyGo)
{
    const std::uint32_t before = impl.FormulaTable().Count();
    auto& second = static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2"));
    const auto count = [&] { return impl.FormulaTable().Count() - before; };

    WbLib::CName<Spreadsheet::DefinedName>& name = AddName(u"Rate");
    name.SetFormula(u"=Sheet1!$A$1/100");
    auto& array = ArrayOver(_st_range({0, 3}, {1, 3}));
    array.SetFormula(u"=B1:B2*3");
    WbLib::SetSharedFormula(sheet, _st_range({4, 0}, {6, 0}), u"=B5+1");
    const std::int32_t index = book->GetExpressions().Add();
    auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
        *book->GetExpressions().Item(static_cast<unsigned>(index)));
    expression.SetSheet(sheet.SheetIndex());
    expression.SetFormula(u"=A1>5");
    expression.Compile();
    CellAt(9, 0).SetFormula(u"=A1*7");
    second.GetCell(0, 0, true)->SetFormula(u"=Sheet1!A1+2");
    WbLib::SetSharedFormula(second, _st_range({1, 0}, {2, 0}), u"=A1*A1");
    auto& lastArray = dynamic_cast<WbLib::CArrayFormula<Spreadsheet::ArrayFormula>&>(
        *second.GetArrayFormulas().Item(second.GetArrayFormulas().Add(_st_range({0, 5}, {1, 5}))));
    lastArray.SetFormula(u"=A1:A2-1");
    ASSERT_EQ(count(), 8u);

    book->GetNames().Remove(name.Identifier());
    sheet.GetArrayFormulas().Remove(&array);
    expression.SetFormula(u"");
    sheet.GetRows().RemoveRange(9, 1);
    EXPECT_EQ(count(), 4u);
    // A member of the shared formula made a cell of its own and cleared.
    sheet.FindCell(5, 0)->SetSharedFormula(Spreadsheet::Cell::NoIndex);
    sheet.FindCell(5, 0)->SetFormula(u"");
    EXPECT_EQ(count(), 4u);
    book->GetSheets().Remove(&second);
    EXPECT_EQ(count(), 1u); // the shared formula of the first sheet
}

// A shared formula over any cell of an array formula is refused and changes
// nothing; one beside the array is made.
TEST_F(FormulaOwners, ASharedFormulaOverAnArrayFormulasCellIsRefused)
{
    ArrayOver(_st_range({1, 1}, {2, 1})).SetFormula(u"=A2:A3*3");
    for (const _st_range& over : {_st_range({2, 0}, {2, 2}), _st_range({0, 1}, {1, 1})}) {
        SCOPED_TRACE(Utils::ToUtf8(over.ToString()));
        EXPECT_THROW(WbLib::SetSharedFormula(sheet, over, u"=ROW()"), Spreadsheet::Exception);
        EXPECT_EQ(sheet.GetSharedFormulas().Count(), 0u);
        const Spreadsheet::Cell* first = sheet.FindCell(over.first.row, over.first.column);
        EXPECT_FALSE(first && first->HasFormula() && !(first->GetFlags() & Spreadsheet::Cell::ArrayMember));
    }
    WbLib::SetSharedFormula(sheet, _st_range({0, 0}, {0, 2}), u"=ROW()");
    EXPECT_EQ(sheet.GetSharedFormulas().Count(), 1u);
    EXPECT_EQ(CellAt(2, 1).FormulaText(), u"=A2:A3*3");
}

// A macro that gives a sheet more shared formulas than its cells can tell
// apart (16 bits) leaves every cell its formula: those past the limit become
// their cells' own, and their compiled items go back to the table with the
// last cell that held them.
TEST_F(FormulaOwners, SharedFormulasPastTheSheetsIndexesBecomeTheirCellsOwn)
{
    const std::uint32_t before = impl.FormulaTable().Count();
    constexpr std::int32_t count = 65540;
    // Past the limit a shape of their own, to see its entry go.
    const auto text = [](std::int32_t row) {
        return u"=ROW()*" + Utils::DecodeUtf8(std::to_string(row < 65535 ? row % 3 + 2 : 5));
    };
    for (std::int32_t row = 0; row < count; ++row)
        WbLib::SetSharedFormula(sheet, _st_range({row, 0}, {row, 1}), text(row));
    EXPECT_EQ(sheet.GetSharedFormulas().Count(), 65535u);
    EXPECT_EQ(impl.FormulaTable().Count() - before, 4u);
    Calculate();
    for (const std::int32_t row : {0, 1, 65533, 65534, 65535, 65536, 65537, count - 1})
        for (std::int32_t column = 0; column < 2; ++column) {
            SCOPED_TRACE(std::to_string(row) + " " + std::to_string(column));
            EXPECT_EQ(CellAt(row, column).FormulaText(), text(row));
            EXPECT_EQ(ValueAt(row, column).ToDouble(), (row + 1.0) * (row < 65535 ? row % 3 + 2 : 5));
        }
    for (std::int32_t row = 65535; row < count; ++row)
        for (std::int32_t column = 0; column < 2; ++column)
            CellAt(row, column).SetFormula(u"");
    EXPECT_EQ(impl.FormulaTable().Count() - before, 3u);
}

} // namespace WorkbookTest
