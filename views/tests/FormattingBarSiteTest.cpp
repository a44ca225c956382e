// The formatting bar over a grid in a form host on the headless window, as
// the main frame hosts it: the controls come from a stand-in maker of plain
// frames laid out in rows and columns; clicks and keys go through the
// window's events.

#include "views/FormattingBarSite.h"
#include "views/tests/GridTestSupport.h"

#include "controls/ControlEvents.h"
#include "controls/DropButtons.h"
#include "controls/FrameView.h"
#include "controls/Labels.h"
#include "drawing/Image.h"
#include "controls/TextBox.h"
#include "controls/DropDownWindows.h"
#include "model/MenuControlParent.h"
#include "platform/PopupPort.h"
#include "model/Border.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "platform/Clipboard.h"
#include "platform/Font.h"
#include "platform/GoldenImage.h"
#include "workbook/Clipboard.h"
#include "workbook/extractors/Styles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace M = Spreadsheet::Vba::Controls;
namespace V = VirtualControls;
namespace SE = SpreadsheetExtractors;
using grid_test::CGridFixture;
using grid_test::Px;

// The vertical partner of Px, for heights and positions along y, which are converted by a function
// of their own.
int Py(int n) { return Utils::PixelsToHiEnglishY(n); }

// A group that lays its children out left to right (a row) or top to
// bottom (a column), as the ribbon's groups do; a separator is a thin one.
class CStandInGroup : public M::Frame {
public:
    enum Mode { Row, Column, Separator };
    explicit CStandInGroup(Mode mode) : m_mode(mode)
    {
        SetBorderStyle(0);
        // A separator keeps this size as long as it has no children, since only an added control
        // starts the layout.
        if (mode == Separator)
            SetSize(Px(6), Py(24));
    }
    void OnControlAdded(Spreadsheet::Vba::Control* control) override
    {
        M::Frame::OnControlAdded(control);
        // Lays out again for direct children and ignores a control whose parent is another frame.
        // The base class has handled the control first, so it is in place when Arrange counts the
        // children.
        if (control && control->Parent() == this)
            Arrange();
    }

private:
    // Places all the children afresh on every addition: along is the running offset and across the
    // largest extent in the other direction. Two 26-pixel buttons in a row land at 0 and 28, and
    // the row becomes 56 wide because the gap after the last child is included. Sizes are read at
    // that moment, so a nested group should be filled before it is added; its later growth does
    // not move its neighbours.
    void Arrange()
    {
        int along = 0;
        int across = 0;
        const int gap = Px(2);
        for (unsigned i = 0; i < Count(); ++i) {
            Spreadsheet::Vba::Control* child = Item(i).Get();
            // Room for the large buttons' 32-pixel images and the captions
            // under them, as the ribbon sizes them.
            if (auto* image = Spreadsheet::Cast::To<M::ImageButton>(child);
                image && DrawingLib::GetImageSizeById(image->Image()) == 32) {
                // The natural size comes from the button's own model and replaces the size the
                // maker gave it; buttons with smaller images keep theirs.
                const CSize natural = V::GetNaturalSize(*image);
                child->SetSize(natural.cx, natural.cy);
            }
            if (m_mode == Row) {
                child->SetPosition(along, 0);
                along += child->Width() + gap;
                across = std::max(across, child->Height());
            } else {
                // The y axis points up, so each child further down gets a more negative position.
                // The row branch needs no such sign.
                child->SetPosition(0, -along);
                along += child->Height() + gap;
                across = std::max(across, child->Width());
            }
        }
        if (m_mode == Row)
            SetSize(along, across);
        else
            SetSize(across, along);
    }

    Mode m_mode;
};

// Supplies the site with plain controls at fixed pixel sizes, so that the layout, the click
// positions and the reference image depend on nothing from the ribbon. The three kinds of group
// share one class and differ by mode.
class CStandInMaker : public FormattingBar::IControlMaker {
public:
    Made<M::ImageButton> CreateImageButton() override
    {
        auto button = Made<M::ImageButton>::Adopt(new M::ImageButton);
        button->SetSize(Px(26), Py(24));
        return button;
    }
    Made<M::ComboBox> CreateComboBox() override
    {
        auto box = Made<M::ComboBox>::Adopt(new M::ComboBox);
        // Just the height is fixed here; the box is not given a width by the maker.
        box->SetHeight(Py(22));
        return box;
    }
    Made<M::DropImageButton> CreateDropImageButton() override
    {
        auto button = Made<M::DropImageButton>::Adopt(new M::DropImageButton);
        button->SetSize(Px(40), Py(24));
        return button;
    }
    Made<M::Frame> CreateGroupRow() override { return Group(CStandInGroup::Row); }
    Made<M::Frame> CreateGroupColumn() override { return Group(CStandInGroup::Column); }
    Made<M::Frame> CreateSeparator() override { return Group(CStandInGroup::Separator); }

private:
    static Made<M::Frame> Group(CStandInGroup::Mode mode) { return Made<M::Frame>::Adopt(new CStandInGroup(mode)); }
};

