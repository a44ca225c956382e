// Creating controls by kind code, the control visitor and the values the
// kinds expose.

#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"
#include "VbaTestSupport.h"

#include "foundation/CastVisitor.h"

#include <gtest/gtest.h>

using namespace Spreadsheet::Vba;
using namespace Spreadsheet::Vba::Controls;

namespace {

// Adopt takes over the reference the factory hands out without adding another. For an unknown kind
// the result is an empty pointer, so callers test it before use.
Spreadsheet::SharedPtr<Control> Create(std::int32_t kind)
{
    return Spreadsheet::SharedPtr<Control>::Adopt(Spreadsheet::Vba::Factory().CreateControl(kind));
}

// A template function rather than a lambda, so that the table of cases can store its address for
// each class.
template <class T>
bool Is(const Spreadsheet::SharedPtr<Control>& control)
{
    return Spreadsheet::Cast::To<T>(control.Get()) != nullptr;
}

TEST(CreateControl, MakesTheClassOfEachKindCode)
{
    // Several codes are checked against the same class, as 17, 26 and 27 are against Button; the
    // comparison with Kind() is what tells those apart.
    struct Case {
        std::int32_t kind;
        bool (*is)(const Spreadsheet::SharedPtr<Control>&);
    };
    const Case cases[] = {
        {7, &Is<UserForm>},    {12, &Is<Image>},    {14, &Is<Frame>},        {16, &Is<SpinButton>},
        {17, &Is<Button>},     {21, &Is<Label>},    {23, &Is<TextBox>},      {24, &Is<List>},
        {25, &Is<ComboBox>},   {26, &Is<Button>},   {27, &Is<Button>},       {28, &Is<ToggleButton>},
        {47, &Is<Scrollbar>},  {57, &Is<MultiPage>}, {0x8000, &Is<ActiveX>},
    };
    for (const Case& c : cases) {
        const auto control = Create(c.kind);
        // Has to be an ASSERT, because the lines after it dereference the control.
        ASSERT_TRUE(control) << c.kind;
        EXPECT_EQ(control->Kind(), c.kind);
        EXPECT_TRUE(c.is(control)) << c.kind;
        // A count above 1 would mean a reference nobody releases.
        EXPECT_EQ(control->RefCount(), 1u) << c.kind;
    }
    // The values on both sides of 0x8000 are included, so that code must match exactly and not as
    // a range or a flag.
    for (std::int32_t kind : {0, 19, 1013, 0x7FFF, -1, 0x8001})
        EXPECT_FALSE(Create(kind)) << kind;
}

TEST(CreateControl, AnInstalledFactoryIsAsked)
{
    // Forwards to the base factory, so controls are made as usual and only the count is added.
    struct Counting : ObjectFactory {
        Control* CreateControl(std::int32_t kind) override
        {
            ++calls;
            return ObjectFactory::CreateControl(kind);
        }
        int calls = 0;
    } factory;
    InstallFactory(&factory);
    Create(17);
    // The factory is a local object, so it is uninstalled before the scope ends. The second Create
    // then shows that null brings back the default, since the count stays at 1.
    InstallFactory(nullptr);
    Create(17);
    EXPECT_EQ(factory.calls, 1);
}

TEST(ControlVisitor, VisitsEveryClassOnThePathBaseFirst)
{
    // Overriding some Visit overloads would hide the others, hence the using declaration. Inside
    // this struct the plain name Control means the visitor, so the control class is written with
    // its full namespace.
    struct Trace : Spreadsheet::Visitors::Vba::Control {
        using Control::Visit;
        void Visit(const Spreadsheet::Vba::Control&) override { seen += "control "; }
        void Visit(const ControlContainer&) override { seen += "container "; }
        void Visit(const Frame&) override { seen += "frame "; }
        void Visit(const Button&) override { seen += "button "; }
        void Visit(const Checkbox&) override { seen += "checkbox "; }
        void Visit(const Form&) override { seen += "form "; }
        std::string seen;
    };
    // Uses a new visitor for each control, so that the text of one path does not run into the
    // next.
    auto trace = [](const Spreadsheet::Vba::Control& c) {
        Trace t;
        c.Accept(t);
        return t.seen;
    };
    EXPECT_EQ(trace(Checkbox()), "control button checkbox ");
    EXPECT_EQ(trace(Frame()), "control container frame ");
    EXPECT_EQ(trace(Button()), "control button ");
    EXPECT_EQ(trace(Form()), "control container form ");
}

TEST(ControlVisitor, CastVisitorFindsTheKind)
{
    const auto box = Create(26);
    Utils::CCastVisitor<Button, Spreadsheet::Visitors::Vba::Control> asButton;
    box->Accept(asButton);
    EXPECT_EQ(asButton.Result(), Spreadsheet::Cast::To<Button>(box.Get()));
    Utils::CCastVisitor<Checkbox, Spreadsheet::Visitors::Vba::Control> asCheckbox;
    // The temporary control is gone after this statement. That does no harm, because the visitor
    // is expected to hold null and not a pointer to it.
    Create(17)->Accept(asCheckbox);
    EXPECT_EQ(asCheckbox.Result(), nullptr);
}

TEST(ControlValues, CaptionKindsTakeOnlyStrings)
{
    Label label;
    label.SetCaption(u"x");
    label.SetValue(_st_variant(5.0));
    // A number is not converted and does not leave "x" standing either, whereas the TextBox below
    // turns 5.0 into "5".
    EXPECT_EQ(label.Caption(), u"");
    label.SetValue(_st_variant(std::u16string(u"Name")));
    EXPECT_EQ(label.Value().GetString(), u"Name");

    TextBox text;
    text.SetValue(_st_variant(5.0));
    EXPECT_EQ(text.Text(), u"5");
}

TEST(ControlValues, SpinButtonTakesOnlyNumbersTruncated)
{
    SpinButton spin;
    spin.SetValue(_st_variant(std::u16string(u"3")));
    // The string is not parsed even though it reads as a number, so the initial 0 remains.
    EXPECT_EQ(spin.SpinValue(), 0u);
    spin.SetValue(_st_variant(3.9));
    EXPECT_EQ(spin.SpinValue(), 3u);
    EXPECT_EQ(spin.Value().ToDouble(), 3.0);
    spin.SetValue(_st_variant(-2.0)); // below Min
    // A value out of range is ignored rather than clamped, so the 3 cut from 3.9 stays.
    EXPECT_EQ(spin.SpinValue(), 3u);
}

TEST(ControlValues, ContainersImagesAndActiveXHaveNoValue)
{
    for (std::int32_t kind : {7, 12, 14, 0x8000}) {
        const auto control = Create(kind);
        // The assignment must be accepted silently and leave no trace: the value still has the
        // type of an empty variant.
        control->SetValue(_st_variant(1.0));
        EXPECT_EQ(control->Value().Type(), _st_variant(). Type()) << kind;
    }
}

} // namespace
