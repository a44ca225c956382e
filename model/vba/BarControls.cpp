/*
 * Implements how the controls react to new property values, clicks, list selections, scrolling and
 * size changes. A typical setter compares the new value with the field, returns if they match,
 * stores it, calls the matching hook and then fires the event, so hooks and listeners both find
 * the new value in place. Type lookup and visiting follow the class chain between a control and
 * its bases. Clone() goes through the copy constructors, which decide what a copy carries over;
 * PrintPreview alone starts afresh.
 */
#include "model/vba/BarControls.h"

#include "foundation/CharCase.h"
#include "foundation/UserInterfaceDefaults.h"
#include "model/Application.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/RichText.h"
#include "model/vba/ControlText.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/VbaEvents.h"
#include "model/vba/VbaFactory.h"

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

namespace {

// Called by the ordinary constructors of ColorPicker and Menu but not by their copy constructors,
// so a copy has whatever font the Control base gives it. A control without a font is left as it
// is.
void UseDefaultFont(Control& control)
{
    if (Font* font = control.GetFont()) {
        const auto& defaults = Spreadsheet::Defaults::UserInterface::Instance();
        font->SetName(defaults.FontName());
        font->SetHeight(defaults.FontSize());
    }
}

} // namespace

// The casts, visits and copies every kind here repeats.
#define BRINDLE_CONTROL_KIND(Class, Base)                                                  \
    const void* Class::Cast(std::uint32_t typeId) const                                    \
    {                                                                                      \
        return typeId == TypeId() ? this : Base::Cast(typeId);                             \
    }                                                                                      \
    void* Class::Cast(std::uint32_t typeId)                                                \
    {                                                                                      \
        return const_cast<void*>(static_cast<const Class*>(this)->Cast(typeId));           \
    }                                                                                      \
    void Class::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const                 \
    {                                                                                      \
        Base::Accept(visitor);                                                             \
        visitor.Visit(*this);                                                              \
    }                                                                                      \
    void Class::Accept(Spreadsheet::Visitors::Vba::Control& visitor)                       \
    {                                                                                      \
        Base::Accept(visitor);                                                             \
        visitor.Visit(*this);                                                              \
    }

// Each line must pair a class with its base in the header, as the pair sets the route of both
// lookups. A DropImageButton is visited by way of Button, then as ImageButton, then as
// DropImageButton, so the most specific overload comes last. Cast goes the other way, from the
// class itself to its base.
BRINDLE_CONTROL_KIND(ImageButton, Button)
BRINDLE_CONTROL_KIND(DropImageButton, ImageButton)
BRINDLE_CONTROL_KIND(ControlBar, ControlContainer)
BRINDLE_CONTROL_KIND(ColorPicker, Control)
BRINDLE_CONTROL_KIND(Menu, Control)
BRINDLE_CONTROL_KIND(RichTextLabel, Control)
BRINDLE_CONTROL_KIND(PrintPreview, Control)
BRINDLE_CONTROL_KIND(FormulaEditor, Control)

#undef BRINDLE_CONTROL_KIND

// --- ImageButton ---

ImageButton::ImageButton()
    : ImageButton(1009)
{
}

// Lets a derived class hand its own kind number to Button: DropImageButton passes 1016 where a
// plain image button passes 1009.
ImageButton::ImageButton(std::int32_t kind)
    : Button(kind)
{
}

// Nothing here keeps hold of the new object, so the caller has to take charge of the bare pointer.
Control* ImageButton::Clone() const
{
    return new ImageButton(*this);
}

void ImageButton::SetImage(std::uint32_t image)
{
    // A new button holds Invalid, so setting Invalid on it also ends here, without hook or event.
    if (image == m_image)
        return;
    m_image = image;
    OnImageChanged();
    Fire(ImageButton_ImageChanged);
}

void ImageButton::SetImageDisabled(std::uint32_t image)
{
    if (image == m_imageDisabled)
        return;
    m_imageDisabled = image;
    OnImageDisabledChanged();
    Fire(ImageButton_DisabledImageChanged);
}

// --- DropImageButton ---

DropImageButton::DropImageButton()
    : ImageButton(1016)
{
}

DropImageButton::DropImageButton(const DropImageButton& other)
    : ImageButton(other)
{
}

Control* DropImageButton::Clone() const
{
    return new DropImageButton(*this);
}

void DropImageButton::SetColour(const Spreadsheet::Color& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    OnColourChanged();
    Fire(DropImageButton_ColorChanged);
}

void DropImageButton::SetDroppedDown(bool dropped)
{
    if (dropped == m_droppedDown)
        return;
    m_droppedDown = dropped;
    OnDroppedDownChanged();
    Fire(DropImageButton_DroppedDownChanged);
}

// --- DropButton ---

