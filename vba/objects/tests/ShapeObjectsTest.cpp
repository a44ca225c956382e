// The shapes of a sheet as VBA sees them: the collections by kind, items
// by name and position, deleting, inserting pictures from files, picture
// fills, and the members of the shape objects themselves.

#include "ObjectsFixture.h"

#include "foundation/Files.h"
#include "foundation/Utf.h"
#include "model/ControlShapes.h"
#include "model/ShapeList.h"
#include "model/Window.h"
#include "platform/Surfaces.h"

#include <unistd.h>

namespace VbaObjectsTest {

namespace S = Spreadsheet::Shapes;

class VbaShapeObjects : public CObjectsFixture {
protected:
    // GoogleTest builds a new fixture for each test, so the files go when their own test ends,
    // even after a failed assertion.
    ~VbaShapeObjects() override
    {
        for (const auto& file : files)
            std::remove(file.c_str());
    }

    // The book of BookXml with the shapes on Sheet1.
    Spreadsheet::Book& LoadWithShapes(const std::string& shapes, const std::string& code)
    {
        std::string xml = BookXml(code);
        const std::string sheet1 = "visibility=\"521061C061D563\">";
        // The shapes go in right behind the opening tag of the sheet, so the literal has to match
        // what BookXml writes. An empty string still gives an empty Shapes element.
        xml.insert(xml.find(sheet1) + sheet1.size(), "<Shapes>" + shapes + "</Shapes>");
        return LoadXml(xml);
    }

    Spreadsheet::ShapeList& Shapes() const { return Sheet1().GetShapes(); }
    // Compares names exactly, while the macros below find "Pic2" as "pic2". The result is null
    // when no shape matches, and it is a plain pointer into the sheet's list, so don't keep it
    // past a deletion of the shape.
    S::Shape* ShapeNamed(const std::u16string& name) const
    {
        for (const auto& shape : Shapes())
            if (shape->Name() == name)
                return shape.Get();
        return nullptr;
    }

    // A file in the temp folder, removed after the test.
    std::string TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The process id keeps test programs running at the same time from overwriting each
        // other's files. Within one process the name alone tells files apart.
        const std::string path =
            Utils::ToUtf8(Utils::GetTempFolder()) + "brindle-shapes-" + std::to_string(getpid()) + "-" + name;
        // This has to be an EXPECT, because the ASSERT macros return without a value and can't be
        // used in a function that returns a string. The path is therefore recorded and returned
        // even when the write failed.
        EXPECT_TRUE(Utils::WriteFile(Utils::DecodeUtf8(path), bytes));
        files.push_back(path);
        return path;
    }

    std::vector<std::string> files;
};

// The drop-down stands between the pictures on purpose of the position checks: among all shapes
// Pic2 is number 3, among the pictures it is number 2.
const char* const TwoPicturesAndADropDown = "<Image id=\"1\" name=\"Pic1\" data=\"0102\" />"
                                            "<ComboBox id=\"2\" name=\"Drop1\" />"
                                            "<Image id=\"3\" name=\"Pic2\" data=\"0304\" />";

TEST_F(VbaShapeObjects, CollectionsHoldTheirKindAndDeleteIt)
{
    // The macro keeps the picture collection in p before deleting through it, so the count read
    // from p afterwards shows that a held collection follows the sheet as well.
    LoadWithShapes(TwoPicturesAndADropDown,
                   "Sub Main()\n"
                   "    Out.Log Sheet1.Shapes.Count, Sheet1.Pictures.Count, Sheet1.DropDowns.Count, "
                   "Sheet1.ListBoxes.Count, Sheet1.ChartObjects.Count\n"
                   "    Out.Log Sheet1.Shapes(\"pic2\") Is Sheet1.Pictures(2), Sheet1.Shapes.Item(2) Is Sheet1.Drop1\n"
                   "    Out.Log IsEmpty(Sheet1.Shapes.Item(\"nope\")), TypeName(Sheet1.Shapes(\"DROP1\"))\n"
                   "    For Each s In Sheet1.Shapes: n = n + 1: Next\n"
                   "    Out.Log n\n"
                   "    Set p = Sheet1.Pictures\n"
                   "    Out.Log p.Delete, p.Count, Sheet1.Shapes.Count, Sheet1.DropDowns.Count\n"
                   "End Sub\n");
    // An unknown name gives Empty and raises no error, unlike a position out of range. Deleting
    // the pictures takes two of the three shapes, which leaves 0 pictures, 1 shape and 1
    // drop-down.
    EXPECT_EQ(Run("Main"), "3 2 1 0 0\n"
                           "True True\n"
                           "True Shape\n"
                           "3\n"
                           "True 0 1 1\n");
    // The same result is read from the model, so the counts don't rest on the VBA side alone.
    ASSERT_EQ(Shapes().Count(), 1u);
    EXPECT_EQ(Shapes().Item(0)->Name(), u"Drop1");
}

