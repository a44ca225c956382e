/*
 * Checks what the workbook part adds to a model book: the cast from one to the other, the steps
 * run by a load, calls that reach VBA procedures, and the splitting of reference lists. The load
 * tests set up the VBA host, modules and function names before the load, because the load itself
 * compiles, initializes and reports. Afterwards they read the host's call log, the console and the
 * app's messages.
 */
#include "workbook/BookImpl.h"
#include "workbook/Engine.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "formula/Compiler.h"
#include "foundation/Utf.h"
#include "formula/FunctionRegistry.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"

#include <algorithm>

namespace WorkbookTest {

class LayeredBook : public CWorkbookFixture {
protected:
    void AddModule(const std::u16string& name)
    {
        auto module =
            Spreadsheet::SharedPtr<Spreadsheet::Vba::CodeModule>::Adopt(app->GetFactory().CreateCodeModule());
        book->GetProject().Modules().Insert(module);
        module->SetName(name);
    }
    // Loads the book through a registered storage, which runs the whole
    // open sequence.
    void Open()
    {
        Register(u".xml");
        ASSERT_TRUE(book->LoadFromPath(u"/data/Book.xml"));
    }
};


TEST_F(LayeredBook, CastReachesTheWorkbookPart)
{
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(&impl->OwnerBook(), book.Get());
    EXPECT_NE(impl->Registry().FindFunctionID("SUM"), 0xFFFF);
    // The cast comes before the comparison because a base class part may lie at another address
    // than the whole object.
    EXPECT_EQ(&impl->Engine().Book(), static_cast<CalculationEngine::IBookLogic*>(impl));
    EXPECT_EQ(book->Cast(Spreadsheet::Book::TypeId()), static_cast<void*>(book.Get()));

    Spreadsheet::Book plain;
    EXPECT_EQ(WbLib::CBookImpl::Of(&plain), nullptr);
}

// A module and an unanswered function name are both in place, so the empty call log and console
// mean the steps were skipped, not that there was nothing to do.
TEST_F(LayeredBook, DisabledVbaSkipsCompileAndTheUnknownFunctionReport)
{
    AddModule(u"Module1");
    book->RegisterFunctionName(u"MYFUNC");
    Open();
    EXPECT_TRUE(vba.calls.empty());
    EXPECT_EQ(book->GetConsole().Text(), u"");
    EXPECT_EQ(app->ActiveBook(), book.Get());
}

TEST_F(LayeredBook, UnknownFunctionsAreReportedOnceUnlessAProcedureAnswers)
{
    vba.enabled = true;
    vba.procedures = {u"KNOWNFUNC"};
    book->RegisterFunctionName(u"MYFUNC");
    book->RegisterFunctionName(u"KNOWNFUNC");
    book->RegisterFunctionName(u"MYFUNC");
    Open();
    EXPECT_EQ(book->GetConsole().Text(), u"FC>  Unknown function 'MYFUNC'");
}

TEST_F(LayeredBook, AFailedModuleCompileIsShownAndTheNextModuleStillCompiles)
{
    vba.enabled = true;
    AddModule(u"Module1");
    AddModule(u"Module2");
    vba.failing = {u"Module1"};
    Open();
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].prompt, u"x");
    EXPECT_EQ(app->messages[0].title, u"");
    // Both compiles come before the first init, and Module1 is still initialized although its
    // compile failed.
    const std::vector<std::u16string> expected = {u"compile Module1 VBA> ", u"compile Module2 VBA> ",
                                                  u"init ThisWorkbook", u"init Module1", u"init Module2"};
    EXPECT_EQ(vba.calls, expected);
    EXPECT_EQ(book->GetConsole().Prefix(), u"");
}

TEST_F(LayeredBook, OpenProcedureRunsOnlyWithTheEventsFlag)
{
    vba.enabled = true;
    Open();
    EXPECT_EQ(std::count(vba.calls.begin(), vba.calls.end(), u"run Workbook_Open"), 0);

    auto second = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    vba.events = true;
    // The log still holds the first load's calls; cleared, its last entry can only come from the
    // second book, which loads through the storage that Open registered.
    vba.calls.clear();
    ASSERT_TRUE(second->LoadFromPath(u"/data/Other.xml"));
    ASSERT_FALSE(vba.calls.empty());
    EXPECT_EQ(vba.calls.back(), u"run Workbook_Open");
}

TEST_F(LayeredBook, UnknownFunctionCallsReachTheVbaProcedure)
{
    vba.enabled = true;
    vba.procedures = {u"MYFUNC"};
    WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(book.Get());
    impl.RegisterFunctionName("MYFUNC");
    // Index 0 is MYFUNC, the first name this test registers. The answer follows the host's state
    // when asked: switching VBA off turns it false without registering anew.
    EXPECT_TRUE(impl.Engine().HasUserFunction(0));
    vba.enabled = false;
    EXPECT_FALSE(impl.Engine().HasUserFunction(0));
}

TEST(ReferenceListSplit, PiecesOfAList)
{
    // A run of blanks separates once, and blanks beside a comma belong to it, but each comma
    // splits: "A1,,B2" has an empty middle piece and "A1," an empty last one. Empty text gives no
    // piece at all. Parentheses around the list are dropped, and a blank inside a quoted sheet
    // name does not split.
    const struct {
        std::u16string_view text;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"A1:B2 C3", {u"A1:B2", u"C3"}},
        {u"(A1 B2)", {u"A1", u"B2"}},
        {u"A1,,B2", {u"A1", u"", u"B2"}},
        {u"A1,", {u"A1", u""}},
        {u" A1 , B2 ", {u"A1", u"B2"}},
        {u"'My Sheet'!A1", {u"'My Sheet'!A1"}},
        {u"A1   B2", {u"A1", u"B2"}},
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WbLib::SplitReferenceList(c.text), c.pieces) << Utils::ToUtf8(c.text);
}

} // namespace WorkbookTest
