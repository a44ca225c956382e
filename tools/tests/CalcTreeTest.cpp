// The calculation inspector over a real layered book: the tree of a cell's
// formula, what each call evaluates to, ranges expanding into cells, and
// the book's closing.

#include "tools/ToolWindowCalcTree.h"

#include "tools/tests/DialogTestSupport.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Color.h"
#include "model/Datasheet.h"
#include "tools/GoToDialog.h"
#include "controls/ControlVba.h"
#include "proxies/ControlProxyFactory.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/vba/Tree.h"
#include "foundation/Utf.h"
#include "workbook/Factory.h"
#include "workbook/extractors/Editing.h"

#include <gtest/gtest.h>

namespace {

namespace M = Spreadsheet::Vba::Controls;

// Puts 1, 2 and 3 in A1:A3 and 10 in B1 of a single sheet, then opens the book under a fresh
// application. The results the tests expect come from these cells: SUM(A1:A3)*2 is 6*2 = 12, for
// example. Inspect puts a formula in D1 and returns the tree's root, and Children and Child walk
// down from there.
class InspectorBook : public ::testing::Test {
protected:
    InspectorBook() : app(new Spreadsheet::Application)
    {
        // The application has to be installed before the fixture gives up its own reference on the
        // next line. From then on the raw pointer is good only while the application stays
        // installed, which the destructor ends.
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        // The factory comes before everything else, since the book, the sheet, and later the names
        // and tables are made through it.
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 0));
        sheet->SetName(u"Sheet1");
        book->GetSheets().Add(sheet.Get());
        book->Open();
        // Rows and columns count from 0, row first: rows 0 to 2 of column 0 are A1:A3 and get 1, 2
        // and 3.
        for (int row = 0; row < 3; ++row)
            sheet->GetCell(row, 0, true)->SetValue(_st_variant(row + 1.0));
        // Row 0, column 1 is B1.
        sheet->GetCell(0, 1, true)->SetValue(_st_variant(10.0));
    }
    // The sheet and the book are let go while the application is still installed. The inspector is
    // a member, so it is destroyed only after this body has run.
    ~InspectorBook() override
    {
        sheet = nullptr;
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // A formula in D1, inspected; the root item.
    M::TreeItem* Inspect(const std::u16string& formula)
    {
        // Row 0, column 3 is D1, the same cell on every call, so a second call in a test replaces
        // the first formula.
        Spreadsheet::Cell* cell = sheet->GetCell(0, 3, true);
        cell->SetFormula(formula);
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        inspector.Inspect(book.Get(), _st_ref(0, 0, 3));
        // The place inspected is the same D1 each time, so the tree is told to read the book again
        // and show the formula just set. Take item pointers afresh after each call instead of
        // keeping those of an earlier one.
        inspector.Reload();
        M::TreeItems& roots = inspector.TreeModel().Items();
        return roots.Count() ? roots.Item(0).Get() : nullptr;
    }
    // Reads one column of an item, with an unset value giving empty text. Column 0 is the
    // expression or address, 1 the sheet, 2 the formula's number (a table's id on a table
    // expression) and 3 the formula or the result.
    static std::u16string Column(const M::TreeItem& item, std::uint32_t column)
    {
        return item.Value(column).IsEmpty() ? std::u16string() : item.Value(column).ToString();
    }
    // Does not expand the item, so Children has to be called on it first.
    static M::TreeItem& Child(M::TreeItem& item, unsigned index) { return *item.Children().Item(index); }
    // The texts of an item's children, expanding it first.
    static std::vector<std::u16string> Children(M::TreeItem& item)
    {
        // Some tests call this function and drop the texts: they want only the expansion, after
        // which Child can reach the items below.
        item.SetExpanded(true);
        std::vector<std::u16string> texts;
        for (unsigned i = 0; i < item.Children().Count(); ++i)
            texts.push_back(Column(Child(item, i), 0));
        return texts;
    }

    // Not an owning pointer: the constructor releases the fixture's reference.
    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> sheet;
    Tools::CCalcInspectorDlg inspector;
};

TEST_F(InspectorBook, ACellWithoutAFormulaShowsAnEmptyTree)
{
    // A1 holds the plain number 1, so there is a value but no formula to show.
    inspector.Inspect(book.Get(), _st_ref(0, 0, 0));
    EXPECT_EQ(inspector.TreeModel().Items().Count(), 0u);
    // Row 40, column 40 is AO41, a cell the fixture never made.
    inspector.Inspect(book.Get(), _st_ref(0, 40, 40));
    EXPECT_EQ(inspector.TreeModel().Items().Count(), 0u);
}

