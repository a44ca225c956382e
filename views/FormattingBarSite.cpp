/*
 * Runs a formatting toolbar for a grid: it makes the controls, shows the format at the start of
 * the selection, and turns clicks, typed text, shortcut keys and popup choices into changes to the
 * selected range. OnEventFired receives the events; clicks go by control name through OnBarCommand
 * to the Apply methods. Sheet, cell and selection events lead back to UpdateFromSelection. Writing
 * to a box can raise the same events as a user's edit, so m_refreshing and m_applying mark writes
 * that must not reach the sheet. The bar view, grid view and form are attached after construction
 * and may be absent.
 */
#include "views/FormattingBarSite.h"

#include "views/DatasheetView.h"
#include "views/FormatCommands.h"

#include "controls/ControlEvents.h"
#include "controls/ControlVba.h"
#include "controls/DropButtons.h"
#include "controls/FormEvents.h"
#include "controls/FormImpl.h"
#include "foundation/CharCase.h"
#include "foundation/NumberText.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ClipboardEvents.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Font.h"
#include "model/MenuBars.h"
#include "model/MenuControlParent.h"
#include "model/ModelEventTypes.h"
#include "model/NumberFormats.h"
#include "model/Style.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"
#include "model/vba/SheetViews.h"
#include "model/vba/VbaEvents.h"
#include "platform/Font.h"
#include "platform/Window.h"
#include "workbook/Clipboard.h"
#include "workbook/extractors/Controls.h"
#include "workbook/extractors/Styles.h"
#include "workbook/formats/NumberFormatTable.h"

#include <algorithm>
#include <cmath>

namespace FormattingBar {

namespace {

namespace M = Spreadsheet::Vba::Controls;
namespace SE = SpreadsheetExtractors;

// Chooses which maker call creates the control; the images and caption of a design are used for
// the two button kinds only.
enum class BarControlKind : std::uint8_t { Combo, DropImage, Image };

// One row of the table MakeControls works from. A null caption or tooltip, a false toggle and a
// width of 0 all mean that the control keeps what it was made with.
struct BarControlDesign {
    const char16_t* name;
    BarControlKind kind;
    std::uint32_t image;
    std::uint32_t imageDisabled;
    const char16_t* caption;
    const char16_t* tooltip;
    bool toggle;
    std::int32_t width;
};

// Fills the image fields of the combo rows. MakeControls doesn't read those fields for a combo, so
// the value isn't passed to a control.
constexpr std::uint32_t kNoImage = 0xFFFFFFFF;
using K = BarControlKind;

// The bar's controls, in the order the site keeps them.
constexpr BarControlDesign kBarControls[] = {
    {u"cb.Font.Name", K::Combo, kNoImage, kNoImage, nullptr, nullptr, false, 1800},
    {u"cb.Font.Size", K::Combo, kNoImage, kNoImage, nullptr, nullptr, false, 700},
    {u"cb.Format", K::Combo, kNoImage, kNoImage, nullptr, nullptr, false, 1800},
    {u"btn.Border", K::DropImage, 15, 16, nullptr, nullptr, false, 0},
    {u"btn.Fill.Color", K::DropImage, 67, 68, nullptr, nullptr, false, 0},
    {u"btn.Font.Color", K::DropImage, 73, 74, nullptr, nullptr, false, 0},
    {u"btn.Bold", K::Image, 2, 3, nullptr, u"Bold (Ctrl+B)\nMake your text bold", true, 0},
    {u"btn.Clear", K::Image, 52, 53, nullptr, u"Delete cell values\nformulas in the selection", false, 0},
    {u"btn.Copy", K::Image, 44, 45, nullptr, u"Copy (Ctrl+C)\nPut copy of the selection on the Clipboard", false, 0},
    {u"btn.Cut", K::Image, 46, 47, nullptr, u"Cut (Ctrl+X)\nRemove contents and put it on the Clipboard", false, 0},
    {u"btn.Decimal.Decrease", K::Image, 48, 49, nullptr, u"Decrease Decimal\nShow fewer decimal places", false, 0},
    {u"btn.Decimal.Increase", K::Image, 50, 51, nullptr,
     u"Increase Decimal\nShow more decimal places for a more precise value", false, 0},
    {u"btn.Delete", K::Image, 130, 131, u"Delete", u"Delete rows(columns) in the selected area", false, 0},
    {u"btn.Erase", K::Image, 36, 37, nullptr, u"Clear cell contents in the selected area", false, 0},
    {u"btn.Format.Accounting", K::Image, 0, 1, nullptr,
     u"Accounting Number Format\nFormat number as Dollars, Euro, ...", false, 0},
    {u"btn.Format.Comma", K::Image, 41, 42, nullptr, u"Comma Style\nFormat with a thousands separator", false, 0},
    {u"btn.Format.Percent", K::Image, 115, 116, nullptr, u"Format as percent", false, 0},
    {u"btn.HAlign.Center", K::Image, 82, 83, nullptr, u"Center your content", true, 0},
    {u"btn.HAlign.Left", K::Image, 84, 85, nullptr, u"Align your content to the left", true, 0},
    {u"btn.HAlign.Right", K::Image, 86, 87, nullptr, u"Align your content to the right", true, 0},
    {u"btn.Insert", K::Image, 128, 129, u"Insert", u"Insert rows(columns) in the selected area", false, 0},
    {u"btn.Italic", K::Image, 94, 95, nullptr, u"Italic (Ctrl+I)\nItalicize your text", true, 0},
    {u"btn.Merge", K::Image, 101, 102, u"Merge", u"Combine and center contents of the selected cells", false, 0},
    {u"btn.Paste", K::Image, 111, 112, u"Paste", u"Paste (Ctrl+V)\nAdd contents of the clipboard into your document",
     false, 0},
    {u"btn.Strike", K::Image, 143, 144, nullptr, u"Strike\nStrike selected text", true, 0},
    {u"btn.Underline", K::Image, 149, 150, nullptr, u"Underline (Ctrl+U)\nUnderline your text", true, 0},
    {u"btn.VAlign.Bottom", K::Image, 155, 156, nullptr, u"Align text to the bottom", true, 0},
    {u"btn.VAlign.Center", K::Image, 157, 158, nullptr, u"Align text so it is centered\nbetween top and bottom of the cell",
     true, 0},
    {u"btn.VAlign.Top", K::Image, 159, 160, nullptr, u"Align text to the top", true, 0},
};

// A row's position is its border kind. The command text becomes the tag of the menu entry, and
// OnCommand compares it exactly, with case, to find the kind again.
struct BorderKindDesign {
    const char16_t* command;
    const char16_t* caption;
    std::uint32_t image;
    std::uint32_t imageDisabled;
};

// By kind 0 to 7.
constexpr BorderKindDesign kBorderKinds[] = {
    {u"Borders.All", u"All Borders", 7, 8},       {u"Borders.Bottom", u"Bottom Border", 9, 10},
    {u"Borders.Left", u"Left Border", 11, 12},    {u"Borders.None", u"No Border", 13, 14},
    {u"Borders.Outside", u"Outside Borders", 15, 16}, {u"Borders.Right", u"Right Border", 17, 18},
    {u"Borders.ThickBox", u"Thick Box Border", 19, 20}, {u"Borders.Top", u"Top Border", 21, 22},
};
// This kind removes borders, so ApplyBorder sends it to ClearRange instead of the drawing command.
constexpr std::uint8_t kNoBorderKind = 3;
// The kind the bar starts with, and the one OnCommand falls back to for an unknown tag.
constexpr std::uint8_t kOutsideKind = 4;

// The number-format box's entries by list index, and the type each names.
constexpr const char16_t* kFormatEntries[] = {u"Accounting", u"Currency", u"Date",       u"General",
                                              u"Number",     u"Percentage", u"Text",    u"Time"};
// The place just after the eight fixed entries. A row exists here only while the box shows
// "Custom", so a count above 8 means that entry is present.
constexpr std::uint32_t kCustomIndex = 8;
// This index and the two below are positions in kFormatEntries. Reordering the entries means
// changing them and the switch in ApplyNumberFormat too.
constexpr std::uint32_t kGeneralIndex = 3;
constexpr std::uint32_t kAccountingIndex = 0;
constexpr std::uint32_t kPercentIndex = 5;
// A format code, not an id: the book's table has to give it an id before it can be applied.
constexpr const char16_t* kCurrencyCode = u"$#,##0.00";
// "#,##0.00", the thousands separator with two decimals.
constexpr std::uint16_t kCommaFormat = 4;

constexpr std::int32_t kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72};

// Stands for "none" in two places: a missing style index and a missing number format id.
constexpr std::uint16_t kNoFormat = 0xFFFF;

// An alignment button sets the bits of value and clears the rest of mask; bits outside mask stay
// as they were.
struct AlignmentDesign {
    const char16_t* name;
    std::uint32_t value;
    std::uint32_t mask;
};
// The horizontal mask 0xF0F and the vertical mask 0xF0 share no bits, so a button of one direction
// leaves the other direction alone.
constexpr AlignmentDesign kAlignments[] = {
    {u"btn.HAlign.Center", 2, 0xF0F}, {u"btn.HAlign.Left", 1, 0xF0F},     {u"btn.HAlign.Right", 4, 0xF0F},
    {u"btn.VAlign.Bottom", 0x40, 0xF0}, {u"btn.VAlign.Center", 0x20, 0xF0}, {u"btn.VAlign.Top", 0x10, 0xF0},
};

bool NameIs(const std::u16string& name, const char16_t* wanted) { return Utils::EqualsNoCase(name, wanted); }

// Null for a missing control and for one that isn't a button, such as a combo box, so callers can
// chain it onto FindControl with one test.
M::CButtonImpl* ButtonPart(Spreadsheet::Vba::Control* control)
{
    return control ? Spreadsheet::Cast::To<M::CButtonImpl>(control) : nullptr;
}

// Writes only when the button is pushed, so clearing a whole group doesn't touch the buttons that
// are already up.
void ClearPushed(Spreadsheet::Vba::Control* control)
{
    if (M::CButtonImpl* button = ButtonPart(control); button && button->Pushed())
        button->SetPushed(false);
}

// Keeps a flag set for a scope and restores what it was.
class CFlagScope {
public:
    // The old value is saved because scopes nest: UpdateFromSelection sets m_refreshing and then
    // calls ShowNumberFormat, which sets it again. Resetting to false at the inner end would drop
    // the outer guard too early.
    explicit CFlagScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = m_saved; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope object.
    bool& m_flag;
    bool m_saved;
};

// Null when the format is missing or its mask doesn't claim a font, which lets the caller try the
// next source.
Spreadsheet::Font* FontOfFormat(Spreadsheet::Book* book, const Spreadsheet::Style* format)
{
    return format && (format->mask & Spreadsheet::Style::MaskFont) ? SE::Font(book, format->font) : nullptr;
}

} // namespace

