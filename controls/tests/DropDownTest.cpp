/*
 * Tests the drop-down controls and the popup windows they open: combo lists, colour picker,
 * tooltips, menus and drop buttons. The tests with a form put models in its root list, attach it
 * to a headless host window and send presses and keys through that host, so focus, opening and
 * closing run along one path. Popups appear as headless ports whose bounds are read and whose
 * posted closes are run by hand. Models measure in thousandths of an inch with y upward, windows
 * in pixels with y downward, so a position changes both scale and sign between them.
 */
#include "controls/DropButtons.h"
#include "controls/DropDownWindows.h"
#include "controls/ColumnHeader.h"
#include "controls/Labels.h"
#include "controls/ListBox.h"
#include "controls/Scrollbar.h"
#include "controls/TextBox.h"
#include "controls/Menu.h"
#include "controls/RichTextLabel.h"
#include "model/RichText.h"

#include "controls/tests/FormTestSupport.h"
#include "controls/tests/PaintLogSupport.h"
#include "drawing/DrawingHelpers.h"
#include "model/vba/VbaEvents.h"
#include "drawing/TextFont.h"
#include "controls/MeasureContext.h"
#include "model/Book.h"
#include "model/DefaultCommandBars.h"
#include "model/MenuBars.h"
#include "model/MenuControlFactory.h"
#include "model/MenuControlParent.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ColumnHeader.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/Canvas.h"
#include "platform/PopupPort.h"
#include "platform/Surfaces.h"
#include "platform/SystemColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using form_test::Px;
using Spreadsheet::SharedPtr;
using VirtualControls::CControl;
namespace ControlEvent = VirtualControls::Events::Control;
namespace Vba = Spreadsheet::Vba::Controls;

// Key codes as KeyDown takes them. Typed text goes through Char instead.
constexpr unsigned kDropEscape = 27, kDropEnter = 13, kDropRight = 39, kDropLeft = 37, kDropEnd = 35;

// Real views of the combo box and the parts it is made of.
class CDropTestFactory : public VirtualControls::CProxyFactory {
public:
    CControl* Control(const Spreadsheet::Vba::ControlData* constModel) const override
    {
        auto* model = const_cast<Spreadsheet::Vba::ControlData*>(constModel);
        // The first match wins, so a model type that derives from another one in this chain has to
        // be tested before its base.
        if (auto* menu = Spreadsheet::Cast::To<Vba::Menu>(model))
            return new VirtualControls::CMenu(menu);
        if (Spreadsheet::Cast::To<Vba::DropButton>(model))
            return new VirtualControls::CDropButton(model);
        if (Spreadsheet::Cast::To<Vba::ComboBox>(model))
            return new VirtualControls::CComboBox(model);
        if (auto* list = Spreadsheet::Cast::To<Vba::List>(model))
            return new VirtualControls::CListBoxVba(list);
        if (auto* header = dynamic_cast<Vba::Header*>(model))
            return new VirtualControls::CHeader(header);
        if (auto* bar = dynamic_cast<Vba::Scrollbar*>(model))
            return new VirtualControls::CScrollbarVba(bar);
        if (auto* box = Spreadsheet::Cast::To<Vba::TextBox>(model))
            return new VirtualControls::CTextBox(box);
        if (auto* rich = Spreadsheet::Cast::To<Vba::RichTextLabel>(model))
            return new VirtualControls::CRichTextLabel(rich);
        if (Spreadsheet::Cast::To<Vba::Label>(model))
            return new VirtualControls::CLabel(model);
        // Any other model gets no view, so a test that needs one has to add its type above.
        return nullptr;
    }
};

// Stands in for the control that opens a colour picker. Closing the picker still calls
// OnPickerClosed on it, so each test closes the picker before its local owner goes out of scope.
class CPickerOwnerLog : public VirtualControls::IColorPickerOwner {
public:
    explicit CPickerOwnerLog(std::vector<std::string>& log) : m_log(log) {}
    Spreadsheet::Book* GetPickerBook() override { return book; }
    Spreadsheet::Color GetAutomaticColor(const std::u16string& key) override
    {
        // The answers differ by key, so a picker that asked with the wrong key would show the
        // wrong colour and caption.
        return Spreadsheet::Color::FromRgb(key == u"clrFill" ? 0x123456 : 0);
    }
    std::u16string GetAutomaticCaption(const std::u16string& key) override
    {
        return key == u"clrFill" ? u"No Fill" : u"Automatic";
    }
    void OnColorPicked(const std::u16string& key, const Spreadsheet::Color& colour) override
    {
        m_log.push_back("picked " + Ascii(key));
        picked = colour;
    }
    void OnPickerClosed(const std::u16string& key) override { m_log.push_back("closed " + Ascii(key)); }
    void OnPickerOpened(const std::u16string& key) override { m_log.push_back("opened " + Ascii(key)); }
    // Borrowed, and null unless a test sets it.
    Spreadsheet::Book* book = nullptr;
    Spreadsheet::Color picked;

private:
    // Narrows each UTF-16 unit to one char, which keeps the text intact for plain ASCII keys such
    // as those used here.
    static std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }
    // A reference to the fixture's list, which outlives an owner made inside a test body.
    std::vector<std::string>& m_log;
};

class CDropEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        // The id has to be checked first: the static cast is valid for this event type alone.
        if (event.GetId() == ControlEvent::DropDownId)
            drops.push_back(static_cast<const ControlEvent::CDropDown&>(event).Open());
    }
    std::vector<bool> drops;
};

// A host window of 400 x 300 pixels whose client area starts at (100, 50)
// on a 1280 x 1024 work area, with popup windows made headless.
class DropDownFixture : public ::testing::Test {
protected:
    // The clock is declared before the window and the ports because both take it in their
    // constructors.
    DropDownFixture()
        : window(clock, {400, 300}, {100, 50}), ports(clock, {0, 0, 1280, 1024}), app(new form_test::CMsgBoxApplication)
    {
        Spreadsheet::Application::SetInstance(app);
        // Gives up the reference that came with new. From here the application slot keeps the
        // object alive, and app is a borrowed pointer.
        app->Release();
        VirtualControls::CProxyFactory::SetInstance(
            CstSharedPtr<VirtualControls::CProxyFactory>(new CDropTestFactory));
        // From here popups are made as headless ports that Shown can search. This has to be in
        // place before a test opens a drop-down.
        Platform::SetPopups(&ports);
        form.SetPopupWindows(&popups);
    }
    ~DropDownFixture() override
    {
        // The form lets go of the window first, while the popup ports, the view factory and the
        // application it may still need are in place. The shared slots are then emptied in the
        // reverse order of the constructor.
        form.Detach();
        Platform::SetPopups(nullptr);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
        Spreadsheet::Application::SetInstance(nullptr);
    }

    // A combo box model at pixel (x, y) of the given unit size, with n rows.
    Vba::ComboBox& Combo(int x, int y, int width, int height, int rows, std::uint8_t style = 0)
    {
        // Call this before form.Attach if the test wants a view of the combo, since ComboView
        // reads the controls the form has after attaching. The returned reference stays valid
        // because combos keeps the model, even when that vector grows.
        auto model = SharedPtr<Vba::ComboBox>::Adopt(new Vba::ComboBox);
        // Zero leaves the model's own default style, which the tests use as the editable combo.
        // Style 7 is the list whose text cannot be typed in.
        if (style)
            model->SetDisplayStyle(style);
        // The position comes in pixels from the top, so y is converted and negated. The size is
        // passed on as it is and must already be in model units.
        model->SetPosition(Px(x), -Px(y));
        model->SetSize(width, height);
        model->SetTabStop(true);
        // The letters start again after 26 rows, so row 26 is "Item A" once more and texts are not
        // unique in a long list.
        for (int i = 0; i < rows; ++i)
            model->Rows()->Insert(SharedPtr<Spreadsheet::Vba::Controls::ListItem>::Adopt(
                new Spreadsheet::Vba::Controls::ListItem(_st_variant(std::u16string(u"Item ") + char16_t(u'A' + i % 26)))));
        combos.push_back(model);
        form.roots.push_back(model.Get());
        return *model;
    }
    VirtualControls::CComboBox* ComboView(std::size_t index)
    {
        // Valid once the form is attached. The index is the order in which the roots were added.
        return Spreadsheet::Cast::To<VirtualControls::CComboBox>(form.Controls()[index].Get());
    }
    Platform::HeadlessPopupPort* Shown() const
    {
        for (Platform::HeadlessPopupPort* port : ports.Ports())
            if (port->IsVisible())
                return port;
        return nullptr;
    }
    // Through the host window, as a click in it does.
    void Click(Platform::IntPoint at)
    {
        // The press goes through the host, which may close an open drop-down before a control
        // hears of it.
        window.LButtonDown(at);
        window.LButtonUp(at);
    }

    Platform::VirtualClock clock;
    Platform::HeadlessWindow window;
    Platform::HeadlessPopupPorts ports;
    form_test::CMsgBoxApplication* app;
    VirtualForm::CPopupWindows popups;
    std::vector<std::string> log;
    // These two lists keep the models alive. The form is declared after them and so is destroyed
    // before them.
    std::vector<SharedPtr<Vba::ComboBox>> combos;
    std::vector<SharedPtr<Vba::TextBox>> boxes;
    form_test::CTestForm form;
};

int LineW() { return Spreadsheet::Defaults::LineWidth(1); }

int InterfaceAA()
{
    int h = 0;
    TextDrawingUtils::CTextFont font(true);
    // The lambda writes to h by reference and has run by the time MeasureOnScreen returns, so h is
    // then the text height in model units.
    VirtualControls::MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { h = font.GetTextExtent(dc, u"AA").cy; });
    return h;
}

// ---- mixins -------------------------------------------------------------------

