// The VBA project: identity, change tracking towards the book, module and
// form events, key assignments, references.

#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "model/vba/VbaError.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

// Members are destroyed in reverse order of declaration, so the project goes before the book whose
// address it was given. The base class, which holds the application that keeps change tracking on,
// goes last. Keep book above project.
class ProjectTest : public VbaTest::TrackingTest {
protected:
    VbaTest::FakeBook book;
    Spreadsheet::SharedPtr<Project> project = Make<Project>(&book);
};

TEST_F(ProjectTest, NewProjectHasItsIdentityAndNothingElse)
{
    const ProjectSettings& s = project->Settings();
    EXPECT_EQ(s.name, u"VBAProject");
    EXPECT_EQ(s.locale, 1033u);
    EXPECT_EQ(s.invokeLocale, 1033u);
    EXPECT_EQ(s.codePage, 1252); // the application's, through the book
    EXPECT_EQ(s.majorVersion, 1489918475u);
    EXPECT_EQ(s.minorVersion, 6);
    EXPECT_EQ(s.projectId, u"{1AC0F753-E530-4AFC-8BD7-7E84B2634E98}");
    EXPECT_EQ(s.compatibleVersion, u"393222000");
    EXPECT_EQ(project->Modules().Count(), 0u);
    EXPECT_EQ(project->Forms().Count(), 0u);
    EXPECT_EQ(project->References().Count(), 0u);
    EXPECT_FALSE(project->Changed());
}

TEST_F(ProjectTest, InsertingAModuleMarksProjectAndBookAndAnnouncesItOnce)
{
    VbaTest::Recorder recorder;
    recorder.Subscribe(project.Get());
    auto module = Make<CodeModule>();
    project->Modules().Insert(module);

    // Comparing the whole list, not just looking for the identifier, proves that one insert fires
    // this one event and no other.
    EXPECT_EQ(recorder.Ids(), std::vector<EventService::EventId>{Modules_ModuleAdded});
    EXPECT_TRUE(project->Changed());
    EXPECT_TRUE(module->Changed());
    EXPECT_EQ(module->Project(), project.Get());
    ASSERT_FALSE(book.calls.empty());
    // The pair holds the two arguments of SetModified, modified and deep, as FakeBook recorded
    // them. Just the last call is checked, so the test does not fix how many calls an insert
    // makes.
    EXPECT_EQ(book.calls.back(), std::make_pair(true, true));
}

TEST_F(ProjectTest, CodeLineChangeMarksTheProjectButDoesNotReachItsReceivers)
{
    auto module = Make<CodeModule>();
    project->Modules().Insert(module);
    module->SetCode(u"Sub A()\r\nEnd Sub");
    // Inserting the module and setting its code happen first because they are changes themselves.
    // The flag is cleared before the recorded calls, so that a call made by the clearing is
    // dropped as well.
    project->SetChanged(false);
    book.calls.clear();
    VbaTest::Recorder recorder;
    recorder.Subscribe(project.Get());

    module->Lines().Item(0)->SetText(u"Sub B()");

    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(project->Changed());
    // The edit of one line travels up to the project and on to the book exactly once, while a
    // receiver of the project hears nothing.
    EXPECT_EQ(book.calls.size(), 1u);
}

TEST_F(ProjectTest, ClearingChangedClearsModulesAndForms_SettingLeavesThem)
{
    auto module = Make<CodeModule>();
    auto form = Make<Form>();
    project->Modules().Insert(module);
    project->Forms().Insert(form);
    ASSERT_TRUE(module->Changed());
    ASSERT_TRUE(form->IsModified());

    // The two directions differ. Passing true leaves the flags of the parts as they are, while
    // passing false below goes down into each module and form and clears them too.
    project->SetChanged(true);
    EXPECT_TRUE(module->Changed());
    EXPECT_TRUE(form->IsModified());

    project->SetChanged(false);
    EXPECT_FALSE(project->Changed());
    EXPECT_FALSE(module->Changed());
    EXPECT_FALSE(form->IsModified());
}