// Gives a size from 6 to 409 in half steps, or 0 for text that isn't a usable size. "10.3" doubles
// to 20.6, rounds to 21 and gives 10.5.
double ParseFontSize(const std::u16string& text)
{
    if (!Utils::IsNumber(text))
        return 0;
    const double number = Utils::ParseNumber(text);
    // Written as a negated test so that a NaN, for which both comparisons are false, is rejected
    // as well. The bounds are wider than the final ones because rounding comes after.
    if (!(number >= 5 && number <= 410))
        return 0;
    const double size = std::round(number * 2) / 2;
    // Tested again after rounding: 5.8 becomes 6 and passes, while 5.7 becomes 5.5 and gives 0.
    return size >= 6 && size <= 409 ? size : 0;
}

// The controls exist before a view is attached. The application may not exist yet, so
// WatchClipboard is called again by later methods that need the clipboard.
CSite::CSite(IControlMaker& maker) : m_maker(maker)
{
    MakeControls();
    WatchClipboard();
}

CSite::~CSite()
{
    // Forget the popup owner: a bar popup may still be prepared for us.
    m_gridView = nullptr;
    // With the view pointer cleared, Worksheet() gives null, so a late popup call finds no sheet
    // to act on.
    m_sheet = nullptr;
}

// Works in two passes over the same table: the first creates, names and subscribes the controls,
// the second adds tooltips, toggles and widths by index.
void CSite::MakeControls()
{
    for (const BarControlDesign& design : kBarControls) {
        Spreadsheet::SharedPtr<Spreadsheet::Vba::Control> control;
        if (design.kind == K::Combo) {
            control = m_maker.CreateComboBox();
        } else {
            Spreadsheet::SharedPtr<M::ImageButton> button;
            if (design.kind == K::DropImage)
                button = m_maker.CreateDropImageButton();
            else
                button = m_maker.CreateImageButton();
            if (button) {
                button->SetImage(design.image);
                button->SetImageDisabled(design.imageDisabled);
                if (design.caption)
                    button->SetCaption(design.caption);
                // Subscribed here so that the button's clicks arrive in OnEventFired as model
                // events, with the button as sender.
                Subscribe(&button->Sender());
            }
            control = button;
        }
        if (control)
            control->SetName(design.name);
        // A control that couldn't be made is stored as null. Skipping it would shift the indexes,
        // and the second pass would give later controls the wrong design.
        m_controls.push_back(control);
    }
    // Filled in table order, because ApplyNumberFormat and the format buttons work with list
    // indexes, not with the text.
    if (auto* format = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Format")))
        for (const char16_t* entry : kFormatEntries)
            format->Rows()->Insert(
                Spreadsheet::SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(std::u16string(entry)))));
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        Spreadsheet::Vba::Control* control = m_controls[i].Get();
        if (!control)
            continue;
        const BarControlDesign& design = kBarControls[i];
        if (design.tooltip)
            control->SetControlTipText(design.tooltip);
        // The pushed state matters beyond looks: ApplyFontStyle reads it as the value to apply.
        if (design.toggle)
            if (M::CButtonImpl* button = ButtonPart(control))
                button->SetToggle(true);
        if (design.width)
            control->SetWidth(design.width);
    }
    // Must come before the subscriptions below, or the site would listen to an edit part that the
    // new display style has replaced.
    if (Spreadsheet::Vba::Control* size = FindControl(u"cb.Font.Size"))
        size->SetDisplayStyle(3);
    // The boxes and their text parts (made anew by the display style).
    for (const char16_t* name : {u"cb.Font.Name", u"cb.Font.Size", u"cb.Format"})
        if (auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(name))) {
            Subscribe(&box->Sender());
            // The box reports list choices and its edit part reports typed text, so both are
            // needed. OnEventFired tells the name box from the size box by comparing the sender
            // with these parts.
            if (Spreadsheet::Vba::Control* edit = box->EditPart())
                Subscribe(&edit->Sender());
        }
}