TEST_F(DropDownFixture, DropListHeightGrowsWithRowsUpToTwoInches)
{
    const int h = InterfaceAA() + 40;
    // The -1 keeps the total strictly below 4000. With rows of 198 and a line width of 10, 20 rows
    // would make 20 * 198 + 40 = 4000, which is too much; 3959 / 198 gives 19.
    const int fits = (4000 - 4 * LineW() - 1) / h; // the most rows under 4000
    struct Case {
        int rows;
        int height;
    };
    // Both sides of each limit: no rows gives the fixed 2000, rows that fit give their own height,
    // and one row too many falls back to 2000 instead of stopping at the limit.
    const Case cases[] = {{0, 2000}, {1, h + 4 * LineW()}, {fits, fits * h + 4 * LineW()}, {fits + 1, 2000}};
    for (const Case& c : cases) {
        // Built directly on the model, without a form, since the height needs nothing but the rows
        // and the font.
        VirtualControls::CComboBox view(&Combo(0, 0, 2000, 300, c.rows));
        EXPECT_EQ(view.GetDropListHeight(), c.height) << c.rows << " rows";
    }
}

TEST_F(DropDownFixture, DropButtonSquareTogglesAndLosesItsHighlightOnLeaving)
{
    Vba::ComboBox& model = Combo(0, 0, 2000, 300, 3);
    VirtualControls::CComboBox view(&model);
    CDropEventLog events;
    events.Subscribe(&view.Sender());
    // The square as high as the control at its right end, inset by 2 line widths.
    EXPECT_EQ(view.GetDropButtonRect(), (CRect{1700 + 2 * LineW(), -2 * LineW(), 2000 - 2 * LineW(), -300 + 2 * LineW()}));
    // The control is 2000 wide and 300 high, so its square starts at 1700. The second point lies
    // exactly on the inset left edge and counts; the third is two line widths further left,
    // outside the rectangle.
    const CPoint inSquare{1850, -150}, onEdge{1700 + 2 * LineW(), -150}, beside{1700, -150};
    view.OnLButtonDown(inSquare);
    // No host is listening here, so the press just asks for the window. The test sets the state
    // itself, and the next press then asks to close.
    view.SetDropped(true);
    view.OnLButtonDown(onEdge); // edges count
    view.SetDropped(false);
    view.OnLButtonDown(beside);
    // Two entries for three presses: the one beside the button asks for nothing.
    EXPECT_EQ(events.drops, (std::vector<bool>{true, false}));

    view.SetHovered(true);
    // The highlight needs both the hover flag and a pointer over the button.
    view.OnMouseMove(inSquare);
    EXPECT_TRUE(view.IsDropButtonHot());
    view.SetHovered(false); // the host clears the flag, then invalidates
    view.Invalidate();
    EXPECT_FALSE(view.IsDropButtonHot());
}

// ---- combo box --------------------------------------------------------------------

TEST_F(DropDownFixture, ComboWithoutModelPaintsNothing)
{
    VirtualControls::CComboBox view(nullptr);
    Platform::ImageSurface image(20, 20);
    // A colour that painting would replace, so an unchanged pixel proves that nothing was drawn.
    image.Fill(0xFF00FF00);
    auto canvas = Platform::Canvas::ForImage(image);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    // A painter is installed so that the empty result comes from the missing model and not from a
    // missing painter. It is removed again right after painting.
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    view.Paint(dc);
    DrawingLib::CControlPainter::SetInstance(nullptr);
    EXPECT_EQ(image.Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(view.EditChild(), nullptr);
}

TEST_F(DropDownFixture, DropDownListOpensOnTheTextAndClosesOnTheNextPress)
{
    // Style 7 still has an edit child for its text, but a press on that text opens the list
    // instead of placing a caret.
    Combo(10, 10, Px(150), Px(20), 3, 7);
    form.Attach(window);
    VirtualControls::CComboBox* combo = ComboView(0);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->EditChild(), nullptr);
    Click({40, 20}); // on the text
    Platform::HeadlessPopupPort* list = Shown();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(combo->IsDropped());
    EXPECT_NE(form.CurrentDropDown(), nullptr);
    // As wide as the combo, right under it.
    EXPECT_EQ(list->Bounds().left, 100 + 10);
    EXPECT_EQ(list->Bounds().top, 50 + 30);
    EXPECT_EQ(list->Bounds().right - list->Bounds().left, 150);
    // The same press must close the list and not ask for it again, so nothing may be shown
    // afterwards.
    Click({40, 20});
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(form.CurrentDropDown(), nullptr);
}

