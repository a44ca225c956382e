/*
 * Gives the four button kinds their values, clicks and events on top of one shared button. What
 * counts as the value differs by kind: the caption, the pushed state, a three-way number or a
 * yes/no, and SetValue and Value convert to and from it. A change of value runs OnValueChanged
 * before the event that reports it is fired. Choosing an option button also reaches through the
 * parent container to clear its siblings.
 */
#include "model/vba/Buttons.h"

#include "model/vba/AssignIfChanged.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/VbaEvents.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

constexpr std::int32_t CommandButtonKind = 17;
constexpr std::int32_t ToggleButtonKind = 28;
constexpr std::int32_t CheckboxKind = 26;
constexpr std::int32_t OptionButtonKind = 27;

} // namespace

// --- Button ---

Button::Button()
    : Button(CommandButtonKind)
{
}

// Border style 1 is set for the command button alone; the kinds built on this constructor keep the
// style that Control gave them.
Button::Button(std::int32_t kind)
    : Control(kind)
{
    if (kind == CommandButtonKind)
        SetBorderStyle(1);
}

Button::Button(const Button& other) = default;

// The part classes are further bases and lie at other addresses inside the object. Since the
// result is a bare void pointer, the static_cast must shift it to the requested base first;
// returning this for them would hand out a wrong address.
const void* Button::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == CButtonImpl::TypeId())
        return static_cast<const CButtonImpl*>(this);
    if (typeId == ControlWithAlignment::TypeId())
        return static_cast<const ControlWithAlignment*>(this);
    if (typeId == ControlWithCaption::TypeId())
        return static_cast<const ControlWithCaption*>(this);
    return Control::Cast(typeId);
}

// Reuses the const lookup so that the list of bases is written once. The inner call is virtual: on
// a toggle button it goes through ToggleButton's const Cast and ends in the const one above.
void* Button::Cast(std::uint32_t typeId)
{
    return const_cast<void*>(static_cast<const Button*>(this)->Cast(typeId));
}

// Base first, then this class, so a visitor sees the object from general to specific. The overload
// of Visit is picked by the static type of *this, which is why each visited class repeats these
// lines.
void Button::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Button::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Button::Clone() const
{
    return new Button(*this);
}

void Button::SetValue(const _st_variant& value)
{
    SetCaption(value.Type() == VariantType::String ? std::u16string(value.GetString()) : std::u16string());
}

_st_variant Button::Value() const
{
    return _st_variant(Caption());
}

void Button::OnClick()
{
    Fire(Control_Click);
}

void Button::SetDefault(bool isDefault) { if (AssignIfChanged(m_default, isDefault)) MarkModified(); }
void Button::SetCancel(bool cancel) { if (AssignIfChanged(m_cancel, cancel)) MarkModified(); }
void Button::SetPicturePosition(std::uint32_t position) { if (AssignIfChanged(m_picturePosition, position)) MarkModified(); }

// The caption is this button's value, hence OnValueChanged. The OnCaptionUpdated hook runs before
// the event, so a derived class has adjusted itself by the time receivers look.
void Button::OnCaptionChanged()
{
    OnValueChanged();
    OnCaptionUpdated();
    MarkModified();
    Fire(Control_CaptionChanged);
}

void Button::OnAlignmentChanged()
{
    MarkModified();
}

void Button::OnPushedChanged()
{
    Fire(Button_PushedChanged);
}

void Button::OnToggleChanged()
{
    Fire(Button_ToggleChanged);
}

// --- ToggleButton ---

ToggleButton::ToggleButton()
    : Button(ToggleButtonKind)
{
    // A click flips its pushed state instead of holding it.
    SetToggle(true);
}

const void* ToggleButton::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : Button::Cast(typeId);
}

void* ToggleButton::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : Button::Cast(typeId);
}

void ToggleButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void ToggleButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

Control* ToggleButton::Clone() const
{
    return new ToggleButton(*this);
}

void ToggleButton::SetValue(const _st_variant& value)
{
    SetPushed(value.ToBool());
}

_st_variant ToggleButton::Value() const
{
    return _st_variant(Pushed());
}

