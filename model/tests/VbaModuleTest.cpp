// Modules and code lines: source text in and out, line numbering and events,
// names, and the order of a project's modules.

#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

std::vector<std::u16string> LineTexts(const Module& module)
{
    std::vector<std::u16string> texts;
    for (const auto& line : module.Lines())
        texts.push_back(line->Text());
    return texts;
}

TEST(ModuleCode, SplitsAtCrLfAndGivesTheTextBack)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\r\nb\r\n", {u"a", u"b", u""}},
        {u"", {u""}},
        {u"a\nb\rc", {u"a\nb\rc"}}, // lone LF and CR are not line breaks
        {u"\r\n\r\n", {u"", u"", u""}},
    };
    for (const Case& c : cases) {
        auto module = Make<CodeModule>();
        module->SetCode(c.text);
        EXPECT_EQ(LineTexts(*module), c.lines);
        EXPECT_EQ(module->Code(), c.text);
        for (unsigned i = 0; i < module->Lines().Count(); ++i) {
            EXPECT_EQ(module->Lines().Item(i)->Index(), i);
            EXPECT_EQ(module->Lines().Item(i)->Module(), module.Get());
        }
    }
}

TEST(ModuleCode, TrailingEmptyLineIsBlankAndCodeOfNoLinesIsEmpty)
{
    auto module = Make<CodeModule>();
    EXPECT_EQ(module->Code(), u"");
    module->SetCode(u"a\r\n  ");
    EXPECT_FALSE(module->Lines().Item(0)->Blank());
    EXPECT_TRUE(module->Lines().Item(1)->Blank());
}

TEST(ModuleCode, SetCodeAppendsAndAnnouncesEachLine)
{
    auto module = Make<CodeModule>();
    module->SetCode(u"a");
    VbaTest::Recorder recorder;
    recorder.Subscribe(module.Get());
    module->SetCode(u"b\r\nc");
    EXPECT_EQ(LineTexts(*module), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(recorder.CountOf(CodeLines_LineInserted), 2u);
    EXPECT_FALSE(module->Changed());
}

TEST(ModuleCode, InsertingAtTheTopRenumbersTheLaterLines)
{
    auto module = Make<CodeModule>();
    module->SetCode(u"a\r\nb\r\nc");
    module->Lines().Insert(Make<CodeLine>(), 0);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(module->Lines().Item(i)->Index(), i);
    module->Lines().RemoveAt(1);
    EXPECT_EQ(module->Code(), u"\r\nb\r\nc");
    EXPECT_EQ(module->Lines().Item(2)->Index(), 2u);
}

TEST(ModuleCode, ClearingFiresOneClearedEventBeforeTheLinesGo)
{
    auto module = Make<CodeModule>();
    module->SetCode(u"a\r\nb");
    struct Watch : VbaTest::Recorder {
        const CodeLines* lines = nullptr;
        unsigned countAtClear = 0;
        void OnEventFired(const EventService::CEvent& event) override
        {
            Recorder::OnEventFired(event);
            if (event.GetId() == CodeLines_Cleared)
                countAtClear = lines->Count();
        }
    } watch;
    watch.lines = &module->Lines();
    watch.Subscribe(module.Get());
    module->Lines().Clear();
    EXPECT_EQ(watch.Ids(), std::vector<EventService::EventId>{CodeLines_Cleared});
    EXPECT_EQ(watch.countAtClear, 2u);
    EXPECT_EQ(module->Lines().Count(), 0u);
}

TEST(CodeLine, ACaseOnlyChangeIsStoredAndAnnounced)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    auto module = Make<CodeModule>();
    project->Modules().Insert(module);
    module->SetCode(u"dim x");
    project->SetChanged(false);
    VbaTest::Recorder recorder;
    recorder.Subscribe(module.Get());
    CodeLine& line = *module->Lines().Item(0);

    line.SetText(u"dim x");
    EXPECT_TRUE(recorder.log.empty());

    line.SetText(u"Dim x");
    EXPECT_EQ(line.Text(), u"Dim x");
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{CodeLine_TextChanged});
    EXPECT_TRUE(module->Changed());
    EXPECT_TRUE(project->Changed());
}