// Compares names without regard to case and returns null when nothing matches. Callers rely on
// that null, also for an empty name, which no control in the table has.
Spreadsheet::Vba::Control* CSite::FindControl(const std::u16string& name) const
{
    for (const auto& control : m_controls)
        if (control && Utils::EqualsNoCase(control->Name(), name))
            return control.Get();
    return nullptr;
}

// Cheap to call often: it returns at once while the clipboard is the one already watched, which
// also prevents a second subscription.
void CSite::WatchClipboard()
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    Spreadsheet::Clipboard* clipboard = app ? &app->GetClipboard() : nullptr;
    if (clipboard == m_clipboard)
        return;
    m_clipboard = clipboard;
    if (m_clipboard)
        Subscribe(m_clipboard);
}

// ---- the bar -------------------------------------------------------------------

void CSite::SetBarView(VirtualControls::CControl* bar)
{
    // The old views are released first, while the pointers to them are still at hand.
    if (m_barView)
        Unsubscribe(&m_barView->Sender());
    for (VirtualControls::CControl* view : {m_borderView, m_fillView, m_fontColorView})
        if (view)
            Unsubscribe(&view->Sender());
    m_borderView = m_fillView = m_fontColorView = nullptr;
    // Null, or a view of another kind, leaves the site without a bar; the subscriptions of the old
    // one are already gone by then.
    m_barView = bar ? Spreadsheet::Cast::To<VirtualControls::CControlVba>(bar) : nullptr;
    if (!m_barView)
        return;
    // Only an empty frame is filled, so attaching a view to a model that already has its layout
    // doesn't insert the controls twice.
    if (auto* frame = Spreadsheet::Cast::To<M::Frame>(m_barView->Model()); frame && frame->Count() == 0)
        BuildLayout(*frame);
    Subscribe(&m_barView->Sender());
    // Finds the view that shows a given model control. Drop requests come from views, so these
    // three need a subscription besides the one on their models.
    auto find = [this](const char16_t* name) {
        VirtualControls::CControl* view = m_barView->FindChild(FindControl(name), true);
        if (view)
            Subscribe(&view->Sender());
        return view;
    };
    m_borderView = find(u"btn.Border");
    m_fillView = find(u"btn.Fill.Color");
    m_fontColorView = find(u"btn.Font.Color");
    // EnumerateFonts only adds names, so the ones from an earlier view are removed first.
    m_fontNames.clear();
    EnumerateFonts();
    FillFontLists();
    BuildBordersPopup();
    // Sets the starting kind and, below, the starting colours. These calls just remember a value
    // and update the button; the sheet isn't touched.
    SetBorderKind(kOutsideKind);
    StoreFillColor(Spreadsheet::Color::FromRgb(0x00FFFF));
    StoreFontColor(Spreadsheet::Color::FromRgb(0x0000FF));
    // Comes last, so that enabling and refreshing work on filled lists and a complete bar.
    UpdateState();
}

// Nests the controls as a strip of columns, each holding rows of names. A container that can't be
// made is left out together with its contents.
void CSite::BuildLayout(M::Frame& bar)
{
    bar.SetBorderStyle(0);
    // A name without a control is skipped silently. The inserted control also stays in m_controls,
    // where FindControl looks for it.
    auto add = [this](M::Frame& to, const char16_t* name) {
        if (Spreadsheet::Vba::Control* control = FindControl(name))
            to.Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(control));
    };
    auto separator = [this](M::Frame& to) {
        if (auto made = m_maker.CreateSeparator())
            to.Insert(made);
    };
    // A group column of rows, each row a list of names ("|" a separator).
    auto column = [&](M::Frame& to, std::initializer_list<std::initializer_list<const char16_t*>> rows) {
        auto group = m_maker.CreateGroupColumn();
        if (!group)
            return;
        for (const auto& names : rows) {
            // A row of one name goes straight into the column without a row container. A lone "|"
            // would be taken for a control name here and vanish; in {"cb.Format", "|"} it is
            // handled as a separator.
            if (names.size() == 1) {
                add(*group, *names.begin());
                continue;
            }
            auto row = m_maker.CreateGroupRow();
            if (!row)
                continue;
            for (const char16_t* name : names) {
                // The view makes this a comparison of characters; comparing the two pointers would
                // test addresses.
                if (std::u16string_view(name) == u"|")
                    separator(*row);
                else
                    add(*row, name);
            }
            group->Insert(row);
        }
        to.Insert(group);
    };
    auto strip = m_maker.CreateGroupRow();
    if (!strip)
        return;
    add(*strip, u"btn.Paste");
    column(*strip, {{u"btn.Cut"}, {u"btn.Copy"}});
    separator(*strip);
    column(*strip, {{u"cb.Font.Name", u"cb.Font.Size"},
                    {u"btn.Bold", u"btn.Italic", u"btn.Underline", u"btn.Strike", u"|", u"btn.Border", u"|",
                     u"btn.Fill.Color", u"|", u"btn.Font.Color"}});
    separator(*strip);
    column(*strip, {{u"btn.VAlign.Top", u"btn.VAlign.Center", u"btn.VAlign.Bottom"},
                    {u"btn.HAlign.Left", u"btn.HAlign.Center", u"btn.HAlign.Right"}});
    separator(*strip);
    add(*strip, u"btn.Merge");
    separator(*strip);
    column(*strip, {{u"cb.Format", u"|"},
                    {u"btn.Format.Accounting", u"btn.Format.Comma", u"btn.Format.Percent", u"|",
                     u"btn.Decimal.Decrease", u"btn.Decimal.Increase"}});
    separator(*strip);
    add(*strip, u"btn.Insert");
    add(*strip, u"btn.Delete");
    separator(*strip);
    column(*strip, {{u"btn.Clear"}, {u"btn.Erase"}});
    // The strip goes into the bar only after it has been filled.
    bar.Insert(strip);
}

void CSite::EnumerateFonts()
{
    // A font source set on the site replaces the platform's list entirely.
    const std::vector<std::u16string> families = m_fontSource ? m_fontSource() : Platform::FontFamilyNames();
    // Taken by value, since the name is edited and then moved into the collection.
    for (std::u16string name : families) {
        // On Windows a leading '@' marks the vertical form of a font. "@Name" is stored as "Name",
        // and a lone "@" becomes empty and is dropped below.
        if (!name.empty() && name.front() == u'@')
            name.erase(0, 1);
        if (!name.empty())
            m_fontNames.insert(std::move(name));
    }
}

