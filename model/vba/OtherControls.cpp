/*
 * Gives the simple form controls their starting state, their values as variants and their
 * reactions to change. Setters store a value and then mark the control modified or fire an event,
 * while the composite controls build their parts through the control factory: text boxes and lists
 * get scroll bars, and a combo box gets an edit part that depends on its display style. A control
 * that needs to hear from a part subscribes to it when the part is installed, and OnEventFired or
 * a hook carries on from there.
 */
#include "model/vba/OtherControls.h"

#include "model/vba/AssignIfChanged.h"
#include "model/vba/ControlText.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/VbaEvents.h"
#include "model/vba/VbaFactory.h"

#include <cmath>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

// Matches the default argument of the Label and ActiveX constructors, which then put in their own
// kind; a derived control passes its kind instead.
constexpr std::int32_t NoKind = -1;

std::u16string StringOf(const _st_variant& value)
{
    return value.Type() == VariantType::String ? std::u16string(value.GetString()) : std::u16string();
}

// A number truncated toward zero and taken as unsigned 32 bits (-1 is
// 4294967295); false for anything else.
bool UnsignedOf(const _st_variant& value, std::uint32_t& result)
{
    if (!value.IsNumber())
        return false;
    // Truncation comes before the range check, so 4294967295.9 still passes as 4294967295.
    const double number = std::trunc(value.ToDouble());
    // Written as a negated test so that NaN, which fails every comparison, is turned away too.
    if (!(number >= -2147483648.0 && number <= 4294967295.0))
        return false;
    // Converting a negative double straight to an unsigned type is undefined in C++, so it goes
    // through the signed type: -1.9 becomes -1, then 4294967295.
    result = number < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(number))
                        : static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

Spreadsheet::SharedPtr<Scrollbar> NewScrollbar()
{
    auto control = Spreadsheet::SharedPtr<Control>::Adopt(Factory().CreateControl(47));
    // Cast answers null for a control of another type, so a factory that makes the wrong kind is
    // caught by the assertion as well as one that makes nothing.
    auto* bar = control ? static_cast<Scrollbar*>(control->Cast(Scrollbar::TypeId())) : nullptr;
    Utils::Assert(bar != nullptr, u"Control: the factory made no scroll bar");
    // The new pointer takes its own hold on the bar before the local one lets go.
    return Spreadsheet::SharedPtr<Scrollbar>(bar);
}

// --- Label ---

Label::Label(std::int32_t kind)
    : Control(kind == NoKind ? 21 : kind)
{
    SetWordWrap(true);
}

Label::Label(const Label& other)
    : Control(other)
    , ControlWithAlignment(other)
    , ControlWithCaption(other)
    , m_picturePosition(other.m_picturePosition)
{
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
    // A new alignment marks the control modified but, unlike a new caption, fires no event here.
    MarkModified();
}

// --- Scrollbar ---

Scrollbar::Scrollbar()
    : ScrollbarImpl<Control>(47)
{
    SetBorderStyle(1);
}

void Scrollbar::SetValue(const _st_variant& value)
{
    std::uint32_t number = 0;
    // A value that is no number, or is out of range, leaves the scroll position as it was.
    if (UnsignedOf(value, number))
        SetScrollValue(number);
}

_st_variant Scrollbar::Value() const
{
    return _st_variant(static_cast<double>(ScrollValue()));
}

// --- TextBox ---

TextBox::TextBox()
    : Control(23)
{
    SetBackColor(0xFFFFFF);
    // The temporary pointer lasts until the end of this statement, by which time InstallScrollbar
    // has stored its own.
    InstallScrollbar(NewScrollbar().Get());
    SetTextAlign(32);
    SetTypeName(u"TextBox");
}

TextBox::TextBox(const TextBox& other)
    : Control(other)
    , ControlWithAlignment(other)
    , m_text(other.m_text)
    , m_password(other.m_password)
    , m_multiLine(other.m_multiLine)
    , m_dragBehavior(other.m_dragBehavior)
    , m_enterFieldBehavior(other.m_enterFieldBehavior)
    , m_tabKeyBehavior(other.m_tabKeyBehavior)
    , m_autoTab(other.m_autoTab)
    , m_maxLength(other.m_maxLength)
    , m_passwordChar(other.m_passwordChar)
{
    if (other.m_scrollbar) {
        // Each box needs a bar of its own, as it sizes the bar to itself and listens to it.
        // InstallScrollbar resets border, direction and visibility, so the clone starts hidden
        // even if the source's bar was shown.
        auto bar = Spreadsheet::SharedPtr<Control>::Adopt(other.m_scrollbar->Clone());
        InstallScrollbar(bar.Get());
    }
    SetTypeName(u"TextBox");
}

