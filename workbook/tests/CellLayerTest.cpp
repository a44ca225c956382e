#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/Utf.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Rows.h"
#include "model/Sheets.h"

#include <set>
#include <string>
#include <vector>

namespace WorkbookTest {

class CellLayer : public CWorkbookFixture {
protected:
    CellLayer()
        : sheet1(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
        , sheet2(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2")))
        , impl(*WbLib::CBookImpl::Of(book.Get()))
    {
    }

    static WbLib::CCell& At(Spreadsheet::Datasheet& sheet, int32_t row, int32_t column)
    {
        return *static_cast<WbLib::CCell*>(sheet.GetCell(row, column, true)->Cast(WbLib::CCell::TypeId()));
    }
    void Calculate() { book->Calculate(true, Spreadsheet::Book::NoSheet); }
    // The items a text compiles to at a place of a book that has compiled
    // nothing else.
    std::vector<std::uint8_t> CompiledAlone(const std::u16string& text, int32_t row, int32_t column)
    {
        auto alone = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        auto first =
            Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(alone.Get(), 1));
        first->SetName(u"Sheet1");
        alone->GetSheets().Add(first.Get());
        WbLib::CCell& reference = At(*first, row, column);
        reference.SetFormula(text);
        return Items(reference);
    }
    static std::vector<std::uint8_t> Items(WbLib::CCell& cell)
    {
        const Packed::CArray packed = cell.PackedFormula();
        return std::vector<std::uint8_t>(packed.data, packed.data + packed.length);
    }

    Spreadsheet::Datasheet& sheet1;
    Spreadsheet::Datasheet& sheet2;
    WbLib::CBookImpl& impl;
};


TEST_F(CellLayer, AFormulaReadsAnotherSheetOfARealBook)
{
    At(sheet2, 2, 1).SetValue(21.0); // Sheet2!B3
    WbLib::CCell& cell = At(sheet1, 0, 0);
    cell.SetFormula(u"=Sheet2!B3*2");
    ASSERT_TRUE(cell.HasFormula());
    Calculate();
    EXPECT_EQ(cell.Value(), _st_variant(42.0));
    EXPECT_EQ(impl.CellEditText(cell), u"=Sheet2!B3*2");

    At(sheet2, 2, 1).SetValue(50.0);
    Calculate();
    EXPECT_EQ(cell.Value(), _st_variant(100.0));
}

TEST_F(CellLayer, EmptyTextRemovesTheFormulaAndKeepsTheValue)
{
    WbLib::CCell& cell = At(sheet1, 0, 0);
    cell.SetFormula(u"=6*7");
    Calculate();
    ASSERT_EQ(cell.Value(), _st_variant(42.0));
    const CFormula* formula = cell.FormulaObject();
    cell.SetFormula(u"");
    EXPECT_FALSE(cell.HasFormula());
    EXPECT_EQ(cell.FormulaIndex(), Spreadsheet::Cell::NoIndex);
    EXPECT_EQ(cell.Value(), _st_variant(42.0));
    const auto& formulas = impl.Engine().Formulas();
    EXPECT_EQ(std::count(formulas.begin(), formulas.end(), formula), 0);
    EXPECT_TRUE(cell.IsModified());
}

// Copies of one formula down and across a sheet compile once; each copy
// still reads the cells around its own, and fixed parts stay fixed.
TEST_F(CellLayer, CopiesOfAFormulaReadTheirOwnCells)
{
    for (int32_t row = 0; row < 4; ++row) {
        At(sheet1, row, 0).SetValue(double(row + 1));       // A = 1..4
        At(sheet2, row, 0).SetValue(double(10 * (row + 1))); // Sheet2!A = 10..40
    }
    struct Case {
        Spreadsheet::Datasheet* sheet;
        int32_t row, column;
        const char16_t* text;
        const char16_t* shown;
        double value;
    };
    const Case cases[] = {
        {&sheet1, 0, 1, u"=A1*2", u"=A1*2", 2},
        {&sheet1, 1, 1, u"=A2*2", u"=A2*2", 4},
        {&sheet1, 3, 1, u"=a4*2", u"=A4*2", 8},
        {&sheet2, 1, 1, u"=A2*2", u"=A2*2", 40},
        {&sheet1, 0, 2, u"=$A$1+A1", u"=$A$1+A1", 2},
        {&sheet1, 2, 2, u"=$A$1+A3", u"=$A$1+A3", 4},
        {&sheet1, 2, 3, u"=A$1+$A3 * 3", u"=A$1+$A3* 3", 10},
        {&sheet1, 3, 3, u"=A$1+$A4 * 3", u"=A$1+$A4* 3", 13},
        {&sheet1, 0, 4, u"=LOG10(100)+A1", u"=LOG10(100)+A1", 3},
        {&sheet1, 1, 4, u"=LOG10(100)+A2", u"=LOG10(100)+A2", 4},
        {&sheet1, 1, 5, u"=B1-A1", u"=B1-A1", 1},
        {&sheet1, 2, 6, u"=C2-B2", u"=C2-B2", -4},
        // Built-in functions and areas of like-fixed corners share a shape.
        {&sheet1, 0, 7, u"=SUM(A1:A2)", u"=SUM(A1:A2)", 3},
        {&sheet1, 2, 7, u"=SUM(A3:A4)", u"=SUM(A3:A4)", 7},
        {&sheet1, 0, 8, u"=IF(A1>1,A1,ROUND(A2/4,1))", u"=IF(A1>1,A1,ROUND(A2/4,1))", 0.5},
        {&sheet1, 1, 8, u"=IF(A2>1,A2,ROUND(A3/4,1))", u"=IF(A2>1,A2,ROUND(A3/4,1))", 2},
        {&sheet1, 0, 9, u"=SUM($A$1:$A$2)+A1", u"=SUM($A$1:$A$2)+A1", 4},
        {&sheet1, 1, 9, u"=SUM($A$1:$A$2)+A2", u"=SUM($A$1:$A$2)+A2", 5},
        // Corners fixed differently trade places when copied below the
        // fixed one: A4:A3 is A3:A4, not the first copy's shape.
        {&sheet1, 0, 10, u"=SUM($A1:A$3)", u"=SUM($A1:A$3)", 6},
        {&sheet1, 3, 10, u"=SUM($A4:A$3)", u"=SUM($A3:A$4)", 7},
    };
    for (const Case& c : cases)
        At(*c.sheet, c.row, c.column).SetFormula(c.text);
    Calculate();
    for (const Case& c : cases) {
        WbLib::CCell& cell = At(*c.sheet, c.row, c.column);
        EXPECT_EQ(impl.CellEditText(cell), c.shown) << Utils::ToUtf8(c.text);
        EXPECT_EQ(cell.Value(), _st_variant(c.value)) << Utils::ToUtf8(c.text);
    }
}

// A text whose shape the book has compiled before takes the stored items:
// they must be what the text compiles to on its own, in a book that has
// compiled nothing yet. Each pattern is written at several places, so that
// copies find one another's shapes, and near misses (fixed and relative
// parts, areas, numbers running into cells, a third corner) sit beside them
// in the same book. (Texts that define names are left out: a name's index
// depends on the names the book made before.)
TEST_F(CellLayer, FormulasFromStoredShapesCompileAsTheirTextAlone)
{
    // {rK} is the row number K rows from the formula's cell, {cK} the
    // column letters K columns from it.
    const std::u16string patterns[] = {
        u"={c-1}{r0}*2+1",        u"={c-1}{r0}*2+10",          u"={c-1}{r0}*2+3",          u"={c-1}{r0}+{c-2}{r0}",     u"=$A$1+{c-1}{r0}",
        u"=A${r0}+${c-1}{r0} * 3", u"=A$1+$A{r0}",              u"=SUM({c-1}{r0}:{c-1}{r1})",
        u"=SUM($A$1:$B$2)-{c-1}{r0}", u"=SUM(${c-1}{r0}:{c-1}$3)", u"=LOG10({c-1}{r0})+1",
        u"={c-1}{r0}  -  1.5",      u"=.5+{c-1}{r0}",            u"={c-1}{r0}<>{c-2}{r1}",
        u"=IF({c-1}{r0}>1,{c-1}{r0},ROUND({c-2}{r0}/4,1))",     u"={c-1}{r0}&{c-1}{r1}",
        u"=-{c-1}{r0}^2",          u"=1E3+{c-1}{r0}",           u"=1{c-1}{r0}",
        u"={c-1}{r0}:{c-1}{r1}:{c-2}{r0}", u"=SUM({c-1}{r0} :{c-1}{r1})", u"=XFD{r0}+{c-1}{r0}",
        u"={c-1}{r0}+{c-1}1048576", u"={c-1}{r0}%",              u"=LOG10 ({c-1}{r0})",
        u"={c-1}0{r0}+1",          u"={c-1}000000{r0}+1",       u"=a$1+sum({c-1}{r0}:{c-1}{r1})",
        u"=123456789+{c-1}{r0}",   u"=0.{c-1}{r0}",             u"=1E{r0}+{c-1}{r0}",
        // A fixed part and a relative one of the same number.
        u"={c-1}$2*2",             u"={c-1}{r2}*2",             u"=$C{r0}+1",                u"={c3}{r0}+1",
        // Text, sheets, words and errors beside cells; spaces in other places.
        u"=\"{c-1}{r0}\"&{c-1}{r0}", u"=Sheet1!{c-1}{r0}+1",    u"=TRUE+{c-1}{r0}",          u"=#N/A",
        u"= {c-1}{r0} +1",         u"=SUM( {c-1}{r0} ,1)",      u"=${c-1}${r0}*{c-1}{r0}",
    };
    const _st_point places[] = {{4, 3}, {5, 3}, {4, 4}, {40, 9}, {1, 2}, {900, 3}};
    const auto columnLetters = [](int32_t column) {
        std::u16string letters;
        for (int32_t n = column + 1; n > 0; n = (n - 1) / 26)
            letters.insert(letters.begin(), char16_t(u'A' + (n - 1) % 26));
        return letters;
    };
    const auto textAt = [&](const std::u16string& pattern, _st_point place) {
        std::u16string text;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != u'{') {
                text += pattern[i];
                continue;
            }
            const size_t close = pattern.find(u'}', i);
            const int32_t offset = std::stoi(Utils::ToUtf8(pattern.substr(i + 2, close - i - 2)));
            text += pattern[i + 1] == u'r' ? Utils::DecodeUtf8(std::to_string(place.row + offset + 1))
                                           : columnLetters(place.column + offset);
            i = close;
        }
        return text;
    };
    const auto placeOf = [](_st_point place, size_t pattern) {
        return _st_point(place.row, place.column + int32_t(pattern) * 3);
    };
    for (const _st_point place : places)
        for (size_t k = 0; k < std::size(patterns); ++k) {
            const _st_point at = placeOf(place, k);
            At(sheet1, at.row, at.column).SetFormula(textAt(patterns[k], at));
        }

