/*
 * Drives the bar controls through their setters and checks the outcome in two ways: by reading the
 * properties back and by counting event ids in a log subscribed to the control's sender. A setter
 * called twice with an equal value must add nothing to the count, which shows how that property
 * compares its values. Copies come from Clone, are adopted into a SharedPtr and are cast back to
 * their class before their state is read. The hyperlink test also swaps the global Application
 * instance and must put it back.
 */
#include "EventIdLog.h"
#include "foundation/EventReceiver.h"
#include "model/vba/BarControls.h"
#include "model/Application.h"
#include "model/RichText.h"
#include "model/vba/VbaEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
namespace Ev = Spreadsheet::Vba::EventTypes;

namespace {

// Records addresses in call order instead of opening them, so a test can see whether a click
// reached the application at all.
class FollowingApplication : public Application {
public:
    void FollowHyperlink(const std::u16string& address) override { followed.push_back(address); }
    std::vector<std::u16string> followed;
};

} // namespace

TEST(VbaBarControlsTest, FormulaEditorTextColoursAndCopies)
{
    FormulaEditor editor;
    EXPECT_EQ(editor.ReferenceColourCount(), 7u);
    // Index 9 lies beyond the seven reference colours and still has to yield a colour, so this
    // pins the result for an index past the count.
    EXPECT_EQ(editor.ReferenceColour(9), Color::FromRgb(0xC2618D));
    EXPECT_EQ(editor.TypeName(), u"TextBox");

    Ids log;
    log.Subscribe(&editor.Sender());
    editor.SetText(u"=a1");
    editor.SetText(u"=a1");
    editor.SetText(u"=A1");
    // Three calls give two events: the repeated "=a1" is equal and dropped, while "=A1" differs in
    // case alone and still counts as a change.
    EXPECT_EQ(log.Count(Ev::FormulaEditor_TextChanged), 2);

    auto copy = SharedPtr<Vba::Control>::Adopt(editor.Clone());
    auto* copied = static_cast<FormulaEditor*>(copy->Cast(FormulaEditor::TypeId()));
    EXPECT_EQ(copied->Text(), u"=A1");
    EXPECT_EQ(copied->TypeName(), u"FormulaEditor");
    // The copy needs a scroll bar object of its own, or scrolling one editor would move the other.
    EXPECT_NE(copied->VerticalBar(), editor.VerticalBar());
}

TEST(VbaBarControlsTest, ColourPickerTextIgnoresLetterCase)
{
    ColorPicker picker;
    Ids log;
    log.Subscribe(&picker.Sender());
    picker.SetText(u"Red");
    picker.SetText(u"RED");
    picker.SetColour(Color::FromRgb(0xFF));
    picker.SetColour(Color::FromRgb(0xFF));
    // "RED" equals "Red" when case is ignored, so the first spelling stays and only one text event
    // is counted.
    EXPECT_EQ(picker.Text(), u"Red");
    EXPECT_EQ(log.Count(Ev::ColorPicker_TextChanged), 1);
    EXPECT_EQ(log.Count(Ev::ColorPicker_ColorChanged), 1);
}

TEST(VbaBarControlsTest, HyperlinkClickFollowsOnlyAnAddress)
{
    auto app = MakeShared<FollowingApplication>();
    Application::SetInstance(app.Get());
    Spreadsheet::Vba::Controls::Hyperlink link;
    EXPECT_EQ(link.ForeColor(), 0xE58103u);
    EXPECT_TRUE(link.GetFont()->Underline());
    Ids log;
    log.Subscribe(&link.Sender());
    link.Click();
    EXPECT_TRUE(app->followed.empty());
    link.SetAddress(u"http://example.invalid/");
    link.Click();
    EXPECT_EQ(app->followed, std::vector<std::u16string>{u"http://example.invalid/"});
    // Both clicks fire the event; the missing address on the first one only keeps the application
    // from being called.
    EXPECT_EQ(log.Count(Ev::Hyperlink_Click), 2);
    // The instance was set from a raw pointer to this test's local object, so it is cleared before
    // later tests can reach it.
    Application::SetInstance(nullptr);
}

TEST(VbaBarControlsTest, DropButtonCaptionFollowsItsSelection)
{
    DropButton button;
    EXPECT_EQ(button.Kind(), 17);
    EXPECT_EQ(button.BorderStyle(), 1);
    EXPECT_FALSE(button.EditPart()->Visible());
    button.Rows()->Insert(MakeShared<ListItem>(_st_variant(u"Sum")));
    Ids log;
    log.Subscribe(&button.Sender());
    button.Rows()->SetListIndex(0);
    EXPECT_EQ(button.Caption(), u"Sum");
    // Deselecting is a selection change as well, which makes the count two.
    button.Rows()->SetListIndex(ListItems::None);
    EXPECT_EQ(button.Caption(), u"");
    EXPECT_EQ(log.Count(Ev::DropButton_SelectionChanged), 2);
}

TEST(VbaBarControlsTest, ControlBarOnlyParentsItsControls)
{
    ControlBar bar;
    Ids log;
    log.Subscribe(&bar.Sender());
    auto button = MakeShared<ImageButton>();
    bar.Controls().Insert(button);
    EXPECT_EQ(button->Parent(), &bar);
    // Unlike a Frame, the bar sets the parent without announcing the new control.
    EXPECT_EQ(log.Count(Ev::ControlContainer_ControlAdded), 0);
}

TEST(VbaBarControlsTest, ImageButtonsAndSharedRichText)
{
    DropImageButton button;
    Ids log;
    log.Subscribe(&button.Sender());
    button.SetImage(3);
    button.SetImage(3);
    button.SetDroppedDown(true);
    button.SetColour(Color::FromRgb(1));
    EXPECT_EQ(log.Count(Ev::ImageButton_ImageChanged), 1);
    EXPECT_EQ(log.Count(Ev::DropImageButton_DroppedDownChanged), 1);
    auto copy = SharedPtr<Vba::Control>::Adopt(button.Clone());
    auto* copied = static_cast<DropImageButton*>(copy->Cast(DropImageButton::TypeId()));
    // The image is copied, but the dropped-down state and the colour start afresh in the clone.
    EXPECT_EQ(copied->Image(), 3u);
    EXPECT_FALSE(copied->DroppedDown());
    EXPECT_EQ(copied->Colour(), Color());

    RichTextLabel label;
    auto text = MakeShared<RichText::Text>();
    label.SetText(text.Get());
    auto clone = SharedPtr<Vba::Control>::Adopt(label.Clone());
    // Pointer equality is intended: the clone shares the same rich text object rather than copying
    // it.
    EXPECT_EQ(static_cast<RichTextLabel*>(clone->Cast(RichTextLabel::TypeId()))->Text(), text.Get());
}
