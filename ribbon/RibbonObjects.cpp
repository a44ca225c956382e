/*
 * Gives scripts late-bound access to the ribbon: a member name arrives as text, is compared
 * without regard to case, and is mapped to an action on the wrapped control. Invoke and
 * GetProperty write their answer into a variant, and a true return means the name was handled,
 * even if an error was raised on the way. Control flows from the ribbon to its tabs, then to a
 * tab, its rows and columns and their controls, and a name that a tab or group doesn't know passes
 * up to its base class. The wrappers act directly on the controls they wrap, so a change made
 * through one shows in another for the same control.
 */
#include "ribbon/RibbonObjects.h"

#include "ribbon/Factory.h"
#include "ribbon/RibbonObjectHelpers.h"

#include "vba/objects/ControlFont.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/CustomIcons.h"
#include "model/vba/BarControls.h"
#include "model/vba/OtherControls.h"

namespace Ribbon::VBE {

namespace M = Spreadsheet::Vba::Controls;

namespace ribbon_objects_detail {

bool RibbonMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// Callers go on to return true after this call, so a bad argument counts as a known member used
// wrongly, not as an unknown name.
void RaiseRibbonError(const std::u16string& message) { ::VBE::CEngine::Instance().RaiseError(message, nullptr, 95); }

_st_variant RibbonRead(const _st_variant* value) { return ::VBE::ResolveValue(value, true); }

// Does not convert: a number or other non-string value gives empty text, so assigning 5 to a
// tooltip clears it. ArgumentText is the variant that converts.
std::u16string RibbonText(const _st_variant& value)
{
    const _st_variant read = RibbonRead(&value);
    return read.IsString() ? std::u16string(read.GetString()) : std::u16string();
}

// Text counts as true only if it spells "true" in some mix of cases, so the string "1" is false
// while the number 1 goes through ToBool.
bool RibbonFlag(const _st_variant& value)
{
    const _st_variant read = RibbonRead(&value);
    if (read.IsString())
        return Utils::EqualsNoCase(read.GetString(), u"true");
    return read.ToBool();
}

// Cuts the fraction off toward zero, so 2.9 gives 2 and -0.5 gives 0. Values at or beyond the
// limits, and NaN, which fails both comparisons, also give 0; the range test must come first
// because casting such a double to an integer is undefined. Callers with indexes that start at 1
// can therefore treat 0 as unusable.
std::int32_t RibbonWhole(const _st_variant& value)
{
    const double number = RibbonRead(&value).ToDouble();
    return number > -2147483648.0 && number < 2147483648.0 ? static_cast<std::int32_t>(number) : 0;
}

// Accepts an icon either as its number or as a name looked up among the application's custom
// icons. The return value is true only if that ends in something other than None.
bool RibbonImage(const _st_variant& value, std::uint32_t& image)
{
    const _st_variant read = RibbonRead(&value);
    if (read.IsNumber()) {
        const double number = read.ToDouble();
        // The upper bound is exclusive, so 4294967294 is the largest number that passes. Negative
        // numbers, NaN and larger values become None and make the function return false.
        image = number >= 0 && number < 4294967295.0 ? static_cast<std::uint32_t>(number)
                                                       : Spreadsheet::CustomIcons::None;
    } else if (read.IsString()) {
        image = Spreadsheet::Application::Instance().GetCustomIcons().Find(std::u16string(read.GetString()));
    } else {
        // Here the caller's image keeps its earlier value, whereas a failed number or name
        // overwrites it.
        return false;
    }
    return image != Spreadsheet::CustomIcons::None;
}

// Converts with ToString, so a number becomes its text instead of being dropped as in RibbonText.
std::u16string ArgumentText(const _st_variant* value) { return RibbonRead(value).ToString(); }

void SetRibbonResult(_st_variant& result, const Spreadsheet::SharedPtr<Spreadsheet::Object>& object)
{
    // Clearing first means a null object reaches the script as an empty result, not as whatever
    // the variant held before.
    result.Clear();
    if (object)
        result.SetObject(object.Get(), true);
}

// A tab's own scroll bar is part of the tab, not one of its controls.
std::vector<Spreadsheet::Vba::Control*> RibbonChildren(Spreadsheet::Vba::ControlContainer& container)
{
    // The pointers are borrowed and hold good only while the container keeps its children. Null
    // entries are left out as well, and Controls::Item and Controls::Count both rely on this list,
    // so their numbering has no gaps.
    std::vector<Spreadsheet::Vba::Control*> children;
    // Null for a container that is not a tab; scrollBar is then null too and, as null children are
    // skipped anyway, filters out nothing.
    const auto* tab = Ribbon::PartOf<Ribbon::CTabImpl>(&container);
    const void* scrollBar = tab ? static_cast<const void*>(tab->ScrollBar()) : nullptr;
    for (const auto& child : container)
        if (child && static_cast<const void*>(child.Get()) != scrollBar)
            children.push_back(child.Get());
    return children;
}

// Searches depth first, testing a control before its own children, and ignores case. The first
// match wins: if a row holding "OK" comes before a sibling also named "OK", the nested one is
// returned.
Spreadsheet::Vba::Control* ControlByName(Spreadsheet::Vba::ControlContainer& container, std::u16string_view name,
                                         int depth)
{
    // Bounds the recursion. The search starts at depth 0, so levels 0 to 64 are examined and
    // anything deeper is treated as not found.
    if (depth > 64)
        return nullptr;
    for (Spreadsheet::Vba::Control* child : RibbonChildren(container)) {
        if (Utils::EqualsNoCase(child->Name(), name))
            return child;
        if (auto* inner = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(child))
            if (Spreadsheet::Vba::Control* found = ControlByName(*inner, name, depth + 1))
                return found;
    }
    return nullptr;
}

// Takes an index that starts at 0. Null stands both for an index past the end and for a page that
// is not a UserForm, so callers need a single check.
M::UserForm* PageAt(M::MultiPage& ribbon, std::size_t index)
{
    return index < ribbon.Count() ? Spreadsheet::Cast::To<M::UserForm>(ribbon.Item(static_cast<unsigned>(index)).Get())
                                  : nullptr;
}

// Unlike ControlByName this comparison is case-sensitive: a tab named "Home" is not found as
// "home". With duplicate names the first page wins.
M::UserForm* PageNamed(M::MultiPage& ribbon, std::u16string_view name)
{
    for (const auto& page : ribbon)
        if (page && page->Name() == name)
            return Spreadsheet::Cast::To<M::UserForm>(page.Get());
    return nullptr;
}

// Appends a new control to the container and wraps it.
template <class Wrapper, class Made>
Spreadsheet::SharedPtr<Spreadsheet::Object> AppendRibbonControl(Spreadsheet::Vba::ControlContainer& container,
                                                                const Made& made)
{
    // A factory that yields nothing leads to a null wrapper, which SetRibbonResult turns into an
    // empty result; the container stays unchanged.
    if (!made)
        return nullptr;
    container.Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(made.Get()));
    return NewRibbonObject<Wrapper>(*made);
}

// A control of a type without a caption reads as empty text, so callers can't tell it from one
// whose caption is empty.
std::u16string CaptionOf(Spreadsheet::Vba::Control& control)
{
    const auto* captioned = Spreadsheet::Cast::To<M::ControlWithCaption>(&control);
    return captioned ? captioned->Caption() : std::u16string();
}

// Does nothing for a control that has no caption.
void SetCaptionOf(Spreadsheet::Vba::Control& control, const std::u16string& caption)
{
    if (auto* captioned = Spreadsheet::Cast::To<M::ControlWithCaption>(&control))
        captioned->SetCaption(caption);
}

} // namespace ribbon_objects_detail