    for (const _st_point place : places)
        for (size_t k = 0; k < std::size(patterns); ++k) {
            const _st_point at = placeOf(place, k);
            const std::u16string text = textAt(patterns[k], at);
            EXPECT_EQ(Items(At(sheet1, at.row, at.column)), CompiledAlone(text, at.row, at.column))
                << Utils::ToUtf8(text) << " at row " << at.row << ", column " << at.column;
        }
}

// A text written below one of the same length in its column is keyed from
// that text when only its moving row numbers differ, each moved as far as
// the cell: anything else written differently (a number, a fixed row, a
// column, a row moved otherwise or off the sheet, another sheet, a column
// whose text is kept in the same place) is a formula of its own.
TEST_F(CellLayer, CopiesDownAColumnShareOnlyWhatMovedWithThem)
{
    struct Case {
        const char16_t* above;
        int32_t aboveRow;
        const char16_t* below;
        int32_t belowRow;
        bool otherSheet = false;
        // Columns the text below is written to the right of the one above:
        // eight puts it in the same slot, a column of its own.
        int32_t columnsOver = 0;
    };
    const Case cases[] = {
        {u"=A5*2+1", 4, u"=A6*2+1", 5},              // a copy
        {u"=A9+1", 8, u"=A5+1", 4},                  // a copy written above
        {u"=SUM(A11:A15)", 10, u"=SUM(A12:A16)", 11}, // an area's copy
        {u"=A5*2+1", 4, u"=A6*3+1", 5},
        {u"=A5*15", 4, u"=A6*16", 5},
        {u"=2*A5+1", 4, u"=3*A6+1", 5},
        {u"=A$5*A5", 4, u"=A$6*A6", 5},
        {u"=A5+1", 4, u"=B6+1", 5},
        {u"=A5+1", 4, u"=A7+1", 5},
        {u"=A5+1", 4, u"=A4+1", 5},
        {u"=A5+A6", 4, u"=A6+A8", 5},
        {u"=SUM(A11:A15)", 10, u"=SUM(A12:A15)", 11},
        {u"=A15+1", 14, u"=A1+11", 15},
        {u"=A5+1", 4, u"=A6+1", 5, true},
        {u"=A5+1", 4, u"=A6+1", 5, false, 8},
        {u"=A1048576+1", 1048574, u"=A1048577+1", 1048575},
        // Too many moving rows to note: the ninth, not moved here, counts.
        {u"=A1+A2+A3+A4+A5+A6+A7+A8+B1", 0, u"=A2+A3+A4+A5+A6+A7+A8+A9+B1", 1},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // A column of each case's own, so that each text below meets the
        // one above it.
        const auto column = static_cast<int32_t>(2 + k);
        At(sheet1, c.aboveRow, column).SetFormula(c.above);
        WbLib::CCell& below = At(c.otherSheet ? sheet2 : sheet1, c.belowRow, column + c.columnsOver);
        below.SetFormula(c.below);
        EXPECT_EQ(Items(below), CompiledAlone(c.below, c.belowRow, column + c.columnsOver))
            << Utils::ToUtf8(c.above) << " then " << Utils::ToUtf8(c.below);
    }
}