TextBox::~TextBox() = default;

void TextBox::InstallScrollbar(Control* control)
{
    auto* bar = control ? static_cast<Scrollbar*>(control->Cast(Scrollbar::TypeId())) : nullptr;
    if (!bar)
        return;
    // This subscription is what brings Scrollbar_ValueChanged to OnEventFired and so to OnScroll.
    Subscribe(&bar->Sender());
    m_scrollbar = Spreadsheet::SharedPtr<Scrollbar>(bar);
    bar->SetBorderStyle(0);
    bar->SetVertical(true);
    bar->SetVisible(false);
    // The bar is owned here rather than by a container, so it has no parent.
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
    if (!m_multiLine) {
        // Either character ends the line: "ab" CR LF "cd" is cut at index 2 and leaves "ab". The
        // cut precedes the notices, so listeners read the final text. Loaders must set the
        // multi-line flag before the text, or everything after the first break is lost.
        const auto brk = m_text.find_first_of(u"\r\n");
        if (brk != std::u16string::npos)
            m_text.erase(brk);
    }
    OnValueChanged();
    Fire(TextBox_TextChanged);
}

void TextBox::SetMaxLength(std::uint32_t length)
{
    if (length == m_maxLength)
        return;
    // The limit is only stored; a text that is already longer is not cut here.
    m_maxLength = length;
    MarkModified();
}

void TextBox::SetPasswordChar(char16_t character)
{
    if (character == m_passwordChar)
        return;
    m_passwordChar = character;
    MarkModified();
}

void TextBox::OnSizeChanged()
{
    Control::OnSizeChanged();
    if (!m_scrollbar || Height() == 0)
        return;
    const int b = Spreadsheet::Defaults::LineWidth();
    const int w = Spreadsheet::Defaults::ControlHeight();
    // Puts the bar at the right edge, one line width inside the box. If the line width were 1 and
    // the control height 20, a box of 100 by 50 would place it at (79, -1) with size 20 by 48.
    m_scrollbar->SetPosition(Width() - w - b, -b);
    // In a box no higher than its two borders the bar would get a height of zero or less, so it
    // keeps its old size.
    if (2 * b < Height())
        m_scrollbar->SetSize(w, Height() - 2 * b);
}

void TextBox::OnEventFired(const EventService::CEvent& event)
{
    Control::OnEventFired(event);
    if (event.GetId() == Scrollbar_ValueChanged)
        OnScroll();
}

// --- List ---

List::List()
    : ListImpl<Control>(24)
{
    SetBorderStyle(1);
    InstallScrollbars();
    // The parts' hooks ran before this object was complete.
    OnRowsChanged();
    // Called from a constructor, these hooks run in List's own versions, so a class derived from
    // List is not reached and must do its own setup.
    OnColumnsChanged();
    OnHeaderChanged();
}

List::List(const List& other)
    : ListImpl<Control>(other)
{
    // A copy gets new bars rather than sharing those of the source.
    InstallScrollbars();
    OnRowsChanged();
    OnColumnsChanged();
    OnHeaderChanged();
}

void List::InstallScrollbars()
{
    SetVerticalScrollbar(NewScrollbar().Get());
    auto horizontal = NewScrollbar();
    // Turned and hidden before it is handed over, so attaching never deals with a visible or
    // vertical bar.
    horizontal->SetVertical(false);
    horizontal->SetVisible(false);
    SetHorizontalScrollbar(horizontal.Get());
}

void List::OnColumnsChanged()
{
    if (GetColumns())
        Subscribe(&GetColumns()->Sender());
}

void List::OnHeaderChanged()
{
    if (GetHeader())
        Subscribe(&GetHeader()->Sender());
}

void List::OnHorizontalAttached()
{
    ListImpl<Control>::OnHorizontalAttached();
    Control* bar = HorizontalScrollbar().Get();
    // The header gets the same bar as the list itself, so both follow one horizontal position.
    if (GetHeader())
        GetHeader()->SetScrollbar(bar);
    bar->SetBorderStyle(0);
}

void List::OnSelectionChanged()
{
    Fire(List_SelectionChanged);
}

// --- ComboBox ---

