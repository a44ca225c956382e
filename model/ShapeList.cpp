/*
 * Keeps the links between shapes, their sheet and their group in step with membership of a list,
 * and relays shape events. Adding a shape counts it, gives it its owner and group and subscribes
 * to it; removal undoes this once its last place is gone. Requests to raise or lower a shape are
 * handled here, and other events pass through. A group holds such a list and carries a change of
 * sheet down to its members.
 */
#include "model/ShapeList.h"

#include "foundation/Assert.h"
#include "foundation/ObjectEvent.h"
#include "model/Sheet.h"

namespace Spreadsheet {

using namespace Shapes::EventTypes;

ShapeList::ShapeList(Sheet* sheet, Shapes::Group* group) : m_sheet(sheet), m_group(group) {}

ShapeList::~ShapeList()
{
    // Shapes that outlive the list must not point at a sheet or group that
    // may be gone.
    for (const auto& shape : *this) {
        if (!shape)
            continue;
        if (m_group && shape->GetGroup() == m_group)
            shape->SetGroup(nullptr);
        // The list itself still holds a reference, so a count above 1 means the shape may live on
        // elsewhere.
        if (shape->RefCount() > 1 && shape->Owner() == m_sheet && m_sheet)
            shape->SetOwner(nullptr);
    }
}

void ShapeList::Add(const SharedPtr<Shapes::Shape>& shape)
{
    Utils::Assert(shape.Get() != nullptr, u"Add(ShapeList): Invalid shape");
    Insert(shape);
    shape->SetOwner(m_sheet);
    shape->SetGroup(m_group);
    Subscribe(&shape->Sender());
    // Members of a group are not reported to the sheet here.
    if (m_sheet && !m_group)
        m_sheet->OnShapeAdded(*shape);
}

void ShapeList::OnInserted(const SharedPtr<Shapes::Shape>& shape, unsigned /*index*/)
{
    // Empty places are left out of both counts, yet they still mark the sheet and send the event
    // below.
    if (shape) {
        ++m_listed[shape.Get()];
        ++m_shapesHeld;
    }
    // The shapes are saved with the sheet.
    if (m_sheet)
        m_sheet->MarkModified(true);
    FireEvent(Object_Event<ShapeList>(this, ShapeList_ShapeAdded));
}

void ShapeList::OnRemoved(const SharedPtr<Shapes::Shape>& shape, unsigned /*index*/)
{
    if (shape) {
        --m_shapesHeld;
        const auto listed = m_listed.find(shape.Get());
        // A shape listed twice goes from 2 to 1 and keeps its subscription, group and owner; the
        // next removal reaches 0 and releases it.
        const bool stillHere = listed != m_listed.end() && --listed->second > 0;
        if (listed != m_listed.end() && !stillHere)
            m_listed.erase(listed);
        // A shape listed here again still passes its events on.
        if (!stillHere)
            Unsubscribe(&shape->Sender());
        // A shape already taken up by another list keeps its new place.
        if (shape->GetGroup() == m_group && !stillHere) {
            shape->SetGroup(nullptr);
            if (shape->Owner() == m_sheet) {
                // The sheet is told first, while the shape still names it as owner.
                if (m_sheet)
                    m_sheet->OnShapeRemoved(*shape);
                shape->SetOwner(nullptr);
            }
        }
    }
    if (m_sheet)
        m_sheet->MarkModified(true);
    FireEvent(Object_Event<ShapeList>(this, ShapeList_ShapeRemoved));
}

void ShapeList::OnEventFired(const EventService::CEvent& event)
{
    const auto id = event.GetId();
    if (id == Shape_BringToFront || id == Shape_SendToBack) {
        // The cast relies on both of these ids being sent with a Shapes::Event.
        Shapes::Shape* shape = static_cast<const Shapes::Event&>(event).GetShape();
        Utils::Assert(shape != nullptr, u"OnEventFired(ShapeList): Invalid shape");
        Reorder(shape, id == Shape_BringToFront);
        return;
    }
    FireEvent(event);
}

void ShapeList::Reorder(Shapes::Shape* shape, bool toFront)
{
    const unsigned from = IndexOf(shape);
    if (Count() < 2 || from == Utils::Invalid<unsigned>)
        return;
    // With five shapes, raising moves to index 4 and lowering to index 0.
    const unsigned to = toFront ? Count() - 1 : 0;
    if (from == to)
        return;
    Move(shape, to);
    FireEvent(Object_Event<ShapeList>(this, ShapeList_OrderChanged));
}

namespace Shapes {

Group::Group() : Shape(KindCode), m_members(MakeShared<ShapeList>(nullptr, this)) {}

void Group::Accept(Visitors::Shape& visitor) const
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Group::Accept(Visitors::Shape& visitor)
{
    Shape::Accept(visitor);
    visitor.Visit(*this);
}

void Group::SetOwner(Sheet* sheet)
{
    if (sheet == Owner())
        return;
    Shape::SetOwner(sheet);
    // The list gets the sheet as well, so members added later are given the same owner.
    if (m_members->GetSheet() != sheet)
        m_members->SetSheet(sheet);
    for (const auto& member : *m_members) {
        // The call is virtual, so a nested group passes the sheet on to its own members.
        if (member)
            member->SetOwner(sheet);
    }
}

} // namespace Shapes
} // namespace Spreadsheet