TEST_F(InspectorBook, AFormulaExpandsIntoItsCallsAndTheirResults)
{
    // The root stands for the cell and shows its formula with the equals sign. The one child below
    // it is the expression without the sign, and shows the result.
    M::TreeItem* root = Inspect(u"=SUM(A1:A3)*2");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Column(*root, 0), u"D1");
    EXPECT_EQ(Column(*root, 1), u"Sheet1");
    EXPECT_EQ(Column(*root, 3), u"=SUM(A1:A3)*2");
    ASSERT_EQ(Children(*root), std::vector<std::u16string>{u"SUM(A1:A3)*2"});
    M::TreeItem& product = Child(*root, 0);
    // SUM(A1:A3) is 1+2+3 = 6, and 6*2 = 12.
    EXPECT_EQ(Column(product, 3), u"12");
    ASSERT_EQ(Children(product), (std::vector<std::u16string>{u"SUM(A1:A3)", u"2"}));
    M::TreeItem& sum = Child(product, 0);
    EXPECT_EQ(Column(sum, 3), u"6");
    ASSERT_EQ(Children(sum), std::vector<std::u16string>{u"A1:A3"});
    // A range expands once more, into one item for each of its cells.
    EXPECT_EQ(Children(Child(sum, 0)), (std::vector<std::u16string>{u"A1", u"A2", u"A3"}));
    // Index 2 is A3, which holds 3.
    EXPECT_EQ(Column(Child(Child(sum, 0), 2), 3), u"3");
}

TEST_F(InspectorBook, OperandsAndOperatorsReadAsWritten)
{
    // With A1:A3 as 1, 2, 3 and B1 as 10, A1-B1 is -9, (A1+A2)*A3 is 3*3 = 9 and B1% is 0.1. A
    // text operand shows in single quotes while its result has none, and parentheses that matter
    // to the order are kept.
    const struct {
        const char16_t* formula;
        const char16_t* shown;
        const char16_t* result;
    } cases[] = {
        {u"=\"x\"&\"y\"", u"'x'&'y'", u"xy"},
        {u"=-A1", u"-A1", u"-1"},
        {u"=A1-B1", u"A1-B1", u"-9"},
        {u"=(A1+A2)*A3", u"(A1+A2)*A3", u"9"},
        {u"=B1%", u"B1%", u"0.1"},
    };
    for (const auto& c : cases) {
        M::TreeItem* root = Inspect(c.formula);
        ASSERT_NE(root, nullptr) << Utils::ToUtf8(c.formula);
        // Called for the expansion alone; the child is read below.
        Children(*root);
        ASSERT_EQ(root->Children().Count(), 1u);
        EXPECT_EQ(Column(Child(*root, 0), 0), c.shown);
        EXPECT_EQ(Column(Child(*root, 0), 3), c.result);
    }
}

TEST_F(InspectorBook, ADefinedNameShowsItsFormulaAndExpandsIntoIt)
{
    // Rate is A2*10 = 2*10 = 20, so Rate+1 gives 21.
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(5));
    name->SetName(u"Rate");
    book->GetNames().Add(name);
    name->SetFormula(u"=Sheet1!$A$2*10");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    M::TreeItem* root = Inspect(u"=Rate+1");
    ASSERT_NE(root, nullptr);
    Children(*root);
    M::TreeItem& sum = Child(*root, 0);
    EXPECT_EQ(Column(sum, 0), u"Rate+1");
    EXPECT_EQ(Column(sum, 3), u"21");
    M::TreeItem& rate = Child(sum, 0);
    EXPECT_EQ(Column(rate, 0), u"Rate");
    // A name shows its value and then its formula in the same column, which is why the equals sign
    // follows 20 directly.
    EXPECT_EQ(Column(rate, 3), u"20=Sheet1!$A$2*10");
    // The expression below the name leaves out the sheet that its formula spells out.
    EXPECT_EQ(Children(rate), std::vector<std::u16string>{u"$A$2*10"});
}

