#pragma once
// Labels, text boxes, list and combo boxes, scroll bars, spin buttons,
// images and ActiveX placeholders: the value behaviour each kind exposes
// through SetValue and Value, and their place in the control visitor.

#include "model/vba/Control.h"
#include "model/vba/ControlParts.h"

namespace Spreadsheet::Vba::Controls {

// Shows a caption (kind 21, or the kind of a control built on it).
class Label : public Control, public ControlWithAlignment, public ControlWithCaption {
public:
    explicit Label(std::int32_t kind = -1);
    Label(const Label& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Label>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // The caption; a string value becomes the caption, anything else clears it.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

protected:
    void OnCaptionChanged() override;
    void OnAlignmentChanged() override;
};

// Editable text (kind 23).
class TextBox : public Control, public ControlWithAlignment {
public:
    TextBox();
    TextBox(const TextBox& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<TextBox>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // Any value as text, numbers included.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    const std::u16string& Text() const { return m_text; }
    // Texts compare exactly.
    void SetText(const std::u16string& text);

private:
    std::u16string m_text;
};

// A list of rows (kind 24) and a list with an edit part (kind 25).
class List : public Control {
public:
    List();
    List(const List& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<List>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

class ComboBox : public Control {
public:
    ComboBox();
    ComboBox(const ComboBox& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ComboBox>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// A value between Min and Max, compared unsigned.
template <class T>
class SpinButtonImpl : public T {
public:
    using T::T;

    std::uint32_t Min() const { return m_min; }
    std::uint32_t Max() const { return m_max; }
    std::uint32_t SmallChange() const { return m_smallChange; }
    std::uint32_t SpinValue() const { return m_value; }
    // Values outside Min..Max are ignored; the value snaps down to a
    // multiple of SmallChange.
    void SetSpinValue(std::uint32_t value)
    {
        if (value == m_value || value < m_min || value > m_max)
            return;
        if (m_smallChange > 1)
            value -= value % m_smallChange;
        m_value = value;
        this->OnValueChanged();
        OnValueNotify();
    }

protected:
    virtual void OnValueNotify() {}

private:
    std::uint32_t m_min = 0;
    std::uint32_t m_max = 32767;
    std::uint32_t m_value = 0;
    std::uint32_t m_smallChange = 1;
    bool m_vertical = true;
};

// Kind 16.
class SpinButton : public SpinButtonImpl<Control> {
public:
    SpinButton();
    SpinButton(const SpinButton& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<SpinButton>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    // Only a number is taken, truncated toward zero.
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

protected:
    void OnValueNotify() override;
};

// Kind 47.
class Scrollbar : public Control {
public:
    Scrollbar();
    Scrollbar(const Scrollbar& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Scrollbar>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// Kind 12.
class Image : public Control {
public:
    Image();
    Image(const Image& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Image>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

// A control of a class the program does not implement, kept as data
// (kind 0x8000).
class ActiveX : public Control {
public:
    explicit ActiveX(std::int32_t kind = -1);
    ActiveX(const ActiveX& other) = default;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ActiveX>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    Control* Clone() const override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;
};

} // namespace Spreadsheet::Vba::Controls
