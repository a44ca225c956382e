/*
 * Checks how a spin button steps its value on mouse presses, stops at its bounds and paints its
 * two arrows. Most tests use a subclass that holds bounds, step and value as plain fields; the
 * last one goes through the form's model. A paint has to come first, because it lays out the two
 * parts that presses are matched against.
 */
#include "controls/SpinButton.h"

#include "PaintLogSupport.h"
#include "controls/ControlPainter.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

namespace {

// A spin button over values the test holds, to reach bounds the form's
// model would snap to its step.
class CHeldSpinButton : public VirtualControls::CSpinButton {
public:
    // No model is needed, because the getters and the setter are replaced below.
    CHeldSpinButton() : CSpinButton(nullptr) {}
    std::uint32_t GetMax() override { return max; }
    std::uint32_t GetMin() override { return min; }
    // Counting calls tells a write of the same value apart from no write at all.
    void SetValue(std::uint32_t v) override
    {
        value = v;
        ++sets;
    }
    std::uint32_t GetValue() override { return value; }
    std::uint32_t GetSmallChange() override { return step; }
    bool IsVertical() override { return vertical; }
    int GetHeight() override { return height; }
    int GetWidth() override { return width; }
    std::uint32_t min = 0, max = 100, value = 0, step = 1;
    bool vertical = true;
    int width = 200, height = 400;
    int sets = 0;
};

// Run this after setting orientation and size and before any press. The target is thrown away;
// what stays is the layout.
void PaintOnce(VirtualControls::CSpinButton& spin)
{
    paint_log::PainterTarget t(30, 50);
    spin.Paint(t.dc);
}

} // namespace

TEST(SpinButton, StepsToTheBoundsAndNoFurther)
{
    CHeldSpinButton spin;
    PaintOnce(spin); // lays the parts out
    // The 400 height is halved: the upper part increases and the lower one decreases.
    ASSERT_EQ(spin.FirstPartRect(), (CRect{0, 0, 200, -200}));
    ASSERT_EQ(spin.SecondPartRect(), (CRect{0, -200, 200, -400}));
    spin.value = 5;
    spin.step = 10;
    spin.OnLButtonDown({100, -300}); // the decreasing part
    // 5 - 10 would wrap round in an unsigned number, so the step must stop at Min.
    EXPECT_EQ(spin.value, 0u);
    EXPECT_TRUE(spin.IsPressed());
    spin.OnLButtonUp({100, -300});
    spin.value = 5;
    spin.max = 12;
    spin.OnLButtonDown({100, -100}); // the increasing part
    // 5 + 10 is 15, past the maximum, so the value stops at 12.
    EXPECT_EQ(spin.value, 12u);
    spin.OnLButtonUp({100, -100});
    // At a bound nothing changes and pressed stays clear.
    const int sets = spin.sets;
    spin.OnLButtonDown({100, -100});
    EXPECT_EQ(spin.sets, sets);
    EXPECT_FALSE(spin.IsPressed());
    spin.OnLButtonUp({100, -100});
    spin.value = 0;
    spin.OnLButtonDown({100, -300});
    EXPECT_EQ(spin.sets, sets);
    // A value next to the largest number steps to Max without wrapping.
    spin.max = 0xFFFFFFFFu;
    spin.value = 0xFFFFFFFAu;
    // 0xFFFFFFFA + 10 would wrap to 4 in 32 bits.
    spin.OnLButtonDown({100, -100});
    EXPECT_EQ(spin.value, 0xFFFFFFFFu);
}

TEST(SpinButton, AQuickSecondClickStepsAgain)
{
    CHeldSpinButton spin;
    PaintOnce(spin);
    spin.value = 5;
    spin.step = 1;
    spin.max = 100;
    spin.OnLButtonDown({100, -100});
    spin.OnLButtonUp({100, -100});
    // The double click arrives in place of a second button-down and must step as well: 5, 6, then
    // 7.
    spin.OnLButtonDblClk({100, -100});
    spin.OnLButtonUp({100, -100});
    EXPECT_EQ(spin.value, 7u);
}

TEST(SpinButton, SideBySideTheLeftPartIncreasesAndHoldingStepsOnce)
{
    CHeldSpinButton spin;
    spin.vertical = false;
    spin.width = 400;
    spin.height = 200;
    spin.value = 50;
    PaintOnce(spin);
    spin.OnLButtonDown({100, -100});
    EXPECT_EQ(spin.value, 51u);
    for (int tick = 0; tick < 10; ++tick) // 2 s of fast ticks
        spin.OnTimer(false);
    EXPECT_EQ(spin.value, 51u);
    spin.OnLButtonUp({100, -100});
    // The 400 width is halved at 200, so x 300 falls in the right, decreasing part.
    spin.OnLButtonDown({300, -100});
    EXPECT_EQ(spin.value, 50u);
}

TEST(SpinButton, LowControlShowsThePlaceholder)
{
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    CHeldSpinButton spin;
    spin.height = 10;
    paint_log::PainterTarget low(10, 10);
    spin.Paint(low.dc);
    // Too low for arrows, the control makes a single shape call.
    ASSERT_EQ(low.dc.calls.size(), 1u);
    EXPECT_EQ(low.dc.calls[0].what, "shape");
    spin.height = 400;
    paint_log::PainterTarget full(30, 50);
    spin.Paint(full.dc);
    EXPECT_GT(full.dc.calls.size(), 2u); // two arrows
    DrawingLib::CControlPainter::SetInstance(nullptr);
}

TEST(SpinButton, FormModelTakesTheSteps)
{
    auto model = Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::SpinButton>::Adopt(
        new Spreadsheet::Vba::Controls::SpinButton);
    model->SetWidth(200);
    model->SetHeight(400);
    model->SetVertical(true);
    model->SetMax(3);
    VirtualControls::CSpinButtonControl spin(model.Get());
    PaintOnce(spin);
    for (int press = 0; press < 5; ++press) {
        spin.OnLButtonDown({100, -100});
        spin.OnLButtonUp({100, -100});
    }
    // Five presses against a maximum of 3: the last two change nothing.
    EXPECT_EQ(model->SpinValue(), 3u);
    spin.OnLButtonDown({100, -300});
    EXPECT_EQ(model->SpinValue(), 2u);
}
