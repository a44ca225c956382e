// The Icons object adds picture files to the application's named icons.

#include "ObjectsFixture.h"

#include "vba/objects/IconsObject.h"

#include "model/CustomIcons.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace VbaObjectsTest {

namespace icons_test_detail {

// The test host, with Icons until the Application object hands it out.
class CIconsHost : public CTestHost {
public:
    // Gives the engine one more global on top of the plain test host's, so a macro can write Icons
    // without an Application object in between.
    void DeclareGlobals(VBE::CModuleImpl& module, VBE::CVariableContainer& scope, Spreadsheet::Book* book) override
    {
        // The base call comes along because this override replaces it: without it the globals of
        // the plain test host would be missing.
        CTestHost::DeclareGlobals(module, scope, book);
        // The name is declared in capitals while the macro writes Icons; the lookup does not
        // depend on case.
        scope.Get(scope.Declare(u"ICONS", u"Object"))->value.SetObject(icons.Get(), true);
    }
    Spreadsheet::SharedPtr<VBE::CCustomIcons> icons =
        Spreadsheet::SharedPtr<VBE::CCustomIcons>::Adopt(new VBE::CCustomIcons);
};

// A 1 x 1 PNG.
const std::uint8_t OnePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
    0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

} // namespace icons_test_detail

class VbaIcons : public CObjectsFixture {
protected:
    VbaIcons()
    {
        // Both hosts use the same out, so what a macro logs while iconsHost is set still ends up
        // in the text that Run returns.
        iconsHost.out = host.out;
        VBE::CEngine::Instance().SetHost(&iconsHost);
    }
    ~VbaIcons() override
    {
        // The engine goes back to the base fixture's host here, while iconsHost still exists.
        // Members are destroyed after this body and the base fixture later still, so otherwise the
        // engine would be left with a pointer to a dead host.
        VBE::CEngine::Instance().SetHost(&host);
        // A failed remove is ignored, so this also works when the test stopped before writing its
        // files.
        std::remove(png.c_str());
        std::remove(text.c_str());
    }
    icons_test_detail::CIconsHost iconsHost;
    std::string png = Platform::TempFolder() + "/brindle-icons-test.png";
    std::string text = Platform::TempFolder() + "/brindle-icons-test.txt";
};

TEST_F(VbaIcons, AddChecksItsArgumentsAndTheFile)
{
    ASSERT_TRUE(Platform::WriteWholeFile(png, icons_test_detail::OnePixelPng, sizeof icons_test_detail::OnePixelPng));
    const std::uint8_t words[] = {'h', 'i'};
    ASSERT_TRUE(Platform::WriteWholeFile(text, words, sizeof words));
    // Go exists to hand the two paths to Main, as Run is given just a name. The paths are pasted
    // into VBA string literals, so they must not contain a double quote. Resume Next carries the
    // macro past each failure, and Err.Clear keeps one call's error from showing up as the next
    // one's.
    Load("Sub Main(png, txt)\n"
         "    On Error Resume Next\n"
         "    Icons.Add \"a\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Icons.Add \"\", png\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Icons.Add \"a\", \"/no/such/file.png\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Icons.Add \"words\", txt\n"
         "    Out.Log Err.Number: Err.Clear\n"
         "    Icons.Add \"Pic\", png\n"
         "    Out.Log Err.Number\n"
         "End Sub\n"
         "Sub Go()\n"
         "    Main \"" + png + "\", \"" + text + "\"\n"
         "End Sub\n");
    // One line per Add, in order. The text file exists but holds just "hi", so it gets past the
    // check for a missing file and fails with 95; the closing 0 means the PNG was accepted.
    EXPECT_EQ(Run("Go"), "Icons::Add: Invalid number of arguments\nIcons::Add: Invalid name\n"
                          "Icons::Add: File '/no/such/file.png' doesn't exist.\n95\n0\n");
    const Spreadsheet::CustomIcons& icons = app->GetCustomIcons();
    // Added as Pic and found as PIC, so the missing WORDS below means that the failed Add left no
    // entry, not that the case was wrong.
    EXPECT_NE(icons.Find(u"PIC"), Spreadsheet::CustomIcons::None);
    EXPECT_EQ(icons.Find(u"WORDS"), Spreadsheet::CustomIcons::None);
}

} // namespace VbaObjectsTest