void ToggleButton::OnCaptionChanged()
{
    // The caption is not the value here: no cell write.
    OnCaptionUpdated();
    MarkModified();
    Fire(Control_CaptionChanged);
}

// The pushed state is the value here, so OnValueChanged runs first and the base then fires
// Button_PushedChanged.
void ToggleButton::OnPushedChanged()
{
    OnValueChanged();
    Button::OnPushedChanged();
}

// --- ChoiceButton ---

ChoiceButton::ChoiceButton(std::int32_t kind, std::uint8_t alignment)
    : Button(kind)
    , m_alignment(alignment)
{
    SetIntegralHeight(true);
}

void ChoiceButton::SetMultiSelect(std::uint8_t multiSelect) { if (AssignIfChanged(m_multiSelect, multiSelect)) MarkModified(); }
void ChoiceButton::SetGroupName(const std::u16string& name) { if (AssignIfChanged(m_groupName, name)) MarkModified(); }

// --- Checkbox ---

Checkbox::Checkbox()
    : ChoiceButton(CheckboxKind, 1)
{
}

// Continues from Button directly, so a visitor gets no separate visit for the shared ChoiceButton
// layer.
void Checkbox::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void Checkbox::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

Control* Checkbox::Clone() const
{
    return new Checkbox(*this);
}

// The fraction is dropped before comparing: 0.9 and -0.5 give unchecked, 2.7 gives mixed, and -1
// gives checked.
void Checkbox::SetValue(const _st_variant& value)
{
    const double number = std::trunc(value.ToDouble());
    if (number == 0)
        SetState(Unchecked);
    else if (number == 2)
        SetState(Mixed);
    else
        SetState(Checked);
}

_st_variant Checkbox::Value() const
{
    return _st_variant(static_cast<double>(m_value));
}

void Checkbox::SetState(std::uint8_t value)
{
    // Folded before the comparison below, so that 7 on a box already checked counts as no change
    // and fires nothing.
    if (value > Mixed)
        value = Checked;
    if (!AssignIfChanged(m_value, value))
        return;
    // A bound cell follows the box before anyone hears of the change.
    OnValueChanged();
    Fire(Checkbox_ValueChanged);
}

// A mixed box becomes checked, and a click does not lead to the mixed state. The new state is
// stored and announced before Control_Click, so click handlers read the new value.
void Checkbox::OnClick()
{
    SetState(m_value == Checked ? Unchecked : Checked);
    Fire(Control_Click);
}

// --- OptionButton ---

OptionButton::OptionButton()
    : ChoiceButton(OptionButtonKind, 0)
{
}

void OptionButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void OptionButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

Control* OptionButton::Clone() const
{
    return new OptionButton(*this);
}

void OptionButton::SetValue(const _st_variant& value)
{
    SetChecked(value.ToBool());
}

_st_variant OptionButton::Value() const
{
    return _st_variant(m_value);
}

// With A chosen, SetChecked(true) on B stores true in B, then clears A, which reports its own
// change, and only then does B report. Clearing passes false, which skips the sibling loop, so the
// calls do not go back and forth.
void OptionButton::SetChecked(bool checked)
{
    if (!AssignIfChanged(m_value, checked))
        return;
    if (checked) {
        // The group is the parent container, whatever the group name. A button without a parent
        // just changes itself.
        if (ControlContainer* parent = Parent()) {
            // Hold the siblings: a receiver may rearrange the container.
            for (std::uint32_t i = 0; i < parent->Count(); ++i) {
                const Spreadsheet::SharedPtr<Control> sibling = parent->Item(i);
                if (!sibling || sibling.Get() == this || sibling->Kind() != OptionButtonKind)
                    continue;
                // Option buttons have no type identifier for Cast to find, so the kind filters
                // first and dynamic_cast then yields the class.
                if (auto* option = dynamic_cast<OptionButton*>(sibling.Get()))
                    option->SetChecked(false);
            }
        }
        // Fired for a choice made through SetValue as well as by a click; OnClick therefore fires
        // none of its own.
        Fire(Control_Click);
    }
    OnValueChanged();
    Fire(OptionButton_ValueChanged);
}

void OptionButton::OnClick()
{
    SetChecked(!m_value);
}

} // namespace Spreadsheet::Vba::Controls