DropButton::DropButton()
    : ComboBoxImpl<Button>(17)
{
    // EditPart() may be null, hence the test. With the edit part hidden, the selection shows in
    // the button's caption.
    if (Control* edit = EditPart())
        edit->SetVisible(false);
}

DropButton::DropButton(const DropButton& other)
    : ComboBoxImpl<Button>(other)
{
    // Repeated for copies, so that a cloned drop button has its edit part hidden as well.
    if (Control* edit = EditPart())
        edit->SetVisible(false);
}

const void* DropButton::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ComboBoxImpl<Button>::Cast(typeId);
}

void* DropButton::Cast(std::uint32_t typeId)
{
    // The const version does the lookup; the const_cast only gives back the write access a
    // non-const caller already had.
    return const_cast<void*>(static_cast<const DropButton*>(this)->Cast(typeId));
}

void DropButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    // Names Button directly and so passes over any Accept of the ComboBoxImpl layer in between.
    Button::Accept(visitor);
    visitor.Visit(*this);
}

void DropButton::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Button::Accept(visitor);
    visitor.Visit(*this);
}

Control* DropButton::Clone() const
{
    return new DropButton(*this);
}

std::u16string DropButton::SelectedText() const
{
    const ListItem* row = Rows()->SelectedItem();
    return row ? row->Value(0).ToString() : std::u16string();
}

void DropButton::OnEventFired(const EventService::CEvent& event)
{
    // The button's own event goes out before the base class handles the list's event. Listeners do
    // best to read SelectedText(), which asks the rows directly, rather than the caption, which
    // OnSelectionChanged() sets separately.
    if (event.GetId() == ListItems_ListIndexChanged)
        Fire(DropButton_SelectionChanged);
    ComboBoxImpl<Button>::OnEventFired(event);
}

void DropButton::OnSelectionChanged()
{
    // With no row selected the text is empty, so the caption is cleared too.
    SetCaption(SelectedText());
}

// --- ControlBar ---

ControlBar::ControlBar()
    : ControlContainer(1008)
{
}

// The container part is copied while the item collection is built empty, so no ControlBarItem ends
// up shared between a bar and its clone.
ControlBar::ControlBar(const ControlBar& other)
    : ControlContainer(other)
    , Items()
{
}

Control* ControlBar::Clone() const
{
    return new ControlBar(*this);
}

void ControlBar::OnInserted(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t /*index*/)
{
    control->SetParent(this);
}

// The event carries its type and the bar but neither the item nor its index, so listeners have to
// read BarItems() to see what changed. Removal and move work the same way.
void ControlBar::OnInserted(const Spreadsheet::SharedPtr<ControlBarItem>& /*item*/, unsigned /*index*/)
{
    Sender().FireEvent(Events::Base(EventTypes::ControlBar_ItemAdded, this));
}

void ControlBar::OnRemoved(const Spreadsheet::SharedPtr<ControlBarItem>& /*item*/, unsigned /*index*/)
{
    Sender().FireEvent(Events::Base(EventTypes::ControlBar_ItemRemoved, this));
}

void ControlBar::OnMoved(const Spreadsheet::SharedPtr<ControlBarItem>& /*item*/, unsigned /*index*/)
{
    Sender().FireEvent(Events::Base(EventTypes::ControlBar_ItemMoved, this));
}

// --- ColorPicker ---

ColorPicker::ColorPicker()
    : Control(1019)
{
    UseDefaultFont(*this);
}

Control* ColorPicker::Clone() const
{
    return new ColorPicker(*this);
}

void ColorPicker::SetColour(const Spreadsheet::Color& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    OnColourChanged();
    Fire(ColorPicker_ColorChanged);
}

void ColorPicker::SetSecondColour(const Spreadsheet::Color& colour)
{
    if (colour == m_secondColour)
        return;
    m_secondColour = colour;
    OnSecondColourChanged();
    Fire(ColorPicker_SecondColorChanged);
}

void ColorPicker::SetText(const std::u16string& text)
{
    // With "Red" stored, setting "RED" keeps the old spelling and fires nothing.
    if (Utils::EqualsNoCase(text, m_text))
        return;
    m_text = text;
    OnTextChanged();
    Fire(ColorPicker_TextChanged);
}

// --- Menu ---

Menu::Menu()
    : Control(1018)
{
    UseDefaultFont(*this);
}

// The copy starts with both names empty and points to the same pop-up object as the original.
Menu::Menu(const Menu& other)
    : Control(other)
    , m_popup(other.m_popup)
{
}

Control* Menu::Clone() const
{
    return new Menu(*this);
}

// The opener is stored first, so whoever reacts to the second change finds Text() already naming
// the right control. A new opener with the same pop-up announces only the opener; repeating both
// names, even in other letter case, announces nothing.
void Menu::ShowPopup(const std::u16string& opener, const std::u16string& popup)
{
    if (!Utils::EqualsNoCase(opener, m_text)) {
        m_text = opener;
        OnTextChanged();
    }
    SetSecondText(popup);
}

