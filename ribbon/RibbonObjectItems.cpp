// The ribbon's VBA objects of single controls and menu items: buttons,
// drop buttons and their menus, combo boxes and their rows, labels and text
// boxes.

#include "ribbon/RibbonObjectHelpers.h"
#include "ribbon/RibbonObjects.h"

#include "foundation/Units.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListModel.h"
#include "model/vba/OtherControls.h"

namespace Ribbon::VBE {

namespace M = Spreadsheet::Vba::Controls;
using namespace ribbon_objects_detail;

namespace ribbon_object_items_detail {

// Looks for the ribbon's button part first and then casts it down to the drop button's. A plain
// button, or a control without such a part, gives null, and the callers then hand the Menu member
// on to CButton.
Ribbon::CDropButtonImpl* DropPartOf(Spreadsheet::Vba::Control& control)
{
    return dynamic_cast<Ribbon::CDropButtonImpl*>(Ribbon::PartOf<Ribbon::CButtonImpl>(&control));
}

// Strings, and numbers as their text; false for other values.
bool TextOrNumber(const _st_variant& value, std::u16string& text)
{
    // Resolved first, so that a reference is judged by the value it leads to. On false the
    // caller's text stays as it was.
    const _st_variant read = RibbonRead(&value);
    if (!read.IsString() && !read.IsNumber())
        return false;
    text = read.ToString();
    return true;
}

// The image a value names, or the message of the setter that refused it.
bool MenuImage(const _st_variant& value, int& image)
{
    // image is written on success alone: a refused value raises the message and leaves the item's
    // present image in place. A caller may ignore the result, since the error has been raised by
    // then.
    std::uint32_t id = 0;
    if (!RibbonImage(value, id)) {
        RaiseRibbonError(u"DropButton::Command::Image: Invalid image '" + ArgumentText(&value) + u"'");
        return false;
    }
    image = static_cast<int>(id);
    return true;
}

} // namespace ribbon_object_items_detail

using namespace ribbon_object_items_detail;

// Buttons ----------------------------------------------------------------

bool CButton::GetProperty(const std::u16string& name, _st_variant& result)
{
    // Two classes share the name CButtonImpl: the model's holds the pushed and toggle state, the
    // ribbon's holds OnAction. When one is missing, its members read as False or as an empty text.
    const auto* state = Spreadsheet::Cast::To<M::CButtonImpl>(&Control());
    const auto* part = Ribbon::PartOf<Ribbon::CButtonImpl>(&Control());
    if (RibbonMemberIs(name, u"Caption"))
        result = CaptionOf(Control());
    else if (RibbonMemberIs(name, u"OnAction"))
        result = part ? part->OnAction : std::u16string();
    else if (RibbonMemberIs(name, u"Pushed"))
        result = state && state->Pushed();
    else if (RibbonMemberIs(name, u"Toggle"))
        result = state && state->Toggle();
    else
        return CControl::GetProperty(name, result);
    return true;
}

// True means that the name was recognised, even when the value was refused; the raised error tells
// the script about that. Names not handled here go on to CControl.
bool CButton::SetProperty(const std::u16string& name, const _st_variant& value)
{
    auto* state = Spreadsheet::Cast::To<M::CButtonImpl>(&Control());
    // Pushed and Toggle take a real Boolean. A number such as 1 is refused, not converted.
    const bool boolean = RibbonRead(&value).Type() == VariantType::Boolean;
    if (RibbonMemberIs(name, u"Caption")) {
        SetCaptionOf(Control(), RibbonText(value));
    } else if (RibbonMemberIs(name, u"OnAction")) {
        if (auto* part = Ribbon::PartOf<Ribbon::CButtonImpl>(&Control()))
            part->OnAction = RibbonText(value);
    } else if (RibbonMemberIs(name, u"Pushed") || RibbonMemberIs(name, u"Toggle")) {
        const bool pushed = RibbonMemberIs(name, u"Pushed");
        // The comma expression raises the error and returns true in one statement, before the
        // button is touched. The same form is used for refused values further down.
        if (!boolean)
            return RaiseRibbonError(pushed ? u"Button::Pushed: Invalid argument." : u"Button::Toggle: Invalid argument."),
                   true;
        if (state && pushed)
            state->SetPushed(RibbonRead(&value).ToBool());
        else if (state)
            state->SetToggle(RibbonRead(&value).ToBool());
    } else if (m_image && (RibbonMemberIs(name, u"Image") || RibbonMemberIs(name, u"ImageDisabled"))) {
        // Reached with m_image set; without it both image names fall through to CControl.
        const bool disabled = RibbonMemberIs(name, u"ImageDisabled");
        std::uint32_t image = 0;
        // The image is resolved before the control is changed, so an unknown one leaves the old
        // image in place.
        if (!RibbonImage(value, image))
            return RaiseRibbonError((disabled ? u"Button::ImageDisabled: Invalid image '" : u"Button::Image: Invalid image '") +
                                    ArgumentText(&value) + u"'"),
                   true;
        if (auto* button = Spreadsheet::Cast::To<M::ImageButton>(&Control())) {
            if (disabled)
                button->SetImageDisabled(image);
            else
                button->SetImage(image);
        }
    } else {
        return CControl::SetProperty(name, value);
    }
    return true;
}

bool CDropButton::GetProperty(const std::u16string& name, _st_variant& result)
{
    // part is null for other names as well as for a control without a drop-button part, so one
    // test sends both cases to CButton.
    Ribbon::CDropButtonImpl* part = RibbonMemberIs(name, u"Menu") ? DropPartOf(Control()) : nullptr;
    if (!part)
        return CButton::GetProperty(name, result);
    SetRibbonResult(result, NewRibbonObject<CDropButtonMenu>(Control(), part->Items(), false));
    return true;
}

// Lets a script pick a menu entry in one step: Menu(2) makes the menu object and passes the 2 on
// to its Item member. Menu without arguments is left to CButton.
bool CDropButton::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    Ribbon::CDropButtonImpl* part = RibbonMemberIs(name, u"Menu") ? DropPartOf(Control()) : nullptr;
    if (!part || arguments.Count() == 0)
        return CButton::Invoke(name, arguments, result);
    const auto menu = NewRibbonObject<CDropButtonMenu>(Control(), part->Items(), false);
    // The cast holds because the object was made as a CDropButtonMenu just above, and menu keeps
    // it alive during the call.
    return static_cast<CDropButtonMenu*>(menu.Get())->Invoke(u"Item", arguments, result);
}

