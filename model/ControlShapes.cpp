/*
 * Gives form controls their click, value, cast and visitor behaviour. Value and SetValue trade a
 * variant with the control's state: a flag for check boxes, a 1-based position for radio groups,
 * combos and lists, a whole number for spins and scroll bars. Check boxes and radio buttons store
 * a new state before announcing it, and stay silent when nothing changes. Each Accept starts with
 * a base's Accept, so a visitor hears a shape from general to specific. Combo events pass a guard
 * flag that keeps text the combo writes itself from being taken for typing.
 */
#include "model/ControlShapes.h"
#include "model/vba/ComboBoxImplMembers.h"

#include "foundation/Invalid.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaEvents.h"
#include "model/vba/VbaFactory.h"

#include <algorithm>
#include <cmath>

namespace Spreadsheet::Shapes {

// Shape::None stands for no kind given and becomes the plain button's code. A derived class passes
// its own code and so gets no border style from here.
Button::Button(std::int32_t kind) : Shape(kind == Shape::None ? KindCode : kind)
{
    if (Kind() == KindCode)
        SetBorderStyle(1);
}

const void* Button::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The cast to the base comes before the conversion to void*, because that base may lie at
    // another address than the Button itself.
    if (typeId == CButtonImpl::TypeId())
        return static_cast<const CButtonImpl*>(this);
    return Shape::Cast(typeId);
}

void* Button::Cast(unsigned typeId)
{
    if (typeId == TypeId())
        return this;
    if (typeId == CButtonImpl::TypeId())
        return static_cast<CButtonImpl*>(this);
    return Shape::Cast(typeId);
}

void Button::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Button::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Button::Click()
{
    Fire(EventTypes::Shape_Click);
}

