/*
 * Tests the objects behind formulas: defined names, shared formulas, expressions and the
 * calculation mode. The fixture builds a book with one datasheet, and the tests change these
 * objects through their collections or setters. Event logs, subscribed before the changes they
 * count, show that setting an equal value is silent. The shared-formula test is one long sequence
 * in which each step starts from the range the previous one left.
 */
#include "BookTestSupport.h"
#include "foundation/Utf.h"
#include "model/BookEvents.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/SharedFormulas.h"
#include "model/Sheets.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

class FormulaFixture : public ::testing::Test, public ApplicationFixture {
protected:
    // The sheet is kept as a plain pointer. Once the local smart pointer is gone, it is the book's
    // sheet collection that keeps the datasheet alive, so it is valid only while it stays in the
    // book.
    FormulaFixture() : book(SharedPtr<Book>::Adopt(new Book))
    {
        auto created = SharedPtr<Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 1));
        created->SetName(u"Data");
        book->GetSheets().Add(created.Get());
        sheet = created.Get();
    }

    // Makes a name that belongs to no collection yet; its owner and book come only with
    // Names::Add.
    SharedPtr<DefinedName> Name(std::uint16_t id, const std::u16string& text)
    {
        auto name = SharedPtr<DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id));
        name->SetName(text);
        return name;
    }

    SharedPtr<Book> book;
    Datasheet* sheet = nullptr;
};

TEST_F(FormulaFixture, NamesAreFoundByIdentifierAndByTextIgnoringCase)
{
    Names& names = book->GetNames();
    EventLog log;
    log.Subscribe(&names);
    names.Add(Name(5, u"Total"));
    names.Add(Name(3, u"TOTAL"));
    EXPECT_EQ(names.Find(u"total")->Identifier(), 3) << "the lower identifier wins";
    EXPECT_EQ(names.Find(u"Missing"), nullptr);
    EXPECT_EQ(names.ItemById(5)->Owner(), &names);
    EXPECT_EQ(names.ItemById(5)->GetBook(), book.Get());

    // Identifier 5 is taken, so this replaces "Total" instead of adding a third name. The count
    // stays at 2, yet the added event fires again, which makes 3 in all.
    names.Add(Name(5, u"Replacement"));
    EXPECT_EQ(names.ItemById(5)->Name(), u"Replacement");
    EXPECT_EQ(names.Count(), 2u);
    EXPECT_EQ(log.Count(EventTypes::Names_NameAdded), 3);

    EXPECT_EQ(names.SheetIndex(), Names::BookScope);
    EXPECT_EQ(sheet->GetNames().SheetIndex(), sheet->SheetIndex());
    // The book's own names go no higher than 5, so a highest identifier of 9 can only come from
    // the sheet's collection.
    sheet->GetNames().Add(Name(9, u"Local"));
    EXPECT_EQ(book->HighestNameId(), 9u) << "the book hears of sheet-local names too";
}

