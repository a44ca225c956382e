// Drop-button menus: finding items by tag, the popup built from them, and a
// chosen command running its VBA procedure with its tag.

#include "RibbonTestSupport.h"

#include "ribbon/DropButtonSite.h"
#include "ribbon/DropMenu.h"

#include "model/Book.h"
#include "model/MenuControl.h"
#include "model/MenuControlParent.h"

#include "../../vba/tests/EngineFixture.h"

namespace ribbon_test {

namespace D = Ribbon::DropMenu;

namespace {

// The caption is the tag with an ampersand in front, such as "&Sort" for "Sort", so a test can
// tell which of the two was copied. Without an action the command runs nothing when chosen.
SharedPtr<D::CCommand> Command(const std::u16string& tag, const std::u16string& action = {})
{
    auto command = SharedPtr<D::CCommand>::Adopt(new D::CCommand);
    command->Tag = tag;
    command->Caption = u"&" + tag;
    command->OnAction = action;
    return command;
}

SharedPtr<D::CPopup> Popup(const std::u16string& tag)
{
    auto popup = SharedPtr<D::CPopup>::Adopt(new D::CPopup);
    popup->Tag = tag;
    return popup;
}

// Sort, then a pop-up More holding Pick and a separator, then Pick again
// with another letter case.
SharedPtr<DropImageButton> ButtonWithMenu()
{
    // The order of insertion matters to the tests: the nested Pick stands before the top-level
    // PICK, and their actions differ, so the action found tells which of the two a search reached.
    auto button = MakeCaptioned<DropImageButton>(u"Sort");
    auto more = Popup(u"More");
    more->items.Insert(Command(u"Pick", u"Pick"));
    more->items.Insert(SharedPtr<D::CItem>::Adopt(new D::CSeparator));
    button->Items().Insert(Command(u"Sort"));
    button->Items().Insert(more);
    button->Items().Insert(Command(u"PICK", u"Other"));
    return button;
}

} // namespace

TEST(RibbonDropMenu, FindByTagIsDepthFirstAndIgnoresCase)
{
    auto button = ButtonWithMenu();
    const D::Items& items = button->Items();
    // The search visits Sort, then More, then the Pick inside it, and stops there. A search that
    // finished the top level first would return PICK, whose action is Other.
    auto* pick = Spreadsheet::Cast::To<D::CCommand>(D::FindByTag(items, u"pick"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->OnAction, u"Pick"); // the one inside the pop-up comes first
    EXPECT_NE(Spreadsheet::Cast::To<D::CPopup>(D::FindByTag(items, u"MORE")), nullptr);
    // An empty tag finds nothing, although the tree holds a separator that was given no tag.
    EXPECT_EQ(D::FindByTag(items, u""), nullptr);
    EXPECT_EQ(D::FindByTag(items, u"None"), nullptr);
}

TEST(RibbonDropMenu, MenuMirrorsTheItems)
{
    auto button = ButtonWithMenu();
    auto disabled = Command(u"Off");
    // Appended last, this command becomes the fourth top-level control, index 3 below.
    disabled->Enabled = 0;
    disabled->Image = 15020;
    button->Items().Insert(disabled);
    const auto popup = Ribbon::BuildDropMenu(*button);
    ASSERT_TRUE(popup);
    const auto& controls = popup->GetControls();
    // Only the top level is counted: Sort, More, PICK and Off. The two items inside More belong to
    // the controls of its own popup.
    ASSERT_EQ(controls.Count(), 4u);
    EXPECT_EQ(controls.Item(0)->Caption(), u"&Sort");
    EXPECT_EQ(controls.Item(0)->Tag(), u"Sort");
    // The name is taken from the tag, not from the caption with its ampersand.
    EXPECT_EQ(controls.Item(0)->Name(), u"Sort");
    auto* more = Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(controls.Item(1).Get());
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->GetControls().Count(), 2u);
    // The separator keeps its place, so positions in the built menu match those in the item list.
    EXPECT_NE(Spreadsheet::Cast::To<Spreadsheet::Menu::Separator>(more->GetControls().Item(1).Get()), nullptr);
    EXPECT_FALSE(controls.Item(3)->Enabled());
    // The image number is carried over unchanged as the control's data.
    EXPECT_EQ(controls.Item(3)->data, 15020);

    // No items: no menu.
    auto empty = MakeCaptioned<DropImageButton>(u"Empty");
    EXPECT_FALSE(Ribbon::BuildDropMenu(*empty));
    // The model's own drop button, which has no ribbon item list, yields no menu either.
    auto plain = Make<M::DropImageButton>();
    EXPECT_FALSE(Ribbon::BuildDropMenu(*plain));
}

TEST(RibbonDropMenu, ChosenCommandRunsItsProcedureWithTheTag)
{
    // Each procedure logs its own word, so the output shows which one ran as well as the tag it
    // received.
    VbaTest::CEngineFixture fixture(VbaTest::ModuleList{
        {"Module1", "Sub Pick(Tag)\nOut.Log \"pick\", Tag\nEnd Sub\nSub Other(Tag)\nOut.Log \"other\", Tag\nEnd Sub\n"}});
    ASSERT_TRUE(fixture.errors.empty());
    // Procedures run only while a book is active, so this has to come before the first command.
    fixture.application->SetActiveBook(fixture.book.Get());
    auto button = ButtonWithMenu();
    Ribbon::CDropButtonSite site;
    site.Serve(button.Get());

    // The lookup ignores case and goes depth first, so "PICK" reaches the nested Pick and runs its
    // action Pick. The procedure receives the tag as it was passed in, hence "pick PICK"; the
    // top-level item would have logged "other PICK".
    site.OnCommand(u"PICK");
    site.OnCommand(u"Sort"); // no OnAction: nothing, no error
    site.OnCommand(u"More"); // a pop-up is no command
    site.OnCommand(u"Missing");
    EXPECT_EQ(fixture.Output(), "pick PICK\n");

    // Without an active book nothing runs.
    fixture.application->SetActiveBook(nullptr);
    // The tag and its action are still valid, so only the missing book can keep a second line out
    // of the output.
    site.OnCommand(u"pick");
    EXPECT_EQ(fixture.Output(), "pick PICK\n");
}

TEST(RibbonDropMenu, PopupOpeningAndClosingFollowTheDroppedDownState)
{
    auto button = ButtonWithMenu();
    Ribbon::CDropButtonSite site;
    site.OnPopupOpened(Ribbon::kDropButtonPopupTag); // serves nothing yet
    site.Serve(button.Get());
    site.SetPopup(Ribbon::BuildDropMenu(*button));
    EXPECT_EQ(site.Popup()->Tag(), u"DropButton.Popup");
    // The popup's tag is matched without regard to case, and opening it marks the served button as
    // dropped down.
    site.OnPopupOpened(u"dropbutton.popup");
    EXPECT_TRUE(button->DroppedDown());
    // Closing some other popup has to leave the button's state alone.
    site.OnPopupClosed(u"Other.Popup");
    EXPECT_TRUE(button->DroppedDown());
    site.OnPopupClosed(u"DropButton.Popup");
    EXPECT_FALSE(button->DroppedDown());
}

} // namespace ribbon_test
