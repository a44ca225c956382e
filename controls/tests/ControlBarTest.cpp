/*
 * Drives a control bar view with pointer calls and checks slot layout, hot tracking, clicks,
 * tooltips, painting and the events of the item list. The fixture fills the bar with five items
 * whose actions append their own index to a shared list, so a test can tell which button ran. A
 * recording form stands in as the host and keeps the capture and tooltip requests the view sends
 * it. Pointer tests move before they press or hover, since the move is what sets the hot item.
 */
#include "controls/ControlBar.h"

#include "PaintLogSupport.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "model/vba/LayoutDefaults.h"
#include "foundation/EventReceiver.h"
#include "model/vba/BarControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

namespace {

// A host that records the capture and the tooltips it is asked for.
class CBarRecordingForm : public VirtualControls::CForm {
public:
    // Keeps only the flag, so a test can tell that capture was requested but not for which
    // control.
    void SetCapture(VirtualControls::CControl* /*control*/, bool capture) override { captures.push_back(capture); }
    void ShowTooltip(const std::u16string& text) override { tooltips.push_back(text); }
    void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& /*models*/) override {}
    std::vector<bool> captures;
    std::vector<std::u16string> tooltips;
};

// Buttons 0, 2 (hidden) and 4 around a separator (3) and button 1:
// slots [0, 250], [250, 500], hidden, [500, 625], [625, 875].
class ControlBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height of 250 also sets the width of a button, and a separator takes half of it,
        // 125.
        bar->SetSize(2000, 250);
        Add(new Controls::ControlBarItem, u"first");
        Add(new Controls::ControlBarItem, u"");
        Add(new Controls::ControlBarItem, u"hidden")->SetVisible(false);
        Add(new Controls::ControlBarSeparator, u"");
        Add(new Controls::ControlBarItem, u"last");
        view.SetForm(&form);
        view.SetHovered(true);
    }
    // form is declared after view and so is destroyed first; the view has to drop its pointer
    // before that.
    void TearDown() override { view.SetForm(nullptr); }

    // Inserts the item at the end and returns a raw pointer that stays usable because the bar's
    // list holds the item. SetUp relies on this when it hides an item after adding it.
    Controls::ControlBarItem* Add(Controls::ControlBarItem* item, const std::u16string& tip)
    {
        auto held = SharedPtr<Controls::ControlBarItem>::Adopt(item);
        // Read before the insertion, so it equals the position the item is about to take. The
        // action captures it by value and keeps reporting it even if the item moves later.
        const int index = static_cast<int>(bar->BarItems().Count());
        item->SetToolTipText(tip);
        item->SetAction([this, index] { runs.push_back(index); });
        bar->BarItems().Insert(held);
        return item;
    }
    // Plays a whole click, with a move before the press and another before the release. Different
    // x values press on one item and let go over another.
    void Click(int downX, int upX)
    {
        view.OnMouseMove({downX, -100});
        view.OnLButtonDown({downX, -100});
        view.OnMouseMove({upX, -100});
        view.OnLButtonUp({upX, -100});
    }

    SharedPtr<Controls::ControlBar> bar = SharedPtr<Controls::ControlBar>::Adopt(new Controls::ControlBar);
    VirtualControls::CControlBar view{bar.Get()};
    CBarRecordingForm form;
    std::vector<int> runs;
};

} // namespace

TEST_F(ControlBarTest, HiddenItemsLeaveNoGapAndSeparatorsAreHalfAButton)
{
    EXPECT_EQ(view.SlotRect(0), (CRect{0, 0, 250, -250}));
    EXPECT_EQ(view.SlotRect(1), (CRect{250, 0, 500, -250}));
    EXPECT_EQ(view.SlotRect(3), (CRect{500, 0, 625, -250}));
    EXPECT_EQ(view.SlotRect(4), (CRect{625, 0, 875, -250}));
    const struct {
        int x;
        std::uint32_t item;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {500, 3}, {625, 4}, {875, 4}, {876, VirtualControls::CControlBar::kNone}};
    for (const auto& c : cases)
        EXPECT_EQ(view.ItemAt(c.x), c.item) << c.x;
}

TEST_F(ControlBarTest, AClickRunsTheActionOnlyWhenPressAndReleaseMeetOnOneButton)
{
    // Pressed on item 0 and released over item 4, so neither action may run.
    Click(100, 700);
    EXPECT_TRUE(runs.empty());
    Click(700, 700);
    EXPECT_EQ(runs, (std::vector<int>{4}));
    EXPECT_FALSE(view.IsCaptured());
}