// A sheet's collection named with an index reads the sheet's shapes as
// they are now: by position among all, or among those of the kind.
TEST_F(VbaShapeObjects, ItemsByIndexFollowTheSheet)
{
    // Deleting Pic1 moves the rest up: Drop1 goes from position 2 to 1, and Pic2 from 3 to 2 among
    // all shapes and from 2 to 1 among the pictures.
    LoadWithShapes(TwoPicturesAndADropDown,
                   "Sub Main()\n"
                   "    Out.Log Sheet1.Shapes(1) Is Sheet1.Pictures(1), Sheet1.Shapes(2) Is Sheet1.Drop1, "
                   "Sheet1.Shapes(3) Is Sheet1.Pictures(2), Sheet1.Shapes(3) Is Sheet1.Shapes(\"PIC2\")\n"
                   "    Sheet1.Shapes.Delete \"Pic1\"\n"
                   "    Out.Log Sheet1.Shapes(1) Is Sheet1.Drop1, Sheet1.Shapes(2) Is Sheet1.Pictures(1), Sheet1.Pictures.Count\n"
                   "    On Error Resume Next\n"
                   "    Set x = Sheet1.Shapes(3)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.DropDowns(2)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "End Sub\n");
    // Two shapes and one drop-down are left, so Shapes(3) and DropDowns(2) are each one past the
    // end. The message names the collection that was asked.
    EXPECT_EQ(Run("Main"), "True True True True\n"
                           "True True 1\n"
                           "Shapes::Item: Invalid Index of item\n"
                           "DropDowns::Item: Invalid Index of item\n");
}

TEST_F(VbaShapeObjects, ItemDeleteAndInsertErrors)
{
    // Positions start at 1, so 0 is refused. Pictures(3) is refused too, although the sheet has
    // three shapes, because the limit is the number of shapes of that kind.
    LoadWithShapes(TwoPicturesAndADropDown,
                   "Sub Main()\n"
                   "    On Error Resume Next\n"
                   "    Set x = Sheet1.Shapes.Item(0)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.Pictures(3)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Set x = Sheet1.Shapes.Item(1, 2)\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Sheet1.Shapes.Insert \"x\"\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Out.Log Sheet1.DropDowns.Insert(\"x\"), Err.Number\n"
                   "    Sheet1.Shapes.Delete 4\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Sheet1.Shapes.Delete \"nothing\"\n"
                   "    Sheet1.Shapes.Delete \"PIC1\"\n"
                   "    Sheet1.Pictures.Delete 1\n"
                   "    Out.Log Sheet1.Shapes.Count, Err.Number\n"
                   "End Sub\n");
    // The collections differ on Insert: Shapes raises an error, while DropDowns returns True and
    // adds nothing. Delete raises an error for position 4 but passes over an unknown name in
    // silence. The final "1 0" shows that the last three deletes raised nothing and that both
    // pictures are gone, one by name in another case and one by position.
    EXPECT_EQ(Run("Main"), "Shapes::Item: Invalid Index of item\n"
                           "Pictures::Item: Invalid Index of item\n"
                           "Shapes::Item: Invalid Arguments\n"
                           "Shapes::Insert: Not implemented.\n"
                           "True 0\n"
                           "Shapes::Delete: Invalid Index of item\n"
                           "1 0\n");
    ASSERT_EQ(Shapes().Count(), 1u);
    EXPECT_EQ(Shapes().Item(0)->Name(), u"Drop1");
}

TEST_F(VbaShapeObjects, PicturesInsertAFileAtTheSelection)
{
    const std::string png = TempFile("wide.png", Platform::ImageSurface(96, 48).PngBytes());
    // The bytes start like a PNG signature but break off, so the file exists and can be read, yet
    // it can't be decoded as a picture.
    const std::string junk = TempFile("junk.png", {0x89, 'P', 'N', 'G', 0, 1, 2});
    // The selection is made first because Insert takes the place of the picture from it. Go exists
    // to pass the two paths, which are known only at run time, as string literals to Main.
    LoadWithShapes("", "Sub Main(png, junk)\n"
                       "    Sheet1.Range(\"C4:D5\").Select\n"
                       "    Set pic = Sheet1.Pictures.Insert(png)\n"
                       "    Out.Log TypeName(pic), Sheet1.Pictures.Count\n"
                       "    On Error Resume Next\n"
                       "    Sheet1.Pictures.Insert\n"
                       "    Out.Log Err.Description: Err.Clear\n"
                       "    Sheet1.Pictures.Insert \"/no/such/file.png\"\n"
                       "    Out.Log Err.Description: Err.Clear\n"
                       "    Sheet1.Pictures.Insert junk\n"
                       "    Out.Log Err.Number, Sheet1.Shapes.Count: Err.Clear\n"
                       "End Sub\n"
                       "Sub Go()\n    Main \"" + png + "\", \"" + junk + "\"\nEnd Sub\n");
    // The shape count stays at 1 after the undecodable file, so a failed insert leaves no
    // half-made picture on the sheet.
    EXPECT_EQ(Run("Go"), "Shape 1\n"
                         "Pictures::Insert: Wrong number of arguments. 1 expected.\n"
                         "Pictures::Insert: File '/no/such/file.png' doesn't exist.\n"
                         "95 1\n");
    ASSERT_EQ(Shapes().Count(), 1u);
    // The cast gives null for a shape of another kind, hence the assertion before image is used.
    auto* image = Spreadsheet::Cast::To<S::Image>(Shapes().Item(0).Get());
    ASSERT_NE(image, nullptr);
    // Sizes are in EMU, 914400 to the inch. At 96 pixels to the inch one pixel is 9525, so 96
    // pixels make 914400 and 48 pixels make 457200.
    EXPECT_EQ(image->GetTransformation().extentWidth, 914400);
    EXPECT_EQ(image->GetTransformation().extentHeight, 457200);
    // The selection spans four cells, but the picture is tied to one cell and keeps its own size
    // instead of filling the range.
    auto* anchor = dynamic_cast<Spreadsheet::Anchors::OneCell*>(image->GetAnchor());
    ASSERT_NE(anchor, nullptr);
    // The anchor counts rows and columns from 0, so C4, the top left cell of the selection, is row
    // 3 and column 2.
    EXPECT_EQ(anchor->top, 3);
    EXPECT_EQ(anchor->left, 2);
    EXPECT_EQ(anchor->topOffset + anchor->leftOffset, 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Utils::ReadFile(Utils::DecodeUtf8(png), bytes));
    // The picture holds the bytes of the file as they are, not a newly encoded image.
    EXPECT_EQ(image->PictureData(), bytes);
}

TEST_F(VbaShapeObjects, FillUserPictureReusesThePictureFill)
{
    const std::string png = TempFile("fill.png", Platform::ImageSurface(2, 2).PngBytes());
    // The work is split into Go and Go2 so that the model can be looked at between the two
    // UserPicture calls.
    LoadWithShapes("<Button id=\"1\" name=\"Btn\" />",
                   "Sub Main(png)\n"
                   "    Set f = Sheet1.Btn.Fill\n"
                   "    Out.Log f.Visible, f.TextureTile\n"
                   "    f.UserPicture png\n"
                   "    On Error Resume Next\n"
                   "    f.UserPicture\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "    Sheet1.Btn.Fill.UserPicture \"/no/such.png\"\n"
                   "    Out.Log Err.Description: Err.Clear\n"
                   "End Sub\n"
                   "Sub Again(png)\n    Sheet1.Btn.Fill.UserPicture png\nEnd Sub\n"
                   "Sub Go()\n    Main \"" + png + "\"\nEnd Sub\n"
                   "Sub Go2()\n    Again \"" + png + "\"\nEnd Sub\n");
    // The first line shows Visible and TextureTile as they read before a picture has been set.
    EXPECT_EQ(Run("Go"), "-1 0\n"
                         "Fill::UserPicture: Wrong number of arguments.\n"
                         "Fill::UserPicture: File '/no/such.png' doesn't exist.\n");
    namespace Style = S::Style;
    // This is taken after the two failed calls in Main, so it also shows that they left the
    // picture fill in place with its data. The pointer is kept for the comparison after Go2.
    const Style::FillBlip* first = dynamic_cast<const Style::FillBlip*>(ShapeNamed(u"Btn")->GetStyle().GetFill());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->Data().empty());
    EXPECT_EQ(Run("Go2"), "");
    // Comparing addresses is what tells reuse from a new fill with the same picture.
    EXPECT_EQ(ShapeNamed(u"Btn")->GetStyle().GetFill(), first) << "the second call reuses the picture fill";
}

