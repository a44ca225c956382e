/*
 * Checks value controls through their public setters: when a new value is clamped, snapped or
 * ignored, which events follow, what a clone carries over, and how a list passes its enabled and
 * visible state on to its scroll bars. Where events are counted, the log subscribes to the
 * control's sender after the setup calls, so the counts cover just the steps under test. Each test
 * builds its own controls, so no state passes from one to the next.
 */
#include "EventIdLog.h"
#include "foundation/EventReceiver.h"
#include "model/ControlShapes.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::Vba::Controls;
namespace Ev = Spreadsheet::Vba::EventTypes;

namespace {

} // namespace

TEST(VbaValueControlsTest, ScrollBarClampsIntoItsRange)
{
    Scrollbar bar;
    bar.SetMin(10);
    bar.SetMax(20);
    Ids log;
    log.Subscribe(&bar.Sender());
    bar.SetScrollValue(5);
    EXPECT_EQ(bar.ScrollValue(), 10u);
    // Equality is tested before clamping.
    bar.SetScrollValue(5);
    // The stored value is 10, so a second 5 still differs from it, is clamped to 10 again and
    // fires again. The 10 set next equals the stored value and fires nothing.
    EXPECT_EQ(log.Count(Ev::Scrollbar_ValueChanged), 2);
    bar.SetScrollValue(10);
    EXPECT_EQ(log.Count(Ev::Scrollbar_ValueChanged), 2);
    bar.SetScrollValue(25);
    EXPECT_EQ(bar.ScrollValue(), 20u);
    // A negative variant is dropped, not clamped: clamping would have given 10.
    bar.SetValue(_st_variant(-1.0));
    EXPECT_EQ(bar.ScrollValue(), 20u);

    bar.SetLocked(true);
    // 15 lies within the range, so the lock alone keeps the value at 20.
    bar.SetScrollValue(15);
    EXPECT_EQ(bar.ScrollValue(), 20u);
}

TEST(VbaValueControlsTest, ScrollBarMaxPullsTheValueDownUnlessDisabled)
{
    Scrollbar bar;
    bar.SetScrollValue(8);
    Ids log;
    log.Subscribe(&bar.Sender());
    // The value 8 no longer fits and drops to 5, reported as a value change with no property
    // change beside it.
    bar.SetMax(5);
    EXPECT_EQ(bar.ScrollValue(), 5u);
    EXPECT_EQ(log.Count(Ev::Scrollbar_ValueChanged), 1);
    EXPECT_EQ(log.Count(Ev::Scrollbar_PropertyChanged), 0);
    // Raising the minimum past the value does not push the value up, even though the minimum now
    // exceeds the maximum.
    bar.SetMin(10);
    EXPECT_EQ(bar.ScrollValue(), 5u);

    Scrollbar disabled;
    disabled.SetScrollValue(8);
    disabled.SetEnabled(false);
    Ids quiet;
    quiet.Subscribe(&disabled.Sender());
    disabled.SetMax(5);
    EXPECT_EQ(disabled.ScrollValue(), 8u);
    EXPECT_EQ(quiet.Count(Ev::Scrollbar_ValueChanged), 0);
    EXPECT_EQ(quiet.Count(Ev::Scrollbar_PropertyChanged), 0);
}

TEST(VbaValueControlsTest, SpinButtonIgnoresOutOfRangeAndSnapsToSmallChange)
{
    SpinButton spin;
    spin.SetSmallChange(5);
    // Values round down to a multiple of the small change: 13 with a step of 5 becomes 10, not the
    // nearer 15.
    spin.SetSpinValue(13);
    EXPECT_EQ(spin.SpinValue(), 10u);
    // Too large a value is ignored here, where the scroll bar would clamp it to its maximum.
    spin.SetSpinValue(40000);
    EXPECT_EQ(spin.SpinValue(), 10u);
    spin.SetValue(_st_variant(-1.0));
    EXPECT_EQ(spin.SpinValue(), 10u);

    Ids log;
    log.Subscribe(&spin.Sender());
    // A new step snaps the stored value at once, 10 to 8 for a step of 4, and the value event
    // precedes the property event.
    spin.SetSmallChange(4);
    EXPECT_EQ(spin.SpinValue(), 8u);
    ASSERT_EQ(log.ids.size(), 2u);
    EXPECT_EQ(log.ids[0], Ev::Scrollbar_ValueChanged);
    EXPECT_EQ(log.ids[1], Ev::SpinButton_PropertyChanged);

    SpinButton plain;
    plain.SetSpinValue(13);
    EXPECT_EQ(plain.SpinValue(), 13u);
}