TEST_F(InspectorBook, AnArrayFormulaShowsItsCellsEachWithItsOwnEvaluation)
{
    // {=A1:A3*B1} over F1:F3: each cell takes its row of the product.
    SpreadsheetExtractors::SetArrayFormula(_st_ref(0, _st_range({0, 5}, {2, 5})), *book, u"=A1:A3*B1");
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    // Row 1, column 5 is F2, the middle cell. Asking for any one cell of the array still gives a
    // single root for the whole of F1:F3.
    inspector.Inspect(book.Get(), _st_ref(0, 1, 5));
    ASSERT_EQ(inspector.TreeModel().Items().Count(), 1u);
    M::TreeItem& array = *inspector.TreeModel().Items().Item(0);
    EXPECT_EQ(Column(array, 0), u"{F1:F3}");
    EXPECT_EQ(Column(array, 1), u"Sheet1");
    EXPECT_FALSE(Column(array, 2).empty()); // the engine's number of the formula
    // Compares addresses: the array's own item is the selected one after Inspect, not the item of
    // F2.
    EXPECT_EQ(inspector.TreeModel().SelectedItem(), &array);
    ASSERT_EQ(Children(array), (std::vector<std::u16string>{u"F1", u"F2", u"F3"}));
    M::TreeItem& second = Child(array, 1);
    // The cells belong to one formula, so they carry the number of the array.
    EXPECT_EQ(Column(second, 2), Column(array, 2));
    EXPECT_EQ(Column(second, 3), u"=A1:A3*B1 x {F1:F3}");
    ASSERT_EQ(Children(second).size(), 1u);
    EXPECT_EQ(Column(Child(second, 0), 0), u"A1:A3*B1");
    EXPECT_EQ(Column(Child(second, 0), 3), u"20"); // A2 * B1
    // Expands F3, whose own evaluation is A3*B1 = 3*10 = 30.
    Children(Child(array, 2));
    EXPECT_EQ(Column(Child(Child(array, 2), 0), 3), u"30");

    // Go To a cell of the array selects that cell's item.
    EXPECT_TRUE(inspector.SelectTopItemOf(_st_ref(0, 2, 5)));
    // Row 2, column 5 is F3, the third child of the array.
    EXPECT_EQ(inspector.TreeModel().SelectedItem(), &Child(array, 2));
}

TEST_F(InspectorBook, TheNumberColumnShowsTheEnginesFormulaNumber)
{
    M::TreeItem* first = Inspect(u"=A1*2");
    ASSERT_NE(first, nullptr);
    // Kept as text, not through the item, because the next Inspect fills the tree again.
    const std::u16string number = Column(*first, 2);
    EXPECT_FALSE(number.empty());
    // Another formula is another number; plain cells and constants have none.
    sheet->GetCell(1, 3, true)->SetFormula(u"=A2*3");
    // D1 now adds a constant cell, A1, and a formula cell, D2, so one tree shows both an operand
    // without a number and one with a number.
    M::TreeItem* root = Inspect(u"=A1+D2");
    ASSERT_NE(root, nullptr);
    Children(*root);
    M::TreeItem& sum = Child(*root, 0);
    // The expression inside D1 has no number of its own; the number stands on the root, the item
    // of the cell.
    EXPECT_TRUE(Column(sum, 2).empty());
    EXPECT_TRUE(Column(Child(sum, 0), 2).empty());
    EXPECT_FALSE(Column(Child(sum, 1), 2).empty());
    // D2 and D1 hold different formulas, so their numbers differ.
    EXPECT_NE(Column(Child(sum, 1), 2), Column(*root, 2));
}

TEST_F(InspectorBook, ATableExpressionShowsWhatItStandsForAndExpandsIntoItsCells)
{
    // Table1 over A1:B3: a header row, then the numbers 2 and 3 in "Col".
    auto table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
    table->SetName(u"Table1");
    // This id is what the number column shows for the table expression below.
    table->id = 4;
    table->SetRange(u"A1:B3");
    table->SetOwner(sheet.Get());
    // The columns go in from left to right over A1:B3, so "Key" is column A and "Col" is column B.
    for (const char16_t* column : {u"Key", u"Col"}) {
        auto added = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn());
        added->SetName(column);
        table->GetColumns().Add(added);
    }
    sheet->GetTables().Insert(table);
    sheet->GetCell(1, 1, true)->SetValue(_st_variant(2.0));
    sheet->GetCell(2, 1, true)->SetValue(_st_variant(3.0));
    M::TreeItem* root = Inspect(u"=SUM(Table1[Col])");
    ASSERT_NE(root, nullptr);
    Children(*root);
    M::TreeItem& sum = Child(*root, 0);
    // The data rows of "Col" are B2 and B3: 2+3 = 5.
    EXPECT_EQ(Column(sum, 3), u"5");
    ASSERT_EQ(Children(sum), std::vector<std::u16string>{u"Table1[Col]"});
    M::TreeItem& expression = Child(sum, 0);
    EXPECT_EQ(Column(expression, 1), u"Sheet1");
    EXPECT_EQ(Column(expression, 2), u"4");
    // The range the expression stands for comes first, without the header cell B1, then the
    // expression as written.
    EXPECT_EQ(Column(expression, 3), u"B2:B3=Table1[Col]");
    EXPECT_EQ(Children(expression), (std::vector<std::u16string>{u"B2", u"B3"}));
}

