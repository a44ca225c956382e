/*
 * Gives form controls their common and per-kind VBA members, as free functions that take the
 * control, a member name and a value or arguments. The Get, Set and Invoke functions return false
 * for a name they do not know, so a caller can try the next one. True says only that the name was
 * recognised: a bad value may have raised an error or been dropped. Positions and sizes are kept
 * in thousandths of an inch and shown to VBA in points, so they are converted in both directions.
 */
#include "vba/objects/FormControl.h"
#include "vba/objects/FormControlItems.h"

#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/Units.h"

#include <cmath>

namespace VBE::FormControlMembers {

namespace form_control_members_detail {

namespace VC = Spreadsheet::Vba::Controls;

void RaiseMemberError(const std::u16string& message)
{
    CEngine::Instance().RaiseError(message, nullptr, 95);
}

// The value a member reads from: references and objects followed.
_st_variant Resolved(const _st_variant& value) { return ResolveValue(&value, true); }

// A string value's text; any other value gives the empty text.
std::u16string StringOf(const _st_variant& value)
{
    // Resolving first lets a reference to a string count as a string.
    const _st_variant resolved = Resolved(value);
    return resolved.IsString() ? std::u16string(resolved.GetString()) : std::u16string();
}

// The value as a whole number, truncated toward zero; false beyond the
// 32-bit range, where a position or size would wrap into another one.
bool WholeNumber(const _st_variant& value, std::int32_t& number)
{
    const double truncated = std::trunc(Resolved(value).ToDouble());
    // The negated test also turns NaN away. On false, number keeps its old value, so callers must
    // check the return before using it.
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0))
        return false;
    number = static_cast<std::int32_t>(truncated);
    return true;
}

// 1000 units, one inch, give 72 points, and 500 units give 36.
double PointsOf(std::int32_t units) { return Utils::MulDiv(units, 72, 1000); }

// Points written by VBA in thousandths of an inch; raises beyond 32 bits.
bool UnitsOf(const _st_variant& value, const char16_t* member, std::int32_t& units)
{
    // The points lose their fraction before the conversion: 36.9 becomes 36 and then 500 units. On
    // failure the error is raised here and units stays unchanged, so callers only have to skip
    // their setter.
    std::int32_t points = 0;
    if (!WholeNumber(value, points)) {
        RaiseMemberError(std::u16string(u"Control::") + member + u": Invalid value");
        return false;
    }
    units = Utils::MulDiv(points, 1000, 72);
    return true;
}

} // namespace form_control_members_detail

using namespace form_control_members_detail;

bool IsName(const std::u16string& name, std::u16string_view expected) { return Utils::EqualsNoCase(name, expected); }

bool InvokeCommon(Spreadsheet::Vba::Control& control, const std::u16string& name)
{
    if (!IsName(name, u"SetFocus"))
        return false;
    control.SetFocus();
    return true;
}

bool GetCommon(const Spreadsheet::Vba::Control& control, const std::u16string& name, _st_variant& result)
{
    // Top is negated because the model keeps it with the opposite sign: a stored -500 reads as 36
    // points. SetCommon negates again on writing, and the two must stay in step.
    if (IsName(name, u"ControlSource"))
        result = _st_variant(control.ControlSource());
    else if (IsName(name, u"Enabled"))
        result = _st_variant(control.Enabled());
    else if (IsName(name, u"Height"))
        result = _st_variant(PointsOf(control.Height()));
    else if (IsName(name, u"Left"))
        result = _st_variant(PointsOf(control.Left()));
    else if (IsName(name, u"Name"))
        result = _st_variant(control.Name());
    else if (IsName(name, u"RowSource"))
        result = _st_variant(control.RowSource());
    else if (IsName(name, u"Top"))
        result = _st_variant(-PointsOf(control.Top()));
    else if (IsName(name, u"Value"))
        result = control.Value();
    else if (IsName(name, u"Width"))
        result = _st_variant(PointsOf(control.Width()));
    else if (IsName(name, u"Visible"))
        result = _st_variant(control.Visible());
    else
        return false;
    return true;
}

