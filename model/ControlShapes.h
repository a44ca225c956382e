#pragma once
// Form controls placed directly on a sheet: shapes that also carry the
// behaviour part of the matching user-form control, with a value that VBA
// and the linked cell see.

#include "model/Shape.h"
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ControlParts.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ScrollControls.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet::Shapes {

class Button : public Shape, public Vba::Controls::CButtonImpl {
public:
    static constexpr std::int32_t KindCode = 1;
    // The none kind (all ones) becomes a plain button.
    explicit Button(std::int32_t kind = KindCode);
    static unsigned TypeId() { return Cast::TypeIdOf<Button>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // Sends Shape_Click.
    void Click() override;
    // A click of the drawn button is the shape's click.
    void OnClick() override { Click(); }
};

class Checkbox : public Button {
public:
    static constexpr std::int32_t KindCode = 3;
    enum State : std::uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };
    Checkbox() : Button(KindCode) {}
    static unsigned TypeId() { return Cast::TypeIdOf<Checkbox>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // A checked box unchecks; an unchecked or mixed one checks.
    void Click() override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    std::uint8_t CheckedState() const { return m_checked; }
    // Sends Shape_CheckedChanged, then Shape_ValueChanged.
    void SetChecked(std::uint8_t state);

private:
    std::uint8_t m_checked = Unchecked;
};

// The first option button of a group leads it and lists the members, itself
// first; the others point to their leader.
class RadioButton : public Button {
public:
    static constexpr std::int32_t KindCode = 19;
    RadioButton();
    ~RadioButton() override;
    static unsigned TypeId() { return Cast::TypeIdOf<RadioButton>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    void Click() override;
    // The position (from 1) of the group's checked button; the member count
    // plus 1 when none is checked.
    _st_variant Value() const override;
    // Switches on the member at the position (from 1) of the own list.
    void SetValue(const _st_variant& value) override;

    bool IsChecked() const { return m_checked; }
    // Switching on switches the group's other buttons off.
    void SetChecked(bool on);
    RadioButton* Leader() const { return m_leader; }
    const std::vector<RadioButton*>& Members() const { return m_members; }
    // Called on the leader.
    void AddGroupMember(RadioButton* button);

private:
    bool m_checked = false;
    RadioButton* m_leader = nullptr;          // not counted
    std::vector<RadioButton*> m_members;      // not counted
};

// The base of the table filter buttons.
class DropDownButton : public Button {
public:
    explicit DropDownButton(std::int32_t kind);
    static unsigned TypeId() { return Cast::TypeIdOf<DropDownButton>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Button::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
};

// A group box.
class Frame : public Shape {
public:
    static constexpr std::int32_t KindCode = 8;
    Frame();
    static unsigned TypeId() { return Cast::TypeIdOf<Frame>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
};

class Spin : public Vba::Controls::SpinButtonImpl<Shape> {
public:
    static constexpr std::int32_t KindCode = 21;
    Spin();
    static unsigned TypeId() { return Cast::TypeIdOf<Spin>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // Only a number, truncated, sets the position.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

protected:
    // Sends Scrollbar_ValueChanged (property changes send
    // SpinButton_PropertyChanged).
    void OnValueNotify() override;
};

// A drop-down list on a sheet. Unless it is an ActiveX control its value is
// the selected position from 1.
class ComboBox : public Vba::Controls::ComboBoxImpl<Shape> {
public:
    static constexpr std::int32_t KindCode = 4;
    ComboBox();
    static unsigned TypeId() { return Cast::TypeIdOf<ComboBox>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ComboBoxImpl::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ComboBoxImpl::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // The selected position plus 1; 0 with nothing selected.
    _st_variant Value() const override;
    // Only a number: n selects position n - 1 when 1 <= n <= the row count.
    void SetValue(const _st_variant& value) override;
    // Typed text selects the row whose text it is exactly.
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    // A label edit part for a drop-down list only, a text box otherwise.
    void OnDisplayStyleChanged() override;
    void OnSetTextBox() override;
    void OnSizeChanged() override;
    void OnPositionChanged() override;

private:
    // The drop list opens a thin line across and down from the shape.
    void LayoutDropList();

    bool m_following = false;
};

// The drop-down list that picks a cell's value from its allowed values.
class DataSelection : public Vba::Controls::ComboBoxImpl<Shape> {
public:
    static constexpr std::int32_t KindCode = 6;
    DataSelection();
    static unsigned TypeId() { return Cast::TypeIdOf<DataSelection>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ComboBoxImpl::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ComboBoxImpl::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;

    // Stored and copied as the file gives it.
    std::int32_t Option() const { return m_option; }
    void SetOption(std::int32_t option) { m_option = option; }
    // Typed text selects the row whose text it is exactly.
    void OnEventFired(const EventService::CEvent& event) override;

private:
    std::int32_t m_option = 0;
    bool m_following = false;
};

// A list box on a sheet.
class ListControl : public Vba::Controls::ListImpl<Shape> {
public:
    static constexpr std::int32_t KindCode = 17;
    ListControl();
    static unsigned TypeId() { return Cast::TypeIdOf<ListControl>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // The selected position plus 1; empty with nothing selected.
    _st_variant Value() const override;
    // A number n selects position n - 1 (0 clears); the empty value clears.
    void SetValue(const _st_variant& value) override;
};

class Scroll : public Vba::Controls::ScrollbarImpl<Shape> {
public:
    static constexpr std::int32_t KindCode = 20;
    Scroll() : ScrollbarImpl<Shape>(KindCode) {}
    static unsigned TypeId() { return Cast::TypeIdOf<Scroll>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    // Any value as a number, truncated, sets the position.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

protected:
    // Sends Shape_Scroll.
    void OnValueNotify() override { Fire(EventTypes::Shape_Scroll); }
};

// A picture on a sheet.
class Image : public Clickable<Shape>, public Vba::Controls::ImageImpl {
public:
    static constexpr std::int32_t KindCode = 9;
    Image() : Clickable<Shape>(KindCode) {}
    static unsigned TypeId() { return Cast::TypeIdOf<Image>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
};

} // namespace Spreadsheet::Shapes
