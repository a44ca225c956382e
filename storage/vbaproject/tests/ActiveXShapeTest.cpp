// The persisted data of ActiveX controls on sheets applied to their shapes,
// and hostile data for them.

#include "VbaProjectTestSupport.h"
#include "model/ControlShapes.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"
#include "model/vba/Font.h"
#include "storage/vbaproject/FormControl.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <random>

using namespace VbaProjectTesting;

namespace {

// Makes the input with the form-control writer and hands it to the sheet loader, so the tests
// depend on both agreeing about the record layout.
class ActiveXShapes : public ProjectStorageFixture {
protected:
    // A class identifier, then the record our writer makes for the control.
    static Bytes PartOf(const Vba::Control& control)
    {
        VbStg::Impl::ByteWriter out;
        // Every part gets the same 16 filler bytes, so the tests rely on the shape's kind, not on
        // the identifier, to tell which record follows.
        out.Bytes(Bytes(16, 0xAB));
        EXPECT_TRUE(VbStg::Forms::WriteControl(out, control));
        return out.Buffer();
    }

    static SharedPtr<Shapes::Shape> NewShape(std::int32_t kind)
    {
        return SharedPtr<Shapes::Shape>::Adopt(Factory::Current().CreateShape(kind));
    }

    static SharedPtr<Vba::Control> Captioned(std::int32_t kind)
    {
        auto control = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(kind));
        // The cast to a reference throws for a kind without a caption, so a wrong kind ends the
        // test here.
        dynamic_cast<Vba::Controls::ControlWithCaption&>(*control).SetCaption(u"Run report");
        control->SetBackColor(0x336699);
        control->SetForeColor(0x0000FF);
        control->SetSize(1000, 300);
        control->GetFont()->SetName(u"Arial");
        control->GetFont()->SetHeight(12);
        // Weight 700 is what the shape's font later shows as its Bold flag.
        control->GetFont()->SetWeight(700);
        return control;
    }
};

} // namespace

TEST_F(ActiveXShapes, ButtonsAndLabelsTakeTheirRecords)
{
    struct Case {
        std::int32_t controlKind;
        std::int32_t shapeKind;
    };
    // The label's record (21) goes to a text box shape, the button's (17) to a button shape.
    for (const Case c : {Case{17, Shapes::Button::KindCode}, Case{21, Shapes::Text::TextBoxKind}}) {
        SCOPED_TRACE(c.controlKind);
        const Bytes part = PartOf(*Captioned(c.controlKind));
        SharedPtr<Shapes::Shape> shape = NewShape(c.shapeKind);
        VbStg::Load::ActiveX(part, *shape);
        const RichText::Text& text = shape->GetText();
        // The caption must arrive as one item holding one piece. These two checks stop the test
        // before Item(0) is used on empty text.
        ASSERT_EQ(text.Count(), 1u);
        ASSERT_EQ(text.Item(0)->Count(), 1u);
        EXPECT_EQ(text.Item(0)->Item(0)->StoredText(), u"Run report");
        EXPECT_EQ(shape->BackColor(), 0x336699u);
        EXPECT_EQ(shape->ForeColor(), 0x0000FFu);
        EXPECT_EQ(shape->Width(), 1000);
        EXPECT_EQ(shape->Height(), 300);
        const Shapes::Style::Font& font = shape->GetStyle().GetFont();
        EXPECT_EQ(font.Name(), u"Arial");
        EXPECT_EQ(font.size, 12);
        EXPECT_TRUE(font.flags & Shapes::Style::Font::Bold);
    }
}

TEST_F(ActiveXShapes, OtherShapesStayAsTheyAre)
{
    // This is a well-formed button record, so the check box must stay unchanged because of its
    // kind and not because the data is damaged. Colour 0x336699 or width 1000 would show that it
    // was applied.
    const Bytes part = PartOf(*Captioned(17));
    SharedPtr<Shapes::Shape> box = NewShape(Shapes::Checkbox::KindCode);
    box->SetBackColor(0x123456);
    VbStg::Load::ActiveX(part, *box);
    EXPECT_EQ(box->BackColor(), 0x123456u);
    EXPECT_EQ(box->Width(), 0);
}

TEST_F(ActiveXShapes, ShortAndMutatedPartsLoadWithoutReadingPastThem)
{
    // The fixed seed repeats the same mutations on every run.
    std::mt19937 random(5);
    const std::int32_t shapeKinds[] = {Shapes::Button::KindCode, Shapes::Text::TextBoxKind, Shapes::ComboBox::KindCode,
                                       Shapes::Image::KindCode};
    // The order must match shapeKinds, because index k picks both the record and the shape that
    // reads it.
    const Bytes parts[] = {PartOf(*Captioned(17)), PartOf(*Captioned(21)),
                           PartOf(*SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(25))),
                           PartOf(*SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(12)))};
    for (std::size_t k = 0; k < std::size(parts); ++k) {
        const Bytes& part = parts[k];
        // The range takes in both the empty part and the whole one. Nothing is expected of the
        // shape; the load only has to return.
        for (std::size_t length = 0; length <= part.size(); ++length) {
            // An exact copy, so that the sanitizer sees a read past its end.
            const Bytes cut(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(length));
            VbStg::Load::ActiveX(cut, *NewShape(shapeKinds[k]));
        }
        for (int i = 0; i < 300; ++i) {
            Bytes mutated = part;
            // Three bytes are overwritten and the length stays the same, so damage can fall on the
            // identifier, sizes, masks, counts or text. Two edits may hit the same byte.
            for (int e = 0; e < 3; ++e)
                mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
            VbStg::Load::ActiveX(mutated, *NewShape(shapeKinds[k]));
        }
    }
}