// The views of the bar's models; the grid's factory stands in front.
class CBarViewFactory : public V::CProxyFactory {
public:
    // Chooses a view by trying the model's types in turn, and gives null for a model it does not
    // know.
    V::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* m = const_cast<Spreadsheet::Vba::ControlData*>(model);
        // Tested before ImageButton because a drop button is an image button as well: the tests
        // read btn.Border through both types. In the other order it would get a plain view without
        // an arrow to click.
        if (auto* drop = Spreadsheet::Cast::To<M::DropImageButton>(m))
            return new V::CDropImageButton(drop);
        if (auto* image = Spreadsheet::Cast::To<M::ImageButton>(m))
            return new V::CImageButton(image);
        if (Spreadsheet::Cast::To<M::ComboBox>(m))
            return new V::CComboBox(m);
        if (auto* text = Spreadsheet::Cast::To<M::TextBox>(m))
            return new V::CTextBox(text);
        if (auto* frame = Spreadsheet::Cast::To<M::Frame>(m))
            return new V::CFrameView(frame);
        return nullptr;
    }
};

// A list with the awkward cases in it: an '@' name beside its plain form, a name given twice, an
// empty one and one outside ASCII. Seven entries come down to four names.
std::vector<std::u16string> InjectedFonts() { return {u"Zed", u"@Zed", u"b", u"a", u"\u00C4", u"", u"a"}; }

// Searches the views below root for the one that shows the model. Null means that root is not a
// view of the right type or that the model has no view there.
V::CControl* FindView(V::CControl* root, const Spreadsheet::Vba::ControlData* model)
{
    auto* vba = Spreadsheet::Cast::To<V::CControlVba>(root);
    return vba ? vba->FindChild(model, true) : nullptr;
}

// Binds a site to a bar and a grid on one form. The tests drive it by window events, or by calling
// the site's own command and picker methods, and then read the result from the cells and from the
// bar's control models.
class FormattingBarFixture : public ::testing::Test {
protected:
    // The order matters: popups and the view factory are set before the form is shown, the bar
    // gets its place among the form's roots and the book is swapped before that too, and the site
    // is bound last, when the views exist.
    FormattingBarFixture() : f(900, 400)
    {
        Platform::SetPopups(&ports);
        f.form.SetPopupWindows(&popups);
        V::CProxyFactory::SetInstance(CstSharedPtr<V::CProxyFactory>(
            new V::CGridViewFactory(CstSharedPtr<V::CProxyFactory>(new CBarViewFactory))));
        site = std::make_unique<FormattingBar::CSite>(maker);
        // Set before the bar view is bound, so that the site has this list when it fills the font
        // box and not the fonts of the machine.
        site->SetFontSource(&InjectedFonts);
        bar = Spreadsheet::SharedPtr<M::Frame>::Adopt(new M::Frame);
        bar->SetSize(Px(900), Py(80));
        // The bar takes the top 80 pixels of the 400-pixel window; the grid moves down by that
        // much and keeps the other 320.
        f.model->SetTop(-Py(80));
        f.model->SetHeight(Py(320));
        f.form.roots.push_back(bar.Get());
        // A book as the program opens it, with its normal style and fonts.
        f.book = grid_test::ThroughXml(*f.app, *f.book);
        f.sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>(
            dynamic_cast<Spreadsheet::Datasheet*>(f.book->GetSheets().Item(0u)));
        f.Show();
        // Views come into being with f.Show(), so the bar's view can be looked up only now, by its
        // model.
        for (const auto& control : f.form.Controls())
            if (V::GetModel(control.Get()) == bar.Get())
                barView = control.Get();
        // The form comes first, then the bar, then the grid whose selection the bar shows; the
        // destructor lets go of the grid first and the form last.
        site->SetFormHost(&f.form);
        site->SetBarView(barView);
        site->SetView(f.view);
    }
    ~FormattingBarFixture() override
    {
        // Grid and bar are released first, then an open popup is closed while the site still
        // exists to hear of it. The site goes before the form, and the global popup pointer is
        // cleared because ports is a member about to be destroyed.
        site->SetView(nullptr);
        site->SetBarView(nullptr);
        // A popup tells its owner, the site, that it closes.
        f.form.ClosePopup();
        site->SetFormHost(nullptr);
        site.reset();
        Platform::SetPopups(nullptr);
    }