// A name whose text is a built-in name's is that built-in name however it
// is added or renamed: the prefixed text every file format writes and the
// built-in flag; it is found by either text. Texts that only look alike
// stay as they are.
TEST_F(FormulaFixture, BuiltInNamesTakeTheirPrefixWhereverTheyAreAdded)
{
    // Each case gives the text added, the text the name must then hold, and the flag. Matching
    // ignores case but restores the standard spelling. The last three stay as they are: one letter
    // too many, a prefix before an unknown name, and a prefix with nothing after it.
    const struct {
        const char16_t* text;
        const char16_t* held;
        bool builtIn;
    } cases[] = {
        {u"Print_Area", u"_xlnm.Print_Area", true},
        {u"print_titles", u"_xlnm.Print_Titles", true},
        {u"_XLNM.criteria", u"_xlnm.Criteria", true},
        {u"_FilterDatabase", u"_xlnm._FilterDatabase", true},
        {u"Print_Areas", u"Print_Areas", false},
        {u"_xlnm.Total", u"_xlnm.Total", false},
        {u"_xlnm.", u"_xlnm.", false},
    };
    // Incremented before use, so the seven cases take identifiers 21 to 27 and none replaces
    // another.
    std::uint16_t id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.text));
        Names& names = sheet->GetNames();
        names.Add(Name(++id, c.text));
        const DefinedName* added = names.ItemById(id);
        EXPECT_EQ(added->Name(), c.held);
        EXPECT_EQ(added->builtIn, c.builtIn);
        EXPECT_EQ(names.Find(c.text), added);
        EXPECT_EQ(names.Find(c.held), added);
    }
    // Renamed into a built-in name's text, a name becomes that name.
    book->GetNames().Add(Name(40, u"Area"));
    // The name is already in the collection when it is renamed, so look-ups by text must follow
    // the change: the new text finds it and the old one does not.
    book->GetNames().ItemById(40)->SetName(u"PRINT_AREA");
    EXPECT_EQ(book->GetNames().ItemById(40)->Name(), u"_xlnm.Print_Area");
    EXPECT_TRUE(book->GetNames().ItemById(40)->builtIn);
    EXPECT_EQ(book->GetNames().Find(u"Print_Area"), book->GetNames().ItemById(40));
    EXPECT_EQ(book->GetNames().Find(u"Area"), nullptr);
    // Renamed back, it is a user's name again, flag and all; a loaded
    // name's flag stays while its text stays a built-in one.
    book->GetNames().ItemById(40)->SetName(u"Area");
    EXPECT_EQ(book->GetNames().ItemById(40)->Name(), u"Area");
    EXPECT_FALSE(book->GetNames().ItemById(40)->builtIn);
    EXPECT_EQ(book->GetNames().Find(u"Print_Area"), nullptr);
    EXPECT_EQ(book->GetNames().Find(u"Area"), book->GetNames().ItemById(40));
    // Goes from a user's name to one built-in name and straight on to another, now with the prefix
    // written out; the flag must survive the second change.
    book->GetNames().ItemById(40)->SetName(u"Criteria");
    book->GetNames().ItemById(40)->SetName(u"_xlnm.Extract");
    EXPECT_EQ(book->GetNames().ItemById(40)->Name(), u"_xlnm.Extract");
    EXPECT_TRUE(book->GetNames().ItemById(40)->builtIn);
}

TEST_F(FormulaFixture, SharedFormulaKeepsItsCellsThroughRowChanges)
{
    auto formula = SharedPtr<SharedFormula>::Adopt(app->GetFactory().CreateSharedFormula());
    formula->SetRange(_st_range({2, 0}, {9, 0})); // A3:A10
    formula->SetIndex(0);
    EXPECT_EQ(sheet->GetSharedFormulas().Add(formula), 0);
    // Rows and columns count from 0. A cell that does not exist counts as unbound, so the check
    // also works for rows just inserted.
    auto bound = [&](int32_t row) {
        const Cell* cell = sheet->FindCell(row, 0);
        return cell && cell->SharedFormulaIndex() == 0;
    };
    for (int32_t row = 2; row <= 9; ++row)
        EXPECT_TRUE(bound(row)) << row;

    // Removes one row at index 4: the last row moves from 9 to 8 and the eight members become
    // seven.
    sheet->GetRows().RemoveRange(4, 1); // row 5, inside the range
    EXPECT_EQ(formula->Range(), _st_range({2, 0}, {8, 0})) << "closes up";
    for (int32_t row = 2; row <= 8; ++row)
        EXPECT_TRUE(bound(row)) << "the surviving members keep their formula: " << row;

    // Two rows go in at index 4, so the old rows 4 to 8 become 6 to 10. The range covers the new
    // rows 4 and 5 as well, but their cells do not join the formula.
    sheet->GetRows().InsertRange(4, 2); // inside: stretches over the new rows
    EXPECT_EQ(formula->Range(), _st_range({2, 0}, {10, 0}));
    EXPECT_FALSE(bound(4)) << "inserted cells stay empty";
    EXPECT_FALSE(bound(5));
    for (int32_t row : {2, 3, 6, 7, 8, 9, 10})
        EXPECT_TRUE(bound(row)) << row;

    sheet->GetRows().InsertRange(0, 2);
    EXPECT_EQ(formula->Range(), _st_range({4, 0}, {12, 0}));
    sheet->GetRows().RemoveRange(0, 1);
    EXPECT_EQ(formula->Range(), _st_range({3, 0}, {11, 0})) << "moves up with its rows";
    // Rows 2 and 3 go, while the range is 3 to 11. It loses its first row, and the remaining rows
    // 4 to 11 move up by two to 2 to 9.
    sheet->GetRows().RemoveRange(2, 2); // its first row and the one before it
    EXPECT_EQ(formula->Range(), _st_range({2, 0}, {9, 0}));
    EXPECT_TRUE(bound(2));
    // Takes out rows 1 to 20, which covers the whole range 2 to 9; the range then becomes invalid
    // instead of shrinking to some leftover cell.
    sheet->GetRows().RemoveRange(1, 20);
    EXPECT_FALSE(formula->Range().IsValid()) << "all its rows are gone";
}