using namespace ribbon_objects_detail;

// Answers for CVbObject alone and gives null for other type ids. The inner static_cast must stay:
// the result travels as a bare void pointer, so it has to be adjusted to the CVbObject part before
// its type is lost.
const void* CObject::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<::VBE::CVbObject>() ? static_cast<const ::VBE::CVbObject*>(this)
                                                                       : nullptr;
}

// The cast to a const pointer selects the const overload; without it this function would call
// itself without end.
void* CObject::Cast(unsigned typeId) { return const_cast<void*>(static_cast<const CObject*>(this)->Cast(typeId)); }

bool CObject::TakesNoArguments(const std::u16string& member) const
{
    // These members add or remove something. Tabs, Controls and Item are absent because they can
    // take an index or a name.
    static const char16_t* const changes[] = {u"Add",          u"AddButton",   u"AddColumn",        u"AddComboBox",
                                              u"AddCommand",   u"AddCommandButton", u"AddDropButton", u"AddLabel",
                                              u"AddPopup",     u"AddRow",      u"AddSeparator",     u"AddTextBox",
                                              u"Clear",        u"Remove"};
    for (const char16_t* change : changes)
        if (RibbonMemberIs(member, change))
            return true;
    return false;
}

// The first matching test decides, so the order is part of the behaviour: a control that passes
// both the DropImageButton and the ImageButton test is wrapped as a CDropButton.
Spreadsheet::SharedPtr<Spreadsheet::Object> WrapControl(Spreadsheet::Vba::Control& control)
{
    if (Spreadsheet::Cast::To<M::DropImageButton>(&control))
        return NewRibbonObject<CDropButton>(control);
    if (Spreadsheet::Cast::To<M::ImageButton>(&control))
        return NewRibbonObject<CButton>(control, true);
    if (Spreadsheet::Cast::To<M::ComboBox>(&control))
        return NewRibbonObject<CComboBox>(control);
    // A Button of another kind is not accepted here and goes on to the tests below.
    if (Spreadsheet::Cast::To<M::Button>(&control) && control.Kind() == 17)
        return NewRibbonObject<CCommandButton>(control);
    if (Spreadsheet::Cast::To<M::Label>(&control))
        return NewRibbonObject<CLabel>(control);
    if (Spreadsheet::Cast::To<M::TextBox>(&control))
        return NewRibbonObject<CTextBox>(control);
    // No wrapper fits. Controls::Item passes this null on, so the script gets an empty result
    // without an error.
    return nullptr;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> WrapMenuItem(DropMenu::CItem& item)
{
    if (auto* command = Spreadsheet::Cast::To<DropMenu::CCommand>(&item))
        return NewRibbonObject<CDropMenuCommand>(*command);
    if (auto* popup = Spreadsheet::Cast::To<DropMenu::CPopup>(&item))
        return NewRibbonObject<CDropMenuPopup>(*popup);
    // The fallback for whatever is neither a command nor a popup, so a further item type would
    // appear to scripts as a separator until it gets its own test.
    return NewRibbonObject<CDropMenuSeparator>(item);
}

// Ribbon ---------------------------------------------------------------

bool CRibbon::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Tabs"))
        return false;
    auto tabs = NewRibbonObject<CTabs>(*m_ribbon);
    // With an argument this is shorthand for Item: Tabs(2) gives what Tabs.Item(2) gives,
    // including its errors.
    if (arguments.Count() == 0)
        SetRibbonResult(result, tabs);
    else
        static_cast<CTabs*>(tabs.Get())->Invoke(u"Item", arguments, result);
    return true;
}