    Spreadsheet::Vba::Control& Control(const char16_t* name)
    {
        Spreadsheet::Vba::Control* control = site->FindControl(name);
        EXPECT_NE(control, nullptr);
        return *control;
    }
    M::ComboBox& Box(const char16_t* name) { return *Spreadsheet::Cast::To<M::ComboBox>(&Control(name)); }
    bool Pushed(const char16_t* name) { return Spreadsheet::Cast::To<M::CButtonImpl>(&Control(name))->Pushed(); }
    bool Enabled(const char16_t* name) { return Control(name).Enabled(); }
    void Select(const char* range)
    {
        // The text may name one cell or a range such as B2:C3; its first cell becomes the active
        // one.
        const _st_range r = CGridFixture::Cell(range);
        f.view->Select(r, _st_range(r.first), 0);
    }
    void SelectRange(const _st_range& r) { f.view->Select(r, _st_range(r.first), 0); }
    // A click on the middle of a control's view, through the window.
    void Click(const char16_t* name)
    {
        V::CControl* view = FindView(barView, site->FindControl(name));
        // The assertion leaves this helper and not the test that called it, so after a missing
        // view the test goes on and its next checks fail as well.
        ASSERT_NE(view, nullptr) << "no view";
        const CPoint at = V::GetFormPosition(view);
        // The form position is the view's top left corner and y points up, so the middle lies half
        // a height below it, by subtraction. At turns the result into window pixels.
        const Platform::IntPoint middle = CGridFixture::At({at.x + view->GetWidth() / 2, at.y - view->GetHeight() / 2});
        f.window.LButtonDown(middle);
        f.window.LButtonUp(middle);
    }
    // The font the cell shows; the default font where there is no cell.
    std::unique_ptr<Spreadsheet::Font> FontAt(const char* a1)
    {
        const _st_range r = CGridFixture::Cell(a1);
        const Spreadsheet::Cell* cell = f.sheet->FindCell(r.first.row, r.first.column);
        // Starts from a default font and is filled from the cell if there is one, so the pointer
        // is never null and the caller owns a copy that later commands do not change.
        auto font = std::make_unique<Spreadsheet::Font>();
        if (cell)
            SE::BuildFont(cell, *font);
        return font;
    }
    // A cell's middle in window pixels; the grid sits below the bar.
    Platform::IntPoint CellPixel(const char* a1)
    {
        const CRect r = f.view->RangeToRect(CGridFixture::Cell(a1));
        const CPoint at = V::GetFormPosition(f.view);
        // The rectangle is relative to the grid's view and its y values already carry their sign,
        // so both middles are simply added to the view's position.
        return CGridFixture::At({at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2});
    }
    const Spreadsheet::Style* FormatAt(const char* a1)
    {
        const _st_range r = CGridFixture::Cell(a1);
        const Spreadsheet::Cell* cell = f.sheet->FindCell(r.first.row, r.first.column);
        return cell ? SE::Style(f.book.Get(), cell->StyleIndex()) : nullptr;
    }
    std::u16string FormatBoxText() { return Box(u"cb.Format").Text(); }

    // Popup windows made headless; they outlive the form that shows them.
    Platform::VirtualClock popupClock;
    // Built on popupClock and therefore declared after it. The rectangle is the screen on which
    // popups are placed.
    Platform::HeadlessPopupPorts ports{popupClock, {0, 0, 1280, 1024}};
    VirtualForm::CPopupWindows popups;
    Spreadsheet::SharedPtr<M::Frame> bar;
    CGridFixture f;
    CStandInMaker maker;
    // Declared after the form and the maker it works with, and reset in the destructor before
    // either goes away.
    std::unique_ptr<FormattingBar::CSite> site;
    V::CControl* barView = nullptr;
};

TEST_F(FormattingBarFixture, TheBarIsLaidOutWithItsListsAndDefaults)
{
    ASSERT_NE(barView, nullptr);
    for (const char16_t* name : {u"cb.Font.Name", u"btn.Paste", u"btn.Cut", u"btn.Strike", u"btn.Border",
                                 u"btn.VAlign.Top", u"btn.Merge", u"btn.Decimal.Increase", u"btn.Delete", u"btn.Erase"})
        EXPECT_NE(FindView(barView, site->FindControl(name)), nullptr);
    // The whole bar hangs below a single outer group, so the frame has one direct child.
    EXPECT_EQ(bar->Count(), 1u);

    // Fonts: '@' stripped, each once, in code-unit order; the fifteen sizes.
    EXPECT_EQ(site->FontNames(), (std::set<std::u16string>{u"Zed", u"a", u"b", u"\u00C4"}));
    EXPECT_EQ(Box(u"cb.Font.Name").Rows()->Count(), 4u);
    EXPECT_EQ(site->FontSizes(), (std::set<std::int32_t>{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72}));
    EXPECT_EQ(Box(u"cb.Font.Size").Rows()->Count(), 15u);
    EXPECT_EQ(Box(u"cb.Format").Rows()->Count(), 8u);

    auto& border = *Spreadsheet::Cast::To<M::ImageButton>(&Control(u"btn.Border"));
    EXPECT_EQ(site->BorderKind(), 4);
    EXPECT_EQ(border.Image(), 15u);
    EXPECT_EQ(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Fill.Color"))->Colour(),
              Spreadsheet::Color::FromRgb(0x00FFFF));
    EXPECT_EQ(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Font.Color"))->Colour(),
              Spreadsheet::Color::FromRgb(0x0000FF));
    EXPECT_EQ(Control(u"btn.Bold").ControlTipText(), u"Bold (Ctrl+B)\nMake your text bold");
    EXPECT_TRUE(Spreadsheet::Cast::To<M::CButtonImpl>(&Control(u"btn.Bold"))->Toggle());
    EXPECT_FALSE(Spreadsheet::Cast::To<M::CButtonImpl>(&Control(u"btn.Paste"))->Toggle());

    EXPECT_EQ(site->GetAutomaticCaption(u"clrFill"), u"No Fill");
    EXPECT_EQ(site->GetAutomaticCaption(u"clrFont"), u"Automatic");
    const Spreadsheet::Style* normal = SE::NormalStyle(f.book.Get());
    const Spreadsheet::Font* normalFont = normal ? SE::Font(f.book.Get(), normal->font) : nullptr;
    // The automatic font colour is that of the book's normal style; palette colour 0 stands in
    // when the book has no such style or font.
    EXPECT_EQ(site->GetAutomaticColor(u"clrFont"),
              normalFont ? normalFont->clr : Spreadsheet::Color(Spreadsheet::Color::Indexed, 0));
    // A default colour is the sign for no fill; the border and fill test passes the same value to
    // take fills away.
    EXPECT_EQ(site->GetAutomaticColor(u"clrFill"), Spreadsheet::Color());
}