TEST_F(DropDownFixture, EditableComboTypesInItsEditAndTakesTheChosenRow)
{
    Vba::ComboBox& model = Combo(10, 10, Px(150), Px(20), 3);
    form.Attach(window);
    VirtualControls::CComboBox* combo = ComboView(0);
    auto* edit = Spreadsheet::Cast::To<VirtualControls::CTextBox>(combo->EditChild());
    ASSERT_NE(edit, nullptr);
    form.SetFocus(combo);
    EXPECT_EQ(form.GetFocusControl(), edit); // the caret goes to the edit field
    // The characters go to the window, so they reach the edit field through the focus set above.
    // Text, value and displayed text must then agree.
    for (char16_t c : std::u16string(u"new"))
        window.Char(c);
    EXPECT_EQ(model.Text(), u"new");
    EXPECT_EQ(model.Value().ToString(), u"new");
    EXPECT_EQ(edit->DisplayText(), u"new");

    Click({40, 20}); // a press on the text edits, it does not drop
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(form.GetFocusControl(), edit);
    // The press falls to the right of the three letters, so the caret stands behind the last one.
    EXPECT_EQ(edit->Caret().column, 3u);

    // The combo covers x from 10 to 160 and is 20 high, so its button square covers 140 to 160 and
    // this press hits the middle.
    Click({150, 20}); // the drop button
    Platform::HeadlessPopupPort* list = Shown();
    ASSERT_NE(list, nullptr);
    // Coordinates inside the popup's own client area, not the host's.
    list->LButtonDown({10, 3}); // the first row
    list->LButtonUp({10, 3});
    // Choosing a row does not close the window on the spot but posts the close. There is no
    // message loop here, so the test runs it by hand before it looks at the closed state.
    ASSERT_TRUE(list->ClosePosted());
    list->RunPostedClose();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(model.Rows()->ListIndex(), 0u);
    EXPECT_EQ(model.Text(), u"Item A");
    EXPECT_EQ(model.Value().ToString(), u"Item A");
    EXPECT_EQ(edit->DisplayText(), u"Item A");

    // The list has to open again after a choice. The press after that one checks that closing by
    // the button does not count as a new request.
    Click({150, 20});
    ASSERT_NE(Shown(), nullptr);
    Click({150, 20}); // closes, and the same press does not open it again
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(combo->IsDropped());
}

// ---- drop-down windows ---------------------------------------------------------------

TEST_F(DropDownFixture, LongComboListIsTwoInchesHighAndAsWideAsTheCombo)
{
    Combo(10, 10, 2500, 300, 200);
    form.Attach(window);
    // 2500 units are 240 pixels at 96 dpi, so this is x = 245, five pixels inside the right end
    // and on the drop button.
    Click({10 + Utils::HiEnglishToPixelsX(2500) - 5, 20});
    Platform::HeadlessPopupPort* list = Shown();
    ASSERT_NE(list, nullptr);
    auto* combo = dynamic_cast<VirtualForm::CComboBoxDropDownWnd*>(form.CurrentDropDown());
    ASSERT_NE(combo, nullptr);
    // 200 rows are far too many to fit, so the height is the fixed 2000 units, which is 192
    // pixels. The width is the combo's own.
    EXPECT_EQ(combo->GetPreferredSize(), (CSize{2500, 2000}));
    EXPECT_EQ(list->ClientSize().cy, 192);
    // A click in the list chooses and closes.
    list->LButtonDown({10, 10});
    list->LButtonUp({10, 10});
    EXPECT_TRUE(list->ClosePosted());
    list->RunPostedClose();
    EXPECT_EQ(form.CurrentDropDown(), nullptr);
    EXPECT_FALSE(ComboView(0)->IsDropped());
}

TEST_F(DropDownFixture, DropDownsMoveInsideTheRightAndBottomEdgesOnly)
{
    form.Attach(window);
    CPickerOwnerLog owner(log);
    // The picker's fixed size in pixels. If it comes to 164 by 131, an anchor at x = 1250 would
    // reach 1414, so the window moves left to 1280 - 164 = 1116. An anchor at y = 1000 moves up to
    // 1024 - 131 = 893 in the same way.
    const Platform::IntSize size{Utils::HiEnglishToPixelsX(1712), Utils::HiEnglishToPixelsY(1366)};
    struct Case {
        CPoint anchor;
        Platform::IntPoint placed;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100}},
        {{1250, 100}, {1280 - size.cx, 100}},
        {{100, 1000}, {100, 1024 - size.cy}},
        {{-30, -20}, {-30, -20}}, // left and top are not checked
    };
    for (const Case& c : cases) {
        form.ShowColorPicker(u"clrFont", c.anchor, &owner);
        Platform::HeadlessPopupPort* picker = Shown();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->Bounds(), (Platform::IntRect{c.placed.x, c.placed.y, c.placed.x + size.cx,
                                                       c.placed.y + size.cy}));
        // Each case has to start without a popup, or Shown could return the previous one.
        form.ClosePopup();
    }
}

TEST_F(DropDownFixture, ColourPickerTalksToItsOwnerWithItsKey)
{
    form.Attach(window);
    CPickerOwnerLog owner(log);
    Spreadsheet::Book book;
    owner.book = &book;
    form.ShowColorPicker(u"clrFill", {200, 200}, &owner);
    // This local name hides the fixture's host window for the rest of the test, which is why the
    // form is attached earlier.
    auto* window = dynamic_cast<VirtualForm::CColorPickerWnd*>(form.CurrentDropDown());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPreferredSize(), (CSize{1712, 1366}));
    Vba::ColorPicker* picker = window->Picker();
    EXPECT_EQ(picker->GetBook(), &book);
    // The automatic colour and its caption come from the owner's answers for "clrFill", so they
    // also show that the key was passed on.
    EXPECT_EQ(picker->SecondColour(), Spreadsheet::Color::FromRgb(0x123456));
    EXPECT_EQ(picker->Text(), u"No Fill");
    EXPECT_TRUE(picker->Visible());
    picker->SetColour(Spreadsheet::Color::FromRgb(0xFF));
    // The order matters: the owner receives the colour before it hears that the picker has closed.
    // Setting the colour closes at once here, with no posted close to run.
    EXPECT_EQ(log, (std::vector<std::string>{"opened clrFill", "picked clrFill", "closed clrFill"}));
    EXPECT_EQ(owner.picked, Spreadsheet::Color::FromRgb(0xFF));
    EXPECT_EQ(form.CurrentDropDown(), nullptr);
    // The picker's model is read after the close, so closing hides it but must not destroy it.
    EXPECT_FALSE(picker->Visible());
}

