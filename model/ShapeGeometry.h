/*
 * Keeps drawing data as containers of polymorphic items and hands each item to a visitor by double
 * dispatch. A custom geometry holds a list of paths and each path holds its drawing items, while
 * an effects list is tied to one shape and marks the effects put into it with that shape. Accept
 * calls the visitor twice, with the base type and then with the concrete type, so a visitor
 * overrides just the overloads it needs. Points and shadow settings are plain data, and changing
 * them sends no event.
 */
#pragma once
// A shape's custom geometry (paths of move, line, curve and close items) and
// its effects list with outer shadows.

#include "foundation/Geometry.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"

#include <array>
#include <cstdint>

namespace Spreadsheet::Shapes {
class Shape;
namespace Path {
class Item;
class MoveTo;
class LineTo;
class CubicBezier;
class Close;
} // namespace Path
namespace Effects {
class Effect;
class OuterShadow;
} // namespace Effects
} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Visitors::Shapes::Path {

// Const and non-const overloads are separate: a visitor that overrides just the const ones does
// nothing for an item accepted through a non-const reference. A new item kind needs its own pair
// here, or its second visit falls back to the Item overload and the base is visited twice.
class Item {
public:
    virtual ~Item() = default;
    virtual void Visit(Spreadsheet::Shapes::Path::MoveTo&) {}
    virtual void Visit(Spreadsheet::Shapes::Path::LineTo&) {}
    virtual void Visit(Spreadsheet::Shapes::Path::Item&) {}
    virtual void Visit(Spreadsheet::Shapes::Path::CubicBezier&) {}
    virtual void Visit(Spreadsheet::Shapes::Path::Close&) {}
    virtual void Visit(const Spreadsheet::Shapes::Path::MoveTo&) {}
    virtual void Visit(const Spreadsheet::Shapes::Path::LineTo&) {}
    virtual void Visit(const Spreadsheet::Shapes::Path::Item&) {}
    virtual void Visit(const Spreadsheet::Shapes::Path::CubicBezier&) {}
    virtual void Visit(const Spreadsheet::Shapes::Path::Close&) {}
};

} // namespace Spreadsheet::Visitors::Shapes::Path

namespace Spreadsheet::Visitors::Shapes::Effects {

// As with path items, an effect kind without its own overloads would be visited twice as a plain
// Effect.
class Effect {
public:
    virtual ~Effect() = default;
    virtual void Visit(Spreadsheet::Shapes::Effects::OuterShadow&) {}
    virtual void Visit(Spreadsheet::Shapes::Effects::Effect&) {}
    virtual void Visit(const Spreadsheet::Shapes::Effects::OuterShadow&) {}
    virtual void Visit(const Spreadsheet::Shapes::Effects::Effect&) {}
};

} // namespace Spreadsheet::Visitors::Shapes::Effects

namespace Spreadsheet::Shapes::Path {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

class Item : public Spreadsheet::Object {
public:
    // Visit the base, then the kind.
    virtual void Accept(Visitors::Shapes::Path::Item& visitor) const = 0;
    virtual void Accept(Visitors::Shapes::Path::Item& visitor) = 0;
};

// Self must be the class that derives from this template, as in MoveTo : ItemKind<MoveTo>; the
// downcasts to Self are valid only then.
template <class Self>
class ItemKind : public Item {
public:
    void Accept(Visitors::Shapes::Path::Item& visitor) const override
    {
        // The cast picks the Item overload, so work common to all kinds runs before the work for
        // the concrete kind.
        visitor.Visit(static_cast<const Item&>(*this));
        visitor.Visit(static_cast<const Self&>(*this));
    }
    void Accept(Visitors::Shapes::Path::Item& visitor) override
    {
        visitor.Visit(static_cast<Item&>(*this));
        visitor.Visit(static_cast<Self&>(*this));
    }
};

class MoveTo : public ItemKind<MoveTo> {
public:
    Point point;
};

class LineTo : public ItemKind<LineTo> {
public:
    Point point;
};

// A cubic curve is defined by four points and three are stored, so the start has to come from what
// precedes this item in the path.
class CubicBezier : public ItemKind<CubicBezier> {
public:
    // Unlike SetPoint, an index of 3 or more throws std::out_of_range here.
    const Point& GetPoint(unsigned index) const { return m_points.at(index); }
    // Indexes other than 0, 1 and 2 are ignored.
    void SetPoint(unsigned index, const Point& point)
    {
        if (index < m_points.size())
            m_points[index] = point;
    }

private:
    std::array<Point, 3> m_points{};
};

class Close : public ItemKind<Close> {};

// Items in their own coordinate space of width by height.
class Path : public Spreadsheet::Object, public Spreadsheet::ObjectCollection<Item, SharedPtr<Item>> {
public:
    // Both extents start at 0, so code that scales by them has to handle a path whose size was not
    // set.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class List : public Spreadsheet::Object, public Spreadsheet::ObjectCollection<Path, SharedPtr<Path>> {};

} // namespace Spreadsheet::Shapes::Path

namespace Spreadsheet::Shapes {

class CustomGeometry : public Spreadsheet::Object {
public:
    // The list is made here and has no setter, so Paths can dereference it without a null check.
    CustomGeometry() : m_paths(MakeShared<Path::List>()) {}
    Path::List& Paths() const { return *m_paths; }

private:
    SharedPtr<Path::List> m_paths;
};

} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Shapes::Effects {

class Effect : public Spreadsheet::Object {
public:
    virtual void Accept(Visitors::Shapes::Effects::Effect& visitor) const = 0;
    virtual void Accept(Visitors::Shapes::Effects::Effect& visitor) = 0;
    Shape* Owner() const { return m_owner; }
    void SetOwner(Shape* owner) { m_owner = owner; }

private:
    // A plain back pointer that does not keep the shape alive; null until a list or a caller sets
    // it.
    Shape* m_owner = nullptr;
};

class OuterShadow : public Effect {
public:
    void Accept(Visitors::Shapes::Effects::Effect& visitor) const override
    {
        // Without the cast, overload resolution would choose OuterShadow and the base visit would
        // be lost.
        visitor.Visit(static_cast<const Effect&>(*this));
        visitor.Visit(*this);
    }
    void Accept(Visitors::Shapes::Effects::Effect& visitor) override
    {
        visitor.Visit(static_cast<Effect&>(*this));
        visitor.Visit(*this);
    }

    std::int32_t alignment = 8;
    std::int32_t blurRadius = 0;
    Color color;
    std::int32_t direction = 0;
    std::int32_t offsetDistance = 0;
    bool rotateWithShape = true;
    std::int32_t scalingH = 0;
    std::int32_t scalingV = 0;
    std::int32_t skewH = 0;
    std::int32_t skewV = 0;
};

// Effects of one shape; an effect put in takes the shape as its owner.
class List : public Spreadsheet::Object, public Spreadsheet::ObjectCollection<Effect, SharedPtr<Effect>> {
public:
    explicit List(Shape* shape) : m_shape(shape) {}
    Shape* GetShape() const { return m_shape; }

protected:
    // The last insertion decides the owner: an effect put into the list of shape A and then into
    // that of shape B reports B.
    void OnInserted(const SharedPtr<Effect>& effect, unsigned /*index*/) override
    {
        if (effect)
            effect->SetOwner(m_shape);
    }

private:
    Shape* m_shape;
};

} // namespace Spreadsheet::Shapes::Effects