TEST_F(ProjectTest, RemovingModulesAndFormsIsAnnouncedAndMarksChanged)
{
    auto module = Make<CodeModule>();
    auto form = Make<Form>();
    project->Modules().Insert(module);
    project->Forms().Insert(form);
    // Subscribing after the inserts and the reset keeps the added events out of the log, so it
    // lists the removals alone, in the order they are made.
    project->SetChanged(false);
    VbaTest::Recorder recorder;
    recorder.Subscribe(project.Get());

    project->Modules().RemoveAt(0);
    project->Forms().RemoveAt(0);

    EXPECT_EQ(recorder.Ids(), (std::vector<EventService::EventId>{Modules_ModuleRemoved, Forms_FormRemoved}));
    EXPECT_TRUE(project->Changed());
    // What left the project no longer marks it, nor outlives it with a
    // pointer to it.
    project->SetChanged(false);
    // The local pointers keep both objects alive after their removal. Changing each one now shows
    // that the link upwards is cut, since the project's flag stays false.
    module->SetChanged(true);
    form->SetStartUpPosition(3);
    EXPECT_FALSE(project->Changed());
    EXPECT_EQ(form->Project(), nullptr);
    EXPECT_EQ(module->Project(), nullptr);
}

TEST_F(ProjectTest, ModulesAndFormsOutlivingTheProjectForgetIt)
{
    auto module = Make<CodeModule>();
    auto form = Make<Form>();
    project->Modules().Insert(module);
    project->Forms().Insert(form);
    // This second holder keeps the collection alive past its project, so that it can be asked for
    // its owner afterwards.
    Spreadsheet::SharedPtr<Modules> modules(&project->Modules());
    project = nullptr;
    EXPECT_EQ(module->Project(), nullptr);
    EXPECT_EQ(form->Project(), nullptr);
    EXPECT_EQ(modules->Project(), nullptr);
    // There is nothing to compare from here on. The calls must simply complete, although the
    // project they would have marked is gone.
    form->SetStartUpPosition(2);
    module->SetChanged(true);
    modules->Insert(Make<CodeModule>());
}

// The forms go with the project; their modules, held elsewhere, are left
// without an owner and stand where such modules stand: after the code
// modules, by name, the module of a form still held keeping its place.
TEST_F(ProjectTest, FormsGoingWithTheProjectLeaveTheirModulesInOrder)
{
    Spreadsheet::SharedPtr<Modules> modules(&project->Modules());
    const Spreadsheet::SharedPtr<Form> kept = Make<Form>();
    for (const char16_t* name : {u"Zeta", u"Alpha", u"Kept", u"Mid"}) {
        // Apart from the kept one, each form has no holder outside the project once its loop pass
        // ends, so it goes when the project goes.
        auto form = std::u16string_view(name) == u"Kept" ? kept : Make<Form>();
        form->SetClassName(name);
        project->Forms().Insert(form);
        auto module = Make<ObjectModule>();
        module->SetName(name);
        project->Modules().Insert(module);
        form->SetModule(module.Get());
    }
    auto code = Make<CodeModule>();
    code->SetName(u"Tools");
    project->Modules().Insert(code);
    ASSERT_EQ(modules->Item(0)->Name(), u"Alpha") << "form modules before code modules";

    project = nullptr;
    std::vector<std::u16string> order;
    for (const auto& module : *modules) {
        order.push_back(module->Name());
        // The module named Kept is skipped because its form is still alive and still owns it. The
        // others must have lost their owner.
        if (module->Name() != u"Kept")
            EXPECT_EQ(Spreadsheet::Cast::To<ObjectModule>(module.Get()) ? Spreadsheet::Cast::To<ObjectModule>(module.Get())->Owner() : nullptr, nullptr);
    }
    // Kept still has a form and so stands first, then comes the code module Tools, then the
    // ownerless modules by name: Alpha, Mid, Zeta.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Kept", u"Tools", u"Alpha", u"Mid", u"Zeta"}));
}