TEST_F(FormattingBarFixture, WithoutAnInjectedListTheFontsAreTheSystemFamilies)
{
    // A second site on the same bar view, without a font source, so it has to ask the platform for
    // the list.
    FormattingBar::CSite system(maker);
    system.SetBarView(barView);
    std::set<std::u16string> expected;
    // Applies the same rules as the site: empty names are dropped, a leading '@' is cut off and
    // the set removes what is then double.
    for (std::u16string name : Platform::FontFamilyNames())
        if (!name.empty())
            expected.insert(name.front() == u'@' ? name.substr(1) : name);
    // Without this the comparison below would also pass if both lists were empty.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(system.FontNames(), expected);
    // Unbinds the local site before it is destroyed at the end of the test, while the view lives
    // on.
    system.SetBarView(nullptr);
}

TEST_F(FormattingBarFixture, TheShapeOfTheSelectionEnablesTheEditingCommands)
{
    f.Put("A1", _st_variant(1.0));
    struct Case {
        _st_range range;
        bool remove, insert, merge;
    };
    // Delete needs whole rows, whole columns or the whole sheet; Insert needs whole rows or
    // columns but not the whole sheet; Merge needs a plain range of more than one cell.
    const Case cases[] = {
        {_st_range::EntireRows(2, 3), true, true, false},
        {_st_range::EntireColumns(1, 2), true, true, false},
        {_st_range::FromText("A1:XFD1048576"), true, false, false},
        {_st_range::FromText("B2"), false, false, false},
        {_st_range::FromText("B2:C4"), false, false, true},
    };
    for (const Case& c : cases) {
        SelectRange(c.range);
        EXPECT_EQ(Enabled(u"btn.Delete"), c.remove);
        EXPECT_EQ(Enabled(u"btn.Insert"), c.insert);
        EXPECT_EQ(Enabled(u"btn.Merge"), c.merge);
    }

    // A custom format of the selection is shown as "Custom" until a built-in one is.
    Select("A1");
    Spreadsheet::Style custom;
    custom.SetNumberFormat(f.book->GetNumberFormats().Add(u"0.0;-0.0"));
    // The format is set on the cell directly while it is selected, without a new selection, and
    // the box must still follow.
    f.sheet->FindCell(0, 0)->SetStyle(f.book->Styles().FindOrAdd(custom), true);
    // The custom entry is a ninth row added behind the eight fixed ones, which is why its index is
    // 8. It goes away once the selection shows a built-in format.
    EXPECT_EQ(Box(u"cb.Format").Rows()->Count(), 9u);
    EXPECT_EQ(Box(u"cb.Format").Rows()->ListIndex(), 8u);
    Select("B1");
    EXPECT_EQ(Box(u"cb.Format").Rows()->Count(), 8u);
    EXPECT_EQ(FormatBoxText(), u"General");

    // An invisible grid disables everything and shows "General", changing no cell.
    Select("A1");
    const std::uint16_t before = f.sheet->FindCell(0, 0)->StyleIndex();
    f.model->SetVisible(false);
    for (const char16_t* name : {u"btn.Bold", u"btn.Paste", u"cb.Format", u"cb.Font.Name", u"btn.Border"})
        EXPECT_FALSE(Enabled(name));
    // Row 3 is General. Putting the box there must not count as a choice by the user, or A1 would
    // lose its custom format; the unchanged style index below proves that it does not.
    EXPECT_EQ(Box(u"cb.Format").Rows()->ListIndex(), 3u);
    EXPECT_EQ(f.sheet->FindCell(0, 0)->StyleIndex(), before);
    f.model->SetVisible(true);
    EXPECT_TRUE(Enabled(u"btn.Bold"));
}

TEST_F(FormattingBarFixture, ClicksApplyAndTheButtonsShowTheSelection)
{
    f.Put("B2", _st_variant(u"x"));
    Select("B2");
    Click(u"btn.Bold");
    EXPECT_TRUE(Pushed(u"btn.Bold"));
    ASSERT_NE(FontAt("B2"), nullptr);
    EXPECT_TRUE(FontAt("B2")->b);
    Click(u"btn.HAlign.Right");
    EXPECT_TRUE(Pushed(u"btn.HAlign.Right"));
    EXPECT_EQ(Spreadsheet::Alignment::Horizontal(FormatAt("B2")->align), Spreadsheet::Alignment::Right);
    // The horizontal buttons exclude one another: choosing Center has to release Right.
    Click(u"btn.HAlign.Center");
    EXPECT_TRUE(Pushed(u"btn.HAlign.Center"));
    EXPECT_FALSE(Pushed(u"btn.HAlign.Right"));

    // Another cell shows its own state.
    Select("C3");
    // C3 holds no cell, so the buttons must fall back to the released state and not keep what B2
    // showed.
    EXPECT_FALSE(Pushed(u"btn.Bold"));
    EXPECT_FALSE(Pushed(u"btn.HAlign.Center"));
    Select("B2");
    EXPECT_TRUE(Pushed(u"btn.Bold"));
}