TEST(ModuleName, ACaseOnlyRenameIsDroppedAndARenameIsAnnounced)
{
    auto module = Make<CodeModule>();
    module->SetName(u"Module1");
    VbaTest::Recorder recorder;
    recorder.Subscribe(module.Get());
    module->SetName(u"MODULE1");
    EXPECT_EQ(module->Name(), u"Module1");
    EXPECT_TRUE(recorder.log.empty());
    module->SetName(u"Helpers");
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Module_NameChanged});
}

TEST(ModuleName, TheProjectFindsANameIgnoringCaseThroughRenamesAndRemovals)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    Modules& modules = project->Modules();
    auto first = Make<CodeModule>();
    first->SetName(u"\u00C9t\u00E9"); // named before it joins
    modules.Insert(first);
    auto second = Make<CodeModule>();
    modules.Insert(second);
    second->SetName(u"Helpers"); // named after

    EXPECT_EQ(modules.Named(u"\u00E9T\u00C9"), first.Get()); // letters past A-Z fold too
    EXPECT_EQ(modules.Named(u"\u00C9T\u00C9", first.Get()), nullptr); // its own name is no clash
    EXPECT_EQ(modules.Named(u"HELPERS", first.Get()), second.Get());
    EXPECT_EQ(modules.Named(u"Helper"), nullptr);

    second->SetName(u"Tools");
    EXPECT_EQ(modules.Named(u"Helpers"), nullptr);
    EXPECT_EQ(modules.Named(u"tools"), second.Get());

    modules.RemoveAt(modules.IndexOf(second.Get()));
    EXPECT_EQ(modules.Named(u"Tools"), nullptr);
    second->SetName(u"\u00E9t\u00E9"); // outside the project now
    EXPECT_EQ(modules.Named(u"\u00C9T\u00C9", first.Get()), nullptr);
}

// Stand-ins for the owners the workbook gives its document modules; the
// rank visitor looks only at which visit it receives.
class SheetOwner : public ModuleOwner {
public:
    void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const override
    {
        ModuleOwner::Accept(visitor);
        visitor.Visit(*reinterpret_cast<const Spreadsheet::Sheet*>(this));
    }
};

class BookOwner : public ModuleOwner {
public:
    void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const override
    {
        ModuleOwner::Accept(visitor);
        visitor.Visit(*reinterpret_cast<const Spreadsheet::Book*>(this));
    }
};

std::vector<std::u16string> ModuleNames(const Project& project)
{
    std::vector<std::u16string> names;
    for (const auto& module : project.Modules())
        names.push_back(module->Name());
    return names;
}

TEST(ModuleOrder, SheetsThenBookThenFormsThenCodeModulesByName)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    SheetOwner sheet;
    BookOwner workbook;
    auto form = Make<Form>();

    auto add = [&](Spreadsheet::SharedPtr<Module> module, const char16_t* name) {
        module->SetName(name);
        project->Modules().Insert(module);
    };
    add(Make<CodeModule>(), u"Module2");
    auto thisWorkbook = Make<ObjectModule>();
    workbook.SetModule(thisWorkbook.Get());
    add(thisWorkbook, u"ThisWorkbook");
    auto sheet1 = Make<ObjectModule>();
    sheet.SetModule(sheet1.Get());
    add(sheet1, u"Sheet1");
    auto userForm = Make<ObjectModule>();
    form->SetModule(userForm.Get());
    add(userForm, u"UserForm1");
    add(Make<CodeModule>(), u"module1");
    add(Make<ObjectModule>(), u"Class1");

    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Sheet1", u"ThisWorkbook", u"UserForm1",
                                                                u"module1", u"Module2", u"Class1"}));
    EXPECT_TRUE(userForm->Private()); // a form's module is private

    project->Modules().Item(3)->SetName(u"Zeta");
    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Sheet1", u"ThisWorkbook", u"UserForm1",
                                                                u"Module2", u"Zeta", u"Class1"}));
}