TEST_F(DropDownFixture, EscapeAndEnterCloseTheDropDown)
{
    form.Attach(window);
    CPickerOwnerLog owner(log);
    // The second round also shows that a picker can be opened again after a posted close.
    for (unsigned key : {kDropEscape, kDropEnter}) {
        form.ShowColorPicker(u"clrFont", {10, 10}, &owner);
        Platform::HeadlessPopupPort* picker = Shown();
        ASSERT_NE(picker, nullptr);
        window.KeyDown(key); // the host hands keys to its drop-down
        // A key posts the close as a chosen row does, so the state below is checked after the
        // close has run.
        ASSERT_TRUE(picker->ClosePosted());
        picker->RunPostedClose();
        EXPECT_EQ(form.CurrentDropDown(), nullptr);
        EXPECT_EQ(Shown(), nullptr);
    }
}

TEST_F(DropDownFixture, APressInTheHostClosesTheDropDownFirst)
{
    Combo(200, 200, Px(150), Px(20), 0);
    form.Attach(window);
    CPickerOwnerLog owner(log);
    form.ShowColorPicker(u"clrFont", {10, 10}, &owner);
    // Drops the "opened" entry, so the list holds just what the press causes.
    log.clear();
    // The combo starts at (200, 200) and this point is well left of its drop button. The press
    // closes the picker and then still gives the edit field the focus.
    window.LButtonDown({210, 210}); // on the combo's edit field
    EXPECT_EQ(log, (std::vector<std::string>{"closed clrFont"}));
    EXPECT_EQ(form.GetFocusControl(), ComboView(0)->EditChild()); // and the press still reached the edit
}

TEST_F(DropDownFixture, TooltipsSitAboveThePointerAndWrapOnlyWithLineFeeds)
{
    // Set before the tip is shown: the narrow area makes the text wider than the screen, so that
    // wrapping or its absence can be seen.
    ports.SetWorkArea({0, 0, 300, 1024});
    form.Attach(window);
    window.MouseMove({50, 100}); // screen (150, 150)
    const std::u16string words = u"a long tooltip text of many words that is much wider than the work area is";
    form.ShowTooltip(words);
    Platform::HeadlessPopupPort* tip = Shown();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Kind(), Platform::PopupKind::Tooltip);
    EXPECT_GT(tip->Bounds().right - tip->Bounds().left, 300); // one line, never wrapped
    EXPECT_EQ(tip->Bounds().bottom, 150);                     // just above the pointer
    form.HideTooltips();
    EXPECT_EQ(Shown(), nullptr);

    // The line feed is what turns wrapping on, and then the long first part is broken too. The
    // limit is 300 - 2 * 20 = 260 pixels for the text; the last 1 below allows for rounding.
    form.ShowTooltip(words + u"\nand a second line");
    tip = Shown();
    ASSERT_NE(tip, nullptr);
    // Wrapped within the work area less 20 pixels a side, plus the margin.
    EXPECT_LE(tip->Bounds().right - tip->Bounds().left, 260 + Utils::HiEnglishToPixelsX(80) + 1);
    // Two lines would mean that just the line feed had taken effect. More than three line heights
    // show that the long part was wrapped as well.
    EXPECT_GT(tip->Bounds().bottom - tip->Bounds().top, 3 * Utils::HiEnglishToPixelsY(InterfaceAA()));
    EXPECT_GE(tip->Bounds().left, 0);
}

// The tip's edge is a one-pixel border in the window frame colour, so a tip
// over a white form still stands out.
TEST_F(DropDownFixture, TooltipsHaveAOnePixelFrame)
{
    form.Attach(window);
    window.MouseMove({50, 100});
    VirtualForm::CTooltipWnd tip;
    tip.SetText(u"tip");
    tip.ShowFor(window);
    ASSERT_TRUE(tip.IsVisible());
    const Platform::IntSize size = tip.Port()->GetWindow().ClientSize();
    // The tip must be large enough for the pixels tested below to be different ones and for one of
    // them to lie inside the frame.
    ASSERT_GT(size.cx, 4);
    ASSERT_GT(size.cy, 4);
    Platform::ImageSurface image(size.cx, size.cy);
    auto canvas = Platform::Canvas::ForImage(image);
    // Painted into an image of the client size, since the headless port has no screen to read
    // pixels from.
    tip.OnPaint(*canvas);
    // The system colour carries no alpha, while the image's pixels do, so full opacity is added
    // before comparing.
    const std::uint32_t frame = 0xFF000000u | Platform::GetSystemColor(6);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {size.cx - 1, 0}, {0, size.cy - 1}, {size.cx - 1, size.cy - 1}, {size.cx / 2, 0}, {0, size.cy / 2}})
        EXPECT_EQ(image.Pixel(x, y), frame) << x << "," << y;
    // One pixel in from the left edge is already white, so the frame there is exactly one pixel
    // thick.
    EXPECT_EQ(image.Pixel(1, size.cy / 2), 0xFFFFFFFFu); // the tip's own white inside
    tip.Hide();
}

