// The application's ribbon factory makes every kind with its ribbon part,
// except the plain drop button.

#include "app/RibbonFactory.h"

#include "ribbon/ControlImpl.h"

#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

namespace {

// Checks which ribbon part the controls of the application's factory and of the base factory
// carry. Has looks the part up with Ribbon::PartOf and is false for a null control as well as for
// one without that part. The tests ask it about one control kind after another, then exchange the
// shared factory instance and ask again. That instance outlives a test, so the one that replaces
// it also puts it back.
template <class Part, class T>
bool Has(const Spreadsheet::SharedPtr<T>& control)
{
    return control && Ribbon::PartOf<Part>(control.Get()) != nullptr;
}

TEST(AppRibbonFactory, MakesRibbonControlsByKind)
{
    Quillan::Ribbon::CFactory factory;
    EXPECT_TRUE(Has<Ribbon::CButtonImpl>(factory.CreateImageButton()));
    EXPECT_TRUE(Has<Ribbon::CComboBoxImpl>(factory.CreateComboBox()));
    EXPECT_TRUE(Has<Ribbon::CButtonImpl>(factory.CreateCommandButton()));
    const auto drop = factory.CreateDropImageButton();
    // Has to hold before going on, because drop is dereferenced below.
    ASSERT_TRUE(Has<Ribbon::CButtonImpl>(drop));
    // Having a button part is not enough: the cast shows that it is the drop button's own
    // subclass.
    EXPECT_NE(dynamic_cast<Ribbon::CDropButtonImpl*>(Ribbon::PartOf<Ribbon::CButtonImpl>(drop.Get())), nullptr);
    EXPECT_EQ(drop->BorderStyle(), 0);
    EXPECT_TRUE(drop->TabStop());
    EXPECT_FALSE(Has<Ribbon::CControlImpl>(factory.CreateDropButton()));
    EXPECT_TRUE(Has<Ribbon::CControlImpl>(factory.CreateGroupColumn()));
    EXPECT_TRUE(Has<Ribbon::CGroupRowImpl>(factory.CreateGroupRow()));
    EXPECT_TRUE(Has<Ribbon::CControlImpl>(factory.CreateLabel()));
    EXPECT_TRUE(Has<Ribbon::CSeparatorImpl>(factory.CreateSeparator()));
    EXPECT_TRUE(Has<Ribbon::CControlImpl>(factory.CreateSpinButton()));
    EXPECT_TRUE(Has<Ribbon::CTabImpl>(factory.CreateTab()));
    EXPECT_TRUE(Has<Ribbon::CControlImpl>(factory.CreateTextBox()));

    // The base factory makes plain models.
    Ribbon::CFactory plain;
    // The same calls on the base factory give controls without these parts.
    EXPECT_FALSE(Has<Ribbon::CControlImpl>(plain.CreateLabel()));
    EXPECT_FALSE(Has<Ribbon::CTabImpl>(plain.CreateTab()));
    // Its plain groups and separators still draw as the bar's, caption below.
    for (const auto& frame : {plain.CreateGroupRow(), plain.CreateGroupColumn(), plain.CreateSeparator()})
        EXPECT_EQ(frame->CaptionPlacement(), Spreadsheet::Vba::Controls::Frame::CaptionAtBottom);
}

TEST(AppRibbonFactory, InstanceIsReplaceable)
{
    Ribbon::CFactory::SetInstance(CstSharedPtr<Ribbon::CFactory>(new Quillan::Ribbon::CFactory));
    EXPECT_TRUE(Has<Ribbon::CTabImpl>(Ribbon::CFactory::Instance().CreateTab()));
    // An empty pointer brings the base behaviour back: Instance still answers with a usable
    // factory, but its tabs carry no part. This also keeps the replacement from reaching later
    // tests.
    Ribbon::CFactory::SetInstance(CstSharedPtr<Ribbon::CFactory>());
    EXPECT_FALSE(Has<Ribbon::CTabImpl>(Ribbon::CFactory::Instance().CreateTab()));
}

} // namespace