void Checkbox::Accept(Visitors::Shape& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void Checkbox::Accept(Visitors::Shape& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void Checkbox::Click()
{
    // Any state but Checked turns into Checked. The change events go out before the click event,
    // so a click handler reads the new state.
    SetChecked(m_checked == Checked ? Unchecked : Checked);
    Fire(EventTypes::Shape_Click);
}

void Checkbox::SetValue(const _st_variant& value)
{
    SetChecked(value.ToBool() ? Checked : Unchecked);
}

_st_variant Checkbox::Value() const
{
    return _st_variant(m_checked == Checked);
}

void Checkbox::SetChecked(std::uint8_t state)
{
    // Also ends the loop when a change handler sets the same state again.
    if (state == m_checked)
        return;
    m_checked = state;
    Fire(EventTypes::Shape_CheckedChanged);
    OnValueChanged();
}

// A button starts as the first member of its own group, so a leader is always position 1 until
// others leave or join behind it.
RadioButton::RadioButton() : Button(KindCode), m_members{this} {}

RadioButton::~RadioButton()
{
    // The group must not keep a pointer to a button that is gone.
    if (m_leader) {
        auto& list = m_leader->m_members;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The followers of a leader that goes become leaderless, so none of them asks a dead leader
    // for its value.
    for (RadioButton* member : m_members) {
        if (member != this && member->m_leader == this)
            member->m_leader = nullptr;
    }
}

void RadioButton::Accept(Visitors::Shape& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void RadioButton::Accept(Visitors::Shape& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void RadioButton::Click()
{
    SetChecked(true);
    Fire(EventTypes::Shape_Click);
}

_st_variant RadioButton::Value() const
{
    // Members answer through the leader, so the whole group reports one value.
    if (m_leader)
        return m_leader->Value();
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i]->m_checked)
            return _st_variant(static_cast<double>(i + 1));
    }
    // No button checked gives one past the last position: 4 in a group of three, where the second
    // button checked gives 2.
    return _st_variant(static_cast<double>(m_members.size() + 1));
}

void RadioButton::SetValue(const _st_variant& value)
{
    const double position = std::trunc(value.ToDouble());
    // Written as a negated test so that NaN is refused too. 2.9 counts as 2; in a list of three, 4
    // changes nothing.
    if (!(position >= 1) || position > static_cast<double>(m_members.size()))
        return;
    RadioButton* member = m_members[static_cast<std::size_t>(position) - 1];
    if (!member->m_checked)
        member->SetChecked(true);
}

void RadioButton::SetChecked(bool on)
{
    if (on == m_checked)
        return;
    // Stored before the loop, so handlers run by the other members already see this button on.
    // Those members get false, which skips the loop, so the recursion ends after one level.
    m_checked = on;
    if (on) {
        RadioButton* leader = m_leader ? m_leader : this;
        // A copy: the handlers of the events below may change the group.
        const std::vector<RadioButton*> members = leader->m_members;
        for (RadioButton* member : members) {
            if (member != this)
                member->SetChecked(false);
        }
    }
    // Comes after the loop: the button that went off is announced before the one that went on.
    Fire(EventTypes::Shape_OptionChanged);
    OnValueChanged();
}

void RadioButton::AddGroupMember(RadioButton* button)
{
    if (!button || button == this || std::find(m_members.begin(), m_members.end(), button) != m_members.end())
        return;
    // A button belongs to one group: it leaves the one it was in.
    if (RadioButton* earlier = button->m_leader) {
        auto& list = earlier->m_members;
        list.erase(std::remove(list.begin(), list.end(), button), list.end());
    }
    // Appended last, so the positions of the earlier members stay as they were.
    m_members.push_back(button);
    button->m_leader = this;
}

DropDownButton::DropDownButton(std::int32_t kind) : Button(kind)
{
    // Button sets a border style only for its own kind code, so this class sets it for whatever
    // kind it is given.
    SetBorderStyle(1);
}

void DropDownButton::Accept(Visitors::Shape& visitor) const
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void DropDownButton::Accept(Visitors::Shape& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

Frame::Frame() : Shape(KindCode)
{
    SetBorderStyle(1);
}

void Frame::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Frame::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

Spin::Spin() : SpinButtonImpl<Shape>(KindCode)
{
    SetBorderStyle(1);
}

void Spin::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Spin::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Spin::SetValue(const _st_variant& value)
{
    // Text and other non-numbers are ignored here, while Scroll::SetValue converts whatever it
    // gets.
    if (!value.IsNumber())
        return;
    const double number = std::trunc(value.ToDouble());
    // The range is tested before the cast, since converting a double outside the target's range is
    // undefined. -0.5 truncates to zero and is accepted; 4294967295 is the last value that fits.
    if (number >= 0 && number <= 4294967295.0)
        SetSpinValue(static_cast<std::uint32_t>(number));
}

_st_variant Spin::Value() const
{
    return _st_variant(static_cast<double>(SpinValue()));
}

void Spin::OnValueNotify()
{
    // A spin announces itself under the scroll bar's event type, so listeners for that type hear
    // both.
    Sender().FireEvent(Vba::Events::BaseData(Vba::EventTypes::Scrollbar_ValueChanged, this));
}

} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Shapes {

namespace {

// The truncated number of a value, or none for anything that is not a
// number within the range of positions.
std::uint32_t Position(const _st_variant& value)
{
    if (!value.IsNumber())
        return Utils::Invalid<std::uint32_t>;
    const double number = std::trunc(value.ToDouble());
    // NaN fails the first test and gives none. 3.7 gives 3 and -0.4 gives 0; the upper bound is
    // exclusive, unlike in Spin::SetValue.
    if (!(number >= 0) || number >= 4294967295.0)
        return Utils::Invalid<std::uint32_t>;
    return static_cast<std::uint32_t>(number);
}

} // namespace

namespace combo_shape_detail {

bool IsTypedText(Vba::Controls::ComboBoxImpl<Shape>& combo, const EventService::CEvent& event)
{
    if (event.GetId() != Vba::EventTypes::TextBox_TextChanged)
        return false;
    const auto* base = dynamic_cast<const Vba::Events::Base*>(&event);
    // The sender is tested for null first; otherwise an event without a sender would match a combo
    // without an edit part.
    return base && base->Sender() && base->Sender() == combo.EditPart();
}

// The text a user typed selects the first row whose text equals it, letter
// case and all; other text clears the selection and stays. Answers whether
// nothing is selected afterwards. Text the combo puts in its edit part
// itself (following its selection) comes while `following` is set.
bool FollowTypedText(Vba::Controls::ComboBoxImpl<Shape>& combo, const EventService::CEvent& event, bool& following)
{
    if (following || !IsTypedText(combo, event))
        return false;
    // Selecting a row can write its text to the edit part, which would come back here as typing;
    // the flag stops that round.
    following = true;
    combo.SelectByText(combo.Text(), true);
    following = false;
    // True makes the callers run OnTextChanged, for text that matches no row.
    return combo.Rows()->SelectedItem() == nullptr;
}

} // namespace combo_shape_detail

ComboBox::ComboBox() : ComboBoxImpl<Shape>(KindCode)
{
    SetBorderStyle(1);
    // Virtual hooks called during this constructor reach ComboBox's overrides, not those of a
    // class derived from it.
    SetDisplayStyle(7);
}

void ComboBox::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void ComboBox::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

_st_variant ComboBox::Value() const
{
    if (ActiveX())
        return ComboBoxImpl::Value();
    const std::uint32_t index = Rows()->ListIndex();
    // Row index 0 gives 1 and no selection gives 0, as an index at or past the row count means
    // none.
    return _st_variant(index < Rows()->Count() ? static_cast<double>(index) + 1 : 0.0);
}

void ComboBox::SetValue(const _st_variant& value)
{
    if (ActiveX()) {
        ComboBoxImpl::SetValue(value);
        return;
    }
    const std::uint32_t n = Position(value);
    // Zero, non-numbers and positions past the last row leave the selection alone; 3 selects index
    // 2.
    if (n >= 1 && n <= Rows()->Count())
        Rows()->SetListIndex(n - 1);
}

void ComboBox::OnEventFired(const EventService::CEvent& event)
{
    if (combo_shape_detail::FollowTypedText(*this, event, m_following))
        OnTextChanged();
    // The earlier value is put back rather than false, because this call may be nested in one that
    // still needs the flag set. While the base handles the event, edit text it writes is not taken
    // for typing.
    const bool was = m_following;
    m_following = true;
    ComboBoxImpl::OnEventFired(event);
    m_following = was;
}

void ComboBox::OnDisplayStyleChanged()
{
    // The edit part is made only once there is a drop list.
    if (!DropList())
        return;
    // Style 7 takes control kind 21 and other styles 23. The local pointer lets go on return, so
    // the control lives on by references held elsewhere.
    auto edit = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(DisplayStyle() == 7 ? 21 : 23));
    if (edit)
        SetEditPart(edit.Get());
}

void ComboBox::OnSetTextBox()
{
    ComboBoxImpl::OnSetTextBox();
    LayoutDropList();
}

void ComboBox::OnSizeChanged()
{
    ComboBoxImpl::OnSizeChanged();
    LayoutDropList();
}

void ComboBox::OnPositionChanged()
{
    ComboBoxImpl::OnPositionChanged();
    LayoutDropList();
}

void ComboBox::LayoutDropList()
{
    if (Vba::Controls::List* list = DropList()) {
        // Shifts the list by one line width from the shape's corner: with Left 100 and width 1 it
        // starts at 101. Size, position and edit part hooks all come here after their base has
        // run.
        const int b = Defaults::LineWidth();
        list->SetPosition(Left() + b, Top() + b);
    }
}

DataSelection::DataSelection() : ComboBoxImpl<Shape>(KindCode)
{
    SetBorderStyle(1);
}

void DataSelection::OnEventFired(const EventService::CEvent& event)
{
    // Works in the same order as ComboBox::OnEventFired: typed text first, then the base with the
    // flag set.
    if (combo_shape_detail::FollowTypedText(*this, event, m_following))
        OnTextChanged();
    const bool was = m_following;
    m_following = true;
    ComboBoxImpl::OnEventFired(event);
    m_following = was;
}

void DataSelection::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void DataSelection::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

ListControl::ListControl() : ListImpl<Shape>(KindCode)
{
    SetBorderStyle(1);
    // Changes of the rows reach the control through this subscription; it is skipped when there
    // are no rows.
    if (Rows())
        Subscribe(&Rows()->Sender());
}

const void* ListControl::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == Vba::Controls::ListData::TypeId())
        return static_cast<const Vba::Controls::ListData*>(this);
    return ListImpl<Shape>::Cast(typeId);
}