TEST_F(DropDownFixture, RichTooltipsShowTheirTextAndStayOnTheScreen)
{
    form.Attach(window);
    window.MouseMove({-150, -45}); // screen (-50, 5): the tip would cross the top and left edges
    // The text is a tree: a block goes into the text and holds the piece with the words.
    auto text = Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>::Adopt(new Spreadsheet::RichText::Text);
    auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
    block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"Rich tip"));
    text->Insert(block);
    VirtualForm::CTooltipRtfWnd tip;
    tip.SetRichText(text);
    tip.ShowFor(window);
    ASSERT_TRUE(tip.IsVisible());
    // The cast holds because the fixture installed headless ports before the tip was shown.
    auto* port = static_cast<Platform::HeadlessPopupPort*>(tip.Port());
    // Unlike the colour picker, this tip is also moved in from the left and top edges.
    EXPECT_EQ(port->Bounds().top, 0);
    EXPECT_EQ(port->Bounds().left, 0);
    ASSERT_EQ(tip.Controls().size(), 1u);
    CControl* label = tip.Controls().front().Get();
    // 80 in from the corner, the window 160 larger than the text.
    EXPECT_EQ(label->GetPosition(), (CPoint{80, -80}));
    EXPECT_GT(label->GetWidth(), 0);
    EXPECT_EQ(port->ClientSize().cx, Utils::HiEnglishToPixelsX(label->GetWidth() + 160));
    // The label is painted into a log of drawing calls, and one text call among them is enough.
    paint_log::PainterTarget target(200, 60);
    label->Paint(target.dc);
    bool drewText = false;
    for (const auto& call : target.dc.calls)
        drewText |= call.what == "text";
    EXPECT_TRUE(drewText);
    tip.Hide();
    EXPECT_FALSE(tip.IsVisible());
}

// ---- popup menus ------------------------------------------------------------------------

class CMenuOwnerCommands : public CControl {
public:
    // The name of the bar to show. It matches the bar that the test adds to the application, and
    // the name reported on opening is the same.
    std::u16string GetPopupMenu() override { return u"Ctx"; }
    void OnCommand(const std::u16string& tag) override { commands.push_back(tag); }
    void OnPopupOpened(const std::u16string& name) override { opened.push_back(name); }
    std::vector<std::u16string> commands, opened;
};

TEST_F(DropDownFixture, PopupMenusReplaceTheirLevelAndReportTheCommand)
{
    auto& bars = Spreadsheet::Application::Instance().GetCommandBars();
    auto bar = SharedPtr<Spreadsheet::Menu::Bar>::Adopt(new Spreadsheet::Menu::Bar);
    bar->SetName(u"Ctx");
    auto root = SharedPtr<Spreadsheet::Menu::Popup>::Adopt(new Spreadsheet::Menu::Popup);
    root->SetTag(u"Ctx");
    // Uses the caption as the tag too, so the command reported to the owner can be read as the
    // item that was chosen.
    auto command = [](Spreadsheet::Menu::ControlParent& parent, const char16_t* caption) {
        auto made = SharedPtr<Spreadsheet::Menu::Command>::Adopt(new Spreadsheet::Menu::Command);
        made->SetCaption(caption);
        made->SetTag(caption);
        parent.GetControls().Add(SharedPtr<Spreadsheet::Menu::Control>(made.Get()));
    };
    command(*root, u"Cut");
    // Added after "Cut", so it is the last item of the root and the End key lands on it. "Deeper"
    // is last in the submenu for the same reason.
    auto sub = SharedPtr<Spreadsheet::Menu::Popup>::Adopt(new Spreadsheet::Menu::Popup);
    sub->SetCaption(u"More");
    sub->SetTag(u"More");
    command(*sub, u"Deep");
    command(*sub, u"Deeper");
    root->GetControls().Add(SharedPtr<Spreadsheet::Menu::Control>(sub.Get()));
    bar->GetControls().Add(SharedPtr<Spreadsheet::Menu::Control>(root.Get()));
    bars.Insert(bar);

    form.Attach(window);
    CMenuOwnerCommands owner;
    form.ShowPopupMenu(&owner, {0, 0});
    auto* menuWindow = dynamic_cast<VirtualForm::CPopupMenuWnd*>(form.CurrentDropDown());
    ASSERT_NE(menuWindow, nullptr);
    EXPECT_EQ(menuWindow->ShownPopup(), root.Get());
    EXPECT_EQ(owner.opened, (std::vector<std::u16string>{u"Ctx"}));
    Platform::HeadlessPopupPort* port = Shown();
    ASSERT_NE(port, nullptr);
    // Taken after the menu is open, so any window made for the submenu would raise the count.
    const int windowsMade = ports.Created();

    window.KeyDown(kDropEnd);
    window.KeyDown(kDropRight); // the submenu, in the same window
    EXPECT_EQ(menuWindow->ShownPopup(), sub.Get());
    EXPECT_EQ(ports.Created(), windowsMade);
    EXPECT_EQ(Shown(), port);
    window.KeyDown(kDropLeft); // back to the parent
    EXPECT_EQ(menuWindow->ShownPopup(), root.Get());

    // End selects "More", Right opens it, End selects "Deeper" and Enter runs it. The menu is gone
    // at once afterwards, with no posted close to run.
    window.KeyDown(kDropEnd);
    window.KeyDown(kDropRight);
    window.KeyDown(kDropEnd);
    window.KeyDown(kDropEnter);
    EXPECT_EQ(owner.commands, (std::vector<std::u16string>{u"Deeper"}));
    EXPECT_EQ(form.CurrentDropDown(), nullptr);
    EXPECT_EQ(Shown(), nullptr);
}

