#pragma once
// How a shape is tied to the cells of its sheet: spanning two cells, hanging
// from one cell, or standing at a fixed place.

#include "foundation/Object.h"

#include <cstdint>

namespace Spreadsheet {
class Datasheet;
}

namespace Spreadsheet::Anchors {
class Anchor;
class TwoCells;
class OneCell;
class Absolute;
} // namespace Spreadsheet::Anchors

namespace Spreadsheet::Visitors::Anchors {

class Anchor {
public:
    virtual ~Anchor() = default;
    virtual void Visit(Spreadsheet::Anchors::TwoCells&) {}
    virtual void Visit(Spreadsheet::Anchors::OneCell&) {}
    virtual void Visit(Spreadsheet::Anchors::Absolute&) {}
    virtual void Visit(Spreadsheet::Anchors::Anchor&) {}
    virtual void Visit(const Spreadsheet::Anchors::TwoCells&) {}
    virtual void Visit(const Spreadsheet::Anchors::OneCell&) {}
    virtual void Visit(const Spreadsheet::Anchors::Absolute&) {}
    virtual void Visit(const Spreadsheet::Anchors::Anchor&) {}
};

} // namespace Spreadsheet::Visitors::Anchors

namespace Spreadsheet::Anchors {

class Anchor : public Spreadsheet::Object {
public:
    virtual void Accept(Visitors::Anchors::Anchor& visitor) const = 0;
    virtual void Accept(Visitors::Anchors::Anchor& visitor) = 0;
};

// The casts and visits of one kind of anchor.
template <class Kind>
class AnchorOf : public Anchor {
public:
    static unsigned TypeId() { return Cast::TypeIdOf<Kind>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? static_cast<const Kind*>(this) : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? static_cast<Kind*>(this) : nullptr; }
    void Accept(Visitors::Anchors::Anchor& visitor) const override { visitor.Visit(static_cast<const Kind&>(*this)); }
    void Accept(Visitors::Anchors::Anchor& visitor) override { visitor.Visit(static_cast<Kind&>(*this)); }
};

// Offsets and sizes in thousandths of an inch; cell numbers from 0.
class OneCell : public AnchorOf<OneCell> {
public:
    OneCell(std::int32_t top, std::int32_t topOffset, std::int32_t left, std::int32_t leftOffset)
        : left(left), leftOffset(leftOffset), top(top), topOffset(topOffset)
    {
    }

    std::int32_t left;
    std::int32_t leftOffset;
    std::int32_t top;
    std::int32_t topOffset;
};

class TwoCells : public AnchorOf<TwoCells> {
public:
    TwoCells(std::int32_t top, std::int32_t topOffset, std::int32_t left, std::int32_t leftOffset,
             std::int32_t bottom, std::int32_t bottomOffset, std::int32_t right, std::int32_t rightOffset)
        : left(left), leftOffset(leftOffset), top(top), topOffset(topOffset), right(right),
          rightOffset(rightOffset), bottom(bottom), bottomOffset(bottomOffset)
    {
    }

    std::int32_t left;
    std::int32_t leftOffset;
    std::int32_t top;
    std::int32_t topOffset;
    std::int32_t right;
    std::int32_t rightOffset;
    std::int32_t bottom;
    std::int32_t bottomOffset;
};

class Absolute : public AnchorOf<Absolute> {
public:
    Absolute(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : x(x), y(y), width(width), height(height)
    {
    }

    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// A shape's place on its sheet in thousandths of an inch from the sheet's
// top-left corner, y growing downwards.
struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The rectangle an anchor gives on a datasheet from its row heights and
// column widths; a one-cell anchor takes its size from the extent in EMU.
// Hidden rows and columns count with their height or width.
Rect SheetRectangle(const Anchor& anchor, Datasheet& sheet, std::int64_t extentWidthEmu,
                    std::int64_t extentHeightEmu);

} // namespace Spreadsheet::Anchors
