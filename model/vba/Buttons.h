#pragma once
// The button family: command button (kind 17), toggle button (28), check box
// (26) and option button (27).

#include "model/vba/Control.h"
#include "model/vba/ControlParts.h"

namespace Spreadsheet::Vba::Controls {

class Button : public Control, public CButtonImpl, public ControlWithAlignment, public ControlWithCaption {
public:
    Button();
    Button(const Button& other);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Button>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The caption; a string value becomes the caption, anything else clears it.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    void OnClick() override;

    bool Default() const { return m_default; }
    bool Cancel() const { return m_cancel; }
    std::uint32_t PicturePosition() const { return m_picturePosition; }
    void SetDefault(bool isDefault);
    void SetCancel(bool cancel);
    void SetPicturePosition(std::uint32_t position);

protected:
    // For the kinds built on the button.
    explicit Button(std::int32_t kind);

    virtual void OnCaptionUpdated() {}
    void OnCaptionChanged() override;
    void OnAlignmentChanged() override;
    void OnPushedChanged() override;
    void OnToggleChanged() override;

private:
    bool m_default = false;
    bool m_cancel = false;
    std::uint32_t m_picturePosition = 0x00070001;
};

// Its value is its pressed state, so that a bound cell follows the button.
class ToggleButton : public Button {
public:
    ToggleButton();
    ToggleButton(const ToggleButton& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ToggleButton>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

protected:
    void OnCaptionChanged() override;
    void OnPushedChanged() override;
};

// What check boxes and option buttons share. Neither has a type identifier of
// its own: they cast as buttons and are told apart by Kind.
class ChoiceButton : public Button {
public:
    std::uint8_t MultiSelect() const { return m_multiSelect; }
    std::uint8_t Alignment() const { return m_alignment; }
    const std::u16string& GroupName() const { return m_groupName; }
    void SetMultiSelect(std::uint8_t multiSelect);
    void SetGroupName(const std::u16string& name);
    void LoadAlignment(std::uint8_t alignment) { m_alignment = alignment; }

protected:
    ChoiceButton(std::int32_t kind, std::uint8_t alignment);

private:
    std::uint8_t m_multiSelect = 0;
    std::uint8_t m_alignment;
    std::u16string m_groupName;
};

class Checkbox : public ChoiceButton {
public:
    enum State : std::uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };

    Checkbox();
    Checkbox(const Checkbox& other) = default;

    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // A number: 0 unchecked, 2 mixed, any other checked.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
    void OnClick() override;

    std::uint8_t State() const { return m_value; }
    // Values beyond the three states count as checked.
    void SetState(std::uint8_t value);

private:
    std::uint8_t m_value = Unchecked;
};

// All option buttons of one container form one group.
class OptionButton : public ChoiceButton {
public:
    OptionButton();
    OptionButton(const OptionButton& other) = default;

    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
    void OnClick() override;

    bool Checked() const { return m_value; }
    // Choosing a button clears the others of its container first.
    void SetChecked(bool checked);

private:
    bool m_value = false;
};

} // namespace Spreadsheet::Vba::Controls