bool CRibbon::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (RibbonMemberIs(name, u"Tabs")) {
        SetRibbonResult(result, NewRibbonObject<CTabs>(*m_ribbon));
    } else if (RibbonMemberIs(name, u"ActiveTab")) {
        const std::uint32_t index = m_ribbon->SelectedIndex();
        // Counts from 0, whereas Tabs.Item counts from 1: with the first tab selected this reads
        // 0, and that tab is Tabs(1). A selected index outside the pages is reported as -1.
        result = index < m_ribbon->Count() ? static_cast<double>(index) : -1.0;
    } else if (RibbonMemberIs(name, u"Visible")) {
        result = m_ribbon->Visible();
    } else {
        return CObject::GetProperty(name, result);
    }
    return true;
}

bool CRibbon::SetProperty(const std::u16string& name, const _st_variant& value)
{
    const _st_variant read = RibbonRead(&value);
    if (RibbonMemberIs(name, u"ActiveTab")) {
        if (read.IsNumber()) {
            // Also counts from 0, matching the value read back from ActiveTab. A negative number
            // is ignored without an error.
            const std::int32_t index = RibbonWhole(read);
            if (index >= 0)
                m_ribbon->SetSelectedIndex(static_cast<std::uint32_t>(index));
        } else if (read.IsString()) {
            M::UserForm* page = PageNamed(*m_ribbon, read.GetString());
            if (!page)
                return RaiseRibbonError(u"Ribbon::ActiveTab: Invalid Index"), true;
            // The name was resolved to a page, but selection works by position, so the page is
            // turned back into its index.
            m_ribbon->SetSelectedIndex(m_ribbon->IndexOf(page));
        } else {
            RaiseRibbonError(u"Ribbon::ActiveTab: Invalid Type");
        }
    } else if (RibbonMemberIs(name, u"Visible")) {
        // Insists on a real Boolean, unlike Visible on a control, which also takes numbers and the
        // text "true".
        if (read.Type() != VariantType::Boolean)
            return RaiseRibbonError(u"Ribbon::Visible: Invalid Type"), true;
        m_ribbon->SetVisible(read.ToBool());
    }
    return true;
}