TEST_F(DropDownFixture, TextBoxMenuOpensOnRightClickAndAppsKeyAndRunsItsCommands)
{
    Spreadsheet::Menu::ControlFactory factory;
    // Adds the standard context bars, among them the "TextBox" one expected below. They have to
    // exist before the menu is asked for.
    Spreadsheet::Menu::BuildContextBars(Spreadsheet::Application::Instance().GetCommandBars(), factory);
    auto box = SharedPtr<Vba::TextBox>::Adopt(new Vba::TextBox);
    box->SetPosition(Px(10), -Px(10));
    box->SetSize(Px(150), Px(20));
    box->SetTabStop(true);
    box->SetText(u"abc");
    // Keeps the box alive beside the form, as combos does for the combo boxes.
    boxes.push_back(box);
    form.roots.push_back(box.Get());
    form.Attach(window);
    auto* view = Spreadsheet::Cast::To<VirtualControls::CTextBox>(form.Controls()[0].Get());
    ASSERT_NE(view, nullptr);
    form.SetFocus(view);
    window.KeyDown(kDropEnd); // caret at the end, nothing selected

    // Two pixels inside the box, whose left edge is at 10. The caret leaves the end of the text,
    // so a selection found later cannot come from the End key above.
    window.RButtonDown({12, 20}); // at the start: the caret moves there
    auto* menu = dynamic_cast<VirtualForm::CPopupMenuWnd*>(form.CurrentDropDown());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->ShownPopup(), nullptr);
    EXPECT_EQ(menu->ShownPopup()->Tag(), u"TextBox");
    EXPECT_EQ(menu->MenuOwner(), view);
    EXPECT_NE(Shown(), nullptr);
    // The right press places the caret and selects nothing.
    EXPECT_EQ(view->SelectionStart(), view->SelectionEnd());
    window.KeyDown(kDropEnd); // "Select All", the last item
    window.KeyDown(kDropEnter);
    EXPECT_EQ(form.CurrentDropDown(), nullptr);
    EXPECT_EQ(Shown(), nullptr);
    // The command ran on the box that owns the menu: columns 0 to 3 are the whole of "abc".
    EXPECT_EQ(view->SelectionStart().column, 0u);
    EXPECT_EQ(view->SelectionEnd().column, 3u);

    // Opens the same menu without a pointer position. It is still open when the test ends, so the
    // fixture has to be able to detach with a menu showing.
    window.KeyDown(93); // the menu key
    menu = dynamic_cast<VirtualForm::CPopupMenuWnd*>(form.CurrentDropDown());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MenuOwner(), view);
    EXPECT_NE(Shown(), nullptr);
}

// ---- drop buttons ------------------------------------------------------------------------

TEST_F(DropDownFixture, DropButtonAsksAQuarterTallerRowPerItem)
{
    // No form here: the view is asked for the size it wants and no window is opened.
    auto model = SharedPtr<Vba::DropButton>::Adopt(new Vba::DropButton);
    model->SetSize(1500, 300);
    for (int i = 0; i < 8; ++i)
        model->Rows()->Insert(SharedPtr<Spreadsheet::Vba::Controls::ListItem>::Adopt(
            new Spreadsheet::Vba::Controls::ListItem(_st_variant(std::u16string(u"x")))));
    VirtualControls::CDropButton view(model.Get());
    const int h = VirtualControls::GetLineHeight(model.Get());
    // The row height is cut to a whole number before it is multiplied. With a line of 167, 167 * 5
    // / 4 is 208 and eight rows take 1664; multiplying first would give 1670.
    EXPECT_EQ(view.GetDropWindowSize(), (CSize{1500, (h * 5 / 4) * 8 + 4 * LineW()}));
    VirtualControls::CDropButton bare(nullptr);
    // Without a model there is nothing to measure, so the size is zero both ways.
    EXPECT_EQ(bare.GetDropWindowSize(), (CSize{0, 0}));
}

} // namespace