TEST_F(VbaShapeObjects, ShapeMembers)
{
    // On Error Resume Next comes late in Main on purpose of the check: an error in the Probe
    // calls, Caption, AddItem or ScaleHeight would end the macro. The statements after it are the
    // ones expected to fail, and the property is read again after each refusal to see that it kept
    // its value.
    LoadWithShapes("<Button id=\"1\" name=\"Btn\" /><Connector id=\"2\" name=\"Con\" /><Frame id=\"3\" name=\"Frm\" />"
                   "<Image id=\"4\" name=\"Img\" data=\"01\" /><Note id=\"5\" name=\"Nt\" row=\"0\" col=\"0\" />"
                   "<Unknown id=\"6\" name=\"Unk\" /><Text id=\"7\" name=\"Tb\" /><ComboBox id=\"8\" name=\"Cb\" />"
                   "<Checkbox id=\"9\" name=\"Chk\" check=\"1\" />",
                   "Sub Probe(n)\n"
                   "    Set s = Sheet1.Shapes(n)\n"
                   "    s.Value = 5\n"
                   "    Out.Log n, IsEmpty(s.Value)\n"
                   "End Sub\n"
                   "Sub Main()\n"
                   "    Probe \"Btn\": Probe \"Con\": Probe \"Frm\": Probe \"Img\": Probe \"Nt\": Probe \"Unk\"\n"
                   "    Sheet1.Chk.Value = 0\n"
                   "    Out.Log Sheet1.Chk.Value, TypeName(Sheet1.Cb), TypeName(Sheet1.Tb)\n"
                   "    Sheet1.Tb.Caption = \"Hi\"\n"
                   "    Out.Log Sheet1.Tb.Text, Sheet1.Tb.Caption\n"
                   "    Sheet1.Cb.AddItem \"one\"\n"
                   "    Sheet1.Cb.AddItem \"zero\", 0\n"
                   "    Sheet1.Btn.ScaleHeight 2, 0\n"
                   "    On Error Resume Next\n"
                   "    Sheet1.Btn.Enabled = 0\n"
                   "    Out.Log Err.Description, Sheet1.Btn.Enabled: Err.Clear\n"
                   "    Sheet1.Btn.Enabled = False\n"
                   "    Out.Log Sheet1.Btn.Enabled\n"
                   "    Sheet1.Btn.Visible = \"x\"\n"
                   "    Out.Log Err.Description, Sheet1.Btn.Visible: Err.Clear\n"
                   "    Sheet1.Img.Visible = False\n"
                   "    Out.Log Sheet1.Img.Visible\n"
                   "    Sheet1.Frm.Select\n"
                   "    Out.Log ActiveShape Is Sheet1.Frm\n"
                   "End Sub\n");
    // The six probed kinds accept a Value without an error and still read back Empty. Enabled
    // refuses the number 0 but takes the boolean False, and Visible refuses a string; after a
    // refusal both still read True. The last line shows that Select on a shape makes it the
    // ActiveShape.
    EXPECT_EQ(Run("Main"), "Btn True\nCon True\nFrm True\nImg True\nNt True\nUnk True\n"
                           "True Shape Shape\n"
                           "Hi Hi\n"
                           "Shape::Enabled: invalid type of argument True\n"
                           "False\n"
                           "Shape::Visible: invalid type of argument True\n"
                           "False\n"
                           "True\n");
    const S::Shape* text = ShapeNamed(u"Tb");
    // Setting Caption must leave the text object with a single block, which Item(0) below relies
    // on.
    ASSERT_EQ(text->GetText().Count(), 1u);
    EXPECT_EQ(text->GetText().Item(0)->Count(), 1u) << "one block with one run";
    auto* combo = Spreadsheet::Cast::To<S::ComboBox>(ShapeNamed(u"Cb"));
    ASSERT_EQ(combo->Rows()->Count(), 2u);
    // "zero" was added second but with index 0, so it stands before "one". The index of AddItem
    // counts from 0, unlike the positions in the shape collections.
    EXPECT_EQ(combo->Rows()->Item(0)->Value(0).ToString(), u"zero");
}

TEST_F(VbaShapeObjects, SelectionIsDroppedWhenTheSheetChanges)
{
    // Sheet1 is activated first so that the selected shape lies on the active sheet. Activating
    // Sheet2 must then leave ActiveShape as Nothing, not as a shape of a sheet that is no longer
    // active.
    LoadWithShapes("<Button id=\"1\" name=\"Btn\" />",
                   "Sub Main()\n"
                   "    Sheet1.Activate\n"
                   "    Sheet1.Btn.Select\n"
                   "    Out.Log ActiveShape Is Sheet1.Btn\n"
                   "    Sheet2.Activate\n"
                   "    Out.Log ActiveShape Is Nothing\n"
                   "End Sub\n");
    EXPECT_EQ(Run("Main"), "True\nTrue\n");
}

} // namespace VbaObjectsTest
