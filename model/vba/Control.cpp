/*
 * Holds the state and behaviour that the controls share: plain properties, the font, the link to
 * the parent and the events. A property setter marks the control modified only, while the colour,
 * border, position and size hooks send events through Fire. The parent pointer forms a chain that
 * is climbed to find the book and to report modification. The font is shared by reference and
 * listened to, so a change inside it comes out as an event of the control itself.
 */
#include "model/vba/Control.h"

#include "model/vba/AssignIfChanged.h"
#include "model/vba/BookLink.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

Control::Control(std::int32_t kind)
    : m_kind(kind)
    , m_accessors(Spreadsheet::SharedPtr<Controls::Accessors::Properties>::Adopt(new Controls::Accessors::Properties))
{
    // SetFont takes its own reference, so the one held since creation is released here. The
    // OnFontChanged call inside it does not reach a derived class, which is not constructed yet.
    Font* font = new Font;
    SetFont(font);
    font->Release();
}

// The identifier is copied as well, so a clone of a numbered control counts as numbered when it is
// inserted into a container.
Control::Control(const Control& other)
    : ControlData(other)
    , m_accelerator(other.m_accelerator)
    , m_autoSize(other.m_autoSize)
    , m_autoWordSelect(other.m_autoWordSelect)
    , m_kind(other.m_kind)
    , m_fitToParent(other.m_fitToParent)
    , m_groupID(other.m_groupID)
    , m_hideSelection(other.m_hideSelection)
    , m_id(other.m_id)
    , m_imeMode(other.m_imeMode)
    , m_integralHeight(other.m_integralHeight)
    , m_helpContextID(other.m_helpContextID)
    , m_mouseIcon(other.m_mouseIcon)
    , m_mousePointer(other.m_mousePointer)
    , m_name(other.m_name)
    , m_picture(other.m_picture)
    , m_accessors(Spreadsheet::SharedPtr<Controls::Accessors::Properties>::Adopt(new Controls::Accessors::Properties))
    , m_runtimeLicKey(other.m_runtimeLicKey)
    , m_scrollBars(other.m_scrollBars)
    , m_selectionMargin(other.m_selectionMargin)
    , m_tag(other.m_tag)
{
    // Sharing the source's font would make a later change to it show up in both controls. A source
    // without a font gives a copy with a default one.
    Font* font = other.m_font ? new Font(*other.m_font) : new Font;
    SetFont(font);
    font->Release();
}

Control::~Control() = default;

const void* Control::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : ControlData::Cast(typeId);
}

void* Control::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : ControlData::Cast(typeId);
}

// The control's own book wins over the parent's. The climb ends with null at a topmost control
// that has no book.
BookLink* Control::Link() const
{
    if (m_book)
        return m_book;
    return m_parent ? m_parent->Link() : nullptr;
}

const Spreadsheet::Book* Control::GetBook() const
{
    if (m_book)
        return m_book->LinkedBook();
    // Even in a const method m_parent points to a non-const container, so the cast is what selects
    // the const overload.
    return m_parent ? static_cast<const Control*>(m_parent)->GetBook() : nullptr;
}

Spreadsheet::Book* Control::GetBook()
{
    if (m_book)
        return m_book->LinkedBook();
    return m_parent ? static_cast<Control*>(m_parent)->GetBook() : nullptr;
}

// Only the modified state travels up. A child that becomes unmodified leaves its parent alone,
// since other children may still hold changes.
void Control::OnModified()
{
    if (m_parent && IsModified())
        m_parent->SetModified(true);
}

void Control::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    visitor.Visit(*this);
}

void Control::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    visitor.Visit(*this);
}

void Control::Fire(EventService::EventId id)
{
    // The event is a local object that ends with this call, so a receiver must not keep a pointer
    // to it.
    Events::Base event(id, this);
    Sender().FireEvent(event);
}

void Control::OnBackColorChanged() { Fire(Control_BackColorChanged); }
void Control::OnBorderStyleChanged() { Fire(Control_BorderStyleChanged); }
void Control::OnForeColorChanged() { Fire(Control_ForeColorChanged); }
void Control::OnPositionChanged() { Fire(Control_PositionChanged); }
void Control::OnSizeChanged() { Fire(Control_SizeChanged); }

