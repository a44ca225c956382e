// Protect, Unprotect and EnableSelection change the sheet's protection
// options: which bits, which password verifier, and the sheet errors when a
// password or a value is wrong.

#include "ObjectsFixture.h"

#include "storage/xml/book/Storage.h"

#include "model/ClipboardModel.h"
#include "model/ProtectionOptions.h"

namespace VbaObjectsTest {

namespace P = Spreadsheet::Protection;

// Loads small macros into a book, runs them by name, and checks both what they log and what
// Sheet1's protection holds in the model afterwards. Flags and Verifier read the model directly,
// so a check does not rest on what VBA reports. The sheet keeps its state from one Run to the next
// within a test, so the order of the runs is part of each case. An uncaught error would show in
// Run's result, so an empty result also says that none was raised.
class VbaSheetProtection : public CObjectsFixture {
protected:
    std::uint32_t Flags() const { return Sheet1().GetProtection().Flags(); }
    std::uint16_t Verifier() const { return Sheet1().GetProtection().PasswordHash(); }
};

TEST_F(VbaSheetProtection, ProtectSetsTheBitsItsArgumentsName)
{
    Load("Sub Plain()\n    Sheet1.Protect\nEnd Sub\n"
         "Sub SortByNumber()\n    Sheet1.Protect AllowSorting:=1, Contents:=0\nEnd Sub\n"
         "Sub SortByBoolean()\n    Sheet1.Protect AllowSorting:=True, Contents:=False, UserInterfaceOnly:=True\nEnd Sub\n"
         "Sub Positional()\n    Sheet1.Protect \"password\", False\nEnd Sub\n");
    EXPECT_EQ(Run("Plain"), "");
    EXPECT_EQ(Flags(), P::Contents | P::DrawingObjects | P::On | P::Scenarios);
    EXPECT_EQ(Verifier(), 0);

    // A number is not a Boolean: the flag keeps the value it has when not given.
    EXPECT_EQ(Run("SortByNumber"), "");
    EXPECT_EQ(Flags(), P::Contents | P::DrawingObjects | P::On | P::Scenarios);
    EXPECT_EQ(Run("SortByBoolean"), "");
    EXPECT_EQ(Flags(), P::DrawingObjects | P::On | P::Scenarios | P::Sorting | P::UserInterfaceOnly);

    EXPECT_EQ(Run("Positional"), "");
    // The second positional argument stands for DrawingObjects, so False drops that bit. Sorting
    // and UserInterfaceOnly from the run before are gone too: each Protect sets the options afresh
    // instead of adding to the old ones.
    EXPECT_EQ(Flags(), P::Contents | P::On | P::Scenarios);
    // 0x83AF is 33711 in decimal, the form in which SavedBookKeepsBitsAndVerifier looks for it in
    // the saved bytes.
    EXPECT_EQ(Verifier(), 0x83AF);
}

TEST_F(VbaSheetProtection, UnprotectNeedsTheVeryPassword)
{
    // Attempt logs the error instead of stopping, so it serves refused and accepted passwords
    // alike. Success logs the number 0 and an empty description with a space between them.
    Load("Sub Guard()\n    Sheet1.Protect \"abc\", AllowFiltering:=True\nEnd Sub\n"
         "Sub Attempt(p)\n    On Error Resume Next\n    Sheet1.Unprotect p\n    Out.Log Err.Number, Err.Description\nEnd Sub\n"
         "Sub Upper()\n    Attempt \"ABC\"\nEnd Sub\n"
         "Sub Bare()\n    On Error Resume Next\n    Sheet1.Unprotect\n    Out.Log Err.Description\nEnd Sub\n"
         "Sub Right()\n    Attempt \"abc\"\nEnd Sub\n"
         "Sub Again()\n    Attempt \"zzz\"\nEnd Sub\n");
    EXPECT_EQ(Run("Guard"), "");
    const std::uint32_t locked = Flags();
    EXPECT_EQ(Run("Upper"), "95 [Sheet 'Sheet1']: Unprotect method failed.\n") << "the verifier depends on case";
    EXPECT_EQ(Run("Bare"), "[Sheet 'Sheet1']: Unprotect method failed.\n") << "no password is the empty one";
    EXPECT_EQ(Flags(), locked);
    EXPECT_EQ(Run("Right"), "0 \n");
    EXPECT_EQ(Flags(), locked & ~P::On) << "only the protected bit goes";
    EXPECT_EQ(Verifier(), 0);
    EXPECT_EQ(Run("Again"), "0 \n") << "an unprotected sheet takes any password";
}

TEST_F(VbaSheetProtection, UnprotectWithoutPasswordDropsTheOptions)
{
    // The second store is needed because Protect puts EnableSelection back to 0. Unprotect then
    // resets it again and leaves the bits of a plain Protect less On, whereas with a password only
    // the On bit goes.
    Load("Sub Main()\n"
         "    Sheet1.EnableSelection = 1\n"
         "    Sheet1.Protect\n"
         "    Sheet1.EnableSelection = 1\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "    Sheet1.Unprotect\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "1\n0\n");
    EXPECT_EQ(Flags(), P::Contents | P::DrawingObjects | P::Scenarios);
}

TEST_F(VbaSheetProtection, EnableSelectionValuesAndErrors)
{
    // 1.9 is cut to 1, not rounded: 2 is a value the property refuses. A refused store leaves the
    // old value, here the 0 that Protect put in place of -4142. Each Err.Clear keeps one step's
    // description out of the next.
    Load("Sub Main()\n"
         "    Sheet1.EnableSelection = -4142\n"
         "    Out.Log Sheet1.EnableSelection, Sheet2.EnableSelection\n"
         "    Sheet1.EnableSelection = 1.9\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "    Sheet1.EnableSelection = 0\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "    Sheet1.EnableSelection = -4142\n"
         "    Sheet1.Protect\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "    On Error Resume Next\n"
         "    Sheet1.EnableSelection = 2\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet1.EnableSelection = \"all\"\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Out.Log Sheet1.EnableSelection\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "-4142 0\n"
                           "1\n"
                           "0\n"
                           "0\n"
                           "[Sheet 'Sheet1']: EnableSelection: Invalid argument\n"
                           "[Sheet 'Sheet1']: EnableSelection: Invalid type\n"
                           "0\n");
    EXPECT_TRUE(Sheet1().GetProtection().HasFlag(P::On)) << "EnableSelection leaves protection alone";
}

TEST_F(VbaSheetProtection, TooLongPasswordKeepsTheOldProtection)
{
    // 256 characters are refused and 255 accepted, which fixes the limit from both sides. That
    // "abc" still unprotects the sheet after the refusal shows the first password stayed in force.
    Load("Sub Main()\n"
         "    Sheet1.Protect \"abc\"\n"
         "    On Error Resume Next\n"
         "    Sheet1.Protect String(256, \"x\")\n"
         "    Out.Log Err.Description: Err.Clear\n"
         "    Sheet1.Unprotect \"abc\"\n"
         "    Out.Log Err.Number\n"
         "    Sheet1.Protect String(255, \"x\")\n"
         "    Sheet1.Unprotect String(255, \"x\")\n"
         "    Out.Log Err.Number\n"
         "End Sub\n");
    EXPECT_EQ(Run("Main"), "[Sheet 'Sheet1']: Protect: Password is too long\n0\n0\n");
}

TEST_F(VbaSheetProtection, ProtectEndsTheCopyMarquee)
{
    Load("Sub CopyCells()\n    Sheet1.Range(\"A1:B2\").Copy\nEnd Sub\n"
         "Sub Guard()\n    Sheet1.Protect\nEnd Sub\n"
         "Sub Release()\n    Sheet1.Unprotect\nEnd Sub\n");
    Spreadsheet::Clipboard& clipboard = app->GetClipboard();
    EXPECT_EQ(Run("CopyCells"), "");
    // Must hold before Guard runs, or the null check after it would pass without Protect having
    // ended anything.
    ASSERT_EQ(clipboard.SourceBook(), book.Get());
    EXPECT_EQ(Run("Guard"), "");
    EXPECT_EQ(clipboard.SourceBook(), nullptr);
    EXPECT_EQ(Run("CopyCells"), "");
    // Guard has left the sheet protected, so this Unprotect has something to undo; copying from a
    // protected sheet still works.
    EXPECT_EQ(Run("Release"), "");
    EXPECT_EQ(clipboard.SourceBook(), nullptr);
}

TEST_F(VbaSheetProtection, SavedBookKeepsBitsAndVerifier)
{
    Load("Sub Main()\n    Sheet1.Protect \"password\", AllowSorting:=True\n    Sheet1.EnableSelection = 1\nEnd Sub\n");
    EXPECT_EQ(Run("Main"), "");
    const std::uint32_t flags = Flags();
    const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(*book, false);
    // Keeps the first book alive through LoadXml, after which Flags and Verifier read the book
    // loaded from the bytes.
    const Spreadsheet::SharedPtr<Spreadsheet::Book> saved = book;
    // Written as a save writes it: the protection changed is saved, and the
    // close asks nothing.
    saved->SetModified(false, true);
    LoadXml(std::string(bytes.begin(), bytes.end()));
    saved->Close();
    EXPECT_EQ(Flags(), flags);
    EXPECT_EQ(Verifier(), 0x83AF);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("password=\"33711\""), std::string::npos)
        << "only the verifier is stored";
}

} // namespace VbaObjectsTest