// Tabs -----------------------------------------------------------------

bool CTabs::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    // Done before any check, so the paths that raise an error leave an empty result.
    result.Clear();
    if (RibbonMemberIs(name, u"Add")) {
        SetRibbonResult(result, AppendRibbonControl<CTab>(*m_ribbon, Ribbon::CFactory::Instance().CreateTab()));
    } else if (RibbonMemberIs(name, u"Clear")) {
        m_ribbon->ClearControls();
    } else if (RibbonMemberIs(name, u"Item")) {
        if (arguments.Count() != 1)
            return RaiseRibbonError(u"Tabs::Item: Wrong number of arguments. 1 expected."), true;
        const _st_variant read = RibbonRead(arguments.Value(0));
        if (read.IsEmpty())
            return RaiseRibbonError(u"Tabs::Item: Invalid argument."), true;
        // Stays null for a number out of range, an unknown name or an argument of another type, so
        // one check below covers all three.
        M::UserForm* page = nullptr;
        if (read.IsNumber()) {
            // Script positions start at 1. With two tabs, Item(2) asks for page 1 and succeeds,
            // while Item(3) asks for page 2, which PageAt rejects. A number RibbonWhole can't hold
            // comes back as 0 and fails the test for n >= 1.
            const std::int32_t n = RibbonWhole(read);
            page = n >= 1 ? PageAt(*m_ribbon, static_cast<std::size_t>(n - 1)) : nullptr;
        } else if (read.IsString()) {
            page = PageNamed(*m_ribbon, read.GetString());
        }
        if (!page)
            return RaiseRibbonError(u"Tabs::Item: Invalid 1-st argument."), true;
        SetRibbonResult(result, NewRibbonObject<CTab>(*page));
    } else {
        return false;
    }
    return true;
}

bool CTabs::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Count"))
        return CObject::GetProperty(name, result);
    result = static_cast<double>(m_ribbon->Count());
    return true;
}

// Control --------------------------------------------------------------

bool CControl::GetProperty(const std::u16string& name, _st_variant& result)
{
    Spreadsheet::Vba::Control& control = Control();
    if (RibbonMemberIs(name, u"Enabled")) {
        result = control.Enabled();
    } else if (RibbonMemberIs(name, u"Font")) {
        // A control without a font then yields an empty result instead of the variant's old
        // content.
        result.Clear();
        if (Spreadsheet::Vba::Font* font = control.GetFont())
            result.SetObject(new ::VBE::CControlFont(*font), false);
    } else if (RibbonMemberIs(name, u"Name")) {
        result = control.Name();
    } else if (RibbonMemberIs(name, u"TextColor")) {
        // A double holds each unsigned 32-bit colour exactly, so no value turns negative on the
        // way out.
        result = static_cast<double>(control.ForeColor());
    } else if (RibbonMemberIs(name, u"Tooltip")) {
        result = control.ControlTipText();
    } else if (RibbonMemberIs(name, u"Visible")) {
        result = control.Visible();
    } else {
        return CObject::GetProperty(name, result);
    }
    return true;
}

bool CControl::SetProperty(const std::u16string& name, const _st_variant& value)
{
    Spreadsheet::Vba::Control& control = Control();
    if (RibbonMemberIs(name, u"Enabled")) {
        control.SetEnabled(RibbonFlag(value));
    } else if (RibbonMemberIs(name, u"Name")) {
        control.SetName(RibbonText(value));
    } else if (RibbonMemberIs(name, u"TextColor")) {
        const _st_variant read = RibbonRead(&value);
        if (read.IsNumber()) {
            // The step through a 64-bit integer makes negative input well defined: -1 wraps to
            // 0xFFFFFFFF, whereas a direct cast from a negative double to an unsigned type is
            // undefined.
            control.SetForeColor(static_cast<std::uint32_t>(static_cast<std::int64_t>(read.ToDouble())));
        } else if (read.IsString()) {
            // Red sits in the lowest byte and blue in the third, so red is 0x0000FF and blue
            // 0xFF0000, the reverse of the usual web notation. A new entry must keep that order.
            static const std::pair<const char16_t*, std::uint32_t> colours[] = {
                {u"red", 0x0000FF}, {u"blue", 0xFF0000}, {u"green", 0x00FF00}, {u"black", 0}, {u"white", 0xFFFFFF}};
            // Black is the starting value, so a word that is not in the table sets black. A value
            // that is neither number nor text leaves the colour as it was.
            std::uint32_t colour = 0;
            for (const auto& [word, rgb] : colours)
                if (Utils::EqualsNoCase(read.GetString(), word))
                    colour = rgb;
            control.SetForeColor(colour);
        }
    } else if (RibbonMemberIs(name, u"Tooltip")) {
        control.SetControlTipText(RibbonText(value));
    } else if (RibbonMemberIs(name, u"Visible")) {
        control.SetVisible(RibbonFlag(value));
    }
    return true;
}