// The pointer is stored before the name, so a listener woken by the name change gets the new
// object from PopupMenu(). If the name stays the same the pointer still changes, but without an
// event. The opener's name is left alone.
void Menu::ShowPopup(Spreadsheet::Object* popup, const std::u16string& name)
{
    m_popup = popup;
    SetSecondText(name);
}

void Menu::SetSecondText(const std::u16string& text)
{
    if (Utils::EqualsNoCase(text, m_secondText))
        return;
    m_secondText = text;
    OnSecondTextChanged();
}

void Menu::OnTextChanged()
{
    Fire(Menu_TextChanged);
}

void Menu::OnSecondTextChanged()
{
    Fire(Menu_SecondTextChanged);
}

// --- RichTextLabel ---

RichTextLabel::RichTextLabel()
    : Control(1021)
{
}

// Defined here, where model/RichText.h is included, because the header only forward declares the
// class that the shared pointer lets go of.
RichTextLabel::~RichTextLabel() = default;

Control* RichTextLabel::Clone() const
{
    return new RichTextLabel(*this);
}

// Compares pointers, not contents: passing the object already held does nothing, even if its text
// has been edited since.
void RichTextLabel::SetText(Spreadsheet::RichText::Text* text)
{
    if (text == m_text.Get())
        return;
    m_text = Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>(text);
    OnRichTextChanged();
}

void RichTextLabel::OnRichTextChanged()
{
    Fire(RichTextLabel_Changed);
}

// --- Hyperlink ---

Hyperlink::Hyperlink()
    : Label(1010)
{
    SetForeColor(0xE58103);
    if (Font* font = GetFont())
        font->SetUnderline(true);
}

const void* Hyperlink::Cast(std::uint32_t typeId) const
{
    if (typeId == TypeId())
        return this;
    // HyperlinkImpl is the second base, so its part can lie at another address than the start of
    // the object. The static_cast makes that adjustment; a void pointer taken straight from this
    // would be wrong for a caller that reads it as a HyperlinkImpl.
    if (typeId == HyperlinkImpl::TypeId())
        return static_cast<const HyperlinkImpl*>(this);
    return Label::Cast(typeId);
}

void* Hyperlink::Cast(std::uint32_t typeId)
{
    return const_cast<void*>(static_cast<const Hyperlink*>(this)->Cast(typeId));
}

void Hyperlink::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Label::Accept(visitor);
    visitor.Visit(*this);
}

void Hyperlink::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Label::Accept(visitor);
    visitor.Visit(*this);
}

Control* Hyperlink::Clone() const
{
    return new Hyperlink(*this);
}

void Hyperlink::Click()
{
    Fire(Hyperlink_Click);
    // The address is read after the event has been fired, so a handler that has cleared it by then
    // prevents the jump. If no application exists, the click ends with the event.
    if (!Address().empty())
        if (Spreadsheet::Application* application = Spreadsheet::Application::Existing())
            application->FollowHyperlink(Address());
}

// --- Slider ---

Slider::Slider()
    : ScrollbarImpl<Control>(1022)
{
}

const void* Slider::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void* Slider::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void Slider::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Slider::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Slider::Clone() const
{
    return new Slider(*this);
}

void Slider::SetValue(const _st_variant& value)
{
    if (!value.IsNumber())
        return;
    const double number = value.ToDouble();
    // Converting a double that does not fit the target type is undefined, so the range is tested
    // before the cast. 7.9 becomes 7; -1, 4294967296 and NaN fail the test and leave the scroll
    // value alone.
    if (number >= 0 && number <= 4294967295.0)
        SetScrollValue(static_cast<std::uint32_t>(number));
}

_st_variant Slider::Value() const
{
    return _st_variant(static_cast<double>(ScrollValue()));
}

// --- PrintPreview ---

PrintPreview::PrintPreview()
    : Control(1020)
    , m_horizontal(NewScrollbar())
    , m_vertical(NewScrollbar())
{
    m_horizontal->SetVertical(false);
}

PrintPreview::~PrintPreview() = default;

Control* PrintPreview::Clone() const
{
    // A member by member copy would leave both previews holding the same two scrollbars; the
    // default constructor gives the clone a pair of its own.
    return new PrintPreview;
}

void PrintPreview::SetOptions(Spreadsheet::Print::Options* options)
{
    if (options == m_options.Get())
        return;
    m_options = Spreadsheet::SharedPtr<Spreadsheet::Print::Options>(options);
    OnOptionsChanged();
    Fire(PrintPreview_OptionsChanged);
}

void PrintPreview::SetSource(Spreadsheet::Print::Source::Item* source)
{
    if (source == m_source.Get())
        return;
    m_source = Spreadsheet::SharedPtr<Spreadsheet::Print::Source::Item>(source);
    OnSourceChanged();
    Fire(PrintPreview_SourceChanged);
}

