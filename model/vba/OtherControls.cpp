#include "model/vba/OtherControls.h"

#include "model/vba/VbaEvents.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

constexpr std::int32_t NoKind = -1;

std::u16string StringOf(const _st_variant& value)
{
    return value.Type() == VariantType::String ? std::u16string(value.GetString()) : std::u16string();
}

} // namespace

Label::Label(std::int32_t kind)
    : Control(kind == NoKind ? 21 : kind)
{
    SetWordWrap(true);
}

void Label::SetValue(const _st_variant& value)
{
    SetCaption(StringOf(value));
}

_st_variant Label::Value() const
{
    return _st_variant(Caption());
}

void Label::OnCaptionChanged()
{
    Fire(Control_CaptionChanged);
}

void Label::OnAlignmentChanged()
{
    MarkModified();
}

TextBox::TextBox()
    : Control(23)
{
    SetTypeName(u"TextBox");
}

void TextBox::SetValue(const _st_variant& value)
{
    SetText(value.ToString());
}

_st_variant TextBox::Value() const
{
    return _st_variant(m_text);
}

void TextBox::SetText(const std::u16string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    OnValueChanged();
    Fire(TextBox_TextChanged);
}

List::List()
    : Control(24)
{
    SetBorderStyle(1);
}

void List::SetValue(const _st_variant& /*value*/) {}

_st_variant List::Value() const
{
    return _st_variant();
}

ComboBox::ComboBox()
    : Control(25)
{
}

void ComboBox::SetValue(const _st_variant& /*value*/) {}

_st_variant ComboBox::Value() const
{
    return _st_variant();
}

SpinButton::SpinButton()
    : SpinButtonImpl<Control>(16)
{
    SetBorderStyle(1);
}

void SpinButton::SetValue(const _st_variant& value)
{
    if (value.Type() != VariantType::Number)
        return;
    const double number = std::trunc(value.ToDouble());
    if (number >= 0 && number <= 4294967295.0)
        SetSpinValue(static_cast<std::uint32_t>(number));
}

_st_variant SpinButton::Value() const
{
    return _st_variant(static_cast<double>(SpinValue()));
}

void SpinButton::OnValueNotify()
{
    Fire(Scrollbar_ValueChanged);
}

Scrollbar::Scrollbar()
    : Control(47)
{
}

void Scrollbar::SetValue(const _st_variant& /*value*/) {}

_st_variant Scrollbar::Value() const
{
    return _st_variant(0.0);
}

Image::Image()
    : Control(12)
{
}

void Image::SetValue(const _st_variant& /*value*/) {}

_st_variant Image::Value() const
{
    return _st_variant();
}

ActiveX::ActiveX(std::int32_t kind)
    : Control(kind == NoKind ? 0x8000 : kind)
{
}

void ActiveX::SetValue(const _st_variant& /*value*/) {}

_st_variant ActiveX::Value() const
{
    return _st_variant();
}

} // namespace Spreadsheet::Vba::Controls