// Containers -----------------------------------------------------------

bool CContainer::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    Ribbon::CFactory& factory = Ribbon::CFactory::Instance();
    Spreadsheet::Vba::ControlContainer& container = Container();
    Spreadsheet::SharedPtr<Spreadsheet::Object> made;
    if (RibbonMemberIs(name, u"AddButton")) {
        // Written out instead of using AppendRibbonControl because this wrapper needs a second
        // constructor argument, which the template does not pass.
        auto button = factory.CreateImageButton();
        if (button) {
            container.Insert(Spreadsheet::SharedPtr<Spreadsheet::Vba::Control>(button.Get()));
            made = NewRibbonObject<CButton>(*button, true);
        }
    } else if (RibbonMemberIs(name, u"AddComboBox")) {
        made = AppendRibbonControl<CComboBox>(container, factory.CreateComboBox());
    } else if (RibbonMemberIs(name, u"AddCommandButton")) {
        made = AppendRibbonControl<CCommandButton>(container, factory.CreateCommandButton());
    } else if (RibbonMemberIs(name, u"AddDropButton")) {
        made = AppendRibbonControl<CDropButton>(container, factory.CreateDropImageButton());
    } else if (RibbonMemberIs(name, u"AddLabel")) {
        made = AppendRibbonControl<CLabel>(container, factory.CreateLabel());
    } else if (RibbonMemberIs(name, u"AddSeparator")) {
        made = AppendRibbonControl<CSeparator>(container, factory.CreateSeparator());
    } else if (RibbonMemberIs(name, u"AddTextBox")) {
        made = AppendRibbonControl<CTextBox>(container, factory.CreateTextBox());
    } else if (RibbonMemberIs(name, u"Controls")) {
        auto controls = NewRibbonObject<CControls>(container);
        if (arguments.Count() == 0)
            SetRibbonResult(result, controls);
        else
            static_cast<CControls*>(controls.Get())->Invoke(u"Item", arguments, result);
        // Must return here: the result is already filled in, and the shared ending below would
        // replace it with the empty object in made.
        return true;
    } else {
        return CControl::Invoke(name, arguments, result);
    }
    SetRibbonResult(result, made);
    return true;
}

bool CTab::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    Ribbon::CFactory& factory = Ribbon::CFactory::Instance();
    if (RibbonMemberIs(name, u"AddColumn")) {
        SetRibbonResult(result, AppendRibbonControl<CColumn>(m_page, factory.CreateGroupColumn()));
    } else if (RibbonMemberIs(name, u"AddRow")) {
        SetRibbonResult(result, AppendRibbonControl<CRow>(m_page, factory.CreateGroupRow()));
    } else if (RibbonMemberIs(name, u"Remove")) {
        result.Clear();
        auto* ribbon = Spreadsheet::Cast::To<M::MultiPage>(m_page.Parent());
        // An index not below Count means the page is not among the ribbon's pages. In that case,
        // or without a MultiPage parent, Remove does nothing and still counts as handled.
        const unsigned index = ribbon ? ribbon->IndexOf(&m_page) : 0;
        if (ribbon && index < ribbon->Count())
            ribbon->RemoveAt(index);
    } else {
        return CContainer::Invoke(name, arguments, result);
    }
    return true;
}

bool CTab::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (RibbonMemberIs(name, u"Caption")) {
        result = m_page.Caption();
    } else if (RibbonMemberIs(name, u"Index")) {
        auto* ribbon = Spreadsheet::Cast::To<M::MultiPage>(m_page.Parent());
        const unsigned index = ribbon ? ribbon->IndexOf(&m_page) : 0;
        // Reported from 1, so the first page, at position 0, reads as 1. The value 0 is left free
        // to mean that the tab is in no ribbon.
        result = ribbon && index < ribbon->Count() ? static_cast<double>(index + 1) : 0.0;
    } else if (RibbonMemberIs(name, u"OnActivate")) {
        const auto* part = Ribbon::PartOf<Ribbon::CTabImpl>(&m_page);
        // The text is stored on the tab's ribbon part, not in this wrapper, so it outlives the
        // wrapper. A page without such a part reads as empty and ignores writes.
        result = part ? part->OnActivate : std::u16string();
    } else {
        return CContainer::GetProperty(name, result);
    }
    return true;
}