// The engine reads a cell's own formula straight from its book's table;
// members of shared and array formulas go their owners' way. Both ways
// must give every formula the engine holds the same items.
TEST_F(CellLayer, TheEngineReadsEveryFormulaAsItsOwnerHoldsIt)
{
    // Own formulas first: the shared formula's entry of the table is then
    // not the one its index on the sheet names.
    At(sheet1, 0, 2).SetFormula(u"=A1+B1");
    At(sheet2, 0, 0).SetFormula(u"=Sheet1!C1*3");
    WbLib::CCell& model = At(sheet1, 5, 5);
    model.SetFormula(u"=G6*2");
    const Packed::CArray packed = model.PackedFormula();
    const std::vector<std::uint8_t> bytes(packed.data, packed.data + packed.length);
    auto shared = Spreadsheet::SharedPtr<Spreadsheet::SharedFormula>::Adopt(app->GetFactory().CreateSharedFormula());
    sheet1.GetSharedFormulas().Add(shared);
    shared->SetRange(_st_range({0, 0}, {3, 0}));
    dynamic_cast<WbLib::CSharedFormula<Spreadsheet::SharedFormula>&>(*shared).SetPackedFormula(bytes.data(),
                                                                                               uint32_t(bytes.size()));
    At(sheet1, 3, 0).SetSharedFormula(Spreadsheet::Cell::NoIndex); // keeps the shared items as its own
    for (int32_t row = 0; row < 4; ++row)
        At(sheet1, row, 1).SetValue(double(row + 1));
    const std::uint16_t array = sheet1.GetArrayFormulas().Add(_st_range({0, 4}, {1, 4}));
    sheet1.GetArrayFormulas().Item(array)->SetFormula(u"=B1:B2*10");
    Calculate();

    int shown = 0;
    for (const CFormula* formula : impl.Engine().Formulas()) {
        const Packed::CArray owner = formula->PackedItems();
        const Packed::CArray engine = formula->PackedItemsIn(impl);
        ASSERT_GT(owner.length, 0u);
        EXPECT_EQ(std::vector<std::uint8_t>(engine.data, engine.data + engine.length),
                  std::vector<std::uint8_t>(owner.data, owner.data + owner.length))
            << "formula at row " << formula->Origin().row << ", column " << formula->Origin().column;
        ++shown;
    }
    EXPECT_GE(shown, 7);
    EXPECT_EQ(At(sheet1, 2, 0).Value(), _st_variant(6.0));
    EXPECT_EQ(At(sheet1, 3, 0).Value(), _st_variant(8.0));
    EXPECT_EQ(At(sheet2, 0, 0).Value(), _st_variant(9.0));
    EXPECT_EQ(At(sheet1, 1, 4).Value(), _st_variant(20.0));
}

