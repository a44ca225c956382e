/*
 * Checks labels, hyperlinks, form images and image buttons by wrapping a model in its view and
 * then painting, measuring or clicking that view. Painting goes to a target that logs the drawing
 * calls, and clicks are counted by a receiver subscribed to the model's sender. Lengths are in
 * thousandths of an inch and y falls downwards, so a control 600 high reaches from 0 to -600, and
 * 16 pixels at 96 dpi make 167 units.
 */
#include "controls/Labels.h"

#include "FlatLookFixture.h"
#include "PaintLogSupport.h"
#include "drawing/Image.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

// Counts the events of one id. Other events of the same sender arrive here too, but the comparison
// then adds 0.
class CEventCounter : public EventService::CReceiver {
public:
    CEventCounter(EventService::CSender& sender, EventService::EventId id) : m_id(id) { Subscribe(&sender); }
    void OnEventFired(const EventService::CEvent& event) override { count += event.GetId() == m_id; }
    int count = 0;

private:
    EventService::EventId m_id;
};

class LabelsTest : public FlatLookFixture {
protected:
    template <class T>
    static SharedPtr<T> New(int width = 1000, int height = 600)
    {
        auto model = SharedPtr<T>::Adopt(new T);
        model->SetSize(width, height);
        return model;
    }
    static std::vector<paint_log::CPainterLogContext::Call> Icons(const paint_log::CPainterLogContext& dc)
    {
        std::vector<paint_log::CPainterLogContext::Call> out;
        for (const auto& call : dc.calls)
            if (call.what == "icon-in")
                out.push_back(call);
        return out;
    }
};

} // namespace

TEST_F(LabelsTest, LabelFillsOnlyWithABackColourAndKeepsItsMargins)
{
    auto model = New<Controls::Label>();
    VirtualControls::CLabel label(model.Get());
    paint_log::PainterTarget bare(120, 80);
    label.Paint(bare.dc);
    EXPECT_TRUE(bare.dc.calls.empty()); // what lies beneath shows
    model->SetBackColor(0x00FFFF);
    paint_log::PainterTarget filled(120, 80);
    label.Paint(filled.dc);
    ASSERT_EQ(filled.dc.calls.size(), 1u);
    EXPECT_EQ(filled.dc.calls[0].rect, (CRect{0, 0, 1000, -600}));
    CRect text;
    label.GetTextRect(text);
    // The margin of 40 comes off the left and right only: a width of 1000 leaves 40 to 960, and
    // the height stays whole.
    EXPECT_EQ(text, (CRect{40, 0, 960, -600}));
    EXPECT_FALSE(label.AcceptsMouse());
}