// A sheet's module is inserted before its owner is attached: attaching it
// moves the module at once, and the others stay in order around it.
TEST(ModuleOrder, AttachingAnOwnerMovesTheModuleToItsGroup)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    std::vector<SheetOwner> sheets(3);
    std::vector<Spreadsheet::SharedPtr<ObjectModule>> modules;
    for (const char16_t* name : {u"Sheet3", u"Sheet1", u"Sheet2"}) {
        auto module = Make<ObjectModule>();
        project->Modules().Insert(module);
        module->SetName(name);
        modules.push_back(module);
    }
    auto code = Make<CodeModule>();
    code->SetName(u"Module1");
    project->Modules().Insert(code);
    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Module1", u"Sheet1", u"Sheet2", u"Sheet3"}));
    sheets[0].SetModule(modules[0].Get());
    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Sheet3", u"Module1", u"Sheet1", u"Sheet2"}));
    sheets[1].SetModule(modules[1].Get());
    sheets[2].SetModule(modules[2].Get());
    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Sheet3", u"Module1"}));
}

// A book of many sheets adds their modules one by one, each named and then
// given its sheet: each costs a search and a move, never a sort of them all
// (which made five thousand sheets take many minutes).
TEST(ModuleOrder, FiveThousandSheetModulesAreAddedWithoutSorting)
{
    constexpr int kModules = 5000;
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    std::vector<SheetOwner> sheets(kModules);
    auto code = Make<CodeModule>();
    code->SetName(u"Module1");
    project->Modules().Insert(code);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kModules; ++i) {
        auto module = Make<ObjectModule>();
        project->Modules().Insert(module);
        // Numbered down, so that each lands before all the others.
        const std::string digits = std::to_string(9999 - i);
        module->SetName(u"Sheet" + std::u16string(digits.begin(), digits.end()));
        sheets[static_cast<size_t>(i)].SetModule(module.Get());
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 15.0);
    const Modules& modules = project->Modules();
    ASSERT_EQ(modules.Count(), unsigned{kModules + 1});
    EXPECT_EQ(modules.Item(0)->Name(), u"Sheet5000");
    EXPECT_EQ(modules.Item(kModules - 1)->Name(), u"Sheet9999");
    EXPECT_EQ(modules.Item(kModules)->Name(), u"Module1");
}

TEST(ModuleOrder, AModuleOutlivingItsFormSortsAsUnowned)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    auto module = Make<ObjectModule>();
    module->SetName(u"UserForm1");
    {
        auto form = Make<Form>();
        form->SetModule(module.Get());
        project->Modules().Insert(module);
        EXPECT_EQ(ModuleRank(*module), 2u);
    }
    EXPECT_EQ(module->Owner(), nullptr);
    auto code = Make<CodeModule>();
    code->SetName(u"Zeta");
    project->Modules().Insert(code); // sorting visits the owners again
    EXPECT_EQ(ModuleNames(*project), (std::vector<std::u16string>{u"Zeta", u"UserForm1"}));

    Form form;
    {
        auto shortLived = Make<ObjectModule>();
        form.SetModule(shortLived.Get());
    }
    EXPECT_EQ(form.Module(), nullptr);
}

TEST(ModuleOwnerLink, AModuleAndItsOwnerLetGoOfEachOtherWhenEitherTakesAnother)
{
    // An owner that takes a second module: the first has no owner, and may
    // outlive the owner.
    auto first = Make<ObjectModule>();
    {
        auto second = Make<ObjectModule>();
        Form form;
        form.SetModule(first.Get());
        form.SetModule(second.Get());
        EXPECT_EQ(form.Module(), second.Get());
        EXPECT_EQ(first->Owner(), nullptr);
        EXPECT_EQ(second->Owner(), &form);
    }
    EXPECT_EQ(first->Owner(), nullptr);

    // A module another owner takes: the first owner no longer holds it, and
    // outlives it.
    Form left;
    {
        Form taker;
        auto module = Make<ObjectModule>();
        left.SetModule(module.Get());
        taker.SetModule(module.Get());
        EXPECT_EQ(left.Module(), nullptr);
        EXPECT_EQ(taker.Module(), module.Get());
        EXPECT_EQ(module->Owner(), &taker);
    }
    EXPECT_EQ(left.Module(), nullptr);
}

