// Automatic sizing of ribbon controls by kind and caption.

#include "RibbonTestSupport.h"

#include "model/ShapeStyle.h"
#include "model/vba/ListModel.h"

namespace ribbon_test {

using ControlSize = RibbonTest;

TEST_F(ControlSize, LabelsAndButtonsTakeTheirCaptionPlusMargin)
{
    auto label = MakeCaptioned<Label>(u"Print area");
    const CSize text = Caption(*label);
    ASSERT_GT(text.cx, 0);
    // The margin is a fixed 80 on each axis, whatever the caption: text measuring 900 by 300 gives
    // a label of 980 by 380.
    Ribbon::SetupControlSize(*label);
    EXPECT_EQ(label->Width(), text.cx + 80);
    EXPECT_EQ(label->Height(), text.cy + 80);

    // A caption change re-sizes at once.
    label->SetCaption(u"Print");
    // The caption is measured afresh because the text is now shorter. No sizing call comes in
    // between, so the caption setter itself has to bring the new size.
    EXPECT_EQ(label->Width(), Caption(*label).cx + 80);
    EXPECT_LT(label->Width(), text.cx + 80);

    auto button = MakeCaptioned<CommandButton>(u"OK");
    Ribbon::SetupControlSize(*button);
    EXPECT_EQ(button->Width(), Caption(*button).cx + 80);
    EXPECT_EQ(button->Height(), Caption(*button).cy + 80);
}

TEST_F(ControlSize, TextAndComboBoxesTakeTheLineHeightOnly)
{
    auto text = Make<TextBox>();
    auto combo = Make<ComboBox>();
    for (Spreadsheet::Vba::Control* control : {static_cast<Spreadsheet::Vba::Control*>(text.Get()),
                                               static_cast<Spreadsheet::Vba::Control*>(combo.Get())}) {
        // The width is an arbitrary one that has to survive, and the height is too small for a
        // line of text, so the checks tell a kept value from a replaced one.
        control->SetSize(1234, 5);
        Ribbon::SetupControlSize(*control);
        EXPECT_EQ(control->Width(), 1234);
        EXPECT_EQ(control->Height(), VirtualControls::GetLineHeight(control) + 80);
    }
    EXPECT_EQ(combo->DisplayStyle(), 7);
    EXPECT_EQ(text->BorderStyle(), 1);
}

TEST_F(ControlSize, ImageButtonsStackImageAndCaption)
{
    const int small = Spreadsheet::Defaults::SmallControlSize();
    auto image = MakeCaptioned<ImageButton>(u"Sort");
    const CSize text = Caption(*image);
    // Setting the image is enough to size the button; nothing here calls SetupControlSize.
    image->SetImage(35); // a 16-pixel image
    // The wider of image and caption decides the width, while the height adds both, with 40
    // between them and the margin of 80. With a caption of 500 by 300 and a small size of 400, the
    // button is 580 wide and 300 + 40 + 400 + 80 = 820 high.
    EXPECT_EQ(image->Width(), std::max(text.cx, small) + 80);
    EXPECT_EQ(image->Height(), text.cy + 40 + small + 80);
    // A ribbon button's image by resource number: its 32-pixel icon.
    const int large = 2 * small + Spreadsheet::Defaults::LineWidth();
    image->SetImage(15010);
    EXPECT_EQ(image->Width(), std::max(text.cx, large) + 80);
    EXPECT_EQ(image->Height(), text.cy + 40 + large + 80);

    // The caption is the same as the image button's, so the text measured above serves here too.
    // With that 500 by 300 text and no image set, the width is 500 + 80 + 200 + 160 = 940 and the
    // height 300 + 40 + 80 + 80 = 500.
    auto drop = MakeCaptioned<DropImageButton>(u"Sort");
    Ribbon::SetupControlSize(*drop);
    EXPECT_EQ(drop->Width(), text.cx + 80 + small / 2 + 160);
    EXPECT_EQ(drop->Height(), text.cy + 40 + 80 + 80);

    // Neither image nor caption: the margins alone.
    auto bare = Make<ImageButton>();
    Ribbon::SetupControlSize(*bare);
    EXPECT_EQ(bare->Width(), 80);
    EXPECT_EQ(bare->Height(), 80);
}

TEST_F(ControlSize, ManualSizeAndPlainModelsAreLeftAlone)
{
    auto label = MakeCaptioned<Label>(u"Fixed");
    // The flag is set before the size, so that no automatic sizing can replace the 10 by 20 given
    // next.
    label->manualSize = 1;
    label->SetSize(10, 20);
    Ribbon::SetupControlSize(*label);
    EXPECT_EQ(label->Width(), 10);

    // A plain model button has no ribbon part; SetupControlSize has to accept it and change
    // nothing.
    auto plain = Make<M::Button>();
    plain->SetCaption(u"Plain");
    plain->SetSize(10, 20);
    Ribbon::SetupControlSize(*plain);
    EXPECT_EQ(plain->Width(), 10);
    EXPECT_EQ(plain->Height(), 20);
}

TEST_F(ControlSize, ButtonClicksRunTheirActionThroughRun)
{
    auto button = MakeCaptioned<ImageButton>(u"Go");
    button->OnClick();
    EXPECT_TRUE(app->runs.empty());
    // From here a click runs the named procedure, with no arguments. The lists of argument counts
    // and restored flags run parallel to the list of runs, so index 0 in each is this click.
    button->OnAction = u"Module1.Go";
    button->OnClick();
    ASSERT_EQ(app->runs, (std::vector<std::u16string>{u"Module1.Go"}));
    EXPECT_EQ(app->argumentCounts[0], 0u);
    EXPECT_FALSE(app->restored[0]);
}

TEST_F(ControlSize, AComboBoxSelectionRunsItsAction)
{
    auto combo = Make<ComboBox>();
    combo->OnAction = u"Zoomed";
    for (const char16_t* text : {u"50%", u"100%"})
        combo->Rows()->Insert(SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(text))));
    // Indexes start at 0, so this selects "100%". OnAction was already set while the rows were
    // inserted, so the single expected run also shows that filling the list runs nothing.
    combo->Rows()->SetListIndex(1);
    combo->Rows()->SetListIndex(1); // unchanged: nothing more
    EXPECT_EQ(app->runs, (std::vector<std::u16string>{u"Zoomed"}));
    EXPECT_EQ(combo->Text(), u"100%");
}

} // namespace ribbon_test
