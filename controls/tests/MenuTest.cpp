/*
 * Drives a popup menu view over a tree of commands and checks its layout, hot item, activation,
 * submenus and painting. MenuFixture builds the tree and subscribes an event log to the view's
 * sender. A test first calls Show, which binds a popup, attaches the view and may set the owner,
 * and only then sends keys or mouse calls. Item indices count separators but not hidden controls,
 * so "Copy" is 2 and "More" is 4. Activation is seen as events in the log.
 */
#include "controls/Menu.h"

#include "controls/MeasureContext.h"
#include "controls/tests/PaintLogSupport.h"
#include "model/MenuCommands.h"
#include "model/MenuControlParent.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Spreadsheet::SharedPtr;
using VirtualControls::CMenu;
namespace MenuModel = Spreadsheet::Menu;
namespace ControlEvent = VirtualControls::Events::Control;

constexpr unsigned kKeyEnter = 13, kKeySpace = 32, kKeyEnd = 35, kKeyHome = 36, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
constexpr std::size_t kNone = VirtualControls::MenuImpl::CControl::kNone;

// Records the controls it is asked to update and changes nothing in them, so the tests see the
// states set by the fixture.
class CMenuOwnerLog : public VirtualControls::IPopupMenuOwner {
public:
    void UpdateCommand(MenuModel::Control* control) override { updated.push_back(control); }
    std::vector<MenuModel::Control*> updated;
};

// Sorts the menu's events by id. The id settles the concrete event type, which is what the static
// casts rely on. opened and points grow together, so equal positions belong to the same event.
class CMenuEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == ControlEvent::MenuClickId)
            clicked.push_back(static_cast<const VirtualControls::Events::Menu::CCommandClick&>(event).Command());
        else if (event.GetId() == ControlEvent::PopupMenuId) {
            const auto& open = static_cast<const ControlEvent::CPopupMenu&>(event);
            opened.push_back(open.Item());
            points.push_back(open.Point());
        } else if (event.GetId() == ControlEvent::MenuBackId)
            ++backs;
    }
    std::vector<MenuModel::Control*> clicked;
    std::vector<MenuModel::Popup*> opened;
    std::vector<CPoint> points;
    int backs = 0;
};

// A popup of "Cut", a separator, a hidden "Gone", "Copy" (disabled),
// "Check" (state set) and a submenu "More" holding "Inner".
class MenuFixture : public ::testing::Test {
protected:
    MenuFixture()
    {
        model = SharedPtr<Spreadsheet::Vba::Controls::Menu>::Adopt(new Spreadsheet::Vba::Controls::Menu);
        model->SetSize(3000, 3000);
        popup = SharedPtr<MenuModel::Popup>::Adopt(new MenuModel::Popup);
        popup->SetTag(u"Root");
        cut = Add<MenuModel::Command>(*popup, u"Cut");
        cut->data = 12;
        Add<MenuModel::Separator>(*popup, u"");
        Add<MenuModel::Command>(*popup, u"Gone")->SetVisible(false);
        copy = Add<MenuModel::Command>(*popup, u"Copy");
        copy->SetEnabled(false);
        check = Add<MenuModel::Command>(*popup, u"Check");
        // The same data as "Cut", so that when painted the two icons can differ only because of
        // the flag.
        check->data = 12;
        check->flag = 1;
        more = Add<MenuModel::Popup>(*popup, u"More");
        more->SetTag(u"More");
        inner = Add<MenuModel::Command>(*more, u"Inner");
        menu = std::make_unique<CMenu>(model.Get());
        events.Subscribe(&menu->Sender());
    }

    // Makes a control and adds it to the parent. The list gets a shared pointer of its own, so the
    // raw pointer returned stays valid after the local one is gone, for as long as the parent
    // keeps the control.
    template <class T>
    T* Add(MenuModel::ControlParent& parent, const std::u16string& caption)
    {
        auto control = SharedPtr<T>::Adopt(new T);
        control->SetCaption(caption);
        T* raw = control.Get();
        parent.GetControls().Add(SharedPtr<MenuModel::Control>(raw));
        return raw;
    }