// Letters and digits too long for a cell make a name, however many letters:
// the copy lookup must not take them for a cell nor overflow adding them up.
TEST_F(CellLayer, ALongWordEndingInDigitsIsANameNotACell)
{
    WbLib::CCell& cell = At(sheet1, 0, 0);
    cell.SetFormula(u"=ABCDEFGHIJKLMNOPQRSTUVWXYZ1+1");
    ASSERT_TRUE(cell.HasFormula());
    Calculate();
    EXPECT_EQ(cell.Value(), _st_variant(Spreadsheet::ErrorName));
    EXPECT_EQ(impl.CellEditText(cell), u"=ABCDEFGHIJKLMNOPQRSTUVWXYZ1+1");
}

TEST_F(CellLayer, TextThatDoesNotCompileLeavesNoFormula)
{
    WbLib::CCell& cell = At(sheet1, 0, 0);
    cell.SetFormula(u"=1+1");
    cell.SetFormula(u"=SUM(");
    EXPECT_FALSE(cell.HasFormula());
    EXPECT_NE(book->GetConsole().Text().find(u"Formula: =SUM("), std::u16string::npos);
}

TEST_F(CellLayer, MembersOfAnArrayFormulaRefuseEdits)
{
    const std::uint16_t index = sheet1.GetArrayFormulas().Add(_st_range({0, 0}, {2, 0}));
    Spreadsheet::ArrayFormula& array = *sheet1.GetArrayFormulas().Item(index);
    array.SetFormula(u"=SUM(B1:B3)");
    WbLib::CCell& member = At(sheet1, 1, 0);
    member.SetValue(5.0);
    const std::uint16_t before = member.FormulaIndex();
    EXPECT_TRUE(member.HasFormula());
    try {
        member.SetFormula(u"=1");
        FAIL() << "a member of an array formula took a formula";
    } catch (const Spreadsheet::Exception& refusal) {
        EXPECT_EQ(refusal.Message(), u"Can't change part of the array: Sheet1!A1:A3");
    }
    EXPECT_EQ(member.FormulaIndex(), before);
    EXPECT_EQ(member.Value(), _st_variant(5.0));
    EXPECT_EQ(impl.CellEditText(member), u"{=SUM(B1:B3)}");
}