TEST_F(FormattingBarFixture, CtrlKeysOnTheGridToggleAndApply)
{
    f.Put("B2", _st_variant(u"x"));
    // The window needs the focus and the grid needs the click before keys can reach the grid's
    // view, which the assertion below confirms.
    f.window.FocusIn();
    const Platform::IntPoint cell = CellPixel("B2");
    f.window.LButtonDown(cell);
    f.window.LButtonUp(cell);
    ASSERT_EQ(f.form.GetFocusControl(), f.view);
    int gridKeys = 0;
    // Counts the key-down events the grid's view sends out. A shortcut the bar has taken must not
    // show up here.
    struct CKeyCounter : EventService::CReceiver {
        int* count;
        void OnEventFired(const EventService::CEvent& e) override
        {
            if (e.GetId() == V::Events::Control::KeyDownId)
                ++*count;
        }
    } counter;
    // Set before subscribing, because an event arriving first would write through an uninitialised
    // pointer.
    counter.count = &gridKeys;
    counter.Subscribe(&f.view->Sender());
    f.window.KeyDown('B', {true, false});
    f.window.KeyUp('B', {true, false});
    EXPECT_TRUE(Pushed(u"btn.Bold"));
    EXPECT_TRUE(FontAt("B2")->b);
    f.window.KeyDown('U', {true, false});
    EXPECT_TRUE(FontAt("B2")->u);
    // The second Ctrl+B takes bold away again, so the key toggles by the state of the selection
    // and not by the last key pressed.
    f.window.KeyDown('B', {true, false});
    EXPECT_FALSE(FontAt("B2")->b);
    EXPECT_EQ(gridKeys, 0);

    // With another control focused the bar does not answer.
    f.form.SetFocus(FindView(barView, Box(u"cb.Font.Name").EditPart()));
    // Makes sure the focus really moved; otherwise the missing italic below would prove nothing
    // about focus.
    ASSERT_NE(f.form.GetFocusControl(), f.view);
    f.window.KeyDown('I', {true, false});
    EXPECT_FALSE(FontAt("B2")->i);
    EXPECT_FALSE(Pushed(u"btn.Italic"));
}

