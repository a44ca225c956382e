#pragma once
// The shapes of a sheet, or the members of a group, in drawing order: later
// shapes are drawn over earlier ones. The list passes every event of its
// shapes on through its own channel, so a view subscribes once.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/Shape.h"

#include <unordered_map>

namespace Spreadsheet {

class Sheet;

class ShapeList : public Object,
                  public ObjectCollection<Shapes::Shape>,
                  public EventService::CReceiver,
                  public EventService::CSender {
public:
    // A sheet's list has no group; a group's list starts with no sheet.
    ShapeList(Sheet* sheet, Shapes::Group* group);
    ShapeList(const ShapeList&) = delete;
    ShapeList& operator=(const ShapeList&) = delete;
    ~ShapeList() override;

    static unsigned TypeId() { return Cast::TypeIdOf<ShapeList>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    Sheet* GetSheet() const { return m_sheet; }
    void SetSheet(Sheet* sheet) { m_sheet = sheet; }
    Shapes::Group* GetGroup() const { return m_group; }

    // Appends the shape and gives it the list's sheet and group.
    void Add(const SharedPtr<Shapes::Shape>& shape);

    // Whether the shape is listed here (once or more).
    bool Holds(const Shapes::Shape* shape) const { return m_listed.count(shape) != 0; }

    // Whether every place of the list holds a shape: then the n-th shape is
    // Item(n - 1), no walk needed.
    bool NoEmptyPlaces() const { return m_shapesHeld == Count(); }

    // Raising moves the shape to the end of the drawing order and lowering
    // to the start; the others keep their order.
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnInserted(const SharedPtr<Shapes::Shape>& shape, unsigned index) override;
    void OnRemoved(const SharedPtr<Shapes::Shape>& shape, unsigned index) override;

private:
    void Reorder(Shapes::Shape* shape, bool toFront);

    Sheet* m_sheet;
    Shapes::Group* m_group;
    // How many times each shape is listed here: whether a removed shape is
    // still here is a look-up, not a walk over every shape of the sheet.
    std::unordered_map<const Shapes::Shape*, unsigned> m_listed;
    unsigned m_shapesHeld = 0; // places that hold a shape
};

namespace Shapes {

// A shape made of member shapes, which move with it between sheets.
class Group : public Shape {
public:
    static constexpr std::int32_t KindCode = 16;
    Group();
    static unsigned TypeId() { return Cast::TypeIdOf<Group>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Shape::Cast(typeId); }
    void Accept(Visitors::Shape& visitor) const override;
    void Accept(Visitors::Shape& visitor) override;
    void SetOwner(Sheet* sheet) override;

    ShapeList& Members() const { return *m_members; }

private:
    SharedPtr<ShapeList> m_members;
};

} // namespace Shapes
} // namespace Spreadsheet