bool SetCommon(Spreadsheet::Vba::Control& control, const std::u16string& name, const _st_variant& value)
{
    // Filled only by a successful UnitsOf, so each setter below runs only behind its check. After
    // a failure the function still returns true, as the name was known and the error is already
    // raised.
    std::int32_t units = 0;
    if (IsName(name, u"ControlSource")) {
        control.SetControlSource(StringOf(value));
    } else if (IsName(name, u"Enabled")) {
        control.SetEnabled(Resolved(value).ToBool());
    } else if (IsName(name, u"Left")) {
        if (UnitsOf(value, u"Left", units))
            control.SetLeft(units);
    } else if (IsName(name, u"Height")) {
        if (UnitsOf(value, u"Height", units))
            control.SetHeight(units);
    } else if (IsName(name, u"RowSource")) {
        control.SetRowSource(StringOf(value));
    } else if (IsName(name, u"Top")) {
        // 72 points become 1000 units and are stored as -1000, the reverse of the reading in
        // GetCommon.
        if (UnitsOf(value, u"Top", units))
            control.SetTop(-units);
    } else if (IsName(name, u"Value")) {
        control.SetValue(Resolved(value));
    } else if (IsName(name, u"Visible")) {
        control.SetVisible(Resolved(value).ToBool());
    } else if (IsName(name, u"Width")) {
        if (UnitsOf(value, u"Width", units))
            control.SetWidth(units);
    } else {
        // Name ends up here too: GetCommon reads it, but there is no branch that writes it.
        return false;
    }
    return true;
}

Spreadsheet::Vba::Control* FindControl(const Spreadsheet::Vba::ControlContainer& container, std::u16string_view name)
{
    // Searches depth first: a child's own name, then everything inside that child, then its next
    // sibling. With duplicate names the first in this order wins. The container passed in is not
    // compared itself.
    for (std::uint32_t i = 0; i < container.Count(); ++i) {
        Spreadsheet::Vba::Control* child = container.Item(i).Get();
        // A slot may hold no control and is passed over.
        if (!child)
            continue;
        if (Utils::EqualsNoCase(child->Name(), name))
            return child;
        if (const auto* inner = Spreadsheet::Cast::To<Spreadsheet::Vba::ControlContainer>(child))
            if (Spreadsheet::Vba::Control* found = FindControl(*inner, name))
                return found;
    }
    return nullptr;
}

bool InvokeContainer(Spreadsheet::Vba::ControlContainer& container, const std::u16string& name,
                     const CArguments& arguments, _st_variant& result)
{
    if (!IsName(name, u"Controls"))
        return false;
    auto controls = Spreadsheet::SharedPtr<CFormControls>::Adopt(new CFormControls(&container));
    if (arguments.Count() == 0) {
        // The local pointer gives up its hold on return, so the result is told to keep its own
        // reference.
        result.SetObject(controls.Get(), true);
        return true;
    }
    // Controls(x) is answered as Controls.Item(x), so index and name lookup stay in CFormControls.
    return controls->Invoke(u"Item", arguments, result);
}

bool GetCaption(const VC::ControlWithCaption& control, const std::u16string& name, _st_variant& result)
{
    if (!IsName(name, u"Caption"))
        return false;
    result = _st_variant(control.Caption());
    return true;
}

bool SetCaption(VC::ControlWithCaption& control, const std::u16string& name, const _st_variant& value)
{
    if (!IsName(name, u"Caption"))
        return false;
    // A value that is not a string clears the caption, since StringOf gives the empty text for it.
    control.SetCaption(StringOf(value));
    return true;
}

bool GetCheckbox(const VC::Checkbox& box, const std::u16string& name, _st_variant& result)
{
    // A state other than Checked reads as False.
    if (IsName(name, u"TypeName"))
        result = _st_variant(u"Checkbox");
    else if (IsName(name, u"Value"))
        result = _st_variant(box.State() == VC::Checkbox::Checked);
    else
        return false;
    return true;
}

bool SetCheckbox(VC::Checkbox& box, const std::u16string& name, const _st_variant& value)
{
    if (!IsName(name, u"Value"))
        return false;
    // The value is reduced to 1 or 0 before it reaches the model, so writing 5 has the same effect
    // as writing True.
    box.SetValue(_st_variant(Resolved(value).ToBool() ? 1.0 : 0.0));
    return true;
}

bool GetTextBox(const VC::TextBox& box, const std::u16string& name, _st_variant& result)
{
    // Text and Value are two names for the same text, here and in SetTextBox.
    if (IsName(name, u"TypeName"))
        result = _st_variant(u"TextBox");
    else if (IsName(name, u"Text") || IsName(name, u"Value"))
        result = _st_variant(box.Text());
    else
        return false;
    return true;
}