TEST_F(CellLayer, AFormulaOnOneMemberOfASharedFormulaMakesItIndependent)
{
    for (int32_t row = 0; row < 3; ++row)
        At(sheet1, row, 1).SetValue(double(row + 1));
    // The compiled form of "=B1*2" at A1, as a book file would hand it over.
    WbLib::CCell& model = At(sheet1, 5, 5);
    model.SetFormula(u"=G6*2");
    const Packed::CArray packed = model.PackedFormula();
    const std::vector<std::uint8_t> bytes(packed.data, packed.data + packed.length);
    model.SetFormula(u"");

    auto shared = Spreadsheet::SharedPtr<Spreadsheet::SharedFormula>::Adopt(app->GetFactory().CreateSharedFormula());
    sheet1.GetSharedFormulas().Add(shared);
    shared->SetRange(_st_range({0, 0}, {2, 0}));
    dynamic_cast<WbLib::CSharedFormula<Spreadsheet::SharedFormula>&>(*shared).SetPackedFormula(bytes.data(),
                                                                                               uint32_t(bytes.size()));
    Calculate();
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_TRUE(At(sheet1, row, 0).HasFormula());
        EXPECT_EQ(At(sheet1, row, 0).Value(), _st_variant(double(2 * (row + 1))));
    }
    EXPECT_EQ(impl.CellEditText(At(sheet1, 2, 0)), u"=B3*2");

    At(sheet1, 1, 0).SetFormula(u"=B2*10");
    Calculate();
    EXPECT_FALSE(At(sheet1, 1, 0).GetFlags() & Spreadsheet::Cell::UsesSharedFormula);
    EXPECT_EQ(At(sheet1, 1, 0).Value(), _st_variant(20.0));
    EXPECT_TRUE(At(sheet1, 2, 0).GetFlags() & Spreadsheet::Cell::UsesSharedFormula);
    EXPECT_EQ(At(sheet1, 2, 0).Value(), _st_variant(6.0));

    // Unlinked, a member keeps the shared formula as its own.
    At(sheet1, 0, 0).SetSharedFormula(Spreadsheet::Cell::NoIndex);
    EXPECT_TRUE(At(sheet1, 0, 0).HasFormula());
    EXPECT_EQ(impl.CellEditText(At(sheet1, 0, 0)), u"=B1*2");
}