    // Binds the popup before the view is attached and sets the owner last. Without an owner the
    // items are still laid out, but they cannot be activated. It may be called again on the same
    // view to show another popup.
    void Show(MenuModel::Popup& shown, bool withOwner = true)
    {
        model->ShowPopup(&shown, shown.Tag());
        menu->OnAttach();
        if (withOwner)
            menu->SetOwner(&owner);
    }
    void Keys(std::initializer_list<unsigned> keys)
    {
        for (unsigned key : keys)
            menu->OnKeyDown(key, 1, 0);
    }
    // Needs a popup that has been shown, since the rectangles come from the layout. Averaging the
    // edges works although y falls downwards and bottom is below zero.
    CPoint Middle(std::size_t item) const
    {
        const CRect& r = menu->Items()[item]->rect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Declared before menu, which holds a plain pointer to the model and is destroyed first.
    SharedPtr<Spreadsheet::Vba::Controls::Menu> model;
    SharedPtr<MenuModel::Popup> popup;
    // Plain pointers into the tree, which popup keeps alive.
    MenuModel::Command *cut, *copy, *check, *inner;
    MenuModel::Popup* more;
    std::unique_ptr<CMenu> menu;
    CMenuOwnerLog owner;
    CMenuEventLog events;
};

TEST_F(MenuFixture, LayoutSkipsHiddenControlsAndSizesSeparatorsAndItems)
{
    Show(*popup);
    const auto& items = menu->Items();
    ASSERT_EQ(items.size(), 5u); // "Gone" takes no room
    std::vector<std::u16string> captions;
    for (const auto& item : items)
        captions.push_back(item->control->Caption());
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Cut", u"", u"Copy", u"Check", u"More"}));

    int captionHeight = 0;
    // Measured with the menu's own text format, so the expected height follows the font instead of
    // a fixed number.
    VirtualControls::MeasureOnScreen(
        [&](DrawingLib::IDeviceContext& dc) { captionHeight = menu->TextFormat().GetTextExtent(dc, u"Cut").cy; });
    const int w = Spreadsheet::Defaults::LineWidth(1);
    // An item spans the full width of 3000 and is 100 higher than its caption.
    EXPECT_EQ(items[0]->rect, (CRect{0, 0, 3000, -(captionHeight + 100)}));
    EXPECT_EQ(items[1]->rect.top - items[1]->rect.bottom, 3 * w);
    // Items are stacked without a gap: each top is the bottom of the one before, here across the
    // separator.
    EXPECT_EQ(items[2]->rect.top, items[1]->rect.bottom);
    // The owner refreshes every command of the tree before the layout.
    EXPECT_NE(std::find(owner.updated.begin(), owner.updated.end(), inner), owner.updated.end());
}

TEST_F(MenuFixture, ArrowKeysWrapAndSkipSeparators)
{
    Show(*popup);
    struct Case {
        std::initializer_list<unsigned> keys;
        std::size_t hot;
    };
    // The separator is index 1 and never becomes hot: End and three steps up go 4, 3, 2, 0. The
    // disabled "Copy" at 2 does become hot, it just cannot be activated.
    const Case cases[] = {
        {{kKeyDown}, 0},               // from none to the first
        {{kKeyDown, kKeyDown}, 2},        // over the separator
        {{kKeyUp}, 4},                 // from none to the last
        {{kKeyHome, kKeyUp}, 4},          // first wraps to the last
        {{kKeyEnd, kKeyDown}, 0},         // last wraps to the first
        {{kKeyEnd, kKeyUp, kKeyUp, kKeyUp}, 0}, // upwards over the separator
        {{kKeyEnd, kKeyHome}, 0},
    };
    for (const Case& c : cases) {
        menu->OnMouseMove({-5000, 5000}); // nothing hot
        Keys(c.keys);
        EXPECT_EQ(menu->HotIndex(), c.hot);
    }
    // The mouse never makes a separator hot.
    menu->OnMouseMove(Middle(0));
    EXPECT_EQ(menu->HotIndex(), 0u);
    menu->OnMouseMove(Middle(1));
    EXPECT_EQ(menu->HotIndex(), kNone);
}

TEST_F(MenuFixture, OnlySeparatorsLeaveTheHotIndexAlone)
{
    auto bare = SharedPtr<MenuModel::Popup>::Adopt(new MenuModel::Popup);
    Add<MenuModel::Separator>(*bare, u"");
    Add<MenuModel::Separator>(*bare, u"");
    Show(*bare);
    // No item here can become hot, so the search has to give up after one round instead of
    // wrapping for ever.
    Keys({kKeyDown, kKeyUp, kKeyHome, kKeyEnd});
    EXPECT_EQ(menu->HotIndex(), kNone);
}

TEST_F(MenuFixture, ActivationNeedsAnOwnerAndAnEnabledCommand)
{
    Show(*popup, false);
    Keys({kKeyDown, kKeyEnter, kKeySpace});
    menu->OnLButtonUp(Middle(0));
    EXPECT_TRUE(events.clicked.empty()); // no owner yet

    menu->SetOwner(&owner);
    // One step down reaches "Cut" again, so the hot item has gone back to none since the keys
    // above.
    Keys({kKeyDown, kKeyEnter});
    menu->OnLButtonUp(Middle(2)); // disabled "Copy"
    menu->OnLButtonUp(Middle(1)); // separator
    // Only the Enter on "Cut" counts; the clicks on the disabled command and on the separator add
    // nothing.
    EXPECT_EQ(events.clicked, (std::vector<MenuModel::Control*>{cut}));
    menu->OnLButtonUp(Middle(3));
    EXPECT_EQ(events.clicked.back(), check);
}

TEST_F(MenuFixture, SubmenusOpenBesideTheItemAndGoBack)
{
    Show(*popup);
    Keys({kKeyEnd, kKeyRight});
    ASSERT_EQ(events.opened, (std::vector<MenuModel::Popup*>{more}));
    const CRect& r = menu->Items()[4]->rect;
    // The submenu opens 60 in from the right edge and 60 below the top of its item, so at x 2940
    // for a width of 3000.
    EXPECT_EQ(events.points.back(), (CPoint{r.right - 60, r.top - 60}));
    Keys({kKeyLeft}); // the root has no parent popup
    EXPECT_EQ(events.backs, 0);

    Show(*more);
    ASSERT_EQ(menu->Items().size(), 1u);
    EXPECT_EQ(menu->Items()[0]->control, inner);
    // "More" lies inside another popup, so the same key now raises the event for going back.
    Keys({kKeyLeft});
    EXPECT_EQ(events.backs, 1);
}

TEST_F(MenuFixture, PaintGreysDisabledCommandsAndChecksStatedOnes)
{
    Show(*popup);
    menu->OnMouseMove(Middle(0));
    // 3000 units are 288 pixels at 96 dpi, so the whole menu fits on the image.
    Platform::ImageSurface image(300, 300);
    auto canvas = Platform::Canvas::ForImage(image);
    paint_log::CColourLogContext dc(canvas.get(), 1.0);
    menu->Paint(dc);
    // Cut, Copy, Check, More in order.
    EXPECT_EQ(dc.textColours, (std::vector<std::uint32_t>{0, 0xA5A3A1, 0, 0}));
    std::vector<std::uint32_t> icons;
    for (const auto& call : dc.calls)
        if (call.what == "icon")
            icons.push_back(call.colour);
    // "Cut" draws its own 12. "Check" has the same data, but with its flag set 35 is drawn in its
    // place.
    EXPECT_EQ(icons, (std::vector<std::uint32_t>{12, 35}));
    bool hotFilled = false, separatorDrawn = false;
    for (const auto& call : dc.calls) {
        // The results are gathered over all calls, so the order of drawing does not matter. The
        // fill must also match the rectangle of item 0, which the mouse made hot.
        hotFilled |= call.what == "fill" && call.colour == 0xFCF0E4 && call.rect == menu->Items()[0]->rect;
        separatorDrawn |= call.what == "line" && call.colour == 0xDDDCDA;
    }
    EXPECT_TRUE(hotFilled);
    EXPECT_TRUE(separatorDrawn);
    EXPECT_EQ(dc.shapes.size(), 1u); // the submenu arrow of "More"
}

} // namespace
