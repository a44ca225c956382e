// Containers: attaching children, identifiers inside a designed form,
// removal notices, the modified state of the tree, multi-page selection.

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

class VbaContainerTest : public VbaTest::TrackingTest {};

// Follows one form through a series of insertions. A control without an identifier gets one more
// than the highest in the whole form, and a control that already has one keeps it.
TEST_F(VbaContainerTest, NewControlsInADesignedFormGetTheNextIdentifiers)
{
    auto form = Make<Form>();
    auto seven = Make<Button>();
    seven->SetID(7);
    form->Insert(seven);
    EXPECT_EQ(form->MaxControlId(), 7u);

    auto frame = Make<Frame>();
    auto first = Make<Button>();
    auto second = Make<Checkbox>();
    frame->Insert(first);
    frame->Insert(second);
    EXPECT_EQ(first->ID(), 0xFFFFFFFFu); // outside a form nothing is numbered

    // Inserting a subtree numbers the container first and then its children in order. With 7 as
    // the highest so far, the frame gets 8 and its two buttons 9 and 10.
    form->Insert(frame);
    EXPECT_EQ(frame->ID(), 8u);
    EXPECT_EQ(first->ID(), 9u);
    EXPECT_EQ(second->ID(), 10u);

    auto inner = Make<Button>();
    // The insertion goes into the nested frame, yet the number continues the form's sequence,
    // because identifiers are unique per form and not per container.
    frame->Insert(inner);
    EXPECT_EQ(inner->ID(), 11u);

    auto three = Make<Button>();
    three->SetID(3);
    form->Insert(three);
    EXPECT_EQ(three->ID(), 3u);

    // A control that arrives numbered higher moves the next number on.
    auto twenty = Make<Frame>();
    twenty->SetID(12);
    auto numbered = Make<Button>();
    numbered->SetID(20);
    twenty->Insert(numbered);
    // The frame itself is only 12; its child's 20 is what counts. The maximum therefore has to be
    // taken over the whole subtree, which gives 21 for the next control.
    form->Insert(twenty);
    auto next = Make<Button>();
    form->Insert(next);
    EXPECT_EQ(next->ID(), 21u);
}

TEST_F(VbaContainerTest, MaxControlIdIsAtLeastOneAndSkipsNone)
{
    Frame frame;
    // A fresh frame carries 0xFFFFFFFF as its identifier. Taken as a plain number it would win
    // every comparison, so it is left out and the lower bound of 1 remains.
    EXPECT_EQ(frame.MaxControlId(), 1u);
    frame.SetID(5);
    EXPECT_EQ(frame.MaxControlId(), 5u);
}

TEST_F(VbaContainerTest, InsertionAttachesSubscribesMarksAndAnnounces)
{
    auto frame = Make<Frame>();
    // Starts from a clean state, so that the mark checked below must come from Insert.
    frame->SetModified(false);
    VbaTest::Recorder recorder;
    recorder.Subscribe(&frame->Sender());
    auto button = Make<Button>();
    frame->Insert(button);
    EXPECT_EQ(button->Parent(), frame.Get());
    EXPECT_TRUE(frame->IsModified());
    // The container listens to its child from the moment of insertion.
    EXPECT_TRUE(frame->IsSubscribed(&button->Sender()));
    // The recorder listens to the frame, but the sender noted in the event is the child that was
    // added.
    EXPECT_EQ(recorder.log, (std::vector<VbaTest::Recorder::Entry>{{ControlContainer_ControlAdded, button.Get()}}));
}

TEST_F(VbaContainerTest, RemovalNoticesSeeTheParentBeforeAndNoneAfter)
{
    auto frame = Make<Frame>();
    auto button = Make<Button>();
    frame->Insert(button);

    // Samples the sender's parent at the moment of each notice, since afterwards only the final
    // state could be read. The base handler is still called so that the ids are logged too.
    struct Watch : VbaTest::Recorder {
        std::vector<const void*> parents;
        void OnEventFired(const EventService::CEvent& event) override
        {
            Recorder::OnEventFired(event);
            // The id test has to precede the cast, which is unchecked and relies on these events
            // deriving from Events::Base.
            if (event.GetId() == ControlContainer_ControlDetaching || event.GetId() == ControlContainer_ControlRemoved)
                parents.push_back(static_cast<const Spreadsheet::Vba::Events::Base&>(event).Sender()->Parent());
        }
    } watch;
    watch.Subscribe(&frame->Sender());
    frame->RemoveAt(0);

    EXPECT_EQ(watch.Ids(), (std::vector<EventService::EventId>{ControlContainer_ControlDetaching,
                                                              ControlContainer_ControlRemoved}));
    // While detaching, the child can still be asked for its parent; by the time it is reported as
    // removed, the link is gone.
    EXPECT_EQ(watch.parents, (std::vector<const void*>{frame.Get(), nullptr}));
    // Only the local pointer is left, so the frame has given up its reference.
    EXPECT_EQ(button->RefCount(), 1u);
}