TEST_F(CellLayer, PackedFormulasAttachWithoutCompiling)
{
    WbLib::CCell& source = At(sheet1, 0, 0);
    source.SetFormula(u"=B1+1");
    const Packed::CArray packed = source.PackedFormula();
    WbLib::CCell& target = At(sheet1, 3, 0);
    target.SetPackedFormula(packed.data, packed.length);
    At(sheet1, 3, 1).SetValue(4.0);
    Calculate();
    EXPECT_EQ(target.Value(), _st_variant(5.0));
    EXPECT_EQ(target.FormulaIndex(), source.FormulaIndex());
}

TEST_F(CellLayer, EditTextOfAValueReadsBackAsTheSameValue)
{
    const struct {
        _st_variant value;
        std::u16string_view text;
    } cases[] = {
        {1e-13, u"1E-13"},
        {1.23456789012345, u"1.23456789012345"},
        {0.5, u"0.5"},
        {42.0, u"42"},
        {u"text", u"text"},
        {_st_variant(), u""},
    };
    for (const auto& c : cases) {
        WbLib::CCell& cell = At(sheet1, 0, 0);
        cell.SetValue(c.value);
        EXPECT_EQ(impl.CellEditText(cell), c.text) << Utils::ToUtf8(c.text);
    }
}

