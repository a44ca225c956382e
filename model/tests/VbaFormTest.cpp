// The user-form designer model: start-up settings, its module, events from
// every control on it, copies.

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "VbaTestSupport.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;
using namespace Spreadsheet::Vba::EventTypes;
using VbaTest::Make;

namespace {

class FormTest : public VbaTest::TrackingTest {};

TEST_F(FormTest, ANewFormHasItsDefaults)
{
    // A form on its own, without project or module, must already be usable; its designer
    // properties start empty.
    Form form;
    EXPECT_TRUE(form.ShowModal());
    EXPECT_EQ(form.StartUpPosition(), 1);
    EXPECT_EQ(form.ClassName(), u"");
    EXPECT_TRUE(form.DesignerProperties().values.empty());
    EXPECT_EQ(form.Kind(), 7);
    EXPECT_NE(Spreadsheet::Cast::To<ControlWithCaption>(&form), nullptr);
    EXPECT_EQ(Spreadsheet::Cast::To<ControlContainer>(&form), &form);
}

TEST_F(FormTest, StartUpPositionMarksFormProjectAndBookOnlyWhenItChanges)
{
    VbaTest::FakeBook book;
    auto project = Make<Project>(&book);
    auto form = Make<Form>();
    project->Forms().Insert(form);
    // Setting up may itself have marked the project and called the book, so both records are wiped
    // before the checks.
    project->SetChanged(false);
    book.calls.clear();

    // 1 is already the default, so this assignment must leave form and book untouched.
    form->SetStartUpPosition(1);
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(book.calls.empty());

    form->SetStartUpPosition(2);
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(project->Changed());
    EXPECT_FALSE(book.calls.empty());

    // The flag is cleared again, so the check below can pass only through the caption change.
    project->SetChanged(false);
    form->SetCaption(u"Order");
    EXPECT_TRUE(project->Changed());
}

TEST_F(FormTest, TheFormHearsControlsAddedAnywhereOnIt)
{
    auto form = Make<Form>();
    auto frame = Make<Frame>();
    auto early = Make<Button>();
    frame->Insert(early); // already inside when the frame joins the form
    form->Insert(frame);
    auto late = Make<Button>();
    frame->Insert(late);

    // The form's own receiver: count what reaches it through a subclass.
    struct Probe : Form {
        int clicks = 0;
        // The base handler runs first, so the form's own reaction to events stays in place under
        // the count. The comparison adds 1 for a click and 0 for other events.
        void OnEventFired(const EventService::CEvent& event) override
        {
            Form::OnEventFired(event);
            clicks += event.GetId() == Control_Click;
        }
    };
    auto probe = Make<Probe>();
    auto frame2 = Make<Frame>();
    auto inner = Make<Button>();
    frame2->Insert(inner);
    probe->Insert(frame2);
    auto added = Make<Button>();
    // This button joins a frame that is already on the form, while the inner one came in along
    // with its frame.
    frame2->Insert(added);
    inner->OnClick();
    added->OnClick();
    // One click from each button gives 2; a missed subscription would give less and a doubled one
    // more.
    EXPECT_EQ(probe->clicks, 2);

    EXPECT_TRUE(form->IsSubscribed(&early->Sender()));
    EXPECT_TRUE(form->IsSubscribed(&late->Sender()));
}

TEST_F(FormTest, AttachingAModuleMakesItPrivateAndOwned)
{
    Form form;
    auto module = Make<ObjectModule>();
    form.SetModule(module.Get());
    EXPECT_TRUE(module->Private());
    EXPECT_EQ(module->Owner(), &form);
}

TEST_F(FormTest, ACloneSharesTheModuleAndCopiesTheDesignerProperties)
{
    auto form = Make<Form>();
    auto module = Make<ObjectModule>();
    form->SetModule(module.Get());
    form->SetClassName(u"UserForm1");
    form->SetCaption(u"Title");
    // The stored value includes the quotation marks, unlike the caption set above.
    form->DesignerProperties().values[u"Caption"] = u"\"Title\"";
    form->Insert(Make<Button>());
    auto frame = Make<Frame>();
    frame->Insert(Make<Button>());
    form->Insert(frame);

    // Clone hands back a raw pointer; Adopt wraps it so that the copy is released at the end of
    // the test.
    auto copy = Spreadsheet::SharedPtr<Control>::Adopt(form->Clone());
    auto* clone = Spreadsheet::Cast::To<Form>(copy.Get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Module(), module.Get());
    // Both forms refer to one module, but it has a single owner, and cloning must not take it from
    // the original form.
    EXPECT_EQ(module->Owner(), form.Get());
    EXPECT_EQ(clone->ClassName(), u"UserForm1");
    EXPECT_EQ(clone->Caption(), u"Title");
    ASSERT_EQ(clone->Count(), 2u);
    // Children keep their order in the copy: the button is at index 0, the frame at 1.
    auto* clonedFrame = Spreadsheet::Cast::To<Frame>(clone->Item(1).Get());
    ASSERT_NE(clonedFrame, nullptr);
    // The copy must listen to its own nested button, not just to its direct children.
    EXPECT_TRUE(clone->IsSubscribed(&clonedFrame->Item(0)->Sender()));
    // Writing to the copy's properties shows that the two forms don't share one map.
    clone->DesignerProperties().values[u"Caption"] = u"other";
    EXPECT_EQ(form->DesignerProperties().values[u"Caption"], u"\"Title\"");
}

TEST(DesignExtender, StartsWithItsFlagsAndCopies)
{
    DesignExtender extender;
    EXPECT_EQ(extender.bitFlags, 0x00015F55u);
    extender.gridX = 5;
    DesignExtender other;
    // Assignment replaces a default object, so the changed grid value can only have come from the
    // source.
    other = extender;
    EXPECT_EQ(other.gridX, 5u);
}

} // namespace