TEST_F(ProjectTest, FindsAFormByClassNameIgnoringCase)
{
    auto form = Make<Form>();
    form->SetClassName(u"UserForm1");
    project->Forms().Insert(form);
    EXPECT_EQ(project->Forms().FindByClassName(u"USERFORM1"), form.Get());
    EXPECT_EQ(project->Forms().FindByClassName(u"UserForm2"), nullptr);
}

TEST_F(ProjectTest, KeyAssignmentsKeepOneEntryPerKeyAndEraseOnEmptyName)
{
    KeyAssignment ctrlA;
    // A lower-case letter is stored as its upper-case code: 'a' is 0x61 and becomes 0x41.
    ctrlA.SetKeyFromChar(u'a');
    ctrlA.modifiers = 1;
    EXPECT_EQ(ctrlA.keyCode, 0x41);

    project->SetKey(ctrlA, u"First");
    project->SetKey(ctrlA, u"Second");
    // The second SetKey replaces the name under the same key and modifiers, so the count stays at
    // 1 and the lookup gives the later name.
    ASSERT_EQ(project->Keys().size(), 1u);
    EXPECT_EQ(*project->FindKey(ctrlA), u"Second");

    // The modifiers are part of the key. The same key code with 2 in place of 1 finds no entry,
    // which FindKey reports as a null pointer.
    KeyAssignment shiftA = ctrlA;
    shiftA.modifiers = 2;
    EXPECT_EQ(project->FindKey(shiftA), nullptr);

    // An empty name is a request to erase, so no entry with an empty name is left behind.
    project->SetKey(ctrlA, u"");
    EXPECT_EQ(project->FindKey(ctrlA), nullptr);
}

TEST(KeyAssignment, CharactersBelowLowerCaseLettersAreStoredUnchanged)
{
    // The characters lie at the edges of the letter ranges: '[' (0x5B) follows 'Z' and '{' (0x7B)
    // follows 'z'. A conversion that reached one character too far would alter '{'.
    for (char16_t c : {u'1', u'Z', u'[', u'{'}) {
        KeyAssignment key;
        key.SetKeyFromChar(c);
        EXPECT_EQ(key.keyCode, static_cast<std::uint8_t>(c));
    }
}

TEST(References, AcceptVisitsTheBaseThenTheKind)
{
    // Overriding some overloads of Visit would hide the rest of them, so the using declaration
    // brings the inherited ones back into view.
    struct Trace : Spreadsheet::Visitors::Vba::Reference {
        using Reference::Visit;
        void Visit(const References::Reference&) override { seen += "base "; }
        void Visit(const References::Project&) override { seen += "project "; }
        void Visit(const References::Registered&) override { seen += "registered "; }
        std::string seen;
    } trace;
    const References::Project project;
    project.Accept(trace);
    const References::Reference plain;
    plain.Accept(trace);
    // The first two words come from the one Accept call on the project reference, base first. The
    // last word comes from the plain reference, which has no kind to visit.
    EXPECT_EQ(trace.seen, "base project base ");
}

TEST(VbaError, CopiesAllItsMembers)
{
    Error error;
    // Every member compared below gets a value of its own first, so one that the copy left out
    // would show up as a difference.
    error.callStack = {u"Main", u"Helper"};
    error.statement = {u"x = 1 / 0"};
    error.message = u"Division by zero";
    error.number = 11;
    const Error copy(error);
    EXPECT_EQ(copy.callStack, error.callStack);
    EXPECT_EQ(copy.statement, error.statement);
    EXPECT_EQ(copy.message, error.message);
    EXPECT_EQ(copy.number, 11);
}

} // namespace