TEST_F(LabelsTest, HyperlinkFollowsOnlyWhenReleasedInside)
{
    auto model = New<Controls::Hyperlink>();
    CEventCounter clicks(model->Sender(), Spreadsheet::Vba::EventTypes::Hyperlink_Click);
    VirtualControls::CHyperlink link(model.Get());
    EXPECT_TRUE(link.AcceptsMouse());
    EXPECT_EQ(link.GetCursor({0, 0}), 32649u);
    link.OnLButtonDown({100, -100});
    EXPECT_TRUE(link.IsPressed());
    // At x 1500 the release lies outside the link, which is 1000 wide: the press ends without a
    // click.
    link.OnLButtonUp({1500, -100});
    EXPECT_FALSE(link.IsPressed());
    EXPECT_EQ(clicks.count, 0);
    link.OnLButtonDown({100, -100});
    link.OnLButtonUp({100, -100});
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(LabelsTest, FormImageRaisesClick)
{
    auto model = New<Controls::Image>();
    CEventCounter clicks(model->Sender(), Spreadsheet::Vba::EventTypes::Image_Click);
    VirtualControls::CImageVba image(model.Get());
    image.OnAttach();
    // The press alone raises the click here, while a hyperlink waits for the release.
    image.OnLButtonDown({10, -10});
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(LabelsTest, ImageButtonPartsAndImages)
{
    auto model = New<Controls::ImageButton>(1000, 600);
    model->SetImage(4); // 16 pixels
    model->SetCaption(u"Book");
    VirtualControls::CImageButton button(model.Get());
    button.OnAttach();
    CRect image;
    button.GetImageRect(image);
    // The image takes a band across the full width, as high as its 16 pixels, which is 167 units.
    EXPECT_EQ(image, (CRect{0, 0, 1000, -167}));
    CRect caption;
    button.GetTextRect(caption);
    // The caption starts 40 below the image, 167 + 40 = 207, and stops 40 above the bottom, 600 -
    // 40 = 560.
    EXPECT_EQ(caption, (CRect{0, -207, 1000, -560}));
    EXPECT_EQ(button.VerticalAlignment(), 1);

    paint_log::PainterTarget enabled(120, 80);
    button.Paint(enabled.dc);
    ASSERT_EQ(Icons(enabled.dc).size(), 1u);
    // For an icon call the log's colour field holds the image number.
    EXPECT_EQ(Icons(enabled.dc)[0].colour, 4u);
    EXPECT_EQ(Icons(enabled.dc)[0].width, 0x12); // centred at the top

    // Disabled without a disabled image: the normal image.
    model->SetEnabled(false);
    paint_log::PainterTarget disabled(120, 80);
    button.Paint(disabled.dc);
    ASSERT_EQ(Icons(disabled.dc).size(), 1u);
    EXPECT_EQ(Icons(disabled.dc)[0].colour, 4u);
    model->SetImageDisabled(8);
    paint_log::PainterTarget grey(120, 80);
    button.Paint(grey.dc);
    EXPECT_EQ(Icons(grey.dc)[0].colour, 8u);
}

TEST_F(LabelsTest, NaturalSizeOfImageButtons)
{
    auto large = New<Controls::ImageButton>();
    large->SetImage(5); // 32 pixels
    const int c = 11 + 2 * 167;
    // c is 11 + 334 = 345. The 80 that even an empty button measures comes on top, which makes 425
    // each way.
    EXPECT_EQ(VirtualControls::GetNaturalSize(*large), (CSize{c + 80, c + 80}));
    auto none = New<Controls::ImageButton>();
    EXPECT_EQ(VirtualControls::GetNaturalSize(*none), (CSize{80, 80}));
    auto captioned = New<Controls::ImageButton>();
    captioned->SetImage(4);
    captioned->SetCaption(u"ab\nc");
    const CSize size = VirtualControls::GetNaturalSize(*captioned);
    EXPECT_EQ(size.cx, 167 + 80); // two characters are narrower than the image
    // Only a lower bound of 287, because the height of the two caption lines depends on the font.
    EXPECT_GT(size.cy, 167 + 80 + 40);
}

// A NUL inside a caption draws nothing and the text after it still shows,
// as in a text box.
TEST_F(LabelsTest, ACaptionWithAnEmbeddedNulDrawsTheTextAfterIt)
{
    // Set before anything is painted, so all three bitmaps are drawn with the same text metrics
    // and can be compared pixel by pixel.
    Platform::UseFixedTextMetrics(false);
    const auto paint = [](const std::u16string& caption) {
        auto model = New<Controls::Label>(1500, 300);
        model->SetCaption(caption);
        VirtualControls::CLabel label(model.Get());
        label.OnAttach();
        auto target = std::make_unique<paint_log::PainterTarget>(150, 30);
        label.Paint(target->dc);
        return target;
    };
    const auto joined = paint(u"Left Right");
    // The length must be given, five characters, the NUL and five more; otherwise the string would
    // end at the NUL.
    const auto withNul = paint(std::u16string(u"Left \0Right", 11));
    const auto cut = paint(u"Left ");
    int differsFromJoined = 0, differsFromCut = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 150; ++x) {
            differsFromJoined += withNul->image.Pixel(x, y) != joined->image.Pixel(x, y);
            differsFromCut += withNul->image.Pixel(x, y) != cut->image.Pixel(x, y);
        }
    EXPECT_EQ(differsFromJoined, 0);
    // Guards the check above: had the text after the NUL been lost, the picture would equal that
    // of the cut caption.
    EXPECT_GT(differsFromCut, 0);
}