void Control::SetAccelerator(char16_t accelerator) { if (AssignIfChanged(m_accelerator, accelerator)) MarkModified(); }
void Control::SetAutoSize(bool autoSize) { if (AssignIfChanged(m_autoSize, autoSize)) MarkModified(); }
void Control::SetAutoWordSelect(bool autoWordSelect) { if (AssignIfChanged(m_autoWordSelect, autoWordSelect)) MarkModified(); }
void Control::SetFitToParent(bool fitToParent) { if (AssignIfChanged(m_fitToParent, fitToParent)) MarkModified(); }
void Control::SetGroupID(std::uint16_t groupID) { if (AssignIfChanged(m_groupID, groupID)) MarkModified(); }
void Control::SetHelpContextID(std::uint32_t helpContextID) { if (AssignIfChanged(m_helpContextID, helpContextID)) MarkModified(); }
void Control::SetHideSelection(bool hideSelection) { if (AssignIfChanged(m_hideSelection, hideSelection)) MarkModified(); }
void Control::SetIntegralHeight(bool integralHeight) { if (AssignIfChanged(m_integralHeight, integralHeight)) MarkModified(); }
void Control::SetIMEMode(std::uint8_t mode) { if (AssignIfChanged(m_imeMode, mode)) MarkModified(); }
void Control::SetMousePointer(std::uint8_t pointer) { if (AssignIfChanged(m_mousePointer, pointer)) MarkModified(); }
void Control::SetName(const std::u16string& name) { if (AssignIfChanged(m_name, name)) MarkModified(); }
void Control::SetRuntimeLicKey(const std::u16string& key) { if (AssignIfChanged(m_runtimeLicKey, key)) MarkModified(); }
void Control::SetScrollBars(std::uint8_t scrollBars) { if (AssignIfChanged(m_scrollBars, scrollBars)) MarkModified(); }
void Control::SetSelectionMargin(bool selectionMargin) { if (AssignIfChanged(m_selectionMargin, selectionMargin)) MarkModified(); }
void Control::SetTag(const std::u16string& tag) { if (AssignIfChanged(m_tag, tag)) MarkModified(); }

void Control::SetMouseIcon(std::vector<std::uint8_t> data)
{
    // Read before the move, because the contents of a moved-from vector are unspecified.
    const bool empty = data.empty();
    m_mouseIcon = std::move(data);
    if (!empty)
        MarkModified();
}

void Control::SetPicture(std::vector<std::uint8_t> data)
{
    const bool empty = data.empty();
    m_picture = std::move(data);
    if (!empty)
        MarkModified();
}

// Changes only this control's side of the link. ControlContainer calls it from OnInserted and
// OnRemoved, and calling it directly would leave the parent's collection out of step. OnDetaching
// runs while the old parent, and any book reached through it, is still available; OnAttached runs
// with the new one in place.
void Control::SetParent(ControlContainer* parent)
{
    if (parent == m_parent)
        return;
    OnDetaching();
    m_parent = parent;
    OnAttached();
}

void Control::SetFont(Font* font)
{
    // Setting the same font again must not add a second subscription.
    if (font == m_font.Get())
        return;
    // Unsubscribing comes first because the assignment below may drop the last reference to the
    // old font. Null is accepted and leaves the control without a font.
    if (m_font)
        Unsubscribe(m_font.Get());
    m_font = Spreadsheet::SharedPtr<Font>(font);
    if (m_font)
        Subscribe(m_font.Get());
    OnFontChanged();
}

// No focus state is kept here; receivers of the event have to act on the request.
void Control::SetFocus()
{
    Fire(Control_FocusRequested);
}

_st_ref Control::ResolveReference(const std::u16string& text) const
{
    const BookLink* book = Link();
    return book ? book->ResolveReference(text) : _st_ref();
}

Control* Control::RootContainer()
{
    Control* root = this;
    while (root->Parent())
        root = root->Parent();
    return root;
}

void Control::OnEventFired(const EventService::CEvent& event)
{
    ControlData::OnEventFired(event);
    // The font's event is turned into one with the control as sender, so listeners need not follow
    // font replacements. Because the id differs, a container listening to its children does not
    // mistake a child's font change for its own.
    if (event.GetId() == Font_Changed)
        Fire(Control_FontChanged);
}

} // namespace Spreadsheet::Vba