TEST_F(FormattingBarFixture, BorderKindsFromThePopupAndFillsFromThePicker)
{
    // Reads the style of the top edge alone, 0 where the cell, the border or the edge is missing.
    // That is enough to tell the thick box, style 3, from no border.
    auto edges = [this](const char* a1) {
        const Spreadsheet::Style* format = FormatAt(a1);
        const Spreadsheet::Border* border = format ? SE::Border(f.book.Get(), format->border) : nullptr;
        return border && border->Top() ? border->Top()->Style() : 0;
    };
    f.Put("B2", _st_variant(1.0));
    Select("B2:C3");
    // Choosing a kind in the popup does two things: it becomes the button's current kind, image
    // included, and it is applied to the selection at once.
    site->OnCommand(u"Borders.ThickBox");
    auto& button = *Spreadsheet::Cast::To<M::ImageButton>(&Control(u"btn.Border"));
    EXPECT_EQ(site->BorderKind(), 6);
    EXPECT_EQ(button.Image(), 19u);
    EXPECT_EQ(button.ImageDisabled(), 20u);
    EXPECT_EQ(edges("B2"), 3);

    // The same kind again does nothing; a click on the face applies it.
    ClipboardLib::ClearRange(*f.sheet, CGridFixture::Cell("B2:C3"), 4);
    // The box is wiped behind the site's back, so that drawing it again would be visible in the
    // steps that follow.
    EXPECT_EQ(edges("B2"), 0);
    site->OnCommand(u"Borders.ThickBox");
    EXPECT_EQ(edges("B2"), 0);
    // The face applies the remembered kind 6 without choosing it anew, so the same box returns
    // although the command above did nothing.
    Click(u"btn.Border");
    EXPECT_EQ(edges("B2"), 3);

    // No border clears them.
    site->OnCommand(u"Borders.None");
    EXPECT_EQ(edges("C2"), 0);
    EXPECT_EQ(edges("B2"), 0);

    // A colour fills; the automatic swatch then clears the fills.
    site->OnColorPicked(u"clrFill", Spreadsheet::Color::FromRgb(0x112233));
    EXPECT_NE(SE::Fill(f.sheet->FindCell(1, 1)), nullptr);
    // A default colour is the automatic swatch. Afterwards the face of the button is clicked as
    // well, and the fill must be gone by then.
    site->OnColorPicked(u"clrFill", Spreadsheet::Color());
    Click(u"btn.Fill.Color");
    const Spreadsheet::Fill* fill = SE::Fill(f.sheet->FindCell(1, 1));
    // Two outcomes count as cleared: the cell shows no fill object, or it shows one with an empty
    // pattern.
    EXPECT_TRUE(!fill || fill->GetPattern() == Spreadsheet::Fill::PatternNone);

    site->OnColorPicked(u"clrFont", Spreadsheet::Color::FromRgb(0x0000FF));
    EXPECT_EQ(FontAt("C3")->clr, Spreadsheet::Color::FromRgb(0x0000FF));
    // The button's dropped state follows the two picker notices, without a real picker being open.
    site->OnPickerOpened(u"clrFont");
    EXPECT_TRUE(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Font.Color"))->DroppedDown());
    site->OnPickerClosed(u"clrFont");
    EXPECT_FALSE(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Font.Color"))->DroppedDown());
}

TEST_F(FormattingBarFixture, TheArrowsOpenTheBordersPopupAndThePickersBelowTheirButtons)
{
    f.Put("B2", _st_variant(1.0));
    Select("B2");
    // Clicks the arrow part of a drop button, not its face, and returns the screen point where a
    // popup below that button should have its top left corner.
    auto arrow = [this](const char16_t* name) {
        auto* view = Spreadsheet::Cast::To<V::CDropImageButton>(FindView(barView, site->FindControl(name)));
        EXPECT_NE(view, nullptr);
        const CPoint at = V::GetFormPosition(view);
        // The arrow's rectangle is relative to the button's view, so the view's form position is
        // added before the conversion to pixels.
        const CRect a = view->ArrowRect();
        const Platform::IntPoint middle = CGridFixture::At({at.x + (a.left + a.right) / 2, at.y + (a.top + a.bottom) / 2});
        f.window.LButtonDown(middle);
        f.window.LButtonUp(middle);
        // The point under the button's left edge, in screen pixels.
        CPoint below{at.x, at.y - view->GetHeight()};
        Utils::ToPixels(below);
        return Platform::IntPoint{below.x, below.y};
    };

    arrow(u"btn.Border");
    // (This form has no view for the menu model; the model holds the popup.)
    auto* menu = dynamic_cast<VirtualForm::CPopupMenuWnd*>(f.form.CurrentDropDown());
    ASSERT_NE(menu, nullptr);
    auto* popup = dynamic_cast<Spreadsheet::Menu::Popup*>(menu->MenuModel()->PopupMenu());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Name(), u"Popup.Borders");
    EXPECT_EQ(popup->GetControls().Count(), 10u);
    // The site must be the menu's owner, since the owner is the one told about the popup. The cast
    // picks the interface part of the site, so that equal pointers are compared.
    EXPECT_EQ(menu->MenuOwner(), static_cast<V::IPopupMenuOwner*>(site.get()));
    f.form.ClosePopup();

    const Platform::IntPoint below = arrow(u"btn.Fill.Color");
    auto* picker = dynamic_cast<VirtualForm::CColorPickerWnd*>(f.form.CurrentDropDown());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Picker()->Text(), u"No Fill");
    Platform::HeadlessPopupPort* shown = nullptr;
    // The borders popup was shown through these ports too, so the visible one is picked out and
    // not simply the first.
    for (Platform::HeadlessPopupPort* port : ports.Ports())
        if (port->IsVisible())
            shown = port;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Bounds().left, below.x);
    EXPECT_EQ(shown->Bounds().top, below.y);
    EXPECT_TRUE(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Fill.Color"))->DroppedDown());
    // Setting the colour in the picker counts as a pick: B2 is filled, the button takes the new
    // colour and the picker closes, which releases the button.
    picker->Picker()->SetColour(Spreadsheet::Color::FromRgb(0x00FF00));
    const Spreadsheet::Fill* fill = SE::Fill(f.sheet->FindCell(1, 1));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetPattern(), Spreadsheet::Fill::PatternSolid);
    EXPECT_EQ(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Fill.Color"))->Colour(),
              Spreadsheet::Color::FromRgb(0x00FF00));
    EXPECT_FALSE(Spreadsheet::Cast::To<M::DropImageButton>(&Control(u"btn.Fill.Color"))->DroppedDown());
}

TEST_F(FormattingBarFixture, TheSizeAndNameBoxesApplyWhatIsTyped)
{
    f.Put("B2", _st_variant(u"x"));
    Select("B2");
    // Sets the text of the box's edit part, which the site must treat like typing: the value is
    // applied without Enter or a choice from the list.
    auto type = [this](const char16_t* box, const std::u16string& text) {
        auto* edit = Spreadsheet::Cast::To<M::TextBox>(Box(box).EditPart());
        ASSERT_NE(edit, nullptr);
        edit->SetText(text);
    };
    const double start = FontAt("B2")->size;
    // No number, too small, too large, far too large for an int, and empty: each is ignored and
    // the cell keeps the size it had.
    for (const char16_t* ignored : {u"abc", u"4", u"410", u"99999999999", u""}) {
        type(u"cb.Font.Size", ignored);
        EXPECT_EQ(FontAt("B2")->size, start);
    }
    type(u"cb.Font.Size", u"14");
    EXPECT_EQ(FontAt("B2")->size, 14);
    // Half points are sizes of their own; other fractions go to the nearest.
    type(u"cb.Font.Size", u"10.5");
    EXPECT_EQ(FontAt("B2")->size, 10.5);
    // Leaving B2 and coming back makes the box read its text from the cell, so a half size must
    // come back as 10.5 and not as the text left from typing.
    Select("C3");
    Select("B2");
    EXPECT_EQ(Box(u"cb.Font.Size").Text(), u"10.5") << "the box shows the selection's size";
    // 16.7 points are 33.4 half points; the nearest whole number is 33, which gives 16.5.
    type(u"cb.Font.Size", u"16.7");
    EXPECT_EQ(FontAt("B2")->size, 16.5);

    const std::u16string longName(10000, u'N');
    type(u"cb.Font.Name", longName);
    EXPECT_EQ(FontAt("B2")->Name(), longName);
    type(u"cb.Font.Name", u"b");
    EXPECT_EQ(FontAt("B2")->Name(), u"b");
    EXPECT_EQ(Box(u"cb.Font.Name").Text(), u"b");
}