// Empties both lists before filling them, because the method runs again for each bar view that is
// attached.
void CSite::FillFontLists()
{
    if (auto* names = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Name"))) {
        names->Rows()->Clear();
        for (const std::u16string& name : m_fontNames)
            names->Rows()->Insert(Spreadsheet::SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(name))));
    }
    m_fontSizes.clear();
    m_fontSizes.insert(std::begin(kFontSizes), std::end(kFontSizes));
    if (auto* sizes = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Size"))) {
        sizes->Rows()->Clear();
        // The entries are doubles, the type in which UpdateFromSelection writes the font size into
        // the same box.
        for (std::int32_t size : m_fontSizes)
            sizes->Rows()->Insert(
                Spreadsheet::SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(static_cast<double>(size)))));
    }
}

// The popup belongs to the application's command bars, not to this site. It is looked up by name
// first, so a second site or a second bar view uses the one already there.
void CSite::BuildBordersPopup()
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    if (!app || SE::Menu::FindControl(u"Bar.Borders", u"Popup.Borders"))
        return;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Bar> bar = app->GetFactory().CreateBar();
    if (!bar)
        return;
    // This name and "Popup.Borders" are the pair by which the test above and ShowBordersPopup find
    // the popup, so the three places must agree.
    bar->SetName(u"Bar.Borders");
    app->GetCommandBars().Insert(bar);
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> popup =
        SE::Menu::AddPopup(bar->GetControls(), u"Borders", u"", -1);
    auto* items = popup ? Spreadsheet::Cast::To<Spreadsheet::Menu::ControlParent>(popup.Get()) : nullptr;
    if (!items)
        return;
    popup->SetName(u"Popup.Borders");
    Spreadsheet::Menu::Controls& list = items->GetControls();
    // Takes a border kind as index. The calls below give the menu its own order, bottom, top,
    // left, right, then none, all, outside, then thick box, without affecting the kind numbers.
    auto command = [&list](std::uint8_t kind) {
        const BorderKindDesign& design = kBorderKinds[kind];
        SE::Menu::AddCommand(design.caption, list, design.command, static_cast<std::int32_t>(design.image));
    };
    command(1);
    command(7);
    command(2);
    command(5);
    SE::Menu::AddSeparator(list);
    command(3);
    command(0);
    command(4);
    SE::Menu::AddSeparator(list);
    command(6);
}

// Remembers the kind and puts its pictures on the button; drawing is left to ApplyBorder. A number
// beyond the table is ignored, since it is used as an index.
void CSite::SetBorderKind(std::uint8_t kind)
{
    if (kind >= std::size(kBorderKinds))
        return;
    m_borderKind = kind;
    if (auto* button = Spreadsheet::Cast::To<M::ImageButton>(FindControl(u"btn.Border"))) {
        button->SetImage(kBorderKinds[kind].image);
        button->SetImageDisabled(kBorderKinds[kind].imageDisabled);
    }
}

// Remembers the colour for later clicks on the button and shows it there. An equal colour returns
// early and leaves the button untouched.
void CSite::StoreFillColor(const Spreadsheet::Color& colour)
{
    if (colour == m_fillColor)
        return;
    m_fillColor = colour;
    if (auto* button = Spreadsheet::Cast::To<M::DropImageButton>(FindControl(u"btn.Fill.Color")))
        button->SetColour(colour);
}

void CSite::StoreFontColor(const Spreadsheet::Color& colour)
{
    if (colour == m_fontColor)
        return;
    m_fontColor = colour;
    if (auto* button = Spreadsheet::Cast::To<M::DropImageButton>(FindControl(u"btn.Font.Color")))
        button->SetColour(colour);
}

// The form supplies the window and shows the popups. Without one, ScreenPointBelow fails and no
// popup opens.
void CSite::SetFormHost(VirtualForm::CFormImpl* form)
{
    if (form == m_form)
        return;
    if (m_form)
        Unsubscribe(m_form);
    m_form = form;
    if (m_form)
        Subscribe(m_form);
}

// ---- the grid ------------------------------------------------------------------

void CSite::SetView(VirtualControls::CDatasheetView* view)
{
    // Setting the same view again would otherwise repeat the subscriptions and refresh for
    // nothing.
    if (view == m_gridView)
        return;
    // The view and its model are separate senders, so both are released while the old pointer is
    // still held.
    if (m_gridView) {
        Unsubscribe(&m_gridView->Sender());
        if (m_gridView->controlModel)
            Unsubscribe(&m_gridView->controlModel->Sender());
    }
    m_gridView = view;
    if (m_gridView) {
        // The model reports visibility and sheet changes; the view reports selection changes,
        // detaching and key queries that concern the grid.
        if (m_gridView->controlModel)
            Subscribe(&m_gridView->controlModel->Sender());
        Subscribe(&m_gridView->Sender());
    }
    // Runs after m_gridView is set, because Worksheet() reads it. With a null view the old sheet
    // is released and the bar is disabled.
    WatchSheet(Worksheet());
    UpdateState();
}

// Moves the subscription from the old sheet to the new one. The shared pointer holds the watched
// sheet, so it is still there when the time comes to unsubscribe.
void CSite::WatchSheet(Spreadsheet::Datasheet* sheet)
{
    if (sheet == m_sheet.Get())
        return;
    if (m_sheet)
        Unsubscribe(&m_sheet->Sender());
    m_sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>(sheet);
    if (m_sheet)
        Subscribe(&m_sheet->Sender());
}

Spreadsheet::Datasheet* CSite::Worksheet() const { return m_gridView ? m_gridView->worksheet : nullptr; }

// Gives a default range when there is no view or the selection isn't an area; callers test IsValid
// before using its rows and columns.
_st_range CSite::SelectionRange() const
{
    if (!m_gridView)
        return {};
    const _st_ref selection = m_gridView->GetSelectionRef();
    return selection.IsArea() ? selection.range : _st_range();
}

// Looks at the first corner of the selection. Null can also mean that no cell is stored there, so
// callers need another source for the format.
Spreadsheet::Cell* CSite::FirstCell() const
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    const _st_range range = SelectionRange();
    return sheet && range.IsValid() ? sheet->FindCell(range.first.row, range.first.column) : nullptr;
}

// Entry point after a change of view or visibility: refreshes the bar for a visible grid and
// disables it otherwise.
void CSite::UpdateState()
{
    WatchClipboard();
    if (m_gridView && m_gridView->IsVisible()) {
        EnableAll();
        OnSheetChanged();
        return;
    }
    DisableAll();
}

void CSite::OnSheetChanged()
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    // A sheet can only come from a grid view, so a non-null sheet means m_gridView may be used
    // here.
    if (sheet && m_gridView->IsVisible()) {
        // Everything is enabled first and the two calls below then disable single buttons. In the
        // reverse order, EnableAll would undo their work.
        EnableAll();
        UpdatePasteButton();
        UpdateFromSelection();
    } else {
        DisableAll();
    }
}

void CSite::EnableAll()
{
    for (const auto& control : m_controls)
        if (control)
            control->SetEnabled(true);
}