// Formulas leave the engine with their owners, so calculating afterwards
// reads nothing that is gone.
TEST_F(CellLayer, RemovedOwnersLeaveTheEngine)
{
    At(sheet2, 0, 0).SetFormula(u"=Sheet1!A1+1");
    const std::uint16_t index = sheet2.GetArrayFormulas().Add(_st_range({2, 0}, {3, 0}));
    sheet2.GetArrayFormulas().Item(index)->SetFormula(u"=1");
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Local");
    sheet2.GetNames().Add(name);
    name->SetFormula(u"=2");
    auto bookName = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        app->GetFactory().CreateDefinedName(book->NewNameId()));
    bookName->SetName(u"Global");
    book->GetNames().Add(bookName);
    bookName->SetFormula(u"=3");
    At(sheet1, 0, 1).SetFormula(u"=4");
    ASSERT_EQ(impl.Engine().Formulas().size(), 5u);

    sheet2.GetArrayFormulas().Remove(sheet2.GetArrayFormulas().Item(index));
    book->GetNames().Remove(bookName->Identifier());
    bookName = nullptr;
    EXPECT_EQ(impl.Engine().Formulas().size(), 3u);
    name = nullptr;
    book->GetSheets().Remove(&sheet2);
    EXPECT_EQ(impl.Engine().Formulas().size(), 1u);
    Calculate();
    EXPECT_EQ(At(sheet1, 0, 1).Value(), _st_variant(4.0));
}

// Rows pushed past the end of the sheet by an insert take their formulas
// out of the engine; the formulas that stay keep calculating, and the cells
// that move keep theirs.
TEST_F(CellLayer, FormulasPushedOffTheSheetLeaveTheEngine)
{
    constexpr int32_t lastRow = 1048575;
    At(sheet1, 0, 0).SetValue(5.0);
    At(sheet1, 1, 0).SetFormula(u"=A1*2");              // moves down
    At(sheet1, lastRow - 2, 1).SetFormula(u"=A1+1");    // moves to the last row
    At(sheet1, lastRow - 1, 1).SetFormula(u"=A1+2");    // pushed off
    At(sheet1, lastRow, 1).SetFormula(u"=A1+3");        // pushed off
    At(sheet1, lastRow, 0).SetValue(7.0);               // pushed off
    Calculate();
    ASSERT_EQ(impl.Engine().Formulas().size(), 4u);

    sheet1.GetRows().InsertRange(0, 2);
    EXPECT_EQ(impl.Engine().Formulas().size(), 2u);
    EXPECT_EQ(sheet1.FindCell(lastRow, 0), nullptr);
    ASSERT_NE(sheet1.FindCell(lastRow, 1), nullptr);
    EXPECT_EQ(impl.CellEditText(At(sheet1, lastRow, 1)), u"=A3+1");
    EXPECT_EQ(impl.CellEditText(At(sheet1, 3, 0)), u"=A3*2");
    At(sheet1, 2, 0).SetValue(10.0);
    Calculate();
    EXPECT_EQ(At(sheet1, 3, 0).Value(), _st_variant(20.0));
    EXPECT_EQ(At(sheet1, lastRow, 1).Value(), _st_variant(11.0));

    // Columns pushed off the right edge do the same.
    At(sheet1, 0, 16383).SetFormula(u"=A3");
    Calculate();
    ASSERT_EQ(impl.Engine().Formulas().size(), 3u);
    sheet1.GetColumns().InsertRange(5, 1);
    EXPECT_EQ(impl.Engine().Formulas().size(), 2u);
    Calculate();
    EXPECT_EQ(At(sheet1, 3, 0).Value(), _st_variant(20.0));
}