// Drop-button menus --------------------------------------------------------

bool CDropButtonMenu::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    Spreadsheet::SharedPtr<DropMenu::CItem> item;
    if (RibbonMemberIs(name, u"AddCommand"))
        item = Spreadsheet::SharedPtr<DropMenu::CItem>::Adopt(new DropMenu::CCommand);
    else if (RibbonMemberIs(name, u"AddSeparator"))
        item = Spreadsheet::SharedPtr<DropMenu::CItem>::Adopt(new DropMenu::CSeparator);
    else if (RibbonMemberIs(name, u"AddPopup"))
        item = Spreadsheet::SharedPtr<DropMenu::CItem>::Adopt(new DropMenu::CPopup);
    // The new item joins the menu first; the script then gets its wrapper back to set the
    // properties. Arguments given to the three Add names are not read.
    if (item) {
        m_items.Insert(item);
        SetRibbonResult(result, WrapMenuItem(*item));
        return true;
    }
    if (!RibbonMemberIs(name, u"Item"))
        return false;
    // Cleared up front, so that the error exits below leave an empty result.
    result.Clear();
    // One class serves both a button's own menu and a nested popup; m_popup chooses the wording of
    // these messages.
    const std::u16string owner = m_popup ? u"DropButton::Popup::Item: " : u"DropButtonMenu::Item: ";
    if (arguments.Count() != 1)
        return RaiseRibbonError(owner + u"Invalid number of arguments"), true;
    const _st_variant read = RibbonRead(arguments.Value(0));
    if (read.IsEmpty())
        return RaiseRibbonError(owner + u"Invalid index"), true;
    DropMenu::CItem* found = nullptr;
    if (read.IsNumber()) {
        // Indexes start at 0 and fractions are cut off: with 3 items 2.9 finds the last one, while
        // 3 and -1 find none. The range is tested before the cast, because converting a negative
        // or too large double to unsigned is undefined.
        const double n = read.ToDouble();
        if (n >= 0 && n < m_items.Count())
            found = m_items.Item(static_cast<unsigned>(n)).Get();
    } else if (read.IsString()) {
        // A text is looked up among the items' tags.
        found = DropMenu::FindByTag(m_items, std::u16string(read.GetString()));
    }
    // Covers an index out of range, a tag without a match and a value that is neither number nor
    // text.
    if (!found)
        return RaiseRibbonError(u"DropButton::Item( " + ArgumentText(arguments.Value(0)) + u" ) invalid index."), true;
    SetRibbonResult(result, WrapMenuItem(*found));
    return true;
}

