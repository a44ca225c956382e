// The VBA library object, WorksheetFunction, ScreenUpdating and
// Shell.Application, run by VBA code on a loaded book.

#include "ObjectsFixture.h"

#include "vba/objects/EngineObjects.h"

#include "model/HyperlinkLauncher.h"

namespace VbaObjectsTest {

namespace engine_objects_detail {

// Checks the library objects that VBA code reaches by name, through the text that small programs
// log. For Shell.Application this recording opener is put into the application before the program
// runs; it notes each address or path in a list owned by the test and starts nothing, and the list
// is compared after the run.
class CRecordingOpener : public Spreadsheet::LinkOpener {
public:
    explicit CRecordingOpener(std::vector<std::string>& opened) : m_opened(opened) {}
    bool OpenUri(const std::string& uri) override
    {
        m_opened.push_back(uri);
        return true;
    }
    bool OpenFile(const std::string& path) override
    {
        m_opened.push_back(path);
        return true;
    }

private:
    // Held by reference, because the application owns the opener while the test reads the list.
    // The list must exist for as long as a link may be opened.
    std::vector<std::string>& m_opened;
};

} // namespace engine_objects_detail

class VbaEngineObjects : public CObjectsFixture {};

TEST_F(VbaEngineObjects, LibraryWorksheetFunctionAndScreenUpdating)
{
    // Writing 0 to ScreenUpdating.Value changes nothing, so True is logged after it; the Boolean
    // False does take effect. The name of a missing member appears in capitals in the error text.
    Load("Sub Main()\n"
         "    Out.Log VBA.Left(\"abc\", 2), vba.Len(\"abcd\"), WorksheetFunction.Sum(Range(\"A1:A3\"))\n"
         "    ScreenUpdating.Value = True\n"
         "    ScreenUpdating.Value = 0\n"
         "    Out.Log ScreenUpdating.Value\n"
         "    ScreenUpdating.Value = False\n"
         "    Out.Log ScreenUpdating.Value\n"
         "    On Error Resume Next\n"
         "    x = VBA.NoSuchFunction(1)\n"
         "    Out.Log Err.Description\n"
         "End Sub\n",
         "<c c=\"0\" r=\"0\" v=\"1\" /><c c=\"0\" r=\"1\" v=\"2\" /><c c=\"0\" r=\"2\" v=\"3\" />");
    EXPECT_EQ(Run("Main"), "ab 4 6\nTrue\nFalse\nMember 'NOSUCHFUNCTION' not found.\n");
    // With no code running there is no book to compute in.
    _st_variant result;
    // A direct call from C++ has no running code behind it, and is answered with false, not with
    // an error.
    EXPECT_FALSE(VBE::CWorksheetFunction::Instance().Invoke(u"Sum", VBE::CArguments(), result));
}

TEST_F(VbaEngineObjects, ShellApplicationOpensThroughTheHyperlinkFollower)
{
    std::vector<std::string> opened;
    app->SetLinkOpener(std::make_unique<engine_objects_detail::CRecordingOpener>(opened));
    Load("Sub Main()\n"
         "    Set s = CreateObject(\"Shell.Application\")\n"
         "    s.Open \"https://example.org\"\n"
         "    On Error Resume Next\n"
         "    s.Open\n"
         "    Out.Log Err.Description\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "Shell.Application::Open: Wrong number of arguments\n");
    // One entry: the Open without an argument raised its error before reaching the opener.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org"});
}

} // namespace VbaObjectsTest