void* ListControl::Cast(unsigned typeId)
{
    // Forwards to the const form, so the type tests stand in one place. Dropping const is sound
    // because this object is not const.
    return const_cast<void*>(static_cast<const ListControl*>(this)->Cast(typeId));
}

void ListControl::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void ListControl::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

_st_variant ListControl::Value() const
{
    const auto* rows = Rows();
    // No selection gives an empty variant, not the 0 of ComboBox; SetValue takes that empty value
    // back as a cleared selection.
    if (!rows || rows->ListIndex() >= rows->Count())
        return _st_variant();
    return _st_variant(static_cast<double>(rows->ListIndex()) + 1);
}

void ListControl::SetValue(const _st_variant& value)
{
    auto* rows = Rows();
    if (!rows)
        return;
    if (value.IsEmpty()) {
        rows->SetListIndex(Vba::Controls::ListItems::None);
        return;
    }
    const std::uint32_t n = Position(value);
    // Non-numbers and positions past the end keep the selection, while 0 clears it: with five
    // rows, 5 selects index 4 and 6 does nothing.
    if (n == Utils::Invalid<std::uint32_t> || n > rows->Count())
        return;
    rows->SetListIndex(n == 0 ? Vba::Controls::ListItems::None : n - 1);
}

void Scroll::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Scroll::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Scroll::SetValue(const _st_variant& value)
{
    const double number = std::trunc(value.ToDouble());
    // A NaN fails both comparisons and leaves the scroll value as it was.
    if (number >= 0 && number <= 4294967295.0)
        SetScrollValue(static_cast<std::uint32_t>(number));
}

