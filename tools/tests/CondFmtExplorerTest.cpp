// The conditional-formatting explorer over a real layered book: the tree it
// fills, the rule texts, where its popup opens, Apply, and the book going.

#include "tools/ToolWindowCondFmtExplorer.h"

#include "tools/tests/DialogTestSupport.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/Sheets.h"
#include "model/vba/Tree.h"
#include "workbook/FormulaOwners.h"
#include "workbook/Factory.h"

#include <gtest/gtest.h>

namespace {

namespace CF = Spreadsheet::ConditionalFormatting;
namespace CFR = Spreadsheet::ConditionalFormatting::Rules;
namespace M = Spreadsheet::Vba::Controls;

// Opens a book with two sheets: "Plain" at index 0, which never gets a format, and "Rules" at
// index 1, where NewItem puts every format. Tests add a format with NewItem, give it rules with
// AddRule or AddCellIs, and then look at the rule texts or at the explorer's tree.
class ExplorerBook : public ::testing::Test {
protected:
    ExplorerBook() : app(new Spreadsheet::Application)
    {
        // Installed first, released second: the raw pointer then relies on the installed instance.
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        for (const char16_t* name : {u"Plain", u"Rules"}) {
            // The index passed is the number of sheets so far, 0 for "Plain" and then 1 for
            // "Rules".
            auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
                app->GetFactory().CreateDatasheet(book.Get(), book->GetSheets().Count()));
            sheet->SetName(name);
            book->GetSheets().Add(sheet.Get());
            sheets.push_back(sheet);
        }
        book->Open();
    }
    ~ExplorerBook() override
    {
        // The sheets and the book go while the application is still installed.
        sheets.clear();
        book = nullptr;
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // Makes a formula in the book's own list of expressions and returns a pointer that the caller
    // must not delete.
    Spreadsheet::Expression* Expr(const std::u16string& text)
    {
        const std::int32_t index = book->GetExpressions().Add();
        // The cast is to a reference, so an expression of another type throws std::bad_cast
        // instead of giving a null pointer.
        auto& expression = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>&>(
            *book->GetExpressions().Item(static_cast<unsigned>(index)));
        // Sheet 1 is "Rules", the sheet NewItem uses. It is set before the formula text, so it is
        // already known when the text is taken in.
        expression.SetSheet(1);
        expression.SetFormula(text);
        return &expression;
    }
    // Adds a format without rules to "Rules". The reference returned relies on the sheet's list to
    // keep the item, so do not use it once that list is cleared.
    CF::Item& NewItem(const char* ranges)
    {
        auto item = Spreadsheet::SharedPtr<CF::Item>::Adopt(app->GetFactory().CreateItem());
        item->Ranges().push_back(_st_range::FromText(ranges));
        sheets[1]->GetConditionalFormats().Add(item);
        return *item;
    }
    // Takes over the raw pointer from the factory and hands it to the item's rules; the reference
    // returned is good as long as the item keeps the rule. The format index and the priority are
    // set before the rule is added.
    template <class T>
    T& AddRule(CF::Item& item, T* created, std::uint16_t dxf, std::int32_t priority)
    {
        created->dxf = dxf;
        created->priority = priority;
        item.GetRules().Add(Spreadsheet::SharedPtr<CFR::Rule>::Adopt(created));
        return *created;
    }
    // A null text leaves that operand unset, which is not the same as an empty formula. The rule
    // always gets format 0 and priority 1.
    CFR::CellIs& AddCellIs(CF::Item& item, std::int32_t op, const char16_t* first, const char16_t* second)
    {
        auto& rule = AddRule(item, app->GetFactory().CreateCellIs(), 0, 1);
        rule.op = op;
        if (first)
            rule.SetFormula1(Expr(first));
        if (second)
            rule.SetFormula2(Expr(second));
        return rule;
    }
    std::u16string Text(const M::TreeItem& item, std::uint32_t column) const
    {
        return item.Value(column).IsEmpty() ? std::u16string() : item.Value(column).ToString();
    }

    Spreadsheet::Application* app;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Datasheet>> sheets;
};

TEST_F(ExplorerBook, RulesReadAsTheyTestTheCells)
{
    CF::Item& item = NewItem("A1:B3");
    const struct {
        std::int32_t op;
        const char16_t* first;
        const char16_t* second;
        const char16_t* text;
    } cases[] = {
        {CFR::CellIs::GreaterThan, u"=10", nullptr, u"Value > 10"},
        {CFR::CellIs::Between, u"=1", u"=5", u"Value BETWEEN 1 AND 5"},
        {CFR::CellIs::NotBetween, u"=1", nullptr, u"Value NOT BETWEEN 1 AND "},
        {CFR::CellIs::NotEqual, u"=\"x\"", nullptr, u"Value <> \"x\""},
        {42, u"=3", nullptr, u"Value ??? 3"},
        {CFR::CellIs::Equal, nullptr, nullptr, u"Value ="},
    };
    for (const auto& c : cases) {
        const CFR::CellIs& rule = AddCellIs(item, c.op, c.first, c.second);
        // Only the description is compared here; the full rows follow below.
        EXPECT_EQ(Tools::Impl::CondFmt::PublishRule(rule, *book)[0], c.text);
    }
    // Format 2 and priority 7 differ on purpose: the row gives the priority before the format, so
    // a swap would show.
    auto& text = AddRule(item, app->GetFactory().CreateContainsText(), 2, 7);
    text.text = u"abc";
    text.stopIfTrue = 1;
    EXPECT_EQ(Tools::Impl::CondFmt::PublishRule(text, *book),
              (std::array<std::u16string, 4>{u"Contains Text \"abc\"", u"+", u"7", u"2"}));
    // A data bar has no description and no stop mark here, yet its priority and format are still
    // filled in.
    auto& bar = AddRule(item, app->GetFactory().CreateDataBar(), 4, 9);
    EXPECT_EQ(Tools::Impl::CondFmt::PublishRule(bar, *book),
              (std::array<std::u16string, 4>{u"", u"", u"9", u"4"}));
}

TEST_F(ExplorerBook, TheTreeListsSheetsWithFormatsTheirRangesAndRules)
{
    Tools::CCondFmtExplorerDlg explorer;
    explorer.SetBook(book.Get());
    // Neither sheet has a format yet, and a sheet without formats gets no item.
    EXPECT_EQ(explorer.TreeModel().Items().Count(), 0u);
    // The explorer's popup is an application command bar.
    EXPECT_NE(app->GetCommandBars().Find(u"CondFmt.Explorer"), nullptr);

    CF::Item& item = NewItem("A1:B3");
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=10", nullptr);
    // The tree was filled before the format was added, so it has to be read again.
    explorer.Reload();
    M::TreeItems& roots = explorer.TreeModel().Items();
    // One root for two sheets: "Plain" is left out.
    ASSERT_EQ(roots.Count(), 1u);
    M::TreeItem& sheetItem = *roots.Item(0);
    EXPECT_EQ(Text(sheetItem, 0), u"Rules");
    ASSERT_EQ(sheetItem.Children().Count(), 1u);
    M::TreeItem& rangeItem = *sheetItem.Children().Item(0);
    EXPECT_EQ(Text(rangeItem, 0), u"A1:B3");
    ASSERT_EQ(rangeItem.Children().Count(), 1u);
    M::TreeItem& ruleItem = *rangeItem.Children().Item(0);
    EXPECT_EQ(Text(ruleItem, 0), u"Value > 10");

    // The popup opens on a range only.
    for (M::TreeItem* selected : {&sheetItem, &ruleItem}) {
        explorer.TreeModel().SetSelectedItem(selected);
        EXPECT_FALSE(explorer.WantsPopup());
    }
    // The range is the item between the sheet above it and the rule below it, the only level that
    // takes the popup.
    explorer.TreeModel().SetSelectedItem(&rangeItem);
    EXPECT_TRUE(explorer.WantsPopup());
}

TEST_F(ExplorerBook, ApplyEvaluatesTheRangesFormatsAgainAndAGoneItemIsNeverTouched)
{
    CF::Item& item = NewItem("A1");
    // The rule is in place before the cell gets its value, so the value 20 is tested against
    // "greater than 10" and passes.
    AddCellIs(item, CFR::CellIs::GreaterThan, u"=10", nullptr);
    Spreadsheet::Cell& cell = *sheets[1]->GetCell(0, 0, true);
    cell.SetValue(_st_variant(20.0));
    const std::uint16_t applied = cell.IncrementalStyleIndex();
    // 0xFFFF means that no conditional format is on the cell. The rule's format index is 0, so 0
    // cannot serve as "none".
    ASSERT_NE(applied, 0xFFFF);
    // The cell's format lost behind the engine's back.
    cell.SetIncrementalStyle(0xFFFF);
    Tools::CCondFmtExplorerDlg explorer;
    explorer.SetBook(book.Get());
    // "Rules" is the first root, as "Plain" has no formats, and A1 is its first range.
    M::TreeItem& rangeItem = *explorer.TreeModel().Items().Item(0)->Children().Item(0);
    explorer.TreeModel().SetSelectedItem(&rangeItem);
    explorer.OnCommand(u"Menu.Apply");
    EXPECT_EQ(cell.IncrementalStyleIndex(), applied);

    // The item leaves its sheet: Apply finds it gone and shows the book again.
    sheets[1]->GetConditionalFormats().Clear();
    // The tree still has the old range selected although its format has left the sheet. The
    // command has to check that the item is still in the book before using it.
    explorer.OnCommand(u"Menu.Apply");
    EXPECT_EQ(explorer.TreeModel().Items().Count(), 0u);
}

TEST_F(ExplorerBook, TheBooksClosingEmptiesTheTree)
{
    // A format without any rules is enough to give its sheet an item.
    NewItem("A1");
    Tools::CCondFmtExplorerDlg explorer;
    explorer.SetBook(book.Get());
    ASSERT_EQ(explorer.TreeModel().Items().Count(), 1u);
    book->SetModified(false, false);
    ASSERT_TRUE(book->Close());
    EXPECT_EQ(explorer.TreeModel().Items().Count(), 0u);
    // The explorer drops its pointer as the book closes, so it does not hold on to a book that is
    // gone.
    EXPECT_EQ(explorer.GetBook(), nullptr);
}

} // namespace
