// Controls that say they paint every pixel of their area themselves spare
// the host its background fill beneath them; the claim must hold in each
// state, or the host's background would be missing (or stale pixels show).

#include "controls/Buttons.h"
#include "controls/ControlPainter.h"
#include "controls/Scrollbar.h"
#include "controls/TextBox.h"
#include "FlatLookFixture.h"
#include "drawing/DeviceContext.h"
#include "foundation/Units.h"
#include "model/vba/Buttons.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ScrollControls.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

// The control's pixels when painted over an image first filled with one
// colour.
std::vector<std::uint32_t> PaintedOver(VirtualControls::CControl& control, std::uint32_t under)
{
    // The client rectangle is in the control's own units and must be converted before it can size
    // the image.
    CRect pixels = control.GetClientRect();
    Utils::ToPixels(pixels);
    const int width = pixels.right - pixels.left, height = pixels.bottom - pixels.top;
    Platform::ImageSurface image(width, height);
    image.Fill(under);
    {
        // Canvas and context live only in this block, so both are gone before the pixels are read.
        auto canvas = Platform::Canvas::ForImage(image);
        DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
        control.Paint(dc);
    }
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(image.Pixel(x, y));
    return out;
}

// The control says it covers its area exactly when `covers`; what lay
// beneath then never shows, and otherwise it does where `beneathShows`.
void ExpectClaimHolds(VirtualControls::CControl& control, bool covers, const char* state, bool beneathShows = true)
{
    // The two colours differ in every bit below the top byte, so a pixel that lets even part of
    // the background through comes out different in the two runs. Equal results mean that nothing
    // beneath shows.
    const bool same = PaintedOver(control, 0xFFFF00FF) == PaintedOver(control, 0xFF00FF00);
    EXPECT_EQ(control.PaintsItsWholeArea(), covers) << state;
    // When the control makes no claim and beneathShows is false, the pixels are not judged: a
    // control may cover its area without saying so. A claim, on the other hand, is always checked
    // against the pixels.
    if (covers || beneathShows)
        EXPECT_EQ(same, covers) << state << ": what lay beneath " << (same ? "never shows" : "shows");
}

class OwnBackgroundTest : public FlatLookFixture {};

} // namespace

TEST_F(OwnBackgroundTest, CommandButtonCoversItselfUnlessItsFaceIsSeeThrough)
{
    auto model = SharedPtr<Controls::Button>::Adopt(new Controls::Button);
    model->SetSize(1003, 377); // not whole pixels: the fill's rounding counts
    model->SetCaption(u"OK");
    VirtualControls::CCommandButton button(model.Get());
    button.OnAttach();

    ExpectClaimHolds(button, true, "plain");
    // The model is changed under the attached button with no further call, so both the claim and
    // the painting have to follow the model's current state.
    model->SetBackColor(0x3366CC);
    ExpectClaimHolds(button, true, "own colour");
    model->SetEnabled(false);
    ExpectClaimHolds(button, true, "disabled");
    model->SetEnabled(true);
    button.SetHovered(true);
    ExpectClaimHolds(button, false, "hovered");
    button.SetHovered(false);
    button.OnLButtonDown({100, -100});
    ExpectClaimHolds(button, false, "pressed");
    // The release lies far outside the 1003 by 377 button, so it ends the press and the button
    // must cover its area again.
    button.OnLButtonUp({5000, -5000});
    ExpectClaimHolds(button, true, "released");
    // The top byte is 0x40 here and zero in 0x3366CC above; that byte alone takes the claim away.
    model->SetBackColor(0x40FFFFFF);
    ExpectClaimHolds(button, false, "colour with a transparency byte");
}

TEST_F(OwnBackgroundTest, TextBoxCoversItselfUnlessItIsSeeThrough)
{
    auto model = SharedPtr<Controls::TextBox>::Adopt(new Controls::TextBox);
    model->SetSize(1511, 289);
    model->SetText(u"Some text");
    VirtualControls::CTextBox box(model.Get());
    box.OnAttach();

    ExpectClaimHolds(box, true, "plain");
    model->SetBackColor(0xCCEEFF);
    ExpectClaimHolds(box, true, "own colour");
    // Locked and disabled are tried one at a time, each undone before the next state, so a failure
    // points to a single cause.
    model->SetLocked(true);
    ExpectClaimHolds(box, true, "locked");
    model->SetLocked(false);
    model->SetEnabled(false);
    ExpectClaimHolds(box, true, "disabled");
    model->SetEnabled(true);
    model->SetBackColor(0x40FFFFFF);
    ExpectClaimHolds(box, false, "colour with a transparency byte");
    // Back to a colour with a zero top byte, so that only the back style can make the box
    // see-through in the last check.
    model->SetBackColor(0xFFFFFF);
    model->SetBackStyle(0);
    ExpectClaimHolds(box, false, "see-through");
}

TEST_F(OwnBackgroundTest, ScrollBarCoversItselfWhereArrowsAndTrackMeet)
{
    // Here covers is the claim expected of the bar. The beneathShows value counts only where
    // covers is false, so in the first three rows it has no effect.
    struct Case {
        const char* what;
        int width, height;
        bool vertical, covers, beneathShows;
    };
    // In the third case the two arrows take 150 each of the 300 and leave no track, yet no gap
    // either. Where a gap remains between the arrows, the host's background shows through and the
    // bar must not claim its area.
    const Case cases[] = {
        {"vertical with a track", 157, 1003, true, true, false},
        {"horizontal with a track", 1003, 157, false, true, false},
        {"two arrows meeting", 200, 300, true, true, false},
        {"two arrows with a gap between", 100, 290, true, false, true},
        // The pattern is drawn as a shape; not claimed.
        {"too short for arrows", 1000, 100, false, false, false},
    };
    for (const Case& c : cases) {
        auto model = SharedPtr<Controls::Scrollbar>::Adopt(new Controls::Scrollbar);
        model->SetVertical(c.vertical);
        model->SetMax(100);
        model->SetScrollValue(40);
        model->SetSize(c.width, c.height);
        VirtualControls::CScrollbarVba bar(model.Get());
        bar.OnAttach();
        // Arrows and track are placed from the model's size, so the layout has to follow SetSize
        // and come before painting.
        bar.Layout();
        ExpectClaimHolds(bar, c.covers, c.what, c.beneathShows);
        // Hovering must not change the answer here, unlike for the command button, which gives up
        // its claim while hovered.
        bar.SetHovered(true);
        ExpectClaimHolds(bar, c.covers, c.what, c.beneathShows);
    }
}
