/*
 * Holds what the kinds of shape share: style, text, anchor, cell position and hyperlink. A change
 * is stored first and then passed on, as an event from the shape's own sender or as a call to the
 * sheet that owns it. The owner is a plain pointer and may be null, in which case the book is null
 * too. Accept shows a derived shape to a visitor once for each level of its type, the general one
 * first.
 */
#include "model/Shape.h"

#include "model/Comment.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"

namespace Spreadsheet::Shapes {

Shape::Shape(std::int32_t kind)
    : m_adjustValues(MakeShared<AdjustValueList>()), m_effects(MakeShared<Effects::List>(this)),
      m_style(MakeShared<Style::Style>()), m_text(MakeShared<RichText::Text>()), m_kind(kind)
{
    // Changes inside the style come back through OnEventFired, which marks the shape modified.
    Subscribe(m_style.Get());
}

Shape::~Shape() = default;

const void* Shape::Cast(unsigned typeId) const
{
    return typeId == TypeId() ? this : ControlData::Cast(typeId);
}

void* Shape::Cast(unsigned typeId)
{
    return typeId == TypeId() ? this : ControlData::Cast(typeId);
}

const Book* Hyperlink::GetBook() const
{
    // The cast to const picks the const overload of GetBook.
    return m_shape ? static_cast<const Shape*>(m_shape)->GetBook() : nullptr;
}

Book* Hyperlink::GetBook()
{
    return m_shape ? m_shape->GetBook() : nullptr;
}

const Book* Shape::GetBook() const
{
    return m_owner ? static_cast<const Sheet*>(m_owner)->GetBook() : nullptr;
}

Book* Shape::GetBook()
{
    return m_owner ? m_owner->GetBook() : nullptr;
}

void Shape::OnModified()
{
    // Only a shape the sheet keeps (listed, or a member of a group) is
    // saved: a view's own aid drawn over the sheet (a validation prompt, a
    // list's button) moves with the active cell and changes nothing.
    if (IsModified() && m_owner && (m_group || m_owner->GetShapes().Holds(this)))
        m_owner->MarkModified(true);
}

void Shape::Accept(Visitors::Shape& visitor) const
{
    visitor.Visit(*this);
}

void Shape::Accept(Visitors::Shape& visitor)
{
    visitor.Visit(*this);
}

void Shape::Click()
{
    if (m_hyperlink)
        m_hyperlink->FollowInBook();
}

void Shape::SetCell(std::int32_t row, std::int32_t column)
{
    // The sheet is called after the fields change, so the old position is kept to hand over; the
    // new one can be read from the shape. Setting the same cell again is not reported.
    const std::int32_t oldRow = m_row;
    const std::int32_t oldColumn = m_column;
    m_row = row;
    m_column = column;
    if (m_owner && (oldRow != row || oldColumn != column))
        m_owner->OnShapeCellChanged(*this, oldRow, oldColumn);
}

void Shape::SetOwner(Sheet* sheet)
{
    if (sheet == m_owner)
        return;
    // Runs while m_owner is still the old sheet; OnOwnerAttached below runs with the new one in
    // place. Either sheet may be null.
    OnOwnerDetaching();
    // Not a receiver of the sheet's events: a shape reacts to none of them,
    // and each shape added to a sheet announces itself there, so listening
    // made every added shape cost every shape already on the sheet.
    m_owner = sheet;
    OnOwnerAttached();
}

// The base shape keeps no value: what is set is dropped, and Value gives an empty variant.
void Shape::SetValue(const _st_variant& /*value*/) {}

_st_variant Shape::Value() const
{
    return _st_variant();
}

void Shape::SetAnchor(const SharedPtr<Anchors::Anchor>& anchor)
{
    if (m_anchor == anchor)
        return;
    m_anchor = anchor;
    // Where a shape stands is saved with it.
    SetModified(true);
    Fire(EventTypes::Shape_AnchorChanged);
}

void Shape::SetFilled(bool filled)
{
    if (m_filled == filled)
        return;
    m_filled = filled;
    OnFilledChanged();
}

void Shape::SetStroked(bool stroked)
{
    if (m_stroked == stroked)
        return;
    m_stroked = stroked;
    OnStrokedChanged();
}

void Shape::SetHyperlink(const SharedPtr<Hyperlink>& hyperlink)
{
    m_hyperlink = hyperlink;
    // The link reaches its book through the shape, so it must know it. A null link is accepted and
    // leaves Click with nothing to follow.
    if (m_hyperlink)
        m_hyperlink->SetShape(this);
}

void Shape::SetText(const std::u16string& text)
{
    // Builds a new text of one block with one div and swaps it in, so whoever still holds the
    // previous text object does not see it change. The event fires even when the words are the
    // same.
    auto block = MakeShared<RichText::Block>();
    block->Insert(MakeShared<RichText::Div>(text));
    auto rich = MakeShared<RichText::Text>();
    rich->Insert(block);
    m_text = rich;
    OnTextChanged();
}

void Shape::SetRichText(const SharedPtr<RichText::Text>& text)
{
    // The constructor and SetText both supply a text object; the check asks the same of the
    // caller.
    Utils::Assert(text.Get() != nullptr, u"SetRichText: Invalid text");
    m_text = text;
    OnTextChanged();
}

_st_ref Shape::CellReference(const std::u16string& text) const
{
    // Resolving needs a sheet that itself has an owner; without either the reference comes back
    // default-made.
    if (!m_owner || !m_owner->Owner())
        return _st_ref();
    return m_owner->ResolveReference(text);
}

void Shape::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == EventTypes::ShapeStyle_Changed) {
        // Handled completely here, so the base class does not see style changes. Marking the shape
        // also marks its sheet, if the sheet keeps the shape.
        SetModified(true);
        return;
    }
    ControlData::OnEventFired(event);
}

void Shape::Fire(EventService::EventId id)
{
    Sender().FireEvent(Event(id, this));
}

void Shape::OnVisibleChanged()
{
    Fire(EventTypes::Shape_VisibleChanged);
}

void Shape::OnSizeChanged()
{
    Fire(EventTypes::Shape_SizeChanged);
}

void Shape::OnTextChanged()
{
    Fire(EventTypes::Shape_TextChanged);
}

void Shape::OnValueChanged()
{
    Fire(EventTypes::Shape_ValueChanged);
}

void Unknown::Accept(Visitors::Shape& visitor) const
{
    // A visitor that overrides both overloads is called twice for the same object, first as a
    // Shape and then as an Unknown.
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Unknown::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Connector::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Connector::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

Text::Text(std::int32_t kind) : Clickable<Shape>(kind)
{
    GetStyle().SetGeometry(TextGeometry);
}

void Text::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Text::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

Note::Note() : Text(KindCode)
{
    GetStyle().SetFill(MakeShared<Style::FillSolid>(Color(Color::System, WindowColor)));
}

Note::~Note() { ReleaseComments(); }

// Comments point back at the note that shows them with a plain pointer. Each is reset here, and
// the destructor relies on it so that none is left pointing at a destroyed note. The emptied list
// makes a second call harmless.
void Note::ReleaseComments()
{
    for (Comment* comment : m_shownComments)
        comment->m_note = nullptr;
    m_shownComments.clear();
}

void Note::Accept(Visitors::Shape& visitor) const
{
    // Text::Accept already visits as Shape and as Text, so a note is visited three times, ending
    // with its own type.
    Text::Accept(visitor);
    visitor.Visit(*this);
}

void Note::Accept(Visitors::Shape& visitor)
{
    Text::Accept(visitor);
    visitor.Visit(*this);
}

} // namespace Spreadsheet::Shapes