// Notes whether the compiled form was dropped before the first event. The expression does not
// count events itself: a listener must raise eventsSeen from outside.
class CountingExpression : public Expression {
public:
    void DropCompiled() override { droppedBeforeEvent = eventsSeen == 0; ++drops; }
    int drops = 0;
    int eventsSeen = 0;
    bool droppedBeforeEvent = false;
};

// Makes the model create counting expressions wherever it asks the factory for one.
class ExpressionFactory : public Factory {
public:
    Expression* CreateExpression() override { return new CountingExpression; }
};

TEST_F(FormulaFixture, ExpressionsAnnounceOnlyChanges)
{
    // Must come before the first Add: the static_cast of Item(1) below is valid only for
    // expressions made by this factory.
    app->SetFactory(MakeShared<ExpressionFactory>());
    auto fresh = SharedPtr<Book>::Adopt(new Book);
    Expressions& expressions = fresh->GetExpressions();
    EXPECT_EQ(expressions.Add(), 0);
    EXPECT_EQ(expressions.Add(), 1);
    auto* expression = static_cast<CountingExpression*>(expressions.Item(1).Get());
    EXPECT_EQ(expression->Index(), 1);
    EXPECT_EQ(expression->Owner(), fresh.Get());

    // Raises the watched expression's counter before passing the event on, so a drop that came
    // after the event would find eventsSeen above 0.
    struct Log : EventLog {
        CountingExpression* watched = nullptr;
        void OnEventFired(const EventService::CEvent& event) override
        {
            ++watched->eventsSeen;
            EventLog::OnEventFired(event);
        }
    } log;
    // Set before subscribing, because the handler uses this pointer without a null check.
    log.watched = expression;
    log.Subscribe(expression);
    expression->SetFormula(u"=A1");
    // The same text again: no second event and no second drop.
    expression->SetFormula(u"=A1");
    EXPECT_EQ(log.Count(EventTypes::Expression_FormulaChanged), 1);
    EXPECT_EQ(expression->drops, 1);
    // The drop has to come first, so that a listener reacting to the event does not meet the form
    // compiled from the old formula.
    EXPECT_TRUE(expression->droppedBeforeEvent);
    expression->SetValue(_st_variant(2.0));
    expression->SetValue(_st_variant(2.0));
    EXPECT_EQ(log.Count(EventTypes::Expression_ValueChanged), 1);
}

TEST_F(FormulaFixture, CalculationModeChangesAreAnnounced)
{
    EventLog log;
    CalculationProperties& properties = book->GetCalculationProperties();
    log.Subscribe(&properties);
    EXPECT_EQ(properties.Calculation(), CalculationProperties::Automatic);
    // Automatic is already the mode, so only the change to Manual counts.
    properties.SetCalculation(CalculationProperties::Automatic);
    properties.SetCalculation(CalculationProperties::Manual);
    EXPECT_EQ(log.Count(EventTypes::CalculationProperties_Changed), 1);
}

} // namespace