// Renames while the order is held leave the modules where they stand; the
// last release puts them where placing each rename would have.
TEST(ModuleOrder, RenamesWhileHeldAreSortedOnTheLastRelease)
{
    VbaTest::FakeBook book;
    auto placed = Make<Project>(&book);
    auto held = Make<Project>(&book);
    std::vector<SheetOwner> sheets(6);
    BookOwner workbooks[2];
    std::vector<Spreadsheet::SharedPtr<Module>> modules[2];
    Project* projects[2] = {placed.Get(), held.Get()};
    for (int p = 0; p < 2; ++p) {
        for (const char16_t* name : {u"Sheet1", u"Sheet2", u"Sheet3"}) {
            auto module = Make<ObjectModule>();
            module->SetName(name);
            sheets[size_t(p * 3) + modules[p].size()].SetModule(module.Get());
            projects[p]->Modules().Insert(module);
            modules[p].push_back(module);
        }
        auto workbook = Make<ObjectModule>();
        workbook->SetName(u"ThisWorkbook");
        workbooks[p].SetModule(workbook.Get());
        projects[p]->Modules().Insert(workbook);
        auto code = Make<CodeModule>();
        code->SetName(u"Module1");
        projects[p]->Modules().Insert(code);
    }
    const std::vector<std::u16string> before = ModuleNames(*held);

    held->Modules().HoldOrder();
    held->Modules().HoldOrder();
    for (int p = 0; p < 2; ++p) {
        // A permutation through names of their own, then one that sorts
        // among the other groups' names.
        for (size_t i = 0; i < 3; ++i)
            modules[p][i]->SetName(u"\x01" + std::u16string(1, char16_t(u'0' + i)));
        modules[p][0]->SetName(u"Sheet2");
        modules[p][1]->SetName(u"Zebra");
        modules[p][2]->SetName(u"sheet1");
    }
    EXPECT_EQ(ModuleNames(*held), (std::vector<std::u16string>{u"Sheet2", u"Zebra", u"sheet1", u"ThisWorkbook",
                                                               u"Module1"}));
    held->Modules().ReleaseOrder();
    EXPECT_NE(ModuleNames(*held), ModuleNames(*placed)); // one hold remains
    held->Modules().ReleaseOrder();
    EXPECT_EQ(ModuleNames(*placed), (std::vector<std::u16string>{u"sheet1", u"Sheet2", u"Zebra", u"ThisWorkbook",
                                                                 u"Module1"}));
    EXPECT_EQ(ModuleNames(*held), ModuleNames(*placed));
    EXPECT_NE(before, ModuleNames(*held));
}

// Renaming every module of a big project, each checked for a clash first as
// a book's code names are, is linear: a scan of the project per check, or a
// search and a move per rename, would make this quadratic in the modules and
// miss the alarm by far.
TEST(ModuleOrder, RenamingEveryModuleOfABigProjectIsLinear)
{
    constexpr int kModules = 50'000;
    const auto run = [] {
        alarm(60);
        VbaTest::FakeBook book;
        auto project = Make<Project>(&book);
        Modules& modules = project->Modules();
        std::vector<SheetOwner> sheets(kModules);
        std::vector<Spreadsheet::SharedPtr<Module>> added;
        added.reserve(kModules);
        const auto numbered = [](const char16_t* stem, int number) {
            const std::string digits = std::to_string(number);
            return stem + std::u16string(digits.begin(), digits.end());
        };
        for (int i = 0; i < kModules; ++i) {
            auto module = Make<ObjectModule>();
            module->SetName(numbered(u"Sheet", 100'000 + i)); // each in its place when added
            sheets[size_t(i)].SetModule(module.Get());
            modules.Insert(module);
            added.push_back(module);
        }
        bool clash = false;
        modules.HoldOrder();
        for (int i = 0; i < kModules; ++i)
            added[size_t(i)]->SetName(numbered(u"\x01", i));
        for (int i = 0; i < kModules; ++i) {
            // Numbered down, so that the last sorts first.
            const std::u16string name = numbered(u"Page", 300'000 - i);
            clash = clash || modules.Named(name, added[size_t(i)].Get()) != nullptr;
            added[size_t(i)]->SetName(name);
        }
        modules.ReleaseOrder();
        const bool ordered = modules.Item(0) == added.back() && modules.Item(kModules - 1) == added.front() &&
                             modules.Named(u"PAGE300000") == added.front().Get();
        std::exit(!clash && ordered ? 0 : 1);
    };
    ASSERT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

} // namespace