TEST_F(ControlBarTest, HeldButtonKeepsTheHotItemAndEmptyPartsCaptureNothing)
{
    view.OnMouseMove({100, -100});
    view.OnLButtonDown({100, -100});
    view.OnMouseMove({700, -100});
    // The pointer is over item 4, but the held button keeps item 0 hot.
    EXPECT_EQ(view.HotItem(), 0u);
    view.OnLButtonUp({700, -100});
    EXPECT_TRUE(runs.empty());

    // Drops the requests logged by the press above, so that only the empty part is judged.
    form.captures.clear();
    // 1500 is past the last slot, which ends at 875, yet still inside the bar's width of 2000.
    view.OnMouseMove({1500, -100});
    view.OnLButtonDown({1500, -100});
    view.OnLButtonUp({1500, -100});
    EXPECT_TRUE(form.captures.empty());
    EXPECT_TRUE(runs.empty());
}

TEST_F(ControlBarTest, HoverShowsOnlyANonEmptyTooltip)
{
    view.OnMouseMove({300, -100}); // the button without a tip
    view.OnMouseHover({300, -100});
    EXPECT_TRUE(form.tooltips.empty());
    view.OnMouseMove({100, -100});
    view.OnMouseHover({100, -100});
    EXPECT_EQ(form.tooltips, (std::vector<std::u16string>{u"first"}));
}

TEST_F(ControlBarTest, DisplayFlagsColourTheFacesAndSeparatorsGetALine)
{
    bar->BarItems().Item(0)->SetDisplayFlags(true, true);
    // With only the second flag the face is 0xB3B3B3; with both, as on item 0, the first flag
    // decides and gives 0x4F54E0.
    bar->BarItems().Item(1)->SetDisplayFlags(false, true);
    paint_log::PainterTarget target(200, 30);
    view.Paint(target.dc);
    std::vector<std::pair<CRect, std::uint32_t>> fills;
    int separatorLines = 0;
    for (const auto& call : target.dc.calls) {
        if (call.what == "fill")
            fills.emplace_back(call.rect, call.colour);
        // The line runs down the middle of the separator: 500 + 125 / 2 = 562 in whole numbers.
        if (call.what == "line" && call.colour == 0xDDDCDA && call.rect.left == 562 && call.rect.right == 562)
            ++separatorLines;
    }
    const int w = Spreadsheet::Defaults::LineWidth();
    // One fill in the plain colour and one for each flagged button; the separator and the
    // unflagged button add none.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].second, 0xF0F0F0u);
    // Each face is inset by one line width on all four sides.
    EXPECT_EQ(fills[1], std::make_pair(CRect{w, -w, 250 - w, -250 + w}, 0x4F54E0u));
    EXPECT_EQ(fills[2], std::make_pair(CRect{250 + w, -w, 500 - w, -250 + w}, 0xB3B3B3u));
    EXPECT_EQ(separatorLines, 1);
}

TEST(ControlBarLookup, TellsSeparatorsFromButtons)
{
    Controls::ControlBarSeparator separator;
    Controls::ControlBarItem button;
    EXPECT_EQ(VirtualControls::AsControlBarSeparator(&separator), &separator);
    // A separator can be used as a ControlBarItem, so the lookup must go by the object's real
    // type.
    EXPECT_EQ(VirtualControls::AsControlBarSeparator(&button), nullptr);
    EXPECT_EQ(VirtualControls::AsControlBarSeparator(nullptr), nullptr);
}

TEST_F(ControlBarTest, TheBarAnnouncesChangesOfItsItemList)
{
    struct CBarEventLog : EventService::CReceiver {
        void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
        std::vector<EventService::EventId> ids;
    } log;
    // Subscribed after SetUp has filled the bar, so those five insertions are not in the log.
    log.Subscribe(&bar->Sender());
    namespace Types = Spreadsheet::Vba::EventTypes;
    bar->BarItems().Insert(SharedPtr<Controls::ControlBarItem>::Adopt(new Controls::ControlBarSeparator));
    bar->BarItems().Move(bar->BarItems().Item(0).Get(), 2);
    bar->BarItems().RemoveAt(0);
    // A move is announced as one event of its own, not as a removal followed by an addition.
    EXPECT_EQ(log.ids, (std::vector<EventService::EventId>{Types::ControlBar_ItemAdded, Types::ControlBar_ItemMoved,
                                                           Types::ControlBar_ItemRemoved}));
}
