// A loaded book's modules compile and run; a module object calls its own
// regular procedures, and a user function receives Range objects.

#include "ObjectsFixture.h"

#include "vba/objects/ModuleObjects.h"

#include "model/Datasheet.h"
#include "model/vba/Project.h"
#include "workbook/BookImpl.h"

#include "foundation/Utf.h"

namespace VbaObjectsTest {

// Adds nothing to the fixture; it gives the tests here, those in the second namespace block
// included, one suite name.
class VbaModuleObjects : public CObjectsFixture {};

TEST_F(VbaModuleObjects, LoadedModulesRunAndModuleMembersCallTheirProcedures)
{
    // The first text becomes Module1 and the third a second module, so Main has to go through the
    // module object. Hidden is Private and can still be called that way. The bare call of Twice
    // checks that a result may be dropped.
    Load("Function Twice(x)\n    Twice = x * 2\nEnd Function\n"
         "Private Function Hidden()\n    Hidden = 5\nEnd Function\n"
         "Property Get Size()\n    Size = 9\nEnd Property\n"
         "Public Counter\n",
         "", "Sub Main()\n    Out.Log Module1.Twice(3), Module1.Hidden()\n    Module1.Twice 4\nEnd Sub\n"
         "Sub ReadProperty()\n    Out.Log Module1.Size\nEnd Sub\n"
         "Sub ReadVariable()\n    Out.Log Module1.Counter\nEnd Sub\n");
    EXPECT_EQ(Run("Main"), "6 5\n");
    // A Property Get is not a member of the module object.
    const std::string missing = Run("ReadProperty");
    // Run reports an error the macro did not handle as a line starting with "!", followed by
    // number and description. The member's name appears in capitals, however the macro spelled it.
    EXPECT_EQ(missing, "! 95 Member 'SIZE' not found.\n");
    EXPECT_EQ(Run("ReadVariable"), "! 95 Member 'COUNTER' not found.\n");
}

// The project answers a cast with null even for its own type, while each of its modules can be
// cast to CVbObject.
TEST_F(VbaModuleObjects, ModuleObjectsAnswerTheirInterfacesAndTheProjectNone)
{
    Spreadsheet::Book& loaded = Load("Sub Main()\nEnd Sub\n");
    Spreadsheet::Vba::Project& project = loaded.GetProject();
    EXPECT_EQ(project.Cast(Spreadsheet::Cast::TypeIdOf<Spreadsheet::Vba::Project>()), nullptr);
    int compiled = 0;
    for (const auto& module : project.Modules()) {
        EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(module.Get()), nullptr);
        // Modules without code have a root with no children, so just the one module given to Load
        // is counted.
        if (auto* impl = Spreadsheet::Cast::To<VBE::CModuleImpl>(module.Get()); impl && impl->Root().ChildCount())
            ++compiled;
    }
    EXPECT_EQ(compiled, 1);
    _st_variant result;
    auto* object = Spreadsheet::Cast::To<VBE::CVbObject>(project.Modules().Item(project.Modules().Count() - 1).Get());
    EXPECT_FALSE(object->GetProperty(u"Anything", result));
}

TEST_F(VbaModuleObjects, UserFunctionReceivesRangeObjects)
{
    Load("Function Twice(r)\n    Twice = r.Count * 2\nEnd Function\n"
         "Sub Main()\n    Range(\"B1\").Formula = \"=TWICE(A1:A2)\"\n    Out.Log Range(\"B1\").Value\nEnd Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" />");
    // The range has two cells, so Count * 2 is 4. The cells' values, 1 and 2, play no part, which
    // shows that r arrived as an object with members.
    EXPECT_EQ(Run("Main"), "4\n");
}

// The book part of a procedure's name is the name the book shows
// (ThisWorkbook.Name, the title here) or its file's, quoted or not.
TEST_F(VbaModuleObjects, ProceduresRunByTheBooksShownNameQuotedOrNot)
{
    Spreadsheet::Book& loaded = Load("Sub Proc()\n    Out.Log \"ran\"\nEnd Sub\n"
                                     "Sub ByName()\n    Out.Log ThisWorkbook.Name\nEnd Sub\n");
    ASSERT_EQ(Run("ByName"), "Objects\n");
    // The title and the file's name must differ, or the file name cases in the loop would repeat
    // the title cases and prove nothing.
    ASSERT_NE(loaded.PlainName(), u"Objects");
    const std::string file = Utils::ToUtf8(loaded.PlainName());
    for (const std::string& name : {std::string("Objects!Proc"), std::string("'Objects'!Proc"),
                                    std::string("[Objects]!Module1.Proc"), "'" + file + "'!Proc", file + "!Proc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(name), "ran\n");
    }
    // Proc exists, but a book name that does not match stops the search. The message puts quotes
    // around the name as given, hence the doubled one in front.
    EXPECT_EQ(Run("'Other'!Proc"), "! 95 Macro ''Other'!Proc' not found.\n");
}

} // namespace VbaObjectsTest

namespace VbaObjectsTest {

TEST_F(VbaModuleObjects, ClosingTheBookReleasesItsModulesVbaState)
{
    Spreadsheet::Book& loaded = Load("Public Kept\nSub Main()\n    Kept = 5\nEnd Sub\n", "",
                                     "Sub Other()\n    Out.Log Module1.Kept\nEnd Sub\n");
    // Running Main first gives Kept a value, so there is state for Close to let go.
    Run("Main");
    auto* module = Spreadsheet::Cast::To<VBE::CModuleImpl>(
        loaded.GetProject().Modules().Item(loaded.GetProject().Modules().Count() - 1).Get());
    ASSERT_NE(module, nullptr);
    // Without this check the zero after Close could come from a scope that was empty all along.
    EXPECT_GT(module->Scope().Count(), 0u);
    // The module pointer is used again after this call, so the test relies on Close emptying the
    // scopes while the module object itself stays in the project.
    EXPECT_TRUE(loaded.Close());
    EXPECT_EQ(module->Scope().Count(), 0u) << "the module objects the scopes held are let go";
}

} // namespace VbaObjectsTest