bool CTab::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (RibbonMemberIs(name, u"Caption")) {
        m_page.SetCaption(RibbonText(value));
    } else if (RibbonMemberIs(name, u"Index")) {
        // Zero, a fraction such as 0.5 and a number too large for 32 bits all become 0 and raise
        // the error. A negative position or one past the last tab is ignored silently instead.
        const std::int32_t n = RibbonWhole(value);
        if (n == 0)
            return RaiseRibbonError(u"Tab::Index: invalid argument"), true;
        auto* ribbon = Spreadsheet::Cast::To<M::MultiPage>(m_page.Parent());
        // Converts to the position starting at 0 that Move takes: with three tabs, 3 moves this
        // one to position 2, and 4 fails the test.
        if (ribbon && n >= 1 && static_cast<unsigned>(n) <= ribbon->Count())
            ribbon->Move(&m_page, static_cast<unsigned>(n - 1));
    } else if (RibbonMemberIs(name, u"OnActivate")) {
        if (auto* part = Ribbon::PartOf<Ribbon::CTabImpl>(&m_page))
            part->OnActivate = RibbonText(value);
    } else {
        return CContainer::SetProperty(name, value);
    }
    return true;
}

bool CGroup::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    Ribbon::CFactory& factory = Ribbon::CFactory::Instance();
    // Rows accept columns and columns accept rows, so the two alternate when nested. Asking a row
    // for AddRow matches neither test and goes to the container, which does not know that name
    // either. A tab, by contrast, offers both.
    if (m_row && RibbonMemberIs(name, u"AddColumn"))
        return SetRibbonResult(result, AppendRibbonControl<CColumn>(m_group, factory.CreateGroupColumn())), true;
    if (!m_row && RibbonMemberIs(name, u"AddRow"))
        return SetRibbonResult(result, AppendRibbonControl<CRow>(m_group, factory.CreateGroupRow())), true;
    return CContainer::Invoke(name, arguments, result);
}

bool CGroup::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Caption"))
        return CContainer::GetProperty(name, result);
    result = m_group.Caption();
    return true;
}

bool CGroup::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!RibbonMemberIs(name, u"Caption"))
        return CContainer::SetProperty(name, value);
    const _st_variant read = RibbonRead(&value);
    // Stricter than a tab's caption, where a non-string value is stored as empty text; here the
    // old caption is kept and an error raised.
    if (!read.IsString())
        return RaiseRibbonError(m_row ? u"Row::Caption: Invalid type" : u"Column::Caption: Invalid type"), true;
    m_group.SetCaption(std::u16string(read.GetString()));
    return true;
}

bool CControls::Invoke(const std::u16string& name, const Arguments& arguments, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Item"))
        return false;
    result.Clear();
    if (arguments.Count() != 1)
        return RaiseRibbonError(u"Controls::Item: Invalid number of arguments"), true;
    const _st_variant read = RibbonRead(arguments.Value(0));
    // An empty argument gives an empty result without an error, where Tabs::Item would raise one.
    if (read.IsEmpty())
        return true;
    Spreadsheet::Vba::Control* found = nullptr;
    if (read.IsNumber()) {
        // A number looks only at direct children, while a name also searches nested containers.
        // With three children, Item(3) takes children[2] and Item(4) ends in the error below, even
        // if a nested row holds more controls.
        const std::vector<Spreadsheet::Vba::Control*> children = RibbonChildren(*m_container);
        const std::int32_t n = RibbonWhole(read);
        if (n >= 1 && static_cast<std::size_t>(n) <= children.size())
            found = children[static_cast<std::size_t>(n - 1)];
    } else if (read.IsString()) {
        found = ControlByName(*m_container, read.GetString(), 0);
    }
    if (!found)
        return RaiseRibbonError(u"Controls::Item: Invalid 1-st argument."), true;
    SetRibbonResult(result, WrapControl(*found));
    return true;
}

bool CControls::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!RibbonMemberIs(name, u"Count"))
        return CObject::GetProperty(name, result);
    // Uses the same filtered list as Item, so a script can loop from 1 to Count without leaving
    // the range.
    result = static_cast<double>(RibbonChildren(*m_container).size());
    return true;
}

} // namespace Ribbon::VBE