// Turns the bar off: buttons are also released, and the number format box goes back to "General".
void CSite::DisableAll()
{
    for (const auto& control : m_controls) {
        // The boxes are left for the end, after the format list has been reset.
        if (!control || Spreadsheet::Cast::To<M::ComboBox>(control.Get()))
            continue;
        control->SetEnabled(false);
        ClearPushed(control.Get());
    }
    if (auto* format = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Format"))) {
        // Selecting the list entry below can raise a selection event, and this flag keeps
        // OnEventFired from applying "General" to the sheet.
        CFlagScope refreshing(m_refreshing);
        if (format->Rows()->Count() > kCustomIndex)
            format->Rows()->RemoveAt(kCustomIndex);
        format->Rows()->SetListIndex(kGeneralIndex);
    }
    for (const char16_t* name : {u"cb.Font.Name", u"cb.Font.Size", u"cb.Format"})
        if (Spreadsheet::Vba::Control* box = FindControl(name))
            box->SetEnabled(false);
}

void CSite::UpdatePasteButton()
{
    WatchClipboard();
    // Without a clipboard the button is disabled, just as when there is nothing to paste.
    if (Spreadsheet::Vba::Control* paste = FindControl(u"btn.Paste"))
        paste->SetEnabled(m_clipboard && m_clipboard->CanPaste());
}

void CSite::UpdateFromSelection()
{
    if (!m_gridView || !m_gridView->IsVisible())
        return;
    // Covers the whole refresh, so that changes to the format box made further down aren't taken
    // for a user's choice.
    CFlagScope refreshing(m_refreshing);
    Spreadsheet::Datasheet* sheet = Worksheet();
    Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    // With no book, or no valid range below, the controls keep what they showed before.
    if (!book)
        return;
    const _st_range range = SelectionRange();
    if (!range.IsValid())
        return;
    const bool rows = range.IsEntireRow();
    const bool columns = range.IsEntireColumn();
    if (Spreadsheet::Vba::Control* remove = FindControl(u"btn.Delete"))
        remove->SetEnabled(rows || columns);
    // Selecting the whole sheet makes both flags true. Then rows can still be deleted but not
    // inserted, which matches ApplyEditing.
    if (Spreadsheet::Vba::Control* insert = FindControl(u"btn.Insert"))
        insert->SetEnabled(rows != columns);
    // Merging needs at least two cells and isn't offered for entire rows or columns.
    if (Spreadsheet::Vba::Control* merge = FindControl(u"btn.Merge"))
        merge->SetEnabled(!rows && !columns && !range.IsSingleCell());

    Spreadsheet::Cell* first = FirstCell();
    // Takes the style of the selected kind: row, column or single cell. A whole-sheet selection
    // counts as rows. If nothing is stored, this value remains and just the Normal style is used.
    std::uint16_t index = kNoFormat;
    if (rows) {
        if (const Spreadsheet::Row* row = sheet->FindRow(range.first.row))
            index = row->StyleIndex();
    } else if (columns) {
        index = sheet->GetColumns().StyleIndex(range.first.column);
    } else if (first) {
        index = first->StyleIndex();
    }
    std::uint32_t alignment = Spreadsheet::Alignment::Default;
    std::uint16_t numberFormat = kNoFormat;
    // Copies only the attributes the style's mask claims, so a later style overrides an earlier
    // one piece by piece.
    auto take = [&](const Spreadsheet::Style* format) {
        if (!format)
            return;
        if (format->mask & Spreadsheet::Style::MaskAlign)
            alignment = format->align;
        if (format->mask & Spreadsheet::Style::MaskNumFmt)
            numberFormat = format->numFmt;
    };
    // Normal goes first as the base. If the cell's style claims just a number format, the
    // alignment still comes from Normal.
    take(SE::NormalStyle(book));
    if (index != kNoFormat)
        take(SE::Style(book, index));

    Spreadsheet::Font font;
    // A stored cell builds its own font. Otherwise the style found at that address is tried, then
    // the Normal style, and if neither claims a font the default Font stays.
    if (first) {
        SE::BuildFont(first, font);
    } else {
        const _st_address at(static_cast<std::uint16_t>(sheet->SheetIndex()), range.first);
        const Spreadsheet::Font* shown = FontOfFormat(book, SE::CellStyleAt(book, at));
        if (!shown)
            shown = FontOfFormat(book, SE::NormalStyle(book));
        if (shown)
            font = *shown;
    }
    auto push = [this](const char16_t* name, bool pushed) {
        if (M::CButtonImpl* button = ButtonPart(FindControl(name)))
            button->SetPushed(pushed);
    };
    push(u"btn.Bold", font.b);
    push(u"btn.Italic", font.i);
    push(u"btn.Strike", font.s);
    push(u"btn.Underline", font.u);
    {
        // Writing to these boxes changes their text, and OnEventFired would apply that text to the
        // whole selection. In a mixed selection this would spread the first cell's font over all
        // of it.
        CFlagScope applying(m_applying);
        if (Spreadsheet::Vba::Control* name = FindControl(u"cb.Font.Name"))
            name->SetValue(_st_variant(font.Name()));
        if (Spreadsheet::Vba::Control* size = FindControl(u"cb.Font.Size"))
            size->SetValue(_st_variant(font.size));
    }
    // Releases the six buttons first, so that at most one per direction is down afterwards.
    for (const AlignmentDesign& design : kAlignments)
        ClearPushed(FindControl(design.name));
    // The same masks as in kAlignments split the word. 0x41 gives horizontal 1 and vertical 0x40,
    // so Left and Bottom are pushed.
    const std::uint32_t horizontal = alignment & 0xF0F;
    const std::uint32_t vertical = alignment & 0xF0;
    // A value without a button yields an empty name, for which push finds no control, and the
    // whole direction stays up.
    push(horizontal == 1 ? u"btn.HAlign.Left" : horizontal == 2 ? u"btn.HAlign.Center" : horizontal == 4 ? u"btn.HAlign.Right" : u"", true);
    push(vertical == 0x10 ? u"btn.VAlign.Top" : vertical == 0x20 ? u"btn.VAlign.Center" : vertical == 0x40 ? u"btn.VAlign.Bottom" : u"", true);
    ShowNumberFormat(numberFormat);
}

// Shows the kind of a number format in the box, adding or removing the extra "Custom" row as
// needed.
void CSite::ShowNumberFormat(std::uint16_t id)
{
    auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Format"));
    Spreadsheet::Datasheet* sheet = Worksheet();
    Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    if (!box || !book)
        return;
    CFlagScope refreshing(m_refreshing);
    const std::uint8_t type = book->GetNumberFormats().FormatKind(id);
    M::ListItems& rows = *box->Rows();
    if (type == FormatProcessor::KindCustom) {
        // Added only when the eight fixed entries are alone, so repeated custom formats don't pile
        // up rows.
        if (rows.Count() == kCustomIndex)
            rows.Insert(Spreadsheet::SharedPtr<M::ListItem>::Adopt(new M::ListItem(_st_variant(std::u16string(u"Custom")))));
        rows.SetListIndex(kCustomIndex);
        return;
    }
    // Leaving a custom format takes the extra row away, so the list again holds just the kinds a
    // user can choose.
    if (rows.Count() > kCustomIndex)
        rows.RemoveAt(kCustomIndex);
    box->SetValue(_st_variant(std::u16string(FormatProcessor::FormatKindName(type))));
}