TEST_F(FormattingBarFixture, NumberFormatCommands)
{
    f.Put("B2", _st_variant(5.0));
    f.Put("B3", _st_variant(6.0));
    Select("B2:B3");
    // Gives the cell's own number format id, or 0xFFFF when the cell is missing or its format does
    // not set one, which keeps General, id 0, distinct from not set.
    auto numberFormat = [this](const char* a1) {
        const Spreadsheet::Style* format = FormatAt(a1);
        return format && (format->mask & Spreadsheet::Style::MaskNumFmt) ? format->numFmt : 0xFFFF;
    };
    // Increase Decimal on 5 in General: id 2 on the first cell, then one more
    // decimal over the selection.
    site->OnBarCommand(u"btn.Decimal.Increase");
    const std::uint16_t more = numberFormat("B2");
    // Neither id 2, which would mean that the second step was left out, nor the sign for no
    // format. B3 gets the same id though the new format was worked out on B2.
    EXPECT_NE(more, 2);
    EXPECT_NE(more, 0xFFFF);
    EXPECT_EQ(numberFormat("B3"), more);
    EXPECT_EQ(f.book->GetNumberFormats().Text(more), u"0.000");
    site->OnBarCommand(u"btn.Decimal.Decrease");
    EXPECT_EQ(f.book->GetNumberFormats().Text(numberFormat("B3")), u"0.00");

    Click(u"btn.Format.Percent");
    EXPECT_EQ(numberFormat("B2"), 10);
    EXPECT_EQ(numberFormat("B3"), 10);

    // Percent while the box shows "Percentage" changes nothing.
    Spreadsheet::Style percent;
    // Another percent format than the button's id 10, so that applying the button would be seen as
    // a change.
    percent.SetNumberFormat(f.book->GetNumberFormats().Add(u"0.0%"));
    f.sheet->FindCell(2, 1)->SetStyle(f.book->Styles().FindOrAdd(percent), true);
    Select("B3");
    // The box goes by the kind of format and not by the id, so 0.0% shows as Percentage too, and
    // that is what makes the button stand still.
    EXPECT_EQ(FormatBoxText(), u"Percentage");
    const std::uint16_t styled = f.sheet->FindCell(2, 1)->StyleIndex();
    Click(u"btn.Format.Percent");
    EXPECT_EQ(f.sheet->FindCell(2, 1)->StyleIndex(), styled);
    Select("B2:B3");

    Click(u"btn.Format.Comma");
    EXPECT_EQ(numberFormat("B3"), 4);
    Click(u"btn.Format.Accounting");
    EXPECT_EQ(numberFormat("B2"), 44);
    // Choosing in the box: Currency is the book's "$#,##0.00".
    Box(u"cb.Format").Rows()->SetListIndex(1);
    // Adding the text gives the id the book uses for it, which must be the one the command put on
    // the cell.
    EXPECT_EQ(f.book->GetNumberFormats().Add(u"$#,##0.00"), numberFormat("B3"));
    Box(u"cb.Format").Rows()->SetListIndex(3);
    EXPECT_EQ(numberFormat("B2"), 0);
}

TEST_F(FormattingBarFixture, EditingAndClipboardCommands)
{
    // A1 to A5 hold 1 to 5, so a moved cell can be told by its value.
    for (int r = 0; r < 5; ++r)
        f.Put(("A" + std::to_string(r + 1)).c_str(), _st_variant(double(r + 1)));
    SelectRange(_st_range::EntireRows(2, 3));
    // Two rows go in above the old row 3: A3 and A4 are empty now and the value 3 has moved from
    // A3 to A5.
    site->OnBarCommand(u"btn.Insert");
    EXPECT_EQ(f.sheet->FindCell(2, 0), nullptr);
    EXPECT_EQ(f.sheet->FindCell(3, 0), nullptr);
    EXPECT_EQ(f.sheet->FindCell(4, 0)->Value().ToDouble(), 3.0);

    Select("A1:B2");
    site->OnBarCommand(u"btn.Merge");
    EXPECT_TRUE(f.sheet->FindCell(0, 0)->IsMerged());
    // The merged range is still selected; Clear empties its value.
    site->OnBarCommand(u"btn.Clear");
    EXPECT_TRUE(f.sheet->FindCell(0, 0)->Value().IsEmpty());

    // Paste follows the clipboard; after a copy the grid has the focus.
    Platform::InMemoryClipboard system;
    // Puts a clipboard in memory in place of the platform's, so the test neither reads nor changes
    // the real one.
    Platform::SetClipboard(&system);
    f.app->GetClipboard().Clear();
    // The test asks for an update after emptying the clipboard, so that the Paste button is worked
    // out anew.
    site->UpdateState();
    EXPECT_FALSE(Enabled(u"btn.Paste"));
    Select("A5");
    Click(u"btn.Copy");
    EXPECT_TRUE(Enabled(u"btn.Paste"));
    EXPECT_EQ(f.form.GetFocusControl(), f.view);
    Select("C1");
    Click(u"btn.Paste");
    ASSERT_NE(f.sheet->FindCell(0, 2), nullptr);
    // The 3 comes from A5, where the insertion above moved it, and lands in C1.
    EXPECT_EQ(f.sheet->FindCell(0, 2)->Value().ToDouble(), 3.0);

    // A value away from the others, so that deleting the whole sheet has something further down to
    // remove.
    f.Put("A9", _st_variant(9.0));
    SelectRange(_st_range::FromText("A1:XFD1048576"));
    site->OnBarCommand(u"btn.Delete");
    EXPECT_FALSE(f.sheet->UsedRange().IsArea() && f.sheet->UsedRange().range.IsValid() &&
                 f.sheet->FindCell(8, 0) != nullptr);
    // The global pointer must be cleared before system, a local object, goes out of scope.
    f.app->GetClipboard().Clear();
    Platform::SetClipboard(nullptr);
}