bool SetTextBox(VC::TextBox& box, const std::u16string& name, const _st_variant& value)
{
    if (!IsName(name, u"Value") && !IsName(name, u"Text"))
        return false;
    box.SetText(ToString(&value));
    return true;
}

bool GetScrollbar(const VC::Scrollbar& bar, const std::u16string& name, _st_variant& result)
{
    // Value is not answered here, although SetScrollbar takes it as a second name for Position;
    // reading it returns false and is left to the caller.
    if (IsName(name, u"Min"))
        result = _st_variant(static_cast<double>(bar.Min()));
    else if (IsName(name, u"Max"))
        result = _st_variant(static_cast<double>(bar.Max()));
    else if (IsName(name, u"Position"))
        result = _st_variant(static_cast<double>(bar.ScrollValue()));
    else if (IsName(name, u"SmallChange"))
        result = _st_variant(static_cast<double>(bar.SmallChange()));
    else if (IsName(name, u"LargeChange"))
        result = _st_variant(static_cast<double>(bar.LargeChange()));
    else if (IsName(name, u"ProportionalThumb"))
        result = _st_variant(bar.ProportionalThumb());
    else if (IsName(name, u"TypeName"))
        result = _st_variant(u"Scrollbar");
    else
        return false;
    return true;
}

bool SetScrollbar(VC::Scrollbar& bar, const std::u16string& name, const _st_variant& value)
{
    // Handled before the numeric members because it is read as a truth value and must not pass
    // through WholeNumber.
    if (IsName(name, u"ProportionalThumb")) {
        bar.SetProportionalThumb(Resolved(value).ToBool());
        return true;
    }
    // The name is settled before the value is converted. Otherwise an unknown name with an
    // unusable number would return true below and never reach the caller's other handlers.
    const bool known = IsName(name, u"Min") || IsName(name, u"Max") || IsName(name, u"Position") ||
                       IsName(name, u"Value") || IsName(name, u"SmallChange") || IsName(name, u"LargeChange");
    if (!known)
        return false;
    std::int32_t number = 0;
    // A number beyond 32 bits is dropped without an error, unlike in UnitsOf, and the scroll bar
    // keeps its setting.
    if (!WholeNumber(value, number))
        return true;
    // The model keeps positions unsigned: -1 is its all-ones value.
    const auto position = static_cast<std::uint32_t>(number);
    // The two change steps take the signed number, the rest the unsigned position. The last branch
    // serves both Position and Value, which is sure only because the names were checked above.
    if (IsName(name, u"Min"))
        bar.SetMin(position);
    else if (IsName(name, u"Max"))
        bar.SetMax(position);
    else if (IsName(name, u"SmallChange"))
        bar.SetSmallChange(number);
    else if (IsName(name, u"LargeChange"))
        bar.SetLargeChange(number);
    else
        bar.SetScrollValue(position);
    return true;
}

bool InvokePages(VC::MultiPage& pages, const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (!IsName(name, u"Pages"))
        return false;
    if (arguments.Count() != 1) {
        RaiseMemberError(u"MultiPage::Pages: Invalid number of arguments");
        return true;
    }
    // The type of the resolved argument decides the lookup: a number picks a page by place, a
    // string by name.
    const _st_variant index = ResolveValue(arguments.Value(0), true);
    if (index.IsNumber()) {
        const double number = std::trunc(index.ToDouble());
        // Pages count from zero: with three pages, 0 to 2 are valid and 2.9 means 2. A number
        // outside that range leaves the result untouched without an error, whereas an unknown name
        // raises one. The test must precede the cast to an unsigned type.
        if (number >= 0 && number < pages.Count())
            if (Spreadsheet::Vba::Control* page = pages.Item(static_cast<std::uint32_t>(number)).Get())
                result.SetObject(page, true);
        return true;
    }
    if (index.IsString()) {
        // FindControl also looks inside the pages, so the name may match a control nested in a
        // page.
        if (Spreadsheet::Vba::Control* control = FindControl(pages, index.GetString()))
            result.SetObject(control, true);
        else
            RaiseMemberError(u"MultiPage::Pages: Invalid name");
        return true;
    }
    RaiseMemberError(u"MultiPage::Pages: Invalid type");
    return true;
}

} // namespace VBE::FormControlMembers