bool CDropButtonMenu::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Count"))
        return CObject::GetProperty(name, result);
    // Handed out as a Double, like Image, Width and CurSel below.
    result = static_cast<double>(m_items.Count());
    return true;
}

bool CDropMenuCommand::GetProperty(const std::u16string& name, _st_variant& result)
{
    // Enabled and Visible are kept as integers and read as Booleans, so a non-zero value reads as
    // True.
    if (RibbonMemberIs(name, u"Caption"))
        result = m_command.Caption;
    else if (RibbonMemberIs(name, u"Enabled"))
        result = m_command.Enabled != 0;
    else if (RibbonMemberIs(name, u"Image"))
        result = static_cast<double>(m_command.Image);
    else if (RibbonMemberIs(name, u"OnAction"))
        result = m_command.OnAction;
    else if (RibbonMemberIs(name, u"OnUpdate"))
        result = m_command.OnUpdate;
    else if (RibbonMemberIs(name, u"Tag"))
        result = m_command.Tag;
    else if (RibbonMemberIs(name, u"Visible"))
        result = m_command.Visible != 0;
    else
        return CDropMenuItem::GetProperty(name, result);
    return true;
}

// A name that matches no branch changes nothing and still gives true, so setting it raises no
// error here. Reading such a name goes on to CDropMenuItem instead.
bool CDropMenuCommand::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (RibbonMemberIs(name, u"Caption")) {
        m_command.Caption = RibbonText(value);
    } else if (RibbonMemberIs(name, u"Enabled")) {
        // Unlike a button's Pushed, this goes through RibbonFlag and takes numbers as well: 5 is
        // stored as 1.
        m_command.Enabled = RibbonFlag(value) ? 1 : 0;
    } else if (RibbonMemberIs(name, u"Image")) {
        MenuImage(value, m_command.Image);
    } else if (RibbonMemberIs(name, u"OnAction") || RibbonMemberIs(name, u"OnUpdate")) {
        // A procedure name has to be a text; a number is refused rather than turned into one.
        const _st_variant read = RibbonRead(&value);
        if (!read.IsString())
            return RaiseRibbonError(u"DropButton::Command::OnAction: Invalid Type"), true;
        (RibbonMemberIs(name, u"OnAction") ? m_command.OnAction : m_command.OnUpdate) = std::u16string(read.GetString());
    } else if (RibbonMemberIs(name, u"Tag")) {
        m_command.Tag = RibbonText(value);
    } else if (RibbonMemberIs(name, u"Visible")) {
        m_command.Visible = RibbonFlag(value) ? 1 : 0;
    }
    return true;
}

bool CDropMenuPopup::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    // The popup forwards its calls to a short-lived menu object over its own items, so the Add
    // names and Item work as they do on a button's menu, and popups can be nested. The true
    // selects the popup wording in messages.
    const auto menu = NewRibbonObject<CDropButtonMenu>(m_popup, m_popup.items, true);
    return static_cast<CDropButtonMenu*>(menu.Get())->Invoke(name, arguments, result);
}