TEST_F(InspectorBook, GoToSelectsTheTopItemOfTheCellEntered)
{
    // Must be in place before the command opens the Go To dialog, whose window then comes from
    // this maker.
    dialog_test::CScriptedWindows windows;
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    M::TreeItem* root = Inspect(u"=A1*2");
    ASSERT_NE(root, nullptr);
    Children(*root);
    // Row 5, column 5 is F6, which has no top item in this tree.
    EXPECT_FALSE(inspector.SelectTopItemOf(_st_ref(0, 5, 5)));

    // The selected cell item's place fills the box; the user types another.
    M::TreeItem& a1 = Child(Child(*root, 0), 0);
    // The path runs from D1 to A1*2 and on to its first operand.
    ASSERT_EQ(Column(a1, 0), u"A1");
    inspector.TreeModel().SetSelectedItem(&a1);
    // Set before the command runs, because a window takes its copy of the script when it is made.
    windows.modalScript = [](dialog_test::CScriptedWindow& w) {
        EXPECT_EQ(w.Title(), u"Go To ...");
        w.Headless().FocusIn(nullptr);
        // Select what is there, then type over it.
        w.Headless().KeyDown(0x41, {true, false});
        for (char16_t c : std::u16string(u"D1"))
            w.Headless().Char(c);
        // Key 13 is Enter, which presses Go and so ends the dialog.
        w.Headless().KeyDown(13);
    };
    // The modal run plays the script inside this call, so the selection has already changed when
    // it returns.
    inspector.OnCommand(u"qvrCmd.CalcInspector.GoTo");
    ASSERT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(inspector.TreeModel().SelectedItem(), root);
    // The fixture's destructor does not take the proxy factory off, so the test that installed it
    // does.
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
}

TEST_F(InspectorBook, ChangedCellsShowInRed)
{
    // Both flags are set by hand, so the outcome does not depend on what filling the cells left in
    // them.
    sheet->GetCell(1, 0, true)->SetModified(true);
    sheet->GetCell(0, 0, true)->SetModified(false);
    M::TreeItem* root = Inspect(u"=SUM(A1:A2)");
    ASSERT_NE(root, nullptr);
    Children(*root);
    M::TreeItem& range = Child(Child(*root, 0), 0);
    Children(range);
    // The second cell, A2, is the changed one; 255 is full red, with red in the lowest byte.
    EXPECT_EQ(Child(range, 1).TextColor().Clr, 255u);
    EXPECT_NE(Child(range, 0).TextColor().Clr, 255u);
}

TEST_F(InspectorBook, AVeryLongFormulaIsDecodedWhole)
{
    // The formula is A1 followed by 300 more terms, 301 operands in all.
    std::u16string formula = u"=A1";
    for (int i = 0; i < 300; ++i)
        formula += u"+A1";
    // 301 operands and one folded call: more than the old 500-item cut
    // would take once the parts are counted with their calls.
    const auto top = Tools::CalcInspector::DecodeFormula(*book, formula, 0);
    ASSERT_NE(top, nullptr);
    // The chain of additions is one call with 301 arguments. Kept as nested pairs, the top call
    // would have only two.
    EXPECT_EQ(top->arguments.size(), 301u);
}

TEST_F(InspectorBook, TheBooksClosingEmptiesTheTreeAndClosesTheWindow)
{
    // Declared before the tool, so that the windows' clock and log outlive the dialog that owns
    // the window.
    dialog_test::CScriptedWindows windows;
    Tools::CCalcInspector tool;
    sheet->GetCell(0, 3, true)->SetFormula(u"=A1*2");
    tool.ShowCalcInspector(book.Get(), _st_ref(0, 0, 3));
    ASSERT_NE(tool.Dialog(), nullptr);
    ASSERT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(windows.made[0]->Title(), u"Evaluate Formula");
    EXPECT_EQ(tool.Dialog()->TreeModel().Items().Count(), 1u);
    // Clears the modified state that filling the cells may have set, so that Close has no unsaved
    // changes to deal with.
    book->SetModified(false, false);
    ASSERT_TRUE(book->Close());
    // The tree and the book pointer are cleared during Close itself, while the window waits for
    // its posted close.
    EXPECT_EQ(tool.Dialog()->TreeModel().Items().Count(), 0u);
    EXPECT_EQ(tool.Dialog()->GetBook(), nullptr);
    // Stands in for the message loop, which would deliver the posted close.
    windows.made[0]->Headless().RunPostedClose();
    EXPECT_FALSE(windows.made[0]->HasHandle());
}

} // namespace