TEST_F(VbaContainerTest, ClearingChildrenAnnouncesEachThenTheBulkChange)
{
    auto frame = Make<Frame>();
    frame->Insert(Make<Button>());
    frame->Insert(Make<Button>());
    VbaTest::Recorder recorder;
    recorder.Subscribe(&frame->Sender());
    frame->ClearControls();
    EXPECT_EQ(frame->Count(), 0u);
    EXPECT_EQ(recorder.CountOf(ControlContainer_ControlRemoved), 2u);
    // The bulk notice comes last, after both removals, so a receiver that reacts to it finds the
    // container already empty.
    EXPECT_EQ(recorder.Ids().back(), ControlContainer_ControlsChanged);
}

TEST_F(VbaContainerTest, MarkingANestedControlMarksTheFormAndClearingTheFormClearsTheTree)
{
    auto form = Make<Form>();
    auto frame = Make<Frame>();
    auto button = Make<Button>();
    frame->Insert(button);
    form->Insert(frame);
    form->SetModified(false);
    EXPECT_FALSE(button->IsModified());
    EXPECT_FALSE(frame->IsModified());

    // One change at the bottom must climb through the frame to the form, while clearing the form
    // works downwards and reaches the button again.
    button->SetTag(u"x");
    EXPECT_TRUE(frame->IsModified());
    EXPECT_TRUE(form->IsModified());

    form->SetModified(false);
    EXPECT_FALSE(button->IsModified());
}

TEST_F(VbaContainerTest, CloningAContainerClonesItsChildren)
{
    auto frame = Make<Frame>();
    auto button = Make<Button>();
    button->SetName(u"cmd");
    frame->Insert(button);
    auto copy = Spreadsheet::SharedPtr<Control>::Adopt(frame->Clone());
    auto* copiedFrame = Spreadsheet::Cast::To<Frame>(copy.Get());
    ASSERT_NE(copiedFrame, nullptr);
    ASSERT_EQ(copiedFrame->Count(), 1u);
    EXPECT_NE(copiedFrame->Item(0).Get(), button.Get());
    EXPECT_EQ(copiedFrame->Item(0)->Name(), u"cmd");
    // The cloned child must point to the new frame; a parent copied from the original would tie
    // the two trees together.
    EXPECT_EQ(copiedFrame->Item(0)->Parent(), copiedFrame);
}

TEST_F(VbaContainerTest, AChildThatOutlivesItsContainerHasNoParent)
{
    VbaTest::FakeBook book;
    auto button = Make<Button>();
    {
        auto frame = Make<Frame>();
        frame->SetBook(&book);
        frame->Insert(button);
        // No book was set on the button itself, so it finds this one through its parent.
        ASSERT_EQ(button->Link(), &book);
    }
    // The frame died at the end of the block while the button lived on. The container must cut the
    // back pointer when it goes, or Parent and Link would follow a dangling address.
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_EQ(button->Link(), nullptr);
    EXPECT_EQ(button->RootContainer(), button.Get());
}

// Gives each test a multi-page with three usable pages. The multi-page is made by its member
// initialiser, so it exists before TrackingTest::SetUp runs; the pages are made after it.
class MultiPageTest : public VbaTest::TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        for (auto& page : pages) {
            page = Make<UserForm>();
            multiPage->Insert(page);
        }
    }
    Spreadsheet::SharedPtr<MultiPage> multiPage = Make<MultiPage>();
    Spreadsheet::SharedPtr<UserForm> pages[3];
};

TEST_F(MultiPageTest, TheFirstPageIsSelectedAndIndexesPastTheEndAreIgnored)
{
    EXPECT_EQ(multiPage->SelectedIndex(), 0u);
    multiPage->SetSelectedIndex(3);
    // With three pages the valid indexes are 0 to 2. Index 3 leaves the selection alone instead of
    // being clamped to 2.
    EXPECT_EQ(multiPage->SelectedIndex(), 0u);
    multiPage->SetValue(_st_variant(2.0));
    EXPECT_EQ(multiPage->SelectedIndex(), 2u);
    EXPECT_EQ(multiPage->Value().ToDouble(), 2.0);
}

TEST_F(MultiPageTest, HidingTheSelectedPageSelectsTheNearestUsableOne)
{
    multiPage->SetSelectedIndex(2);
    VbaTest::Recorder recorder;
    recorder.Subscribe(&multiPage->Sender());
    pages[2]->SetVisible(false);
    // The search goes backwards first: hiding page 2 selects 1, disabling 1 selects 0, and a
    // disabled page counts as unusable just like a hidden one.
    EXPECT_EQ(multiPage->SelectedIndex(), 1u);
    EXPECT_EQ(recorder.CountOf(MultiPage_PageChanged), 1u);

    pages[1]->SetEnabled(false);
    EXPECT_EQ(multiPage->SelectedIndex(), 0u);
    pages[0]->SetVisible(false);
    // With no usable page left the index becomes 0xFFFFFFFF, and Value passes it on as the
    // unsigned 4294967295, not as -1.
    EXPECT_EQ(multiPage->SelectedIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(multiPage->Value().ToDouble(), 4294967295.0);
}

TEST_F(MultiPageTest, WithNothingBeforeTheFirstUsablePageAfterIsChosen)
{
    pages[0]->SetVisible(false);
    // Page 0 has no predecessor, so the search turns forwards and takes page 1.
    EXPECT_EQ(multiPage->SelectedIndex(), 1u);
}

} // namespace