// ---- events --------------------------------------------------------------------

void CSite::OnEventFired(const EventService::CEvent& event)
{
    namespace C = VirtualControls::Events::Control;
    namespace T = Spreadsheet::EventTypes;
    namespace V = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    // Events come in two families: those of views carry a control, those of models a sender. A
    // failed cast gives null, so each branch tests the one it needs.
    const auto* controlEvent = dynamic_cast<const C::CBase*>(&event);
    VirtualControls::CControl* control = controlEvent ? controlEvent->Control() : nullptr;
    const auto* modelEvent = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    const Spreadsheet::Vba::Control* sender = modelEvent ? modelEvent->Sender() : nullptr;
    // The null test on control matters: without it an event lacking a control would match while
    // m_gridView is null too.
    if (id == C::DetachedId && control && control == m_gridView) {
        SetView(nullptr);
    } else if (id == C::DetachedId && control && control == m_barView) {
        SetBarView(nullptr);
    } else if (id == C::DetachedId && control &&
               (control == m_borderView || control == m_fillView || control == m_fontColorView)) {
        // The bar's children go before the bar itself.
        Unsubscribe(&control->Sender());
        // Cleared so that SetBarView doesn't later unsubscribe from a view that has gone.
        for (VirtualControls::CControl** view : {&m_borderView, &m_fillView, &m_fontColorView})
            if (*view == control)
                *view = nullptr;
    } else if (id == V::ControlData_VisibleChanged && m_gridView && m_gridView->controlModel) {
        // The sender isn't compared, since UpdateState reads the grid's visibility itself; a
        // change in another control costs one refresh.
        UpdateState();
    } else if (id == V::SheetView_ChangeSheet && m_gridView && sender == m_gridView->controlModel) {
        // The new sheet must be watched before the refresh, so that its later changes reach the
        // site.
        WatchSheet(Worksheet());
        OnSheetChanged();
    } else if ((id == C::SelectionChangedId && control == m_gridView) || id == T::Sheet_CellsChanged) {
        UpdateFromSelection();
    } else if (id == T::Cell_FormatChanged) {
        // The cast is unchecked and relies on this id being sent with this event type only.
        const auto& changed = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>&>(event);
        // The bar reflects the start of the selection, so changes to other cells are ignored. The
        // null test keeps a missing sender from matching a missing first cell.
        if (changed.Sender() && changed.Sender() == FirstCell())
            UpdateFromSelection();
    } else if (id == V::Control_Click && sender) {
        // The control's name is the command, which is why the names in kBarControls must match
        // those tested in the Apply methods.
        OnBarCommand(sender->Name());
    } else if (id == VirtualControls::Events::Control::DropRequestId && control) {
        // Compared by view, because the popup is placed at the view's position.
        if (control == m_borderView)
            ShowBordersPopup();
        else if (control == m_fillView)
            ShowColorPicker(u"clrFill", m_fillView);
        else if (control == m_fontColorView)
            ShowColorPicker(u"clrFont", m_fontColorView);
    } else if (id == V::ComboBox_SelectionChanged && sender && sender == FindControl(u"cb.Format")) {
        // Set while the site itself changes the list; only a choice from outside is applied.
        if (!m_refreshing)
            ApplyNumberFormat();
    } else if (id == V::TextBox_TextChanged || id == V::Control_CaptionChanged) {
        // Text written by UpdateFromSelection, or changed while a name or size is being applied,
        // stops here.
        if (m_applying || !sender)
            return;
        auto* name = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Name"));
        auto* size = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Size"));
        if (name && sender == name->EditPart()) {
            // Applying the font can bring events back that refresh these boxes; the flag keeps
            // that text from starting another round.
            CFlagScope applying(m_applying);
            ApplyFontName();
        } else if (size && sender == size->EditPart()) {
            CFlagScope applying(m_applying);
            ApplyFontSize();
        }
    } else if (id == T::Clipboard_Changed || id == T::Clipboard_SystemChanged) {
        UpdatePasteButton();
    }
}

void CSite::OnEventQuery(EventService::CEvent& event)
{
    if (event.GetId() != VirtualForm::Events::QueryKeyDownId)
        return;
    auto& query = static_cast<VirtualForm::Events::CQuery&>(event);
    if (!m_gridView || query.Control() != m_gridView || !Worksheet() || !VirtualControls::IsCtrlDown())
        return;
    const char16_t* name = query.Key() == 'B' ? u"btn.Bold" : query.Key() == 'I' ? u"btn.Italic"
                         : query.Key() == 'U' ? u"btn.Underline" : nullptr;
    M::CButtonImpl* button = name ? ButtonPart(FindControl(name)) : nullptr;
    if (!button)
        return;
    // The key has no click to flip the button, so it is flipped here first: ApplyFontStyle reads
    // the new state as the wanted value.
    button->SetPushed(!button->Pushed());
    OnBarCommand(name);
    // Set only once the command has run, so a key without a button stays available to others.
    query.handled = true;
}

// ---- owners of the popups ------------------------------------------------------

Spreadsheet::Book* CSite::GetPickerBook()
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    return sheet ? sheet->GetBook() : nullptr;
}

Spreadsheet::Color CSite::GetAutomaticColor(const std::u16string& key)
{
    // For the fill this gives a default Color, the same value ApplyFill treats as a request to
    // clear the fill.
    if (key != u"clrFont")
        return Spreadsheet::Color();
    Spreadsheet::Book* book = GetPickerBook();
    const Spreadsheet::Style* normal = book ? SE::NormalStyle(book) : nullptr;
    const Spreadsheet::Font* font = normal ? SE::Font(book, normal->font) : nullptr;
    // Without a book, a Normal style or a font, indexed colour 0 is used.
    return font ? font->clr : Spreadsheet::Color(Spreadsheet::Color::Indexed, 0);
}

std::u16string CSite::GetAutomaticCaption(const std::u16string& key)
{
    if (key == u"clrFill")
        return u"No Fill";
    if (key == u"clrFont")
        return u"Automatic";
    return {};
}

// Stores before applying, since the Apply methods read the stored colour. Picking the same colour
// again skips the store but still applies it, which matters when the selection has moved.
void CSite::OnColorPicked(const std::u16string& key, const Spreadsheet::Color& colour)
{
    if (key == u"clrFill") {
        StoreFillColor(colour);
        ApplyFill();
    } else if (key == u"clrFont") {
        StoreFontColor(colour);
        ApplyFontColor();
    }
}

// Releases the drop state that OnPickerOpened set. An unknown key finds no button and does
// nothing.
void CSite::OnPickerClosed(const std::u16string& key)
{
    const char16_t* name = key == u"clrFill" ? u"btn.Fill.Color" : key == u"clrFont" ? u"btn.Font.Color" : nullptr;
    if (auto* button = name ? Spreadsheet::Cast::To<M::DropImageButton>(FindControl(name)) : nullptr)
        button->SetDroppedDown(false);
}

void CSite::OnPickerOpened(const std::u16string& key)
{
    const char16_t* name = key == u"clrFill" ? u"btn.Fill.Color" : key == u"clrFont" ? u"btn.Font.Color" : nullptr;
    if (auto* button = name ? Spreadsheet::Cast::To<M::DropImageButton>(FindControl(name)) : nullptr)
        button->SetDroppedDown(true);
}