namespace {

// Listens to two senders at once: the click comes from the model and the drop request from the
// view. One shared list shows both the order and any event that should not have come.
class CClickAndDropLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::Vba::EventTypes::Control_Click)
            events.push_back("click");
        else if (event.GetId() == ControlEvent::DropRequestId)
            events.push_back("drop");
    }
    std::vector<std::string> events;
};

class DropImageButtonFixture : public ::testing::Test {
protected:
    // Works without a host, so the view is driven directly. The size fixes the numbers of the
    // rectangle tests below.
    DropImageButtonFixture() : model(SharedPtr<Vba::DropImageButton>::Adopt(new Vba::DropImageButton))
    {
        model->SetSize(700, 300);
        model->SetImage(12);
        view = std::make_unique<VirtualControls::CDropImageButton>(model.Get());
        // Called by hand because no form attaches this view. It comes before the subscriptions, so
        // its own events, if there are any, are not logged.
        view->OnAttach();
        log.Subscribe(&model->Sender());
        log.Subscribe(&view->Sender());
    }
    CPoint ImageMiddle()
    {
        CRect r;
        // The view fills in the rectangle, and its middle follows the layout, so the tests need no
        // fixed pixel positions for the image.
        view->GetImageRect(r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    CPoint ArrowMiddle()
    {
        const CRect& r = view->ArrowRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    SharedPtr<Vba::DropImageButton> model;
    // Declared after the model, so it is destroyed before the model it shows.
    std::unique_ptr<VirtualControls::CDropImageButton> view;
    CClickAndDropLog log;
};

TEST_F(DropImageButtonFixture, ArrowReleasesAskForTheDropWindowAndNeverClick)
{
    const int w = LineW(), s16 = Spreadsheet::Defaults::SmallControlSize();
    // Measured from the right end of the 700 wide button: half a small control plus 80, less the
    // line widths for the borders. Top and bottom are inset by two line widths.
    EXPECT_EQ(view->ArrowRect(), (CRect{700 - s16 / 2 - 80 + 2 * w, -2 * w, 700 - 3 * w, -300 + 2 * w}));
    struct Case {
        CPoint down, up;
        std::vector<std::string> events;
    };
    // The third case is the telling one: the press starts on the image but the release on the
    // arrow decides, so it asks for the window and sends no click.
    const Case cases[] = {
        {ImageMiddle(), ImageMiddle(), {"click"}},
        {ArrowMiddle(), ArrowMiddle(), {"drop"}},
        {ImageMiddle(), ArrowMiddle(), {"drop"}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty log, as the whole list is compared.
        log.events.clear();
        view->OnLButtonDown(c.down);
        view->OnLButtonUp(c.up);
        EXPECT_EQ(log.events, c.events);
    }
    // The hot part is 2 over the arrow, 1 over the image and 0 for none. As with the combo's
    // button, clearing the flag takes effect with the Invalidate that follows.
    view->SetHovered(true);
    view->OnMouseMove(ArrowMiddle());
    EXPECT_EQ(view->HotPart(), 2);
    view->OnMouseMove(ImageMiddle());
    EXPECT_EQ(view->HotPart(), 1);
    view->SetHovered(false);
    view->Invalidate();
    EXPECT_EQ(view->HotPart(), 0);
}

TEST_F(DropImageButtonFixture, ColourBarOnlyWithAColourAndAPressedFaceWhileDropped)
{
    // Without a colour the bar takes no room at all. The same call gives a real rectangle once a
    // colour is set.
    EXPECT_TRUE(DrawingLib::IsEmptyRect(view->ColourBarRect()));
    model->SetColour(Spreadsheet::Color::FromRgb(0x0000FF));
    CRect image;
    view->GetImageRect(image);
    const CRect bar = view->ColourBarRect();
    // A strip 40 high, inset by 40 at each side and lying in the lower part of the image. For an
    // image of (100, -50, 300, -250) and a line width of 10, the bar is (140, -190, 260, -230).
    EXPECT_EQ(bar, (CRect{image.left + 40, image.bottom + 2 * LineW() + 40, image.right - 40, image.bottom + 2 * LineW()}));
    paint_log::PainterTarget target(80, 40);
    view->Paint(target.dc);
    bool barFilled = false;
    // Kind, place and colour have to match in one call, so a fill of the face or the border does
    // not count.
    for (const auto& call : target.dc.calls)
        barFilled |= call.what == "fill" && call.rect == bar && call.colour == 0x0000FF;
    EXPECT_TRUE(barFilled);

    EXPECT_FALSE(view->IsPressed());
    // The dropped state is set on the model and the view follows it, so the button looks pressed
    // while its window is open with no mouse button held.
    model->SetDroppedDown(true);
    EXPECT_TRUE(view->IsDropped());
    EXPECT_TRUE(view->IsPressed());
    model->SetDroppedDown(false);
    EXPECT_FALSE(view->IsPressed());
}

} // namespace
