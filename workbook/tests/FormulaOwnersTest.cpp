#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Names.h"

#include <algorithm>
#include <cstring>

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
    const std::uint16_t first = table.Intern(a, 3);
    EXPECT_EQ(table.Intern(b, 3), first + 1);
    EXPECT_EQ(table.Intern(a, 3), first);
    EXPECT_EQ(table.Intern(a, 2), first + 2); // a prefix is another formula
    const Packed::CArray entry = table.Lookup(first);
    ASSERT_EQ(entry.length, 3u);
    EXPECT_EQ(std::memcmp(entry.data, a, 3), 0);
    EXPECT_EQ(table.Lookup(3).length, 0u);
    EXPECT_EQ(table.Lookup(CPackedFormulaTable::NoFormula).data, nullptr);
}

// The identifier 0xFFFF means "no formula": the 65,536th distinct formula is
// refused and the table stays as it was.
TEST(PackedFormulaTable, AFullTableRefusesANewFormula)
{
    CPackedFormulaTable table;
    for (std::uint32_t n = 0; n < CPackedFormulaTable::Capacity; ++n) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &n, 4);
        ASSERT_EQ(table.Intern(bytes, 4), n);
    }
    const std::uint8_t more[] = {0xAB, 0xCD, 0xEF, 0x01, 0x02};
    EXPECT_THROW(table.Intern(more, 5), Spreadsheet::Exception);
    EXPECT_EQ(table.Count(), CPackedFormulaTable::Capacity);
    const std::uint32_t old = 77;
    std::uint8_t known[4];
    std::memcpy(known, &old, 4);
    EXPECT_EQ(table.Intern(known, 4), 77);
    EXPECT_EQ(table.Lookup(0xFFFE).length, 4u);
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
    column.SetFormula(u"={5,6,7}");
    Calculate();
    EXPECT_EQ(ValueAt(0, 4), _st_variant(5.0));
    EXPECT_EQ(ValueAt(1, 4), _st_variant(6.0));
    EXPECT_EQ(ValueAt(2, 4), _st_variant(7.0));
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

} // namespace WorkbookTest