void CSite::OnCommand(const std::u16string& tag)
{
    // A tag that matches no row keeps this starting value.
    std::uint8_t kind = kOutsideKind;
    for (std::uint8_t k = 0; k < std::size(kBorderKinds); ++k)
        if (tag == kBorderKinds[k].command)
            kind = k;
    if (kind == m_borderKind)
        return;
    // ApplyBorder draws the remembered kind, so it has to be set first.
    SetBorderKind(kind);
    ApplyBorder();
}

// Popups with other names are ignored, so they don't affect the border button.
void CSite::OnPopupClosed(const std::u16string& popupName)
{
    if (popupName == u"Popup.Borders")
        if (auto* button = Spreadsheet::Cast::To<M::DropImageButton>(FindControl(u"btn.Border")))
            button->SetDroppedDown(false);
}

void CSite::OnPopupOpened(const std::u16string& popupName)
{
    if (popupName == u"Popup.Borders")
        if (auto* button = Spreadsheet::Cast::To<M::DropImageButton>(FindControl(u"btn.Border")))
            button->SetDroppedDown(true);
}

// Computes the screen position for a popup. A true result also guarantees that m_form is set,
// which both callers rely on when they use it untested; on false, screen is unchanged.
bool CSite::ScreenPointBelow(VirtualControls::CControl* view, std::int32_t height, CPoint& screen) const
{
    Platform::Window* window = m_form ? m_form->GetWindow() : nullptr;
    if (!window || !view)
        return false;
    CPoint at = VirtualControls::GetFormPosition(view);
    // Subtracted in form units, before the conversion to pixels, so height must be given in the
    // same units as the position.
    at.y -= height;
    Utils::ToPixels(at);
    const Platform::IntPoint point = window->ClientToScreen({at.x, at.y});
    screen = CPoint{point.x, point.y};
    return true;
}

void CSite::ShowBordersPopup()
{
    Spreadsheet::Vba::Control* button = FindControl(u"btn.Border");
    CPoint screen;
    if (!button || !ScreenPointBelow(m_borderView, button->Height(), screen))
        return;
    auto* popup = Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(SE::Menu::FindControl(u"Bar.Borders", u"Popup.Borders"));
    // The site passes itself as owner and so receives the chosen tag in OnCommand.
    if (popup)
        m_form->ShowPopupMenu(popup, {screen.x, screen.y}, this);
}

void CSite::ShowColorPicker(const std::u16string& key, VirtualControls::CControl* view)
{
    Spreadsheet::Vba::ControlData* model = VirtualControls::GetModel(view);
    CPoint screen;
    // The key comes back in the picker's calls and tells fill from font there.
    if (model && ScreenPointBelow(view, model->Height(), screen))
        m_form->ShowColorPicker(key, screen, this);
}

// ---- commands ------------------------------------------------------------------

void CSite::OnBarCommand(const std::u16string& name)
{
    // Later steps use m_gridView without a test; a non-null worksheet proves that it is set.
    if (!Worksheet())
        return;
    // Each handler answers true when the name was its own, and the search stops there. The order
    // doesn't change the outcome, because the handlers claim different names.
    if (ApplyAlignment(name))
        return;
    if (NameIs(name, u"btn.Border")) {
        // A click on the button itself repeats the last chosen kind or colour; choosing another
        // one goes through the drop part.
        ApplyBorder();
        return;
    }
    if (ApplyClipboard(name))
        return;
    if (NameIs(name, u"btn.Fill.Color")) {
        ApplyFill();
        return;
    }
    if (NameIs(name, u"btn.Font.Color")) {
        ApplyFontColor();
        return;
    }
    if (ApplyFontStyle(name) || ApplyNumberFormatCommand(name))
        return;
    ApplyEditing(name);
}

bool CSite::ApplyAlignment(const std::u16string& name)
{
    for (const AlignmentDesign& design : kAlignments)
        if (NameIs(name, design.name)) {
            Impl::SetFont<Impl::Alignment>(SelectionRange(), Worksheet(), {design.value, design.mask});
            // The refresh releases the other buttons of the same direction, which a click on this
            // one leaves down.
            UpdateFromSelection();
            return true;
        }
    return false;
}

void CSite::ApplyBorder()
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    if (!sheet)
        return;
    // Kind 3 goes to ClearRange because SetFont<Border> only adds lines and can't take them away.
    if (m_borderKind == kNoBorderKind)
        ClipboardLib::ClearRange(*sheet, SelectionRange(), 4);
    else
        Impl::SetFont<Impl::Border>(SelectionRange(), sheet, m_borderKind);
}

bool CSite::ApplyClipboard(const std::u16string& name)
{
    const bool copy = NameIs(name, u"btn.Copy");
    const bool cut = NameIs(name, u"btn.Cut");
    const bool paste = NameIs(name, u"btn.Paste");
    // False lets OnBarCommand try the next handler; past this point the name is claimed, even if
    // nothing can be copied or pasted.
    if (!copy && !cut && !paste)
        return false;
    WatchClipboard();
    Spreadsheet::Datasheet* sheet = Worksheet();
    const _st_ref selection = m_gridView->GetSelectionRef();
    if (m_clipboard && sheet && selection.IsArea()) {
        if (paste) {
            if (m_clipboard->CanPaste())
                m_clipboard->Paste(*sheet, selection.range, static_cast<std::uint32_t>(-4104));
        } else {
            // Set before and after SetSource, so the cut state is right during that call and
            // afterwards, even if the call changes it.
            m_clipboard->SetCut(cut);
            m_clipboard->SetSource(sheet->GetBook(), selection);
            m_clipboard->SetCut(cut);
        }
    }
    // The click may have taken the focus from the grid; it is given back whether or not the
    // command did anything.
    if (m_gridView && !m_gridView->IsFocused())
        m_gridView->RequestFocus();
    return true;
}

void CSite::ApplyFill()
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    if (!sheet)
        return;
    // A default colour means no fill, so the fill is cleared instead of a default colour being
    // interned as one.
    if (m_fillColor == Spreadsheet::Color())
        ClipboardLib::ClearRange(*sheet, SelectionRange(), 2);
    else
        Impl::SetFont<Impl::Fill>(SelectionRange(), sheet, m_fillColor);
}

// Needs no sheet test of its own, since SetFont returns at once for a null sheet.
void CSite::ApplyFontColor() { Impl::SetFont<Impl::Color>(SelectionRange(), Worksheet(), m_fontColor); }

bool CSite::ApplyFontStyle(const std::u16string& name)
{
    // The button's state is the value to set: pushed means on for the whole selection, released
    // means off. It must therefore be up to date before this runs.
    const M::CButtonImpl* button = ButtonPart(FindControl(name));
    const bool pushed = button && button->Pushed();
    if (NameIs(name, u"btn.Bold"))
        Impl::SetFont<Impl::Bold>(SelectionRange(), Worksheet(), pushed);
    else if (NameIs(name, u"btn.Italic"))
        Impl::SetFont<Impl::Italic>(SelectionRange(), Worksheet(), pushed);
    else if (NameIs(name, u"btn.Strike"))
        Impl::SetFont<Impl::Strikethrough>(SelectionRange(), Worksheet(), pushed);
    else if (NameIs(name, u"btn.Underline"))
        Impl::SetFont<Impl::Underline>(SelectionRange(), Worksheet(), pushed ? 1 : 0);
    else
        return false;
    return true;
}

