#pragma once
// How a shape looks: its transformation kept from the drawing it came from,
// the adjust values of its preset geometry, and its style with geometry
// number, fill, line and font.

#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "model/vba/LayoutDefaults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Shapes {

// Offset, extent, flips and rotation in EMU (914,400 to the inch).
struct Transformation {
    std::int32_t extentWidth = 0;
    std::int32_t extentHeight = 0;
    std::int32_t childExtentWidth = 0;
    std::int32_t childExtentHeight = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t childOffsetX = 0;
    std::int32_t childOffsetY = 0;
    bool flipH = false;
    bool flipV = false;
    std::int32_t rotation = 0;
    friend bool operator==(const Transformation&, const Transformation&) = default;
};

// An adjust value of a preset geometry, looked up by name ("adj", "adj1").
struct Guide {
    std::u16string formula;
    std::u16string name;
};

class AdjustValueList : public Spreadsheet::Object, public Spreadsheet::Collection<Guide> {};

} // namespace Spreadsheet::Shapes

namespace Spreadsheet::Shapes::Style {
class Fill;
class FillSolid;
class FillPattern;
class FillNoFill;
class FillGroup;
class FillGradient;
class FillDefault;
class FillBlip;
} // namespace Spreadsheet::Shapes::Style

namespace Spreadsheet::Visitors::Shapes::Style {

class Fill {
public:
    virtual ~Fill() = default;
    virtual void Visit(Spreadsheet::Shapes::Style::FillSolid&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillPattern&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillNoFill&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillGroup&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillGradient&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillDefault&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::FillBlip&) {}
    virtual void Visit(Spreadsheet::Shapes::Style::Fill&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillSolid&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillPattern&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillNoFill&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillGroup&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillGradient&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillDefault&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::FillBlip&) {}
    virtual void Visit(const Spreadsheet::Shapes::Style::Fill&) {}
};

} // namespace Spreadsheet::Visitors::Shapes::Style

namespace Spreadsheet::Shapes::Style {

class Font : public Spreadsheet::Object {
public:
    enum Flags : std::uint32_t { Bold = 0x1, ColorGiven = 0x2 };

    const std::u16string& Name() const { return m_name; }
    void SetName(const std::u16string& name) { m_name = name; }

    Color color;
    std::uint32_t flags = 0;
    std::int32_t size = 0; // 0: not given

private:
    std::u16string m_name;
};

class Line : public Spreadsheet::Object {
public:
    enum Flags : std::uint32_t { NoLine = 0x1, DefaultLine = 0x2, NotGiven = 0x4 };
    struct End {
        std::int32_t width = 0;
        std::int32_t length = 0;
        std::int32_t type = 0;
    };

    const Color& GetColor() const { return m_color; }
    std::uint32_t GetFlags() const { return m_flags; }
    // A given colour replaces "no line", "default" and "not given".
    void SetColor(const Color& color);
    // "No line" also drops "default" and "not given".
    void SetNoLine(bool noLine);
    void SetFlag(std::uint32_t bits, bool on);

    End head;
    End tail;
    std::int32_t width = 0;
    // The dash kind, as outlines draw it: 0 solid, 1 dotted, 3 dashed, 10
    // dash-dot-dot.
    std::int32_t dash = 0;

private:
    Color m_color;
    std::uint32_t m_flags = NotGiven;
};

class Fill : public Spreadsheet::Object, public EventService::CSender {
public:
    static unsigned TypeId() { return Cast::TypeIdOf<Fill>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    // Visit the base, then the kind.
    virtual void Accept(Visitors::Shapes::Style::Fill& visitor) const = 0;
    virtual void Accept(Visitors::Shapes::Style::Fill& visitor) = 0;
};

// The fill kinds; each visits the base first, then itself.
template <class Self>
class FillKind : public Fill {
public:
    void Accept(Visitors::Shapes::Style::Fill& visitor) const override
    {
        visitor.Visit(static_cast<const Fill&>(*this));
        visitor.Visit(static_cast<const Self&>(*this));
    }
    void Accept(Visitors::Shapes::Style::Fill& visitor) override
    {
        visitor.Visit(static_cast<Fill&>(*this));
        visitor.Visit(static_cast<Self&>(*this));
    }
};

class FillSolid : public FillKind<FillSolid> {
public:
    explicit FillSolid(const Color& color) : color(color) {}
    Color color;
};

class FillPattern : public FillKind<FillPattern> {
public:
    Color foreground;
    Color background;
    std::uint32_t pattern = 0xFFFFFFFFu; // none
};

// Nothing is filled.
class FillNoFill : public FillKind<FillNoFill> {};
// The shape takes the fill of its group.
class FillGroup : public FillKind<FillGroup> {};

class FillGradient : public FillKind<FillGradient> {
public:
    Color color0;
    Color color1;
};

// The default fill of the shape kind.
class FillDefault : public FillKind<FillDefault> {};

class FillBlip : public FillKind<FillBlip> {
public:
    const std::vector<std::uint8_t>& Data() const { return m_data; }
    // Announced with ShapeStyle_Changed on the fill's channel.
    void SetData(std::vector<std::uint8_t> data);

    // The picture's source rectangle in thousandths of a percent.
    std::int32_t sourceBottom = 0;
    std::int32_t sourceLeft = 0;
    std::int32_t sourceRight = 0;
    std::int32_t sourceTop = 0;

private:
    std::vector<std::uint8_t> m_data;
};

class Style : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    static constexpr std::int32_t DefaultGeometry = 12;

    Style();
    static unsigned TypeId() { return Cast::TypeIdOf<Style>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    Fill* GetFill() const { return m_fill.Get(); }
    Font& GetFont() const { return *m_font; }
    Line* GetLine() const { return m_line.Get(); }
    std::int32_t Geometry() const { return m_geometry; }

    // A different fill or geometry is announced with ShapeStyle_Changed.
    void SetFill(const SharedPtr<Fill>& fill);
    void SetGeometry(std::int32_t geometry);
    void SetLine(const SharedPtr<Line>& line) { m_line = line; }

    // Geometry 12, no fill, a font with nothing given and a line that is
    // missing or not given.
    bool IsDefault() const;

    // Passes its fill's ShapeStyle_Changed on through its own channel.
    void OnEventFired(const EventService::CEvent& event) override;

private:
    void FireChanged();

    SharedPtr<Fill> m_fill;
    SharedPtr<Font> m_font;
    std::int32_t m_geometry = DefaultGeometry;
    SharedPtr<Line> m_line;
};

} // namespace Spreadsheet::Shapes::Style

namespace Spreadsheet::Defaults {

// The drawn width of a border weight, in thousandths of an inch plus one.
std::int32_t LineWidth(std::int32_t weight);
// 16 pixels in thousandths of an inch.
std::int32_t SmallControlSize();

} // namespace Spreadsheet::Defaults