ComboBox::ComboBox()
    : ComboBoxImpl<Control>(25)
{
    SetBorderStyle(1);
    // Style 3 calls for a text box as edit part, which OnDisplayStyleChanged makes; the part is
    // then moved in by one line width to clear the border.
    SetDisplayStyle(3);
    if (Control* edit = EditPart()) {
        const int b = Spreadsheet::Defaults::LineWidth();
        edit->SetPosition(b, -b);
    }
}

void ComboBox::OnSetTextBox()
{
    if (Control* edit = EditPart())
        if (auto* label = static_cast<Label*>(edit->Cast(Label::TypeId())))
            label->SetWordWrap(false);
    ComboBoxImpl<Control>::OnSetTextBox();
}

void ComboBox::OnTextChanged()
{
    OnValueChanged();
    const Control* edit = EditPart();
    // Only a label as edit part mirrors its text in the tip; with a text box the tip keeps what it
    // was given.
    if (edit && edit->Cast(Label::TypeId()))
        SetControlTipText(Text());
}

void ComboBox::OnSelectionChanged()
{
    Fire(ComboBox_SelectionChanged);
}

void ComboBox::OnDisplayStyleChanged()
{
    // Style 7 gets a label (21), which cannot be typed into, and the other styles a text box (23).
    // If the factory makes nothing, the present part stays.
    auto edit = Spreadsheet::SharedPtr<Control>::Adopt(Factory().CreateControl(DisplayStyle() == 7 ? 21 : 23));
    if (edit)
        SetEditPart(edit.Get());
}

void ComboBox::OnBackColorChanged()
{
    // The edit part is a control with its own colour and does not follow the combo box by itself.
    if (Control* edit = EditPart())
        edit->SetBackColor(BackColor());
}

void ComboBox::OnBackStyleChanged()
{
    if (Control* edit = EditPart())
        edit->SetBackStyle(BackStyle());
}

void ComboBox::OnVisibleChanged()
{
    ComboBoxImpl<Control>::OnVisibleChanged();
    if (Control* edit = EditPart())
        edit->SetEnabled(Enabled());
}

void ComboBox::SetMaxLength(std::uint32_t value) { if (AssignIfChanged(m_maxLength, value)) MarkModified(); }
void ComboBox::SetListWidth(std::uint32_t value) { if (AssignIfChanged(m_listWidth, value)) MarkModified(); }
void ComboBox::SetMatchEntry(std::uint8_t value) { if (AssignIfChanged(m_matchEntry, value)) MarkModified(); }
void ComboBox::SetListStyle(std::uint8_t value) { if (AssignIfChanged(m_listStyle, value)) MarkModified(); }
void ComboBox::SetShowDropButtonWhen(std::uint8_t value) { if (AssignIfChanged(m_showDropButtonWhen, value)) MarkModified(); }
void ComboBox::SetDropButtonStyle(std::uint8_t value) { if (AssignIfChanged(m_dropButtonStyle, value)) MarkModified(); }

// --- SpinButton ---

SpinButton::SpinButton()
    : SpinButtonImpl<Control>(16)
{
    SetBorderStyle(1);
}

void SpinButton::SetValue(const _st_variant& value)
{
    std::uint32_t number = 0;
    // Follows the same rule as Scrollbar: a value that cannot be converted is ignored.
    if (UnsignedOf(value, number))
        SetSpinValue(number);
}

_st_variant SpinButton::Value() const
{
    return _st_variant(static_cast<double>(SpinValue()));
}

// --- Image ---

Image::Image()
    : Control(12)
{
}

Image::Image(const Image& other)
    : Control(other)
    , ImageImpl()
{
    // The picture part starts from its defaults instead of being copied, so a field added to
    // ImageImpl reaches a copy only if it is assigned here.
    m_pictureData = other.m_pictureData;
    m_sizeMode = 1;
}

// An image has no value: setting one is ignored and reading gives an empty variant.
void Image::SetValue(const _st_variant& /*value*/) {}

_st_variant Image::Value() const
{
    return _st_variant();
}

void Image::OnClick()
{
    Fire(Image_Click);
}

// --- ActiveX ---

ActiveX::ActiveX(std::int32_t kind)
    : Control(kind == NoKind ? 0x8000 : kind)
{
}

// The control is carried as persisted bytes and class information, so there is no value to set or
// read.
void ActiveX::SetValue(const _st_variant& /*value*/) {}

_st_variant ActiveX::Value() const
{
    return _st_variant();
}

} // namespace Spreadsheet::Vba::Controls