// Runs at each change of the text, so a partly typed name is applied as it stands; an empty box is
// skipped.
void CSite::ApplyFontName()
{
    auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Name"));
    const std::u16string text = box ? box->Text() : std::u16string();
    if (!text.empty())
        Impl::SetFont<Impl::Name>(SelectionRange(), Worksheet(), text);
}

// Also runs while typing. For "12" the first key gives "1", which ParseFontSize turns into 0 and
// which is ignored; the second key gives 12 and is applied.
void CSite::ApplyFontSize()
{
    auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Font.Size"));
    const double size = box ? ParseFontSize(box->Text()) : 0;
    if (size != 0)
        Impl::SetFont<Impl::Size>(SelectionRange(), Worksheet(), size);
}

void CSite::ApplyNumberFormat()
{
    auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Format"));
    Spreadsheet::Datasheet* sheet = Worksheet();
    Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    if (!box || !book)
        return;
    std::uint16_t id = 0;
    // The cases follow the order of kFormatEntries. Index 3, "General", has no case and keeps id
    // 0.
    switch (box->Rows()->ListIndex()) {
    case 0: id = 44; break;
    // Currency has no fixed id here: the book's table returns one for the code, and it may differ
    // between books.
    case 1: id = book->GetNumberFormats().Add(kCurrencyCode); break;
    case 2: id = 14; break;
    case 4: id = 2; break;
    case 5: id = 10; break;
    case 6: id = 49; break;
    case 7: id = 19; break;
    default: break;
    }
    Impl::SetFont<Impl::NumberFormat>(SelectionRange(), sheet, id);
}

bool CSite::ApplyNumberFormatCommand(const std::u16string& name)
{
    if (NameIs(name, u"btn.Decimal.Increase") || NameIs(name, u"btn.Decimal.Decrease")) {
        ChangeDecimals(NameIs(name, u"btn.Decimal.Increase"));
        return true;
    }
    if (NameIs(name, u"btn.Format.Comma")) {
        // The thousands-separator format its tooltip promises, not the
        // currency entry of the box.
        Impl::SetFont<Impl::NumberFormat>(SelectionRange(), Worksheet(), kCommaFormat);
        // This path bypasses the format box, so the box is brought up to date here.
        UpdateFromSelection();
        return true;
    }
    std::uint32_t index = 0;
    if (NameIs(name, u"btn.Format.Accounting"))
        index = kAccountingIndex;
    else if (NameIs(name, u"btn.Format.Percent"))
        index = kPercentIndex;
    else
        return false;
    // The format isn't set here. Changing the list index comes back as ComboBox_SelectionChanged,
    // and OnEventFired then calls ApplyNumberFormat, provided m_refreshing is clear.
    if (auto* box = Spreadsheet::Cast::To<M::ComboBox>(FindControl(u"cb.Format")))
        box->Rows()->SetListIndex(index);
    return true;
}

// Takes the format of the first cell, derives one with more or fewer decimals and gives that to
// the whole range, also to cells that had another format.
void CSite::ChangeDecimals(bool more)
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    Spreadsheet::Book* book = sheet ? sheet->GetBook() : nullptr;
    const _st_range range = SelectionRange();
    if (!book || !range.IsValid())
        return;
    Spreadsheet::Cell* first = FirstCell();
    const Spreadsheet::Style* format = first ? SE::Style(book, first->StyleIndex()) : nullptr;
    std::uint16_t current = format && (format->mask & Spreadsheet::Style::MaskNumFmt) ? format->numFmt : kNoFormat;
    // An unformatted number has no decimals to count, so the first cell gets format 2 and the step
    // starts from there. The other cells get the final format below.
    if (current == kNoFormat || current == 0) {
        if (first && first->Value().IsNumber()) {
            Impl::SetFont<Impl::NumberFormat>(_st_range(range.first), sheet, 2);
            current = 2;
        }
    }
    // An empty or text cell without a format gives nothing to start from, so the range is left
    // alone.
    if (current == kNoFormat)
        return;
    // The decimal steps belong to the table's implementation class, not to the type
    // GetNumberFormats returns, hence the cast.
    auto* table = Spreadsheet::Cast::To<FormatProcessor::NumberFormats::CImpl>(&book->GetNumberFormats());
    if (!table)
        return;
    const std::uint16_t changed = more ? table->IncreaseDecimals(current) : table->DecreaseDecimals(current);
    // The same id back means there was no further step, so the range needn't be written.
    if (changed != current)
        Impl::SetFont<Impl::NumberFormat>(range, sheet, changed);
}

bool CSite::ApplyEditing(const std::u16string& name)
{
    Spreadsheet::Datasheet* sheet = Worksheet();
    const _st_range range = SelectionRange();
    if (!sheet || !range.IsValid())
        return false;
    const bool rows = range.IsEntireRow();
    const bool columns = range.IsEntireColumn();
    if (NameIs(name, u"btn.Insert")) {
        // Inserts as many rows as are selected, at the first one: rows 3 to 5 give 5 - 3 + 1 = 3.
        // With the whole sheet selected neither branch runs.
        if (rows && !columns)
            sheet->GetRows().InsertRange(static_cast<unsigned>(range.first.row),
                                         static_cast<unsigned>(range.last.row - range.first.row + 1));
        else if (columns && !rows)
            sheet->GetColumns().InsertRange(static_cast<unsigned>(range.first.column),
                                            static_cast<unsigned>(range.last.column - range.first.column + 1));
    } else if (NameIs(name, u"btn.Delete")) {
        if (rows && columns) {
            // For the whole sheet only the used rows are removed, which avoids a count covering
            // each possible row; an unused sheet is left as it is.
            const _st_ref& used = sheet->UsedRange();
            if (used.IsArea() && used.range.IsValid())
                sheet->GetRows().RemoveRange(static_cast<unsigned>(used.range.first.row),
                                             static_cast<unsigned>(used.range.last.row - used.range.first.row + 1));
        } else if (rows) {
            sheet->GetRows().RemoveRange(static_cast<unsigned>(range.first.row),
                                         static_cast<unsigned>(range.last.row - range.first.row + 1));
        } else if (columns) {
            sheet->GetColumns().RemoveRange(static_cast<unsigned>(range.first.column),
                                            static_cast<unsigned>(range.last.column - range.first.column + 1));
        }
    } else if (NameIs(name, u"btn.Clear")) {
        ClipboardLib::ClearRange(*sheet, range, 1);
    } else if (NameIs(name, u"btn.Erase")) {
        ClipboardLib::ClearRange(*sheet, range, 0x0FFFFFFF);
    } else if (NameIs(name, u"btn.Merge")) {
        sheet->Merge(range);
    } else {
        return false;
    }
    return true;
}

} // namespace FormattingBar