_st_variant Scroll::Value() const
{
    return _st_variant(static_cast<double>(ScrollValue()));
}

const void* Image::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == ImageImpl::TypeId())
        return static_cast<const ImageImpl*>(this);
    return Shape::Cast(typeId);
}

void* Image::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const Image*>(this)->Cast(typeId));
}

void Image::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Image::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Vba::Controls {

// The shape form's members that other files call; its virtual members come
// with its virtual table. Naming them one by one keeps the copy constructor,
// which a shape cannot have, from being instantiated.
using ShapeComboBox = ComboBoxImpl<Spreadsheet::Shapes::Shape>;
// A non-virtual member newly called from another file needs its own line here, or that call may
// not link. The bodies must be visible at this point, hence the include of ComboBoxImplMembers.h.
template ShapeComboBox::ComboBoxImpl(std::int32_t);
template void ShapeComboBox::SetRows(ListItems*);
template void ShapeComboBox::SetColumns(Columns*);
template void ShapeComboBox::SetDropList(List*);
template void ShapeComboBox::SetEditPart(Control*);
template std::u16string ShapeComboBox::Text() const;
template void ShapeComboBox::SelectByText(const std::u16string&, bool);
template void ShapeComboBox::LayoutEditPart();

} // namespace Spreadsheet::Vba::Controls