TEST(VbaValueControlsTest, ImagesAndActiveXCopyTheirData)
{
    Image image;
    image.SetPictureData({1, 2, 3});
    image.SetSizeMode(3);
    image.SetPictureValue(0, 9);
    auto copy = SharedPtr<Vba::Control>::Adopt(image.Clone());
    auto* copied = static_cast<Image*>(copy->Cast(Image::TypeId()));
    // Only the picture bytes survive cloning here; size mode 3 and picture value 9 read as 1 and 0
    // in the copy.
    EXPECT_EQ(copied->PictureData(), image.PictureData());
    EXPECT_EQ(copied->SizeMode(), 1);
    EXPECT_EQ(copied->PictureValue(0), 0u);

    ActiveX control;
    EXPECT_EQ(control.Kind(), 0x8000);
    EXPECT_EQ(control.ClassInfo().bindDispId, -1);
    EXPECT_EQ(control.ClassInfo().defaultInterfaceId, DispatchInterfaceId);
    ActiveXClassInfo info;
    info.methodCount = 2;
    control.SetClassInfo(info);
    auto activeCopy = SharedPtr<Vba::Control>::Adopt(control.Clone());
    EXPECT_TRUE(static_cast<ActiveX*>(activeCopy->Cast(ActiveX::TypeId()))->ClassInfo() == info);
    // Shows that the filled-in info differs from a default one, so the equality above proves the
    // copy took it over.
    EXPECT_FALSE(info == ActiveXClassInfo());
}

TEST(VbaValueControlsTest, ScrollableControlsKeepTheirBarsInStep)
{
    List list;
    auto vertical = list.VerticalScrollbar();
    ASSERT_TRUE(vertical);
    EXPECT_TRUE(vertical->Enabled());
    list.SetVisible(false);
    EXPECT_FALSE(vertical->Enabled());
    EXPECT_FALSE(list.HorizontalScrollbar()->Enabled());

    Ids log;
    log.Subscribe(&list.Sender());
    auto replacement = MakeShared<Scrollbar>();
    // The old bar is reported as detached before the new one is attached, and the new bar takes on
    // the list's state at once. Setting the same bar again fires nothing.
    list.SetVerticalScrollbar(replacement.Get());
    ASSERT_EQ(log.ids.size(), 2u);
    EXPECT_EQ(log.ids[0], Ev::ControlWithScrollbars_VerticalDetached);
    EXPECT_EQ(log.ids[1], Ev::ControlWithScrollbars_VerticalAttached);
    EXPECT_FALSE(replacement->Enabled()) << "the list is hidden";
    list.SetVerticalScrollbar(replacement.Get());
    EXPECT_EQ(log.ids.size(), 2u);
}

TEST(VbaValueControlsTest, ADisabledOrHiddenListDisablesBothBars)
{
    List formList;
    // A sheet list gets its bars from whoever shows it.
    Shapes::ListControl sheetList;
    auto sheetVertical = MakeShared<Scrollbar>();
    auto sheetHorizontal = MakeShared<Scrollbar>();
    sheetList.SetVerticalScrollbar(sheetVertical.Get());
    sheetList.SetHorizontalScrollbar(sheetHorizontal.Get());
    // Expects a list that is enabled and visible and leaves it so. A bar is enabled only while its
    // list is both, hence the toggle of the enabled flag while hidden. The parameter is generic
    // because the two lists have different types.
    const auto check = [](auto& list, const char* what) {
        SCOPED_TRACE(what);
        auto vertical = list.VerticalScrollbar();
        auto horizontal = list.HorizontalScrollbar();
        ASSERT_TRUE(vertical && horizontal);
        list.SetEnabled(false);
        EXPECT_FALSE(vertical->Enabled());
        EXPECT_FALSE(horizontal->Enabled());
        list.SetEnabled(true);
        EXPECT_TRUE(vertical->Enabled());
        EXPECT_TRUE(horizontal->Enabled());
        list.SetVisible(false);
        list.SetEnabled(false);
        list.SetEnabled(true);
        EXPECT_FALSE(vertical->Enabled()) << "enabled but still hidden";
        list.SetVisible(true);
        EXPECT_TRUE(vertical->Enabled());
        EXPECT_TRUE(horizontal->Enabled());
    };
    check(formList, "form list");
    check(sheetList, "sheet list");
}