// Removed rows and columns take their formulas out of the engine before any
// cell goes, and give their compiled formulas back; the formulas that move
// keep calculating.
TEST_F(CellLayer, FormulasOfRemovedRowsAndColumnsLeaveTheEngine)
{
    for (const bool rows : {true, false}) {
        auto& sheet = static_cast<Spreadsheet::Datasheet&>(AddSheet(rows ? u"Rows" : u"Columns"));
        // (row, column) along the removal, transposed for columns.
        const auto at = [&](int32_t along, int32_t across) -> WbLib::CCell& {
            return rows ? At(sheet, along, across) : At(sheet, across, along);
        };
        const std::u16string name = rows ? u"Rows" : u"Columns";
        at(0, 0).SetValue(5.0);
        at(1, 1).SetFormula(u"=A1*2");
        at(2, 1).SetFormula(u"=A1+1000"); // goes
        at(3, 1).SetFormula(u"=A1*3");
        at(0, 2).SetFormula(rows ? u"=SUM(B2:B4)" : u"=SUM(B2:D2)");
        const std::size_t formulas = impl.Engine().Formulas().size();
        const std::uint32_t entries = impl.FormulaTable().Count();
        Calculate();

        if (rows)
            sheet.GetRows().RemoveRange(2, 1);
        else
            sheet.GetColumns().RemoveRange(2, 1);
        EXPECT_EQ(impl.Engine().Formulas().size(), formulas - 1) << Utils::ToUtf8(name);
        EXPECT_EQ(impl.FormulaTable().Count(), entries - 1) << Utils::ToUtf8(name);
        at(0, 0).SetValue(7.0);
        Calculate();
        EXPECT_EQ(at(1, 1).Value(), _st_variant(14.0)) << Utils::ToUtf8(name);
        EXPECT_EQ(at(2, 1).Value(), _st_variant(21.0)) << Utils::ToUtf8(name);
        EXPECT_EQ(at(0, 2).Value(), _st_variant(35.0)) << Utils::ToUtf8(name);
        EXPECT_EQ(impl.CellEditText(at(0, 2)), rows ? u"=SUM(B2:B3)" : u"=SUM(B2:C2)");
    }
}

// A cell's formula object is found from a handle the cell keeps; objects of
// cells that went, in this book or in another one closed meanwhile, serve
// the formulas made later. Enough of them to fill more than one block of
// objects, so that handles past the first block are read too.
TEST_F(CellLayer, FormulaObjectsOfGoneCellsServeLaterFormulas)
{
    constexpr int32_t rows = 5000;
    constexpr int32_t kept = 100;
    auto other = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    auto otherSheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        app->GetFactory().CreateDatasheet(other.Get(), 0));
    otherSheet->SetName(u"Other");
    other->GetSheets().Add(otherSheet.Get());
    for (int32_t row = 0; row < rows; ++row) {
        const std::u16string number = Utils::DecodeUtf8(std::to_string(row + 1));
        At(sheet1, row, 0).SetValue(double(row));
        At(sheet1, row, 1).SetFormula(u"=A" + number + u"*2");
        At(*otherSheet, row, 0).SetValue(double(row));
        At(*otherSheet, row, 1).SetFormula(u"=A" + number + u"+1");
    }
    Calculate();
    other->Calculate(true, Spreadsheet::Book::NoSheet);
    ASSERT_EQ(At(*otherSheet, rows - 1, 1).Value(), _st_variant(double(rows)));

    // The other book closes while this one stays open, and this one loses
    // most of its formula rows.
    otherSheet = nullptr;
    other = nullptr;
    sheet1.GetRows().RemoveRange(kept, rows - kept);
    // New formulas read the old ones, which keep their readers.
    for (int32_t row = 0; row < rows; ++row) {
        const std::u16string number = Utils::DecodeUtf8(std::to_string(row % kept + 1));
        At(sheet1, row, 2).SetFormula(u"=B" + number + u"+1");
    }
    At(sheet1, 0, 0).SetValue(1000.0);
    Calculate();

    std::set<const CFormula*> objects;
    for (int32_t row = 0; row < rows; ++row) {
        const WbLib::CCell& cell = At(sheet1, row, 2);
        objects.insert(cell.FormulaObject());
        const double read = row % kept == 0 ? 1000.0 : double(row % kept);
        ASSERT_EQ(cell.Value(), _st_variant(read * 2 + 1)) << row;
        ASSERT_EQ(impl.CellEditText(cell), u"=B" + Utils::DecodeUtf8(std::to_string(row % kept + 1)) + u"+1") << row;
    }
    for (int32_t row = 0; row < kept; ++row)
        objects.insert(At(sheet1, row, 1).FormulaObject());
    EXPECT_EQ(objects.size(), std::size_t(rows + kept));
}

} // namespace WorkbookTest