void PrintPreview::OnSizeChanged()
{
    Control::OnSizeChanged();
    // One control height is the thickness of both bars, and positions further down are more
    // negative. For a preview of 300 by 200 and a thickness of 20, the horizontal bar sits at (0,
    // -180) and measures 280 by 20, the vertical one at (280, 0) and measures 20 by 180. The 20 by
    // 20 corner at the lower right stays free, so the bars do not overlap.
    const int t = Spreadsheet::Defaults::ControlHeight();
    m_horizontal->SetPosition(0, t - Height());
    m_horizontal->SetSize(Width() - t, t);
    m_vertical->SetPosition(Width() - t, 0);
    m_vertical->SetSize(t, Height() - t);
}

// --- FormulaEditor ---

FormulaEditor::FormulaEditor()
    : Control(1017)
{
    SetBackColor(0xFFFFFF);
    Prepare();
    SetTypeName(u"TextBox");
}

// The reference keeps its default state, and Prepare() builds a new palette and scrollbar. Sharing
// the original's scrollbar would tie the scrolling of both editors together.
FormulaEditor::FormulaEditor(const FormulaEditor& other)
    : Control(other)
    , m_book(other.m_book)
    , m_text(other.m_text)
    , m_value1(other.m_value1)
    , m_value2(other.m_value2)
    , m_values{other.m_values[0], other.m_values[1]}
{
    Prepare();
    SetTypeName(u"FormulaEditor");
}

FormulaEditor::~FormulaEditor() = default;

void FormulaEditor::Prepare()
{
    for (std::uint32_t colour : {0xED8C5Fu, 0x605EEBu, 0xC2618Du, 0x39962Du, 0x914CBFu, 0x2282E3u, 0x9E7F37u})
        m_colours.push_back(Spreadsheet::Color::FromRgb(colour));
    m_scrollbar = NewScrollbar();
    // Without this subscription the bar's value changes would not reach OnEventFired(), and so not
    // OnScroll().
    Subscribe(&m_scrollbar->Sender());
    m_scrollbar->SetVertical(true);
    m_scrollbar->SetBorderStyle(0);
    // OnSizeChanged() places the bar but does not show it, so it stays hidden until someone makes
    // it visible through VerticalBar() or a subclass.
    m_scrollbar->SetVisible(false);
}

Control* FormulaEditor::Clone() const
{
    return new FormulaEditor(*this);
}

void FormulaEditor::SetValue(const _st_variant& value)
{
    SetText(value.ToString());
}

_st_variant FormulaEditor::Value() const
{
    return _st_variant(m_text);
}

void FormulaEditor::SetText(const std::u16string& text)
{
    // Letter case counts here, unlike in ColorPicker: going from "=a1" to "=A1" is stored and
    // announced.
    if (text == m_text)
        return;
    m_text = text;
    OnValueChanged();
    Fire(FormulaEditor_TextChanged);
}

void FormulaEditor::SetReference(const _st_ref& reference)
{
    if (reference == m_reference)
        return;
    m_reference = reference;
    OnReferenceChanged();
    Fire(FormulaEditor_ReferenceChanged);
}

Spreadsheet::Color FormulaEditor::ReferenceColour(std::size_t index) const
{
    // Keeps the modulo below from dividing by zero. With the seven colours from Prepare(), index 7
    // gives the first colour again and index 9 the third.
    if (m_colours.empty())
        return Spreadsheet::Color();
    return m_colours[index % m_colours.size()];
}

void FormulaEditor::OnSizeChanged()
{
    Control::OnSizeChanged();
    const int t = Spreadsheet::Defaults::ControlHeight();
    const int b = Spreadsheet::Defaults::LineWidth();
    // Needs a positive bar width and some height left between the two border lines. For 300 by 100
    // with t = 20 and b = 1, the bar goes to (279, -1) and measures 20 by 98, one line clear of
    // the top, right and bottom edges. A height of 2 fails, as 2 < 2 is false, and the bar shrinks
    // to nothing.
    if (t > 0 && 2 * b < Height()) {
        m_scrollbar->SetPosition(Width() - t - b, -b);
        m_scrollbar->SetSize(t, Height() - 2 * b);
    } else {
        m_scrollbar->SetPosition(0, 0);
        m_scrollbar->SetSize(0, 0);
    }
}

void FormulaEditor::OnEventFired(const EventService::CEvent& event)
{
    Control::OnEventFired(event);
    // Tests the type of the event and not its sender, so a subclass that subscribes to a further
    // scrollbar gets OnScroll() for that one too.
    if (event.GetId() == Scrollbar_ValueChanged)
        OnScroll();
}

} // namespace Spreadsheet::Vba::Controls
