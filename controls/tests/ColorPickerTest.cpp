/*
 * Builds a colour picker model and its view, then checks the swatch layout, the event a click
 * raises through the model and the calls made while painting. The fixture sizes the model and
 * attaches the view before each test, so Swatches() can be read at once. Coordinates grow
 * downwards as negative numbers, which is why a point inside a swatch has a y below its top.
 */
#include "controls/ColorPicker.h"

#include "PaintLogSupport.h"
#include "controls/ControlPainter.h"
#include "model/Book.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

class CColourEvents : public EventService::CReceiver {
public:
    explicit CColourEvents(Controls::ColorPicker& model) { Subscribe(&model.Sender()); }
    void OnEventFired(const EventService::CEvent& event) override
    {
        // The comparison adds 1 or 0, so other events from the same sender leave the count alone.
        count += event.GetId() == Spreadsheet::Vba::EventTypes::ColorPicker_ColorChanged;
    }
    int count = 0;
};

class ColorPickerTest : public ::testing::Test {
protected:
    // Must stay declared before picker, which is built from model.Get() and is destroyed first.
    SharedPtr<Controls::ColorPicker> model = SharedPtr<Controls::ColorPicker>::Adopt(new Controls::ColorPicker);
    VirtualControls::CColorPicker picker{model.Get()};
    void SetUp() override
    {
        model->SetSize(2000, 2000);
        picker.OnAttach();
    }
};

} // namespace

TEST_F(ColorPickerTest, SwatchesAndTints)
{
    const auto& swatches = picker.Swatches();
    // 1 automatic swatch, 10 columns of 6 theme colours from index 1, and 10 standard colours from
    // index 61.
    ASSERT_EQ(swatches.size(), 71u);
    EXPECT_EQ(swatches[0].rect, (CRect{40, -40, 207, -207}));
    EXPECT_EQ(swatches[1].rect, (CRect{40, -298, 165, -423}));
    // Index 2 lies under index 1: its bottom at -423 less a gap of 40 gives -463.
    EXPECT_EQ(swatches[2].rect.top, -463);
    // Index 12 is the last of the six swatches in the second column.
    EXPECT_EQ(swatches[1 + 6 * 1 + 5].colour.Tint, -0.0499893185216834);
    EXPECT_EQ(swatches[1 + 6 * 1 + 5].colour.Val, 1u);
    EXPECT_TRUE(swatches[1].framed);
    EXPECT_FALSE(swatches[2].framed);
    const std::uint32_t standard[10] = {0x0000C0, 0x0000FF, 0x00C0FF, 0x00FFFF, 0x50D092,
                                        0x50B000, 0xF0B000, 0xC07000, 0x602000, 0xA03070};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(swatches[61 + i].colour.Clr, standard[i]);
        EXPECT_TRUE(swatches[61 + i].framed);
    }
}

TEST_F(ColorPickerTest, ClickSetsTheColourOnce)
{
    CColourEvents events(*model);
    const CRect target = picker.Swatches()[61].rect;
    const CPoint inside{target.left + 10, target.top - 10};
    picker.OnLButtonDown(inside);
    picker.OnLButtonUp(inside);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(model->Colour().Clr, 0x0000C0u);
    picker.OnLButtonDown(inside); // the current colour
    picker.OnLButtonUp(inside);
    EXPECT_EQ(events.count, 1);
    // 20 past the right edge hits no swatch, so the press and release must change nothing.
    const CPoint gap{target.right + 20, target.top - 10};
    picker.OnLButtonDown(gap);
    picker.OnLButtonUp(gap);
    EXPECT_EQ(events.count, 1);
}

TEST_F(ColorPickerTest, FramesFillsAndTheBook)
{
    // Without a book only the background, separators and border are drawn.
    paint_log::PainterTarget alone(200, 200);
    picker.Paint(alone.dc);
    for (const auto& call : alone.dc.calls)
        EXPECT_FALSE(call.what == "frame" && call.colour == 0xDDDCDAu) << "swatch frame";

    auto book = SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    model->SetBook(book.Get());
    const CRect hot = picker.Swatches()[61].rect;
    picker.SetHovered(true);
    picker.OnMouseMove({hot.left + 5, hot.top - 5});
    paint_log::PainterTarget t(200, 200);
    picker.Paint(t.dc);
    int grey = 0, blue = 0, automaticFilled = 0;
    for (const auto& call : t.dc.calls) {
        if (call.what == "frame" && call.colour == 0xDDDCDAu)
            ++grey;
        if (call.what == "frame" && call.colour == 0xBF6408u) {
            ++blue;
            // The hot frame is 11 larger on each side; with negative y that means adding to the
            // top and subtracting from the bottom.
            EXPECT_EQ(call.rect, (CRect{hot.left - 11, hot.top + 11, hot.right + 11, hot.bottom - 11}));
        }
        if (call.what == "fill" && call.rect == picker.Swatches()[0].rect)
            ++automaticFilled;
    }
    EXPECT_EQ(grey, 1 + 10 + 10 - 1); // automatic, row 0, standard row, less the hot one
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(automaticFilled, 0); // the empty automatic colour is framed, not filled
    // The model outlives this local book and was given a raw pointer to it, so it lets go first.
    model->SetBook(nullptr);
}