bool CDropMenuPopup::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (RibbonMemberIs(name, u"Caption")) {
        result = m_popup.Caption;
    } else if (RibbonMemberIs(name, u"Image")) {
        result = static_cast<double>(m_popup.Image);
    } else if (RibbonMemberIs(name, u"Tag")) {
        result = m_popup.Tag;
    } else if (RibbonMemberIs(name, u"Count")) {
        // Counted directly on the nested items, without making a menu object as Invoke does.
        result = static_cast<double>(m_popup.items.Count());
    } else {
        return CDropMenuItem::GetProperty(name, result);
    }
    return true;
}

// Caption, Image and Tag can be set. Other names, Enabled and Visible among them, change nothing
// and are still reported as handled.
bool CDropMenuPopup::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (RibbonMemberIs(name, u"Caption"))
        m_popup.Caption = RibbonText(value);
    else if (RibbonMemberIs(name, u"Image"))
        MenuImage(value, m_popup.Image);
    else if (RibbonMemberIs(name, u"Tag"))
        m_popup.Tag = RibbonText(value);
    return true;
}

// Combo boxes ----------------------------------------------------------------

bool CComboBox::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"AddItem"))
        return CControl::Invoke(name, arguments, result);
    result.Clear();
    auto* combo = Spreadsheet::Cast::To<M::ComboBox>(&Control());
    M::ListItems* rows = combo ? combo->Rows() : nullptr;
    // Without a combo box or its rows the call does nothing, yet counts as handled with an empty
    // result.
    if (!rows)
        return true;
    // A row is added even when the script gives no argument; the first argument fills column 0.
    auto row = Spreadsheet::MakeShared<M::ListItem>();
    if (arguments.Count() >= 1)
        row->SetValue(0, RibbonRead(arguments.Value(0)));
    const _st_variant at = RibbonRead(arguments.Value(1));
    // A second argument from 0 up is the place of the row, cut to a whole number: 2.7 inserts at
    // 2. Another value, such as -1 or a text, appends the row.
    if (arguments.Count() >= 2 && at.IsNumber() && at.ToDouble() >= 0)
        rows->Insert(row, static_cast<unsigned>(RibbonWhole(at)));
    else
        rows->Insert(row);
    return true;
}

bool CComboBox::GetProperty(const std::u16string& name, _st_variant& result)
{
    auto* combo = Spreadsheet::Cast::To<M::ComboBox>(&Control());
    const auto* part = Ribbon::PartOf<Ribbon::CComboBoxImpl>(&Control());
    // Width is read in pixels, while the model keeps thousandths of an inch: at 96 pixels per inch
    // a width of 1000 reads as 96.
    if (RibbonMemberIs(name, u"Items"))
        SetRibbonResult(result, NewRibbonObject<CComboBoxItems>(Control()));
    else if (RibbonMemberIs(name, u"OnAction"))
        result = part ? part->OnAction : std::u16string();
    else if (RibbonMemberIs(name, u"Text"))
        result = combo ? combo->Text() : std::u16string();
    else if (RibbonMemberIs(name, u"Width"))
        result = static_cast<double>(Utils::HiEnglishToPixelsX(Control().Width()));
    else
        return CControl::GetProperty(name, result);
    return true;
}

bool CComboBox::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (RibbonMemberIs(name, u"OnAction")) {
        if (auto* part = Ribbon::PartOf<Ribbon::CComboBoxImpl>(&Control()))
            part->OnAction = RibbonText(value);
    } else if (RibbonMemberIs(name, u"Text")) {
        // A number is turned into its text before it is used to select a row; a value of another
        // type raises the error and leaves the selection alone.
        std::u16string text;
        if (!TextOrNumber(value, text))
            return RaiseRibbonError(u"ComboBox::Text: Invalid Type"), true;
        if (auto* combo = Spreadsheet::Cast::To<M::ComboBox>(&Control()))
            combo->SelectByText(text);
    } else if (RibbonMemberIs(name, u"Width")) {
        // The reverse of the reading above: the script's pixels become thousandths of an inch.
        Control().SetWidth(Utils::PixelsToHiEnglishX(RibbonWhole(value)));
    } else {
        return CControl::SetProperty(name, value);
    }
    return true;
}