TEST_F(FormattingBarFixture, TheHostRemovingItsControlsLeavesTheSiteUnbound)
{
    // The form drops its controls without any call to the site, which has to notice and let go of
    // both views by itself. The fixture's destructor then unbinds a second time, so that must be
    // harmless.
    f.form.Detach();
    EXPECT_EQ(site->BarView(), nullptr);
    EXPECT_EQ(site->View(), nullptr);
    EXPECT_FALSE(Enabled(u"btn.Bold"));
    site->OnBarCommand(u"btn.Bold"); // nothing to apply to
}

TEST_F(FormattingBarFixture, TheBarMatchesItsReferenceImage)
{
    // Bold pushed, Merge disabled on one cell, the colour bars under the
    // fill and font colour buttons.
    f.Put("B2", _st_variant(u"x"));
    Select("B2");
    Click(u"btn.Bold");
    // The states are checked before painting, so a differing image points to the drawing and not
    // to the commands.
    ASSERT_TRUE(Pushed(u"btn.Bold"));
    ASSERT_FALSE(Enabled(u"btn.Merge"));
    const Platform::ImageSurface& image = f.window.Paint();
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    // Without the environment variable the folder is relative, so the test must then run from the
    // directory that holds views.
    const std::string folder = std::string(data ? data : "views/tests/data") + "/golden";
    EXPECT_EQ(Platform::CompareWithGolden(image, folder, "formatting_bar", Platform::RenderTolerance()), "");
}

// A disabled command must look disabled: the image of the Merge button is
// grey while one cell is selected and coloured once it can merge.
TEST_F(FormattingBarFixture, TheMergeButtonLooksDisabledWhenItIs)
{
    // The single cell comes both before and after the range, which shows that the image turns grey
    // again and does not merely start that way.
    const struct {
        const char* range;
        bool enabled;
    } cases[] = {{"B2", false}, {"B2:C3", true}, {"C4", false}};
    for (const auto& c : cases) {
        SelectRange(CGridFixture::Cell(c.range));
        ASSERT_EQ(Enabled(u"btn.Merge"), c.enabled) << c.range;
        const Platform::ImageSurface& image = f.window.Paint();
        V::CControl* view = FindView(barView, site->FindControl(u"btn.Merge"));
        ASSERT_NE(view, nullptr);
        const CPoint at = V::GetFormPosition(view);
        const Platform::IntPoint from = CGridFixture::At(at);
        // The height is subtracted because y points up in the form; window pixels count downwards,
        // so to lies below and to the right of from.
        const Platform::IntPoint to = CGridFixture::At({at.x + view->GetWidth(), at.y - view->GetHeight()});
        // How far the most coloured pixel's channels spread; grey has none.
        int spread = 0;
        for (int y = from.y; y < to.y; ++y)
            for (int x = from.x; x < to.x; ++x) {
                const std::uint32_t p = image.Pixel(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // The largest channel minus the smallest: 0x4080C0 has 64, 128 and 192 and gives
                // 128, while the grey 0x808080 gives 0. The maximum over the button lets one
                // coloured area decide.
                spread = std::max(spread, std::max({r, g, b}) - std::min({r, g, b}));
            }
        // The limits lie apart on purpose: up to 16 allows a slight tint in a grey image, and
        // above 64 asks for plain colour.
        if (c.enabled)
            EXPECT_GT(spread, 64) << c.range;
        else
            EXPECT_LE(spread, 16) << c.range;
    }
}

TEST(FormattingBarSize, TheSizeTextGivesSixToFourHundredNinePointsInHalfPoints)
{
    // A size of 0 means that the text is refused. Texts are rounded to half points before the
    // lower limit is tested: 5.8 is 11.6 halves, becomes 12 and gives 6, whereas 5 is refused. At
    // the top 409.5 is a half point already and lies past 409. Signs and exponents are not taken
    // as sizes.
    const std::pair<const char16_t*, double> cases[] = {
        {u"14", 14},   {u"14.7", 14.5},      {u"10.5", 10.5}, {u"8.5", 8.5}, {u"10.2", 10},    {u"6", 6},
        {u"409", 409}, {u"409.5", 0},        {u"410", 0},     {u"5", 0},     {u"5.8", 6},      {u"4", 0},
        {u"abc", 0},   {u"", 0},             {u"-8", 0},      {u"99999999999", 0}, {u"1e3", 0}, {u"72", 72},
    };
    for (const auto& [text, size] : cases)
        EXPECT_EQ(FormattingBar::ParseFontSize(text), size);
}

} // namespace