bool CComboBoxItems::Invoke(const std::u16string& name, const Arguments&, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Clear"))
        return false;
    result.Clear();
    auto* combo = Spreadsheet::Cast::To<M::ComboBox>(m_combo.Get());
    // If m_combo is no combo box or has no rows there is nothing to clear, and the call still
    // counts as handled.
    if (M::ListItems* rows = combo ? combo->Rows() : nullptr)
        rows->Clear();
    return true;
}

bool CComboBoxItems::GetProperty(const std::u16string& name, _st_variant& result)
{
    auto* combo = Spreadsheet::Cast::To<M::ComboBox>(m_combo.Get());
    M::ListItems* rows = combo ? combo->Rows() : nullptr;
    if (RibbonMemberIs(name, u"Count")) {
        result = static_cast<double>(rows ? rows->Count() : 0);
    } else if (RibbonMemberIs(name, u"CurSel")) {
        const std::uint32_t index = rows ? rows->ListIndex() : M::ListItems::None;
        // An index at or past the row count means that no row is selected and reads as -1, which
        // is also the answer when there are no rows to ask.
        result = rows && index < rows->Count() ? static_cast<double>(index) : -1.0;
    } else {
        return CObject::GetProperty(name, result);
    }
    return true;
}

bool CComboBoxItems::SetProperty(const std::u16string& name, const _st_variant& value)
{
    // Other names, Count among them, are ignored and reported as handled.
    if (!RibbonMemberIs(name, u"CurSel"))
        return true;
    auto* combo = Spreadsheet::Cast::To<M::ComboBox>(m_combo.Get());
    // The cast wraps a negative number: -1 arrives as 4294967295. If the list keeps that index,
    // CurSel reads as -1 again, since it is not below the row count.
    if (M::ListItems* rows = combo ? combo->Rows() : nullptr)
        rows->SetListIndex(static_cast<std::uint32_t>(RibbonWhole(value)));
    return true;
}

// Labels and text boxes --------------------------------------------------------

bool CLabel::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Caption"))
        return CControl::GetProperty(name, result);
    result = CaptionOf(Control());
    return true;
}

bool CLabel::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!RibbonMemberIs(name, u"Caption"))
        return CControl::SetProperty(name, value);
    // RibbonText passes on texts alone, so a value of another type empties the caption.
    SetCaptionOf(Control(), RibbonText(value));
    return true;
}

bool CTextBox::GetProperty(const std::u16string& name, _st_variant& result)
{
    // Prompt and Text need the text box model and read as empty without it. Width comes from the
    // control itself and works either way.
    auto* box = Spreadsheet::Cast::To<M::TextBox>(&Control());
    if (RibbonMemberIs(name, u"Prompt"))
        result = box ? box->SecondaryText() : std::u16string();
    else if (RibbonMemberIs(name, u"Text"))
        result = box ? box->Text() : std::u16string();
    else if (RibbonMemberIs(name, u"Width"))
        result = static_cast<double>(Utils::HiEnglishToPixelsX(Control().Width()));
    else
        return CControl::GetProperty(name, result);
    return true;
}

bool CTextBox::SetProperty(const std::u16string& name, const _st_variant& value)
{
    auto* box = Spreadsheet::Cast::To<M::TextBox>(&Control());
    std::u16string text;
    if (RibbonMemberIs(name, u"Prompt")) {
        // The type is tested before the box, so a bad value raises the error even when there is no
        // text box to change.
        if (!TextOrNumber(value, text))
            return RaiseRibbonError(u"TextBox::Prompt: Invalid Type"), true;
        if (box)
            box->SetSecondaryText(text);
    } else if (RibbonMemberIs(name, u"Text")) {
        if (!TextOrNumber(value, text))
            return RaiseRibbonError(u"TextBox::Text: Invalid Type"), true;
        if (box)
            box->SetText(text);
    } else if (RibbonMemberIs(name, u"Width")) {
        if (!RibbonRead(&value).IsNumber())
            return RaiseRibbonError(u"TextBox::Text: Invalid Type"), true;
        // The script's pixels are cut to a whole number before the conversion, so 120.9 counts as
        // 120.
        Control().SetWidth(Utils::PixelsToHiEnglishX(RibbonWhole(value)));
    } else {
        return CControl::SetProperty(name, value);
    }
    return true;
}

} // namespace Ribbon::VBE
